// Colour bar and colour menu.
#include "upgrader/ui/colorbar.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include "upgrader/ui/commands.h"

namespace kor::upgrader::views {

namespace {

struct NamedColor {
    const char* name;
    int r, g, b;
};
// Indexed by menu id minus ID_COLOR_FIRST, so the 17 entries cover ids 33790 to 33806 in order;
// ColorOf never reads the -1 values of the last entry, Automatic.
constexpr NamedColor kColors[17] = {
    {"Black", 0, 0, 0},       {"Maroon", 128, 0, 0},    {"Green", 0, 128, 0},     {"Olive", 128, 128, 0},
    {"Navy", 0, 0, 128},      {"Purple", 128, 0, 128},  {"Teal", 0, 128, 128},    {"Gray", 128, 128, 128},
    {"Silver", 192, 192, 192}, {"Red", 255, 0, 0},      {"Lime", 0, 255, 0},      {"Yellow", 255, 255, 0},
    {"Blue", 0, 0, 255},      {"Fuchsia", 255, 0, 255}, {"Aqua", 0, 255, 255},    {"White", 255, 255, 255},
    {"Automatic", -1, -1, -1},
};

// The outline is drawn one pixel short of the 40 by 14 pixmap because a pen-drawn rectangle also
// covers its right and bottom edges.
QIcon Swatch(const QColor& c) {
    QPixmap pm(40, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(c);
    p.drawRect(0, 0, 39, 13);
    return QIcon(pm);
}

}  // namespace

CColorMenu::CColorMenu(QWidget* parent) : QMenu(parent) {
    // Each action carries its id in its data and emits colorChosen with that id, the same value
    // NameOf and ColorOf take.
    for (int id = ID_COLOR_FIRST; id <= ID_COLOR_LAST; ++id) {
        QAction* a = addAction(Swatch(ColorOf(id)), QString::fromLatin1(NameOf(id)));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { emit colorChosen(id); });
    }
}

const char* CColorMenu::NameOf(int nID) {
    if (nID < ID_COLOR_FIRST || nID > ID_COLOR_LAST)
        return nullptr;
    return kColors[nID - ID_COLOR_FIRST].name;
}

QColor CColorMenu::ColorOf(int nID) {
    // Automatic, the last id, lands here together with ids outside the range, so it reads the
    // palette on each call rather than a fixed colour.
    if (nID < ID_COLOR_FIRST || nID >= ID_COLOR_LAST)
        return QApplication::palette().color(QPalette::WindowText);
    const NamedColor& c = kColors[nID - ID_COLOR_FIRST];
    return QColor(c.r, c.g, c.b);
}

CColorBarButton::CColorBarButton(int nID, const QString& caption, bool bArrow, QWidget* parent)
    : QToolButton(parent), m_nID(nID), m_bArrow(bArrow) {
    setText(caption);
    setAutoRaise(true);  // raised edge under the mouse, sunken while pressed
    setObjectName(QString::number(nID));
}

void CColorBarButton::SetColors(const QColor& text, const QColor& back) {
    m_text = text;
    m_back = back;
    update();
}

QSize CColorBarButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // Caption width plus 20 pixels of padding, plus 9 for the arrow: a 60-pixel caption with an
    // arrow asks for 89 pixels.
    return QSize(fm.horizontalAdvance(text()) + 20 + (m_bArrow ? 9 : 0), fm.height() + 10);
}

void CColorBarButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The caption is cleared so the style draws only the frame and its hover or pressed look; the
    // caption is then drawn in the button's own colours.
    opt.text.clear();
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
    const QPalette& pal = palette();
    const QColor text = m_text.isValid() ? m_text : pal.color(QPalette::ButtonText);
    const QColor back = m_back.isValid() ? m_back : pal.color(QPalette::Button);
    // Two pixels inside the frame; the arrow then takes the right 9 pixels, and the box shrinks by
    // two more on each side.
    QRect r = rect().adjusted(2, 2, -2, -2);
    if (m_bArrow) {
        // A small downward arrow in the 9 pixels at the right.
        const QRect ar(r.right() - 8, r.center().y() - 2, 7, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Disabled, QPalette::Text));
        const QPoint tri[3] = {ar.topLeft(), ar.topRight(), QPoint(ar.center().x(), ar.bottom())};
        p.drawPolygon(tri, 3);
        r.setRight(r.right() - 9);
    }
    r.adjust(2, 2, -2, -2);
    if (isDown())
        r.translate(1, 1);
    p.setPen(text);
    p.setBrush(back);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(isEnabled() ? text : pal.color(QPalette::Disabled, QPalette::Text));
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, this->text());
}

// Buttons 0 and 1 are the two commands; 2 to 7 are the colour buttons, with ids ID_COLOR_STANDARD
// to ID_COLOR_CONFLICT in the colour table's order.
CColorBar::CColorBar(QWidget* parent) : QWidget(parent) {
    const auto bottomLeft = [](QWidget* w) { return w->mapToGlobal(QPoint(0, w->height())); };
    auto* up = new CColorBarButton(ID_UPGRADE_TEMPLATE, QStringLiteral("Upgrade"), false, this);
    auto* diff = new CColorBarButton(ID_DIFF_OPTIONS, QStringLiteral("Diff Options"), true, this);
    up->setToolTip(QStringLiteral("Upgrade Template"));
    diff->setToolTip(QStringLiteral("Diff Options"));
    connect(up, &QToolButton::clicked, this, &CColorBar::upgradeClicked);
    connect(diff, &QToolButton::clicked, this, [this, diff, bottomLeft] { emit diffOptionsClicked(bottomLeft(diff)); });
    m_label = new QLabel(QStringLiteral("Colors:"), this);
    m_buttons[0] = up;
    m_buttons[1] = diff;
    static const char* kNames[6] = {"Standard Text", "User Modified", "New Theme", "Deleted", "New User",
                                    "Conflict"};
    for (int i = 0; i < 6; ++i) {
        auto* b = new CColorBarButton(ID_COLOR_STANDARD + i, QString::fromLatin1(kNames[i]), true, this);
        connect(b, &QToolButton::clicked, this, [this, i, b, bottomLeft] {
            // The index is stored before the signal, so a slot that calls ColorIndex sees the
            // button just clicked.
            m_nColorIndex = i;
            emit colorButtonClicked(i, bottomLeft(b));
        });
        m_buttons[static_cast<size_t>(2 + i)] = b;
    }
    // Both arrangements are laid out once to measure them, the one-row width for WideWidth and the
    // compact minimum width for minimumSizeHint, and the bar then starts in one row.
    Arrange(true);
    m_nWideWidth = QWidget::sizeHint().width();
    Arrange(false);
    m_nCompactMinWidth = QWidget::minimumSizeHint().width();
    Arrange(true);
}

void CColorBar::Arrange(bool bWide) {
    // Qt sets no new layout on a widget that already has one; deleting the old one leaves the
    // buttons in place because they are children of the bar, not of the layout.
    delete layout();  // the buttons stay; only their places change
    if (bWide) {
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(2, 1, 2, 1);
        lay->setSpacing(2);
        lay->addWidget(m_buttons[0]);
        lay->addWidget(m_buttons[1]);
        lay->addSpacing(8);
        lay->addWidget(m_label);
        for (size_t i = 2; i < m_buttons.size(); ++i)
            lay->addWidget(m_buttons[i]);
        lay->addStretch(1);
    } else {
        // Three to a row: the commands and the label, then the colours.
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(2, 1, 2, 1);
        grid->setSpacing(2);
        grid->addWidget(m_buttons[0], 0, 0);
        grid->addWidget(m_buttons[1], 0, 1);
        grid->addWidget(m_label, 0, 2);
        for (size_t i = 2; i < m_buttons.size(); ++i)
            grid->addWidget(m_buttons[i], 1 + static_cast<int>(i - 2) / 3, static_cast<int>(i - 2) % 3);
        grid->setColumnStretch(3, 1);
    }
    m_bWide = bWide;
    updateGeometry();
}

void CColorBar::SetCompact(bool bCompact) {
    if (bCompact == !m_bWide)
        return;
    Arrange(!bCompact);
}

// The width is the compact arrangement's minimum even while the bar is in one row, so a parent may
// shrink the bar below WideWidth; the height is the current arrangement's.
QSize CColorBar::minimumSizeHint() const {
    // A narrow window takes the compact arrangement (see SetCompact).
    return QSize(m_nCompactMinWidth, QWidget::minimumSizeHint().height());
}

void CColorBar::SetChunkColors(const std::array<QColor, 6>& colors) {
    // Every colour button gets the palette's Base colour as its box background, and colors[i] goes
    // to button 2 + i.
    const QColor back = palette().color(QPalette::Base);
    for (int i = 0; i < 6; ++i)
        m_buttons[static_cast<size_t>(2 + i)]->SetColors(colors[static_cast<size_t>(i)], back);
}

void CColorBar::SetUpgradeEnabled(bool b) { m_buttons[0]->setEnabled(b); }

CColorBarButton* CColorBar::Button(int nID) const {
    // Linear search over the eight buttons; returns nullptr when no button has the id.
    for (CColorBarButton* b : m_buttons)
        if (b && b->ID() == nID)
            return b;
    return nullptr;
}

}  // namespace kor::upgrader::views

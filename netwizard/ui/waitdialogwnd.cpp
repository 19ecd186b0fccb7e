// The wizard's progress window in Qt.
#include "netwizard/ui/waitdialogwnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "netwizard/ui/qtext.h"

namespace kor::netwizard::views {

namespace {

// The tick shown beside a finished group.
QPixmap TickIcon() {
    // The icon is a 16 by 16 transparent pixmap with a green check stroke drawn antialiased with
    // round caps and joins.
    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 128, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    return icon;
}

}  // namespace

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the usual window
// buttons.
CWaitDialogWnd::CWaitDialogWnd(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("222"));
    setModal(false);
    setCursor(Qt::BusyCursor);
    auto* layout = new QVBoxLayout(this);
    auto* lines = new QGridLayout();
    lines->setColumnStretch(1, 1);
    const QPixmap tick = TickIcon();
    // A fixed set of kMaxLines rows is built once; Refresh only shows, hides and fills them, so
    // lines past kMaxLines are never drawn.
    for (int i = 0; i < CWaitDialog::kMaxLines; ++i) {
        auto* icon = new QLabel(this);
        icon->setPixmap(tick);
        icon->setFixedSize(16, 16);
        icon->hide();
        auto* text = new QLabel(QStringLiteral("Message..."), this);
        text->setTextFormat(Qt::PlainText);
        // Each row starts hidden-icon, greyed and with placeholder text; Refresh gives it its
        // caption and enabled state.
        text->setEnabled(false);
        text->setObjectName(QStringLiteral("line%1").arg(i));
        lines->addWidget(icon, i, 0);
        lines->addWidget(text, i, 1);
        m_icons[static_cast<size_t>(i)] = icon;
        m_texts[static_cast<size_t>(i)] = text;
    }
    layout->addLayout(lines);
    // Bar 0 and bar 1 each get a status label above a progress bar ranging 0 to 100, filled from
    // Bar::Percent in Refresh.
    for (int bar = 0; bar < 2; ++bar) {
        m_status[bar] = new QLabel(this);
        m_status[bar]->setTextFormat(Qt::PlainText);
        m_status[bar]->setObjectName(QStringLiteral("status%1").arg(bar + 1));
        m_status[bar]->setMinimumWidth(360);
        m_bars[bar] = new QProgressBar(this);
        m_bars[bar]->setRange(0, 100);
        m_bars[bar]->setTextVisible(false);
        layout->addWidget(m_status[bar]);
        layout->addWidget(m_bars[bar]);
    }
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Before Attach there is no dialog, so a click does nothing.
        if (m_pDialog) m_pDialog->PressCancel();
    });
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    // The window is sized to its contents by Refresh, not held at a minimum size.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    // Filtering the whole application lets eventFilter see Quit events addressed to the
    // application object.
    QApplication::instance()->installEventFilter(this);
}

CWaitDialogWnd::~CWaitDialogWnd() {
    // The check skips removal when the application object is already gone.
    if (QApplication::instance()) QApplication::instance()->removeEventFilter(this);
}

void CWaitDialogWnd::SetVisible(bool visible) {
    if (!visible) {
        // onHiding runs only when the window was shown, so a hide with nothing visible takes no
        // picture.
        if (onHiding && isVisible()) onHiding();
        hide();
        // A quit request seen while the window pumped goes on to the application now.
        if (m_bQuitRequested) {
            m_bQuitRequested = false;
            // The held quit is posted rather than sent, so it is handled from the event loop; the
            // window is hidden by now, so eventFilter lets it through.
            QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        }
        return;
    }
    // The owner was just disabled; this window must stay usable above it.
    setEnabled(true);
    // Refresh comes before adjustSize so the size fits the lines and bars to be shown; the move
    // centres the window on the owner, e.g. owner centre (400, 300) and own centre (180, 90) give
    // top-left (220, 210).
    Refresh();
    adjustSize();
    if (QWidget* owner = parentWidget()) move(owner->geometry().center() - rect().center());
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) raise();
    // Processing events here lets the window paint before control returns to the caller.
    QCoreApplication::processEvents();
}

void CWaitDialogWnd::Refresh() {
    if (!m_pDialog) return;
    setWindowTitle(Q(m_pDialog->Title()));
    const auto& lines = m_pDialog->Lines();
    for (size_t i = 0; i < m_texts.size(); ++i) {
        // A row is shown only when the dialog has that line and marks it visible; its tick needs
        // iconShown as well.
        const bool used = i < lines.size() && lines[i].visible;
        m_texts[i]->setVisible(used);
        m_icons[i]->setVisible(used && lines[i].iconShown);
        if (!used) continue;
        m_texts[i]->setText(Q(lines[i].caption));
        m_texts[i]->setEnabled(lines[i].textEnabled);
    }
    for (int bar = 0; bar < 2; ++bar) {
        const CWaitDialog::Bar& state = m_pDialog->GetBar(bar);
        // Bar 0 is always shown and bar 1 only when SecondBarShown; text and value are set even on
        // a hidden bar.
        const bool shown = bar == 0 || m_pDialog->SecondBarShown();
        m_status[bar]->setVisible(shown);
        m_bars[bar]->setVisible(shown);
        m_status[bar]->setText(Q(state.status));
        m_bars[bar]->setValue(state.Percent());
    }
    m_cancel->setEnabled(m_pDialog->CancelEnabled());
    // Fewer lines, or the second bar hidden, make a shorter window.
    if (sizeHint().height() != height()) adjustSize();
}

bool CWaitDialogWnd::PumpMessages() {
    // The result is false once a quit request has been held since the window was last hidden.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !m_bQuitRequested;
}

void CWaitDialogWnd::LineChanged(int index) {
    if (!m_pDialog || !onLineChanged) return;
    const auto& lines = m_pDialog->Lines();
    // Indices outside the dialog's lines are ignored.
    if (index >= 0 && static_cast<size_t>(index) < lines.size()) onLineChanged(lines[static_cast<size_t>(index)]);
}

void CWaitDialogWnd::closeEvent(QCloseEvent* event) {
    if (m_pDialog) m_pDialog->PressCancel();
    // Ignoring the event keeps the window up; whether the pass stops is left to the dialog's
    // cancel handling.
    event->ignore();
}

void CWaitDialogWnd::reject() {
    // Escape reaches reject; the base class is not called, so the window does not close itself.
    if (m_pDialog) m_pDialog->PressCancel();
}

// A request to quit the application while a pass runs is kept until the pass ends.
bool CWaitDialogWnd::eventFilter(QObject* watched, QEvent* event) {
    // A Quit event for the application is swallowed only while this window is visible; other
    // events pass to the base filter.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && isVisible()) {
        m_bQuitRequested = true;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace kor::netwizard::views

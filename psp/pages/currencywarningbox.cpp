// The relay page's currency warning box.
#include "psp/pages/currencywarningbox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

#include "psp/common/textwidth.h"
#include "psp/pages/pagedlg.h"

namespace kor::psp::views {

namespace {
// Lays out the plain text at `width` with no margin and returns its height rounded up, so a
// fractional last line is still counted whole.
int TextHeight(const QString& text, const QFont& font, int width) {
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    doc.setPlainText(text);
    doc.setTextWidth(width);
    return static_cast<int>(std::ceil(doc.size().height()));
}
}  // namespace

// Gives NarrowestTextWidth a measure of the text's height at a candidate width, and
// NarrowestTextWidth picks the width from that and the screen width.
int CCurrencyWarningBox::TextWidth(const QString& text, const QFont& font, int screenWidth) {
    return NarrowestTextWidth(screenWidth, [&](int width) { return TextHeight(text, font, width); });
}

CCurrencyWarningBox::CCurrencyWarningBox(const QString& caption, const QString& text, const QString& button,
                                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("CurrencyWarningBox");
    setWindowTitle(caption);
    auto* icon = new QLabel(this);
    // The icon uses the style's message-box icon size, so it matches the platform's own message
    // boxes.
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);

    m_text = new QTextEdit(this);
    m_text->setObjectName("Text");
    m_text->setReadOnly(true);
    m_text->setPlainText(text);  // the text is shown as it is, never as markup
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->document()->setDocumentMargin(0);
    // Uses the parent's screen, or the primary screen without a parent, and 1024 pixels when
    // neither exists.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    const int width = TextWidth(text, m_text->font(), screenWidth);
    // With both scroll bars off, this fixed size is all the room the text gets. It is the measured
    // size plus one pixel each way.
    m_text->setFixedSize(width + 1, TextHeight(text, m_text->font(), width) + 1);

    auto* ok = new QPushButton(button, this);
    ok->setObjectName("OK");
    // The button carries control id 1 in the same property that page controls use.
    ok->setProperty(kControlIdProperty, 1);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(m_text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ok->setFocus();
}

// Escape is swallowed before QDialog's own handling sees it; every other key goes through QDialog,
// so Enter still reaches the default button.
void CCurrencyWarningBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// result() is Accepted only after the button's accept, so any earlier close request is ignored.
void CCurrencyWarningBox::closeEvent(QCloseEvent* event) {
    // Only the button (or Enter on it) ends the box.
    if (result() != QDialog::Accepted) event->ignore();
}

}  // namespace kor::psp::views

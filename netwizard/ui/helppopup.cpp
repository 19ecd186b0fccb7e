// The context help popup.
#include "netwizard/ui/helppopup.h"

#include <QLabel>
#include <QPointer>

#include <algorithm>

namespace kor::netwizard::views {

namespace {
QPointer<QLabel>& Popup() {
    static QPointer<QLabel> popup;
    return popup;
}
}  // namespace

QLabel* ShowHelpPopup(const QString& text, const QPoint& globalPos, QWidget* parent) {
    if (Popup()) Popup()->close();
    auto* label = new QLabel(parent, Qt::Popup);  // deleted when closed
    label->setObjectName(QStringLiteral("helpPopup"));
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    // Wide enough to read in a few lines; a short text keeps its own width.
    label->setFixedWidth(std::min(label->fontMetrics().horizontalAdvance(text) + 16, 360));
    label->setMargin(6);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(255, 255, 208));
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
    label->adjustSize();
    label->move(globalPos);
    label->show();
    Popup() = label;
    return label;
}

QLabel* CurrentHelpPopup() { return Popup(); }

}  // namespace kor::netwizard::views

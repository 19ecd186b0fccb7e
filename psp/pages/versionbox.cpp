// The version box.
#include "psp/pages/versionbox.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "psp/pages/pagedlg.h"

namespace kor::psp::views {

// Builds a fixed-size dialog with one selectable plain-text label and an OK button that accepts
// it. The dialog, the label and the button each carry a numeric id under kControlIdProperty:
// dialogId, staticId and 1. The label also takes staticId as its object name, so it can be found
// by id. CR LF pairs in `text` become LF before display.
CVersionBox::CVersionBox(int dialogId, int staticId, const QString& text, QWidget* parent) : QDialog(parent) {
    setObjectName("VersionBox");
    setProperty(kControlIdProperty, dialogId);
    setWindowTitle(tr("Version"));
    auto* label = new QLabel(QString(text).replace("\r\n", "\n"), this);
    label->setObjectName(QString::number(staticId));
    label->setProperty(kControlIdProperty, staticId);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setProperty(kControlIdProperty, 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace kor::psp::views

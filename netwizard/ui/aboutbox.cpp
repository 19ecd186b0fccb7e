// The About box.
#include "netwizard/ui/aboutbox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/ui/qtext.h"
#include "platform/strings.h"

namespace kor::netwizard::views {

namespace {
// Plain-text format shows each value literally, never as rich text, and the object name lets tests
// find the label.
QLabel* ValueLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QLatin1String(name));
    return label;
}
}  // namespace

CAboutBox::CAboutBox(const std::string& summary, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("144"));
    setWindowTitle(QStringLiteral("About Network Wizard"));
    auto* layout = new QVBoxLayout(this);
    // CRLF pairs are turned into single newlines before the summary is shown, so each line break
    // appears once.
    auto* text = new QPlainTextEdit(Q(str::ReplaceAll(summary, "\r\n", "\n")), this);
    text->setObjectName(QStringLiteral("Summary"));
    text->setReadOnly(true);
    // Tab stops every eight average character widths keep tab-aligned columns of the summary lined
    // up.
    text->setTabStopDistance(text->fontMetrics().averageCharWidth() * 8);
    text->setMinimumSize(520, 260);
    layout->addWidget(text);
    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Library version:"), ValueLabel(Q(kLibraryVersionLabel), "LibraryVersion", this));
    form->addRow(QStringLiteral("Configuration file version:"),
                 ValueLabel(Q(kConfigFileVersionUnknown), "ConfigFileVersion", this));
    layout->addLayout(form);
    // Only an OK button is offered, and it closes the dialog through accept.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace kor::netwizard::views

// The ui port over Qt Widgets. Texts are the program's narrow strings in the local
// code page; message boxes always show them as plain text, never as markup.
#include "platform/qt/qtuiport.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace kor::ui {
namespace {

// Converts between the program's local-code-page narrow strings and QString; the length is passed
// explicitly, so a string_view need not end in a NUL.
QString Q(std::string_view s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
std::string N(const QString& s) { return s.toLocal8Bit().toStdString(); }

struct ButtonMap {
    QMessageBox::StandardButton button;
    Answer answer;
};

// Lists the Qt buttons for each Buttons value in display order, each with the Answer it gives;
// MessageBox makes the last entry the escape button, which is why Cancel comes last wherever it
// appears.
std::vector<ButtonMap> ButtonsFor(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok: return {{QMessageBox::Ok, Answer::Ok}};
        case Buttons::OkCancel: return {{QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
        case Buttons::YesNo: return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}};
        case Buttons::YesNoCancel:
            return {{QMessageBox::Yes, Answer::Yes}, {QMessageBox::No, Answer::No}, {QMessageBox::Cancel, Answer::Cancel}};
    }
    // Reached only for a Buttons value outside the listed cases; it shows a single OK.
    return {{QMessageBox::Ok, Answer::Ok}};
}

QMessageBox::Icon QtIcon(Icon icon) {
    switch (icon) {
        case Icon::None: return QMessageBox::NoIcon;
        case Icon::Information: return QMessageBox::Information;
        case Icon::Warning: return QMessageBox::Warning;
        case Icon::Error: return QMessageBox::Critical;
        case Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

class QtProgress : public ProgressWindow {
public:
    // The range 0..100 matches the clamp in SetPercent. A minimum duration of 0 shows the dialog
    // at once instead of after Qt's delay. With autoClose and autoReset off, the dialog stays
    // visible and keeps showing 100 when that value is reached.
    QtProgress(std::string_view title, bool canCancel) : m_dialog(std::make_unique<QProgressDialog>()) {
        m_dialog->setWindowTitle(Q(title));
        m_dialog->setRange(0, 100);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        // Passing nullptr removes the Cancel button for operations that cannot be stopped.
        if (!canCancel) m_dialog->setCancelButton(nullptr);
        m_dialog->show();
        // The caller works on this same thread without going back to the event loop, so events are
        // pumped here to let the dialog paint now.
        QCoreApplication::processEvents();
    }
    void SetText(std::string_view text) override {
        m_dialog->setLabelText(Q(text));
        QCoreApplication::processEvents();
    }
    // Out-of-range values are clamped, e.g. 130 shows 100 and -5 shows 0.
    void SetPercent(int percent) override { m_dialog->setValue(std::clamp(percent, 0, 100)); }
    // Pumping events here is what delivers a click on Cancel, so a cancel only registers when the
    // caller polls this method.
    bool IsCancelled() override {
        QCoreApplication::processEvents();
        return m_dialog->wasCanceled();
    }

private:
    std::unique_ptr<QProgressDialog> m_dialog;  // top-level: owned here, not by a parent
};

}  // namespace

Answer QtPort::MessageBox(std::string_view text, std::string_view caption, Buttons buttons, Icon icon,
                          int defaultButton) {
    // The box is parented to the active window so it sits over it; it starts with no buttons, and
    // the mapped buttons are added below.
    QMessageBox box(QtIcon(icon), Q(caption), Q(text), QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    const auto map = ButtonsFor(buttons);
    for (const ButtonMap& b : map) box.addButton(b.button);
    // The answer chosen from `defaultButton` decides which button has the default focus, and it is
    // also what is returned when no clicked button can be matched.
    const Answer fallback = DefaultAnswer(buttons, defaultButton);
    for (const ButtonMap& b : map)
        if (b.answer == fallback) box.setDefaultButton(b.button);
    // Escape or closing the window means Cancel where there is one, else the last button.
    box.setEscapeButton(map.back().button);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (const ButtonMap& b : map)
        if (clicked && box.standardButton(clicked) == b.button) return b.answer;
    return fallback;
}

// Each "on" pushes one override cursor onto Qt's stack and each "off" pops one; the depth count
// stops an unmatched "off" from popping a cursor this port did not set.
void QtPort::SetWaitCursor(bool on) {
    if (on) {
        ++m_waitDepth;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (m_waitDepth > 0) {
        --m_waitDepth;
        QGuiApplication::restoreOverrideCursor();
    }
}

std::unique_ptr<ProgressWindow> QtPort::OpenProgress(std::string_view title, bool canCancel) {
    return std::make_unique<QtProgress>(title, canCancel);
}

bool QtPort::AskLogin(std::string_view caption, std::string_view prompt, std::string& user, std::string& password) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(Q(caption));
    // The dialog lives on the stack and deletes its child widgets and layouts when the function
    // returns, so these raw `new`s are freed with it.
    auto* layout = new QVBoxLayout(&dialog);  // owned by the dialog, as are the widgets below
    auto* label = new QLabel(Q(prompt), &dialog);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* form = new QFormLayout();
    layout->addLayout(form);
    auto* userEdit = new QLineEdit(Q(user), &dialog);
    // Object names let the fields be found by name, for example through findChild.
    userEdit->setObjectName("user");
    auto* passwordEdit = new QLineEdit(&dialog);
    passwordEdit->setObjectName("password");
    passwordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(QObject::tr("User name:"), userEdit);
    form->addRow(QObject::tr("Password:"), passwordEdit);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // If the user cancels or closes the dialog, `user` and `password` are left unchanged and false
    // is returned.
    if (dialog.exec() != QDialog::Accepted) return false;
    user = N(userEdit->text());
    password = N(passwordEdit->text());
    return true;
}

// Every method of the installed port creates widgets, so a QApplication must exist before any of
// them is called.
void InstallQtPort() { Install(std::make_unique<QtPort>()); }

}  // namespace kor::ui

// Unattended driving of the wizard.
#include "netwizard/ui/wizarddriver.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "netwizard/frame/verificationpage.h"
#include "netwizard/ui/filterededit.h"
#include "netwizard/ui/pageview.h"
#include "netwizard/ui/qtext.h"
#include "netwizard/ui/waitdialogwnd.h"
#include "netwizard/ui/wizardsheet.h"

namespace kor::netwizard::views {

namespace {

// An unset variable reads as the empty string, so unset and set-to-empty look the same to callers.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "Proxy/Firewall Configuration" -> "proxy-firewall-configuration".
std::string Slug(const std::string& caption) {
    // Each run of characters that are not letters or digits becomes one hyphen, with none leading
    // and trailing ones trimmed: "  DNS & WINS!" gives "dns", then "dns-", skips "& ", then
    // "dns-wins-", trimmed to "dns-wins".
    std::string slug;
    for (char c : caption) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!slug.empty() && slug.back() != '-')
            slug += '-';
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    return slug;
}

void Trace(const std::string& line) {
    // Flushing after each line sends it to a pipe or file at once, not when the buffer fills.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Types `text` into a line edit key by key, replacing what it holds, so that the
// field's own rules apply as they do to a user's typing.
void TypeInto(QLineEdit& edit, const QString& text) {
    edit.setFocus(Qt::OtherFocusReason);
    // Select-all then Delete empties the field through its own key handling, so an empty text
    // leaves it empty.
    edit.selectAll();
    QKeyEvent erase(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(&edit, &erase);
    for (const QChar c : text) {
        // A key code of 0 with the character as event text makes the edit insert just that
        // character, going through any validator or filter as typing does.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&edit, &release);
    }
}

}  // namespace

std::unique_ptr<WizardDriver> WizardDriver::FromEnvironment(CWizardSheet& sheet, bool nobodyCanSee) {
    Options options;
    options.screenshotDir = Env(kWizardScreenshotsVariable);
    // Tracing is on only for exactly "1".
    options.trace = Env(kWizardTraceVariable) == "1";
    options.cancelWhenDone = nobodyCanSee;
    const std::string press = Env(kWizardPressVariable);
    auto actions = ParseWizardActions(press);
    // On a parse error the message is printed and cancelWhenDone is forced, so Step cancels at
    // once with no actions to run instead of waiting.
    if (!actions) {
        std::fprintf(stderr, "NetSetupWizard: %s: %s\n", kWizardPressVariable, actions.error().message.c_str());
        options.cancelWhenDone = true;
    } else {
        options.actions = std::move(*actions);
    }
    // No driver is made when there are no actions, no picture folder, no trace and someone can see
    // the window.
    if (options.actions.empty() && options.screenshotDir.empty() && !options.trace && !options.cancelWhenDone)
        return nullptr;
    return std::make_unique<WizardDriver>(sheet, std::move(options));
}

WizardDriver::WizardDriver(CWizardSheet& sheet, Options options) : m_sheet(sheet), m_options(std::move(options)) {
    // mkpath creates any missing parent folders; its result is not checked here, but Save reports
    // each picture it cannot write.
    if (!m_options.screenshotDir.empty()) QDir().mkpath(Q(m_options.screenshotDir));
    // This replaces any handler the sheet already had for onPageShown.
    m_sheet.onPageShown = [this](CVerificationPage& page) { PageShown(page); };
    m_sheet.ProgressWindow().onLineChanged = [this](const CWaitDialog::Line& line) {
        if (m_options.trace && line.iconShown) Trace("Progress: " + line.caption + " done");
        // One picture in the middle of each pass: when its first group is done.
        if (line.iconShown && !m_bPassPictured && !m_options.screenshotDir.empty()) {
            m_bPassPictured = true;
            Save(m_sheet.ProgressWindow(), "progress-during");
        }
    };
    m_sheet.ProgressWindow().onHiding = [this] {
        if (!m_options.screenshotDir.empty()) Save(m_sheet.ProgressWindow(), "progress");
        m_bPassPictured = false;
    };
    // The sheet showed its first page before the driver existed.
    if (CVerificationPage* page = m_sheet.Controller().Current()) PageShown(*page);
    // A zero-delay timer runs the first action from the event loop, after construction and any
    // pending layout.
    QTimer::singleShot(0, this, &WizardDriver::Step);
}

void WizardDriver::PageShown(CVerificationPage& page) {
    if (m_options.trace) Trace("Page: " + page.Caption());
    if (m_options.screenshotDir.empty()) return;
    // Once the window has laid the page out.
    const std::string name = std::to_string(page.PageId()) + "-" + Slug(page.Caption());
    // The name is captured by copy, and with this as the timer's context the call is dropped if
    // the driver is destroyed first.
    QTimer::singleShot(0, this, [this, name] { Save(m_sheet, name); });
}

void WizardDriver::Save(QWidget& widget, const std::string& name) {
    char number[16];
    // The counter rises before formatting, so the first picture is "01-..."; failed saves also use
    // a number, so numbers can skip.
    std::snprintf(number, sizeof number, "%02d-", ++m_shotNumber);
    const std::string path = m_options.screenshotDir + "/" + number + name + ".png";
    // Only pictures that were written are added to m_shots.
    if (widget.grab().save(Q(path)))
        m_shots.push_back(path);
    else
        std::fprintf(stderr, "NetSetupWizard: cannot save the picture %s\n", path.c_str());
}

void WizardDriver::Step() {
    // Once the controller has ended, no further step is scheduled and the chain stops.
    if (m_sheet.Controller().HasEnded()) return;
    if (m_next >= m_options.actions.size()) {
        // Without cancelWhenDone the driver just stops, leaving the wizard to a person.
        if (!m_options.cancelWhenDone) return;
        const CVerificationPage* page = m_sheet.Controller().Current();
        std::fprintf(stderr, "NetSetupWizard: no action left on page \"%s\" and no one to see the wizard: cancelled\n",
                     page ? page->Caption().c_str() : "");
        m_sheet.Controller().PressCancel();
        return;
    }
    // m_next moves on before Perform, so the failure message gives a 1-based number: the first
    // action failing reports "action 1".
    const WizardAction& action = m_options.actions[m_next++];
    std::string error;
    if (!Perform(action, error)) {
        Fail("action " + std::to_string(m_next) + " '" + action.spelling + "': " + error);
        return;
    }
    // The next action waits for the event loop, so the effects of this one, such as a new page,
    // are handled first; a failed action schedules nothing more.
    QTimer::singleShot(0, this, &WizardDriver::Step);
}

void WizardDriver::Fail(const std::string& message) {
    std::fprintf(stderr, "NetSetupWizard: %s; the wizard is cancelled\n", message.c_str());
    m_sheet.Controller().PressCancel();
}

bool WizardDriver::Perform(const WizardAction& action, std::string& error) {
    CPageView* view = m_sheet.CurrentView();
    const std::string pageName = view ? "\"" + view->Page().Caption() + "\"" : "(no page)";
    // A hidden or disabled button is refused, as a user could not click it either.
    auto press = [&](QPushButton* button, const char* name) {
        if (!button->isVisible() || !button->isEnabled()) {
            error = std::string("the ") + name + " button is not available on page " + pageName;
            return false;
        }
        button->click();
        return true;
    };
    using K = WizardAction::Kind;
    switch (action.kind) {
    case K::Next: return press(m_sheet.NextButton(), "Next");
    case K::Back: return press(m_sheet.BackButton(), "Back");
    case K::Finish: return press(m_sheet.FinishButton(), "Finish");
    case K::Cancel: return press(m_sheet.CancelButton(), "Cancel");
    default: break;
    }
    // A field is looked up by name first; otherwise a name that strtol reads completely as base 10
    // is taken as a control id, e.g. "1002" gives Widget(1002), and an empty name reads as id 0.
    QWidget* widget = view ? view->WidgetByName(action.field) : nullptr;
    if (!widget && view) {
        char* end = nullptr;
        const long id = std::strtol(action.field.c_str(), &end, 10);
        if (end && *end == '\0') widget = view->Widget(static_cast<int>(id));
    }
    if (!widget) {
        error = "page " + pageName + " has no field " + action.field;
        return false;
    }
    if (!widget->isVisible() || !widget->isEnabled()) {
        error = "the field " + action.field + " is not available on page " + pageName;
        return false;
    }
    if (action.kind == K::Type) {
        QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
        // An editable combo box is typed into through its line edit; one with no line edit is
        // refused.
        if (auto* box = qobject_cast<QComboBox*>(widget)) edit = box->lineEdit();
        if (!edit) {
            error = action.field + " is not a text field";
            return false;
        }
        TypeInto(*edit, Q(action.text));
        return true;
    }
    if (action.kind == K::Choose) {
        auto* radio = qobject_cast<QRadioButton*>(widget);
        if (!radio) {
            error = action.field + " is not a radio button";
            return false;
        }
        radio->click();
        return true;
    }
    // The remaining kinds tick or untick a check box; any kind other than Tick means unticked.
    auto* box = qobject_cast<QCheckBox*>(widget);
    if (!box) {
        error = action.field + " is not a check box";
        return false;
    }
    // The box is clicked only when its state differs, so ticking a ticked box changes nothing, and
    // a click emits the box's signals as a user's would.
    if (box->isChecked() != (action.kind == K::Tick)) box->click();
    return true;
}

}  // namespace kor::netwizard::views

// storlane-host psp show: the host's provider settings window with a payment
// module's Config control inside it, as the host application embeds it; driven by
// hand or by a list of actions, with pictures of the window on request.
#include <QApplication>
#include <QCoreApplication>
#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/cmdhelp.h"
#include "host/commands.h"
#include "host/pspshow.h"
#include "platform/component/component.h"
#include "platform/fileio.h"
#include "platform/odbc.h"
#include "platform/paths.h"
#include "platform/qt/qtuiport.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "psp/common/providercolumns.h"

namespace kor::host {

namespace {

// Runs a payment module's Config control inside a provider settings window built here, the way the
// host embeds it. PspShow parses the arguments into ShowOptions. Show then prepares the
// environment and the Qt application, creates the control from its ProgID, gives it the data
// source and the window's site as parent, and calls Initialise for the provider. ShowRun either
// replays the parsed actions against the control's child widgets or lets a person use OK and
// Cancel, printing IsDirty and each Validate result and taking screenshots. Finally the control is
// detached and PrintRecord reads the provider's stored rows over ODBC, with keys masked.
const char* const kUsage =
    "usage: storlane-host psp show MODULE --provider ID [--site DIR] [--press ACTIONS]... [--screenshot DIR]\n"
    "Opens the provider settings window with MODULE's configuration page for provider ID.\n"
    "  MODULE            RelayControl, SignedPspControl, AuthGatewayOcx, PspControl or CashPay\n"
    "  --provider ID     the [OCCProvider] row to configure\n"
    "  --site DIR        the site directory whose files Validate checks (default: none, no file checks)\n"
    "  --press ACTIONS   comma-separated actions, done in order (the option may be repeated):\n"
    "                      type:FIELD=TEXT  type TEXT into the field, replacing what it holds\n"
    "                      choose:FIELD     click the radio button\n"
    "                      validate         Validate(SITE, FALSE)\n"
    "                      save             Validate(SITE, TRUE), as the window's OK does\n"
    "                      cancel           close the window without saving\n"
    "                    FIELD is the control's object name (ID, SecretKey, ADF3, ...); write \\, for a\n"
    "                    comma and \\\\ for a backslash inside TEXT.\n"
    "  --screenshot DIR  save pictures of the window in DIR: MODULE-page.png when it opens, then\n"
    "                    MODULE-N-ACTION.png after each action\n"
    "Without --press the window waits for you: OK validates and saves, Cancel closes it. Without a\n"
    "display the window is drawn offscreen and only opens and closes again. Message boxes are answered\n"
    "from KOR_UI_ANSWERS and logged to KOR_UI_LOG; when nobody can answer them (--press or no display)\n"
    "and KOR_UI_ANSWERS is not set, each box takes its default and is logged to standard error.\n"
    "Prints Initialise's result, IsDirty after opening and after each action, each Validate's result\n"
    "(and the field it focused), then the provider's record as stored (keys masked).\n"
    "Exit status: 0 done, 3 the last Validate answered FALSE, 1 failure, 2 usage error.\n";

// Pairs a MODULE word from the command line with the COM ProgID that Show creates. ParseShow
// matches the word exactly, so case counts.
struct ModuleProgId {
    const char* module;
    const char* progId;
};
// Lists the MODULE words ParseShow accepts; any word not listed here is a usage error.
constexpr ModuleProgId kConfigControls[] = {
    {"RelayControl", "RELAYCONTROL.RelayControlCtrl.1"},
    {"SignedPspControl", "SignedPspControl.OCCConfigCtrl.1"},
    {"AuthGatewayOcx", "AuthorizeNet.AuthorizeNetConfigCtrl.1"},
    {"PspControl", "PSPControl.PSPConfigCtrl.1"},
    {"CashPay", "KorCashPay.ConfigCtrl.1"},
};

// Writes the reason and the whole usage text to standard error and returns exit status 2, so a
// caller can return its result directly.
int UsageError(const std::string& why) {
    std::fprintf(stderr, "storlane-host: psp show: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return 2;
}

// Filled in by ParseShow, which takes progId from kConfigControls. PrepareEnvironment also sets
// pressed when the window would be offscreen, so an empty actions list then means open the window
// and close it again.
struct ShowOptions {
    std::string module, progId, provider, site, screenshots;
    std::vector<std::string> actions;
    bool pressed = false;
};

// Splits at commas that are not escaped; "\," and "\\" stand for "," and "\".
std::vector<std::string> SplitActions(const std::string& list) {
    // Starts with one empty entry so text before the first comma has a place to go. So an empty
    // list gives one empty action, and a trailing comma gives an empty last one; IsKnownAction
    // rejects both. Example: "type:ID=a\,b,save" gives "type:ID=a,b" and "save".
    std::vector<std::string> out(1);
    for (size_t i = 0; i < list.size(); ++i) {
        // Only "\," and "\\" are escapes; a backslash before any other character is kept as typed,
        // so "a\b" stays "a\b".
        if (list[i] == '\\' && i + 1 < list.size() && (list[i + 1] == ',' || list[i + 1] == '\\')) out.back() += list[++i];
        else if (list[i] == ',') out.emplace_back();
        else out.back() += list[i];
    }
    return out;
}

// Checks only the shape of an action. Whether the named field exists is found out by Act once the
// window is open.
bool IsKnownAction(const std::string& a) {
    if (a == "validate" || a == "save" || a == "cancel") return true;
    // 7 is the length of "choose:", so the field name after it must not be empty.
    if (a.rfind("choose:", 0) == 0) return a.size() > 7;
    if (a.rfind("type:", 0) == 0) {
        // eq > 5 needs a non-empty field name between "type:" and the first '='. So "type:=x" is
        // rejected, while "type:ID=" is accepted and clears the field.
        const size_t eq = a.find('=');
        return eq != std::string::npos && eq > 5;
    }
    return false;
}

// 0 when parsed; otherwise the exit status of the usage error already reported.
int ParseShow(const Args& args, ShowOptions& o) {
    // The first word that does not start with '-' becomes MODULE, and a second such word is an
    // error. Options may come before or after it. A repeated --provider, --site or --screenshot
    // keeps its last value, while the lists of repeated --press options are appended in order.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--provider" || a == "--site" || a == "--press" || a == "--screenshot") {
            if (!hasValue) return UsageError(a + " needs a value");
            const std::string& v = args[++i];
            if (a == "--provider") o.provider = v;
            else if (a == "--site") o.site = v;
            else if (a == "--screenshot") o.screenshots = v;
            else {
                o.pressed = true;
                for (const std::string& action : SplitActions(v)) {
                    if (!IsKnownAction(action)) return UsageError("unknown action '" + action + "' in --press");
                    o.actions.push_back(action);
                }
            }
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option '" + a + "'");
        } else if (o.module.empty()) {
            o.module = a;
        } else {
            return UsageError("unexpected argument '" + a + "'");
        }
    }
    if (o.module.empty()) return UsageError("MODULE is missing");
    for (const ModuleProgId& m : kConfigControls)
        if (o.module == m.module) o.progId = m.progId;
    if (o.progId.empty()) return UsageError("unknown MODULE '" + o.module + "'");
    char* end = nullptr;
    // The comma operator runs strtol before end is read, and end must reach the string's end, so
    // "12x" is rejected. PrintRecord parses the same text again.
    if (o.provider.empty() || (std::strtol(o.provider.c_str(), &end, 10), *end != '\0'))
        return UsageError(o.provider.empty() ? "--provider ID is missing" : "--provider wants a number, not '" + o.provider + "'");
    return 0;
}

// ---- the host's window ---------------------------------------------------------------

// The provider settings window: the control's site, a note and OK/Cancel, placed by
// coordinates as the host's dialog template places them (the relay page moves them).
class ProviderSettingsWindow final : public QDialog {
public:
    // Pixel geometry: the site is a 480 by 320 area inset by 11 from the top and left edges, and
    // Place derives every other position from these values.
    static constexpr int kMargin = 11;
    static constexpr int kSiteWidth = 480, kSiteHeight = 320;

    // Creates the note and buttons as children, so the dialog owns and deletes them. OK is the
    // default button, so Enter in the dialog presses it.
    ProviderSettingsWindow() {
        setObjectName("ProviderSettings");
        setWindowTitle("Payment Provider Settings");
        m_site = new QWidget(this);
        m_site->setObjectName("ControlSite");
        m_site->setGeometry(kMargin, kMargin, kSiteWidth, kSiteHeight);
        m_note = new QLabel("Your changes are stored when you press OK.", this);
        m_note->setProperty("controlId", 2684);
        m_ok = new QPushButton("OK", this);
        m_ok->setProperty("controlId", 1);
        m_ok->setDefault(true);
        m_cancel = new QPushButton("Cancel", this);
        m_cancel->setProperty("controlId", 2);
        Place();
    }
    QWidget* Site() const { return m_site; }
    QPushButton* Ok() const { return m_ok; }
    QPushButton* Cancel() const { return m_cancel; }

private:
    // Both buttons take the larger of their two size hints, and at least 80 pixels of width.
    // Example with 80x30 buttons: the note sits at y 371, the window is 502 wide, Cancel is at x
    // 411 (502-11-80) and OK at x 325 (411-6-80).
    void Place() {
        const QSize button = m_ok->sizeHint().expandedTo(m_cancel->sizeHint()).expandedTo(QSize(80, 0));
        m_ok->resize(button);
        m_cancel->resize(button);
        m_note->resize(kSiteWidth, m_note->sizeHint().height());
        // Room for the site to grow below it before it reaches the note.
        const int noteTop = kMargin + kSiteHeight + 40;
        m_note->move(kMargin, noteTop);
        const int buttonsTop = noteTop + m_note->height() + 10;
        const int width = kSiteWidth + 2 * kMargin;
        m_cancel->move(width - kMargin - button.width(), buttonsTop);
        m_ok->move(m_cancel->x() - 6 - button.width(), buttonsTop);
        // The buttons' bottom lies one button height above the window's bottom.
        resize(width, buttonsTop + 2 * button.height());
    }

    QWidget* m_site;
    QLabel* m_note;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// ---- the run ---------------------------------------------------------------------------

std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

// Writes one '*' for each UTF-16 unit of the decoded text, not for each byte. So "é", two UTF-8
// bytes, becomes "*". The secret's length still shows.
std::string Masked(const std::string& secret) { return std::string(QString::fromUtf8(secret.c_str()).size(), '*'); }

// Borrows the options, the control and the window, all owned by Show, which outlives the run. Show
// reads lastValidateFailed to choose exit status 3.
class ShowRun {
public:
    ShowRun(const ShowOptions& o, com::IDispatch& control, ProviderSettingsWindow& window)
        : m_o(o), m_control(control), m_window(window) {}

    // Runs the actions in order; false on an action that cannot be done.
    bool Press() {
        // n numbers the actions from 1 for screenshot names; for example a second action
        // "type:ID=5" saves MODULE-2-type.png.
        int n = 0;
        for (const std::string& action : m_o.actions) {
            ++n;
            // A failed action stops the run without a screenshot. Show still prints the record,
            // then exits with 1.
            if (!Do(action)) return false;
            // Lets the action's effects be processed before the window is photographed.
            Settle();
            Screenshot(std::to_string(n) + "-" + Verb(action));
            // Actions after a cancel are dropped, since the window is already closed.
            if (action == "cancel") break;
        }
        return true;
    }

    // Lets the user work the window: OK validates and saves, Cancel closes.
    void Interact() {
        // OK closes the window only when Validate(TRUE) answers TRUE. Otherwise the window stays
        // open, with focus wherever the control put it. Passing the window as the context object
        // ties the connection to the window's lifetime.
        QObject::connect(m_window.Ok(), &QPushButton::clicked, &m_window, [this] {
            if (Validate(true)) m_window.accept();
        });
        QObject::connect(m_window.Cancel(), &QPushButton::clicked, &m_window, &QDialog::reject);
        // exec runs a local event loop until accept or reject; Escape or closing the window also
        // ends it through reject.
        m_window.exec();
    }

    // Prints IsDirty as the control reports it, or "<failed>".
    void PrintDirty() { std::printf("IsDirty %s\n", Call("IsDirty", {}).c_str()); }

    // grab renders the widget itself rather than the screen, so pictures work offscreen too. A
    // file that cannot be saved is reported but does not end the run.
    void Screenshot(const std::string& suffix) {
        if (m_o.screenshots.empty()) return;
        const std::string file = path::Join(m_o.screenshots, m_o.module + "-" + suffix + ".png");
        if (!m_window.grab().save(QString::fromStdString(file), "PNG"))
            std::fprintf(stderr, "storlane-host: cannot save %s\n", file.c_str());
    }

    // Three rounds of processEvents let events posted while handling earlier ones, such as
    // repaints, run before the window is read or grabbed.
    static void Settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // Written by each Validate and false until the first one; Show turns true into exit status 3.
    bool lastValidateFailed = false;

private:
    // Takes the text before the first ':', or the whole action when it has none: "choose:Live"
    // gives "choose" and "save" gives "save".
    static std::string Verb(const std::string& action) { return action.substr(0, action.find(':')); }

    // Turns both a call that could not be made and a failing HRESULT into "<failed>". Validate
    // counts that result as not TRUE.
    std::string Call(const std::string& member, const std::vector<std::string>& args) {
        auto r = com::CallByName(m_control, member, args);
        if (!r || com::Failed(r->hr)) return "<failed>";
        return r->result;
    }

    QWidget* Field(const std::string& name) const {
        // Looks up the control's window only as a direct child of the site named "ControlWindow".
        // The field is then searched at any depth below it by object name. Returns null if either
        // one is missing.
        QWidget* control = m_window.Site()->findChild<QWidget*>("ControlWindow", Qt::FindDirectChildrenOnly);
        return control ? control->findChild<QWidget*>(QString::fromStdString(name)) : nullptr;
    }

    // validate and save print IsDirty afterwards, as typing and choosing do, while cancel returns
    // before that step.
    bool Do(const std::string& action) {
        if (action == "validate" || action == "save") {
            std::printf("> %s\n", action.c_str());
            // The answer is ignored here and only recorded in lastValidateFailed, so a FALSE does
            // not stop the remaining actions.
            Validate(action == "save");
        } else if (action == "cancel") {
            std::printf("> cancel\n");
            m_window.reject();
            return true;
        } else if (!Act(action)) {
            return false;
        }
        PrintDirty();
        return true;
    }

    bool Act(const std::string& action) {
        const bool typing = action.rfind("type:", 0) == 0;
        const size_t eq = action.find('=');
        // Example: "type:ID=42" has eq 7, which gives name "ID" and text "42". For "choose:Live"
        // the first 7 characters are dropped, leaving "Live".
        const std::string name = typing ? action.substr(5, eq - 5) : action.substr(7);
        QWidget* w = Field(name);
        // Hidden or disabled fields are refused, since a person could not use them either.
        if (!w || !w->isVisible() || !w->isEnabled()) {
            std::fprintf(stderr, "storlane-host: psp show: the page shows no usable field '%s'\n", name.c_str());
            return false;
        }
        if (!typing) {
            auto* button = qobject_cast<QAbstractButton*>(w);
            if (!button) {
                std::fprintf(stderr, "storlane-host: psp show: '%s' is not a button\n", name.c_str());
                return false;
            }
            std::printf("> %s\n", action.c_str());
            // click() goes through the button's normal click handling, so a radio button becomes
            // checked and its signals fire.
            button->click();
            return true;
        }
        const std::string text = action.substr(eq + 1);
        auto* edit = qobject_cast<QLineEdit*>(w);
        // Single-line and plain-text edits are the only targets; only a QLineEdit can be masked in
        // the log below.
        if (!edit && !qobject_cast<QPlainTextEdit*>(w)) {
            std::fprintf(stderr, "storlane-host: psp show: '%s' is not an edit\n", name.c_str());
            return false;
        }
        // Any echo mode other than Normal hides what is typed, and the log then shows stars of the
        // same length.
        const bool secret = edit && edit->echoMode() != QLineEdit::Normal;
        std::printf("> type:%s=%s\n", name.c_str(), secret ? Masked(text).c_str() : text.c_str());
        Type(w, QString::fromUtf8(text.c_str()));
        return true;
    }

    // Types as a user does: select everything, then the text key by key (or Delete),
    // so read-only fields and limits behave as they do for a person.
    static void Type(QWidget* w, const QString& text) {
        // Key events are sent straight to w; focusing it first makes the field behave as the
        // focused one while it handles them.
        w->setFocus(Qt::OtherFocusReason);
        auto send = [w](int key, Qt::KeyboardModifiers mods, const QString& chars) {
            QKeyEvent press(QEvent::KeyPress, key, mods, chars);
            QCoreApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, key, mods, chars);
            QCoreApplication::sendEvent(w, &release);
        };
        // Ctrl+A selects the current content, so the first character typed replaces it.
        send(Qt::Key_A, Qt::ControlModifier, QString());
        // With nothing to type, Delete removes the selection and leaves the field empty.
        if (text.isEmpty()) send(Qt::Key_Delete, Qt::NoModifier, QString());
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair goes in one event, so a character outside the basic plane arrives
            // whole. Key code 0 means the event carries only text.
            const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            send(0, Qt::NoModifier, text.mid(i, n));
            i += n - 1;
        }
    }

    bool Validate(bool save) {
        // The site is passed even when it is empty, which happens when --site was not given.
        const std::string result = Call("Validate", {m_o.site, save ? "TRUE" : "FALSE"});
        std::string line = "Validate " + result;
        lastValidateFailed = result != "TRUE";
        if (lastValidateFailed) {
            // On any answer but TRUE, the focused widget is named only when it lies inside the
            // control's window. For example: "Validate FALSE (focus: SecretKey)".
            QWidget* focus = m_window.focusWidget();
            QWidget* control = m_window.Site()->findChild<QWidget*>("ControlWindow");
            if (focus && control && control->isAncestorOf(focus)) line += " (focus: " + focus->objectName().toStdString() + ")";
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        return result == "TRUE";
    }

    const ShowOptions& m_o;
    com::IDispatch& m_control;
    ProviderSettingsWindow& m_window;
};

// The provider's row as stored, every column of [OCCProvider] in binding order, then
// its attribute rows. Keys are masked: the secret key columns, and the attributes
// that hold a CPI Hash key or are sent encrypted.
bool PrintRecord(const std::string& provider) {
    // A database error at any step prints its message and returns false. Show turns that into exit
    // status 1 after the actions have run.
    try {
        auto db = odbc::Connection::Open(std::string("DSN=") + kDataSourceName + ";");
        // ParseShow has already checked that the ID is a whole number, so strtol reads the entire
        // string here.
        const odbc::Field id{int64_t{std::strtol(provider.c_str(), nullptr, 10)}};
        std::string names;
        // Builds "[A], [B], ..." from ProviderColumns, so the row's values come back in the order
        // of that list. The loop below relies on this order to pair each name with its value.
        for (const psp::ProviderColumn& c : psp::ProviderColumns()) names += (names.empty() ? "[" : ", [") + std::string(c.name) + "]";
        const auto rows = db->Query("SELECT " + names + " FROM [OCCProvider] WHERE [ID] = ?", {id});
        std::printf("[OCCProvider]\n");
        // When no row has this ID, only the section heading is printed.
        if (!rows.empty()) {
            const auto& columns = psp::ProviderColumns();
            // Stops at whichever is shorter, the column list or the row.
            for (size_t i = 0; i < columns.size() && i < rows[0].size(); ++i) {
                const std::string name = columns[i].name;
                std::string value = odbc::FieldText(rows[0][i]);
                if (name == "MerchantPassword" || name == "MerchantLoginAccount") value = Masked(value);
                std::printf("%s=%s\n", name.c_str(), OneLine(value).c_str());
            }
        }
        const auto attrs = db->Query("SELECT [AttributeName], [AttributeType], [AttributeValue] FROM "
                                     "[OCCProviderAttributes] WHERE [ProviderID] = ? ORDER BY [AttributeName], [AttributeType]",
                                     {id});
        // A first pass collects the secret names, so masking in the second pass does not depend on
        // row order.
        std::vector<std::string> secret;
        for (const auto& r : attrs) {
            const std::string name = odbc::FieldText(r.at(0)), type = odbc::FieldText(r.at(1)), value = odbc::FieldText(r.at(2));
            // A LABEL row whose text starts with "CPI Hash" (type compared without case) marks its
            // name up to the last '_'. An ENCRYPT row marks its name up to the first '_'. So
            // "Key_L" and "Pin_E_1" mark "Key" and "Pin".
            if (str::EqualsNoCase(type, "LABEL") && value.rfind("CPI Hash", 0) == 0) secret.push_back(name.substr(0, name.rfind('_')));
            if (type == "ENCRYPT") secret.push_back(name.substr(0, name.find('_')));
        }
        std::printf("[OCCProviderAttributes]\n");
        for (const auto& r : attrs) {
            const std::string name = odbc::FieldText(r.at(0)), type = odbc::FieldText(r.at(1));
            std::string value = odbc::FieldText(r.at(2));
            // Only rows of type VALUE are masked, and that type is compared exactly.
            if (type == "VALUE" && std::find(secret.begin(), secret.end(), name) != secret.end()) value = Masked(value);
            std::printf("%s\t%s\t%s\n", OneLine(name).c_str(), OneLine(type).c_str(), OneLine(value).c_str());
        }
        return true;
    } catch (const odbc::DbException& e) {
        std::fprintf(stderr, "storlane-host: %s\n", e.what());
        return false;
    }
}

// The application object lives in Show() only: Qt's own globals are gone by the time
// static objects die.
std::unique_ptr<QApplication> MakeApplication() {
    // QApplication keeps references to argc and argv, so they are statics that outlive the
    // application object.
    static int argc = 1;
    static char name[] = "storlane-host";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

// Offscreen without a display; unattended runs answer every box with its default.
void PrepareEnvironment(ShowOptions& o) {
    // The 0 overwrite flag keeps any QT_QPA_PLATFORM the caller already set.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // This also applies when the caller chose offscreen while a display exists.
    if (!o.pressed && platform && std::string(platform) == "offscreen") {
        // Nobody could reach an offscreen window: open it, report, and end.
        std::fputs("storlane-host: psp show: no display, so the window only opens and closes again\n", stderr);
        o.pressed = true;
    }
    // Both setenv calls fill in only unset variables, so the caller's answers and log file still
    // apply.
    if (o.pressed) {
        // Unattended: no box may wait for a person.
        ::setenv("KOR_UI_ANSWERS", "", 0);
        ::setenv("KOR_UI_LOG", "/dev/stderr", 0);
    }
}

int Show(ShowOptions o) {
    // The screenshot directory is made before Qt starts, so a bad path fails at once with exit
    // status 1.
    if (!o.screenshots.empty()) {
        if (Status made = fs::MakeDirs(o.screenshots); !made) {
            std::fprintf(stderr, "storlane-host: cannot create %s: %s\n", o.screenshots.c_str(), made.error().message.c_str());
            return 1;
        }
    }
    // Must come before MakeApplication, because Qt reads QT_QPA_PLATFORM when the application is
    // constructed.
    PrepareEnvironment(o);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // lines in order with the logged boxes
    const std::unique_ptr<QApplication> app = MakeApplication();
    ui::InstallQtPort();

    // Creation goes through the registry hive; on failure the message suggests the command that
    // registers the module.
    auto control = com::CreateInstance(o.progId, reg::Hive());
    if (!control) {
        std::fprintf(stderr, "storlane-host: %s (is it registered? storlane-host psp register %s)\n",
                     control.error().message.c_str(), o.module.c_str());
        return 1;
    }
    com::IDispatch& d = **control;
    ProviderSettingsWindow window;
    // If setting DataSourceName fails, the parent is never set and hr keeps that first failure.
    // Both steps happen before Initialise.
    if (com::HRESULT hr = com::PutStringProperty(d, "DataSourceName", kDataSourceName); com::Failed(hr) ||
        com::Failed(hr = com::SetParentWindow(d, window.Site()))) {
        std::fprintf(stderr, "storlane-host: the control cannot be placed: %s\n", com::HResultText(hr).c_str());
        return 1;
    }
    // Initialise gets "TRUE" and the provider ID. Any answer other than "0", including a call that
    // failed, ends the run with 1 before the window is shown.
    auto init = com::CallByName(d, "Initialise", {"TRUE", o.provider});
    const std::string result = init ? init->result : "<failed>";
    std::printf("Initialise %s\n", result.c_str());
    if (result != "0") {
        std::fprintf(stderr, "storlane-host: the page cannot be shown (no such provider, no database, or no pages library)\n");
        return 1;
    }
    ShowRun run(o, d, window);
    window.show();
    // Events are settled first, so the first IsDirty and the "page" picture see the page laid out
    // and painted.
    ShowRun::Settle();
    run.PrintDirty();
    run.Screenshot("page");
    bool done = true;
    if (o.pressed) done = run.Press();
    else run.Interact();
    std::fflush(stdout);
    (void)com::SetParentWindow(d, nullptr);  // the page goes before the window it lives in
    // The record is printed even after a failed action. The status is then 1 for a record or
    // action failure, 3 if the last Validate was not TRUE, else 0. In interactive use, an OK that
    // failed followed by Cancel still gives 3.
    if (!PrintRecord(o.provider)) return 1;
    if (!done) return 1;
    return run.lastValidateFailed ? 3 : 0;
}

}  // namespace

// Help is answered first, and argument errors before the home check, so a usage mistake exits 2
// without needing an initialised home.
int PspShow(const HostEnv& env, const Args& args) {
    if (auto rc = AnswerHelp(args, kUsage)) return *rc;
    ShowOptions o;
    if (int rc = ParseShow(args, o); rc != 0) return rc;
    if (auto rc = RequireInitialisedHome(env)) return *rc;
    return Show(o);
}

}  // namespace kor::host

// The user-interface port: message boxes, the wait cursor, progress windows and the
// login prompt, as the engines need them, without knowing which toolkit answers.
//
// Current() is the installed port. When KOR_UI_ANSWERS is set, it is always the
// scripted port: answers ("ok", "cancel", "yes", "no", "login:USER:PASSWORD") are
// taken in order from that comma-separated list, and every box shown is appended to
// the file named by KOR_UI_LOG as one line:
//     box<TAB>caption<TAB>text<TAB>answer[<TAB>default]
// (CR, LF, TAB and backslash in caption and text written as \r \n \t \\). A box with
// no answer left returns its default button and logs "default". Progress windows log
//     progress<TAB>title<TAB>text
// for each text they show. KOR_UI_PROGRESS_CANCEL (comma list, one entry per progress
// window opened, in order) makes a window report Cancel at its Nth poll ("0" or "-":
// never). With no port installed and no KOR_UI_ANSWERS, a headless port writes boxes
// to standard error and returns defaults.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kor::ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Icon { None, Information, Warning, Error, Question };

// Values as the original platform numbers them (IDOK, IDCANCEL, IDYES, IDNO).
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// A progress window: modeless, shown until destroyed.
class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void SetText(std::string_view text) = 0;
    virtual void SetPercent(int percent) = 0;  // 0..100
    // Processes pending user input and says whether Cancel was pressed.
    virtual bool IsCancelled() = 0;
};

class Port {
public:
    virtual ~Port() = default;

    // Shows `text` as plain text (never as markup). `defaultButton` is 0-based
    // among the buttons shown.
    virtual Answer MessageBox(std::string_view text, std::string_view caption, Buttons buttons,
                              Icon icon, int defaultButton = 0) = 0;
    virtual void SetWaitCursor(bool on) = 0;
    virtual std::unique_ptr<ProgressWindow> OpenProgress(std::string_view title, bool canCancel) = 0;
    // Asks for a user name and password; false when the user cancels.
    virtual bool AskLogin(std::string_view caption, std::string_view prompt, std::string& user,
                          std::string& password) = 0;
};

// The port in use (see the file comment for how it is chosen).
Port& Current();

// True when KOR_UI_ANSWERS selects the scripted port: windows of a program's own
// design (not plain boxes) are then asked through Current() as boxes, so scripts
// answer and log them too.
bool IsScripted();

// Installs a port for the rest of the process (ignored while KOR_UI_ANSWERS is set,
// so scripted tests stay scripted). Passing nullptr restores the default.
void Install(std::unique_ptr<Port> port);

// The answer a box gives when nobody chooses: its default button.
Answer DefaultAnswer(Buttons buttons, int defaultButton);

// One field of $KOR_UI_LOG as the scripted port writes it: CR, LF, TAB and backslash
// escaped so each entry stays one line. Tests compare logged texts through it.
std::string LogEscape(std::string_view text);

// Shows the wait cursor for its lifetime.
class WaitCursor {
public:
    WaitCursor() { Current().SetWaitCursor(true); }
    ~WaitCursor() { Current().SetWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kor::ui

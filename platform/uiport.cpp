// The ui port's selection, the scripted port (KOR_UI_ANSWERS) and the headless port.
#include "platform/uiport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/strings.h"

namespace kor::ui {
namespace {

// Maps each button set to the answers it offers, in on-screen order, so a 0-based default index
// and a scripted answer can both be checked against it. The return after the switch covers a value
// outside the enum and gives a lone Ok.
std::vector<Answer> ButtonsOf(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok: return {Answer::Ok};
        case Buttons::OkCancel: return {Answer::Ok, Answer::Cancel};
        case Buttons::YesNo: return {Answer::Yes, Answer::No};
        case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    }
    return {Answer::Ok};
}

// These lowercase words are both the script vocabulary that ParseAnswer accepts and the answer
// column written to the log.
const char* AnswerWord(Answer a) {
    switch (a) {
        case Answer::Ok: return "ok";
        case Answer::Cancel: return "cancel";
        case Answer::Yes: return "yes";
        case Answer::No: return "no";
    }
    return "?";
}

// The comparison ignores case, so "YES" or "Ok" in a script match. `out` is left untouched when no
// word matches.
bool ParseAnswer(const std::string& word, Answer& out) {
    for (Answer a : {Answer::Ok, Answer::Cancel, Answer::Yes, Answer::No}) {
        if (str::EqualsNoCase(word, AnswerWord(a))) {
            out = a;
            return true;
        }
    }
    return false;
}

// Appends one line to $KOR_UI_LOG with a single write, so that several processes
// logging to the same file never interleave inside a line.
void AppendLog(const std::vector<std::string>& fields) {
    // The variable is read on every call, so a test that changes KOR_UI_LOG between boxes writes
    // to the new file at once. Unset or empty means no logging.
    const char* logPath = std::getenv("KOR_UI_LOG");
    if (!logPath || !*logPath) return;
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line += '\t';
        line += fields[i];
    }
    line += '\n';
    // The file is opened and closed around each line. O_APPEND makes every write land at the
    // current end of the file, even when other processes are writing too.
    const int fd = ::open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        // A write interrupted by a signal is retried. A short write continues from where it
        // stopped, and an error or a zero-byte write abandons the rest of the line.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// The scripted port's progress window logs each text and reports Cancel from a set poll onward.
// With cancelAt 3, the first two IsCancelled calls give false, and the third and every later one
// give true.
class ScriptedProgress : public ProgressWindow {
public:
    ScriptedProgress(std::string title, int cancelAtPoll) : m_title(std::move(title)), m_cancelAt(cancelAtPoll) {}
    void SetText(std::string_view text) override { AppendLog({"progress", LogEscape(m_title), LogEscape(text)}); }
    void SetPercent(int) override {}
    // Each call counts as a poll whether or not the caller acts on the result. A zero or negative
    // target never cancels.
    bool IsCancelled() override {
        ++m_polls;
        return m_cancelAt > 0 && m_polls >= m_cancelAt;
    }

private:
    std::string m_title;
    int m_cancelAt;  // 1-based poll that first reports Cancel; 0 never
    int m_polls = 0;
};

class ScriptedPort : public Port {
public:
    // Answer entries are trimmed and empty ones are dropped, so "ok, ,yes" yields two answers.
    // Cancel entries are kept as split, empty ones included, and are trimmed only when a window is
    // opened.
    explicit ScriptedPort(const std::string& answers) {
        for (const std::string& a : str::Split(answers, ','))
            if (!str::Trim(a).empty()) m_answers.push_back(str::Trim(a));
        const char* cancels = std::getenv("KOR_UI_PROGRESS_CANCEL");
        if (cancels && *cancels) m_cancels = str::Split(cancels, ',');
    }

    Answer MessageBox(std::string_view text, std::string_view caption, Buttons buttons, Icon,
                      int defaultButton) override {
        // Each box consumes one scripted word, even one that does not parse or that this box does
        // not offer. That box then takes its default, so later words stay aligned with later
        // boxes. For example, "yes" against an Ok box prints a warning, returns Ok and logs
        // "default".
        const Answer fallback = DefaultAnswer(buttons, defaultButton);
        Answer answer = fallback;
        bool scripted = false;
        if (m_next < m_answers.size()) {
            const std::string& word = m_answers[m_next++];
            Answer parsed{};
            const auto offered = ButtonsOf(buttons);
            if (ParseAnswer(word, parsed) &&
                std::find(offered.begin(), offered.end(), parsed) != offered.end()) {
                answer = parsed;
                scripted = true;
            } else {
                std::fprintf(stderr, "ui: scripted answer '%s' does not fit the box '%s'; using its default\n",
                             word.c_str(), std::string(caption).c_str());
            }
        }
        // The answer column holds the word for the answer actually returned. "default" marks every
        // box not decided by its script word, including one whose word was rejected.
        std::vector<std::string> fields{"box", LogEscape(caption), LogEscape(text), AnswerWord(answer)};
        if (!scripted) fields.push_back("default");
        AppendLog(fields);
        return answer;
    }

    void SetWaitCursor(bool) override {}

    // Each window opened takes the next cancel entry in order, whatever that entry is. "-", an
    // empty entry or a non-number give 0 (never), and windows beyond the list never cancel. With
    // "-,2", the first window never cancels and the second cancels at its second poll.
    std::unique_ptr<ProgressWindow> OpenProgress(std::string_view title, bool canCancel) override {
        int cancelAt = 0;
        if (m_nextProgress < m_cancels.size()) {
            const std::string entry = str::Trim(m_cancels[m_nextProgress]);
            cancelAt = (entry == "-") ? 0 : std::atoi(entry.c_str());
        }
        ++m_nextProgress;
        // A window opened without a Cancel button never reports Cancel, whatever its entry says.
        return std::make_unique<ScriptedProgress>(std::string(title), canCancel ? cancelAt : 0);
    }

    // "login:USER:PASSWORD" answers; the password is never written to the log.
    bool AskLogin(std::string_view caption, std::string_view prompt, std::string& user,
                  std::string& password) override {
        // Login prompts draw from the same answer sequence as boxes. A word without the "login:"
        // prefix is still consumed and gives false (logged as cancel). The "default" field is
        // added only when the sequence has run out.
        std::string word = m_next < m_answers.size() ? m_answers[m_next++] : std::string();
        const bool given = str::StartsWithNoCase(word, "login:");
        if (given) {
            // "login:" is six characters, so `rest` begins with the user name. Only the first
            // colon splits: "login:u1:p:x" gives user "u1" and password "p:x". With no colon, the
            // password is empty.
            const std::string rest = word.substr(6);
            const size_t colon = rest.find(':');
            user = rest.substr(0, colon);
            password = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        }
        std::vector<std::string> fields{"login", LogEscape(caption), LogEscape(prompt),
                                        given ? "login:" + LogEscape(user) : "cancel"};
        if (word.empty()) fields.push_back("default");
        AppendLog(fields);
        return given;
    }

private:
    std::vector<std::string> m_answers;
    size_t m_next = 0;
    std::vector<std::string> m_cancels;
    size_t m_nextProgress = 0;
};

class NullProgress : public ProgressWindow {
public:
    void SetText(std::string_view) override {}
    void SetPercent(int) override {}
    bool IsCancelled() override { return false; }
};

// No toolkit and no script: boxes go to standard error and take their defaults.
class HeadlessPort : public Port {
public:
    Answer MessageBox(std::string_view text, std::string_view caption, Buttons buttons, Icon,
                      int defaultButton) override {
        const Answer answer = DefaultAnswer(buttons, defaultButton);
        std::fprintf(stderr, "[%s] %s (%s)\n", std::string(caption).c_str(), std::string(text).c_str(),
                     AnswerWord(answer));
        return answer;
    }
    void SetWaitCursor(bool) override {}
    std::unique_ptr<ProgressWindow> OpenProgress(std::string_view, bool) override {
        return std::make_unique<NullProgress>();
    }
    bool AskLogin(std::string_view, std::string_view, std::string&, std::string&) override { return false; }
};

// Current and Install share this state under one mutex. The headless port is a member, so it lasts
// for the whole process and needs no allocation.
struct PortState {
    std::mutex mutex;
    std::unique_ptr<Port> installed;
    std::unique_ptr<ScriptedPort> scripted;
    std::vector<std::unique_ptr<ScriptedPort>> retired;  // kept alive: callers may hold references
    std::string scriptedFrom;  // the script variables the scripted port was made from
    HeadlessPort headless;
};

PortState& State() {
    static PortState state;
    return state;
}

}  // namespace

// The backslash is doubled so an escaped field reads back unambiguously: a real tab becomes \t,
// while a literal backslash followed by t becomes \\t.
std::string LogEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out;
}

Answer DefaultAnswer(Buttons buttons, int defaultButton) {
    const auto offered = ButtonsOf(buttons);
    // An index outside the offered buttons, whether negative or too large, falls back to the
    // first. YesNo with 5 gives Yes; YesNo with 1 gives No.
    if (defaultButton < 0 || static_cast<size_t>(defaultButton) >= offered.size()) return offered.front();
    return offered[static_cast<size_t>(defaultButton)];
}

// Only the choice of port is locked; callers use the returned reference afterwards without the
// lock. This is why replaced scripted ports are retired rather than destroyed.
Port& Current() {
    PortState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    const char* answers = std::getenv("KOR_UI_ANSWERS");
    // Setting the variable at all selects scripting, even when it is empty. An empty list has no
    // answers, so every box takes its default.
    if (answers) {
        // A changed script, cancel list or log (tests set them per case) starts a
        // fresh answer sequence.
        const char* cancels = std::getenv("KOR_UI_PROGRESS_CANCEL");
        const char* log = std::getenv("KOR_UI_LOG");
        // Newlines join the three values into one key. A change in any of them starts a new port,
        // with its answer and cancel positions back at the start.
        const std::string key = std::string(answers) + '\n' + (cancels ? cancels : "") + '\n' + (log ? log : "");
        if (!s.scripted || s.scriptedFrom != key) {
            if (s.scripted) s.retired.push_back(std::move(s.scripted));
            s.scripted = std::make_unique<ScriptedPort>(answers);
            s.scriptedFrom = key;
        }
        return *s.scripted;
    }
    // The installed port is consulted only when no script is set, which is how Install stays
    // ignored during scripted tests.
    if (s.installed) return *s.installed;
    return s.headless;
}

bool IsScripted() { return std::getenv("KOR_UI_ANSWERS") != nullptr; }

void Install(std::unique_ptr<Port> port) {
    PortState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Replacing the installed port destroys the previous one here. Passing nullptr leaves the
    // headless port in use.
    s.installed = std::move(port);
}

}  // namespace kor::ui

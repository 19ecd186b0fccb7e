// The scripted review run.
#include "upgrader/ui/reviewscript.h"

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusBar>
#include <QTextBlock>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/strings.h"
#include "upgrader/ui/findbar.h"
#include "upgrader/ui/mainframe.h"
#include "upgrader/ui/persistlistctrl.h"
#include "upgrader/ui/reviewfontdlg.h"
#include "upgrader/ui/siteview.h"
#include "upgrader/ui/templatefrmwnd.h"
#include "upgrader/ui/templateviews.h"

namespace kor::upgrader::views {

namespace {

// With the caret on block 5 (0-based), ReviewStateText prints blocks 3 through 13. The first block
// and the end of the document cut the range short.
constexpr int kLinesBefore = 2;  // lines printed above the caret's line
constexpr int kLinesAfter = 8;   // and below it

// ParseReviewActions uses `arg` in two ways. It decides whether a ':' is allowed, and it words the
// "needs ... after ':'" message when the argument is missing.
struct ActionKind {
    const char* name;
    const char* arg;  // nullptr: takes none; otherwise what it takes, for messages
};

// KindOf searches this table in order, so the order of entries changes nothing. A name that is
// listed here but has no branch in ScriptRunner::Do still parses, and then reports "unknown
// action" when run.
constexpr ActionKind kActions[] = {
    {"next-change", nullptr},   {"prev-change", nullptr}, {"next-conflict", nullptr}, {"prev-conflict", nullptr},
    {"take", "theme, user, both or both-theme-first"},      {"undo", nullptr},       {"redo", nullptr},
    {"find", "a text"},         {"type", "a text"},       {"font", "a size in points"},
    {"print", "a PDF file"},    {"print-source", "a PDF file"},
    {"upgrade", nullptr},       {"save", nullptr},        {"file", "a file name of the list"},
    {"view", "original-theme, original-site, new-theme or upgraded-site"},
    {"size", "WIDTHxHEIGHT in pixels"},                   {"all-files", nullptr},
    {"shot", "a picture name"},
};

// Each index is the mode CSimpleTemplateView takes from nID - ID_ORIGINAL_THEME. For example,
// "new-theme" is index 2, so Do sends ID_ORIGINAL_THEME + 2.
const char* const kViews[4] = {"original-theme", "original-site", "new-theme", "upgraded-site"};

// The match is exact and case sensitive. The returned pointer points into the static table and
// stays valid for the whole run; an unknown name gives nullptr.
const ActionKind* KindOf(const std::string& name) {
    for (const ActionKind& s : kActions)
        if (name == s.name)
            return &s;
    return nullptr;
}

// Accepts "mine" and "both-mine-first" besides the names in the help and messages. On an unknown
// name it returns false and leaves `out` as it was.
bool ChoiceOf(const std::string& arg, ChunkChoice& out) {
    if (arg == "theme")
        out = ChunkChoice::kTheme;
    else if (arg == "user" || arg == "mine")
        out = ChunkChoice::kMine;
    else if (arg == "both" || arg == "both-mine-first")
        out = ChunkChoice::kMineFirst;
    else if (arg == "both-theme-first")
        out = ChunkChoice::kThemeFirst;
    else
        return false;
    return true;
}

// Returns 0 to 3, the position in kViews, or -1 when the name is not there.
int ViewOf(const std::string& arg) {
    for (int i = 0; i < 4; ++i)
        if (arg == kViews[i])
            return i;
    return -1;
}

// For "800x600", the first strtol stops at the 'x' (offset 3), so `end` equals c_str() + x. The
// second strtol reads "600" up to the terminator. "800x600px" fails on the trailing text, "800
// x600" fails because `end` stops before the 'x', and either side outside 100..10000 fails the
// range check.
bool ParseSize(const std::string& arg, int& w, int& h) {
    const size_t x = arg.find('x');
    if (x == std::string::npos)
        return false;
    char* end = nullptr;
    const long a = std::strtol(arg.c_str(), &end, 10);
    if (end != arg.c_str() + x)
        return false;
    const long b = std::strtol(arg.c_str() + x + 1, &end, 10);
    if (*end != '\0' || a < 100 || b < 100 || a > 10000 || b > 10000)
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

// "12" gives 12, while "12pt" fails because `end` stops at 'p'. The range is the font dialog's
// own, so the script can ask for no size that "Fonts..." would refuse.
bool ParsePoints(const std::string& arg, int& points) {
    char* end = nullptr;
    const long n = std::strtol(arg.c_str(), &end, 10);
    if (arg.empty() || *end != '\0' || n < CReviewFontDlg::kMinPoints || n > CReviewFontDlg::kMaxPoints)
        return false;
    points = static_cast<int>(n);
    return true;
}

// Why an argument is wrong, or "" when it is right.
std::string CheckArgument(const ReviewAction& a) {
    // `choice`, `w`, `h` and `points` are only filled to test the argument. Actions not named
    // below (find, type, print, file) take any non-empty text.
    ChunkChoice choice;
    int w = 0, h = 0, points = 0;
    if (a.name == "take" && !ChoiceOf(a.arg, choice))
        return "take: '" + a.arg + "' is not theme, user, both or both-theme-first";
    if (a.name == "view" && ViewOf(a.arg) < 0)
        return "view: '" + a.arg + "' is not original-theme, original-site, new-theme or upgraded-site";
    if (a.name == "size" && !ParseSize(a.arg, w, h))
        return "size: '" + a.arg + "' is not WIDTHxHEIGHT (100 to 10000 pixels each)";
    // Only letters, digits, '-', '_' and '.' pass, so the name holds no path separator and the
    // picture lands directly in the shot folder. An empty argument never gets here, because finish
    // rejects it first.
    if (a.name == "shot" && !std::all_of(a.arg.begin(), a.arg.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
        }))
        return "shot: '" + a.arg + "' is not a plain file name (letters, digits, '-', '_', '.')";
    if (a.name == "font" && !ParsePoints(a.arg, points))
        return str::Format("font: '%s' is not a size from %d to %d points", a.arg.c_str(), CReviewFontDlg::kMinPoints,
                           CReviewFontDlg::kMaxPoints);
    return {};
}

// UTF-8 is used in both directions, for file names, typed text and status texts alike.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string S(const QString& s) { return s.toUtf8().toStdString(); }

// Returns the first item whose name matches exactly, or nullptr. The pointer is owned by
// doc.m_items.
CTemplateUpgrade* ItemNamed(CKorSiteUpgraderDoc& doc, const std::string& name) {
    for (const auto& item : doc.m_items)
        if (item->m_strName == name)
            return item.get();
    return nullptr;
}

// The picture's file name: the step and the action, with what a file name cannot hold left out.
std::string PictureName(int step, const ReviewAction& a) {
    // Step 3 with "take:both-theme-first" gives "03-take_both-theme-first.png", since ':' becomes
    // '_'. Step 0 always gives "00-start.png".
    std::string name = str::Format("%02d-", step);
    for (const char c : step == 0 ? std::string("start") : a.Text())
        name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.') ? c : '_';
    // The name is cut to 60 characters before ".png" is added, so the extension always survives.
    if (name.size() > 60)
        name.resize(60);
    return name + ".png";
}

// Carries out one checked action at a time on the main window. It holds no state beyond the frame
// and the output stream.
class ScriptRunner {
public:
    ScriptRunner(CMainFrame& frame, std::FILE* out) : m_frame(frame), m_out(out) {}

    // Does one action; "" when done, else what kept it from being done.
    std::string Do(const ReviewAction& a);

private:
    // The merged view is looked up on every call, not cached.
    CTemplateView* Merged() const { return m_frame.TemplatePane()->MergedView(); }
    std::string Message() const { return S(m_frame.statusBar()->currentMessage()); }
    // Checks the command's enabled state first, as a greyed-out menu item would. A disabled Undo
    // is then reported as not available instead of being sent.
    std::string Command(int nID, const char* what);
    std::string Print(const ReviewAction& a);
    std::string Type(const std::string& text);

    CMainFrame& m_frame;
    std::FILE* m_out;
};

std::string ScriptRunner::Command(int nID, const char* what) {
    if (!m_frame.CommandState(nID).bEnabled)
        return std::string(what) + " is not available here";
    m_frame.SendCommand(nID);
    return {};
}

// "print-source" prints the left view under its version name, and "print" prints the merged view
// as "Merged File". The document's first color is passed to the print. A page count of zero or
// less counts as failure.
std::string ScriptRunner::Print(const ReviewAction& a) {
    CTemplateFrmWnd* pane = m_frame.TemplatePane();
    CKorSiteUpgraderDoc& doc = m_frame.Document();
    if (!doc.m_pCurrent)
        return "no file is shown";
    const bool source = a.name == "print-source";
    CPrintRichEditCtrl* edit = source ? pane->SimpleView()->TextControl() : Merged()->TextControl();
    const QString view = source ? QString::fromLatin1(CSimpleTemplateView::VersionName(pane->SimpleView()->Mode()))
                                : QStringLiteral("Merged File");
    const int pages = edit->PrintToPdf(Q(a.arg), PrintTitle(doc, doc.m_pCurrent->m_strName, view),
                                       ToQColor(doc.m_colors[0]));
    if (pages <= 0)
        return "cannot print into '" + a.arg + "'";
    std::fprintf(m_out, "  printed: %s (%d page%s)\n", a.arg.c_str(), pages, pages == 1 ? "" : "s");
    return {};
}

// One KeyPress per character goes through the control's own key handling, as a user's typing
// would. A '\n' is sent as Key_Return with empty text, and no KeyRelease follows.
std::string ScriptRunner::Type(const std::string& text) {
    CMergedEditCtrl* edit = Merged()->MergedControl();
    if (edit->isReadOnly() || !m_frame.Document().m_pCurrent)
        return "the merged file cannot be edited here";
    edit->setFocus();
    for (const QChar c : Q(text)) {
        QKeyEvent press(QEvent::KeyPress, c == QChar('\n') ? Qt::Key_Return : 0, Qt::NoModifier,
                        c == QChar('\n') ? QString() : QString(c));
        QApplication::sendEvent(edit, &press);
    }
    return {};
}

std::string ScriptRunner::Do(const ReviewAction& a) {
    CTemplateFrmWnd* pane = m_frame.TemplatePane();
    CKorSiteUpgraderDoc& doc = m_frame.Document();
    // True for next-conflict and prev-conflict only.
    const bool conflicts = a.name.find("conflict") != std::string::npos;
    if (a.name == "next-change" || a.name == "next-conflict" || a.name == "prev-change" || a.name == "prev-conflict")
        return Merged()->GoToHunk(a.name.rfind("next", 0) == 0, conflicts) ? std::string() : Message();
    if (a.name == "take") {
        ChunkChoice choice = ChunkChoice::kTheme;
        (void)ChoiceOf(a.arg, choice);
        return Merged()->Choose(choice) ? std::string() : Message();
    }
    if (a.name == "undo")
        return Command(ID_EDIT_UNDO, "Undo");
    if (a.name == "redo")
        return Command(ID_EDIT_REDO, "Redo");
    if (a.name == "find") {
        // The bar is opened before its field is filled, as a user would do with Ctrl+F, so
        // FindNext searches from the caret with the new text.
        CFindBar* find = pane->FindBar();
        find->Open();
        find->Field()->setText(Q(a.arg));
        return find->FindNext() ? std::string() : "'" + a.arg + "' not found";
    }
    if (a.name == "type")
        return Type(a.arg);
    if (a.name == "font") {
        // 10 stands only when the argument fails to parse, which a checked list rules out.
        int points = 10;
        (void)ParsePoints(a.arg, points);
        // The dialog is built but never shown. It turns the current font and the new size into the
        // face and size that "Fonts..." would hand back. ChooseFont returning false is reported as
        // the font already being that size.
        CReviewFontDlg dlg(pane->ReviewFont(), &m_frame);
        (void)dlg.SetPointSize(points);
        return pane->ChooseFont(dlg.SelectedFont()) ? std::string() : "the font is already " + a.arg + " points";
    }
    if (a.name == "print" || a.name == "print-source")
        return Print(a);
    if (a.name == "upgrade")
        return Command(ID_UPGRADE_TEMPLATE, "Upgrade Template");
    if (a.name == "save")
        return Command(ID_FILE_SAVE, "Save");
    if (a.name == "all-files")
        return Command(ID_ALL_FILES, "All Files");
    if (a.name == "file") {
        CTemplateUpgrade* item = ItemNamed(doc, a.arg);
        if (!item)
            return "no file '" + a.arg + "' in the upgrade";
        doc.SetCurrentItem(item);
        return {};
    }
    // CheckArgument has rejected unknown names, so ViewOf gives 0..3 here. That offset picks one
    // of the four version commands.
    if (a.name == "view")
        return Command(ID_ORIGINAL_THEME + ViewOf(a.arg), "That version");
    if (a.name == "size") {
        int w = 0, h = 0;
        (void)ParseSize(a.arg, w, h);
        // showNormal comes first so that a maximized window can take the new size. processEvents
        // lets the resize land before the width is read. Only the width is compared, so a window
        // that keeps another width is reported.
        m_frame.showNormal();
        m_frame.resize(w, h);
        QApplication::processEvents();
        if (m_frame.width() != w)
            return str::Format("the window cannot be %d pixels wide (it is %d)", w, m_frame.width());
        return {};
    }
    // Do does nothing here; the picture is saved by the run's report step.
    if (a.name == "shot")
        return {};  // taken by the run itself
    return "unknown action";
}

}  // namespace

const char* ReviewActionsHelp() {
    return "next-change, prev-change, next-conflict, prev-conflict   go to a change or conflict (F8, Ctrl+F8)\n"
           "take:theme|user|both|both-theme-first   decide the change under the caret (Alt+T, Alt+M, Alt+B)\n"
           "undo, redo                               Ctrl+Z, Ctrl+Y\n"
           "find:TEXT                                find the text after the caret (Ctrl+F, F3)\n"
           "type:TEXT                                type the text at the caret\n"
           "font:SIZE                                \"Fonts...\" with the size changed (points)\n"
           "print:FILE.pdf, print-source:FILE.pdf    print the merged file, or the left view, into a PDF\n"
           "upgrade, save                            \"Upgrade Template\" (Ctrl+U), Save (Ctrl+S)\n"
           "file:NAME, all-files                     select a file of the list, \"All Files\"\n"
           "view:original-theme|original-site|new-theme|upgraded-site   the left view's version (Ctrl+1..4)\n"
           "size:WIDTHxHEIGHT                        resize the window\n"
           "shot:NAME                                save a picture NAME.png (then no numbered ones)\n";
}

// "find:a\,b,undo" gives find with "a,b", then undo. Empty items, as in ",," or a trailing comma,
// are skipped. A backslash not followed by a comma stays as it is. Parsing stops at the first
// wrong item.
Result<std::vector<ReviewAction>> ParseReviewActions(const std::string& list) {
    std::vector<ReviewAction> out;
    std::string item;
    // The item is cleared before it is checked, so the next one starts empty even after a failure.
    const auto finish = [&]() -> Status {
        if (item.empty())
            return {};
        ReviewAction a;
        // Only the first ':' splits, so "find:a:b" has the argument "a:b". "undo:" is rejected
        // because a colon is present, even with nothing after it.
        const size_t colon = item.find(':');
        a.name = item.substr(0, colon);
        a.arg = colon == std::string::npos ? std::string() : item.substr(colon + 1);
        item.clear();
        const ActionKind* kind = KindOf(a.name);
        if (!kind)
            return Status::Fail("unknown action '" + a.name + "'");
        if (kind->arg == nullptr && colon != std::string::npos)
            return Status::Fail("'" + a.name + "' takes no argument");
        if (kind->arg != nullptr && a.arg.empty())
            return Status::Fail("'" + a.name + "' needs " + kind->arg + " after ':'");
        if (std::string why = CheckArgument(a); !why.empty())
            return Status::Fail(why);
        out.push_back(std::move(a));
        return {};
    };
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == '\\' && i + 1 < list.size() && list[i + 1] == ',') {
            item += ',';
            ++i;
        } else if (list[i] == ',') {
            if (Status s = finish(); !s)
                return s.error();
        } else {
            item += list[i];
        }
    }
    if (Status s = finish(); !s)
        return s.error();
    return out;
}

namespace {

// What the window shows is brought up to date before it is read or pictured: the
// command states, the status bar and the merged view's caption (kept by timers).
void Refresh(CMainFrame& frame) {
    // Command states and the caption come first. processEvents then lets queued paints and timers
    // run before the window is read or grabbed.
    frame.UpdateCommandUI();
    CTemplateView* merged = frame.TemplatePane()->MergedView();
    if (frame.Document().m_pCurrent)
        merged->Caption()->setText(merged->StatusLine());
    QApplication::processEvents();
}

}  // namespace

std::string ReviewStateText(CMainFrame& frame) {
    CKorSiteUpgraderDoc& doc = frame.Document();
    CTemplateFrmWnd* pane = frame.TemplatePane();
    CTemplateView* merged = pane->MergedView();
    CMergedEditCtrl* edit = merged->MergedControl();
    Refresh(frame);
    std::string out;
    const QFont font = pane->ReviewFont();
    // The family comes from QFontInfo of the editor, so a substitute face is named when the chosen
    // one is missing. The point size comes from the pane's review font.
    const QFontInfo shown(edit->font());
    out += str::Format("  window: %dx%d (narrowest %d); font: %s %d pt, %s, %s\n", frame.width(), frame.height(),
                       frame.minimumSizeHint().width(), S(shown.family()).c_str(), font.pointSize(),
                       shown.bold() ? "bold" : "normal weight", shown.italic() ? "italic" : "upright");
    out += "  site: " + S(frame.SiteCountsText()) + "\n";
    CTemplateUpgrade* item = doc.m_pCurrent;
    if (!item)
        return out + "  file: none\n";
    QString condition;
    // Column 3 of the file's row in the site list. When the file has no row, the condition stays
    // empty.
    if (const int row = frame.SiteView()->RowOf(item); row >= 0)
        condition = frame.SiteView()->List()->topLevelItem(row)->text(3);
    out += "  file: " + item->m_strName + " (" + S(merged->FileCountsText()) + "; " + S(merged->EncodingText()) + ")\n";
    out += "  condition: " + S(condition) + "\n";
    const std::string status = S(merged->StatusLine());
    // rfind finds the last " - Line ", and skipping 3 characters drops the " - ", leaving "Line
    // ...". When the marker is absent, the whole status line is printed.
    const size_t line = status.rfind(" - Line ");
    out += "  caret: " + (line == std::string::npos ? status : status.substr(line + 3));
    const QString under = merged->CaretStateName();
    out += (under.isEmpty() ? std::string() : " (" + S(under) + ")") + "\n";
    out += "  left view: " + std::string(CSimpleTemplateView::VersionName(pane->SimpleView()->Mode())) + "\n";
    // An empty message or "Ready" is left out, so only a message set by the last action shows.
    if (const std::string message = S(frame.statusBar()->currentMessage()); !message.empty() && message != "Ready")
        out += "  message: " + message + "\n";
    const QTextBlock caretBlock = edit->textCursor().block();
    // Line numbers are printed 1-based, and '>' marks the caret's line.
    const int first = std::max(0, caretBlock.blockNumber() - kLinesBefore);
    out += "  merged file:\n";
    for (QTextBlock b = edit->document()->findBlockByNumber(first);
         b.isValid() && b.blockNumber() <= caretBlock.blockNumber() + kLinesAfter; b = b.next())
        out += str::Format("  %s%5d  %s\n", b == caretBlock ? ">" : " ", b.blockNumber() + 1, S(b.text()).c_str());
    return out;
}

int RunReviewActions(CMainFrame& frame, const std::vector<ReviewAction>& actions, const std::string& shotDir,
                     std::FILE* out) {
    int rc = 0;
    // A folder that cannot be created ends the run with 1 before any action is done.
    if (!shotDir.empty() && !QDir().mkpath(Q(shotDir))) {
        std::fprintf(stderr, "KorSiteUpgrader: cannot create the folder '%s'\n", shotDir.c_str());
        return 1;
    }
    ScriptRunner runner(frame, out);
    // Named pictures (shot:NAME) replace the numbered ones.
    const bool named = std::any_of(actions.begin(), actions.end(), [](const ReviewAction& a) { return a.name == "shot"; });
    // Refresh runs before grab so the picture shows the same state that was just printed. A failed
    // write sets rc but the run goes on.
    const auto save = [&](const std::string& path) {
        Refresh(frame);
        if (frame.grab().save(Q(path))) {
            std::fprintf(out, "  picture: %s\n", path.c_str());
        } else {
            std::fprintf(stderr, "KorSiteUpgrader: cannot write '%s'\n", path.c_str());
            rc = 1;
        }
    };
    // A shot action prints no state block, only its picture line or its failure.
    const auto report = [&](int step, const ReviewAction& a) {
        QApplication::processEvents();
        if (a.name == "shot") {
            if (shotDir.empty()) {
                std::fprintf(out, "  not done: no folder for pictures (KOR_UPGRADER_SCREENSHOTS, --screenshot)\n");
                rc = 1;
            } else {
                save(shotDir + "/" + a.arg + ".png");
            }
            return;
        }
        std::fprintf(out, "%s", ReviewStateText(frame).c_str());
        if (shotDir.empty() || named)
            return;
        save(shotDir + "/" + PictureName(step, a));
    };
    std::fprintf(out, "Review window:\n");
    // Step 0 with an empty action prints the starting state and, when numbered pictures are on,
    // saves "00-start.png".
    report(0, ReviewAction{});
    for (size_t i = 0; i < actions.size(); ++i) {
        // Clearing the bar means a failing action's reason comes from that action, not from an
        // older message.
        if (actions[i].name != "shot")  // a picture keeps the last action's message
            frame.statusBar()->clearMessage();
        std::fprintf(out, "Action %zu: %s\n", i + 1, actions[i].Text().c_str());
        const std::string why = runner.Do(actions[i]);
        if (!why.empty()) {
            std::fprintf(out, "  not done: %s\n", why.c_str());
            rc = 1;
        }
        report(static_cast<int>(i) + 1, actions[i]);
        // Output is flushed after each action, so it is readable while the run goes on or if it
        // stops.
        std::fflush(out);
    }
    return rc;
}

}  // namespace kor::upgrader::views

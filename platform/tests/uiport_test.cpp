// The scripted and headless ui ports.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/uiport.h"

using namespace kor;
using ui::Answer;
using ui::Buttons;
using ui::Icon;

namespace {

// Sets the scripting variables for one test and clears them after.
class ScriptedUi : public ::testing::Test {
protected:
    // KOR_UI_ANSWERS takes a comma-separated list of answers. When no cancels are given, the
    // variable is unset, so a value from an earlier test cannot carry over.
    void Script(const char* answers, const char* cancels = nullptr) {
        ::setenv("KOR_UI_LOG", m_log.c_str(), 1);
        if (cancels) ::setenv("KOR_UI_PROGRESS_CANCEL", cancels, 1);
        else ::unsetenv("KOR_UI_PROGRESS_CANCEL");
        ::setenv("KOR_UI_ANSWERS", answers, 1);
    }
    std::vector<std::string> LogLines() {
        auto text = fs::ReadFile(m_log);
        if (!text) return {};
        auto lines = str::Split(*text, '\n');
        // The log ends with a newline, so the last piece after splitting is empty and is dropped.
        lines.pop_back();
        return lines;
    }
    void TearDown() override {
        ::unsetenv("KOR_UI_ANSWERS");
        ::unsetenv("KOR_UI_LOG");
        ::unsetenv("KOR_UI_PROGRESS_CANCEL");
    }
    fs::TempDir m_dir;
    // Each test gets a fresh log in its own temp dir, so the lines read back come from that test
    // alone.
    std::string m_log = path::Join(m_dir.path(), "ui.log");
};

}  // namespace

TEST(UiPort, DefaultAnswerFollowsTheButtons) {
    EXPECT_EQ(ui::DefaultAnswer(Buttons::Ok, 0), Answer::Ok);
    EXPECT_EQ(ui::DefaultAnswer(Buttons::OkCancel, 1), Answer::Cancel);
    EXPECT_EQ(ui::DefaultAnswer(Buttons::YesNo, 1), Answer::No);
    EXPECT_EQ(ui::DefaultAnswer(Buttons::YesNoCancel, 2), Answer::Cancel);
    // An index beyond the offered buttons falls back to the first button.
    EXPECT_EQ(ui::DefaultAnswer(Buttons::YesNo, 5), Answer::Yes);  // out of range: the first
    // The numeric values of Answer are fixed, and Yes must be 6.
    EXPECT_EQ(static_cast<int>(Answer::Yes), 6);
}

TEST_F(ScriptedUi, AnswersInOrderThenDefaultsAndEverythingLogged) {
    // Spaces around each answer are trimmed.
    Script("yes, no ,cancel");
    ui::Port& port = ui::Current();
    EXPECT_EQ(port.MessageBox("Review merges?", "Upgrader", Buttons::YesNo, Icon::Question), Answer::Yes);
    EXPECT_EQ(port.MessageBox("line1\nline2\ttab \\ end", "Cap", Buttons::YesNo, Icon::Question), Answer::No);
    EXPECT_EQ(port.MessageBox("Go?", "Cap", Buttons::YesNoCancel, Icon::Warning), Answer::Cancel);
    EXPECT_EQ(port.MessageBox("Out of answers", "Cap", Buttons::OkCancel, Icon::None, 1), Answer::Cancel);
    // Each log line is kind, caption, text and answer separated by tabs. Newlines, tabs and
    // backslashes in the text are escaped so that every entry stays on one line. "default" marks a
    // box answered after the script ran out.
    EXPECT_EQ(LogLines(), (std::vector<std::string>{
                              "box\tUpgrader\tReview merges?\tyes",
                              "box\tCap\tline1\\nline2\\ttab \\\\ end\tno",
                              "box\tCap\tGo?\tcancel",
                              "box\tCap\tOut of answers\tcancel\tdefault",
                          }));
}

TEST_F(ScriptedUi, AnswerTheBoxDoesNotOfferGivesItsDefault) {
    // "yes" is not among Ok's buttons, so the box takes its default and the log says so.
    Script("yes");
    EXPECT_EQ(ui::Current().MessageBox("Done", "Cap", Buttons::Ok, Icon::Information), Answer::Ok);
    EXPECT_EQ(LogLines().at(0), "box\tCap\tDone\tok\tdefault");
}

TEST_F(ScriptedUi, InstalledPortIsIgnoredWhileScripted) {
    struct Never : ui::Port {
        Answer MessageBox(std::string_view, std::string_view, Buttons, Icon, int) override {
            ADD_FAILURE() << "installed port used";
            return Answer::Ok;
        }
        void SetWaitCursor(bool) override {}
        std::unique_ptr<ui::ProgressWindow> OpenProgress(std::string_view, bool) override { return nullptr; }
        bool AskLogin(std::string_view, std::string_view, std::string&, std::string&) override { return false; }
    };
    // While KOR_UI_ANSWERS is set, Current ignores the installed port, and Never fails the test if
    // it is reached. Install(nullptr) removes it afterwards.
    ui::Install(std::make_unique<Never>());
    Script("no");
    EXPECT_EQ(ui::Current().MessageBox("q", "c", Buttons::YesNo, Icon::None), Answer::No);
    ui::Install(nullptr);
}

TEST_F(ScriptedUi, LoginAnswersNeverLogThePassword) {
    // A "login:user:password" answer fills both fields, but the log keeps only "login:user".
    Script("login:anna:s3cret,cancel");
    std::string user, password;
    EXPECT_TRUE(ui::Current().AskLogin("Proxy", "Log in", user, password));
    EXPECT_EQ(user, "anna");
    EXPECT_EQ(password, "s3cret");
    EXPECT_FALSE(ui::Current().AskLogin("Proxy", "Log in", user, password));
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "login\tProxy\tLog in\tlogin:anna");
    EXPECT_EQ(lines[1], "login\tProxy\tLog in\tcancel");
}

TEST_F(ScriptedUi, ProgressWindowsLogTextAndCancelAtTheirPoll) {
    // "2,-,1" gives one entry per progress window in opening order. The first window cancels at
    // its second poll, "-" never cancels, and the third window cannot cancel because it has no
    // Cancel button.
    Script("", "2,-,1");
    auto first = ui::Current().OpenProgress("Preparing", true);
    first->SetText("Comparing a.htm");
    EXPECT_FALSE(first->IsCancelled());
    EXPECT_TRUE(first->IsCancelled());
    EXPECT_TRUE(first->IsCancelled());  // stays cancelled
    auto second = ui::Current().OpenProgress("Saving", true);
    EXPECT_FALSE(second->IsCancelled());
    EXPECT_FALSE(second->IsCancelled());
    auto third = ui::Current().OpenProgress("No cancel button", false);
    EXPECT_FALSE(third->IsCancelled());  // a window without Cancel cannot be cancelled
    // Only SetText writes a log line, and it records the window's title and the new text.
    EXPECT_EQ(LogLines(), std::vector<std::string>{"progress\tPreparing\tComparing a.htm"});
}

TEST(UiPort, HeadlessReturnsDefaults) {
    ::unsetenv("KOR_UI_ANSWERS");
    testing::internal::CaptureStderr();
    // With no script and no installed port, the box is written to stderr and the default answer is
    // returned; index 1 of YesNo is No.
    EXPECT_EQ(ui::Current().MessageBox("Text", "Caption", Buttons::YesNo, Icon::Question, 1), Answer::No);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Caption"), std::string::npos);
    EXPECT_NE(err.find("Text"), std::string::npos);
    std::string user, password;
    EXPECT_FALSE(ui::Current().AskLogin("c", "p", user, password));
    EXPECT_FALSE(ui::Current().OpenProgress("t", true)->IsCancelled());
    // The guard object sets and clears the wait cursor even with no toolkit present.
    ui::WaitCursor wait;  // harmless without a toolkit
}

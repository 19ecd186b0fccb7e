// storlane-host review: the review window driven by a list of actions, run as a
// user runs it, on the demo site.
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"

using namespace kor;

namespace {

// Each test gets its own temporary folder with a "home" folder inside it, so site data written by
// one test never reaches another.
class HostReview : public ::testing::Test {
protected:
    // Runs the storlane-host binary, found in the directory named by KOR_BIN_DIR. A launch failure
    // is recorded as a test failure and gives back a default Outcome, so the caller's checks then
    // fail on its fields instead of reading an empty result.
    proc::Outcome Host(std::vector<std::string> args) {
        // Prepending puts the home option before the subcommand: {"review", "--site", "X"} becomes
        // {"--home", m_home, "review", "--site", "X"}.
        args.insert(args.begin(), {"--home", m_home});
        // Nobody there and no display: drawn offscreen, boxes take their defaults.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "KOR_UI_ANSWERS", "KOR_UI_LOG", "QT_QPA_PLATFORM"})
            ::unsetenv(name);
        auto r = proc::Run(path::Join(std::getenv("KOR_BIN_DIR"), "storlane-host"), args);
        EXPECT_TRUE(r) << r.error().message;
        return r ? *r : proc::Outcome{};
    }
    std::string P(const std::string& name) const { return path::Join(m_dir.path(), name); }

    fs::TempDir m_dir{"kor-host-review"};
    std::string m_home = path::Join(m_dir.path(), "home");
};

// Each malformed command line must exit with code 2 and name its own problem in the output. The
// check that no DemoShop folder exists afterwards shows that the refusal comes before any site is
// made.
TEST_F(HostReview, AWrongActionIsRefusedBeforeAnythingRuns) {
    const struct {
        std::vector<std::string> args;
        const char* named;
    } rows[] = {
        {{"review"}, "--site S is missing"},
        {{"review", "--site", "DemoShop", "--press"}, "--press needs a value"},
        {{"review", "--site", "DemoShop", "--press", "next-conflict,fly"}, "unknown action 'fly'"},
        {{"review", "--site", "DemoShop", "--press", "font:big"}, "font: 'big'"},
    };
    for (const auto& row : rows) {
        const proc::Outcome r = Host(row.args);
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find(row.named), std::string::npos) << r.output;
    }
    EXPECT_FALSE(fs::Exists(path::Join(m_home, "sites/DemoShop")));
    const proc::Outcome help = Host({"review", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    // Help exits with 0 and lists every form the take action accepts.
    EXPECT_NE(help.output.find("take:theme|user|both|both-theme-first"), std::string::npos) << help.output;
}

TEST_F(HostReview, TheDemoSitesConflictIsDecidedTakenBackAndPrintedInAScriptedRun) {
    // The demo upgrade makes the DemoShop site with a conflict in contact.html. It also writes
    // pictures of the review window, which the loop below checks one by one.
    const proc::Outcome demo = Host({"demo", "upgrade", "--screenshot", P("demo-shots")});
    ASSERT_EQ(demo.exitCode, 0) << demo.output;
    EXPECT_NE(demo.output.find("pictures of the review window: " + P("demo-shots")), std::string::npos) << demo.output;
    for (const char* shot : {"review-conflict.png", "review-conflict-upgraded-site.png", "review-use-both.png",
                             "review-font-13.png", "review-640px.png"})
        EXPECT_TRUE(fs::Exists(path::Join(P("demo-shots"), shot))) << shot;

    const std::string pdf = P("contact.pdf");
    // The actions run in order: open the file, take both versions, take that back, set the font,
    // resize the window, then print to the PDF path.
    const proc::Outcome r = Host({"review", "--site", "DemoShop", "--press",
                                  "file:contact.html,take:both,undo,font:12,size:640x480,print:" + pdf,
                                  "--screenshot", P("shots")});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("=== Conflict: your version ===\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("<p>Call 09876 543, ask for Anna</p>\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  >    4  <p>Call 09876 543, ask for Anna</p>\n       5  <p>Phone: 01234 567 (9 to 5)</p>"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("12 pt, normal weight, upright"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("window: 640x480"), std::string::npos) << r.output;
    for (const char* shot : {"00-start.png", "02-take_both.png", "03-undo.png", "05-size_640x480.png"})
        EXPECT_TRUE(fs::Exists(path::Join(P("shots"), shot))) << shot;
    // pdftotext must be on PATH. Converting the PDF to text lets the check search it for the
    // theme's label.
    auto text = proc::Run("pdftotext", {pdf, "-"});
    ASSERT_TRUE(text) << text.error().message;
    EXPECT_NE(text->output.find("=== Conflict: the theme's version ==="), std::string::npos) << text->output;
    // Taken back: the site file is not written yet and holds no label.
    const auto site = fs::ReadFile(path::Join(m_home, "sites/DemoShop/site/contact.html"));
    ASSERT_TRUE(site);
    EXPECT_EQ(site->find("==="), std::string::npos);
}

}  // namespace

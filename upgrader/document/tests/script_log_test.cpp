// Script items and the script changes log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "enginetestutil.h"
#include "upgrade_test_home.h"
#include "upgrader/document/scriptupgrade.h"
#include "upgrader/job/upgraderapp.h"

namespace kor::upgrader {
namespace {

using testing::UpgradeTestHome;

// Each test gets a home reset to 7.0.2, a scratch folder and the site name Shop for the script
// log; the log is closed after each test so none stays open for the next.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.Reset("7.0.2");
        test::ScriptAnswers("", dir.Path("ui.log"));
        SetScriptLogSite("Shop");
    }
    void TearDown() override { CloseScriptLog(); }

    // old/user/new versions of a script `name`; the site copy starts as the user's.
    std::unique_ptr<CScriptUpgrade> Run(const std::string& name, const std::string& o, const std::string& u, const std::string& n,
                       bool& ok) {
        auto item = std::make_unique<CScriptUpgrade>();
        // Init takes the user, original, site and new paths in that order, with item number 7; the
        // site copy starts as the user's text.
        ok = item->Init(7, dir.Write("user_" + name, u), dir.Write("old_" + name, o), dir.Write("site_" + name, u),
                       dir.Write("new_" + name, n));
        return item;
    }
    // The name carries the version given to home.Reset in SetUp.
    std::string LogName() const { return "ScriptUpgrades 7.0.2.log"; }

    UpgradeTestHome& home = UpgradeTestHome::Get();
    test::Scratch dir;
    test::StatusRecorder statuses;
};

TEST_F(ScriptTest, UnchangedScriptIsReplacedWithoutLog) {
    bool ok = false;
    auto item = Run("a.pl", "print 1;\n", "print 1;\n", "print 2;\n", ok);
    ASSERT_TRUE(ok) << item->LastError();
    EXPECT_EQ(dir.Read("site_a.pl"), "print 2;\n");
    EXPECT_EQ(item->m_nStatus, kStatusSameOrAccepted);
    // With the user's text equal to the original the new script is copied without a merge: no user
    // chunks, one status write for item 7, two log lines and no script log file.
    EXPECT_EQ(item->m_bNoMerge, 1);
    ASSERT_EQ(item->m_log.size(), 2u);
    EXPECT_EQ(item->m_log[1], kMsgNewFileCopied);
    EXPECT_TRUE(item->m_pUserFile->m_chunks.empty());
    EXPECT_EQ(statuses.writes, (std::vector<std::pair<long, long>>{{7, 2}}));
    EXPECT_EQ(ScriptLogPath(), "");
    EXPECT_FALSE(dir.Exists(LogName()));
}

TEST_F(ScriptTest, ReadOnlyScriptIsReplacedAndKeepsItsMode) {
    const std::string site = dir.Write("site_ro.pl", "print 1;\n");
    // Making the site copy read-only checks that replacing it still works and that the 0444 mode
    // survives; the 07777 mask keeps only the permission and special bits.
    ASSERT_EQ(::chmod(site.c_str(), 0444), 0);
    CScriptUpgrade item;
    ASSERT_TRUE(item.Init(7, dir.Write("user_ro.pl", "print 1;\n"), dir.Write("old_ro.pl", "print 1;\n"), site,
                          dir.Write("new_ro.pl", "print 2;\n")))
        << item.LastError();
    EXPECT_EQ(dir.Read("site_ro.pl"), "print 2;\n");
    struct stat st {};
    ASSERT_EQ(::stat(site.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

TEST_F(ScriptTest, MissingOriginalGivesStatus3) {
    CScriptUpgrade item;
    // The original path names a file that does not exist; Init still succeeds, copies the new text
    // and sets the original-missing status.
    ASSERT_TRUE(item.Init(7, dir.Write("user.pl", "u\n"), dir.Path("none.pl"), dir.Write("site.pl", "u\n"),
                          dir.Write("new.pl", "n\n")));
    EXPECT_EQ(item.m_nStatus, kStatusOriginalMissing);
    EXPECT_EQ(dir.Read("site.pl"), "n\n");
}

TEST_F(ScriptTest, TwoModifiedScriptsGiveOneLogWithTwoSections) {
    // The OriginalVersion value under the site's key supplies the "from version 6.5" in the log
    // header.
    ASSERT_TRUE(home.hive().SetString(reg::Root::LocalMachine, SiteRegistryKey("Shop"), "OriginalVersion", "6.5").ok());
    bool ok = false;
    // The user inserted two lines after line 10 of the original.
    std::string original;
    for (int i = 1; i <= 12; ++i) original += "line" + std::to_string(i) + "\n";
    std::string user = original;
    user.insert(user.find("line11"), "mine1\nmine2\n");
    Run("a.pl", original, user, original + "added\n", ok);
    ASSERT_TRUE(ok);
    Run("b.pl", "x\ny\n", "x\nz\n", "x\ny\n", ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(dir.Read("site_a.pl"), original + "added\n");
    EXPECT_EQ(dir.Read("site_b.pl"), "x\ny\n");
    EXPECT_EQ(ScriptLogPath(), dir.Path(LogName()));
    // The log is closed before it is read so the file holds everything written to it.
    CloseScriptLog();

    const std::string log = dir.Read(LogName());
    const std::string stars(80, '*');
    // rfind from position 0 can only match at the start, so this checks that the log begins with
    // the starred header.
    EXPECT_EQ(log.rfind(stars + "\r\n\r\nKorvane Site Upgrader, Script changes log\r\n\r\n"
                        "Upgrade of scripts from version 6.5\r\n\t\tTo version s7.0.2\r\n\r\n" + stars + "\r\n\r\n", 0),
              0u)
        << log;
    // A bare LF pair would be a blank line written without CR.
    EXPECT_EQ(log.find("\n\n"), std::string::npos) << "every line break is CR LF";
    size_t sections = 0;
    // Each modified script adds one section, so a.pl and b.pl give two.
    for (size_t at = log.find("Script Name: "); at != std::string::npos; at = log.find("Script Name: ", at + 1))
        ++sections;
    EXPECT_EQ(sections, 2u);
    EXPECT_NE(log.find("Script Name: site_a.pl\r\n\r\nOriginal script:\t" + dir.Path("old_a.pl") +
                       "\r\nUser Modified script:\t" + dir.Path("user_a.pl") + "\r\nNew Version Script:\t" +
                       dir.Path("new_a.pl") + "\r\n\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Differences between old script and user modified script\r\n"
                       "User inserted lines 11 to 12 in user-modified script before line 10 in original script.\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Differences between old and new scripts\r\n"
                       "Korvane inserted line 13 in new script before line 12 in original script.\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("User changed line 2 in original script to line 2 in user-modified script.\r\n"),
              std::string::npos);
    const std::string ui = dir.Read("ui.log");
    // The UI log stores the CR LF inside the message as escaped characters, so the search text
    // uses backslashes.
    EXPECT_NE(ui.find("This log file is:\\r\\n" + dir.Path(LogName()) + "."), std::string::npos) << ui;
}

TEST_F(ScriptTest, LogThatCannotBeCreatedIsReportedAndScriptsAreStillReplaced) {
    // A folder in the log's place: the file cannot be created, whoever runs the test.
    ASSERT_TRUE(fs::MakeDirs(dir.Path(LogName())).ok());
    bool ok = false;
    Run("a.pl", "a\n", "x\n", "b\n", ok);
    EXPECT_TRUE(ok);
    Run("b.pl", "a\n", "y\n", "c\n", ok);
    EXPECT_TRUE(ok);
    // Failing to create the log does not stop the copies: both site files hold the new text, and
    // the error is shown again for the second script.
    EXPECT_EQ(dir.Read("site_a.pl"), "b\n");
    EXPECT_EQ(dir.Read("site_b.pl"), "c\n");
    const std::string ui = dir.Read("ui.log");
    const std::string message = "The Upgrader could not create the following file: '" + dir.Path(LogName()) + "'.";
    const size_t first = ui.find(message);
    ASSERT_NE(first, std::string::npos) << ui;
    EXPECT_NE(ui.find(message, first + 1), std::string::npos) << "once per modified script";
}

TEST(ScriptText, DifferenceLinesOfEachKind) {
    // Each record's line numbers are zero-based and shown plus one, and a range whose ends are
    // equal reads as a single line.
    const DiffList list = {{DiffRecord::kAdd, 2, 2, 3, 4}, {DiffRecord::kDelete, 5, 5, 4, 4}, {DiffRecord::kChange, 7, 8, 6, 6}};
    EXPECT_EQ(ScriptDifferenceText(list, true),
              "User removed lines 4 to 5 from original script after line 3 in user-modified script.\n"
              "User inserted line 6 in user-modified script before line 5 in original script.\n"
              "User changed line 7 in original script to lines 8 to 9 in user-modified script.\n");
    EXPECT_EQ(ScriptDifferenceText(list, false),
              "Korvane inserted lines 4 to 5 in new script before line 3 in original script.\n"
              "Korvane removed line 6 from original script after line 5 in new script.\n"
              "Korvane changed lines 8 to 9 in original script to line 7 in new script.\n");
}

}  // namespace
}  // namespace kor::upgrader

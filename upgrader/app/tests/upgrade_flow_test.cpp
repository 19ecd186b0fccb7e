// The whole upgrade as the host runs it: storlane-host writes the job and file rows
// into the real data source and starts KorSiteUpgrader, whose message boxes are
// answered through KOR_UI_ANSWERS and read back from KOR_UI_LOG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "upgradeflow.h"

namespace {

using namespace kor;
using namespace kor::flowtest;

TEST_F(UpgradeFlow, RunThatNeedsNoUserSettlesSavesAndEnds) {
    const std::string a = AddFile("a.html", "<p>a</p>\n", "<p>a</p>\n", "<p>a new</p>\n");
    const std::string b = AddFile("b.html", "<p>b</p>\n", "<p>b mine</p>\n", "<p>b</p>\n");
    const RunResult run = Upgrade("");
    EXPECT_EQ(run.rc, 0) << run.out << run.ui;
    EXPECT_EQ(Count(run.ui, "box\t"), 0u) << run.ui;
    EXPECT_NE(run.ui.find(kStageWelcome), std::string::npos);
    EXPECT_EQ(FileStatus(a), "1");
    EXPECT_EQ(FileStatus(b), "1");
    EXPECT_EQ(JobStatus(), "3");
    EXPECT_EQ(Read("site/a.html"), "<p>a new</p>\n");
    EXPECT_EQ(Read("site/b.html"), "<p>b mine</p>\n");
    EXPECT_TRUE(fs::Exists(Doc()));
}

TEST_F(UpgradeFlow, CancelAtTheQuestionWritesNothingAndAsksAgain) {
    const std::string m = AddFile("m.html", kMergeOld, kMergeUser, kMergeNew);
    for (int i = 0; i < 2; ++i) {
        const RunResult run = Upgrade("cancel");
        EXPECT_EQ(run.rc, 1) << run.out;
        EXPECT_EQ(Count(run.ui, kQuestion), 1u) << "run " << i << "\n" << run.ui;
        EXPECT_FALSE(fs::Exists(Doc()));
        EXPECT_EQ(FileStatus(m), "-1");
        EXPECT_EQ(JobStatus(), "1");
        EXPECT_EQ(Read("site/m.html"), kMergeUser);
    }
}

TEST_F(UpgradeFlow, NoGivesEveryLaterFileTheNewThemeWithoutAsking) {
    const std::string m1 = AddFile("m1.html", kMergeOld, kMergeUser, kMergeNew);
    const std::string m2 = AddFile("m2.html", "<b>x</b>\n<i>y</i>\n", "<b>mine</b>\n<i>y</i>\n", "<b>x</b>\n<i>Y2</i>\n");
    const RunResult run = Upgrade("no");
    EXPECT_EQ(run.rc, 0) << run.out << run.ui;
    EXPECT_EQ(Count(run.ui, kQuestion), 1u) << run.ui;
    EXPECT_EQ(Read("site/m1.html"), kMergeNew);
    EXPECT_EQ(Read("site/m2.html"), "<b>x</b>\n<i>Y2</i>\n");
    EXPECT_EQ(FileStatus(m1), "1");
    EXPECT_EQ(FileStatus(m2), "1");
    EXPECT_EQ(JobStatus(), "3");
}

TEST_F(UpgradeFlow, DocumentOfTheSameVersionOpensWithoutComparing) {
    const std::string m = AddFile("m.html", kMergeOld, kMergeUser, kMergeNew);
    const std::string c = AddFile("c.html", "<p>c</p>\n", "<p>c</p>\n", "<p>c new</p>\n");
    // Yes: review merges (the window is not opened while scripted); Yes: save on closing.
    RunResult first = Upgrade("yes,yes");
    EXPECT_EQ(first.rc, 0) << first.out << first.ui;
    ASSERT_TRUE(fs::Exists(Doc())) << first.ui;
    EXPECT_EQ(FileStatus(m), "0");
    EXPECT_EQ(FileStatus(c), "1");
    EXPECT_EQ(JobStatus(), "1");
    EXPECT_EQ(Read("site/m.html"), kMergeUser);  // nothing written before the user accepts

    // A preparation would write the row again; opening the document does not.
    Sql("UPDATE [UpgradeFiles] SET [nStatus] = 5 WHERE [nID] = " + c);
    const RunResult second = Upgrade("");
    EXPECT_EQ(second.rc, 0) << second.out << second.ui;
    EXPECT_EQ(second.ui.find(kStageWelcome), std::string::npos) << second.ui;
    EXPECT_EQ(Count(second.ui, "box\t"), 0u) << second.ui;
    EXPECT_EQ(FileStatus(c), "5");
}

TEST_F(UpgradeFlow, DocumentOfAnotherVersionIsRenamedAsideAndPreparedAfresh) {
    const std::string m = AddFile("m.html", kMergeOld, kMergeUser, kMergeNew);
    ASSERT_EQ(Upgrade("yes,yes").rc, 0);
    const std::string saved = Read("site/shop.ksu");
    ASSERT_TRUE(fs::WriteFileAtomic(P("site/shop_1.ksu"), "taken").ok());

    // The host installs 7.0.3 and writes the job again for it. The answer stored in
    // the old document belonged to that upgrade: the question is asked again.
    ASSERT_EQ(Host({"init", "--version", "7.0.3"}).rc, 0);
    Sql("UPDATE [UpgradeJobs] SET [sJobVersion] = '7.0.3' WHERE [nUpgradeID] = " + job);
    const RunResult run = Upgrade("yes,yes");  // review merges; save on closing
    EXPECT_EQ(run.rc, 0) << run.out << run.ui;
    EXPECT_EQ(Count(run.ui, kQuestion), 1u) << run.ui;
    EXPECT_NE(run.ui.find(kStageWelcome), std::string::npos);
    EXPECT_EQ(Read("site/shop_1.ksu"), "taken");
    EXPECT_EQ(Read("site/shop_2.ksu"), saved);
    EXPECT_TRUE(fs::Exists(Doc()));
    EXPECT_NE(Read("site/shop.ksu"), saved);
    EXPECT_EQ(FileStatus(m), "0");
}

TEST_F(UpgradeFlow, MinorUpgradeProcessesOnlyScripts) {
    ASSERT_EQ(Host({"reg", "set", "HKLM\\Software\\Korvane\\Storlane7\\Sites\\Shop", "VersionMinorUpgrade", "YES"}).rc,
              0);
    const std::string m = AddFile("m.html", kMergeOld, kMergeUser, kMergeNew);
    const std::string s = AddFile("cgi/s.pl", "print 1;\n", "print 1;\n", "print 2;\n", true);
    const RunResult run = Upgrade("");
    EXPECT_EQ(run.rc, 0) << run.out << run.ui;
    EXPECT_EQ(Count(run.ui, kQuestion), 0u) << run.ui;
    EXPECT_EQ(FileStatus(m), "-1");
    EXPECT_EQ(FileStatus(s), "2");
    EXPECT_EQ(Read("site/m.html"), kMergeUser);
    EXPECT_EQ(Read("site/cgi/s.pl"), "print 2;\n");
    EXPECT_EQ(JobStatus(), "3");
}

TEST_F(UpgradeFlow, TwoModifiedScriptsGiveOneLogWithTwoSections) {
    const std::string s1 = AddFile("cgi/a.pl", "print 1;\n", "print 1;\nprint 9;\n", "print 2;\n", true);
    const std::string s2 = AddFile("cgi2/b.pl", "x;\n", "z;\n", "y;\n", true);
    const RunResult run = Upgrade("");
    EXPECT_EQ(run.rc, 0) << run.out << run.ui;
    const std::string log = Read("site/cgi/ScriptUpgrades 7.0.2.log");
    EXPECT_EQ(Count(log, "Korvane Site Upgrader, Script changes log"), 1u) << log;
    EXPECT_EQ(Count(log, "Script Name: "), 2u) << log;
    EXPECT_FALSE(fs::Exists(P("site/cgi2/ScriptUpgrades 7.0.2.log")));
    EXPECT_NE(run.ui.find("This log file is:\\r\\n" + P("site/cgi/ScriptUpgrades 7.0.2.log")), std::string::npos)
        << run.ui;
    EXPECT_EQ(FileStatus(s1), "2");
    EXPECT_EQ(FileStatus(s2), "2");
    EXPECT_EQ(Read("site/cgi2/b.pl"), "y;\n");
}

TEST_F(UpgradeFlow, SaveCancelledHalfWayLeavesNoDocument) {
    AddFile("a.html", "<p>a</p>\n", "<p>a</p>\n", "<p>a new</p>\n");
    AddFile("b.html", "<p>b</p>\n", "<p>b</p>\n", "<p>b new</p>\n");
    // Windows in order: preparation, upgrading the site, saving (Cancel at its first poll).
    const RunResult run = Upgrade("yes", "-,-,1");
    EXPECT_EQ(run.rc, 1) << run.out << run.ui;
    EXPECT_NE(run.ui.find("Are you sure you wish to cancel? This might leave the upgrade in an unsafe state."),
              std::string::npos)
        << run.ui;
    EXPECT_NE(run.ui.find("Failed to save document."), std::string::npos) << run.ui;
    EXPECT_FALSE(fs::Exists(Doc()));
    // The next run finds no document and prepares again.
    const RunResult again = Upgrade("");
    EXPECT_EQ(again.rc, 0) << again.ui;
    EXPECT_TRUE(fs::Exists(Doc()));
}

TEST_F(UpgradeFlow, CancelDuringPreparationWritesNothingAndAsksAgain) {
    const std::string m1 = AddFile("m1.html", kMergeOld, kMergeUser, kMergeNew);
    AddFile("c.html", "<p>c</p>\n", "<p>c</p>\n", "<p>c new</p>\n");
    AddFile("m2.html", kMergeOld, kMergeUser, kMergeNew);
    // Yes: review; Cancel in the preparation window after the first file; Yes: really cancel.
    const RunResult run = Upgrade("yes,yes", "1");
    EXPECT_EQ(run.rc, 1) << run.out << run.ui;
    EXPECT_NE(run.ui.find("Are you sure you want to cancel?"), std::string::npos) << run.ui;
    EXPECT_FALSE(fs::Exists(Doc()));
    EXPECT_EQ(Read("site/m1.html"), kMergeUser);
    EXPECT_EQ(Read("site/c.html"), "<p>c</p>\n");  // the preparation stopped before it
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(P("site"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"c.html", "m1.html", "m2.html"}));  // nothing half-written
    // The next start prepares again and asks again.
    const RunResult again = Upgrade("yes,yes");
    EXPECT_EQ(again.rc, 0) << again.out << again.ui;
    EXPECT_EQ(Count(again.ui, kQuestion), 1u) << again.ui;
    EXPECT_TRUE(fs::Exists(Doc()));
    EXPECT_EQ(FileStatus(m1), "0");
}

// Cancel answers inside one long comparison: the file whose comparison was
// stopped is left as it was (unchanged by the user, it would otherwise have been
// replaced by the new theme's), nothing is saved, and the next start prepares it.
TEST_F(UpgradeFlow, CancelInsideALongComparisonWritesNothing) {
    std::string old, reversed;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = "<li>item " + std::to_string(i) + "</li>\n";
        old += line;
        reversed.insert(0, line);
    }
    const std::string big = AddFile("big.html", old, old, reversed);
    const std::string unprepared = FileStatus(big);
    // Cancel at the preparation window's first poll, which comes from inside the
    // comparison of the original with the new theme; Yes: really cancel.
    const RunResult run = Upgrade("yes", "1");
    EXPECT_EQ(run.rc, 1) << run.out << run.ui;
    EXPECT_NE(run.ui.find("Are you sure you want to cancel?"), std::string::npos) << run.ui;
    EXPECT_FALSE(fs::Exists(Doc()));
    EXPECT_EQ(Read("site/big.html"), old);
    EXPECT_EQ(FileStatus(big), unprepared);
    const RunResult again = Upgrade("");
    EXPECT_EQ(again.rc, 0) << again.out << again.ui;
    EXPECT_EQ(Read("site/big.html"), reversed);
    EXPECT_EQ(FileStatus(big), "1");
}

TEST_F(UpgradeFlow, DemoReviewsAMergeAndAConflictWithoutAnyone) {
    const auto demo = [&](std::vector<std::string> extra) {
        std::vector<std::string> argv{"--home", Home(), "demo", "upgrade"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // Nobody there and no display: the default answers and pictures of the window.
        for (const char* name : {"KOR_UI_ANSWERS", "KOR_UI_LOG", "DISPLAY", "WAYLAND_DISPLAY"}) ::unsetenv(name);
        auto r = proc::Run(path::Join(BinDir(), "storlane-host"), argv, proc::Options{});
        RunResult run;
        if (r) {
            run.rc = r->exitCode;
            run.out = r->output;
        }
        return run;
    };
    const RunResult run = demo({});
    EXPECT_EQ(run.rc, 0) << run.out;
    EXPECT_NE(run.out.find("merged: 0 conflicts"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("conflict: 1 conflict"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("settled: "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 files await your review, 1 with conflicts"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("(not written)"), std::string::npos) << run.out;
    for (const char* shot : {"review-merged.png", "review-conflict.png", "review-use-my-version.png"}) {
        const auto bytes = fs::ReadFile(path::Join(Home(), std::string("screenshots/") + shot));
        EXPECT_TRUE(bytes && bytes->size() > 1000) << shot;
    }
    // Answering No replaces every edited file: settled, but never "all files upgraded".
    const RunResult no = demo({"--answers", "no"});
    EXPECT_EQ(no.rc, 0) << no.out;
    EXPECT_EQ(no.out.find("all files upgraded"), std::string::npos) << no.out;
    EXPECT_NE(no.out.find("status 3 (all files settled; 3 of your edits replaced by the new version"), std::string::npos)
        << no.out;
    EXPECT_NE(no.out.find("Your edit was replaced by the new version; your copy: "), std::string::npos) << no.out;
}

TEST_F(UpgradeFlow, DocumentOpenedFromTheDesktopOpensForTheSiteWhoseJobNamesIt) {
    // A second site's job, listed after Shop's: the upgrader given the document alone
    // would take Shop's job for it and refuse it.
    const std::string shopJob = job;
    const std::string second = P("site/second.ksu");
    job = str::Trim(Host({"upgrade-job", "add", "--site", "Second", "--document", second}).out);
    AddFile("s.html", kMergeOld, kMergeUser, kMergeNew);
    const std::vector<std::pair<std::string, std::string>> scripted = {
        {"KOR_UI_ANSWERS", "yes,yes"}, {"KOR_UI_LOG", P("prepare.log")}, {"KOR_UPGRADER_MIN_STAGE_SECONDS", "0"}};
    ASSERT_EQ(Host({"run-upgrader", "--site", "Second"}, scripted).rc, 0);
    ASSERT_TRUE(fs::Exists(second));
    job = shopJob;

    // What the desktop entry runs: the review window opens on that document (drawn
    // offscreen here, where it saves pictures of itself and closes).
    const RunResult open = Host({"run-upgrader", "--document", second},
                                {{"QT_QPA_PLATFORM", "offscreen"}, {"KOR_UPGRADER_SCREENSHOTS", P("shots")}});
    EXPECT_EQ(open.rc, 0) << open.out;
    EXPECT_NE(open.out.find(".png"), std::string::npos) << open.out;
    EXPECT_FALSE(fs::Exists(P("site/second_1.ksu"))) << "the document was renamed aside";

    // A document no job names is refused, and named.
    const RunResult stray = Host({"run-upgrader", "--document", P("stray.ksu")});
    EXPECT_EQ(stray.rc, 1) << stray.out;
    EXPECT_NE(stray.out.find("stray.ksu"), std::string::npos) << stray.out;
}

// The upgrader's own command line, run directly.
TEST(UpgraderCommandLine, HelpVersionUsageErrorsAndAnUnreadableDocument) {
    const std::string upgrader = path::Join(BinDir(), "KorSiteUpgrader");
    fs::TempDir dir("kor-upgrader-cli");
    const std::string log = path::Join(dir.path(), "ui.log");
    proc::Options o;
    o.setEnv = {{"KOR_UI_ANSWERS", ""}, {"KOR_UI_LOG", log}, {"KOR_REGISTRY", path::Join(dir.path(), "hive.reg")}};
    const auto run = [&](const std::vector<std::string>& args) {
        auto r = proc::Run(upgrader, args, o);
        EXPECT_TRUE(r.ok());
        return r ? *r : proc::Outcome{};
    };
    const proc::Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.output.rfind("usage: KorSiteUpgrader /s:SITE [/c]\n", 0), 0u) << help.output;
    const proc::Outcome version = run({"/s:Shop", "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "KorSiteUpgrader (Storlane add-ons) 7.0.0\n");
    const proc::Outcome usage = run({"/s:Shop", "--site=Shop"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.output.find("'--site=Shop'"), std::string::npos) << usage.output;

    struct Row {
        const char* name;
        std::string document;
        const char* why;
    } rows[] = {
        {"missing", path::Join(dir.path(), "gone.ksu"), "No such file or directory"},
        {"a folder", dir.path(), "it is a folder"},
    };
    for (const Row& row : rows) {
        const proc::Outcome r = run({row.document});
        EXPECT_EQ(r.exitCode, 1) << row.name << "\n" << r.output;
        const std::string boxes = fs::ReadFile(log).value_or("");
        EXPECT_NE(boxes.find("Cannot open the upgrade document '" + row.document + "': " + row.why), std::string::npos)
            << row.name << "\n" << boxes;
    }
}

}  // namespace

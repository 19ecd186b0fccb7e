// The host writes the upgrade rows (storlane-host init, upgrade-job add,
// upgrade-file add) and the upgrader reads them and writes its statuses back,
// which the host then shows: both sides of the shared tables, end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "upgrader/job/upgradefilesset.h"
#include "upgrader/job/upgradejob.h"
#include "upgrader/job/upgradejobsset.h"

namespace kor::upgrader {
namespace {

// KOR_BIN_DIR wins when set; otherwise the host is looked for in a "bin" folder under the parent
// of this test's own directory, e.g. /build/tests gives /build/bin.
std::string HostProgram() {
    const char* binDir = std::getenv("KOR_BIN_DIR");
    const std::string bin = binDir ? binDir : path::Join(path::Parent(proc::SelfDir()), "bin");
    return path::Join(bin, "storlane-host");
}

class RecordsHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipped rather than failed when the host binary is absent. Init must succeed because it
        // sets the installed version, 7.1.0, that FindJob later depends on.
        if (!proc::IsExecutable(HostProgram())) GTEST_SKIP() << "storlane-host is not built";
        ASSERT_EQ(Host({"init", "--version", "7.1.0"}).exitCode, 0);
        // The same home for the upgrader's layers in this process.
        setenv("ODBCINI", (m_home.path() + "/odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", m_home.path().c_str(), 1);
        setenv("KOR_REGISTRY", (m_home.path() + "/registry.reg").c_str(), 1);
    }
    // Closes the upgrader's database before m_home, a member, is destroyed after TearDown.
    void TearDown() override { CloseUpgradeDatabase(); }

    proc::Outcome Host(const std::vector<std::string>& args) {
        // --home goes first so every command runs against this test's home.
        std::vector<std::string> all = {"--home", m_home.path()};
        all.insert(all.end(), args.begin(), args.end());
        auto run = proc::Run(HostProgram(), all);
        EXPECT_TRUE(run.ok()) << run.error().message;
        // If the launch fails, the test is marked failed and an empty Outcome is returned, so
        // callers can still continue.
        return run.ok() ? *run : proc::Outcome{};
    }

    // A command that prints a new row's number.
    long AddRow(const std::vector<std::string>& args) {
        // An exit code other than 0 fails the test and shows the host's output.
        const auto out = Host(args);
        EXPECT_EQ(out.exitCode, 0) << out.output;
        // atol reads the leading number of the output and gives 0 if the output does not start
        // with one.
        return std::atol(out.output.c_str());
    }

    // A temporary directory per test; it is removed when the fixture is destroyed.
    fs::TempDir m_home{"kor-host-home"};
};

TEST_F(RecordsHostTest, RowsTheHostWritesAreTheRowsTheUpgraderReads) {
    const std::string doc = m_home.path() + "/My Shop.ksu";
    // An earlier job for version 7.0.9 comes before the one without --version, which FindJob is
    // expected to choose.
    AddRow({"upgrade-job", "add", "--site", "My Shop", "--document", doc, "--version", "7.0.9"});
    const long job = AddRow({"upgrade-job", "add", "--site", "My Shop", "--document", doc});
    const long page = AddRow({"upgrade-file", "add", "--job", std::to_string(job), "--old", "/o/Kor_Primary.html",
                              "--user", "/u/Kor_Primary.html", "--new", "/n/Kor_Primary.html", "--upgrade",
                              "/s/Kor_Primary.html"});
    // --script marks the row as a script, which the upgrader reads back through IsScript.
    const long script = AddRow({"upgrade-file", "add", "--job", std::to_string(job), "--old", "/o/cart.pl", "--user",
                                "/u/cart.pl", "--new", "/n/cart.pl", "--upgrade", "/s/cart.pl", "--script"});

    CUpgradeJob found;
    ASSERT_TRUE(found.FindJob("My Shop")) << "the job of the installed version 7.1.0";
    EXPECT_EQ(found.m_nUpgradeID, job);
    EXPECT_NE(found.m_nStatus, kJobStatusInvalidated);
    EXPECT_EQ(found.GetJobFileName(), doc);

    // Rows come back in the order the host added them: the page first, then the script.
    auto rows = ReadUpgradeFiles(found.m_nUpgradeID);
    ASSERT_TRUE(rows.ok()) << rows.error().message;
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].nID, page);
    EXPECT_FALSE((*rows)[0].IsScript());
    EXPECT_EQ((*rows)[0].sUserFile, "/u/Kor_Primary.html");
    EXPECT_EQ((*rows)[1].nID, script);
    EXPECT_TRUE((*rows)[1].IsScript());

    // The host later shows status 2 as "merge accepted" and 1 as "settled".
    EXPECT_TRUE(UpdateUpgradeFileStatus(page, 2));
    EXPECT_TRUE(UpdateUpgradeFileStatus(script, 1));
    EXPECT_TRUE(found.SetJobStatus(kJobStatusDone));
    // The upgrader's connection is closed before the host reads the rows back.
    CloseUpgradeDatabase();

    const auto shown = Host({"upgrade-job", "show", std::to_string(job)});
    // The host prints tab-separated fields; kJobStatusDone appears as 3.
    EXPECT_NE(shown.output.find("nStatus\t3\tall files upgraded\n"), std::string::npos) << shown.output;
    const auto listed = Host({"upgrade-file", "list", "--job", std::to_string(job)});
    EXPECT_NE(listed.output.find(str::Format("%ld\t2\tmerge accepted\ttemplate\t", page)), std::string::npos)
        << listed.output;
    EXPECT_NE(listed.output.find(str::Format("%ld\t1\tsettled\tscript\t", script)), std::string::npos) << listed.output;
}

}  // namespace
}  // namespace kor::upgrader

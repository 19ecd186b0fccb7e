// Faults during an upgrade driven through storlane-host: a run that meets one
// reports it, exits non-zero, claims nothing (no row settled that was not, no job
// marked done, no document hiding failed files) and leaves nothing behind; the
// next run, with the fault gone, finishes the upgrade.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/odbc.h"
#include "upgradeflow.h"

namespace {

using namespace kor;
using namespace kor::flowtest;

enum class Fault {
    FailingTool,       // the comparison tool exits 2
    KilledTool,        // the comparison tool dies of a signal
    UnwritableSite,    // one site folder cannot be written (a file is in its way)
    InjectedFullDisk,  // the document's write fails half-way with ENOSPC (test hook)
    FullTmpfs,         // the document's folder is a full tmpfs (needs root)
    LockedDatabase,    // another connection holds the database beyond the time-out
    NoDataSource,      // the data source is not defined
    DamagedHive,       // the registry hive cannot be read
};

struct FaultCase {
    const char* name;
    Fault fault;
    std::vector<std::string> message;  // pieces the box of the faulty run holds ({home} = the home)
    std::string statusA, statusB;      // file rows after the faulty run
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const FaultCase kCases[] = {
    {"comparison tool exits 2", Fault::FailingTool,
     {"encountered an error while processing the file '{home}/user/a.html'"}, "-1", "-1"},
    {"comparison tool killed", Fault::KilledTool,
     {"encountered an error while processing the file '{home}/user/sub/b.html'"}, "-1", "-1"},
    {"site folder cannot be written", Fault::UnwritableSite,
     {"encountered an error while processing the file '{home}/site/sub/b.html'"}, "1", "-1"},
    {"document write fails (full disk)", Fault::InjectedFullDisk, {"Failed to save document."}, "1", "1"},
    {"document folder on a full tmpfs", Fault::FullTmpfs, {"Failed to save document."}, "1", "1"},
    {"database locked beyond its time-out", Fault::LockedDatabase,
     {"cannot read the upgrade information", "data source 'KorvaneStorlane7'", "locked"}, "-1", "-1"},
    {"data source not defined", Fault::NoDataSource,
     {"cannot read the upgrade information", "'KorvaneStorlane7' is not defined"}, "-1", "-1"},
    {"registry hive damaged", Fault::DamagedHive,
     {"cannot read the upgrade information", "{home}/registry.reg' is damaged at line 1"}, "-1", "-1"},
};

// A tmpfs mounted for the test's lifetime; empty path when mounting is not allowed here.
class TmpfsMount {
public:
    explicit TmpfsMount(const std::string& dir) {
        if (::geteuid() != 0) return;
        auto r = proc::Run("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", dir});
        if (r && r->exitCode == 0) m_dir = dir;
    }
    ~TmpfsMount() {
        if (!m_dir.empty()) (void)proc::Run("umount", {m_dir});
    }
    bool mounted() const { return !m_dir.empty(); }

private:
    std::string m_dir;
};

class UpgradeFaults : public UpgradeFlow, public ::testing::WithParamInterface<FaultCase> {
protected:
    // a.html: untouched by the user (the new theme is copied); sub/b.html: edited by
    // the user, unchanged by the theme (kept). Both need the comparison tool.
    void MakeSite() {
        a = AddFile("a.html", "<p>a</p>\n", "<p>a</p>\n", "<p>a new</p>\n");
        b = AddFile("sub/b.html", "<p>b</p>\n", "<p>b mine</p>\n", "<p>b</p>\n");
    }

    // Sets the fault up; the environment the faulty run needs.
    Env Apply(Fault fault) {
        switch (fault) {
        case Fault::FailingTool: return ToolThat("exit 2");
        case Fault::KilledTool: return ToolThat("kill -9 $$");
        case Fault::UnwritableSite:
            std::filesystem::remove_all(P("site/sub"));
            EXPECT_TRUE(fs::WriteFileAtomic(P("site/sub"), "in the way").ok());
            return {};
        case Fault::InjectedFullDisk: return {{"KOR_TEST_WRITE_ENOSPC", ".ksu"}};
        case Fault::FullTmpfs: FillTmpfs(); return {};
        case Fault::LockedDatabase: LockDatabase(); return {};
        case Fault::NoDataSource:
            std::filesystem::rename(P("odbc.ini"), P("odbc.ini.off"));
            return {};
        case Fault::DamagedHive:
            hive = Read("registry.reg");
            EXPECT_TRUE(fs::WriteFileAtomic(P("registry.reg"), "this is not a hive\n").ok());
            return {};
        }
        return {};
    }

    void Remove(Fault fault) {
        switch (fault) {
        case Fault::UnwritableSite:
            EXPECT_TRUE(fs::RemoveFile(P("site/sub")).ok());
            EXPECT_TRUE(fs::MakeDirs(P("site/sub")).ok());
            EXPECT_TRUE(fs::WriteFileAtomic(P("site/sub/b.html"), Read("user/sub/b.html")).ok());
            break;
        case Fault::FullTmpfs: EXPECT_TRUE(fs::RemoveFile(P("docs/filler")).ok()); break;
        case Fault::LockedDatabase: locker.reset(); break;
        case Fault::NoDataSource: std::filesystem::rename(P("odbc.ini.off"), P("odbc.ini")); break;
        case Fault::DamagedHive: EXPECT_TRUE(fs::WriteFileAtomic(P("registry.reg"), hive).ok()); break;
        default: break;
        }
    }

    // A copy of the upgrader beside a comparison tool that runs `script`.
    Env ToolThat(const std::string& script) {
        EXPECT_TRUE(fs::MakeDirs(P("badtool")).ok());
        EXPECT_TRUE(fs::CopyFileAtomic(path::Join(BinDir(), "KorSiteUpgrader"), P("badtool/KorSiteUpgrader")).ok());
        EXPECT_TRUE(fs::WriteFileAtomic(P("badtool/diff"), "#!/bin/sh\n" + script + "\n").ok());
        EXPECT_EQ(::chmod(P("badtool/diff").c_str(), 0755), 0);
        // The tool compares only when the settings ask for it.
        return {{"KOR_UPGRADER", P("badtool/KorSiteUpgrader")}, {"KOR_UPGRADER_DIFF_TOOL", "1"}};
    }

    // The document moves into a tmpfs folder, filled to the brim.
    void FillTmpfs() {
        ASSERT_TRUE(fs::MakeDirs(P("docs")).ok());
        mount = std::make_unique<TmpfsMount>(P("docs"));
        if (!mount->mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        Sql("UPDATE [UpgradeJobs] SET [sJobFileName] = '" + P("docs/shop.ksu") + "' WHERE [nUpgradeID] = " + job);
        docPath = P("docs/shop.ksu");
        const std::string block(4096, 'x');
        std::FILE* f = std::fopen(P("docs/filler").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {}
        std::fclose(f);
    }

    // Our own connection holds the database exclusively; the data source's time-out
    // is made short so that nobody waits long for it.
    void LockDatabase() {
        const std::string ini = Read("odbc.ini");
        ASSERT_NE(ini.find("Timeout=30000"), std::string::npos) << ini;
        ASSERT_TRUE(fs::WriteFileAtomic(P("odbc.ini"), str::ReplaceAll(ini, "Timeout=30000", "Timeout=300")).ok());
        ::setenv("ODBCINI", P("odbc.ini").c_str(), 1);
        ::setenv("ODBCSYSINI", Home().c_str(), 1);
        locker = odbc::Connection::Open("DSN=KorvaneStorlane7");
        locker->Execute("BEGIN EXCLUSIVE");
    }

    std::string Expand(const std::string& text) const { return str::ReplaceAll(text, "{home}", Home()); }

    std::string a, b, hive;
    std::string docPath = Doc();
    std::unique_ptr<odbc::Connection> locker;
    std::unique_ptr<TmpfsMount> mount;  // unmounted before the home goes
};

TEST_P(UpgradeFaults, ReportedNothingClaimedNothingLeftAndTheNextRunFinishes) {
    const FaultCase& c = GetParam();
    MakeSite();
    const Env env = Apply(c.fault);
    if (IsSkipped()) return;
    const RunResult faulty = Upgrade("", "", env);
    Remove(c.fault);

    EXPECT_EQ(faulty.rc, 1) << faulty.out << faulty.ui;
    for (const std::string& piece : c.message)
        EXPECT_NE(faulty.ui.find(Expand(piece)), std::string::npos) << Expand(piece) << "\n" << faulty.ui;
    EXPECT_EQ(faulty.ui.find("There is no upgrade information"), std::string::npos) << faulty.ui;
    EXPECT_EQ(FileStatus(a), c.statusA);
    EXPECT_EQ(FileStatus(b), c.statusB);
    EXPECT_EQ(JobStatus(), "1") << "a run that failed never marks the job done";
    EXPECT_FALSE(fs::Exists(docPath)) << "no document may hide what failed";
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});

    const RunResult fixed = Upgrade("");
    EXPECT_EQ(fixed.rc, 0) << fixed.out << fixed.ui;
    EXPECT_EQ(Count(fixed.ui, "box\t"), 0u) << fixed.ui;
    EXPECT_EQ(FileStatus(a), "1");
    EXPECT_EQ(FileStatus(b), "1");
    EXPECT_EQ(JobStatus(), "3");
    EXPECT_TRUE(fs::Exists(docPath));
    EXPECT_EQ(Read("site/a.html"), "<p>a new</p>\n");
    EXPECT_EQ(Read("site/sub/b.html"), "<p>b mine</p>\n");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Faults, UpgradeFaults, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

// The answer stored in another version's document belonged to that upgrade: "No"
// there must not replace the user's edited page in this one without asking.
TEST_F(UpgradeFlow, AnswerOfAnotherVersionsDocumentIsNotReused) {
    const std::string m = AddFile("m.html", kMergeOld, kMergeUser, kMergeNew);
    ASSERT_EQ(Upgrade("no").rc, 0);
    ASSERT_EQ(Read("site/m.html"), kMergeNew);

    // The host installs 7.0.3, puts the user's page back and makes the job again.
    ASSERT_EQ(Host({"init", "--version", "7.0.3"}).rc, 0);
    Sql("UPDATE [UpgradeJobs] SET [sJobVersion] = '7.0.3', [nStatus] = 1 WHERE [nUpgradeID] = " + job);
    ASSERT_TRUE(fs::WriteFileAtomic(P("site/m.html"), kMergeUser).ok());
    const RunResult review = Upgrade("yes,yes");  // review merges; save on closing
    EXPECT_EQ(review.rc, 0) << review.out << review.ui;
    EXPECT_EQ(Count(review.ui, kQuestion), 1u) << review.ui;
    EXPECT_EQ(Read("site/m.html"), kMergeUser);
    EXPECT_EQ(FileStatus(m), "0");
    EXPECT_EQ(JobStatus(), "1");
    EXPECT_TRUE(fs::Exists(P("site/shop_1.ksu")));

    const RunResult accept = Upgrade("yes", "", {{"KOR_UPGRADER_COMMANDS", "upgrade-site,save"}});
    EXPECT_EQ(accept.rc, 0) << accept.out << accept.ui;
    EXPECT_EQ(Read("site/m.html"), kMerged);
    EXPECT_EQ(FileStatus(m), "2");
    EXPECT_EQ(JobStatus(), "3");
}

// A review run whose document cannot be saved fails too, and the next one saves it.
TEST_F(UpgradeFlow, FailedSaveOfAReviewRunExitsNonZero) {
    const std::string m = AddFile("m.html", kMergeOld, kMergeUser, kMergeNew);
    const RunResult failed = Upgrade("yes,yes", "", {{"KOR_TEST_WRITE_ENOSPC", ".ksu"}});
    EXPECT_EQ(failed.rc, 1) << failed.out << failed.ui;
    EXPECT_NE(failed.ui.find("Failed to save document."), std::string::npos) << failed.ui;
    EXPECT_FALSE(fs::Exists(Doc()));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    const RunResult saved = Upgrade("yes,yes");
    EXPECT_EQ(saved.rc, 0) << saved.out << saved.ui;
    EXPECT_TRUE(fs::Exists(Doc()));
    EXPECT_EQ(FileStatus(m), "0");
}

// A folder made read-only: a read-only bind mount over itself for root (whom file
// modes do not stop), else its mode. Undone by the destructor.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::string dir) : m_dir(std::move(dir)) {
        if (::geteuid() != 0) {
            m_chmod = ::chmod(m_dir.c_str(), 0555) == 0;
            return;
        }
        auto bind = proc::Run("mount", {"--bind", m_dir, m_dir});
        if (!bind || bind->exitCode != 0) return;
        m_mounted = true;
        auto ro = proc::Run("mount", {"-o", "remount,bind,ro", m_dir});
        m_readOnly = ro && ro->exitCode == 0;
    }
    ~ReadOnlyFolder() {
        if (m_mounted) (void)proc::Run("umount", {m_dir});
        if (m_chmod) (void)::chmod(m_dir.c_str(), 0755);
    }
    bool ok() const { return m_chmod || m_readOnly; }

private:
    std::string m_dir;
    bool m_chmod = false, m_mounted = false, m_readOnly = false;
};

// "Upgrade Site" in a run where no settled file can be written: every failure is
// named, the run exits 1, nothing is claimed; once the folder is writable again the
// same command finishes the upgrade.
TEST_F(UpgradeFlow, UpgradeSiteThatCouldNotWriteExitsOneAndNamesEachFile) {
    const std::string m = AddFile("pages/m.html", kMergeOld, kMergeUser, kMergeNew);
    const std::string n = AddFile("pages/n.html", kMergeOld, kMergeUser, kMergeNew);
    const RunResult review = Upgrade("yes,yes");  // review merges; save on closing
    ASSERT_EQ(review.rc, 0) << review.out << review.ui;
    ASSERT_TRUE(fs::Exists(Doc()));
    const Env commands{{"KOR_UPGRADER_COMMANDS", "upgrade-site,save"}};
    {
        ReadOnlyFolder readOnly(P("site/pages"));  // the document beside it can be saved
        if (!readOnly.ok()) GTEST_SKIP() << "the pages folder cannot be made read-only here";
        const RunResult failed = Upgrade("yes", "", commands);
        EXPECT_EQ(failed.rc, 1) << failed.out << failed.ui;
        for (const char* name : {"site/pages/m.html", "site/pages/n.html"})
            EXPECT_NE(failed.ui.find("Error upgrading file. Please ensure that the file '" + P(name) + "' is writable."),
                      std::string::npos)
                << name << "\n" << failed.ui;
        EXPECT_EQ(Read("site/pages/m.html"), kMergeUser);
        EXPECT_EQ(FileStatus(m), "0");
        EXPECT_EQ(FileStatus(n), "0");
        EXPECT_EQ(JobStatus(), "1");
        EXPECT_EQ(failed.ui.find("Failed to save document."), std::string::npos) << failed.ui;
    }
    const RunResult fixed = Upgrade("yes", "", commands);
    EXPECT_EQ(fixed.rc, 0) << fixed.out << fixed.ui;
    EXPECT_EQ(Read("site/pages/m.html"), kMerged);
    EXPECT_EQ(Read("site/pages/n.html"), kMerged);
    EXPECT_EQ(FileStatus(m), "2");
    EXPECT_EQ(JobStatus(), "3");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A document damaged after it was saved (a byte changed inside a text): the run names
// the file and the cause and exits 1, changing nothing; answering Yes sets it aside and
// prepares the job again, asking the question about merges again.
TEST_F(UpgradeFlow, DamagedDocumentIsNamedSetAsideOnYesAndTheJobPreparedAgain) {
    const std::string m = AddFile("m.html", kMergeOld, kMergeUser, kMergeNew);
    ASSERT_EQ(Upgrade("yes,yes").rc, 0);  // review merges; save on closing
    std::string damaged = Read("site/shop.ksu");
    const size_t at = damaged.find("ONE mine");
    ASSERT_NE(at, std::string::npos);
    damaged[at] = 'X';
    ASSERT_TRUE(fs::WriteFileAtomic(Doc(), damaged).ok());

    const std::string named = "The upgrade document '" + Doc() + "' is damaged: its checksum does not match";
    const RunResult refused = Upgrade("");  // nobody answers: No
    EXPECT_EQ(refused.rc, 1) << refused.out << refused.ui;
    EXPECT_NE(refused.ui.find(named), std::string::npos) << refused.ui;
    EXPECT_EQ(Read("site/shop.ksu"), damaged);
    EXPECT_FALSE(fs::Exists(P("site/shop_1.ksu")));

    const RunResult again = Upgrade("yes,yes,yes");  // set aside; review merges; save on closing
    EXPECT_EQ(again.rc, 0) << again.out << again.ui;
    EXPECT_NE(again.ui.find(named), std::string::npos) << again.ui;
    EXPECT_EQ(Count(again.ui, kQuestion), 1u) << again.ui;
    EXPECT_EQ(Read("site/shop_1.ksu"), damaged);
    EXPECT_EQ(FileStatus(m), "0");
    const RunResult opens = Upgrade("yes", "", {{"KOR_UPGRADER_COMMANDS", "upgrade-site,save"}});
    EXPECT_EQ(opens.rc, 0) << opens.out << opens.ui;
    EXPECT_EQ(Read("site/m.html"), kMerged);
    EXPECT_EQ(JobStatus(), "3");
}

// The id of a process that has ended: a shell that printed its own.
std::string GonePid() {
    auto run = proc::Run("/bin/sh", {"-c", "echo $$"});
    return run ? str::Trim(run->output) : std::string("0");
}

// A killed run leaves temporary files beside the pages and the document, and its
// private comparison folder: the next start removes exactly those, and the program
// never deletes files of the user in the current folder.
TEST_F(UpgradeFlow, StartRemovesWhatKilledRunsLeftAndNothingElse) {
    AddFile("a.html", "<p>a</p>\n", "<p>a</p>\n", "<p>a new</p>\n");
    const std::string gone = GonePid();
    const std::string live = std::to_string(::getpid());
    const std::vector<std::string> stale = {"site/.a.html.kortmp-" + gone + "-Ab12Cd",
                                            "site/.shop.ksu.kortmp-" + gone + "-x9Y8z7",
                                            "tmp/korsite-diff-" + gone + "-Qw3Er4/KSU_Diff1_0.txt"};
    const std::vector<std::string> kept = {"site/.a.html.kortmp-" + live + "-Ab12Cd",  // a writer still running
                                           "site/.notes.tmp",
                                           "tmp/korsite-diff-" + live + "-Qw3Er4/KSU_Diff1_0.txt",
                                           "tmp/korsite-diff-Qw3Er4/x", "tmp/other-" + gone + "-Qw3Er4/x",
                                           "work/KSU_Diff1.txt", "work/KSU_Diff2.txt"};
    for (const auto* list : {&stale, &kept})
        for (const std::string& name : *list) {
            ASSERT_TRUE(fs::MakeDirs(path::Parent(P(name))).ok());
            ASSERT_TRUE(fs::WriteFileAtomic(P(name), "left").ok());
        }

    // The host starts the upgrader in a folder of the user's.
    std::vector<std::string> argv{"--home", Home(), "run-upgrader", "--site", "Shop"};
    proc::Options o;
    o.workDir = P("work");
    o.setEnv = {{"STORLANE_HOME", Home()}, {"KOR_UI_ANSWERS", ""}, {"KOR_UI_LOG", P("ui.log")},
                {"KOR_UPGRADER_MIN_STAGE_SECONDS", "0"}, {"TMPDIR", P("tmp")}};
    auto run = proc::Run(path::Join(BinDir(), "storlane-host"), argv, o);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run->exitCode, 0) << run->output;
    for (const std::string& name : stale) EXPECT_FALSE(fs::Exists(P(name))) << name;
    for (const std::string& name : kept) EXPECT_EQ(Read(name), "left") << name;
    EXPECT_FALSE(fs::Exists(P("tmp/korsite-diff-" + gone + "-Qw3Er4")));
    EXPECT_EQ(JobStatus(), "3");
}

}  // namespace

// Start-up against a real host home: the comparison tool check, the registry
// values, and the choice of the job (SQLite through unixODBC).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "upgrader/job/upgradejobsset.h"
#include "upgrader/job/upgraderapp.h"
#include "upgrade_test_home.h"

namespace kor::upgrader {
namespace {

using testing::UpgradeTestHome;

// The UI log line written when the diff tool is refused. Its fields are tab-separated, and "\\n"
// is a literal backslash-n as the log stores it. It is matched as a prefix only, so whatever the
// log holds after the last tab is not checked.
const char* const kNoDiffLog =
    "box\tKorSiteUpgrader\tThe Upgrader cannot find the diff utility and therefore cannot continue. \\n\\n"
    "Please ensure that the file 'diff.exe' is in the same directory as 'KorSiteUpgrader.exe'.\t";

// Every test starts from the shared home with empty tables, host version 7.0.2 and an empty UI
// log. TearDown closes the upgrader's shared connection so that an open connection never carries
// into the next test.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { home().Reset(); }
    void TearDown() override { CloseUpgradeDatabase(); }
    static UpgradeTestHome& home() { return UpgradeTestHome::Get(); }
};

// --- the comparison tool -------------------------------------------------------

enum class ToolKind { Missing, Executable, NotExecutable, Folder, UnreadableExecutable };

// Builds "<dir>/diff" in the requested form from the system's /usr/bin/diff: mode 0755 runs, 0644
// is readable but not executable, and 0111 is execute-only. A failed ASSERT here only returns from
// this helper, and the calling test goes on.
void PlaceTool(const std::string& dir, ToolKind kind) {
    const std::string tool = dir + "/diff";
    switch (kind) {
        case ToolKind::Missing: break;
        case ToolKind::Executable:
            ASSERT_TRUE(fs::CopyFileAtomic("/usr/bin/diff", tool).ok());
            ::chmod(tool.c_str(), 0755);
            break;
        case ToolKind::NotExecutable:
            ASSERT_TRUE(fs::CopyFileAtomic("/usr/bin/diff", tool).ok());
            ::chmod(tool.c_str(), 0644);
            break;
        case ToolKind::Folder: ASSERT_TRUE(fs::MakeDirs(tool).ok()); break;
        case ToolKind::UnreadableExecutable:
            ASSERT_TRUE(fs::CopyFileAtomic("/usr/bin/diff", tool).ok());
            ::chmod(tool.c_str(), 0111);
            break;
    }
}

// Startup must refuse unless the tool is a runnable file. The app folder gains a trailing '/' and
// the tool path is derived from it even when start-up is refused.
TEST_F(StartupTest, ComparisonToolMustBeThereAndRunnable) {
    struct Case {
        const char* name;
        ToolKind kind;
        bool starts;
    };
    const bool root = ::geteuid() == 0;  // root reads any file, so 0111 is still readable
    const Case cases[] = {
        {"present and executable", ToolKind::Executable, true},
        {"missing", ToolKind::Missing, false},
        {"present but not executable", ToolKind::NotExecutable, false},
        {"a folder of that name", ToolKind::Folder, false},
        {"executable but unreadable", ToolKind::UnreadableExecutable, root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting per case clears the UI log and tables left by the previous case, so the log
        // check sees only this start-up.
        home().Reset();
        home().AddJob("Shop", "7.0.2", 1, home().dir() + "/Shop.ksu");
        fs::TempDir appDir("kor-app");
        PlaceTool(appDir.path(), c.kind);
        CKorSiteUpgraderApp app;
        EXPECT_EQ(app.Startup({"/s:Shop"}, appDir.path()), c.starts);
        EXPECT_EQ(app.m_strAppDir, appDir.path() + "/");
        EXPECT_EQ(app.m_strDiffPath, appDir.path() + "/diff");
        if (c.starts) {
            EXPECT_EQ(home().UiLog(), "");
            EXPECT_TRUE(app.m_job.IsFound());
        } else {
            // A refusal shows the no-diff box before the job lookup, so no job is found and the
            // shared database is never opened.
            EXPECT_EQ(home().UiLog().rfind(kNoDiffLog, 0), 0u) << home().UiLog();
            // Refused before the database is touched.
            EXPECT_FALSE(IsUpgradeDatabaseOpen());
            EXPECT_FALSE(app.m_job.IsFound());
        }
    }
}

// Checks the build output rather than the app. The bin folder comes from KOR_BIN_DIR, or else the
// "bin" sibling of the test program's folder. The tool there must run "--version", exit 0 and name
// GNU diffutils.
TEST(StartupDiffTool, BuildPlacesGnuDiffBesideThePrograms) {
    // Test programs live in <build>/tests, the programs in <build>/bin.
    const char* binDir = std::getenv("KOR_BIN_DIR");
    const std::string bin = binDir ? binDir : path::Join(path::Parent(proc::SelfDir()), "bin");
    const std::string tool = path::Join(bin, kDiffToolName);
    ASSERT_TRUE(proc::IsExecutable(tool)) << tool;
    auto run = proc::Run(tool, {"--version"});
    ASSERT_TRUE(run.ok()) << run.error().message;
    EXPECT_EQ(run->exitCode, 0);
    EXPECT_NE(run->output.find("GNU diffutils"), std::string::npos);
}

// --- registry -------------------------------------------------------------------

TEST_F(StartupTest, RegistryStringsFallBackToTheDefault) {
    // The site name is appended as it stands, blanks included.
    const std::string key = SiteRegistryKey("My Shop");
    EXPECT_EQ(key, "Software\\Korvane\\Storlane7\\Sites\\My Shop");
    // The values below give one of each case: a string, an empty string, a DWORD, and a value
    // written only under the current user.
    auto hive = home().hive();
    ASSERT_TRUE(hive.SetString(reg::Root::LocalMachine, key, "VersionMinorUpgrade", "YES").ok());
    ASSERT_TRUE(hive.SetString(reg::Root::LocalMachine, key, "OriginalVersion", "6.5").ok());
    ASSERT_TRUE(hive.SetString(reg::Root::LocalMachine, key, "Empty", "").ok());
    ASSERT_TRUE(hive.SetDword(reg::Root::LocalMachine, key, "Number", 3).ok());
    ASSERT_TRUE(hive.SetString(reg::Root::CurrentUser, key, "UserOnly", "x").ok());

    // ReadRegistryString returns stored text only for a non-empty string value under LocalMachine.
    // A missing key or value, another type, empty text or a current-user-only value all give the
    // default.
    struct Case {
        const char* name;
        std::string key, value, expected;
    } const cases[] = {
        {"stored text", key, "VersionMinorUpgrade", "YES"},
        {"missing value", key, "Nothing", "dflt"},
        {"missing key", SiteRegistryKey("Other"), "OriginalVersion", "dflt"},
        {"not a string", key, "Number", "dflt"},
        {"empty text", key, "Empty", "dflt"},
        {"only under the current user", key, "UserOnly", "dflt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadRegistryString(c.key, c.value, "dflt"), c.expected);
    }
    // GetOriginalVersion reads the site key's OriginalVersion ("" when the key is absent), and
    // GetHostVersion reads the DisplayVersion that Reset wrote under the uninstall key.
    EXPECT_EQ(GetOriginalVersion("My Shop"), "6.5");
    EXPECT_EQ(GetOriginalVersion("Other"), "");
    EXPECT_EQ(GetHostVersion(), "7.0.2");
}

TEST_F(StartupTest, DamagedHiveGivesTheDefaultButNoJobLookup) {
    home().AddJob("Shop", "", 1, "/doc/Shop");  // would match an empty host version
    const std::string damaged = home().dir() + "/damaged.reg";
    std::ofstream(damaged) << "this is not a hive\n[[[\n";
    // The home's constructor set KOR_REGISTRY, so it is saved here and put back at the end for the
    // tests that follow.
    const std::string saved = std::getenv("KOR_REGISTRY");
    setenv("KOR_REGISTRY", damaged.c_str(), 1);
    // Plain value reads swallow the parse failure and give their defaults, while FindJob reports
    // it with the file path and the line at fault.
    EXPECT_EQ(GetHostVersion(), "");
    EXPECT_EQ(ReadRegistryString(SiteRegistryKey("Shop"), "VersionMinorUpgrade", "NO"), "NO");
    // Choosing a job on a version nobody could read would be a guess: the lookup
    // fails and says why.
    CUpgradeJob job;
    EXPECT_FALSE(job.FindJob("Shop"));
    EXPECT_NE(job.LookupError().find(damaged), std::string::npos) << job.LookupError();
    EXPECT_NE(job.LookupError().find("line 1"), std::string::npos) << job.LookupError();
    setenv("KOR_REGISTRY", saved.c_str(), 1);
}

// --- the job --------------------------------------------------------------------

struct JobRow {
    std::string site, version;
    int64_t status;
};

struct FindCase {
    const char* name;
    std::string hostVersion;  // "" = no uninstall entry
    std::vector<JobRow> rows;
    std::string site;
    int foundRow;  // index into rows, -1 = not found
};

// Each row traces FindJob's choice. Both site and version are compared exactly, and the first
// qualifying row in insertion order wins. Status 0 does not hide a job. An empty site matches any
// site of the host version. With hostVersion "" the DisplayVersion is removed and only rows with
// an empty sJobVersion match; for example, row 1 of {Shop 7.0.2, Shop ""}.
TEST_F(StartupTest, FindJobBySiteAndHostVersion) {
    const FindCase cases[] = {
        {"only row", "7.0.2", {{"Shop", "7.0.2", 1}}, "Shop", 0},
        {"other version of the same site is skipped",
         "7.0.2", {{"Shop", "7.0.1", 1}, {"Shop", "7.0.2", 4}}, "Shop", 1},
        {"matching site but no row of the host version", "7.0.2", {{"Shop", "7.0.1", 1}}, "Shop", -1},
        {"no site: first row of the host version, whatever its site",
         "7.0.2", {{"Old", "7.0.1", 1}, {"Books", "7.0.2", 1}, {"Shop", "7.0.2", 1}}, "", 1},
        {"site compared exactly", "7.0.2", {{"shop", "7.0.2", 1}, {"Shop ", "7.0.2", 1}}, "Shop", -1},
        {"version compared exactly", "7.0.2", {{"Shop", "7.0.2 ", 1}, {"Shop", "7.0.20", 1}}, "Shop", -1},
        {"first of two matching rows", "7.0.2", {{"Shop", "7.0.2", 5}, {"Shop", "7.0.2", 6}}, "Shop", 0},
        {"invalidated job is still found", "7.0.2", {{"Shop", "7.0.2", 0}}, "Shop", 0},
        {"no host version matches only rows without one",
         "", {{"Shop", "7.0.2", 1}, {"Shop", "", 2}}, "Shop", 1},
        {"empty table", "7.0.2", {}, "Shop", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        home().Reset(c.hostVersion);
        std::vector<int64_t> ids;
        // AddJob returns each row's last_insert_rowid, so ids[i] is the expected m_nUpgradeID of
        // rows[i].
        for (const auto& r : c.rows) ids.push_back(home().AddJob(r.site, r.version, r.status, "/doc/" + r.site));
        CUpgradeJob job;
        EXPECT_EQ(job.FindJob(c.site), c.foundRow >= 0);
        // A failed lookup leaves the defaults untouched: id -1, status 0, empty site.
        if (c.foundRow < 0) {
            EXPECT_EQ(job.m_nUpgradeID, -1);
            EXPECT_EQ(job.m_nStatus, 0);
            EXPECT_EQ(job.m_strSiteName, "");
            continue;
        }
        const JobRow& row = c.rows[static_cast<size_t>(c.foundRow)];
        EXPECT_EQ(job.m_nUpgradeID, ids[static_cast<size_t>(c.foundRow)]);
        EXPECT_EQ(job.m_nStatus, row.status);
        EXPECT_EQ(job.m_strSiteName, row.site);
        // FindJob does not read the document path; GetJobFileName fetches it from the row on first
        // call.
        EXPECT_EQ(job.m_strJobFileName, "") << "read only when asked for";
        EXPECT_EQ(job.GetJobFileName(), "/doc/" + row.site);
    }
}

// Dropping the table makes every row-set open throw. FindJob, GetJobFileName and SetJobStatus then
// fail quietly, and only LookupError carries the message.
TEST_F(StartupTest, DatabaseErrorMeansNoJobAndSaysWhy) {
    home().AddJob("Shop", "7.0.2", 1, "/doc/Shop");
    // A separate test connection drops the table, and the shared connection sees the change
    // because both use the same SQLite file.
    home().Open()->Execute("DROP TABLE [UpgradeJobs]");
    CUpgradeJob job;
    EXPECT_FALSE(job.FindJob("Shop"));
    EXPECT_EQ(job.m_nUpgradeID, -1);
    EXPECT_EQ(job.GetJobFileName(), "");
    EXPECT_FALSE(job.SetJobStatus(3));
    EXPECT_EQ(home().UiLog(), "") << "the caller decides what to show";
    EXPECT_NE(job.LookupError().find("UpgradeJobs"), std::string::npos) << job.LookupError();

    // A table that holds no job is no error.
    home().Reset();
    CUpgradeJob none;
    EXPECT_FALSE(none.FindJob("Shop"));
    EXPECT_EQ(none.GetJobFileName(), "");
    EXPECT_EQ(none.LookupError(), "");
}

// A found job's document is opened only when a site was given and the file exists on disk. A
// missing document or an unknown site starts a new document instead. With no site, the first job
// of the host version (Shop, added first) is chosen but not opened.
TEST_F(StartupTest, ExistingJobDocumentIsOpenedOtherwisePreparedAfresh) {
    fs::TempDir appDir("kor-app");
    PlaceTool(appDir.path(), ToolKind::Executable);
    // Only Shop's document is written; Books' path is never created.
    const std::string existing = home().dir() + "/Shop.ksu";
    std::ofstream(existing) << "document";
    const std::string missing = home().dir() + "/Books.ksu";
    home().AddJob("Shop", "7.0.2", 1, existing);
    home().AddJob("Books", "7.0.2", 1, missing);

    struct Case {
        const char* name;
        std::vector<std::string> params;
        CCommandLineInfo::ShellCommand shell;
        std::string fileName;
        std::string site;
        bool restart;
    } const cases[] = {
        {"document exists", {"/s:Shop", "/c"}, CCommandLineInfo::FileOpen, existing, "Shop", true},
        {"document missing", {"/s:Books"}, CCommandLineInfo::FileNew, "", "Books", false},
        {"unknown site", {"/s:Nowhere"}, CCommandLineInfo::FileNew, "", "", false},
        // Without a site the job is looked up, but its document is not opened.
        {"no site", {}, CCommandLineInfo::FileNew, "", "Shop", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CKorSiteUpgraderApp app;
        ASSERT_TRUE(app.Startup(c.params, appDir.path()));
        EXPECT_EQ(app.m_cmdInfo.m_nShellCommand, c.shell);
        EXPECT_EQ(app.m_cmdInfo.m_strFileName, c.fileName);
        EXPECT_EQ(app.m_job.m_strSiteName, c.site);
        EXPECT_EQ(app.m_bRestartNotice, c.restart);
    }
}

// ExitInstance must not delete KSU_Diff files in the current folder and must close the shared
// connection. A second call must then do nothing and fail nothing.
TEST_F(StartupTest, ExitLeavesTheCurrentFolderAloneAndClosesTheConnection) {
    fs::TempDir work("kor-cwd");
    // The folder to return to comes from PWD, falling back to "/" when it is unset.
    const std::string saved = std::getenv("PWD") ? std::getenv("PWD") : "/";
    ASSERT_EQ(::chdir(work.path().c_str()), 0);
    std::ofstream("KSU_Diff1.txt") << "a";
    std::ofstream("KSU_Diff2.txt") << "b";
    std::ofstream("keep.txt") << "c";
    CUpgradeJob job;
    // With empty tables FindJob finds nothing but still opens the shared connection, which gives
    // ExitInstance something to close.
    EXPECT_FALSE(job.FindJob("Shop"));
    ASSERT_TRUE(IsUpgradeDatabaseOpen());

    CKorSiteUpgraderApp app;
    app.ExitInstance(0);
    // The comparison inputs live in the program's private folder: files of those
    // names here are the user's own.
    EXPECT_TRUE(fs::Exists(work.path() + "/KSU_Diff1.txt"));
    EXPECT_TRUE(fs::Exists(work.path() + "/KSU_Diff2.txt"));
    EXPECT_TRUE(fs::Exists(work.path() + "/keep.txt"));
    EXPECT_FALSE(IsUpgradeDatabaseOpen());
    app.ExitInstance(0);  // nothing left to do: no error
    ASSERT_EQ(::chdir(saved.c_str()), 0);
}

}  // namespace
}  // namespace kor::upgrader

// Strings, paths and file helpers.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/strings.h"

using namespace kor;

TEST(Strings, CaseTrimSplitReplace) {
    EXPECT_EQ(str::ToLower("AbC\xC4"), "abc\xC4");  // bytes above ASCII are kept
    EXPECT_EQ(str::ToUpper("abc1"), "ABC1");
    EXPECT_TRUE(str::EqualsNoCase("DisplayVersion", "displayversion"));
    EXPECT_FALSE(str::EqualsNoCase("abc", "abcd"));
    EXPECT_TRUE(str::StartsWithNoCase("ODBC;DSN=x", "odbc;"));
    EXPECT_FALSE(str::StartsWithNoCase("OD", "odbc;"));
    EXPECT_EQ(str::Trim(" \t\r\n x y \n"), "x y");
    EXPECT_EQ(str::TrimLeft("  x "), "x ");
    EXPECT_EQ(str::TrimRight("  x \r\n"), "  x");
    EXPECT_EQ(str::Split("a,,b,", ','), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(str::Split("", ','), (std::vector<std::string>{""}));
    EXPECT_EQ(str::ReplaceAll("aaa", "a", "aa"), "aaaaaa");  // no re-scan of inserted text
    EXPECT_EQ(str::ReplaceAll("x", "", "y"), "x");
    EXPECT_EQ(str::Format("%s=%d", "n", 42), "n=42");
    // A 5000-byte result checks that the length measured in the first pass is used whole by the
    // second.
    EXPECT_EQ(str::Format("%s", std::string(5000, 'z').c_str()).size(), 5000u);
}

TEST(Paths, SplitAndJoin) {
    // Each case carries its own name, so a failing row is reported by name, not just by values.
    struct Case { const char* name; std::string got, want; };
    const Case cases[] = {
        {"native", path::Native("C:\\Sites\\a.htm"), "C:/Sites/a.htm"},
        {"join plain", path::Join("/a", "b"), "/a/b"},
        {"join both seps", path::Join("/a/", "/b"), "/a/b"},
        {"join root", path::Join("/", "b"), "/b"},
        {"join empty dir", path::Join("", "b"), "b"},
        {"file name", path::FileName("/a/b.txt"), "b.txt"},
        {"file name trailing sep", path::FileName("/a/"), ""},
        {"file name bare", path::FileName("b"), "b"},
        {"parent", path::Parent("/a/b.txt"), "/a"},
        {"parent root", path::Parent("/b.txt"), "/"},
        {"parent none", path::Parent("b.txt"), ""},
        {"stem", path::Stem("/a/b.tar.gz"), "b.tar"},
        {"extension", path::Extension("/a/b.tar.gz"), ".gz"},
        {"no extension", path::Extension("/a.d/b"), ""},
        {"dot file", path::Extension("/a/.profile"), ""},
        {"trailing sep", path::WithTrailingSep("/a"), "/a/"},
        {"trailing sep kept", path::WithTrailingSep("/a/"), "/a/"},
        {"trailing sep empty", path::WithTrailingSep(""), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(FileIo, AtomicWriteReplacesAndKeepsMode) {
    fs::TempDir dir;
    const std::string file = path::Join(dir.path(), "f.txt");
    // The text holds an embedded NUL (7 bytes), so the write must go by the string's length, not
    // stop at the NUL.
    ASSERT_TRUE(fs::WriteFileAtomic(file, std::string("one\0two", 7)));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // The file is replaced by a second write after the chmod; the checks below verify that the
    // 0640 set on the old file carries over to the replacement.
    ASSERT_TRUE(fs::WriteFileAtomic(file, "three"));
    EXPECT_EQ(fs::ReadFile(file).value(), "three");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A new file takes its mode from modeFrom.
    const std::string other = path::Join(dir.path(), "g.txt");
    // The third argument names the file whose permission bits a newly created file takes.
    ASSERT_TRUE(fs::WriteFileAtomic(other, "x", file));
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(FileIo, FailuresSayWhy) {
    fs::TempDir dir;
    auto missing = fs::ReadFile(path::Join(dir.path(), "none"));
    ASSERT_FALSE(missing);
    // A failure keeps errno as its code and names the path in its message, so the caller can
    // select on the code and a person can see which file was meant.
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_NE(missing.error().message.find("none"), std::string::npos);

    // The missing parent folders are not created, so this write fails, and the error names the
    // path it could not write.
    auto noDir = fs::WriteFileAtomic(path::Join(dir.path(), "no/such/file"), "x");
    ASSERT_FALSE(noDir);
    EXPECT_NE(noDir.error().message.find("no/such/file"), std::string::npos);
    EXPECT_TRUE(fs::RemoveFile(path::Join(dir.path(), "none")));  // missing is fine
}

TEST(FileIo, CopyOntoItselfChangesNothing) {
    fs::TempDir dir;
    const std::string a = path::Join(dir.path(), "a");
    ASSERT_TRUE(fs::WriteFileAtomic(a, "data"));
    // The same file is named once directly and once as "./a"; both copies must leave the data
    // intact.
    ASSERT_TRUE(fs::CopyFileAtomic(a, a));
    ASSERT_TRUE(fs::CopyFileAtomic(a, path::Join(dir.path(), "./a")));
    EXPECT_EQ(fs::ReadFile(a).value(), "data");
    ASSERT_TRUE(fs::CopyFileAtomic(a, path::Join(dir.path(), "b")));
    EXPECT_EQ(fs::ReadFile(path::Join(dir.path(), "b")).value(), "data");
}

TEST(FileIo, DirsAndTempDirCleanup) {
    // The path is copied out of the scope so that, after TempDir's destructor runs, the test can
    // check that the whole tree is gone.
    std::string kept;
    {
        fs::TempDir dir("kortest");
        kept = dir.path();
        const std::string deep = path::Join(dir.path(), "x/y/z");
        ASSERT_TRUE(fs::MakeDirs(deep));
        ASSERT_TRUE(fs::MakeDirs(deep));  // existing is fine
        EXPECT_TRUE(fs::IsDirectory(deep));
        ASSERT_TRUE(fs::WriteFileAtomic(path::Join(deep, "f"), "x"));
        // MakeDirs fails when an existing file stands where a folder is needed.
        EXPECT_FALSE(fs::MakeDirs(path::Join(deep, "f")));  // a file in the way
    }
    EXPECT_FALSE(fs::Exists(kept));
}

namespace {

// The id of a process that has ended (and been waited for).
long GonePid() {
    // The child exits at once, and waitpid reaps it, so the returned id belongs to no running
    // process; the stale-temporary tests depend on this.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Sorting makes the listing independent of directory order, so it can be compared with a fixed
    // vector.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(FileIo, WriterTemporariesOfGoneProcessesAreRemovedNothingElse) {
    fs::TempDir dir;
    const std::string gone = std::to_string(GonePid());
    const std::string self = std::to_string(::getpid());
    struct Case {
        const char* name;
        std::string file;
        bool removed;
    } const cases[] = {
        {"left by a gone writer", ".a.html.kortmp-" + gone + "-Ab12Cd", true},
        {"name with dots and dashes", ".my-page.v2.html.kortmp-" + gone + "-zzzzzz", true},
        {"writer still running", ".a.html.kortmp-" + self + "-Ab12Cd", false},
        {"another running process", ".a.html.kortmp-1-Ab12Cd", false},
        {"not hidden", "a.html.kortmp-" + gone + "-Ab12Cd", false},
        {"suffix too short", ".a.html.kortmp-" + gone + "-Ab12C", false},
        {"someone else's temporary", ".a.html.tmpAb12Cd", false},
        {"a page", "page.html", false},
    };
    for (const Case& c : cases) ASSERT_TRUE(fs::WriteFileAtomic(path::Join(dir.path(), c.file), "x"));
    const std::string folder = path::Join(dir.path(), ".d.kortmp-" + gone + "-Ab12Cd");
    ASSERT_TRUE(fs::MakeDirs(folder));

    // Two removals, matching the two cases marked removed; the folder with the same pattern shape
    // is not counted.
    EXPECT_EQ(fs::RemoveStaleWriteTemporaries(dir.path()), 2);
    for (const Case& c : cases) EXPECT_EQ(fs::Exists(path::Join(dir.path(), c.file)), !c.removed) << c.name;
    EXPECT_TRUE(fs::IsDirectory(folder)) << "only files are ever removed";
}

TEST(FileIo, WriteKilledAtEachStepLeavesOldOrNewAndARecognisableTemporary) {
    fs::TempDir dir;
    const std::string file = path::Join(dir.path(), "page.html");
    const std::string trace = path::Join(dir.path(), "trace");
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        // Each round restores the old text and clears the trace, so every step starts from the
        // same state.
        ASSERT_TRUE(fs::WriteFileAtomic(file, "old text"));
        (void)fs::RemoveFile(trace);
        const pid_t child = ::fork();
        // The environment variables make the child record each write step in the trace file and be
        // killed at the given step.
        if (child == 0) {
            ::setenv("KOR_TEST_WRITE_TRACE", trace.c_str(), 1);
            ::setenv("KOR_TEST_WRITE_KILL_AT", std::to_string(step).c_str(), 1);
            (void)fs::WriteFileAtomic(file, "the new text");
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must die by SIGKILL at the injected step, so its _exit(0) is never reached.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        static const char* const kSteps[] = {"created", "half", "synced", "renamed"};
        // Each recorded step ends with a newline, so splitting gives one more part than there are
        // steps. For example, at step 2, "created…\nhalf…\n" splits into 3 parts.
        EXPECT_EQ(str::Split(fs::ReadFile(trace).value(), '\n').size(), static_cast<size_t>(step + 1));
        EXPECT_NE(fs::ReadFile(trace).value().find(std::string(kSteps[step - 1]) + "\t" + file), std::string::npos);
        // Steps 1 to 3 happen before the rename, so the old text is still there; only at step 4
        // has the new file replaced it.
        EXPECT_EQ(fs::ReadFile(file).value(), step < 4 ? "old text" : "the new text");

        const std::vector<std::string> left = Listing(dir.path());
        const size_t temporaries = static_cast<size_t>(
            std::count_if(left.begin(), left.end(), [](const std::string& n) { return fs::WriteTemporaryOwner(n) != 0; }));
        EXPECT_EQ(temporaries, step < 4 ? 1u : 0u);
        for (const std::string& n : left) {
            if (fs::WriteTemporaryOwner(n) != 0) {
                // Any temporary left behind must carry the killed child's pid, which is what lets
                // the cleanup below treat it as stale.
                EXPECT_EQ(fs::WriteTemporaryOwner(n), child) << n;
            }
        }
        // The child is dead, so its temporary counts as stale and is removed, leaving only the
        // page and the trace.
        EXPECT_EQ(fs::RemoveStaleWriteTemporaries(dir.path()), static_cast<int>(temporaries));
        EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"page.html", "trace"}));
    }
}

TEST(FileIo, InjectedFullDiskFailsTheWriteAndKeepsTheOldFile) {
    fs::TempDir dir;
    const std::string doc = path::Join(dir.path(), "shop.ksu");
    const std::string page = path::Join(dir.path(), "page.html");
    ASSERT_TRUE(fs::WriteFileAtomic(doc, "old document"));
    ::setenv("KOR_TEST_WRITE_ENOSPC", ".ksu", 1);
    const Status failed = fs::WriteFileAtomic(doc, "new document");
    const Status written = fs::WriteFileAtomic(page, "page");
    ::unsetenv("KOR_TEST_WRITE_ENOSPC");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, ENOSPC);
    EXPECT_TRUE(written);
    EXPECT_EQ(fs::ReadFile(doc).value(), "old document");
    // The listing shows that the failed write left no temporary behind.
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"page.html", "shop.ksu"}));
}

TEST(FileIo, StaleTempFoldersOfThisUserAreRemoved) {
    fs::TempDir root("kortest-root");
    const char* before = std::getenv("TMPDIR");
    const std::string saved = before ? before : "";
    ::setenv("TMPDIR", root.path().c_str(), 1);
    const std::string gone = std::to_string(GonePid());
    std::string live;
    {
        fs::TempDir mine("kortest-cmp");
        live = path::Join(root.path(), path::FileName(mine.path()));
        for (const std::string& name :
             std::vector<std::string>{"kortest-cmp-" + gone + "-Ab12Cd", "kortest-cmp-Ab12Cd", "other-" + gone + "-Ab12Cd"})
            ASSERT_TRUE(fs::MakeDirs(path::Join(root.path(), name + "/inner")));
        // Only the folder named prefix-<gone pid>-suffix is removed. The one without a pid, the
        // one with another prefix, and this process's own live folder stay.
        EXPECT_EQ(fs::TempDir::RemoveStale("kortest-cmp"), 1);
        EXPECT_TRUE(fs::IsDirectory(live)) << "this process's own folder stays";
    }
    // By now mine's destructor has removed its own folder, so only the two folders that
    // RemoveStale skipped are left.
    EXPECT_EQ(Listing(root.path()), (std::vector<std::string>{"kortest-cmp-Ab12Cd", "other-" + gone + "-Ab12Cd"}));
    // TMPDIR is restored so that later tests see the environment they started with.
    if (saved.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", saved.c_str(), 1);
}

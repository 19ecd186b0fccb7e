// Strings, paths and file helpers.
#include <sys/stat.h>

#include <cerrno>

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
    EXPECT_EQ(str::Format("%s", std::string(5000, 'z').c_str()).size(), 5000u);
}

TEST(Paths, SplitAndJoin) {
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
    ASSERT_TRUE(fs::WriteFileAtomic(file, std::string("one\0two", 7)));
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(fs::WriteFileAtomic(file, "three"));
    EXPECT_EQ(fs::ReadFile(file).value(), "three");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A new file takes its mode from modeFrom.
    const std::string other = path::Join(dir.path(), "g.txt");
    ASSERT_TRUE(fs::WriteFileAtomic(other, "x", file));
    ASSERT_EQ(::stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(FileIo, FailuresSayWhy) {
    fs::TempDir dir;
    auto missing = fs::ReadFile(path::Join(dir.path(), "none"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    EXPECT_NE(missing.error().message.find("none"), std::string::npos);

    auto noDir = fs::WriteFileAtomic(path::Join(dir.path(), "no/such/file"), "x");
    ASSERT_FALSE(noDir);
    EXPECT_NE(noDir.error().message.find("no/such/file"), std::string::npos);
    EXPECT_TRUE(fs::RemoveFile(path::Join(dir.path(), "none")));  // missing is fine
}

TEST(FileIo, CopyOntoItselfChangesNothing) {
    fs::TempDir dir;
    const std::string a = path::Join(dir.path(), "a");
    ASSERT_TRUE(fs::WriteFileAtomic(a, "data"));
    ASSERT_TRUE(fs::CopyFileAtomic(a, a));
    ASSERT_TRUE(fs::CopyFileAtomic(a, path::Join(dir.path(), "./a")));
    EXPECT_EQ(fs::ReadFile(a).value(), "data");
    ASSERT_TRUE(fs::CopyFileAtomic(a, path::Join(dir.path(), "b")));
    EXPECT_EQ(fs::ReadFile(path::Join(dir.path(), "b")).value(), "data");
}

TEST(FileIo, DirsAndTempDirCleanup) {
    std::string kept;
    {
        fs::TempDir dir("kortest");
        kept = dir.path();
        const std::string deep = path::Join(dir.path(), "x/y/z");
        ASSERT_TRUE(fs::MakeDirs(deep));
        ASSERT_TRUE(fs::MakeDirs(deep));  // existing is fine
        EXPECT_TRUE(fs::IsDirectory(deep));
        ASSERT_TRUE(fs::WriteFileAtomic(path::Join(deep, "f"), "x"));
        EXPECT_FALSE(fs::MakeDirs(path::Join(deep, "f")));  // a file in the way
    }
    EXPECT_FALSE(fs::Exists(kept));
}

// The text hive: values and types, case rules, enumeration, damage and concurrent writers.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/registry.h"

using namespace kor;
using reg::Root;

namespace {

// A deep key path with spaces in its last part, used as a realistic uninstall key.
const char* kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvane Storlane v7";

// Members are initialised in declaration order, so the temp dir exists before the hive path is
// built inside it. The "sub" directory does not exist yet, so the first write must create it.
class HiveTest : public ::testing::Test {
protected:
    fs::TempDir m_dir;
    std::string m_path = path::Join(m_dir.path(), "sub/registry.reg");
    reg::Hive m_hive{m_path};
};

}  // namespace

TEST_F(HiveTest, ValuesKeepTheirTypes) {
    ASSERT_TRUE(m_hive.SetString(Root::LocalMachine, kUninstall, "DisplayVersion", "7.0.0"));
    // 0xdeadbeef has the top bit set, which checks that the full unsigned 32-bit range survives.
    ASSERT_TRUE(m_hive.SetDword(Root::LocalMachine, kUninstall, "Count", 0xdeadbeef));
    EXPECT_EQ(m_hive.GetString(Root::LocalMachine, kUninstall, "DisplayVersion").value(), "7.0.0");
    EXPECT_EQ(m_hive.GetDword(Root::LocalMachine, kUninstall, "Count").value(), 0xdeadbeefu);
    // A value of the other type reads as missing.
    EXPECT_EQ(m_hive.GetDword(Root::LocalMachine, kUninstall, "DisplayVersion").value(), std::nullopt);
    EXPECT_EQ(m_hive.GetString(Root::LocalMachine, kUninstall, "Count").value(), std::nullopt);
    // The Or form falls back on a type mismatch exactly as it does on a missing value.
    EXPECT_EQ(m_hive.GetStringOr(Root::LocalMachine, kUninstall, "Count", "fb"), "fb");
    // Missing values and keys, and the other root.
    EXPECT_EQ(m_hive.GetString(Root::LocalMachine, kUninstall, "None").value(), std::nullopt);
    // The roots are separate trees, so the same key under CurrentUser is empty.
    EXPECT_EQ(m_hive.GetString(Root::CurrentUser, kUninstall, "DisplayVersion").value(), std::nullopt);
    EXPECT_EQ(m_hive.GetDwordOr(Root::LocalMachine, "SOFTWARE\\Nowhere", "x", 5), 5u);
    // Overwriting changes the type.
    ASSERT_TRUE(m_hive.SetString(Root::LocalMachine, kUninstall, "Count", "now text"));
    EXPECT_EQ(m_hive.GetDword(Root::LocalMachine, kUninstall, "Count").value(), std::nullopt);
}

TEST_F(HiveTest, AwkwardTextRoundTrips) {
    // The text holds backslashes, quotes, a lone high byte, a bare newline and a CRLF, and every
    // one must survive the file's escaping.
    const std::string text = "C:\\Sites\\\"quoted\" \xE9\nsecond line\r\n";
    // The value name itself carries quotes and a trailing backslash. The empty name in the next
    // line is the key's default value.
    ASSERT_TRUE(m_hive.SetString(Root::CurrentUser, "Software\\K", "odd \"name\"\\", text));
    ASSERT_TRUE(m_hive.SetString(Root::CurrentUser, "Software\\K", "", "default"));
    EXPECT_EQ(m_hive.GetString(Root::CurrentUser, "Software\\K", "odd \"name\"\\").value(), text);
    EXPECT_EQ(m_hive.GetString(Root::CurrentUser, "Software\\K", "").value(), "default");
    const std::string stored = fs::ReadFile(m_path).value();
    // rfind at position 0 is a starts-with test for the regedit-style header.
    EXPECT_EQ(stored.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    // The default value, with its empty name, is stored as @.
    EXPECT_NE(stored.find("@=\"default\""), std::string::npos);
}

TEST_F(HiveTest, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    ASSERT_TRUE(m_hive.SetString(Root::LocalMachine, "SOFTWARE\\Korvane\\Storlane7", "Value", "a"));
    // A lower-case path reaches the existing key, and the new subkeys hang under it.
    ASSERT_TRUE(m_hive.SetString(Root::LocalMachine, "software\\korvane\\storlane7\\Sites\\Shop", "VALUE", "b"));
    ASSERT_TRUE(m_hive.SetString(Root::LocalMachine, "Software\\Korvane\\Storlane7", "VALUE", "c"));
    // The second "VALUE" write replaces "a" rather than adding a value, since names compare
    // without case.
    EXPECT_EQ(m_hive.GetString(Root::LocalMachine, "SOFTWARE\\KORVANE\\STORLANE7", "value").value(), "c");
    const auto values = m_hive.EnumValues(Root::LocalMachine, "Software\\Korvane\\Storlane7").value();
    ASSERT_EQ(values.size(), 1u);
    // The name keeps the spelling it was first written with, "Value", not the later "VALUE".
    EXPECT_EQ(values[0].name, "Value");
    const std::string stored = fs::ReadFile(m_path).value();
    // The stored header keeps the first spelling for the existing part of the path and uses the
    // new spelling only for the parts that were added.
    EXPECT_NE(stored.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvane\\Storlane7\\Sites\\Shop]"), std::string::npos);
}

TEST_F(HiveTest, KeysEnumerateAndDeleteWithTheirSubKeys) {
    ASSERT_TRUE(m_hive.SetString(Root::LocalMachine, "SOFTWARE\\K\\Sites\\Alpha", "v", "1"));
    ASSERT_TRUE(m_hive.SetString(Root::LocalMachine, "SOFTWARE\\K\\Sites\\Beta\\Deep", "v", "2"));
    ASSERT_TRUE(m_hive.CreateKey(Root::LocalMachine, "SOFTWARE\\K\\Sites\\Gamma"));
    ASSERT_TRUE(m_hive.SetDword(Root::LocalMachine, "SOFTWARE\\K\\Sites\\Alpha", "n", 3));
    EXPECT_EQ(m_hive.EnumSubKeys(Root::LocalMachine, "SOFTWARE\\K\\Sites").value(),
              (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    const auto values = m_hive.EnumValues(Root::LocalMachine, "SOFTWARE\\K\\Sites\\Alpha").value();
    ASSERT_EQ(values.size(), 2u);
    // Values here enumerate in the order they were set, so "n", set after "v", comes second.
    EXPECT_EQ(values[1].name, "n");
    EXPECT_EQ(values[1].type, reg::ValueType::Dword);
    EXPECT_TRUE(m_hive.KeyExists(Root::LocalMachine, "SOFTWARE\\K\\Sites\\Gamma").value());

    // "V" matches the stored "v" without regard to case.
    ASSERT_TRUE(m_hive.DeleteValue(Root::LocalMachine, "SOFTWARE\\K\\Sites\\Alpha", "V"));
    EXPECT_EQ(m_hive.EnumValues(Root::LocalMachine, "SOFTWARE\\K\\Sites\\Alpha").value().size(), 1u);
    ASSERT_TRUE(m_hive.DeleteKey(Root::LocalMachine, "SOFTWARE\\K\\Sites\\beta"));
    // Deleting a key removes all its subkeys too.
    EXPECT_FALSE(m_hive.KeyExists(Root::LocalMachine, "SOFTWARE\\K\\Sites\\Beta\\Deep").value());
    // Deleting a key or value that is absent succeeds. An empty key path is refused, though.
    EXPECT_TRUE(m_hive.DeleteKey(Root::LocalMachine, "SOFTWARE\\K\\Missing"));
    EXPECT_TRUE(m_hive.DeleteValue(Root::LocalMachine, "SOFTWARE\\K\\Missing", "x"));
    EXPECT_FALSE(m_hive.DeleteKey(Root::LocalMachine, ""));
}

TEST_F(HiveTest, ClassesRootIsAViewOfMachineClasses) {
    ASSERT_TRUE(m_hive.SetString(Root::ClassesRoot, "Kor.Control\\CLSID", "", "{1234}"));
    // ClassesRoot keys are stored under SOFTWARE\Classes of LocalMachine, so a write through one
    // root reads back through the other.
    EXPECT_EQ(m_hive.GetString(Root::LocalMachine, "SOFTWARE\\Classes\\Kor.Control\\CLSID", "").value(), "{1234}");
}

TEST(RegistryPaths, ParseKeyPathAndDefaultHive) {
    // The trailing backslash is dropped, and root names are accepted both abbreviated and in full,
    // in any case.
    auto p = reg::ParseKeyPath("HKLM\\SOFTWARE\\Korvane\\");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->first, Root::LocalMachine);
    EXPECT_EQ(p->second, "SOFTWARE\\Korvane");
    EXPECT_EQ(reg::ParseKeyPath("hkey_current_user\\X")->first, Root::CurrentUser);
    EXPECT_EQ(reg::ParseKeyPath("HKCR")->first, Root::ClassesRoot);
    EXPECT_FALSE(reg::ParseKeyPath("HKXX\\SOFTWARE"));

    ::setenv("KOR_REGISTRY", "/some/where.reg", 1);
    // KOR_REGISTRY takes precedence. Without it, the hive goes to korvane/registry.reg under
    // XDG_DATA_HOME.
    EXPECT_EQ(reg::DefaultHivePath(), "/some/where.reg");
    ::unsetenv("KOR_REGISTRY");
    ::setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(reg::DefaultHivePath(), "/xdg/korvane/registry.reg");
    ::unsetenv("XDG_DATA_HOME");
}

TEST_F(HiveTest, DamagedHiveIsAnErrorAndIsNeverOverwritten) {
    // Each case holds a damaged file and the line number its error message must name.
    struct Case { const char* name; const char* text; const char* line; };
    const Case cases[] = {
        {"no header", "[HKEY_LOCAL_MACHINE\\X]\n", "line 1"},
        {"value before key", "Windows Registry Editor Version 5.00\n\"a\"=\"b\"\n", "line 2"},
        {"bad dword", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=dword:xyz\n", "line 3"},
        {"unterminated", "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"b\n", "line 4"},
        {"binary type", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=hex:00\n", "line 3"},
        {"bad root", "Windows Registry Editor Version 5.00\n[HKEY_NOWHERE\\X]\n", "line 2"},
        {"garbage", "Windows Registry Editor Version 5.00\n\x01\x02garbage\n", "line 2"},
    };
    // The file is written directly, so the hive's parent directory has to exist first.
    ASSERT_TRUE(fs::MakeDirs(path::Parent(m_path)));
    for (const Case& c : cases) {
        ASSERT_TRUE(fs::WriteFileAtomic(m_path, c.text));
        auto read = m_hive.GetString(Root::LocalMachine, "X", "a");
        ASSERT_FALSE(read) << c.name;
        EXPECT_NE(read.error().message.find(m_path), std::string::npos) << c.name;
        EXPECT_NE(read.error().message.find(c.line), std::string::npos) << c.name << ": " << read.error().message;
        // A write to a damaged hive is refused and leaves the file exactly as it was, checked byte
        // for byte on the next line.
        EXPECT_FALSE(m_hive.SetString(Root::LocalMachine, "X", "b", "c")) << c.name;
        EXPECT_EQ(fs::ReadFile(m_path).value(), c.text) << c.name;
        // The Or form turns the read error into the fallback value.
        EXPECT_EQ(m_hive.GetStringOr(Root::LocalMachine, "X", "a", "fb"), "fb") << c.name;
    }
}

TEST_F(HiveTest, HandWrittenHiveWithCrLfAndCommentsReads) {
    ASSERT_TRUE(fs::MakeDirs(path::Parent(m_path)));
    // A UTF-8 byte-order mark, CRLF endings, blank lines and ";" comments are all accepted.
    // dword:0000002A is hex, so it reads back as 42.
    ASSERT_TRUE(fs::WriteFileAtomic(m_path,
        "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n; a comment\r\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\r\n\"Name\"=\"v\"\r\n\"N\"=dword:0000002A\r\n"));
    EXPECT_EQ(m_hive.GetString(Root::LocalMachine, "SOFTWARE\\K", "name").value(), "v");
    EXPECT_EQ(m_hive.GetDword(Root::LocalMachine, "SOFTWARE\\K", "n").value(), 42u);
}

TEST_F(HiveTest, TwoProcessesWritingAtOnceLoseNothing) {
    // Three forked writers each set 60 distinct names in one key. Any lost read-modify-write would
    // leave fewer than 180 values.
    constexpr int kWriters = 3, kEach = 60;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child opens its own Hive on the shared path, so only the file itself
            // coordinates the writers.
            reg::Hive hive(m_path);
            for (int i = 0; i < kEach; ++i) {
                if (!hive.SetDword(Root::LocalMachine, "SOFTWARE\\Race", "w" + std::to_string(w) + "_" + std::to_string(i),
                                   static_cast<uint32_t>(i)))
                    ::_exit(1);
            }
            ::_exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(m_hive.EnumValues(Root::LocalMachine, "SOFTWARE\\Race").value().size(),
              static_cast<size_t>(kWriters * kEach));
}

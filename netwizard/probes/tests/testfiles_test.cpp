// Test files: reading (line ends, the Original folder), the version check with its
// message, the per-run cache, and the host's own catalogue.
#include <gtest/gtest.h>
#include <unistd.h>

#include "netwizard/net/tests/testsupport.h"
#include "netwizard/probes/testcatalogue.h"
#include "netwizard/probes/testfiles.h"
#include "netwizard/probes/tests/probesupport.h"
#include "platform/process.h"

namespace kor::netwizard {
namespace {

using testing::DataFolder;

// Each case gets a fresh sandbox and data folder, so one case's log and probe.pl can never leak
// into the next.
TEST(TestFilesTest, VersionCheckTable) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        const char* message;  // "" when none is shown
    };
    // In the last case "ScriptVersion:1" lacks the blank after the colon, so the tag is not
    // recognised and the version reads as 0, exactly like the file with no tag; the second case
    // shows that a run of blanks before the number is accepted.
    const Case cases[] = {
        {"version 1", "#!x\n# ScriptVersion: 1\n", true, ""},
        {"blanks before the number", "ScriptVersion:    1 (of this file)", true, ""},
        {"no version line", "#!x\nprint 1;\n", false, "The wizard expected probe.pl to be version 1, but the script is version 0.  "},
        {"version 2", "# ScriptVersion: 2\n", false, "The wizard expected probe.pl to be version 1, but the script is version 2.  "},
        {"the tag needs its blank", "# ScriptVersion:1\n", false, "but the script is version 0."},
    };
    for (const Case& c : cases) {
        netwizard::testing::Sandbox box;
        DataFolder data;
        data.Put("probe.pl", c.text);
        EXPECT_EQ(CheckTestFile(false, "probe.pl", TestFileMode::Text, 1), c.ok) << c.name;
        const std::string log = box.LogText();
        // An empty expected message means the check must log nothing at all, not merely no error.
        if (*c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
        } else {
            EXPECT_EQ(log, "") << c.name;
        }
    }
}

TEST(TestFilesTest, CheckedOncePerRun) {
    netwizard::testing::Sandbox box;
    DataFolder data;
    const std::string file = data.Put("probe.pl", "# ScriptVersion: 1\n");
    ASSERT_TRUE(CheckTestFile(true, "probe.pl", TestFileMode::Text, 1));
    // The file is deleted after one successful check, so any later success can only come from the
    // per-run cache.
    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_TRUE(CheckTestFile(true, "probe.pl", TestFileMode::Text, 1)) << "the disk is read once per run";
    // "Probe.pl" differs from the cached name only in case and still fails, so the cache matches
    // names exactly.
    EXPECT_FALSE(CheckTestFile(true, "Probe.pl", TestFileMode::Text, 1)) << "names match exactly";
    // Starting a new run with the data folder drops the cached result; the next check reads the
    // disk, finds the file gone and logs the missing-file message with the full path.
    TestFileCache::StartWizardRun(data.path());
    EXPECT_FALSE(CheckTestFile(false, "probe.pl", TestFileMode::Text, 1)) << "a new run checks again";
    EXPECT_NE(box.LogText().find("Unable to locate the test file " + data.path() + "/probe.pl."), std::string::npos)
        << box.LogText();
}

TEST(TestFilesTest, ReadsTextWithLfOnlyAndTheOriginalFolder) {
    netwizard::testing::Sandbox box;
    DataFolder data;
    // The module is written with CRLF line ends so the two read modes can be told apart.
    data.Put(kSmtpAuthModule, "package X;\r\n1;\r\n");
    std::string text;
    ASSERT_TRUE(ReadTestFile(false, kSmtpAuthModule, text, TestFileMode::Text));
    // Text mode turns each CRLF into LF, while Binary mode on the same bytes keeps them untouched.
    EXPECT_EQ(text, "package X;\n1;\n");
    // The backslash form ".\Original\..." reads the bytes written under kSmtpAuthModule, and
    // TestFilePath puts kDigestModule under Original, so both spellings resolve into that
    // subfolder of the data folder.
    ASSERT_TRUE(ReadTestFile(false, ".\\Original\\KorvaneSMTPAuth.pm", text, TestFileMode::Binary));
    EXPECT_EQ(text, "package X;\r\n1;\r\n");
    EXPECT_EQ(TestFilePath(kDigestModule), data.path() + "/Original/DigestPerlMD5.pm");
}

TEST(TestFilesTest, UnreadableFileGivesBothMessages) {
    netwizard::testing::Sandbox box;
    DataFolder data;
    const std::string dir = TestFilePath("folder.pl");
    // A directory at a test file's path stands for a file that exists but cannot be opened.
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    std::string text = "kept";
    EXPECT_FALSE(ReadTestFile(false, "folder.pl", text, TestFileMode::Text));
    // A failed read leaves the caller's string as it was.
    EXPECT_EQ(text, "kept");
    const std::string log = box.LogText();
    // A single failure logs both the access message and the general opening message.
    EXPECT_NE(log.find("Access to " + dir + " was denied."), std::string::npos) << log;
    EXPECT_NE(log.find("Error opening test file " + dir + ".  This could indicate"), std::string::npos) << log;
    // A file that is missing also fails when the first argument is true.
    EXPECT_FALSE(ReadTestFile(true, "missing.pl", text, TestFileMode::Text));
}

// The host's data folder holds every file of the catalogue, each in good order.
TEST(TestFilesTest, HostCatalogueIsComplete) {
    netwizard::testing::Sandbox box;
    // The run is started on the host's real data folder, so this checks what ships with the host,
    // not a test fixture.
    TestFileCache::StartWizardRun(testing::HostDataDirectory());
    for (const char* script : {kBasicCgiTestScript, kSimpleScript, kPerlVersionScript, kPostScript, kPerlPackageScript,
                               kGetsScript, kHttpTestScript, kSearchScript, kCgiPathScript, kStorlaneSearchScript,
                               kDirectoryScript, kMailTestScript})
        EXPECT_TRUE(CheckTestFile(false, script, TestFileMode::Text, kTestScriptVersion)) << script;
    // The binary files are checked in Binary mode with expected version 0, unlike the scripts,
    // which must match kTestScriptVersion.
    for (const char* file : {kSmtpAuthModule, kDigestModule, kAppletClassFile, kAppletZipFile, kAppletCabFile})
        EXPECT_TRUE(CheckTestFile(false, file, TestFileMode::Binary, 0)) << file;
    // An empty log proves that no file in the catalogue produced even a warning.
    EXPECT_EQ(box.LogText(), "");
}

// storlane-host hands the wizard its own data folder unless told otherwise.
TEST(TestFilesTest, HostPassesItsDataFolder) {
    fs::TempDir home("kor-host");
    const std::string host = path::Join(std::getenv("KOR_BIN_DIR"), "storlane-host");
    auto run = proc::Run(host, {"--home", home.path(), "wizard", "--init", "--dump"});
    ASSERT_TRUE(run);
    ASSERT_EQ(run->exitCode, 0) << run->output;
    const std::string tag = "\nDataDirectory=";
    const size_t at = run->output.find(tag);
    ASSERT_NE(at, std::string::npos) << run->output;
    // The value runs from just after the tag up to the next newline: with the tag at 10 and 15
    // characters long, and the newline at 40, the substring starts at 25 and is 40 - 10 - 15 = 15
    // characters long.
    const std::string dir = run->output.substr(at + tag.size(), run->output.find('\n', at + 1) - at - tag.size());
    // The reported folder must really hold a script and a module under Original, not just be
    // named.
    EXPECT_TRUE(fs::Exists(path::Join(dir, kSimpleScript))) << dir;
    EXPECT_TRUE(fs::Exists(path::Join(dir, "Original/KorvaneSMTPAuth.pm"))) << dir;

    // An explicit --set value replaces the host's own folder, and the dump shows exactly that
    // value on a line of its own.
    auto chosen = proc::Run(host, {"--home", home.path(), "wizard", "--set", "DataDirectory=/opt/x", "--dump"});
    ASSERT_TRUE(chosen);
    EXPECT_NE(chosen->output.find("\nDataDirectory=/opt/x\n"), std::string::npos) << chosen->output;
}

}  // namespace
}  // namespace kor::netwizard

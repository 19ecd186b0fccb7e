// The probes against the rig's shared host: the host's test files uploaded by FTP
// into public_html/cgi-bin, made executable, run by lighttpd through the real perl
// and judged; a stand-in script for every failure form; the mail test delivering
// to the rig's SMTP server; cancel, chmod refusal and a silent server. Every test
// ends with an empty cgi-bin.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <regex>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/tests/testsupport.h"
#include "netwizard/probes/basiccgitest.h"
#include "netwizard/probes/catalogtests.h"
#include "netwizard/probes/directorylister.h"
#include "netwizard/probes/mailtest.h"
#include "netwizard/probes/pagevariables.h"
#include "netwizard/probes/perltests.h"
#include "netwizard/probes/probetext.h"
#include "netwizard/probes/scriptrequest.h"
#include "netwizard/probes/scriptupload.h"
#include "netwizard/probes/testcatalogue.h"
#include "netwizard/probes/tests/probesupport.h"
#include "tests/rig/rigfixture.h"

namespace kor::netwizard {
namespace {

using testing::FilesIn;
using testing::ReadText;

// The shop's account on the rig's shared host, its FTP and HTTP connections open.
template <class Servers>
class ShopRigTest : public testrig::RigTest<Servers> {
protected:
    using testrig::RigTest<Servers>::rig;
    using testrig::RigTest<Servers>::rigStarted;

    void SetUp() override {
        // The base SetUp runs first so that rig() has ports and credentials. StartWizardRun then
        // points test files at the host data directory and empties the cache.
        testrig::RigTest<Servers>::SetUp();
        TestFileCache::StartWizardRun(testing::HostDataDirectory());
        const std::string web = "http://127.0.0.1:" + std::to_string(rig().Port("HTTP"));
        NetworkSettings& r = m_record;
        // The FTP cgi-bin path is relative to the login directory "/", and the absolute paths are
        // the same folders from the root. "../kcatalog/" leads from cgi-bin to the catalog folder
        // beside it under public_html.
        r.m_strFtpServerAddress = "127.0.0.1:" + std::to_string(rig().Port("FTP"));
        r.m_strFtpUserName = rig().Get("SITE_USER");
        r.m_strFtpPassword = rig().Get("SITE_PASSWORD");
        r.m_strFtpLoginDirectory = "/";
        r.m_strFtpPathToCgiBin = "public_html/cgi-bin/";
        r.m_strFtpAbsolutePathToCgiBin = "/public_html/cgi-bin/";
        r.m_strFtpAbsolutePathToWebRoot = "/public_html/";
        r.m_bPassiveFtp = true;
        r.m_strWebSiteUrl = web + "/";
        r.m_strCgiBinUrl = web + "/cgi-bin/";
        r.m_strCatalogUrl = web + "/kcatalog/";
        r.m_strPerlPath = "/usr/bin/perl";
        r.m_strCgiExtension = ".pl";
        r.m_strCgiPathFromCgiBinToCatalog = "../kcatalog/";
        Connect();
    }
    void TearDown() override {
        // Connections are closed first. When the rig did not start there is no folder to inspect,
        // so the empty-cgi-bin check is skipped.
        CloseConnection(m_ftpSession, m_ftp);
        CloseConnection(m_httpSession, m_http);
        if (rigStarted()) {
            EXPECT_EQ(FilesIn(CgiBin()), std::vector<std::string>{}) << "left on the server";
        }
    }
    void Connect() {
        ASSERT_TRUE(OpenFtpConnection(true, m_ftpSession, m_ftp, m_record, nullptr, true));
        ASSERT_TRUE(OpenHttpConnection(true, m_httpSession, m_http, m_record, nullptr, m_record.m_strCgiBinUrl, "%s"));
    }
    ProbeContext Context(bool quiet = false, ui::ProgressWindow* progress = nullptr) {
        return ProbeContext{quiet, *m_http, m_record, progress};
    }
    // The rig's web folder on local disk, which is read directly to see what each upload left
    // behind.
    std::string CgiBin() const { return rig().www() + "/cgi-bin"; }

    // Uploads a host test file; the result is whether it arrived without an exception.
    std::string Upload(const std::string& localName, ScriptVariables variables, const std::string& serverName = {}) {
        // Without a serverName, the name comes from ServerScriptName and the record's extension.
        // The name actually used is returned so the caller can request and delete it.
        const std::string name = serverName.empty() ? ServerScriptName(m_record, localName) : serverName;
        UploadTestScript(false, localName, name, *m_ftp, variables, nullptr, m_record);
        return name;
    }
    void Delete(const std::string& serverName) { EXPECT_TRUE(DeleteTestScript(*m_ftp, serverName)) << serverName; }

    // Uploads tests/rig/probefault.pl under the stand-in's server name, answering
    // with status (CGI "Status:" text, "" for 200), body ("|" for LF) after sleep.
    std::string UploadFault(const std::string& standIn, const std::string& status, const std::string& body,
                            int sleep = 0) {
        testing::DataFolder data;
        // The fault script is put in a temporary data folder under the name of the script it
        // replaces, so the upload reads it instead of the host file. "|" in the body is what the
        // script turns into a line feed.
        data.Put(standIn, ReadText(testing::SourceDirectory() + "/tests/rig/probefault.pl"));
        ScriptVariables v;
        v.Set("PERLPATH", "/usr/bin/perl");
        v.Set("STATUS", status);
        v.Set("BODY", body);
        v.Set("SLEEP", std::to_string(sleep));
        const std::string name = ServerScriptName(m_record, standIn);
        UploadTestScript(false, standIn, name, *m_ftp, v, nullptr, m_record);
        // Afterwards, reads point at the host data directory again with an empty cache, so any
        // name used here is checked afresh from there.
        TestFileCache::StartWizardRun(testing::HostDataDirectory());
        return name;
    }

    NetworkSettings m_record;
    SessionPtr m_ftpSession, m_httpSession;
    FtpConnectionPtr m_ftp;
    HttpConnectionPtr m_http;
};

// kServers lists which rig servers a fixture needs: the mail fixture adds SMTP, and the proxy
// fixture adds a proxy.
struct WebServers { static constexpr const char* kServers = "ftp,http"; };
struct MailServers { static constexpr const char* kServers = "ftp,http,smtp"; };
struct ProxyServers { static constexpr const char* kServers = "ftp,http,proxy"; };
class ProbesRigTest : public ShopRigTest<WebServers> {};
class ProxyRigTest : public ShopRigTest<ProxyServers> {};

TEST_F(ProbesRigTest, PerlPageScriptsPassOnTheRig) {
    netwizard::testing::Sandbox box;
    m_record.m_bCustomerAccounts = true;
    // MD5 state 0 and NPH state 7 are set beforehand, so seeing 1 in both afterwards shows the
    // probes wrote them.
    m_record.m_nMD5InstalledState = 0;
    m_record.m_nNonParsedHeadersState = 7;
    using Probe = std::function<bool(const ProbeContext&, const std::string&)>;
    bool rejected = false;
    // Probes with other signatures are wrapped. The location test also reports whether the
    // extension was rejected. The long GET test returns nothing, so its lambda always gives true.
    const std::pair<const char*, Probe> tests[] = {
        {kSimpleScript, [&](auto& c, auto& s) { return TestPerlLocation(c, s, rejected); }},
        {kPerlVersionScript, TestPerlVersion},
        {kPostScript, TestPost},
        {kPerlPackageScript, TestPerlPackages},
        {kGetsScript, [](auto& c, auto& s) { TestLongGet(c, s); return true; }},
        {kHttpTestScript, TestOutboundHttp},
    };
    for (const auto& [script, test] : tests) {
        const std::string name = Upload(script, PerlTestVariables(m_record));
        struct stat st {};
        ASSERT_EQ(::stat((CgiBin() + "/" + name).c_str(), &st), 0) << script;
        // The mask keeps only the permission bits, so the check is that the upload set mode 0755.
        EXPECT_EQ(st.st_mode & 0777, 0755u) << script;
        EXPECT_TRUE(test(Context(), name)) << script << ": " << box.LogText();
        // Each script is deleted before the next is uploaded, so cgi-bin ends empty for TearDown.
        Delete(name);
    }
    EXPECT_FALSE(rejected);
    EXPECT_EQ(m_record.m_nMD5InstalledState, 1);
    EXPECT_EQ(m_record.m_nNonParsedHeadersState, 1);
    EXPECT_EQ(box.LogText(), "") << "no message, no truncation warning: the whole query arrived";
}

TEST_F(ProbesRigTest, BasicCgiTestUnderItsOwnName) {
    netwizard::testing::Sandbox box;
    for (const char* perl : {"/usr/bin/perl", "/no/perl/here"}) {
        // The basic test is uploaded under its own file name, not the extension-based one, and a
        // second time with a perl path that does not exist.
        Upload(kBasicCgiTestScript, BasicCgiTestVariables(perl), kBasicCgiTestScript);
        ScriptAnswer a = RequestTestScript(Context(), kBasicCgiTestScript);
        ASSERT_TRUE(a.arrived);
        // A script the server found but could not run (500) proves the address too.
        EXPECT_EQ(a.status, std::string(perl) == "/usr/bin/perl" ? 200 : 500) << perl;
        EXPECT_EQ(JudgeBasicCgiTest(false, a.status, a.statusText, a.body), BasicCgiVerdict::Passed) << perl;
        Delete(kBasicCgiTestScript);
    }
    EXPECT_EQ(box.LogText(), "");
}

TEST_F(ProbesRigTest, UploadPutsOneLfPerLineOnTheServer) {
    netwizard::testing::Sandbox box;
    testing::DataFolder data;
    // The file is written with CR LF lines. The upload reads it in text mode and fills PERLPATH,
    // so the server copy has LF only and the real perl path on its first line.
    data.Put("crlf.pl", "#!NETQUOTEVAR:PERLPATH\r\n# ScriptVersion: 1\r\nprint \"Content-Type: text/plain\\n\\nok\\n\";\r\n");
    ScriptVariables v = BasicCgiTestVariables("/usr/bin/perl");
    UploadTestScript(false, "crlf.pl", "crlf.pl", *m_ftp, v, nullptr, m_record);
    EXPECT_EQ(ReadText(CgiBin() + "/crlf.pl"),
              "#!/usr/bin/perl\n# ScriptVersion: 1\nprint \"Content-Type: text/plain\\n\\nok\\n\";\n");
    ScriptAnswer a = RequestTestScript(Context(), "crlf.pl");
    EXPECT_EQ(a.body, "ok\n") << "the #! line ends without a CR, so the kernel finds perl";
    Delete("crlf.pl");
}

TEST_F(ProbesRigTest, ShellSearchFindsPerlWhereTheServerRunsIt) {
    netwizard::testing::Sandbox box;
    // With ".cgi" the server runs the shell search, and its list includes /usr/bin/perl.
    m_record.m_strCgiExtension = ".cgi";
    std::string name = Upload(kSearchScript, PerlTestVariables(m_record));
    const auto found = SearchPerlLocations(Context(), name);
    EXPECT_NE(std::find(found.begin(), found.end(), "/usr/bin/perl"), found.end()) << ::testing::PrintToString(found);
    Delete(name);
    // ".sh" is not run here: the server hands out the file, which yields no paths.
    m_record.m_strCgiExtension = ".sh";
    name = Upload(kSearchScript, PerlTestVariables(m_record));
    EXPECT_EQ(SearchPerlLocations(Context(), name), std::vector<std::string>{});
    Delete(name);
    EXPECT_EQ(box.LogText(), "");
}

// Two failures of the simple script are kept apart. An extension the server does not run sets
// rejected and blames the extension. A missing perl leaves rejected false and blames the path.
TEST_F(ProbesRigTest, WrongExtensionAndWrongPerlPath) {
    netwizard::testing::Sandbox box;
    m_record.m_strCgiExtension = ".perl";  // served as a file, not run
    std::string name = Upload(kSimpleScript, PerlTestVariables(m_record));
    bool rejected = false;
    EXPECT_FALSE(TestPerlLocation(Context(), name, rejected));
    EXPECT_TRUE(rejected);
    EXPECT_NE(box.LogText().find("The Perl script extension is incorrect."), std::string::npos) << box.LogText();
    Delete(name);

    m_record.m_strCgiExtension = ".pl";
    m_record.m_strPerlPath = "/usr/local/no-perl/bin/perl";
    name = Upload(kSimpleScript, PerlTestVariables(m_record));
    rejected = false;
    EXPECT_FALSE(TestPerlLocation(Context(), name, rejected));
    EXPECT_FALSE(rejected);
    EXPECT_NE(box.LogText().find("The Perl path appears to be incorrect.  Check the path and try again."),
              std::string::npos)
        << box.LogText();
    Delete(name);
}

TEST_F(ProbesRigTest, CatalogPathSampleAndDeleteOnTheRig) {
    netwizard::testing::Sandbox box;
    // OS kind 0 and execution-directory state false are set beforehand, so the values seen after
    // TestCgiPath are the probe's own writes.
    m_record.m_nServerOsKind = 0;
    m_record.m_bScriptExecutionDirectoryState = false;
    const std::string name = Upload(kCgiPathScript, CatalogPathVariables(m_record));
    // flags starts with non-default values, so the checks below show TestCgiPath set both fields.
    CatalogPathFlags flags{true, false};
    EXPECT_TRUE(TestCgiPath(Context(), name, *m_ftp, flags)) << box.LogText();
    EXPECT_FALSE(flags.permissionProblem);
    EXPECT_TRUE(flags.directoryReached);
    EXPECT_EQ(m_record.m_nServerOsKind, kServerOsOther);
    EXPECT_TRUE(m_record.m_bScriptExecutionDirectoryState);
    // The path probe leaves the sample page in the catalog folder for TestSampleFile, and it
    // removes the folder its FTP probe made.
    EXPECT_TRUE(fs::Exists(rig().www() + "/kcatalog/" + kCgiTestSamplePage));
    EXPECT_FALSE(fs::Exists(rig().www() + "/" + kFtpProbeDirectory)) << "the FTP probe's folder is removed";

    EXPECT_TRUE(TestSampleFile(Context(), flags));
    EXPECT_TRUE(flags.directoryReached);
    EXPECT_TRUE(TestSampleDelete(Context(), name, flags));
    EXPECT_FALSE(fs::Exists(rig().www() + "/kcatalog/" + kCgiTestSamplePage));
    // Now the sample page is gone, so the page's fetch fails with its message.
    EXPECT_FALSE(TestSampleFile(Context(), flags));
    EXPECT_FALSE(flags.directoryReached);
    EXPECT_NE(box.LogText().find("but the wizard is unable to locate the file.  The catalog web directory is the "
                                 "directory called \"kcatalog\""),
              std::string::npos);
    Delete(name);
}

TEST_F(ProbesRigTest, CatalogPathThatLeadsNowhere) {
    netwizard::testing::Sandbox box;
    // A relative path to a folder that does not exist makes the path probe fail, with
    // permissionProblem set and directoryReached clear.
    m_record.m_strCgiPathFromCgiBinToCatalog = "../no-such-catalog/";
    std::string name = Upload(kCgiPathScript, CatalogPathVariables(m_record));
    CatalogPathFlags flags;
    EXPECT_FALSE(TestCgiPath(Context(), name, *m_ftp, flags));
    EXPECT_TRUE(flags.permissionProblem);
    EXPECT_FALSE(flags.directoryReached);
    EXPECT_NE(box.LogText().find("The CGI script can not navigate from the cgi-bin directory to the web root "
                                 "directory.  Check the path."),
              std::string::npos)
        << box.LogText();
    Delete(name);

    // The search script finds the real catalog directory from the wrong candidate.
    name = Upload(kStorlaneSearchScript, CatalogPathVariables(m_record));
    // The search script, given the same wrong settings, still finds the real folder
    // "../kcatalog/".
    EXPECT_EQ(SearchCatalogDirectory(Context(), name), std::optional<std::string>("../kcatalog/"));
    Delete(name);
}

TEST_F(ProbesRigTest, DirectoryTreeUnderARandomName) {
    netwizard::testing::Sandbox box;
    const std::string name = UniqueServerScriptName(m_record, kDirectoryScript);
    // A unique name is the script's base name plus 16 hex digits, different on each call.
    EXPECT_TRUE(std::regex_match(name, std::regex("KorvaneDirectory_[0-9a-f]{16}\\.pl"))) << name;
    EXPECT_NE(name, UniqueServerScriptName(m_record, kDirectoryScript));
    Upload(kDirectoryScript, DirectoryTreeVariables(m_record), name);

    std::string start;
    // With the execution-directory state false, the start is the folder the script runs in
    // (cgi-bin). With it true, the start is the web root with a trailing slash.
    m_record.m_bScriptExecutionDirectoryState = false;
    ASSERT_TRUE(GetStartDirectory(*m_http, m_record, name, start)) << box.LogText();
    EXPECT_EQ(start, rig().www() + "/cgi-bin");
    m_record.m_bScriptExecutionDirectoryState = true;
    ASSERT_TRUE(GetStartDirectory(*m_http, m_record, name, start));
    EXPECT_EQ(start, rig().www() + "/");

    ::mkdir((rig().www() + "/a folder").c_str(), 0755);
    std::vector<std::string> names;
    ASSERT_TRUE(ListDirectory(*m_http, m_record, name, start, names));
    EXPECT_EQ(names, (std::vector<std::string>{"a folder", "cgi-bin", "kcatalog"})) << "folders only, no index.html";
    ::rmdir((rig().www() + "/a folder").c_str());
    Delete(name);
}

class MailRigTest : public ShopRigTest<MailServers> {
protected:
    void SetUp() override {
        ShopRigTest<MailServers>::SetUp();
        m_record.m_strSmtpServerAddress = "127.0.0.1:" + std::to_string(rig().Port("SMTP"));
        m_record.m_nVendorMailFlag = 1;
        m_record.m_strEmailAddress = "shop@example.com";
        m_record.m_nSmtpAuthRequired = 1;
        m_record.m_strSmtpUserName = rig().Get("SMTP_USER");
        m_record.m_strSmtpPassword = rig().Get("SMTP_PASSWORD");
        // Custom prompt 1916 becomes the subject of the message, as the delivery test checks. It
        // holds quotes, sigils and a backslash, so it tests the escaping.
        m_record.m_mapCustomPrompts[1916] = "Storlane's \"test\" $mail @once; \\o/";
    }
    // Uploads the script and both modules as the mail page does, runs the test and
    // deletes the three files again.
    bool RunMailTest() {
        // Fresh module names are used for each run, so the uploaded modules cannot replace files
        // of the fixed names already in cgi-bin.
        const MailModuleNames modules = NewMailModuleNames();
        // One variable set serves the script and both modules, and it carries the module names the
        // script loads.
        ScriptVariables v = MailTestVariables(m_record, modules);
        const std::string script = Upload(kMailTestScript, v);
        Upload(kSmtpAuthModule, v, modules.smtpAuthFile());
        Upload(kDigestModule, v, modules.digestFile());
        const bool ok = TestMailServer(Context(), script);
        // All three files are deleted whether or not the test passed, so cgi-bin ends empty.
        for (const std::string& f : {script, modules.smtpAuthFile(), modules.digestFile()}) Delete(f);
        return ok;
    }
    size_t Delivered() const {
        size_t n = 0;
        // Counts the mail server's ".json" records. The delivery test expects one new record per
        // message, numbered from 1, and reads it as n.json and n.eml. The size test leaves out a
        // bare ".json".
        for (const std::string& f : FilesIn(rig().Get("MAIL_DIR"))) n += f.size() > 5 && f.ends_with(".json");
        return n;
    }
};

TEST_F(MailRigTest, DeliversOneMessageWithLoginAndLeavesTheShopsModulesAlone) {
    netwizard::testing::Sandbox box;
    // The published shop's own module of the same name stays as it is.
    const std::string live = CgiBin() + "/KorvaneSMTPAuth.pm";
    // A module with the fixed name must stay byte for byte, which shows the test's own modules
    // went under other names. It is unlinked by hand at the end, because TearDown expects an empty
    // cgi-bin.
    testing::WriteText(live, "# the shop's module\n1;\n");
    const size_t before = Delivered();
    EXPECT_TRUE(RunMailTest()) << box.LogText();
    EXPECT_EQ(box.LogText(), "");
    ASSERT_EQ(Delivered(), before + 1);
    const std::string n = std::to_string(before + 1);
    const std::string info = ReadText(rig().Get("MAIL_DIR") + "/" + n + ".json");
    EXPECT_NE(info.find("\"rcpt_tos\": [\"shop@example.com\"]"), std::string::npos) << info;
    EXPECT_NE(info.find("\"login\": \"" + rig().Get("SMTP_USER") + "\""), std::string::npos) << info;
    // The login used CRAM-MD5. The next check shows the subject arrived with all its special
    // characters unchanged, ending in CR LF.
    EXPECT_NE(info.find("\"mechanism\": \"CRAM-MD5\""), std::string::npos) << info;
    const std::string message = ReadText(rig().Get("MAIL_DIR") + "/" + n + ".eml");
    EXPECT_NE(message.find("Subject: Storlane's \"test\" $mail @once; \\o/\r\n"), std::string::npos) << message;
    EXPECT_EQ(ReadText(live), "# the shop's module\n1;\n");
    ::unlink(live.c_str());
}

TEST_F(MailRigTest, RefusedLoginAndMissingLoginAreJudged) {
    netwizard::testing::Sandbox box;
    const size_t before = Delivered();
    // A wrong password is refused with 535. With no login requested, the server refuses MAIL with
    // 530. Neither run delivers anything.
    m_record.m_strSmtpPassword = "not-the-password";
    EXPECT_FALSE(RunMailTest());
    EXPECT_NE(box.LogText().find("Invalid Mail Username/ Password. The response from the server was 535"),
              std::string::npos)
        << box.LogText();
    m_record.m_nSmtpAuthRequired = 0;  // the rig's server wants a login: MAIL is refused
    EXPECT_FALSE(RunMailTest());
    EXPECT_NE(box.LogText().find("The mail server did not allow Storlane to send mail from your web server.  The "
                                 "response from the mail server was 530"),
              std::string::npos)
        << box.LogText();
    EXPECT_EQ(Delivered(), before);
}

TEST_F(ProbesRigTest, CancelLeavesNothingOnTheServer) {
    // Polls: 1 after reading, 2 after filling, 3 after the write, 4 after the chmod.
    for (const char* at : {"1", "3", "4"}) {
        netwizard::testing::Sandbox box;
        ::setenv("KOR_UI_PROGRESS_CANCEL", at, 1);
        auto progress = ui::Current().OpenProgress("test", true);
        ScriptVariables v = PerlTestVariables(m_record);
        try {
            UploadTestScript(false, kSimpleScript, "cancel.pl", *m_ftp, v, progress.get(), m_record);
            // Reaching this line means the upload ran to the end without being cancelled.
            ADD_FAILURE() << "no cancel at poll " << at;
        } catch (CNetworkUtils::CNetworkUtilsException code) {
            EXPECT_EQ(code, CNetworkUtils::General) << at;
        }
        ::unsetenv("KOR_UI_PROGRESS_CANCEL");
        EXPECT_EQ(FilesIn(CgiBin()), std::vector<std::string>{}) << "cancel at poll " << at;
        EXPECT_EQ(box.LogText().find("box\t"), std::string::npos) << "a cancel shows nothing";
    }
    // A request cancelled after sending fails silently.
    netwizard::testing::Sandbox box;
    const std::string name = Upload(kPerlVersionScript, PerlTestVariables(m_record));
    ::setenv("KOR_UI_PROGRESS_CANCEL", "1", 1);
    auto progress = ui::Current().OpenProgress("test", true);
    EXPECT_FALSE(TestPerlVersion(Context(false, progress.get()), name));
    ::unsetenv("KOR_UI_PROGRESS_CANCEL");
    EXPECT_EQ(box.LogText().find("box\t"), std::string::npos);
    Delete(name);
}

TEST_F(ProbesRigTest, RefusedChmodDeletesTheScriptAndEndsTheWizard) {
    netwizard::testing::Sandbox box;
    // The second account may write but not SITE CHMOD; its home is the web root.
    m_record.m_strFtpUserName = rig().Get("FTP_NOSITE_USER");
    m_record.m_strFtpPassword = rig().Get("FTP_NOSITE_PASSWORD");
    m_record.m_strFtpPathToCgiBin = "cgi-bin/";
    m_record.m_strFtpAbsolutePathToCgiBin = "/cgi-bin/";
    CloseConnection(m_ftpSession, m_ftp);
    ASSERT_TRUE(OpenFtpConnection(true, m_ftpSession, m_ftp, m_record, nullptr, true));
    ScriptVariables v = PerlTestVariables(m_record);
    try {
        // The upload is quiet, yet it must throw PermissionsNotSet, delete the file it wrote, and
        // show both messages, including the actual mode 0644.
        UploadTestScript(true, kSimpleScript, "KorvaneSimple.pl", *m_ftp, v, nullptr, m_record);
        ADD_FAILURE() << "the refused chmod went unnoticed";
    } catch (CNetworkUtils::CNetworkUtilsException code) {
        EXPECT_EQ(code, CNetworkUtils::PermissionsNotSet);
    }
    EXPECT_EQ(FilesIn(CgiBin()), std::vector<std::string>{});
    const std::string log = box.LogText();
    EXPECT_NE(log.find("An error occurred while attempting to change permissions of the file KorvaneSimple.pl."),
              std::string::npos)
        << "shown also in a quiet call: " << log;
    EXPECT_NE(log.find("The current permissions of the file are 0644 and the required permissions are 0755."),
              std::string::npos)
        << log;
}

TEST_F(ProbesRigTest, HostileValueIsRefusedBeforeAnyUpload) {
    netwizard::testing::Sandbox box;
    // A line break in a variable value is refused with an exception and a message naming the
    // variable, before anything reaches cgi-bin; TearDown confirms it is empty.
    m_record.m_strCgiPathFromCgiBinToCatalog = "../kcatalog/\nsystem('id');";
    ScriptVariables v = CatalogPathVariables(m_record);
    EXPECT_THROW(UploadTestScript(false, kCgiPathScript, "refused.pl", *m_ftp, v, nullptr, m_record),
                 CNetworkUtils::CNetworkUtilsException);
    EXPECT_NE(box.LogText().find("The value of CATALOGPATH holds a line break"), std::string::npos) << box.LogText();
}

// The failure forms a server can show, answered by the stand-in script.
struct FailureCase {
    const char* name;
    const char* standIn;  // the script it stands in for
    const char* status;   // CGI status, "" for 200
    std::string body;     // "|" is a line feed
    // The probe to run against the uploaded name. passes is its expected result.
    std::function<bool(const ProbeContext&, const std::string&)> test;
    bool passes;
    const char* message;  // part of the message shown ("" none)
};

// The case's message is the only box shown (none when it gives no message).
void ExpectOneMessage(const std::string& log, const FailureCase& c) {
    size_t boxes = 0;
    // "box\t" is the log's mark for each shown message. A case with a message must show exactly
    // one box, and a case with "" must show none.
    for (size_t at = log.find("box\t"); at != std::string::npos; at = log.find("box\t", at + 1)) ++boxes;
    EXPECT_EQ(boxes, *c.message ? 1u : 0u) << c.name << ": " << log;
    if (*c.message) {
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << ": " << log;
    }
}

TEST_F(ProbesRigTest, PerlFailureForms) {
    bool rejected = false;
    const FailureCase cases[] = {
        {"500 to the version test", kPerlVersionScript, "500 Internal Server Error", "", TestPerlVersion, false,
         "A Perl script did not execute properly while the wizard was running tests on the web server's Perl "
         "configuration."},
        {"404 to the package test", kPerlPackageScript, "404 Not Found", "", TestPerlPackages, false,
         "The server reported 404 - Not Found.  Try again"},
        {"wrong Perl version", kPerlVersionScript, "", "5.001|KorvanePerlVersion completed successfully|",
         TestPerlVersion, false, "The version installed on the web server is 5.001000."},
        {"no marker", kPerlVersionScript, "", "5.036000|", TestPerlVersion, false,
         "The response from the Perl version test is incomprehensible."},
        {"missing keys", kPerlPackageScript, "", "strict: passed|KorvanePerlPackage completed successfully|",
         TestPerlPackages, false, "The response from the Perl package test is incomprehensible."},
        {"missing module", kPerlPackageScript, "",
         "strict: passed|Socket: passed|Cwd: passed|File::Copy: Can't locate File/Copy.pm in @INC|"
         "KorvanePerlPackage completed successfully|",
         TestPerlPackages, false, "Perl packages on the web server:\\r\\n\\r\\no File::Copy\\r\\n"},
        {"POST refused", kPostScript, "405 Method Not Allowed", "", TestPost, false,
         "Your web server is not configured to accept POSTs to CGI scripts."},
        {"POST body lost", kPostScript, "", "|KorvanePost completed successfully|", TestPost, false,
         "Your web server is not configured to accept POSTs to CGI scripts."},
        {"source instead of output", kSimpleScript, "", "#!/usr/bin/perl|# This is the KorvaneSimple.pl script|",
         [&](auto& c, auto& s) { return TestPerlLocation(c, s, rejected); }, false,
         "The Perl script extension is incorrect."},
        {"truncated GET", kGetsScript, "", "1023|KorvaneGets completed successfully|",
         [](auto& c, auto& s) { TestLongGet(c, s); return true; }, true,
         "Your web server is truncating HTTP GET commands at 1023 bytes."},
        {"GET answered 500", kGetsScript, "500 Internal Server Error", "",
         [](auto& c, auto& s) { TestLongGet(c, s); return true; }, true, ""},
        {"outbound HTTP without marker", kHttpTestScript, "", "server: passed|", TestOutboundHttp, true, ""},
        {"outbound HTTP blocked", kHttpTestScript, "",
         "server: passed|sockets: passed|connection: Connection refused|communications: not tried|"
         "KorvaneHttpTest completed successfully|",
         TestOutboundHttp, false, "The CGI script failed to open a connection to a remote server."},
    };
    for (const FailureCase& c : cases) {
        netwizard::testing::Sandbox box;
        // Each case uploads the fault script under the server name of the script it replaces, so
        // the probe requests it exactly as it would the real one.
        const std::string name = UploadFault(c.standIn, c.status, c.body);
        // Quiet calls: only the truncation warning may show.
        const bool quiet = std::string(c.name) == "truncated GET";
        EXPECT_EQ(c.test(Context(quiet), name), c.passes) << c.name;
        ExpectOneMessage(box.LogText(), c);
        Delete(name);
    }
}

TEST_F(ProbesRigTest, CatalogAndMailFailureForms) {
    // Builds a complete path-probe answer, where "fs clock" is the clock difference in seconds.
    // 2759 s is 45.98 minutes, which counts as 45 and passes. 2760 s is 46 minutes and fails, and
    // -2760 shows as "-46".
    auto cgiPath = [](const char* os, const char* directory, const char* write, const char* exe, const char* clock) {
        return std::string("operating system: ") + os + "|directory: " + directory + "|write: " + write +
               "|read: passed|exe in cgi: " + exe + "|fs clock: " + clock + "|KorvaneCgiPath completed successfully|";
    };
    CatalogPathFlags flags;
    // flags is shared by every path and delete case and is never reset between them.
    auto testCgiPath = [&](const ProbeContext& c, const std::string& s) { return TestCgiPath(c, s, *m_ftp, flags); };
    const FailureCase cases[] = {
        {"clock 45 minutes", kCgiPathScript, "", cgiPath("MSWin32", "passed", "passed", "no", "2700"),
         testCgiPath, true, ""},
        {"clock 45 minutes and 59 seconds", kCgiPathScript, "", cgiPath("VMS", "passed", "passed", "no", "2759"),
         testCgiPath, true, ""},
        {"clock 46 minutes", kCgiPathScript, "", cgiPath("linux", "passed", "passed", "passed", "2760"),
         testCgiPath, false, "by 46 minutes.  This may cause problems"},
        {"clock 46 minutes behind", kCgiPathScript, "", cgiPath("linux", "passed", "passed", "passed", "-2760"),
         testCgiPath, false, "by -46 minutes."},
        {"directory and write failed", kCgiPathScript, "", cgiPath("linux", "no", "no", "passed", "0"),
         testCgiPath, false, "The CGI script can not navigate from the cgi-bin directory to the web root directory."},
        {"write failed", kCgiPathScript, "", cgiPath("linux", "passed", "Permission denied", "passed", "0"),
         testCgiPath, false,
         "problems:\\r\\n\\r\\nThe CGI script does not have permission to write to the catalog web directory."},
        {"catalog 404", kCgiPathScript, "404 Not Found", "", testCgiPath, false,
         "while the wizard was testing the web server's directory structure.  The server reported 404 - Not Found."},
        {"catalog incomprehensible", kCgiPathScript, "", "directory: passed|", testCgiPath, false,
         "The response from the CGI script that is testing the path from the CGI-BIN to the Catalog directory is "
         "incomprehensible."},
        {"sample cannot be deleted", kCgiPathScript, "", "delete: Permission denied|KorvaneCgiPath completed successfully|",
         [&](auto& c, auto& s) { return TestSampleDelete(c, s, flags); }, false,
         "The catalog web directory is ../kcatalog/ (relative to your cgi-bin) on the web server."},
        {"mail script failed", kMailTestScript, "500 Internal Server Error", "", TestMailServer, false,
         "A Perl script did not execute properly while the wizard was running tests on the mail server."},
        {"mail server refused", kMailTestScript, "",
         "server: passed|sockets: passed|connection: failed|communications: failed|authorisation: not tried|"
         "message: Connection refused|KorvaneMailTest completed successfully|",
         TestMailServer, false,
         "The specified server does not appear to be running a mail server or the server is down.  Connection refused"},
    };
    for (const FailureCase& c : cases) {
        netwizard::testing::Sandbox box;
        const std::string name = UploadFault(c.standIn, c.status, c.body);
        EXPECT_EQ(c.test(Context(), name), c.passes) << c.name;
        ExpectOneMessage(box.LogText(), c);
        Delete(name);
    }
    // After all the path cases, the FTP probe's folder must be gone from the web root.
    EXPECT_FALSE(fs::Exists(rig().www() + "/" + kFtpProbeDirectory));
}

TEST_F(ProbesRigTest, CgiPathRecordUpdatesAndTheRefusedFtpProbe) {
    netwizard::testing::Sandbox box;
    // The answer reports Windows and "exe in cgi: no", so the record gets the Windows OS kind and
    // a false execution-directory state.
    const std::string name = UploadFault(
        kCgiPathScript, "",
        "operating system: MSWin32|directory: passed|write: passed|read: passed|exe in cgi: no|fs clock: 0|"
        "KorvaneCgiPath completed successfully|");
    // The FTP client's own refusal counts: there is no such folder to create in.
    m_record.m_strFtpAbsolutePathToWebRoot = "/no-such-folder/";
    CatalogPathFlags flags;
    EXPECT_FALSE(TestCgiPath(Context(), name, *m_ftp, flags));
    EXPECT_EQ(m_record.m_nServerOsKind, kServerOsWindows);
    EXPECT_FALSE(m_record.m_bScriptExecutionDirectoryState);
    EXPECT_TRUE(flags.directoryReached);
    EXPECT_TRUE(flags.permissionProblem);
    const std::string log = box.LogText();
    EXPECT_NE(log.find("The FTP user does not have permission to create subdirectories in the catalog web "
                       "directory.\\r\\nThe FTP user does not have permission to delete subdirectories"),
              std::string::npos)
        << log;
    Delete(name);
}

TEST_F(ProbesRigTest, DirectoryListingSkipsDotsAndKeepsOrder) {
    netwizard::testing::Sandbox box;
    // The listing drops "." and "..", trims blanks (" alpha " becomes "alpha") and keeps the
    // server's order instead of sorting.
    const std::string name = UploadFault(kDirectoryScript, "", "KorvaneDirectory completed successfully|.|..|zeta| alpha |");
    std::vector<std::string> names;
    ASSERT_TRUE(ListDirectory(*m_http, m_record, name, "/any", names));
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alpha"}));
    Delete(name);
    // A listing that holds only a blank line gives no start directory: the call fails, resets
    // start from "old" to "", and shows its message.
    const std::string empty = UploadFault(kDirectoryScript, "", "KorvaneDirectory completed successfully|  |");
    std::string start = "old";
    EXPECT_FALSE(GetStartDirectory(*m_http, m_record, empty, start));
    EXPECT_EQ(start, "");
    EXPECT_NE(box.LogText().find("The net setup wizard was unable to read the server directory tree."),
              std::string::npos);
    Delete(empty);
}

TEST_F(ProbesRigTest, SilentServerFailsAfterTheTimeOut) {
    netwizard::testing::Sandbox box;
    // The fault script sleeps 6 seconds before answering. With a 1-second receive timeout on a
    // separate session, the probe must give up within 5 seconds and show the timeout message.
    const std::string name = UploadFault(kPerlVersionScript, "", "5.036000|", 6);
    auto session = inet::Session::Open("Storlane", inet::AccessType::Direct);
    inet::Timeouts t;
    t.receive = std::chrono::milliseconds(1000);
    session->SetTimeouts(t);
    auto http = session->ConnectHttp("127.0.0.1", rig().Port("HTTP"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(TestPerlVersion(ProbeContext{false, *http, m_record, nullptr}, name));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(box.LogText().find("The wizard received an unexpected exception while testing the web server's Perl "
                                 "environment.  The operation timed out  Try again later."),
              std::string::npos)
        << box.LogText();
    Delete(name);
}

// Behind the proxy the query still arrives whole and only the final header block
// is judged, so NonParsedHeadersState stays as a direct request sets it.
TEST_F(ProxyRigTest, LongGetThroughTheProxy) {
    netwizard::testing::Sandbox box;
    const std::string name = Upload(kGetsScript, PerlTestVariables(m_record));
    // The proxy settings are applied after the upload and only to a new HTTP connection, so the
    // fixture's m_http stays direct.
    m_record.m_nHttpProxyMode = kProxyNamed;
    m_record.m_strHttpProxyServerAddress = "127.0.0.1";
    m_record.m_nHttpProxyPort = rig().Port("PROXY");
    m_record.m_strHttpProxyUserName = rig().Get("PROXY_USER");
    m_record.m_strHttpProxyPassword = rig().Get("PROXY_PASSWORD");
    // 7 is set beforehand, so the final 1 shows the proxied request wrote the state.
    m_record.m_nNonParsedHeadersState = 7;
    SessionPtr session;
    HttpConnectionPtr proxied;
    ASSERT_TRUE(OpenHttpConnection(true, session, proxied, m_record, nullptr, m_record.m_strCgiBinUrl, "%s"));
    // Passing the state's address lets RequestTestScript write the non-parsed-headers state. A
    // body of 1024 means the whole query passed through the proxy.
    ScriptAnswer a = RequestTestScript(ProbeContext{false, *proxied, m_record, nullptr}, name, LongGetQuery(), {},
                                       &m_record.m_nNonParsedHeadersState);
    EXPECT_EQ(probes::LeadingInteger(a.body), 1024) << a.body;
    EXPECT_EQ(m_record.m_nNonParsedHeadersState, 1);
    EXPECT_EQ(box.LogText(), "");
    Delete(name);
}

}  // namespace
}  // namespace kor::netwizard

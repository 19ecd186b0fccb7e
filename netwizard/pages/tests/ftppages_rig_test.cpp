// The FTP account and FTP directories pages against the rig's shared host: each
// account derived from its host, user and password alone, the failures named by the
// pages' messages, a refused chmod ending the wizard, a cancel, and nothing left on
// the server afterwards.
#include <gtest/gtest.h>

#include "netwizard/net/connections.h"
#include "netwizard/net/ftptls.h"
#include "netwizard/pages/tests/pagesrig.h"

namespace kor::netwizard {
namespace {

using test::PageSandbox;
using test::PagesWizard;

struct WebServers { static constexpr const char* kServers = "ftp,http"; };
class FtpPagesRigTest : public testrig::RigTest<WebServers> {
protected:
    // The listing line of name in folder, as the account's FTP server shows it.
    std::string ListingLine(const std::string& account, const std::string& folder, const std::string& name) {
        NetworkSettings r;
        test::UseAccount(r, rig(), account);
        r.m_bPassiveFtp = account != "ACTIVE";
        SessionPtr session;
        FtpConnectionPtr ftp;
        if (!OpenFtpConnection(true, session, ftp, r, nullptr, false)) return "(no login)";
        auto listing = ftp->List(folder);
        if (!listing) return "(no listing)";
        for (const inet::FtpFileInfo& entry : *listing)
            if (entry.name == name) return entry.line;
        return "(not listed)";
    }
    std::vector<std::string> Left() const { return test::LeftTestFiles(rig().dir()); }
};

// ---- The FTP account ---------------------------------------------------------------------

TEST_F(FtpPagesRigTest, DeriveKeepsTheTransferModeThatWorks) {
    const struct {
        const char* account;
        bool passive;
    } cases[] = {{"SITE", true}, {"ACTIVE", false}};
    for (const auto& c : cases) {
        PageSandbox box;
        PagesWizard w;
        w.Start();
        test::UseAccount(w.main, rig(), c.account, false);
        EXPECT_TRUE(w.pages->ftpServer.Derive()) << c.account << "\n" << box.Log();
        EXPECT_EQ(w.main.m_bPassiveFtp, c.passive) << c.account;
        EXPECT_EQ(box.Log().find("box\t"), std::string::npos) << box.Log();
    }
}

TEST_F(FtpPagesRigTest, NextTriesPassiveThenActiveWhateverTheBoxSays) {
    const struct {
        const char* name;
        std::string user, password;
        bool passive;  // the mode that works; the box starts with the other one
    } cases[] = {
        {"active transfers refused (a machine behind a router)", "case_passiveonly", rig().Get("CASE_PASSWORD"), true},
        {"passive transfers refused", rig().Get("ACTIVE_USER"), rig().Get("ACTIVE_PASSWORD"), false},
    };
    for (const auto& c : cases) {
        PageSandbox box;
        PagesWizard w;
        w.Start();
        w.main.m_strFtpServerAddress = test::Local(rig().Port("FTP"));
        w.main.m_strFtpUserName = c.user;
        w.main.m_strFtpPassword = c.password;
        w.main.m_bPassiveFtp = !c.passive;
        EXPECT_TRUE(w.pages->ftpServer.Verify(false)) << c.name << "\n" << box.Log();
        EXPECT_EQ(w.main.m_bPassiveFtp, c.passive) << c.name;
        EXPECT_EQ(box.Log().find("box\t"), std::string::npos) << c.name << box.Log();
    }
}

TEST_F(FtpPagesRigTest, VerifyNamesWhatIsWrong) {
    const std::string server = test::Local(rig().Port("FTP"));
    const struct {
        const char* name;
        std::string host, user, password;
        std::string message;
        int focus;
    } cases[] = {
        {"wrong password", server, rig().Get("SITE_USER"), "wrong",
         "The wizard is unable to log in to the FTP server " + server + ".  Check the username and password.",
         CFtpServerPage::IDC_USER},
        {"a host that does not resolve", "no-such-host.invalid", "u", "p",
         "The wizard is unable to verify the FTP server hostname.  Check the hostname.", CFtpServerPage::IDC_SERVER},
        {"nothing listening", "127.0.0.1:1", "u", "p",
         "The wizard is unable to establish an FTP connection with 127.0.0.1:1.  Check the FTP address.",
         CFtpServerPage::IDC_SERVER},
        {"no user name", server, "", "p", "An FTP username is required.", CFtpServerPage::IDC_USER},
        {"not a host name", "ftp_host", "u", "p", "\"ftp_host\" is an invalid server name.",
         CFtpServerPage::IDC_SERVER},
    };
    for (const auto& c : cases) {
        PageSandbox box;
        PagesWizard w;
        w.Start();
        w.main.m_strFtpServerAddress = c.host;
        w.main.m_strFtpUserName = c.user;
        w.main.m_strFtpPassword = c.password;
        EXPECT_FALSE(w.pages->ftpServer.Verify(false)) << c.name;
        EXPECT_NE(box.Log().find(test::Escaped(c.message)), std::string::npos) << c.name << "\n" << box.Log();
        EXPECT_EQ(w.pages->ftpServer.FocusControl(), c.focus) << c.name;
    }
}

// A new account's home is empty; logging in there is a success.
TEST_F(FtpPagesRigTest, ALoginToAnEmptyHomeIsGood) {
    PageSandbox box;
    PagesWizard w;
    w.Start();
    w.main.m_strFtpServerAddress = test::Local(rig().Port("FTP"));
    w.main.m_strFtpUserName = "anonymous";
    w.main.m_strFtpPassword = "shop@example.com";
    w.main.m_bPassiveFtp = true;
    EXPECT_TRUE(w.pages->ftpServer.Verify(false)) << box.Log();
}

// The old Microsoft FTP service is named once: the first Verify stays with the
// warning, the next one passes; another host is checked afresh.
struct OldFtpServer { static constexpr const char* kServers = "ftp,oldftp"; };
class OldFtpRigTest : public testrig::RigTest<OldFtpServer> {};

TEST_F(OldFtpRigTest, TheOldMicrosoftServiceIsNamedOnce) {
    PageSandbox box;
    PagesWizard w;
    w.Start();
    test::UseAccount(w.main, rig(), "SITE", false);
    w.main.m_strFtpServerAddress = test::Local(rig().Port("OLD_FTP"));
    w.main.m_bPassiveFtp = true;
    CFtpServerPage& page = w.pages->ftpServer;
    EXPECT_FALSE(page.Verify(true)) << "named also when quiet";
    EXPECT_NE(box.Log().find("causes problems with the Net Setup Wizard"), std::string::npos) << box.Log();
    EXPECT_TRUE(w.main.m_bOldMicrosoftFtpServer);
    EXPECT_TRUE(page.Verify(false));
    page.EnsureInitialised();
    page.OnControlChanged(CFtpServerPage::IDC_SERVER);
    EXPECT_FALSE(w.main.m_bOldMicrosoftFtpServer);
}

TEST_F(FtpPagesRigTest, TheSecurePageTakesTheMainAccountWhenThereIsNoOtherServer) {
    PageSandbox box;
    PagesWizard w(1);
    test::UseAccount(w.main, rig(), "SITE");
    w.main.m_bPassiveFtp = true;
    w.main.m_nFtpTlsMode = kFtpTlsPlain;  // the rig's plain server: TLS travels with the account
    w.secure.m_strFtpServerAddress = "ftp.secure.example.com";
    w.secure.m_strFtpUserName = "secure";
    w.secure.m_nFtpTlsMode = kFtpTlsRequired;
    w.Start();
    CSslFtpServerPage& page = w.pages->sslFtpServer;
    EXPECT_TRUE(page.VerifySilently());
    EXPECT_TRUE(page.IsAlwaysSkip());
    EXPECT_EQ(w.secure.m_strFtpUserName, w.main.m_strFtpUserName);
    EXPECT_TRUE(w.secure.m_bPassiveFtp);
    EXPECT_EQ(w.secure.m_nFtpTlsMode, kFtpTlsPlain);

    // With its own FTP account the page derives like the main one; the box gives the
    // main account, greyed, and unticking gives the secure account back.
    w.secure.m_nSslSeparateFtp = 1;
    w.secure.m_strFtpUserName = "secure";
    w.secure.m_nFtpTlsMode = kFtpTlsRequired;
    page.EnsureInitialised();
    EXPECT_FALSE(page.Control(CSslFtpServerPage::IDC_USE_NON_SECURE)->checked);
    page.Control(CSslFtpServerPage::IDC_USE_NON_SECURE)->checked = true;
    page.OnControlChanged(CSslFtpServerPage::IDC_USE_NON_SECURE);
    EXPECT_EQ(w.secure.m_strFtpUserName, w.main.m_strFtpUserName);
    EXPECT_FALSE(page.Control(CFtpServerPage::IDC_USER)->enabled);
    EXPECT_TRUE(page.Derive()) << box.Log();
    page.Control(CSslFtpServerPage::IDC_USE_NON_SECURE)->checked = false;
    page.OnControlChanged(CSslFtpServerPage::IDC_USE_NON_SECURE);
    EXPECT_EQ(w.secure.m_strFtpUserName, "secure");
    EXPECT_EQ(w.secure.m_nFtpTlsMode, kFtpTlsRequired);
    EXPECT_TRUE(page.Control(CFtpServerPage::IDC_USER)->enabled);
}

// ---- The FTP directories -----------------------------------------------------------------

// From the FTP account and the web site address alone, each account's directories.
TEST_F(FtpPagesRigTest, DeriveFindsEachAccountsDirectories) {
    const struct {
        const char* account;
        bool brochure;
        const char* login;
        const char* cgiBin;
        const char* webRoot;
        const char* catalogMode;  // "" for a catalog directory that was there before
    } cases[] = {
        {"SITE", false, "/", "/public_html/cgi-bin/", "/public_html/", ""},
        {"WWW", false, "/home/wwwuser/www/", "/home/wwwuser/cgi-bin/", "/home/wwwuser/www/", "drwxr-xr-x"},
        {"CATALOG", false, "/", "/public_html/cgi-bin/", "/public_html/", "drwxrwxrwx"},
        {"ACTIVE", true, "/", "./", "/public_html/", "drwxr-xr-x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        PageSandbox box;
        PagesWizard w(0, c.brochure);
        test::UseAccount(w.main, rig(), c.account);
        w.main.m_bPassiveFtp = std::string(c.account) != "ACTIVE";
        w.Start();
        const NetworkSettings& r = w.main;
        EXPECT_TRUE(w.pages->ftpPaths.Derive()) << box.Log();
        EXPECT_EQ(r.m_strFtpLoginDirectory, c.login);
        EXPECT_EQ(r.m_strFtpPathToCgiBin, c.cgiBin);
        EXPECT_EQ(r.m_strFtpPathFromCgiBinToWebRoot, c.webRoot);
        EXPECT_EQ(r.m_strFtpAbsolutePathToWebRoot, c.webRoot);
        EXPECT_EQ(r.m_strFtpAbsolutePathToCatalog, std::string(c.webRoot) + "kcatalog/");
        EXPECT_EQ(r.m_strFtpPathFromCgiBinToCatalog, std::string(c.webRoot) + "kcatalog/");
        EXPECT_EQ(r.m_strCatalogUrl, r.m_strWebSiteUrl + "kcatalog/");
        if (!c.brochure) {
            EXPECT_EQ(r.m_strFtpAbsolutePathToCgiBin, c.cgiBin);
        }
        if (*c.catalogMode) {
            EXPECT_EQ(ListingLine(c.account, c.webRoot, "kcatalog").substr(0, 10), c.catalogMode);
        }
        // Opened up for everybody only where the account could not write otherwise, and
        // the page says so.
        const bool opened = std::string(c.catalogMode) == "drwxrwxrwx";
        EXPECT_EQ(w.pages->ftpPaths.Control(CFtpPathsPage::IDC_MODE_NOTE)->text.empty(), !opened);
        EXPECT_EQ(box.Log().find("box\t"), std::string::npos) << box.Log();
        // The CGI-BIN address page fetches the web site test page: it stays while the
        // page lives, and goes with it.
        EXPECT_EQ(Left().size(), 1u);
        w.Close();
        EXPECT_EQ(Left(), std::vector<std::string>{});
        // The pass did not finish: the catalog directory it made is gone again.
        if (*c.catalogMode) {
            EXPECT_EQ(ListingLine(c.account, c.webRoot, "kcatalog"), "(not listed)");
        }
    }
}

TEST_F(FtpPagesRigTest, VerifyNamesWhatIsWrongAndLeavesNothing) {
    const struct {
        const char* name;
        const char* account;
        const char* cgiBin;
        const char* webRoot;
        const char* message;
        int focus;
    } cases[] = {
        {"a cgi-bin the account cannot write", "ROCGI", "/public_html/cgi-bin/", "../",
         "Your FTP account does not have permission to write to the specified CGI-BIN directory.",
         CFtpPathsPage::IDC_CGI_BIN},
        {"no cgi-bin there", "SITE", "/no-such-folder/", "/public_html/",
         "The wizard is unable to change directories to the specified CGI-BIN directory (/no-such-folder/).",
         CFtpPathsPage::IDC_CGI_BIN},
        {"no cgi-bin given", "SITE", "", "/public_html/", "The CGI-BIN path must be set.", CFtpPathsPage::IDC_CGI_BIN},
        {"a web root the web server does not serve", "SITE", "/public_html/cgi-bin/", "../../",
         "The net setup wizard attempted to upload a file to the web root directory and download it via the web "
         "server but the web server reported that the file was not found.",
         CFtpPathsPage::IDC_WEB_ROOT},
        {"a web root that is not there", "SITE", "/public_html/cgi-bin/", "../www/",
         "The wizard is unable to change directories from the cgi-bin directory to the web root \r\ndirectory "
         "(../www/).",
         CFtpPathsPage::IDC_WEB_ROOT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageSandbox box;
        PagesWizard w;
        test::UseAccount(w.main, rig(), c.account);
        w.main.m_bPassiveFtp = true;
        w.main.m_strFtpLoginDirectory = "/";
        w.main.m_strFtpPathToCgiBin = c.cgiBin;
        w.main.m_strFtpPathFromCgiBinToWebRoot = c.webRoot;
        w.Start();
        EXPECT_FALSE(w.pages->ftpPaths.Verify(false));
        EXPECT_NE(box.Log().find(test::Escaped(c.message)), std::string::npos) << box.Log();
        EXPECT_EQ(w.pages->ftpPaths.FocusControl(), c.focus);
        w.Close();
        EXPECT_EQ(Left(), std::vector<std::string>{});
    }
}

// The server refuses SITE CHMOD and the account cannot write into the catalog
// directory the wizard made: the wizard ends with result 5 after the diagnosis.
TEST_F(FtpPagesRigTest, ARefusedChmodEndsTheWizard) {
    PageSandbox box;
    test::TestServersOnTheRig(rig());
    PagesWizard w;
    test::UseAccount(w.main, rig(), "LOCKED", false);
    w.main.m_strCgiBinUrl = "http://www.example.com/cgi-bin/";  // the host's values, not a fresh start
    w.Start();
    w.sheet->PressNext();
    ASSERT_EQ(w.Current(), CWebSiteAddressPage::IDD) << box.Log();
    w.Type(w.pages->webSite, CWebSiteAddressPage::IDC_ADDRESS, test::AccountOf(rig(), "LOCKED").webSite);
    w.sheet->PressNext();
    EXPECT_EQ(w.view.ended, kWizardResultError);
    EXPECT_TRUE(w.sheet->HasEndedWithError());
    const std::string log = box.Log();
    EXPECT_NE(log.find("An error occurred while attempting to change permissions of the directory kcatalog."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The current permissions of the file are 0755 and the required permissions are 0777."),
              std::string::npos);
    EXPECT_TRUE(w.pages->ftpPaths.IsAlwaysSkip());
    w.Close();
    EXPECT_EQ(Left(), std::vector<std::string>{});
}

// Cancelled at any point of its checks (a whole check polls Cancel some 38 times), the
// page leaves no test file behind.
TEST_F(FtpPagesRigTest, ACancelLeavesNothing) {
    for (int poll = 2; poll <= 37; poll += 3) {
        SCOPED_TRACE(poll);
        PageSandbox box("", std::to_string(poll));
        PagesWizard w;
        test::UseAccount(w.main, rig(), "SITE");
        w.main.m_bPassiveFtp = true;
        w.main.m_strFtpPathToCgiBin = "/public_html/cgi-bin/";
        w.main.m_strFtpPathFromCgiBinToWebRoot = "/public_html/";
        w.Start();
        w.sheet->Progress().Show();  // as during a pass: Cancel can be pressed
        EXPECT_FALSE(w.pages->ftpPaths.Derive());
        w.sheet->Progress().Hide();
        w.Close();
        EXPECT_EQ(Left(), std::vector<std::string>{});
    }
}

// The tree lists a folder by listing the folder itself; the chain down to the login
// directory stays when a folder above it is listed again.
TEST_F(FtpPagesRigTest, TheTreeShowsTheAccountsFolders) {
    PageSandbox box;
    PagesWizard w;
    test::UseAccount(w.main, rig(), "WWW");
    w.main.m_bPassiveFtp = true;
    w.Start();
    CFtpPathsPage& page = w.pages->ftpPaths;
    page.EnsureInitialised();
    page.OnSetActive();
    CFtpDirectoryTree& tree = page.Tree();
    ASSERT_TRUE(tree.Root()) << box.Log();
    EXPECT_EQ(tree.SelectedPath(), "/home/wwwuser/www");
    CDirectoryTreeControl::Item* account = tree.Selected()->parent;
    ASSERT_EQ(account->text, "wwwuser");
    account->expanded = false;  // collapsed by the user, then opened again
    tree.OnItemExpanding(*account);
    std::vector<std::string> names;
    for (const auto& child : account->children) names.push_back(child->text);
    EXPECT_EQ(names, (std::vector<std::string>{"www", "cgi-bin"}));
    tree.Select(account->children[1].get());
    page.OnCommand(CFtpPathsPage::IDC_COPY_CGI_BIN);
    EXPECT_EQ(page.Control(CFtpPathsPage::IDC_CGI_BIN)->value, "/home/wwwuser/cgi-bin");
    EXPECT_NE(box.Log().find(CDirectoryTreeControl::kStatusText), std::string::npos);
}

}  // namespace
}  // namespace kor::netwizard

// ---- FTP over TLS ----------------------------------------------------------------------

namespace kor::netwizard {
namespace {

struct TlsServers { static constexpr const char* kServers = "ftp,ftptls"; };
class TlsAccountRigTest : public testrig::RigTest<TlsServers> {
protected:
    void SetUp() override {
        testrig::RigTest<TlsServers>::SetUp();
        ::setenv("KOR_CA_FILE", rig().Get("FTPS_CA").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("KOR_CA_FILE"); }
};

// The page says how the login went: the automatic pass tries TLS first and takes plain
// FTP only from a server that does not offer TLS.
TEST_F(TlsAccountRigTest, ThePageSaysWhetherTheLoginWentOverTls) {
    const struct {
        const char* port;
        int mode;
        const char* note;
    } cases[] = {
        {"FTPS_REQUIRED", kFtpTlsWhenOffered, "The login went over TLS: the password was encrypted."},
        {"FTPS", kFtpTlsRequired, "The login went over TLS: the password was encrypted."},
        {"FTP", kFtpTlsWhenOffered, "The server does not offer FTP over TLS: the login went over plain FTP"},
        {"FTPS_DIRECT", kFtpTlsPlain, "The login went over plain FTP, as set"},
    };
    for (const auto& c : cases) {
        PageSandbox box;
        PagesWizard w;
        w.Start();
        test::UseAccount(w.main, rig(), "SITE", false);
        w.main.m_strFtpServerAddress = test::Local(rig().Port(c.port));
        w.main.m_nFtpTlsMode = c.mode;
        CFtpServerPage& page = w.pages->ftpServer;
        page.EnsureInitialised();
        EXPECT_TRUE(page.Derive()) << c.port << "\n" << box.Log();
        EXPECT_TRUE(w.main.m_bPassiveFtp) << c.port;
        EXPECT_EQ(page.Control(CFtpServerPage::IDC_TLS_STATE)->text.rfind(c.note, 0), 0u)
            << c.port << ": " << page.Control(CFtpServerPage::IDC_TLS_STATE)->text;
    }
}

// A refused certificate: the message names the server, the reason and the fingerprint;
// Yes trusts that fingerprint for that server and the login passes, then and later.
TEST_F(TlsAccountRigTest, ARefusedCertificateCanBeTrustedOnThePage) {
    PageSandbox box("ok,yes");
    PagesWizard w;
    w.Start();
    test::UseAccount(w.main, rig(), "SITE", false);
    const std::string server = test::Local(rig().Port("FTPS_WRONGNAME"));
    w.main.m_strFtpServerAddress = server;
    CFtpServerPage& page = w.pages->ftpServer;
    page.EnsureInitialised();
    EXPECT_FALSE(page.Derive()) << "quiet: refused, nothing asked";
    EXPECT_EQ(box.Log().find("box\t"), std::string::npos) << box.Log();
    EXPECT_TRUE(page.Verify(false)) << box.Log();
    const std::string log = box.Log();
    EXPECT_NE(log.find(test::Escaped("The certificate of the server " + server +
                                     " is not trusted: it was issued for another name")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Do you want to trust this certificate for " + server), std::string::npos) << log;
    EXPECT_EQ(TrustedFtpCertificate(server).size(), 95u);
    EXPECT_TRUE(page.Derive()) << "trusted from now on";
    EXPECT_EQ(page.Control(CFtpServerPage::IDC_TLS_STATE)->text.rfind("The login went over TLS", 0), 0u);
}

}  // namespace
}  // namespace kor::netwizard

// The web site address, CGI-BIN address and Perl pages against the rig's shared host:
// the shop's own account and the host cases that differ from this machine (a site that
// moved, Perl at an unusual place, a cgi-bin that runs ".cgi" only, a server that cuts
// long GETs, a Perl without Digest::MD5), and an HTTP proxy that wants a login. Every
// test ends with nothing left on the server.
#include <gtest/gtest.h>

#include "netwizard/pages/tests/pagesrigsupport.h"
#include "netwizard/probes/pagevariables.h"
#include "platform/registry.h"

namespace kor::netwizard {
namespace {

using testing::Sandbox;

struct WebServers { static constexpr const char* kServers = "ftp,http"; };
struct ProxyServers { static constexpr const char* kServers = "ftp,http,proxy"; };
class ServerPagesRigTest : public test::PagesRigTest<WebServers> {};
class ProxyPagesRigTest : public test::PagesRigTest<ProxyServers> {};

// ---- Web site address -----------------------------------------------------------------

TEST_F(ServerPagesRigTest, WebSiteAddressFollowsARelativeRedirectOnItsOwnPort) {
    Sandbox box("no");
    NetworkSettings& r = Account("moved");
    r.m_strWebServerSoftware.clear();
    // Asked, the user refuses: the address stays and the page fails.
    EXPECT_FALSE(Pages().webSite.Verify(false));
    EXPECT_NE(box.LogText().find("Your web server requested that we use \"" + Web("/~moved/shop/") +
                                 "\" as your web address instead of \"" + Web("/~moved/") + "\""),
              std::string::npos)
        << box.LogText();
    EXPECT_EQ(r.m_strWebSiteUrl, Web("/~moved/"));
    // Derived, the redirection is taken without asking.
    EXPECT_TRUE(Pages().webSite.Derive());
    EXPECT_EQ(r.m_strWebSiteUrl, Web("/~moved/shop/"));
    EXPECT_NE(r.m_strWebServerSoftware.find("lighttpd"), std::string::npos);
}

TEST_F(ServerPagesRigTest, WebSiteAddressIsGuessedOnTheFtpHostAndForgottenWhenItFails) {
    Sandbox box;
    NetworkSettings& r = Account("");
    r.m_strWebSiteUrl.clear();
    // Nobody serves the FTP host's standard web port here: the guess fails quietly.
    EXPECT_FALSE(Pages().webSite.Derive());
    EXPECT_EQ(r.m_strWebSiteUrl, "");
    EXPECT_EQ(box.LogText().find("box\t"), std::string::npos) << box.LogText();
    // A known address is verified, and a fresh start shows it to the user.
    r.m_strWebSiteUrl = Web();
    m_wizard.sheet->SetConfigureNewSettings(false);
    EXPECT_TRUE(Pages().webSite.Derive());
}

// ---- CGI-BIN address -----------------------------------------------------------------

TEST_F(ServerPagesRigTest, CgiBinGuessKeepsThePortAndOnlyAScriptThatRanProvesPerl) {
    const struct {
        const char* name;
        const char* account;
        const char* hostPerl;
        const char* perlAfter;  // "" : the host's value
    } cases[] = {
        // The script ran (200 and its marker): the guess proved the Perl path.
        {"script ran", "", "/host/perl", "/usr/bin/perl"},
        // The server found the script but its Perl is elsewhere (500): the host's value stays.
        {"server error", "unusualperl", "/host/perl", ""},
    };
    for (const auto& c : cases) {
        Sandbox box;
        NetworkSettings& r = Account(c.account);
        r.m_strCgiBinUrl.clear();
        r.m_strPerlPath = c.hostPerl;
        EXPECT_TRUE(Pages().cgiBinUrl.Derive()) << c.name << box.LogText();
        EXPECT_EQ(r.m_strCgiBinUrl, r.m_strWebSiteUrl + "cgi-bin/") << c.name;
        EXPECT_EQ(r.m_strPerlPath, *c.perlAfter ? c.perlAfter : c.hostPerl) << c.name;
        EXPECT_EQ(test::LeftOnTheServer(rig()), std::vector<std::string>{}) << c.name;
    }
}

TEST_F(ServerPagesRigTest, CgiBinRedirectIsTakenRelativeToTheScriptsFolder) {
    Sandbox box("yes");
    NetworkSettings& r = Account("moved");
    r.m_strCgiBinUrl = Web("/~moved/cgi/");
    EXPECT_TRUE(Pages().cgiBinUrl.Verify(false)) << box.LogText();
    EXPECT_NE(box.LogText().find("use \"" + Web("/~moved/cgi-bin/") + "\" as your CGI-BIN URL instead of \"" +
                                 Web("/~moved/cgi/") + "\""),
              std::string::npos)
        << box.LogText();
    EXPECT_EQ(r.m_strCgiBinUrl, Web("/~moved/cgi-bin/"));
}

TEST_F(ServerPagesRigTest, CgiBinHostThatNamesTheWebSitesMachineTakesItsNameAndPort) {
    Sandbox box;
    NetworkSettings& r = Account("");
    r.m_strCgiBinUrl = "http://localhost:" + std::to_string(rig().Port("HTTP")) + "/cgi-bin/";
    EXPECT_TRUE(Pages().cgiBinUrl.Verify(true)) << box.LogText();
    EXPECT_EQ(r.m_strCgiBinUrl, Web("/cgi-bin/"));
}

TEST_F(ServerPagesRigTest, CgiBinGuessingStopsWhenTheWebSitesHostHasNoSsl) {
    Sandbox box;
    test::PagesWizard whole(2);
    whole.Start();
    NetworkSettings& r = whole.secure;
    test::FillAccount(r, rig(), "");
    // Nothing listens on this port: the secure site cannot be reached at all.
    const std::string closed = "https://127.0.0.1:1/";
    r.m_strWebSiteUrl = closed;
    r.m_strCgiBinUrl = closed + "cgi-bin/";
    EXPECT_FALSE(whole.pages->cgiBinUrl.Derive());
    EXPECT_EQ(r.m_strCgiBinUrl, closed + "cgi-bin/") << "no guess was tried";
}

TEST_F(ServerPagesRigTest, SecureCgiBinOnTheSameServerIsTheMainOneVerifiedWithMessages) {
    Sandbox box;
    test::PagesWizard w(1);
    w.Start();
    test::FillVerifiedAccount(w.main, rig(), "");
    test::FillVerifiedAccount(w.secure, rig(), "", "https");
    // The web server's port speaks no TLS: the converted address fails, and says so.
    EXPECT_FALSE(w.pages->sslCgiBinUrl.VerifySilently());
    EXPECT_FALSE(w.pages->sslCgiBinUrl.IsAlwaysSkip());
    EXPECT_EQ(w.secure.m_strCgiBinUrl, "https://127.0.0.1:" + std::to_string(rig().Port("HTTP")) + "/cgi-bin/");
    EXPECT_NE(box.LogText().find("The CGI-BIN address (URL) does not refer to a web server"), std::string::npos)
        << box.LogText();
}

TEST_F(ServerPagesRigTest, CgiBinGuessTriesTheExtensionsThePerlPageKnows) {
    // ".pl" is handed out as a file there: ".cgi" proves the address, and the Perl
    // page starts from it.
    Sandbox box;
    NetworkSettings& r = Account("cgionly");
    r.m_strCgiBinUrl.clear();
    r.m_strPerlPath = "/usr/bin/perl";
    r.m_strCgiExtension = ".pl";
    EXPECT_TRUE(Pages().cgiBinUrl.Derive()) << box.LogText();
    EXPECT_EQ(r.m_strCgiBinUrl, r.m_strWebSiteUrl + "cgi-bin/");
    EXPECT_EQ(r.m_strCgiExtension, ".cgi");
    EXPECT_EQ(box.LogText().find("box\t"), std::string::npos) << box.LogText();
    r.m_strCgiPathFromCgiBinToCatalog = "../kcatalog/";
    EXPECT_TRUE(Pages().perl.Verify(true)) << box.LogText();
}

TEST_F(ServerPagesRigTest, CgiBinThatHandsScriptsOutAsFilesIsNamedNotBlamedOnTheAddress) {
    Sandbox box;
    NetworkSettings& r = Account("nocgi");
    const std::string address = r.m_strWebSiteUrl + "cgi-bin/";
    r.m_strCgiBinUrl = address;
    EXPECT_FALSE(Pages().cgiBinUrl.Verify(false));
    const std::string log = box.LogText();
    EXPECT_NE(log.find("The web server returned the test script without running it.  The address " + address +
                       " reaches your cgi-bin folder (/public_html/cgi-bin/ on the FTP server)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("CGI-BIN URL is not correct"), std::string::npos) << log;
    // The automatic pass tries no other address: this one is right.
    EXPECT_FALSE(Pages().cgiBinUrl.Derive());
    EXPECT_EQ(r.m_strCgiBinUrl, address);
}

TEST_F(ProxyPagesRigTest, BasicCgiTestGoesThroughTheProxyWithItsLogin) {
    Sandbox box;
    NetworkSettings& r = Account("");
    r.m_strCgiBinUrl = Web("/cgi-bin/");
    r.m_nHttpProxyMode = kProxyNamed;
    r.m_strHttpProxyServerAddress = "127.0.0.1";
    r.m_nHttpProxyPort = rig().Port("PROXY");
    r.m_strHttpProxyUserName = rig().Get("PROXY_USER");
    r.m_strHttpProxyPassword = rig().Get("PROXY_PASSWORD");
    EXPECT_TRUE(Pages().cgiBinUrl.Verify(true)) << box.LogText();
    r.m_strHttpProxyPassword = "wrong";
    EXPECT_FALSE(Pages().cgiBinUrl.Verify(true)) << "quiet: no login dialog, the proxy refuses";
}

// ---- Perl -----------------------------------------------------------------------------

TEST_F(ServerPagesRigTest, PerlFoundByTheShellSearchAtAnUnusualPath) {
    Sandbox box;
    NetworkSettings& r = VerifiedAccount("unusualperl");
    EXPECT_TRUE(Pages().perl.Derive()) << box.LogText();
    EXPECT_EQ(r.m_strPerlPath, rig().Get("CASE_PERL"));
    EXPECT_EQ(r.m_strCgiExtension, ".pl");
    EXPECT_EQ(box.LogText().find("box\t"), std::string::npos) << "guesses are quiet: " << box.LogText();
}

TEST_F(ServerPagesRigTest, AnEmptyExtensionOnTheShownPageBecomesDotPlAndIsFocused) {
    Sandbox box;
    NetworkSettings& r = Account("");
    r.m_strCgiBinUrl = r.m_strWebSiteUrl + "cgi-bin/";
    r.m_strPerlPath = "/usr/bin/perl";
    r.m_strCgiExtension.clear();
    CPerlPage& page = Pages().perl;
    ASSERT_TRUE(page.EnsureInitialised());
    EXPECT_FALSE(page.Verify(false));
    EXPECT_EQ(r.m_strCgiExtension, ".pl");
    EXPECT_EQ(page.Control(CPerlPage::IDC_EXTENSION)->value, ".pl");
    EXPECT_EQ(page.FocusControl(), CPerlPage::IDC_EXTENSION);
    EXPECT_NE(box.LogText().find("The Perl script extension is incorrect."), std::string::npos) << box.LogText();
    // Not shown (the automatic pass), the page goes on with ".pl".
    test::PagesWizard hidden;
    hidden.Start();
    test::FillVerifiedAccount(hidden.main, rig(), "");
    hidden.main.m_strCgiExtension.clear();
    EXPECT_TRUE(hidden.pages->perl.Verify(true));
}

TEST_F(ServerPagesRigTest, CgiBinThatRunsOnlyDotCgi) {
    Sandbox box;
    NetworkSettings& r = VerifiedAccount("cgionly");
    EXPECT_FALSE(Pages().perl.Verify(false));
    EXPECT_NE(box.LogText().find("The Perl script extension is incorrect."), std::string::npos) << box.LogText();
    EXPECT_EQ(Pages().perl.FocusControl(), CPerlPage::IDC_EXTENSION);
    EXPECT_TRUE(Pages().perl.Derive());
    EXPECT_EQ(r.m_strCgiExtension, ".cgi");
    EXPECT_EQ(r.m_strPerlPath, "/usr/bin/perl");
}

TEST_F(ServerPagesRigTest, OutboundHttpTargetIsASettingAndNamedWhenItFails) {
    Sandbox box;
    NetworkSettings& r = VerifiedAccount("unusualperl");
    r.m_strPerlPath = "/usr/bin/perl";
    // Nothing listens there: the scripts run, but cannot fetch anything.
    ASSERT_TRUE(reg::Hive().SetString(reg::Root::LocalMachine, kWizardSettingsKey, "OutboundHttpTestServer",
                                      "127.0.0.1:1"));
    // The shell search finds the host's Perl and its scripts run: no other Perl path or
    // extension can change what the server cannot do, so the pass stops there.
    EXPECT_FALSE(Pages().perl.Derive());
    EXPECT_EQ(r.m_strPerlPath, rig().Get("CASE_PERL"));
    EXPECT_EQ(r.m_strCgiExtension, ".pl");
    EXPECT_EQ(box.LogText().find("box\t"), std::string::npos) << box.LogText();
    EXPECT_FALSE(Pages().perl.Verify(false));
    const std::string log = box.LogText();
    EXPECT_NE(log.find(test::Escaped("The CGI script failed to open a connection to a remote server.\r\n")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("tried to fetch http://127.0.0.1:1/"), std::string::npos) << log;
}

TEST_F(ServerPagesRigTest, PerlTestsOnServersThatLackSomething) {
    const struct {
        const char* account;
        bool customerAccounts;
        const char* logged;  // "" : no box
        int md5State;
    } cases[] = {
        {"shortget", false,
         "Warning:  Your web server is truncating HTTP GET commands at 512 bytes.  This may cause problems", 1},
        {"nomd5", true, "", 0},
        {"nomd5", false, "", 1},  // without customer accounts nobody asks about MD5
        {"", true, "", 1},
    };
    for (const auto& c : cases) {
        Sandbox box;
        NetworkSettings& r = VerifiedAccount(c.account);
        r.m_bCustomerAccounts = c.customerAccounts;
        r.m_nMD5InstalledState = 1;
        // The truncation warning is shown also when the call is quiet.
        EXPECT_TRUE(Pages().perl.Verify(true)) << c.account << box.LogText();
        if (*c.logged)
            EXPECT_NE(box.LogText().find(c.logged), std::string::npos) << c.account << box.LogText();
        else
            EXPECT_EQ(box.LogText().find("box\t"), std::string::npos) << c.account << box.LogText();
        EXPECT_EQ(r.m_nMD5InstalledState, c.md5State) << c.account;
        EXPECT_EQ(test::LeftOnTheServer(rig()), std::vector<std::string>{}) << c.account;
    }
}

}  // namespace
}  // namespace kor::netwizard

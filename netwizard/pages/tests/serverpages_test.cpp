// The web server pages without a server: what they refuse before any traffic, the
// fields and buttons, the secure variants that take the main settings, the mail page's
// checks and proposals, and the addresses built from other addresses.
#include <gtest/gtest.h>

#include "netwizard/net/tests/testsupport.h"
#include "netwizard/pages/pageurls.h"
#include "netwizard/pages/tests/pagesrigsupport.h"
#include "platform/registry.h"

namespace kor::netwizard {
namespace {

using testing::Sandbox;

// AbsoluteLocation resolves a redirect's Location against the request URL. A relative path joins
// the script's folder /cgi-bin/, dot segments climb from it, and a root path keeps host and port
// 8080. An absolute location stands as it is, and a scheme-relative one takes the given scheme.
TEST(PageUrls, RedirectLocationsAndPortsAsTheServerMeantThem) {
    // Parsed once for all cases; the query x=1 appears in no resolved location.
    const auto request = *CNetworkUtils::ParseUrl("http://shop.example:8080/cgi-bin/KorvaneBasicCgiTest.pl?x=1");
    const struct {
        const char* name;
        const char* scheme;
        const char* location;
        const char* expected;
    } cases[] = {
        {"relative to the script's folder", "http", "other/X.pl", "http://shop.example:8080/cgi-bin/other/X.pl"},
        {"dot segments", "http", "../scripts/X.pl", "http://shop.example:8080/scripts/X.pl"},
        {"from the root", "http", "/moved/", "http://shop.example:8080/moved/"},
        {"absolute kept", "http", "https://secure.example/cgi-bin/", "https://secure.example/cgi-bin/"},
        {"scheme relative", "https", "//other.example/x/", "https://other.example/x/"},
        {"another scheme's default port is written", "https", "/x/", "https://shop.example:8080/x/"},
    };
    for (const auto& c : cases) EXPECT_EQ(AbsoluteLocation(c.scheme, request, c.location), c.expected) << c.name;
    // ServerWithPort drops the port only when it is the scheme's default: 80 for http and 443 for
    // https. Port 80 under https is kept, giving "h:80".
    EXPECT_EQ(ServerWithPort("http", "h", 80), "h");
    EXPECT_EQ(ServerWithPort("https", "h", 443), "h");
    EXPECT_EQ(ServerWithPort("https", "h", 80), "h:80");
    // FtpHostName strips a ":port" suffix and leaves a bare host unchanged.
    EXPECT_EQ(FtpHostName("ftp.example:2121"), "ftp.example");
    EXPECT_EQ(FtpHostName("ftp.example"), "ftp.example");
}

TEST(WebSiteAddressPage, FieldButtonsAndAnAddressRefusedBeforeAnyTraffic) {
    Sandbox box;
    test::PagesWizard w(0);
    w.Start();
    CWebSiteAddressPage& page = w.pages->webSite;
    ASSERT_TRUE(page.EnsureInitialised());
    page.OnSetActive();
    EXPECT_EQ(w.view.buttons, kWizBack) << "an empty address disables Next";
    // The value is set and OnControlChanged is called, which is what re-evaluates the buttons.
    page.Control(CWebSiteAddressPage::IDC_ADDRESS)->value = "http://www.example.com/shop/kcatalog";
    page.OnControlChanged(CWebSiteAddressPage::IDC_ADDRESS);
    EXPECT_EQ(w.view.buttons, kWizBack | kWizNext);
    ASSERT_TRUE(page.UpdateData(true));
    EXPECT_EQ(w.main.m_strWebSiteUrl, "http://www.example.com/shop/");
    // An https address is put straight into the record, past the field, so Verify itself must
    // refuse it, name the reason and focus the address field.
    w.main.m_strWebSiteUrl = "https://www.example.com/";
    EXPECT_FALSE(page.Verify(false));
    EXPECT_NE(box.LogText().find("SSL URLs are not allowed in this field."), std::string::npos) << box.LogText();
    EXPECT_EQ(page.FocusControl(), CWebSiteAddressPage::IDC_ADDRESS);
}

// With PagesWizard(1) the secure pages need no server. They copy the main settings, giving the web
// site address https, and are always skipped. The empty log shows that no box and no connection
// message was raised.
TEST(SecurePages, OnTheWebServersOwnMachineTheyTakeTheMainSettingsWithoutAServer) {
    Sandbox box;
    test::PagesWizard w(1);
    w.Start();
    w.main.m_strWebSiteUrl = "http://www.example.com/shop/";
    w.main.m_strWebServerSoftware = "Apache";
    w.main.m_strPerlPath = "/opt/perl";
    w.main.m_strCgiExtension = ".cgi";
    // VerifySilently copies the main site address with its scheme switched and the server software
    // as is.
    EXPECT_TRUE(w.pages->sslWebSite.VerifySilently());
    EXPECT_TRUE(w.pages->sslWebSite.IsAlwaysSkip());
    EXPECT_EQ(w.secure.m_strWebSiteUrl, "https://www.example.com/shop/");
    EXPECT_EQ(w.secure.m_strWebServerSoftware, "Apache");
    // The catalog path page carries the Perl path and the extension over to the secure record.
    EXPECT_TRUE(w.pages->sslCatalogPath.VerifySilently());
    EXPECT_EQ(w.secure.m_strPerlPath, "/opt/perl");
    EXPECT_EQ(w.secure.m_strCgiExtension, ".cgi");
    EXPECT_EQ(box.LogText(), "");
}

// Each SSL mode refuses the other scheme: mode 0 rejects an https address and mode 2 an http one.
// In mode 2 the page works on the secure record.
TEST(CgiBinUrlPage, SslRulesRefuseTheAddressBeforeAnyTraffic) {
    const struct {
        int sslMode;
        const char* address;
        const char* message;
    } cases[] = {
        {0, "https://www.example.com/cgi-bin/", "unless you select SSL as your credit card security method first"},
        {2, "http://www.example.com/cgi-bin/", "because you selected SSL as your credit card security method first"},
    };
    for (const auto& c : cases) {
        Sandbox box;
        test::PagesWizard w(c.sslMode);
        w.Start();
        // The record the CGI-BIN page checks in this mode: the secure one in mode 2, the main one
        // otherwise.
        NetworkSettings& r = c.sslMode == 2 ? w.secure : w.main;
        r.m_strCgiBinUrl = c.address;
        r.m_strFtpServerAddress = "127.0.0.1:1";  // nothing answers: a test that got this far would say so
        EXPECT_FALSE(w.pages->cgiBinUrl.Verify(false));
        EXPECT_NE(box.LogText().find(c.message), std::string::npos) << box.LogText();
        // No "FTP" in the log shows the refusal came before any FTP connection was tried.
        EXPECT_EQ(box.LogText().find("FTP"), std::string::npos) << "no connection was tried: " << box.LogText();
    }
}

// The SMTP login is checked before any lookup. It must be non-empty and at most 64 characters,
// with no blank and no byte above 126. The last case passes the checks and fails only on looking
// up the .invalid server.
TEST(MailPage, InputIsCheckedBeforeAnyTraffic) {
    // 64 and 65 characters, the two sides of the length limit.
    const std::string long64(64, 'u'), long65(65, 'u');
    const struct {
        const char* name;
        std::string user, password;
        const char* message;  // "" : the checks pass and the server is looked up
    } cases[] = {
        {"empty password", "mailer", "", "SMTP Username/Password can not be empty."},
        {"65 characters of user name", long65, "secret", "SMTP Username/Password can not be longer than 64 characters."},
        {"65 characters of password", "mailer", long65, "SMTP Username/Password can not be longer than 64 characters."},
        {"a blank in the password", "mailer", "pass word", "SMTP Username/Password characters can be in the range"},
        {"a character above 126", "mailer", "pass\xe9", "SMTP Username/Password characters can be in the range"},
        {"64 characters", long64, long64, "Error verifying the mail server address."},
    };
    for (const auto& c : cases) {
        Sandbox box;
        test::PagesWizard w(0);
        w.Start();
        NetworkSettings& r = w.main;
        // Vendor mail and SMTP authentication on, so the page checks the server address and the
        // login.
        r.m_nVendorMailFlag = 1;
        r.m_strEmailAddress = "shop@example.com";
        r.m_strSmtpServerAddress = "mail.shop.invalid:587";
        r.m_nSmtpAuthRequired = 1;
        r.m_strSmtpUserName = c.user;
        r.m_strSmtpPassword = c.password;
        EXPECT_FALSE(w.pages->mail.Verify(false)) << c.name;
        EXPECT_NE(box.LogText().find(c.message), std::string::npos) << c.name << ": " << box.LogText();
        // The credential messages start with 'S' ("SMTP Username...") and focus the user field;
        // the lookup error starts with 'E' and focuses the server field.
        EXPECT_EQ(w.pages->mail.FocusControl(), *c.message == 'S' ? CMailPage::IDC_SMTP_USER : CMailPage::IDC_SMTP_SERVER)
            << c.name;
    }
}

// With nothing to mail, Verify passes without looking up the server and logs nothing; then the
// buttons follow the check boxes.
TEST(MailPage, NothingToMailNeedsNoServerAndTheButtonsFollowTheBoxes) {
    Sandbox box;
    test::PagesWizard w(0);
    w.Start();
    CMailPage& page = w.pages->mail;
    w.main.m_strSmtpServerAddress = "mail.shop.invalid";  // never looked up
    EXPECT_TRUE(page.Verify(false));
    EXPECT_EQ(box.LogText(), "");
    ASSERT_TRUE(page.EnsureInitialised());
    page.OnSetActive();
    EXPECT_EQ(w.view.buttons, kWizBack | kWizNext);
    // Vendor mail on enables the email field and, with that field empty, turns Next off. Turning
    // it off again disables the field and restores Next.
    page.Control(CMailPage::IDC_VENDOR_MAIL)->checked = true;
    page.OnControlChanged(CMailPage::IDC_VENDOR_MAIL);
    EXPECT_EQ(w.view.buttons, kWizBack) << "a vendor mail needs an address";
    EXPECT_TRUE(page.Control(CMailPage::IDC_EMAIL)->enabled);
    page.Control(CMailPage::IDC_VENDOR_MAIL)->checked = false;
    page.OnControlChanged(CMailPage::IDC_VENDOR_MAIL);
    EXPECT_EQ(w.view.buttons, kWizBack | kWizNext);
    EXPECT_FALSE(page.Control(CMailPage::IDC_EMAIL)->enabled);
    // Authentication on enables the user field, and Next waits for both a user name and a
    // password.
    page.Control(CMailPage::IDC_AUTH_REQUIRED)->checked = true;
    page.OnControlChanged(CMailPage::IDC_AUTH_REQUIRED);
    EXPECT_EQ(w.view.buttons, kWizBack) << "a login needs a user name and a password";
    EXPECT_TRUE(page.Control(CMailPage::IDC_SMTP_USER)->enabled);
}

// Derive fills the SMTP server and address from the mail client's registry values when they exist
// and leaves them empty otherwise. It returns false in both cases.
TEST(MailPage, DeriveProposesTheMailClientsServerAndAddress) {
    for (bool keys : {false, true}) {
        Sandbox box;
        if (keys) {
            // Written under the current user's hive before the wizard starts, so Derive can read
            // them.
            reg::Hive hive;
            ASSERT_TRUE(hive.SetString(reg::Root::CurrentUser, CMailPage::kMailClientServicesKey, "SMTP_Server",
                                       "smtp.isp.example"));
            ASSERT_TRUE(hive.SetString(reg::Root::CurrentUser, CMailPage::kMailClientUserKey, "User_Addr",
                                       "owner@isp.example"));
        }
        test::PagesWizard w(0);
        w.Start();
        // False even when both values are found: they are only proposals.
        EXPECT_FALSE(w.pages->mail.Derive());
        EXPECT_EQ(w.main.m_strSmtpServerAddress, keys ? "smtp.isp.example" : "");
        EXPECT_EQ(w.main.m_strEmailAddress, keys ? "owner@isp.example" : "");
    }
}

// What a user types is taken in its usual form or refused with a message that names
// the field and the value, before any traffic: blanks around a value, a port above
// 65535 (which a 16-bit field would wrap), a port in a server address, blanks and
// non-ASCII characters in a mail address, and an address pasted as a URL.
TEST(TypedInput, TakenInItsUsualFormOrRefusedByName) {
    // Blanks around typed text are dropped; a password keeps them.
    {
        // The FTP server and user name lose surrounding spaces and tabs; the password is kept
        // exactly as typed.
        Sandbox box;
        test::PagesWizard w(0);
        w.Start();
        CFtpServerPage& page = w.pages->ftpServer;
        ASSERT_TRUE(page.EnsureInitialised());
        w.Type(page, CFtpServerPage::IDC_SERVER, "  ftp.example.com \t");
        w.Type(page, CFtpServerPage::IDC_USER, " merchant ");
        w.Type(page, CFtpServerPage::IDC_PASSWORD, " pass word ");
        ASSERT_TRUE(page.UpdateData(true));
        EXPECT_EQ(w.main.m_strFtpServerAddress, "ftp.example.com");
        EXPECT_EQ(w.main.m_strFtpUserName, "merchant");
        EXPECT_EQ(w.main.m_strFtpPassword, " pass word ");
    }
    // A proxy port the field cannot hold is refused by name, and the record keeps its port.
    for (const char* port : {"99999", "65536", "0"}) {
        // 99999 and 65536 do not fit in 16 bits and 0 is no port. Each is refused by UpdateData,
        // the record keeps 3128, and focus goes to the port field.
        Sandbox box;
        test::PagesWizard w(0);
        w.Start();
        CProxyPage& page = w.pages->proxy;
        ASSERT_TRUE(page.EnsureInitialised());
        w.main.m_nHttpProxyPort = 3128;
        w.Choose(page, CProxyPage::IDC_HTTP_PROXY);
        w.Type(page, CProxyPage::IDC_HTTP_SERVER, "proxy.example.com");
        w.Type(page, CProxyPage::IDC_HTTP_PORT, port);
        EXPECT_FALSE(page.UpdateData(true)) << port;
        EXPECT_EQ(w.main.m_nHttpProxyPort, 3128) << port;
        EXPECT_NE(box.LogText().find(std::string("The HTTP proxy port \"") + port + "\" is not valid."), std::string::npos)
            << box.LogText();
        EXPECT_EQ(page.FocusControl(), CProxyPage::IDC_HTTP_PORT);
    }
    {
        // Blanks around a port are dropped and 65535, the top of the range, is accepted.
        Sandbox box;
        test::PagesWizard w(0);
        w.Start();
        CProxyPage& page = w.pages->proxy;
        ASSERT_TRUE(page.EnsureInitialised());
        w.Choose(page, CProxyPage::IDC_FTP_PROXY);
        w.Type(page, CProxyPage::IDC_FTP_SERVER, "proxy.example.com");
        w.Type(page, CProxyPage::IDC_FTP_PORT, " 65535 ");
        EXPECT_TRUE(page.UpdateData(true));
        EXPECT_EQ(w.main.m_nFtpProxyPort, 65535);
    }
    // Server addresses and the mail address, checked before anything is looked up.
    const struct {
        // Each case fails either the FTP server page's Verify, when ftpServer is set, or the mail
        // page's Verify; the logged message names the field and the value.
        const char* name;
        const char* ftpServer;  // "" : the mail page is checked
        const char* smtpServer;
        const char* email;
        const char* message;
    } cases[] = {
        {"FTP port too big", "ftp.example.com:99999", "", "",
         "The port \"99999\" in the FTP server address \"ftp.example.com:99999\" is not valid."},
        {"FTP port not a number", "ftp.example.com:ftp", "", "",
         "The port \"ftp\" in the FTP server address \"ftp.example.com:ftp\" is not valid."},
        {"SMTP port too big", "", "mail.example.com:70000", "shop@example.com",
         "The port \"70000\" in the SMTP server address \"mail.example.com:70000\" is not valid."},
        {"SMTP name", "", "mail_host:587", "shop@example.com", "\"mail_host\" is an invalid server name."},
        {"a blank in the mail address", "", "mail.shop.invalid", "shop @example.com",
         "The email address \"shop @example.com\" has a blank or a control character in it."},
        {"non-ASCII mail address", "", "mail.shop.invalid", "j\xc3\xbcrgen@example.com",
         "The email address \"j\xc3\xbcrgen@example.com\" has characters other than ASCII"},
        {"mail address without a domain", "", "mail.shop.invalid", "shop@example",
         "Invalid email address \"shop@example\".  The email address must be formatted like"},
    };
    for (const auto& c : cases) {
        Sandbox box;
        test::PagesWizard w(0);
        w.Start();
        NetworkSettings& r = w.main;
        // The FTP user name is filled so that the server address is what gets refused.
        if (*c.ftpServer) {
            r.m_strFtpServerAddress = c.ftpServer;
            r.m_strFtpUserName = "merchant";
            EXPECT_FALSE(w.pages->ftpServer.Verify(false)) << c.name;
            EXPECT_EQ(w.pages->ftpServer.FocusControl(), CFtpServerPage::IDC_SERVER) << c.name;
        } else {
            // The mail page checks its addresses only with vendor mail on.
            r.m_nVendorMailFlag = 1;
            r.m_strSmtpServerAddress = c.smtpServer;
            r.m_strEmailAddress = c.email;
            EXPECT_FALSE(w.pages->mail.Verify(false)) << c.name;
        }
        EXPECT_NE(box.LogText().find(c.message), std::string::npos) << c.name << ": " << box.LogText();
    }
}

// Without a way out, the proxy page's message names the test server it could not find.
TEST(ProxyPage, ATestServerThatIsNotFoundIsNamed) {
    // Writes test server slots 1 to 5 for FTP and HTTP under the wizard's settings key. Only slot
    // 1 names a host, a .invalid name that cannot resolve, and the other slots are empty.
    Sandbox box;
    reg::Hive hive;
    const char* key = "SOFTWARE\\Korvane\\Storlane\\NetSetupWizard";
    for (int i = 1; i <= 5; ++i) {
        for (const char* kind : {"FtpTestServer", "HttpTestServer"})
            ASSERT_TRUE(hive.SetString(reg::Root::LocalMachine, key, kind + std::to_string(i),
                                       i == 1 ? "test-server.example.invalid" : ""));
    }
    test::PagesWizard w(0);
    w.Start();
    // Both protocols are direct, so Verify must reach the test server itself; it fails on the
    // lookup, and the message names that server.
    w.main.m_nHttpProxyMode = kProxyDirect;
    w.main.m_nFtpProxyMode = kProxyDirect;
    EXPECT_FALSE(w.pages->proxy.Verify(false));
    EXPECT_NE(box.LogText().find("Looking up the test server \"test-server.example.invalid\" failed: Host not found."),
              std::string::npos)
        << box.LogText();
}

}  // namespace
}  // namespace kor::netwizard

// The settings record: defaults, reset and copy, the review texts, and the host's
// derivations at the level of both records.
#include "netwizard/api/networksettings.h"

#include <gtest/gtest.h>

namespace kor::netwizard {
namespace {

// Each TEST_F gets a new LibraryState member, so both records, sslMode, brochureOnly and
// confirmEachDefault start from their defaults in every test, and no test sees another's changes.
class LibraryStateTest : public testing::Test {
protected:
    LibraryState lib;  // a fresh state per test, not the library's own
};

// Reset clears the account fields (password, old Microsoft FTP flag, server OS kind) but keeps
// m_nCgiScriptId and the host's custom prompts. CustomPrompt returns "" for a key that was never
// set, as key 2 shows.
TEST(NetworkSettings, DefaultsAndResetKeepScriptIdAndPrompts) {
    NetworkSettings s;
    EXPECT_EQ(s.m_nHttpProxyMode, kProxyDirect);
    EXPECT_EQ(s.m_nHttpProxyPort, 80);
    EXPECT_EQ(s.m_nFtpProxyPort, 21);
    EXPECT_EQ(s.m_strCodebase, "./");
    EXPECT_TRUE(s.m_bScriptExecutionDirectoryState);
    EXPECT_EQ(s.m_nMD5InstalledState, 1);
    EXPECT_EQ(s.m_nNonParsedHeadersState, 1);
    // These values are set before Reset: the script id and prompt must survive it, and the rest
    // must go back to their defaults.
    s.m_nCgiScriptId = 42;
    s.m_mapCustomPrompts[1] = "hello";
    s.m_strFtpPassword = "pw";
    s.m_bOldMicrosoftFtpServer = true;
    s.m_nServerOsKind = kServerOsVms;
    s.Reset();
    EXPECT_EQ(s.m_nCgiScriptId, 42);
    EXPECT_EQ(s.CustomPrompt(1), "hello");
    EXPECT_EQ(s.CustomPrompt(2), "");
    EXPECT_EQ(s.m_strFtpPassword, "");
    EXPECT_FALSE(s.m_bOldMicrosoftFtpServer);
    EXPECT_EQ(s.m_nServerOsKind, kServerOsUnknown);
}

// Copying takes every setting but no prompts. Copy construction leaves b with an empty prompt map.
// Assignment keeps the target's own prompts, so c still has prompt 2 but gets none of a's.
// Self-assignment must leave both a's fields and its prompt 1 in place.
TEST(NetworkSettings, CopyLeavesPromptsBehind) {
    NetworkSettings a;
    a.m_strFtpServerAddress = "ftp.example.com";
    a.m_nCgiScriptId = 9;
    a.m_mapCustomPrompts[1] = "host text";
    NetworkSettings b(a);
    EXPECT_EQ(b.m_strFtpServerAddress, "ftp.example.com");
    EXPECT_EQ(b.m_nCgiScriptId, 9);
    EXPECT_TRUE(b.m_mapCustomPrompts.empty());
    NetworkSettings c;
    c.m_mapCustomPrompts[2] = "own";
    c = a;
    EXPECT_EQ(c.CustomPrompt(2), "own");
    EXPECT_EQ(c.CustomPrompt(1), "");
    // After a = self, the string member is read through the same object, so the value check proves
    // self-assignment did not clear the fields it copies.
    const std::string* before = &a.m_strFtpServerAddress;
    NetworkSettings& self = a;
    a = self;
    EXPECT_EQ(a.m_strFtpServerAddress, "ftp.example.com");
    EXPECT_EQ(&a.m_strFtpServerAddress, before);
    EXPECT_EQ(a.CustomPrompt(1), "host text");
}

// IsIisServer decides from the Server header text stored in m_strWebServerSoftware:
// "Microsoft-IIS/5.0" counts, "Apache/2.4" does not.
TEST(NetworkSettings, IisFromServerHeader) {
    NetworkSettings s;
    s.m_strWebServerSoftware = "Microsoft-IIS/5.0";
    EXPECT_TRUE(s.IsIisServer());
    s.m_strWebServerSoftware = "Apache/2.4";
    EXPECT_FALSE(s.IsIisServer());
}

// Sets every field the summaries print, so the texts below can be compared in full. The HTTP proxy
// is named and the FTP proxy preconfigured, so both proxy wordings are covered. Vendor mail and
// SMTP login are on, so the mail lines print.
NetworkSettings FilledRecord() {
    NetworkSettings s;
    s.m_strIspName = "Hosting Co";
    s.m_nHttpProxyMode = kProxyNamed;
    s.m_strHttpProxyServerAddress = "proxy.lan";
    s.m_nHttpProxyPort = 3128;
    s.m_strHttpProxyUserName = "pu";
    s.m_strHttpProxyPassword = "ppw";
    s.m_nFtpProxyMode = kProxyPreconfigured;
    s.m_strFtpServerAddress = "ftp.example.com";
    s.m_strFtpUserName = "merchant";
    s.m_strFtpPassword = "secret";
    s.m_bPassiveFtp = true;
    s.m_strFtpPathToCgiBin = "cgi-bin";
    s.m_strFtpPathFromCgiBinToCatalog = "../public_html/kcatalog/";
    s.m_strCatalogUrl = "http://www.example.com/kcatalog/";
    s.m_strCgiBinUrl = "http://www.example.com/cgi-bin/";
    s.m_strPerlPath = "/usr/bin/perl";
    s.m_strCgiExtension = ".pl";
    s.m_strCgiPathFromCgiBinToCatalog = "../public_html/kcatalog/";
    s.m_nCgiScriptId = 12;
    s.m_nVendorMailFlag = 1;
    s.m_strSmtpServerAddress = "mail.example.com";
    s.m_strEmailAddress = "shop@example.com";
    s.m_nSmtpAuthRequired = 1;
    s.m_strSmtpUserName = "mailer";
    s.m_strSmtpPassword = "mpw";
    return s;
}

// Each label is followed by tabs, and lines end in CRLF. Passwords print one asterisk per
// character ("ppw" gives "***", "secret" gives "******"). A named proxy prints "proxy" with its
// server, port and user; a preconfigured one prints "default" alone. The default codebase "./"
// shows, and the default TLS mode adds the "when the server offers it" line after the passive-FTP
// line.
TEST(Summaries, FullSummaryText) {
    EXPECT_EQ(FilledRecord().FullSummary(),
              "ISP:\t\t\tHosting Co\r\n\r\n"
              "HTTP Proxy:\t\tproxy\r\n  Server:\t\t\tproxy.lan\r\n  Port:\t\t\t3128\r\n  User:\t\t\tpu\r\n"
              "  Password:\t\t***\r\n\r\n"
              "FTP Proxy:\t\tdefault\r\n\r\n"
              "FTP Server:\t\tftp.example.com\r\n  User:\t\t\tmerchant\r\n  Password:\t\t******\r\n"
              "  Using passive FTP transfers.\r\n"
              "  FTP over TLS when the server offers it.\r\n"
              "  Path to the CGI-BIN Directory:\r\n\t\t\tcgi-bin\r\n"
              "  Path from the CGI-BIN Directory to the Catalog Directory:\r\n\t\t\t../public_html/kcatalog/\r\n\r\n"
              "Catalog URL:\t\thttp://www.example.com/kcatalog/\r\n\r\n"
              "Codebase:\t\t./\r\n\r\n"
              "CGI-BIN URL:\t\thttp://www.example.com/cgi-bin/\r\nPerl Location:\t\t/usr/bin/perl\r\n"
              "CGI Script Extension:\t.pl\r\n"
              "Path from the CGI-BIN Directory to the Catalog Directory (as viewed from the CGI Script):\r\n"
              "\t\t\t../public_html/kcatalog/\r\nCGI Script ID:\t\t12\r\n\r\n"
              "Mail Server:\t\tmail.example.com\r\n"
              "Email Address:\t\tshop@example.com\r\n\r\n"
              "SMTP User Name:\t\tmailer\r\nSMTP Password:\t\t***\r\n\r\n");
}

// The brochure text names the catalog path "Path to the Brochure Directory". It must hold no CGI,
// Perl or mail lines, and it must not show the FTP password "secret" in clear.
TEST(Summaries, BrochureSummaryHasNoScriptOrMailLines) {
    const std::string text = FilledRecord().BrochureSummary();
    EXPECT_NE(text.find("  Path to the Brochure Directory:\r\n\t\t\t../public_html/kcatalog/\r\n\r\n"
                        "Catalog URL:\t\thttp://www.example.com/kcatalog/\r\n\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("CGI"), std::string::npos);
    EXPECT_EQ(text.find("Perl"), std::string::npos);
    EXPECT_EQ(text.find("Mail"), std::string::npos);
    EXPECT_EQ(text.find("secret"), std::string::npos);
}

// A default record prints no mail lines, and both proxies read "direct". Turning on customer
// accounts brings in the Mail Server line, empty here. The Email Address line stays out, since the
// vendor mail flag is still 0.
TEST(Summaries, MailLinesOnlyWhenMailIsUsed) {
    NetworkSettings s;
    EXPECT_EQ(s.FullSummary().find("Mail"), std::string::npos);
    EXPECT_NE(s.FullSummary().find("HTTP Proxy:\t\tdirect\r\n\r\nFTP Proxy:\t\tdirect\r\n\r\n"), std::string::npos);
    s.m_bCustomerAccounts = true;
    EXPECT_NE(s.FullSummary().find("Mail Server:\t\t\r\n"), std::string::npos);
    EXPECT_EQ(s.FullSummary().find("Email Address"), std::string::npos);
}

// With the codebase cleared, an untouched record gives an empty secure summary. Setting one field,
// the 4-character password, prints the whole block with empty values and "****".
TEST(Summaries, SecureServerSummary) {
    NetworkSettings s;
    s.m_strCodebase.clear();
    EXPECT_EQ(s.SecureServerSummary(), "");
    s.m_strFtpPassword = "abcd";
    EXPECT_EQ(s.SecureServerSummary(),
              "\r\n----------------------------------  Secure Server Settings  ----------------------------------\r\n\r\n"
              "FTP Server:\t\t\r\n  User:\t\t\t\r\n  Password:\t\t****\r\n  FTP over TLS when the server offers it.\r\n"
              "  Path to the CGI-BIN Directory:\r\n\t\t\t\r\n\r\n"
              "Codebase:\t\t\r\n\r\nCatalog URL:\t\t\r\n\r\n"
              "CGI-BIN URL:\t\t\r\nPath from the CGI-BIN Directory to the Catalog Directory (as viewed from the CGI "
              "Script):\r\n\t\t\t\r\n");
}

// The review says how the account logs in; records that never set the mode read as 1.
TEST(Summaries, TheFtpTlsModeIsShown) {
    // Each TLS mode paired with the review line it must produce.
    const struct {
        int mode;
        const char* line;
    } cases[] = {{kFtpTlsPlain, "  Plain FTP: the password is sent unencrypted.\r\n"},
                 {kFtpTlsWhenOffered, "  FTP over TLS when the server offers it.\r\n"},
                 {kFtpTlsRequired, "  FTP over TLS required.\r\n"}};
    // A freshly built record reads as "when offered". Each case then checks four things: the line
    // follows the passive-FTP line in the full summary, it also appears in the brochure text, a
    // copy carries the mode, and Reset puts it back to "when offered".
    EXPECT_EQ(NetworkSettings().m_nFtpTlsMode, kFtpTlsWhenOffered);
    for (const auto& c : cases) {
        NetworkSettings s = FilledRecord();
        s.m_nFtpTlsMode = c.mode;
        EXPECT_NE(s.FullSummary().find(std::string("  Using passive FTP transfers.\r\n") + c.line), std::string::npos)
            << c.mode;
        EXPECT_NE(s.BrochureSummary().find(c.line), std::string::npos) << c.mode;
        NetworkSettings copy(s);
        EXPECT_EQ(copy.m_nFtpTlsMode, c.mode);
        copy.Reset();
        EXPECT_EQ(copy.m_nFtpTlsMode, kFtpTlsWhenOffered);
    }
}

// User text is inserted as plain text, never used as a printf format, so "%s%n%d" and "100%" come
// out unchanged.
TEST(Summaries, TextsAreNeverFormats) {
    NetworkSettings s;
    s.m_strFtpServerAddress = "%s%n%d";
    s.m_strIspName = "100%";
    EXPECT_NE(s.FullSummary().find("FTP Server:\t\t%s%n%d\r\n"), std::string::npos);
    EXPECT_NE(s.FullSummary().find("ISP:\t\t\t100%\r\n"), std::string::npos);
}

// ReviewText depends on sslMode. Mode 0 gives the main record's full summary. Mode 1 adds the
// secure server block to that. Mode 2 gives the secure record's full summary. With brochureOnly
// also set, mode 2 gives the secure record's brochure text.
TEST_F(LibraryStateTest, ReviewTextBySslMode) {
    lib.main.m_strFtpServerAddress = "main.example.com";
    lib.secure.m_strFtpServerAddress = "secure.example.com";
    lib.sslMode = 0;
    EXPECT_EQ(lib.ReviewText(), lib.main.FullSummary());
    lib.sslMode = 1;
    EXPECT_EQ(lib.ReviewText(), lib.main.FullSummary() + lib.secure.SecureServerSummary());
    lib.sslMode = 2;
    EXPECT_EQ(lib.ReviewText(), lib.secure.FullSummary());
    lib.brochureOnly = true;
    EXPECT_EQ(lib.ReviewText(), lib.secure.BrochureSummary());
}

// The setters take host numbers: 2 becomes kProxyNamed on the main record. The out-of-range 7
// leaves main as it was but copies main's mode onto secure, overwriting the preconfigured mode set
// there. A valid host number, such as 1 for FTP, sets both records.
TEST_F(LibraryStateTest, InvalidProxyModeCopiesMainToSecure) {
    lib.SetHttpProxyMode(2);
    lib.secure.m_nHttpProxyMode = kProxyPreconfigured;
    lib.SetHttpProxyMode(7);
    EXPECT_EQ(lib.main.m_nHttpProxyMode, kProxyNamed);
    EXPECT_EQ(lib.secure.m_nHttpProxyMode, kProxyNamed);
    lib.SetFtpProxyMode(1);
    EXPECT_EQ(lib.main.m_nFtpProxyMode, kProxyPreconfigured);
    EXPECT_EQ(lib.secure.m_nFtpProxyMode, kProxyPreconfigured);
}

// Host numbers 0, 1 and 2 map to direct, preconfigured and named, and back again. An unknown host
// number gives -1, while an unknown record value gives 0.
TEST(ProxyModes, HostNumbersBothWays) {
    const struct {
        int host, record;
    } both[] = {{0, kProxyDirect}, {1, kProxyPreconfigured}, {2, kProxyNamed}};
    for (const auto& c : both) {
        EXPECT_EQ(ProxyModeFromHost(c.host), c.record) << c.host;
        EXPECT_EQ(ProxyModeToHost(c.record), c.host) << c.record;
    }
    EXPECT_EQ(ProxyModeFromHost(3), -1);
    // A record value outside the three modes reads as "none".
    for (int odd : {2, 4, -1, 7}) EXPECT_EQ(ProxyModeToHost(odd), 0) << odd;
}

TEST_F(LibraryStateTest, EmptyWebSiteTextFillsEmptyCatalogFromExistingAddress) {
    lib.main.m_strWebSiteUrl = "http://host/shop";
    lib.SetWebSiteUrl("");
    EXPECT_EQ(lib.main.m_strWebSiteUrl, "http://host/shop/");
    EXPECT_EQ(lib.main.m_strCatalogUrl, "http://host/shop/kcatalog/");
}

TEST_F(LibraryStateTest, SecureCgiBinDerivesHttpsWebSite) {
    lib.SetCgiBinUrl("http://server/cgi-bin/");
    lib.SetSslCgiBinUrl("");
    EXPECT_EQ(lib.secure.m_strCgiBinUrl, "https://server/cgi-bin/");
    EXPECT_EQ(lib.secure.m_strWebSiteUrl, "https://server/");
    EXPECT_EQ(lib.main.m_strWebSiteUrl, "http://server/");
    EXPECT_FALSE(lib.confirmEachDefault);
    lib.SetSslCgiBinUrl("https://secure.host/cgi/");
    EXPECT_TRUE(lib.confirmEachDefault);  // the secure web site address was known
    EXPECT_EQ(lib.secure.m_strWebSiteUrl, "https://server/");
}

// The catalog path gets a trailing slash. The web root is derived only while it is still empty:
// the catalog directory is removed, so "../public_html/kcatalog" gives "../public_html/". A path
// not ending in the catalog name becomes the web root as it is.
TEST_F(LibraryStateTest, FtpPathToCatalogDerivesWebRootOnce) {
    lib.SetFtpPathFromCgiBinToCatalog("../public_html/kcatalog");
    EXPECT_EQ(lib.main.m_strFtpPathFromCgiBinToCatalog, "../public_html/kcatalog/");
    EXPECT_EQ(lib.main.m_strFtpPathFromCgiBinToWebRoot, "../public_html/");
    lib.SetFtpPathFromCgiBinToCatalog("../www/kcatalog");
    EXPECT_EQ(lib.main.m_strFtpPathFromCgiBinToWebRoot, "../public_html/");  // not empty: kept

    LibraryState other;
    other.SetFtpPathFromCgiBinToCatalog("../shop");
    EXPECT_EQ(other.main.m_strFtpPathFromCgiBinToWebRoot, "");  // 8 characters: too short
    other.SetFtpPathFromCgiBinToCatalog("../public_html");
    EXPECT_EQ(other.main.m_strFtpPathFromCgiBinToWebRoot, "../public_html/");  // taken over unchanged
    LibraryState third;
    third.SetFtpPathFromCgiBinToCatalog("kcatalog");
    EXPECT_EQ(third.main.m_strFtpPathFromCgiBinToWebRoot, "");  // exactly the name: too short
}

// Init(true) resets both records and turns on customer accounts in each. Through Reset the script
// id survives, and confirmEachDefault, which lives outside the records, is left as it was.
TEST_F(LibraryStateTest, InitResetsBothRecordsAndSetsCustomerAccounts) {
    lib.main.m_strFtpServerAddress = "a";
    lib.secure.m_strFtpServerAddress = "b";
    lib.main.m_nCgiScriptId = 5;
    lib.confirmEachDefault = true;
    lib.Init(true);
    EXPECT_EQ(lib.main.m_strFtpServerAddress, "");
    EXPECT_EQ(lib.secure.m_strFtpServerAddress, "");
    EXPECT_TRUE(lib.main.m_bCustomerAccounts);
    EXPECT_TRUE(lib.secure.m_bCustomerAccounts);
    EXPECT_EQ(lib.main.m_nCgiScriptId, 5);
    EXPECT_TRUE(lib.confirmEachDefault);
}

}  // namespace
}  // namespace kor::netwizard

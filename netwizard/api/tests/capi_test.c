/* The wizard's C interface driven as a C host drives it: every setting handed over
 * and read back, with the derivations between them. Prints "N passed, N failed". */
#include <stdio.h>
#include <string.h>

#include "netwizard/api/netsetupwizard.h"
#include "netwizard/api/tests/capicheck.h"

/* Any non-zero value counts as true, so a getter that returns a flag as some value other than 1
   still passes. */
static void CheckTrue(const char* what, int condition) {
    CheckInt(what, condition != 0, 1);
}

/* Host proxy numbers 0..2 must round-trip through the record's own numbering. 7 and -1 fall
   outside and must leave the mode, and the ports cover the full 16-bit range. */
static void ProxyModes(void) {
    CWInit(false);
    /* After CWInit the record holds kProxyDirect, which reads back as host 0 (None). */
    CheckInt("default HTTP proxy mode reads as none", CWGetHttpProxyMode(), 0);
    CWSetHttpProxyMode(2);
    CheckInt("HTTP proxy mode 2", CWGetHttpProxyMode(), 2);
    /* 7 maps to -1 in ProxyModeFromHost, so the mode 2 set just before must still read back. */
    CWSetHttpProxyMode(7);
    CheckInt("HTTP proxy mode 7 leaves the main value", CWGetHttpProxyMode(), 2);
    CWSetHttpProxyMode(1);
    CheckInt("HTTP proxy mode 1", CWGetHttpProxyMode(), 1);
    CWSetHttpProxyMode(0);
    CheckInt("HTTP proxy mode 0", CWGetHttpProxyMode(), 0);
    CWSetFtpProxyMode(1);
    CheckInt("FTP proxy mode 1", CWGetFtpProxyMode(), 1);
    CWSetFtpProxyMode(-1);
    CheckInt("FTP proxy mode -1 leaves the main value", CWGetFtpProxyMode(), 1);
    CWSetFtpProxyPort(2121);
    CheckInt("FTP proxy port", CWGetFtpProxyPort(), 2121);
    CWSetHttpProxyPort(65535);
    CheckInt("HTTP proxy port keeps 16 bits", CWGetHttpProxyPort(), 65535);
}

static void PassiveMode(void) {
    /* Only 1 reads back as passive and 2 is expected to read as active. The secure setter must not
       touch the main record. */
    CWInit(false);
    CheckInt("active by default", CWGetFtpTransferMode(), 0);
    CWSetFtpTransferMode(1);
    CheckInt("mode 1 is passive", CWGetFtpTransferMode(), 1);
    CWSetFtpTransferMode(2);
    CheckInt("mode 2 is active", CWGetFtpTransferMode(), 0);
    CWSetSslFtpTransferMode(1);
    CheckInt("secure mode 1 is passive", CWGetSslFtpTransferMode(), 1);
    CheckInt("secure passive leaves the main record", CWGetFtpTransferMode(), 0);
}

/* FTP over TLS: 1 (when offered) for records a host never set, 0..2 round-trip per
 * record, anything else leaves the value. */
static void FtpTlsMode(void) {
    int mode;
    char name[64];
    /* Set to 0 before CWInit, so the following check proves that CWInit itself restores 1 rather
       than finding a value never touched. */
    CWSetFtpTlsMode(0);
    CWInit(false);
    CheckInt("TLS when offered after CWInit", CWGetFtpTlsMode(), 1);
    CheckInt("secure record too", CWGetSslFtpTlsMode(), 1);
    /* Main and secure get opposite values (0/2, 1/1, 2/0), so a setter or getter that reaches the
       wrong record fails. The loop ends with main at 2 and secure at 0. */
    for (mode = 0; mode <= 2; ++mode) {
        CWSetFtpTlsMode(mode);
        CWSetSslFtpTlsMode(2 - mode);
        snprintf(name, sizeof name, "main TLS mode %d", mode);
        CheckInt(name, CWGetFtpTlsMode(), mode);
        snprintf(name, sizeof name, "secure TLS mode %d", 2 - mode);
        CheckInt(name, CWGetSslFtpTlsMode(), 2 - mode);
    }
    /* Out-of-range values on both sides must leave the loop's last values in place. */
    CWSetFtpTlsMode(3);
    CWSetSslFtpTlsMode(-1);
    CheckInt("3 leaves the main mode", CWGetFtpTlsMode(), 2);
    CheckInt("-1 leaves the secure mode", CWGetSslFtpTlsMode(), 0);
}

static void WebSiteAndCatalog(void) {
    CWInit(false);
    /* Empty records must give neither a lone "/" nor a bare catalog address. */
    CWSetWebSiteUrl("");
    CheckStr("empty web site address on empty records", CWGetWebSiteUrl(), "");
    CheckStr("no catalog address without a web site", CWGetCatalogUrl(), "");
    CWSetWebSiteUrl("http://host/shop");
    CheckStr("web site gets its slash", CWGetWebSiteUrl(), "http://host/shop/");
    CheckStr("catalog from the web site", CWGetCatalogUrl(), "http://host/shop/kcatalog/");
    CWSetWebSiteUrl("");
    CheckStr("empty text keeps the web site", CWGetWebSiteUrl(), "http://host/shop/");
    /* A new web site must not re-derive the catalog, since only an empty catalog is filled. */
    CWSetWebSiteUrl("http://other/");
    CheckStr("a catalog address is not re-derived", CWGetCatalogUrl(), "http://host/shop/kcatalog/");
    CWSetCatalogUrl("");
    CheckStr("empty catalog changes nothing", CWGetCatalogUrl(), "http://host/shop/kcatalog/");
    CWSetCatalogUrl("http://x/cat");
    CheckStr("catalog taken as given", CWGetCatalogUrl(), "http://x/cat");
    CheckStr("catalog written to the secure record too", CWGetSslCatalogUrl(), "http://x/cat");
    /* An empty secure catalog takes the https form of the main catalog set just before. */
    CWSetSslCatalogUrl("");
    CheckStr("empty secure catalog: https form of the main one", CWGetSslCatalogUrl(), "https://x/cat");

    CWInit(false);
    /* A web site already ending in the catalog directory must not get that directory twice in the
       catalog address. */
    CWSetWebSiteUrl("http://www.example.com/kcatalog");
    CheckStr("web site ending in the catalog name", CWGetCatalogUrl(), "http://www.example.com/kcatalog/");
}

static void CgiBinDerivations(void) {
    CWInit(false);
    /* A parsed cgi-bin address gives the web site from its server part, and that web site in turn
       gives the catalog. */
    CWSetCgiBinUrl("http://server/cgi-bin/");
    CheckStr("cgi-bin kept", CWGetCgiBinUrl(), "http://server/cgi-bin/");
    CheckStr("web site from the cgi-bin server", CWGetWebSiteUrl(), "http://server/");
    CheckStr("catalog from the derived web site", CWGetCatalogUrl(), "http://server/kcatalog/");
    /* An empty secure cgi-bin takes the https form of the main one, and the web site and catalog
       derived from it are https as well. */
    CWSetSslCgiBinUrl("");
    CheckStr("secure cgi-bin: https form of the main one", CWGetSslCgiBinUrl(), "https://server/cgi-bin/");
    CheckStr("secure catalog from its derived web site", CWGetSslCatalogUrl(), "https://server/kcatalog/");

    CWInit(false);
    /* With a web site address present, the cgi-bin address must not replace it, even when it names
       another server. */
    CWSetWebSiteUrl("http://www.shop.com/");
    CWSetCgiBinUrl("http://cgi.host.com/cgi-bin/");
    CheckStr("a web site address is kept", CWGetWebSiteUrl(), "http://www.shop.com/");

    CWInit(false);
    /* Addresses without a scheme take the unparsed branch. After the trailing slash is stripped
       the last slash sits at 15, past the threshold, so the cut applies; in "srv/cgi/" it sits at
       3 and the address is kept whole. */
    CWSetCgiBinUrl("www.example.com/cgi-bin/");
    CheckStr("unparsed cgi-bin: cut at the last slash", CWGetWebSiteUrl(), "www.example.com/");
    CWInit(false);
    CWSetCgiBinUrl("srv/cgi/");
    CheckStr("unparsed cgi-bin with an early slash kept whole", CWGetWebSiteUrl(), "srv/cgi/");

    CWInit(false);
    /* An empty main cgi-bin gives no https form and so nothing to derive from. */
    CWSetSslCgiBinUrl("");
    CheckStr("no https form of an empty cgi-bin", CWGetSslCgiBinUrl(), "");
    CheckStr("and no secure catalog from it", CWGetSslCatalogUrl(), "");
}

/* The confirm flag depends on call order. CWInit does not clear it, so the second half passes only
   because setting a non-empty web site clears the flag left over from the first half. */
static void ConfirmEachDefaultOrder(void) {
    CWInit(false);
    CWSetWebSiteUrl("http://www.shop.com/");
    CWSetCgiBinUrl("http://www.shop.com/cgi-bin/");
    CheckTrue("web site then cgi-bin: confirm each setting", CWGetConfirmEachDefault());
    CWInit(false);
    CWSetCgiBinUrl("http://www.shop.com/cgi-bin/");
    CWSetWebSiteUrl("http://www.shop.com/");
    CheckTrue("cgi-bin then web site: no confirmation", !CWGetConfirmEachDefault());
}

static void FtpPathToCatalog(void) {
    CWInit(false);
    /* A path without its slash gets one; an empty path stays empty rather than becoming "/". */
    CWSetFtpPathFromCgiBinToCatalog("../public_html/kcatalog");
    CheckStr("path gets its slash", CWGetFtpPathFromCgiBinToCatalog(), "../public_html/kcatalog/");
    CWSetFtpPathFromCgiBinToCatalog("");
    CheckStr("empty path stays empty", CWGetFtpPathFromCgiBinToCatalog(), "");
}

static void InitKeepsWhatOutlivesARun(void) {
    /* Fills library-wide values and record fields, then CWInit(true) must keep the first group and
       reset the second. */
    CWInit(false);
    CWSetCgiScriptId(77);
    CWSetCustomPrompt("Subject: test", 3);
    /* The same prompt number is set twice, so the later text must replace the earlier one. */
    CWSetCustomPrompt("Subject: again", 3);
    CWSetSslMode(1);
    CWSetBrochureOnlyState(true);
    CWSetDataDirectory("/opt/storlane/data");
    CWSetRegistryLocation("Software\\Korvane\\Storlane7\\Wizard");
    CWSetFtpServerAddress("ftp.example.com");
    CWSetHttpProxyPort(3128);
    CWSetCodebase("../applets/");
    CWSetMD5InstalledState(0);
    CWSetScriptExecutionDirectoryState(false);
    CWSetSmtpAuthRequired(true);
    CWInit(true);
    CheckInt("script id kept", CWGetCgiScriptId(), 77);
    CheckStr("prompt kept (last text)", CWGetCustomPrompt(3), "Subject: again");
    CheckStr("unknown prompt is empty", CWGetCustomPrompt(4), "");
    CheckInt("SSL mode kept", CWGetSslMode(), 1);
    CheckTrue("brochure state kept", CWGetBrochureOnlyState());
    CheckStr("data directory kept", CWGetDataDirectory(), "/opt/storlane/data");
    CheckStr("registry location kept", CWGetRegistryLocation(), "Software\\Korvane\\Storlane7\\Wizard");
    CheckStr("FTP server reset", CWGetFtpServerAddress(), "");
    CheckInt("HTTP proxy port reset", CWGetHttpProxyPort(), 80);
    CheckInt("FTP proxy port reset", CWGetFtpProxyPort(), 21);
    CheckStr("codebase reset", CWGetCodebase(), "./");
    CheckStr("secure codebase reset", CWGetSslCodebase(), "./");
    CheckInt("MD5 state reset", CWGetMD5InstalledState(), 1);
    CheckInt("non-parsed headers reset", CWGetNonParsedHeadersState(), 1);
    CheckTrue("script directory state reset", CWGetScriptExecutionDirectoryState());
    CheckTrue("SMTP authentication reset", !CWGetSmtpAuthRequired());
    /* CWInit leaves these library-wide values, so they are set back here to keep them out of the
       following tests. */
    CWSetSslMode(0);
    CWSetBrochureOnlyState(false);
}

/* Getters hand out pointers into the records. A setter on one field must not move another field's
   string, and a getter's pointer must be safe to pass back into its own setter. */
static void GetterPointers(void) {
    CWInit(false);
    CWSetFtpServerAddress("first.example.com");
    CWSetFtpUserName("merchant");
    const char* user = CWGetFtpUserName();
    CWSetFtpServerAddress("second.example.com");
    CheckStr("getter follows the setter", CWGetFtpServerAddress(), "second.example.com");
    CheckTrue("another field's pointer stays put", user == CWGetFtpUserName());
    CheckStr("and keeps its text", user, "merchant");
    /* Source and target are the same string here, which the setter must survive. */
    CWSetFtpUserName(CWGetFtpUserName());
    CheckStr("a getter's string handed back in", CWGetFtpUserName(), "merchant");
    /* NULL is accepted and stored as an empty text. */
    CWSetFtpUserName(NULL);
    CheckStr("null sets an empty text", CWGetFtpUserName(), "");
    CWSetSslFtpServerAddress("secure.example.com");
    CheckStr("secure server apart from the main one", CWGetFtpServerAddress(), "second.example.com");
    CheckStr("secure server", CWGetSslFtpServerAddress(), "secure.example.com");
}

static void FlagsAndMail(void) {
    CWInit(false);
    /* Boolean setters must read back as 0 or 1 through the integer getters. */
    CWSetVendorMailFlag(true);
    CheckInt("vendor mail flag", CWGetVendorMailFlag(), 1);
    CWSetCustomerMailFlag(false);
    CheckInt("customer mail flag", CWGetCustomerMailFlag(), 0);
    CWSetSmtpAuthRequired(true);
    CheckTrue("SMTP authentication", CWGetSmtpAuthRequired());
    CWSetSmtpServerAddress("mail.example.com");
    CheckStr("mail server", CWGetSmtpServerAddress(), "mail.example.com");
}

static void SummariesMaskPasswords(void) {
    const char* summary;
    CWInit(false);
    CWSetFtpServerAddress("ftp.example.com");
    CWSetFtpUserName("merchant");
    CWSetFtpPassword("s3cret!");
    /* Host mode 2 makes the HTTP proxy named, so its block, with the masked password, appears in
       the summary. */
    CWSetHttpProxyMode(2);
    CWSetHttpProxyPassword("proxypw");
    CWSetSmtpAuthRequired(true);
    CWSetSmtpPassword("mailpw");
    CWSetSslFtpPassword("securepw");
    summary = CWGetSettingsSummary();
    CheckTrue("summary names the FTP server", strstr(summary, "FTP Server:\t\tftp.example.com\r\n") != NULL);
    /* Masks keep the length: "s3cret!" gives seven stars, "mailpw" six and "securepw" eight. */
    CheckTrue("FTP password masked", strstr(summary, "  Password:\t\t*******\r\n") != NULL);
    CheckTrue("no password in the clear",
              !strstr(summary, "s3cret!") && !strstr(summary, "proxypw") && !strstr(summary, "mailpw"));
    CheckTrue("SMTP password masked", strstr(summary, "SMTP Password:\t\t******\r\n") != NULL);
    summary = CWGetBrochureSummary();
    CheckTrue("brochure summary masks too", strstr(summary, "*******") && !strstr(summary, "s3cret!"));
    summary = CWGetSecureServerSummary();
    CheckTrue("secure summary masks its password", strstr(summary, "********") && !strstr(summary, "securepw"));
    /* The records must stay as they were set after CWDoModal returns CW_RESULT_CANCEL. */
    CheckInt("the wizard is not built yet: cancelled", CWDoModal(), CW_RESULT_CANCEL);
    CheckStr("records kept after cancel", CWGetFtpPassword(), "s3cret!");
}

/* Groups run in order, each starting with its own CWInit. The exit status is 1 when any check
   failed. */
int main(void) {
    ProxyModes();
    PassiveMode();
    FtpTlsMode();
    WebSiteAndCatalog();
    CgiBinDerivations();
    ConfirmEachDefaultOrder();
    FtpPathToCatalog();
    InitKeepsWhatOutlivesARun();
    GetterPointers();
    FlagsAndMail();
    SummariesMaskPasswords();
    printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}

/* A C host runs the wizard through CWDoModal from the introduction to Finish, with the
 * unattended actions that `storlane-host wizard --run --press` passes (KOR_WIZARD_PRESS),
 * against the rig's shared host (tests/rig/with-rig.sh puts its accounts into the
 * environment). The host hands over what a shop owner knows (the FTP accounts and the
 * e-mail address); the web site address, script id and mail login are typed on the
 * pages; every other value is proved on the rig, and the host reads back the ones the
 * rig implies. Each SSL mode and the brochure-only wizard run in this one process, one
 * after the other, as a host may run the wizard several times. Prints
 * "N passed, N failed". */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "netwizard/api/netsetupwizard.h"
#include "netwizard/api/tests/capicheck.h"

static char g_server[64];       /* the rig's FTP server, "127.0.0.1:PORT" */
static char g_site[128];        /* the shop's web site, "http://127.0.0.1:PORT/" */
static char g_secureSite[128];  /* its secure site, "https://127.0.0.1:PORT/" */
static char g_smtp[64];         /* the mail server the mail program names */
static char g_mail[512];        /* the mail page's actions: mail to the shop, with the login */

static const char* Env(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

static int RunActions(const char* actions) {
    setenv("KOR_WIZARD_PRESS", actions, 1);
    return CWDoModal();
}

/* Keeps the host's FTP account ("untick:ConfigureNewSettings"), then the actions given:
 * a format with numbered arguments: %1$s and %2$s the web site addresses typed (site2
 * may be "" and stand in front of %3$s), %3$s the mail page's actions. */
static int Run(const char* format, const char* site1, const char* site2) {
    char actions[2048];
    char body[1536];
    snprintf(body, sizeof body, format, site1, site2, g_mail);
    snprintf(actions, sizeof actions, "untick:ConfigureNewSettings,next,%s", body);
    return RunActions(actions);
}

static void Account(void (*server)(const char*), void (*user)(const char*), void (*password)(const char*)) {
    server(g_server);
    user(Env("KOR_RIG_SITE_USER"));
    password(Env("KOR_RIG_SITE_PASSWORD"));
}

static void Owner(int sslMode, int brochure) {
    CWInit(false);
    CWSetSslMode(sslMode);
    CWSetBrochureOnlyState(brochure);
    CWSetDataDirectory(Env("KOR_WIZARD_DATA"));
    CWSetEmailAddress("shop@example.com");
    if (sslMode != 2) Account(CWSetFtpServerAddress, CWSetFtpUserName, CWSetFtpPassword);
    if (sslMode != 0) Account(CWSetSslFtpServerAddress, CWSetSslFtpUserName, CWSetSslFtpPassword);
}

/* A record's site as the rig implies it: its cgi-bin over FTP, the CGI-BIN and catalog
 * addresses under the site's address, the catalog path as the scripts see it. */
static void Site(const char* which, const char* site, const char* ftpCgiBin, const char* cgiBinUrl,
                 const char* catalogUrl, const char* cgiPath) {
    char what[64], want[256];
    snprintf(what, sizeof what, "%s: cgi-bin found", which);
    CheckStr(what, ftpCgiBin, "/public_html/cgi-bin/");
    snprintf(what, sizeof what, "%s: CGI-BIN address", which);
    snprintf(want, sizeof want, "%scgi-bin/", site);
    CheckStr(what, cgiBinUrl, want);
    snprintf(what, sizeof what, "%s: catalog address", which);
    snprintf(want, sizeof want, "%skcatalog/", site);
    CheckStr(what, catalogUrl, want);
    snprintf(what, sizeof what, "%s: catalog path as the scripts see it", which);
    CheckStr(what, cgiPath, "../kcatalog/");
}

/* What every pass that reaches the server's scripts proves, and the test message. */
static void Proved(const char* mode, const char* site) {
    printf("-- %s\n", mode);
    CheckInt("HTTP goes direct", CWGetHttpProxyMode(), 0);
    CheckInt("FTP goes direct", CWGetFtpProxyMode(), 0);
    CheckStr("FTP server", CWGetFtpServerAddress(), g_server);
    CheckInt("passive FTP found", CWGetFtpTransferMode(), 1);
    CheckStr("web site", CWGetWebSiteUrl(), site);
    Site("main", site, CWGetFtpPathToCgiBin(), CWGetCgiBinUrl(), CWGetCatalogUrl(), CWGetCgiPathFromCgiBinToCatalog());
    CheckStr("catalog directory found", CWGetFtpPathFromCgiBinToCatalog(), "/public_html/kcatalog/");
    CheckStr("Perl", CWGetPerlPath(), "/usr/bin/perl");
    CheckStr("extension", CWGetCgiExtension(), ".pl");
    CheckInt("scripts run in their directory", CWGetScriptExecutionDirectoryState(), 1);
    CheckInt("Digest::MD5 installed", CWGetMD5InstalledState(), 1);
    CheckInt("non-parsed headers", CWGetNonParsedHeadersState(), 1);
    CheckInt("vendor mail", CWGetVendorMailFlag(), 1);
    CheckStr("mail address", CWGetEmailAddress(), "shop@example.com");
    CheckStr("mail server proposed", CWGetSmtpServerAddress(), g_smtp);
    CheckInt("SMTP login", CWGetSmtpAuthRequired(), 1);
    CheckStr("SMTP user", CWGetSmtpUserName(), Env("KOR_RIG_SMTP_USER"));
}

static void NoSsl(void) {
    Owner(0, 0);
    CheckInt("mode 0: finish", Run("type:WebSiteUrl=%1$s,next,type:CgiScriptId=77,next,%2$s%3$s,finish", g_site, ""),
             CW_RESULT_FINISH);
    Proved("mode 0", g_site);
    CheckInt("script id", CWGetCgiScriptId(), 77);
}

/* The secure site listens on a port of its own: another server, proved by its own pages. */
static void PartSsl(void) {
    Owner(1, 0);
    CheckInt("mode 1: finish",
             Run("choose:DifferentServers,tick:ConfirmSslUsage,next,type:WebSiteUrl=%1$s,next,type:WebSiteUrl=%2$s,"
                 "next,next,%3$s,finish",
                 g_site, g_secureSite),
             CW_RESULT_FINISH);
    Proved("mode 1", g_site);
    CheckStr("secure FTP server", CWGetSslFtpServerAddress(), g_server);
    Site("secure", g_secureSite, CWGetSslFtpPathToCgiBin(), CWGetSslCgiBinUrl(), CWGetSslCatalogUrl(),
         CWGetSslCgiPathFromCgiBinToCatalog());
}

/* The whole site under SSL: the pages work on the secure record; the main one mirrors it. */
static void WholeSiteSsl(void) {
    Owner(2, 0);
    CheckInt("mode 2: finish", Run("type:WebSiteUrl=%1$s,next,next,%2$s%3$s,finish", g_secureSite, ""), CW_RESULT_FINISH);
    Proved("mode 2", g_secureSite);
    CheckStr("secure FTP server", CWGetSslFtpServerAddress(), g_server);
    CheckStr("secure cgi-bin found", CWGetSslFtpPathToCgiBin(), "/public_html/cgi-bin/");
}

static void Brochure(void) {
    char typed[256];
    Owner(0, 1);
    snprintf(typed, sizeof typed, "%skcatalog", g_site);
    CheckInt("brochure: finish", Run("type:WebSiteUrl=%1$s,next,finish", typed, ""), CW_RESULT_FINISH);
    CheckStr("brochure FTP user", CWGetFtpUserName(), Env("KOR_RIG_SITE_USER"));
    CheckStr("brochure web site", CWGetWebSiteUrl(), g_site);
    CheckStr("brochure directory found", CWGetFtpPathFromCgiBinToCatalog(), "/public_html/kcatalog/");
    CWSetBrochureOnlyState(false);
}

static void CancelAndBadActions(void) {
    Owner(0, 0);
    CheckInt("cancel", RunActions("untick:ConfigureNewSettings,next,cancel"), CW_RESULT_CANCEL);
    CheckInt("the records keep what the pages found", CWGetFtpTransferMode(), 1);
    CheckInt("a field that is not there cancels", RunActions("next,type:NoSuchField=1,next,finish"), CW_RESULT_CANCEL);
    CheckInt("a disabled button cancels", RunActions("finish"), CW_RESULT_CANCEL);
    CheckInt("used-up actions cancel offscreen", RunActions("next,next"), CW_RESULT_CANCEL);
}

int main(void) {
    /* Nobody is looking: drawn offscreen, boxes take their defaults. */
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KOR_UI_ANSWERS", "", 1);
    snprintf(g_server, sizeof g_server, "127.0.0.1:%s", Env("KOR_RIG_FTP_PORT"));
    snprintf(g_site, sizeof g_site, "http://127.0.0.1:%s/", Env("KOR_RIG_HTTP_PORT"));
    snprintf(g_secureSite, sizeof g_secureSite, "https://127.0.0.1:%s/", Env("KOR_RIG_HTTPS_PORT"));
    snprintf(g_smtp, sizeof g_smtp, "127.0.0.1:%s", Env("KOR_RIG_SMTP_PORT"));
    snprintf(g_mail, sizeof g_mail,
             "tick:VendorMailFlag,tick:SmtpAuthRequired,type:SmtpUserName=%s,type:SmtpPassword=%s,next",
             Env("KOR_RIG_SMTP_USER"), Env("KOR_RIG_SMTP_PASSWORD"));
    NoSsl();
    PartSsl();
    WholeSiteSsl();
    Brochure();
    CancelAndBadActions();
    printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}

/* A C host runs the wizard through CWDoModal from the introduction to Finish, with the
 * unattended actions that `storlane-host wizard --run --press` passes (KOR_WIZARD_PRESS),
 * and reads back every value typed on the pages and every value the pages found. The
 * host hands over the FTP accounts of the rig's shared host (tests/rig/with-rig.sh puts
 * them into the environment); the proxy, FTP account and FTP directories pages prove
 * and pass them on their own. Each SSL mode and the brochure-only wizard run in this one
 * process, one after the other, as a host may run the wizard several times. Prints
 * "N passed, N failed". */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "netwizard/api/netsetupwizard.h"
#include "netwizard/api/tests/capicheck.h"

static char g_server[64];  /* the rig's FTP server, "127.0.0.1:PORT" */
static char g_site[128];   /* the shop's web site, "http://127.0.0.1:PORT/" */

static const char* Env(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

/* Runs the wizard with "untick:ConfigureNewSettings" (the host's FTP account is kept),
 * the actions before the web site address, the address typed, then the rest. */
static int Run(const char* before, const char* afterWebSite) {
    char actions[2048];
    snprintf(actions, sizeof actions, "untick:ConfigureNewSettings,%stype:WebSiteUrl=%skcatalog,next,%s", before,
             g_site, afterWebSite);
    setenv("KOR_WIZARD_PRESS", actions, 1);
    return CWDoModal();
}

static int RunActions(const char* actions) {
    setenv("KOR_WIZARD_PRESS", actions, 1);
    return CWDoModal();
}

static void ShopAccount(void) {
    CWSetDataDirectory(Env("KOR_WIZARD_DATA"));
    CWSetFtpServerAddress(g_server);
    CWSetFtpUserName(Env("KOR_RIG_SITE_USER"));
    CWSetFtpPassword(Env("KOR_RIG_SITE_PASSWORD"));
    CWSetFtpTransferMode(0);
}

/* The pages after the FTP directories, each with what the user types there. */
#define CGI "type:CgiBinUrl=http://www.example.com/cgi-bin,next,"
#define PERL "type:PerlPath=/usr/local/bin/perl,type:CgiExtension=.cgi,next,"
#define CATALOG "type:CgiPathToWebRoot=../public_html,next,"
#define SCRIPT_ID "type:CgiScriptId=77,next,"
#define MAIL "tick:VendorMailFlag,type:EmailAddress=shop@example.com,type:SmtpServerAddress=mail.example.com," \
             "tick:SmtpAuthRequired,type:SmtpUserName=mailer,type:SmtpPassword=mail-secret,next,"

static void NoSsl(void) {
    CWInit(false);
    CWSetSslMode(0);
    CWSetBrochureOnlyState(false);
    ShopAccount();
    CheckInt("mode 0: finish", Run("next,", CGI PERL CATALOG SCRIPT_ID MAIL "finish"), CW_RESULT_FINISH);
    CheckInt("HTTP goes direct", CWGetHttpProxyMode(), 0);
    CheckInt("FTP goes direct", CWGetFtpProxyMode(), 0);
    CheckStr("FTP server", CWGetFtpServerAddress(), g_server);
    CheckStr("FTP user", CWGetFtpUserName(), Env("KOR_RIG_SITE_USER"));
    CheckStr("FTP password", CWGetFtpPassword(), Env("KOR_RIG_SITE_PASSWORD"));
    CheckInt("passive FTP found", CWGetFtpTransferMode(), 1);
    CheckStr("web site without the catalog directory", CWGetWebSiteUrl(), g_site);
    CheckStr("cgi-bin found", CWGetFtpPathToCgiBin(), "/public_html/cgi-bin/");
    CheckStr("catalog directory found", CWGetFtpPathFromCgiBinToCatalog(), "/public_html/kcatalog/");
    CheckStr("CGI-BIN address", CWGetCgiBinUrl(), "http://www.example.com/cgi-bin/");
    CheckStr("Perl", CWGetPerlPath(), "/usr/local/bin/perl");
    CheckStr("extension", CWGetCgiExtension(), ".cgi");
    CheckStr("catalog path as the scripts see it", CWGetCgiPathFromCgiBinToCatalog(), "../public_html/kcatalog/");
    CheckInt("script id", CWGetCgiScriptId(), 77);
    CheckInt("vendor mail", CWGetVendorMailFlag(), 1);
    CheckInt("customer mail", CWGetCustomerMailFlag(), 0);
    CheckStr("mail address", CWGetEmailAddress(), "shop@example.com");
    CheckStr("mail server", CWGetSmtpServerAddress(), "mail.example.com");
    CheckInt("SMTP login", CWGetSmtpAuthRequired(), 1);
    CheckStr("SMTP user", CWGetSmtpUserName(), "mailer");
    CheckStr("SMTP password", CWGetSmtpPassword(), "mail-secret");
}

/* The secure server has an FTP account of its own: the secure FTP pages prove it. */
static void PartSsl(void) {
    CWInit(false);
    CWSetSslMode(1);
    ShopAccount();
    CWSetSslFtpServerAddress(g_server);
    CWSetSslFtpUserName(Env("KOR_RIG_WWW_USER"));
    CWSetSslFtpPassword(Env("KOR_RIG_WWW_PASSWORD"));
    CheckInt("mode 1: finish",
             Run("next,choose:SameServer,tick:DifferentFtp,tick:ConfirmSslUsage,next,",
                 "next,next,type:CgiBinUrl=https://secure.example.com/cgi-bin,next,next,next,next,next,next,finish"),
             CW_RESULT_FINISH);
    CheckStr("main FTP user", CWGetFtpUserName(), Env("KOR_RIG_SITE_USER"));
    CheckStr("secure FTP server", CWGetSslFtpServerAddress(), g_server);
    CheckStr("secure FTP user", CWGetSslFtpUserName(), Env("KOR_RIG_WWW_USER"));
    CheckStr("secure cgi-bin found", CWGetSslFtpPathToCgiBin(), "/home/wwwuser/cgi-bin/");
    CheckStr("main cgi-bin found", CWGetFtpPathToCgiBin(), "/public_html/cgi-bin/");
    CheckStr("secure CGI-BIN address", CWGetSslCgiBinUrl(), "https://secure.example.com/cgi-bin/");
    CheckStr("main CGI-BIN address untouched", CWGetCgiBinUrl(), "");
}

static void WholeSiteSsl(void) {
    CWInit(false);
    CWSetSslMode(2);
    CWSetDataDirectory(Env("KOR_WIZARD_DATA"));
    CWSetSslFtpServerAddress(g_server);
    CWSetSslFtpUserName(Env("KOR_RIG_SITE_USER"));
    CWSetSslFtpPassword(Env("KOR_RIG_SITE_PASSWORD"));
    CheckInt("mode 2: finish",
             Run("next,", "next,next,next," SCRIPT_ID "type:SmtpServerAddress=mail.example.com,next,finish"),
             CW_RESULT_FINISH);
    CheckStr("the main record mirrors the secure one", CWGetFtpServerAddress(), g_server);
    CheckStr("secure FTP server", CWGetSslFtpServerAddress(), g_server);
    CheckStr("secure cgi-bin found", CWGetSslFtpPathToCgiBin(), "/public_html/cgi-bin/");
    CheckStr("web site", CWGetWebSiteUrl(), g_site);
    CheckInt("proxy kept through the mirror", CWGetHttpProxyMode(), 0);
    CheckInt("script id kept through the mirror", CWGetCgiScriptId(), 77);
    CheckStr("mail server kept through the mirror", CWGetSmtpServerAddress(), "mail.example.com");
}

static void Brochure(void) {
    CWInit(false);
    CWSetSslMode(0);
    CWSetBrochureOnlyState(true);
    ShopAccount();
    CheckInt("brochure: finish", Run("next,", "finish"), CW_RESULT_FINISH);
    CheckStr("brochure FTP user", CWGetFtpUserName(), Env("KOR_RIG_SITE_USER"));
    CheckStr("brochure web site", CWGetWebSiteUrl(), g_site);
    CheckStr("brochure directory found", CWGetFtpPathFromCgiBinToCatalog(), "/public_html/kcatalog/");
    CWSetBrochureOnlyState(false);
}

static void CancelAndBadActions(void) {
    CWInit(false);
    CWSetSslMode(0);
    ShopAccount();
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
    NoSsl();
    PartSsl();
    WholeSiteSsl();
    Brochure();
    CancelAndBadActions();
    printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}

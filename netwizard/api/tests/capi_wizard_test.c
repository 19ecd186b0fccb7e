/* A C host runs the wizard through CWDoModal from the introduction to Finish, with the
 * unattended actions that `storlane-host wizard --run --press` passes (KOR_WIZARD_PRESS),
 * and reads back every value typed on the pages. Each SSL mode and the brochure-only
 * wizard run in this one process, one after the other, as a host may run the wizard
 * several times. Prints "N passed, N failed". */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "netwizard/api/netsetupwizard.h"
#include "netwizard/api/tests/capicheck.h"


static int Run(const char* actions) {
    setenv("KOR_WIZARD_PRESS", actions, 1);
    return CWDoModal();
}

/* The pages after the introduction, each with what the user types there. */
#define PROXY "choose:HttpProxyNamed,type:HttpProxyServerAddress=proxy.lan,type:HttpProxyPort=3128," \
              "type:HttpProxyUserName=pu,type:HttpProxyPassword=proxy-secret,next,"
#define ISP "type:IspName=Example ISP,next,"
#define FTP "type:FtpServerAddress=ftp.example.com,type:FtpUserName=merchant,type:FtpPassword=ftp-secret," \
            "tick:PassiveFtp,next,"
#define WEB "type:WebSiteUrl=http://www.example.com/shop/kcatalog,next,"
#define DIRS "type:FtpPathToCgiBin=cgi-bin,type:FtpPathToWebRoot=../public_html,next,"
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
    CheckInt("mode 0: finish",
             Run("next," PROXY ISP FTP WEB DIRS CGI PERL CATALOG SCRIPT_ID MAIL "finish"), CW_RESULT_FINISH);
    CheckInt("HTTP proxy mode", CWGetHttpProxyMode(), 2);
    CheckStr("HTTP proxy server", CWGetHttpProxyServerAddress(), "proxy.lan");
    CheckInt("HTTP proxy port", CWGetHttpProxyPort(), 3128);
    CheckStr("HTTP proxy user", CWGetHttpProxyUserName(), "pu");
    CheckStr("HTTP proxy password", CWGetHttpProxyPassword(), "proxy-secret");
    CheckInt("FTP proxy mode untouched", CWGetFtpProxyMode(), 0);
    CheckStr("FTP server", CWGetFtpServerAddress(), "ftp.example.com");
    CheckStr("FTP user", CWGetFtpUserName(), "merchant");
    CheckStr("FTP password", CWGetFtpPassword(), "ftp-secret");
    CheckInt("passive FTP", CWGetFtpTransferMode(), 1);
    CheckStr("web site without the catalog directory", CWGetWebSiteUrl(), "http://www.example.com/shop/");
    CheckStr("path to the cgi-bin", CWGetFtpPathToCgiBin(), "cgi-bin/");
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
    CheckStr("the ISP in the review", strstr(CWGetSettingsSummary(), "ISP:\t\t\tExample ISP") ? "yes" : "no", "yes");
}

static void PartSsl(void) {
    CWInit(false);
    CWSetSslMode(1);
    CheckInt("mode 1: finish",
             Run("next,choose:SameServer,tick:DifferentFtp,tick:ConfirmSslUsage,next,next,next,"
                 FTP "type:FtpServerAddress=ftp.secure.example.com,type:FtpUserName=secure-merchant,next,"
                 "next,next,next,next,next,type:CgiBinUrl=https://secure.example.com/cgi-bin,next,"
                 "next,next,next,next,next,finish"),
             CW_RESULT_FINISH);
    CheckStr("main FTP server", CWGetFtpServerAddress(), "ftp.example.com");
    CheckStr("secure FTP server", CWGetSslFtpServerAddress(), "ftp.secure.example.com");
    CheckStr("secure FTP user", CWGetSslFtpUserName(), "secure-merchant");
    CheckStr("secure FTP password as the secure page left it", CWGetSslFtpPassword(), "");
    CheckStr("secure CGI-BIN address", CWGetSslCgiBinUrl(), "https://secure.example.com/cgi-bin/");
    CheckStr("main CGI-BIN address untouched", CWGetCgiBinUrl(), "");
}

static void WholeSiteSsl(void) {
    CWInit(false);
    CWSetSslMode(2);
    CheckInt("mode 2: finish",
             Run("next," PROXY "next,type:FtpServerAddress=ftp.secure.example.com,type:FtpUserName=merchant,next,"
                 "type:WebSiteUrl=https://www.example.com,next,next,next,next,next," SCRIPT_ID
                 "type:SmtpServerAddress=mail.example.com,next,finish"),
             CW_RESULT_FINISH);
    CheckStr("the main record mirrors the secure one", CWGetFtpServerAddress(), "ftp.secure.example.com");
    CheckStr("secure FTP server", CWGetSslFtpServerAddress(), "ftp.secure.example.com");
    CheckStr("web site", CWGetWebSiteUrl(), "https://www.example.com/");
    CheckStr("proxy kept through the mirror", CWGetHttpProxyServerAddress(), "proxy.lan");
    CheckInt("script id kept through the mirror", CWGetCgiScriptId(), 77);
    CheckStr("mail server kept through the mirror", CWGetSmtpServerAddress(), "mail.example.com");
}

static void Brochure(void) {
    CWInit(false);
    CWSetSslMode(0);
    CWSetBrochureOnlyState(true);
    CheckInt("brochure: finish", Run("next,next,next," FTP WEB "next,finish"), CW_RESULT_FINISH);
    CheckStr("brochure FTP user", CWGetFtpUserName(), "merchant");
    CheckStr("brochure web site", CWGetWebSiteUrl(), "http://www.example.com/shop/");
    CWSetBrochureOnlyState(false);
}

static void CancelAndBadActions(void) {
    CWInit(false);
    CWSetSslMode(0);
    CheckInt("cancel", Run("next," PROXY "cancel"), CW_RESULT_CANCEL);
    CheckStr("the records keep what the pages wrote", CWGetHttpProxyServerAddress(), "proxy.lan");
    CheckInt("a field that is not there cancels", Run("next,type:NoSuchField=1,next,finish"), CW_RESULT_CANCEL);
    CheckInt("a disabled button cancels", Run("finish"), CW_RESULT_CANCEL);
    CheckInt("used-up actions cancel offscreen", Run("next,next"), CW_RESULT_CANCEL);
}

int main(void) {
    /* Nobody is looking: drawn offscreen, boxes take their defaults. */
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KOR_UI_ANSWERS", "", 1);
    NoSsl();
    PartSsl();
    WholeSiteSsl();
    Brochure();
    CancelAndBadActions();
    printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}

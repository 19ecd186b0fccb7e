/* A C host runs the wizard through CWDoModal with the unattended actions that
 * `storlane-host wizard --run --press` passes (KOR_WIZARD_PRESS), and reads back every
 * value typed on the pages. Each SSL mode and the brochure-only wizard run in this
 * one process, one after the other, as a host may run the wizard several times. Prints "N passed, N failed". */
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
#define FTP "type:FtpServerAddress=ftp.shop.invalid,type:FtpUserName=merchant,type:FtpPassword=ftp-secret," \
            "tick:PassiveFtp,next,"

/* The runs stop on the web site address page: from there on the pages prove their
 * values on the user's web server, which the whole-wizard run against the test rig
 * does (tests/rig/wizard-e2e.sh). Cancelled, the records keep what the pages wrote. */
static void NoSsl(void) {
    CWInit(false);
    CWSetSslMode(0);
    CWSetBrochureOnlyState(false);
    CheckInt("mode 0: cancelled on the web site page", Run("next," PROXY ISP FTP "cancel"), CW_RESULT_CANCEL);
    CheckInt("HTTP proxy mode", CWGetHttpProxyMode(), 2);
    CheckStr("HTTP proxy server", CWGetHttpProxyServerAddress(), "proxy.lan");
    CheckInt("HTTP proxy port", CWGetHttpProxyPort(), 3128);
    CheckStr("HTTP proxy user", CWGetHttpProxyUserName(), "pu");
    CheckStr("HTTP proxy password", CWGetHttpProxyPassword(), "proxy-secret");
    CheckInt("FTP proxy mode untouched", CWGetFtpProxyMode(), 0);
    CheckStr("FTP server", CWGetFtpServerAddress(), "ftp.shop.invalid");
    CheckStr("FTP user", CWGetFtpUserName(), "merchant");
    CheckStr("FTP password", CWGetFtpPassword(), "ftp-secret");
    CheckInt("passive FTP", CWGetFtpTransferMode(), 1);
    CheckStr("the ISP in the review", strstr(CWGetSettingsSummary(), "ISP:\t\t\tExample ISP") ? "yes" : "no", "yes");
}

static void PartSsl(void) {
    CWInit(false);
    CWSetSslMode(1);
    CheckInt("mode 1: cancelled on the web site page",
             Run("next,choose:SameServer,tick:DifferentFtp,tick:ConfirmSslUsage,next,next,next,"
                 FTP "type:FtpServerAddress=ftp.secure.shop.invalid,type:FtpUserName=secure-merchant,next,cancel"),
             CW_RESULT_CANCEL);
    CheckStr("main FTP server", CWGetFtpServerAddress(), "ftp.shop.invalid");
    CheckStr("secure FTP server", CWGetSslFtpServerAddress(), "ftp.secure.shop.invalid");
    CheckStr("secure FTP user", CWGetSslFtpUserName(), "secure-merchant");
    CheckStr("secure FTP password as the secure page left it", CWGetSslFtpPassword(), "");
    CheckStr("main CGI-BIN address untouched", CWGetCgiBinUrl(), "");
}

static void WholeSiteSsl(void) {
    CWInit(false);
    CWSetSslMode(2);
    CheckInt("mode 2: cancelled on the web site page",
             Run("next," PROXY "next,type:FtpServerAddress=ftp.secure.shop.invalid,type:FtpUserName=merchant,next,"
                 "cancel"),
             CW_RESULT_CANCEL);
    CheckStr("the main record mirrors the secure one", CWGetFtpServerAddress(), "ftp.secure.shop.invalid");
    CheckStr("secure FTP server", CWGetSslFtpServerAddress(), "ftp.secure.shop.invalid");
    CheckStr("proxy kept through the mirror", CWGetHttpProxyServerAddress(), "proxy.lan");
}

static void Brochure(void) {
    CWInit(false);
    CWSetSslMode(0);
    CWSetBrochureOnlyState(true);
    CheckInt("brochure: cancelled on the web site page", Run("next,next,next," FTP "cancel"), CW_RESULT_CANCEL);
    CheckStr("brochure FTP user", CWGetFtpUserName(), "merchant");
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

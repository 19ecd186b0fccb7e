/* NetSetupWizard: the host's flat C interface to the network setup wizard.
 *
 * Calling order: load the library; CWInit; the setters (the library-wide ones
 * CWSetDataDirectory, CWSetRegistryLocation, CWSetSslMode and CWSetBrochureOnlyState
 * included); CWDoModal; when it returns CW_RESULT_FINISH, the getters. All calls on
 * one thread, never while CWDoModal runs.
 *
 * Strings passed in are copied (a null pointer counts as ""). Strings returned point
 * into the library and stay valid until that value next changes (its setter, CWInit,
 * a wizard run) or the library is unloaded; copy them. No call fails: getters always
 * return a valid (possibly empty) string.
 *
 * Setters without "Ssl" write the main (web server) record and, where the wizard keeps
 * them alike, the secure (SSL server) record too; getters without "Ssl" read the main
 * record.
 */
#ifndef KOR_NETSETUPWIZARD_H
#define KOR_NETSETUPWIZARD_H

#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(NETSETUPWIZARD_BUILDING)
#define NETSETUPWIZARD_API __attribute__((visibility("default")))
#else
#define NETSETUPWIZARD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* CWDoModal's results. */
#define CW_RESULT_FINISH 12325   /* the user pressed Finish: read the settings back */
#define CW_RESULT_CANCEL 2       /* the user cancelled; the host keeps its settings */
#define CW_RESULT_ERROR 5        /* the wizard ended itself after a fatal error it showed */

/* Resets both records to their defaults (keeping the CGI script id and the custom
 * prompts) and sets the customer-accounts flag in both. Library-wide values stay. */
NETSETUPWIZARD_API void CWInit(bool customerAccounts);

/* Runs the wizard modally and returns CW_RESULT_FINISH (the user pressed Finish: read
 * the settings back), CW_RESULT_CANCEL (the user cancelled; the records keep what the
 * pages wrote) or CW_RESULT_ERROR (a page ended the wizard after a fatal error it
 * showed). The wizard uses the host's QApplication when there is one, else makes its
 * own for the run; with no display (and QT_QPA_PLATFORM not set) it shows nothing and
 * returns CW_RESULT_CANCEL.
 *
 * Unattended runs, for tests and scripted set-ups, are steered by the environment:
 *   KOR_WIZARD_PRESS=ACTIONS   performed in order on the pages as they are shown:
 *                              next, back, finish, cancel, type:FIELD=TEXT, tick:FIELD,
 *                              untick:FIELD, choose:FIELD (FIELD: the control's object
 *                              name on the current page, or its control id; "\," is a
 *                              comma inside TEXT). An action that cannot be done is
 *                              reported on standard error and cancels the wizard.
 *   KOR_WIZARD_SCREENSHOTS=DIR a PNG of every page shown and of the progress window
 *                              after each pass.
 *   KOR_WIZARD_TRACE=1         "Page: CAPTION" and "Progress: LINE done" on standard
 *                              output as pages are shown and progress lines ticked.
 * On the offscreen platform nobody can answer: when the actions are used up the
 * wizard is cancelled, and message boxes take their default buttons unless
 * KOR_UI_ANSWERS scripts them (KOR_UI_LOG records them). */
NETSETUPWIZARD_API int CWDoModal(void);

/* Proxy modes as the host numbers them: 0 none (direct), 1 the system's default
 * settings, 2 the named proxy. Any other value leaves the main record as it was and
 * gives the secure record the main record's mode. */
NETSETUPWIZARD_API void CWSetHttpProxyMode(int mode);
NETSETUPWIZARD_API int CWGetHttpProxyMode(void);
NETSETUPWIZARD_API void CWSetHttpProxyServerAddress(const char* text);
NETSETUPWIZARD_API const char* CWGetHttpProxyServerAddress(void);
NETSETUPWIZARD_API void CWSetHttpProxyPort(unsigned short port);
NETSETUPWIZARD_API unsigned short CWGetHttpProxyPort(void);
NETSETUPWIZARD_API void CWSetHttpProxyUserName(const char* text);
NETSETUPWIZARD_API const char* CWGetHttpProxyUserName(void);
NETSETUPWIZARD_API void CWSetHttpProxyPassword(const char* text);
NETSETUPWIZARD_API const char* CWGetHttpProxyPassword(void);
NETSETUPWIZARD_API void CWSetFtpProxyMode(int mode);
NETSETUPWIZARD_API int CWGetFtpProxyMode(void);
NETSETUPWIZARD_API void CWSetFtpProxyServerAddress(const char* text);
NETSETUPWIZARD_API const char* CWGetFtpProxyServerAddress(void);
NETSETUPWIZARD_API void CWSetFtpProxyPort(unsigned short port);
NETSETUPWIZARD_API unsigned short CWGetFtpProxyPort(void);
NETSETUPWIZARD_API void CWSetFtpProxyUserName(const char* text);
NETSETUPWIZARD_API const char* CWGetFtpProxyUserName(void);
NETSETUPWIZARD_API void CWSetFtpProxyPassword(const char* text);
NETSETUPWIZARD_API const char* CWGetFtpProxyPassword(void);

/* The FTP account of the web space (main record). */
NETSETUPWIZARD_API void CWSetFtpServerAddress(const char* text);
NETSETUPWIZARD_API const char* CWGetFtpServerAddress(void);
NETSETUPWIZARD_API void CWSetFtpUserName(const char* text);
NETSETUPWIZARD_API const char* CWGetFtpUserName(void);
NETSETUPWIZARD_API void CWSetFtpPassword(const char* text);
NETSETUPWIZARD_API const char* CWGetFtpPassword(void);
NETSETUPWIZARD_API void CWSetFtpPathToCgiBin(const char* text);
NETSETUPWIZARD_API const char* CWGetFtpPathToCgiBin(void);
/* Stored with a trailing "/"; also gives the path to the web root when none is known. */
NETSETUPWIZARD_API void CWSetFtpPathFromCgiBinToCatalog(const char* text);
NETSETUPWIZARD_API const char* CWGetFtpPathFromCgiBinToCatalog(void);
/* 1 passive, anything else active. */
NETSETUPWIZARD_API void CWSetFtpTransferMode(int mode);
NETSETUPWIZARD_API int CWGetFtpTransferMode(void);
/* Explicit FTP over TLS for the FTP account's logins: 0 plain FTP only, 1 TLS when the
 * server offers it (the default, also after CWInit), 2 TLS required (a server without
 * it is an error). Other values leave the setting as it was. */
NETSETUPWIZARD_API void CWSetFtpTlsMode(int mode);
NETSETUPWIZARD_API int CWGetFtpTlsMode(void);

/* Addresses. Setting the CGI-BIN address derives the web site address when there is
 * none; setting the web site address fills an empty catalog address from it. */
NETSETUPWIZARD_API void CWSetCgiBinUrl(const char* text);
NETSETUPWIZARD_API const char* CWGetCgiBinUrl(void);
NETSETUPWIZARD_API void CWSetCgiScriptId(int id);
NETSETUPWIZARD_API int CWGetCgiScriptId(void);
NETSETUPWIZARD_API void CWSetWebSiteUrl(const char* text);
NETSETUPWIZARD_API const char* CWGetWebSiteUrl(void);
/* An empty text changes nothing. */
NETSETUPWIZARD_API void CWSetCatalogUrl(const char* text);
NETSETUPWIZARD_API const char* CWGetCatalogUrl(void);
NETSETUPWIZARD_API void CWSetPerlPath(const char* text);
NETSETUPWIZARD_API const char* CWGetPerlPath(void);
NETSETUPWIZARD_API void CWSetCgiExtension(const char* text);
NETSETUPWIZARD_API const char* CWGetCgiExtension(void);
NETSETUPWIZARD_API void CWSetCgiPathFromCgiBinToCatalog(const char* text);
NETSETUPWIZARD_API const char* CWGetCgiPathFromCgiBinToCatalog(void);
NETSETUPWIZARD_API void CWSetScriptExecutionDirectoryState(bool state);
NETSETUPWIZARD_API bool CWGetScriptExecutionDirectoryState(void);

/* Mail. The flags read back as 1 or 0. */
NETSETUPWIZARD_API void CWSetVendorMailFlag(bool flag);
NETSETUPWIZARD_API int CWGetVendorMailFlag(void);
NETSETUPWIZARD_API void CWSetCustomerMailFlag(bool flag);
NETSETUPWIZARD_API int CWGetCustomerMailFlag(void);
NETSETUPWIZARD_API void CWSetSmtpServerAddress(const char* text);
NETSETUPWIZARD_API const char* CWGetSmtpServerAddress(void);
NETSETUPWIZARD_API void CWSetEmailAddress(const char* text);
NETSETUPWIZARD_API const char* CWGetEmailAddress(void);

/* Library-wide values. */
NETSETUPWIZARD_API void CWSetDataDirectory(const char* text);
NETSETUPWIZARD_API void CWSetRegistryLocation(const char* text);  /* key under HKEY_CURRENT_USER */
NETSETUPWIZARD_API void CWSetSslMode(int mode);  /* 0 no SSL, 1 part of the site, 2 the whole site */

NETSETUPWIZARD_API void CWSetCodebase(const char* text);
NETSETUPWIZARD_API const char* CWGetCodebase(void);
NETSETUPWIZARD_API void CWSetMD5InstalledState(int state);
NETSETUPWIZARD_API int CWGetMD5InstalledState(void);
NETSETUPWIZARD_API int CWGetNonParsedHeadersState(void);
/* An empty file name keeps the one given before; testOnly is always stored. */
NETSETUPWIZARD_API void CWSetISPFileData(const char* file, int testOnly);

/* The secure server's own settings (secure record). */
NETSETUPWIZARD_API void CWSetSslFtpServerAddress(const char* text);
NETSETUPWIZARD_API const char* CWGetSslFtpServerAddress(void);
NETSETUPWIZARD_API void CWSetSslFtpUserName(const char* text);
NETSETUPWIZARD_API const char* CWGetSslFtpUserName(void);
NETSETUPWIZARD_API void CWSetSslFtpPassword(const char* text);
NETSETUPWIZARD_API const char* CWGetSslFtpPassword(void);
NETSETUPWIZARD_API void CWSetSslFtpPathToCgiBin(const char* text);
NETSETUPWIZARD_API const char* CWGetSslFtpPathToCgiBin(void);
NETSETUPWIZARD_API void CWSetSslFtpTransferMode(int mode);
NETSETUPWIZARD_API int CWGetSslFtpTransferMode(void);
NETSETUPWIZARD_API void CWSetSslFtpTlsMode(int mode);
NETSETUPWIZARD_API int CWGetSslFtpTlsMode(void);
/* An empty text takes the main CGI-BIN address in its "https://" form. */
NETSETUPWIZARD_API void CWSetSslCgiBinUrl(const char* text);
NETSETUPWIZARD_API const char* CWGetSslCgiBinUrl(void);
/* An empty text takes the main catalog address in its "https://" form. */
NETSETUPWIZARD_API void CWSetSslCatalogUrl(const char* text);
NETSETUPWIZARD_API const char* CWGetSslCatalogUrl(void);
NETSETUPWIZARD_API void CWSetSslCgiPathFromCgiBinToCatalog(const char* text);
NETSETUPWIZARD_API const char* CWGetSslCgiPathFromCgiBinToCatalog(void);
NETSETUPWIZARD_API void CWSetSslCodebase(const char* text);
NETSETUPWIZARD_API const char* CWGetSslCodebase(void);

NETSETUPWIZARD_API void CWSetBrochureOnlyState(bool state);
/* Texts the wizard shows by number (the mail page's test message); replaces an earlier
 * text of the same number. */
NETSETUPWIZARD_API void CWSetCustomPrompt(const char* text, int promptId);
NETSETUPWIZARD_API void CWSetSmtpUserName(const char* text);
NETSETUPWIZARD_API const char* CWGetSmtpUserName(void);
NETSETUPWIZARD_API void CWSetSmtpPassword(const char* text);
NETSETUPWIZARD_API const char* CWGetSmtpPassword(void);
/* Stored as required only for true (1). */
NETSETUPWIZARD_API void CWSetSmtpAuthRequired(bool required);
NETSETUPWIZARD_API bool CWGetSmtpAuthRequired(void);

/* The review texts, passwords masked ("*" per character). Each returned string stays
 * valid until the same function is called again or the library is unloaded.
 * Settings summary: the main record in full; brochure summary: the main record for a
 * site without scripts; secure-server summary: the secure record's own settings, ""
 * when it has none. */
NETSETUPWIZARD_API const char* CWGetSettingsSummary(void);
NETSETUPWIZARD_API const char* CWGetBrochureSummary(void);
NETSETUPWIZARD_API const char* CWGetSecureServerSummary(void);

/* Read-back of values the host set for the library as a whole, and of the initial
 * state of the wizard's "Confirm Each Setting" box (true after the host gave a web
 * site address and then a CGI-BIN address, false after a web site address alone). */
NETSETUPWIZARD_API int CWGetSslMode(void);
NETSETUPWIZARD_API bool CWGetBrochureOnlyState(void);
NETSETUPWIZARD_API bool CWGetConfirmEachDefault(void);
NETSETUPWIZARD_API const char* CWGetDataDirectory(void);
NETSETUPWIZARD_API const char* CWGetRegistryLocation(void);
/* The text given for a prompt number, "" when none was given. */
NETSETUPWIZARD_API const char* CWGetCustomPrompt(int promptId);

#ifdef __cplusplus
}
#endif

#endif /* KOR_NETSETUPWIZARD_H */

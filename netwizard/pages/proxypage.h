// CProxyPage: how HTTP and FTP traffic leaves the machine (direct, the system's
// settings, or a named proxy with optional credentials).
//
// Derive finds nothing yet (the page is always shown) and Verify accepts the values
// entered.
#pragma once

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CProxyPage : public CVerificationPage {
public:
    enum : int {
        IDD = 130,
        IDC_DESCRIPTION = 1003,
        IDC_HTTP_NONE = 1357,
        IDC_HTTP_DEFAULT = 1358,
        IDC_HTTP_PROXY = 1359,
        IDC_HTTP_SERVER = 1360,
        IDC_HTTP_USER = 1361,
        IDC_HTTP_PASSWORD = 1362,
        IDC_HTTP_PORT = 1369,
        IDC_FTP_NONE = 1363,
        IDC_FTP_DEFAULT = 1364,
        IDC_FTP_PROXY = 1365,
        IDC_FTP_SERVER = 1366,
        IDC_FTP_USER = 1367,
        IDC_FTP_PASSWORD = 1368,
        IDC_FTP_PORT = 1035,
        IDC_HTTP_FRAME = 1370,
        IDC_FTP_FRAME = 1371,
    };
    CProxyPage();

    bool OnInitDialog() override;
    // Bound to the main record. The secure record (OtherSettings()) gets the same proxy
    // values, as the host's proxy setters give both records: the secure pages open their
    // sessions through it.
    void DoDataExchange(DataExchange& dx) override;
    bool Verify(bool) override { return true; }

    // Radio button index (None, Default, Proxy) and the record's proxy mode.
    static int ModeFromChoice(int choice);
    static int ChoiceFromMode(int mode);
};

}  // namespace kor::netwizard

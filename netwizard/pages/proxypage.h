// CProxyPage: how HTTP and FTP traffic leaves the machine (direct, the system's
// settings, or a named proxy with optional credentials).
//
// Derive tries the test servers (proxytestservers.h) for each protocol directly,
// then through the system's settings; a protocol that works neither way is left on
// "Proxy" for the user to name the proxy. Verify checks the proxy names and tries the
// test servers with the values on the page.
#pragma once

#include <string>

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
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    // Bound to the main record. The secure record (OtherSettings()) gets the same proxy
    // values, as the host's proxy setters give both records: the secure pages open their
    // sessions through it.
    void DoDataExchange(DataExchange& dx) override;
    bool Derive() override;
    bool Verify(bool quiet) override;

    // Write mode, server, port, user and password into the record's FTP (HTTP) proxy
    // fields and try the test servers through them, one after the other, until one
    // lets an anonymous user log in (answers HEAD / with 200). False with the last
    // server's error text when none does, or at once when the user cancels.
    bool TestFtpAccess(int mode, const std::string& server, uint16_t port, const std::string& user,
                       const std::string& password, std::string& errorText);
    bool TestHttpAccess(int mode, const std::string& server, uint16_t port, const std::string& user,
                        const std::string& password, std::string& errorText);

    // What the last Derive found: the protocol works without a named proxy.
    bool FtpWorks() const { return m_bFtpWorks; }
    bool HttpWorks() const { return m_bHttpWorks; }

    // Radio button index (None, Default, Proxy) and the record's proxy mode.
    static int ModeFromChoice(int choice);
    static int ChoiceFromMode(int mode);

private:
    // Enables the fields of a protocol on "Proxy" only, greys the radio buttons of a
    // protocol that works without a proxy, and offers Next when every protocol on
    // "Proxy" names its server and port.
    void UpdateControls();
    // Derive's tries for one protocol: direct, then the system's settings. False leaves
    // the protocol on "Proxy" with the proxy values it had before.
    bool FindFtpAccess(int& nextStep);
    bool FindHttpAccess(int nextStep);
    // Checks a named proxy's server name; false after the message (unless quiet).
    bool CheckProxyName(bool quiet, const std::string& server, int focusControl);

    bool m_bFtpWorks = false;
    bool m_bHttpWorks = false;
};

}  // namespace kor::netwizard

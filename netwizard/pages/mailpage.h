// CMailPage: the mail the site's scripts send (new-order mail to the merchant, order
// confirmations to customers) and the SMTP server with its optional login.
//
// Verify checks what was typed, then runs the mail test script on the web server: it
// connects to the SMTP server from there, logs in when asked and sends a test message
// to the merchant. Derive verifies what the host gave, else proposes the server and
// address of the user's mail client.
#pragma once

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CMailPage : public CVerificationPage {
public:
    enum : int {
        IDD = 137,
        IDC_DESCRIPTION = 1017,
        IDC_VENDOR_MAIL = 1018,
        IDC_EMAIL = 1019,
        IDC_SMTP_SERVER = 1020,
        IDC_CUSTOMER_MAIL = 1021,
        IDC_NOTE = 1022,
        IDC_SMTP_USER = 1145,
        IDC_SMTP_PASSWORD = 1147,
        IDC_AUTH_REQUIRED = 1464,
    };
    enum CMailPageException : int { TestFailed = 0 };
    // The longest SMTP user name and password the login module takes.
    static constexpr size_t kMaxCredentialLength = 64;
    // Where the user's mail client keeps its settings (under HKEY_CURRENT_USER).
    static constexpr const char* kMailClientServicesKey = "Software\\Netscape\\Netscape Navigator\\Services";
    static constexpr const char* kMailClientUserKey = "Software\\Netscape\\Netscape Navigator\\User";

    CMailPage();

    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    // After loading, the user name and password fields are usable exactly when the
    // server needs them.
    void DoDataExchange(DataExchange& dx) override;
    bool Derive() override;
    bool Verify(bool quiet) override;

private:
    void EnableLogin(bool enable);
    void UpdateButtons();
    // The checks of what was typed, before any network traffic.
    bool CheckInput(bool quiet);
    bool RunMailTest(bool quiet, int bar);
};

}  // namespace kor::netwizard

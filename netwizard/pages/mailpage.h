// CMailPage: the mail the site's scripts send (new-order mail to the merchant, order
// confirmations to customers) and the SMTP server with its optional login.
//
// Derive finds nothing yet (the page is always shown) and Verify accepts the values
// entered.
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
    CMailPage();

    bool OnInitDialog() override;
    void OnControlChanged(int controlId) override;
    // After loading, the user name and password fields are usable exactly when the
    // server needs them.
    void DoDataExchange(DataExchange& dx) override;
    bool Verify(bool) override { return true; }

private:
    void EnableLogin(bool enable);
};

}  // namespace kor::netwizard

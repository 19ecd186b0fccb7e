// CSslFtpServerPage: the secure server's FTP account, or the normal server's when the
// secure site is uploaded with it. Bound to the secure record; OtherSettings() is the
// main record.
#pragma once

#include <string>

#include "netwizard/pages/ftpserverpage.h"

namespace kor::netwizard {

class CSslFtpServerPage : public CFtpServerPage {
public:
    enum : int { IDD = 225, IDC_USE_NON_SECURE = 1037 };
    CSslFtpServerPage();

    // Ticks "Use the non-secure Server Settings" when the secure account is the main
    // one, and remembers the secure account to give it back when the box is unticked.
    bool OnInitDialog() override;
    void OnControlChanged(int controlId) override;
    // Without a separate secure server or FTP account the page takes the main account
    // and is never shown.
    bool Derive() override;

private:
    struct Account {
        std::string server, user, password;
        bool passive = false;
        int tlsMode = 1;  // FtpTlsMode
    };
    static Account AccountOf(const NetworkSettings& record);
    static void SetAccount(NetworkSettings& record, const Account& account);
    void EnableAccountFields(bool enable);

    Account m_secureAccount;  // the secure record's own account, from initialisation on
};

}  // namespace kor::netwizard

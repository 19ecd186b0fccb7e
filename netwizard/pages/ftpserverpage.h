// CFtpServerPage: the FTP account with which the host uploads the site (host, user
// name, password, passive transfers).
//
// Derive finds nothing yet (the page is always shown) and Verify accepts the values
// entered.
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CFtpServerPage : public CVerificationPage {
public:
    enum : int {
        IDD = 132,
        IDC_SERVER = 1003,
        IDC_USER = 1004,
        IDC_PASSWORD = 1005,
        IDC_DESCRIPTION = 1006,
        IDC_PASSIVE = 1024,
    };
    CFtpServerPage();

    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Verify(bool) override { return true; }

protected:
    CFtpServerPage(int pageId, std::string caption, int stepCount, std::string description);

private:
    std::string m_strDescription;
};

}  // namespace kor::netwizard

// CWebSiteAddressPage: the address ("URL") of the user's web site.
//
// Derive finds nothing yet (the page is always shown) and Verify accepts the address
// entered.
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CWebSiteAddressPage : public CVerificationPage {
public:
    enum : int { IDD = 133, IDC_DESCRIPTION = 1006, IDC_ADDRESS = 1008 };
    CWebSiteAddressPage();

    bool OnInitDialog() override;
    // The address is stored without a final catalog directory and with a final "/".
    void DoDataExchange(DataExchange& dx) override;
    bool Verify(bool) override { return true; }

protected:
    CWebSiteAddressPage(int pageId, std::string caption, int stepCount);
    // True for the secure variant and when the whole site runs under SSL.
    bool SslRequired();
};

}  // namespace kor::netwizard

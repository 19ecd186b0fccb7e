// CCgiBinUrlPage: the address through which the web server runs the site's scripts.
//
// Derive finds nothing yet (the page is always shown) and Verify accepts the address
// entered.
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CCgiBinUrlPage : public CVerificationPage {
public:
    enum : int { IDD = 135, IDC_DESCRIPTION = 1000, IDC_ADDRESS = 1015 };
    CCgiBinUrlPage();

    bool OnInitDialog() override;
    // The address is stored with a final "/".
    void DoDataExchange(DataExchange& dx) override;
    bool Verify(bool) override { return true; }

protected:
    CCgiBinUrlPage(int pageId, std::string caption, int stepCount);
    // True for the secure variant and when the whole site runs under SSL.
    bool HttpsExpected();
};

}  // namespace kor::netwizard

// CIspSelectionPage: the ISP step between the proxy and the FTP account pages, where
// the user may name his Internet service provider.
//
// Derive finds nothing yet (the page is always shown) and Verify accepts the name
// entered.
#pragma once

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CIspSelectionPage : public CVerificationPage {
public:
    enum : int { IDD = 131, IDC_DESCRIPTION = 1001, IDC_ISP = 1002 };
    CIspSelectionPage();

    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Verify(bool) override { return true; }
};

}  // namespace kor::netwizard

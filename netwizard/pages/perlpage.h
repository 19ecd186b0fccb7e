// CPerlPage: where Perl is on the web server and which extension scripts need.
//
// Derive finds nothing yet (the page is always shown) and Verify accepts the values
// entered.
#pragma once

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CPerlPage : public CVerificationPage {
public:
    enum : int { IDD = 136, IDC_DESCRIPTION = 1002, IDC_EXTENSION = 1011, IDC_PERL_PATH = 1016 };
    CPerlPage();

    bool OnInitDialog() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Verify(bool) override { return true; }
};

}  // namespace kor::netwizard

// CIntroductionPage: the wizard's first page and the two choices that steer a run.
#pragma once

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CIntroductionPage : public CVerificationPage {
public:
    enum : int {
        IDD = 129,
        IDC_DESCRIPTION = 1001,
        IDC_PICTURE = 146,
        IDC_CONFIGURE_NEW = 1015,
        IDC_CONFIRM_EACH = 1016,
    };
    CIntroductionPage();

    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnControlChanged(int controlId) override;
    // Applies the configure-new choice (fresh start or the host's settings) when it was
    // clicked since the last Next, then the common Next.
    int OnWizardNext() override;
    void DoDataExchange(DataExchange& dx) override;
    bool Derive() override { return true; }
    bool Verify(bool) override { return true; }

    bool ChoiceChanged() const { return m_bChoiceChanged; }

private:
    bool m_bChoiceChanged = true;  // so that the first Next always applies the choice
};

}  // namespace kor::netwizard

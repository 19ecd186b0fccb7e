// CFinalPage: the review of the settings the wizard determined, with Back and Finish.
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CFinalPage : public CVerificationPage {
public:
    enum : int { IDD = 139, IDC_DESCRIPTION = 1010, IDC_REVIEW = 1014 };

    CFinalPage();

    // Bound to the page's record; OtherSettings() is the other record (the main and the
    // secure record, or the reverse for whole-site SSL).
    bool OnInitDialog() override;
    void OnSetActive() override;
    bool OnWizardFinish() override;
    void DoDataExchange(DataExchange& dx) override;

    // The brochure summary, or the full summary followed in SSL mode 1 by the other
    // record's secure-server summary.
    std::string BuildReviewText();
    const std::string& ReviewText() const { return m_strReview; }

private:
    std::string m_strReview;
};

}  // namespace kor::netwizard

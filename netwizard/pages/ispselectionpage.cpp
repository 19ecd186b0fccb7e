// The ISP step.
#include "netwizard/pages/ispselectionpage.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescription =
    "Now tell the wizard about your Internet Service Provider (ISP).  If your ISP is in the list below, select "
    "them.  If not, enter your ISP's name and continue.  \r\n\r\nIf you select your ISP from the list and have "
    "problems configuring Storlane to work with your site, try the following:\r\n\r\n1) Return to the first page in "
    "the wizard and turn on the \"Confirm Each Setting\" check box \r\n2) Enter a new name in the list below\r\n\r\n"
    "This will allow you to step through the settings and enter your configuration rather than accepting the "
    "wizard's guesses.";
}  // namespace

CIspSelectionPage::CIspSelectionPage() : CVerificationPage(IDD, true, "Select ISP") {
    m_nGroupId = 2;
    SetGroupCaption(275, "Download ISP Configuration File...");
    m_nStepCount = 3;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Label, -1, {}, "&Internet Service Provider:");
    PageControl& box = AddControl(ControlKind::ComboEdit, IDC_ISP, "IspName");
    box.field.maxLength = 255;
}

bool CIspSelectionPage::OnInitDialog() { return InitPage(kDescription, IDC_DESCRIPTION); }

void CIspSelectionPage::DoDataExchange(DataExchange& dx) { dx.Text(IDC_ISP, Settings().m_strIspName); }

}  // namespace kor::netwizard

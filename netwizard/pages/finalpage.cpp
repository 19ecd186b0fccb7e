// The review page.
#include "netwizard/pages/finalpage.h"

#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/pages/catalogmode.h"

namespace kor::netwizard {

namespace {
// Shows the wizard's final settings as read-only review text and accepts them on Finish. The text
// is rebuilt when the dialog is first set up and again each time the page becomes active, so
// changes made on earlier pages show up after going back. DoDataExchange only copies the text into
// the review control. Finish runs the base class's finish first and keeps the catalog changes only
// when that succeeds.
constexpr const char* kDescription =
    "Here are the final network settings as determined by the net setup wizard with your help.  Please review "
    "them and press the \"Finish\" button to accept them or go back and make the appropriate changes.";
}  // namespace

CFinalPage::CFinalPage() : CVerificationPage(IDD, false, "Review") {
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::ReviewText, IDC_REVIEW, "ReviewText");
}

std::string CFinalPage::BuildReviewText() {
    if (Sheet().BrochureOnly()) return Settings().BrochureSummary();
    std::string text = Settings().FullSummary();
    // The secure-server summary is added only in SSL mode 1, and only when the other record
    // exists.
    if (Sheet().SslMode() == 1 && OtherSettings()) text += OtherSettings()->SecureServerSummary();
    return text;
}

bool CFinalPage::OnInitDialog() {
    m_strReview = BuildReviewText();
    return InitPage(kDescription, IDC_DESCRIPTION);
}

void CFinalPage::OnSetActive() {
    m_strReview = BuildReviewText();
    CVerificationPage::OnSetActive();
    UpdateData(false);
    SetWizardButtons(kWizBack | kWizFinish);
}

bool CFinalPage::OnWizardFinish() {
    ui::WaitCursor wait;
    if (!CVerificationPage::OnWizardFinish()) return false;
    KeepCatalogChanges();  // the catalog directory the pass made is the shop's now
    return true;
}

void CFinalPage::DoDataExchange(DataExchange& dx) {
    if (dx.Saving()) return;  // read-only
    Control(IDC_REVIEW)->value = m_strReview;
}

}  // namespace kor::netwizard

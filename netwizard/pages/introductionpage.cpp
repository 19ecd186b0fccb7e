// The introduction page.
#include "netwizard/pages/introductionpage.h"

#include "netwizard/frame/wizardcontroller.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescription =
    "This wizard will step you through the Storlane network configuration process.  This may take a few "
    "minutes, but this wizard is designed to be as simple as possible.  Storlane will make every attempt to "
    "automate the configuration.  If you have to manually establish your Internet connection, please do so "
    "before continuing.";
}  // namespace

CIntroductionPage::CIntroductionPage() : CVerificationPage(IDD, false, "Introduction") {
    AddControl(ControlKind::Picture, IDC_PICTURE, "Picture");
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::CheckBox, IDC_CONFIGURE_NEW, "ConfigureNewSettings",
               "Configure Ne&w Network Settings.  If this box is unchecked, the wizard will start with your current "
               "settings.");
    AddControl(ControlKind::CheckBox, IDC_CONFIRM_EACH, "ConfirmEachSetting",
               "&Confirm Each Setting.  If this box is unchecked, settings that can be automatically derived and "
               "confirmed are hidden.");
}

bool CIntroductionPage::OnInitDialog() { return InitPage(kDescription, IDC_DESCRIPTION); }

// Only Next is offered on the first page.
void CIntroductionPage::OnSetActive() {
    CVerificationPage::OnSetActive();
    SetWizardButtons(kWizNext);
}

// Only the configure-new box is tracked. The confirm-each choice takes effect through the data
// exchange alone.
void CIntroductionPage::OnControlChanged(int controlId) {
    if (controlId == IDC_CONFIGURE_NEW) m_bChoiceChanged = true;
}

// A changed choice either starts from fresh settings (box checked) or goes back to the host's
// settings. Clearing the flag means a later Next without a new click keeps any edits made since.
int CIntroductionPage::OnWizardNext() {
    if (m_bChoiceChanged) {
        if (Control(IDC_CONFIGURE_NEW)->checked)
            Sheet().StartFresh();
        else
            Sheet().RestoreHostSettings();
        m_bChoiceChanged = false;
    }
    return CVerificationPage::OnWizardNext();
}

void CIntroductionPage::DoDataExchange(DataExchange& dx) {
    // The sheet holds both choices. They are copied into locals for the exchange and written back
    // only when the dialog is saving.
    bool configureNew = Sheet().ConfigureNewSettings();
    bool confirmEach = Sheet().ConfirmEachSetting();
    dx.Check(IDC_CONFIGURE_NEW, configureNew);
    dx.Check(IDC_CONFIRM_EACH, confirmEach);
    if (dx.Saving()) {
        Sheet().SetConfigureNewSettings(configureNew);
        Sheet().SetConfirmEachSetting(confirmEach);
    }
}

}  // namespace kor::netwizard

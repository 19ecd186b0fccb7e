// The CGI script id page.
#include "netwizard/pages/cgiscriptidpage.h"

#include <cstdlib>

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/waitdialog.h"
#include "netwizard/frame/wizardcontroller.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescription =
    "The wizard needs to know the unique identifier to be used for the CGI scripts for this Storlane site. This "
    "identifier is used to generate a unique name for each Storlane script and allows the scripts to co-exist in "
    "the CGI-BIN directory with other Storlane sites. The identifier should be numeric and in the range of 0 to "
    "32767";
constexpr const char* kOutOfRange = "The CGI Script Id value is not in the range of 0 - 32767.";

// The class library's decimal conversion, kept within int: leading white space, a sign,
// the digits up to the first other character; no digits give 0.
int ScriptIdValue(const std::string& text) {
    // std::strtoll skips leading white space, reads an optional sign and the digits, and stops at
    // the first other character: "  42abc" gives 42 and "" gives 0. A value beyond the long long
    // range comes back as that type's limit and is then clamped to int, so "99999999999" gives
    // 2147483647, which Verify then rejects.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > 2147483647LL) return 2147483647;
    if (value < -2147483647LL - 1) return -2147483647 - 1;
    return static_cast<int>(value);
}
}  // namespace

// The edit is a kFieldDigits field, so neither typing nor program-set text can put a sign in it. A
// value above kMaxScriptId can still be entered, so Verify's range check is still needed.
CCgiScriptIdPage::CCgiScriptIdPage() : CVerificationPage(IDD, true, "CGI SCRIPT ID") {
    m_nGroupId = 9;
    SetGroupCaption(-1, "CGI Script Identifier");
    m_nStepCount = 1;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Label, -1, {}, "&CGI Script ID");
    AddEdit(IDC_SCRIPT_ID, "CgiScriptId", 5, kFieldDigits);
}

bool CCgiScriptIdPage::OnInitDialog() { return InitPage(kDescription, IDC_DESCRIPTION); }

// The record's number goes into m_strText first, and UpdateData(false) then copies it into the
// edit. The buttons are set from the edit's new text.
void CCgiScriptIdPage::OnSetActive() {
    CVerificationPage::OnSetActive();
    m_strText = std::to_string(Settings().m_nCgiScriptId);
    UpdateData(false);
    UpdateButtons();
}

void CCgiScriptIdPage::OnControlChanged(int controlId) {
    if (controlId == IDC_SCRIPT_ID) UpdateButtons();
}

// Next stays disabled while the edit is empty. An empty field would otherwise parse as 0 and pass
// the range check.
void CCgiScriptIdPage::UpdateButtons() {
    SetWizardButtons(Control(IDC_SCRIPT_ID)->value.empty() ? kWizBack : (kWizBack | kWizNext));
}

void CCgiScriptIdPage::DoDataExchange(DataExchange& dx) { dx.Text(IDC_SCRIPT_ID, m_strText); }

bool CCgiScriptIdPage::Derive() {
    Progress().SetStatus("Testing current settings", 0);
    Progress().SetProgress(1, 0);
    return false;
}

bool CCgiScriptIdPage::Verify(bool quiet) {
    const int bar = SelectBar();
    Progress().SetStepCount(1, bar);
    Progress().SetStatus("Verifying the CGI Script Id value", bar);
    // A true result from SetProgress ends the check before the record is touched.
    if (Progress().SetProgress(0, bar)) return false;
    const int value = ScriptIdValue(m_strText);
    Settings().m_nCgiScriptId = value;  // stored before it is checked, as the user typed it
    // Example: "40000" is stored as 40000, fails this test, and (unless quiet) shows the range
    // message and puts the focus back in the field.
    if (value >= 0 && value <= kMaxScriptId) return true;
    if (!quiet) {
        ShowWizardMessage(kOutOfRange);
        SetFocusControl(IDC_SCRIPT_ID);
    }
    return false;
}

}  // namespace kor::netwizard

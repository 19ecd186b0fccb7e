// The ISP step.
#include "netwizard/pages/ispselectionpage.h"

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/wizardcontroller.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescription =
    "Now tell the wizard about your Internet Service Provider (ISP).  If your ISP is in the list below, select "
    "them.  If not, enter your ISP's name and continue.  \r\n\r\nIf you select your ISP from the list and have "
    "problems configuring Storlane to work with your site, try the following:\r\n\r\n1) Return to the first page in "
    "the wizard and turn on the \"Confirm Each Setting\" check box \r\n2) Enter a new name in the list below\r\n\r\n"
    "This will allow you to step through the settings and enter your configuration rather than accepting the "
    "wizard's guesses.";

// True when text begins with prefix, comparing both in lower case; the size test comes first, so
// substr is never asked for more text than there is. Example: "Acme Net" against "acme" is true,
// and "Ac" against "acme" is false.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && str::ToLower(text.substr(0, prefix.size())) == str::ToLower(prefix);
}
}  // namespace

// Builds the page's control list: the description, a label, and the editable combo box IDC_ISP
// bound to the record's IspName, whose typed text is capped at 255 characters.
CIspSelectionPage::CIspSelectionPage() : CVerificationPage(IDD, true, "Select ISP") {
    m_nGroupId = 2;
    SetGroupCaption(275, "Download ISP Configuration File...");
    m_nStepCount = 3;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Label, -1, {}, "&Internet Service Provider:");
    PageControl& box = AddControl(ControlKind::ComboEdit, IDC_ISP, "IspName");
    box.field.maxLength = 255;
}

bool CIspSelectionPage::VerifySilently() {
    // The combo box is not read here, so nothing on the page affects the automatic pass.
    Settings().m_strIspName.clear();
    return true;
}

bool CIspSelectionPage::OnInitDialog() { return InitPage(kDescription, IDC_DESCRIPTION); }

// The sheet's registry location, or an empty key when the page is not attached to a sheet.
std::string CIspSelectionPage::RegistryKey() { return HasSheet() ? Sheet().RegistryLocation() : std::string(); }

// Callers pass -1 or an index inside items. A valid index also copies that entry into the field
// text, while -1 only drops the selection and keeps the text.
void CIspSelectionPage::Select(int index) {
    PageControl& box = *Control(IDC_ISP);
    box.selected = index;
    if (index >= 0) box.value = box.items[static_cast<size_t>(index)];
}

void CIspSelectionPage::OnSetActive() {
    CVerificationPage::OnSetActive();
    PageControl& box = *Control(IDC_ISP);
    // m_bRefillPending starts true, so only the first activation empties the list; later
    // activations keep the entries added from typed names or the registry.
    if (m_bRefillPending) {
        box.items.clear();
        box.selected = -1;
        box.value.clear();
        m_bRefillPending = false;
    }
    // A missing key or value, or one of another type, reads as empty.
    const std::string remembered =
        reg::Hive().GetStringOr(reg::Root::CurrentUser, RegistryKey(), kRegistryValue, std::string());
    // The remembered name selects the first entry that starts with it, ignoring case, so "acme"
    // picks "ACME Online". With no such entry it is appended and selected as the last entry.
    if (!remembered.empty()) {
        int found = -1;
        for (size_t i = 0; i < box.items.size() && found < 0; ++i)
            if (StartsWithNoCase(box.items[i], remembered)) found = static_cast<int>(i);
        if (found < 0) {
            box.items.push_back(remembered);
            found = static_cast<int>(box.items.size()) - 1;
        }
        Select(found);
    } else {
        // Nothing is remembered: the selection is dropped but the field text stays, so a typed
        // name still enables Next.
        box.selected = -1;
    }
    UpdateButtons();
    UpdateView();
}

void CIspSelectionPage::UpdateButtons() {
    const PageControl& box = *Control(IDC_ISP);
    // Next is offered when an entry is selected or any text is typed; otherwise only Back is.
    SetWizardButtons(box.selected >= 0 || !box.value.empty() ? (kWizBack | kWizNext) : kWizBack);
}

void CIspSelectionPage::OnControlChanged(int controlId) {
    if (controlId != IDC_ISP) return;
    PageControl& box = *Control(IDC_ISP);
    // Typing into the box's field leaves the list without a selection.
    if (box.selected >= 0 && box.value != box.items[static_cast<size_t>(box.selected)]) box.selected = -1;
    UpdateButtons();
}

void CIspSelectionPage::TakeTypedName() {
    PageControl& box = *Control(IDC_ISP);
    if (box.value.empty()) return;
    // The typed name is matched against every entry ignoring case. For example, "acme" selects an
    // entry "ACME", and Select then replaces the text with the entry's spelling.
    for (size_t i = 0; i < box.items.size(); ++i) {
        if (str::ToLower(box.items[i]) == str::ToLower(box.value)) {
            // The name typed is an entry already: that entry is the choice.
            if (box.selected < 0) Select(static_cast<int>(i));
            return;
        }
    }
    // A new name becomes the last entry and is selected; UpdateView shows the longer list.
    box.items.push_back(box.value);
    Select(static_cast<int>(box.items.size()) - 1);
    UpdateView();
}

bool CIspSelectionPage::Verify(bool quiet) {
    TakeTypedName();
    const int selected = Control(IDC_ISP)->selected;
    if (selected < 0) {
        if (!quiet)
            ShowWizardMessage("Please select an ISP from the list or select \"Other\" if your ISP does not appear in "
                              "the list.");
        SetFocusControl(IDC_ISP);
        return false;
    }
    // m_nLastIndex starts at -1, so the first successful Verify always empties the FTP user name
    // and password; later calls do so only when the index has changed.
    if (selected != m_nLastIndex) {
        Settings().m_strFtpUserName.clear();
        Settings().m_strFtpPassword.clear();
    }
    m_nLastIndex = selected;
    return true;
}

bool CIspSelectionPage::OnKillActive() {
    // The base class may refuse to leave the page; then nothing is taken or stored.
    if (!CVerificationPage::OnKillActive()) return false;
    TakeTypedName();  // leaving the page takes the focus from the box
    const PageControl& box = *Control(IDC_ISP);
    // With nothing selected, the page is left without touching the registry or IspName.
    if (box.selected < 0) return true;
    const std::string& name = box.items[static_cast<size_t>(box.selected)];
    reg::Hive hive;
    const std::string key = RegistryKey();
    // The key is opened for writing, never created; a failure changes nothing.
    if (auto exists = hive.KeyExists(reg::Root::CurrentUser, key); exists && *exists)
        (void)hive.SetString(reg::Root::CurrentUser, key, kRegistryValue, name);
    Settings().m_strIspName = name;
    return true;
}

}  // namespace kor::netwizard

// The page base: data exchange, the pass's hooks, warnings and the progress bar choice.
#include "netwizard/frame/verificationpage.h"

#include <cassert>
#include <cstdlib>

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/wizardcontroller.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {

// The class library's decimal conversion: leading white space, a sign, digits up to
// the first other character; no digits give 0.
long DecimalValue(const std::string& text) {
    // strtol in base 10 skips leading white space and stops at the first non-digit, so " -12px"
    // gives -12 and "abc" gives 0.
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

// ------------------------------------------------------------------ DataExchange

PageControl& DataExchange::Control(int controlId) {
    PageControl* control = m_page.Control(controlId);
    // Each exchanged id must belong to the page. The assert catches a DoDataExchange that names a
    // control the page does not have.
    assert(control && "data exchange with a control the page does not have");
    return *control;
}

// Loading passes the record's value through LoadFieldFromRecord, using the control's field
// description. Saving goes through SaveFieldToRecord. Ordinary edits are trimmed first, but
// passwords are saved as typed, so leading and trailing spaces in a password are kept.
void DataExchange::Text(int controlId, std::string& value) {
    PageControl& control = Control(controlId);
    if (!m_bSaveAndValidate)
        control.value = LoadFieldFromRecord(control.field, value);
    else if (control.kind == ControlKind::Password)
        SaveFieldToRecord(control.value, value);
    else
        SaveFieldToRecord(str::Trim(control.value), value);
}

void DataExchange::Check(int controlId, bool& value) {
    PageControl& control = Control(controlId);
    if (m_bSaveAndValidate)
        value = control.checked;
    else
        control.checked = value;
}

void DataExchange::Check(int controlId, int& value) {
    // Any non-zero value loads as ticked, and saving writes back 1 or 0. A stored 7 therefore
    // shows ticked and saves as 1.
    bool flag = value != 0;
    Check(controlId, flag);
    if (m_bSaveAndValidate) value = flag ? 1 : 0;
}

// The index counts the radio controls sharing the first control's group, in the page's control
// order. On save, the first ticked one wins, so with buttons A, B and C and C ticked the index is
// 2; with none ticked it is -1. On load, only the button at the index is ticked, and an index out
// of range ticks none.
void DataExchange::Radio(int firstId, int& index) {
    const PageControl& first = Control(firstId);
    int n = 0;
    bool found = false;
    for (PageControl& control : m_page.Controls()) {
        if (control.kind != ControlKind::Radio || control.radioGroup != first.radioGroup) continue;
        if (m_bSaveAndValidate) {
            if (control.checked && !found) {
                index = n;
                found = true;
            }
        } else {
            control.checked = (n == index);
        }
        ++n;
    }
    if (m_bSaveAndValidate && !found) index = -1;
}

void DataExchange::Number(int controlId, int& value) {
    PageControl& control = Control(controlId);
    // Saving never fails here: "12abc" saves 12 and an empty field saves 0.
    if (m_bSaveAndValidate)
        value = static_cast<int>(DecimalValue(control.value));
    else
        control.value = LoadFieldFromRecord(control.field, std::to_string(value));
}

void DataExchange::Number(int controlId, uint16_t& value) {
    // The port-sized value goes through the int overload and is narrowed back only when saving.
    int wide = value;
    Number(controlId, wide);
    if (m_bSaveAndValidate) value = static_cast<uint16_t>(wide);
}

void DataExchange::Port(int controlId, uint16_t& value, const char* fieldName) {
    PageControl& control = Control(controlId);
    if (!m_bSaveAndValidate) {
        control.value = LoadFieldFromRecord(control.field, std::to_string(value));
        return;
    }
    const std::string text = str::Trim(control.value);
    // An empty string also counts as digits; the empty case is handled on its own below.
    const bool digits = text.find_first_not_of("0123456789") == std::string::npos;
    // 0 stands for "none" in a field the page does not use (a disabled one).
    const unsigned long lowest = control.enabled ? 1 : 0;
    // The length limit of five runs before stoul, so an overlong run of digits is refused without
    // converting it. "8080" is accepted. "0" is refused on an enabled control but accepted on a
    // disabled one. "65536" and "-1" are refused.
    if (text.empty() || (digits && text.size() <= 5 && std::stoul(text) >= lowest && std::stoul(text) <= 65535)) {
        // An empty field saves 0.
        value = static_cast<uint16_t>(text.empty() ? 0 : std::stoul(text));
        return;
    }
    // On refusal the record keeps its old value. The user sees the message, the control is queued
    // for focus, and Fail makes UpdateData report false.
    ShowWizardMessage(FillText("The %s \"%s\" is not valid.  A port is a number from 1 to 65535.", {fieldName, text}));
    m_page.SetFocusControl(controlId);
    Fail();
}

// ------------------------------------------------------------------ CVerificationPage

CVerificationPage::CVerificationPage(int pageId, bool shownInProgress, std::string dialogCaption)
    : m_nPageId(pageId), m_bShownInProgress(shownInProgress), m_nGroupId(pageId), m_strCaption(std::move(dialogCaption)) {}

CVerificationPage::~CVerificationPage() = default;

NetworkSettings& CVerificationPage::Settings() {
    assert(m_pSettings && "page used before the sheet bound it to a record");
    return *m_pSettings;
}

WizardController& CVerificationPage::Sheet() {
    assert(m_pSheet && "page used before it was added to a sheet");
    return *m_pSheet;
}

void CVerificationPage::EndWizardWithError() {
    // The flag makes a VerifySilently running this page's Derive return true at once.
    m_bAlwaysSkip = true;
    Sheet().EndWithError();
}

// A page ends its group when it is the last page or the next page in sheet order has another
// group. The next page is checked even if it is not shown in the progress window. In 132 (group
// 3), 225 (group 3), 133 (group 4), only 225 ends group 3.
bool CVerificationPage::IsGroupEnd() {
    if (!m_bShownInProgress || !m_pSheet) return false;
    const auto& pages = m_pSheet->Pages();
    const int i = m_pSheet->IndexOf(*this);
    if (i < 0) return false;
    if (i + 1 >= static_cast<int>(pages.size())) return true;
    return pages[static_cast<size_t>(i) + 1]->GetGroupId() != GetGroupId();
}

bool CVerificationPage::IsGroupStart() {
    if (!m_bShownInProgress || !m_pSheet) return false;
    const auto& pages = m_pSheet->Pages();
    // Pages hidden from the progress window are skipped; the nearest earlier shown page decides.
    // If the page is not in the sheet, IndexOf's -1 makes the loop start below zero, and the page
    // counts as a start.
    for (int i = m_pSheet->IndexOf(*this) - 1; i >= 0; --i) {
        CVerificationPage* before = pages[static_cast<size_t>(i)];
        if (before->IsShownInProgress()) return before->GetGroupId() != GetGroupId();
    }
    return true;
}

bool CVerificationPage::VerifySilently() {
    ui::WaitCursor wait;
    // A flag left by an earlier pass (before Back and changed choices) must never
    // accept the page now: only this Derive may set it.
    m_bAlwaysSkip = false;
    const bool derived = Derive();
    // A page that set always-skip is accepted even under confirm each setting. The confirm setting
    // then refuses every other page, whatever Derive returned.
    if (m_bAlwaysSkip) return true;
    if (Sheet().ConfirmEachSetting()) return false;
    return derived;
}

// The base page never derives a setting, so without an override a pass always stops on it.
bool CVerificationPage::Derive() { return false; }

bool CVerificationPage::Verify(bool) { return false; }

void CVerificationPage::ShowWarning() {
    if (m_strWarning.empty()) return;
    // The warning is inserted as a value, so any "%" or markup in it is shown literally.
    ShowWizardMessage(FillText("Warning !\r\n\r\n%s", {m_strWarning}));
}

// The returned bar index matches the page's choice. The second bar is shown or hidden only when
// its state has to change.
int CVerificationPage::SelectBar() {
    CWaitDialog& progress = Progress();
    if (m_bUsesSecondBar) {
        if (!progress.SecondBarShown()) progress.ShowSecondBar();
        return 1;
    }
    if (progress.SecondBarShown()) progress.HideSecondBar();
    return 0;
}

bool CVerificationPage::OnInitDialog() { return InitPage({}, 0); }

bool CVerificationPage::EnsureInitialised() {
    if (m_bInitialised) return true;
    // The flag is set before the call, so OnInitDialog runs at most once. Later calls return true
    // even if that first run failed.
    m_bInitialised = true;
    return OnInitDialog();
}

void CVerificationPage::OnSetActive() {
    // Shown again: the record may have changed behind the page.
    if (!m_bFirstSetActive) UpdateData(false);
    m_bFirstSetActive = false;
    SetWizardButtons(kWizBack | kWizNext);
    if (m_nFocusControl != 0) {
        // The focus request is used once and then cleared, so it applies only to the activation
        // after a failed Verify.
        Sheet().FocusControl(*this, m_nFocusControl);
        m_nFocusControl = 0;
    }
}

// The controller decides where Next and Back lead; the page only forwards the call.
int CVerificationPage::OnWizardNext() { return Sheet().NextFrom(*this); }

int CVerificationPage::OnWizardBack() { return Sheet().BackFrom(*this); }

// Leaving the page saves its controls. A false return, from any exchange that called Fail, keeps
// the page shown.
bool CVerificationPage::OnKillActive() { return UpdateData(true); }

bool CVerificationPage::OnWizardFinish() { return OnKillActive(); }

void CVerificationPage::OnControlChanged(int) {}

void CVerificationPage::OnCommand(int) {}

void CVerificationPage::DoDataExchange(DataExchange&) {}

bool CVerificationPage::UpdateData(bool save) {
    DataExchange dx(*this, save);
    DoDataExchange(dx);
    // The view is notified only after loading, since saving changes the record and not the
    // controls.
    if (!save) UpdateView();
    return !dx.Failed();
}

PageControl* CVerificationPage::Control(int controlId) {
    // The search is linear and returns the first match. An id no control has gives null, which the
    // helpers below silently ignore.
    for (PageControl& control : m_controls)
        if (control.id == controlId) return &control;
    return nullptr;
}

PageControl* CVerificationPage::ControlByName(std::string_view name) {
    for (PageControl& control : m_controls)
        if (control.name == name) return &control;
    return nullptr;
}

void CVerificationPage::UpdateView() {
    if (m_pObserver) m_pObserver->PageChanged();
}

PageControl& CVerificationPage::AddControl(ControlKind kind, int id, std::string name, std::string text) {
    PageControl control;
    control.kind = kind;
    control.id = id;
    control.name = std::move(name);
    control.text = std::move(text);
    m_controls.push_back(std::move(control));
    return m_controls.back();
}

PageControl& CVerificationPage::AddEdit(int id, std::string name, int maxLength, int fieldKind) {
    PageControl& control = AddControl(ControlKind::Edit, id, std::move(name));
    control.field.kind = fieldKind;
    control.field.maxLength = maxLength;
    return control;
}

PageControl& CVerificationPage::AddPassword(int id, std::string name, int maxLength) {
    PageControl& control = AddEdit(id, std::move(name), maxLength);
    // A password is an edit with its kind changed, so it keeps the edit's field limits, and Text
    // saves it untrimmed.
    control.kind = ControlKind::Password;
    return control;
}

bool CVerificationPage::InitPage(std::string description, int descriptionControlId) {
    // A failed load stops initialisation. The description is written only if the page has a
    // control with that id; the default id 0 normally writes nothing.
    if (!UpdateData(false)) return false;
    if (PageControl* control = Control(descriptionControlId)) {
        control->value = std::move(description);
        UpdateView();
    }
    return true;
}

CWaitDialog& CVerificationPage::Progress() { return Sheet().Progress(); }

void CVerificationPage::SetWizardButtons(int buttons) { Sheet().SetWizardButtons(buttons); }

void CVerificationPage::EnableControl(int controlId, bool enable) {
    if (PageControl* control = Control(controlId)) control->enabled = enable;
}

void CVerificationPage::ShowControl(int controlId, bool show) {
    if (PageControl* control = Control(controlId)) control->visible = show;
}

}  // namespace kor::netwizard

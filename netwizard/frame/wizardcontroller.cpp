// The wizard sheet's logic: Next with its automatic pass, Back, the records' copies.
#include "netwizard/frame/wizardcontroller.h"

#include <algorithm>

#include "netwizard/probes/testfiles.h"

namespace kor::netwizard {

// The copies keep both records as they were at construction, for StartFresh and
// RestoreHostSettings. New settings are configured when the CGI URL is shorter than eight
// characters.
WizardController::WizardController(const WizardOptions& options, NetworkSettings& mainRecord,
                                   NetworkSettings& secureRecord, std::vector<CVerificationPage*> pages)
    : m_options(options),
      m_main(mainRecord),
      m_secure(secureRecord),
      m_mainCopy(mainRecord),
      m_secureCopy(secureRecord),
      m_pages(std::move(pages)),
      m_bConfirmEachSetting(options.confirmEachDefault),
      m_bConfigureNewSettings(mainRecord.m_strCgiBinUrl.size() < 8) {
    // Every page knows the sheet before any event reaches it.
    for (CVerificationPage* page : m_pages) page->SetSheet(*this);
    // A new wizard checks its test files afresh, in the data directory it was given.
    TestFileCache::StartWizardRun(options.dataDirectory);
}

WizardController::~WizardController() = default;

void WizardController::SetProgressView(WaitDialogView* view, WaitDialogOwner* owner) {
    m_progress.reset();  // first: its end clears the cancel state that the new one sets
    m_progress = std::make_unique<CWaitDialog>(owner, view);
}

void WizardController::Start() {
    // Without SetProgressView, the progress window uses the headless port view.
    if (!m_progress) m_progress = std::make_unique<CWaitDialog>();
    // One progress line for each page that ends a group, in page order.
    for (CVerificationPage* page : m_pages)
        if (page->IsGroupEnd())
            m_progress->AddLine(page->GetGroupId(), page->GetCaptionId(), page->GroupCaption(), page->GetStepCount());
    m_progress->Layout(kProgressTitle, true);
    m_progress->Hide();
    if (!m_pages.empty()) Activate(m_pages.front()->PageId());
}

CVerificationPage* WizardController::PageById(int pageId) const {
    for (CVerificationPage* page : m_pages)
        if (page->PageId() == pageId) return page;
    return nullptr;
}

int WizardController::IndexOf(const CVerificationPage& page) const {
    const auto it = std::find(m_pages.begin(), m_pages.end(), &page);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

void WizardController::Activate(int pageId) {
    CVerificationPage* page = PageById(pageId);
    if (!page) return;
    m_pCurrent = page;
    if (m_pView) m_pView->ShowPage(*page);
    page->EnsureInitialised();
    page->OnSetActive();
    page->UpdateView();
    if (m_pView) m_pView->PageActivated(*page);
}

void WizardController::PressNext() {
    // Next is ignored when the buttons lack Next or include Finish. A target of -1, or an end
    // during OnWizardNext, keeps the current page.
    if (HasEnded() || !m_pCurrent || !(m_nButtons & kWizNext) || (m_nButtons & kWizFinish)) return;
    const int target = m_pCurrent->OnWizardNext();
    if (target != -1 && !HasEnded()) Activate(target);
}

void WizardController::PressBack() {
    if (HasEnded() || !m_pCurrent || !(m_nButtons & kWizBack)) return;
    const int target = m_pCurrent->OnWizardBack();
    if (target != -1 && !HasEnded()) Activate(target);
}

void WizardController::PressFinish() {
    if (HasEnded() || !m_pCurrent || !(m_nButtons & kWizFinish)) return;
    // The wizard ends only when the page accepts Finish.
    if (m_pCurrent->OnWizardFinish()) End(kWizardResultFinish);
}

void WizardController::PressCancel() {
    if (!HasEnded()) End(kWizardResultCancel);
}

void WizardController::EndWithError() {
    // The flag is set even when the wizard has already ended, so RunPass stops after the page it
    // is handling.
    m_bEndedByError = true;
    if (!HasEnded()) End(kWizardResultError);
}

void WizardController::End(int result) {
    m_nResult = result;
    if (m_pView) m_pView->EndModal(result);
}

bool WizardController::VerifyPage(CVerificationPage& page) {
    try {
        // A quit request during verification fails the page, so it stays.
        return page.Verify(false);
    } catch (CWaitDialog::WDException_t) {
        return false;
    }
}

bool WizardController::VerifyPageSilently(CVerificationPage& page) {
    try {
        return page.VerifySilently();
    } catch (CWaitDialog::WDException_t) {
        return false;
    }
}

int WizardController::NextFrom(CVerificationPage& page) {
    ui::WaitCursor wait;
    if (!page.UpdateData(true)) {
        // A field that could not be taken has said why; the caret goes there.
        if (const int focus = page.FocusControl(); focus != 0) {
            FocusControl(page, focus);
            // The focus request is cleared so that a later failure does not reuse it.
            page.SetFocusControl(0);
        }
        return -1;
    }
    if (!VerifyPage(page)) {
        if (const int focus = page.FocusControl(); focus != 0) {
            FocusControl(page, focus);
            page.SetFocusControl(0);
        }
        return -1;
    }
    page.ShowWarning();
    // A Cancel pressed before the pass keeps the user on this page.
    if (m_progress->IsCancelled()) return -1;

    m_progress->Show();
    const int target = RunPass(page);
    // The history of pass targets is what BackFrom walks back through.
    m_history.push_back(target);
    // After a cancelled pass the flag is cleared and Cancel is enabled again, so the next pass can
    // run.
    if (!CWaitDialog::NotCancelled()) m_progress->Rearm();
    // Leaving the page saves its fields, before the whole-site mirror copies them.
    page.OnKillActive();
    MirrorSecureRecord();
    m_progress->Hide();
    return target;
}

// Derives and verifies the pages after `page` until one needs the user; returns its id.
int WizardController::RunPass(CVerificationPage& page) {
    CVerificationPage* current = &page;
    try {
        if (page.IsGroupEnd()) m_progress->EndGroup(page.GetGroupId());
        // A page not in the list gives index -1, so the loop then starts at the first page.
        for (size_t i = static_cast<size_t>(IndexOf(page)) + 1; i < m_pages.size(); ++i) {
            current = m_pages[i];
            if (current->IsGroupStart()) m_progress->StartGroup(current->GetGroupId());
            // The first page that cannot be passed over is the one shown.
            if (!VerifyPageSilently(*current)) return current->PageId();
            current->ShowWarning();
            if (current->IsGroupEnd()) m_progress->EndGroup(current->GetGroupId());
            // A Cancel, or EndWithError during this page, stops the pass here and shows this page.
            if (m_progress->IsCancelled() || m_bEndedByError) return current->PageId();
        }
    } catch (CWaitDialog::WDException_t) {
        // The application is quitting: the page being handled is the one to show.
        return current->PageId();
    }
    // Every later page passed, so the last page is shown.
    return m_pages.back()->PageId();
}

int WizardController::BackFrom(CVerificationPage& page) {
    // A page that cannot save its fields stays.
    if (!page.OnKillActive()) return -1;
    if (!m_history.empty()) m_history.pop_back();
    // The entry for the current page is dropped, and the new last entry is the target. Example:
    // history 3, 5 on page 5 gives target 3. An empty history gives the first page.
    CVerificationPage* target = m_history.empty() ? nullptr : PageById(m_history.back());
    if (!target) target = m_pages.front();
    const int from = IndexOf(*target);
    // Lines are reset from the target up to the current page, or only at the target when it lies
    // after the current page.
    const int to = std::max(IndexOf(page), from);
    try {
        for (int i = from; i <= to; ++i) {
            CVerificationPage& p = *m_pages[static_cast<size_t>(i)];
            if (p.IsGroupEnd()) m_progress->ResetGroup(p.GetGroupId());
        }
        // The target's group is started again, so its line shows as running.
        if (target->IsGroupEnd()) m_progress->StartGroup(target->GetGroupId());
    } catch (CWaitDialog::WDException_t) {
    }
    MirrorSecureRecord();
    return target->PageId();
}

void WizardController::StartFresh() {
    // Each record is reset, then keeps from its construction copy the script id, customer
    // accounts, SMTP and e-mail settings, and ISP file fields.
    for (auto [record, copy] : {std::pair{&m_main, &m_mainCopy}, std::pair{&m_secure, &m_secureCopy}}) {
        record->Reset();
        record->m_nCgiScriptId = copy->m_nCgiScriptId;
        record->m_bCustomerAccounts = copy->m_bCustomerAccounts;
        record->m_strSmtpServerAddress = copy->m_strSmtpServerAddress;
        record->m_strEmailAddress = copy->m_strEmailAddress;
        record->m_strIspFileName = copy->m_strIspFileName;
        record->m_nIspFileIsTest = copy->m_nIspFileIsTest;
        record->m_nSmtpAuthRequired = copy->m_nSmtpAuthRequired;
        record->m_strSmtpUserName = copy->m_strSmtpUserName;
        record->m_strSmtpPassword = copy->m_strSmtpPassword;
    }
}

void WizardController::RestoreHostSettings() {
    m_main = m_mainCopy;
    m_secure = m_secureCopy;
}

void WizardController::MirrorSecureRecord() {
    // Only in SSL mode 2. The main record's page fields go into the secure record, then the main
    // record becomes a full copy of it, so both records end up equal.
    if (m_options.sslMode != 2) return;
    CopyMainPageFields(m_main, m_secure);
    m_main = m_secure;
}

void WizardController::SetWizardButtons(int buttons) {
    m_nButtons = buttons;
    if (m_pView) m_pView->SetWizardButtons(buttons);
}

void WizardController::FocusControl(CVerificationPage& page, int controlId) {
    if (m_pView) m_pView->FocusControl(page, controlId);
}

std::string WizardController::AboutSummary() const {
    // A brochure-only wizard summarises only the brochure. Otherwise the SSL mode chooses which
    // records the summary covers.
    if (m_options.brochureOnly) return m_main.BrochureSummary();
    switch (m_options.sslMode) {
    case 1: return m_main.FullSummary() + m_secure.SecureServerSummary();
    case 2: return m_secure.FullSummary();
    default: return m_main.FullSummary();
    }
}

void CopyProxyFields(const NetworkSettings& from, NetworkSettings& to) {
    // HTTP and FTP proxy mode, address, port, user name and password.
    to.m_nHttpProxyMode = from.m_nHttpProxyMode;
    to.m_strHttpProxyServerAddress = from.m_strHttpProxyServerAddress;
    to.m_nHttpProxyPort = from.m_nHttpProxyPort;
    to.m_strHttpProxyUserName = from.m_strHttpProxyUserName;
    to.m_strHttpProxyPassword = from.m_strHttpProxyPassword;
    to.m_nFtpProxyMode = from.m_nFtpProxyMode;
    to.m_strFtpProxyServerAddress = from.m_strFtpProxyServerAddress;
    to.m_nFtpProxyPort = from.m_nFtpProxyPort;
    to.m_strFtpProxyUserName = from.m_strFtpProxyUserName;
    to.m_strFtpProxyPassword = from.m_strFtpProxyPassword;
}

void CopyMainPageFields(const NetworkSettings& from, NetworkSettings& to) {
    // Proxy fields first, then the fields of the ISP, CGI script id and mail pages.
    CopyProxyFields(from, to);
    // ISP step and CGI script id page.
    to.m_strIspName = from.m_strIspName;
    to.m_nCgiScriptId = from.m_nCgiScriptId;
    // Mail page.
    to.m_nVendorMailFlag = from.m_nVendorMailFlag;
    to.m_nCustomerMailFlag = from.m_nCustomerMailFlag;
    to.m_strSmtpServerAddress = from.m_strSmtpServerAddress;
    to.m_strEmailAddress = from.m_strEmailAddress;
    to.m_nSmtpAuthRequired = from.m_nSmtpAuthRequired;
    to.m_strSmtpUserName = from.m_strSmtpUserName;
    to.m_strSmtpPassword = from.m_strSmtpPassword;
}

}  // namespace kor::netwizard

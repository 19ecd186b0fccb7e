// CVerificationPage: the logic of one wizard page, free of any toolkit.
//
// The page API, for the pages' own classes (netwizard/pages):
// - Construction: CVerificationPage(pageId, shownInProgress, dialogCaption). Set the
//   progress settings (m_nGroupId, m_nCaptionId with SetGroupCaption, m_nStepCount) and
//   declare the dialog's controls with AddControl/AddEdit; their ids are the dialog's
//   control ids and their names the object names that scripts and tests use.
// - DoDataExchange(dx) moves values between the controls and the bound record
//   (Settings(); OtherSettings() is the second record some pages get). UpdateData(false)
//   loads the controls, UpdateData(true) saves them.
// - Derive() and Verify(quiet) do the work; quiet means "no message boxes". Messages go
//   through ShowWizardMessage (messagetext.h), texts filled with FillText, never used as
//   formats. On a failure a page names the control to focus with SetFocusControl(id).
// - Progress: SelectBar() picks the bar (the second one when m_bUsesSecondBar), and
//   Progress() is the sheet's CWaitDialog: SetStepCount, SetStatus, SetProgress,
//   StepProgress, IsCancelled. Pass &Progress() to the network and test-script
//   operations as their ui::ProgressWindow*.
// - The sheet: Sheet() gives the SSL mode, brochure state, the records' flags,
//   EndWithError() and HasEndedWithError(); SetWizardButtons(kWizBack | kWizNext ...)
//   sets the buttons.
// - Window events arrive as OnInitDialog (once), OnSetActive, OnControlChanged(id)
//   (the user typed, ticked, chose), OnCommand(id) (a button), OnKillActive; after them
//   the window redraws the controls. A page that changes its controls while it works
//   calls UpdateView().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "netwizard/api/networksettings.h"
#include "netwizard/frame/pagecontrol.h"
#include "platform/uiport.h"

namespace kor::netwizard {

class CWaitDialog;
class WizardController;

// The wizard buttons a page asks for.
enum WizardButton : int { kWizBack = 1, kWizNext = 2, kWizFinish = 4, kWizDisabledFinish = 8 };

// The page's window, told when the controls changed so that it redraws them.
class PageObserver {
public:
    virtual ~PageObserver() = default;
    virtual void PageChanged() = 0;
};

class CVerificationPage;

// One exchange between a page's controls and its record (the dialog data exchange).
class DataExchange {
public:
    DataExchange(CVerificationPage& page, bool saveAndValidate) : m_page(page), m_bSaveAndValidate(saveAndValidate) {}

    bool Saving() const { return m_bSaveAndValidate; }
    // Edit fields and the combo box's edit field. Loading applies the field's
    // character filter, as text set by the program does; saving drops the blanks
    // around what was typed (a password is taken as it is).
    void Text(int controlId, std::string& value);
    void Check(int controlId, bool& value);
    void Check(int controlId, int& value);  // 0/1
    // The radio buttons of the group that starts with firstId, in declaration order;
    // index -1 when none is chosen.
    void Radio(int firstId, int& index);
    // Decimal text ("%d"); read back with a decimal conversion of the leading digits.
    void Number(int controlId, int& value);
    void Number(int controlId, uint16_t& value);
    // A port field: decimal text of 1 to 65535 (0 too while the field is disabled;
    // empty is 0). Saving anything else
    // fails the exchange with a message that names the field (`fieldName`, e.g. "HTTP
    // proxy port") and what was typed, and leaves the record as it was.
    void Port(int controlId, uint16_t& value, const char* fieldName);
    // A value that cannot be taken: the exchange fails and the page stays.
    void Fail() { m_bFailed = true; }
    bool Failed() const { return m_bFailed; }

private:
    PageControl& Control(int controlId);
    CVerificationPage& m_page;
    bool m_bSaveAndValidate;
    bool m_bFailed = false;
};

class CVerificationPage {
public:
    CVerificationPage(int pageId, bool shownInProgress, std::string dialogCaption);
    virtual ~CVerificationPage();
    CVerificationPage(const CVerificationPage&) = delete;
    CVerificationPage& operator=(const CVerificationPage&) = delete;

    // ---- Identity and progress group --------------------------------------------------
    int PageId() const { return m_nPageId; }
    const std::string& Caption() const { return m_strCaption; }  // the dialog's caption
    virtual int GetStepCount() { return m_nStepCount; }
    virtual int GetGroupId() { return m_nGroupId; }
    virtual int GetCaptionId() { return m_nCaptionId; }
    const std::string& GroupCaption() const { return m_strGroupCaption; }  // the progress line
    bool IsShownInProgress() const { return m_bShownInProgress; }
    bool IsSecureVariant() const { return m_bSecureVariant; }
    bool IsAlwaysSkip() const { return m_bAlwaysSkip; }
    // Ends the wizard after a failure nobody can mend from within it (a test script the
    // server will not let run); the pass never takes this page as verified again.
    void EndWizardWithError();
    const std::string& Warning() const { return m_strWarning; }
    // Place in the sheet's page order (false for pages not in it).
    bool IsGroupStart();
    bool IsGroupEnd();

    // ---- Binding (done by the sheet before the page is added) ---------------------
    virtual void SetSettings(NetworkSettings& record) { m_pSettings = &record; }
    // The second record some pages work with: the secure record for the SSL usage and
    // proxy pages, the main record for secure variants, the other record of the review.
    void SetOtherSettings(NetworkSettings& record) { m_pOtherSettings = &record; }
    void SetSheet(WizardController& sheet) { m_pSheet = &sheet; }
    NetworkSettings& Settings();
    NetworkSettings* OtherSettings() const { return m_pOtherSettings; }
    WizardController& Sheet();
    bool HasSheet() const { return m_pSheet != nullptr; }

    // ---- The automatic pass -----------------------------------------------------------
    // Derive(), then true when the page may be passed over: always when Derive set the
    // always-skip flag, never while "Confirm Each Setting" is on, else Derive's result.
    virtual bool VerifySilently();
    // Works out and verifies the page's settings without the user; false: show the page.
    virtual bool Derive();
    // Checks the values on the page; quiet suppresses message boxes.
    virtual bool Verify(bool quiet);
    // Shows "Warning !" with the warning text when there is one.
    void ShowWarning();
    // Shows or hides the second bar as the page uses it; returns the bar to report on.
    int SelectBar();

    // ---- Window events, from the sheet ---------------------------------------------
    // Once, before the page is first shown: InitPage and the first UpdateData(false).
    virtual bool OnInitDialog();
    // Every time the page is shown: reloads the controls (not the first time), sets Back
    // and Next, and moves the focus to the focus control.
    virtual void OnSetActive();
    // Next and Back: the page id to show, or -1 to stay.
    virtual int OnWizardNext();
    virtual int OnWizardBack();
    // Leaving the page by Next or Back: saves the controls; false keeps the page.
    virtual bool OnKillActive();
    virtual bool OnWizardFinish();
    virtual void OnControlChanged(int controlId);
    virtual void OnCommand(int controlId);
    bool IsInitialised() const { return m_bInitialised; }
    bool EnsureInitialised();

    // ---- Dialog data --------------------------------------------------------------------
    virtual void DoDataExchange(DataExchange& dx);
    bool UpdateData(bool save);
    std::vector<PageControl>& Controls() { return m_controls; }
    const std::vector<PageControl>& Controls() const { return m_controls; }
    PageControl* Control(int controlId);
    PageControl* ControlByName(std::string_view name);
    void SetObserver(PageObserver* observer) { m_pObserver = observer; }
    // Tells the window that the controls changed.
    void UpdateView();

    // ---- Focus after a failure --------------------------------------------------------
    int FocusControl() const { return m_nFocusControl; }
    void SetFocusControl(int controlId) { m_nFocusControl = controlId; }

protected:
    PageControl& AddControl(ControlKind kind, int id, std::string name, std::string text = {});
    PageControl& AddEdit(int id, std::string name, int maxLength, int fieldKind = kFieldPlain);
    PageControl& AddPassword(int id, std::string name, int maxLength);
    // The common dialog initialisation, then the description into its control.
    bool InitPage(std::string description, int descriptionControlId);
    void SetGroupCaption(int captionId, std::string caption) {
        m_nCaptionId = captionId;
        m_strGroupCaption = std::move(caption);
    }
    CWaitDialog& Progress();
    void SetWizardButtons(int buttons);
    // Enables or disables, shows or hides a control (the window follows at its next redraw).
    void EnableControl(int controlId, bool enable);
    void ShowControl(int controlId, bool show);

    // Fields, as every page has them.
    int m_nPageId;
    bool m_bShownInProgress;
    std::string m_strWarning;        // a non-fatal problem found by the last verification
    bool m_bUsesSecondBar = false;   // the page reports its detailed steps on the second bar
    bool m_bSecureVariant = false;
    bool m_bAlwaysSkip = false;      // the pass takes the page as verified
    int m_nGroupId;                  // pages with one group id share one progress line
    int m_nCaptionId = -1;
    int m_nStepCount = -1;
    int m_nFocusControl = 0;         // control to focus at the next activation (0 none)
    NetworkSettings* m_pSettings = nullptr;
    WizardController* m_pSheet = nullptr;

private:
    std::string m_strCaption;
    std::string m_strGroupCaption;
    NetworkSettings* m_pOtherSettings = nullptr;
    std::vector<PageControl> m_controls;
    PageObserver* m_pObserver = nullptr;
    bool m_bInitialised = false;
    bool m_bFirstSetActive = true;
};

}  // namespace kor::netwizard

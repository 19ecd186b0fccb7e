// The wizard sheet's logic, free of any toolkit: the page order it is given, the
// history for Back, the two choices of the introduction, the records and their copies,
// the progress window, the automatic pass of Next, Back, Finish, Cancel and the end
// after a fatal error. The Qt sheet (netwizard/ui) shows it through SheetView; tests
// drive it headless.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "netwizard/api/networksettings.h"
#include "netwizard/frame/verificationpage.h"
#include "netwizard/frame/waitdialog.h"

namespace kor::netwizard {

// Results of a wizard run, as CWDoModal returns them.
inline constexpr int kWizardResultFinish = 12325;
inline constexpr int kWizardResultCancel = 2;
inline constexpr int kWizardResultError = 5;

inline constexpr const char* kWizardCaption = "Network Wizard";
inline constexpr const char* kProgressTitle = "Analyzing Web Site...";
// The About box's configuration file version: no configuration file is ever read.
inline constexpr const char* kConfigFileVersionUnknown = "unknown";

// What the sheet's window does for the logic.
class SheetView {
public:
    virtual ~SheetView() = default;
    virtual void SetWizardButtons(int buttons) = 0;
    // Makes `page` the visible page (before it is activated).
    virtual void ShowPage(CVerificationPage& page) = 0;
    // The page has been activated and waits for the user.
    virtual void PageActivated(CVerificationPage& /*page*/) {}
    virtual void FocusControl(CVerificationPage& page, int controlId) = 0;
    // Ends the modal run with `result`.
    virtual void EndModal(int result) = 0;
};

struct WizardOptions {
    bool confirmEachDefault = false;
    bool brochureOnly = false;
    int sslMode = 0;
    std::string registryLocation;
    std::string dataDirectory;
};

class WizardController {
public:
    // Binds every page of `pages` (already bound to their records) to this sheet and
    // copies both records. The pages outlive the controller.
    WizardController(const WizardOptions& options, NetworkSettings& mainRecord, NetworkSettings& secureRecord,
                     std::vector<CVerificationPage*> pages);
    ~WizardController();
    WizardController(const WizardController&) = delete;
    WizardController& operator=(const WizardController&) = delete;

    // The window: null for none (tests), and the progress window's view and owner (null:
    // the ui port's progress windows, no owner), set before Start.
    void SetView(SheetView* view) { m_pView = view; }
    void SetProgressView(WaitDialogView* view, WaitDialogOwner* owner);

    // Initialises the progress window (one line per group) and shows the first page.
    void Start();

    // The buttons; each does nothing while its button is disabled or after the end.
    void PressNext();
    void PressBack();
    void PressFinish();
    void PressCancel();

    // The page order's Next and Back on `page` (the pages' OnWizardNext/OnWizardBack):
    // the page id to show, or -1 to stay.
    int NextFrom(CVerificationPage& page);
    int BackFrom(CVerificationPage& page);

    // Ends the run with result 5 after a page showed its fatal message.
    void EndWithError();
    bool HasEndedWithError() const { return m_bEndedByError; }
    bool HasEnded() const { return m_nResult != 0; }
    int Result() const { return m_nResult; }

    // Records: the defaults with the values a fresh start keeps; the host's values; the
    // secure record copied into the main one (whole-site SSL only).
    void StartFresh();
    void RestoreHostSettings();
    void MirrorSecureRecord();

    // The introduction's two choices.
    bool ConfirmEachSetting() const { return m_bConfirmEachSetting; }
    void SetConfirmEachSetting(bool on) { m_bConfirmEachSetting = on; }
    bool ConfigureNewSettings() const { return m_bConfigureNewSettings; }
    void SetConfigureNewSettings(bool on) { m_bConfigureNewSettings = on; }

    int SslMode() const { return m_options.sslMode; }
    bool BrochureOnly() const { return m_options.brochureOnly; }
    const std::string& RegistryLocation() const { return m_options.registryLocation; }
    const std::string& DataDirectory() const { return m_options.dataDirectory; }
    NetworkSettings& MainRecord() { return m_main; }
    NetworkSettings& SecureRecord() { return m_secure; }

    // The progress window (from Start on).
    CWaitDialog& Progress() { return *m_progress; }
    const std::vector<CVerificationPage*>& Pages() const { return m_pages; }
    CVerificationPage* Current() const { return m_pCurrent; }
    CVerificationPage* PageById(int pageId) const;
    int IndexOf(const CVerificationPage& page) const;
    const std::vector<int>& History() const { return m_history; }
    int WizardButtons() const { return m_nButtons; }

    // From the pages.
    void SetWizardButtons(int buttons);
    void FocusControl(CVerificationPage& page, int controlId);

    // The About box's summary for the current mode.
    std::string AboutSummary() const;

private:
    void Activate(int pageId);
    void End(int result);
    // Verify/VerifySilently with a quit request during the pass taken as a failure.
    static bool VerifyPage(CVerificationPage& page);
    static bool VerifyPageSilently(CVerificationPage& page);
    int RunPass(CVerificationPage& page);

    WizardOptions m_options;
    NetworkSettings& m_main;
    NetworkSettings& m_secure;
    NetworkSettings m_mainCopy;
    NetworkSettings m_secureCopy;
    std::vector<CVerificationPage*> m_pages;
    std::vector<int> m_history;  // page ids reached by Next, most recent last
    bool m_bConfirmEachSetting;
    bool m_bConfigureNewSettings;
    bool m_bEndedByError = false;
    int m_nResult = 0;           // 0 while running
    int m_nButtons = kWizBack | kWizNext;
    CVerificationPage* m_pCurrent = nullptr;
    SheetView* m_pView = nullptr;
    std::unique_ptr<CWaitDialog> m_progress;
};

// The fields that the pages bound to the main record write in whole-site SSL mode
// (proxy, ISP, CGI script id, mail), copied into the secure record before it is
// mirrored so that mirroring keeps them.
void CopyMainPageFields(const NetworkSettings& from, NetworkSettings& to);
// The ten proxy fields (both protocols' mode, server, port, user and password).
void CopyProxyFields(const NetworkSettings& from, NetworkSettings& to);

}  // namespace kor::netwizard

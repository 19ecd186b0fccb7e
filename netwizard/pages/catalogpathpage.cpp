// The catalog path page.
#include "netwizard/pages/catalogpathpage.h"

#include "netwizard/frame/waitdialog.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/pages/catalogmode.h"
#include "netwizard/pages/flagscope.h"
#include "netwizard/pages/scriptsession.h"
#include "netwizard/probes/pagevariables.h"
#include "netwizard/probes/scriptupload.h"
#include "netwizard/probes/testcatalogue.h"
#include "netwizard/probes/testfiles.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescriptionTail =
    "Please enter the directory where your web files are located.  The view on the left hand side is a view of "
    "your server's directories (as seen by the CGI script).  Please select the web root directory and press the "
    "\">>\" button to copy the directory name into the web root directory field.  If you want to refresh a "
    "directory listing, please close the folder and then re-open it.  If you know the directory path already, you "
    "can type it directly into the text box.";
constexpr const char* kDescriptionSecure =
    "The Perl scripts executing on the secure server may not use the same path to the Catalog directory as those "
    "on the http server.  ";
constexpr const char* kDescription =
    "Sometimes the Perl script has a different view of the directory structure than your FTP account.  In "
    "particular, the Perl script may be unable to locate the web root directory using the FTP path information.  ";

// CheckTestFile checks both scripts the page uploads, as text files of kTestScriptVersion. The &&
// skips the search script's check once the CGI path script's check fails.
bool CheckScripts(bool quiet) {
    return CheckTestFile(quiet, kCgiPathScript, TestFileMode::Text, kTestScriptVersion) &&
           CheckTestFile(quiet, kStorlaneSearchScript, TestFileMode::Text, kTestScriptVersion);
}

}  // namespace

// The default page uses its own dialog id, the caption "Path" and a step count of 7. Derived pages
// pass their own values through the protected constructor.
CCatalogPathPage::CCatalogPathPage() : CCatalogPathPage(IDD, "Path", 7) {}

CCatalogPathPage::CCatalogPathPage(int pageId, std::string caption, int stepCount)
    : CVerificationPage(pageId, true, std::move(caption)) {
    m_nGroupId = 8;
    SetGroupCaption(-1, "CGI Path To The Catalog Directory...");
    m_nStepCount = stepCount;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    // The tree entry points at m_tree, so the page's generic control code reaches the page's own
    // tree control.
    AddControl(ControlKind::Tree, IDC_TREE, "CgiDirectoryTree").tree = &m_tree;
    AddControl(ControlKind::Label, -1, {}, "&Path To Web Root Directory:");
    AddEdit(IDC_WEB_ROOT, "CgiPathToWebRoot", 255, kFieldPath);
    AddControl(ControlKind::Button, IDC_COPY, "CopyWebRootPath", ">>");
    AddControl(ControlKind::Note, -1, {}, "(can be relative to the CGI-BIN directory)");
    // The note starts without text. SayWidened fills it in once the directory has been made
    // writable for everybody.
    AddControl(ControlKind::Note, IDC_MODE_NOTE, "CatalogModeNote");
}

CCatalogPathPage::~CCatalogPathPage() = default;

bool CCatalogPathPage::OnInitDialog() {
    // Only the opening paragraph depends on the secure variant; kDescriptionTail follows either
    // one.
    return InitPage(std::string(m_bSecureVariant ? kDescriptionSecure : kDescription) + kDescriptionTail,
                    IDC_DESCRIPTION);
}

void CCatalogPathPage::DoDataExchange(DataExchange& dx) {
    // path refers into the record, so saving writes the typed value straight into the settings.
    std::string& path = Settings().m_strCgiPathFromCgiBinToCatalog;
    if (!dx.Saving()) {
        std::string shown = path;
        // Only the shown copy loses its catalog directory; the stored path is not changed when
        // loading.
        CNetworkUtils::RemoveCatalogDirectory(shown);
        dx.Text(IDC_WEB_ROOT, shown);
        return;
    }
    std::string typed;
    dx.Text(IDC_WEB_ROOT, typed);
    // An empty field says nothing about where the catalog is: it stays empty.
    if (!typed.empty()) CNetworkUtils::AppendCatalogDirectory(typed);
    // The slash goes on after the catalog directory, so it ends the whole stored path.
    CNetworkUtils::EnsureTrailingSlash(typed);
    path = typed;
}

void CCatalogPathPage::UpdateControls() {
    SetWizardButtons(Control(IDC_WEB_ROOT)->value.empty() ? kWizBack : kWizBack | kWizNext);
    // ">>" can only copy a folder, so it stays disabled until the tree has a selection.
    EnableControl(IDC_COPY, m_tree.Selected() != nullptr);
}

void CCatalogPathPage::OnSetActive() {
    ui::WaitCursor wait;
    CVerificationPage::OnSetActive();
    const NetworkSettings& r = Settings();
    // The tree is rebuilt on the first activation, and afterwards only when the server, user or
    // password differ from those it was built with. Returning to the page otherwise keeps the
    // listing.
    if (!m_bTreeBuilt || r.m_strFtpServerAddress != m_strTreeServer || r.m_strFtpUserName != m_strTreeUser ||
        r.m_strFtpPassword != m_strTreePassword) {
        m_strTreeServer = r.m_strFtpServerAddress;
        m_strTreeUser = r.m_strFtpUserName;
        m_strTreePassword = r.m_strFtpPassword;
        // The account and the built flag are recorded before Build, so a build that fails is not
        // retried until the account changes.
        m_bTreeBuilt = true;
        m_tree.Bind(Settings());
        m_tree.SetSheet(HasSheet() ? &Sheet() : nullptr);
        m_tree.Build();
    }
    UpdateControls();
}

void CCatalogPathPage::OnControlChanged(int controlId) {
    if (controlId == IDC_WEB_ROOT || controlId == IDC_TREE) UpdateControls();
}

void CCatalogPathPage::OnCommand(int controlId) {
    if (controlId != IDC_COPY) return;
    // The selected path overwrites whatever was typed in the field.
    Control(IDC_WEB_ROOT)->value = m_tree.SelectedPath();
    UpdateControls();
}

void CCatalogPathPage::Upload(bool quiet, ScriptSession& session, const char* localName,
                              const std::string& serverName) {
    // The variables are taken from the current record, so the candidate path that Trial stored
    // there is the one the script is given.
    ScriptVariables variables = CatalogPathVariables(Settings());
    try {
        session.Upload(quiet, localName, serverName, variables, &Progress());
    } catch (CNetworkUtils::CNetworkUtilsException code) {
        // Every upload error becomes TestFailed for RunTests or Searched. PermissionsNotSet also
        // ends the wizard, which Derive then sees through HasEndedWithError.
        if (code == CNetworkUtils::PermissionsNotSet) EndWizardWithError();
        throw TestFailed;
    }
}

bool CCatalogPathPage::Verify(bool quiet) {
    const int bar = SelectBar();
    if (!CheckScripts(quiet)) return false;
    SetFocusControl(IDC_WEB_ROOT);
    CWaitDialog& progress = Progress();
    // There are five positions: 0 for contacting the host, then 1 to 4 from RunTests.
    progress.SetStepCount(5, bar);
    progress.SetStatus("Contacting host", bar);
    if (progress.SetProgress(0, bar)) return false;
    // Outside Derive the connections live for this call only; Derive keeps them for its
    // trials. Either way the script goes when the call ends.
    std::unique_ptr<ScriptSession> own;
    // m_guessing is set only while Derive runs. Otherwise `own` holds a fresh session that is
    // destroyed on return.
    ScriptSession& session = m_guessing ? *m_guessing : *(own = std::make_unique<ScriptSession>(Settings()));
    // A session left open by an earlier Trial is reused without logging in again.
    if (!session.IsOpen() && !session.Connect(quiet, &progress, true)) return false;
    bool passed = true;
    try {
        RunTests(quiet, bar, session);
    } catch (CCatalogPathPageException) {
        passed = false;
    }
    // The uploaded scripts are deleted whether the tests passed or threw TestFailed.
    session.DeleteAll();
    return passed;
}

void CCatalogPathPage::RunTests(bool quiet, int bar, ScriptSession& session) {
    CWaitDialog& progress = Progress();
    auto step = [&](const char* status, int position) {
        progress.SetStatus(status, bar);
        // A true return from SetProgress stops the tests by throwing, so Verify's catch turns it
        // into false.
        if (progress.SetProgress(position, bar)) throw TestFailed;
    };
    step("Uploading test script", 1);
    const std::string script = ServerScriptName(Settings(), kCgiPathScript);
    Upload(quiet, session, kCgiPathScript, script);
    // A first quiet run. Only a script that reached the directory and could not use
    // it proves that the directory's mode is the trouble: then the mode is widened to
    // 0755, and to 0777 only when the test still fails, each time tested again. A
    // directory that stays useless is not left writable for everybody; a loud call
    // runs the test once more for its message.
    auto twice = [&](auto test) {
        if (test(true)) return;
        const char* widened = nullptr;
        for (const char* mode : {"0755", "0777"}) {
            // The test sets both flags. Widening is tried only when the script reached the
            // directory and reported a permission problem; otherwise the loop breaks with nothing
            // widened.
            if (!m_flags.permissionProblem || !m_flags.directoryReached) break;
            // When the failed mode change matters, the wizard ends and this check fails.
            if (!ChangeCatalogMode(*this, mode)) throw TestFailed;
            widened = mode;
            // Trace: the quiet run fails with both flags set, the mode goes to 0755 and is tested
            // again. A pass returns silently. A further failure with the flags still set tries
            // 0777, and a pass there is announced by SayWidened.
            if (test(true)) {
                if (std::string(mode) == "0777") SayWidened();
                return;
            }
        }
        // Only a directory that was set to 0777 and still failed is put back to 0755. A loop that
        // stopped after 0755 leaves 0755 in place.
        if (widened && std::string(widened) == "0777" && !ChangeCatalogMode(*this, "0755")) throw TestFailed;
        // A quiet call fails without a further run. A loud call runs the test once more so its
        // message is shown, and it returns normally if that run passes.
        if (quiet || !test(false)) throw TestFailed;
    };
    step("Checking path", 2);
    twice([&](bool q) { return TestCgiPath(session.Context(q, &progress), script, session.Ftp(), m_flags); });
    step("Checking sample file", 3);
    // The sample file test gets no widening: a failure ends the tests at once.
    if (!TestSampleFile(session.CatalogContext(quiet, &progress), m_flags)) throw TestFailed;
    step("Cleaning up sample file", 4);
    twice([&](bool q) { return TestSampleDelete(session.Context(q, &progress), script, m_flags); });
}

void CCatalogPathPage::SayWidened() {
    Control(IDC_MODE_NOTE)->text =
        "The catalog directory was made writable for everybody (mode 0777): the web server runs the shop's scripts "
        "as a user who could not write to it otherwise.";
    // Before the page is initialised, only the control's text changes.
    if (IsInitialised()) UpdateView();
}

bool CCatalogPathPage::Trial(const std::string& candidate, std::string& best) {
    NetworkSettings& r = Settings();
    // Verify reads the path from the record, so the candidate is stored there. A failed candidate
    // stays there until the next Trial or the end of Derive.
    r.m_strCgiPathFromCgiBinToCatalog = candidate;
    if (Verify(true)) return true;
    // Each later candidate that reached the directory replaces `best`, so the last one wins.
    if (m_flags.directoryReached) best = candidate;
    // The flag is cleared so that the next trial's value is its own.
    m_flags.directoryReached = false;
    return false;
}

bool CCatalogPathPage::Searched() {
    NetworkSettings& r = Settings();
    ScriptSession& session = *m_guessing;
    // It returns false only when the connection cannot be opened, which makes Derive give up.
    if (!session.IsOpen() && !session.Connect(true, &Progress(), true)) return false;
    const std::string script = ServerScriptName(r, kStorlaneSearchScript);
    try {
        Upload(true, session, kStorlaneSearchScript, script);
        // When the search finds nothing, the record keeps its last value, and Derive's next Trial
        // tests that value again.
        if (auto found = SearchCatalogDirectory(session.Context(true, &Progress()), script))
            r.m_strCgiPathFromCgiBinToCatalog = *found;
    } catch (CCatalogPathPageException) {
    }
    session.DeleteAll();
    return true;
}

bool CCatalogPathPage::Derive() {
    std::string best;
    if (!CheckScripts(true)) return false;
    CWaitDialog& progress = Progress();
    NetworkSettings& r = Settings();
    progress.SetStatus("Testing current settings", 0);
    if (progress.SetProgress(0, 0)) return false;
    FlagScope secondBar(m_bUsesSecondBar, true);
    // One login for all trials; the scripts go after each, the connections at the end.
    m_guessing = std::make_unique<ScriptSession>(r);
    // Closer resets m_guessing on every return, so later Verify calls outside Derive create their
    // own session.
    struct Closer {
        std::unique_ptr<ScriptSession>& session;
        ~Closer() { session.reset(); }
    } closer{m_guessing};
    // The flags are cleared once for the whole derivation; Trial clears only directoryReached
    // between candidates.
    m_flags = {};
    if (Trial(r.m_strCgiPathFromCgiBinToCatalog, best)) return true;
    if (Sheet().HasEndedWithError()) return false;
    // Counting starts at 1 because position 0 was "Testing current settings".
    int counter = 1;
    auto step = [&](const char* status) {
        progress.SetStatus(status, 0);
        return !progress.SetProgress(counter++, 0);
    };
    // The FTP-derived candidates are tried only for the secure variant when SSL uses a separate
    // server.
    if (m_bSecureVariant && r.m_nSslSeparateServer) {
        const std::string ftpPath = r.m_strFtpPathFromCgiBinToCatalog;
        const std::string absolute = r.m_strFtpAbsolutePathToCatalog;
        if (!step("Trying FTP path")) return false;
        if (Trial(ftpPath, best)) return true;
        if (Sheet().HasEndedWithError()) return false;
        // After the failed FTP-path trial the record holds ftpPath, so this skips the absolute
        // path when it is the same string.
        if (r.m_strCgiPathFromCgiBinToCatalog != absolute) {
            if (!step("Trying absolute FTP path")) return false;
            if (Trial(absolute, best)) return true;
            if (Sheet().HasEndedWithError()) return false;
        }
        if (!r.m_bScriptExecutionDirectoryState) {
            // A path such as "../htdocs/catalog/" is tried again as "htdocs/catalog/" by dropping
            // its first three characters.
            if (ftpPath.rfind("../", 0) == 0) {
                if (!step("Adjusting path for execution directory abnormalities")) return false;
                if (Trial(ftpPath.substr(3), best)) return true;
                if (Sheet().HasEndedWithError()) return false;
            }
            // On IIS, an absolute path such as "/www/catalog/" is tried without its leading slash
            // as "www/catalog/".
            if (r.IsIisServer() && absolute.rfind('/', 0) == 0) {
                if (!step("Adjusting path for IIS")) return false;
                if (Trial(absolute.substr(1), best)) return true;
                if (Sheet().HasEndedWithError()) return false;
            }
        }
    }
    if (!step("Searching for the web root directory")) return false;
    if (!Searched()) return false;
    if (!step("Verifying search results")) return false;
    // This tests whatever the record now holds: the path the search found, or else the last path
    // tried.
    if (Trial(r.m_strCgiPathFromCgiBinToCatalog, best)) return true;
    if (Sheet().HasEndedWithError()) return false;
    // With nothing verified, the last candidate whose directory was reached is kept. Failing that,
    // the FTP path from cgi-bin is kept.
    r.m_strCgiPathFromCgiBinToCatalog = best.empty() ? r.m_strFtpPathFromCgiBinToCatalog : best;
    return false;
}

}  // namespace kor::netwizard

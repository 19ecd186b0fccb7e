// The FTP directories page: controls, the tree, Derive's search and Verify.
#include "netwizard/pages/ftppathspage.h"

#include "netwizard/frame/messagetext.h"
#include "netwizard/frame/waitdialog.h"
#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/pages/webrootsearch.h"
#include "netwizard/probes/testcatalogue.h"
#include "netwizard/probes/testfiles.h"
#include "platform/uiport.h"

namespace kor::netwizard {

namespace {
// Runs the FTP directories page: a tree of the account's folders beside the cgi-bin and web root
// fields, and the Derive search that fills the fields when the current values fail. The secure
// variant and a brochure-only wizard show one directory, and a brochure stores its one field as
// the web root with "./" as the cgi-bin. Derive first runs Verify quietly, then reconnects,
// searches for whichever directory did not verify, and verifies again. Verify runs both checks on
// one progress bar and moves the focus to the first field that failed.
constexpr const char* kDescription =
    "Where are your directories on the FTP server?  The view on the left shows the directories of your FTP "
    "account.  Select the cgi-bin directory, where your web server runs scripts, and your web root directory, "
    "where it serves your pages from, and press the \">>\" buttons to copy their paths, or type the paths.";
// One text for the secure server's page (its cgi-bin) and a brochure (its web root).
constexpr const char* kDescriptionOneDirectory =
    "Where is the directory on the FTP server?  The view on the left shows the directories of your FTP account.  "
    "Select the directory named beside the field and press the \">>\" button to copy its path, or type the path.";
constexpr const char* kWebRootLabel = "&Web Root Directory:";

// Applied only on save. The web root goes through RemoveCatalogDirectory first, so the field holds
// the web root that VerifyWebRoot appends the catalog directory to again.
void SaveDirectory(std::string& path, bool webRoot) {
    if (webRoot) CNetworkUtils::RemoveCatalogDirectory(path);
    CNetworkUtils::EnsureTrailingSlash(path);
}
}  // namespace

CFtpPathsPage::CFtpPathsPage() : CFtpPathsPage(IDD, "Directories...", 9) {}

CFtpPathsPage::CFtpPathsPage(int pageId, std::string caption, int stepCount)
    : CVerificationPage(pageId, true, std::move(caption)) {
    m_nGroupId = 5;
    SetGroupCaption(-1, "FTP Directory Paths...");
    m_nStepCount = stepCount;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    // The tree control points at m_tree, which OnSetActive binds to the settings record and
    // builds.
    AddControl(ControlKind::Tree, IDC_TREE, "FtpDirectoryTree").tree = &m_tree;
    AddControl(ControlKind::Label, IDC_CGI_BIN_LABEL, "CgiBinLabel", "&CGI-BIN Directory:");
    AddEdit(IDC_CGI_BIN, "FtpPathToCgiBin", 255, kFieldPath);
    AddControl(ControlKind::Button, IDC_COPY_CGI_BIN, "CopyCgiBinPath", ">>");
    AddControl(ControlKind::Note, IDC_CGI_BIN_HINT, "CgiBinHint", "(can be relative to the default login directory)");
    AddControl(ControlKind::Label, IDC_WEB_ROOT_LABEL, "WebRootLabel", kWebRootLabel);
    AddEdit(IDC_WEB_ROOT, "FtpPathToWebRoot", 255, kFieldPath);
    AddControl(ControlKind::Button, IDC_COPY_WEB_ROOT, "CopyWebRootPath", ">>");
    AddControl(ControlKind::Note, IDC_WEB_ROOT_HINT, "WebRootHint", "(can be relative to the CGI-BIN directory)");
    AddControl(ControlKind::Note, IDC_MODE_NOTE, "CatalogModeNote");
}

// The test page is removed before the connections close, since RemoveWebSiteTestPage uses the
// page's FTP session while it is still open.
CFtpPathsPage::~CFtpPathsPage() {
    RemoveWebSiteTestPage();
    CloseConnections();
}

bool CFtpPathsPage::WebRootShown() { return !m_bSecureVariant && !Sheet().BrochureOnly(); }

bool CFtpPathsPage::OnInitDialog() {
    const bool oneDirectory = !WebRootShown();
    // A brochure reuses the cgi-bin field for its web root, so only the label changes here;
    // DoDataExchange sends the value to the web root path.
    if (Sheet().BrochureOnly()) Control(IDC_CGI_BIN_LABEL)->text = kWebRootLabel;
    for (int id : {IDC_WEB_ROOT_LABEL, IDC_WEB_ROOT, IDC_COPY_WEB_ROOT, IDC_WEB_ROOT_HINT}) {
        ShowControl(id, !oneDirectory);
        // The secure variant also disables the web root controls it has just hidden.
        if (m_bSecureVariant) EnableControl(id, false);
    }
    return InitPage(oneDirectory ? kDescriptionOneDirectory : kDescription, IDC_DESCRIPTION);
}

void CFtpPathsPage::DoDataExchange(DataExchange& dx) {
    NetworkSettings& r = Settings();
    if (Sheet().BrochureOnly()) {
        dx.Text(IDC_CGI_BIN, r.m_strFtpPathFromCgiBinToWebRoot);
        if (!dx.Saving()) return;
        SaveDirectory(r.m_strFtpPathFromCgiBinToWebRoot, true);
        // A brochure has no scripts: the web root is found from the login directory.
        r.m_strFtpPathToCgiBin = "./";
        return;
    }
    dx.Text(IDC_CGI_BIN, r.m_strFtpPathToCgiBin);
    dx.Text(IDC_WEB_ROOT, r.m_strFtpPathFromCgiBinToWebRoot);
    if (!dx.Saving()) return;
    SaveDirectory(r.m_strFtpPathToCgiBin, false);
    SaveDirectory(r.m_strFtpPathFromCgiBinToWebRoot, true);
}

// ---- The window ----------------------------------------------------------------------

void CFtpPathsPage::OnSetActive() {
    CVerificationPage::OnSetActive();
    ui::WaitCursor wait;
    (void)Connect(false);
    NetworkSettings& r = Settings();
    // The tree is rebuilt only when the server, user name or password has changed since the last
    // build, so returning to the page keeps the tree already built.
    if (r.m_strFtpServerAddress != m_treeServer || r.m_strFtpUserName != m_treeUser ||
        r.m_strFtpPassword != m_treePassword) {
        m_treeServer = r.m_strFtpServerAddress;
        m_treeUser = r.m_strFtpUserName;
        m_treePassword = r.m_strFtpPassword;
        m_tree.Bind(r);
        (void)m_tree.Build();
    }
    UpdateButtons();
}

void CFtpPathsPage::UpdateButtons() {
    const bool webRoot = WebRootShown();
    // Next is enabled only when each shown field has text; the web root field counts only when
    // WebRootShown() holds.
    const bool filled = !Control(IDC_CGI_BIN)->value.empty() && (!webRoot || !Control(IDC_WEB_ROOT)->value.empty());
    SetWizardButtons(filled ? (kWizBack | kWizNext) : kWizBack);
    const bool selected = m_tree.Selected() != nullptr;
    EnableControl(IDC_COPY_CGI_BIN, selected);
    EnableControl(IDC_COPY_WEB_ROOT, selected && webRoot);
    UpdateView();
}

void CFtpPathsPage::OnControlChanged(int controlId) {
    if (controlId == IDC_CGI_BIN || controlId == IDC_WEB_ROOT || controlId == IDC_TREE) UpdateButtons();
}

void CFtpPathsPage::OnCommand(int controlId) {
    if (controlId != IDC_COPY_CGI_BIN && controlId != IDC_COPY_WEB_ROOT) return;
    if (!m_tree.Selected()) return;
    Control(controlId == IDC_COPY_CGI_BIN ? IDC_CGI_BIN : IDC_WEB_ROOT)->value = m_tree.SelectedPath();
    UpdateButtons();
}

// ---- Connections ----------------------------------------------------------------------

void CFtpPathsPage::CloseConnections() {
    CloseConnection(m_ftpSession, m_ftp);
    CloseConnection(m_httpSession, m_http);
}

bool CFtpPathsPage::Connect(bool quiet) {
    NetworkSettings& r = Settings();
    // The HTTP connection is closed first so it never outlives an FTP reconnect; it is reopened
    // only for the main variant.
    CloseConnection(m_httpSession, m_http);
    if (!OpenFtpConnection(quiet, m_ftpSession, m_ftp, r, &Progress(), false)) return false;
    if (!GetFtpDirectory(*m_ftp, r.m_strFtpLoginDirectory)) {
        if (!quiet)
            ShowWizardMessage(FillText("An error occurred while getting the FTP login directory.  %s",
                                       {m_ftp->LastResponseInfo()}));
        CloseConnection(m_ftpSession, m_ftp);
        return false;
    }
    if (Progress().IsCancelled()) return false;
    // The secure variant checks no HTTP address, so it needs no web connection.
    if (m_bSecureVariant) return true;
    return OpenHttpConnection(quiet, m_httpSession, m_http, r, &Progress(), r.m_strWebSiteUrl,
                              "The web site address (URL) does not refer to a web server or the web server or "
                              "network is down.  Try again or contact your system administrator or ISP.  %s");
}

bool CFtpPathsPage::AppletFilesPresent() {
    for (const char* name : {kAppletClassFile, kAppletZipFile, kAppletCabFile})
        if (!CheckTestFile(true, name, TestFileMode::Binary, kTestScriptVersion)) return false;
    return true;
}

// ---- Derive ----------------------------------------------------------------------------

std::string CFtpPathsPage::SearchWebRoot() {
    NetworkSettings& r = Settings();
    std::string found;
    bool searching = true;
    // WebRootCandidates gives one list of names per level. The first name that can be entered at
    // each level is appended, and the session moves into it, so the next level is searched inside
    // it. Example: levels {a, b} then {c}: if b and then c can be entered, found becomes "b/c/".
    for (const std::vector<std::string>& list : WebRootCandidates(r.m_strWebSiteUrl)) {
        if (!searching) break;
        for (const std::string& entry : list) {
            if (!CanEnterFtpDirectory(*m_ftp, entry)) continue;
            found += entry + "/";
            // A failed change ends the search after this level, keeping the name already appended.
            searching = SetFtpDirectory(*m_ftp, entry);
            break;
        }
        // A true StepProgress also ends the search, and the partial path is still returned.
        if (Progress().StepProgress(0)) searching = false;
    }
    (void)SetFtpDirectory(*m_ftp, r.m_strFtpLoginDirectory);
    // The result is an absolute path rooted at the login directory, and the session is back there
    // before the method returns.
    std::string root = r.m_strFtpLoginDirectory + found;
    CNetworkUtils::EnsureTrailingSlash(root);
    return root;
}

std::string CFtpPathsPage::FindCgiBin(const std::string& webRoot) {
    NetworkSettings& r = Settings();
    const std::vector<std::string> guesses = CgiBinGuesses(r.m_strFtpUserName);
    auto guessHere = [&]() -> std::string {
        for (const std::string& guess : guesses)
            if (CanEnterFtpDirectory(*m_ftp, guess)) return guess;
        return {};
    };
    // Guesses are tried first in the login directory, where the session sits after SearchWebRoot.
    std::string hit = guessHere();
    if (hit.empty() && !Progress().StepProgress(0)) {
        // Down the web root's path from the top: a cgi-bin beside or above the web root.
        std::vector<std::string> parts;
        CNetworkUtils::SplitPath(webRoot, parts);
        std::string walked;
        for (const std::string& part : parts) {
            if (!SetFtpDirectory(*m_ftp, part)) break;
            // Example: the parts "/", "home" and "www" build walked as "/", "/home/" and
            // "/home/www/".
            walked += part == "/" ? part : part + "/";
            if (std::string guess = guessHere(); !guess.empty()) {
                hit = walked + guess;
                break;
            }
        }
    }
    (void)SetFtpDirectory(*m_ftp, r.m_strFtpLoginDirectory);
    if (hit.empty()) return {};
    // A hit from the login directory is relative and is made absolute; a hit from the walk already
    // starts with "/" when the walk started there.
    if (hit[0] != '/') hit = r.m_strFtpLoginDirectory + hit;
    CNetworkUtils::EnsureTrailingSlash(hit);
    return hit;
}

bool CFtpPathsPage::Derive() {
    NetworkSettings& r = Settings();
    CWaitDialog& progress = Progress();
    if (!AppletFilesPresent()) return false;
    progress.SetStatus("Testing current settings", 0);
    if (progress.StepProgress(0)) return false;
    // m_bUsesSecondBar is set before each phase, so the first Verify and the search that follows
    // report on different bars.
    m_bUsesSecondBar = false;
    // The current settings are tried quietly first; when they pass, nothing is searched.
    if (Verify(true)) return true;
    if (Sheet().HasEndedWithError()) return false;

    m_bUsesSecondBar = true;
    (void)SelectBar();
    progress.SetStatus("Contacting host", 0);
    if (progress.StepProgress(0) || !Connect(true)) return false;

    std::string webRoot = r.m_strFtpAbsolutePathToWebRoot;
    // A web root already verified by the first Verify is kept, so only the directory that failed
    // is searched.
    if (!m_bWebRootVerified) {
        progress.SetStatus("Searching for the web root directory", 0);
        if (progress.StepProgress(0)) return false;
        webRoot = SearchWebRoot();
    }
    CNetworkUtils::EnsureTrailingSlash(webRoot);
    // The searched web root is absolute, although this field otherwise may hold a path relative to
    // the cgi-bin.
    r.m_strFtpPathFromCgiBinToWebRoot = webRoot;

    std::string cgiBin = r.m_strFtpPathToCgiBin;
    if (Sheet().BrochureOnly()) {
        cgiBin = "./";
    } else if (!m_bCgiBinVerified) {
        progress.SetStatus("Searching for the cgi-bin directory", 0);
        if (progress.StepProgress(0)) return false;
        cgiBin = FindCgiBin(webRoot);
        // When no cgi-bin is found, Derive fails without a message.
        if (cgiBin.empty()) return false;
    }
    r.m_strFtpPathToCgiBin = cgiBin;
    progress.SetStatus("Verifying FTP directory paths", 0);
    if (progress.StepProgress(0)) return false;
    return Verify(true);
}

// ---- Verify ----------------------------------------------------------------------------

bool CFtpPathsPage::Step() { return Progress().StepProgress(m_nBar); }

bool CFtpPathsPage::Verify(bool quiet) {
    SetFocusControl(0);  // only this check's failure names a field
    if (!AppletFilesPresent()) return false;
    CWaitDialog& progress = Progress();
    m_nBar = SelectBar();
    progress.SetStepCount(27, m_nBar);
    progress.SetProgress(0, m_nBar);

    bool cgiBinGood = true;
    if (!Sheet().BrochureOnly()) {
        progress.SetStatus("Checking the path to the cgi-bin directory", m_nBar);
        if (Step()) return false;
        // Each result is stored in a member flag, so a later Derive searches only for the
        // directory that failed.
        m_bCgiBinVerified = cgiBinGood = VerifyCgiBinPath(quiet);
        if (!cgiBinGood) SetFocusControl(IDC_CGI_BIN);
    }
    bool webRootGood = true;
    if (!m_bSecureVariant) {
        progress.SetStatus("Checking the path to the web root directory", m_nBar);
        if (Step()) return false;
        m_bWebRootVerified = webRootGood = VerifyWebRoot(quiet);
        // A wizard-ending error stops Verify before the focus or the buttons change.
        if (!webRootGood && Sheet().HasEndedWithError()) return false;
        // In a brochure-only wizard the web root is the one field there is.
        if (!webRootGood && cgiBinGood) SetFocusControl(Sheet().BrochureOnly() ? IDC_CGI_BIN : IDC_WEB_ROOT);
    }
    // The buttons are refreshed only when this page is the sheet's current page.
    if (Sheet().Current() == this) UpdateButtons();
    return cgiBinGood && webRootGood;
}

}  // namespace kor::netwizard

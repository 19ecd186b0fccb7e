// The FTP directories page.
#include "netwizard/pages/ftppathspage.h"

#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescription =
    "Where are your directories on the FTP server?  The view on the left shows the directories of your FTP "
    "account.  Select the cgi-bin directory, where your web server runs scripts, and your web root directory, "
    "where it serves your pages from, and press the \">>\" buttons to copy their paths, or type the paths.";
constexpr const char* kDescriptionOneDirectory =
    "Where is the directory on the FTP server from which your web server serves your pages?  The view on the left "
    "shows the directories of your FTP account.  Select the directory and press the \">>\" button to copy its "
    "path, or type the path.";
constexpr const char* kWebRootLabel = "&Web Root Directory:";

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
    AddControl(ControlKind::Tree, IDC_TREE, "FtpDirectoryTree");
    AddControl(ControlKind::Label, IDC_CGI_BIN_LABEL, "CgiBinLabel", "&CGI-BIN Directory:");
    AddEdit(IDC_CGI_BIN, "FtpPathToCgiBin", 255, kFieldPath);
    AddControl(ControlKind::Button, IDC_COPY_CGI_BIN, "CopyCgiBinPath", ">>");
    AddControl(ControlKind::Note, IDC_CGI_BIN_HINT, "CgiBinHint", "(can be relative to the default login directory)");
    AddControl(ControlKind::Label, IDC_WEB_ROOT_LABEL, "WebRootLabel", kWebRootLabel);
    AddEdit(IDC_WEB_ROOT, "FtpPathToWebRoot", 255, kFieldPath);
    AddControl(ControlKind::Button, IDC_COPY_WEB_ROOT, "CopyWebRootPath", ">>");
    AddControl(ControlKind::Note, IDC_WEB_ROOT_HINT, "WebRootHint", "(can be relative to the CGI-BIN directory)");
}

bool CFtpPathsPage::WebRootShown() { return !m_bSecureVariant && !Sheet().BrochureOnly(); }

bool CFtpPathsPage::OnInitDialog() {
    const bool oneDirectory = !WebRootShown();
    if (Sheet().BrochureOnly()) Control(IDC_CGI_BIN_LABEL)->text = kWebRootLabel;
    for (int id : {IDC_WEB_ROOT_LABEL, IDC_WEB_ROOT, IDC_COPY_WEB_ROOT, IDC_WEB_ROOT_HINT}) {
        ShowControl(id, !oneDirectory);
        if (m_bSecureVariant) EnableControl(id, false);
    }
    return InitPage(oneDirectory ? kDescriptionOneDirectory : kDescription, IDC_DESCRIPTION);
}

void CFtpPathsPage::DoDataExchange(DataExchange& dx) {
    NetworkSettings& r = Settings();
    if (Sheet().BrochureOnly()) {
        dx.Text(IDC_CGI_BIN, r.m_strFtpPathFromCgiBinToWebRoot);
        if (dx.Saving()) SaveDirectory(r.m_strFtpPathFromCgiBinToWebRoot, true);
        return;
    }
    dx.Text(IDC_CGI_BIN, r.m_strFtpPathToCgiBin);
    dx.Text(IDC_WEB_ROOT, r.m_strFtpPathFromCgiBinToWebRoot);
    if (!dx.Saving()) return;
    SaveDirectory(r.m_strFtpPathToCgiBin, false);
    SaveDirectory(r.m_strFtpPathFromCgiBinToWebRoot, true);
}

}  // namespace kor::netwizard

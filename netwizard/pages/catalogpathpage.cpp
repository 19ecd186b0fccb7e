// The catalog path page.
#include "netwizard/pages/catalogpathpage.h"

#include "netwizard/net/networkutils.h"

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
}  // namespace

CCatalogPathPage::CCatalogPathPage() : CCatalogPathPage(IDD, "Path", 7) {}

CCatalogPathPage::CCatalogPathPage(int pageId, std::string caption, int stepCount)
    : CVerificationPage(pageId, true, std::move(caption)) {
    m_nGroupId = 8;
    SetGroupCaption(-1, "CGI Path To The Catalog Directory...");
    m_nStepCount = stepCount;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Tree, IDC_TREE, "CgiDirectoryTree");
    AddControl(ControlKind::Label, -1, {}, "&Path To Web Root Directory:");
    AddEdit(IDC_WEB_ROOT, "CgiPathToWebRoot", 255, kFieldPath);
    AddControl(ControlKind::Button, IDC_COPY, "CopyWebRootPath", ">>");
    AddControl(ControlKind::Note, -1, {}, "(can be relative to the CGI-BIN directory)");
}

bool CCatalogPathPage::OnInitDialog() {
    return InitPage(std::string(m_bSecureVariant ? kDescriptionSecure : kDescription) + kDescriptionTail,
                    IDC_DESCRIPTION);
}

void CCatalogPathPage::DoDataExchange(DataExchange& dx) {
    std::string& path = Settings().m_strCgiPathFromCgiBinToCatalog;
    if (!dx.Saving()) {
        std::string shown = path;
        CNetworkUtils::RemoveCatalogDirectory(shown);
        dx.Text(IDC_WEB_ROOT, shown);
        return;
    }
    std::string typed;
    dx.Text(IDC_WEB_ROOT, typed);
    // An empty field says nothing about where the catalog is: it stays empty.
    if (!typed.empty()) CNetworkUtils::AppendCatalogDirectory(typed);
    CNetworkUtils::EnsureTrailingSlash(typed);
    path = typed;
}

}  // namespace kor::netwizard

// The secure server's FTP directories page.
#include "netwizard/pages/sslftppathspage.h"

#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

CSslFtpPathsPage::CSslFtpPathsPage() : CFtpPathsPage(IDD, "Secure Server Directories...", 18) {
    m_bSecureVariant = true;
}

// True when any of the three separation flags on the secure record is nonzero; only then does the
// secure site keep FTP paths of its own.
bool CSslFtpPathsPage::HasOwnServer() {
    const NetworkSettings& r = Settings();
    return r.m_nSslSeparateServer || r.m_nSslSeparateFtp || r.m_nSslSeparateCgiBin;
}

bool CSslFtpPathsPage::Derive() {
    // With no main record bound there is nothing to copy, so the base derivation runs even for a
    // shared server.
    if (HasOwnServer() || !OtherSettings()) return CFtpPathsPage::Derive();
    NetworkSettings& r = Settings();
    const NetworkSettings& main = *OtherSettings();
    m_bAlwaysSkip = true;
    r.m_strCatalogUrl = main.m_strCatalogUrl;
    // Only the catalog address gets its scheme converted; the FTP paths below are copied as they
    // are.
    CNetworkUtils::ConvertScheme(r.m_strCatalogUrl, true);
    r.m_strFtpPathToCgiBin = main.m_strFtpPathToCgiBin;
    r.m_strFtpPathFromCgiBinToCatalog = main.m_strFtpPathFromCgiBinToCatalog;
    r.m_strFtpPathFromCgiBinToWebRoot = main.m_strFtpPathFromCgiBinToWebRoot;
    r.m_strFtpLoginDirectory = main.m_strFtpLoginDirectory;
    r.m_strFtpAbsolutePathToCgiBin = main.m_strFtpAbsolutePathToCgiBin;
    r.m_strFtpAbsolutePathToWebRoot = main.m_strFtpAbsolutePathToWebRoot;
    r.m_strFtpAbsolutePathToCatalog = main.m_strFtpAbsolutePathToCatalog;
    return true;
}

bool CSslFtpPathsPage::Verify(bool quiet) {
    // The base check must pass first, and the four paths are overwritten from the login directory
    // afterwards, so whatever the base verification left in them is replaced.
    if (!CFtpPathsPage::Verify(quiet)) return false;
    if (HasOwnServer()) {
        NetworkSettings& r = Settings();
        r.m_strFtpPathFromCgiBinToCatalog = r.m_strFtpLoginDirectory;
        r.m_strFtpPathFromCgiBinToWebRoot = r.m_strFtpLoginDirectory;
        r.m_strFtpAbsolutePathToWebRoot = r.m_strFtpLoginDirectory;
        r.m_strFtpAbsolutePathToCatalog = r.m_strFtpLoginDirectory;
    }
    return true;
}

}  // namespace kor::netwizard

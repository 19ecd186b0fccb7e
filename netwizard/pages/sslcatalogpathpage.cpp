// The secure server's catalog path page.
#include "netwizard/pages/sslcatalogpathpage.h"

#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

// Perl path and CGI extension are copied from the main record before the skip test, so they follow
// the main record even when the page is passed over.
CSslCatalogPathPage::CSslCatalogPathPage() : CCatalogPathPage(IDD, "Secure Server Path", 14) { m_bSecureVariant = true; }

bool CSslCatalogPathPage::Derive() {
    NetworkSettings& secure = Settings();
    const NetworkSettings& main = *OtherSettings();
    secure.m_strPerlPath = main.m_strPerlPath;
    secure.m_strCgiExtension = main.m_strCgiExtension;
    if (!secure.m_nSslSeparateServer && !secure.m_nSslSeparateCgiBin) {
        m_bAlwaysSkip = true;
        return true;
    }
    // An empty catalog address starts from the secure site address before AppendCatalogDirectory
    // works on it.
    if (secure.m_strCatalogUrl.empty()) secure.m_strCatalogUrl = secure.m_strWebSiteUrl;
    CNetworkUtils::AppendCatalogDirectory(secure.m_strCatalogUrl);
    return CCatalogPathPage::Derive();
}

}  // namespace kor::netwizard

// The secure server's web site address page.
#include "netwizard/pages/sslwebsiteaddresspage.h"

#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

CSslWebSiteAddressPage::CSslWebSiteAddressPage() : CWebSiteAddressPage(IDD, "Secure Server Web Site Address", 6) {
    m_bSecureVariant = true;
}

// Runs the base derivation only for a separate secure server; otherwise the address and server
// software come from the main record.
bool CSslWebSiteAddressPage::Derive() {
    NetworkSettings& secure = Settings();
    if (secure.m_nSslSeparateServer) return CWebSiteAddressPage::Derive();
    // Reached only for a shared server; OtherSettings() is dereferenced directly, so the main
    // record must be bound.
    const NetworkSettings& main = *OtherSettings();
    secure.m_strWebSiteUrl = main.m_strWebSiteUrl;
    // The scheme is converted only on a non-empty address, so an empty one stays empty.
    if (!secure.m_strWebSiteUrl.empty()) CNetworkUtils::ConvertScheme(secure.m_strWebSiteUrl, true);
    secure.m_strWebServerSoftware = main.m_strWebServerSoftware;
    m_bAlwaysSkip = true;
    return true;
}

}  // namespace kor::netwizard

// The secure server's CGI-BIN address page.
#include "netwizard/pages/sslcgibinurlpage.h"

#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

CSslCgiBinUrlPage::CSslCgiBinUrlPage() : CCgiBinUrlPage(IDD, "Secure Server CGI-BIN URL", 360) {
    m_bSecureVariant = true;
}

bool CSslCgiBinUrlPage::Derive() {
    NetworkSettings& secure = Settings();
    if (secure.m_nSslSeparateServer || secure.m_nSslSeparateCgiBin) return CCgiBinUrlPage::Derive();
    secure.m_strCgiBinUrl = OtherSettings()->m_strCgiBinUrl;
    if (!secure.m_strCgiBinUrl.empty()) CNetworkUtils::ConvertScheme(secure.m_strCgiBinUrl, true);
    // The user sees what is wrong with the converted address (the page is passed over
    // only when it verified).
    const bool verified = Verify(false);
    m_bAlwaysSkip = verified;
    return verified && !Sheet().HasEndedWithError();
}

}  // namespace kor::netwizard

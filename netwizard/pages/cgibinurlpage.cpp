// The CGI-BIN address page.
#include "netwizard/pages/cgibinurlpage.h"

#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescriptionHttps =
    "The wizard needs to know the address or \"URL\" of your cgi-bin directory on the secure server.  This address "
    "helps it locate the CGI scripts that proviide the check out..  The address should start with \"https://\".";
constexpr const char* kDescriptionHttp =
    "The wizard needs to know the address or \"URL\" of your cgi-bin directory .  This address helps it locate the "
    "CGI scripts that maintain the shopping cart.  The address should start with \"http://\".";
}  // namespace

CCgiBinUrlPage::CCgiBinUrlPage() : CCgiBinUrlPage(IDD, "CGI-BIN URL", 161) {}

CCgiBinUrlPage::CCgiBinUrlPage(int pageId, std::string caption, int stepCount)
    : CVerificationPage(pageId, true, std::move(caption)) {
    m_nGroupId = 6;
    SetGroupCaption(-1, "CGI-BIN Address...");
    m_nStepCount = stepCount;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Label, -1, {}, "&CGI-BIN Address:");
    AddEdit(IDC_ADDRESS, "CgiBinUrl", 255);
}

bool CCgiBinUrlPage::HttpsExpected() { return m_bSecureVariant || Sheet().SslMode() == 2; }

bool CCgiBinUrlPage::OnInitDialog() {
    return InitPage(HttpsExpected() ? kDescriptionHttps : kDescriptionHttp, IDC_DESCRIPTION);
}

void CCgiBinUrlPage::DoDataExchange(DataExchange& dx) {
    std::string& address = Settings().m_strCgiBinUrl;
    dx.Text(IDC_ADDRESS, address);
    if (dx.Saving()) CNetworkUtils::EnsureTrailingSlash(address);
}

}  // namespace kor::netwizard

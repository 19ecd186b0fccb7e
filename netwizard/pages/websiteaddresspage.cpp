// The web site address page.
#include "netwizard/pages/websiteaddresspage.h"

#include "netwizard/frame/wizardcontroller.h"
#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

namespace {
constexpr const char* kDescriptionStart =
    "What is the address or \"URL\" of your web site?  This is the string that you type into your browser to find "
    "your web site.  If you don't have a web site yet, what is the address that your ISP gave you for your web "
    "site?  ";
constexpr const char* kDescriptionSsl =
    "As you wish to run the whole site on an secure server this address should start with \"https://\".";
constexpr const char* kDescriptionHttp = "This address should start with \"http://\".";
}  // namespace

CWebSiteAddressPage::CWebSiteAddressPage() : CWebSiteAddressPage(IDD, "Web Site Address", 3) {}

CWebSiteAddressPage::CWebSiteAddressPage(int pageId, std::string caption, int stepCount)
    : CVerificationPage(pageId, true, std::move(caption)) {
    m_nGroupId = 4;
    SetGroupCaption(-1, "Web Site Address...");
    m_nStepCount = stepCount;
    AddControl(ControlKind::Description, IDC_DESCRIPTION, "Description");
    AddControl(ControlKind::Label, -1, {}, "&Web Site Address:");
    AddEdit(IDC_ADDRESS, "WebSiteUrl", 255);
}

bool CWebSiteAddressPage::SslRequired() { return m_bSecureVariant || Sheet().SslMode() == 2; }

bool CWebSiteAddressPage::OnInitDialog() {
    return InitPage(std::string(kDescriptionStart) + (SslRequired() ? kDescriptionSsl : kDescriptionHttp),
                    IDC_DESCRIPTION);
}

void CWebSiteAddressPage::DoDataExchange(DataExchange& dx) {
    std::string& address = Settings().m_strWebSiteUrl;
    dx.Text(IDC_ADDRESS, address);
    if (!dx.Saving()) return;
    CNetworkUtils::RemoveCatalogDirectory(address);
    CNetworkUtils::EnsureTrailingSlash(address);
}

}  // namespace kor::netwizard

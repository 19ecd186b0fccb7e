// The secure server's web site address page.
#include "netwizard/pages/sslwebsiteaddresspage.h"

namespace kor::netwizard {

CSslWebSiteAddressPage::CSslWebSiteAddressPage() : CWebSiteAddressPage(IDD, "Secure Server Web Site Address", 6) {
    m_bSecureVariant = true;
}

}  // namespace kor::netwizard

// CSslWebSiteAddressPage: the secure server's web site address. Bound to the secure
// record; OtherSettings() is the main record. On the web server's own machine it is
// the main address in its "https://" form and the page is passed over.
#pragma once

#include "netwizard/pages/websiteaddresspage.h"

namespace kor::netwizard {

class CSslWebSiteAddressPage : public CWebSiteAddressPage {
public:
    enum : int { IDD = 229 };
    CSslWebSiteAddressPage();

    bool Derive() override;
};

}  // namespace kor::netwizard

// CSslWebSiteAddressPage: the secure server's web site address. Bound to the secure
// record; OtherSettings() is the main record.
#pragma once

#include "netwizard/pages/websiteaddresspage.h"

namespace kor::netwizard {

class CSslWebSiteAddressPage : public CWebSiteAddressPage {
public:
    enum : int { IDD = 229 };
    CSslWebSiteAddressPage();
};

}  // namespace kor::netwizard

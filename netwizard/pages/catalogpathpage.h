// CCatalogPathPage: the path from the cgi-bin directory to the catalog directory as the
// site's scripts see it, with the server's directories as the scripts see them.
//
// Derive finds nothing yet (the page is always shown) and Verify accepts the path
// entered.
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CCatalogPathPage : public CVerificationPage {
public:
    enum : int { IDD = 138, IDC_TREE = 1009, IDC_COPY = 1013, IDC_DESCRIPTION = 1021, IDC_WEB_ROOT = 1022 };
    CCatalogPathPage();

    bool OnInitDialog() override;
    // The field shows the path without its catalog directory; saving appends it and a
    // final "/" (an empty field stays empty).
    void DoDataExchange(DataExchange& dx) override;
    bool Verify(bool) override { return true; }

protected:
    CCatalogPathPage(int pageId, std::string caption, int stepCount);
};

}  // namespace kor::netwizard

// CFtpPathsPage: where the cgi-bin and the web root directories are on the FTP server.
// In a brochure-only wizard the page asks for the web root alone.
//
// Derive finds nothing yet (the page is always shown) and Verify accepts the paths
// entered.
#pragma once

#include <string>

#include "netwizard/frame/verificationpage.h"

namespace kor::netwizard {

class CFtpPathsPage : public CVerificationPage {
public:
    enum : int {
        IDD = 134,
        IDC_TREE = 1009,
        IDC_CGI_BIN = 1010,
        IDC_COPY_CGI_BIN = 1011,
        IDC_WEB_ROOT = 1012,
        IDC_COPY_WEB_ROOT = 1013,
        IDC_DESCRIPTION = 1014,
        IDC_CGI_BIN_LABEL = 1016,
        IDC_WEB_ROOT_LABEL = 1017,
        IDC_CGI_BIN_HINT = 1018,
        IDC_WEB_ROOT_HINT = 1019,
    };
    CFtpPathsPage();

    bool OnInitDialog() override;
    // Field 1010 is the cgi-bin path (the web root path in a brochure-only wizard), field
    // 1012 the web root path relative to the cgi-bin. Saved paths end in "/"; the web
    // root loses a final catalog directory.
    void DoDataExchange(DataExchange& dx) override;
    bool Verify(bool) override { return true; }

protected:
    CFtpPathsPage(int pageId, std::string caption, int stepCount);
    bool WebRootShown();
};

}  // namespace kor::netwizard

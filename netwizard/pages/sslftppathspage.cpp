// The secure server's FTP directories page.
#include "netwizard/pages/sslftppathspage.h"

namespace kor::netwizard {

CSslFtpPathsPage::CSslFtpPathsPage() : CFtpPathsPage(IDD, "Secure Server Directories...", 18) {
    m_bSecureVariant = true;
}

}  // namespace kor::netwizard

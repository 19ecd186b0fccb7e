// The secure server's CGI-BIN address page.
#include "netwizard/pages/sslcgibinurlpage.h"

namespace kor::netwizard {

CSslCgiBinUrlPage::CSslCgiBinUrlPage() : CCgiBinUrlPage(IDD, "Secure Server CGI-BIN URL", 360) {
    m_bSecureVariant = true;
}

}  // namespace kor::netwizard

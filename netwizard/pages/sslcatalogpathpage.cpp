// The secure server's catalog path page.
#include "netwizard/pages/sslcatalogpathpage.h"

namespace kor::netwizard {

CSslCatalogPathPage::CSslCatalogPathPage() : CCatalogPathPage(IDD, "Secure Server Path", 14) { m_bSecureVariant = true; }

}  // namespace kor::netwizard

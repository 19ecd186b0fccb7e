// CSslCatalogPathPage: the catalog path as the secure server's scripts see it. Bound to
// the secure record; OtherSettings() is the main record. On the web server's own
// machine and cgi-bin it keeps the main settings and is passed over.
#pragma once

#include "netwizard/pages/catalogpathpage.h"

namespace kor::netwizard {

class CSslCatalogPathPage : public CCatalogPathPage {
public:
    enum : int { IDD = 228 };
    CSslCatalogPathPage();

    bool Derive() override;
};

}  // namespace kor::netwizard

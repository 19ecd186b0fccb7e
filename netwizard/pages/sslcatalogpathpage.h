// CSslCatalogPathPage: the catalog path as the secure server's scripts see it. Bound to
// the secure record; OtherSettings() is the main record.
#pragma once

#include "netwizard/pages/catalogpathpage.h"

namespace kor::netwizard {

class CSslCatalogPathPage : public CCatalogPathPage {
public:
    enum : int { IDD = 228 };
    CSslCatalogPathPage();
};

}  // namespace kor::netwizard

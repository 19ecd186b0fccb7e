// Dialog 202: the configuration page that SignedPspControl, AuthGatewayOcx,
// PspControl and CashPay share; which controls it has is the template's business.
#pragma once

#include "psp/pages/pagedlg.h"

namespace kor::psp::views {

class CPspConfigDlg final : public CPageDlg {
public:
    CPspConfigDlg(const PageTemplate& tmpl, PageEvents& events, QWidget* parent);
};

}  // namespace kor::psp::views

// Dialog 201: RelayControl's configuration page. Its "PSP settings" group shows one
// row per ADF field the provider has, and the page grows the host's window to fit.
#pragma once

#include "psp/pages/pagedlg.h"

namespace kor::psp::views {

class CRelayControlDlg final : public CPageDlg {
public:
    CRelayControlDlg(const PageTemplate& tmpl, PageEvents& events, QWidget* parent);

    // The host window grows by count x h, the control's rectangle (and with it the
    // "PSP settings" group) by (count + 1) x (h + 1), h being the height of an ADF
    // edit; the host's buttons (ids 1 and 2) move to its new bottom, its control 2684
    // to 10 pixels above them, and the host window is centred on its owner.
    void GrowForRows(int count) override;

private:
    void MoveHostControls(QWidget* host);
};

}  // namespace kor::psp::views

// Dialog 202.
#include "psp/pages/pspconfigdlg.h"

namespace kor::psp::views {

// Builds the controls in the constructor and arranges them with Arrange's default stretch group
// and spacing.
CPspConfigDlg::CPspConfigDlg(const PageTemplate& tmpl, PageEvents& events, QWidget* parent)
    : CPageDlg(tmpl, events, parent) {
    Arrange();
}

}  // namespace kor::psp::views

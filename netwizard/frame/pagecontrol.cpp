// The controls of a wizard page.
#include "netwizard/frame/pagecontrol.h"

namespace kor::netwizard {

// Every enumerator has a case. The final return covers values outside the enum.
bool PageControl::TakesInput() const {
    switch (kind) {
    case ControlKind::Edit:
    case ControlKind::Password:
    case ControlKind::ReviewText:
    case ControlKind::CheckBox:
    case ControlKind::Radio:
    case ControlKind::ComboEdit:
    case ControlKind::Tree:
    case ControlKind::Button:
        return true;
    case ControlKind::Description:
    case ControlKind::Label:
    case ControlKind::Note:
    case ControlKind::GroupFrame:
    case ControlKind::Picture:
        return false;
    }
    return false;
}

// Uses unsigned arithmetic, which wraps modulo 2^32. Dialog 130 with control 1000 gives 0x80000000
// + 0x820000 + 0x3E8 = 0x808203E8.
uint32_t HelpContextId(int dialogId, int controlId) {
    return 0x80000000u + 65536u * static_cast<uint32_t>(dialogId) + static_cast<uint32_t>(controlId);
}

}  // namespace kor::netwizard

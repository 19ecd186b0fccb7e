// The comparison options dialog's effect on the document.
#include "upgrader/document/diffoptions.h"

namespace kor::upgrader {

DiffOptionBoxes DiffOptionBoxesFor(const CKorSiteUpgraderDoc& doc) {
    DiffOptionBoxes boxes;
    // With no current item the boxes stay unset and disabled, and ApplyDiffOptions later refuses
    // such boxes through bEnabled.
    if (doc.m_pCurrent == nullptr) {
        boxes.bEnabled = false;
        return boxes;
    }
    // Each box shows one flag of the item's bitmask, so any other bits set in the value are not
    // shown.
    const int n = doc.m_pCurrent->m_nDiffOptions;
    boxes.bIgnoreCase = (n & kDiffIgnoreCase) != 0;
    boxes.bIgnoreAllSpaces = (n & kDiffIgnoreAllSpace) != 0;
    boxes.bIgnoreSpacesCount = (n & kDiffIgnoreSpaceChange) != 0;
    boxes.bIgnoreBlankLines = (n & kDiffIgnoreBlankLines) != 0;
    return boxes;
}

bool ApplyDiffOptions(CKorSiteUpgraderDoc& doc, const DiffOptionBoxes& boxes) {
    if (doc.m_pCurrent == nullptr || !boxes.bEnabled) return false;
    const int n = DiffOptionsValue(boxes);
    // An unchanged value returns false without calling the document, so OK with untouched boxes
    // never compares again or asks about lost edits.
    if (n == doc.m_pCurrent->m_nDiffOptions) return false;
    return doc.ChangeDiffOptions(n);
}

}  // namespace kor::upgrader

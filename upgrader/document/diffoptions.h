// The comparison options dialog over the document: what its boxes show for the
// current item, and comparing that item again when the user changed them.
#pragma once

#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/job/upgradeprogress.h"

namespace kor::upgrader {

// What the dialog shows on opening: the current item's bits, or every box
// disabled when there is none.
DiffOptionBoxes DiffOptionBoxesFor(const CKorSiteUpgraderDoc& doc);
// "OK": when the value differs from the current item's, the document compares the
// file again with it. Returns true when a new comparison was started; false when
// nothing changed (same value, no current item, or the user kept his edits).
bool ApplyDiffOptions(CKorSiteUpgraderDoc& doc, const DiffOptionBoxes& boxes);

}  // namespace kor::upgrader

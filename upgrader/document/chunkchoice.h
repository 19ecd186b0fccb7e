// The user's decision on one changed or conflicting run of the merged file: the
// theme's version of it, the user's own, or both in either order.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"
#include "upgrader/merge/templateupgrade.h"

namespace kor::upgrader {

enum class ChunkChoice {
    kTheme,       // "Use the theme's version"
    kMine,        // "Use my version"
    kMineFirst,   // "Use both, mine first"
    kThemeFirst,  // "Use both, theme first"
};
const char* ChunkChoiceText(ChunkChoice choice);

// True when the item's merged file can take a choice: both the user's file and the
// new theme are there to take the versions from.
bool CanChooseVersions(const CTemplateUpgrade& item);

// Where a chunk of the merged file comes from when it is a conflict chunk: the
// user's file or the new theme, and its index there; index -1 for other chunks and
// for a conflict chunk that is not one the merge proposed (typed again by the user).
struct ConflictOrigin {
    bool fromUser = false;
    int index = -1;
};
// One origin per chunk of the item's merged file, found through the proposed merge
// and its conflicts (CTemplateUpgrade::ProposalConflicts). Empty when the file holds
// no conflict chunk, or the proposal's conflicts or the comparison with the
// proposal could not be worked out.
std::vector<ConflictOrigin> ConflictOrigins(const CTemplateUpgrade& item, const std::string& tool);

// The chunks that replace the merged run [first, last] for `choice`: copies of the
// user's chunks that stand for the run (state "User Modified") and of the new
// theme's (state "New Theme", with the merge's line ends). In a run of conflict
// chunks they are the conflict's own two sides, as the merge proposed them; in any
// other run they are found by comparing the merged file with each file. A version
// that has nothing in that place contributes nothing. Fails when a comparison fails
// or the run is outside the merged file; nothing is changed.
Result<ChunkList> ChooseVersion(const CTemplateUpgrade& item, int first, int last, ChunkChoice choice,
                                const std::string& tool);

}  // namespace kor::upgrader

// The merged text of an upgrade item with its conflicts written as marked blocks,
// for scripts and people reading a merge outside the review window.
#pragma once

#include <string>

#include "upgrader/merge/templateupgrade.h"

namespace kor::upgrader {

// How the three sides are named on the marker lines.
struct ConflictLabels {
    std::string user, original, theme;
};

// The text Upgrade would write, except that every conflict of the proposed merge
// (with the rest of its lines) becomes a block in the form `git merge-file --diff3`
// writes:
//   <<<<<<< user label / the user's lines / ||||||| original label / the original
//   theme's lines / ======= / the new theme's lines / >>>>>>> theme label
// Conflicts that share a line share a block. Marker lines end with the merge's line
// break. Meaningful right after BuildMerge (m_conflicts); with no conflicts it is the
// plain merged text.
std::string MarkedMergeText(const CTemplateUpgrade& item, const ConflictLabels& labels);

// How a conflict block is written: with the original's lines (diff3), or the same
// with the lines that open and close both the user's and the theme's side alike
// moved out of the block (zdiff3).
enum class ConflictStyle { kDiff3, kZdiff3 };
struct MarkedMerge {
    std::string text;
    int blocks = 0;  // conflict blocks written
};
MarkedMerge MarkMergeText(const CTemplateUpgrade& item, const ConflictLabels& labels, ConflictStyle style);

}  // namespace kor::upgrader

// Merging three versions of a text as the site upgrader does, for other programs.
// Link kor::upgrader_merge in this build, or, installed (the "merge-dev" component),
// use `pkg-config --cflags --libs korsite-merge`. Standard C++ only.
//
//   kor::upgrader::TextVersions v;
//   v.original = ...; v.user = ...; v.theme = ...;  // the three versions' bytes
//   v.markup = true;                    // split HTML into tags and text, not lines
//   kor::upgrader::TextMerge m = kor::upgrader::MergeTexts(v);
//   if (!m.ok) ... m.error says why there is no merge;
//   m.text holds the merged bytes, each conflict written as a block between
//   "<<<<<<< user", "||||||| original", "=======" and ">>>>>>> theme" lines, and
//   m.conflicts each conflict's three sides, in order, and m.clean whether the
//   merge needs nobody to look at it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kor::upgrader {

struct TextVersions {
    std::string_view original;  // the file as the old theme shipped it
    std::string_view user;      // the old theme's file as the user changed it
    std::string_view theme;     // the file as the new theme ships it
    bool markup = false;        // HTML: tags and text runs are the units; else lines
    // Comparison options: 1 ignore case, 2 ignore all blanks, 4 ignore changes in
    // the amount of blanks (9, the upgrader's default, ignores case).
    int options = 9;
    // The names on the conflict blocks' marker lines.
    std::string userLabel = "user", originalLabel = "original", themeLabel = "theme";
};

// One place both the user and the new theme changed, differently: each side's
// text as the merged file would hold it.
struct TextConflict {
    std::string user, original, theme;
};

struct TextMerge {
    bool ok = false;
    std::string error;  // when !ok
    // The merged bytes. When only one side changed the original, or both the same
    // way, this is that version byte for byte.
    std::string text;
    std::vector<TextConflict> conflicts;
    // False when the merge needs a person: it holds conflicts, or a change of the
    // user's that it could not place (the text then lacks that change).
    bool clean = true;
};

// Merges the three versions. Not thread-safe: merges run one at a time.
TextMerge MergeTexts(const TextVersions& versions);

}  // namespace kor::upgrader

// What is left to review, per file and for the whole site, the line counts the site
// status prints, and the outcome of each file as a person would put it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "upgrader/merge/templateupgrade.h"

namespace kor::upgrader {

// A conflict the log reports with no Conflict chunk in the proposal: an item of a
// document saved by an older version, whose merge put the theme's text in place of
// the user's change. A merge made now shows every conflict as Conflict chunks.
bool HasHiddenConflict(const CTemplateUpgrade& item);
// Conflict runs left in the item's merged file.
int ConflictsLeft(const CTemplateUpgrade& item);
// An item awaiting approval with conflicts left, shown or hidden.
bool HasConflicts(const CTemplateUpgrade& item);

struct FileReview {
    int nConflicts = 0;  // conflict runs (a hidden conflict counts as one)
    int nChanges = 0;    // runs of chunks that are not common text, conflicts included
};
FileReview CountFile(const CTemplateUpgrade& item);
// "3 conflicts, 12 changes" (singular for 1).
std::string FileReviewText(const FileReview& r);

struct SiteReview {
    int nWithConflicts = 0;  // files awaiting approval that have conflicts
    int nToReview = 0;       // files awaiting approval
};
using ItemPtrList = std::vector<std::unique_ptr<CTemplateUpgrade>>;
SiteReview CountSite(const ItemPtrList& items);
// "4 files with conflicts, 36 to review" (singular for 1).
std::string SiteReviewText(const SiteReview& r);
// The names of the items awaiting approval that have conflicts, in item order.
std::vector<std::string> FilesWithConflicts(const ItemPtrList& items);

// The site status line counts of a file, from its merged (upgraded) chunks: the
// lines it has when written, the lines that only hold text the user deleted, and the
// lines that hold text new to the user's site (from the new theme or typed in the
// review). Nothing for an item without merged chunks (scripts, unread files).
struct LineCounts {
    int nLines = 0;
    int nDeleted = 0;
    int nNew = 0;
    bool operator==(const LineCounts&) const = default;
};
std::optional<LineCounts> CountLines(const CTemplateUpgrade& item);

// The line ends of a file: "CRLF", "LF", "CR", "Mixed" or "" when it has none.
std::string LineEndName(const CTemplateFile& file);

// The outcome of one file after a run.
struct ItemOutcome {
    enum class Kind { kMerged, kConflict, kSettled };
    Kind kind = Kind::kSettled;
    // The user had edited the file and the new version replaced it (the user's copy
    // stays in the host's backup): never a clean "upgraded".
    bool bEditReplaced = false;
};
ItemOutcome OutcomeOf(const CTemplateUpgrade& item);
const char* OutcomeName(ItemOutcome::Kind kind);  // "merged", "conflict", "settled"

}  // namespace kor::upgrader

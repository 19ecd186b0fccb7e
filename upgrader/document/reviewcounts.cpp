// Review counts, line counts and outcomes.
#include "upgrader/document/reviewcounts.h"

#include <algorithm>

#include "platform/strings.h"
#include "upgrader/merge/chunkhunks.h"
#include "upgrader/document/scriptupgrade.h"

namespace kor::upgrader {

namespace {

// True when any chunk in the list has exactly the given state; an empty list gives false.
bool AnyInState(const ChunkList& list, int state) {
    return std::any_of(list.begin(), list.end(), [state](const auto& c) { return c->m_nState == state; });
}

// The singular word is used only for exactly 1, so 0 gives "0 conflicts" and 1 gives "1 conflict".
std::string Counted(int n, const char* one, const char* many) {
    return str::Format("%d %s", n, n == 1 ? one : many);
}

}  // namespace

// A hidden conflict needs an item awaiting approval whose last log line is the conflicts message.
// It counts only when there is no upgraded file or its proposal holds no Conflict chunk; an item
// whose proposal shows one has its conflicts counted by ConflictsLeft instead.
bool HasHiddenConflict(const CTemplateUpgrade& item) {
    if (item.m_nStatus != kStatusAwaitingApproval || item.m_log.empty() || item.m_log.back() != kMsgConflicts)
        return false;
    // A merge that shows conflicts keeps them in its proposal as Conflict chunks.
    return !item.m_pUpgradedFile || !AnyInState(item.m_pUpgradedFile->m_proposed, kStateConflict);
}

// Counts conflict runs over the current chunks, not the proposal, so runs the user has resolved in
// review no longer count; zero when there is no upgraded file.
int ConflictsLeft(const CTemplateUpgrade& item) {
    return item.m_pUpgradedFile ? CChunkHunks(item.m_pUpgradedFile->m_chunks).ConflictCount() : 0;
}

// Settled items never have conflicts, whatever their chunks still hold.
bool HasConflicts(const CTemplateUpgrade& item) {
    return item.m_nStatus == kStatusAwaitingApproval && (HasHiddenConflict(item) || ConflictsLeft(item) > 0);
}

FileReview CountFile(const CTemplateUpgrade& item) {
    FileReview r;
    if (item.m_pUpgradedFile) {
        const CChunkHunks hunks(item.m_pUpgradedFile->m_chunks);
        r.nConflicts = hunks.ConflictCount();
        r.nChanges = hunks.ChangeCount();
    }
    // A hidden conflict stands as one conflict only when the hunks show none; nChanges keeps what
    // the hunks counted.
    if (r.nConflicts == 0 && HasHiddenConflict(item))
        r.nConflicts = 1;
    return r;
}

// For example, {1, 12} gives "1 conflict, 12 changes".
std::string FileReviewText(const FileReview& r) {
    return Counted(r.nConflicts, "conflict", "conflicts") + ", " + Counted(r.nChanges, "change", "changes");
}

// Only items awaiting approval are counted, and HasConflicts requires that status too, so
// nWithConflicts never exceeds nToReview.
SiteReview CountSite(const ItemPtrList& items) {
    SiteReview r;
    for (const auto& item : items) {
        if (item->m_nStatus != kStatusAwaitingApproval)
            continue;
        ++r.nToReview;
        if (HasConflicts(*item))
            ++r.nWithConflicts;
    }
    return r;
}

// The "to review" part has one form, so {1, 1} gives "1 file with conflicts, 1 to review".
std::string SiteReviewText(const SiteReview& r) {
    return Counted(r.nWithConflicts, "file with conflicts", "files with conflicts") + ", " +
           str::Format("%d to review", r.nToReview);
}

// HasConflicts already limits this to items awaiting approval, so settled files are never listed.
std::vector<std::string> FilesWithConflicts(const ItemPtrList& items) {
    std::vector<std::string> out;
    for (const auto& item : items)
        if (HasConflicts(*item))
            out.push_back(item->m_strName);
    return out;
}

// A line ends at a chunk marked end-of-line or at a CR, LF or CRLF inside a chunk's text; the
// flags record what the open line has held since its last end.
std::optional<LineCounts> CountLines(const CTemplateUpgrade& item) {
    if (!item.m_pUpgradedFile || item.m_pUpgradedFile->m_chunks.empty())
        return std::nullopt;
    LineCounts n;
    bool open = false, hasNew = false, hasKept = false, hasDeleted = false;
    // Closes the current line. It counts the line, counts it as new when it holds any new-theme or
    // new-user text, and counts it as deleted only when all its text was deleted. It then resets
    // the flags for the next line.
    const auto endLine = [&] {
        ++n.nLines;
        if (hasNew)
            ++n.nNew;
        if (hasDeleted && !hasKept)
            ++n.nDeleted;
        open = hasNew = hasKept = hasDeleted = false;
    };
    for (const auto& c : item.m_pUpgradedFile->m_chunks) {
        const int s = c->m_nState;
        // An empty chunk opens no line and marks nothing, but its end-of-line mark still closes a
        // line.
        if (!c->m_strText.empty()) {
            open = true;
            if (s == kStateDeleted)
                hasDeleted = true;
            else
                hasKept = true;
            if (s == kStateNewTheme || s == kStateNewUser)
                hasNew = true;
        }
        // Line breaks inside a chunk (markup over several lines); a deleted chunk's
        // text is not written, so its inner breaks are not either.
        if (s != kStateDeleted) {
            const std::string_view t = c->m_strText;
            for (size_t i = 0; i < t.size(); ++i) {
                if (t[i] != '\r' && t[i] != '\n')
                    continue;
                // A CR followed by an LF counts as one break, so the pair does not close two
                // lines.
                if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
                    ++i;
                endLine();
                // The rest of the chunk after a break starts a new line that holds this chunk's
                // kept text, and also new text when the chunk is in a new state.
                open = true;
                hasKept = true;
                if (s == kStateNewTheme || s == kStateNewUser)
                    hasNew = true;
            }
        }
        if (c->m_bEndOfLine)
            endLine();
    }
    // A last line that has text but no end-of-line mark is still counted.
    if (open)
        endLine();
    return n;
}

// Only chunks marked end-of-line take part; the LineEnd text of each shows which kind of end was
// seen.
std::string LineEndName(const CTemplateFile& file) {
    bool crlf = false, lf = false, cr = false;
    for (const auto& c : file.m_chunks) {
        if (!c->m_bEndOfLine)
            continue;
        const std::string& e = c->LineEnd();
        crlf |= e == "\r\n";
        lf |= e == "\n";
        cr |= e == "\r";
    }
    // Counts distinct kinds, not ends: two CRLF ends and one LF end give 2, hence "Mixed".
    const int kinds = int{crlf} + int{lf} + int{cr};
    if (kinds == 0)
        return {};
    if (kinds > 1)
        return "Mixed";
    return crlf ? "CRLF" : lf ? "LF" : "CR";
}

// Items awaiting approval are merged or in conflict. Every other status is settled, and
// bEditReplaced tells whether the user's edit gave way to the new version.
ItemOutcome OutcomeOf(const CTemplateUpgrade& item) {
    ItemOutcome o;
    if (item.m_nStatus == kStatusAwaitingApproval) {
        o.kind = HasConflicts(item) ? ItemOutcome::Kind::kConflict : ItemOutcome::Kind::kMerged;
        return o;
    }
    o.kind = ItemOutcome::Kind::kSettled;
    if (dynamic_cast<const CScriptUpgrade*>(&item) != nullptr) {
        // A script the user had changed is always replaced by the new one.
        const CTemplateFile* orig = item.m_pOldFile.get();
        const CTemplateFile* user = item.m_pUserFile.get();
        // Both files need a nonzero role, and the original must lack kRoleUser, which Init also
        // reads as the user having changed the script.
        o.bEditReplaced = orig && user && orig->m_nRole != 0 && user->m_nRole != 0 && (orig->m_nRole & kRoleUser) == 0;
        return o;
    }
    // The user answered No to reviewing: the new theme replaced the edited file.
    o.bEditReplaced = !item.m_log.empty() && item.m_log.back() == kMsgCopiedOnRequest;
    return o;
}

const char* OutcomeName(ItemOutcome::Kind kind) {
    switch (kind) {
    case ItemOutcome::Kind::kMerged: return "merged";
    case ItemOutcome::Kind::kConflict: return "conflict";
    case ItemOutcome::Kind::kSettled: return "settled";
    }
    // Reached only for a value outside the enumeration, which gets an empty name.
    return "";
}

}  // namespace kor::upgrader

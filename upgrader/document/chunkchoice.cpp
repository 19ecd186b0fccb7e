// Taking the user's or the theme's version of a run of the merged file.
#include "upgrader/document/chunkchoice.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "upgrader/merge/chunkalignment.h"

namespace kor::upgrader {

const char* ChunkChoiceText(ChunkChoice choice) {
    switch (choice) {
    case ChunkChoice::kTheme: return "Use the theme's version";
    case ChunkChoice::kMine: return "Use my version";
    case ChunkChoice::kMineFirst: return "Use both, mine first";
    case ChunkChoice::kThemeFirst: return "Use both, theme first";
    }
    return "";
}

bool CanChooseVersions(const CTemplateUpgrade& item) {
    return item.m_pUpgradedFile && item.m_pUserFile && item.m_pNewFile && item.m_pUserFile->m_nRole != 0 &&
           item.m_bNoMerge == 0;
}

namespace {

// The chunks of the user's file and of the new theme (0-based indices, in order)
// that stand for a run of the merged file.
struct VersionChunks {
    std::vector<int> user;
    std::vector<int> theme;
};

std::vector<int> IndicesOf(ChunkRange range) {
    std::vector<int> out;
    for (int i = range.first; i <= range.last; ++i)
        out.push_back(i);
    return out;
}

bool AllConflict(const CTemplateFile& merged, int first, int last) {
    for (int i = first; i <= last; ++i)
        if (merged.At(i)->m_nState != kStateConflict)
            return false;
    return true;
}

// A run of Conflict chunks holds the user's chunks and then the theme's, as the
// merge proposed them. Nothing when a chunk of the run is not one of the proposed
// conflicts' (or they cannot be worked out), so that the run is compared with the
// versions instead.
std::optional<VersionChunks> ConflictVersions(const CTemplateUpgrade& item, int first, int last,
                                              const std::string& tool) {
    const std::vector<ConflictOrigin> origins = ConflictOrigins(item, tool);
    if (origins.empty())
        return std::nullopt;
    VersionChunks out;
    for (int i = first; i <= last; ++i) {
        const ConflictOrigin& o = origins[static_cast<size_t>(i)];
        if (o.index < 0)
            return std::nullopt;
        (o.fromUser ? out.user : out.theme).push_back(o.index);
    }
    return out;
}

// The versions of any run, found by comparing the merged file with each version.
Result<VersionChunks> ComparedVersions(const CTemplateUpgrade& item, int first, int last, ChunkChoice choice,
                                       const std::string& tool) {
    const CTemplateFile& merged = *item.m_pUpgradedFile;
    VersionChunks out;
    if (choice != ChunkChoice::kTheme) {
        CChunkAlignment mine;
        if (Status s = mine.Build(merged.m_chunks, item.m_pUserFile->m_chunks, tool); !s)
            return s.error();
        out.user = IndicesOf(mine.RightRangeOf(first, last));
    }
    if (choice != ChunkChoice::kMine) {
        CChunkAlignment theirs;
        if (Status s = theirs.Build(merged.m_chunks, item.m_pNewFile->m_chunks, tool); !s)
            return s.error();
        out.theme = IndicesOf(theirs.RightRangeOf(first, last));
    }
    return out;
}

// Copies of `from`'s chunks at `indices`, each in `state`; a theme's copies take
// the merge's line ends, as the merge gives them.
void AppendVersion(ChunkList& out, const CTemplateFile& from, const std::vector<int>& indices, int state,
                   const std::string* eol) {
    for (const int i : indices) {
        const CTemplateChunk* c = from.At(i);
        if (c == nullptr)
            continue;
        std::unique_ptr<CTemplateChunk> copy = c->Copy();
        copy->m_nState = state;
        if (eol)
            TakeLineEnds(*copy, *eol);
        CTemplateFile::Append(out, std::move(copy));
    }
}

}  // namespace

std::vector<ConflictOrigin> ConflictOrigins(const CTemplateUpgrade& item, const std::string& tool) {
    if (!item.m_pUpgradedFile)
        return {};
    const ChunkList& merged = item.m_pUpgradedFile->m_chunks;
    if (std::none_of(merged.begin(), merged.end(), [](const auto& c) { return c->m_nState == kStateConflict; }))
        return {};
    Result<std::vector<MergeConflict>> conflicts = item.ProposalConflicts(tool);
    if (!conflicts || conflicts->empty())
        return {};
    CChunkAlignment toProposal;
    if (!toProposal.Build(merged, item.m_pUpgradedFile->m_proposed, tool))
        return {};
    std::vector<ConflictOrigin> out(merged.size());
    for (size_t i = 0; i < merged.size(); ++i) {
        const int j = toProposal.CommonRight(static_cast<int>(i));
        if (j < 0 || merged[i]->m_nState != kStateConflict)
            continue;
        // The last conflict that starts at or before the proposed chunk.
        auto it = std::upper_bound(conflicts->begin(), conflicts->end(), j,
                                   [](int p, const MergeConflict& c) { return p < c.first; });
        if (it == conflicts->begin())
            continue;
        const MergeConflict& c = *std::prev(it);
        const int k = j - c.first;
        if (k < c.userCount)
            out[i] = {true, c.userFirst + k};
        else if (k < c.userCount + c.themeCount)
            out[i] = {false, c.themeFirst + k - c.userCount};
    }
    return out;
}

Result<ChunkList> ChooseVersion(const CTemplateUpgrade& item, int first, int last, ChunkChoice choice,
                                const std::string& tool) {
    if (!CanChooseVersions(item))
        return Error{"the file has no versions to choose from"};
    const CTemplateFile& merged = *item.m_pUpgradedFile;
    if (first < 0 || last < first || last >= merged.Count())
        return Error{"the chunks are outside the merged file"};
    std::optional<VersionChunks> versions;
    if (AllConflict(merged, first, last))
        versions = ConflictVersions(item, first, last, tool);
    if (!versions) {
        Result<VersionChunks> compared = ComparedVersions(item, first, last, choice, tool);
        if (!compared)
            return compared.error();
        versions = std::move(*compared);
    }
    const std::string eol = item.MergeLineEnd();
    ChunkList out;
    const auto addMine = [&] { AppendVersion(out, *item.m_pUserFile, versions->user, kStateUserModified, nullptr); };
    const auto addTheirs = [&] { AppendVersion(out, *item.m_pNewFile, versions->theme, kStateNewTheme, &eol); };
    size_t firstPart = 0;  // chunks of the version that comes first, when both do
    switch (choice) {
    case ChunkChoice::kTheme: addTheirs(); break;
    case ChunkChoice::kMine: addMine(); break;
    case ChunkChoice::kMineFirst: addMine(); firstPart = out.size(); addTheirs(); break;
    case ChunkChoice::kThemeFirst: addTheirs(); firstPart = out.size(); addMine(); break;
    }
    // Both versions: the second starts on a line of its own (two sides of a change
    // inside one line would otherwise run together), with the user's line end.
    if (firstPart > 0 && firstPart < out.size() && !out[firstPart - 1]->m_bEndOfLine) {
        CTemplateChunk& joint = *out[firstPart - 1];
        joint.m_bEndOfLine = true;
        joint.m_strEol = item.m_pUserFile->DominantLineEnd();
    }
    // A file's last line without a line break no longer ends the file when more
    // text follows it: it takes the merged file's line end.
    const bool endsFile = last + 1 >= merged.Count();
    for (size_t k = 0; k < out.size(); ++k) {
        CTemplateChunk& c = *out[k];
        const bool lastOfAll = endsFile && k + 1 == out.size();
        if (c.m_bFileEnd && !c.m_bEndOfLine && !lastOfAll) {
            c.m_bEndOfLine = true;
            c.m_strEol = eol;
        }
        c.m_bFileEnd = lastOfAll && c.m_bFileEnd;
    }
    return out;
}

}  // namespace kor::upgrader

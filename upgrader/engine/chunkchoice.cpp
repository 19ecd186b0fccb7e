// Taking the user's or the theme's version of a run of the merged file.
#include "upgrader/engine/chunkchoice.h"

#include "upgrader/engine/chunkalignment.h"

namespace kor::upgrader {

// The label shown to the user for each of the four choices; any other value gets an empty text.
const char* ChunkChoiceText(ChunkChoice choice) {
    switch (choice) {
    case ChunkChoice::kTheme: return "Use the theme's version";
    case ChunkChoice::kMine: return "Use my version";
    case ChunkChoice::kMineFirst: return "Use both, mine first";
    case ChunkChoice::kThemeFirst: return "Use both, theme first";
    }
    return "";
}

// Choosing needs all three files: the merged file, the user's and the theme's. The user's file
// must also have a nonzero role, and merging must not be turned off for the item.
// CTemplateFile::Load sets the role to 0 when the file cannot be read, so an unreadable or missing
// user file rules out every choice.
bool CanChooseVersions(const CTemplateUpgrade& item) {
    return item.m_pUpgradedFile && item.m_pUserFile && item.m_pNewFile && item.m_pUserFile->m_nRole != 0 &&
           item.m_bNoMerge == 0;
}

namespace {

// Copies of `from`'s chunks in `range`, each in `state`.
void AppendVersion(ChunkList& out, const CTemplateFile& from, ChunkRange range, int state) {
    // The range is inclusive, and an index that At rejects is skipped rather than failing the
    // copy.
    for (int i = range.first; i <= range.last; ++i) {
        const CTemplateChunk* c = from.At(i);
        if (c == nullptr)
            continue;
        std::unique_ptr<CTemplateChunk> copy = c->Copy();
        // Each copy is marked with its source through `state`, and its match links are cleared.
        // Append then renumbers it to its position in `out`.
        copy->m_nState = state;
        copy->m_pMatch = {};
        copy->m_pMatchEnd = {};
        CTemplateFile::Append(out, std::move(copy));
    }
}

}  // namespace

// Builds the chunks that replace merged chunks first..last (inclusive). It aligns the merged file
// with each file the choice needs, then copies the aligned run of those files in the chosen order.
// It fails when the item cannot choose, when the range leaves the merged file, or when an
// alignment cannot be built.
Result<ChunkList> ChooseVersion(const CTemplateUpgrade& item, int first, int last, ChunkChoice choice,
                                const std::string& tool) {
    if (!CanChooseVersions(item))
        return Error{"the file has no versions to choose from"};
    const CTemplateFile& merged = *item.m_pUpgradedFile;
    // With 10 merged chunks, first=3 and last=9 pass, while last=10 or last=2 is rejected.
    if (first < 0 || last < first || last >= merged.Count())
        return Error{"the chunks are outside the merged file"};
    CChunkAlignment mine, theirs;
    // Only the alignments the choice needs are built: kTheme never aligns the user's file, and
    // kMine never aligns the theme's.
    if (choice != ChunkChoice::kTheme)
        if (Status s = mine.Build(merged.m_chunks, item.m_pUserFile->m_chunks, tool); !s)
            return s.error();
    if (choice != ChunkChoice::kMine)
        if (Status s = theirs.Build(merged.m_chunks, item.m_pNewFile->m_chunks, tool); !s)
            return s.error();
    ChunkList out;
    // The run is read from the user's file over the range that the `mine` alignment returns for
    // first..last; addTheirs does the same with the theme's file.
    const auto addMine = [&] { AppendVersion(out, *item.m_pUserFile, mine.RightRangeOf(first, last), kStateUserModified); };
    const auto addTheirs = [&] { AppendVersion(out, *item.m_pNewFile, theirs.RightRangeOf(first, last), kStateNewTheme); };
    switch (choice) {
    case ChunkChoice::kTheme: addTheirs(); break;
    case ChunkChoice::kMine: addMine(); break;
    case ChunkChoice::kMineFirst: addMine(); addTheirs(); break;
    case ChunkChoice::kThemeFirst: addTheirs(); addMine(); break;
    }
    // A file's last line without a line break no longer ends the file when more
    // text follows it: it takes the merged file's line end.
    const bool endsFile = last + 1 >= merged.Count();
    for (size_t k = 0; k < out.size(); ++k) {
        CTemplateChunk& c = *out[k];
        const bool lastOfAll = endsFile && k + 1 == out.size();
        if (c.m_bFileEnd && !c.m_bEndOfLine && !lastOfAll) {
            c.m_bEndOfLine = true;
            c.m_strEol = merged.DominantLineEnd();
        }
        // Every chunk except the final one of a file-ending run loses the file-end mark.
        c.m_bFileEnd = lastOfAll && c.m_bFileEnd;
    }
    return out;
}

}  // namespace kor::upgrader

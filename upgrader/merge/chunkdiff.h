// The comparison done in-process: chunks are reduced to keys (equal keys exactly
// where the comparison tool, with the same options, would see equal lines) and a
// minimal difference between two key sequences is written as the tool's records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "upgrader/merge/difftool.h"
#include "upgrader/merge/templatefile.h"

namespace kor::upgrader {

// Gives every distinct line a small number. A line is one chunk's text as the
// comparison sees it (its comparison form: line breaks inside it written as "\n",
// a backslash doubled), with the options applied: ignore case (ASCII letters, as
// the tool does byte by byte), ignore all white space, or treat each run of white
// space as one blank and white space at the end as none. Keys of one ChunkKeys are
// comparable with each other only.
class ChunkKeys {
public:
    explicit ChunkKeys(int nOptions);

    // The key of a chunk's text (raw bytes, line breaks inside it included).
    uint32_t OfChunk(std::string_view text) { return Intern(text, true); }
    // The key of a line that is already in comparison form (one line of a text
    // made by GetText without kTextFileBytes, its line break left off).
    uint32_t OfLine(std::string_view line) { return Intern(line, false); }
    // Number of keys handed out so far; every key is below it.
    uint32_t Count() const { return static_cast<uint32_t>(m_nKeys); }

private:
    uint32_t Intern(std::string_view text, bool escape);
    void Normalize(std::string_view text, bool escape);
    void Grow();

    int m_nOptions;
    std::string m_scratch;               // the line being looked up, normalized
    std::string m_store;                 // every key's normalized line, one after the other
    std::vector<uint32_t> m_offsets{0};  // key k's line is m_store[m_offsets[k], m_offsets[k + 1])
    std::vector<uint64_t> m_hashes;      // per key
    std::vector<uint32_t> m_table;       // open addressing: key + 1, 0 for a free slot
    size_t m_nKeys = 0;
};

// The keys of the chunks of `list` as GetText(kTextForDiff) gives them lines: one
// per visible chunk.
std::vector<uint32_t> ComparisonKeys(ChunkKeys& keys, const ChunkList& list);

// The difference records between two key sequences: a shortest edit (the fewest
// lines deleted and inserted, as the tool finds with "-d") where finding one costs
// less than a bound (256 edit steps a search), else a
// near-minimal one (still a common subsequence, as the tool finds without "-d"),
// so that unrelated, reordered or random texts compare in bounded time; each change group
// moved as far down as it can go unless it can line up with a change of the other
// side (as the tool places them), written as the tool's records would be.
DiffList DiffKeys(std::span<const uint32_t> left, std::span<const uint32_t> right, uint32_t nKeys);

// The working arrays of DiffKeys. A caller that compares several large files in a
// row passes one, so that each comparison writes into memory the one before it
// already had, instead of asking the system for fresh pages every time.
struct DiffScratch {
    LargeVector<uint8_t> changedA, changedB;  // a line is changed; one sentinel at each end
    LargeVector<uint8_t> inA, inB;            // a key occurs in the side
    LargeVector<uint32_t> ra, rb;             // lines that occur on both sides
    LargeVector<int> mapA, mapB;              // their indices in a and b
    LargeVector<int> kept;                    // the other side's unchanged lines
    std::unique_ptr<int[]> fwd, bwd;          // the searches' diagonals
    size_t diagonals = 0;                     // the room in fwd and bwd
    bool stopped = false;                     // the last DiffKeys was stopped by the progress hook
};
DiffList DiffKeys(std::span<const uint32_t> left, std::span<const uint32_t> right, uint32_t nKeys,
                  DiffScratch& scratch);

// Told, about ten times a second during a long comparison on this thread, which
// share (0 to 1) of it is done; returns false to stop it (DiffKeys then returns
// no records and sets DiffScratch::stopped).
using CompareProgress = std::function<bool(double fraction)>;
// Sets the hook of this thread for its lifetime (the previous one comes back
// after it). A preparation window sets one to move its bar and answer Cancel.
class CompareProgressScope {
public:
    explicit CompareProgressScope(CompareProgress progress);
    ~CompareProgressScope();
    CompareProgressScope(const CompareProgressScope&) = delete;
    CompareProgressScope& operator=(const CompareProgressScope&) = delete;
    // Tells the hook in force (if any) `fraction`; false when it says stop.
    static bool Report(double fraction);

private:
    CompareProgress m_progress;
    const CompareProgress* m_previous;
};

// The lines of a comparison text (as GetText makes it), their breaks (CR LF or LF)
// left off; a last line without a break is a line too, empty lines count.
std::vector<std::string_view> ComparisonLines(std::string_view text);

// Lines deleted plus lines inserted by `list`: the size of the edit it describes.
long EditDistance(const DiffList& list);

// Which comparison the engine uses: the in-process one (the default), or the
// comparison tool as the reference (set by the program from its settings, or by
// KOR_UPGRADER_DIFF_TOOL=1 in the environment).
void SetUseDiffTool(bool bUseTool);
bool UseDiffTool();

// Compares two comparison texts (one line per chunk, lines ending in CR LF or LF,
// as GetText makes them) with the comparison option bits, in-process or with the
// tool at `tool` as UseDiffTool() says. Fails only when the tool fails.
Status CompareTexts(DiffList& list, std::string_view left, std::string_view right, int nOptions,
                    const std::string& tool);

}  // namespace kor::upgrader

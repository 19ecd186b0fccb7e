// The places where a merged file is more than common text: runs of chunks in one
// state other than "Standard Text", which the review window steps through and counts.
#pragma once

#include <iosfwd>
#include <vector>

#include "upgrader/merge/templatefile.h"

namespace kor::upgrader {

// True for the states of text common to the versions (0, and 8 as the colour table reads it).
inline bool IsStandardState(int nState) { return nState == kStateStandard || nState == 8; }

// The merged-file state that colours a chunk of a source file the way the merged
// view colours the same kind of text: in the user's file what the user changed
// ("User Modified"), in the new theme what the theme changed ("New Theme"), in the
// original theme what either changed (both: "Conflict"); common text, and chunks
// of a file that was never compared, are "Standard Text". `nRole` is the file's
// role bit (kRoleOld, kRoleUser, kRoleNew); `nBits` the chunk's state bits.
int SourceChunkState(int nRole, int nBits);

// A run of chunks [first, last] (0-based, inclusive) that share one non-standard state.
struct ChunkHunk {
    int first = 0;
    int last = 0;
    int state = 0;
    bool IsConflict() const { return state == kStateConflict; }
    bool operator==(const ChunkHunk&) const = default;
};
std::ostream& operator<<(std::ostream& os, const ChunkHunk& h);

class CChunkHunks {
public:
    CChunkHunks() = default;
    explicit CChunkHunks(const ChunkList& chunks);

    const std::vector<ChunkHunk>& All() const { return m_hunks; }
    // Every hunk counts as a change, conflicts included.
    int ChangeCount() const { return static_cast<int>(m_hunks.size()); }
    int ConflictCount() const { return m_nConflicts; }

    // The hunk (index into All()) that holds chunk `nChunk`, or -1.
    int IndexOf(int nChunk) const;
    // The first hunk after the one that holds `nChunk` (after the chunk itself when it
    // is in none), or -1 when there is none; only conflicts when `bConflicts`.
    int Next(int nChunk, bool bConflicts) const;
    // The last hunk before the one that holds `nChunk` (before the chunk itself), or -1.
    int Previous(int nChunk, bool bConflicts) const;

private:
    std::vector<ChunkHunk> m_hunks;
    int m_nConflicts = 0;
};

}  // namespace kor::upgrader

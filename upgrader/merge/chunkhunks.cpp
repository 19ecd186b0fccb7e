// Runs of changed chunks in a merged file.
#include "upgrader/merge/chunkhunks.h"

#include <algorithm>
#include <ostream>

namespace kor::upgrader {

std::ostream& operator<<(std::ostream& os, const ChunkHunk& h) {
    return os << "[" << h.first << ".." << h.last << " state " << h.state << "]";
}

// A chunk counts as changed from another role when it lacks that role's bit or also carries
// ChangedAgainst(role); for the original theme's chunks, a change from both the user and the new
// theme gives Conflict.
int SourceChunkState(int nRole, int nBits) {
    if ((nBits & (kRoleOld | kRoleUser | kRoleNew)) == 0)
        return kStateStandard;  // not compared: nothing is known
    const auto changedFrom = [nBits](int role) { return !(nBits & role) || (nBits & ChangedAgainst(role)); };
    switch (nRole) {
    case kRoleUser: return changedFrom(kRoleOld) ? kStateUserModified : kStateStandard;
    case kRoleNew: return changedFrom(kRoleOld) ? kStateNewTheme : kStateStandard;
    case kRoleOld: {
        const bool user = changedFrom(kRoleUser), theme = changedFrom(kRoleNew);
        return user && theme ? kStateConflict : user ? kStateUserModified : theme ? kStateNewTheme : kStateStandard;
    }
    default: return kStateStandard;
    }
}

// Adjacent chunks with the same non-standard state join one hunk, and a standard chunk or a change
// of state starts the next. For example, chunks in states S, A, A, B give [1..2 A] and [3..3 B].
// Hunks come out in ascending, non-overlapping order, which IndexOf's binary search needs.
// Conflicts are counted per hunk, not per chunk.
CChunkHunks::CChunkHunks(const ChunkList& chunks) {
    const int n = static_cast<int>(chunks.size());
    for (int i = 0; i < n; ++i) {
        const int state = chunks[static_cast<size_t>(i)]->m_nState;
        if (IsStandardState(state))
            continue;
        if (!m_hunks.empty() && m_hunks.back().last == i - 1 && m_hunks.back().state == state) {
            m_hunks.back().last = i;
            continue;
        }
        m_hunks.push_back(ChunkHunk{i, i, state});
        if (state == kStateConflict)
            ++m_nConflicts;
    }
}

int CChunkHunks::IndexOf(int nChunk) const {
    // The first hunk that does not end before the chunk.
    auto it = std::lower_bound(m_hunks.begin(), m_hunks.end(), nChunk,
                               [](const ChunkHunk& h, int c) { return h.last < c; });
    // The first hunk not ending before the chunk may still start after it, when the chunk lies in
    // a gap between hunks.
    if (it == m_hunks.end() || it->first > nChunk)
        return -1;
    return static_cast<int>(it - m_hunks.begin());
}

int CChunkHunks::Next(int nChunk, bool bConflicts) const {
    const int held = IndexOf(nChunk);
    // Searching from the held hunk's last chunk skips the hunk that holds the chunk.
    const int after = held >= 0 ? m_hunks[static_cast<size_t>(held)].last : nChunk;
    for (size_t k = 0; k < m_hunks.size(); ++k)
        if (m_hunks[k].first > after && (!bConflicts || m_hunks[k].IsConflict()))
            return static_cast<int>(k);
    return -1;
}

int CChunkHunks::Previous(int nChunk, bool bConflicts) const {
    const int held = IndexOf(nChunk);
    const int before = held >= 0 ? m_hunks[static_cast<size_t>(held)].first : nChunk;
    // Scanning from the end returns the nearest earlier hunk.
    for (size_t k = m_hunks.size(); k-- > 0;)
        if (m_hunks[k].last < before && (!bConflicts || m_hunks[k].IsConflict()))
            return static_cast<int>(k);
    return -1;
}

}  // namespace kor::upgrader

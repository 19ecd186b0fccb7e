// Which chunks of one chunk list stand for which chunks of another, found by one
// comparison of their comparison texts (in-process, or the tool when set). The
// review window uses it to keep the source view beside the merged view and to find
// the user's and the theme's version of a changed run of the merged file.
#pragma once

#include <string>
#include <vector>

#include "platform/result.h"
#include "upgrader/merge/difftool.h"
#include "upgrader/merge/templatefile.h"

namespace kor::upgrader {

// The comparison text of a chunk list: one line per chunk, every chunk's text
// included (deleted ones too), without comparison options.
std::string AlignmentText(const ChunkList& list);

class CChunkAlignment {
public:
    // Compares `left` with `right` exactly. On failure the alignment is empty and
    // maps nothing (every query gives -1 or an empty range).
    Status Build(const ChunkList& left, const ChunkList& right, const std::string& tool);
    bool IsBuilt() const { return m_bBuilt; }

    // The right chunk shown beside left chunk `i`: its counterpart when the two are
    // common, else the first chunk of the right side of the difference that holds
    // it (or the right chunk after the place where it was removed); -1 when there is
    // none or `i` is out of range.
    int ToRight(int i) const { return Map(i, m_leftToRight, m_leftRecord, true); }
    int ToLeft(int j) const { return Map(j, m_rightToLeft, m_rightRecord, false); }
    // The right chunk that left chunk `i` is common with; -1 when `i` is in a
    // difference or out of range.
    int CommonRight(int i) const {
        return i >= 0 && i < static_cast<int>(m_leftToRight.size()) ? m_leftToRight[static_cast<size_t>(i)] : -1;
    }

    // The right chunks that stand for the left run [first, last]: common chunks map
    // one to one, a difference inside or at either end takes its whole right side,
    // right chunks added strictly inside the run belong to it. An empty result has
    // last == first - 1, first being where the run would be in the right list.
    ChunkRange RightRangeOf(int first, int last) const;

private:
    int Map(int i, const std::vector<int>& common, const std::vector<int>& record, bool leftToRight) const;

    bool m_bBuilt = false;
    int m_nLeft = 0, m_nRight = 0;
    DiffList m_records;
    std::vector<int> m_leftToRight, m_rightToLeft;  // common counterparts, -1 in a difference
    std::vector<int> m_leftRecord, m_rightRecord;   // the difference holding a chunk, -1 when common
};

}  // namespace kor::upgrader

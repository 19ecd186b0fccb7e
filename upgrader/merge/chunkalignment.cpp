// Aligning two chunk lists through the comparison.
#include "upgrader/merge/chunkalignment.h"

#include <algorithm>

#include "upgrader/merge/chunkdiff.h"

namespace kor::upgrader {

std::string AlignmentText(const ChunkList& list) {
    std::string out;
    for (const auto& c : list) {
        AppendComparisonText(out, c->m_strText);
        out += '\n';
    }
    return out;
}

// Resets the object first, so a failed comparison leaves it unbuilt and every query returns -1 or
// an empty range.
Status CChunkAlignment::Build(const ChunkList& left, const ChunkList& right, const std::string& tool) {
    *this = CChunkAlignment();
    DiffList records;
    if (Status s = CompareTexts(records, AlignmentText(left), AlignmentText(right), 0, tool); !s)
        return s;
    m_nLeft = static_cast<int>(left.size());
    m_nRight = static_cast<int>(right.size());
    m_records = std::move(records);
    // Every slot starts at -1. The records then claim the chunks they hold, and the walk below
    // fills in the common pairs.
    m_leftToRight.assign(static_cast<size_t>(m_nLeft), -1);
    m_rightToLeft.assign(static_cast<size_t>(m_nRight), -1);
    m_leftRecord.assign(static_cast<size_t>(m_nLeft), -1);
    m_rightRecord.assign(static_cast<size_t>(m_nRight), -1);
    // An add record has no left chunks and a delete record has no right chunks, so each marks only
    // the side it covers. Indices are clipped to the list sizes.
    for (size_t k = 0; k < m_records.size(); ++k) {
        const DiffRecord& r = m_records[k];
        if (r.nType != DiffRecord::kAdd)
            for (int i = std::max(0, r.nLeftFirst); i <= r.nLeftLast && i < m_nLeft; ++i)
                m_leftRecord[static_cast<size_t>(i)] = static_cast<int>(k);
        if (r.nType != DiffRecord::kDelete)
            for (int j = std::max(0, r.nRightFirst); j <= r.nRightLast && j < m_nRight; ++j)
                m_rightRecord[static_cast<size_t>(j)] = static_cast<int>(k);
    }
    // The common chunks follow each other in the same order on both sides.
    int i = 0, j = 0;
    // Chunks that no record holds pair up in order. Example: if only left chunk 1 is deleted, left
    // 0 pairs with right 0 and left 2 with right 1.
    while (i < m_nLeft && j < m_nRight) {
        if (m_leftRecord[static_cast<size_t>(i)] >= 0) {
            ++i;
        } else if (m_rightRecord[static_cast<size_t>(j)] >= 0) {
            ++j;
        } else {
            m_leftToRight[static_cast<size_t>(i)] = j;
            m_rightToLeft[static_cast<size_t>(j)] = i;
            ++i;
            ++j;
        }
    }
    m_bBuilt = true;
    return {};
}

int CChunkAlignment::Map(int i, const std::vector<int>& common, const std::vector<int>& record,
                         bool leftToRight) const {
    if (i < 0 || i >= static_cast<int>(common.size()))
        return -1;
    if (common[static_cast<size_t>(i)] >= 0)
        return common[static_cast<size_t>(i)];
    const int k = record[static_cast<size_t>(i)];
    if (k < 0)
        return -1;
    const DiffRecord& r = m_records[static_cast<size_t>(k)];
    const int otherCount = leftToRight ? m_nRight : m_nLeft;
    // A change shows beside the other side's first changed chunk; a removal beside
    // the chunk that follows the place it was removed from.
    int target;
    // For a change, the first index on the other side is its first changed chunk. For an add or
    // delete, it is the chunk before the gap, so adding 1 gives the chunk after it. For example, a
    // deletion after right chunk 3 maps to 4.
    if (r.nType == DiffRecord::kChange)
        target = leftToRight ? r.nRightFirst : r.nLeftFirst;
    else
        target = (leftToRight ? r.nRightFirst : r.nLeftFirst) + 1;
    // If the other list is empty, there is no chunk to show, so the clamp below would have no
    // valid range.
    if (otherCount == 0)
        return -1;
    return std::clamp(target, 0, otherCount - 1);
}

ChunkRange CChunkAlignment::RightRangeOf(int first, int last) const {
    if (!m_bBuilt || first < 0 || last < first || last >= m_nLeft)
        return ChunkRange{0, -1};
    const auto rec = [&](int i) -> const DiffRecord* {
        const int k = m_leftRecord[static_cast<size_t>(i)];
        return k < 0 ? nullptr : &m_records[static_cast<size_t>(k)];
    };
    int from, to;
    // A run that starts inside a removal begins at the right chunk after the gap.
    if (const DiffRecord* r = rec(first))
        from = r->nType == DiffRecord::kChange ? r->nRightFirst : r->nRightFirst + 1;
    else
        from = m_leftToRight[static_cast<size_t>(first)];
    // A run that ends inside a removal ends at the right chunk before the gap.
    if (const DiffRecord* r = rec(last))
        to = r->nType == DiffRecord::kChange ? r->nRightLast : r->nRightFirst;
    else
        to = m_leftToRight[static_cast<size_t>(last)];
    // If the run maps to no right chunks, the range is empty. For a lone deletion after right
    // chunk f, from is f + 1 and to is f, which gives {f + 1, f}.
    if (to < from)
        return ChunkRange{from, from - 1};
    return ChunkRange{from, to};
}

}  // namespace kor::upgrader

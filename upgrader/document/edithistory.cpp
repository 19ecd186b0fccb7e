// Undo and redo steps over runs of chunks.
#include "upgrader/document/edithistory.h"

namespace kor::upgrader {

ChunkList CopyChunks(const ChunkList& list, int first, int last) {
    ChunkList out;
    // The loop also stops at the list's end, so a `last` past it yields a shorter run and an empty
    // range yields an empty list.
    for (int i = first; i < last && i < static_cast<int>(list.size()); ++i)
        out.push_back(list[static_cast<size_t>(i)]->Copy());
    return out;
}

bool CEditHistory::JoinTyping(int first, ChunkList& before, ChunkList& after) {
    if (!m_bJoinable || m_undo.empty())
        return false;
    Step& last = m_undo.back();
    const int lastEnd = last.first + static_cast<int>(last.after.size());
    const int end = first + static_cast<int>(before.size());
    // Joins only when the rewritten run lies inside the previous step's result: last.first 4 with
    // 3 chunks covers [4,7); first 5 rewriting 2 chunks ends at 7 and joins, first 6 rewriting 2
    // ends at 8 and does not.
    if (first < last.first || end > lastEnd)
        return false;
    // The new step rewrote chunks of the previous step's result: the joined step goes
    // from the previous step's start to its result with this change made in it.
    const auto at = last.after.begin() + (first - last.first);
    // The offset into last.after is first - last.first (1 in that example); `before` is dropped
    // because the joined step's own before already holds the older state.
    last.after.erase(at, at + static_cast<long>(before.size()));
    last.after.insert(last.after.begin() + (first - last.first), std::make_move_iterator(after.begin()),
                      std::make_move_iterator(after.end()));
    return true;
}

void CEditHistory::Record(int first, ChunkList before, ChunkList after, bool bTyping) {
    // Any new change ends the redo steps, a joined one too.
    m_redo.clear();
    if (bTyping && JoinTyping(first, before, after))
        return;
    m_undo.push_back(Step{first, std::move(before), std::move(after)});
    // A joined step returns early and adds no step, so only this path can pass the limit.
    while (m_undo.size() > m_nLimit)
        m_undo.pop_front();
    // Only a typing step recorded here lets the next typing step join it.
    m_bJoinable = bTyping;
}

std::optional<ChunkListChange> CEditHistory::Replace(ChunkList& list, int first, const ChunkList& out,
                                                     const ChunkList& in) {
    const int n = static_cast<int>(list.size());
    const int removed = static_cast<int>(out.size());
    // A run that no longer fits leaves the list untouched, and Move then keeps the step where it
    // was.
    if (first < 0 || first + removed > n)
        return std::nullopt;
    const auto at = list.begin() + first;
    list.erase(at, at + removed);
    ChunkList copies = CopyChunks(in, 0, static_cast<int>(in.size()));
    list.insert(list.begin() + first, std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
    return ChunkListChange{first, removed, static_cast<int>(in.size())};
}

std::optional<ChunkListChange> CEditHistory::Undo(ChunkList& list) { return Move(list, m_undo, m_redo, true); }
std::optional<ChunkListChange> CEditHistory::Redo(ChunkList& list) { return Move(list, m_redo, m_undo, false); }

std::optional<ChunkListChange> CEditHistory::Move(ChunkList& list, std::deque<Step>& from, std::deque<Step>& to,
                                                  bool bBack) {
    // Undo and redo end joining, so the next typed letter starts a new step.
    m_bJoinable = false;
    if (from.empty())
        return std::nullopt;
    Step& s = from.back();
    std::optional<ChunkListChange> change =
        bBack ? Replace(list, s.first, s.after, s.before) : Replace(list, s.first, s.before, s.after);
    if (!change)
        return std::nullopt;
    // The step moves to the other stack only after its change was made.
    to.push_back(std::move(s));
    from.pop_back();
    return change;
}

void CEditHistory::Clear() {
    m_undo.clear();
    m_redo.clear();
    m_bJoinable = false;
}

}  // namespace kor::upgrader

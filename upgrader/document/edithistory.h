// Undo and redo for the merged file under review. Each step replaces one run of
// chunks by another and keeps copies of both runs, so that undoing brings back the
// text and the chunk states (the colours) together.
#pragma once

#include <deque>
#include <optional>

#include "upgrader/merge/templatefile.h"

namespace kor::upgrader {

// What a step did to a chunk list: chunks [first, first + removed) were replaced by
// `inserted` chunks.
struct ChunkListChange {
    int first = 0;
    int removed = 0;
    int inserted = 0;
};

class CEditHistory {
public:
    // At most `nLimit` steps are kept; the oldest goes first.
    explicit CEditHistory(size_t nLimit = 100) : m_nLimit(nLimit) {}

    // Records that the run `before` at index `first` became `after` (both copies the
    // history keeps). Clears the redo steps. A `bTyping` step that changes only
    // chunks the previous typing step made is joined to it, so that one undo takes
    // back a typed word rather than one letter.
    void Record(int first, ChunkList before, ChunkList after, bool bTyping);
    // Ends the joining of typing steps (the caret moved, another kind of change).
    void Break() { m_bJoinable = false; }

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    size_t UndoCount() const { return m_undo.size(); }
    // Puts the previous run back into `list` (copies, so the step can be redone);
    // nothing when there is no step or the list no longer fits it.
    std::optional<ChunkListChange> Undo(ChunkList& list);
    std::optional<ChunkListChange> Redo(ChunkList& list);
    void Clear();

private:
    struct Step {
        int first = 0;
        ChunkList before;
        ChunkList after;
    };
    static std::optional<ChunkListChange> Replace(ChunkList& list, int first, const ChunkList& out,
                                                  const ChunkList& in);
    bool JoinTyping(int first, ChunkList& before, ChunkList& after);
    // Takes the last step of `from` back (`bBack`) or forward and moves it to `to`.
    std::optional<ChunkListChange> Move(ChunkList& list, std::deque<Step>& from, std::deque<Step>& to, bool bBack);

    size_t m_nLimit;
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    bool m_bJoinable = false;
};

// A copy of every chunk of `list` in [first, last).
ChunkList CopyChunks(const ChunkList& list, int first, int last);

}  // namespace kor::upgrader

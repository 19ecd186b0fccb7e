// The merged file as the review control holds it: filling the control's text from
// the upgraded file's chunks, and taking an edit back into chunks that are compared
// with the proposed merge. No widgets here: the merged view forwards to this.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "upgrader/document/chunkchoice.h"
#include "upgrader/merge/chunkdiff.h"
#include "upgrader/document/edithistory.h"
#include "upgrader/merge/templateupgrade.h"
#include "upgrader/ui/conflictlabels.h"
#include "upgrader/ui/textcodec.h"

namespace kor::upgrader::views {

// A range of control positions [first, last) whose colour must be rewritten.
struct PosRange {
    int first = 0;
    int last = 0;
};

// A change the model made to the text the control shows (undo, redo, a choice):
// [pos, pos + removed) becomes `text`.
struct TextChange {
    int pos = 0;
    int removed = 0;
    QString text;
};

// Where the chunks of a shown text lie and which state colours each; the merged
// text and the source views' texts both give it to the highlighter.
class CChunkSpans {
public:
    virtual ~CChunkSpans() = default;
    // The chunk that covers position `pos`, or -1 (zero-length chunks never).
    virtual int ChunkAt(int pos) const = 0;
    virtual int SpanStart(int index) const = 0;
    virtual int ShownLength(int index) const = 0;  // line break included
    virtual int StateOf(int index) const = 0;       // the state whose colour it takes
    // A conflict chunk whose text is the user's (not the theme's, and known to be).
    virtual bool IsUsersConflictText(int index) const {
        (void)index;
        return false;
    }
    // Label characters shown before and after the chunk's own text (part of
    // ShownLength; see conflictlabels.h).
    virtual int LeadLength(int index) const {
        (void)index;
        return 0;
    }
    virtual int TrailLength(int index) const {
        (void)index;
        return 0;
    }
};

class CMergedText : public CChunkSpans {
public:
    // The item whose upgraded file is shown; nullptr shows nothing. Chooses the
    // byte mapping from the upgraded file's current and proposed chunks (unless one
    // was chosen for this item). Another item, or the same item with new files,
    // starts a new undo history.
    void SetItem(CTemplateUpgrade* pItem);
    CTemplateUpgrade* Item() const { return m_pItem; }
    const TextCodec& Codec() const { return m_codec; }
    // Shows the item's bytes with another mapping (refill afterwards). False, and no
    // change, when the bytes do not fit it (UTF-8 for bytes that are not UTF-8).
    bool ChooseCodec(TextCodec::Kind kind);
    bool CodecFits(TextCodec::Kind kind) const;

    // Builds the control text (LF for each line break) from the upgraded file's
    // chunks; deleted chunks are shown when `bShowDeleted`, else the text is what
    // Upgrade writes: a deleted chunk takes no place, its line break included.
    // Sets every chunk's m_nStart / m_nEnd to control positions (m_nEnd inclusive,
    // the chunk's line break counted).
    QString Fill(bool bShowDeleted);
    const QString& Text() const { return m_text; }
    bool ShowsDeleted() const { return m_bShowDeleted; }

    struct EditResult {
        std::vector<PosRange> recolour;  // ranges whose chunk state or text changed
        Status compare;                  // the comparison's failure, if any
        bool changed = false;            // the text differed from the shown one
        // The conflict labels moved with the change: this change of the shown text
        // brings the control in step (the whole text is to be coloured again).
        std::optional<TextChange> relabel;
    };
    // Takes the control's whole text after a change the program did not make (any
    // of the control's line breaks). Re-splits the changed part into chunks, keeps
    // the untouched chunks with their bytes, compares the result with the proposed
    // merge and sets each chunk's state: a chunk in a changed range, or the one
    // after which lines were deleted, becomes "New User" (512); every other chunk
    // takes its proposed chunk's state (and bytes). When the comparison fails,
    // the re-split chunks become "New User", the others keep their states, and the
    // failure is returned in `compare`.
    EditResult ApplyEdit(const QString& controlText);
    // The same for a change the control reported: [pos, pos + removed) of the shown
    // text became `added`. Only that part of the text is looked at. Nothing happens
    // when the change does not fit the shown text.
    EditResult ApplyChange(int pos, int removed, const QString& added);

    // Undo and redo (at most 100 steps): the chunks, their states and the text come
    // back together. Nothing when there is no step.
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }
    std::optional<TextChange> Undo();
    std::optional<TextChange> Redo();
    // Replaces chunks [first, last] with `chunks` as one undoable step.
    TextChange Replace(int first, int last, ChunkList chunks);
    // Typing somewhere else starts a new undo step.
    void BreakTyping() { m_history.Break(); }
    // Grows with every change of the chunks (fills, edits, undo, choices).
    int Generation() const { return m_nGeneration; }

    // The chunk (index into the upgraded file) that covers control position `pos`,
    // or -1. Zero-length chunks are never returned.
    int ChunkAt(int pos) const override;
    // The first chunk that shows something at or after `pos`, or -1.
    int ChunkAtOrAfter(int pos) const;
    // Number of characters the chunk occupies, its line break included.
    int ShownLength(int index) const override;
    int SpanStart(int index) const override;
    int StateOf(int index) const override;
    bool IsUsersConflictText(int index) const override;
    // Where conflict chunk `index` comes from (see ConflictOrigins); nullptr for
    // other chunks and when it is not known.
    const ConflictOrigin* ConflictOriginOf(int index) const;
    // Whose side of a conflict chunk `index` is (kNone for other chunks).
    ConflictSide SideOf(int index) const;
    int LeadLength(int index) const override;
    int TrailLength(int index) const override;

private:
    QString ShownText(const CTemplateChunk& c) const;
    // What the control shows for a chunk, its line break included.
    QString ShownWithBreak(const CTemplateChunk& c) const;
    // What the control shows for chunk `index`: its labels around ShownWithBreak.
    QString ShownOf(size_t index, const QString& own) const;
    // Works the conflict labels out again; when the shown text changes with them,
    // rebuilds it and returns the change. Nothing for files that never had a conflict.
    std::optional<TextChange> Relabel();
    bool NeedsLabels() const;
    bool IsHiddenDeleted(const CTemplateChunk& c) const;
    // The comparison lines of a chunk list as shown; `map` receives the chunk index
    // of each line (hidden deleted chunks have no line).
    std::string ComparisonText(const ChunkList& list, std::vector<int>& map) const;
    void RecomputePositions();
    // The edit, once m_text holds the new text: it was `oldLen` characters long, and
    // its first `prefix` and last `suffix` characters did not change.
    EditResult Apply(int oldLen, int prefix, int suffix);
    // Where the text of an edit stands: its length before and after, and its
    // unchanged head and tail.
    struct Shift {
        int oldLen, newLen, prefix, suffix;
    };
    // `span`, the new text from `spanStart` over chunks [a, b), without the label
    // characters of those chunks that the edit left in place.
    QString WithoutLabels(QString span, int spanStart, int a, int b, const Shift& shift) const;
    // Compares the shown chunks with the proposal (in-process, or with the tool
    // when the settings ask for it); curMap receives each line's chunk index.
    Status CompareWithProposal(std::vector<int>& curMap, DiffList& records);
    // Chunks [first, oldEnd) were replaced by `freshCount` chunks: their keys follow.
    void SpliceKeys(int first, int oldEnd, int freshCount);
    // The keys of the chunks of `list` the control shows, one a line.
    std::vector<uint32_t> ShownLines(const ChunkList& list, const std::vector<uint32_t>& keys,
                                     std::vector<int>& map) const;
    int LengthOf(const CTemplateChunk& c) const;
    // After chunks [first, first + removed) of the list were replaced: the control
    // text and positions follow. `oldLen` is the length table from before.
    TextChange Resync(const ChunkListChange& change, const std::vector<int>& oldLen);
    void RecordEdit(int a, int freshCount, ChunkList removed, const std::vector<int>& oldState, bool bTyping);
    std::optional<TextChange> Step(bool bUndo);

    CTemplateUpgrade* m_pItem = nullptr;
    const CTemplateFile* m_pFile = nullptr;  // the upgraded file the history belongs to
    TextCodec m_codec;
    std::optional<TextCodec::Kind> m_chosenKind;  // the user's choice for this item
    mutable int m_nUtf8Generation = -1;            // when m_bUtf8 was last worked out
    mutable bool m_bUtf8 = false;                  // every byte of the file is UTF-8
    CEditHistory m_history{100};
    int m_nGeneration = 0;
    int m_nTypingEnd = -1;  // where the last typed text ended
    bool m_bShowDeleted = true;
    QString m_text;
    std::vector<ChunkLabels> m_labels;  // per chunk; empty when no chunk has labels
    std::vector<int> m_len;  // per chunk: characters shown, line break included
    std::string m_strEol;    // line break given to lines the user added
    std::string m_proposedText;  // cache of the proposed comparison text
    std::vector<int> m_proposedMap;
    bool m_bProposedValid = false;
    // The in-process comparison's keys: per chunk of the proposal and of the current
    // list (kept in step with every change), and the proposal's shown lines.
    std::optional<ChunkKeys> m_keys;
    std::vector<uint32_t> m_proposedKeys, m_chunkKeys, m_proposedLines;
    DiffScratch m_scratch;  // the comparison's arrays, kept from one keystroke to the next
    bool m_bKeysValid = false;
    // The origins of the conflict chunks, worked out again after each change;
    // `m_bConflictsUnknown` once the proposal's conflicts could not be worked out.
    mutable std::vector<ConflictOrigin> m_origins;
    mutable int m_nOriginsGeneration = -1;
    mutable bool m_bConflictsUnknown = false;
};

}  // namespace kor::upgrader::views

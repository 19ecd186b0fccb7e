// Filling the merged control and taking the user's edits back into chunks.
#include "upgrader/ui/mergedtext.h"

#include <algorithm>

#include "upgrader/merge/chunkdiff.h"
#include "upgrader/merge/difftool.h"

namespace kor::upgrader::views {

namespace {

// Returns the text in the form AppendComparisonText gives it, so two chunks can be compared the
// way the comparison sees them rather than byte for byte.
std::string Escaped(std::string_view text) {
    std::string out;
    AppendComparisonText(out, text);
    return out;
}

// CR LF, CR and LF inside a chunk each take one control position.
QString OneCharBreaks(QString s) {
    // Without a CR there is nothing to fold, and the string is returned as it came.
    if (!s.contains(QChar('\r')))
        return s;
    // CR LF must go first: replacing lone CRs first would turn "a\r\nb" into "a\n\nb", two control
    // positions instead of one.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

// The line breaks of a chunk in file order: those inside its text, then its own.
void CollectBreaks(const CTemplateChunk& c, std::vector<std::string>& out) {
    // A CR directly followed by LF counts as one break; any other CR or LF counts alone. For
    // example, "x\r\ny\nz" with an end of line gives "\r\n", "\n" and then the chunk's LineEnd().
    const std::string_view t = c.m_strText;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') {
            out.emplace_back("\r\n");
            ++i;
        } else if (t[i] == '\r' || t[i] == '\n') {
            out.emplace_back(1, t[i]);
        }
    }
    if (c.m_bEndOfLine)
        out.push_back(c.LineEnd());
}

// The one change that makes `from` into `to`: their unchanged head and tail left out.
TextChange ChangeBetween(const QString& from, const QString& to) {
    // The tail is capped at what the head left on each side, so head and tail never cover the same
    // character. For example, "abc" to "abXc" gives head 2 and tail 1, so the change is {2, 0,
    // "X"}.
    const int a = static_cast<int>(from.size()), b = static_cast<int>(to.size());
    int head = 0;
    while (head < a && head < b && from[head] == to[head])
        ++head;
    int tail = 0;
    while (tail < a - head && tail < b - head && from[a - 1 - tail] == to[b - 1 - tail])
        ++tail;
    return TextChange{head, a - head - tail, to.mid(head, b - head - tail)};
}

// An empty list counts as valid, since all_of holds on no elements.
bool AllValidUtf8(const ChunkList& list) {
    return std::all_of(list.begin(), list.end(), [](const auto& c) { return TextCodec::IsValidUtf8(c->m_strText); });
}

}  // namespace

// An item without an upgraded file is treated as no item. The history is cleared when either the
// item or its file object changes. The chosen encoding is dropped only when the item itself
// changes, so a new comparison of the same item keeps it if it still fits.
void CMergedText::SetItem(CTemplateUpgrade* pItem) {
    CTemplateUpgrade* item = (pItem && pItem->m_pUpgradedFile) ? pItem : nullptr;
    const CTemplateFile* file = item ? item->m_pUpgradedFile.get() : nullptr;
    if (item != m_pItem || file != m_pFile) {
        // Another item or new files (a new comparison): the old steps do not fit.
        m_history.Clear();
        if (item != m_pItem)
            m_chosenKind.reset();
    }
    m_pItem = item;
    m_pFile = file;
    // Every cached derivative of the old chunks is dropped. Bumping the generation makes the UTF-8
    // check and the conflict origins work themselves out again.
    m_nTypingEnd = -1;
    m_bConflictsUnknown = false;
    m_bProposedValid = false;
    m_bKeysValid = false;
    m_text.clear();
    m_len.clear();
    ++m_nGeneration;
    if (!m_pItem)
        return;
    const CTemplateFile& f = *m_pItem->m_pUpgradedFile;
    // UTF-8 only when every current and every proposed chunk decodes as UTF-8; otherwise
    // Windows-1252, which any bytes fit.
    const bool utf8 = AllValidUtf8(f.m_chunks) && AllValidUtf8(f.m_proposed);
    m_codec = TextCodec(utf8 ? TextCodec::Kind::Utf8 : TextCodec::Kind::Windows1252);
    // The user's earlier choice wins over the detected codec, but only while it fits the new
    // chunks.
    if (m_chosenKind && CodecFits(*m_chosenKind))
        m_codec = TextCodec(*m_chosenKind);
    // The line end given to breaks that have no original break to take their bytes from, when an
    // edit adds lines.
    m_strEol = f.DominantLineEnd();
}

// Any kind other than UTF-8 fits every item; UTF-8 fits only when all current and proposed chunk
// bytes are valid UTF-8. Returns false when there is no item.
bool CMergedText::CodecFits(TextCodec::Kind kind) const {
    if (!m_pItem)
        return false;
    if (kind != TextCodec::Kind::Utf8)
        return true;
    // Asked often (menus): worked out once per change of the chunks.
    if (m_nUtf8Generation != m_nGeneration) {
        const CTemplateFile& f = *m_pItem->m_pUpgradedFile;
        m_bUtf8 = AllValidUtf8(f.m_chunks) && AllValidUtf8(f.m_proposed);
        m_nUtf8Generation = m_nGeneration;
    }
    return m_bUtf8;
}

// Refuses a codec the bytes do not fit and leaves the current one. On success the cached
// comparison inputs are marked stale, so the next comparison rebuilds them.
bool CMergedText::ChooseCodec(TextCodec::Kind kind) {
    if (!CodecFits(kind))
        return false;
    m_chosenKind = kind;
    m_codec = TextCodec(kind);
    m_bProposedValid = false;
    m_bKeysValid = false;
    return true;
}

// Deleted chunks are hidden only while the view does not show deleted text.
bool CMergedText::IsHiddenDeleted(const CTemplateChunk& c) const {
    return !m_bShowDeleted && c.m_nState == kStateDeleted;
}

// Decodes the chunk's bytes and folds its inner breaks to one character each, so each line break
// takes exactly one control position.
QString CMergedText::ShownText(const CTemplateChunk& c) const {
    if (IsHiddenDeleted(c))
        return {};
    return OneCharBreaks(m_codec.Decode(c.m_strText));
}

// The chunk's own line end is always shown as a single '\n', whatever its bytes. Apply gives the
// original bytes back through CollectBreaks.
QString CMergedText::ShownWithBreak(const CTemplateChunk& c) const {
    // A hidden deleted chunk is not written, nor is its line break: it takes no place.
    if (IsHiddenDeleted(c))
        return {};
    QString s = ShownText(c);
    if (c.m_bEndOfLine)
        s += QChar('\n');
    return s;
}

// Labels are rebuilt from nothing. When conflicts exist, Relabel builds the whole text with
// labels; the change it returns against the empty text is not needed here, since the caller sets
// the full text.
QString CMergedText::Fill(bool bShowDeleted) {
    m_bShowDeleted = bShowDeleted;
    m_bProposedValid = false;
    m_bKeysValid = false;
    ++m_nGeneration;
    m_text.clear();
    m_len.clear();
    m_labels.clear();
    if (!m_pItem)
        return m_text;
    if (NeedsLabels()) {
        (void)Relabel();
        return m_text;
    }
    // Without labels the text is just the chunks' shown texts in order, and m_len holds each
    // chunk's share of it.
    for (const auto& c : m_pItem->m_pUpgradedFile->m_chunks) {
        const QString s = ShownWithBreak(*c);
        m_text += s;
        m_len.push_back(static_cast<int>(s.size()));
    }
    RecomputePositions();
    return m_text;
}

// A chunk past the end of m_labels, or one with no labels, shows only its own text.
QString CMergedText::ShownOf(size_t index, const QString& own) const {
    if (index >= m_labels.size())
        return own;
    const ChunkLabels& l = m_labels[index];
    return l.lead.isEmpty() && l.trail.isEmpty() ? own : l.lead + own + l.trail;
}

// Labels already shown keep this true, so a Relabel still runs after the last conflict is
// resolved.
bool CMergedText::NeedsLabels() const {
    if (!m_pItem)
        return false;
    const ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    return !m_labels.empty() ||
           std::any_of(chunks.begin(), chunks.end(), [](const auto& c) { return c->m_nState == kStateConflict; });
}

// Rebuilds every chunk's shown text, with its conflict side, whether it shows anything and whether
// it ends in a break, as the input LabelConflicts needs. The whole text is put together again with
// the labels. Only the smallest change between the old and new text is returned, for the control
// to apply; nullopt when nothing moved.
std::optional<TextChange> CMergedText::Relabel() {
    if (!NeedsLabels())
        return std::nullopt;
    const ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    std::vector<QString> own;
    std::vector<LabelInput> in;
    own.reserve(chunks.size());
    in.reserve(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i) {
        own.push_back(ShownWithBreak(*chunks[i]));
        in.push_back({SideOf(static_cast<int>(i)), !own.back().isEmpty(), own.back().endsWith(QChar('\n'))});
    }
    m_labels = LabelConflicts(in);
    QString text;
    m_len.clear();
    for (size_t i = 0; i < chunks.size(); ++i) {
        const QString s = ShownOf(i, own[i]);
        text += s;
        m_len.push_back(static_cast<int>(s.size()));
    }
    const TextChange t = ChangeBetween(m_text, text);
    m_text = std::move(text);
    RecomputePositions();
    if (t.removed == 0 && t.text.isEmpty())
        return std::nullopt;
    return t;
}

// 0 for an index outside the labels, as for a chunk without them.
int CMergedText::LeadLength(int index) const {
    return index >= 0 && index < static_cast<int>(m_labels.size())
               ? static_cast<int>(m_labels[static_cast<size_t>(index)].lead.size())
               : 0;
}

int CMergedText::TrailLength(int index) const {
    return index >= 0 && index < static_cast<int>(m_labels.size())
               ? static_cast<int>(m_labels[static_cast<size_t>(index)].trail.size())
               : 0;
}

// A conflict whose origin cannot be found reports kUnknown rather than a side.
ConflictSide CMergedText::SideOf(int index) const {
    if (StateOf(index) != kStateConflict)
        return ConflictSide::kNone;
    const ConflictOrigin* o = ConflictOriginOf(index);
    return o == nullptr ? ConflictSide::kUnknown : o->fromUser ? ConflictSide::kUser : ConflictSide::kTheme;
}

// Starts are running sums of the shown lengths, labels included. A chunk of length 0 gets m_nEnd =
// m_nStart - 1. This needs an item and an m_len of the same size as the chunk list.
void CMergedText::RecomputePositions() {
    int pos = 0;
    const ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    for (size_t i = 0; i < chunks.size(); ++i) {
        chunks[i]->m_nStart = pos;
        pos += m_len[i];
        chunks[i]->m_nEnd = pos - 1;
    }
}

// 0 for an index outside m_len.
int CMergedText::ShownLength(int index) const {
    return index >= 0 && index < static_cast<int>(m_len.size()) ? m_len[static_cast<size_t>(index)] : 0;
}

// The chunk's own shown length without labels. Apply compares it with m_len, which includes the
// labels.
int CMergedText::LengthOf(const CTemplateChunk& c) const { return static_cast<int>(ShownWithBreak(c).size()); }

// 0 when there is no item or At gives no chunk.
int CMergedText::SpanStart(int index) const {
    const CTemplateChunk* c = m_pItem ? m_pItem->m_pUpgradedFile->At(index) : nullptr;
    return c ? c->m_nStart : 0;
}

int CMergedText::StateOf(int index) const {
    const CTemplateChunk* c = m_pItem ? m_pItem->m_pUpgradedFile->At(index) : nullptr;
    return c ? c->m_nState : kStateStandard;
}

// Origins are worked out at most once per generation, however often colours or menus ask.
const ConflictOrigin* CMergedText::ConflictOriginOf(int index) const {
    if (!m_pItem || StateOf(index) != kStateConflict)
        return nullptr;
    if (m_nOriginsGeneration != m_nGeneration) {
        m_nOriginsGeneration = m_nGeneration;
        m_origins.clear();
        const std::string& tool = CTemplateUpgrade::DiffToolPathInUse();
        // An item read from a document learns its proposal's conflicts once.
        if (m_pItem->m_conflicts.empty() && !m_bConflictsUnknown) {
            Result<std::vector<MergeConflict>> found = m_pItem->ProposalConflicts(tool);
            m_bConflictsUnknown = !found || found->empty();
            if (found)
                m_pItem->m_conflicts = std::move(*found);
        }
        if (!m_bConflictsUnknown)
            m_origins = ConflictOrigins(*m_pItem, tool);
    }
    // An origin whose index is negative is treated as none.
    if (index < 0 || index >= static_cast<int>(m_origins.size()) || m_origins[static_cast<size_t>(index)].index < 0)
        return nullptr;
    return &m_origins[static_cast<size_t>(index)];
}

bool CMergedText::IsUsersConflictText(int index) const {
    const ConflictOrigin* o = ConflictOriginOf(index);
    return o && o->fromUser;
}

// Returns the chunk holding pos if there is one; otherwise the first chunk starting at or after
// pos that shows something. It returns -1 at the very end of the text. For example, with starts 0,
// 3, 3 and lengths 3, 0, 4, position 3 gives chunk 2 and position 7 gives -1.
int CMergedText::ChunkAtOrAfter(int pos) const {
    if (!m_pItem)
        return -1;
    const ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    auto it = std::lower_bound(chunks.begin(), chunks.end(), pos,
                               [](const std::unique_ptr<CTemplateChunk>& c, int p) { return c->m_nStart < p; });
    int i = static_cast<int>(it - chunks.begin());
    if (const int at = ChunkAt(pos); at >= 0)
        return at;
    while (i < static_cast<int>(chunks.size()) && m_len[static_cast<size_t>(i)] == 0)
        ++i;
    return i < static_cast<int>(chunks.size()) ? i : -1;
}

// Takes the last chunk starting at or before pos and steps back over empty chunks, which share
// their start with a neighbour. Returns -1 when pos lies past that chunk's shown end.
int CMergedText::ChunkAt(int pos) const {
    if (!m_pItem)
        return -1;
    const ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    auto it = std::upper_bound(chunks.begin(), chunks.end(), pos,
                               [](int p, const std::unique_ptr<CTemplateChunk>& c) { return p < c->m_nStart; });
    int i = static_cast<int>(it - chunks.begin()) - 1;
    while (i >= 0 && m_len[static_cast<size_t>(i)] == 0)
        --i;
    if (i < 0 || pos >= chunks[static_cast<size_t>(i)]->m_nStart + m_len[static_cast<size_t>(i)])
        return -1;
    return i;
}

// One line per shown chunk, in comparison form. `map` gives each line's chunk index, so line
// numbers of the comparison match what the control shows.
std::string CMergedText::ComparisonText(const ChunkList& list, std::vector<int>& map) const {
    std::string out;
    map.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        const CTemplateChunk& c = *list[i];
        if (IsHiddenDeleted(c))
            continue;  // shows nothing at all
        AppendComparisonText(out, c.m_strText);
        out += '\n';
        map.push_back(static_cast<int>(i));
    }
    return out;
}

// The keys must be spliced after the chunk list has been replaced. Keys before `first` and from
// `oldEnd` on are kept, and only the fresh chunks are hashed. For example, 10 keys with chunks [4,
// 6) replaced by 3 chunks gives keys 0–3, three new ones, then the old 6–9: 11 in all.
void CMergedText::SpliceKeys(int first, int oldEnd, int freshCount) {
    if (!m_bKeysValid)
        return;  // worked out whole at the next comparison
    const ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    std::vector<uint32_t> keys;
    keys.reserve(chunks.size());
    keys.insert(keys.end(), m_chunkKeys.begin(), m_chunkKeys.begin() + first);
    for (int i = first; i < first + freshCount; ++i)
        keys.push_back(m_keys->OfChunk(chunks[static_cast<size_t>(i)]->m_strText));
    keys.insert(keys.end(), m_chunkKeys.begin() + oldEnd, m_chunkKeys.end());
    m_chunkKeys = std::move(keys);
}

// Like ComparisonText, but with keys already computed, one per chunk, indexed like `list`.
std::vector<uint32_t> CMergedText::ShownLines(const ChunkList& list, const std::vector<uint32_t>& keys,
                                              std::vector<int>& map) const {
    std::vector<uint32_t> lines;
    lines.reserve(list.size());
    map.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        if (IsHiddenDeleted(*list[i]))
            continue;  // shows nothing at all
        lines.push_back(keys[i]);
        map.push_back(static_cast<int>(i));
    }
    return lines;
}

// `curMap` receives the chunk index of each current line; `m_proposedMap` does the same for the
// proposal. The records compare the proposal (left) with the current text (right).
Status CMergedText::CompareWithProposal(std::vector<int>& curMap, DiffList& records) {
    const CTemplateFile& file = *m_pItem->m_pUpgradedFile;
    if (UseDiffTool()) {
        // The reference comparison: both texts through the comparison tool.
        if (!m_bProposedValid) {
            m_proposedText = ComparisonText(file.m_proposed, m_proposedMap);
            m_bProposedValid = true;
        }
        const std::string current = ComparisonText(file.m_chunks, curMap);
        return RunDiff(records, m_proposedText, current, std::string(), CTemplateUpgrade::DiffToolPathInUse());
    }
    // In-process: the keys of the proposal are made once, those of the current
    // chunks kept across edits, so an edit hashes only the chunks it made.
    if (!m_bKeysValid) {
        // A fresh key table, so keys from before a codec change or a new item cannot mix with the
        // new ones.
        m_keys.emplace(0);
        m_proposedKeys.clear();
        for (const auto& c : file.m_proposed)
            m_proposedKeys.push_back(m_keys->OfChunk(c->m_strText));
        m_chunkKeys.clear();
        for (const auto& c : file.m_chunks)
            m_chunkKeys.push_back(m_keys->OfChunk(c->m_strText));
        m_proposedLines = ShownLines(file.m_proposed, m_proposedKeys, m_proposedMap);
        m_bKeysValid = true;
    }
    const std::vector<uint32_t> current = ShownLines(file.m_chunks, m_chunkKeys, curMap);
    records = DiffKeys(m_proposedLines, current, m_keys->Count(), m_scratch);
    return {};
}

namespace {

// True when the tokenizer stopped in the middle of something the next kept chunk
// continues: a line without its break (plain text), an open tag, or a text run
// that the following text run would have joined.
bool NeedsNextChunk(const CTemplateChunk& last, const CTemplateChunk& next, int format) {
    // For example, the markup chunk "<div" needs the next one. So does the text run "abc" before
    // "def", but not before "<p>". In plain text, any chunk without its line end needs the next.
    if (last.m_bEndOfLine)
        return false;
    if (format != kFormatMarkup)
        return true;
    const std::string_view t = last.m_strText;
    if (!t.empty() && t.front() == '<')
        return t.back() != '>';
    return next.m_strText.empty() || next.m_strText.front() != '<';
}

}  // namespace

namespace {

// The unchanged head and tail of a text that became another: `now(i)` is the new
// text's character i. Outside [windowStart, windowOldEnd) of the old text nothing
// changed, so the search starts at the window's edges.
template <typename Now>
std::pair<int, int> UnchangedEnds(const QString& old, int newLen, const Now& now, int windowStart, int windowOldEnd) {
    // The prefix search starts at windowStart and the suffix search at the old length past
    // windowOldEnd, since both are known equal. For example, "abc" with "b" at 1 replaced by "X"
    // gives prefix 1 and suffix 1.
    const int oldLen = static_cast<int>(old.size());
    const int common = std::min(oldLen, newLen);
    int prefix = windowStart;
    while (prefix < common && old[prefix] == now(prefix))
        ++prefix;
    int suffix = oldLen - windowOldEnd;
    while (suffix < common - prefix && old[oldLen - 1 - suffix] == now(newLen - 1 - suffix))
        ++suffix;
    return {prefix, suffix};
}

}  // namespace

// The whole control text is compared, so the unchanged ends are searched over all of it. Equal
// text after folding the breaks is no change at all.
CMergedText::EditResult CMergedText::ApplyEdit(const QString& controlText) {
    if (!m_pItem)
        return {};
    QString now = NormalizeControlBreaks(controlText);
    if (now == m_text)
        return {};
    const int oldLen = static_cast<int>(m_text.size());
    const auto [prefix, suffix] = UnchangedEnds(
        m_text, static_cast<int>(now.size()), [&](int i) { return now[i]; }, 0, oldLen);
    m_text = std::move(now);
    return Apply(oldLen, prefix, suffix);
}

// Bounds that do not fit the shown text, or a change that puts back the same characters, report no
// change.
CMergedText::EditResult CMergedText::ApplyChange(int pos, int removed, const QString& added) {
    const int oldLen = static_cast<int>(m_text.size());
    if (!m_pItem || pos < 0 || removed < 0 || pos > oldLen || removed > oldLen - pos)
        return {};
    const QString put = NormalizeControlBreaks(added);
    if (QStringView(m_text).mid(pos, removed) == put)
        return {};
    // The new text, read through the change, so that the shown text is changed in
    // place (no copy of the whole file per keystroke).
    const int putLen = static_cast<int>(put.size());
    // Maps an index of the new text to the old text or to `put`. For example, "hello" with 1
    // character at 1 replaced by "EE" gives now(3) = m_text[2] = 'l'.
    const auto now = [&](int i) { return i < pos ? m_text[i] : i < pos + putLen ? put[i - pos] : m_text[i - putLen + removed]; };
    const auto [prefix, suffix] = UnchangedEnds(m_text, oldLen - removed + putLen, now, pos, pos + removed);
    m_text.replace(pos, removed, put);
    return Apply(oldLen, prefix, suffix);
}

// Each label character of chunks [a, b) is moved from its old position to its new one. Characters
// inside the changed middle map to -1, as the edit replaced them. Characters still inside the span
// are dropped, so label text never becomes chunk bytes.
QString CMergedText::WithoutLabels(QString span, int spanStart, int a, int b, const Shift& shift) const {
    if (m_labels.empty())
        return span;
    const ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    std::vector<bool> drop(static_cast<size_t>(span.size()), false);
    bool any = false;
    // A label character the edit left in place is still a label: it is left out.
    const auto mark = [&](int from, int to) {
        for (int p = from; p < to; ++p) {
            const int now = p < shift.prefix                   ? p
                            : p >= shift.oldLen - shift.suffix ? p + shift.newLen - shift.oldLen
                                                               : -1;
            if (now >= spanStart && now < spanStart + static_cast<int>(span.size())) {
                drop[static_cast<size_t>(now - spanStart)] = true;
                any = true;
            }
        }
    };
    for (int i = a; i < b && i < static_cast<int>(m_labels.size()); ++i) {
        const int start = chunks[static_cast<size_t>(i)]->m_nStart;
        const int end = start + m_len[static_cast<size_t>(i)];
        mark(start, start + LeadLength(i));
        mark(end - TrailLength(i), end);
    }
    if (!any)
        return span;
    QString out;
    out.reserve(span.size());
    for (qsizetype k = 0; k < span.size(); ++k)
        if (!drop[static_cast<size_t>(k)])
            out += span[k];
    return out;
}

// Re-splits only the chunks the change touches. It then compares the result with the proposal to
// give chunks their states, records the step and relabels. m_text must already hold the new text,
// while m_len and chunk positions still describe the old one.
CMergedText::EditResult CMergedText::Apply(int oldLen, int prefix, int suffix) {
    EditResult r;
    const QString& now = m_text;
    const int newLen = static_cast<int>(now.size());
    r.changed = true;
    m_pItem->SetModified(true);
    CTemplateFile& file = *m_pItem->m_pUpgradedFile;
    ChunkList& chunks = file.m_chunks;
    const int n = static_cast<int>(chunks.size());

    // Chunks [a, b) touch the change; the others keep their bytes and states.
    int a = 0;
    // `a` is the first chunk whose shown end passes the unchanged head, and `b` follows the last
    // chunk starting before the unchanged tail. For example, with lengths 4, 4, 4 and an insertion
    // at 5 (prefix 5, suffix 7), a = 1 and b = 2.
    while (a < n && chunks[static_cast<size_t>(a)]->m_nStart + m_len[static_cast<size_t>(a)] <= prefix)
        ++a;
    int b = n;
    while (b > a && chunks[static_cast<size_t>(b - 1)]->m_nStart >= oldLen - suffix)
        --b;

    ChunkList fresh;
    for (;;) {
        // The span runs from a's start to b's old start, moved by the length change. In the
        // example it is now.mid(4, 5), the edited second chunk.
        const int spanStart = a < n ? chunks[static_cast<size_t>(a)]->m_nStart : oldLen;
        const int spanOldEnd = b < n ? chunks[static_cast<size_t>(b)]->m_nStart : oldLen;
        const QString span = WithoutLabels(now.mid(spanStart, spanOldEnd + (newLen - oldLen) - spanStart), spanStart,
                                           a, b, Shift{oldLen, newLen, prefix, suffix});
        // The k-th line break of the changed part gets the bytes of the k-th break
        // of the chunks it replaces, so an edit inside a line keeps its line end.
        std::vector<std::string> breaks;
        for (int i = a; i < b; ++i)
            if (!IsHiddenDeleted(*chunks[static_cast<size_t>(i)]))  // its breaks are not shown
                CollectBreaks(*chunks[static_cast<size_t>(i)], breaks);
        std::string bytes;
        size_t k = 0;
        qsizetype from = 0;
        // Extra breaks beyond the old ones get m_strEol. Each line piece is encoded with the
        // current codec.
        for (qsizetype nl = span.indexOf(QChar('\n')); nl >= 0; nl = span.indexOf(QChar('\n'), from)) {
            bytes += m_codec.Encode(QStringView(span).mid(from, nl - from));
            bytes += k < breaks.size() ? breaks[k] : m_strEol;
            ++k;
            from = nl + 1;
        }
        bytes += m_codec.Encode(QStringView(span).mid(from));
        fresh.clear();
        if (file.m_nFormat == kFormatMarkup)
            CTemplateFile::TokenizeMarkup(fresh, bytes);
        else
            CTemplateFile::SplitLines(fresh, bytes);
        // When the tokenizer stops in the middle of something the next kept chunk continues, that
        // chunk is taken into the span and the whole span is split again.
        if (!fresh.empty() && b < n && NeedsNextChunk(*fresh.back(), *chunks[static_cast<size_t>(b)], file.m_nFormat)) {
            ++b;
            continue;
        }
        break;
    }

    // The new chunk list: head, re-split part, tail.
    ChunkList next, removedChunks;
    std::vector<int> lens, oldState;
    std::vector<ChunkLabels> labels;  // the kept chunks keep theirs until relabelled
    next.reserve(static_cast<size_t>(n) + fresh.size());
    for (int i = 0; i < n; ++i) {
        // Fresh chunks go in where `a` stood. They are user text with no earlier state (-1) and no
        // labels.
        if (i == a) {
            for (auto& c : fresh) {
                c->m_bFileEnd = false;
                c->m_nState = kStateNewUser;
                lens.push_back(LengthOf(*c));
                oldState.push_back(-1);
                labels.emplace_back();
                CTemplateFile::Append(next, std::move(c));
            }
        }
        auto& c = chunks[static_cast<size_t>(i)];
        if (i >= a && i < b) {
            removedChunks.push_back(std::move(c));
            continue;
        }
        lens.push_back(m_len[static_cast<size_t>(i)]);
        oldState.push_back(c->m_nState);
        labels.push_back(static_cast<size_t>(i) < m_labels.size() ? m_labels[static_cast<size_t>(i)] : ChunkLabels{});
        CTemplateFile::Append(next, std::move(c));
    }
    // When the change lies past every chunk, the loop never reaches `a`, so the fresh chunks are
    // appended here.
    if (a == n) {
        for (auto& c : fresh) {
            c->m_nState = kStateNewUser;
            lens.push_back(LengthOf(*c));
            oldState.push_back(-1);
            labels.emplace_back();
            CTemplateFile::Append(next, std::move(c));
        }
    }
    // The number of new chunks: the new list less the kept chunks.
    const int freshCount = static_cast<int>(next.size()) - (n - (b - a));
    chunks = std::move(next);
    m_len = std::move(lens);
    if (!m_labels.empty())
        m_labels = std::move(labels);
    RecomputePositions();
    SpliceKeys(a, b, freshCount);

    // Compare with the proposed merge as the control shows it.
    std::vector<int> curMap;
    DiffList records;
    r.compare = CompareWithProposal(curMap, records);
    if (r.compare) {
        // Copies the proposed state. A fresh chunk whose text matches the proposed one, byte for
        // byte or in comparison form, with the same end-of-line flag, also takes the proposed
        // bytes, line end and kind.
        const auto adopt = [&](int ci, int pj) {
            CTemplateChunk& c = *chunks[static_cast<size_t>(ci)];
            const CTemplateChunk& p = *file.m_proposed[static_cast<size_t>(pj)];
            c.m_nState = p.m_nState;
            // An untouched piece of a re-split range takes back the proposed bytes.
            if (oldState[static_cast<size_t>(ci)] == -1 && c.m_bEndOfLine == p.m_bEndOfLine &&
                (c.m_strText == p.m_strText || Escaped(c.m_strText) == Escaped(p.m_strText))) {
                c.m_strText = p.m_strText;
                c.m_strEol = p.m_strEol;
                c.m_nKind = p.m_nKind;
            }
        };
        // Only this edit's chunks, and text the user typed before, follow the
        // comparison: a run the user settled by choosing a version, or a conflict
        // left alone, keeps its state when the user types elsewhere.
        const auto follows = [&](int ci) {
            const int old = oldState[static_cast<size_t>(ci)];
            return old == -1 || old == kStateNewUser || (ci >= a - 1 && ci <= a + freshCount);
        };
        const int lines = static_cast<int>(curMap.size());
        const int proposedLines = static_cast<int>(m_proposedMap.size());
        size_t nextRecord = 0;
        const DiffRecord* cur = nullptr;
        int i = 0, j = 0;
        // `i` walks current lines and `j` proposed lines. Lines inside a record's right range
        // differ from the proposal and become user text when they follow. After a record, `j`
        // jumps past its left range; lines between records are paired one to one.
        while (i < lines) {
            if (!cur && nextRecord < records.size())
                cur = &records[nextRecord++];
            if (cur && cur->nRightFirst <= i) {
                if (cur->nRightLast >= i) {
                    const int ci = curMap[static_cast<size_t>(i)];
                    if (follows(ci))
                        chunks[static_cast<size_t>(ci)]->m_nState = kStateNewUser;
                    ++i;
                    continue;
                }
                if (cur->nLeftFirst != -1 && cur->nLeftLast != -1)
                    j = cur->nLeftLast + 1;
                cur = nextRecord < records.size() ? &records[nextRecord++] : nullptr;
            }
            const int ci = curMap[static_cast<size_t>(i)];
            const int old = oldState[static_cast<size_t>(ci)];
            if (j >= 0 && j < proposedLines && (old == -1 || old == kStateNewUser))
                adopt(ci, m_proposedMap[static_cast<size_t>(j)]);
            ++j;
            ++i;
        }
    }

    // A state that would change what the control shows (a deleted chunk hidden or
    // shown) cannot be right for text that is there: it is the user's.
    for (size_t i = 0; i < chunks.size(); ++i) {
        CTemplateChunk& c = *chunks[i];
        if (c.m_nState == oldState[i])
            continue;
        const int shown = LengthOf(c) + LeadLength(static_cast<int>(i)) + TrailLength(static_cast<int>(i));
        if (shown != m_len[i])
            c.m_nState = kStateNewUser;
        if (c.m_nState != oldState[i] && m_len[i] > 0)
            r.recolour.push_back(PosRange{c.m_nStart, c.m_nStart + m_len[i]});
    }
    // Typing: text put in at one place, without a line break, right after the last.
    const bool inserted = newLen > oldLen && prefix + suffix >= oldLen;
    const bool typing = inserted && !now.mid(prefix, newLen - oldLen).contains(QChar('\n')) &&
                        (m_nTypingEnd < 0 || m_nTypingEnd == prefix);
    m_nTypingEnd = inserted ? prefix + (newLen - oldLen) : -1;
    RecordEdit(a, freshCount, std::move(removedChunks), oldState, typing);
    ++m_nGeneration;
    r.relabel = Relabel();
    return r;
}

// The step spans the re-split chunks and every kept chunk whose state changed. `before` holds
// copies with their old states around the removed chunks. oldState must be indexed by the new
// chunk positions.
void CMergedText::RecordEdit(int a, int freshCount, ChunkList removed, const std::vector<int>& oldState,
                             bool bTyping) {
    const ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    // The step covers the re-split chunks and every chunk whose state changed.
    int r0 = a, r1 = a + freshCount;
    for (size_t i = 0; i < chunks.size(); ++i) {
        if (oldState[i] == -1 || chunks[i]->m_nState == oldState[i])
            continue;
        r0 = std::min(r0, static_cast<int>(i));
        r1 = std::max(r1, static_cast<int>(i) + 1);
    }
    const auto withOldStates = [&](int from, int to) {
        ChunkList out = CopyChunks(chunks, from, to);
        for (int i = from; i < to; ++i)
            out[static_cast<size_t>(i - from)]->m_nState = oldState[static_cast<size_t>(i)];
        return out;
    };
    ChunkList before = withOldStates(r0, a);
    for (auto& c : removed)
        before.push_back(std::move(c));
    ChunkList tail = withOldStates(a + freshCount, r1);
    for (auto& c : tail)
        before.push_back(std::move(c));
    m_history.Record(r0, std::move(before), CopyChunks(chunks, r0, r1), bTyping);
}

// Brings the shown text, lengths, labels and keys in line with a chunk list change already made.
// `oldLen` holds the lengths from before it. New chunks get empty labels until Relabel. When
// labels are involved, the whole-text difference is returned, since labels elsewhere may have
// moved too.
TextChange CMergedText::Resync(const ChunkListChange& change, const std::vector<int>& oldLen) {
    ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    const bool labelled = NeedsLabels();
    const QString before = labelled ? m_text : QString();
    if (!m_labels.empty()) {
        m_labels.erase(m_labels.begin() + change.first, m_labels.begin() + change.first + change.removed);
        m_labels.insert(m_labels.begin() + change.first, static_cast<size_t>(change.inserted), ChunkLabels{});
    }
    SpliceKeys(change.first, change.first + change.removed, change.inserted);
    int pos = 0;
    for (int i = 0; i < change.first; ++i)
        pos += oldLen[static_cast<size_t>(i)];
    int removedLen = 0;
    for (int i = change.first; i < change.first + change.removed; ++i)
        removedLen += oldLen[static_cast<size_t>(i)];
    TextChange t;
    t.pos = pos;
    t.removed = removedLen;
    std::vector<int> lens;
    for (int i = change.first; i < change.first + change.inserted; ++i) {
        const QString shown = ShownWithBreak(*chunks[static_cast<size_t>(i)]);
        t.text += shown;
        lens.push_back(static_cast<int>(shown.size()));
    }
    m_len.erase(m_len.begin() + change.first, m_len.begin() + change.first + change.removed);
    m_len.insert(m_len.begin() + change.first, lens.begin(), lens.end());
    m_text.replace(pos, removedLen, t.text);
    RecomputePositions();
    m_pItem->SetModified(true);
    m_nTypingEnd = -1;
    ++m_nGeneration;
    if (labelled || NeedsLabels()) {
        (void)Relabel();
        return ChangeBetween(before, m_text);
    }
    return t;
}

std::optional<TextChange> CMergedText::Undo() { return Step(true); }
std::optional<TextChange> CMergedText::Redo() { return Step(false); }

std::optional<TextChange> CMergedText::Step(bool bUndo) {
    if (!m_pItem)
        return std::nullopt;
    // Copied before the history changes the chunks, because Resync needs the old lengths to find
    // the old span.
    const std::vector<int> oldLen = m_len;
    ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    const std::optional<ChunkListChange> change = bUndo ? m_history.Undo(chunks) : m_history.Redo(chunks);
    if (!change)
        return std::nullopt;
    return Resync(*change, oldLen);
}

// Replaces chunks first through last, inclusive, records the step with copies of both sides, and
// returns the text change for the control.
TextChange CMergedText::Replace(int first, int last, ChunkList replacement) {
    ChunkList& chunks = m_pItem->m_pUpgradedFile->m_chunks;
    ChunkList before = CopyChunks(chunks, first, last + 1);
    ChunkList after = CopyChunks(replacement, 0, static_cast<int>(replacement.size()));
    const std::vector<int> oldLen = m_len;
    const ChunkListChange change{first, last - first + 1, static_cast<int>(replacement.size())};
    chunks.erase(chunks.begin() + first, chunks.begin() + last + 1);
    chunks.insert(chunks.begin() + first, std::make_move_iterator(replacement.begin()),
                  std::make_move_iterator(replacement.end()));
    m_history.Record(first, std::move(before), std::move(after), false);
    return Resync(change, oldLen);
}

}  // namespace kor::upgrader::views

// The source view's text and chunk spans.
#include "upgrader/ui/sourcetext.h"

#include <algorithm>

#include "upgrader/merge/chunkhunks.h"

namespace kor::upgrader::views {

QString CSourceText::Fill(const CTemplateFile* pFile, int nMode, const TextCodec& codec,
                          const std::vector<ConflictSide>* sides) {
    // Earlier spans, labels and sides are cleared first, so a null file leaves an empty text with
    // no chunks.
    m_pFile = pFile;
    m_nMode = nMode;
    m_start.clear();
    m_len.clear();
    m_labels.clear();
    m_sides.clear();
    QString text;
    if (!pFile)
        return text;
    const ChunkList& chunks = pFile->m_chunks;
    std::vector<QString> own;
    own.reserve(chunks.size());
    for (const auto& c : chunks) {
        // A deleted chunk shows no text but still keeps its line end, so one that ended a line
        // shows as an empty line.
        QString shown = c->m_nState == kStateDeleted ? QString() : NormalizeControlBreaks(codec.Decode(c->m_strText));
        if (c->m_bEndOfLine)
            shown += QChar('\n');
        own.push_back(std::move(shown));
    }
    // Only mode 3 adds conflict labels around chunks.
    if (nMode == 3) {
        std::vector<LabelInput> in;
        in.reserve(chunks.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            // Sides passed in replace kUnknown only for chunks in the conflict state; other chunks
            // stay kNone whatever sides holds.
            ConflictSide side = chunks[i]->m_nState == kStateConflict ? ConflictSide::kUnknown : ConflictSide::kNone;
            if (sides && i < sides->size() && side != ConflictSide::kNone && (*sides)[i] != ConflictSide::kNone)
                side = (*sides)[i];
            in.push_back({side, !own[i].isEmpty(), own[i].endsWith(QChar('\n'))});
        }
        m_labels = LabelConflicts(in);
        if (sides)
            m_sides = *sides;
    }
    for (size_t i = 0; i < chunks.size(); ++i) {
        // Each span covers the chunk's lead label, its text and its trail label; e.g. a lead of
        // 10, text of 5 and no trail gives a length of 15.
        m_start.push_back(static_cast<int>(text.size()));
        if (i < m_labels.size())
            text += m_labels[i].lead + own[i] + m_labels[i].trail;
        else
            text += own[i];
        m_len.push_back(static_cast<int>(text.size()) - m_start.back());
    }
    return text;
}

bool CSourceText::IsUsersConflictText(int index) const {
    return index >= 0 && index < static_cast<int>(m_sides.size()) &&
           m_sides[static_cast<size_t>(index)] == ConflictSide::kUser;
}

int CSourceText::LeadLength(int index) const {
    return index >= 0 && index < static_cast<int>(m_labels.size())
               ? static_cast<int>(m_labels[static_cast<size_t>(index)].lead.size())
               : 0;
}

int CSourceText::TrailLength(int index) const {
    return index >= 0 && index < static_cast<int>(m_labels.size())
               ? static_cast<int>(m_labels[static_cast<size_t>(index)].trail.size())
               : 0;
}

int CSourceText::ChunkAt(int pos) const {
    auto it = std::upper_bound(m_start.begin(), m_start.end(), pos);
    int i = static_cast<int>(it - m_start.begin()) - 1;
    // Empty chunks share their start with the next chunk, so the last chunk starting at or before
    // pos may be empty; stepping back to a non-empty one and checking its end gives -1 when pos
    // lies past it.
    while (i >= 0 && m_len[static_cast<size_t>(i)] == 0)
        --i;
    if (i < 0 || pos >= m_start[static_cast<size_t>(i)] + m_len[static_cast<size_t>(i)])
        return -1;
    return i;
}

int CSourceText::ChunkAtOrAfter(int pos) const {
    if (const int at = ChunkAt(pos); at >= 0)
        return at;
    // When pos is in no span, the first non-empty chunk starting at or after pos is taken, or -1
    // past the end.
    auto it = std::lower_bound(m_start.begin(), m_start.end(), pos);
    int i = static_cast<int>(it - m_start.begin());
    while (i < Count() && m_len[static_cast<size_t>(i)] == 0)
        ++i;
    return i < Count() ? i : -1;
}

int CSourceText::SpanStart(int index) const {
    return index >= 0 && index < Count() ? m_start[static_cast<size_t>(index)] : 0;
}

int CSourceText::ShownLength(int index) const {
    return index >= 0 && index < Count() ? m_len[static_cast<size_t>(index)] : 0;
}

int CSourceText::StateOf(int index) const {
    const CTemplateChunk* c = m_pFile ? m_pFile->At(index) : nullptr;
    if (!c)
        return kStateStandard;
    static constexpr int kRoles[3] = {kRoleOld, kRoleUser, kRoleNew};
    // Mode 3 shows the merged states as stored; modes 0 to 2 map through SourceChunkState with the
    // old, user or new role, and a mode outside 0 to 2 is clamped to the nearer end.
    return m_nMode == 3 ? c->m_nState : SourceChunkState(kRoles[std::clamp(m_nMode, 0, 2)], c->m_nState);
}

}  // namespace kor::upgrader::views

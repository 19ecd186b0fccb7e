// The source view's text and chunk spans.
#include "upgrader/ui/sourcetext.h"

#include <algorithm>

#include "upgrader/merge/chunkhunks.h"

namespace kor::upgrader::views {

QString CSourceText::Fill(const CTemplateFile* pFile, int nMode, const TextCodec& codec) {
    m_pFile = pFile;
    m_nMode = nMode;
    m_start.clear();
    m_len.clear();
    QString text;
    if (!pFile)
        return text;
    for (const auto& c : pFile->m_chunks) {
        const QString shown = c->m_nState == kStateDeleted ? QString() : NormalizeControlBreaks(codec.Decode(c->m_strText));
        m_start.push_back(static_cast<int>(text.size()));
        text += shown;
        if (c->m_bEndOfLine)
            text += QChar('\n');
        m_len.push_back(static_cast<int>(text.size()) - m_start.back());
    }
    return text;
}

int CSourceText::ChunkAt(int pos) const {
    auto it = std::upper_bound(m_start.begin(), m_start.end(), pos);
    int i = static_cast<int>(it - m_start.begin()) - 1;
    while (i >= 0 && m_len[static_cast<size_t>(i)] == 0)
        --i;
    if (i < 0 || pos >= m_start[static_cast<size_t>(i)] + m_len[static_cast<size_t>(i)])
        return -1;
    return i;
}

int CSourceText::ChunkAtOrAfter(int pos) const {
    if (const int at = ChunkAt(pos); at >= 0)
        return at;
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
    return m_nMode == 3 ? c->m_nState : SourceChunkState(kRoles[std::clamp(m_nMode, 0, 2)], c->m_nState);
}

}  // namespace kor::upgrader::views

// Chunk state formats and the chunk highlighter.
#include "upgrader/ui/chunkhighlighter.h"

#include <QApplication>
#include <QPalette>
#include <QTextBlock>
#include <algorithm>
#include <tuple>
#include <type_traits>

namespace kor::upgrader::views {

namespace {

// Maps a chunk state to its slot in the document's colour table, in the colour bar's order; -1
// means the state has no slot, and FormatOfState then uses the palette's text colour.
int ColourIndexOf(int nState) {
    switch (nState) {
    case kStateStandard:
    case 8: return 0;
    case kStateUserModified: return 1;
    case kStateNewTheme: return 2;
    case kStateDeleted: return 3;
    case kStateNewUser: return 4;
    case kStateConflict: return 5;
    default: return -1;
    }
}

// The mark that tells a state apart without its colour.
void AddStateCue(QTextCharFormat& f, const CKorSiteUpgraderDoc& doc, int nState) {
    // Deleted text gets no cue here because FormatOfState already strikes it out, and common text
    // gets none.
    switch (nState) {
    case kStateUserModified: f.setFontWeight(QFont::Bold); break;
    case kStateNewTheme: f.setUnderlineStyle(QTextCharFormat::DotLine); break;
    case kStateNewUser: f.setFontItalic(true); break;
    case kStateConflict:
        f.setBackground(QColor(255, 236, 200));
        f.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        f.setUnderlineColor(ConflictColour(doc));
        break;
    default: break;
    }
}


}  // namespace

QColor ToQColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

// The table size is known at compile time, so the branch not taken is discarded and m_colors[5] is
// only compiled when the table has a sixth entry.
QColor ConflictColour(const CKorSiteUpgraderDoc& doc) {
    // The table gains a Conflict colour; until then, a purple that reads on white.
    constexpr size_t n = std::tuple_size_v<std::decay_t<decltype(doc.m_colors)>>;
    if constexpr (n > 5)
        return ToQColor(doc.m_colors[5]);
    return QColor(128, 0, 128);
}

QString StateName(int nState) {
    switch (nState) {
    case kStateUserModified: return QStringLiteral("User Modified");
    case kStateNewTheme: return QStringLiteral("New Theme");
    case kStateDeleted: return QStringLiteral("Deleted");
    case kStateNewUser: return QStringLiteral("New User");
    case kStateConflict: return QStringLiteral("Conflict");
    default: return QString();
    }
}

QTextCharFormat LabelFormat(const CKorSiteUpgraderDoc& doc) {
    QTextCharFormat f;
    f.setForeground(ConflictColour(doc));
    f.setBackground(QColor(232, 232, 232));
    f.setFontWeight(QFont::Bold);
    return f;
}

QTextCharFormat FormatOfState(const CKorSiteUpgraderDoc& doc, int nState, const QColor& fallback) {
    QTextCharFormat f;
    const int idx = ColourIndexOf(nState);
    f.setForeground(idx < 0 ? fallback : ToQColor(doc.m_colors[static_cast<size_t>(idx)]));
    f.setFontStrikeOut(nState == kStateDeleted);
    if (nState == kStateConflict && idx < 0)
        f.setForeground(ConflictColour(doc));
    AddStateCue(f, doc, nState);
    return f;
}

CChunkHighlighter::CChunkHighlighter(QTextDocument* doc, const CChunkSpans& spans, const CKorSiteUpgraderDoc* pDoc)
    : QSyntaxHighlighter(doc), m_spans(spans), m_pDoc(pDoc) {}

// Walks the block chunk by chunk: each pass formats from pos to the end of the chunk holding pos,
// clipped to the block, then overlays any label lines inside that piece. Example: a block at 100
// with 40 characters and a chunk spanning 90 to 120 gives the piece 100 to 120, offsets 0 to 20,
// and the next pass starts at 120.
void CChunkHighlighter::highlightBlock(const QString& text) {
    if (!m_bEnabled || !m_pDoc)
        return;
    // Read for each block, so the fallback follows palette changes.
    const QColor fallback = QApplication::palette().color(QPalette::Text);
    const int blockStart = currentBlock().position();
    const int blockEnd = blockStart + static_cast<int>(text.size());
    int pos = blockStart;
    while (pos < blockEnd) {
        const int i = m_spans.ChunkAt(pos);
        if (i < 0)
            break;
        const int end = std::min(m_spans.SpanStart(i) + m_spans.ShownLength(i), blockEnd);
        // A chunk that does not reach past pos would make the loop repeat forever; the rest of the
        // block keeps its default format.
        if (end <= pos)
            break;
        QTextCharFormat f = FormatOfState(*m_pDoc, m_spans.StateOf(i), fallback);
        // The user's side of a conflict is marked as the user's text is elsewhere.
        if (m_spans.IsUsersConflictText(i))
            f.setFontWeight(QFont::Bold);
        setFormat(pos - blockStart, end - pos, f);
        // The labels around a conflict's sides read as labels, not as the file's text.
        const int start = m_spans.SpanStart(i);
        const int spanEnd = start + m_spans.ShownLength(i);
        const QTextCharFormat label = LabelFormat(*m_pDoc);
        // Clips a label range to the current piece, so a label that starts before the block or
        // runs past it formats only the part that lies inside it.
        const auto overlay = [&](int from, int to) {
            from = std::max(from, pos);
            to = std::min(to, end);
            if (from < to)
                setFormat(from - blockStart, to - from, label);
        };
        overlay(start, start + m_spans.LeadLength(i));
        overlay(spanEnd - m_spans.TrailLength(i), spanEnd);
        pos = end;
    }
}

// Rehighlights every block from the one holding first up to last; the bound of at least first+1
// makes an empty range, where first equals last, still recolour the block holding first.
void CChunkHighlighter::Recolour(int first, int last) {
    QTextDocument* doc = document();
    for (QTextBlock b = doc->findBlock(first); b.isValid() && b.position() < std::max(last, first + 1); b = b.next())
        rehighlightBlock(b);
}

}  // namespace kor::upgrader::views

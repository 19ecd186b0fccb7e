// How a chunk state looks in the review views (its colour and the cue that tells it
// apart without colour), and the highlighter that colours a text by its chunks.
#pragma once

#include <QColor>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/ui/mergedtext.h"

namespace kor::upgrader::views {

// The colour and strikeout of a chunk state, from the document's colour table,
// with the mark that tells the state apart without its colour: bold for the user's
// text, a dotted underline for the new theme's, strikeout for deleted text, italics
// for text typed in the review, a tinted background and a wavy underline for
// conflicts (whose user's side the highlighter shows in bold as well).
QTextCharFormat FormatOfState(const CKorSiteUpgraderDoc& doc, int nState, const QColor& fallback);
QColor ToQColor(const Rgb& c);
// The look of the label lines around a conflict's sides: bold on grey.
QTextCharFormat LabelFormat(const CKorSiteUpgraderDoc& doc);
// The colour of the Conflict state (from the document's table when it has one).
QColor ConflictColour(const CKorSiteUpgraderDoc& doc);
// The name of a chunk state as the colour bar shows it ("" for common text).
QString StateName(int nState);

// Colours a text from its chunk spans; colours live in the layout, so they never
// reach the text and a recolour touches only its lines.
class CChunkHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    CChunkHighlighter(QTextDocument* doc, const CChunkSpans& spans, const CKorSiteUpgraderDoc* pDoc);
    void SetEnabled(bool b) { m_bEnabled = b; }
    // Recolours the lines that [first, last) touches.
    void Recolour(int first, int last);

protected:
    void highlightBlock(const QString& text) override;

private:
    const CChunkSpans& m_spans;
    const CKorSiteUpgraderDoc* m_pDoc;
    bool m_bEnabled = true;
};

}  // namespace kor::upgrader::views

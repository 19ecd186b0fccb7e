// The merged view's text control.
#include "upgrader/ui/mergededitctrl.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>

#include "upgrader/ui/chunkhighlighter.h"

namespace kor::upgrader::views {

namespace {

QString FromStd(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

int BlockTopOf(const QTextEdit* edit, const QTextBlock& b) {
    return static_cast<int>(edit->document()->documentLayout()->blockBoundingRect(b).top());
}

CMergedEditCtrl::CMergedEditCtrl(CKorSiteUpgraderDoc* pDoc, QWidget* parent)
    : CPrintRichEditCtrl(parent), m_pDoc(pDoc) {
    setObjectName(QStringLiteral("101"));
    // The model keeps the undo history: it brings the chunk states back with the text.
    document()->setUndoRedoEnabled(false);
    // Every change the program did not make is an edit: typing, Delete, Backspace,
    // Enter, Tab, pasting and dropping alike. Connected before the highlighter
    // exists, so that the model has taken the change when the highlighter colours
    // the changed lines in the same notification (one layout pass, not two).
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int pos, int removed, int added) { OnContentsChange(pos, removed, added); });
    m_highlighter = new CChunkHighlighter(document(), m_model, pDoc);
}

void CMergedEditCtrl::Fill(CTemplateUpgrade* pItem, bool bShowDeleted) {
    const int first = FirstVisibleLine();
    // The same file shown again keeps its caret as well as its first line.
    const int caret = pItem != nullptr && pItem == m_model.Item() ? textCursor().position() : 0;
    m_bFilling = true;
    // Again each time: a new comparison replaces the item's files.
    m_model.SetItem(pItem);
    // One document change for the whole text; the highlighter then colours each
    // line once.
    setPlainText(m_model.Fill(bShowDeleted));
    m_bFilling = false;
    m_strFailure.clear();
    QTextCursor c(document());
    c.setPosition(std::clamp(caret, 0, static_cast<int>(document()->characterCount()) - 1));
    setTextCursor(c);
    ScrollToLine(first);
}

void CMergedEditCtrl::RefreshColours() { m_highlighter->rehighlight(); }

void CMergedEditCtrl::OnContentsChange(int pos, int removed, int added) {
    if (m_bFilling || IsPrinting() || !m_model.Item())
        return;
    // The change as the document reports it, when it accounts for the new length;
    // otherwise (the document reports more than it changed at its very end, for
    // example) the whole text.
    const int shown = static_cast<int>(m_model.Text().size());
    const int now = document()->characterCount() - 1;
    CMergedText::EditResult r;
    if (pos >= 0 && removed >= 0 && added >= 0 && pos + removed <= shown && shown - removed + added == now) {
        QTextCursor c(document());
        c.setPosition(pos);
        c.setPosition(pos + added, QTextCursor::KeepAnchor);
        r = m_model.ApplyChange(pos, removed, c.selectedText());
    } else {
        r = m_model.ApplyEdit(document()->toRawText());
    }
    if (!r.changed)
        return;
    if (r.relabel) {
        // The conflict labels moved. The document cannot change while it reports a
        // change: they are put in place once the event that made it is done.
        m_pendingLabels = r.relabel;
        QTimer::singleShot(0, this, [this] { ApplyPendingLabels(); });
    }
    if (!r.compare)
        m_strFailure = QStringLiteral("Comparison failed: ") + FromStd(r.compare.error().message);
    else
        m_strFailure.clear();
    // The lines of the change itself the highlighter colours next, as it follows
    // the same notification (or a whole colouring is still to come); only chunks
    // elsewhere are coloured here, each a layout pass of its own.
    const QTextBlock from = document()->findBlock(pos);
    const QTextBlock to = document()->findBlock(pos + added + (removed > 0 ? 1 : 0));
    const int coveredFrom = from.isValid() ? from.position() : 0;
    const int coveredTo = to.isValid() ? to.position() + to.length() : document()->characterCount();
    for (const PosRange& range : r.recolour)
        if (range.first < coveredFrom || std::max(range.last, range.first + 1) > coveredTo)
            m_highlighter->Recolour(range.first, range.last);
    emit chunksChanged();
}

void CMergedEditCtrl::ApplyModelChange(const TextChange& change) {
    m_bFilling = true;
    QTextCursor cur(document());
    cur.setPosition(change.pos);
    cur.setPosition(change.pos + change.removed, QTextCursor::KeepAnchor);
    cur.insertText(change.text);
    m_bFilling = false;
    m_strFailure.clear();
    m_highlighter->Recolour(change.pos, change.pos + static_cast<int>(change.text.size()));
    QTextCursor caret(document());
    caret.setPosition(change.pos);
    setTextCursor(caret);
    emit chunksChanged();
}

void CMergedEditCtrl::ApplyPendingLabels() {
    if (!m_pendingLabels)
        return;
    const TextChange t = *m_pendingLabels;
    m_pendingLabels.reset();
    // The caret stays on the same text.
    const int caret = textCursor().position();
    m_bFilling = true;
    QTextCursor cur(document());
    cur.setPosition(t.pos);
    cur.setPosition(t.pos + t.removed, QTextCursor::KeepAnchor);
    cur.insertText(t.text);
    m_bFilling = false;
    const int delta = static_cast<int>(t.text.size()) - t.removed;
    QTextCursor back(document());
    back.setPosition(std::clamp(caret >= t.pos + t.removed ? caret + delta : std::min(caret, t.pos), 0,
                                document()->characterCount() - 1));
    setTextCursor(back);
    m_highlighter->rehighlight();
    emit chunksChanged();
}

bool CMergedEditCtrl::event(QEvent* e) {
    const bool done = CPrintRichEditCtrl::event(e);
    ApplyPendingLabels();
    return done;
}

bool CMergedEditCtrl::viewportEvent(QEvent* e) {
    const bool done = CPrintRichEditCtrl::viewportEvent(e);
    ApplyPendingLabels();
    return done;
}

bool CMergedEditCtrl::Undo() { return Step(true); }
bool CMergedEditCtrl::Redo() { return Step(false); }

bool CMergedEditCtrl::Step(bool bUndo) {
    if (isReadOnly())
        return false;
    const std::optional<TextChange> c = bUndo ? m_model.Undo() : m_model.Redo();
    if (!c)
        return false;
    ApplyModelChange(*c);
    emit stepped();
    return true;
}

void CMergedEditCtrl::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Undo)) {
        Undo();
        return;
    }
    if (e->matches(QKeySequence::Redo)) {
        Redo();
        return;
    }
    CPrintRichEditCtrl::keyPressEvent(e);
}

int CMergedEditCtrl::CaretChunk() const { return m_model.ChunkAtOrAfter(textCursor().position()); }

void CMergedEditCtrl::ShowChunk(int nIndex) {
    if (!m_model.Item() || nIndex < 0)
        return;
    QTextCursor caret(document());
    // On the chunk's own text, below a conflict label it may have.
    caret.setPosition(std::min(m_model.SpanStart(nIndex) + m_model.LeadLength(nIndex),
                               static_cast<int>(document()->characterCount()) - 1));
    setTextCursor(caret);
    ScrollToLine(std::max(0, caret.blockNumber() - kContextLines));
}

int FirstVisibleLineOf(const QTextEdit* edit) {
    // Half a line below the top: the first line that shows, whatever the margins.
    return edit->cursorForPosition(QPoint(0, edit->fontMetrics().height() / 2)).blockNumber();
}

void ScrollToLineOf(QTextEdit* edit, int nLine) {
    const QTextBlock b = edit->document()->findBlockByNumber(std::max(0, nLine));
    if (!b.isValid())
        return;
    edit->verticalScrollBar()->setValue(BlockTopOf(edit, b));
}

int CMergedEditCtrl::FirstVisibleLine() const { return FirstVisibleLineOf(this); }

void CMergedEditCtrl::ScrollToLine(int nLine) { ScrollToLineOf(this, nLine); }

void CMergedEditCtrl::contextMenuEvent(QContextMenuEvent* e) {
    if (m_onContextMenu)
        m_onContextMenu(e);
    else
        CPrintRichEditCtrl::contextMenuEvent(e);
}

}  // namespace kor::upgrader::views

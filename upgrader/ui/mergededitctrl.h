// The merged view's text control: shows the upgraded file in chunk colours and
// takes the user's edits, undo and redo back into chunks through its CMergedText.
#pragma once

#include <QTextEdit>
#include <functional>
#include <optional>

#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/ui/mergedtext.h"
#include "upgrader/ui/printricheditctrl.h"

class QTextBlock;

namespace kor::upgrader::views {

class CChunkHighlighter;

// The first line a text control shows, and scrolling so that a line is first.
int FirstVisibleLineOf(const QTextEdit* edit);
void ScrollToLineOf(QTextEdit* edit, int nLine);
// The top of a line of a text control, in the control's document coordinates.
int BlockTopOf(const QTextEdit* edit, const QTextBlock& b);
// Lines shown above a change the views go to.
inline constexpr int kContextLines = 3;

class CMergedEditCtrl : public CPrintRichEditCtrl {
    Q_OBJECT
public:
    CMergedEditCtrl(CKorSiteUpgraderDoc* pDoc, QWidget* parent);

    // Makes `pItem` the shown item and rebuilds the text from its chunks.
    void Fill(CTemplateUpgrade* pItem, bool bShowDeleted);
    CTemplateUpgrade* Item() const { return m_model.Item(); }
    const CMergedText& Model() const { return m_model; }
    CMergedText& Model() { return m_model; }
    bool IsFilling() const { return m_bFilling; }
    // The last comparison failure during edit processing ("" when none).
    const QString& LastFailure() const { return m_strFailure; }
    void RefreshColours();
    int FirstVisibleLine() const;
    void ScrollToLine(int nLine);
    // Puts a change the model made into the control (as no edit of the user's) and
    // the caret at its start.
    void ApplyModelChange(const TextChange& change);
    // The chunk the caret is in (or the next one that shows something), or -1.
    int CaretChunk() const;
    // Puts the caret on a chunk and scrolls it into view with a few lines above it.
    void ShowChunk(int nIndex);
    bool Undo();
    bool Redo();
    // Puts conflict labels that an edit moved into the text (done by itself once the
    // event that made the edit is handled; callers that edit directly call it).
    void ApplyPendingLabels();

    std::function<void(QContextMenuEvent*)> m_onContextMenu;

signals:
    // The chunks changed: an edit, an undo or redo, a choice.
    void chunksChanged();
    // An undo or redo step was taken.
    void stepped();

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;

private:
    // [pos, pos + removed) of the text became `added` characters (as the document reports it).
    void OnContentsChange(int pos, int removed, int added);
    bool Step(bool bUndo);

    CKorSiteUpgraderDoc* m_pDoc;
    CMergedText m_model;
    CChunkHighlighter* m_highlighter;
    bool m_bFilling = false;
    QString m_strFailure;
    std::optional<TextChange> m_pendingLabels;
};

}  // namespace kor::upgrader::views

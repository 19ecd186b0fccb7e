// The two review views: the read-only source view (one of the four versions of the
// current file) and the merged view, whose text control shows the upgraded file in
// chunk colours and takes the user's edits back into chunks.
#pragma once

#include <QPointer>
#include <QSyntaxHighlighter>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "upgrader/merge/chunkalignment.h"
#include "upgrader/document/chunkchoice.h"
#include "upgrader/merge/chunkhunks.h"
#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/ui/commands.h"
#include "upgrader/ui/mergedtext.h"
#include "upgrader/ui/printricheditctrl.h"
#include "upgrader/ui/sourcetext.h"

class QLineEdit;
class QTimer;

namespace kor::upgrader::views {

class COverviewStrip;

// The colour and strikeout of a chunk state, from the document's colour table,
// with the mark that tells the state apart without its colour: bold for the user's
// text, a dotted underline for the new theme's, strikeout for deleted text, italics
// for text typed in the review, a tinted background and a wavy underline for
// conflicts (whose user's side the highlighter shows in bold as well).
QTextCharFormat FormatOfState(const CKorSiteUpgraderDoc& doc, int nState, const QColor& fallback);
QColor ToQColor(const Rgb& c);
// The colour of the Conflict state (from the document's table when it has one).
QColor ConflictColour(const CKorSiteUpgraderDoc& doc);
// The name of a chunk state as the colour bar shows it ("" for common text).
QString StateName(int nState);
// The first line a text control shows, and scrolling so that a line is first.
int FirstVisibleLineOf(const QTextEdit* edit);
void ScrollToLineOf(QTextEdit* edit, int nLine);
// Tab stops every `nChars` characters of the control's font.
void SetTabWidth(QTextEdit* edit, int nChars);
// The tab width setting ("TabWidth", 4 when missing or out of 1..16).
int TabWidthSetting();

// The print title "%s - %s: %s - %s": now, the job's site, the file, the view.
QString PrintTitle(const CKorSiteUpgraderDoc& doc, const std::string& strFile, const QString& strView);

class CSimpleEditCtrl : public CPrintRichEditCtrl {
    Q_OBJECT
public:
    using CPrintRichEditCtrl::CPrintRichEditCtrl;
};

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

    std::function<void(QContextMenuEvent*)> m_onContextMenu;

signals:
    // The chunks changed: an edit, an undo or redo, a choice.
    void chunksChanged();

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // [pos, pos + removed) of the text became `added` characters (as the document reports it).
    void OnContentsChange(int pos, int removed, int added);
    bool Step(bool bUndo);

    CKorSiteUpgraderDoc* m_pDoc;
    CMergedText m_model;
    CChunkHighlighter* m_highlighter;
    bool m_bFilling = false;
    QString m_strFailure;
};

// Base of both views: a text control above a read-only caption field.
class CReviewViewBase : public QWidget, public CUpgraderView, public CCmdTarget, public CRelayTarget {
    Q_OBJECT
public:
    CReviewViewBase(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent);
    ~CReviewViewBase() override;
    QLineEdit* Caption() const { return m_caption; }
    virtual CPrintRichEditCtrl* TextControl() const = 0;
    virtual void SetReviewFont(const QFont& font) = 0;
    int FirstVisibleLine() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void LayoutChildren();
    // A widget kept at the right of the text control (none by default).
    virtual QWidget* SideStrip() const { return nullptr; }
    bool EditCommand(int nID);
    bool EditCommandState(int nID, CmdUI& ui);
    bool TabCommand(int nID);
    bool TabCommandState(int nID, CmdUI& ui);
    void ConnectScroll(int nRelay);
    void ApplyScroll(int nPosition);
    // Shows a short message in the main window's status bar.
    void Tell(const QString& text);

    CKorSiteUpgraderDoc& m_doc;
    CCommandRouter* m_pRouter;
    QLineEdit* m_caption;
    bool m_bApplyingRelay = false;
};

class CTemplateView;

class CSimpleTemplateView : public CReviewViewBase {
    Q_OBJECT
public:
    CSimpleTemplateView(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent = nullptr);
    ~CSimpleTemplateView() override;  // writes "SimpleViewShows"

    void OnUpdate(int nHint, CTemplateUpgrade* pItem) override;
    bool OnCmdMsg(int nID) override;
    bool OnUpdateCmdUI(int nID, CmdUI& ui) override;
    void OnScrollRelay(int nRelay, int nPosition) override;
    CPrintRichEditCtrl* TextControl() const override { return m_edit; }
    void SetReviewFont(const QFont& font) override;
    int Mode() const { return m_nMode; }
    static const char* VersionName(int nMode);  // "Original Theme" ... "Upgraded Site File"
    bool Print(QPrinter& printer);

    // The merged view beside this one: scrolling follows its chunks.
    void SetPartner(CTemplateView* pMerged) { m_pPartner = pMerged; }
    // Scrolls so that the chunks beside the merged view's first line are first here.
    void AlignToMerged();
    // The merged view's scroll position that shows, first, the chunks beside this
    // view's first line.
    int MergedScrollForSource();
    const CSourceText& Source() const { return m_source; }

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    bool EnsureAlignment();
    // The chunk map: merged chunk -> chunk here (`toSource`), or the reverse.
    int MapChunk(int nIndex, bool toSource);

    CSimpleEditCtrl* m_edit;
    CSourceText m_source;
    CChunkHighlighter* m_highlighter;
    int m_nMode = 0;
    std::string m_strLastName;
    CTemplateUpgrade* m_pShown = nullptr;
    QPointer<CTemplateView> m_pPartner;
    CChunkAlignment m_align;
    int m_nAlignGeneration = -1;  // the merged text the alignment was made for
    int m_nAlignMode = -1;
    const CTemplateFile* m_pAlignFile = nullptr;
};

class CTemplateView : public CReviewViewBase {
    Q_OBJECT
public:
    CTemplateView(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent = nullptr);
    ~CTemplateView() override;

    void OnUpdate(int nHint, CTemplateUpgrade* pItem) override;
    bool OnCmdMsg(int nID) override;
    bool OnUpdateCmdUI(int nID, CmdUI& ui) override;
    void OnScrollRelay(int nRelay, int nPosition) override;
    CPrintRichEditCtrl* TextControl() const override { return m_edit; }
    CMergedEditCtrl* MergedControl() const { return m_edit; }
    void SetReviewFont(const QFont& font) override;
    int FirstVisibleLine() const override { return m_edit->FirstVisibleLine(); }
    bool ShowsDeleted() const { return (m_nShowFlags & 1) != 0; }
    // The status line text now (" %s - Line %d, Column %d").
    QString StatusLine() const;
    bool Print(QPrinter& printer);

    void SetPartner(CSimpleTemplateView* pSource) { m_pPartner = pSource; }
    COverviewStrip* Overview() const { return m_strip; }
    // The changed runs of the shown file (kept until its chunks change).
    const CChunkHunks& Hunks() const;
    // For the status bar: the state under the caret ("" in common text; a conflict's
    // side too: "Conflict: your version", "Conflict: the theme's version"), the file's
    // counts ("1 conflict, 3 changes"), its encoding and line ends ("UTF-8, LF").
    QString CaretStateName() const;
    QString FileCountsText() const;
    QString EncodingText() const;
    // Goes to the next or previous change or conflict; false when there is none.
    bool GoToHunk(bool bNext, bool bConflicts);
    // Replaces the changed run under the caret with the chosen version(s), as one
    // undoable step; false when the caret is on no changed run or nothing came of it.
    bool Choose(ChunkChoice choice);

protected:
    QWidget* SideStrip() const override;

private:
    void ShowMenu(QContextMenuEvent* e);
    void RefreshOverview();
    int HunkAtCaret() const;

    CMergedEditCtrl* m_edit;
    COverviewStrip* m_strip;
    QTimer* m_timer;
    CTemplateUpgrade* m_pItem = nullptr;
    int m_nShowFlags = 1;
    QPointer<CSimpleTemplateView> m_pPartner;
    mutable CChunkHunks m_hunks;
    mutable int m_nHunksGeneration = -1;
    int m_nStripGeneration = -1;
};

}  // namespace kor::upgrader::views

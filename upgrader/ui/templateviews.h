// The two review views: the read-only source view (one of the four versions of the
// current file) and the merged view, whose text control shows the upgraded file in
// chunk colours and takes the user's edits back into chunks.
#pragma once

#include <QPointer>
#include <QSyntaxHighlighter>
#include <QWidget>
#include <array>
#include <string>

#include "upgrader/engine/korsiteupgraderdoc.h"
#include "upgrader/ui/commands.h"
#include "upgrader/ui/mergedtext.h"
#include "upgrader/ui/printricheditctrl.h"

class QLineEdit;
class QTimer;

namespace kor::upgrader::views {

// The colour and strikeout of a chunk state, from the document's colour table.
QTextCharFormat FormatOfState(const CKorSiteUpgraderDoc& doc, int nState, const QColor& fallback);
QColor ToQColor(const Rgb& c);
// The first line a text control shows, and scrolling so that a line is first.
int FirstVisibleLineOf(const QTextEdit* edit);
void ScrollToLineOf(QTextEdit* edit, int nLine);

// The print title "%s - %s: %s - %s": now, the job's site, the file, the view.
QString PrintTitle(const CKorSiteUpgraderDoc& doc, const std::string& strFile, const QString& strView);

class CSimpleEditCtrl : public CPrintRichEditCtrl {
    Q_OBJECT
public:
    using CPrintRichEditCtrl::CPrintRichEditCtrl;
};

// Colours the merged text from the chunk model; colours live in the layout, so
// they never reach the undo history and a recolour touches only its lines.
class CChunkHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    CChunkHighlighter(QTextDocument* doc, const CMergedText& model, const CKorSiteUpgraderDoc* pDoc);
    void SetEnabled(bool b) { m_bEnabled = b; }
    // Recolours the lines that [first, last) touches.
    void Recolour(int first, int last);

protected:
    void highlightBlock(const QString& text) override;

private:
    const CMergedText& m_model;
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
    bool IsFilling() const { return m_bFilling; }
    // The last comparison failure during edit processing ("" when none).
    const QString& LastFailure() const { return m_strFailure; }
    void RefreshColours();
    int FirstVisibleLine() const;
    void ScrollToLine(int nLine);

    std::function<void(QContextMenuEvent*)> m_onContextMenu;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void OnContentsChange();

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
    bool EditCommand(int nID);
    bool EditCommandState(int nID, CmdUI& ui);
    void ConnectScroll(int nRelay);
    void ApplyScroll(int nPosition);

    CKorSiteUpgraderDoc& m_doc;
    CCommandRouter* m_pRouter;
    QLineEdit* m_caption;
    bool m_bApplyingRelay = false;
};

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

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    CSimpleEditCtrl* m_edit;
    int m_nMode = 0;
    std::string m_strLastName;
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

private:
    void ShowMenu(QContextMenuEvent* e);

    CMergedEditCtrl* m_edit;
    QTimer* m_timer;
    CTemplateUpgrade* m_pItem = nullptr;
    int m_nShowFlags = 1;
};

}  // namespace kor::upgrader::views

// The merged view: the upgraded file in chunk colours, editable, with the overview
// strip, navigation through changes and conflicts and the version choices.
#pragma once

#include <QPointer>

#include "upgrader/document/chunkchoice.h"
#include "upgrader/merge/chunkhunks.h"
#include "upgrader/ui/mergededitctrl.h"
#include "upgrader/ui/reviewviewbase.h"

class QPrinter;
class QTimer;

namespace kor::upgrader::views {

class COverviewStrip;
class CSimpleTemplateView;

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

// The source view: one of the four versions of the current file, read-only, kept
// beside the merged view's chunks as either scrolls.
#pragma once

#include <QPointer>
#include <string>

#include "upgrader/merge/chunkalignment.h"
#include "upgrader/ui/reviewviewbase.h"
#include "upgrader/ui/sourcetext.h"

class QPrinter;

namespace kor::upgrader::views {

class CChunkHighlighter;
class CMergedEditCtrl;

class CSimpleEditCtrl : public CPrintRichEditCtrl {
    Q_OBJECT
public:
    using CPrintRichEditCtrl::CPrintRichEditCtrl;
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

    // The merged view beside this one: scrolling follows its chunks.
    // The merged view's control, which the source view lines its chunks up with.
    void SetPartner(CMergedEditCtrl* pMerged) { m_pPartner = pMerged; }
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
    QPointer<CMergedEditCtrl> m_pPartner;
    CChunkAlignment m_align;
    int m_nAlignGeneration = -1;  // the merged text the alignment was made for
    int m_nAlignMode = -1;
    const CTemplateFile* m_pAlignFile = nullptr;
};

}  // namespace kor::upgrader::views

// The review area: a tool bar and the colour bar above the source view (left) and
// the merged view (right), the review font and the saved column widths.
#pragma once

#include <QFont>
#include <QMainWindow>
#include <QPointer>
#include <map>

#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/ui/commands.h"

class QSplitter;
class QToolBar;

namespace kor::upgrader::views {

class CColorBar;
class CColorMenu;
class CFindBar;
class CSimpleTemplateView;
class CTemplateView;
class CReviewViewBase;

class CTemplateFrmWnd : public QMainWindow, public CCmdTarget, public CUpgraderView {
    Q_OBJECT
public:
    CTemplateFrmWnd(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent = nullptr);
    ~CTemplateFrmWnd() override;

    // Commands the main window gives the review area: "Fonts..." and the edit
    // commands (to the active view).
    bool OnCmdMsg(int nID) override;
    bool OnUpdateCmdUI(int nID, CmdUI& ui) override;
    void OnUpdate(int nHint, CTemplateUpgrade* pItem) override;

    // nMainWidth: the main window's width, for the default column widths.
    void RestoreLayout(int nMainWidth);
    void SaveLayout();

    void SetReviewFont(const QFont& font);
    // A font chosen with "Fonts...": becomes the review font unless it is the same;
    // true when it changed.
    bool ChooseFont(const QFont& font);
    const QFont& ReviewFont() const { return m_font; }
    // A colour chosen in the colour menu for the colour bar's current index.
    void OnColorCommand(int nID);
    void RefreshCommandStates();

    CSimpleTemplateView* SimpleView() const { return m_simple; }
    CTemplateView* MergedView() const { return m_merged; }
    CReviewViewBase* ActiveView() const;
    CColorBar* ColorBar() const { return m_colorBar; }
    QSplitter* Splitter() const { return m_splitter; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QToolBar* ColorBand() const { return m_colorBand; }
    CFindBar* FindBar() const { return m_find; }
    // True when both bars share one row (the window is wide enough for them).
    bool BarsShareARow() const { return !toolBarBreak(m_colorBand); }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void OnFonts();
    void PlaceBars();
    // The source view is never wider than half the review area.
    void KeepSourceAtMostHalf();

    CKorSiteUpgraderDoc& m_doc;
    CCommandRouter* m_pRouter;
    QFont m_font;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_colorBand = nullptr;
    CColorBar* m_colorBar = nullptr;
    QSplitter* m_splitter = nullptr;
    CSimpleTemplateView* m_simple = nullptr;
    CTemplateView* m_merged = nullptr;
    QPointer<CReviewViewBase> m_active;
    std::map<int, QAction*> m_actions;
    CFindBar* m_find = nullptr;
};

}  // namespace kor::upgrader::views

// The upgrader's main window: menu, tool bar, status bar, the site view above and
// the review area below, command routing, scroll relays and the saved layout.
#pragma once

#include <QMainWindow>
#include <QSplitter>
#include <map>
#include <memory>
#include <vector>

#include "platform/result.h"
#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/ui/commands.h"

class QLabel;
class QToolButton;

namespace kor::upgrader::views {

class CSiteView;
class CTemplateFrmWnd;

// The horizontal splitter between the site view and the review area.
class CMainSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    explicit CMainSplitterWnd(QWidget* parent) : QSplitter(Qt::Vertical, parent) {}
};

class CMainFrame : public QMainWindow, public CCommandRouter {
    Q_OBJECT
public:
    explicit CMainFrame(CKorSiteUpgraderDoc& doc, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // CCommandRouter
    void SendCommand(int nID) override;
    CmdUI CommandState(int nID) override;
    void ScrollRelay(int nRelay, int nPosition) override;
    int FirstLineQuery() override;
    void Register(CCmdTarget* pTarget) override;
    void RegisterUpgradeView(CCmdTarget* pTarget) override;
    void Unregister(CCmdTarget* pTarget) override;

    // Reads the stored layout and shows the window accordingly (maximised,
    // minimised or at its normal rectangle).
    void RestoreLayoutAndShow();
    // Writes placement, splitter heights and the review area's widths.
    void SaveLayout();
    // Asks every window for the state of every command and shows it.
    void UpdateCommandUI();

    CSiteView* SiteView() const { return m_siteView; }
    CKorSiteUpgraderDoc& Document() const { return m_doc; }
    CTemplateFrmWnd* TemplatePane() const { return m_templatePane; }
    CMainSplitterWnd* Splitter() const { return m_splitter; }
    QAction* Action(int nID) const;
    // The status bar's review texts: the state under the caret, the current file's
    // counts, the site's counts, the file's encoding and line ends.
    QString StateText() const;
    QString FileCountsText() const;
    QString SiteCountsText() const;
    QString EncodingText() const;
    // Shows the splash picture for 750 ms or until the first key or mouse press.
    void ShowSplash();

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    QAction* MakeAction(int nID, const QString& text, const QKeySequence& key = {}, bool bCheckable = false);
    void UpdateStatusTexts();

    CKorSiteUpgraderDoc& m_doc;
    CMainSplitterWnd* m_splitter = nullptr;
    CSiteView* m_siteView = nullptr;
    CTemplateFrmWnd* m_templatePane = nullptr;
    std::vector<CCmdTarget*> m_registered;
    CCmdTarget* m_pUpgradeView = nullptr;
    bool m_bRelay1 = false, m_bRelay2 = false;  // guards: a relay never echoes back
    bool m_bWasMaximised = true;
    bool m_bClosed = false;
    bool m_bLayoutSaved = false;
    std::map<int, QAction*> m_actions;
    QLabel* m_state = nullptr;
    QLabel* m_fileCounts = nullptr;
    QLabel* m_siteCounts = nullptr;
    QToolButton* m_encoding = nullptr;
    QLabel* m_caps = nullptr;
    QLabel* m_num = nullptr;
    QLabel* m_scroll = nullptr;
};

// The main window over a document, ready for RestoreLayoutAndShow(); it shows the
// document's current item at once.
std::unique_ptr<CMainFrame> CreateMainFrame(CKorSiteUpgraderDoc& doc);

// Saves pictures of the main window into `dir` (created when missing): the window
// as it is, each of the four versions in the source view, the "Chunks removed"
// toggle, "All Files", a merged file, a file with conflicts before and after "Use
// my version" (taken back afterwards), the window 800 pixels wide, and the
// preparation window. Returns the files written.
Result<std::vector<std::string>> SaveScreenshots(CMainFrame& frame, const std::string& dir);

}  // namespace kor::upgrader::views

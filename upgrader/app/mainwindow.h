// The upgrader's main window as far as it goes for now: the site's files with
// their statuses and the document's commands. The review panes come later.
#pragma once

#include <QMainWindow>

#include "upgrader/engine/korsiteupgraderdoc.h"

class QListWidget;
class QAction;

namespace kor::upgrader {

class CMainFrame : public QMainWindow, public CUpgraderView {
public:
    explicit CMainFrame(CKorSiteUpgraderDoc& doc);
    ~CMainFrame() override;

    void OnUpdate(int nHint, CTemplateUpgrade* pItem) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FillList();
    void UpdateCommands();

    CKorSiteUpgraderDoc& m_doc;
    QListWidget* m_list = nullptr;
    QAction* m_actUpgradeTemplate = nullptr;
    QAction* m_actUpgradeSite = nullptr;
    bool m_bClosed = false;
};

}  // namespace kor::upgrader

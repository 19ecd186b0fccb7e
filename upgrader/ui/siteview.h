// The site's file list: one row per upgrade item with its status image, name,
// description and condition; selecting a row makes its item current. Prints the
// site's upgrade status.
#pragma once

#include <QDialog>
#include <QWidget>

#include "upgrader/document/korsiteupgraderdoc.h"
#include "upgrader/ui/commands.h"

class QCheckBox;
class QPrinter;
class QTreeWidgetItem;

namespace kor::upgrader::views {

class COwnerDrawListCtrl;

// "Print Options" (dialog 153).
class CPrintOptionsDlg : public QDialog {
    Q_OBJECT
public:
    CPrintOptionsDlg(bool bDesc, bool bStatus, bool bInfo, QWidget* parent);
    QCheckBox* m_desc;
    QCheckBox* m_status;
    QCheckBox* m_info;
};

class CSiteView : public QWidget, public CUpgraderView, public CCmdTarget {
    Q_OBJECT
public:
    CSiteView(CKorSiteUpgraderDoc& doc, CCommandRouter* pRouter, QWidget* parent = nullptr);
    ~CSiteView() override;  // saves the persisted settings

    // Images, columns, stored widths and settings, then the rows.
    void OnInitialUpdate();
    void OnUpdate(int nHint, CTemplateUpgrade* pItem) override;
    bool OnCmdMsg(int nID) override;
    bool OnUpdateCmdUI(int nID, CmdUI& ui) override;

    void FillList();
    // Shows an item's row afresh when its badge, condition or counts changed.
    void RefreshRow(CTemplateUpgrade* pItem);
    // A click on a column header.
    void SortBy(int nColumn);
    // Prints the status of every listed file; returns the pages printed (0: none).
    int PrintStatus(QPrinter& printer);
    // "&Site status...": the options dialog, then the current printer (or a PDF file).
    void OnSiteStatus();

    COwnerDrawListCtrl* List() const { return m_list; }
    bool ShowAll() const { return m_bShowAll; }
    int SortColumn() const { return m_nSortCol; }
    bool SortDescending() const { return m_bSortDesc; }
    // The row of an item, or -1.
    int RowOf(const CTemplateUpgrade* pItem) const;
    // The badge of a status (0..3), or of a file awaiting approval that has
    // conflicts; its legend text.
    static QIcon StatusImage(int nStatus, bool bConflict = false);
    static QString StatusLegend(int nStatus, bool bConflict = false);

    bool m_bPrintDesc = true, m_bPrintStatus = true, m_bPrintInfo = true;

private:
    void Sort();
    void SetRowTexts(QTreeWidgetItem* row, const CTemplateUpgrade& item);
    CTemplateUpgrade* ItemOfRow(const QTreeWidgetItem* row) const;

    CKorSiteUpgraderDoc& m_doc;
    CCommandRouter* m_pRouter;
    COwnerDrawListCtrl* m_list;
    int m_nSortCol = 0;
    bool m_bSortDesc = false;
    bool m_bShowAll = false;
    bool m_bFilling = false;
    bool m_bInitialised = false;
};

}  // namespace kor::upgrader::views

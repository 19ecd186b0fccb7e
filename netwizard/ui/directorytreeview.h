// CDirectoryTreeView: draws a CDirectoryTreeControl (folder pictures, the chain down
// to the start directory, the selection) and tells it when the user expands,
// collapses or selects a folder. The tree decides what the folders hold.
#pragma once

#include <QTreeWidget>

#include <functional>

#include "netwizard/frame/directorytreecontrol.h"

namespace kor::netwizard::views {

class CDirectoryTreeView : public QTreeWidget, public TreeObserver {
    Q_OBJECT
public:
    CDirectoryTreeView(CDirectoryTreeControl& tree, QWidget* parent = nullptr);
    ~CDirectoryTreeView() override;

    CDirectoryTreeControl& Tree() { return m_tree; }
    // The folder shown by a row, and the row of a folder (null when not shown).
    CDirectoryTreeControl::Item* ItemOf(QTreeWidgetItem* row) const;
    QTreeWidgetItem* RowOf(const CDirectoryTreeControl::Item* item) const;

    // Called after the user changed the selection.
    std::function<void()> onSelectionChanged;

    // TreeObserver: redrawn at the next turn of the event loop (the tree may change
    // while Qt is still telling about an expansion).
    void TreeChanged() override;
    // Redraws now.
    void Rebuild();

private:
    void AddRows(QTreeWidgetItem* row, const CDirectoryTreeControl::Item& item);

    CDirectoryTreeControl& m_tree;
    bool m_bRebuildPending = false;
    bool m_bRebuilding = false;
};

}  // namespace kor::netwizard::views

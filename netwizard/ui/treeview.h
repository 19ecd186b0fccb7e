// CTreeView: a page's tree control (PageTree) drawn as a Qt tree. It redraws whenever
// the tree changes and tells the tree when the user opens, closes or selects a folder.
#pragma once

#include <QTreeWidget>

#include <map>

#include "netwizard/frame/pagetree.h"

namespace kor::netwizard::views {

class CTreeView : public QTreeWidget {
    Q_OBJECT
public:
    CTreeView(PageTree& tree, QWidget* parent = nullptr);
    ~CTreeView() override;

    // Redraws when the tree changed since the last redraw.
    void Refresh();
    // The widget item that shows a tree item (null when it is not shown).
    QTreeWidgetItem* ItemOf(const TreeItem* item) const;

private:
    void Rebuild();
    void Add(QTreeWidgetItem* parent, const TreeItem& item);
    TreeItem* ModelOf(QTreeWidgetItem* item) const;

    PageTree& m_tree;
    unsigned m_shownRevision = ~0u;
    bool m_bRebuilding = false;
    std::map<QTreeWidgetItem*, TreeItem*> m_items;
};

}  // namespace kor::netwizard::views

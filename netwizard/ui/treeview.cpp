// A page's tree control in Qt.
#include "netwizard/ui/treeview.h"

#include <QApplication>
#include <QStyle>

#include "netwizard/ui/qtext.h"

namespace kor::netwizard::views {

// The view holds m_tree by reference and installs its onChanged hook, so the tree must outlive the
// view; the destructor clears the hook so the tree no longer calls into a destroyed view.
CTreeView::CTreeView(PageTree& tree, QWidget* parent) : QTreeWidget(parent), m_tree(tree) {
    setHeaderHidden(true);
    setMinimumWidth(180);
    setColumnCount(1);
    // Every change the tree reports goes to Refresh, which only rebuilds when the tree's revision
    // differs from the one last drawn.
    m_tree.onChanged = [this] { Refresh(); };
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Rebuild's own clear and setExpanded calls fire these signals; the flag keeps them from
        // being sent back to the tree as if the user had acted.
        if (m_bRebuilding) return;
        if (TreeItem* model = ModelOf(item)) m_tree.Expand(*model);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (m_bRebuilding) return;
        if (TreeItem* model = ModelOf(item)) m_tree.Collapse(*model);
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (m_bRebuilding) return;
        // ModelOf gives null for a widget item not in the map, including a null current item, so
        // Select can receive null.
        m_tree.Select(ModelOf(current));
    });
    Refresh();
}

CTreeView::~CTreeView() { m_tree.onChanged = nullptr; }

TreeItem* CTreeView::ModelOf(QTreeWidgetItem* item) const {
    const auto it = m_items.find(item);
    return it == m_items.end() ? nullptr : it->second;
}

// The map is keyed by widget item, so finding a tree item is a linear scan over every shown item.
QTreeWidgetItem* CTreeView::ItemOf(const TreeItem* item) const {
    for (const auto& [widgetItem, model] : m_items)
        if (model == item) return widgetItem;
    return nullptr;
}

void CTreeView::Refresh() {
    // m_shownRevision starts at ~0u, so the constructor's call rebuilds unless the tree's revision
    // is that same value.
    if (m_bRebuilding || m_tree.Revision() == m_shownRevision) return;
    Rebuild();
}

void CTreeView::Rebuild() {
    m_bRebuilding = true;
    m_shownRevision = m_tree.Revision();
    // clear deletes every widget item, which leaves the map's keys dangling until the next line
    // empties it.
    clear();
    m_items.clear();
    for (const auto& item : m_tree.Items()) Add(nullptr, *item);
    setRootIsDecorated(m_tree.LinesAtRoot());
    setEnabled(m_tree.Enabled());
    // The selection is restored only after all items exist; setCurrentItem fires
    // currentItemChanged, which the flag ignores.
    if (QTreeWidgetItem* selected = ItemOf(m_tree.Selected())) {
        setCurrentItem(selected);
        scrollToItem(selected);
    }
    m_bRebuilding = false;
}

void CTreeView::Add(QTreeWidgetItem* parent, const TreeItem& item) {
    auto* widgetItem = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
    widgetItem->setText(0, Q(item.text));
    widgetItem->setIcon(0, QApplication::style()->standardIcon(item.expanded ? QStyle::SP_DirOpenIcon
                                                                                : QStyle::SP_DirIcon));
    // A non-const pointer is stored so that the signal handlers can pass the tree item to Expand,
    // Collapse and Select.
    m_items[widgetItem] = const_cast<TreeItem*>(&item);
    for (const auto& child : item.children) Add(widgetItem, *child);
    // Expansion is applied after the children are added, and both this state and the folder icon
    // come from item.expanded.
    widgetItem->setExpanded(item.expanded);
}

}  // namespace kor::netwizard::views

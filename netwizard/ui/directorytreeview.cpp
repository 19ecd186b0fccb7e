// The remote directory tree's window.
#include "netwizard/ui/directorytreeview.h"

#include <QStyle>
#include <QTimer>

#include "netwizard/ui/qtext.h"

namespace kor::netwizard::views {

namespace {
using Item = CDirectoryTreeControl::Item;
}

CDirectoryTreeView::CDirectoryTreeView(CDirectoryTreeControl& tree, QWidget* parent)
    : QTreeWidget(parent), m_tree(tree) {
    setHeaderHidden(true);
    setMinimumWidth(180);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Each of the three handlers returns at once while m_bRebuilding is set, because Rebuild's own
    // clear, setExpanded and setCurrentItem calls would otherwise reach the tree as if the user
    // had acted.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) {
        if (m_bRebuilding) return;
        if (Item* item = ItemOf(row)) m_tree.OnItemExpanding(*item);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* row) {
        if (m_bRebuilding) return;
        if (Item* item = ItemOf(row)) m_tree.OnItemCollapsed(*item);
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* row) {
        if (m_bRebuilding) return;
        m_tree.Select(ItemOf(row));
        if (onSelectionChanged) onSelectionChanged();
    });
    // The view registers as observer before the first Rebuild, and the destructor clears it again
    // so the tree no longer calls a view that is gone.
    m_tree.SetObserver(this);
    Rebuild();
}

CDirectoryTreeView::~CDirectoryTreeView() { m_tree.SetObserver(nullptr); }

Item* CDirectoryTreeView::ItemOf(QTreeWidgetItem* row) const {
    // Each row holds its Item's address in UserRole as a quintptr, and this turns it back into a
    // pointer; a null row gives null.
    return row ? reinterpret_cast<Item*>(row->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* CDirectoryTreeView::RowOf(const Item* item) const {
    if (!item) return nullptr;
    // Every row is walked in turn until one holds the same address; const_cast is needed because
    // the iterator takes a non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<CDirectoryTreeView*>(this)); *it; ++it)
        if (ItemOf(*it) == item) return *it;
    return nullptr;
}

void CDirectoryTreeView::TreeChanged() {
    // Changes are gathered: however many arrive before the event loop turns, only one Rebuild is
    // queued, and changes reported during a rebuild are ignored.
    if (m_bRebuildPending || m_bRebuilding) return;
    m_bRebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        m_bRebuildPending = false;
        Rebuild();
    });
}

void CDirectoryTreeView::AddRows(QTreeWidgetItem* row, const Item& item) {
    row->setText(0, Q(item.text));
    row->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    row->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(&item)));
    for (const auto& child : item.children) AddRows(new QTreeWidgetItem(row), *child);
}

void CDirectoryTreeView::Rebuild() {
    m_bRebuilding = true;
    // The rows are cleared and rebuilt from the root; expansion is applied only after all rows
    // exist, from each item's own expanded flag.
    clear();
    if (const Item* root = m_tree.Root()) {
        auto* top = new QTreeWidgetItem(this);
        AddRows(top, *root);
        for (QTreeWidgetItemIterator it(this); *it; ++it)
            if (const Item* item = ItemOf(*it); item && item->expanded) (*it)->setExpanded(true);
        // The tree's selection is restored as the current row and scrolled into view; a selected
        // item that has no row is left alone.
        if (QTreeWidgetItem* selected = RowOf(m_tree.Selected())) {
            setCurrentItem(selected);
            scrollToItem(selected);
        }
    }
    // Root decoration follows HasLinesAtRoot, even when there is no root to show.
    setRootIsDecorated(m_tree.HasLinesAtRoot());
    m_bRebuilding = false;
}

}  // namespace kor::netwizard::views

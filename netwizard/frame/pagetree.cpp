// The tree control's data.
#include "netwizard/frame/pagetree.h"

#include <algorithm>

namespace kor::netwizard {

// `parent` is not checked against this tree. The returned reference stays valid until the item is
// deleted.
TreeItem& PageTree::InsertItem(TreeItem* parent, std::string text, int image, int selectedImage, int data) {
    auto item = std::make_unique<TreeItem>();
    item->text = std::move(text);
    item->image = image;
    item->selectedImage = selectedImage;
    item->data = data;
    item->parent = parent;
    auto& siblings = parent ? parent->children : m_items;
    siblings.push_back(std::move(item));
    Changed();
    return *siblings.back();
}

// Walks up to the item's top ancestor and looks for it among the top-level items. Null, or an item
// from another tree, gives false.
bool PageTree::Contains(const TreeItem* item) const {
    for (; item; item = item->parent)
        if (!item->parent)
            return std::any_of(m_items.begin(), m_items.end(), [item](const auto& top) { return top.get() == item; });
    return false;
}

// Erasing destroys the item and everything below it, so `item` must not be used after this call.
void PageTree::DeleteItem(TreeItem& item) {
    // The selection goes when it is the item or lies below it.
    for (const TreeItem* at = m_selected; at; at = at->parent)
        if (at == &item) m_selected = nullptr;
    auto& siblings = item.parent ? item.parent->children : m_items;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&item](const auto& p) { return p.get() == &item; }),
                   siblings.end());
    Changed();
}

void PageTree::DeleteAllItems() {
    m_items.clear();
    m_selected = nullptr;
    Changed();
}

// Null clears the selection. An item outside this tree is ignored. Reselecting the current item
// reports nothing. Otherwise onChanged fires before onSelectionChanged.
void PageTree::Select(TreeItem* item) {
    if (item && !Contains(item)) return;
    if (m_selected == item) return;
    m_selected = item;
    Changed();
    if (onSelectionChanged) onSelectionChanged();
}

// Unlike Collapse, this asks the owner even when the item is already open.
void PageTree::Expand(TreeItem& item) {
    if (!Contains(&item)) return;
    OnItemExpanding(item);
    // The owner may have re-listed the item; it is still ours.
    item.expanded = true;
    Changed();
}

// Collapsing a closed item reports no change.
void PageTree::Collapse(TreeItem& item) {
    if (!item.expanded) return;
    item.expanded = false;
    Changed();
}

void PageTree::Enable(bool enable) {
    m_bEnabled = enable;
    Changed();
}

void PageTree::SetLinesAtRoot(bool on) {
    m_bLinesAtRoot = on;
    Changed();
}

// The counter wraps after its maximum, so a window should compare revisions for inequality only.
void PageTree::Changed() {
    ++m_revision;
    if (onChanged) onChanged();
}

}  // namespace kor::netwizard

// A page's tree control as plain data: items with their text, image and item data,
// the selection and which items are open. The page logic fills it and reacts to the
// user opening an item; the window only draws it and reports what the user did.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kor::netwizard {

struct TreeItem {
    std::string text;
    int image = 0;
    int selectedImage = 0;
    int data = 0;  // the item data the owner gives it
    bool expanded = false;
    TreeItem* parent = nullptr;  // null for the top-level items
    std::vector<std::unique_ptr<TreeItem>> children;
};

class PageTree {
public:
    virtual ~PageTree() = default;

    // The top-level items.
    const std::vector<std::unique_ptr<TreeItem>>& Items() const { return m_items; }
    // Adds an item as the last child of parent (a top-level item when parent is null).
    TreeItem& InsertItem(TreeItem* parent, std::string text, int image, int selectedImage, int data);
    void DeleteItem(TreeItem& item);
    void DeleteAllItems();

    TreeItem* Selected() const { return m_selected; }
    void Select(TreeItem* item);

    // The user (or the owner) opens or closes an item. Opening first asks the owner
    // (OnItemExpanding), which may fill the item's children.
    void Expand(TreeItem& item);
    void Collapse(TreeItem& item);

    bool Enabled() const { return m_bEnabled; }
    void Enable(bool enable);
    // Lines and buttons at the top level (drawn when the first item has children).
    bool LinesAtRoot() const { return m_bLinesAtRoot; }
    void SetLinesAtRoot(bool on);

    // Counts every change, so that a window can tell whether to redraw.
    unsigned Revision() const { return m_revision; }
    // Told after every change of items, selection or state.
    std::function<void()> onChanged;
    // Told after the selection changed.
    std::function<void()> onSelectionChanged;

protected:
    // An item is about to open (it is not expanded yet).
    virtual void OnItemExpanding(TreeItem&) {}
    void Changed();

private:
    bool Contains(const TreeItem* item) const;

    std::vector<std::unique_ptr<TreeItem>> m_items;
    TreeItem* m_selected = nullptr;
    bool m_bEnabled = true;
    bool m_bLinesAtRoot = false;
    unsigned m_revision = 0;
};

}  // namespace kor::netwizard

// The directory tree: building it from the start directory and listing folders.
#include "netwizard/pages/directorytreecontrol.h"

#include <algorithm>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/networkutils.h"

namespace kor::netwizard {

// The tree keeps whatever items it already holds; only input is disabled.
bool CDirectoryTreeControl::Fail() {
    Enable(false);
    return false;
}

// The status window lives only for this call. Done is declared after `status`, so it is destroyed
// first and clears m_pStatus on every return, before the window itself is freed.
bool CDirectoryTreeControl::Build() {
    ui::WaitCursor wait;
    std::unique_ptr<ui::ProgressWindow> status = ui::Current().OpenProgress("Status", true);
    status->SetText(kExploringText);
    m_pStatus = status.get();
    struct Done {
        ui::ProgressWindow*& window;
        ~Done() { window = nullptr; }
    } done{m_pStatus};

    // Cancel is checked after each network step, since each can take long.
    if (!Open() || Cancelled()) return Fail();
    Enable(true);
    if (!GetStartDirectory(m_strRootPath) || Cancelled()) return Fail();
    DeleteAllItems();
    std::vector<std::string> parts;
    CNetworkUtils::SplitPath(m_strRootPath, parts);
    TreeItem* last = nullptr;
    // Each part of the start path becomes a child of the one before, marked kStartPathItem so that
    // listing its parent later keeps it.
    for (const std::string& part : parts)
        last = &InsertItem(last, part, kFolderImage, kFolderImage, kStartPathItem);
    if (!last) return Fail();
    // While this flag is set, OnItemExpanding returns at once, so selecting the item does not list
    // it. The empty kListedItem child then gives it an expander. Expand lists it, and the
    // placeholder is removed as a listed item.
    m_bSuppressExpansion = true;
    Select(last);
    m_bSuppressExpansion = false;
    InsertItem(last, {}, kFolderImage, kFolderImage, kListedItem);
    Expand(*last);
    SetLinesAtRoot(!Items().front()->children.empty());
    if (Cancelled()) return Fail();
    return true;
}

// The chain is collected from the item up to the top, then joined top-down. Items "/", "home",
// "www" give "/home/www", and "C:", "data" give "C:/data".
std::string CDirectoryTreeControl::PathOf(const TreeItem& item) {
    std::vector<const TreeItem*> chain;
    for (const TreeItem* at = &item; at; at = at->parent) chain.push_back(at);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!path.empty() && path.back() != '/') path += '/';
        path += (*it)->text;
    }
    return path;
}

// Examples: "home/www" gives "/home/www". "C:/data" stays as it is on a Windows server but becomes
// "/C:/data" elsewhere.
std::string CDirectoryTreeControl::SelectedPath() const {
    const TreeItem* selected = Selected();
    if (!selected) return {};
    std::string path = PathOf(*selected);
    const bool windows = m_pRecord && m_pRecord->m_nServerOsKind == kServerOsWindows;
    const bool drive = path.size() > 1 && path[1] == ':';
    if (!path.empty() && path.front() == '/') return path;
    if (windows && drive) return path;
    return "/" + path;
}

// Children are visited from the back, so deleting one does not shift those still to visit. Listed
// folders and placeholders are dropped on every expansion, while start-path items are kept and
// their names skip duplicates. If the listing fails, the item is left without its listed children.
void CDirectoryTreeControl::OnItemExpanding(TreeItem& item) {
    if (m_bSuppressExpansion || item.expanded || !IsOpen()) return;
    ui::WaitCursor wait;
    std::vector<std::string> known;
    for (size_t i = item.children.size(); i-- > 0;) {
        TreeItem& child = *item.children[i];
        if (child.data == kListedItem)
            DeleteItem(child);
        else
            known.push_back(child.text);
    }
    std::vector<std::string> names;
    if (!ListDirectory(PathOf(item), names)) return;
    for (const std::string& name : names) {
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        TreeItem& folder = InsertItem(&item, name, kFolderImage, kFolderImage, kListedItem);
        // The placeholder carries the folder's own name. It is a kListedItem, so the folder's
        // first expansion deletes it.
        InsertItem(&folder, name, kFolderImage, kFolderImage, kListedItem);  // so that it can be opened
    }
}

}  // namespace kor::netwizard

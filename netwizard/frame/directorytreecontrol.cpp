// The remote directory tree's items: building, listing on expansion, paths.
#include "netwizard/frame/directorytreecontrol.h"

#include <algorithm>
#include <set>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/networkutils.h"
#include "platform/uiport.h"

namespace kor::netwizard {

// Appends the new child to this item's own vector and links it back through `parent`. The returned
// pointer stays valid while the child is kept, because the unique_ptr holds the item at a fixed
// address even when the vector grows.
CDirectoryTreeControl::Item* CDirectoryTreeControl::Item::AddChild(std::string childText, int childData) {
    auto child = std::make_unique<Item>();
    child->text = std::move(childText);
    child->data = childData;
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

CDirectoryTreeControl::CDirectoryTreeControl() = default;

CDirectoryTreeControl::~CDirectoryTreeControl() = default;

// Without an observer, a change is simply not reported.
void CDirectoryTreeControl::Changed() {
    if (m_pObserver) m_pObserver->TreeChanged();
}

// The selection is dropped before the items are freed, so `m_pSelected` never points into a
// deleted tree.
void CDirectoryTreeControl::Clear() {
    m_pSelected = nullptr;
    m_root.reset();
}

// Returns false so that Build can end with `return Fail();`. Items already in the tree are left as
// they are.
bool CDirectoryTreeControl::Fail() {
    m_bEnabled = false;
    Changed();
    return false;
}

// For the start "/home/u/www/", the test expects a top item "/" and the selected path
// "/home/u/www". That matches the chain "/", "home", "u", "www", with every item marked
// kStartChain.
bool CDirectoryTreeControl::Build() {
    ui::WaitCursor wait;
    // The status window stays up until the tree is built (or has failed).
    std::unique_ptr<ui::ProgressWindow> status = ui::Current().OpenProgress(kStatusCaption, false);
    if (status) status->SetText(kStatusText);
    if (!Open()) return Fail();
    m_bEnabled = true;
    std::string start;
    if (!GetStartDirectory(start)) return Fail();
    m_strRootPath = start;

    Clear();
    std::vector<std::string> parts;
    CNetworkUtils::SplitPath(start, parts);
    // An empty split still yields a top folder, so `last` is never null below.
    if (parts.empty()) parts.push_back("/");
    Item* last = nullptr;
    for (const std::string& part : parts) {
        if (!last) {
            m_root = std::make_unique<Item>();
            m_root->text = part;
            m_root->data = kStartChain;
            last = m_root.get();
        } else {
            last = last->AddChild(part, kStartChain);
        }
    }
    // Every folder of the chain above the start directory shows open.
    for (Item* up = last->parent; up; up = up->parent) up->expanded = true;
    // While the flag is set, OnItemExpanding returns at once. An expansion reported while the tree
    // moves its own selection therefore triggers no listing.
    m_bSuppressExpansion = true;
    Select(last);
    m_bSuppressExpansion = false;
    // The placeholder is kListed, so the listing just below removes it again. `last` is not
    // expanded yet, so the listing is not skipped.
    last->AddChild(std::string(), kListed);
    OnItemExpanding(*last);
    Changed();
    return true;
}

void CDirectoryTreeControl::OnItemExpanding(Item& item) {
    if (m_bSuppressExpansion || item.expanded || !IsOpen()) return;
    ui::WaitCursor wait;
    std::set<std::string> kept;
    auto& children = item.children;
    // Only kListed children (earlier listings and placeholders) are removed. Start-chain children
    // stay, and their names go into `kept` so that a listing does not add them twice. In the test,
    // "www" is kept and only "logs" is added.
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](const std::unique_ptr<Item>& child) {
                                      if (child->data != kListed) {
                                          kept.insert(child->text);
                                          return false;
                                      }
                                      // The selection may go with a re-listed folder.
                                      for (Item* s = m_pSelected; s; s = s->parent)
                                          if (s == child.get()) m_pSelected = &item;
                                      return true;
                                  }),
                   children.end());
    std::vector<std::string> names;
    // If the listing fails, the item keeps only its start-chain children.
    if (ListDirectory(ItemPath(item), names)) {
        for (const std::string& name : names) {
            if (kept.count(name)) continue;
            Item* folder = item.AddChild(name, kListed);
            folder->AddChild(name, kListed);  // a placeholder: the folder can be expanded
        }
    }
    // The item is marked expanded even after a failed listing, so it is listed again only after a
    // collapse.
    item.expanded = true;
    Changed();
}

void CDirectoryTreeControl::OnItemCollapsed(Item& item) { item.expanded = false; }

void CDirectoryTreeControl::Select(Item* item) {
    m_pSelected = item;
    Changed();
}

// The top item's text is never used, only its position. For "/", "home", "u", "www": "www", then
// "u/www", then "home/u/www", then "/home/u/www".
std::string CDirectoryTreeControl::ItemPath(const Item& item) const {
    if (!item.parent) return item.text;
    std::string path = item.text;
    for (const Item* up = item.parent; up; up = up->parent) path = (up->parent ? up->text + "/" : "/") + path;
    return path;
}

// Unlike ItemPath, this joins the top item's own text, adding no extra "/" after a "/" text.
std::string CDirectoryTreeControl::SelectedPath() const {
    if (!m_pSelected) return {};
    std::string path = m_pSelected->text;
    for (const Item* up = m_pSelected->parent; up; up = up->parent)
        path = (up->text == "/" ? up->text : up->text + "/") + path;
    const bool windows = m_pSettings && m_pSettings->m_nServerOsKind == kServerOsWindows;
    // The `size() > 1` test keeps `path[1]` in range.
    const bool drive = path.size() > 1 && path[1] == ':';
    // "C:/inetpub" stays as it is on a Windows server and becomes "/C:/inetpub" on any other.
    if (path.empty() || (path[0] != '/' && !(windows && drive))) path.insert(0, "/");
    return path;
}

}  // namespace kor::netwizard

// CDirectoryTreeControl: a tree of a remote server's directories, as plain data.
// The tree starts as the chain of folders down to a start directory; a folder is
// listed when it is expanded (again on every expansion). Where the names come from is
// the derived class's business (over FTP, or through a script on the web server).
// A view (netwizard/ui) draws the items and reports expansions, collapses and
// selections; the tree decides the rest.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kor::netwizard {

class NetworkSettings;

// Told when the tree's items, selection or enabled state changed.
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    virtual void TreeChanged() = 0;
};

class CDirectoryTreeControl {
public:
    // Item data: 1 marks the chain down to the start directory, which a re-listing of
    // a parent keeps; 0 marks listed folders and placeholder children.
    enum : int { kListed = 0, kStartChain = 1 };
    // Images of the folder picture list (the view draws them): all items use kFolder.
    enum : int { kFolder = 1 };

    struct Item {
        std::string text;
        int data = kListed;
        int image = kFolder;
        int selectedImage = kFolder;
        bool expanded = false;
        Item* parent = nullptr;
        std::vector<std::unique_ptr<Item>> children;

        Item* AddChild(std::string childText, int childData);
    };

    static constexpr const char* kStatusCaption = "Status";
    static constexpr const char* kStatusText = "Exploring the directories on your web site - this may take some time.";

    CDirectoryTreeControl();
    virtual ~CDirectoryTreeControl();
    CDirectoryTreeControl(const CDirectoryTreeControl&) = delete;
    CDirectoryTreeControl& operator=(const CDirectoryTreeControl&) = delete;

    // The record whose account and server kind the tree works for.
    void Bind(NetworkSettings& record) { m_pSettings = &record; }
    bool IsBound() const { return m_pSettings != nullptr; }

    // Builds the tree afresh: opens the source, puts in the chain of folders down to
    // the start directory, selects its last folder and lists it. A status window says
    // what is going on meanwhile. False (the tree disabled and empty of new items)
    // when the source cannot be opened or gives no start directory.
    bool Build();

    // The view's notifications.
    // Before an item expands: lists its folder (unless it is expanded already or the
    // source is closed), keeping the start chain and any folder listed before.
    void OnItemExpanding(Item& item);
    void OnItemCollapsed(Item& item);
    void Select(Item* item);

    // The folder an item stands for, as the source is asked for it: "/" and the names
    // below the top folder joined with "/" ("/" for the top folder itself).
    std::string ItemPath(const Item& item) const;
    // The selected folder's path as the ">>" buttons copy it ("" without a selection):
    // the texts from the top joined with "/", with a leading "/" unless it has one or
    // (on a Windows server) starts with a drive letter.
    std::string SelectedPath() const;

    Item* Root() const { return m_root.get(); }
    Item* Selected() const { return m_pSelected; }
    bool IsEnabled() const { return m_bEnabled; }
    // Lines at the root are drawn exactly when the top folder has children.
    bool HasLinesAtRoot() const { return m_root && !m_root->children.empty(); }
    const std::string& RootPath() const { return m_strRootPath; }

    void SetObserver(TreeObserver* observer) { m_pObserver = observer; }

    // The source of the names.
    virtual bool Open() = 0;        // connect and prepare
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual bool GetStartDirectory(std::string& path) = 0;
    virtual bool ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;

protected:
    NetworkSettings* Settings() const { return m_pSettings; }
    void Changed();

private:
    void Clear();
    bool Fail();

    NetworkSettings* m_pSettings = nullptr;
    std::unique_ptr<Item> m_root;
    Item* m_pSelected = nullptr;
    std::string m_strRootPath;
    bool m_bEnabled = true;
    bool m_bSuppressExpansion = false;  // set while the tree selects items itself
    TreeObserver* m_pObserver = nullptr;
};

}  // namespace kor::netwizard

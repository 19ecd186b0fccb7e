// CDirectoryTreeControl: a tree of a remote server's directories. Built from the
// directory a source starts in (its path as a chain of items), and filled folder by
// folder as the user opens them. Where the directories come from is the derived
// class's business: the scripts on the web server (CCgiTreeControl), or the FTP account.
#pragma once

#include <string>
#include <vector>

#include "netwizard/frame/pagetree.h"
#include "platform/uiport.h"

namespace kor::netwizard {

class NetworkSettings;
class WizardController;

class CDirectoryTreeControl : public PageTree {
public:
    // Images of the items (the folder pictures).
    enum : int { kFolderImage = 1 };
    // Item data: 1 for the items of the path to the starting directory (kept when
    // their parent is listed again), 0 for listed folders and placeholders.
    enum : int { kListedItem = 0, kStartPathItem = 1 };
    // The status window's text while the tree is built.
    static constexpr const char* kExploringText =
        "Exploring the directories on your web site - this may take some time.";

    ~CDirectoryTreeControl() override = default;

    void Bind(NetworkSettings& record, WizardController* sheet) {
        m_pRecord = &record;
        m_pSheet = sheet;
    }

    // Opens the source, shows the start directory as a chain of items and lists the
    // last one, under a status window ("Status", with Cancel). False when the source
    // cannot be opened, the start directory is not known or the user cancelled: the
    // tree is then disabled (and shows what it had listed).
    bool Build();

    // The path of an item: the texts from the top item down, joined by "/" (no second
    // "/" after a "/" item).
    static std::string PathOf(const TreeItem& item);
    // The selected item's path as the ">>" buttons copy it: on a Windows server a
    // leading "/" unless it starts with a drive ("C:"), elsewhere always a leading "/";
    // "" without a selection.
    std::string SelectedPath() const;

    // The source. Open connects and prepares; the others fail when it is not open.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() = 0;
    virtual bool GetStartDirectory(std::string& path) = 0;
    virtual bool ListDirectory(const std::string& path, std::vector<std::string>& names) = 0;

protected:
    void OnItemExpanding(TreeItem& item) override;
    // The status window of a Build in progress (null otherwise): its Cancel ends the
    // build; the sources poll it while they wait.
    ui::ProgressWindow* StatusWindow() const { return m_pStatus; }
    bool Cancelled() const { return m_pStatus && m_pStatus->IsCancelled(); }
    NetworkSettings* Record() const { return m_pRecord; }
    WizardController* Sheet() const { return m_pSheet; }

private:
    bool Fail();

    NetworkSettings* m_pRecord = nullptr;
    WizardController* m_pSheet = nullptr;
    std::string m_strRootPath;
    bool m_bSuppressExpansion = false;
    ui::ProgressWindow* m_pStatus = nullptr;
};

}  // namespace kor::netwizard

// The upgrade document: the items of one job, preparing them from the host's rows,
// upgrading what needs nobody, the ".ksu" file that keeps the state between runs,
// and the commands by which the user accepts merged files. Windows observe it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/archive.h"
#include "upgrader/merge/templateupgrade.h"
#include "upgrader/job/upgradejob.h"
#include "upgrader/job/upgradeprogress.h"

namespace kor::upgrader {

// What changed, as told to the windows.
enum UpdateHint {
    kHintCurrentItem = 0,   // the current item changed or must be shown again (with it)
    kHintItemUpgraded = 1,  // an item was upgraded (with the current item)
    kHintColorsChanged = 2, // the chunk colours changed (with the current item)
    kHintItemList = 3,      // the whole item list changed (no item)
};

// A window that shows the document.
class CUpgraderView {
public:
    virtual ~CUpgraderView() = default;
    virtual void OnUpdate(int nHint, CTemplateUpgrade* pItem) = 0;
};

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Document file format version written; 1 to 7 are read. Version 5 adds the six
// chunk colours at the end; older versions keep the colours the document has.
// Version 6 stores the files in their compact form (each text once), which the
// versions before it never hold. Version 7 ends with the CRC-32 of every byte before
// it, so that a damaged document is always noticed; no version has bytes after its end.
inline constexpr int32_t kDocumentVersion = 7;
inline constexpr int32_t kFirstVersionWithChecksum = 7;
// The chunk colours, by the index of their state: 0 Standard Text, 1 User Modified,
// 2 New Theme, 3 Deleted, 4 New User, 5 Conflict.
inline constexpr int kChunkColorCount = 6;
// The progress total a version 1 document implies (it kept no count).
inline constexpr int32_t kVersion1ItemCount = 160;

// Command ids, as the menus and accelerators use them.
inline constexpr int kCmdFileSave = 57603;        // "&Save\tCtrl+S"
inline constexpr int kCmdUpgradeTemplate = 32779; // "&Upgrade Template\tCtrl+U"
inline constexpr int kCmdUpgradeSite = 32814;     // "Upgrade &Site"
inline constexpr int kCmdShowCurrent = 32775;     // sent once the main window exists
inline constexpr const char* kMenuSave = "&Save\tCtrl+S";
inline constexpr const char* kMenuUpgradeTemplate = "&Upgrade Template\tCtrl+U";
inline constexpr const char* kMenuUpgradeSite = "Upgrade &Site";

// Texts.
inline constexpr const char* kMsgLoadFailure = "Failed to open document.";
inline constexpr const char* kMsgDocumentUnreadable =
    "Failed to open document.\n\nThe upgrade document '%s' cannot be read: %s.";
inline constexpr const char* kMsgAskSetDamagedAside =
    "Failed to open document.\n\nThe upgrade document '%s' is damaged: %s.\n\nPress 'Yes' to set it aside (it is "
    "renamed to '%s' and kept, never deleted) and prepare the upgrade of your site again from the job's files.\n"
    "Press 'No' to leave it as it is and close the Site Upgrader.";
inline constexpr const char* kMsgSaveFailure = "Failed to save document.";
inline constexpr const char* kMsgInitFailed =
    "The Upgrader could not initialize itself. Some files necessary for its initialization are missing, please "
    "contact your Korvane reseller or Korvane Support as appropriate.";
inline constexpr const char* kMsgRenameFailed =
    "An error occurred rename the file '%s' to '%s'. The Site Upgrader cannot continue. Please try to do it "
    "manually.\r\nThe error reported is '%s'";
inline constexpr const char* kMsgNoFiles =
    "KorSiteUpgrader didn't find any file to upgrade in your site's database. Please contact your Korvane reseller "
    "or Korvane Support as appropriate.";
inline constexpr const char* kMsgStages[4] = {
    "Welcome!\nThe site upgrader is preparing to upgrade your site's files.",
    "For each file in your site, the site upgrader is looking for changes made with this new version of Korvane, "
    "and changes that you made when creating your site.",
    "The files you haven't modified are upgraded automatically by the upgrader.",
    "If you have modified some files and chosen to open the upgrader window,  you are asked to review the merged "
    "files BEFORE any modification is made.",
};
inline constexpr const char* kMsgUserChoiceError =
    "An error has occurred determining user choices.\n The Upgrader will exit. \nPlease contact your Korvane "
    "reseller or Korvane Support as appropriate.";
inline constexpr const char* kMsgFileError =
    "The Site Upgrader encountered an error while processing the file '%s'. Please upgrade this file manually if "
    "necessary.";
inline constexpr const char* kMsgUpgradeError = "Error upgrading file. Please ensure that the file '%s' is writable.";
inline constexpr const char* kMsgAskUpgradeSite = "Do you really wish to upgrade the whole site?";
inline constexpr const char* kMsgAskCancelUpgrade = "Are you sure you want to cancel?";
// Asked before a file with conflicts is written (default No).
inline constexpr const char* kMsgAskUpgradeConflict =
    "The file '%s' still has conflicts between your changes and the new theme's. Upgrading it now may write text "
    "you have not reviewed into your site, or replace your changes.\n\nUpgrade it anyway?";
inline constexpr const char* kMsgAskUpgradeSiteConflicts =
    "These files still have conflicts between your changes and the new theme's:\n\n%s\nUpgrading them now may "
    "write text you have not reviewed into your site, or replace your changes.\n\nPress 'Yes' to upgrade them "
    "too, or 'No' to upgrade only the other files.";
inline constexpr const char* kMsgAskCancelSaveLoad =
    "Are you sure you wish to cancel? This might leave the upgrade in an unsafe state.";
inline constexpr const char* kMsgAskLoseEdits =
    "The file contains some edited chunks. Changing the diff option will lose them. Proceed?";
inline constexpr const char* kMsgAskSaveOnClose =
    "The Upgrader has updated your site.\nPlease press 'Yes' to save these changes.\nPlease press 'No' to undo the "
    "changes. You will then re-enter the Upgrader when you next start Korvane.";

class CKorSiteUpgraderDoc;
// The one document of the process (items reach it for progress and completion).
extern CKorSiteUpgraderDoc* g_pDoc;

class CKorSiteUpgraderDoc {
public:
    using ItemList = std::vector<std::unique_ptr<CTemplateUpgrade>>;

    // Works on `job` (the application's job unless given).
    explicit CKorSiteUpgraderDoc(CUpgradeJob* pJob = nullptr);
    ~CKorSiteUpgraderDoc();
    CKorSiteUpgraderDoc(const CKorSiteUpgraderDoc&) = delete;
    CKorSiteUpgraderDoc& operator=(const CKorSiteUpgraderDoc&) = delete;

    // --- the flow ---
    // Start without a document file. True when the window must open for the user;
    // false when the program ends (a failure that was shown, or an automatic run
    // that finished: then FinishedWithoutUser() is true). An automatic run in which
    // items failed saves no document, so that the next run prepares them again.
    bool OnNewDocument();
    // Start with the job's document file: loads it, or renames a document of
    // another host version aside and prepares afresh (taking nothing from the old
    // document, not even the user's answer). Rows of the job that the document
    // lacks (items that failed in an earlier run) are prepared now. False when the
    // program ends.
    bool OnOpenDocument(const std::string& strPath);
    // False when it failed or the user cancelled it (nothing is saved then, so the
    // next start prepares again and asks the question again).
    bool PrepareUpgrade();
    // Upgrades every item awaiting approval; with `bSkipConflicts`, not those that
    // still have conflicts.
    void UpgradeAll(bool bSkipConflicts = false);
    // Recomputes m_bAllDone. The job's status 3 is written only once a document
    // saying so is on disk (see OnSaveDocument), and never while an item failed.
    void CheckAllDone();
    bool FinishedWithoutUser() const { return m_bFinishedWithoutUser; }
    // Rows whose item failed in this run's preparation (each was reported).
    int FailedItemCount() const { return m_nFailedItems; }
    // The last save of this run did not reach the disk.
    bool LastSaveFailed() const { return m_bLastSaveFailed; }
    // Site files this run settled but could not write (each was reported, by name),
    // less those written by a later try.
    int FailedWriteCount() const { return static_cast<int>(m_failedWrites.size()); }

    // --- the file ---
    // Writes the document through a temporary file and a rename; shows the
    // save-failure message and leaves the old file when cancelled or failing. Once
    // a document with every item done is on disk, the job's status becomes 3.
    bool OnSaveDocument(const std::string& strPath);
    // Reads a document; on any failure leaves an empty document and the cause in
    // LoadFailure() (nothing is shown: the caller decides). Nothing on disk changes.
    bool LoadDocument(const std::string& strPath);
    enum class LoadFailureKind { None, Unreadable, Damaged, Cancelled };
    LoadFailureKind LoadFailure() const { return m_loadFailure; }
    const std::string& LoadFailureCause() const { return m_strLoadFailure; }
    void Serialize(archive::Archive& ar);
    // One item read or written: the small window's percentage, and Cancel.
    void ProgressStep();
    // Empties the document (before loading or a new document).
    void DeleteContents();

    // --- commands ---
    void OnFileSave();
    void OnUpgradeTemplate();
    bool CanUpgradeTemplate() const;
    void OnUpgradeSite();
    bool CanUpgradeSite() const;
    void OnShowCurrent() { UpdateAllViews(kHintCurrentItem, m_pCurrent); }
    // Runs a command by name, as a menu would: "upgrade-template", "upgrade-site" or
    // "save". False for any other name. (Lets a run without windows be scripted.)
    bool RunCommand(std::string_view strName);
    // The close handler: offers to save, then the restart notice.
    void OnCloseDocument();

    void SetCurrentItem(CTemplateUpgrade* pItem);
    // nIndex 0..5 for the states 0, 2, 4, 256, 512 and 1024; other indices are ignored.
    void SetChunkColor(int nIndex, Rgb color);
    // Compares the current item again with new options; false when nothing was done.
    bool ChangeDiffOptions(int nNewOptions);

    // --- windows ---
    void AddView(CUpgraderView* pView);
    void RemoveView(CUpgraderView* pView);
    void UpdateAllViews(int nHint, CTemplateUpgrade* pItem);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool b = true) { m_bModified = b; }
    const std::string& GetPathName() const { return m_strPathName; }
    void SetPathName(const std::string& p) { m_strPathName = p; }
    CUpgradeJob& Job() { return *m_pJob; }
    bool Owns(const CTemplateUpgrade* pItem) const;

    std::string m_strSiteName;
    std::array<std::string, 4> m_strReserved;
    ItemList m_items;
    CTemplateUpgrade* m_pCurrent = nullptr;
    bool m_bNeedUser = false;
    std::array<Rgb, kChunkColorCount> m_colors;
    bool m_bAllDone = false;
    int m_nProgressStep = 0;
    std::unique_ptr<CSmallProgress> m_pProgress;
    int32_t m_nItemCount = 0;
    std::string m_strHostVersion;
    bool m_bRestartNotice = false;  // from the command line: "You must restart Korvane." on closing

private:
    bool RenameAside(const std::string& strPath);
    void ReportLoadFailure(const std::string& strWhy);
    // A document that did not load: says which file and why; a damaged one may be set
    // aside (renamed) and the job prepared afresh. The result of OnOpenDocument.
    bool OnLoadFailed(const std::string& strPath);
    // Upgrade of one item, from a command: the failure message names the file.
    bool UpgradeItem(CTemplateUpgrade& item);
    // Prepares the job's rows whose ids are not in `skip`, appending their items.
    bool Prepare(const std::set<long>& skip);
    // Prepares the rows of the job that no item of the loaded document stands for.
    bool PrepareMissingRows();
    // The job's status 3, when it is due and the document on disk says all is done.
    void WriteJobDoneIfDue();

    CUpgradeJob* m_pJob;
    std::string m_strPathName;
    bool m_bModified = false;
    bool m_bFinishedWithoutUser = false;
    int m_nFailedItems = 0;
    bool m_bLastSaveFailed = false;
    LoadFailureKind m_loadFailure = LoadFailureKind::None;
    std::string m_strLoadFailure;
    std::set<std::string> m_failedWrites;  // upgraded-file paths; see FailedWriteCount
    bool m_bJobDoneDue = false;  // every item is done; the job's status 3 waits for the save
    std::vector<CUpgraderView*> m_views;
};

// Renames `from` to `to` unless `to` exists, atomically (a file that appears in
// between is never replaced). False with errno set (EEXIST when `to` exists).
bool RenameNoReplace(const std::string& from, const std::string& to);
// "%s_%d.%s": the path before its last "." (in the file name), n, the extension.
std::string AsideName(const std::string& strPath, int n);

}  // namespace kor::upgrader

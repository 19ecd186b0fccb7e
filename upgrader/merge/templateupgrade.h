// One upgrade item: a site file and the three versions that decide its new content,
// compared pairwise and then settled by copying one version or merged chunk by chunk.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/archive.h"
#include "upgrader/merge/difftool.h"
#include "upgrader/merge/templatefile.h"
#include "upgrader/merge/threewaymerge.h"

namespace kor::upgrader {

// The user's answer to "review merged files?", asked once per program and saved in
// the upgrade document: -1 not asked yet, 6 Yes (review), 7 No (use all new files),
// 2 Cancel.
extern int g_nUserChoice;
inline constexpr int kChoiceNotAsked = -1, kChoiceCancel = 2, kChoiceReview = 6, kChoiceUseNew = 7;

// Item statuses, as stored in [UpgradeFiles].nStatus.
enum ItemStatus {
    kStatusAwaitingApproval = 0,
    kStatusCopied = 1,
    kStatusSameOrAccepted = 2,
    kStatusOriginalMissing = 3,
};

// Texts of the item's log and of the question.
inline constexpr const char* kMsgTimeGenerated = "Time generated: %s";
inline constexpr const char* kMsgNewFileCopied = "The new file has been copied to the site directory.";
inline constexpr const char* kMsgMissingInSite = "File missing in original site so new file copied to site.";
inline constexpr const char* kMsgSameFile = "Same file in old and new versions.";
inline constexpr const char* kMsgNoUserChanges = "No user modifications so new theme file copied to the site directory.";
inline constexpr const char* kMsgNewEqualsSite = "New theme and original site file the same, so used in new site.";
inline constexpr const char* kMsgThemeUnchanged = "Old theme and new theme file the same, so old site file used in new site.";
inline constexpr const char* kMsgCopiedOnRequest = "New file copied into site at user's request.";
inline constexpr const char* kMsgMerged = "Files merged by Upgrader: user approval required.";
inline constexpr const char* kMsgConflicts =
    "Conflicts were detected while trying to merge files: user interaction required.";
inline constexpr const char* kMsgUpgradedByUser = "File upgraded by user.";
inline constexpr const char* kMsgReviewQuestion =
    "The Site Upgrader has detected that files in your site have been manually amended.\n\n"
    "Press 'Yes' to open the Site Upgrader to deal with these files now.\n\n"
    "Press 'No' to use all new files now, which can be updated later. (Backups of all your changed files have been "
    "made.)\n\n"
    "Press 'Cancel' to exit, in which case you will see this message again when you re-open Storlane.\n\n"
    "Note: If you have a snapshot to import that has already been upgraded, press 'No' now.";

// The current local date and time as the log shows it ("Invalid DateTime" when the
// clock cannot be converted).
std::string CurrentDateTimeText();

class CTemplateUpgrade : public archive::Object {
public:
    static const archive::ClassInfo kClass;  // "CTemplateUpgrade", schema 3
    const archive::ClassInfo& GetClassInfo() const override { return kClass; }
    void Serialize(archive::Archive& ar) override;

    CTemplateUpgrade() = default;
    ~CTemplateUpgrade() override = default;

    // Loads the three versions and decides: settles the file by copying one of them,
    // or (after the user agreed to review merges) proposes a merge. False when the
    // item failed: a source exists but cannot be read, the new theme is missing
    // while both other sources exist, a copy failed, the comparison failed, or the
    // user cancelled the question (then no status is written). LastError() says why.
    virtual bool Init(long nID, const std::string& strUser, const std::string& strOriginal,
                      const std::string& strUpgraded, const std::string& strNew);
    // Init again with the same id and paths (after the comparison options changed).
    virtual bool Rediff();
    // Writes the proposed merge over the upgraded file (atomically), status 2.
    virtual bool Upgrade();
    // Forgets name, description, status and the four files; keeps log, lists, options.
    virtual void Reset();

    void SetModified(bool b) { m_bModified = b; }
    // Writes nStatus into the item's [UpgradeFiles] row; false on any failure.
    bool UpdateStatusRecord(long nStatus);
    // As UpdateStatusRecord, but false (LastError() the data source's message) only
    // when the data source failed; a row deleted by the host is no failure.
    bool StatusRecorded(long nStatus);

    // The steps of Init, public for the review window and for tests.
    // Sets every source chunk's state to 7 and compares the three pairs (the tool
    // runs side by side); files found identical get each other's role bits. A pair
    // with a missing file is skipped. False when any comparison failed.
    bool Compare();
    // Compare with the in-process comparison (files: user, original, new theme).
    bool CompareInProcess(CTemplateFile* const (&files)[3]);
    // One comparison, as Compare makes it.
    bool DiffFiles(DiffList& list, CTemplateFile& left, CTemplateFile& right);
    // Marks, from the three comparisons, which source chunks are present in and
    // changed against the other files (state bits). False when a record does not
    // fit its files.
    bool LinkChunks();
    // Builds the proposed merge (PlanMerge: both versions aligned with the original
    // theme, indentation aside): where only one side changed the original, that
    // side's chunks; where both changed it alike, the user's; otherwise, or where
    // the check after the merge doubts a place, a conflict of whole lines that
    // holds the user's chunks and then the new theme's (see m_conflicts). Chunks
    // the user deleted stay as Deleted. Chunks from the user file keep their bytes;
    // the others take the user file's line break (MergeLineEnd).
    bool BuildMerge();
    // False, with the conflict message as the log's last line, when the merge holds
    // a conflict or lacks a chunk the user changed or added.
    bool CheckConflicts();
    // The conflicts of the proposed merge (m_proposed): m_conflicts, or, for an item
    // read from a document, worked out again from its three versions (the merge's
    // own alignment; `tool` is not needed for it). Fails when the proposal is not
    // the merge of the versions (made by another version of the merge).
    Result<std::vector<MergeConflict>> ProposalConflicts(const std::string& tool) const;

    const std::string& LastError() const { return m_strLastError; }
    // The line break a merge gives what it takes from the themes: the user file's
    // most used one (the new, then the original theme's when the user file has
    // none; CR LF when no file has any).
    std::string MergeLineEnd() const;
    // The file that made Init fail when one file is to blame (a source that cannot
    // be read, the missing new theme, the site file that cannot be written); ""
    // when the failure was the comparison or the merge of the versions.
    const std::string& FailedFile() const { return m_strFailedFile; }

    // Where status values go. Nowhere (every write fails) until a writer is set:
    // the host's [UpgradeFiles] table sets its own when a program links it
    // (upgrader/job), and a program without the host's database sets another.
    using StatusWriter = std::function<bool(long nID, long nStatus)>;
    static void SetStatusWriter(StatusWriter writer);
    // The data source's message when the writer's last write was refused by it; empty
    // when it was not (a row the host deleted fails quietly). Writers set it.
    static std::string& StatusWriteFailure();
    // The description an item gets for its file name; "" until a lookup is set (the
    // host's template catalogue sets its own when a program links it).
    using DescriptionLookup = std::function<std::string(const std::string& strFileName)>;
    static void SetDescriptionLookup(DescriptionLookup lookup);
    // Run after Upgrade wrote a merge (the document re-checks whether all is done).
    static void SetUpgradedHook(std::function<void()> hook);
    // The comparison tool; DefaultDiffTool() until set.
    static void SetDiffToolPath(std::string path);
    static const std::string& DiffToolPathInUse();

    std::string m_strName;
    std::string m_strDescription;
    int m_bNoMerge = 0;
    int m_nStatus = kStatusAwaitingApproval;
    std::vector<std::string> m_log;
    std::unique_ptr<CTemplateFile> m_pUserFile;
    std::unique_ptr<CTemplateFile> m_pOldFile;
    std::unique_ptr<CTemplateFile> m_pUpgradedFile;
    std::unique_ptr<CTemplateFile> m_pNewFile;
    int m_nDiffOptions = kDefaultDiffOptions;
    bool m_bModified = false;
    DiffList m_diffUserOld;
    DiffList m_diffOldNew;
    DiffList m_diffNewUser;
    long m_nID = -1;
    // Whether a merge keeps a copy of itself (m_proposed) for the review to compare
    // edits with. A caller that shows no review (the command-line merge) turns it
    // off and saves a fifth list of chunks.
    bool m_bKeepProposal = true;
    // The conflicts of the merge BuildMerge proposed, in order (their positions are
    // those of m_proposed, not of the edited chunks); not stored.
    std::vector<MergeConflict> m_conflicts;

protected:
    // Reads the fields in the layout of CTemplateUpgrade's `schema` (1 to 3); the
    // script item stores the layout of schema 3.
    void ReadFields(archive::Archive& ar, uint16_t schema);

    // The start of every Init: a reset item with row `nID` and four empty files.
    void BeginInit(long nID);

    bool Fail(std::string why);
    bool FailOn(const std::string& file, std::string why);
    static void MarkIdentical(const DiffList& list, CTemplateFile& left, CTemplateFile& right);
    bool CopyOver(const std::string& from, const std::string& to);
    bool LoadUpgraded();
    bool CopyAndLog(const CTemplateFile& source, const char* message);
    bool Decide();
    bool ProposeMerge();
    CTemplateChunk* AppendMerged(const CTemplateChunk& source, int state);
    // Appends copies of file[first, end) with `state`. Copies of the user's changed
    // chunks are linked to them (slot 3); the themes' copies take MergeLineEnd().
    void AppendRange(const CTemplateFile& file, int first, int end, int state);
    void LinkPass1(CTemplateFile& left, int leftRole, CTemplateFile& right, int rightRole, const DiffList& list);
    // Chunks `own` of `file` are part of a change block against otherRole's file.
    void MarkChange(CTemplateFile& file, ChunkRange own, int otherRole);
    // Chunks `added` of `y` are absent from x (inserted after x's chunk xFirst).
    void MarkAdd(const CTemplateFile& x, int xRole, int xFirst, CTemplateFile& y, ChunkRange added);

    std::string m_strLastError;   // not stored
    std::string m_strFailedFile;  // not stored
    std::string m_strMergeEol;    // MergeLineEnd() of the merge being built
    // Which of the user's chunks the last BuildMerge took in a changed state (the
    // check after it needs every change of the user's to be in the merge).
    std::vector<bool> m_userTaken;
    bool m_bRangesValid = true;   // every difference record fitted the files
    // The keys the in-process comparison made of the three versions, for the merge
    // that follows it; emptied by the merge.
    VersionKeys m_keys;
};

}  // namespace kor::upgrader

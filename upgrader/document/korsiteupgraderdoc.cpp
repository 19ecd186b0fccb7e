// The upgrade document: preparation, the automatic run, the ".ksu" file and the commands.
#include "upgrader/document/korsiteupgraderdoc.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/uiport.h"
#include "upgrader/document/reviewcounts.h"
#include "upgrader/document/scriptupgrade.h"
#include "upgrader/merge/chunkdiff.h"
#include "upgrader/job/upgradefilesset.h"
#include "upgrader/job/upgraderapp.h"

namespace kor::upgrader {

CKorSiteUpgraderDoc* g_pDoc = nullptr;

namespace {

// Every default reads on white with a contrast of at least 4.5:1.
constexpr std::array<Rgb, kChunkColorCount> kDefaultColors{Rgb{0, 0, 0},       Rgb{0, 0, 255},
                                                           Rgb{0, 128, 0},     Rgb{110, 110, 110},
                                                           Rgb{200, 0, 0},     Rgb{128, 0, 128}};

// A colour in the file: 0x00BBGGRR.
uint32_t ColorValue(Rgb c) { return c.r | (uint32_t{c.g} << 8) | (uint32_t{c.b} << 16); }

ui::Answer Box(const std::string& text, ui::Buttons buttons = ui::Buttons::Ok, ui::Icon icon = ui::Icon::None,
               const char* caption = kAppCaption) {
    return ui::Current().MessageBox(text, caption, buttons, icon);
}

// A Yes/No question whose default (Enter, nobody there) is No.
bool AskDefaultNo(const std::string& text) {
    return ui::Current().MessageBox(text, kAppCaption, ui::Buttons::YesNo, ui::Icon::Warning, 1) == ui::Answer::Yes;
}

// One name a line, the first 20 of them.
std::string NameLines(const std::vector<std::string>& names) {
    std::string out;
    for (size_t i = 0; i < names.size() && i < 20; ++i) out += "    " + names[i] + "\n";
    if (names.size() > 20) out += str::Format("    and %d more\n", static_cast<int>(names.size() - 20));
    return out;
}

// The classes a document may hold; nothing else is ever created from a file.
std::vector<const archive::ClassInfo*> DocumentClasses() {
    return {&CTemplateUpgrade::kClass, &CScriptUpgrade::kClass, &CTemplateFile::kClass, &CTemplateChunk::kClass};
}

[[noreturn]] void BadDocument(const std::string& why) {
    throw archive::ArchiveError(archive::ArchiveError::Cause::BadFormat, why);
}

// The last 4 bytes of a document with a checksum are the CRC-32 of all before them.
void CheckChecksum(std::string_view bytes) {
    if (bytes.size() < 8) BadDocument("the document is too short to hold its checksum");
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    uint32_t stored = 0;
    for (int i = 3; i >= 0; --i) stored = (stored << 8) | static_cast<unsigned char>(bytes[body.size() + i]);
    if (archive::Crc32(body) != stored)
        BadDocument("its checksum does not match its contents (the file was changed or damaged after it was saved)");
}

bool IsKnownChoice(int n) { return n == -1 || n == 0 || n == 2 || n == 6 || n == 7; }

bool IsMinorUpgrade(const std::string& strSite) {
    return ReadRegistryString(SiteRegistryKey(strSite), "VersionMinorUpgrade", "") == "YES";
}

// The job's upgrade information could not be read at all: say why.
void ReportUnreadable(const std::string& strWhy) {
    Box(str::Format(kMsgUpgradeInfoUnreadable, strWhy.c_str()), ui::Buttons::Ok, ui::Icon::Error,
        kCaptionUpgraderFailure);
}

int Percent(long long done, long long total) {
    if (total <= 0) return 100;
    return static_cast<int>(std::clamp<long long>(done * 100 / total, 0, 100));
}

}  // namespace

CKorSiteUpgraderDoc::CKorSiteUpgraderDoc(CUpgradeJob* pJob)
    : m_colors(kDefaultColors), m_pJob(pJob != nullptr ? pJob : &TheApp().m_job) {
    g_pDoc = this;
    CTemplateUpgrade::SetUpgradedHook([] {
        if (g_pDoc != nullptr) g_pDoc->CheckAllDone();
    });
}

CKorSiteUpgraderDoc::~CKorSiteUpgraderDoc() {
    if (g_pDoc == this) {
        g_pDoc = nullptr;
        CTemplateUpgrade::SetUpgradedHook({});
    }
}

// ------------------------------------------------------------------ views

void CKorSiteUpgraderDoc::AddView(CUpgraderView* pView) {
    if (pView != nullptr && std::find(m_views.begin(), m_views.end(), pView) == m_views.end())
        m_views.push_back(pView);
}

void CKorSiteUpgraderDoc::RemoveView(CUpgraderView* pView) {
    m_views.erase(std::remove(m_views.begin(), m_views.end(), pView), m_views.end());
}

void CKorSiteUpgraderDoc::UpdateAllViews(int nHint, CTemplateUpgrade* pItem) {
    // A view may detach itself while being told.
    const std::vector<CUpgraderView*> views = m_views;
    for (CUpgraderView* v : views)
        if (std::find(m_views.begin(), m_views.end(), v) != m_views.end()) v->OnUpdate(nHint, pItem);
}

bool CKorSiteUpgraderDoc::Owns(const CTemplateUpgrade* pItem) const {
    return std::any_of(m_items.begin(), m_items.end(), [&](const auto& p) { return p.get() == pItem; });
}

void CKorSiteUpgraderDoc::DeleteContents() {
    m_strSiteName.clear();
    for (std::string& s : m_strReserved) s.clear();
    m_pCurrent = nullptr;
    m_items.clear();
}

// ------------------------------------------------------------------ new and open

bool CKorSiteUpgraderDoc::OnNewDocument() {
    m_bFinishedWithoutUser = false;
    DeleteContents();
    m_bModified = false;
    const std::string strPath = m_pJob->GetJobFileName();
    if (strPath.empty()) {
        // "No upgrade information" only when the data source was read and holds none.
        if (!m_pJob->LookupError().empty())
            ReportUnreadable(m_pJob->LookupError());
        else
            Box(kMsgNoUpgradeInfo, ui::Buttons::Ok, ui::Icon::Error, kCaptionUpgraderFailure);
        return false;
    }
    m_strPathName = strPath;
    if (fs::Exists(strPath)) {
        ui::WaitCursor wait;
        return OnOpenDocument(strPath);
    }
    if (m_pJob->m_nStatus == kJobStatusInvalidated) {
        Box(kMsgInvalidUpgrade, ui::Buttons::Ok, ui::Icon::Error, kCaptionInvalidUpgrade);
        return false;
    }
    if (!PrepareUpgrade()) return false;
    m_bModified = true;
    if (m_bNeedUser) {
        if (m_items.empty()) {
            Box(kMsgInitFailed, ui::Buttons::Ok, ui::Icon::Error, kCaptionUpgraderFailure);
            m_bModified = false;
            return false;
        }
        m_pCurrent = m_items.front().get();
        return true;
    }
    ui::WaitCursor wait;
    UpgradeAll();
    if (m_nFailedItems > 0 || !m_failedWrites.empty()) {
        // A document would hide the failed rows for good; without one the next run
        // prepares the job again, and the job is not marked done.
        m_bModified = false;
        return false;
    }
    if (OnSaveDocument(m_strPathName)) m_bFinishedWithoutUser = true;
    m_bModified = false;
    return false;
}

bool CKorSiteUpgraderDoc::OnOpenDocument(const std::string& strPath) {
    m_bFinishedWithoutUser = false;
    if (!LoadDocument(strPath)) return OnLoadFailed(strPath);
    m_strPathName = strPath;
    m_bModified = false;
    if (m_strHostVersion == GetHostVersion()) {
        // A document of another site would write this job's rows from that site's items.
        if (m_strSiteName != m_pJob->m_strSiteName) {
            DeleteContents();
            ReportLoadFailure("the document belongs to the site '" + m_strSiteName + "'");
            return false;
        }
        // Nothing is prepared for a job the host has invalidated.
        if (m_pJob->m_nStatus != kJobStatusInvalidated && !PrepareMissingRows()) return false;
        // A run that ended between saving and writing the job's status left it due.
        if (m_bAllDone && !m_items.empty()) m_bJobDoneDue = true;
        if (!m_bModified) WriteJobDoneIfDue();
        return true;
    }
    // An earlier host version's upgrade: keep the file aside and start again.
    DeleteContents();
    if (!RenameAside(strPath)) return false;
    return OnNewDocument();
}

bool CKorSiteUpgraderDoc::OnLoadFailed(const std::string& strPath) {
    const std::string why = m_strLoadFailure;
    switch (m_loadFailure) {
    case LoadFailureKind::Unreadable:
        Box(str::Format(kMsgDocumentUnreadable, strPath.c_str(), why.c_str()), ui::Buttons::Ok, ui::Icon::Error);
        return false;
    case LoadFailureKind::Damaged: break;
    default: Box(kMsgLoadFailure, ui::Buttons::Ok, ui::Icon::Error); return false;
    }
    // Nothing in the program gets past a damaged document; the rows still describe the
    // job, so it can be prepared again. The damaged file stays (for support) under a
    // new name. No is the default: nobody there means nothing changes.
    std::string strAside = AsideName(strPath, 1);
    for (int n = 2; n <= 999 && fs::Exists(strAside); ++n) strAside = AsideName(strPath, n);
    const std::string question = str::Format(kMsgAskSetDamagedAside, strPath.c_str(), why.c_str(), strAside.c_str());
    if (ui::Current().MessageBox(question, kAppCaption, ui::Buttons::YesNo, ui::Icon::Error, 1) != ui::Answer::Yes)
        return false;
    if (!RenameAside(strPath)) return false;
    return OnNewDocument();
}

std::string AsideName(const std::string& strPath, int n) {
    const size_t dot = strPath.rfind('.');
    const size_t sep = strPath.rfind(path::kSep);
    // A dot in a folder name is no extension: the number then ends the name.
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep))
        return str::Format("%s_%d", strPath.c_str(), n);
    return str::Format("%s_%d.%s", strPath.substr(0, dot).c_str(), n, strPath.substr(dot + 1).c_str());
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without no-replace renames: a hard link fails when the name exists.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) != 0) {
        const int saved = errno;
        (void)::unlink(to.c_str());
        errno = saved;
        return false;
    }
    return true;
}

bool CKorSiteUpgraderDoc::RenameAside(const std::string& strPath) {
    std::string strNew;
    int error = EEXIST;
    for (int n = 1; n <= 999; ++n) {
        strNew = AsideName(strPath, n);
        if (fs::Exists(strNew)) continue;
        if (RenameNoReplace(strPath, strNew)) return true;
        error = errno;
        if (error != EEXIST) break;  // EEXIST: the name appeared meanwhile; try the next one
    }
    std::string why = std::strerror(error);
    if (why.size() > 255) why.resize(255);
    Box(str::Format(kMsgRenameFailed, strPath.c_str(), strNew.c_str(), why.c_str()), ui::Buttons::Ok,
        ui::Icon::Error);
    return false;
}

// ------------------------------------------------------------------ preparing

bool CKorSiteUpgraderDoc::PrepareUpgrade() { return Prepare({}); }

bool CKorSiteUpgraderDoc::PrepareMissingRows() {
    Result<std::vector<UpgradeFileRow>> rows = ReadUpgradeFiles(m_pJob->m_nUpgradeID);
    if (!rows) return true;  // the document opens as it is; the rows are looked at next time
    const bool bMinor = IsMinorUpgrade(m_pJob->m_strSiteName);
    std::set<long> have;
    for (const auto& item : m_items) have.insert(item->m_nID);
    const bool bMissing = std::any_of(rows->begin(), rows->end(), [&](const UpgradeFileRow& r) {
        return (!bMinor || r.IsScript()) && have.count(r.nID) == 0;
    });
    return !bMissing || Prepare(have);
}

bool CKorSiteUpgraderDoc::Prepare(const std::set<long>& skip) {
    m_strSiteName = m_pJob->m_strSiteName;
    SetScriptLogSite(m_strSiteName);
    const bool bMinor = IsMinorUpgrade(m_strSiteName);
    std::unique_ptr<CPrepareProgress> progress = CPrepareProgress::Create();
    if (!progress) return false;

    Result<std::vector<UpgradeFileRow>> rows = ReadUpgradeFiles(m_pJob->m_nUpgradeID);
    if (!rows) {
        ReportUnreadable(DataSourceError(rows.error().message));
        return false;
    }
    const auto wanted = [&](const UpgradeFileRow& r) { return (!bMinor || r.IsScript()) && skip.count(r.nID) == 0; };
    const long nCount = static_cast<long>(std::count_if(rows->begin(), rows->end(), wanted));
    if (nCount == 0) Box(kMsgNoFiles);

    progress->SetProgress(0, kMsgStages[0]);
    CStageCounter stages(nCount);
    long nProcessed = 0;
    int nStage = 0;
    // A long comparison moves the bar within its file's share and answers Cancel
    // as a pause between files does; a confirmed Cancel stops the comparison, the
    // file fails before anything of it is written, and the preparation ends.
    bool bCancelled = false;
    int nFilePercent = 0;
    const CompareProgressScope comparing([&](double fraction) {
        const double done = static_cast<double>(nProcessed) + std::clamp(fraction, 0.0, 1.0);
        nFilePercent = std::max(nFilePercent, static_cast<int>(done * 100 / static_cast<double>(nCount)));
        progress->SetProgress(nFilePercent, kMsgStages[nStage]);
        if (progress->WasCancelPressed() && Box(kMsgAskCancelUpgrade, ui::Buttons::YesNo) == ui::Answer::Yes)
            bCancelled = true;
        return !bCancelled;
    });
    for (const UpgradeFileRow& row : *rows) {
        if (!wanted(row)) continue;
        std::unique_ptr<CTemplateUpgrade> item;
        if (row.IsScript()) item = std::make_unique<CScriptUpgrade>();
        else item = std::make_unique<CTemplateUpgrade>();
        // A row whose paths did not come back whole fails like an item that failed.
        const bool ok = row.IsUsable() &&
                        item->Init(row.nID, row.sUserFile, row.sOldVersionFile, row.sUpgradeFile, row.sNewVersionFile);
        if (bCancelled) {
            progress.reset();
            CloseScriptLog();
            return false;
        }
        if (ok) {
            m_items.push_back(std::move(item));
            if (!m_bNeedUser && g_nUserChoice == kChoiceReview) m_bNeedUser = true;
            if (!IsKnownChoice(g_nUserChoice)) {
                Box(kMsgUserChoiceError);
                m_bNeedUser = true;
            }
        } else if (g_nUserChoice == 0 || g_nUserChoice == kChoiceCancel) {
            CloseScriptLog();
            return false;
        } else if (g_nUserChoice == kChoiceNotAsked || g_nUserChoice == kChoiceReview ||
                   g_nUserChoice == kChoiceUseNew) {
            // The file to blame: the site file that could not be written, a source
            // that could not be read; the user's file when the versions could not be
            // compared or merged.
            const std::string& failed = item->FailedFile().empty() ? row.sUserFile : item->FailedFile();
            std::string text = str::Format(kMsgFileError, failed.c_str());
            if (item->LastError().find(std::string("'") + kUpgradeDataSource + "'") != std::string::npos)
                text += "\n\n" + item->LastError();  // the data source's own words
            Box(text);
            ++m_nFailedItems;
        } else {
            Box(kMsgUserChoiceError);
            CloseScriptLog();
            return false;
        }
        nStage = stages.AfterRow(nProcessed);
        progress->SetProgress(static_cast<int>((nProcessed * 100 + nCount / 2) / nCount), kMsgStages[nStage]);
        ++nProcessed;
        nFilePercent = 0;
        // Between rows nothing is half-written: every copy is complete or not begun.
        if (progress->WasCancelPressed() && Box(kMsgAskCancelUpgrade, ui::Buttons::YesNo) == ui::Answer::Yes) {
            progress.reset();
            CloseScriptLog();
            return false;
        }
    }
    progress.reset();  // the work is done: the window goes before any message
    m_nItemCount = static_cast<int32_t>(m_items.size());
    CheckAllDone();
    CloseScriptLog();
    return true;
}

void CKorSiteUpgraderDoc::UpgradeAll(bool bSkipConflicts) {
    std::unique_ptr<CSmallProgress> progress = CSmallProgress::Create(kTitleUpgradingSite, true);
    if (!progress) return;
    const long long nItems = static_cast<long long>(m_items.size());
    for (long long i = 0; i < nItems; ++i) {
        CTemplateUpgrade& item = *m_items[static_cast<size_t>(i)];
        const bool skip = bSkipConflicts && HasConflicts(item);
        if (item.m_nStatus == kStatusAwaitingApproval && !skip) (void)UpgradeItem(item);
        progress->SetPercent(Percent(i, nItems));
        if (progress->WasCancelPressed() && Box(kMsgAskCancelUpgrade, ui::Buttons::YesNo) == ui::Answer::Yes) {
            UpdateAllViews(kHintItemList, nullptr);
            break;
        }
    }
}

void CKorSiteUpgraderDoc::CheckAllDone() {
    m_bModified = true;
    const bool bWasDone = m_bAllDone;
    m_bAllDone = std::all_of(m_items.begin(), m_items.end(),
                             [](const auto& item) { return item->m_nStatus != kStatusAwaitingApproval; });
    // The host takes status 3 for "nothing left to do": it is written once a
    // document that says so is on disk (a kill or a full disk before then must
    // leave the job to be finished).
    if (m_bAllDone && !bWasDone && !m_items.empty()) m_bJobDoneDue = true;
}

void CKorSiteUpgraderDoc::WriteJobDoneIfDue() {
    // Never while a row failed, and never over the host's "invalidated".
    if (!m_bJobDoneDue || !m_bAllDone || m_items.empty() || m_nFailedItems > 0) return;
    if (m_pJob->m_nStatus == kJobStatusInvalidated || m_pJob->m_nStatus == kJobStatusDone) {
        m_bJobDoneDue = false;
        return;
    }
    if (m_pJob->SetJobStatus(kJobStatusDone)) {
        m_pJob->m_nStatus = kJobStatusDone;
        m_bJobDoneDue = false;
    }
}

// ------------------------------------------------------------------ the file

void CKorSiteUpgraderDoc::ProgressStep() {
    ++m_nProgressStep;
    if (!m_pProgress) return;
    m_pProgress->SetPercent(Percent(m_nProgressStep, m_nItemCount));
    if (m_pProgress->WasCancelPressed() && Box(kMsgAskCancelSaveLoad, ui::Buttons::YesNo) == ui::Answer::Yes) {
        m_pProgress.reset();
        throw archive::ArchiveError(archive::ArchiveError::Cause::Cancelled, "cancelled by the user");
    }
}

void CKorSiteUpgraderDoc::Serialize(archive::Archive& ar) {
    if (ar.IsStoring()) {
        ar.WriteInt32(kDocumentVersion);
        ar.WriteInt32(g_nUserChoice);
        ar.WriteString(GetHostVersion());
        ar.WriteInt32(m_nItemCount);
        ar.WriteString(m_strSiteName);
        for (const std::string& s : m_strReserved) ar.WriteString(s);
        ar.WriteCount(m_items.size());
        for (const auto& item : m_items) ar.WriteObject(item.get());
        ar.WriteObject(Owns(m_pCurrent) ? m_pCurrent : nullptr);
        ar.WriteBool(m_bAllDone);
        for (const Rgb& c : m_colors) ar.WriteUInt32(ColorValue(c));
        ar.WriteUInt32(archive::Crc32(ar.Bytes()));
        return;
    }
    const int32_t nVersion = ar.ReadInt32();
    if (nVersion < 1 || nVersion > kDocumentVersion)
        throw archive::ArchiveError(archive::ArchiveError::Cause::BadSchema,
                                    str::Format("unknown document version %d", nVersion));
    if (nVersion >= kFirstVersionWithChecksum) CheckChecksum(ar.Bytes());
    const int32_t nChoice = nVersion >= 4 ? ar.ReadInt32() : g_nUserChoice;
    m_strHostVersion = nVersion >= 3 ? ar.ReadString() : std::string();
    m_nItemCount = nVersion >= 2 ? ar.ReadInt32() : kVersion1ItemCount;
    if (m_nItemCount < 0) BadDocument("negative item count");
    // Another host version's document is set aside by the caller, and nothing is
    // taken from it: its answer belonged to that upgrade, not to this one.
    if (m_strHostVersion != GetHostVersion()) {
        m_nItemCount = 0;
        return;
    }
    g_nUserChoice = nChoice;
    m_strSiteName = ar.ReadString();
    for (std::string& s : m_strReserved) s = ar.ReadString();
    const size_t n = ar.ReadCount(2);  // each item takes at least its 2-byte tag
    for (size_t k = 0; k < n; ++k) {
        std::unique_ptr<CTemplateUpgrade> item = ar.ReadObject<CTemplateUpgrade>();
        if (!item) BadDocument("an empty item in the item list");
        m_items.push_back(std::move(item));
    }
    if (m_nItemCount == 0 && !m_items.empty()) BadDocument("an item count of 0 with items");
    m_pCurrent = ar.ReadReference<CTemplateUpgrade>();
    if (m_pCurrent != nullptr && !Owns(m_pCurrent)) {
        m_pCurrent = nullptr;
        BadDocument("the current item is not in the item list");
    }
    m_bAllDone = ar.ReadInt32() != 0;
    if (nVersion >= 5) {
        std::array<Rgb, kChunkColorCount> colors;
        for (Rgb& c : colors) {
            const uint32_t v = ar.ReadUInt32();
            if (v > 0xFFFFFF) BadDocument("a chunk colour out of range");
            c = Rgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
        }
        m_colors = colors;
    }
    if (nVersion >= kFirstVersionWithChecksum) (void)ar.ReadUInt32();  // checked before anything was read
    // A version number damaged into an older one reads the rest in another layout:
    // whatever it leaves over shows it.
    if (ar.Remaining() != 0) BadDocument("there are bytes after the end of the document");
}

void CKorSiteUpgraderDoc::ReportLoadFailure(const std::string& strWhy) {
    Box(std::string(kMsgLoadFailure) + "\n\nThe upgrade document '" + m_strPathName + "' cannot be used: " + strWhy + ".",
        ui::Buttons::Ok, ui::Icon::Error);
}

bool CKorSiteUpgraderDoc::LoadDocument(const std::string& strPath) {
    DeleteContents();
    m_loadFailure = LoadFailureKind::None;
    m_strLoadFailure.clear();
    Result<std::string> bytes = fs::ReadFile(strPath);
    if (!bytes) {
        m_loadFailure = LoadFailureKind::Unreadable;
        m_strLoadFailure = bytes.error().message;
        return false;
    }
    const int nChoiceBefore = g_nUserChoice;
    m_nProgressStep = 0;
    m_nItemCount = 0;
    m_pProgress = CSmallProgress::Create(kTitleLoading, true);
    std::string why;
    LoadFailureKind kind = LoadFailureKind::Damaged;
    try {
        archive::Archive ar(*bytes, DocumentClasses());
        ar.SetProgress([this] { ProgressStep(); });
        Serialize(ar);
    } catch (const archive::ArchiveError& e) {
        why = e.what();
        if (e.cause() == archive::ArchiveError::Cause::Cancelled) kind = LoadFailureKind::Cancelled;
    } catch (const std::exception& e) {
        // Anything else a damaged file provokes (allocation included) is a failed load too.
        why = e.what();
        if (why.empty()) why = "error";
    }
    m_pProgress.reset();
    if (why.empty()) return true;
    DeleteContents();
    g_nUserChoice = nChoiceBefore;
    m_loadFailure = kind;
    // The archive's own prefix says nothing to the user.
    m_strLoadFailure = why.rfind("archive: ", 0) == 0 ? why.substr(9) : why;
    return false;
}

bool CKorSiteUpgraderDoc::OnSaveDocument(const std::string& strPath) {
    m_nItemCount = static_cast<int32_t>(m_items.size());
    m_nProgressStep = 0;
    // Writing marks items saved; a save that does not reach the disk must not.
    std::vector<bool> edited;
    for (const auto& item : m_items) edited.push_back(item->m_bModified);
    archive::Archive ar;
    m_pProgress = CSmallProgress::Create(kTitleSaving, true);
    bool ok = true;
    try {
        ar.SetProgress([this] { ProgressStep(); });
        Serialize(ar);
    } catch (const archive::ArchiveError&) {
        ok = false;
    }
    m_pProgress.reset();
    // The document reaches the disk whole or not at all; the old one stays otherwise.
    if (ok) ok = fs::WriteFileAtomic(strPath, ar.Buffer()).ok();
    m_bLastSaveFailed = !ok;
    if (!ok) {
        for (size_t i = 0; i < m_items.size(); ++i) m_items[i]->m_bModified = edited[i];
        Box(kMsgSaveFailure, ui::Buttons::Ok, ui::Icon::Error);
        return false;
    }
    m_bModified = false;
    WriteJobDoneIfDue();
    return true;
}

// ------------------------------------------------------------------ commands

void CKorSiteUpgraderDoc::OnFileSave() {
    ui::WaitCursor wait;
    (void)OnSaveDocument(m_strPathName);
}

bool CKorSiteUpgraderDoc::RunCommand(std::string_view strName) {
    if (strName == "upgrade-template")
        OnUpgradeTemplate();
    else if (strName == "upgrade-site")
        OnUpgradeSite();
    else if (strName == "save")
        OnFileSave();
    else
        return false;
    return true;
}

bool CKorSiteUpgraderDoc::CanUpgradeTemplate() const {
    return m_pCurrent != nullptr && m_pJob->m_nStatus != kJobStatusInvalidated;
}

void CKorSiteUpgraderDoc::OnUpgradeTemplate() {
    if (!CanUpgradeTemplate()) return;
    if (HasConflicts(*m_pCurrent) && !AskDefaultNo(str::Format(kMsgAskUpgradeConflict, m_pCurrent->m_strName.c_str())))
        return;
    if (UpgradeItem(*m_pCurrent)) UpdateAllViews(kHintItemUpgraded, m_pCurrent);
}

bool CKorSiteUpgraderDoc::UpgradeItem(CTemplateUpgrade& item) {
    const std::string path = item.m_pUpgradedFile ? item.m_pUpgradedFile->m_strPath : item.m_strName;
    if (item.Upgrade()) {
        m_failedWrites.erase(path);
        return true;
    }
    // The run must not end as a success while a file it settled was never written.
    m_failedWrites.insert(path);
    Box(str::Format(kMsgUpgradeError, path.c_str()));
    return false;
}

bool CKorSiteUpgraderDoc::CanUpgradeSite() const {
    return !m_bAllDone && m_pJob->m_nStatus != kJobStatusInvalidated;
}

void CKorSiteUpgraderDoc::OnUpgradeSite() {
    if (!CanUpgradeSite()) return;
    if (Box(kMsgAskUpgradeSite, ui::Buttons::YesNo) != ui::Answer::Yes) return;
    const std::vector<std::string> conflicted = FilesWithConflicts(m_items);
    const bool bSkipConflicts =
        !conflicted.empty() && !AskDefaultNo(str::Format(kMsgAskUpgradeSiteConflicts, NameLines(conflicted).c_str()));
    UpgradeAll(bSkipConflicts);
    UpdateAllViews(kHintItemList, nullptr);
    CheckAllDone();
}

void CKorSiteUpgraderDoc::SetCurrentItem(CTemplateUpgrade* pItem) {
    m_pCurrent = Owns(pItem) ? pItem : nullptr;
    UpdateAllViews(kHintCurrentItem, m_pCurrent);
}

void CKorSiteUpgraderDoc::SetChunkColor(int nIndex, Rgb color) {
    if (nIndex < 0 || nIndex >= static_cast<int>(m_colors.size())) return;
    m_colors[static_cast<size_t>(nIndex)] = color;
    UpdateAllViews(kHintColorsChanged, m_pCurrent);
}

bool CKorSiteUpgraderDoc::ChangeDiffOptions(int nNewOptions) {
    if (m_pCurrent == nullptr) return false;
    if (m_pCurrent->m_bModified) {
        if (Box(kMsgAskLoseEdits, ui::Buttons::YesNo) != ui::Answer::Yes) return false;
        if (m_pCurrent->Upgrade()) {
            UpdateAllViews(kHintItemUpgraded, m_pCurrent);
            m_bModified = false;
        }
    }
    m_pCurrent->m_nDiffOptions = nNewOptions;
    (void)m_pCurrent->Rediff();
    UpdateAllViews(kHintCurrentItem, m_pCurrent);
    return true;
}

void CKorSiteUpgraderDoc::OnCloseDocument() {
    if (std::any_of(m_items.begin(), m_items.end(), [](const auto& item) { return item->m_bModified; }))
        m_bModified = true;
    if (m_bModified && Box(kMsgAskSaveOnClose, ui::Buttons::YesNo, ui::Icon::Question) == ui::Answer::Yes) {
        ui::WaitCursor wait;
        (void)OnSaveDocument(m_strPathName);
    }
    if (m_bRestartNotice) Box(kMsgRestartNotice);
    m_views.clear();
}

}  // namespace kor::upgrader

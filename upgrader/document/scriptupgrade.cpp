// Script items and the script changes log.
#include "upgrader/document/scriptupgrade.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/strings.h"
#include "platform/uiport.h"
#include "upgrader/job/templatecatalogue.h"
#include "upgrader/job/upgraderapp.h"

namespace kor::upgrader {

namespace {

// Registered through kClass so that the archive can create a CScriptUpgrade while reading.
std::unique_ptr<archive::Object> CreateScript() { return std::make_unique<CScriptUpgrade>(); }

// Rules that frame the log header and each script section.
const std::string kStars(80, '*');
const std::string kDashes(80, '-');

// The log of this run: opened on first need, kept open until the preparation ends.
struct ScriptLog {
    // Null until OpenScriptLog succeeds and again after CloseScriptLog; Write does nothing while
    // it is null.
    std::FILE* file = nullptr;
    std::string path;
    std::string site;

    // Text mode: every LF reaches the file as CR LF.
    void Write(const std::string& text) {
        if (file == nullptr) return;
        // The file is opened with "wb", so this replacement is what puts CR LF into it.
        const std::string crlf = str::ReplaceAll(text, "\n", "\r\n");
        std::fwrite(crlf.data(), 1, crlf.size(), file);
    }
};

ScriptLog& Log() {
    // A function-local static keeps one log for the whole process, shared by OpenScriptLog,
    // WriteScriptSection, CloseScriptLog and ScriptLogPath.
    static ScriptLog log;
    return log;
}

// The folder part of a path with its separator; "" (the current folder) when it has none.
std::string FolderOf(const std::string& path) {
    const std::string parent = path::Parent(path);
    return parent.empty() ? std::string() : path::WithTrailingSep(parent);
}

// Splits at the last '/' or '\\', so "a\\b/c.js" gives "c.js"; a path without a separator comes
// back whole.
std::string BareName(const std::string& path) {
    const size_t sep = path.find_last_of("/\\");
    return sep == std::string::npos ? path : path.substr(sep + 1);
}

}  // namespace

// Schema 1, which is the only schema Serialize accepts when loading.
const archive::ClassInfo CScriptUpgrade::kClass{"CScriptUpgrade", 1, &CreateScript};

// A script item is never merged: after the base reset, m_bNoMerge is set to 1.
void CScriptUpgrade::Reset() {
    CTemplateUpgrade::Reset();
    m_bNoMerge = 1;
}

// Storing goes wholly through the base class; loading checks the schema, then reads the fields
// through ReadFields with 3.
void CScriptUpgrade::Serialize(archive::Archive& ar) {
    if (ar.IsStoring()) {
        CTemplateUpgrade::Serialize(ar);
        return;
    }
    // Any other schema throws ArchiveError with BadSchema, so the load stops before the item's
    // fields are read.
    if (ar.GetObjectSchema() != 1)
        throw archive::ArchiveError(archive::ArchiveError::Cause::BadSchema, "CScriptUpgrade: bad schema");
    ReadFields(ar, 3);
}

bool CScriptUpgrade::CopyNewScript() {
    // The copy replaces the script by renaming a new file over it, which needs the
    // folder to be writable, not the script: a read-only script is replaced and keeps
    // its mode, as every file the program writes does.
    return CopyOver(m_pNewFile->m_strPath, m_pUpgradedFile->m_strPath);
}

// Loads the user, original and new scripts, then copies the new script over the upgraded path in
// every case that gets that far, so a user's change to a script is not kept. It logs the
// differences when the user had changed the script.
bool CScriptUpgrade::Init(long nID, const std::string& strUser, const std::string& strOriginal,
                          const std::string& strUpgraded, const std::string& strNew) {
    BeginInit(nID);
    m_pUpgradedFile->m_strPath = strUpgraded;
    m_pNewFile->m_strPath = strNew;
    // A script that exists but cannot be read is not "missing", and says nothing
    // about the user's changes.
    const std::pair<CTemplateFile*, const std::string*> sources[] = {
        {m_pUserFile.get(), &strUser}, {m_pOldFile.get(), &strOriginal}, {m_pNewFile.get(), &strNew}};
    // The sources are loaded in the order user, original, new; the first that fails ends Init
    // through FailOn, which names that path.
    for (const auto& [file, path] : sources)
        if (Status s = file->Load(*path); !s)
            return FailOn(*path, "cannot read '" + *path + "': " + s.error().message);
    // The upgraded file takes the user file's format.
    m_pUpgradedFile->m_nFormat = m_pUserFile->m_nFormat;
    m_strName = BareName(strUpgraded);
    // Logged before anything is copied, whatever happens next.
    m_log.push_back(str::Format(kMsgTimeGenerated, CurrentDateTimeText().c_str()));
    m_log.emplace_back(kMsgNewFileCopied);
    m_strDescription = CTemplateCatalogue::Instance().GetTemplateDescription(m_strName);

    // A role of 0 for the original or the user script skips the diffs. The new script is copied,
    // and the status is kStatusOriginalMissing when the original has role 0, and
    // kStatusSameOrAccepted otherwise.
    if (m_pOldFile->m_nRole == 0 || m_pUserFile->m_nRole == 0) {
        if (!CopyNewScript()) return false;
        m_nStatus = m_pOldFile->m_nRole == 0 ? kStatusOriginalMissing : kStatusSameOrAccepted;
        // The upgraded file is loaded after the copy, and StatusRecorded runs only when that load
        // succeeds.
        return LoadUpgraded() && StatusRecorded(m_nStatus);  // a failed item writes no status
    }
    // All three diff lists are cleared, though only two are filled here; m_diffNewUser stays
    // empty.
    m_diffUserOld.clear();
    m_diffOldNew.clear();
    m_diffNewUser.clear();
    bool ok = DiffFiles(m_diffUserOld, *m_pUserFile, *m_pOldFile);
    // The second diff runs even when the first failed; ok keeps any failure until after the copy.
    ok = DiffFiles(m_diffOldNew, *m_pOldFile, *m_pNewFile) && ok;
    // Chunks and proposals are dropped from all four files, so a script item keeps only its diff
    // lists.
    for (CTemplateFile* f : {m_pUserFile.get(), m_pOldFile.get(), m_pNewFile.get(), m_pUpgradedFile.get()}) {
        f->m_chunks.clear();
        f->m_proposed.clear();
    }
    if (!CopyNewScript()) return false;
    m_nStatus = kStatusSameOrAccepted;
    // An original without kRoleUser means the user changed the script, and only then is a section
    // logged; a log that cannot be opened skips the section.
    const bool userChanged = (m_pOldFile->m_nRole & kRoleUser) == 0;
    if (userChanged && OpenScriptLog(strUpgraded))
        WriteScriptSection(*this);
    // The new script is already in place here, so a failed diff still leaves it copied but records
    // no status.
    return ok && StatusRecorded(kStatusSameOrAccepted);  // a failed item writes no status
}

// ------------------------------------------------------------------ the log

std::string LinesText(int nFirst, int nLast) {
    return nFirst == nLast ? str::Format("line %d", nFirst) : str::Format("lines %d to %d", nFirst, nLast);
}

// Records hold zero-based lines, shown one-based. On the user side, left is the user-modified
// script and right is the original; on the Korvane side, left is the original and right is the new
// script. The swaps keep each range next to the script it belongs to.
std::string ScriptDifferenceText(const DiffList& list, bool bUserSide) {
    std::string out;
    for (const DiffRecord& r : list) {
        const std::string L = LinesText(r.nLeftFirst + 1, r.nLeftLast + 1);
        const std::string R = LinesText(r.nRightFirst + 1, r.nRightLast + 1);
        const char* fmt = nullptr;
        const std::string *first = &L, *second = &R;
        if (bUserSide) {
            if (r.nType == DiffRecord::kAdd) {
                fmt = "User removed %s from original script after %s in user-modified script.\n";
                first = &R, second = &L;
            } else if (r.nType == DiffRecord::kDelete) {
                fmt = "User inserted %s in user-modified script before %s in original script.\n";
            } else if (r.nType == DiffRecord::kChange) {
                fmt = "User changed %s in original script to %s in user-modified script.\n";
                first = &R, second = &L;
            }
        } else {
            if (r.nType == DiffRecord::kAdd) {
                fmt = "Korvane inserted %s in new script before %s in original script.\n";
                first = &R, second = &L;
            } else if (r.nType == DiffRecord::kDelete) {
                fmt = "Korvane removed %s from original script after %s in new script.\n";
            } else if (r.nType == DiffRecord::kChange) {
                fmt = "Korvane changed %s in original script to %s in new script.\n";
            }
        }
        // Records of any other type leave fmt null and add no text.
        if (fmt != nullptr) out += str::Format(fmt, first->c_str(), second->c_str());
    }
    return out;
}

// Must be set before OpenScriptLog, which puts the site's original version into the header.
void SetScriptLogSite(const std::string& strSite) { Log().site = strSite; }

// Opens the log at most once while it is open; later calls return true at once.
bool OpenScriptLog(const std::string& strUpgradedFile) {
    ScriptLog& log = Log();
    if (log.file != nullptr) return true;
    const std::string version = GetHostVersion();
    // The log goes into the folder of the first upgraded script that needs it, named from
    // kScriptLogName with the host version.
    std::string path = FolderOf(strUpgradedFile) + str::Format(kScriptLogName, version.c_str());
    if (!path.empty() && !path::IsSep(path.front())) {
        // The user is told the full path.
        char cwd[4096];
        // A relative path is made absolute from the current folder; when getcwd fails, the
        // relative path is kept.
        if (::getcwd(cwd, sizeof cwd) != nullptr) path = path::Join(cwd, path);
    }
    log.file = std::fopen(path.c_str(), "wb");
    // The user is shown the failure and false is returned. The file stays null, so the next script
    // that needs the log tries to open it again.
    if (log.file == nullptr) {
        ui::Current().MessageBox(str::Format(kMsgScriptLogCannotCreate, path.c_str()), kAppCaption, ui::Buttons::Ok,
                                 ui::Icon::None);
        return false;
    }
    log.path = path;
    log.Write(kStars + "\n\n");
    log.Write("Korvane Site Upgrader, Script changes log\n\n");
    // The header names the site's original version and the host version.
    log.Write(str::Format("Upgrade of scripts from version %s\n\t\tTo version s%s\n",
                          GetOriginalVersion(log.site).c_str(), version.c_str()));
    log.Write("\n" + kStars + "\n\n");
    return true;
}

// Does nothing while the log is closed. Otherwise it writes a section naming the script's three
// source paths, then each non-empty diff list in words.
void WriteScriptSection(const CScriptUpgrade& item) {
    ScriptLog& log = Log();
    if (log.file == nullptr) return;
    // A missing file prints as an empty path.
    const auto pathOf = [](const std::unique_ptr<CTemplateFile>& f) { return f ? f->m_strPath : std::string(); };
    log.Write("\n" + kDashes + "\n\n");
    log.Write(str::Format("Script Name: %s\n\nOriginal script:\t%s\nUser Modified script:\t%s\nNew Version Script:\t%s\n\n",
                          item.m_strName.c_str(), pathOf(item.m_pOldFile).c_str(), pathOf(item.m_pUserFile).c_str(),
                          pathOf(item.m_pNewFile).c_str()));
    log.Write(kDashes + "\n\n");
    if (!item.m_diffUserOld.empty())
        log.Write("Differences between old script and user modified script\n" +
                  ScriptDifferenceText(item.m_diffUserOld, true));
    log.Write("\n");
    if (!item.m_diffOldNew.empty())
        log.Write("Differences between old and new scripts\n" + ScriptDifferenceText(item.m_diffOldNew, false));
    // Each section is flushed so that its text reaches the file before the log is closed.
    std::fflush(log.file);
}

// The path is copied before it is cleared so the message names the file just closed; a second call
// does nothing and shows no message.
void CloseScriptLog() {
    ScriptLog& log = Log();
    if (log.file == nullptr) return;
    const std::string path = log.path;
    std::fclose(log.file);
    log.file = nullptr;
    log.path.clear();
    ui::Current().MessageBox(str::Format(kMsgScriptLogWritten, path.c_str()), kAppCaption, ui::Buttons::Ok,
                             ui::Icon::None);
}

// Empty while no log is open.
std::string ScriptLogPath() { return Log().path; }

}  // namespace kor::upgrader

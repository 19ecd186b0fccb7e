// The journal of uploaded test scripts and the clean-up of unfinished passes.
#include "netwizard/probes/uploadjournal.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/connections.h"
#include "netwizard/probes/scriptupload.h"
#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {

// Fields are tab-separated, one entry a line; tab, line breaks and backslash escaped.
std::string Escape(const std::string& text) {
    // A backslash is escaped as well, so a real backslash followed by t is never read back as a
    // tab: "a\tb" typed as four characters becomes "a\\tb", while a tab character becomes "\t".
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// A backslash at the very end is kept as it stands; after a backslash, any character other than t,
// n or r stands for itself, so "\\" yields one backslash.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

// Seven tab-separated fields, the first the fixed tag "upload"; Parse expects exactly this count
// and order.
std::string Line(const UploadJournalEntry& e) {
    return "upload\t" + std::to_string(e.pid) + "\t" + Escape(e.server) + "\t" + Escape(e.user) + "\t" +
           Escape(e.loginDirectory) + "\t" + Escape(e.cgiBinPath) + "\t" + Escape(e.name) + "\n";
}

// A line is rejected when it has other than seven fields, a different tag, a pid that is not a
// whole positive decimal, or an empty name; the empty piece after the file's final newline
// therefore never becomes an entry.
bool Parse(const std::string& line, UploadJournalEntry& e) {
    const std::vector<std::string> f = str::Split(line, '\t');
    if (f.size() != 7 || f[0] != "upload") return false;
    char* end = nullptr;
    e.pid = std::strtol(f[1].c_str(), &end, 10);
    // end at the start means no digits, a non-NUL end means trailing text such as "12x", and pids
    // of 0 or below are refused because kill() with such values addresses process groups instead
    // of one process.
    if (end == f[1].c_str() || *end != '\0' || e.pid <= 0) return false;
    e.server = Unescape(f[2]);
    e.user = Unescape(f[3]);
    e.loginDirectory = Unescape(f[4]);
    e.cgiBinPath = Unescape(f[5]);
    e.name = Unescape(f[6]);
    return !e.name.empty();
}

UploadJournalEntry EntryFor(const NetworkSettings& record, const std::string& name) {
    // The entry records this process's pid, which lets RemoveUnfinishedUploads skip the files of
    // wizards that are still running.
    return {static_cast<long>(::getpid()), record.m_strFtpServerAddress, record.m_strFtpUserName,
            record.m_strFtpLoginDirectory, record.m_strFtpPathToCgiBin, name};
}

// The whole journal replaced at once: a crash never leaves half an entry.
bool WriteJournal(const std::vector<UploadJournalEntry>& entries) {
    const std::string path = UploadJournalPath();
    // An empty list removes the file rather than writing an empty one, so a journal file only
    // exists while it names something.
    if (entries.empty()) return fs::RemoveFile(path).ok();
    std::string text;
    for (const UploadJournalEntry& e : entries) text += Line(e);
    return fs::WriteFileAtomic(path, text).ok();
}

// Signal 0 sends nothing and only checks whether the process exists; EPERM means it exists under
// another user, so it still counts as running.
bool ProcessRunning(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// The record whose account the entry was made with, or nullptr.
const NetworkSettings* AccountOf(const UploadJournalEntry& e, const NetworkSettings& main,
                                 const NetworkSettings& secure) {
    // The main record is tried before the secure one; a record with an empty server address never
    // matches, even an entry whose server is empty too.
    for (const NetworkSettings* r : {&main, &secure})
        if (!r->m_strFtpServerAddress.empty() && r->m_strFtpServerAddress == e.server && r->m_strFtpUserName == e.user)
            return r;
    return nullptr;
}

// Logs in with `account`, goes to the entry's cgi-bin and removes the file; true when
// it is gone.
bool RemoveFromServer(const UploadJournalEntry& e, const NetworkSettings& account) {
    // The account is copied and its login and cgi-bin directories replaced by the entry's, so the
    // delete goes where the file was put even if the settings changed since.
    NetworkSettings record(account);
    record.m_strFtpLoginDirectory = e.loginDirectory;
    record.m_strFtpPathToCgiBin = e.cgiBinPath;
    SessionPtr session;
    FtpConnectionPtr ftp;
    // If the login fails the entry is not reported gone and stays in the journal for a later
    // start.
    if (!OpenFtpConnection(true, session, ftp, record, nullptr, true)) return false;
    const bool gone = DeleteTestScript(*ftp, e.name);
    CloseConnection(session, ftp);
    return gone;
}

}  // namespace

std::string UploadJournalPath() {
    return path::Join(path::Parent(reg::DefaultHivePath()), "NetSetupWizard-uploads.journal");
}

std::vector<UploadJournalEntry> ReadUploadJournal() {
    std::vector<UploadJournalEntry> entries;
    Result<std::string> text = fs::ReadFile(UploadJournalPath());
    if (!text) return entries;
    for (const std::string& line : str::Split(*text, '\n')) {
        UploadJournalEntry e;
        if (Parse(line, e)) entries.push_back(std::move(e));
    }
    return entries;
}

bool JournalUpload(const NetworkSettings& record, const std::string& name) {
    // An entry equal in every field, this pid included, is already there, so it is not added again
    // and nothing is written.
    std::vector<UploadJournalEntry> entries = ReadUploadJournal();
    const UploadJournalEntry entry = EntryFor(record, name);
    for (const UploadJournalEntry& e : entries)
        if (e == entry) return true;
    entries.push_back(entry);
    return WriteJournal(entries);
}

void JournalRemoved(const NetworkSettings& record, const std::string& name) {
    std::vector<UploadJournalEntry> entries = ReadUploadJournal();
    const UploadJournalEntry entry = EntryFor(record, name);
    const size_t before = entries.size();
    // std::erase removes every equal entry, and the file is rewritten only when at least one was
    // removed.
    std::erase(entries, entry);
    if (entries.size() != before) (void)WriteJournal(entries);
}

int RemoveUnfinishedUploads(const NetworkSettings& main, const NetworkSettings& secure) {
    const std::vector<UploadJournalEntry> entries = ReadUploadJournal();
    // With no journal, no server is contacted at all.
    if (entries.empty()) return 0;
    std::vector<UploadJournalEntry> dealtWith;
    for (const UploadJournalEntry& e : entries) {
        if (ProcessRunning(e.pid)) continue;  // a pass of a wizard still open
        const NetworkSettings* account = AccountOf(e, main, secure);
        // Entries without a matching account, or whose removal fails, are not collected and so
        // stay in the journal.
        if (account != nullptr && RemoveFromServer(e, *account)) dealtWith.push_back(e);
    }
    if (dealtWith.empty()) return 0;
    // Read again: another wizard may have added entries meanwhile.
    std::vector<UploadJournalEntry> left = ReadUploadJournal();
    // Only the entries dealt with are taken out of the fresh read, so anything another wizard
    // added meanwhile is kept.
    for (const UploadJournalEntry& e : dealtWith) std::erase(left, e);
    (void)WriteJournal(left);
    // The count is of entries dealt with, which includes files that were found already gone.
    return static_cast<int>(dealtWith.size());
}

}  // namespace kor::netwizard

// The local journal of what a wizard pass has put on a server: an entry is written
// before each test script goes up and taken out once the script is gone again. What
// a killed or crashed pass leaves named there is removed from the server at the next
// start of the wizard.
#pragma once

#include <string>
#include <vector>

namespace kor::netwizard {

class NetworkSettings;

// One script on a server. The password is never written: the cleaning pass logs in
// with the settings it is given, and only to the same server as the same user.
struct UploadJournalEntry {
    long pid = 0;                // the wizard process that uploaded it
    std::string server;          // FtpServerAddress
    std::string user;            // FtpUserName
    std::string loginDirectory;  // FtpLoginDirectory (absolute)
    std::string cgiBinPath;      // FtpPathToCgiBin (may be relative to the login directory)
    std::string name;            // the file's name in the cgi-bin
    bool operator==(const UploadJournalEntry&) const = default;
};

// "NetSetupWizard-uploads.journal" beside the registry hive (the host's home).
std::string UploadJournalPath();

// Every entry of the journal (none when it is missing or cannot be read; lines that
// do not read are skipped).
std::vector<UploadJournalEntry> ReadUploadJournal();

// Adds the entry for `name` uploaded now with `record`'s FTP account; false when the
// journal cannot be written (the upload goes on: this process still cleans up).
bool JournalUpload(const NetworkSettings& record, const std::string& name);
// Takes that entry out again (the script is gone); the journal file goes with its
// last entry.
void JournalRemoved(const NetworkSettings& record, const std::string& name);

// At the wizard's start: for each entry of a process that is no longer running whose
// server and user are those of one of the records, logs in with that record's
// account, removes the file and takes the entry out. Entries that cannot be dealt
// with now (another account, a server that cannot be reached) stay for a later
// start. Shows nothing. Returns how many files were removed (or found gone).
int RemoveUnfinishedUploads(const NetworkSettings& main, const NetworkSettings& secure);

}  // namespace kor::netwizard

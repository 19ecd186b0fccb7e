// The host's [UpgradeFiles] table: one row per site file of an upgrade job.
#pragma once

#include <string>
#include <vector>

#include "platform/odbc.h"
#include "platform/result.h"
#include "upgrader/job/upgradejobsset.h"

namespace kor::upgrader {

// Writes nStatus into the [UpgradeFiles] row nID. False, without a message, when the
// row does not exist (the host may have deleted it) or the database fails; in the
// second case CTemplateUpgrade::StatusWriteFailure() holds the data source's message
// (else it is empty).
bool UpdateUpgradeFileStatus(long nID, long nStatus);

// Bit of nUpgradeOptions that marks a Perl script: replaced, never merged.
inline constexpr long kUpgradeOptionScript = 1;

// One [UpgradeFiles] row as plain values.
struct UpgradeFileRow {
    long nID = 0;
    long nUpgradeID = 0;
    std::string sNewVersionFile;  // the template as the new theme ships it
    std::string sOldVersionFile;  // the template as the old theme shipped it
    std::string sUserFile;        // the user's version
    std::string sUpgradeFile;     // where the result is written
    long nStatus = 0;
    long nUpgradeOptions = 0;
    // Empty when the row is usable; otherwise why not (for instance a path that
    // could not be read whole). Such a row must not be worked on.
    std::string strError;

    bool IsScript() const { return (nUpgradeOptions & kUpgradeOptionScript) != 0; }
    bool IsUsable() const { return strError.empty(); }
};

// Every row of job nUpgradeID, in the data source's order. Fails with the
// database's message when the table cannot be read; a single bad row does not
// fail the call but carries its strError.
Result<std::vector<UpgradeFileRow>> ReadUpgradeFiles(long nUpgradeID);

// One [UpgradeFiles] row set; see CUpgradeJobsSet for the rules.
class CUpgradeFilesSet {
public:
    static constexpr const char* kDefaultConnect = kUpgradeConnect;
    static constexpr const char* kDefaultSQL = "[UpgradeFiles]";

    explicit CUpgradeFilesSet(odbc::Connection& db = UpgradeDatabase());

    void OpenJob(long nUpgradeID);  // "[nUpgradeID] = n"
    void OpenFile(long nID);        // "[nID] = n"
    bool IsEOF() const;
    void MoveNext();
    long GetRecordCount() const;

    // Writes nStatus into the current row; throws when the row no longer exists.
    void UpdateStatus(long nStatus);

    // The current row (valid while !IsEOF()).
    const UpgradeFileRow& Row() const { return m_row; }

private:
    void Load();
    odbc::Recordset m_rs;
    UpgradeFileRow m_row;
};

}  // namespace kor::upgrader

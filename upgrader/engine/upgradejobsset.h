// The host's [UpgradeJobs] table as the upgrader binds it, and the one database
// connection that every upgrade record set shares.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/odbc.h"

namespace kor::upgrader {

// The data source the host keeps its upgrade tables in.
inline constexpr const char* kUpgradeConnect = "ODBC;DSN=KorvaneStorlane7";

// The shared connection, opened on first use with kUpgradeConnect and kept open
// until CloseUpgradeDatabase(). Throws odbc::DbException when it cannot be opened
// (the next call tries again).
odbc::Connection& UpgradeDatabase();
bool IsUpgradeDatabaseOpen();
void CloseUpgradeDatabase();  // no-op when it is not open

// One [UpgradeJobs] row set. Open one per query and let it go: the host may hold
// the same database open, so no set is kept between operations.
// Every member that touches the database throws odbc::DbException.
class CUpgradeJobsSet {
public:
    static constexpr const char* kDefaultConnect = kUpgradeConnect;
    static constexpr const char* kDefaultSQL = "[UpgradeJobs]";

    explicit CUpgradeJobsSet(odbc::Connection& db = UpgradeDatabase());

    void Open();                    // every row, in the data source's order
    void OpenJob(long nUpgradeID);  // "[nUpgradeID] = n"
    bool IsEOF() const;
    void MoveNext();

    // Writes m_nStatus into the current row; the upgrader changes no other column.
    // Throws when the row no longer exists.
    void UpdateStatus(long nStatus);

    // Bound columns of the current row (valid while !IsEOF()). Texts are whole,
    // whatever the declared column width.
    long m_nUpgradeID = 0;
    std::string m_sName;
    long m_nStatus = 0;
    std::string m_sJobFileName;
    std::string m_sJobVersion;

private:
    void Load();
    odbc::Recordset m_rs;
};

}  // namespace kor::upgrader

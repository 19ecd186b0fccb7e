// The host's [UpgradeJobs] table as the upgrader binds it, and the one database
// connection that every upgrade record set shares.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/odbc.h"

namespace kor::upgrader {

// The data source the host keeps its upgrade tables in.
inline constexpr const char* kUpgradeDataSource = "KorvaneStorlane7";
inline constexpr const char* kUpgradeConnect = "ODBC;DSN=KorvaneStorlane7";

// A database error as the user is told it: the data source is named when the
// error text does not name it already.
std::string DataSourceError(const std::string& strWhat);

// The shared connection, opened on first use with kUpgradeConnect and kept open
// until CloseUpgradeDatabase(). Throws odbc::DbException when it cannot be opened
// (the next call tries again).
odbc::Connection& UpgradeDatabase();
bool IsUpgradeDatabaseOpen();
void CloseUpgradeDatabase();  // no-op when it is not open

// The byte length of text columns as the database stores them, per row key, for
// the rows that `filter` (with `params`) selects: the driver hands a text back only
// up to its first NUL byte, so a value read shorter than this was cut. nullopt
// when the data source cannot say. `table`, `keyColumn` and `columns` are our own
// names, never outside text.
using StoredLengths = std::map<int64_t, std::vector<int64_t>>;
std::optional<StoredLengths> StoredTextLengths(odbc::Connection& db, const std::string& table,
                                               const std::string& keyColumn,
                                               const std::vector<std::string>& columns,
                                               const std::string& filter, const std::vector<odbc::Field>& params);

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

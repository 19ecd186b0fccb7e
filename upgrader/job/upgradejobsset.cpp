// [UpgradeJobs] binding and the shared upgrade database connection.
#include "upgrader/job/upgradejobsset.h"

namespace kor::upgrader {

namespace {
// A function-local static, so the one connection pointer is created on first call and every
// function here reads and resets the same one.
std::unique_ptr<odbc::Connection>& SharedConnection() {
    static std::unique_ptr<odbc::Connection> connection;
    return connection;
}
}  // namespace

odbc::Connection& UpgradeDatabase() {
    auto& connection = SharedConnection();
    // Opened only when null. If Open throws, the pointer stays null and the next call tries again,
    // and after CloseUpgradeDatabase the next call reopens.
    if (!connection) connection = odbc::Connection::Open(kUpgradeConnect);
    return *connection;
}

std::string DataSourceError(const std::string& strWhat) {
    // The check looks for the quoted name, so a message that already quotes the data source comes
    // back unchanged; any other text, such as "timeout", becomes "data source '<name>': timeout".
    const std::string name = std::string("'") + kUpgradeDataSource + "'";
    if (strWhat.find(name) != std::string::npos) return strWhat;
    return "data source " + name + ": " + strWhat;
}

bool IsUpgradeDatabaseOpen() { return SharedConnection() != nullptr; }

void CloseUpgradeDatabase() { SharedConnection().reset(); }

std::optional<StoredLengths> StoredTextLengths(odbc::Connection& db, const std::string& table,
                                               const std::string& keyColumn,
                                               const std::vector<std::string>& columns,
                                               const std::string& filter, const std::vector<odbc::Field>& params) {
    std::string sql = "SELECT [" + keyColumn + "]";
    // One length per requested column, in the given order; the cast to BLOB makes LENGTH count
    // stored bytes, including any after a NUL.
    for (const auto& column : columns) sql += ", LENGTH(CAST([" + column + "] AS BLOB))";
    sql += " FROM " + table;
    if (!filter.empty()) sql += " WHERE " + filter;
    try {
        StoredLengths lengths;
        for (const auto& row : db.Query(sql, params)) {
            // Column 0 is the key; the rest follow `columns`, so out[0] is the length of
            // columns[0].
            auto& out = lengths[odbc::FieldInt(row.at(0))];
            for (size_t i = 1; i < row.size(); ++i) out.push_back(odbc::FieldInt(row[i]));
        }
        return lengths;
    } catch (const odbc::DbException&) {
        return std::nullopt;  // a data source without this SQL: nothing to compare with
    }
}

CUpgradeJobsSet::CUpgradeJobsSet(odbc::Connection& db) : m_rs(db) {}

void CUpgradeJobsSet::Open() {
    m_rs.Open(kDefaultSQL);
    Load();
}

void CUpgradeJobsSet::OpenJob(long nUpgradeID) {
    m_rs.Open(kDefaultSQL, "[nUpgradeID] = ?", {odbc::Field{int64_t{nUpgradeID}}});
    Load();
}

bool CUpgradeJobsSet::IsEOF() const { return m_rs.IsEOF(); }

void CUpgradeJobsSet::MoveNext() {
    m_rs.MoveNext();
    Load();
}

void CUpgradeJobsSet::UpdateStatus(long nStatus) {
    m_rs.Edit();
    m_rs.Set("nStatus", odbc::Field{int64_t{nStatus}});
    m_rs.Update();
    // Mirrored only after Update returns, so a throwing Update leaves the bound value as it was.
    m_nStatus = nStatus;
}

void CUpgradeJobsSet::Load() {
    // At the end nothing is read, so the bound fields keep the last row's values.
    if (m_rs.IsEOF()) return;
    m_nUpgradeID = m_rs.GetLong("nUpgradeID");
    m_sName = m_rs.GetText("sName");
    m_nStatus = m_rs.GetLong("nStatus");
    m_sJobFileName = m_rs.GetText("sJobFileName");
    m_sJobVersion = m_rs.GetText("sJobVersion");
}

}  // namespace kor::upgrader

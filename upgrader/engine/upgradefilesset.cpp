// [UpgradeFiles] binding: the job's file rows and their status writes.
#include "upgrader/engine/upgradefilesset.h"

namespace kor::upgrader {

// Sets one row's status by its id. It returns false when no row has that id or when any database
// error is thrown, and true after the write.
bool UpdateUpgradeFileStatus(long nID, long nStatus) {
    try {
        CUpgradeFilesSet set;
        set.OpenFile(nID);
        if (set.IsEOF()) return false;
        set.UpdateStatus(nStatus);
        return true;
    } catch (const odbc::DbException&) {
        return false;
    }
}

// Collects every row of the job in the data source's order; a database error becomes an Error
// carrying its message.
Result<std::vector<UpgradeFileRow>> ReadUpgradeFiles(long nUpgradeID) {
    try {
        CUpgradeFilesSet set;
        set.OpenJob(nUpgradeID);
        std::vector<UpgradeFileRow> rows;
        for (; !set.IsEOF(); set.MoveNext()) rows.push_back(set.Row());
        return rows;
    } catch (const odbc::DbException& e) {
        return Error{e.what()};
    }
}

CUpgradeFilesSet::CUpgradeFilesSet(odbc::Connection& db) : m_rs(db) {}

void CUpgradeFilesSet::OpenJob(long nUpgradeID) {
    m_rs.Open(kDefaultSQL, "[nUpgradeID] = ?", {odbc::Field{int64_t{nUpgradeID}}});
    Load();
}

void CUpgradeFilesSet::OpenFile(long nID) {
    m_rs.Open(kDefaultSQL, "[nID] = ?", {odbc::Field{int64_t{nID}}});
    Load();
}

bool CUpgradeFilesSet::IsEOF() const { return m_rs.IsEOF(); }

void CUpgradeFilesSet::MoveNext() {
    m_rs.MoveNext();
    Load();
}

long CUpgradeFilesSet::GetRecordCount() const { return m_rs.GetRecordCount(); }

void CUpgradeFilesSet::UpdateStatus(long nStatus) {
    m_rs.Edit();
    m_rs.Set("nStatus", odbc::Field{int64_t{nStatus}});
    m_rs.Update();
    // Keeps the cached row in step with the column just written.
    m_row.nStatus = nStatus;
}

// Refreshes m_row from the current record after every Open and MoveNext; past the end it is a
// default row.
void CUpgradeFilesSet::Load() {
    m_row = UpgradeFileRow{};
    if (m_rs.IsEOF()) return;
    m_row.nID = m_rs.GetLong("nID");
    m_row.nUpgradeID = m_rs.GetLong("nUpgradeID");
    m_row.sNewVersionFile = m_rs.GetText("sNewVersionFile");
    m_row.sOldVersionFile = m_rs.GetText("sOldVersionFile");
    m_row.sUserFile = m_rs.GetText("sUserFile");
    m_row.sUpgradeFile = m_rs.GetText("sUpgradeFile");
    m_row.nStatus = m_rs.GetLong("nStatus");
    m_row.nUpgradeOptions = m_rs.GetLong("nUpgradeOptions");
}

}  // namespace kor::upgrader

// [UpgradeFiles] binding: the job's file rows and their status writes.
#include "upgrader/job/upgradefilesset.h"

#include "platform/strings.h"
#include "upgrader/merge/templateupgrade.h"

namespace kor::upgrader {

namespace {

const std::vector<std::string> kPathColumns = {"sNewVersionFile", "sOldVersionFile", "sUserFile", "sUpgradeFile"};

const std::string& PathOf(const UpgradeFileRow& row, size_t column) {
    const std::string* paths[] = {&row.sNewVersionFile, &row.sOldVersionFile, &row.sUserFile, &row.sUpgradeFile};
    return *paths[column];
}

// A shortened path would name another file, so a row whose path did not come
// back whole is marked unusable instead.
void CheckPathsWhole(UpgradeFileRow& row, const StoredLengths& stored) {
    const auto it = stored.find(row.nID);
    if (it == stored.end()) return;
    for (size_t i = 0; i < kPathColumns.size() && i < it->second.size(); ++i) {
        const std::string& path = PathOf(row, i);
        if (static_cast<int64_t>(path.size()) >= it->second[i]) continue;
        row.strError = str::Format(
            "The upgrade file %ld cannot be used: its %s is %lld bytes long in the database, "
            "but only %zu bytes of it could be read (\"%s\").",
            row.nID, kPathColumns[i].c_str(), static_cast<long long>(it->second[i]), path.size(), path.c_str());
        return;
    }
}

// Items write their status into the host's table in every program that holds it
// (the merge below knows no database; a program may still set another writer).
const bool kStatusWriterSet = [] {
    CTemplateUpgrade::SetStatusWriter(&UpdateUpgradeFileStatus);
    return true;
}();

}  // namespace

bool UpdateUpgradeFileStatus(long nID, long nStatus) {
    CTemplateUpgrade::StatusWriteFailure().clear();
    try {
        CUpgradeFilesSet set;
        set.OpenFile(nID);
        if (set.IsEOF()) return false;
        set.UpdateStatus(nStatus);
        return true;
    } catch (const odbc::DbException& e) {
        // The driver's errors carry a state; a row deleted meanwhile is the layer's own.
        if (!e.sqlState().empty()) CTemplateUpgrade::StatusWriteFailure() = DataSourceError(e.what());
        return false;
    }
}

Result<std::vector<UpgradeFileRow>> ReadUpgradeFiles(long nUpgradeID) {
    try {
        CUpgradeFilesSet set;
        set.OpenJob(nUpgradeID);
        std::vector<UpgradeFileRow> rows;
        for (; !set.IsEOF(); set.MoveNext()) rows.push_back(set.Row());
        const auto stored = StoredTextLengths(UpgradeDatabase(), CUpgradeFilesSet::kDefaultSQL, "nID", kPathColumns,
                                              "[nUpgradeID] = ?", {odbc::Field{int64_t{nUpgradeID}}});
        if (stored)
            for (auto& row : rows) CheckPathsWhole(row, *stored);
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
    m_row.nStatus = nStatus;
}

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

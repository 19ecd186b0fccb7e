// Finding the upgrade job of this run and writing its status.
#include "upgrader/job/upgradejob.h"

#include "upgrader/job/templatecatalogue.h"
#include "upgrader/job/upgradejobsset.h"
#include "upgrader/job/hostregistry.h"

namespace kor::upgrader {

namespace {
// Exact equality on both fields, version first; an empty strSite acts as a wildcard. For example,
// version "7.0.2" with site "" accepts a Books 7.0.2 row, while "7.0.20" or "shop" are rejected.
bool Qualifies(const CUpgradeJobsSet& row, const std::string& strVersion, const std::string& strSite) {
    if (row.m_sJobVersion != strVersion) return false;
    return strSite.empty() || row.m_sName == strSite;
}
}  // namespace

bool CUpgradeJob::FindJob(const std::string& strSite) {
    // Cleared first so LookupError reflects only this call.
    m_strLookupError.clear();
    // A registry failure ends the lookup before the database is opened.
    const Result<std::string> version = ReadHostVersion();
    if (!version) {
        m_strLookupError = version.error().message;
        return false;
    }
    const std::string& strVersion = *version;
    try {
        CUpgradeJobsSet set;
        for (set.Open(); !set.IsEOF(); set.MoveNext()) {
            if (!Qualifies(set, strVersion, strSite)) continue;
            m_strSiteName = set.m_sName;
            // The 64-bit row values are narrowed to the job's 32-bit fields.
            m_nUpgradeID = static_cast<int32_t>(set.m_nUpgradeID);
            m_nStatus = static_cast<int32_t>(set.m_nStatus);
            return true;
        }
    } catch (const odbc::DbException& e) {
        // No job can be chosen; the caller tells the user why.
        m_strLookupError = DataSourceError(e.what());
    }
    return false;
}

bool CUpgradeJob::IsWhole(const std::string& strJobFileName) const {
    // Compares the length read back against the length the database stores for this job's
    // sJobFileName. When those lengths cannot be fetched or are absent, the path is taken as
    // whole.
    const auto stored = StoredTextLengths(UpgradeDatabase(), CUpgradeJobsSet::kDefaultSQL, "nUpgradeID",
                                          {"sJobFileName"}, "[nUpgradeID] = ?", {odbc::Field{int64_t{m_nUpgradeID}}});
    if (!stored || stored->empty() || stored->begin()->second.empty()) return true;
    return static_cast<int64_t>(strJobFileName.size()) >= stored->begin()->second.front();
}

std::string CUpgradeJob::GetJobFileName() {
    // Only a non-empty path is cached, so a failed or shortened read is retried on the next call.
    if (!m_strJobFileName.empty()) return m_strJobFileName;
    try {
        CUpgradeJobsSet set;
        set.OpenJob(m_nUpgradeID);
        if (!set.IsEOF() && IsWhole(set.m_sJobFileName)) m_strJobFileName = set.m_sJobFileName;
    } catch (const odbc::DbException& e) {
        m_strLookupError = DataSourceError(e.what());
    }
    return m_strJobFileName;
}

// Failures are swallowed here without setting LookupError; the caller sees only false.
bool CUpgradeJob::SetJobStatus(int32_t nStatus) {
    try {
        CUpgradeJobsSet set;
        set.OpenJob(m_nUpgradeID);
        if (set.IsEOF()) return false;
        set.UpdateStatus(nStatus);
        return true;
    } catch (const odbc::DbException&) {
        return false;
    }
}

std::string CUpgradeJob::GetTemplateDescription(const std::string& strFileName) const {
    return CTemplateCatalogue::Instance().GetTemplateDescription(strFileName);
}

}  // namespace kor::upgrader

// The upgrade job chosen for this run: one [UpgradeJobs] row.
#pragma once

#include <cstdint>
#include <string>

namespace kor::upgrader {

// Job status written by the host when a new theme was applied after the job was
// made: such a job must not be worked on. Every other value is worked on alike.
inline constexpr int32_t kJobStatusInvalidated = 0;
// Written by the upgrader when every file of the job is settled.
inline constexpr int32_t kJobStatusDone = 3;

class CUpgradeJob {
public:
    // Takes the first row (in the data source's order) whose sJobVersion equals the
    // installed host version exactly and whose sName equals strSite exactly; with
    // an empty strSite the first row of that version, whatever its site. False,
    // leaving the job unchanged, when there is none, or when the database or the
    // registry fails (then LookupError() says why).
    bool FindJob(const std::string& strSite);

    // The path of the job's upgrade document, read from the job row on first use.
    // "" when no job was found, the row is gone, the path could not be read whole
    // (a shortened path would name another file) or the database fails (then the
    // next call asks again, and LookupError() says why).
    std::string GetJobFileName();

    // Why the last FindJob or GetJobFileName could not look at all: the database's
    // or the registry's error, naming the data source or the file. "" when it
    // looked (whether or not it found a job).
    const std::string& LookupError() const { return m_strLookupError; }

    // Writes nStatus into the job row. False when the row is gone or the database fails.
    bool SetJobStatus(int32_t nStatus);

    // What the catalogue says of a bare template file name ("" when unknown).
    std::string GetTemplateDescription(const std::string& strFileName) const;

    bool IsFound() const { return m_nUpgradeID != -1; }

    std::string m_strSiteName;
    std::string m_strJobFileName;  // empty until first asked for
    int32_t m_nUpgradeID = -1;     // -1 until a job is found
    int32_t m_nStatus = 0;         // as read at start

private:
    std::string m_strLookupError;

    // False when the database holds more of the document path than was read.
    bool IsWhole(const std::string& strJobFileName) const;
};

}  // namespace kor::upgrader

// The catalog path page's server tests: the CGI path script's view of the catalog
// directory, the sample page it leaves there, its deletion, and the search for the
// catalog directory. Results as in perltests.h: false means failed (message shown
// unless quiet), the page throws its own exception.
#pragma once

#include <optional>
#include <string>

#include "netwizard/probes/probecontext.h"

namespace kor::netwizard {

// The catalog path page's two flags that the tests set and clear.
struct CatalogPathFlags {
    bool permissionProblem = false;  // the catalog directory needs relaxed permissions
    bool directoryReached = false;   // the script reached the candidate directory
};

// "KorvaneCgiPath.pl" by GET through context.http (the CGI host). Clears both
// flags first. Sets the record's ServerOsKind and ScriptExecutionDirectoryState;
// "directory:" failing shows the navigation message and sets permissionProblem;
// otherwise directoryReached is set and the script's write/read/clock problems and
// an FTP probe (create and remove FtpAbsolutePathToWebRoot followed by
// "__KorvaneCgiTestSampleDir" over ftp, judged by the FTP client's own result) are
// listed: a non-empty list shows "The CGI script does not have the proper access
// ..." and sets permissionProblem. Status other than 200: the catalog path family;
// no marker or unreadable keys: incomprehensible. Cancel checks after the request
// and after reading the keys (silent failure).
bool TestCgiPath(const ProbeContext& context, const std::string& serverName, inet::FtpConnection& ftp,
                 CatalogPathFlags& flags);
bool JudgeCgiPath(const ProbeContext& context, const ScriptAnswer& answer, inet::FtpConnection& ftp,
                  CatalogPathFlags& flags);

// "KorvaneCgiTestSample.html" by GET of the record's CatalogUrl followed by the
// page's name, through catalogHttp (the catalog host). 404, or 200 without the
// page's text: "The CGI script placed a file in the catalog web directory, but the
// wizard is unable to locate the file. ..." and directoryReached is cleared; other
// statuses: the catalog path family. Cancel check first.
bool TestSampleFile(const ProbeContext& catalogContext, CatalogPathFlags& flags);
bool JudgeSampleFile(const ProbeContext& catalogContext, const ScriptAnswer& answer, CatalogPathFlags& flags);

// "KorvaneCgiPath.pl" with POST "ACTION=DELETE". Clears permissionProblem first.
// "delete:" not "passed": "The CGI script does not have permission to delete files
// ..." (with CgiPathFromCgiBinToCatalog) and permissionProblem is set.
inline constexpr const char* kSampleDeleteBody = "ACTION=DELETE";
bool TestSampleDelete(const ProbeContext& context, const std::string& serverName, CatalogPathFlags& flags);
bool JudgeSampleDelete(const ProbeContext& context, const ScriptAnswer& answer, CatalogPathFlags& flags);

// "KorvaneStorlaneSearch.pl", always quiet: the catalog directory the script found
// ("name:" ending in "/"), or nothing when it found none or the answer is not
// usable. Cancel checks after the request and after reading the answer.
std::optional<std::string> SearchCatalogDirectory(const ProbeContext& context, const std::string& serverName);
std::optional<std::string> JudgeCatalogSearch(const ProbeContext& context, const ScriptAnswer& answer);

// The FTP probe's directory: the catalog directory and "__KorvaneCgiTestSampleDir".
inline constexpr const char* kFtpProbeDirectory = "__KorvaneCgiTestSampleDir";
// The catalog directory as the FTP account sees it: FtpAbsolutePathToCatalog, else
// "kcatalog" in FtpAbsolutePathToWebRoot; ending in "/".
std::string FtpCatalogDirectory(const NetworkSettings& record);

}  // namespace kor::netwizard

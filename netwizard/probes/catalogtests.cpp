// The catalog path tests: what the CGI path script reports, the sample page, its
// deletion, and the catalog search.
#include "netwizard/probes/catalogtests.h"

#include <cstdlib>
#include <map>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/probes/probetext.h"
#include "netwizard/probes/scriptrequest.h"
#include "netwizard/probes/testcatalogue.h"
#include "platform/strings.h"

namespace kor::netwizard {

std::string FtpCatalogDirectory(const NetworkSettings& record) {
    // A set FtpAbsolutePathToCatalog is used as is, apart from the final "/", even when the web
    // root is also set.
    std::string dir = record.m_strFtpAbsolutePathToCatalog;
    if (dir.empty()) {
        dir = record.m_strFtpAbsolutePathToWebRoot;
        CNetworkUtils::AppendCatalogDirectory(dir);
    }
    CNetworkUtils::EnsureTrailingSlash(dir);
    return dir;
}

namespace {

using probes::Show;

// Both the path answer and the delete answer must contain this marker before their keys are read.
constexpr const char* kMarker = "KorvaneCgiPath completed successfully";

bool Incomprehensible(const ProbeContext& context) {
    Show(context.quiet, "The response from the CGI script that is testing the path from the CGI-BIN to the Catalog "
                        "directory is incomprehensible.  Contact your Korvane reseller or Korvane Support as "
                        "appropriate.");
    // Always false, so callers can return its result directly.
    return false;
}

bool CatalogFamily(const ProbeContext& context, const ScriptAnswer& answer) {
    // The catalog path family judges the status, and its message is shown unless quiet; its result
    // is returned as is.
    return CheckScriptStatus(context.quiet, StatusFamily::CatalogPath, answer.status, answer.statusText);
}

// The match is exact and case-sensitive, so "linux" and "MSWIN32" both give kServerOsOther, and
// only an empty name gives kServerOsUnknown.
int OsKindOf(const std::string& name) {
    if (name == "MSWin32") return kServerOsWindows;
    if (name == "VMS") return kServerOsVms;
    if (name.empty()) return kServerOsUnknown;
    return kServerOsOther;
}

// The FTP user's rights in the catalog directory (where the shop's files get their
// sub-folders; the messages name it), judged from what the FTP client says.
std::string FtpDirectoryProblems(inet::FtpConnection& ftp, const NetworkSettings& record) {
    const std::string dir = FtpCatalogDirectory(record) + kFtpProbeDirectory;
    std::string list;
    if (!ftp.CreateDirectory(dir))
        list += "The FTP user does not have permission to create subdirectories in the catalog web directory.\r\n";
    // Removal is tried even when creation failed, so both lines can appear. Each line ends in
    // "\r\n" so the lines stack in the message.
    if (!ftp.RemoveDirectory(dir))
        list += "The FTP user does not have permission to delete subdirectories in the catalog web directory.\r\n";
    return list;
}

std::string ClockProblem(const std::string& seconds) {
    // Seconds to minutes, truncated toward zero.
    const int minutes = probes::LeadingInteger(seconds) / 60;
    if (std::abs(minutes) <= 45) return {};
    return str::Format("The file system clock on your web server is off of the web server clock by %d minutes.  This "
                       "may cause problems \r\n\twith customer shopping carts.  Please contact your ISP or system "
                       "administrator to correct the file \r\n\tsystem clock.\r\n",
                       minutes);
}

}  // namespace

bool JudgeCgiPath(const ProbeContext& context, const ScriptAnswer& answer, inet::FtpConnection& ftp,
                  CatalogPathFlags& flags) {
    // A missing answer or a cancel fails silently, with no message.
    if (!answer.arrived || probes::Cancelled(context.progress)) return false;
    if (answer.status != 200) return CatalogFamily(context, answer);
    // Every key starts empty, so a key the script does not report compares unequal to "passed".
    std::map<std::string, std::string> v{{"operating system:", ""}, {"directory:", ""}, {"write:", ""},
                                         {"read:", ""},             {"exe in cgi:", ""}, {"fs clock:", ""}};
    if (!answer.Contains(kMarker) || !ParseScriptAnswer(answer.body, v)) return Incomprehensible(context);
    if (probes::Cancelled(context.progress)) return false;

    NetworkSettings& record = context.record;
    // The OS kind and script execution state are recorded before the directory check, so they are
    // kept even when that check fails.
    record.m_nServerOsKind = OsKindOf(v["operating system:"]);
    record.m_bScriptExecutionDirectoryState = v["exe in cgi:"] == "passed";
    // A navigation failure returns before the read, write, FTP and clock checks, and
    // directoryReached stays false.
    if (v["directory:"] != "passed") {
        Show(context.quiet, "The CGI script can not navigate from the cgi-bin directory to the web root directory.  "
                            "Check the path.");
        flags.permissionProblem = true;
        return false;
    }
    flags.directoryReached = true;

    // All problems are gathered first so they are shown in one message. The FTP probe runs even
    // when the script already reported that it cannot write.
    std::string list;
    if (v["write:"] != "passed")
        list += "The CGI script does not have permission to write to the catalog web directory.\r\n";
    if (v["read:"] != "passed")
        list += "The CGI script does not have permission to read from the catalog web directory.\r\n";
    list += FtpDirectoryProblems(ftp, record);
    list += ClockProblem(v["fs clock:"]);
    if (list.empty()) return true;
    Show(context.quiet,
         str::Format("The CGI script does not have the proper access to the catalog web directory.  The catalog web "
                     "directory is the directory named \"%s\" in the web root directory.  The CGI script must be able "
                     "to read, write, and delete files in the catalog web directory.  Contact your system "
                     "administrator or ISP and have them correct the directory permissions.  The script reports the "
                     "following problems:\r\n\r\n",
                     CNetworkUtils::kCatalogDirectory) +
             list);
    flags.permissionProblem = true;
    return false;
}

bool TestCgiPath(const ProbeContext& context, const std::string& serverName, inet::FtpConnection& ftp,
                 CatalogPathFlags& flags) {
    // JudgeCgiPath never clears flags by itself, so this reset keeps the results of an earlier run
    // from surviving.
    flags = {};
    return JudgeCgiPath(context, RequestTestScript(context, serverName), ftp, flags);
}

bool JudgeSampleFile(const ProbeContext& catalogContext, const ScriptAnswer& answer, CatalogPathFlags& flags) {
    if (!answer.arrived) return false;
    // Other statuses, such as 403, and a 200 that holds the text go to the family check.
    if (answer.status == 404 ||
        (answer.status == 200 && !answer.Contains("KorvaneCgiTestSample test successful"))) {
        Show(catalogContext.quiet,
             str::Format("The CGI script placed a file in the catalog web directory, but the wizard is unable to "
                         "locate the file.  The catalog web directory is the directory called \"%s\" in the web root "
                         "directory.  It appears as if the CGI script is not referring to the correct web root "
                         "directory.  Check the path.",
                         CNetworkUtils::kCatalogDirectory));
        // This undoes the directoryReached that JudgeCgiPath set when the script reached the
        // directory.
        flags.directoryReached = false;
        return false;
    }
    return CatalogFamily(catalogContext, answer);
}

bool TestSampleFile(const ProbeContext& catalogContext, CatalogPathFlags& flags) {
    if (probes::Cancelled(catalogContext.progress)) return false;
    return JudgeSampleFile(catalogContext,
                           RequestAddress(catalogContext, catalogContext.record.m_strCatalogUrl + kCgiTestSamplePage),
                           flags);
}

bool JudgeSampleDelete(const ProbeContext& context, const ScriptAnswer& answer, CatalogPathFlags& flags) {
    if (!answer.arrived) return false;
    // The status and marker handling are the same as in JudgeCgiPath.
    if (answer.status != 200) return CatalogFamily(context, answer);
    std::map<std::string, std::string> v{{"delete:", ""}};
    if (!answer.Contains(kMarker) || !ParseScriptAnswer(answer.body, v)) return Incomprehensible(context);
    if (v["delete:"] == "passed") return true;
    Show(context.quiet,
         str::Format("The CGI script does not have permission to delete files in the catalog web directory.  The "
                     "permissions on the catalog directory must be relaxed so the CGI script can read, write and "
                     "delete files in the catalog directory.  Please contact your system administrator or ISP and ask "
                     "them to correct the directory permissions.  The catalog web directory is %s (relative to your "
                     "cgi-bin) on the web server.",
                     context.record.m_strCgiPathFromCgiBinToCatalog.c_str()));
    flags.permissionProblem = true;
    return false;
}

bool TestSampleDelete(const ProbeContext& context, const std::string& serverName, CatalogPathFlags& flags) {
    // Only permissionProblem is reset; directoryReached keeps the value set by the earlier tests.
    flags.permissionProblem = false;
    return JudgeSampleDelete(context, RequestTestScript(context, serverName, {}, kSampleDeleteBody), flags);
}

std::optional<std::string> JudgeCatalogSearch(const ProbeContext& context, const ScriptAnswer& answer) {
    if (!answer.arrived || probes::Cancelled(context.progress)) return std::nullopt;
    // The status is always judged quietly, whatever context.quiet says, so a failed search shows
    // nothing.
    if (!CheckScriptStatus(true, StatusFamily::CatalogPath, answer.status, answer.statusText)) return std::nullopt;
    std::map<std::string, std::string> v{{"path:", ""}, {"name:", ""}};
    if (!answer.Contains("KorvaneStorlaneSearch completed successfully") || !ParseScriptAnswer(answer.body, v))
        return std::nullopt;
    if (probes::Cancelled(context.progress) || v["path:"] != "passed") return std::nullopt;
    std::string name = v["name:"];
    // For example, "shop/catalog" becomes "shop/catalog/".
    CNetworkUtils::EnsureTrailingSlash(name);
    return name;
}

std::optional<std::string> SearchCatalogDirectory(const ProbeContext& context, const std::string& serverName) {
    // The copy keeps the caller's context unchanged while the request and the judgement run
    // quietly.
    ProbeContext quiet = context;
    quiet.quiet = true;
    return JudgeCatalogSearch(quiet, RequestTestScript(quiet, serverName));
}

}  // namespace kor::netwizard

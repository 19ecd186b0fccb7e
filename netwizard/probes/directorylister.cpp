// The directory tree's two requests and how their answers are read.
#include "netwizard/probes/directorylister.h"

#include "netwizard/api/networksettings.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/probes/probecontext.h"
#include "netwizard/probes/probetext.h"
#include "netwizard/probes/scriptrequest.h"

namespace kor::netwizard {

namespace {

// The answer after its first line, when the request and the answer are usable.
// `rest` points into the answer's body, so the answer must outlive it.
bool UsableAnswer(ScriptAnswer&&, std::string_view&) = delete;
bool UsableAnswer(const ScriptAnswer& answer, std::string_view& rest) {
    if (!answer.arrived) return false;
    if (!CheckScriptStatus(false, StatusFamily::DirectoryListing, answer.status, answer.statusText)) return false;
    if (!answer.Contains("KorvaneDirectory completed successfully")) {
        probes::Show(false, "The response from the CGI directory request was incomprehensible.  Contact your Korvane "
                            "reseller or Korvane Support as appropriate.");
        return false;
    }
    const size_t lf = answer.body.find('\n');
    rest = lf == std::string::npos ? std::string_view() : std::string_view(answer.body).substr(lf + 1);
    return true;
}

}  // namespace

bool GetStartDirectory(inet::HttpConnection& http, NetworkSettings& record, const std::string& serverName,
                       std::string& directory) {
    directory.clear();
    const ProbeContext context{false, http, record, nullptr};
    std::string_view rest;
    const ScriptAnswer answer = RequestTestScript(context, serverName);  // `rest` points into it
    if (!UsableAnswer(answer, rest)) return false;
    std::string found(probes::Trim(rest));
    if (found.empty()) {
        probes::Show(false, "The net setup wizard was unable to read the server directory tree.  The server "
                            "directories will not be displayed.");
        return false;
    }
    if (record.m_bScriptExecutionDirectoryState) {
        // The scripts run in the cgi-bin: the tree starts one level up.
        CNetworkUtils::StripTrailingSlashes(found);
        found = CNetworkUtils::DirectoryPart(found);
        CNetworkUtils::EnsureTrailingSlash(found);
        // A cgi-bin right under the root has the root as its parent, not nothing.
        if (found.empty()) found = "/";
    }
    directory = found;
    return true;
}

bool ListDirectory(inet::HttpConnection& http, NetworkSettings& record, const std::string& serverName,
                   const std::string& directory, std::vector<std::string>& names) {
    names.clear();
    const ProbeContext context{false, http, record, nullptr};
    std::string_view rest;
    const ScriptAnswer answer = RequestTestScript(context, serverName, {}, "PATH=" + directory);  // `rest` points into it
    if (!UsableAnswer(answer, rest)) return false;
    probes::ForEachLine(rest, [&](std::string_view line) {
        line = probes::Trim(line);
        if (line.empty() || line == "." || line == "..") return;
        names.emplace_back(line);
    });
    return true;
}

}  // namespace kor::netwizard

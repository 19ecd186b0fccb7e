// Requests of test scripts through a probe context.
#include "netwizard/probes/probecontext.h"

#include "netwizard/api/networksettings.h"
#include "netwizard/probes/scriptrequest.h"

namespace kor::netwizard {

namespace {

// arrived is RequestScript's own result; the status, the status text and the body are filled in
// through references into the answer.
ScriptAnswer Request(const ProbeContext& context, const std::string& url, const std::string& postData,
                     int* nonParsedHeaders) {
    ScriptAnswer a;
    a.arrived = RequestScript(context.quiet, context.http, context.record, url, context.progress, a.status,
                              a.statusText, a.body, postData, nonParsedHeaders);
    return a;
}

}  // namespace

ScriptAnswer RequestTestScript(const ProbeContext& context, const std::string& serverName, const std::string& query,
                               const std::string& postData, int* nonParsedHeaders) {
    // The script name is appended directly to the record's CGI-BIN address, with "?" and the query
    // added only when a query is given; empty post data leaves the request a GET.
    std::string url = context.record.m_strCgiBinUrl + serverName;
    if (!query.empty()) url += "?" + query;
    return Request(context, url, postData, nonParsedHeaders);
}

ScriptAnswer RequestAddress(const ProbeContext& context, const std::string& url) {
    // A full address, no post data and no headers state to update.
    return Request(context, url, {}, nullptr);
}

}  // namespace kor::netwizard

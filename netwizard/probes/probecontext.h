// What a server test works with: the page's HTTP connection to the CGI host, the
// settings record it judges and updates, whether it may show messages, and the
// progress window whose Cancel it polls. Plus one script's answer as it arrived.
#pragma once

#include <string>
#include <string_view>

#include "platform/inet/inet.h"
#include "platform/uiport.h"

namespace kor::netwizard {

class NetworkSettings;

struct ProbeContext {
    bool quiet;                    // no message boxes (except where a test says)
    inet::HttpConnection& http;    // to the host of the record's CgiBinUrl
    NetworkSettings& record;
    ui::ProgressWindow* progress;  // may be null: never cancelled
};

// The outcome of one request of a test script.
struct ScriptAnswer {
    bool arrived = false;  // a response came (RequestScript returned true)
    int status = 0;        // 200 for any 2xx
    std::string statusText;
    std::string body;      // only for 2xx

    bool Contains(std::string_view text) const { return body.find(text) != std::string::npos; }
    bool Is200With(std::string_view marker) const { return arrived && status == 200 && Contains(marker); }
};

// Requests the record's CgiBinUrl followed by serverName (and "?" and query when
// query is not empty) with RequestScript: GET, or POST of postData.
ScriptAnswer RequestTestScript(const ProbeContext& context, const std::string& serverName,
                               const std::string& query = {}, const std::string& postData = {},
                               int* nonParsedHeaders = nullptr);

// Requests any address (the catalog page's sample file) the same way.
ScriptAnswer RequestAddress(const ProbeContext& context, const std::string& url);

}  // namespace kor::netwizard

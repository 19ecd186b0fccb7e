// RequestScript, ParseScriptAnswer and the status families.
#include "netwizard/probes/scriptrequest.h"

#include "netwizard/api/networksettings.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/probes/probetext.h"
#include "platform/strings.h"

namespace kor::netwizard {

namespace {

constexpr size_t kPiece = 1024;

// Reports a network failure unless quiet or cancelled: a reset connection gets its own wording,
// and any other error is turned into text by GetInternetErrorText and wrapped in the
// Perl-environment message.
void ShowNetworkError(bool quiet, const Error& error) {
    // A request the user cancelled fails without a word.
    if (quiet || error.code == inet::kErrorOperationCancelled) return;
    if (error.code == inet::kErrorConnectionReset) {
        probes::Show(false,
                     "The connection to the web server was reset during testing.  This means the network is too busy.  "
                     "Try again later or contact your system administrator or ISP to resolve the situation.");
        return;
    }
    std::string text;
    int code = 0;
    CNetworkUtils::GetInternetErrorText(error, text, code);
    probes::Show(false, str::Format("The wizard received an unexpected exception while testing the web server's Perl "
                                    "environment.  %s  Try again later.",
                                    text.c_str()));
}

// 1 unless a second status line "HTTP/1.0 200 OK" stands in the header block.
int NonParsedHeadersFrom(const std::string& rawHeaders) {
    // The pattern begins with CR LF, so the block's own first status line cannot match; only a
    // later "HTTP/1.0 200 OK" line does. "HTTP/1.1 200 OK\r\nX: y\r\nHTTP/1.0 200 OK\r\n" gives 0.
    return rawHeaders.find("\r\nHTTP/1.0 200 OK\r\n", 1) == std::string::npos ? 1 : 0;
}

}  // namespace

bool RequestScript(bool quiet, inet::HttpConnection& connection, NetworkSettings& record, const std::string& url,
                   ui::ProgressWindow* progress, int& status, std::string& statusText, std::string& body,
                   const std::string& postData, int* nonParsedHeaders) {
    // Outputs are reset first, so a failure before the status line leaves status 0 and both
    // strings empty.
    status = 0;
    statusText.clear();
    body.clear();
    auto parsed = inet::ParseUrl(url);
    // Only http and https are accepted; anything else, or an unparsable address, is reported like
    // a network error with the invalid-URL code.
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
        ShowNetworkError(quiet, inet::MakeError(inet::kErrorInvalidUrl));
        return false;
    }
    // The session carries the record's proxy settings for opening the request and answering a 407.
    ProxySession proxy(record);
    uint32_t flags = inet::kFlagReload;
    if (parsed->scheme == "https") flags |= inet::kFlagSecure;
    // A non-empty postData alone makes the request a POST; the object path still carries the query
    // string.
    auto request = proxy.OpenRequest(connection, postData.empty() ? "GET" : "POST", parsed->object, flags);
    if (!proxy.SendRequestWithProxyAuth(connection, *request, {}, postData, quiet)) {
        // A network error is the exchange failing; otherwise the proxy still wants a login.
        if (proxy.lastError().code != 0) {
            ShowNetworkError(quiet, proxy.lastError());
        } else {
            probes::Show(quiet, "An error occurred while sending an HTTP request to the web server.  Perhaps your "
                                "network is down \r\nor the web server is down.  Try again or contact your network "
                                "administrator or ISP to \r\ncorrect the situation.");
        }
        return false;
    }
    // Cancel is polled only after the exchange and ends the call with no message.
    if (probes::Cancelled(progress)) return false;
    auto code = request->StatusCode();
    auto reason = request->StatusText();
    if (!code || !reason) {
        probes::Show(quiet, "An error occurred while reading the web server response header.  Perhaps your network "
                            "is down \r\nor the web server is down.  Try again or contact your network administrator "
                            "or ISP to \r\ncorrect the situation.");
        return false;
    }
    status = *code;
    statusText = *reason;
    // A status outside 200 to 206 returns true with the server's code and reason and an empty
    // body, for example 302 or 500. A 206 passes on and is reported as 200.
    if (status < 200 || status > 206) return true;

    // Raw headers are read only when asked for, before the body.
    if (nonParsedHeaders) {
        auto raw = request->RawHeaders();
        if (!raw) {
            ShowNetworkError(quiet, raw.error());
            return false;
        }
        *nonParsedHeaders = NonParsedHeadersFrom(*raw);
    }
    // Every 2xx becomes 200, so callers such as CheckScriptStatus and Is200With compare with 200
    // alone.
    status = 200;
    char piece[kPiece];
    for (;;) {
        // A zero-length read marks the end of the body; a read error drops what was collected but
        // leaves status at 200.
        auto n = request->Read(piece, sizeof piece);
        if (!n) {
            ShowNetworkError(quiet, n.error());
            body.clear();
            return false;
        }
        if (*n == 0) break;
        body.append(piece, *n);
    }
    return true;
}

// Each key is searched from the start of body, so the keys' order in the answer does not matter.
// Key "VERSION:" in "VERSION:  5.8\r\n" yields "5.8".
bool ParseScriptAnswer(const std::string& body, std::map<std::string, std::string>& keys) {
    for (auto& [key, value] : keys) {
        const size_t at = body.find(key);
        if (at == std::string::npos) return false;
        std::string_view rest = probes::SkipBlanks(std::string_view(body).substr(at + key.size()));
        const size_t lf = rest.find('\n');
        // A value on a last line with no LF fails the whole parse.
        if (lf == std::string_view::npos) return false;
        value = std::string(probes::TrimRight(rest.substr(0, lf)));
    }
    return true;
}

std::string StatusFamilyMessage(StatusFamily family, int status, const std::string& statusText) {
    const char* during = "";
    const char* reported = "The server reported";
    // The families change only the activity wording; MailTest also says "web server" in the
    // reported line.
    switch (family) {
    case StatusFamily::PerlTests: during = "running tests on the web server's Perl configuration"; break;
    case StatusFamily::CatalogPath: during = "testing the web server's directory structure"; break;
    case StatusFamily::DirectoryListing: during = "requesting directory information from the web server"; break;
    case StatusFamily::MailTest:
        during = "running tests on the mail server";
        reported = "The web server reported";
        break;
    }
    // A 500 gets the Perl-script message in every family, without code or reason.
    if (status == 500)
        return str::Format("A Perl script did not execute properly while the wizard was %s.  Contact your Korvane "
                           "reseller or Korvane Support as appropriate.",
                           during);
    return str::Format("A general server error occurred while the wizard was %s.  %s %d - %s.  Try again or contact "
                       "your ISP or system administrator to resolve the problem.",
                       during, reported, status, statusText.c_str());
}

bool CheckScriptStatus(bool quiet, StatusFamily family, int status, const std::string& statusText) {
    // Expects the status as RequestScript leaves it, where every 2xx is already 200.
    if (status == 200) return true;
    probes::Show(quiet, StatusFamilyMessage(family, status, statusText));
    return false;
}

}  // namespace kor::netwizard

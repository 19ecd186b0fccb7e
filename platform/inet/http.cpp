// HTTP(S) connections and requests over libcurl.
#include <curl/curl.h>

#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/inet/inet.h"

namespace kor::inet {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The connections the requests leave open (keep-alive) and their TLS sessions, shared
// by every request of the process: a run of requests to one server goes over one
// connection instead of a connection each.
struct SharedConnections {
    std::mutex use;                                   // the share itself
    std::mutex parts[CURL_LOCK_DATA_LAST];            // what libcurl locks through it
    CURLSH* share = nullptr;
};

SharedConnections& Shared() {
    static SharedConnections shared;
    return shared;
}

void LockPart(CURL*, curl_lock_data data, curl_lock_access, void*) { Shared().parts[data].lock(); }
void UnlockPart(CURL*, curl_lock_data data, void*) { Shared().parts[data].unlock(); }

// The share, made on first use (null when libcurl cannot make one: every request then
// opens its own connection).
CURLSH* ConnectionShare() {
    SharedConnections& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.use);
    if (!shared.share) {
        shared.share = curl_share_init();
        if (shared.share) {
            curl_share_setopt(shared.share, CURLSHOPT_LOCKFUNC, LockPart);
            curl_share_setopt(shared.share, CURLSHOPT_UNLOCKFUNC, UnlockPart);
            curl_share_setopt(shared.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
            curl_share_setopt(shared.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
    }
    return shared.share;
}

int CodeFromCurl(CURLcode rc) {
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kErrorNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kErrorCannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return kErrorTimeout;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return kErrorConnectionReset;
    case CURLE_PARTIAL_FILE: return kErrorConnectionAborted;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY: return kErrorInvalidServerResponse;
    case CURLE_TOO_MANY_REDIRECTS: return kErrorRedirectFailed;
    case CURLE_URL_MALFORMAT: return kErrorInvalidUrl;
    case CURLE_ABORTED_BY_CALLBACK: return kErrorOperationCancelled;
    case CURLE_UNSUPPORTED_PROTOCOL: return kErrorUnrecognizedScheme;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_WRITE_ERROR: return kErrorNotEnoughMemory;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return kErrorSecureChannel;
    default: return kErrorInternalError;
    }
}

// The server's certificate was refused; OpenSSL's verdict tells which way. libcurl
// checks the host name itself before it takes OpenSSL's verdict, and a failed name
// check leaves the verdict at its placeholder "unspecified".
int CodeFromCertificate(long verifyResult) {
    switch (verifyResult) {
    case X509_V_OK:
    case X509_V_ERR_UNSPECIFIED:
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return kErrorCertNameInvalid;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED: return kErrorCertDateInvalid;
    default: return kErrorInvalidCa;
    }
}

struct Transfer {
    HttpRequest* request = nullptr;
    std::string headers;
    std::string reason;
    std::string body;
    size_t maxBody = 0;
    bool outOfMemory = false;
    bool tooLarge = false;  // the body passed maxBody: the transfer was stopped
    bool headerBlockTooLarge = false;  // ... or the header block passed kMaxHeaderBlock
};

// No real server sends header blocks anywhere near this long.
constexpr size_t kMaxHeaderBlock = 256 * 1024;

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * n);
    try {
        // A new status line starts a new block: interim 1xx answers and redirect
        // responses are forgotten, only the final block stays.
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
            t->headers.clear();
            size_t sp1 = line.find(' ');
            size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
            std::string_view reason = sp2 == std::string_view::npos ? std::string_view{} : line.substr(sp2 + 1);
            while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.remove_suffix(1);
            t->reason = std::string(reason);
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (t->headers.size() + line.size() > kMaxHeaderBlock) {
            t->tooLarge = t->headerBlockTooLarge = true;
            return 0;
        }
        t->headers.append(line);
        t->headers += "\r\n";
    } catch (const std::bad_alloc&) {
        t->outOfMemory = true;
        return 0;
    }
    return size * n;
}

int OnTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* check = static_cast<const std::function<bool()>*>(user);
    return (*check)() ? 1 : 0;
}

size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (size * n > t->maxBody - t->body.size()) {
        t->tooLarge = true;
        return 0;  // a body that never ends is not held in memory
    }
    try {
        t->body.append(data, size * n);
    } catch (const std::bad_alloc&) {
        t->outOfMemory = true;
        return 0;  // the transfer fails as a whole
    }
    return size * n;
}

// Splits extra header text at CR LF (or LF) into lines for curl.
curl_slist* AddHeaderLines(curl_slist* list, std::string_view headers) {
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find('\n', start);
        std::string_view line = headers.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? headers.size() : end + 1;
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.find('\r') != std::string_view::npos) continue;
        list = curl_slist_append(list, std::string(line).c_str());
    }
    return list;
}

}  // namespace

void HttpConnection::SetProxyCredentials(std::string user, std::string password) {
    m_s->proxyUser = std::move(user);
    m_s->proxyPassword = std::move(password);
}

std::unique_ptr<HttpRequest> HttpConnection::OpenRequest(std::string verb, std::string object, uint32_t flags) {
    std::unique_ptr<HttpRequest> r(new HttpRequest());
    r->m_conn = m_s;
    r->m_verb = verb.empty() ? std::string("GET") : std::move(verb);
    r->m_object = object.empty() || object.front() != '/' ? "/" + object : std::move(object);
    r->m_flags = flags;
    return r;
}

HttpRequest::~HttpRequest() = default;

void CloseIdleHttpConnections() {
    GlobalInit();
    SharedConnections& shared = Shared();
    std::lock_guard<std::mutex> lock(shared.use);
    // A share still in use by a request elsewhere stays (libcurl refuses to free it).
    if (shared.share && curl_share_cleanup(shared.share) == CURLSHE_OK) shared.share = nullptr;
}

Status HttpRequest::Send(std::string_view headers, std::string_view body) {
    GlobalInit();
    m_sent = false;
    m_status = 0;
    m_reason.clear();
    m_headers.clear();
    m_body.clear();
    m_readPos = 0;
    const HttpConnectionSettings& c = *m_conn;
    if (m_object.find_first_of(std::string_view("\r\n \0", 4)) != std::string::npos ||
        c.server.find_first_of(std::string_view("\r\n /?#@\0", 8)) != std::string::npos)
        return MakeError(kErrorInvalidUrl);

    const bool secure = (m_flags & kFlagSecure) != 0;
    const uint16_t port = c.port ? c.port : (secure ? 443 : 80);
    std::string url = (secure ? "https://" : "http://") + c.server + ":" + std::to_string(port) + m_object;

    CURL* h = curl_easy_init();
    if (!h) return MakeError(kErrorNotEnoughMemory);
    if (CURLSH* share = ConnectionShare()) curl_easy_setopt(h, CURLOPT_SHARE, share);
    Transfer t;
    t.request = this;
    t.maxBody = c.maxBody;
    curl_slist* list = nullptr;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, c.agent.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(c.timeouts.connect.count()));
    // A server that sends nothing for the receive time-out ends the request.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>((c.timeouts.receive.count() + 999) / 1000)));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    if (c.abortCheck) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &c.abortCheck);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    }
    // HTTP/1.1 as the original library speaks it: HTTP/2 (offered over TLS) has no
    // reason phrases and sends lower-case header names.
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    const bool follow = (m_flags & kFlagNoAutoRedirect) == 0;
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // Certificates are always checked (libcurl's default, kept explicit). KOR_CA_FILE
    // adds trusted certificates (a private CA); the system's certificate folder stays
    // trusted as well.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const char* caFile = std::getenv("KOR_CA_FILE");
    if (caFile && *caFile) curl_easy_setopt(h, CURLOPT_CAINFO, caFile);

    // The proxy: "" is really direct (libcurl would otherwise take one from the
    // environment); a named proxy serves every host.
    const ProxyEntry& proxy = secure ? c.httpsProxy : c.httpProxy;
    std::string proxyUrl = proxy.host.empty() ? std::string() : "http://" + proxy.host + ":" + std::to_string(proxy.port);
    curl_easy_setopt(h, CURLOPT_PROXY, proxyUrl.c_str());
    curl_easy_setopt(h, CURLOPT_NOPROXY, c.type == AccessType::Preconfig ? c.bypass.c_str() : "");
    if (!proxyUrl.empty()) {
        // The tunnel's answer is kept: when the proxy refuses it (407) it is the final
        // answer; when it succeeds, the origin's status line starts a new block.
        if (!c.proxyUser.empty() || !c.proxyPassword.empty()) {
            // Proxy-Authorization goes to the proxy only, never to the origin server.
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, c.proxyUser.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, c.proxyPassword.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
        }
    }

    if (m_verb == "HEAD") {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (m_verb == "POST") {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // The body goes as it is, without a content type; nobody waits for 100-continue.
        list = curl_slist_append(list, "Content-Type:");
        list = curl_slist_append(list, "Expect:");
    } else if (m_verb != "GET") {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, m_verb.c_str());
        if (!body.empty()) {
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        }
    }
    if (m_flags & kFlagReload) {
        list = curl_slist_append(list, "Cache-Control: no-cache");
        list = curl_slist_append(list, "Pragma: no-cache");
    }
    list = AddHeaderLines(list, headers);
    if (list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);

    CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // A proxy that refuses a tunnel (https) answers the CONNECT, not the request.
    long connectStatus = 0;
    curl_easy_getinfo(h, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    if (status == 0 && connectStatus == 407) status = connectStatus;
    long verifyResult = X509_V_OK;
    if (rc == CURLE_PEER_FAILED_VERIFICATION) curl_easy_getinfo(h, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    curl_slist_free_all(list);
    curl_easy_cleanup(h);

    if (t.outOfMemory) return MakeError(kErrorNotEnoughMemory);
    if (t.headerBlockTooLarge)
        return Error{"The server's answer headers are longer than " + ByteSizeText(kMaxHeaderBlock) +
                         "; the transfer was stopped there.",
                     kErrorInvalidServerResponse};
    if (t.tooLarge)
        return Error{"The server's answer is longer than " + ByteSizeText(c.maxBody) +
                         ", more than this request expects; the transfer was stopped there.",
                     kErrorInvalidServerResponse};
    if (rc != CURLE_OK) {
        // A proxy that refuses a tunnel still answered: let the caller see its status.
        if (rc == CURLE_PEER_FAILED_VERIFICATION) return MakeError(CodeFromCertificate(verifyResult));
        if (!(rc == CURLE_RECV_ERROR && status == 407)) return MakeError(CodeFromCurl(rc));
    }
    ++m_sends;
    m_status = static_cast<int>(status);
    m_reason = std::move(t.reason);
    m_headers = std::move(t.headers);
    m_body = std::move(t.body);
    m_sent = status != 0;
    if (!m_sent) return MakeError(kErrorInvalidServerResponse);
    return {};
}

Result<int> HttpRequest::StatusCode() const {
    if (!m_sent) return MakeError(kErrorIncorrectHandleState);
    return m_status;
}

Result<std::string> HttpRequest::StatusText() const {
    if (!m_sent) return MakeError(kErrorIncorrectHandleState);
    return m_reason;
}

Result<std::string> HttpRequest::RawHeaders() const {
    if (!m_sent) return MakeError(kErrorIncorrectHandleState);
    return m_headers;
}

Result<std::string> HttpRequest::Header(std::string_view name) const {
    if (!m_sent) return MakeError(kErrorIncorrectHandleState);
    size_t start = 0;
    while (start < m_headers.size()) {
        size_t end = m_headers.find("\r\n", start);
        if (end == std::string::npos) end = m_headers.size();
        std::string_view line(m_headers.data() + start, end - start);
        start = end + 2;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon != name.size()) continue;
        bool same = std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        if (!same) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        return std::string(value);
    }
    return MakeError(kErrorHeaderNotFound);
}

Result<size_t> HttpRequest::Read(char* buffer, size_t n) {
    if (!m_sent) return MakeError(kErrorIncorrectHandleState);
    size_t left = m_body.size() - m_readPos;
    size_t take = std::min(left, n);
    std::copy_n(m_body.data() + m_readPos, take, buffer);
    m_readPos += take;
    return take;
}

}  // namespace kor::inet

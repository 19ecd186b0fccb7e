// Sessions, URLs, error texts and the system's proxy settings.
#include <cctype>
#include <cstdlib>

#include "platform/inet/inet.h"
#include "platform/registry.h"

namespace kor::inet {

// Each listed code maps to a fixed sentence; any code without a case here gets an empty string, so
// a caller that needs text must pass a listed code.
std::string ErrorText(int code) {
    switch (code) {
    case kErrorNotEnoughMemory: return "Not enough memory is available to complete the request";
    case kErrorInvalidParameter: return "The parameter is incorrect";
    case kErrorTimeout: return "The operation timed out";
    case kErrorExtendedError: return "An extended error was returned from the server";
    case kErrorInternalError: return "An internal error occurred";
    case kErrorInvalidUrl: return "The URL is invalid";
    case kErrorUnrecognizedScheme: return "The URL does not use a recognized protocol";
    case kErrorNameNotResolved: return "The server name or address could not be resolved";
    case kErrorIncorrectUserName: return "The user name was not allowed";
    case kErrorIncorrectPassword: return "The password was not allowed";
    case kErrorLoginFailure: return "The login request was denied";
    case kErrorIncorrectHandleState: return "The operation is not valid in the handle's current state";
    case kErrorCannotConnect: return "A connection with the server could not be established";
    case kErrorCertDateInvalid: return "The date in the certificate is invalid or has expired";
    case kErrorCertNameInvalid: return "The certificate's CN name does not match the passed value";
    case kErrorInvalidCa: return "The certificate authority is invalid or incorrect";
    case kErrorConnectionAborted: return "The connection with the server was terminated abnormally";
    case kErrorConnectionReset: return "The connection with the server was reset";
    case kErrorForceRetry: return "The request must be sent again";
    case kErrorHeaderNotFound: return "The requested header could not be located";
    case kErrorInvalidServerResponse: return "The server response could not be parsed";
    case kErrorRedirectFailed: return "The redirection failed";
    case kErrorSecureChannel: return "An error occurred in the secure channel support";
    default: return {};
    }
}

// The message comes first and the number second, so the text depends only on ErrorText above.
Error MakeError(int code) { return Error{ErrorText(code), code}; }

// A fixed pair that does not depend on anything at run time.
Version LibraryVersion() { return Version{7, 0}; }

// ---- URLs ---------------------------------------------------------------------------

namespace {

// Only these three schemes have a default; any other scheme gives 0, which ParseUrl keeps as the
// port when none is written.
uint16_t DefaultPort(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    if (scheme == "ftp") return 21;
    return 0;
}

// The cast through unsigned char is needed because std::tolower is undefined for negative char
// values, such as bytes above 0x7F.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Allowing at most five digits keeps v below 100000, so the sum cannot overflow before the range
// check. Port 0 and values above 65535 are refused. For example, "8080" gives 8080, "00080" gives
// 80, and "70000", "" or "8a" give false, leaving port unchanged.
bool ParsePort(std::string_view digits, uint16_t& port) {
    if (digits.empty() || digits.size() > 5) return false;
    unsigned v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v == 0 || v > 65535) return false;
    port = static_cast<uint16_t>(v);
    return true;
}

}  // namespace

std::optional<Url> ParseUrl(std::string_view text) {
    size_t sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0) return std::nullopt;
    Url u;
    u.scheme = Lower(text.substr(0, sep));
    std::string_view rest = text.substr(sep + 3);
    size_t hashPos = rest.find('#');
    // The fragment is cut off before the authority is searched, so a '#' never reaches the server,
    // the port or the object.
    if (hashPos != std::string_view::npos) rest = rest.substr(0, hashPos);
    size_t authEnd = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, authEnd);
    std::string_view tail = authEnd == std::string_view::npos ? std::string_view{} : rest.substr(authEnd);
    // The last '@' is taken, so a password may itself contain '@'. The first ':' of the
    // credentials splits user from password, so the password may contain ':'.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view cred = authority.substr(0, at);
        size_t colon = cred.find(':');
        u.user = std::string(cred.substr(0, colon));
        if (colon != std::string_view::npos) u.password = std::string(cred.substr(colon + 1));
        authority = authority.substr(at + 1);
    }
    size_t colon = authority.rfind(':');
    // The scheme's default is set first and replaced only by a valid written port. A bad written
    // port fails the whole parse rather than falling back to the default.
    u.port = DefaultPort(u.scheme);
    if (colon != std::string_view::npos) {
        if (!ParsePort(authority.substr(colon + 1), u.port)) return std::nullopt;
        authority = authority.substr(0, colon);
    }
    if (authority.empty()) return std::nullopt;
    u.server = std::string(authority);
    // The query belongs to the object: a request for "/x?a=1" must ask for exactly that.
    if (tail.empty()) u.object = "/";
    else if (tail.front() == '?') u.object = "/" + std::string(tail);
    else u.object = std::string(tail);
    return u;
}

// ---- System proxy -----------------------------------------------------------------------

std::string ProxyFromEnvironmentValue(std::string_view value) {
    std::string_view v = value;
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.remove_prefix(1);
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.remove_suffix(1);
    size_t sep = v.find("://");
    if (sep != std::string_view::npos) v = v.substr(sep + 3);
    size_t slash = v.find('/');
    if (slash != std::string_view::npos) v = v.substr(0, slash);
    size_t at = v.rfind('@');
    if (at != std::string_view::npos) v = v.substr(at + 1);
    // A bare host or host:port is all the proxy text can carry.
    for (char c : v)
        if (c == ';' || c == '=' || std::isspace(static_cast<unsigned char>(c))) return {};
    return std::string(v);
}

namespace {

// An empty lower-case value counts as unset, so the upper-case name is consulted. When upper is
// null there is no fallback.
std::string EnvValue(const char* lower, const char* upper) {
    const char* v = std::getenv(lower);
    if (!v || !*v) v = upper ? std::getenv(upper) : nullptr;
    return v ? std::string(v) : std::string();
}

// fromEnvironment is set even when no variable yields a proxy. Entries are joined as
// "http=h:p;https=h:p;ftp=h:p" in that order, skipping unusable values. enabled is true only when
// at least one entry was written.
SystemProxy ProxyFromEnvironment() {
    SystemProxy sp;
    sp.fromEnvironment = true;
    struct Var { const char* scheme; const char* lower; const char* upper; };
    // HTTP_PROXY in upper case is left out on purpose: CGI programs receive a client's
    // "Proxy:" header under that name.
    const Var vars[] = {{"http", "http_proxy", nullptr},
                        {"https", "https_proxy", "HTTPS_PROXY"},
                        {"ftp", "ftp_proxy", "FTP_PROXY"}};
    for (const Var& var : vars) {
        std::string hostPort = ProxyFromEnvironmentValue(EnvValue(var.lower, var.upper));
        if (hostPort.empty()) continue;
        if (!sp.text.empty()) sp.text += ';';
        sp.text += std::string(var.scheme) + "=" + hostPort;
    }
    // The bypass list is read whether or not any proxy was found.
    sp.bypass = EnvValue("no_proxy", "NO_PROXY");
    sp.enabled = !sp.text.empty();
    return sp;
}

}  // namespace

SystemProxy LoadSystemProxy() {
    static constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    reg::Hive hive;
    auto server = hive.GetString(reg::Root::CurrentUser, kKey, "ProxyServer");
    auto enable = hive.GetDword(reg::Root::CurrentUser, kKey, "ProxyEnable");
    // The environment is used only when the read fails or a value is absent. A present but
    // disabled registry setting gives no proxy without looking at the environment.
    const bool present = server.ok() && server->has_value() && enable.ok() && enable->has_value();
    if (!present) return ProxyFromEnvironment();
    SystemProxy sp;
    // An empty ProxyServer or a ProxyEnable of 0 leaves enabled false and text empty.
    if (!(*server)->empty() && **enable != 0) {
        sp.text = **server;
        sp.enabled = true;
    }
    return sp;
}

// Example: "http=a:3128;https=b" with scheme "https" and default 443 gives host "b", port 443. A
// text without '=' is one entry for all schemes, so "p:8080" gives "p", 8080 for any scheme. A
// text with '=' but no entry for the scheme gives an empty host.
ProxyEntry FindProxyEntry(std::string_view text, std::string_view scheme, uint16_t defaultPort) {
    ProxyEntry e;
    e.port = defaultPort;
    std::string key = std::string(scheme) + "=";
    size_t start = 0;
    size_t pos = std::string_view::npos;
    // The scheme's entry starts the text or follows a separator ("http=" is not "shttp=").
    for (size_t from = 0; (pos = text.find(key, from)) != std::string_view::npos; from = pos + 1) {
        // A match preceded by any other character is skipped by restarting the search one past it.
        if (pos == 0 || text[pos - 1] == ';' || text[pos - 1] == ' ') break;
    }
    if (pos != std::string_view::npos) {
        start = pos + key.size();
    } else if (text.find('=') != std::string_view::npos) {
        return e;
    }
    std::string_view entry = text.substr(start);
    size_t sep = entry.find("://");
    // "://" is stripped only when no ';' or ':' comes before it (the ':' of "://" itself sits at
    // sep). Otherwise it belongs to a later entry.
    if (sep != std::string_view::npos && entry.find_first_of(";:") >= sep) entry = entry.substr(sep + 3);
    size_t hostEnd = entry.find_first_of(";: ");
    e.host = std::string(entry.substr(0, hostEnd));
    if (hostEnd != std::string_view::npos && entry[hostEnd] == ':') {
        std::string_view digits = entry.substr(hostEnd + 1);
        // Digits end at the first non-digit. An invalid port such as "h:0" keeps defaultPort.
        digits = digits.substr(0, digits.find_first_not_of("0123456789"));
        uint16_t port = 0;
        if (ParsePort(digits, port)) e.port = port;
    }
    return e;
}

// ---- Session -----------------------------------------------------------------------------

std::unique_ptr<Session> Session::Open(std::string userAgent, AccessType type, std::string proxyList,
                                       std::string bypass) {
    (void)bypass;  // a named proxy serves every host
    std::unique_ptr<Session> s(new Session());
    s->m_agent = std::move(userAgent);
    s->m_type = type;
    s->m_proxyList = std::move(proxyList);
    // The system settings are read once here; later changes are not seen by this session.
    if (type == AccessType::Preconfig) s->m_system = LoadSystemProxy();
    return s;
}

// Direct, and Preconfig with the system proxy disabled, give an empty entry: empty host and port
// 0.
ProxyEntry Session::ProxyFor(std::string_view scheme, uint16_t defaultPort) const {
    switch (m_type) {
    case AccessType::Direct:
        return {};
    case AccessType::Proxy:
        return FindProxyEntry(m_proxyList, scheme, defaultPort);
    case AccessType::Preconfig:
        if (!m_system.enabled) return {};
        return FindProxyEntry(m_system.text, scheme, defaultPort);
    }
    return {};
}

std::string Session::BypassList() const {
    // For the Proxy type the bypass passed to Open is not kept, so this is empty.
    return m_type == AccessType::Preconfig ? m_system.bypass : std::string();
}

// The session's current settings are copied into the connection's shared settings. A later
// SetTimeouts on the session does not reach connections already made.
std::unique_ptr<HttpConnection> Session::ConnectHttp(const std::string& server, uint16_t port) {
    std::unique_ptr<HttpConnection> c(new HttpConnection());
    HttpConnectionSettings& h = *c->m_s;
    h.server = server;
    h.port = port;
    h.agent = m_agent;
    h.type = m_type;
    h.httpProxy = ProxyFor("http", 80);
    // The https lookup also uses 80 as its default, so an https entry written without a port gets
    // port 80.
    h.httpsProxy = ProxyFor("https", 80);
    // This copies only when the registry text names an http entry but no https one. An environment
    // with http_proxy alone sends secure requests direct.
    if (h.httpsProxy.host.empty() && m_type == AccessType::Preconfig && !m_system.fromEnvironment)
        h.httpsProxy = h.httpProxy;  // one system entry serves secure requests too
    h.bypass = BypassList();
    h.timeouts = m_timeouts;
    return c;
}

}  // namespace kor::inet

// Proxy sessions: the record's proxy modes turned into internet sessions.
#include "netwizard/net/proxysession.h"

#include "netwizard/api/networksettings.h"
#include "netwizard/net/ftptls.h"
#include "platform/inet/socket.h"
#include "platform/strings.h"
#include "platform/uiport.h"

namespace kor::netwizard {

namespace {
constexpr const char* kUserAgent = "Storlane";
}

// The port is split off only when the text has exactly one colon followed by one to five digits
// giving 1 to 65535. For example, "ftp.x:2121" gives host "ftp.x" and port 2121. "ftp.x:0",
// "ftp.x:", "a:b:c" and "ftp.x:99999" keep the whole text as host with defaultPort. The five-digit
// limit keeps stoul from overflowing.
ServerAddress SplitServerAddress(const std::string& server, uint16_t defaultPort) {
    ServerAddress a{server, defaultPort};
    size_t colon = server.rfind(':');
    if (colon == std::string::npos || server.find(':') != colon) return a;
    std::string digits = server.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return a;
    unsigned long port = std::stoul(digits);
    if (port == 0 || port > 65535) return a;
    a.host = server.substr(0, colon);
    a.port = static_cast<uint16_t>(port);
    return a;
}

// The record is held by reference and must outlive the session; the system proxy is read once here
// and again whenever a preconfigured mode is used.
ProxySession::ProxySession(NetworkSettings& record) : m_record(record) { LoadSystemProxy(); }

void ProxySession::LoadSystemProxy() {
    inet::SystemProxy sp = inet::LoadSystemProxy();
    // A flag without proxy text counts as disabled, and the cleared text makes SystemProxyHost
    // return empty.
    m_bSystemProxyEnabled = sp.enabled && !sp.text.empty();
    m_strSystemProxy = m_bSystemProxyEnabled ? sp.text : std::string();
}

std::string ProxySession::SystemProxyHost(std::string_view scheme) const {
    return inet::FindProxyEntry(m_strSystemProxy, scheme, 0).host;
}

uint16_t ProxySession::SystemProxyPort(std::string_view scheme, uint16_t defaultPort) const {
    return inet::FindProxyEntry(m_strSystemProxy, scheme, defaultPort).port;
}

// Writes back into the record itself: any mode other than preconfigured or named becomes direct,
// so later comparisons with kProxyDirect cover every unknown value.
void ProxySession::NormalizeModes() {
    auto normal = [](int& mode) {
        if (mode != kProxyPreconfigured && mode != kProxyNamed) mode = kProxyDirect;
    };
    normal(m_record.m_nHttpProxyMode);
    normal(m_record.m_nFtpProxyMode);
}

inet::ProxyEntry ProxySession::FtpProxy() {
    NormalizeModes();
    if (m_record.m_nFtpProxyMode == kProxyNamed)
        return {m_record.m_strFtpProxyServerAddress, m_record.m_nFtpProxyPort};
    if (m_record.m_nFtpProxyMode == kProxyPreconfigured) {
        // Reloaded on each call so that system proxy changes made while the wizard runs take
        // effect; an empty entry means a direct connection.
        LoadSystemProxy();
        // The same rule as the FTP session: only an enabled proxy that names an FTP host.
        std::string host = SystemProxyHost("ftp");
        if (m_bSystemProxyEnabled && !host.empty()) return {host, SystemProxyPort("ftp", 21)};
    }
    return {};
}

bool ProxySession::OpenFtpSession(std::unique_ptr<inet::Session>& session) {
    m_lastError = {};
    inet::ProxyEntry proxy = FtpProxy();
    if (proxy.host.empty()) {
        session = inet::Session::Open(kUserAgent, inet::AccessType::Direct);
    } else {
        // The proxy list names only the FTP scheme, so only FTP traffic goes through the proxy.
        session = inet::Session::Open(kUserAgent, inet::AccessType::Proxy,
                                      str::Format("ftp=ftp://%s:%d", proxy.host.c_str(), proxy.port));
    }
    if (!session) {
        // A failed open is reported as an internal error; callers read m_lastError, which was
        // cleared at entry.
        m_lastError = inet::MakeError(inet::kErrorInternalError);
        return false;
    }
    // The account's logins go over TLS as the record says.
    session->SetFtpTls(FtpTlsOptionsFor(m_record));
    return true;
}

bool ProxySession::OpenHttpSession(std::unique_ptr<inet::Session>& session) {
    m_lastError = {};
    NormalizeModes();
    switch (m_record.m_nHttpProxyMode) {
    case kProxyNamed:
        // The named HTTP proxy is passed as "host:port" with no scheme prefix.
        session = inet::Session::Open(kUserAgent, inet::AccessType::Proxy,
                                      str::Format("%s:%d", m_record.m_strHttpProxyServerAddress.c_str(),
                                                  m_record.m_nHttpProxyPort));
        break;
    case kProxyPreconfigured:
        LoadSystemProxy();
        // The system configuration is used only when it has an entry for http; otherwise the
        // connection is direct.
        session = inet::Session::Open(kUserAgent, m_bSystemProxyEnabled && !SystemProxyHost("http").empty()
                                                      ? inet::AccessType::Preconfig
                                                      : inet::AccessType::Direct);
        break;
    default:
        session = inet::Session::Open(kUserAgent, inet::AccessType::Direct);
        break;
    }
    if (!session) {
        m_lastError = inet::MakeError(inet::kErrorInternalError);
        return false;
    }
    return true;
}

std::unique_ptr<inet::HttpRequest> ProxySession::OpenRequest(inet::HttpConnection& connection, const std::string& verb,
                                                             const std::string& object, uint32_t flags) {
    NormalizeModes();
    // Any proxied mode asks the request to keep its connection, so the retries after a 407 reuse
    // the same connection.
    if (m_record.m_nHttpProxyMode != kProxyDirect) flags |= inet::kFlagKeepConnection;
    return connection.OpenRequest(verb, object, flags);
}

bool ProxySession::SendRequestWithProxyAuth(inet::HttpConnection& connection, inet::HttpRequest& request,
                                            std::string_view headers, std::string_view data, bool noDialogs) {
    m_lastError = {};
    // The stored proxy credentials are tried at most once; after that each 407 asks the user until
    // the dialog is cancelled.
    bool storedTried = false;
    for (;;) {
        Status sent = request.Send(headers, data);
        if (!sent) {
            m_lastError = sent.error();
            return false;
        }
        auto status = request.StatusCode();
        if (!status) {
            m_lastError = status.error();
            return false;
        }
        // Any status other than 407, including error statuses, counts as sent; the caller checks
        // it.
        if (*status != 407) return true;
        if (!storedTried) {
            storedTried = true;
            const std::string& user = m_record.m_strHttpProxyUserName;
            const std::string& password = m_record.m_strHttpProxyPassword;
            if (!user.empty() || !password.empty()) {
                connection.SetProxyCredentials(user, password);
                continue;
            }
        }
        // Returning here, or after a cancelled dialog, leaves m_lastError empty although the
        // request failed.
        if (noDialogs) return false;
        // The dialog is pre-filled with the user name the connection currently holds for the
        // proxy; the password always starts empty.
        std::string user = connection.proxyUser();
        std::string password;
        if (!ui::Current().AskLogin("Proxy Authentication",
                                    "The proxy server requires a user name and password for " + connection.server() + ".",
                                    user, password))
            return false;
        connection.SetProxyCredentials(user, password);
    }
}

uint32_t ProxySession::FtpConnectAddress(const std::string& serverName) {
    inet::ProxyEntry proxy = FtpProxy();
    // With an FTP proxy the proxy host is resolved instead of the server, and the server's own
    // ":port" is dropped.
    return inet::ResolveIpv4(proxy.host.empty() ? SplitServerAddress(serverName, 21).host : proxy.host);
}

// Without a proxy this gives 21, since an empty name keeps the default port.
uint16_t ProxySession::FtpConnectPort() { return FtpConnectPort(std::string()); }

uint16_t ProxySession::FtpConnectPort(const std::string& serverName) {
    inet::ProxyEntry proxy = FtpProxy();
    return proxy.host.empty() ? SplitServerAddress(serverName, 21).port : proxy.port;
}

std::string ProxySession::FtpLoginName(const std::string& user, const std::string& serverName) {
    if (FtpProxy().host.empty()) return user;
    return user + "@" + serverName;
}

}  // namespace kor::netwizard

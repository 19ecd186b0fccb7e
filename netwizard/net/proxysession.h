// Opens internet sessions with a settings record's proxy choices, reads the system's
// proxy settings, sends HTTP requests with proxy authentication, and tells the raw
// FTP channel where to connect and how to log in.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/inet/inet.h"
#include "platform/result.h"

namespace kor::netwizard {

class NetworkSettings;

// A server address as the user may type it: "host" or "host:port".
struct ServerAddress {
    std::string host;
    uint16_t port = 0;
};
// The port is defaultPort when none (or no valid one) is written.
ServerAddress SplitServerAddress(const std::string& server, uint16_t defaultPort);

class ProxySession {
public:
    // Bound to `record` for its lifetime; loads the system proxy once.
    explicit ProxySession(NetworkSettings& record);

    NetworkSettings& record() { return m_record; }

    // Reads the system proxy (registry "Internet Settings" values, else the usual
    // proxy environment variables). Missing or disabled: empty text, flag false.
    void LoadSystemProxy();
    bool systemProxyEnabled() const { return m_bSystemProxyEnabled; }
    const std::string& systemProxyText() const { return m_strSystemProxy; }

    // The host of the scheme's entry in the loaded system proxy text ("" none) and
    // its port (defaultPort when none is written).
    std::string SystemProxyHost(std::string_view scheme) const;
    uint16_t SystemProxyPort(std::string_view scheme, uint16_t defaultPort) const;

    // False with lastError() set when the session cannot be opened. FTP sessions log
    // in with the record's FTP over TLS mode (FtpTlsOptionsFor).
    bool OpenFtpSession(std::unique_ptr<inet::Session>& session);
    bool OpenHttpSession(std::unique_ptr<inet::Session>& session);
    // The text and code of the last failed open or send ("" and 0 after a success).
    const Error& lastError() const { return m_lastError; }

    // Opens a request; adds the keep-connection flag unless HTTP goes direct.
    std::unique_ptr<inet::HttpRequest> OpenRequest(inet::HttpConnection& connection, const std::string& verb,
                                                   const std::string& object, uint32_t flags);

    // Sends; on a 407 tries the record's HTTP proxy credentials once, then (unless
    // noDialogs) asks the user through the ui port as often as the user retries.
    // True whenever a status other than 407 arrived; false when sending failed
    // (lastError() says why) or the proxy still wants credentials.
    bool SendRequestWithProxyAuth(inet::HttpConnection& connection, inet::HttpRequest& request,
                                  std::string_view headers, std::string_view data, bool noDialogs);

    // For the raw FTP channel: the IPv4 address (network order, 0 when it does not
    // resolve) and port (host order) to connect to, and the USER name to send:
    // the server itself, or the FTP proxy with "user@server".
    // A server name may carry ":port" (FtpConnectPort(serverName) then gives it when
    // the connection is direct).
    uint32_t FtpConnectAddress(const std::string& serverName);
    uint16_t FtpConnectPort();
    uint16_t FtpConnectPort(const std::string& serverName);
    std::string FtpLoginName(const std::string& user, const std::string& serverName);

    // The FTP proxy in use for the record's FTP mode ("" host: direct). Loads the
    // system proxy in mode 0.
    inet::ProxyEntry FtpProxy();

private:
    void NormalizeModes();

    NetworkSettings& m_record;
    std::string m_strSystemProxy;
    bool m_bSystemProxyEnabled = false;
    Error m_lastError;
};

}  // namespace kor::netwizard

// The internet layer: sessions (direct, the system's settings, a named proxy), FTP
// connections over our own client, HTTP(S) requests over libcurl, with the WinINet
// error numbers that callers select their messages on.
//
// Every failure is an Error whose code is one of the k* numbers below and whose
// message is a text for people (for kErrorExtendedError: the server's own reply).
// No call waits forever: connects, replies and data transfers are bounded by the
// session's Timeouts.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace kor::inet {

// ---- Error numbers -----------------------------------------------------------------
inline constexpr int kErrorNotEnoughMemory = 8;
inline constexpr int kErrorInvalidParameter = 87;
inline constexpr int kErrorTimeout = 12002;
inline constexpr int kErrorExtendedError = 12003;  // message = the server's reply text
inline constexpr int kErrorInternalError = 12004;
inline constexpr int kErrorInvalidUrl = 12005;
inline constexpr int kErrorUnrecognizedScheme = 12006;
inline constexpr int kErrorNameNotResolved = 12007;
inline constexpr int kErrorIncorrectUserName = 12013;
inline constexpr int kErrorIncorrectPassword = 12014;
inline constexpr int kErrorLoginFailure = 12015;
inline constexpr int kErrorOperationCancelled = 12017;  // the connection's abort check said so
inline constexpr int kErrorIncorrectHandleState = 12019;
inline constexpr int kErrorCannotConnect = 12029;
inline constexpr int kErrorCertDateInvalid = 12037;  // expired or not yet valid
inline constexpr int kErrorCertNameInvalid = 12038;  // names another host
inline constexpr int kErrorInvalidCa = 12045;        // issuer not trusted (self-signed, unknown CA)
inline constexpr int kErrorConnectionAborted = 12030;
inline constexpr int kErrorConnectionReset = 12031;
inline constexpr int kErrorForceRetry = 12032;
inline constexpr int kErrorHeaderNotFound = 12150;
inline constexpr int kErrorInvalidServerResponse = 12152;
inline constexpr int kErrorRedirectFailed = 12156;
inline constexpr int kErrorSecureChannel = 12157;

// The fixed text of an error number ("" for numbers this layer never produces).
std::string ErrorText(int code);
// An Error with ErrorText(code) as its message.
Error MakeError(int code);

// The version this layer reports in place of the original library's (major, minor).
struct Version {
    int major = 0;
    int minor = 0;
};
Version LibraryVersion();

// ---- Request flags (the original values, so callers can pass them through) --------
inline constexpr uint32_t kFlagReload = 0x80000000u;
inline constexpr uint32_t kFlagNoCacheWrite = 0x04000000u;
inline constexpr uint32_t kFlagSecure = 0x00800000u;
inline constexpr uint32_t kFlagKeepConnection = 0x00400000u;
inline constexpr uint32_t kFlagNoAutoRedirect = 0x00200000u;

enum class AccessType { Preconfig = 0, Direct = 1, Proxy = 3 };
enum class TransferType { Ascii = 1, Binary = 2 };

// Upper bounds on what a server may make us hold. Beyond them the transfer stops and
// fails with kErrorInvalidServerResponse and a message that says which bound was met;
// the wizard's listings, test pages and script answers are far smaller.
inline constexpr size_t kMaxFtpListing = 4 * 1024 * 1024;    // LIST and CommandWithData
inline constexpr size_t kMaxFtpDownload = 512 * 1024;        // GetFile
inline constexpr size_t kDefaultMaxHttpBody = 512 * 1024;    // HttpConnection::SetBodyLimit

// "4 MiB", "512 KiB", "100 bytes": a bound as people read it.
std::string ByteSizeText(size_t bytes);

// Upper bounds for every wait. The defaults are the original library's. A transfer
// that stops moving for `receive` fails with kErrorTimeout, whatever it received.
struct Timeouts {
    std::chrono::milliseconds connect{60000};
    std::chrono::milliseconds receive{30000};
    std::chrono::milliseconds send{30000};
};

// ---- URLs ----------------------------------------------------------------------------
struct Url {
    std::string scheme;  // lower case
    std::string server;
    uint16_t port = 0;   // given, else the scheme's default (80, 443, 21), else 0
    std::string object;  // path, then "?" and the query when there is one; "/" at least
    std::string user, password;  // from "user:password@", usually empty
};
// Splits "scheme://[user[:password]@]server[:port][/path][?query][#fragment]";
// nullopt when there is no "://" or no server.
std::optional<Url> ParseUrl(std::string_view text);

// ---- The system's proxy settings --------------------------------------------------------
struct SystemProxy {
    bool enabled = false;
    std::string text;    // "host:port" for every scheme, or "scheme=host:port;..."
    std::string bypass;  // hosts that go direct ("" none); only from the environment
    bool fromEnvironment = false;
};
// HKEY_CURRENT_USER "Software\Microsoft\Windows\CurrentVersion\Internet Settings"
// values ProxyServer and ProxyEnable. When the key or either value is missing, the
// proxy comes from http_proxy/https_proxy/ftp_proxy (or their upper-case forms),
// converted to "scheme=host:port;..."; no_proxy gives the bypass list.
// Any failure reads as "no proxy" (enabled false, text empty).
SystemProxy LoadSystemProxy();

// "http://user:pw@host:3128/" -> "host:3128"; "host" -> "host"; "" when unusable.
std::string ProxyFromEnvironmentValue(std::string_view value);

// The entry of a proxy text for a scheme: the host ("" when the text has entries
// for other schemes only) and the port (defaultPort when none is written).
struct ProxyEntry {
    std::string host;
    uint16_t port = 0;
};
ProxyEntry FindProxyEntry(std::string_view text, std::string_view scheme, uint16_t defaultPort);

// ASCII transfers: every line end (LF or CR LF) becomes exactly one CR LF; a lone
// CR stays as it is.
std::string ToNetAscii(std::string_view data);

class FtpConnection;
class HttpConnection;
class HttpRequest;
class TlsStream;

// ---- Explicit FTP over TLS ------------------------------------------------------------
enum class FtpTlsMode : int {
    Plain = 0,        // never AUTH TLS
    WhenOffered = 1,  // AUTH TLS first; plain only when the server refuses AUTH TLS
    Required = 2,     // a server without AUTH TLS (or PROT P) is an error (12157)
};

struct FtpTlsOptions {
    FtpTlsMode mode = FtpTlsMode::Plain;
    std::string caFile;  // PEM certificates trusted besides the system's ("" none)
    // The one certificate fingerprint (SHA-256, "AB:CD:...") the user trusts for a
    // server although it does not verify; asked with "host:port" as connected.
    std::function<std::string(const std::string& hostPort)> trustedFingerprint;
};

// ---- Session ------------------------------------------------------------------------------
class Session {
public:
    // proxyList (Proxy type only): "host:port" for every scheme, or entries
    // "scheme=[scheme://]host:port" separated by ";" or blanks. bypass is ignored
    // for the Proxy type: a named proxy is used for every host.
    static std::unique_ptr<Session> Open(std::string userAgent, AccessType type,
                                         std::string proxyList = {}, std::string bypass = {});

    AccessType type() const { return m_type; }
    const std::string& userAgent() const { return m_agent; }
    void SetTimeouts(const Timeouts& t) { m_timeouts = t; }
    const Timeouts& timeouts() const { return m_timeouts; }

    // The proxy that requests of this scheme go through ("" direct).
    ProxyEntry ProxyFor(std::string_view scheme, uint16_t defaultPort) const;
    // Hosts that skip the proxy ("" none; only for Preconfig from the environment).
    std::string BypassList() const;

    // How FTP logins of this session use TLS (plain unless set).
    void SetFtpTls(FtpTlsOptions options) { m_ftpTls = std::move(options); }
    const FtpTlsOptions& ftpTls() const { return m_ftpTls; }

    // Connects and logs in (port 0 means 21). Through an FTP proxy the connection goes
    // to the proxy and logs in as "user@server". Errors: 12007, 12029, 12002, 12013,
    // 12014, 12015, 12030, 12031, 87 (a CR, LF or NUL in an argument). Under TLS
    // (SetFtpTls): 12037, 12038, 12045 for a certificate that does not verify (the
    // message names the server, the reason and the fingerprint), 12157 for a failed
    // handshake or, with FtpTlsMode::Required, a server without AUTH TLS or PROT P.
    // Nothing of the login is sent before the certificate passed.
    Result<std::unique_ptr<FtpConnection>> ConnectFtp(const std::string& server, uint16_t port,
                                                      const std::string& user,
                                                      const std::string& password, bool passive);
    // Nothing is sent yet; the server is named in the requests (port 0: by scheme).
    std::unique_ptr<HttpConnection> ConnectHttp(const std::string& server, uint16_t port);

private:
    Session() = default;
    std::string m_agent;
    AccessType m_type = AccessType::Direct;
    std::string m_proxyList;
    SystemProxy m_system;  // read when a Preconfig session opens
    Timeouts m_timeouts;
    FtpTlsOptions m_ftpTls;
};

// ---- FTP ----------------------------------------------------------------------------------
struct FtpFileInfo {
    std::string name;
    bool isDirectory = false;
    uint64_t size = 0;
    std::string line;  // the listing line as the server sent it
};

class FtpConnection {
public:
    ~FtpConnection();  // says QUIT (bounded by the time-outs) and closes
    FtpConnection(const FtpConnection&) = delete;
    FtpConnection& operator=(const FtpConnection&) = delete;

    // Every argument that reaches the control connection is refused with error 87
    // when it contains CR, LF or NUL, before anything is sent. A refused step gives
    // 12003 with the server's reply as the message.
    Result<std::string> GetCurrentDirectory();
    // "ftp://server/dir/" (the server as connected).
    Result<std::string> GetCurrentDirectoryAsUrl();
    Status SetCurrentDirectory(std::string_view path);
    Status CreateDirectory(std::string_view name);
    Status RemoveDirectory(std::string_view name);
    Status Remove(std::string_view name);
    // ASCII: each line end (LF or CR LF) goes out as one CR LF.
    Status PutFile(std::string_view remoteName, std::string_view data, TransferType type);
    // ASCII: CR LF line ends come back as LF. At most kMaxFtpDownload bytes.
    Result<std::string> GetFile(std::string_view remoteName, TransferType type);
    // LIST of the current directory (or of path), parsed (Unix and DOS styles);
    // "." and ".." are left out. At most kMaxFtpListing bytes.
    Result<std::vector<FtpFileInfo>> List(std::string_view path = {});
    // A command that answers through a data connection (for example "LIST"): the data
    // as received (ASCII: CR LF kept as sent). At most kMaxFtpListing bytes.
    // A transfer beyond its bound closes the connection (later calls fail with 12019).
    Result<std::string> CommandWithData(std::string_view command, TransferType type);
    // A command without data; the final reply ("" never). 4xx/5xx give 12003.
    Result<std::string> Command(std::string_view command);

    // The last reply (all its lines), as the original's "last response info".
    const std::string& LastResponseInfo() const { return m_lastReply; }
    const std::string& server() const { return m_server; }
    bool passive() const { return m_passive; }
    void SetPassive(bool passive) { m_passive = passive; }
    // The login went over TLS (AUTH TLS); dataProtected(): data connections too (PROT P).
    bool secure() const { return m_tls != nullptr; }
    bool dataProtected() const { return m_protectData; }
    // Data connections whose TLS handshake resumed the control connection's session.
    int resumedDataConnections() const { return m_resumedData; }
    void SetTimeouts(const Timeouts& t) { m_timeouts = t; }

private:
    friend class Session;
    friend struct FtpDetail;
    FtpConnection();

    int m_fd = -1;
    std::unique_ptr<TlsStream> m_tls;  // the control connection after AUTH TLS
    std::string m_tlsHost, m_tlsLabel, m_caFile, m_trusted;  // what the data connections check
    bool m_protectData = false;
    int m_resumedData = 0;
    std::string m_server;
    bool m_passive = false;
    Timeouts m_timeouts;
    std::string m_lastReply;
    int m_lastCode = 0;
    std::string m_pending;  // received bytes not yet consumed as reply lines
};

// ---- HTTP ---------------------------------------------------------------------------------
// What a connection's requests need; shared so a request stays usable on its own.
struct HttpConnectionSettings {
    std::string server;
    uint16_t port = 0;
    std::string agent;
    AccessType type = AccessType::Direct;
    ProxyEntry httpProxy, httpsProxy;
    std::string bypass;
    Timeouts timeouts;
    std::string proxyUser, proxyPassword;
    std::function<bool()> abortCheck;  // polled while a request waits; true gives it up
    size_t maxBody = kDefaultMaxHttpBody;  // a longer response body fails the request
};

class HttpConnection {
public:
    const std::string& server() const { return m_s->server; }
    uint16_t port() const { return m_s->port; }

    // Proxy credentials ("proxy user name/password options"), used by this
    // connection's requests from their next Send on; sent only to the proxy, and
    // only when a request goes through one.
    void SetProxyCredentials(std::string user, std::string password);
    const std::string& proxyUser() const { return m_s->proxyUser; }

    // Polled (about once a second, and as data arrives) while a request of this
    // connection is under way; when it returns true the request ends with
    // kErrorOperationCancelled. An empty function: requests run to their end.
    void SetAbortCheck(std::function<bool()> check) { m_s->abortCheck = std::move(check); }

    // The most body bytes a response of this connection's requests may bring (from
    // their next Send on); a longer one fails Send with kErrorInvalidServerResponse.
    void SetBodyLimit(size_t bytes) { m_s->maxBody = bytes; }

    // verb "GET", "HEAD", "POST"; object is path and query. flags: kFlag*.
    std::unique_ptr<HttpRequest> OpenRequest(std::string verb, std::string object, uint32_t flags);

private:
    friend class Session;
    HttpConnection() : m_s(std::make_shared<HttpConnectionSettings>()) {}
    std::shared_ptr<HttpConnectionSettings> m_s;
};

// Closes the connections that finished requests left open for the next ones (every
// request of the process shares them: a run of requests to one server goes over one
// connection). Requests under way keep theirs.
void CloseIdleHttpConnections();

class HttpRequest {
public:
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Sends the request (extra header lines separated by CR LF, optional body) and
    // receives the whole response. Any HTTP status counts as sent; only a failed
    // exchange is an error (12007, 12029, 12002, 12031, 12152, 12157, 8, ...; a
    // server certificate that fails the check: 12045, 12038, 12037).
    // Server certificates are always checked, against the system's trust store and,
    // when the environment variable KOR_CA_FILE names a PEM file, its certificates too.
    // May be called again (after a 407) to repeat the request.
    Status Send(std::string_view headers = {}, std::string_view body = {});

    Result<int> StatusCode() const;          // 12019 before a successful Send
    Result<std::string> StatusText() const;  // the reason phrase
    // The final response's header block, each line ending in CR LF, the status line
    // first (no interim 1xx blocks, no proxy CONNECT answer).
    Result<std::string> RawHeaders() const;
    // The first header of that name (case-insensitive); 12150 when absent.
    Result<std::string> Header(std::string_view name) const;
    // Reads the next piece of the body (at most n bytes); 0 at the end.
    Result<size_t> Read(char* buffer, size_t n);
    // How many times Send reached the server (or proxy).
    int sendCount() const { return m_sends; }

private:
    friend class HttpConnection;
    HttpRequest() = default;
    std::shared_ptr<const HttpConnectionSettings> m_conn;
    std::string m_verb, m_object;
    uint32_t m_flags = 0;
    bool m_sent = false;
    int m_status = 0;
    std::string m_reason, m_headers, m_body;
    size_t m_readPos = 0;
    int m_sends = 0;
};

}  // namespace kor::inet

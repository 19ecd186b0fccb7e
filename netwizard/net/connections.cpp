// FTP and HTTP connections with the wizard's messages.
#include "netwizard/net/connections.h"

#include "netwizard/api/networksettings.h"
#include "netwizard/net/ftpconnectioncache.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"

namespace kor::netwizard {

namespace {

// A null progress window counts as never cancelled, so callers without one run every step to the
// end.
bool Cancelled(ui::ProgressWindow* progress) { return progress && progress->IsCancelled(); }

// Fills the one "%s" of a message text (the texts are ours; the value is not a format).
std::string Fill(const std::string& text, const std::string& value) {
    // Only the first "%s" is replaced, and a text without one comes back unchanged: Fill("The
    // error was \"%s\".", "timeout") gives "The error was \"timeout\".".
    std::string out = text;
    size_t p = out.find("%s");
    if (p != std::string::npos) out.replace(p, 2, value);
    return out;
}

// Fills the first "%s" with a and the second with b; a text with no "%s" at all is returned
// unchanged.
std::string Fill2(const std::string& text, const std::string& a, const std::string& b) {
    std::string out = text;
    size_t p = out.find("%s");
    if (p == std::string::npos) return out;
    out.replace(p, 2, a);
    // The search for the second "%s" starts after the inserted first value, so a "%s" inside a
    // stays as it is: Fill2("%s then %s", "a%s", "b") gives "a%s then b".
    p = out.find("%s", p + a.size());
    if (p != std::string::npos) out.replace(p, 2, b);
    return out;
}

// Every message in this file goes through here or checks quiet itself, which is how quiet calls
// stay silent.
void Show(bool quiet, const std::string& text) {
    if (!quiet) CNetworkUtils::ShowMessage(text);
}

constexpr const char* kNoInternet = "The wizard is unable to establish an internet connection.  The error was \"%s\".";

}  // namespace

// The code that GetInternetErrorText also produces is dropped; the messages quote only the text.
std::string ErrorTextOf(const Error& error) {
    std::string text;
    int code = 0;
    CNetworkUtils::GetInternetErrorText(error, text, code);
    return text;
}

std::string FtpConnectFailureText(const std::string& server, const Error& error) {
    const char* text;
    // The error code picks one of five texts: host unreachable or connection dropped, user name or
    // password rejected, login refused, certificate or secure channel failure, and anything else.
    // Each has two "%s", for the server address and the error text.
    switch (error.code) {
    case inet::kErrorNameNotResolved:
    case inet::kErrorCannotConnect:
    case inet::kErrorConnectionAborted:
    case inet::kErrorConnectionReset:
        text = "The wizard is unable to establish an FTP connection with %s.  Check the FTP address.  \r\n"
               "The specific error is: %s";
        break;
    case inet::kErrorIncorrectUserName:
    case inet::kErrorIncorrectPassword:
        text = "The wizard is unable to log in to the FTP server %s.  Check the username and password.  \r\n"
               "The specific error is: %s";
        break;
    case inet::kErrorLoginFailure:
        text = "The wizard is unable to log in to the FTP server %s.  The server is not currently \r\n"
               "accepting connections.  Try again later.  The specific error is: %s";
        break;
    case inet::kErrorCertDateInvalid:
    case inet::kErrorCertNameInvalid:
    case inet::kErrorInvalidCa:
    case inet::kErrorSecureChannel:
        text = "The wizard is unable to establish a secure FTP connection with %s.  The password was not sent.  \r\n"
               "%s";
        break;
    default:
        text = "The wizard is unable to establish an FTP connection with %s for unknown reasons.  \r\n"
               "The specific error is: %s";
        break;
    }
    return Fill2(text, server, ErrorTextOf(error));
}

// The connection is released before the session is reset.
void CloseConnection(SessionPtr& session, FtpConnectionPtr& connection) {
    ReleaseFtpConnection(std::move(connection));  // the next page logs in with it
    // The reset leaves the pointer null whatever ReleaseFtpConnection leaves in the moved-from
    // value.
    connection.reset();
    session.reset();
}

void CloseConnection(SessionPtr& session, HttpConnectionPtr& connection) {
    connection.reset();
    session.reset();
}

bool OpenFtpConnection(bool quiet, SessionPtr& session, FtpConnectionPtr& connection, NetworkSettings& record,
                       ui::ProgressWindow* progress, bool enterCgiBin) {
    // Any session and connection the caller still holds are closed first, so a reused pair never
    // keeps an older login.
    CloseConnection(session, connection);
    // Every way out but success leaves neither a session nor a connection behind.
    auto fail = [&] {
        CloseConnection(session, connection);
        return false;
    };
    ProxySession proxy(record);
    if (!proxy.OpenFtpSession(session)) {
        Show(quiet, Fill(kNoInternet, ErrorTextOf(proxy.lastError())));
        return fail();
    }
    // Each network step is followed by a cancel check; a cancel returns false through fail and
    // shows no message.
    if (Cancelled(progress)) return fail();
    // An address without a port uses 21: "host" gives port 21, "host:2121" gives 2121.
    ServerAddress server = SplitServerAddress(record.m_strFtpServerAddress, 21);
    auto c = AcquireFtpConnection(*session, server.host, server.port, record.m_strFtpUserName,
                                  record.m_strFtpPassword, record.m_bPassiveFtp);
    // The message is chosen from the error code and names the address as the record holds it.
    if (!c) {
        Show(quiet, FtpConnectFailureText(record.m_strFtpServerAddress, c.error()));
        return fail();
    }
    connection = std::move(*c);
    if (Cancelled(progress)) return fail();
    // Without enterCgiBin the connection stays in the directory the login left it in.
    if (!enterCgiBin) return true;

    Error error;
    // The login directory is entered first and the CGI-BIN path second, so the CGI-BIN path is
    // entered from the login directory.
    if (!SetFtpDirectory(*connection, record.m_strFtpLoginDirectory, &error)) {
        // The client's own error, not a stale system error number.
        Show(quiet, Fill2("The wizard is unable to change directories to the default login directory on the remote \r\n"
                          "server (%s).  \r\n%s",
                          record.m_strFtpLoginDirectory, ErrorTextOf(error)));
        return fail();
    }
    if (Cancelled(progress)) return fail();
    if (!SetFtpDirectory(*connection, record.m_strFtpPathToCgiBin, &error)) {
        Show(quiet, Fill2("The wizard is unable to change directories to the specified CGI-BIN directory (%s). \r\n"
                          "Check the path. %s",
                          record.m_strFtpPathToCgiBin, ErrorTextOf(error)));
        return fail();
    }
    if (Cancelled(progress)) return fail();
    return true;
}

bool GetFtpDirectory(inet::FtpConnection& connection, std::string& path) {
    auto dir = connection.GetCurrentDirectory();
    // The plain current-directory answer is preferred; an empty answer counts as none and falls
    // through to the URL form.
    if (dir && !dir->empty()) {
        path = *dir;
        CNetworkUtils::EnsureTrailingSlash(path);
        return true;
    }
    auto url = connection.GetCurrentDirectoryAsUrl();
    if (!url || url->empty()) return false;
    std::string lower = *url;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower.rfind("ftp://", 0) != 0) return false;
    size_t slash = url->find('/', 6);
    if (slash == std::string::npos) return false;
    path = url->substr(slash);
    CNetworkUtils::EnsureTrailingSlash(path);
    return true;
}

bool SetFtpDirectory(inet::FtpConnection& connection, const std::string& path, Error* error) {
    std::string dir = path;
    // One trailing slash is dropped: "cgi-bin/" is entered as "cgi-bin", while "/" stays "/"
    // because its size is 1.
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    Status s = connection.SetCurrentDirectory(dir);
    if (!s) {
        if (error) *error = s.error();
        return false;
    }
    return true;
}

bool CanEnterFtpDirectory(inet::FtpConnection& connection, const std::string& path) {
    std::string here;
    if (!GetFtpDirectory(connection, here)) return false;
    if (!SetFtpDirectory(connection, path)) return false;
    // The original directory is entered last; if only this step fails, the result is false and the
    // connection is left inside path.
    return SetFtpDirectory(connection, here);
}

bool WriteFtpFile(inet::FtpConnection& connection, bool quiet, const std::string& refusalMessage,
                  const std::string& remoteName, const char* data, size_t length, inet::TransferType type) {
    // The data goes through as a view of data and length, so it need not end in a NUL.
    Status s = connection.PutFile(remoteName, std::string_view(data, length), type);
    if (s) return true;
    if (!quiet) CNetworkUtils::ShowMessage(FtpOperationFailureText(refusalMessage, s.error()));
    return false;
}

std::string FtpOperationFailureText(const std::string& refusalMessage, const Error& error) {
    const std::string text = ErrorTextOf(error);
    // Only a server refusal quotes the caller's refusalMessage; a reset gets a fixed text without
    // the error detail, and every other code gets the generic text with the error text filled in.
    switch (error.code) {
    case inet::kErrorExtendedError:
        return Fill(refusalMessage, text);
    case inet::kErrorConnectionReset:
        return "The connection to the FTP server was reset during testing.  This means the network is too busy.  "
               "Try again later or contact your system administrator or ISP to resolve the situation.";
    default:
        return Fill("The wizard received an error connecting to the FTP server during testing.  Try again later or "
                    "contact your system administrator or ISP to resolve the situation.  The specific error was: %s",
                    text);
    }
}

bool OpenHttpConnection(bool quiet, SessionPtr& session, HttpConnectionPtr& connection, NetworkSettings& record,
                        ui::ProgressWindow* progress, const std::string& address, const std::string& failureMessage) {
    // Like OpenFtpConnection, this closes any earlier pair first, and each failure below closes
    // again so nothing half-open is returned.
    CloseConnection(session, connection);
    ProxySession proxy(record);
    if (!proxy.OpenHttpSession(session)) {
        Show(quiet, Fill(kNoInternet, ErrorTextOf(proxy.lastError())));
        CloseConnection(session, connection);
        return false;
    }
    if (Cancelled(progress)) {
        CloseConnection(session, connection);
        return false;
    }
    auto url = inet::ParseUrl(address);
    // Only http and https addresses are accepted; anything else, or an address that does not
    // parse, is reported through failureMessage with the invalid-URL error's text.
    if (!url || (url->scheme != "http" && url->scheme != "https")) {
        Show(quiet, Fill(failureMessage, ErrorTextOf(inet::MakeError(inet::kErrorInvalidUrl))));
        CloseConnection(session, connection);
        return false;
    }
    // Only the server and port parsed from address are used here; the address's path plays no part
    // in the connection.
    connection = session->ConnectHttp(url->server, url->port);
    if (Cancelled(progress)) {
        CloseConnection(session, connection);
        return false;
    }
    return true;
}

}  // namespace kor::netwizard

// The raw FTP control channel: logs in (through the FTP proxy when there is one),
// changes directories and sends SITE chmod, and when the server refuses, gathers
// the system type and the directory listing to tell a real permission problem from
// a harmless refusal.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace kor::inet {
class TlsStream;
}

namespace kor::netwizard {

class ProxySession;

class CFtpChmod {
public:
    // Why the last ChmodRemote failed.
    enum FTPChmodException {
        kNoError = 0,
        kTimeout = 1,          // no reply within the reply time-out
        kUnexpectedReply = 2,  // or a command that cannot be sent
        kNoReplyCode = 3,
        kNotConnected = 4,     // or creating/connecting the socket failed
        kSocketFailed = 5,     // send, receive or shutdown failed
        kStartupFailed = 6,
        kResolveFailed = 7,
        kRefused = 8,          // a 5xx reply
        kClosed = 10,          // the server closed the connection
        kSecureChannel = 11,   // FTP over TLS failed: refused certificate, failed handshake,
                               // or a server without AUTH TLS when the record requires it
    };

    // Command codes (also what the last-command field holds).
    enum Command {
        kCwd = 1, kDele = 2, kPass = 3, kPort = 4, kRetr = 5, kStor = 6, kType = 7, kUser = 8,
        kAbor = 9, kList = 10, kPwd = 11, kQuit = 12, kSite = 13, kSyst = 14, kAuth = 15,
    };

    static constexpr std::chrono::milliseconds kDefaultReplyTimeout{60000};

    // server may be "host" or "host:port". The password is sent only in PASS. The login
    // uses FTP over TLS as the proxy session's record says (FtpTlsOptionsFor).
    CFtpChmod(ProxySession& proxy, std::string server, std::string user, std::string password, bool passive);
    ~CFtpChmod();
    CFtpChmod(const CFtpChmod&) = delete;
    CFtpChmod& operator=(const CFtpChmod&) = delete;

    // How long each wait for a reply (and the connect) may take.
    void SetReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }

    // Changes the permissions of the last path component of name, in directory (then
    // secondDirectory when not empty), to mode (octal digits, for example "0755").
    // False on any failure; GetChmodErrorText then judges it.
    bool ChmodRemote(const std::string& directory, const std::string& name, const std::string& mode,
                     const std::string& secondDirectory);

    // True when there was no failure or it can be ignored; false with the message to
    // show. Reading clears the last error.
    bool GetChmodErrorText(std::string& text);

    // Connects, reads the greeting and closes; isOldMicrosoftServer when the greeting
    // names the old Microsoft FTP service. False when no greeting could be read.
    bool CheckGreeting(bool& isOldMicrosoftServer);

    // What the diagnostics found (for callers that want more than the text).
    int lastErrorPeek() const { return m_nLastError; }
    int replyCode() const { return m_nReplyCode; }
    const std::string& currentMode() const { return m_strCurrentMode; }
    bool serverIsWindows() const { return m_bServerIsWindows; }
    bool modeAlreadyGranted() const { return m_bModeAlreadyGranted; }
    bool diagnosticsAvailable() const { return m_bDiagnosticsAvailable; }
    bool targetIsDirectory() const { return m_bTargetIsDirectory; }
    int socketError() const { return m_nSocketError; }
    const std::string& reply() const { return m_strReply; }
    // The last login went over TLS; why TLS failed (kSecureChannel), for the message.
    bool loggedInOverTls() const { return m_bLoggedInOverTls; }
    const std::string& tlsError() const { return m_strTlsError; }

private:
    void Connect();
    void SendCommand(Command code, const std::string& argument);
    void ReceiveReply();
    void JudgeReply();
    [[noreturn]] void FailOversizedReply();
    void CommandWithReply(Command code, const std::string& argument, bool retry);
    void LogIn(const std::string& firstDirectory, const std::string& secondDirectory);
    // AUTH TLS and the handshake, as the record's mode asks (throws kSecureChannel).
    void StartTls();
    void ChangeMode(const std::string& target, const std::string& mode);
    bool SystemTypeCheck();
    bool ListingCheck();
    void ReadListingLine(const std::string& listing);
    // Never throws; a failed shutdown is recorded only when no error is recorded yet.
    void Close();

    ProxySession& m_proxy;
    std::string m_strServer, m_strUser, m_strPassword;
    bool m_bPassive = false;
    int m_nLastError = kNoError;
    int m_nLastCommand = 0;
    int m_socket = -1;
    std::unique_ptr<inet::TlsStream> m_tls;  // after AUTH TLS
    bool m_bLoggedInOverTls = false;
    std::string m_strTlsError;
    std::string m_strReply;
    std::string m_pending;  // bytes received after the last reply line
    std::string m_strTarget, m_strRequiredMode, m_strCurrentMode;
    std::string m_strFirstDirectory, m_strSecondDirectory;
    int m_nReplyCode = 0;
    bool m_bServerIsWindows = false;
    bool m_bModeAlreadyGranted = false;
    bool m_bDiagnosticsAvailable = false;
    bool m_bTargetIsDirectory = false;
    bool m_bTargetListed = false;
    int m_nSocketError = 0;
    std::chrono::milliseconds m_replyTimeout = kDefaultReplyTimeout;
};

}  // namespace kor::netwizard

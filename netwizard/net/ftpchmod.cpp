// The raw FTP control channel and its chmod diagnostics.
#include "netwizard/net/ftpchmod.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/ftptls.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/proxysession.h"
#include "platform/inet/inet.h"
#include "platform/inet/socket.h"
#include "platform/inet/tls.h"
#include "platform/uiport.h"

namespace kor::netwizard {

namespace {

// Limits on what a server may make us hold: one line, and one whole reply with its
// continuation lines. Beyond them the server is not speaking FTP.
constexpr size_t kMaxReplyLine = 64 * 1024;
constexpr size_t kMaxReply = 1024 * 1024;

// Shown by ReceiveReply when a read waits past the reply time-out, just before it throws kTimeout.
constexpr const char* kTimeoutWarning =
    "Warning: A timeout occurred while attempting to change file permissions on the web server.  This could be "
    "harmless.  However, if you receive errors executing scripts, it may be due to this timeout.  Timeouts are "
    "usually caused by heavy network traffic.  If you have problems, please try again later.";

// Appended to every failure message that GetChmodErrorText builds.
constexpr const char* kContact =
    "The Net Setup Wizard will not continue.\r\n"
    "Please configure your network settings through the Advanced | Network Settings dialog.\r\n"
    "Contact your Korvane reseller or Korvane Support as appropriate for any assistance that you may require.\r\n";

// Maps a Command to its FTP verb; any other value gives an empty string.
const char* CommandText(int code) {
    switch (code) {
    case CFtpChmod::kCwd: return "CWD";
    case CFtpChmod::kDele: return "DELE";
    case CFtpChmod::kPass: return "PASS";
    case CFtpChmod::kPort: return "PORT";
    case CFtpChmod::kRetr: return "RETR";
    case CFtpChmod::kStor: return "STOR";
    case CFtpChmod::kType: return "TYPE";
    case CFtpChmod::kUser: return "USER";
    case CFtpChmod::kAbor: return "ABOR";
    case CFtpChmod::kList: return "LIST";
    case CFtpChmod::kPwd: return "PWD";
    case CFtpChmod::kQuit: return "QUIT";
    case CFtpChmod::kSite: return "SITE";
    case CFtpChmod::kSyst: return "SYST";
    case CFtpChmod::kAuth: return "AUTH";
    default: return "";
    }
}

// The set is built with an explicit length of 3, so the NUL is one of the characters searched for;
// built from a plain C string, it would end at the NUL.
bool HasLineBreakOrNul(const std::string& s) { return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// Accepts three or four octal digits only: "755" and "0755" pass, while "75", "0x75" and "7558" do
// not.
bool IsOctalMode(const std::string& mode) {
    return mode.size() >= 3 && mode.size() <= 4 && mode.find_first_not_of("01234567") == std::string::npos;
}

bool StartsWithThreeDigits(const std::string& line) {
    return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]));
}

// Splits at runs of spaces and tabs; once maxFields-1 fields are taken, the rest of the line,
// inner spaces included, is the last field: Fields("a b  c d", 3) gives "a", "b", "c d".
std::vector<std::string> Fields(const std::string& line, size_t maxFields) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        if (out.size() + 1 == maxFields) {  // the last field is the rest of the line
            out.push_back(line.substr(i));
            break;
        }
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

}  // namespace

// Keeps a reference to proxy, which must outlive this object; no socket is opened until Connect.
CFtpChmod::CFtpChmod(ProxySession& proxy, std::string server, std::string user, std::string password, bool passive)
    : m_proxy(proxy), m_strServer(std::move(server)), m_strUser(std::move(user)), m_strPassword(std::move(password)),
      m_bPassive(passive) {}

// Destruction closes any open control channel, shutting down its TLS layer first.
CFtpChmod::~CFtpChmod() { Close(); }

// ---- Connection --------------------------------------------------------------------

void CFtpChmod::Connect() {
    // Close drops any earlier socket and TLS layer, and pending bytes from an old connection are
    // cleared so they are never read as the new greeting.
    Close();
    m_pending.clear();
    uint32_t address = m_proxy.FtpConnectAddress(m_strServer);
    // A zero address from the proxy means the name could not be resolved.
    if (address == 0) throw kResolveFailed;
    inet::Socket s;
    inet::IoResult r = inet::ConnectTcp(address, m_proxy.FtpConnectPort(m_strServer), m_replyTimeout, s);
    if (!r.ok()) {
        // A connect time-out is recorded as ETIMEDOUT, so m_nSocketError holds an errno value
        // either way.
        m_nSocketError = r.status == inet::IoStatus::Timeout ? ETIMEDOUT : r.errnoValue;
        throw kNotConnected;
    }
    m_socket = s.release();
    // A last command of 0 means nothing has been sent yet; that is the only state in which
    // JudgeReply accepts the 220 greeting.
    m_nLastCommand = 0;
}

void CFtpChmod::Close() {
    if (m_socket < 0) return;
    // The TLS layer is shut down, waiting at most one second, before the socket's send side is
    // closed under it.
    if (m_tls) m_tls->Shutdown(std::chrono::milliseconds(1000));
    m_tls.reset();
    // The error already recorded says more than a failing shutdown.
    if (::shutdown(m_socket, SHUT_WR) != 0 && errno != ENOTCONN && m_nLastError == kNoError) {
        m_nSocketError = errno;
        m_nLastError = kSocketFailed;
    }
    ::close(m_socket);
    m_socket = -1;
    m_pending.clear();
}

void CFtpChmod::SendCommand(Command code, const std::string& argument) {
    if (m_socket < 0) throw kNotConnected;
    std::string line;
    switch (code) {
    case kCwd: case kPass: case kType: case kUser: case kList: case kSite: case kAuth:
        // A line break would end this command and start another: never send it.
        if (HasLineBreakOrNul(argument)) throw kUnexpectedReply;
        line = std::string(CommandText(code)) + " " + argument + "\r\n";
        break;
    case kAbor: case kQuit: case kSyst:
        line = std::string(CommandText(code)) + "\r\n";
        break;
    case kPort:
        // PORT is only recorded as the last command; no data channel is set up on this path.
        m_nLastCommand = code;
        return;  // nothing is sent
    default:
        throw kUnexpectedReply;  // DELE, RETR, STOR, PWD are not for this channel
    }
    // Once StartTls has succeeded, every command goes through the TLS stream; before that,
    // commands are written in plain text on the socket.
    inet::IoResult r = m_tls ? m_tls->Send(line, m_replyTimeout) : inet::SendAll(m_socket, line, m_replyTimeout);
    if (!r.ok()) {
        m_nSocketError = r.errnoValue;
        throw kSocketFailed;
    }
    m_nLastCommand = code;
}

// Reads one reply: lines up to the final "ddd " line (after any "ddd-" lines), each
// wait bounded by the reply time-out.
void CFtpChmod::ReceiveReply() {
    m_strReply.clear();
    std::string firstCode;
    for (;;) {
        size_t lf;
        // Bytes after a reply's last LF stay in m_pending for the next reply, so two replies that
        // arrive in one read are both kept.
        while ((lf = m_pending.find('\n')) == std::string::npos) {
            // kMaxReplyLine bounds a line still waiting for its LF, checked before each further
            // read.
            if (m_pending.size() > kMaxReplyLine) FailOversizedReply();
            char buf[1460];
            inet::IoResult r = m_tls ? m_tls->Receive(buf, sizeof buf, m_replyTimeout)
                                     : inet::ReceiveSome(m_socket, buf, sizeof buf, m_replyTimeout);
            if (r.status == inet::IoStatus::Timeout) {
                ui::Current().MessageBox(kTimeoutWarning, "NetSetupWizard", ui::Buttons::Ok, ui::Icon::Warning);
                throw kTimeout;
            }
            if (r.status == inet::IoStatus::Closed) throw kClosed;
            if (!r.ok()) {
                m_nSocketError = r.errnoValue;
                throw kSocketFailed;
            }
            m_pending.append(buf, r.bytes);
        }
        std::string line = m_pending.substr(0, lf);
        m_pending.erase(0, lf + 1);
        // CR LF and bare LF endings are both accepted; each stored line ends in a single "\n".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        m_strReply += line + "\n";
        if (m_strReply.size() > kMaxReply) FailOversizedReply();
        // Example: "230-Welcome" sets firstCode to "230", and lines are read until "230 Done" or a
        // bare "230"; a first line "220 Ready" ends the reply at once.
        if (firstCode.empty()) {
            if (!StartsWithThreeDigits(line)) return;  // judged as "no reply code"
            if (line.size() > 3 && line[3] == '-') {
                firstCode = line.substr(0, 3);
                continue;
            }
            return;
        }
        // Continuation lines that start with other digits, or with "230-", do not end the reply.
        if (line.size() >= 4 && line.compare(0, 3, firstCode) == 0 && line[3] == ' ') return;
        if (line == firstCode) return;
    }
}

// A reply too large to be one ends the connection as a failed receive would: it is
// never passed over like an odd reply, which would read (or spin) without end.
void CFtpChmod::FailOversizedReply() {
    m_pending.clear();
    m_strReply.clear();
    Close();
    throw kSocketFailed;
}

namespace {
// The code of the last line that starts with three digits; -1 when none does.
int LastReplyCode(const std::string& reply) {
    // "230-Hi\n230 Done\n" gives 230 and "hello\n" gives -1; for a last line without LF, lf is
    // npos, so the substring runs to the end and start moves to the end.
    int code = -1;
    size_t start = 0;
    while (start < reply.size()) {
        size_t lf = reply.find('\n', start);
        std::string line = reply.substr(start, lf - start);
        start = lf == std::string::npos ? reply.size() : lf + 1;
        if (StartsWithThreeDigits(line)) code = std::stoi(line.substr(0, 3));
    }
    return code;
}
}  // namespace

// m_nReplyCode is set before any verdict, so messages can quote it. A 2xx is accepted only as the
// answer to the command just sent: 220 to nothing yet, 230 to PASS, 250 to CWD, 215 to SYST, any
// 2xx to SITE, and any 2xx to QUIT, which also closes. Any other 2xx, and any 3xx except 331 after
// USER, is unexpected.
void CFtpChmod::JudgeReply() {
    const int code = LastReplyCode(m_strReply);
    if (code < 0) throw kNoReplyCode;
    m_nReplyCode = code;
    switch (code / 100) {
    case 2:
        if (code == 220 && m_nLastCommand == 0) return;
        if (code == 230 && m_nLastCommand == kPass) return;
        if (code == 250 && m_nLastCommand == kCwd) return;
        if (code == 215 && m_nLastCommand == kSyst) return;
        if (m_nLastCommand == kSite) return;
        if (m_nLastCommand == kQuit) {
            Close();
            return;
        }
        throw kUnexpectedReply;
    case 3:
        if (code == 331 && m_nLastCommand == kUser) return;
        throw kUnexpectedReply;
    case 4:
        // A 4xx reply raises no exception, so the exchange ends as if it had succeeded.
        return;
    case 5:
        // Any 5xx is a refusal; CommandWithReply lets it through, and ChangeMode then runs the
        // diagnostics.
        throw kRefused;
    default:
        throw kUnexpectedReply;
    }
}

// The command is sent once. With retry, an unexpected or code-less reply is skipped and the next
// reply read, so the loop ends only at an accepted reply or another exception; without retry, the
// first such reply ends the call quietly.
void CFtpChmod::CommandWithReply(Command code, const std::string& argument, bool retry) {
    SendCommand(code, argument);
    for (;;) {
        try {
            ReceiveReply();
            JudgeReply();
            return;
        } catch (FTPChmodException e) {
            // Time-outs, refusals and a broken or closed connection end the exchange;
            // an odd reply is passed over.
            if (e != kUnexpectedReply && e != kNoReplyCode) throw;
            if (!retry) return;
        }
    }
}

// The greeting is awaited in the same skipping loop before anything is sent.
void CFtpChmod::LogIn(const std::string& firstDirectory, const std::string& secondDirectory) {
    for (;;) {
        try {
            ReceiveReply();
            JudgeReply();
            break;
        } catch (FTPChmodException e) {
            if (e != kUnexpectedReply && e != kNoReplyCode) throw;
        }
    }
    // TLS is negotiated before USER, so when the settings require it, the user name and password
    // never go out in plain text.
    StartTls();
    // The login name comes from the proxy session, given the user and the server.
    CommandWithReply(kUser, m_proxy.FtpLoginName(m_strUser, m_strServer), true);
    CommandWithReply(kPass, m_strPassword, true);
    CommandWithReply(kCwd, firstDirectory, true);
    if (!secondDirectory.empty()) CommandWithReply(kCwd, secondDirectory, true);
    // The directories are kept so that ListingCheck can enter the same ones on its own connection.
    m_strFirstDirectory = firstDirectory;
    m_strSecondDirectory = secondDirectory;
}

void CFtpChmod::StartTls() {
    // Cleared first, so a plain or failed negotiation never keeps the flag from an earlier login.
    m_bLoggedInOverTls = false;
    const inet::FtpTlsOptions options = FtpTlsOptionsFor(m_proxy.record());
    if (options.mode == inet::FtpTlsMode::Plain) return;
    // TLS with whom we connect to: the server, or the FTP proxy.
    const inet::ProxyEntry proxy = m_proxy.FtpProxy();
    const ServerAddress server = SplitServerAddress(m_strServer, 21);
    const std::string host = proxy.host.empty() ? server.host : proxy.host;
    // The label is host:port of whoever the socket reaches, the FTP proxy if one is set, else the
    // server; it names the peer in messages and selects the trusted fingerprint.
    const std::string label = host + ":" + std::to_string(proxy.host.empty() ? server.port : proxy.port);
    SendCommand(kAuth, "TLS");
    // The AUTH reply is read but not judged: only code 234 counts as an offer, and any other reply
    // falls back to plain text when TLS is optional.
    ReceiveReply();
    const bool offered = LastReplyCode(m_strReply) == 234;
    if (!offered) {
        if (options.mode != inet::FtpTlsMode::Required) return;
        m_strTlsError = "The FTP server " + label + " does not offer FTP over TLS (AUTH TLS), which this account's "
                        "settings require; the password was not sent.";
        throw kSecureChannel;
    }
    // Bytes that came with the 234 would be read as if they had been protected.
    if (!m_pending.empty()) throw kUnexpectedReply;
    inet::TlsPeer peer{host, label, options.caFile, options.trustedFingerprint(label)};
    // The handshake runs over the control socket already open, bounded by the reply time-out.
    auto stream = inet::TlsStream::Connect(m_socket, peer, m_replyTimeout);
    if (!stream) {
        m_strTlsError = stream.error().message;
        throw kSecureChannel;
    }
    m_tls = std::move(*stream);
    m_bLoggedInOverTls = true;
}

void CFtpChmod::ChangeMode(const std::string& target, const std::string& mode) {
    // Target and mode are stored before the octal check, so a rejected mode still leaves them for
    // the message.
    m_strTarget = target;
    m_strRequiredMode = mode;
    m_nSocketError = 0;
    // The mode must be octal digits: anything else could change what SITE does.
    if (!IsOctalMode(mode)) throw kUnexpectedReply;
    try {
        SendCommand(kSite, "chmod " + mode + " " + target);
        ReceiveReply();
        JudgeReply();
    } catch (FTPChmodException e) {
        if (e == kUnexpectedReply || e == kNoReplyCode) return;  // without retry: done
        // kNotConnected leaves no channel to diagnose; any other failure runs SYST and, only when
        // that works, the listing, before the original exception is rethrown to ChmodRemote.
        if (e != kNotConnected) {
            const bool syst = SystemTypeCheck();
            m_bDiagnosticsAvailable = syst && ListingCheck();
        }
        throw;
    }
}

// ---- Diagnostics -----------------------------------------------------------------------

bool CFtpChmod::SystemTypeCheck() {
    // The chmod's reply code is kept so that SYST's reply does not replace it in the error text.
    const int keptReplyCode = m_nReplyCode;
    // After a time-out or a closed channel the socket may already be gone; then a fresh connection
    // logs in at "." just for SYST and is closed again afterwards.
    const bool ownConnection = m_socket < 0;
    try {
        if (ownConnection) {
            Connect();
            LogIn(".", "");
        }
        CommandWithReply(kSyst, "", true);
        // A SYST reply containing "WIN32" marks a Windows server, for which GetChmodErrorText
        // gives no permissions message.
        m_bServerIsWindows = m_strReply.find("WIN32") != std::string::npos;
        m_nReplyCode = keptReplyCode;
        if (ownConnection) Close();
        return true;
    } catch (FTPChmodException e) {
        // The failure's exception code is stored in m_nSocketError, and the channel is closed
        // whether or not this call opened it.
        m_nSocketError = e;
        m_nReplyCode = keptReplyCode;
        Close();
        return false;
    }
}

bool CFtpChmod::ListingCheck() {
    inet::Version v = inet::LibraryVersion();
    // A library version with major 0 and minor at most 1 gets a message and no listing.
    if (v.major == 0 && v.minor <= 1) {
        char text[512];
        std::snprintf(text, sizeof text,
                      "The version of wininet.dll on this system - %d.%d -\r\n does not support a function call use "
                      "for diagnostics\r\nUpgrading to IE 5.0 or later will allow full diagnostic data to be "
                      "gatheredr\n\n\t",
                      v.major, v.minor);
        CNetworkUtils::ShowMessage(text);
        return false;
    }
    // The listing runs on a separate library session and connection, not on the raw control
    // channel, with every time-out set to the reply time-out.
    std::unique_ptr<inet::Session> session;
    if (!m_proxy.OpenFtpSession(session)) {
        m_nSocketError = m_proxy.lastError().code;
        return false;
    }
    inet::Timeouts t = session->timeouts();
    t.connect = t.receive = t.send = m_replyTimeout;
    session->SetTimeouts(t);
    ServerAddress server = SplitServerAddress(m_strServer, 21);
    auto c = session->ConnectFtp(server.host, server.port, m_strUser, m_strPassword, m_bPassive);
    if (!c) {
        m_nSocketError = c.error().code;
        return false;
    }
    // Enters the directories that LogIn kept, in order, skipping an empty second one.
    for (const std::string* dir : {&m_strFirstDirectory, &m_strSecondDirectory}) {
        if (dir->empty()) continue;
        Status s = (*c)->SetCurrentDirectory(*dir);
        if (!s) {
            m_nSocketError = s.error().code;
            return false;
        }
    }
    auto listing = (*c)->CommandWithData("LIST", inet::TransferType::Ascii);
    if (!listing) {
        m_nSocketError = listing.error().code;
        return false;
    }
    // The check counts as available even when no line names the target; ReadListingLine then
    // leaves m_bTargetListed false.
    ReadListingLine(*listing);
    return true;
}

// Finds the target's line: split at LF (a trailing CR dropped); the line whose name
// field is exactly the target. A Windows listing grants everything; a Unix listing's
// 10-character permission string gives the current mode.
void CFtpChmod::ReadListingLine(const std::string& listing) {
    // Reset first, so a listing without the target leaves it unlisted.
    m_bTargetListed = false;
    size_t start = 0;
    while (start < listing.size()) {
        size_t lf = listing.find('\n', start);
        std::string line = listing.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        start = lf == std::string::npos ? listing.size() : lf + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Leading spaces and tabs are trimmed; a blank line becomes empty and matches neither
        // form.
        line = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));

        // A line is taken as Windows-style when it starts with two digits and a dash.
        const bool windows = line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                             std::isdigit(static_cast<unsigned char>(line[1])) && line[2] == '-';
        if (windows) {
            // Four fields: two leading ones, then the one holding "DIR" or a size, then the name
            // with any spaces it contains.
            std::vector<std::string> f = Fields(line, 4);
            if (f.size() < 4 || f[3] != m_strTarget) continue;
            m_bTargetListed = true;
            m_bTargetIsDirectory = f[2].find("DIR") != std::string::npos;
            // On such a line the mode is given as 0777 and counted as granted.
            m_strCurrentMode = "0777";
            m_bModeAlreadyGranted = true;
            return;
        }
        // A Unix line needs nine fields, the last being the rest of the line; for a symbolic link
        // the " -> target" part is cut off, so the link's own name is compared.
        std::vector<std::string> f = Fields(line, 9);
        if (f.size() < 9) continue;
        std::string name = f[8];
        if (line[0] == 'l') name = name.substr(0, name.find(" -> "));
        if (name != m_strTarget) continue;
        const std::string& perms = f[0];
        // The permission string must be ten characters from the listed set; any other line is
        // skipped.
        if (perms.size() != 10 || perms.find_first_not_of("-dlbcpsrwxStT") != std::string::npos) continue;
        m_bTargetListed = true;
        m_bTargetIsDirectory = perms[0] == 'd';
        // Each permission group fills one hex digit, with read, write and execute as 4, 2 and 1,
        // so the hex text reads like an octal mode: "rwxr-xr-x" gives 0x755, printed "0755". Any
        // character other than '-', such as s or t, counts as set.
        unsigned current = 0;
        for (int i = 0; i < 9; ++i) {
            current <<= (i % 3 == 0) ? 2 : 1;
            if (perms[1 + i] != '-') current += 1;
        }
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.4x", current);
        m_strCurrentMode = buf;
        // The required mode's digits are read as hex to match, so "755" becomes 0x755; it counts
        // as granted when every required bit is set: current 0x775 covers it, 0x644 does not.
        unsigned required = static_cast<unsigned>(std::strtoul(m_strRequiredMode.c_str(), nullptr, 16));
        m_bModeAlreadyGranted = (required & current) == required;
        return;
    }
    // 2 is recorded when no line names the target.
    m_nSocketError = 2;  // no line for the target
}

// ---- Operations ----------------------------------------------------------------------------

bool CFtpChmod::ChmodRemote(const std::string& directory, const std::string& name, const std::string& mode,
                            const std::string& secondDirectory) {
    // Per-call state is cleared, so diagnostics from an earlier call cannot shape this call's
    // message.
    m_bDiagnosticsAvailable = false;
    m_bTargetListed = false;
    // Known before the login, so that a refused login still names the file.
    m_strTarget = CNetworkUtils::FileNamePart(name);
    m_strRequiredMode = mode;
    try {
        Connect();
        LogIn(directory, secondDirectory);
        ChangeMode(CNetworkUtils::FileNamePart(name), mode);
        // QUIT is sent without retry; a 2xx answer closes the channel inside JudgeReply.
        CommandWithReply(kQuit, "", false);
        Close();
        // Success also needs no recorded error, so a failed socket shutdown recorded by Close
        // turns it into false.
        return m_nLastError == kNoError;
    } catch (FTPChmodException e) {
        // Every failure, a rejected mode or a TLS refusal included, is recorded here for
        // GetChmodErrorText.
        m_nLastError = e;
        Close();
        return false;
    }
}

// Reading the error also clears it, so a second call returns true and leaves text unchanged.
bool CFtpChmod::GetChmodErrorText(std::string& text) {
    const int error = m_nLastError;
    m_nLastError = kNoError;
    if (error == kNoError) return true;
    const char* kind = m_bTargetIsDirectory ? "directory" : "file";
    char buf[2048];
    // For time-outs and refusals the text depends on the diagnostics: without them comes a short
    // message; with them, a message quoting the reply code and the current and required modes
    // comes only for a non-Windows server whose listed target lacks the mode.
    if (error == kTimeout || error == kRefused) {
        if (!m_bDiagnosticsAvailable) {
            std::snprintf(buf, sizeof buf,
                          "An error occurred while attempting to change permissions of the %s %s.\r\n"
                          "No further diagnostics data is available.\r\n%s",
                          kind, m_strTarget.c_str(), kContact);
            text = buf;
            return false;
        }
        if (!m_bServerIsWindows && !m_bModeAlreadyGranted && m_bTargetListed) {
            std::snprintf(buf, sizeof buf,
                          "An error occurred while attempting to change permissions of the %s %s.\r\n"
                          "The FTP server returned a reply code of %d.\r\n"
                          "The current permissions of the file are %s and the required permissions are %s.\r\n%s",
                          kind, m_strTarget.c_str(), m_nReplyCode, m_strCurrentMode.c_str(),
                          m_strRequiredMode.c_str(), kContact);
            text = buf;
            return false;
        }
        // A Windows server, a target that already has the mode, or an unlisted target ends here:
        // true, with text unchanged.
        return true;
    }
    // A TLS failure quotes the reason that StartTls recorded in m_strTlsError.
    if (error == kSecureChannel) {
        text = "An error occurred while attempting to change permissions of a file or directory.\r\n"
               "The secure connection to the FTP server failed.\r\n" +
               m_strTlsError + "\r\n" + kContact;
        return false;
    }
    // Every other error, such as resolving, connecting, a socket failure or a closed channel, gets
    // the general connection-failure text.
    text = std::string("An error occurred while attempting to change permissions of a file or directory.\r\n"
                       "There was a failure in connecting to the FTP server in an attempt to execute a FTP chmod "
                       "command.\r\n") +
           kContact;
    return false;
}

// Opens a channel only to read and judge the greeting, records any failure in m_nLastError, and
// closes the channel on both paths.
bool CFtpChmod::CheckGreeting(bool& isOldMicrosoftServer) {
    isOldMicrosoftServer = false;
    try {
        Connect();
        ReceiveReply();
        JudgeReply();
        // Only this exact greeting text sets isOldMicrosoftServer.
        isOldMicrosoftServer = m_strReply.find("Microsoft FTP Service (Version 4.0).") != std::string::npos;
        Close();
        return true;
    } catch (FTPChmodException e) {
        m_nLastError = e;
        Close();
        return false;
    }
}

}  // namespace kor::netwizard

// Our FTP client: control connection with RFC 959 replies, passive and active data
// connections, and the WinINet-style errors of its failures.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/inet/inet.h"
#include "platform/inet/socket.h"
#include "platform/inet/tls.h"

namespace kor::inet {

namespace {

// Limits on what a server may make us hold: one line, and one whole reply with its
// continuation lines. Beyond them the server is not speaking FTP.
constexpr size_t kMaxReplyLine = 64 * 1024;
// A whole multi-line reply may reach 1 MiB before the connection is dropped. kQuitWait bounds how
// long the destructor waits for a reply to QUIT.
constexpr size_t kMaxReply = 1024 * 1024;
constexpr std::chrono::milliseconds kQuitWait{3000};

struct Reply {
    int code = 0;
    // Keeping every line lets Extended and LoginError report the server's own words.
    std::string text;  // every line, each ended by "\n"
};

// The view includes the NUL as its third character. A CR or LF inside a value would end the
// command line early and start a new command on the control connection.
bool HasLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

Error Refused(std::string_view what) {
    return Error{"The " + std::string(what) + " contains a line break or NUL character and cannot be sent to the FTP server",
                 kErrorInvalidParameter};
}

// Refused, host-unreachable and network-unreachable failures count as "cannot connect", and any
// other failure counts as a reset. Ok should never reach here, so it falls through to an internal
// error.
Error FromIo(const IoResult& r) {
    switch (r.status) {
    case IoStatus::Timeout: return MakeError(kErrorTimeout);
    case IoStatus::Closed: return MakeError(kErrorConnectionAborted);
    case IoStatus::Failed:
        if (r.errnoValue == ECONNREFUSED || r.errnoValue == EHOSTUNREACH || r.errnoValue == ENETUNREACH)
            return MakeError(kErrorCannotConnect);
        return MakeError(kErrorConnectionReset);
    case IoStatus::Ok: break;
    }
    return MakeError(kErrorInternalError);
}

bool ThreeDigits(std::string_view line) {
    return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]));
}

}  // namespace

// The largest exact unit is used: 1048576 gives "1 MiB", 2048 gives "2 KiB" and 1536 gives "1536
// bytes".
std::string ByteSizeText(size_t bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Every LF becomes CR LF without doubling an existing pair: "a\nb" and "a\r\nb" both become
// "a\r\nb". A lone CR is kept as it is. The reserve allows for one extra byte in 16.
std::string ToNetAscii(std::string_view data) {
    std::string out;
    out.reserve(data.size() + data.size() / 16 + 2);
    for (size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;  // the LF writes CR LF
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

namespace {

// Only a CR directly before an LF is dropped, so "a\r\nb" becomes "a\nb" and a lone CR survives.
std::string FromNetAscii(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n') continue;
        out += data[i];
    }
    return out;
}

// Text with no newline comes back whole.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

// The protocol steps; a friend of FtpConnection.
struct FtpDetail {
    // The control connection's bytes, through TLS after AUTH TLS.
    static IoResult ControlReceive(FtpConnection& c, char* buf, size_t n) {
        // Once m_tls is set, every control byte in either direction must go through it; mixing in
        // plain socket reads would corrupt the TLS stream.
        if (c.m_tls) return c.m_tls->Receive(buf, n, c.m_timeouts.receive);
        return ReceiveSome(c.m_fd, buf, n, c.m_timeouts.receive);
    }
    static IoResult ControlSend(FtpConnection& c, std::string_view data, std::chrono::milliseconds timeout) {
        if (c.m_tls) return c.m_tls->Send(data, timeout);
        return SendAll(c.m_fd, data, timeout);
    }

    // A reply too large to be one: the rest of the stream cannot be trusted either,
    // so the connection is closed (later calls fail as on a closed handle).
    static Error Overflow(FtpConnection& c) {
        // The TLS stream is released before its socket is closed. m_fd = -1 makes Send fail with
        // kErrorIncorrectHandleState and makes the destructor skip QUIT.
        c.m_tls.reset();
        ::close(c.m_fd);
        c.m_fd = -1;
        c.m_pending.clear();
        return MakeError(kErrorInvalidServerResponse);
    }

    static Result<std::string> ReadLine(FtpConnection& c) {
        for (;;) {
            // m_pending may hold several lines, or part of the next one. Only the first line is
            // taken, its CR is stripped, and the rest waits for the next call.
            size_t lf = c.m_pending.find('\n');
            if (lf != std::string::npos) {
                std::string line = c.m_pending.substr(0, lf);
                c.m_pending.erase(0, lf + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }
            // The limit is checked only while no LF is buffered, so the buffer can pass it by at
            // most one 4096-byte read before the connection is dropped.
            if (c.m_pending.size() > kMaxReplyLine) return Overflow(c);
            char buf[4096];
            IoResult r = ControlReceive(c, buf, sizeof buf);
            if (!r.ok()) return FromIo(r);
            c.m_pending.append(buf, r.bytes);
        }
    }

    // One reply: a final line "ddd text", after any "ddd-" continuation lines.
    static Result<Reply> ReadReply(FtpConnection& c) {
        auto first = ReadLine(c);
        if (!first) return first.error();
        if (!ThreeDigits(*first)) return MakeError(kErrorInvalidServerResponse);
        Reply reply;
        // stoi cannot throw here, because three leading digits were just checked.
        reply.code = std::stoi(first->substr(0, 3));
        reply.text = *first + "\n";
        // A reply such as "211-Features" continues until a line starting "211 ", or a bare "211",
        // closes it. Lines with other codes inside it count as text.
        if (first->size() > 3 && (*first)[3] == '-') {
            const std::string finalPrefix = first->substr(0, 3) + " ";
            for (;;) {
                auto line = ReadLine(c);
                if (!line) return line.error();
                reply.text += *line + "\n";
                if (reply.text.size() > kMaxReply) return Overflow(c);
                if (line->compare(0, 4, finalPrefix) == 0 || *line == first->substr(0, 3)) break;
            }
        }
        // Every reply, including the intermediate ones, is recorded; ConnectFtp reads m_lastCode
        // to tell whether TLS was agreed before the handshake failed.
        c.m_lastReply = reply.text;
        c.m_lastCode = reply.code;
        return reply;
    }

    static Status Send(FtpConnection& c, std::string_view verb, std::string_view arg) {
        // After Overflow, TooMuchData or the close in ConnectFtp, no command can be sent.
        if (c.m_fd < 0) return MakeError(kErrorIncorrectHandleState);
        if (HasLineBreakOrNul(verb) || HasLineBreakOrNul(arg)) return Refused("command");
        std::string line(verb);
        if (!arg.empty()) {
            line += ' ';
            line += arg;
        }
        // The verb and argument are joined by one space only when there is an argument, and the
        // line is ended with CR LF.
        line += "\r\n";
        IoResult r = ControlSend(c, line, c.m_timeouts.send);
        if (!r.ok()) return FromIo(r);
        return {};
    }

    static Result<Reply> Exchange(FtpConnection& c, std::string_view verb, std::string_view arg) {
        Status s = Send(c, verb, arg);
        if (!s) return s.error();
        return ReadReply(c);
    }

    // The server refused: its own words are the message.
    static Error Extended(const Reply& r) {
        // Trailing line breaks are trimmed, so the message ends with the server's last word.
        std::string text = r.text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return Error{text, kErrorExtendedError};
    }

    static Status Simple(FtpConnection& c, std::string_view verb, std::string_view arg, int expectFirstDigit) {
        auto r = Exchange(c, verb, arg);
        if (!r) return r.error();
        // Only the class of the reply is compared: 250 / 100 = 2.
        if (r->code / 100 != expectFirstDigit) return Extended(*r);
        return {};
    }

    // Parses "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)"; returns the port.
    static bool ParsePasv(const std::string& text, uint16_t& port) {
        // Reading starts after '(' when there is one, else after "227 ". Non-digits are skipped
        // and six numbers of at most 255 are collected. "(192,168,1,2,19,137)" gives port 19 * 256
        // + 137 = 5001, and the four address numbers are not used.
        size_t i = text.find('(');
        if (i == std::string::npos) i = 4;
        else ++i;
        unsigned v[6];
        int n = 0;
        while (n < 6 && i < text.size()) {
            if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
                ++i;
                continue;
            }
            unsigned x = 0;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) x = x * 10 + (text[i++] - '0');
            if (x > 255) return false;
            v[n++] = x;
        }
        if (n < 6) return false;
        port = static_cast<uint16_t>(v[4] * 256 + v[5]);
        return port != 0;
    }

    struct DataChannel {
        Socket data;
        // Set only in active mode; it is closed once the server's connection has been accepted.
        Socket listener;  // active mode until the server connects
        std::unique_ptr<TlsStream> tls;  // under PROT P
    };

    // Under PROT P the data connection is TLS too (we are the TLS client in either
    // direction), resuming the control connection's session: servers refuse data
    // connections that do not.
    static Status ProtectData(FtpConnection& c, DataChannel& ch) {
        // This does nothing unless PBSZ/PROT P succeeded at login. The control connection's TLS
        // stream is passed so its session can be resumed, and each resumed data connection is
        // counted.
        if (!c.m_protectData) return {};
        TlsPeer peer{c.m_tlsHost, c.m_tlsLabel, c.m_caFile, c.m_trusted};
        auto tls = TlsStream::Connect(ch.data.fd(), peer, c.m_timeouts.connect, c.m_tls.get());
        if (!tls) return tls.error();
        if ((*tls)->resumed()) ++c.m_resumedData;
        ch.tls = std::move(*tls);
        return {};
    }
    // A plain upload just sends. Under TLS it sends, announces the end with close_notify,
    // half-closes the socket, then drains up to 256 reads of the server's records before the
    // caller closes it.
    static IoResult DataSend(FtpConnection& c, DataChannel& ch, std::string_view data) {
        if (!ch.tls) return SendAll(ch.data.fd(), data, c.m_timeouts.send);
        IoResult r = ch.tls->Send(data, c.m_timeouts.send);
        if (!r.ok()) return r;
        ch.tls->Shutdown(c.m_timeouts.send);  // close_notify: the file is complete
        // The server's own TLS records (session tickets, its close_notify) wait unread:
        // closing now would reset the connection and could cost the file its end.
        ::shutdown(ch.data.fd(), SHUT_WR);
        char sink[4096];
        for (int i = 0; i < 256; ++i) {
            IoResult d = ch.tls->Receive(sink, sizeof sink, c.m_timeouts.receive);
            if (!d.ok()) break;
        }
        return r;
    }
    static IoResult DataReceive(FtpConnection& c, DataChannel& ch, char* buf, size_t n) {
        if (ch.tls) return ch.tls->Receive(buf, n, c.m_timeouts.receive);
        return ReceiveSome(ch.data.fd(), buf, n, c.m_timeouts.receive);
    }

    // The data channel is set up before the transfer command, because the command's preliminary
    // reply depends on it. Passive mode needs a 227 reply and connects to the control peer's
    // address at the given port.
    static Result<DataChannel> PrepareData(FtpConnection& c) {
        DataChannel ch;
        if (c.m_passive) {
            auto r = Exchange(c, "PASV", {});
            if (!r) return r.error();
            uint16_t port = 0;
            if (r->code != 227) return Extended(*r);
            if (!ParsePasv(r->text, port)) return MakeError(kErrorInvalidServerResponse);
            // The data connection goes to the host we are talking to, whatever
            // address the reply names.
            IoResult io = ConnectTcp(PeerAddress(c.m_fd), port, c.m_timeouts.connect, ch.data);
            if (!io.ok()) return io.status == IoStatus::Timeout ? MakeError(kErrorTimeout) : MakeError(kErrorCannotConnect);
            return ch;
        }
        // Active mode binds to the control connection's local address with port 0, so the system
        // picks the port, and getsockname reads back which one.
        Socket l(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!l.valid()) return MakeError(kErrorInternalError);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = LocalAddress(c.m_fd);
        socklen_t len = sizeof sa;
        if (::bind(l.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(l.fd(), 1) != 0 ||
            ::getsockname(l.fd(), reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            return MakeError(kErrorInternalError);
        const uint8_t* a = reinterpret_cast<const uint8_t*>(&sa.sin_addr.s_addr);
        uint16_t port = ntohs(sa.sin_port);
        char arg[64];
        std::snprintf(arg, sizeof arg, "%u,%u,%u,%u,%u,%u", a[0], a[1], a[2], a[3], port >> 8, port & 0xff);
        Status s = Simple(c, "PORT", arg, 2);
        if (!s) return s.error();
        ch.listener = std::move(l);
        return ch;
    }

    // A passive channel is already connected. In active mode the server connects only after the
    // command, so this waits up to the connect timeout and accepts exactly one connection.
    static Status AcceptData(FtpConnection& c, DataChannel& ch) {
        if (ch.data.valid()) return {};
        IoResult w = WaitReadable(ch.listener.fd(), c.m_timeouts.connect);
        if (!w.ok()) return w.status == IoStatus::Timeout ? MakeError(kErrorTimeout) : MakeError(kErrorCannotConnect);
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int fd = ::accept4(ch.listener.fd(), reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) return MakeError(kErrorCannotConnect);
        ch.data = Socket(fd);
        ch.listener.Close();
        // Only the server we talk to may deliver our data.
        if (peer.sin_addr.s_addr != PeerAddress(c.m_fd)) return MakeError(kErrorCannotConnect);
        return {};
    }

    // More data than `limit`: the server is broken or hostile. The data channel goes,
    // and the control connection with it: the transfer's closing reply may never come.
    static Error TooMuchData(FtpConnection& c, std::string_view verb, size_t limit) {
        ::close(c.m_fd);
        c.m_fd = -1;
        c.m_pending.clear();
        return Error{"The FTP server sent more than " + ByteSizeText(limit) + " in answer to " + std::string(verb) +
                         "; the transfer was stopped there.",
                     kErrorInvalidServerResponse};
    }

    // TYPE, data channel, the command, the transfer itself and the closing reply.
    // A download holds at most `limit` bytes.
    static Result<std::string> Transfer(FtpConnection& c, TransferType type, std::string_view verb,
                                        std::string_view arg, const std::string* upload, size_t limit = 0) {
        // The order matters: TYPE, data channel, command, 125/150 preliminary reply, accept, TLS
        // on the data channel, transfer, close, closing reply. The server connects in active mode
        // and starts the TLS handshake only after the command.
        if (HasLineBreakOrNul(verb) || HasLineBreakOrNul(arg)) return Refused("name");
        Status t = Simple(c, "TYPE", type == TransferType::Ascii ? "A" : "I", 2);
        if (!t) return t.error();
        auto ch = PrepareData(c);
        if (!ch) return ch.error();
        auto r = Exchange(c, verb, arg);
        if (!r) return r.error();
        // 125 (already open) and 150 (about to open) are the only replies that start a transfer.
        if (r->code != 125 && r->code != 150) return Extended(*r);
        Status a = AcceptData(c, *ch);
        if (!a) return a.error();
        Status p = ProtectData(c, *ch);
        if (!p) return p.error();
        std::string received;
        if (upload) {
            IoResult io = DataSend(c, *ch, *upload);
            if (!io.ok()) return FromIo(io);
            ::shutdown(ch->data.fd(), SHUT_WR);
        } else {
            char buf[16384];
            for (;;) {
                IoResult io = DataReceive(c, *ch, buf, sizeof buf);
                // Closed is the normal end of a download.
                if (io.status == IoStatus::Closed) break;
                if (!io.ok()) return FromIo(io);
                // The limit is checked before appending. With a 1 MiB limit, 1048000 bytes held
                // plus a 4096-byte read exceeds it, and the transfer stops.
                if (received.size() + io.bytes > limit) return TooMuchData(c, verb, limit);
                try {
                    received.append(buf, io.bytes);
                } catch (const std::bad_alloc&) {
                    return MakeError(kErrorNotEnoughMemory);
                }
            }
        }
        // Our close_notify after the server's: a TLS connection freed without one makes
        // OpenSSL drop its session, and the next data connection could not resume.
        if (ch->tls && !upload) ch->tls->Shutdown(c.m_timeouts.send);
        ch->tls.reset();
        ch->data.Close();
        // The closing reply (226, for example) is read only after the data channel is closed; any
        // reply outside 2xx fails the transfer even when every byte arrived.
        auto done = ReadReply(c);
        if (!done) return done.error();
        if (done->code / 100 != 2) return Extended(*done);
        return received;
    }

    // AUTH TLS on a fresh control connection, before anything of the login is sent.
    // Plain (no error, no TLS) when the server refuses AUTH TLS and TLS is only wanted.
    static Status StartTls(FtpConnection& c, const FtpTlsOptions& tls, const std::string& host, uint16_t port) {
        // Plain mode never sends AUTH TLS.
        if (tls.mode == FtpTlsMode::Plain) return {};
        const std::string label = host + ":" + std::to_string(port);
        auto r = Exchange(c, "AUTH", "TLS");
        if (!r) return r.error();
        // Any reply but 234 refuses TLS. Unless TLS is required the session then goes on in plain
        // text without an error.
        if (r->code != 234) {
            if (tls.mode != FtpTlsMode::Required) return {};
            return Error{"The FTP server " + label + " does not offer FTP over TLS (AUTH TLS), which this account's "
                         "settings require; the password was not sent. The server said: " + FirstLine(r->text),
                         kErrorSecureChannel};
        }
        // Bytes that came with the 234 would be read as if they had been protected.
        if (!c.m_pending.empty()) return MakeError(kErrorInvalidServerResponse);
        // The trusted fingerprint, if a callback is set, is looked up under the label "host:port".
        TlsPeer peer{host, label, tls.caFile, tls.trustedFingerprint ? tls.trustedFingerprint(label) : std::string()};
        auto stream = TlsStream::Connect(c.m_fd, peer, c.m_timeouts.connect);
        if (!stream) return stream.error();
        c.m_tls = std::move(*stream);
        // The peer details are kept so that ProtectData can check each data connection against the
        // same host and trust.
        c.m_tlsHost = peer.host;
        c.m_tlsLabel = peer.label;
        c.m_caFile = peer.caFile;
        c.m_trusted = peer.trustedFingerprint;
        return {};
    }

    // PBSZ 0 and PROT P after a login over TLS: the data connections are protected too.
    // A server that refuses leaves them in the clear, unless TLS is required.
    static Status ProtectDataConnections(FtpConnection& c, const FtpTlsOptions& tls) {
        if (!c.m_tls) return {};
        // step[1] tells PBSZ from PROT, so PBSZ is sent with "0" and PROT with "P". Any reply
        // outside 2xx stops the loop.
        for (const char* step : {"PBSZ", "PROT"}) {
            auto r = Exchange(c, step, step[1] == 'B' ? "0" : "P");
            if (!r) return r.error();
            if (r->code / 100 == 2) continue;
            if (tls.mode != FtpTlsMode::Required) return {};
            return Error{"The FTP server " + c.m_tlsLabel + " does not protect data connections (" + step +
                             "), which this account's settings require. The server said: " + FirstLine(r->text),
                         kErrorSecureChannel};
        }
        // Set only when both commands were accepted; from here on ProtectData wraps each data
        // connection in TLS.
        c.m_protectData = true;
        return {};
    }

    // The first quoted string of the first line is taken, with a doubled quote standing for one
    // quote: `257 "/a ""b"" c" is current` gives `/a "b" c`. An unterminated quote gives an empty
    // string, which GetCurrentDirectory rejects.
    static std::string ParsePwd(const std::string& text) {
        std::string line = FirstLine(text);
        size_t q = line.find('"');
        if (q == std::string::npos) return {};
        std::string path;
        for (size_t i = q + 1; i < line.size(); ++i) {
            if (line[i] == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    path += '"';
                    ++i;
                    continue;
                }
                return path;
            }
            path += line[i];
        }
        return {};
    }
};

// ---- Connect and log in ---------------------------------------------------------------

namespace {

// A login error keeps the server's words after the fixed text, without the password.
Error LoginError(int code, const std::string& reply, const std::string& password) {
    // Every place where the password occurs in the server's first line is masked as "****" before
    // the line becomes part of the message.
    std::string server = FirstLine(reply);
    if (!password.empty()) {
        for (size_t p = server.find(password); p != std::string::npos; p = server.find(password, p))
            server.replace(p, password.size(), "****");
    }
    Error e = MakeError(code);
    if (!server.empty()) e.message += " (" + server + ")";
    return e;
}

}  // namespace

FtpConnection::FtpConnection() = default;

Result<std::unique_ptr<FtpConnection>> Session::ConnectFtp(const std::string& server, uint16_t port,
                                                           const std::string& user,
                                                           const std::string& password, bool passive) {
    // These three values go out in USER and PASS or name the host, so a line break in any of them
    // is refused before connecting.
    if (HasLineBreakOrNul(user)) return Refused("user name");
    if (HasLineBreakOrNul(password)) return Refused("password");
    if (HasLineBreakOrNul(server)) return Refused("server name");
    if (port == 0) port = 21;
    // Through a proxy the client connects to the proxy, and the real server goes into the login as
    // "user@server", with ":port" added only when the port is not 21.
    ProxyEntry proxy = ProxyFor("ftp", 21);
    std::string host = proxy.host.empty() ? server : proxy.host;
    uint16_t hostPort = proxy.host.empty() ? port : proxy.port;
    std::string login = user.empty() ? std::string("anonymous") : user;
    if (!proxy.host.empty()) login += "@" + server + (port != 21 ? ":" + std::to_string(port) : "");

    // A result of 0 means the name did not resolve.
    uint32_t addr = ResolveIpv4(host);
    if (addr == 0) return MakeError(kErrorNameNotResolved);
    std::unique_ptr<FtpConnection> c(new FtpConnection());
    c->m_server = server;
    c->m_passive = passive;
    c->m_timeouts = m_timeouts;
    Socket s;
    IoResult io = ConnectTcp(addr, hostPort, m_timeouts.connect, s);
    if (!io.ok()) return io.status == IoStatus::Timeout ? MakeError(kErrorTimeout) : MakeError(kErrorCannotConnect);
    // From here the connection owns the socket. Any early return destroys it, which sends QUIT
    // unless m_fd was set to -1 first.
    c->m_fd = s.release();

    auto greet = FtpDetail::ReadReply(*c);
    while (greet && greet->code / 100 == 1) greet = FtpDetail::ReadReply(*c);  // 120: ready soon
    if (!greet) return greet.error();
    if (greet->code != 220) return LoginError(kErrorLoginFailure, greet->text, password);
    // TLS with whom we connect to (through a proxy: the proxy).
    Status tls = FtpDetail::StartTls(*c, m_ftpTls, host, hostPort);
    if (!tls) {
        // After a 234 the connection speaks TLS or nothing: no plain QUIT on it.
        if (c->m_lastCode == 234) {
            ::close(c->m_fd);
            c->m_fd = -1;
        }
        return tls.error();
    }

    auto r = FtpDetail::Exchange(*c, "USER", login);
    if (!r) return r.error();
    // 331 asks for a password. An anonymous login with no password sends "guest@". A 230 straight
    // after USER needs no password and passes the 2xx check below.
    if (r->code == 331) {
        r = FtpDetail::Exchange(*c, "PASS", password.empty() && user.empty() ? "guest@" : password);
        if (!r) return r.error();
        // A 530 after PASS means a wrong password, and a 530 after USER means a wrong user name;
        // any other reply outside 2xx is a general login failure.
        if (r->code == 530) return LoginError(kErrorIncorrectPassword, r->text, password);
    } else if (r->code == 530) {
        return LoginError(kErrorIncorrectUserName, r->text, password);
    }
    if (r->code / 100 != 2) return LoginError(kErrorLoginFailure, r->text, password);
    // Data protection is negotiated only after login, and only on a connection that already uses
    // TLS.
    Status prot = FtpDetail::ProtectDataConnections(*c, m_ftpTls);
    if (!prot) return prot.error();
    return c;
}

FtpConnection::~FtpConnection() {
    if (m_fd < 0) return;
    // A polite goodbye, but never a long wait for it.
    std::chrono::milliseconds wait = std::min(m_timeouts.receive, kQuitWait);
    if (FtpDetail::ControlSend(*this, "QUIT\r\n", wait).ok()) {
        m_timeouts.receive = wait;
        (void)FtpDetail::ReadReply(*this);
    }
    // close_notify is sent on the control connection before its socket is closed.
    if (m_tls) m_tls->Shutdown(wait);
    m_tls.reset();
    ::close(m_fd);
    m_fd = -1;
}

// ---- Operations -------------------------------------------------------------------------

Result<std::string> FtpConnection::GetCurrentDirectory() {
    // Only 257 carries the directory, and a path that cannot be parsed counts as an invalid server
    // response.
    auto r = FtpDetail::Exchange(*this, "PWD", {});
    if (!r) return r.error();
    if (r->code != 257) return FtpDetail::Extended(*r);
    std::string path = FtpDetail::ParsePwd(r->text);
    if (path.empty()) return MakeError(kErrorInvalidServerResponse);
    return path;
}

Result<std::string> FtpConnection::GetCurrentDirectoryAsUrl() {
    auto dir = GetCurrentDirectory();
    if (!dir) return dir.error();
    std::string url = "ftp://" + m_server;
    if (dir->empty() || dir->front() != '/') url += '/';
    url += *dir;
    return url;
}

Status FtpConnection::SetCurrentDirectory(std::string_view path) {
    if (HasLineBreakOrNul(path)) return Refused("directory name");
    return FtpDetail::Simple(*this, "CWD", path, 2);
}

Status FtpConnection::CreateDirectory(std::string_view name) {
    if (HasLineBreakOrNul(name)) return Refused("directory name");
    return FtpDetail::Simple(*this, "MKD", name, 2);
}

Status FtpConnection::RemoveDirectory(std::string_view name) {
    if (HasLineBreakOrNul(name)) return Refused("directory name");
    return FtpDetail::Simple(*this, "RMD", name, 2);
}

Status FtpConnection::Remove(std::string_view name) {
    if (HasLineBreakOrNul(name)) return Refused("file name");
    return FtpDetail::Simple(*this, "DELE", name, 2);
}

Status FtpConnection::PutFile(std::string_view remoteName, std::string_view data, TransferType type) {
    if (HasLineBreakOrNul(remoteName)) return Refused("file name");
    std::string wire;
    try {
        // The conversion may double the size of the data, so running out of memory is reported as
        // an error and not thrown.
        wire = type == TransferType::Ascii ? ToNetAscii(data) : std::string(data);
    } catch (const std::bad_alloc&) {
        return MakeError(kErrorNotEnoughMemory);
    }
    auto r = FtpDetail::Transfer(*this, type, "STOR", remoteName, &wire);
    if (!r) return r.error();
    return {};
}

Result<std::string> FtpConnection::GetFile(std::string_view remoteName, TransferType type) {
    if (HasLineBreakOrNul(remoteName)) return Refused("file name");
    // A download may hold at most kMaxFtpDownload bytes; beyond that the connection is dropped.
    auto r = FtpDetail::Transfer(*this, type, "RETR", remoteName, nullptr, kMaxFtpDownload);
    if (!r) return r.error();
    // An ASCII download is turned back from CR LF line ends to LF.
    if (type == TransferType::Ascii) return FromNetAscii(*r);
    return r;
}

Result<std::string> FtpConnection::CommandWithData(std::string_view command, TransferType type) {
    if (HasLineBreakOrNul(command)) return Refused("command");
    // The command splits at the first space: "NLST -a dir" gives the verb "NLST" and the argument
    // "-a dir". The listing is capped at kMaxFtpListing.
    size_t sp = command.find(' ');
    std::string_view verb = command.substr(0, sp);
    std::string_view arg = sp == std::string_view::npos ? std::string_view{} : command.substr(sp + 1);
    return FtpDetail::Transfer(*this, type, verb, arg, nullptr, kMaxFtpListing);
}

Result<std::string> FtpConnection::Command(std::string_view command) {
    if (HasLineBreakOrNul(command)) return Refused("command");
    size_t sp = command.find(' ');
    std::string_view verb = command.substr(0, sp);
    std::string_view arg = sp == std::string_view::npos ? std::string_view{} : command.substr(sp + 1);
    auto r = FtpDetail::Exchange(*this, verb, arg);
    if (!r) return r.error();
    // Replies of 400 and above are errors. Any other reply, including 1xx and 3xx, returns the
    // server's full text.
    if (r->code >= 400) return FtpDetail::Extended(*r);
    return r->text;
}

namespace {

// "drwxr-xr-x 2 u g 4096 Jan 1 10:00 name" or "01-02-03  10:00AM <DIR> name".
std::optional<FtpFileInfo> ParseListLine(const std::string& line) {
    // The line splits on runs of spaces and tabs into at most 9 fields, and the ninth runs to the
    // end of the line, so a Unix name may contain spaces.
    FtpFileInfo info;
    info.line = line;
    std::vector<std::pair<size_t, size_t>> fields;  // start, end
    size_t i = 0;
    while (i < line.size() && fields.size() < 9) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        size_t start = i;
        if (fields.size() == 8) {  // the name runs to the end of the line
            i = line.size();
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        }
        fields.emplace_back(start, i);
    }
    auto field = [&](size_t k) { return line.substr(fields[k].first, fields[k].second - fields[k].first); };
    // A leading digit means DOS style. In "01-02-03  10:00AM <DIR> my dir" the third field marks a
    // folder, and the name is "my dir", the rest of the line from the fourth field on.
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) && fields.size() >= 4) {
        // DOS style: date, time, <DIR> or size, name (the rest of the line).
        std::string kind = field(2);
        info.isDirectory = kind == "<DIR>";
        if (!info.isDirectory) info.size = std::strtoull(kind.c_str(), nullptr, 10);
        info.name = line.substr(fields[3].first);
    } else if (fields.size() == 9 && field(0).size() == 10) {
        info.isDirectory = line[0] == 'd';
        info.size = std::strtoull(field(4).c_str(), nullptr, 10);
        info.name = field(8);
        if (line[0] == 'l') {
            size_t arrow = info.name.find(" -> ");
            if (arrow != std::string::npos) info.name.erase(arrow);
        }
    } else {
        return std::nullopt;
    }
    // Empty names and the "." and ".." entries are not listed.
    if (info.name.empty() || info.name == "." || info.name == "..") return std::nullopt;
    return info;
}

}  // namespace

Result<std::vector<FtpFileInfo>> FtpConnection::List(std::string_view path) {
    // LIST runs as an ASCII transfer capped at kMaxFtpListing. An empty path sends LIST with no
    // argument.
    auto data = FtpDetail::Transfer(*this, TransferType::Ascii, "LIST", path, nullptr, kMaxFtpListing);
    if (!data) return data.error();
    std::vector<FtpFileInfo> out;
    size_t start = 0;
    while (start < data->size()) {
        size_t lf = data->find('\n', start);
        // The text splits at LF with any CR removed. A line that fits neither layout, such as
        // "total 12", is skipped.
        std::string line = data->substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        start = lf == std::string::npos ? data->size() : lf + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (auto info = ParseListLine(line)) out.push_back(std::move(*info));
    }
    return out;
}

}  // namespace kor::inet

// TLS streams over our sockets (OpenSSL), with certificate checks that say what is wrong.
#include "platform/inet/tls.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/inet/inet.h"

namespace kor::inet {

// The context of a control connection and its data connections, and the newest session
// the server handed out on any of them: TLS 1.3 tickets may serve only once, so each
// data connection offers the newest one.
struct TlsStream::Impl {
    // Shared by the control stream and every stream that resumes it; ~Impl runs when the last of
    // them is destroyed.
    SSL_CTX* ctx = nullptr;
    // An owned reference, set by KeepNewestSession, which frees the one it replaces.
    SSL_SESSION* newest = nullptr;
    ~Impl() {
        if (newest) SSL_SESSION_free(newest);
        if (ctx) SSL_CTX_free(ctx);
    }
};

namespace {

using Clock = std::chrono::steady_clock;

// The refusal's wording; CertificateRefusalOf reads it back.
constexpr const char* kRefusalStart = "The certificate of the server ";
// CertificateRefusalOf takes the server label from between kRefusalStart and this, and the
// fingerprint from after kRefusalFingerprint up to the closing '.'.
constexpr const char* kRefusalMiddle = " is not trusted: ";
constexpr const char* kRefusalFingerprint = ".\r\nIts SHA-256 fingerprint is ";

// Clamped at zero, so a passed deadline gives a zero wait instead of a negative one; Connect and
// Shutdown pass it to each wait, so all their waits together stay within one timeout.
std::chrono::milliseconds Left(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// A socket BIO that sends with MSG_NOSIGNAL: OpenSSL's own writes with write(), which
// raises SIGPIPE when the server has gone.
int BioWrite(BIO* b, const char* data, int n) {
    // Connect stores the socket number in the BIO's data pointer; it is cast back here.
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
    BIO_clear_retry_flags(b);
    ssize_t r = ::send(fd, data, static_cast<size_t>(n), MSG_NOSIGNAL);
    // Only transient errors set the retry flag, so that SSL_get_error reports WANT_WRITE and the
    // caller waits; any other error reaches the caller as a system call failure with errno set.
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_write(b);
    return static_cast<int>(r);
}

int BioRead(BIO* b, char* data, int n) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
    BIO_clear_retry_flags(b);
    ssize_t r = ::recv(fd, data, static_cast<size_t>(n), 0);
    // A return of 0 (the peer closed) carries no retry flag, so OpenSSL sees the end of the
    // stream.
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) BIO_set_retry_read(b);
    return static_cast<int>(r);
}

// Nothing is buffered here, so a flush succeeds at once; every other control command answers 0.
long BioCtrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

// The BIO is ready as soon as it exists; its only state, the fd, is set afterwards with
// BIO_set_data.
int BioCreate(BIO* b) {
    BIO_set_init(b, 1);
    return 1;
}

// Built on the first call and never freed; every stream's BIO shares this one method table.
BIO_METHOD* SocketMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "kor socket");
        BIO_meth_set_write(m, BioWrite);
        BIO_meth_set_read(m, BioRead);
        BIO_meth_set_ctrl(m, BioCtrl);
        BIO_meth_set_create(m, BioCreate);
        return m;
    }();
    return method;
}

// Keeps only the oldest queued error and clears the rest, so the next operation starts with an
// empty queue; gives "" when nothing is queued.
std::string OpenSslReason() {
    unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (e == 0) return {};
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}

// Upper-case hex pairs joined by ':', e.g. the bytes 0xab 0x01 give "AB:01"; hex[4] fits ":XX" and
// its terminator. "" when there is no certificate or the digest fails, which Connect reads as "no
// certificate".
std::string Fingerprint(X509* cert) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!cert || X509_digest(cert, EVP_sha256(), md, &n) != 1) return {};
    std::string out;
    char hex[4];
    for (unsigned int i = 0; i < n; ++i) {
        std::snprintf(hex, sizeof hex, i ? ":%02X" : "%02X", md[i]);
        out += hex;
    }
    return out;
}

// The reason in words and the error number callers select their texts on.
struct Verdict {
    const char* words;
    int code;
};

// Results not listed, X509_V_OK among them, get no words, so Connect falls back to OpenSSL's own
// text, and they get kErrorInvalidCa.
Verdict VerdictOf(long result) {
    switch (result) {
    case X509_V_ERR_CERT_HAS_EXPIRED: return {"it has expired", kErrorCertDateInvalid};
    case X509_V_ERR_CERT_NOT_YET_VALID: return {"it is not valid yet", kErrorCertDateInvalid};
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return {"it was issued for another name", kErrorCertNameInvalid};
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN: return {"it is self-signed", kErrorInvalidCa};
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE: return {"its issuer is not a trusted authority", kErrorInvalidCa};
    default: return {nullptr, kErrorInvalidCa};
    }
}

// Only IPv4 literals are checked as addresses; any other text, IPv6 included, takes the host-name
// path in Connect.
bool IsIpv4(const std::string& host) {
    in_addr a{};
    return ::inet_pton(AF_INET, host.c_str(), &a) == 1;
}

// New-session callback. The Impl is found through the context's app data that Connect sets;
// returning 0 when it is absent leaves the session to OpenSSL.
int KeepNewestSession(SSL* ssl, SSL_SESSION* session) {
    auto* impl = static_cast<TlsStream::Impl*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    if (!impl) return 0;
    if (impl->newest) SSL_SESSION_free(impl->newest);
    impl->newest = session;
    return 1;  // the reference is ours now
}

// The trusted certificates: the system's store and the CA file. Reading the system's
// bundle costs tens of milliseconds, so each store is made once per process and shared
// (a CA file that changes while the program runs is read again only by the next run).
Result<X509_STORE*> TrustStore(const std::string& caFile) {
    // One store per CA file name, "" meaning the system's store alone. The map keeps its reference
    // for the life of the process; failures are not cached, so a later call tries again.
    static std::mutex lock;
    static std::map<std::string, X509_STORE*> stores;
    std::lock_guard<std::mutex> guard(lock);
    auto it = stores.find(caFile);
    if (it == stores.end()) {
        X509_STORE* store = X509_STORE_new();
        if (!store || X509_STORE_set_default_paths(store) != 1) {
            X509_STORE_free(store);
            return Error{"The secure channel could not be set up: " + OpenSslReason(), kErrorSecureChannel};
        }
        if (!caFile.empty() && X509_STORE_load_file(store, caFile.c_str()) != 1) {
            X509_STORE_free(store);
            return Error{"The CA file " + caFile + " cannot be read: " + OpenSslReason(), kErrorSecureChannel};
        }
        it = stores.emplace(caFile, store).first;
    }
    // The map keeps its own reference, and this extra one goes to the caller, who hands it to
    // SSL_CTX_set_cert_store or frees it.
    X509_STORE_up_ref(it->second);
    return it->second;
}

Result<SSL_CTX*> NewContext(const TlsPeer& peer) {
    auto store = TrustStore(peer.caFile);
    if (!store) return store.error();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx) {
        X509_STORE_free(*store);
        return Error{"The secure channel could not be set up: " + OpenSslReason(), kErrorSecureChannel};
    }
    SSL_CTX_set_cert_store(ctx, *store);  // takes our reference
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // The check runs to its end and we judge its verdict after the handshake, so that
    // a refused certificate can be named with its fingerprint.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    // Client sessions with no internal store: each new session reaches only KeepNewestSession,
    // which keeps just the newest.
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, KeepNewestSession);
    return ctx;
}

}  // namespace

// Colons and spaces are skipped, the digits upper-cased, and exactly 64 digits (32 bytes) are
// rejoined in pairs with ':'. Any other character or length gives "", which never equals the
// non-empty fingerprint Connect compares it with.
std::string NormalizeFingerprint(std::string_view text) {
    std::string hex;
    for (char c : text) {
        if (c == ':' || c == ' ') continue;
        if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
        hex += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (hex.size() != 64) return {};
    std::string out;
    for (size_t i = 0; i < hex.size(); i += 2) {
        if (i) out += ':';
        out += hex.substr(i, 2);
    }
    return out;
}

// Only the SSL is freed here: the fd belongs to the caller, and the context goes with the last
// shared Impl.
TlsStream::~TlsStream() {
    if (m_ssl) SSL_free(static_cast<SSL*>(m_ssl));
}

Result<std::unique_ptr<TlsStream>> TlsStream::Connect(int fd, const TlsPeer& peer, std::chrono::milliseconds timeout,
                                                      const TlsStream* resume) {
    // One deadline covers the whole handshake, across all of its waits.
    const Clock::time_point deadline = Clock::now() + timeout;
    std::unique_ptr<TlsStream> s(new TlsStream());
    s->m_fd = fd;
    // The resumed stream's Impl is shared, so one store and one newest session serve the control
    // connection and its data connections alike.
    if (resume) {
        s->m_ctx = resume->m_ctx;
    } else {
        auto ctx = NewContext(peer);
        if (!ctx) return ctx.error();
        s->m_ctx = std::make_shared<Impl>();
        s->m_ctx->ctx = *ctx;
        // Lets KeepNewestSession find the Impl from the context; the raw pointer stays valid while
        // any stream holds m_ctx.
        SSL_CTX_set_app_data(*ctx, s->m_ctx.get());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // TLS writes small records back to back (handshake flights, a command, close_notify):
    // held back for the peer's delayed acknowledgement, each would wait tens of ms.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // If this fails, m_ssl is still null, so dropping s frees no SSL, and the new Impl is released
    // with it.
    SSL* ssl = SSL_new(s->m_ctx->ctx);
    if (!ssl) return Error{"The secure channel could not be set up: " + OpenSslReason(), kErrorSecureChannel};
    s->m_ssl = ssl;
    BIO* bio = BIO_new(SocketMethod());
    BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
    // One BIO serves both directions; SSL_set_bio hands it to the SSL, which frees it.
    SSL_set_bio(ssl, bio, bio);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    // An address is checked against the certificate's IP entries and sent without SNI, which
    // carries names only.
    if (IsIpv4(peer.host)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, peer.host.c_str());
    } else {
        // A wildcard matches only a whole leftmost label, never part of one.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, peer.host.c_str(), 0);
        SSL_set_tlsext_host_name(ssl, peer.host.c_str());
    }
    // The newest ticket from any connection on this context is offered first, since a TLS 1.3
    // ticket may serve once; failing that, the resumed stream's own session. The get1 reference is
    // freed once SSL_set_session has taken its own.
    if (resume) {
        if (s->m_ctx->newest) {
            SSL_set_session(ssl, s->m_ctx->newest);
        } else if (SSL_SESSION* session = SSL_get1_session(static_cast<SSL*>(resume->m_ssl))) {
            SSL_set_session(ssl, session);
            SSL_SESSION_free(session);
        }
    }
    // Stale errors are cleared so that OpenSslReason reports this handshake's failure.
    ERR_clear_error();
    for (;;) {
        int r = SSL_connect(ssl);
        if (r == 1) break;
        int e = SSL_get_error(ssl, r);
        IoResult w;
        // A wait that times out gives 12002; any other failed wait is reported as a reset
        // connection.
        if (e == SSL_ERROR_WANT_READ) w = WaitReadable(fd, Left(deadline));
        else if (e == SSL_ERROR_WANT_WRITE) w = WaitWritable(fd, Left(deadline));
        else {
            std::string why = OpenSslReason();
            return Error{"The secure connection with " + peer.label + " could not be set up" +
                             (why.empty() ? std::string(".") : ": " + why),
                         kErrorSecureChannel};
        }
        if (w.status == IoStatus::Timeout) return MakeError(kErrorTimeout);
        if (!w.ok()) return MakeError(kErrorConnectionReset);
    }
    X509* cert = SSL_get1_peer_certificate(ssl);
    s->m_fingerprint = Fingerprint(cert);
    X509_free(cert);
    // Verification ran with SSL_VERIFY_NONE, so the handshake completed whatever the certificate;
    // its verdict is read here.
    const long result = SSL_get_verify_result(ssl);
    if (result == X509_V_OK && !s->m_fingerprint.empty()) return s;
    // An empty or malformed trusted fingerprint normalizes to "" and so never matches.
    if (!s->m_fingerprint.empty() && s->m_fingerprint == NormalizeFingerprint(peer.trustedFingerprint)) return s;
    Verdict v = VerdictOf(result);
    std::string reason = v.words ? v.words : X509_verify_cert_error_string(result);
    // Without a certificate the reason is replaced, and the message ends with an empty
    // fingerprint; the code still comes from VerdictOf.
    if (s->m_fingerprint.empty()) reason = "it sent no certificate";
    // E.g. "The certificate of the server h:21 is not trusted: it has expired.\r\nIts SHA-256
    // fingerprint is AB:…:EF." with code kErrorCertDateInvalid. Returning drops s, freeing the SSL
    // but leaving the fd open.
    return Error{kRefusalStart + peer.label + kRefusalMiddle + reason + kRefusalFingerprint + s->m_fingerprint + ".",
                 v.code};
}

// Parses the message Connect builds: the server lies between kRefusalStart and the first
// kRefusalMiddle, and the fingerprint runs from after the last kRefusalFingerprint to just before
// the final character, the '.'.
std::optional<CertificateRefusal> CertificateRefusalOf(const Error& error) {
    if (error.code != kErrorCertDateInvalid && error.code != kErrorCertNameInvalid && error.code != kErrorInvalidCa)
        return std::nullopt;
    const std::string& m = error.message;
    if (m.rfind(kRefusalStart, 0) != 0) return std::nullopt;
    const size_t start = std::char_traits<char>::length(kRefusalStart);
    const size_t middle = m.find(kRefusalMiddle, start);
    const size_t print = m.rfind(kRefusalFingerprint);
    if (middle == std::string::npos || print == std::string::npos) return std::nullopt;
    const size_t printStart = print + std::char_traits<char>::length(kRefusalFingerprint);
    return CertificateRefusal{m.substr(start, middle - start), m.substr(printStart, m.size() - 1 - printStart)};
}

// Loops until all of data is written; each wait gets the full timeout rather than a shared
// deadline. done tells how far it got, and a failure with errno still 0 is reported as EPIPE.
IoResult TlsStream::Send(std::string_view data, std::chrono::milliseconds timeout) {
    SSL* ssl = static_cast<SSL*>(m_ssl);
    size_t done = 0;
    while (done < data.size()) {
        ERR_clear_error();
        errno = 0;
        size_t n = 0;
        int r = SSL_write_ex(ssl, data.data() + done, data.size() - done, &n);
        if (r == 1) {
            done += n;
            continue;
        }
        int e = SSL_get_error(ssl, r);
        IoResult w;
        if (e == SSL_ERROR_WANT_WRITE) w = WaitWritable(m_fd, timeout);
        else if (e == SSL_ERROR_WANT_READ) w = WaitReadable(m_fd, timeout);
        else return {IoStatus::Failed, errno ? errno : EPIPE, done};
        if (!w.ok()) return {w.status, w.errnoValue, done};
    }
    return {IoStatus::Ok, 0, done};
}

// Returns after the first successful read of at most n bytes. SSL_ERROR_ZERO_RETURN means the peer
// sent close_notify, the only case that sets m_cleanClose.
IoResult TlsStream::Receive(char* buffer, size_t n, std::chrono::milliseconds timeout) {
    SSL* ssl = static_cast<SSL*>(m_ssl);
    for (;;) {
        ERR_clear_error();
        errno = 0;
        size_t got = 0;
        int r = SSL_read_ex(ssl, buffer, n, &got);
        if (r == 1) return {IoStatus::Ok, 0, got};
        int e = SSL_get_error(ssl, r);
        IoResult w;
        if (e == SSL_ERROR_ZERO_RETURN) {
            m_cleanClose = true;
            return {IoStatus::Closed, 0, 0};
        }
        if (e == SSL_ERROR_WANT_READ) w = WaitReadable(m_fd, timeout);
        else if (e == SSL_ERROR_WANT_WRITE) w = WaitWritable(m_fd, timeout);
        else if (e == SSL_ERROR_SYSCALL && errno != 0) return {IoStatus::Failed, errno, 0};
        else return {IoStatus::Closed, 0, 0};  // the connection ended without close_notify
        if (!w.ok()) return w;
    }
}

// Any return of 0 or 1 ends it; a hard error or a failed wait ends it silently, as nothing is
// returned.
void TlsStream::Shutdown(std::chrono::milliseconds timeout) {
    SSL* ssl = static_cast<SSL*>(m_ssl);
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        ERR_clear_error();
        int r = SSL_shutdown(ssl);
        if (r >= 0) return;  // close_notify is out; the peer's answer is not needed
        int e = SSL_get_error(ssl, r);
        IoResult w;
        if (e == SSL_ERROR_WANT_WRITE) w = WaitWritable(m_fd, Left(deadline));
        else if (e == SSL_ERROR_WANT_READ) w = WaitReadable(m_fd, Left(deadline));
        else return;
        if (!w.ok()) return;
    }
}

// True only when the server accepted the session Connect offered.
bool TlsStream::resumed() const { return SSL_session_reused(static_cast<SSL*>(m_ssl)) == 1; }

std::string TlsStream::protocol() const { return SSL_get_version(static_cast<SSL*>(m_ssl)); }

}  // namespace kor::inet

// TLS over our own sockets (OpenSSL), for explicit FTP over TLS: the control
// connection after AUTH TLS and the data connections, which resume the control
// connection's session as servers demand.
//
// Certificates are checked against the system's store and, when given, a CA file; a
// certificate that does not verify is accepted only when its SHA-256 fingerprint is
// the one the user trusts for that server. Nothing is ever trusted wholesale.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/inet/socket.h"
#include "platform/result.h"

namespace kor::inet {

// Whom we expect at the other end and what we trust there.
struct TlsPeer {
    std::string host;                // the name (or IPv4 address) the certificate must carry
    std::string label;               // how messages name the server ("host:port")
    std::string caFile;              // PEM certificates trusted besides the system's ("" none)
    std::string trustedFingerprint;  // "AB:CD:..." accepted although it does not verify ("" none)
};

class TlsStream {
public:
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Runs the client handshake on the connected socket fd (not owned; it is made
    // non-blocking) within timeout, and checks the server's certificate. resume: a
    // stream to the same server whose context and session this one reuses (the data
    // connections of an FTP control connection). Errors: 12037 (expired or not yet
    // valid), 12038 (issued for another name), 12045 (self-signed or an unknown
    // issuer), each with a message naming the server, the reason and the fingerprint;
    // 12157 for a failed handshake; 12002 on time-out.
    static Result<std::unique_ptr<TlsStream>> Connect(int fd, const TlsPeer& peer, std::chrono::milliseconds timeout,
                                                      const TlsStream* resume = nullptr);

    // Like SendAll and ReceiveSome. Receive gives Closed at the peer's close_notify and
    // also when the connection ends without one (cleanClose() tells which).
    IoResult Send(std::string_view data, std::chrono::milliseconds timeout);
    IoResult Receive(char* buffer, size_t n, std::chrono::milliseconds timeout);
    // Sends close_notify (bounded by timeout); the peer's answer is not awaited.
    void Shutdown(std::chrono::milliseconds timeout);

    bool cleanClose() const { return m_cleanClose; }
    bool resumed() const;         // the handshake resumed the session it was offered
    const std::string& fingerprint() const { return m_fingerprint; }  // the server certificate's SHA-256
    std::string protocol() const;  // "TLSv1.3", ...

    struct Impl;

private:
    TlsStream() = default;
    std::shared_ptr<Impl> m_ctx;  // shared with the streams that resume this one
    void* m_ssl = nullptr;        // SSL*
    int m_fd = -1;
    bool m_cleanClose = false;
    std::string m_fingerprint;
};

// The server ("host:port") and fingerprint that a certificate refusal of Connect
// names; nullopt for any other error.
struct CertificateRefusal {
    std::string server, fingerprint;
};
std::optional<CertificateRefusal> CertificateRefusalOf(const Error& error);

// "AB:CD:..." (upper case, colon-separated) of a fingerprint written with or without
// colons, in either case; "" when it is not 32 bytes of hexadecimal.
std::string NormalizeFingerprint(std::string_view text);

}  // namespace kor::inet

// TCP sockets with bounded waits (POSIX).
#include "platform/inet/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kor::inet {

namespace {

// Converts a timeout to poll's int milliseconds. Negatives become 0, so poll returns at once
// instead of waiting forever as it does for -1. Values above the int range are capped at
// 2147483647.
int ToPollMs(std::chrono::milliseconds t) {
    if (t.count() < 0) return 0;
    if (t.count() > 0x7fffffff) return 0x7fffffff;
    return static_cast<int>(t.count());
}

IoResult WaitFor(int fd, short events, std::chrono::milliseconds timeout) {
    if (fd < 0) return {IoStatus::Failed, EBADF, 0};
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, ToPollMs(timeout));
        // Any ready event counts, including error or hang-up. The next send, recv or getsockopt
        // reports the real state.
        if (n > 0) return {};
        if (n == 0) return {IoStatus::Timeout, 0, 0};
        // An interrupted poll is retried, and each retry starts a new wait of the whole timeout.
        if (errno != EINTR) return {IoStatus::Failed, errno, 0};
    }
}

}  // namespace

Socket& Socket::operator=(Socket&& o) noexcept {
    // Without this check, a self-move would close the descriptor it is about to keep.
    if (this != &o) {
        Close();
        m_fd = o.m_fd;
        o.m_fd = -1;
    }
    return *this;
}

void Socket::Close() {
    if (m_fd >= 0) ::close(m_fd);
    // Reset even when close fails, so the destructor never closes the same number twice.
    m_fd = -1;
}

uint32_t ResolveIpv4(const std::string& name) {
    if (name.empty()) return 0;
    in_addr a{};
    if (::inet_pton(AF_INET, name.c_str(), &a) == 1) return a.s_addr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &res) != 0 || !res) return 0;
    // Only the first IPv4 result is used. Its address is copied out before the list is freed.
    uint32_t addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(res);
    return addr;
}

IoResult ConnectTcp(uint32_t address, uint16_t port, std::chrono::milliseconds timeout, Socket& out) {
    // Cleared first, so every failure path leaves out without a socket.
    out.Close();
    // Non-blocking, so connect returns at once with EINPROGRESS and the wait can be bounded. s
    // closes the descriptor on each early return. The socket stays non-blocking after the move
    // into out.
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.valid()) return {IoStatus::Failed, errno, 0};
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = address;
    if (::connect(s.fd(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (errno != EINPROGRESS) return {IoStatus::Failed, errno, 0};
        IoResult w = WaitWritable(s.fd(), timeout);
        if (!w.ok()) return w;
        int err = 0;
        socklen_t len = sizeof err;
        // Writability only says the attempt finished. SO_ERROR gives its outcome, e.g.
        // ECONNREFUSED.
        if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) return {IoStatus::Failed, err, 0};
    }
    out = std::move(s);
    return {};
}

IoResult WaitReadable(int fd, std::chrono::milliseconds timeout) { return WaitFor(fd, POLLIN, timeout); }
IoResult WaitWritable(int fd, std::chrono::milliseconds timeout) { return WaitFor(fd, POLLOUT, timeout); }

IoResult SendAll(int fd, std::string_view data, std::chrono::milliseconds timeout) {
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a reset peer into an EPIPE error instead of a SIGPIPE that
        // ends the process.
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The timeout bounds each wait, not the whole send.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            IoResult w = WaitWritable(fd, timeout);
            // bytes reports what went out before the failure, e.g. 4096 of 10000.
            if (!w.ok()) return {w.status, w.errnoValue, done};
            continue;
        }
        return {IoStatus::Failed, n < 0 ? errno : EPIPE, done};
    }
    return {IoStatus::Ok, 0, done};
}

IoResult ReceiveSome(int fd, char* buffer, size_t n, std::chrono::milliseconds timeout) {
    for (;;) {
        IoResult w = WaitReadable(fd, timeout);
        if (!w.ok()) return w;
        // MSG_DONTWAIT keeps recv from blocking if readiness has vanished. EAGAIN goes back to the
        // wait.
        ssize_t got = ::recv(fd, buffer, n, MSG_DONTWAIT);
        if (got > 0) return {IoStatus::Ok, 0, static_cast<size_t>(got)};
        if (got == 0) return {IoStatus::Closed, 0, 0};
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return {IoStatus::Failed, errno, 0};
    }
}

uint32_t LocalAddress(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return sa.sin_addr.s_addr;
}

uint32_t PeerAddress(int fd) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return sa.sin_addr.s_addr;
}

}  // namespace kor::inet

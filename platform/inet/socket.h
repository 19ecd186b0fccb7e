// TCP sockets with bounded waits: non-blocking connect and poll() for every wait,
// sends that never raise SIGPIPE. Used by the FTP client and the raw FTP channel.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kor::inet {

// Outcome of one socket step. errnoValue is set for Failed.
enum class IoStatus { Ok, Timeout, Closed, Failed };

struct IoResult {
    IoStatus status = IoStatus::Ok;
    int errnoValue = 0;
    size_t bytes = 0;
    bool ok() const { return status == IoStatus::Ok; }
};

// One owned socket descriptor; closed by the destructor. -1 means none.
class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket() { Close(); }
    Socket(Socket&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    Socket& operator=(Socket&& o) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release() { int f = m_fd; m_fd = -1; return f; }
    void Close();  // always leaves fd() == -1

private:
    int m_fd = -1;
};

// IPv4 address in network order; 0 when the name does not resolve. Dotted names
// convert without a look-up.
uint32_t ResolveIpv4(const std::string& name);

// Connects to address:port (both network order for address, host order for port)
// without blocking longer than timeout. Failed carries errno (ECONNREFUSED, ...).
IoResult ConnectTcp(uint32_t address, uint16_t port, std::chrono::milliseconds timeout, Socket& out);

// Waits until the descriptor is readable (or writable); Timeout when it is not.
IoResult WaitReadable(int fd, std::chrono::milliseconds timeout);
IoResult WaitWritable(int fd, std::chrono::milliseconds timeout);

// Sends every byte (continuing after partial sends), with MSG_NOSIGNAL.
IoResult SendAll(int fd, std::string_view data, std::chrono::milliseconds timeout);

// One receive of at most n bytes after waiting for readability; Closed at the end of
// the stream.
IoResult ReceiveSome(int fd, char* buffer, size_t n, std::chrono::milliseconds timeout);

// Local and peer IPv4 addresses (network order) of a connected socket; 0 on failure.
uint32_t LocalAddress(int fd);
uint32_t PeerAddress(int fd);

}  // namespace kor::inet

// A hostile server for the bounds of the network layer: it speaks just enough FTP
// (login, PASV, a transfer) or HTTP (one request) to start sending data, and then
// either never stops sending or stops moving after a few bytes without closing.
// It counts the bytes it managed to send.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace kor::testrig {

class EndlessServer {
public:
    enum class Protocol { Ftp, Http };
    enum class Behaviour {
        Endless,         // the data (FTP) or the body (HTTP) never ends
        EndlessHeaders,  // HTTP: header lines without end
        Stall,           // a few bytes, then silence with the connection open
    };

    EndlessServer(Protocol protocol, Behaviour behaviour) : m_protocol(protocol), m_behaviour(behaviour) {
        m_listen = Listen(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~EndlessServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    EndlessServer(const EndlessServer&) = delete;
    EndlessServer& operator=(const EndlessServer&) = delete;

    uint16_t port() const { return m_port; }
    uint64_t sent() const { return m_sent; }

private:
    static int Listen(uint16_t& port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(fd, 4);
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        return fd;
    }

    // Waits for `events` on fd until the server stops; false then.
    bool Wait(int fd, short events) const {
        while (!m_stop) {
            pollfd p{fd, events, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }

    int Accept(int listener) const {
        if (!Wait(listener, POLLIN)) return -1;
        return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }

    bool SendText(int fd, const std::string& text) {
        size_t at = 0;
        while (at < text.size()) {
            if (!Wait(fd, POLLOUT)) return false;
            const ssize_t n = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n <= 0) return false;  // the client went away
            at += static_cast<size_t>(n);
            m_sent += static_cast<uint64_t>(n);
        }
        return true;
    }

    // The endless part: `unit` again and again until the client goes away, or a few
    // units and then silence until the server stops.
    void Stream(int fd, const std::string& unit) {
        for (int i = 0; m_behaviour != Behaviour::Stall || i < 10; ++i)
            if (!SendText(fd, unit)) return;
        while (Wait(fd, POLLIN)) {
            char c[256];
            if (::recv(fd, c, sizeof c, 0) <= 0) return;
        }
    }

    // One line from the control connection, "" when it ended.
    std::string ReadLine(int fd) {
        std::string line;
        while (line.empty() || line.back() != '\n') {
            if (!Wait(fd, POLLIN)) return {};
            char c;
            if (::recv(fd, &c, 1, 0) <= 0) return {};
            line += c;
        }
        return line;
    }

    void ServeFtp(int control) {
        int data = -1;
        if (!SendText(control, "220 endless\r\n")) return;
        for (std::string line = ReadLine(control); !line.empty(); line = ReadLine(control)) {
            const std::string verb = line.substr(0, line.find_first_of(" \r\n"));
            if (verb == "USER") {
                SendText(control, "331 password\r\n");
            } else if (verb == "PASS") {
                SendText(control, "230 in\r\n");
            } else if (verb == "PASV") {
                uint16_t port = 0;
                if (data >= 0) ::close(data);
                data = Listen(port);
                SendText(control, "227 Entering Passive Mode (127,0,0,1," + std::to_string(port >> 8) + "," +
                                      std::to_string(port & 0xff) + ")\r\n");
            } else if (verb == "LIST" || verb == "RETR" || verb == "NLST") {
                SendText(control, "150 here it comes\r\n");
                const int fd = data >= 0 ? Accept(data) : -1;
                if (fd >= 0) {
                    Stream(fd, "-rw-r--r--   1 owner group       1234 Jan  1 10:00 another-file-name.html\r\n");
                    ::close(fd);
                }
            } else if (verb == "QUIT") {
                SendText(control, "221 bye\r\n");
                break;
            } else {
                SendText(control, "200 ok\r\n");
            }
        }
        if (data >= 0) ::close(data);
    }

    void ServeHttp(int fd) {
        std::string request;
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!Wait(fd, POLLIN)) return;
            char c[1024];
            const ssize_t n = ::recv(fd, c, sizeof c, 0);
            if (n <= 0) return;
            request.append(c, static_cast<size_t>(n));
        }
        if (m_behaviour == Behaviour::EndlessHeaders) {
            if (SendText(fd, "HTTP/1.1 200 OK\r\n")) Stream(fd, "X-Padding: " + std::string(80, 'p') + "\r\n");
            return;
        }
        if (SendText(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n"))
            Stream(fd, std::string(1000, 'x') + "\n");
    }

    void Serve() {
        for (int fd = Accept(m_listen); fd >= 0; fd = Accept(m_listen)) {
            if (m_protocol == Protocol::Ftp) ServeFtp(fd);
            else ServeHttp(fd);
            ::close(fd);
        }
    }

    Protocol m_protocol;
    Behaviour m_behaviour;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_sent{0};
    std::thread m_thread;
};

}  // namespace kor::testrig

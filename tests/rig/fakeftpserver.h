// A tiny scripted control-connection server for the cases a real FTP server cannot
// be made to show on demand: replies split across TCP segments, multi-line replies,
// silence, a reset. It records every line the client sends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kor::testrig {

class FakeFtpServer {
public:
    // Pieces are sent one by one with a short pause between them, so each arrives
    // in its own segment. Special pieces: "<close>" closes the connection, "<reset>"
    // resets it, "<silent>" sends nothing.
    using Pieces = std::vector<std::string>;
    using Responder = std::function<Pieces(const std::string& line)>;

    FakeFtpServer(Pieces greeting, Responder responder)
        : m_greeting(std::move(greeting)), m_responder(std::move(responder)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
        ::listen(m_listen, 4);
        socklen_t len = sizeof sa;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&sa), &len);
        m_port = ntohs(sa.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeFtpServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    uint16_t port() const { return m_port; }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    int connections() const { return m_connections; }

private:
    bool WaitIn(int fd) {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }

    // false when the connection ended.
    bool SendPieces(int fd, const Pieces& pieces) {
        for (const std::string& p : pieces) {
            if (p == "<silent>") continue;
            if (p == "<close>") return false;
            if (p == "<reset>") {
                linger l{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                return false;
            }
            ::send(fd, p.data(), p.size(), MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return true;
    }

    void Serve() {
        while (WaitIn(m_listen)) {
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            ++m_connections;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, 1 /* TCP_NODELAY */, &one, sizeof one);
            bool open = SendPieces(fd, m_greeting);
            std::string buf;
            while (open && WaitIn(fd)) {
                char c[1024];
                ssize_t n = ::recv(fd, c, sizeof c, 0);
                if (n <= 0) break;
                buf.append(c, static_cast<size_t>(n));
                size_t lf;
                while (open && (lf = buf.find('\n')) != std::string::npos) {
                    std::string line = buf.substr(0, lf + 1);
                    buf.erase(0, lf + 1);
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_lines.push_back(line);
                    }
                    open = SendPieces(fd, m_responder(line));
                }
            }
            ::close(fd);
        }
    }

    Pieces m_greeting;
    Responder m_responder;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::thread m_thread;
};

}  // namespace kor::testrig

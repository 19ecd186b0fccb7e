// The FTP client's reply reader and listing reader on any server talk. A scripted
// server on 127.0.0.1 sends the control part of the input as its replies, whatever
// the client says, and the listing part over the data connection; the client logs
// in, asks for the folder and lists it. Every failure must be an error result.
//
// Input: the control replies, then NUL and the listing. "(P)" in the replies stands
// for the data connection's address as a 227 reply gives it, "(127,0,0,1,p1,p2)".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "fuzz/fuzzutil.h"
#include "platform/inet/inet.h"

using namespace kor;

namespace {

// A listening socket on 127.0.0.1 and a free port; closed with the object.
class Listener {
public:
    Listener() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(m_fd, 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
            std::abort();  // no loopback: nothing can be fuzzed
        m_port = ntohs(sa.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t port() const { return m_port; }
    // The next connection, or -1 when none comes within `ms`.
    int Accept(int ms) const {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return -1;
        return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

// Reads until the peer closes (or stays silent for `ms`), so that its last words
// never meet a reset.
void Drain(int fd, int ms) {
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0 || ::recv(fd, buf, sizeof buf, 0) <= 0) return;
    }
}

// Serves one control connection: all replies at once, then end of data.
void ServeControl(const Listener& control, std::string replies) {
    const int fd = control.Accept(2000);
    if (fd < 0) return;
    SendAll(fd, replies);
    ::shutdown(fd, SHUT_WR);
    Drain(fd, 2000);
    ::close(fd);
}

// Serves at most one data connection with the listing, until the client is done.
void ServeData(const Listener& data, std::string listing, const std::atomic<bool>& clientDone) {
    int fd = -1;
    while (fd < 0 && !clientDone) fd = data.Accept(1);
    if (fd < 0) return;
    SendAll(fd, listing);
    ::close(fd);
}

std::string WithDataAddress(std::string_view replies, uint16_t port) {
    const std::string address = "(127,0,0,1," + std::to_string(port / 256) + "," + std::to_string(port % 256) + ")";
    std::string out;
    for (size_t i = 0; i < replies.size();) {
        if (replies.substr(i, 3) == "(P)") {
            out += address;
            i += 3;
        } else {
            out += replies[i++];
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Listener control, dataListener;
    const auto parts = fuzz::Split(data, size, '\0', 2);
    std::atomic<bool> clientDone{false};
    std::thread server(ServeControl, std::cref(control), WithDataAddress(parts[0], dataListener.port()));
    std::thread dataServer(ServeData, std::cref(dataListener), std::string(parts[1]), std::cref(clientDone));
    {
        auto session = inet::Session::Open("KorFuzz", inet::AccessType::Direct);
        inet::Timeouts t = session->timeouts();
        t.connect = t.send = t.receive = std::chrono::milliseconds(1000);
        session->SetTimeouts(t);
        auto ftp = session->ConnectFtp("127.0.0.1", control.port(), "user", "secret", true);
        if (ftp) {
            (void)(*ftp)->GetCurrentDirectory();
            if (auto list = (*ftp)->List()) {
                for (const inet::FtpFileInfo& entry : *list)
                    KOR_FUZZ_CHECK(!entry.name.empty() && entry.name != "." && entry.name != "..",
                                   "a listing entry has a real name");
            }
        }
    }
    clientDone = true;
    server.join();
    dataServer.join();
    return 0;
}

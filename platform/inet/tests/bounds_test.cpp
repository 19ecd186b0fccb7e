// A hostile or broken server cannot make the network layer hold without bound nor
// wait forever: a listing, a download or a body that never ends is refused at its
// bound with a message saying so, and a transfer that stops moving times out.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/inet/inet.h"
#include "tests/rig/endlessserver.h"

namespace kor::inet {
namespace {

using testrig::EndlessServer;
using Protocol = EndlessServer::Protocol;
using Behaviour = EndlessServer::Behaviour;

constexpr uint64_t kMiB = 1024 * 1024;

// The peak resident set of this process since the last ResetPeakMemory, in bytes.
uint64_t PeakMemory() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

enum class Call { List, GetFile, CommandWithData, HttpGet };

struct BoundCase {
    const char* name;
    Protocol protocol;
    Behaviour behaviour;
    Call call;
    int code;
    std::string message;  // a piece of the error's message
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

const BoundCase kCases[] = {
    {"endless listing", Protocol::Ftp, Behaviour::Endless, Call::List, kErrorInvalidServerResponse,
     "The FTP server sent more than 4 MiB in answer to LIST; the transfer was stopped there."},
    {"endless raw listing", Protocol::Ftp, Behaviour::Endless, Call::CommandWithData, kErrorInvalidServerResponse,
     "more than 4 MiB in answer to LIST"},
    {"endless download", Protocol::Ftp, Behaviour::Endless, Call::GetFile, kErrorInvalidServerResponse,
     "The FTP server sent more than 512 KiB in answer to RETR"},
    {"listing that stops moving", Protocol::Ftp, Behaviour::Stall, Call::List, kErrorTimeout, ""},
    {"endless body", Protocol::Http, Behaviour::Endless, Call::HttpGet, kErrorInvalidServerResponse,
     "The server's answer is longer than 512 KiB, more than this request expects; the transfer was stopped there."},
    {"endless header block", Protocol::Http, Behaviour::EndlessHeaders, Call::HttpGet, kErrorInvalidServerResponse,
     "The server's answer headers are longer than 256 KiB"},
    {"body that stops moving", Protocol::Http, Behaviour::Stall, Call::HttpGet, kErrorTimeout, ""},
};

Error Transfer(const BoundCase& c, uint16_t port) {
    auto session = Session::Open("Storlane", AccessType::Direct);
    Timeouts t;
    t.connect = std::chrono::milliseconds(3000);
    t.receive = std::chrono::milliseconds(1000);
    t.send = std::chrono::milliseconds(3000);
    session->SetTimeouts(t);
    if (c.protocol == Protocol::Http) {
        auto connection = session->ConnectHttp("127.0.0.1", port);
        auto request = connection->OpenRequest("GET", "/KorvaneSimple.pl", 0);
        Status sent = request->Send();
        return sent ? Error{"the request succeeded", 0} : sent.error();
    }
    auto ftp = session->ConnectFtp("127.0.0.1", port, "user", "password", true);
    if (!ftp) return Error{"login failed: " + ftp.error().message, 0};
    switch (c.call) {
    case Call::List: {
        auto r = (*ftp)->List();
        return r ? Error{"the listing succeeded", 0} : r.error();
    }
    case Call::CommandWithData: {
        auto r = (*ftp)->CommandWithData("LIST", TransferType::Ascii);
        return r ? Error{"the listing succeeded", 0} : r.error();
    }
    default: {
        auto r = (*ftp)->GetFile("page.html", TransferType::Ascii);
        return r ? Error{"the download succeeded", 0} : r.error();
    }
    }
}

class ServerBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(ServerBounds, RefusedAtTheBoundWithMemoryBounded) {
    const BoundCase& c = GetParam();
    EndlessServer server(c.protocol, c.behaviour);
    ResetPeakMemory();
    const uint64_t before = PeakMemory();
    const Error error = Transfer(c, server.port());
    EXPECT_EQ(error.code, c.code) << error.message;
    if (!c.message.empty()) {
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    }
    // Without a bound the client would go on reading for as long as the server sends.
    EXPECT_LT(PeakMemory() - before, 48 * kMiB);
    EXPECT_LT(server.sent(), 32 * kMiB);
}

INSTANTIATE_TEST_SUITE_P(Hostile, ServerBounds, ::testing::ValuesIn(kCases), [](const auto& row) {
    std::string name;
    for (char ch : std::string(row.param.name))
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
    return name;
});

}  // namespace
}  // namespace kor::inet

// The FTP client against the rig's real FTP server, and against a scripted server
// for replies a real one cannot be made to send.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "platform/inet/inet.h"
#include "tests/rig/fakeftpserver.h"
#include "tests/rig/rigfixture.h"

namespace kor::inet {
namespace {

struct FtpServers { static constexpr const char* kServers = "ftp"; };

// Reads the whole file as raw bytes, so line ends reach the comparison unchanged.
std::string ReadDisk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class FtpTest : public testrig::RigTest<FtpServers> {
protected:
    // An empty password means the rig's real one; tests pass another one to check the refusal
    // path.
    Result<std::unique_ptr<FtpConnection>> Login(bool passive = true, std::string password = {}) {
        auto s = Session::Open("Storlane", AccessType::Direct);
        if (password.empty()) password = rig().Get("FTP_PASSWORD");
        return s->ConnectFtp("127.0.0.1", rig().Port("FTP"), rig().Get("FTP_USER"), password, passive);
    }
};

TEST_F(FtpTest, LoginFailuresCarryTheirCodes) {
    EXPECT_TRUE(Login());
    auto bad = Login(true, "wrong-password");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().code, kErrorIncorrectPassword);
    // The refusal must explain itself but never echo the password it was given.
    EXPECT_NE(bad.error().message.find("The password was not allowed"), std::string::npos) << bad.error().message;
    EXPECT_EQ(bad.error().message.find("wrong-password"), std::string::npos);

    auto s = Session::Open("Storlane", AccessType::Direct);
    // The .invalid top-level name is reserved and never resolves, so this checks the
    // name-resolution error code.
    auto unknown = s->ConnectFtp("no-such-host.invalid", 21, "u", "p", true);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().code, kErrorNameNotResolved);

    // Nothing listens on loopback port 1, so the connect is refused.
    auto closed = s->ConnectFtp("127.0.0.1", 1, "u", "p", true);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().code, kErrorCannotConnect);
}

class FtpTransferTest : public FtpTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpTransferTest, WritesAndReadsBack) {
    auto c = Login(GetParam());
    ASSERT_TRUE(c) << c.error().message;
    const std::string name = GetParam() ? "passive.bin" : "active.bin";
    // The explicit length 10 keeps the leading NUL and everything after it. The CR, LF and 0xff
    // bytes would show any line-end or text conversion in binary mode.
    std::string binary("\x00\x01\r\n\xff tail", 10);
    ASSERT_TRUE((*c)->PutFile(name, binary, TransferType::Binary));
    // Checked on the server's disk byte for byte, not only through a download.
    EXPECT_EQ(ReadDisk(rig().www() + "/" + name), binary);
    auto back = (*c)->GetFile(name, TransferType::Binary);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, binary);
    EXPECT_TRUE((*c)->Remove(name));
}
INSTANTIATE_TEST_SUITE_P(Modes, FtpTransferTest, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "passive" : "active"; });

TEST_F(FtpTest, AsciiSendsOneCrLfPerLineEnd) {
    auto c = Login();
    ASSERT_TRUE(c);
    // The server stores ASCII uploads with its own line ends: no stray CR survives.
    ASSERT_TRUE((*c)->PutFile("lf.txt", "a\nb\r\nc\n", TransferType::Ascii));
    EXPECT_EQ(ReadDisk(rig().www() + "/lf.txt"), "a\nb\nc\n");
    auto back = (*c)->GetFile("lf.txt", TransferType::Ascii);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, "a\nb\nc\n");
}

TEST_F(FtpTest, DirectoriesAndListing) {
    auto c = Login();
    ASSERT_TRUE(c);
    auto home = (*c)->GetCurrentDirectory();
    ASSERT_TRUE(home);
    EXPECT_EQ(*home, "/");
    // A name with a space checks that arguments travel as one piece.
    ASSERT_TRUE((*c)->CreateDirectory("sub dir"));
    ASSERT_TRUE((*c)->SetCurrentDirectory("/sub dir"));
    EXPECT_EQ((*c)->GetCurrentDirectory().value_or(""), "/sub dir");
    // The URL form keeps the space as it is, unescaped.
    EXPECT_EQ((*c)->GetCurrentDirectoryAsUrl().value_or(""), "ftp://127.0.0.1/sub dir");
    ASSERT_TRUE((*c)->PutFile("x.txt", "x\n", TransferType::Ascii));
    auto list = (*c)->List();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0].name, "x.txt");
    EXPECT_FALSE((*list)[0].isDirectory);
    auto raw = (*c)->CommandWithData("LIST", TransferType::Ascii);
    ASSERT_TRUE(raw);
    // The raw listing keeps the server's CRLF line ends, unlike List, which parses them into
    // entries.
    EXPECT_NE(raw->find("x.txt\r\n"), std::string::npos);

    auto missing = (*c)->SetCurrentDirectory("/no/such/dir");
    ASSERT_FALSE(missing);
    // A 550 reply surfaces as kErrorExtendedError, and the message starts with the server's own
    // reply code.
    EXPECT_EQ(missing.error().code, kErrorExtendedError);
    EXPECT_EQ(missing.error().message.substr(0, 3), "550") << missing.error().message;

    ASSERT_TRUE((*c)->SetCurrentDirectory(".."));
    auto root = (*c)->List();
    ASSERT_TRUE(root);
    bool found = false;
    for (const auto& e : *root) found |= e.name == "sub dir" && e.isDirectory;
    EXPECT_TRUE(found);
    // A path relative to the root removes the file without changing directory first.
    EXPECT_TRUE((*c)->Remove("sub dir/x.txt"));
    EXPECT_TRUE((*c)->RemoveDirectory("sub dir"));
}

TEST(NetAscii, EveryLineEndIsOneCrLf) {
    EXPECT_EQ(ToNetAscii("a\nb\r\nc"), "a\r\nb\r\nc");
    // CRLF is kept, the bare LF becomes CRLF, and a final lone CR stays as it is.
    EXPECT_EQ(ToNetAscii("\r\n\n\r"), "\r\n\r\n\r");
    // A CR not followed by LF is left alone, and the CRLF after it is not doubled.
    EXPECT_EQ(ToNetAscii("x\r\r\n"), "x\r\r\n");
    EXPECT_EQ(ToNetAscii(""), "");
}

// ---- The scripted server --------------------------------------------------------------

testrig::FakeFtpServer::Pieces Standard(const std::string& line) {
    if (line.rfind("USER", 0) == 0) return {"331 Password required\r\n"};
    if (line.rfind("PASS", 0) == 0) return {"230 Logged in\r\n"};
    if (line.rfind("QUIT", 0) == 0) return {"221 Bye\r\n"};
    if (line.rfind("PWD", 0) == 0) return {"257 \"/home/a \"\"q\"\"\" is current\r\n"};
    // Any other command, such as CWD, gets a generic success.
    return {"250 OK\r\n"};
}

// Only the receive timeout is set; the other Timeouts fields keep their defaults.
Result<std::unique_ptr<FtpConnection>> FakeLogin(testrig::FakeFtpServer& server, std::chrono::milliseconds receive = std::chrono::milliseconds(3000)) {
    auto s = Session::Open("Storlane", AccessType::Direct);
    Timeouts t;
    t.receive = receive;
    s->SetTimeouts(t);
    return s->ConnectFtp("127.0.0.1", server.port(), "user", "secret", true);
}

TEST(FtpReplies, SplitAndMultiLineRepliesAreOneReply) {
    // The greeting is split mid-line and even inside the final reply code ("22" then "0 "). The
    // client must join the pieces into one multi-line reply.
    testrig::FakeFtpServer server({"220-Welcome\r\n", "220-to the ", "fake\r\n22", "0 ready\r\n"},
                                  [](const std::string& line) -> testrig::FakeFtpServer::Pieces {
                                      if (line.rfind("PASS", 0) == 0)
                                          return {"230-Banner line one\r\n230-line ", "two\r\n", "230 Logged in\r\n"};
                                      return Standard(line);
                                  });
    auto c = FakeLogin(server);
    ASSERT_TRUE(c) << c.error().message;
    auto pwd = (*c)->GetCurrentDirectory();
    ASSERT_TRUE(pwd) << pwd.error().message;
    EXPECT_EQ(*pwd, "/home/a \"q\"");
    // The last reply kept is PWD's, not a leftover line from the banner or the login.
    EXPECT_EQ((*c)->LastResponseInfo().substr(0, 3), "257");
}

TEST(FtpReplies, SilentServerTimesOut) {
    testrig::FakeFtpServer server({"220 hi\r\n"}, [](const std::string& line) -> testrig::FakeFtpServer::Pieces {
        if (line.rfind("CWD", 0) == 0) return {"<silent>"};
        return Standard(line);
    });
    // A 300 ms receive bound; the 5 s check below shows the unanswered CWD ends near that bound.
    auto c = FakeLogin(server, std::chrono::milliseconds(300));
    ASSERT_TRUE(c);
    auto start = std::chrono::steady_clock::now();
    auto r = (*c)->SetCurrentDirectory("/x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().code, kErrorTimeout);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Many continuation lines ("220-...") and no final line: `bytes` of them.
std::string EndlessBanner(size_t bytes) {
    // Each line is 76 bytes: 4 + 70 + CRLF. For 1200 KiB (1228800 bytes) the loop stops after
    // 16169 lines, at 1228844 bytes.
    const std::string line = "220-" + std::string(70, 'x') + "\r\n";
    std::string out;
    while (out.size() < bytes) out += line;
    return out;
}

TEST(FtpReplies, OversizedRepliesFailTheConnection) {
    const struct {
        const char* name;
        std::string greeting;
    } cases[] = {
        {"a line without end beyond 64 KiB", "220-" + std::string(100 * 1024, 'a')},
        {"continuation lines beyond 1 MiB", EndlessBanner(1200 * 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testrig::FakeFtpServer server({c.greeting}, Standard);
        const auto start = std::chrono::steady_clock::now();
        // The 10 s receive timeout is longer than the 8 s check below. A client that failed only
        // by timing out would fail the test, so the refusal must come from the size bound.
        auto connection = FakeLogin(server, std::chrono::milliseconds(10000));
        ASSERT_FALSE(connection);
        EXPECT_EQ(connection.error().code, kErrorInvalidServerResponse);
        // Refused as soon as the limit is passed, not after waiting for the rest.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8));
    }
}

TEST(FtpReplies, ResetIsAnErrorNotADeadProcess) {
    testrig::FakeFtpServer server({"220 hi\r\n"}, [](const std::string& line) -> testrig::FakeFtpServer::Pieces {
        if (line.rfind("CWD", 0) == 0) return {"<reset>"};
        return Standard(line);
    });
    auto c = FakeLogin(server);
    ASSERT_TRUE(c);
    auto r = (*c)->SetCurrentDirectory("/x");
    ASSERT_FALSE(r);
    // Either code is accepted, depending on where the client first sees the reset.
    EXPECT_TRUE(r.error().code == kErrorConnectionReset || r.error().code == kErrorConnectionAborted) << r.error().code;
    // Writing to the dead connection again must not raise SIGPIPE.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Each attempt sends on the dead socket. This works only because sends use MSG_NOSIGNAL; a
    // SIGPIPE would end the test process.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE((*c)->SetCurrentDirectory("/y"));
}

TEST(FtpReplies, LineBreaksInArgumentsAreRefusedBeforeSending) {
    testrig::FakeFtpServer server({"220 hi\r\n"}, Standard);
    {
        auto s = Session::Open("Storlane", AccessType::Direct);
        // The bad user name is refused before anything is sent, so this connection leaves no USER
        // line in the server's record.
        auto bad = s->ConnectFtp("127.0.0.1", server.port(), "user\r\nDELE x", "secret", true);
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().code, kErrorInvalidParameter);
        auto c = FakeLogin(server);
        ASSERT_TRUE(c);
        // The third name carries an embedded NUL, kept by its explicit length of 3.
        for (const std::string& name : {std::string("a\r\nDELE b"), std::string("a\nb"), std::string("a\0b", 3)}) {
            EXPECT_EQ((*c)->SetCurrentDirectory(name).error().code, kErrorInvalidParameter);
            EXPECT_EQ((*c)->Remove(name).error().code, kErrorInvalidParameter);
            EXPECT_EQ((*c)->PutFile(name, "x", TransferType::Ascii).error().code, kErrorInvalidParameter);
            EXPECT_EQ((*c)->Command("SITE " + name).error().code, kErrorInvalidParameter);
        }
    }
    // Leaving the block above destroys c; the pause lets the server record that connection's QUIT
    // before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Only the good login's lines appear, so no refused argument ever reached the server.
    const std::vector<std::string> expected{"USER user\r\n", "PASS secret\r\n", "QUIT\r\n"};
    EXPECT_EQ(server.lines(), expected);
}

}  // namespace
}  // namespace kor::inet

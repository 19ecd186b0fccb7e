// Servers that stop answering or never stop: an FTP server silent in the middle of
// an upload fails it after the connection's time-outs, and a script answer that never
// ends is refused at its bound; each with the wizard's message, instead of hanging or
// holding everything.
#include <gtest/gtest.h>

#include <chrono>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/networkutils.h"
#include "netwizard/net/tests/testsupport.h"
#include "netwizard/probes/pagevariables.h"
#include "netwizard/probes/scriptrequest.h"
#include "netwizard/probes/scriptupload.h"
#include "netwizard/probes/tests/probesupport.h"
#include "tests/rig/endlessserver.h"
#include "tests/rig/fakeftpserver.h"

namespace kor::netwizard {
namespace {

// The fake server answers the greeting, USER and PASS normally and gives every later command the
// "<silent>" piece, so the login in ConnectFtp succeeds and only the upload's own commands meet a
// server that never answers.
TEST(SilentFtpServerTest, UploadFailsAfterTheTimeOut) {
    netwizard::testing::Sandbox box;
    testing::DataFolder data;
    data.Put("x.pl", "#!NETQUOTEVAR:PERLPATH\n# ScriptVersion: 1\n");
    testrig::FakeFtpServer server({"220 ready\r\n"}, [](const std::string& line) -> testrig::FakeFtpServer::Pieces {
        // rfind with start position 0 only looks at the very beginning, so this is a starts-with
        // test on the received command line.
        if (line.rfind("USER", 0) == 0) return {"331 Password required\r\n"};
        if (line.rfind("PASS", 0) == 0) return {"230 Logged in\r\n"};
        return {"<silent>"};
    });
    auto session = inet::Session::Open("Storlane", inet::AccessType::Direct);
    inet::Timeouts t;
    // All three time-outs are 500 ms, far below the 10-second limit checked after the upload, so
    // even several stalled steps still finish within it.
    t.connect = t.receive = t.send = std::chrono::milliseconds(500);
    session->SetTimeouts(t);
    auto connection = session->ConnectFtp("127.0.0.1", server.port(), "user", "secret", true);
    // Asserting the login first keeps a failed connection from passing as the expected throw
    // further down.
    ASSERT_TRUE(connection);
    NetworkSettings record;
    ScriptVariables v = BasicCgiTestVariables("/usr/bin/perl");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(UploadTestScript(false, "x.pl", "x.pl", **connection, v, nullptr, record),
                 CNetworkUtils::CNetworkUtilsException);
    // The time limit is what shows that the upload gave up after the connection's time-outs
    // instead of waiting forever on the silent server.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(box.LogText().find("The wizard received an error connecting to the FTP server during testing."),
              std::string::npos)
        << box.LogText();
}

TEST(EndlessScriptAnswerTest, RefusedAtItsBoundWithAMessageThatSaysSo) {
    netwizard::testing::Sandbox box;
    // This server never ends its HTTP answer, so the only way RequestScript can return is by
    // stopping at its own size bound.
    testrig::EndlessServer server(testrig::EndlessServer::Protocol::Http, testrig::EndlessServer::Behaviour::Endless);
    auto session = inet::Session::Open("Storlane", inet::AccessType::Direct);
    auto connection = session->ConnectHttp("127.0.0.1", server.port());
    NetworkSettings record;
    int status = 0;
    std::string statusText, body;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/cgi-bin/KorvaneSimple.pl";
    // RequestScript must return false and leave body empty: a cut-off answer is never handed back
    // as if it were whole.
    EXPECT_FALSE(RequestScript(false, *connection, record, url, nullptr, status, statusText, body));
    EXPECT_TRUE(body.empty());
    // Fewer than 32 MiB sent shows that the reading stopped near the 512 KiB bound named in the
    // message rather than draining a large part of the stream.
    EXPECT_LT(server.sent(), 32u * 1024 * 1024);
    EXPECT_NE(box.LogText().find("while testing the web server's Perl environment.  The server's answer is longer "
                                 "than 512 KiB"),
              std::string::npos)
        << box.LogText();
}

}  // namespace
}  // namespace kor::netwizard

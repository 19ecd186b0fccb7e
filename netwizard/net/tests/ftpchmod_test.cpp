// CFtpChmod against the rig (chmod a script, then run it over HTTP; a server that
// refuses SITE) and against a scripted server (multi-line replies, silence, 4xx).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/ftpchmod.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/net/tests/testsupport.h"
#include "tests/rig/fakeftpserver.h"
#include "tests/rig/rigfixture.h"

namespace kor::netwizard {
namespace {

// Tests CFtpChmod two ways. First, against the rig: a Perl script is uploaded over FTP, its mode
// is changed, and it is then fetched over HTTP. Some cases go through an FTP proxy, and others use
// an account whose SITE commands are refused, where the outcome is judged from the directory
// listing. Second, against FakeFtpServer, which replies per command line with reply pieces: split
// and multi-line replies, silence, resets, 4xx codes, oversized greetings, injected line breaks
// and an old server's greeting. ChmodScriptedTest keeps the last CFtpChmod, so tests can read its
// error state after Run. The script below uses CRLF line ends and prints a fixed text when the
// server runs it.
const char* const kScript =
    "#!/usr/bin/perl\r\n"
    "print \"Content-Type: text/plain\\r\\n\\r\\n\";\r\n"
    "print \"KorvaneBasicCgiTest completed successfully\\n\";\r\n";

struct WebServers { static constexpr const char* kServers = "ftp,http"; };
class ChmodRigTest : public testrig::RigTest<WebServers> {
protected:
    void SetUp() override {
        testrig::RigTest<WebServers>::SetUp();
        m_record.m_strFtpServerAddress = "127.0.0.1:" + std::to_string(rig().Port("FTP"));
        m_record.m_strFtpUserName = rig().Get("FTP_USER");
        m_record.m_strFtpPassword = rig().Get("FTP_PASSWORD");
        m_record.m_strFtpLoginDirectory = "/";
        m_record.m_strFtpPathToCgiBin = "cgi-bin/";
        // Passive mode, which the rig tests use by default; one case below turns it off.
        m_record.m_bPassiveFtp = true;
    }
    void Upload(const std::string& name, const std::string& text) {
        SessionPtr session;
        FtpConnectionPtr connection;
        ASSERT_TRUE(OpenFtpConnection(true, session, connection, m_record, nullptr, true));
        ASSERT_TRUE(WriteFtpFile(*connection, true, "%s", name, text.data(), text.size(), inet::TransferType::Ascii));
        CloseConnection(session, connection);
    }
    // Fetches object from the rig's web server with proxy dialogs off and returns the HTTP status,
    // or 0 when none arrived.
    int Get(const std::string& object) {
        SessionPtr session;
        HttpConnectionPtr connection;
        std::string url = "http://127.0.0.1:" + std::to_string(rig().Port("HTTP")) + object;
        EXPECT_TRUE(OpenHttpConnection(true, session, connection, m_record, nullptr, url, "%s"));
        ProxySession proxy(m_record);
        auto request = proxy.OpenRequest(*connection, "GET", object, inet::kFlagReload);
        EXPECT_TRUE(proxy.SendRequestWithProxyAuth(*connection, *request, {}, {}, true));
        return request->StatusCode().value_or(0);
    }
    NetworkSettings m_record;
};

TEST_F(ChmodRigTest, ChmodMakesAScriptRunnable) {
    testing::Sandbox box;
    Upload("basic.pl", kScript);
    // The freshly uploaded script fails to run until its mode is changed.
    EXPECT_EQ(Get("/cgi-bin/basic.pl"), 500);
    ProxySession proxy(m_record);
    CFtpChmod chmod(proxy, m_record.m_strFtpServerAddress, m_record.m_strFtpUserName, m_record.m_strFtpPassword, true);
    // Only the last part of the local path names the remote file, as the stat below shows for
    // cgi-bin/basic.pl.
    ASSERT_TRUE(chmod.ChmodRemote("/cgi-bin", "some/local/path/basic.pl", "0755", ""));
    std::string text;
    // True means no error text is pending after a successful chmod.
    EXPECT_TRUE(chmod.GetChmodErrorText(text));
    struct stat st{};
    ASSERT_EQ(::stat((rig().www() + "/cgi-bin/basic.pl").c_str(), &st), 0);
    // The mode is checked on disk through the rig's web root, not through the FTP reply.
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(Get("/cgi-bin/basic.pl"), 200);
}

TEST_F(ChmodRigTest, ThroughAnFtpProxyTheLoginCarriesTheServer) {
    testing::Sandbox box;
    Upload("viaproxy.pl", kScript);
    // The rig's FTP server stands in for the proxy: its account "user@server" exists.
    m_record.m_nFtpProxyMode = kProxyNamed;
    m_record.m_strFtpProxyServerAddress = "127.0.0.1";
    m_record.m_nFtpProxyPort = rig().Port("FTP");
    // The server name becomes the part after "@" in the login name, which the rig has an account
    // for.
    m_record.m_strFtpServerAddress = rig().Get("FTP_PROXY_LOGIN_SERVER");
    ProxySession proxy(m_record);
    CFtpChmod chmod(proxy, m_record.m_strFtpServerAddress, m_record.m_strFtpUserName, m_record.m_strFtpPassword, true);
    EXPECT_TRUE(chmod.ChmodRemote("/cgi-bin", "viaproxy.pl", "0750", ""));
    struct stat st{};
    ASSERT_EQ(::stat((rig().www() + "/cgi-bin/viaproxy.pl").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    SessionPtr session;
    FtpConnectionPtr connection;
    // OpenFtpConnection also honours the FTP proxy settings and logs in the same way.
    EXPECT_TRUE(OpenFtpConnection(true, session, connection, m_record, nullptr, true));
}

TEST_F(ChmodRigTest, RefusedSiteIsJudgedByTheListing) {
    testing::Sandbox box;
    Upload("plain.pl", kScript);
    ::chmod((rig().www() + "/cgi-bin/plain.pl").c_str(), 0644);
    ::mkdir((rig().www() + "/open").c_str(), 0777);
    ::chmod((rig().www() + "/open").c_str(), 0777);
    ProxySession proxy(m_record);
    // An account on which the server refuses SITE, so every result here comes from the listing.
    const std::string user = rig().Get("FTP_NOSITE_USER"), password = rig().Get("FTP_NOSITE_PASSWORD");
    {
        CFtpChmod chmod(proxy, m_record.m_strFtpServerAddress, user, password, true);
        // The file is 0644 and 0755 is required, so the chmod fails.
        EXPECT_FALSE(chmod.ChmodRemote("/cgi-bin", "plain.pl", "0755", ""));
        std::string text;
        // False means error text is pending; the text reports the reply code, the current mode
        // read from the listing and the required mode.
        EXPECT_FALSE(chmod.GetChmodErrorText(text));
        EXPECT_EQ(text,
                  "An error occurred while attempting to change permissions of the file plain.pl.\r\n"
                  "The FTP server returned a reply code of 550.\r\n"
                  "The current permissions of the file are 0644 and the required permissions are 0755.\r\n"
                  "The Net Setup Wizard will not continue.\r\n"
                  "Please configure your network settings through the Advanced | Network Settings dialog.\r\n"
                  "Contact your Korvane reseller or Korvane Support as appropriate for any assistance that you may "
                  "require.\r\n");
        EXPECT_EQ(text.find(password), std::string::npos);
        // A second read finds nothing pending, because the first read took the error.
        EXPECT_TRUE(chmod.GetChmodErrorText(text)) << "reading clears the error";
    }
    {
        CFtpChmod chmod(proxy, m_record.m_strFtpServerAddress, user, password, false);
        // The folder already has mode 0777, so the refused SITE still leaves nothing to report.
        EXPECT_FALSE(chmod.ChmodRemote("/", "open", "0777", ""));
        EXPECT_TRUE(chmod.diagnosticsAvailable());
        EXPECT_TRUE(chmod.targetIsDirectory());
        // The listing shows a directory whose mode already grants what was asked.
        EXPECT_TRUE(chmod.modeAlreadyGranted());
        std::string text;
        EXPECT_TRUE(chmod.GetChmodErrorText(text)) << "already granted";
    }
    {
        CFtpChmod chmod(proxy, m_record.m_strFtpServerAddress, user, password, true);
        // "pla" only starts the listed name "plain.pl", so the listing holds no entry for it.
        EXPECT_FALSE(chmod.ChmodRemote("/cgi-bin", "pla", "0755", ""));
        EXPECT_EQ(chmod.socketError(), 2) << "a name that only starts a listed name is not the target";
        std::string text;
        // No error text is pending for this outcome.
        EXPECT_TRUE(chmod.GetChmodErrorText(text));
    }
    {
        // A failed login must produce error text that does not contain the password tried.
        CFtpChmod chmod(proxy, m_record.m_strFtpServerAddress, user, "wrong", true);
        EXPECT_FALSE(chmod.ChmodRemote("/cgi-bin", "plain.pl", "0755", ""));
        std::string text;
        EXPECT_FALSE(chmod.GetChmodErrorText(text));
        EXPECT_EQ(text.find("wrong"), std::string::npos);
    }
}

// ---- Scripted server --------------------------------------------------------------------

using Pieces = testrig::FakeFtpServer::Pieces;

// A well-behaved server's reply pieces for each command prefix; any other command gets 502.
Pieces Normal(const std::string& line) {
    if (line.rfind("USER", 0) == 0) return {"331 Password required\r\n"};
    // The multi-line reply breaks inside a continuation line, so the client must join pieces
    // before it looks for the final "230 " line.
    if (line.rfind("PASS", 0) == 0) return {"230-Welcome\r\n230-to the", " server\r\n", "230 Logged in\r\n"};
    if (line.rfind("CWD", 0) == 0) return {"250 OK\r\n"};
    // The final reply line is split after its code.
    if (line.rfind("SITE", 0) == 0) return {"200 ", "SITE CHMOD done\r\n"};
    if (line.rfind("QUIT", 0) == 0) return {"221 Bye\r\n"};
    if (line.rfind("SYST", 0) == 0) return {"215 UNIX Type: L8\r\n"};
    // 502 also answers AUTH TLS, so the client falls back to plain FTP.
    return {"502 No\r\n"};
}

class ChmodScriptedTest : public ::testing::Test {
protected:
    NetworkSettings m_record;
    bool Run(testrig::FakeFtpServer& server, const std::string& dir, const std::string& mode = "0755",
             std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
        ProxySession proxy(m_record);
        // The settings record is the fixture's default, so the FTP TLS mode asks for TLS first.
        m_chmod = std::make_unique<CFtpChmod>(proxy, "127.0.0.1:" + std::to_string(server.port()), "user", "secret", true);
        // Shortens or lengthens how long each reply is awaited; silence tests depend on it.
        m_chmod->SetReplyTimeout(timeout);
        return m_chmod->ChmodRemote(dir, "x.pl", mode, "");
    }
    std::unique_ptr<CFtpChmod> m_chmod;
};

TEST_F(ChmodScriptedTest, MultiLineAndSplitRepliesAreOneReply) {
    testing::Sandbox box;
    // The greeting is multi-line and its last line arrives in two pieces.
    testrig::FakeFtpServer server({"220-Hello\r\n", "220 rea", "dy\r\n"}, Normal);
    EXPECT_TRUE(Run(server, "/cgi-bin"));
    // TLS is asked for first (the record's default); this server refuses it, so plain FTP.
    const std::vector<std::string> expected{"AUTH TLS\r\n", "USER user\r\n", "PASS secret\r\n", "CWD /cgi-bin\r\n",
                                            "SITE chmod 0755 x.pl\r\n", "QUIT\r\n"};
    // The exact command order: TLS request, login, directory change, the chmod and QUIT.
    EXPECT_EQ(server.lines(), expected);
}

TEST_F(ChmodScriptedTest, FourHundredToSiteCountsAsSuccess) {
    testing::Sandbox box;
    testrig::FakeFtpServer server({"220 ready\r\n"}, [](const std::string& line) -> Pieces {
        // Only SITE gets a 4xx reply; every other command gets the normal one.
        if (line.rfind("SITE", 0) == 0) return {"450 Busy\r\n"};
        return Normal(line);
    });
    EXPECT_TRUE(Run(server, "/cgi-bin"));
}

TEST_F(ChmodScriptedTest, SilenceGivesTheWarningThenTheFirstMessage) {
    testing::Sandbox box;
    testrig::FakeFtpServer server({"220 ready\r\n"}, [](const std::string& line) -> Pieces {
        // SITE gets no reply, so the 300 ms timeout below must expire.
        if (line.rfind("SITE", 0) == 0) return {"<silent>"};
        return Normal(line);
    });
    // Short timeout to keep the test fast; the log must hold the timeout warning.
    EXPECT_FALSE(Run(server, "/cgi-bin", "0755", std::chrono::milliseconds(300)));
    EXPECT_NE(box.LogText().find("Warning: A timeout occurred while attempting to change file permissions"),
              std::string::npos)
        << box.LogText();
    std::string text;
    EXPECT_FALSE(m_chmod->GetChmodErrorText(text));
    // The stored text must begin with the file name and the no-diagnostics line.
    EXPECT_EQ(text.rfind("An error occurred while attempting to change permissions of the file x.pl.\r\n"
                         "No further diagnostics data is available.\r\n",
                         0),
              0u)
        << text;
}

TEST_F(ChmodScriptedTest, LineBreaksAndOddModesAreNeverSent) {
    testing::Sandbox box;
    testrig::FakeFtpServer server({"220 ready\r\n"}, Normal);
    // The directory carries a line break, so nothing after it may reach the server.
    EXPECT_FALSE(Run(server, "/cgi-bin\r\nDELE index.html"));
    // A mode with a space and extra word is refused before sending.
    EXPECT_FALSE(Run(server, "/cgi-bin", "0755 other"));
    // Gives the server thread time to record whatever arrived before the lines are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const std::string& line : server.lines()) {
        EXPECT_EQ(line.find("DELE"), std::string::npos);
        EXPECT_EQ(line.find("other"), std::string::npos);
    }
    std::string text;
    EXPECT_FALSE(m_chmod->GetChmodErrorText(text));
    // The pending text is a connection failure message.
    EXPECT_NE(text.find("There was a failure in connecting to the FTP server"), std::string::npos);
}

TEST_F(ChmodScriptedTest, ResetConnectionIsErrorFive) {
    testing::Sandbox box;
    testrig::FakeFtpServer server({"220 ready\r\n"}, [](const std::string& line) -> Pieces {
        // The connection is reset on CWD; either kSocketFailed or kClosed is accepted.
        if (line.rfind("CWD", 0) == 0) return {"<reset>"};
        return Normal(line);
    });
    EXPECT_FALSE(Run(server, "/cgi-bin"));
    EXPECT_TRUE(m_chmod->lastErrorPeek() == CFtpChmod::kSocketFailed || m_chmod->lastErrorPeek() == CFtpChmod::kClosed)
        << m_chmod->lastErrorPeek();
}

TEST_F(ChmodScriptedTest, OversizedRepliesFailTheConnection) {
    std::string banner;
    while (banner.size() < 1200 * 1024) banner += "220-" + std::string(70, 'x') + "\r\n";
    const struct {
        const char* name;
        std::string greeting;
    } cases[] = {
        {"a line without end beyond 64 KiB", "220-" + std::string(100 * 1024, 'a')},
        {"continuation lines beyond 1 MiB", banner},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::Sandbox box;
        testrig::FakeFtpServer server({c.greeting}, Normal);
        // Long timeout, so a failure here must come from the size limit, not from waiting.
        EXPECT_FALSE(Run(server, "/cgi-bin", "0755", std::chrono::milliseconds(10000)));
        EXPECT_EQ(m_chmod->lastErrorPeek(), CFtpChmod::kSocketFailed);
        EXPECT_EQ(box.LogText().find("Warning: A timeout occurred"), std::string::npos) << box.LogText();
        // The client gives up during the greeting and never sends a command.
        EXPECT_TRUE(server.lines().empty()) << "nothing is sent after such a greeting";
    }
}

TEST_F(ChmodScriptedTest, GreetingOfTheOldMicrosoftServer) {
    testing::Sandbox box;
    // The greeting of the old server that CheckGreeting must flag.
    testrig::FakeFtpServer server({"220 host Microsoft FTP Service (Version 4.0).\r\n"}, Normal);
    ProxySession proxy(m_record);
    CFtpChmod chmod(proxy, "127.0.0.1:" + std::to_string(server.port()), "user", "secret", true);
    bool old = false;
    // Reads only the greeting; old reports whether it matched the old server.
    EXPECT_TRUE(chmod.CheckGreeting(old));
    EXPECT_TRUE(old);
}

}  // namespace
}  // namespace kor::netwizard

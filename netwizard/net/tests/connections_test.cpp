// The connection operations against the rig: logins with their messages, directory
// changes, writes.
#include <gtest/gtest.h>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/ftpconnectioncache.h"
#include "netwizard/net/tests/testsupport.h"
#include "tests/rig/rigfixture.h"

namespace kor::netwizard {
namespace {

// Exercises OpenFtpConnection and the FTP helpers against the rig's FTP server: failed logins and
// the log messages they leave, reuse of parked connections through the connection cache, directory
// changes inside the cgi-bin, uploads and cancellation through a progress port. Each test builds
// its settings from the fixture record, which SetUp points at the rig's port and account. Every
// test opens a Sandbox, so log text can be inspected. Each test closes what it opens, and the
// cache test clears parked connections before and after itself, so the login counter starts from a
// known state.
struct FtpServers { static constexpr const char* kServers = "ftp"; };
class ConnectionsTest : public testrig::RigTest<FtpServers> {
protected:
    void SetUp() override {
        testrig::RigTest<FtpServers>::SetUp();
        // The address carries the rig's port as "host:port"; the login directory is the root and
        // the cgi-bin path is relative to it.
        m_record.m_strFtpServerAddress = "127.0.0.1:" + std::to_string(rig().Port("FTP"));
        m_record.m_strFtpUserName = rig().Get("FTP_USER");
        m_record.m_strFtpPassword = rig().Get("FTP_PASSWORD");
        m_record.m_strFtpLoginDirectory = "/";
        m_record.m_strFtpPathToCgiBin = "cgi-bin/";
    }
    NetworkSettings m_record;
};

TEST_F(ConnectionsTest, LoginMessagesByErrorCode) {
    struct Case { const char* name; std::string server, password; const char* start; };
    const Case cases[] = {
        {"bad password", m_record.m_strFtpServerAddress, "not-the-password",
         "The wizard is unable to log in to the FTP server "},
        {"unknown host", "no-such-host.invalid", m_record.m_strFtpPassword,
         "The wizard is unable to establish an FTP connection with no-such-host.invalid.  Check the FTP address."},
        {"closed port", "127.0.0.1:1", m_record.m_strFtpPassword,
         "The wizard is unable to establish an FTP connection with 127.0.0.1:1.  Check the FTP address."},
    };
    for (const Case& c : cases) {
        testing::Sandbox box;
        // Each case works on a copy, so a changed server or password never leaks into the next
        // case.
        NetworkSettings record = m_record;
        record.m_strFtpServerAddress = c.server;
        record.m_strFtpPassword = c.password;
        SessionPtr session;
        FtpConnectionPtr connection;
        // A failed open must leave both the session and the connection empty, not half-built.
        EXPECT_FALSE(OpenFtpConnection(false, session, connection, record, nullptr, false)) << c.name;
        EXPECT_FALSE(session) << c.name;
        EXPECT_FALSE(connection) << c.name;
        std::string log = box.LogText();
        EXPECT_NE(log.find(c.start), std::string::npos) << c.name << ": " << log;
        // The log is searched for the attempted password, so no message may echo it.
        EXPECT_EQ(log.find(c.password), std::string::npos) << c.name << ": the password leaked";
    }
}

TEST_F(ConnectionsTest, AClosedConnectionServesTheNextLoginOfItsAccountUnlessItFailedLast) {
    testing::Sandbox box;
    // Clears connections left parked by other tests, so the login count below reflects only this
    // test.
    CloseParkedFtpConnections();
    SessionPtr session;
    FtpConnectionPtr connection;
    ASSERT_TRUE(OpenFtpConnection(true, session, connection, m_record, nullptr, true));
    // Login count after one real login; reuse from the cache must not raise it.
    const int logins = FtpCacheLogins();
    CloseConnection(session, connection);
    // Taken back where a new login would stand, in the cgi-bin when asked to.
    ASSERT_TRUE(OpenFtpConnection(true, session, connection, m_record, nullptr, false));
    std::string dir;
    ASSERT_TRUE(GetFtpDirectory(*connection, dir));
    EXPECT_EQ(dir, "/");
    // Same count: the closed connection was parked and handed back without a new login.
    EXPECT_EQ(FtpCacheLogins(), logins);
    // Another account (a password is part of it) logs in for itself.
    NetworkSettings other = m_record;
    other.m_strFtpUserName = rig().Get("SITE_USER");
    other.m_strFtpPassword = rig().Get("SITE_PASSWORD");
    SessionPtr otherSession;
    FtpConnectionPtr otherConnection;
    ASSERT_TRUE(OpenFtpConnection(true, otherSession, otherConnection, other, nullptr, false));
    // One more login: a different user and password do not match the parked connection.
    EXPECT_EQ(FtpCacheLogins(), logins + 1);
    CloseConnection(otherSession, otherConnection);
    // A connection whose last reply was an error is not trusted again.
    EXPECT_FALSE(SetFtpDirectory(*connection, "/no-such-folder"));
    CloseConnection(session, connection);
    ASSERT_TRUE(OpenFtpConnection(true, session, connection, m_record, nullptr, false));
    // Two logins beyond the first: the account's last connection failed last, so a fresh login was
    // made.
    EXPECT_EQ(FtpCacheLogins(), logins + 2);
    CloseConnection(session, connection);
    CloseParkedFtpConnections();
}

TEST_F(ConnectionsTest, EntersTheCgiBinAndMovesAround) {
    testing::Sandbox box;
    SessionPtr session;
    FtpConnectionPtr connection;
    // Active mode, so the data connection for the upload below runs the other way from the
    // fixture's default.
    m_record.m_bPassiveFtp = false;
    // The last argument true makes the open enter the cgi-bin, as the directory check below shows.
    ASSERT_TRUE(OpenFtpConnection(false, session, connection, m_record, nullptr, true)) << box.LogText();
    std::string dir;
    ASSERT_TRUE(GetFtpDirectory(*connection, dir));
    EXPECT_EQ(dir, "/cgi-bin/");
    EXPECT_TRUE(CanEnterFtpDirectory(*connection, "/kcatalog/"));
    // CanEnterFtpDirectory only probes; the current directory stays the cgi-bin afterwards.
    EXPECT_FALSE(CanEnterFtpDirectory(*connection, "/nowhere"));
    ASSERT_TRUE(GetFtpDirectory(*connection, dir));
    EXPECT_EQ(dir, "/cgi-bin/");
    EXPECT_TRUE(SetFtpDirectory(*connection, "/"));
    // A path with a line break is refused, so no second command can reach the server.
    EXPECT_FALSE(SetFtpDirectory(*connection, "a\r\nDELE index.html"));

    const std::string text = "line one\nline two\n";
    // A relative name lands in the current directory, the cgi-bin.
    EXPECT_TRUE(WriteFtpFile(*connection, false, "refused: %s", "w.txt", text.data(), text.size(),
                             inet::TransferType::Ascii));
    EXPECT_FALSE(WriteFtpFile(*connection, false, "refused: %s", "/nowhere/w.txt", text.data(), text.size(),
                              inet::TransferType::Ascii));
    // The failure format receives the server's reply code, here 550 for the missing folder.
    EXPECT_NE(box.LogText().find("refused: 550"), std::string::npos) << box.LogText();
    CloseConnection(session, connection);
    EXPECT_FALSE(connection);
}

TEST_F(ConnectionsTest, WrongCgiBinGivesItsMessage) {
    testing::Sandbox box;
    // A cgi-bin path that does not exist under the login directory, so the open fails after login.
    m_record.m_strFtpPathToCgiBin = "no-cgi-here";
    SessionPtr session;
    FtpConnectionPtr connection;
    EXPECT_FALSE(OpenFtpConnection(false, session, connection, m_record, nullptr, true));
    EXPECT_FALSE(connection);
    EXPECT_NE(box.LogText().find("The wizard is unable to change directories to the specified CGI-BIN directory "
                                 "(no-cgi-here)."),
              std::string::npos)
        << box.LogText();
}

TEST_F(ConnectionsTest, CancelClosesEverything) {
    testing::Sandbox box;
    // The variable is set only around the open and is removed before the checks, so later tests
    // get no cancel.
    setenv("KOR_UI_PROGRESS_CANCEL", "2", 1);
    auto progress = ui::Current().OpenProgress("test", true);
    SessionPtr session;
    FtpConnectionPtr connection;
    // The cancel must close what was already opened and leave both pointers empty.
    EXPECT_FALSE(OpenFtpConnection(false, session, connection, m_record, progress.get(), true));
    unsetenv("KOR_UI_PROGRESS_CANCEL");
    EXPECT_FALSE(session);
    EXPECT_FALSE(connection);
}

}  // namespace
}  // namespace kor::netwizard

// The wizard's FTP connections and raw chmod channel over TLS against the rig: SITE
// CHMOD and uploads under each mode, a server without TLS when it is required, and a
// refused certificate whose fingerprint, once trusted in the registry, lets the next
// attempt through. No password crosses the relay in the clear.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/ftpchmod.h"
#include "netwizard/net/ftptls.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/net/tests/testsupport.h"
#include "platform/inet/tls.h"
#include "platform/registry.h"
#include "tests/rig/ftptlsfixture.h"

namespace kor::netwizard {
namespace {

// Runs the wizard's FTP connections and CFtpChmod against the rig's TLS-enabled servers, chosen by
// port name. Record builds a settings record for one server and TLS mode. TrustRigCa writes the
// rig's CA file into the wizard's registry setting. SetUp removes KOR_CA_FILE, so trust comes only
// from that setting unless a test sets the variable itself. Chmod wraps one CFtpChmod run and
// reports whether it went over TLS. ModeOnDisk reads the result through the rig's web root. Tests
// that log in successfully end with ExpectNoPasswordOnTheWire, which checks the relay's traffic.
class WizardTlsTest : public testrig::FtpTlsRigTest {
protected:
    void SetUp() override {
        testrig::FtpTlsRigTest::SetUp();
        ::unsetenv("KOR_CA_FILE");
    }
    // The rig's web account on the server behind portName.
    NetworkSettings Record(const std::string& portName, int tlsMode) {
        NetworkSettings r;
        r.m_strFtpServerAddress = "127.0.0.1:" + std::to_string(rig().Port(portName));
        r.m_strFtpUserName = rig().Get("FTP_USER");
        r.m_strFtpPassword = rig().Get("FTP_PASSWORD");
        r.m_strFtpLoginDirectory = "/";
        r.m_strFtpPathToCgiBin = "cgi-bin/";
        r.m_bPassiveFtp = true;
        // The record's FTP TLS mode, which OpenFtpConnection and CFtpChmod both follow.
        r.m_nFtpTlsMode = tlsMode;
        return r;
    }
    // The CA through the wizard's own setting (not the environment).
    void TrustRigCa() {
        // Stores the CA path under the wizard's LocalMachine key, the setting the TLS code reads.
        ASSERT_TRUE(reg::Hive().SetString(reg::Root::LocalMachine, "SOFTWARE\\Korvane\\Storlane\\NetSetupWizard",
                                          kTlsCaFileValue, rig().Get("FTPS_CA")));
    }
    bool Chmod(NetworkSettings& r, const std::string& name, const std::string& mode, std::string& text, bool& tls) {
        ProxySession proxy(r);
        CFtpChmod chmod(proxy, r.m_strFtpServerAddress, r.m_strFtpUserName, r.m_strFtpPassword, r.m_bPassiveFtp);
        const bool done = chmod.ChmodRemote("/cgi-bin", name, mode, "");
        tls = chmod.loggedInOverTls();
        // GetChmodErrorText runs first, so text is filled even when the chmod itself failed; the
        // result is true only with no error pending and a completed chmod.
        return chmod.GetChmodErrorText(text) && done;
    }
    mode_t ModeOnDisk(const std::string& name) {
        struct stat st{};
        // Returns 0 when the file is missing, which no expected mode equals.
        return ::stat((rig().www() + "/cgi-bin/" + name).c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
};

TEST_F(WizardTlsTest, UploadAndChmodGoOverTlsInEitherMode) {
    testing::Sandbox box;
    TrustRigCa();
    const struct {
        const char* port;
        int mode;
        bool passive, overTls;
    } cases[] = {
        {"FTPS", kFtpTlsWhenOffered, true, true},        {"FTPS_REQUIRED", kFtpTlsRequired, true, true},
        {"FTPS_REQUIRED", kFtpTlsRequired, false, true}, {"FTPS", kFtpTlsRequired, false, true},
        {"FTP", kFtpTlsWhenOffered, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new file name per case, so each mode check reads its own file.
        const std::string name = "tls" + std::to_string(++n) + ".pl";
        SCOPED_TRACE(name + " on " + c.port);
        NetworkSettings r = Record(c.port, c.mode);
        r.m_bPassiveFtp = c.passive;
        SessionPtr session;
        FtpConnectionPtr connection;
        ASSERT_TRUE(OpenFtpConnection(true, session, connection, r, nullptr, true));
        EXPECT_EQ(connection->secure(), c.overTls);
        const std::string text = "#!/usr/bin/perl\nprint \"ok\\n\";\n";
        ASSERT_TRUE(WriteFtpFile(*connection, true, "%s", name, text.data(), text.size(), inet::TransferType::Ascii));
        CloseConnection(session, connection);
        std::string message;
        bool tls = false;
        EXPECT_TRUE(Chmod(r, name, "0751", message, tls)) << message;
        EXPECT_EQ(tls, c.overTls);
        EXPECT_EQ(ModeOnDisk(name), 0751u);
    }
    // Checked once, after every case has gone over the relay.
    ExpectNoPasswordOnTheWire();
}

TEST_F(WizardTlsTest, ARequiredTlsThatTheServerLacksStopsBeforeThePassword) {
    testing::Sandbox box;
    NetworkSettings r = Record("FTP", kFtpTlsRequired);
    std::string message;
    bool tls = true;
    EXPECT_FALSE(Chmod(r, "none.pl", "0755", message, tls));
    // Required TLS stops the login before PASS, and the message says so.
    EXPECT_NE(message.find("does not offer FTP over TLS (AUTH TLS)"), std::string::npos) << message;
    EXPECT_NE(message.find("the password was not sent"), std::string::npos) << message;
    SessionPtr session;
    FtpConnectionPtr connection;
    // The connection path refuses the same server with its own secure-connection message.
    EXPECT_FALSE(OpenFtpConnection(false, session, connection, r, nullptr, false));
    EXPECT_NE(box.LogText().find("The wizard is unable to establish a secure FTP connection with " +
                                 r.m_strFtpServerAddress),
              std::string::npos)
        << box.LogText();
}

TEST_F(WizardTlsTest, ATrustedFingerprintLetsTheNextAttemptThrough) {
    testing::Sandbox box;
    TrustRigCa();
    // A server whose certificate has expired, trusted through no CA.
    NetworkSettings r = Record("FTPS_EXPIRED", kFtpTlsWhenOffered);
    SessionPtr session;
    FtpConnectionPtr connection;
    NetworkSettings good = Record("FTPS", kFtpTlsRequired);
    // Uploads through a server that is trusted, so the file exists on the shared web root for the
    // chmod below.
    ASSERT_TRUE(OpenFtpConnection(true, session, connection, good, nullptr, false));
    const std::string text = "x";
    ASSERT_TRUE(WriteFtpFile(*connection, true, "%s", "cgi-bin/expired.pl", text.data(), 1, inet::TransferType::Binary));
    CloseConnection(session, connection);

    std::string message;
    bool tls = false;
    EXPECT_FALSE(Chmod(r, "expired.pl", "0700", message, tls));
    EXPECT_NE(message.find("The certificate of the server " + r.m_strFtpServerAddress + " is not trusted: it has expired"),
              std::string::npos)
        << message;
    const size_t at = message.find("SHA-256 fingerprint is ");
    ASSERT_NE(at, std::string::npos) << message;
    // Takes the 95 characters after the 23-character label "SHA-256 fingerprint is ".
    const std::string fingerprint = message.substr(at + 23, 95);
    // The connection path refuses the same certificate until it is trusted.
    EXPECT_FALSE(OpenFtpConnection(true, session, connection, r, nullptr, false));

    // Trusted for another server, it changes nothing here; for this one, both channels pass.
    ASSERT_TRUE(TrustFtpCertificate("127.0.0.1:1", fingerprint));
    EXPECT_FALSE(Chmod(r, "expired.pl", "0700", message, tls));
    // Text that is not a fingerprint is rejected and nothing is stored.
    EXPECT_FALSE(TrustFtpCertificate(r.m_strFtpServerAddress, "not a fingerprint"));
    ASSERT_TRUE(TrustFtpCertificate(r.m_strFtpServerAddress, fingerprint));
    // Reads the stored fingerprint back for that address.
    EXPECT_EQ(TrustedFtpCertificate(r.m_strFtpServerAddress), fingerprint);
    EXPECT_TRUE(Chmod(r, "expired.pl", "0700", message, tls)) << message;
    // Trust lets the login continue over TLS instead of falling back to plain FTP.
    EXPECT_TRUE(tls);
    EXPECT_EQ(ModeOnDisk("expired.pl"), 0700u);
    EXPECT_TRUE(OpenFtpConnection(true, session, connection, r, nullptr, true));
    ExpectNoPasswordOnTheWire();
}

TEST_F(WizardTlsTest, WithoutTheCaFileTheRigsCertificateIsRefused) {
    testing::Sandbox box;
    NetworkSettings r = Record("FTPS_REQUIRED", kFtpTlsRequired);
    SessionPtr session;
    FtpConnectionPtr connection;
    EXPECT_FALSE(OpenFtpConnection(false, session, connection, r, nullptr, false));
    // Without a CA the rig's certificate fails on its issuer.
    EXPECT_NE(box.LogText().find("its issuer is not a trusted authority"), std::string::npos) << box.LogText();
    ::setenv("KOR_CA_FILE", rig().Get("FTPS_CA").c_str(), 1);  // the environment serves as well
    // KOR_CA_FILE names the same CA and is enough by itself; it is removed again after the open.
    EXPECT_TRUE(OpenFtpConnection(true, session, connection, r, nullptr, false));
    ::unsetenv("KOR_CA_FILE");
}

}  // namespace
}  // namespace kor::netwizard

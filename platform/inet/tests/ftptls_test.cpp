// Explicit FTP over TLS against the rig's TLS servers (optional, required, bad
// certificates) and its plain server: which logins go over TLS, transfers in both
// modes, certificate refusals and the one trusted fingerprint. The rig's relay records
// the control connections: no password may appear there in the clear.
#include <gtest/gtest.h>

#include "platform/inet/inet.h"
#include "platform/inet/tls.h"
#include "tests/rig/ftptlsfixture.h"

namespace kor::inet {
namespace {

class FtpTlsTest : public testrig::FtpTlsRigTest {
protected:
    // The fingerprint callback ignores the host:port it is given and returns trusted for every
    // server.
    FtpTlsOptions Options(FtpTlsMode mode, std::string trusted = {}) {
        FtpTlsOptions o;
        o.mode = mode;
        o.caFile = rig().Get("FTPS_CA");
        o.trustedFingerprint = [trusted](const std::string&) { return trusted; };
        return o;
    }
    Result<std::unique_ptr<FtpConnection>> Login(const std::string& portName, const FtpTlsOptions& tls,
                                                 bool passive = true) {
        auto s = Session::Open("Storlane", AccessType::Direct);
        // Each login uses a fresh session with these TLS options.
        s->SetFtpTls(tls);
        return s->ConnectFtp("127.0.0.1", rig().Port(portName), rig().Get("FTP_USER"), rig().Get("FTP_PASSWORD"),
                             passive);
    }
    // What every TLS login must leave on the wire: not even the PASS command.
    static void ExpectNoPasswordOnTheWire() {
        FtpTlsRigTest::ExpectNoPasswordOnTheWire();
        // The base check looks for the password itself. This also requires the PASS command to be
        // absent from the recorded control traffic, so it too went over TLS.
        EXPECT_EQ(ReadFile(rig().Get("FTPS_WIRE")).find("PASS "), std::string::npos);
    }
};

TEST_F(FtpTlsTest, TheModeDecidesWhetherTheLoginGoesOverTls) {
    const struct {
        const char* name;
        const char* port;
        FtpTlsMode mode;
        bool loginWorks, secure;
        // error is the expected code when loginWorks is false, and 0 otherwise.
        int error;
    } cases[] = {
        {"offered, wanted", "FTPS", FtpTlsMode::WhenOffered, true, true, 0},
        {"offered, required", "FTPS", FtpTlsMode::Required, true, true, 0},
        {"required by the server, wanted", "FTPS_REQUIRED", FtpTlsMode::WhenOffered, true, true, 0},
        {"required by the server, plain", "FTPS_REQUIRED", FtpTlsMode::Plain, false, false, kErrorLoginFailure},
        {"not offered, wanted", "FTP", FtpTlsMode::WhenOffered, true, false, 0},
        {"not offered, required", "FTP", FtpTlsMode::Required, false, false, kErrorSecureChannel},
        {"offered, plain", "FTPS_DIRECT", FtpTlsMode::Plain, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto connection = Login(c.port, Options(c.mode));
        // A row whose login outcome differs stops the test, since the later checks depend on it.
        ASSERT_EQ(connection.ok(), c.loginWorks) << (connection ? "" : connection.error().message);
        if (!connection) {
            EXPECT_EQ(connection.error().code, c.error) << connection.error().message;
            // Only the refusal for a missing TLS offer is checked for its wording and for naming
            // the server's address and port.
            if (c.error == kErrorSecureChannel) {
                EXPECT_NE(connection.error().message.find("does not offer FTP over TLS"), std::string::npos);
                EXPECT_NE(connection.error().message.find("127.0.0.1:" + std::to_string(rig().Port(c.port))),
                          std::string::npos);
            }
            continue;
        }
        EXPECT_EQ((*connection)->secure(), c.secure);
        // The data channel is protected exactly when the control channel is.
        EXPECT_EQ((*connection)->dataProtected(), c.secure);
    }
    const std::string log = ReadFile(rig().Get("FTPS_LOG"));
    // At least one row must have logged in over TLS according to the server's log.
    EXPECT_NE(log.find("over TLS"), std::string::npos) << log;
    ExpectNoPasswordOnTheWire();
}

class FtpTlsTransferTest : public FtpTlsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpTlsTransferTest, DataConnectionsAreTlsAndResumeTheSession) {
    const bool passive = GetParam();
    auto c = Login("FTPS_REQUIRED", Options(FtpTlsMode::Required), passive);
    ASSERT_TRUE(c) << c.error().message;
    const std::string name = passive ? "tls-passive.bin" : "tls-active.bin";
    std::string data(200000, '\0');
    // i * 7 + 3, taken modulo 256, runs through every byte value. A dropped, doubled or shifted
    // block changes the data.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + 3);
    ASSERT_TRUE((*c)->PutFile(name, data, TransferType::Binary));
    const std::string stored = ReadFile(rig().www() + "/" + name);
    // Compared with == so a failure prints only the two sizes, not 200000 bytes.
    EXPECT_TRUE(stored == data) << "stored " << stored.size() << " of " << data.size() << " bytes";
    auto back = (*c)->GetFile(name, TransferType::Binary);
    ASSERT_TRUE(back) << back.error().message << "\n" << ReadFile(rig().Get("FTPS_LOG"));
    EXPECT_TRUE(*back == data) << "read back " << back->size() << " of " << data.size() << " bytes";
    auto list = (*c)->List();
    ASSERT_TRUE(list) << list.error().message;
    bool listed = false;
    for (const auto& e : *list) listed |= e.name == name;
    EXPECT_TRUE(listed);
    ASSERT_TRUE((*c)->Command("SITE CHMOD 0640 " + name));
    ASSERT_TRUE((*c)->Remove(name));
    // The server refuses data connections that do not resume; three went through.
    EXPECT_EQ((*c)->resumedDataConnections(), 3);
    const std::string log = ReadFile(rig().Get("FTPS_LOG"));
    // The server log marks a data connection made in the clear with " plain".
    EXPECT_EQ(log.find(" plain\n"), std::string::npos) << "a data connection in the clear:\n" << log;
    ExpectNoPasswordOnTheWire();
}

INSTANTIATE_TEST_SUITE_P(Modes, FtpTlsTransferTest, ::testing::Values(true, false),
                         [](const auto& p) { return p.param ? "Passive" : "Active"; });

TEST_F(FtpTlsTest, BadCertificatesStopWithTheirReasonUntilTheirFingerprintIsTrusted) {
    const struct {
        const char* port;
        bool withCa;
        int code;
        const char* reason;
    } cases[] = {
        {"FTPS_EXPIRED", true, kErrorCertDateInvalid, "it has expired"},
        {"FTPS_WRONGNAME", true, kErrorCertNameInvalid, "it was issued for another name"},
        {"FTPS_SELFSIGNED", true, kErrorInvalidCa, "it is self-signed"},
        {"FTPS_REQUIRED", false, kErrorInvalidCa, "its issuer is not a trusted authority"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        const std::string portName = c.port;
        FtpTlsOptions tls = Options(FtpTlsMode::WhenOffered);
        // Clearing caFile for the otherwise valid server turns its certificate into one from an
        // untrusted issuer.
        if (!c.withCa) tls.caFile.clear();
        auto refused = Login(portName, tls);
        ASSERT_FALSE(refused);
        const std::string server = "127.0.0.1:" + std::to_string(rig().Port(portName));
        EXPECT_EQ(refused.error().code, c.code);
        EXPECT_NE(refused.error().message.find(c.reason), std::string::npos) << refused.error().message;
        auto refusal = CertificateRefusalOf(refused.error());
        ASSERT_TRUE(refusal) << refused.error().message;
        EXPECT_EQ(refusal->server, server);
        // 32 bytes as two hex digits each plus 31 colons gives 64 + 31 = 95 characters.
        ASSERT_EQ(refusal->fingerprint.size(), 95u) << refusal->fingerprint;  // 32 bytes as "AB:" ...

        // Another fingerprint changes nothing; this one lets the login through, also
        // for the data connections, which see the same certificate.
        std::string other = refusal->fingerprint;
        // Changing the first character gives a fingerprint that is well-formed but different.
        other[0] = other[0] == 'A' ? 'B' : 'A';
        tls.trustedFingerprint = [other](const std::string&) { return other; };
        EXPECT_FALSE(Login(portName, tls));
        // The lowercase form shows a trusted fingerprint matches whatever its letter case.
        const std::string lower = [&] {
            std::string s = refusal->fingerprint;
            for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            return s;
        }();
        // Trust is given only for this exact host:port; the callback returns an empty string for
        // any other.
        tls.trustedFingerprint = [lower, server](const std::string& hostPort) {
            return hostPort == server ? lower : std::string();
        };
        auto trusted = Login(portName, tls);
        ASSERT_TRUE(trusted) << trusted.error().message;
        EXPECT_TRUE((*trusted)->secure());
        auto list = (*trusted)->List();
        // The listing opens a data connection, which must pass the same fingerprint check.
        EXPECT_TRUE(list) << list.error().message;
    }
    ExpectNoPasswordOnTheWire();
}

TEST(Fingerprints, AreNormalizedOrRefused) {
    const std::string hex(64, 'a');
    std::string colons;
    // Builds 32 "AA" pairs joined by colons, 95 characters, the expected normalized form.
    for (int i = 0; i < 32; ++i) colons += std::string(i ? ":" : "") + "AA";
    EXPECT_EQ(NormalizeFingerprint(hex), colons);
    EXPECT_EQ(NormalizeFingerprint(colons), colons);
    // 62 hex digits is one byte short and is refused.
    EXPECT_EQ(NormalizeFingerprint(hex.substr(2)), "");
    // The right length with one non-hex character is also refused.
    EXPECT_EQ(NormalizeFingerprint(hex.substr(1) + "g"), "");
    EXPECT_EQ(NormalizeFingerprint(""), "");
}

}  // namespace
}  // namespace kor::inet

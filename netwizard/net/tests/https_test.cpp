// HTTPS requests as the wizard's pages send them: through OpenHttpConnection and the
// record's ProxySession, directly and through the rig's proxy (a CONNECT tunnel).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/net/tests/testsupport.h"
#include "tests/rig/rigfixture.h"

namespace kor::netwizard {
namespace {

// Runs the HTTPS web server and the rig's proxy; the proxy test sends its request through a
// CONNECT tunnel.
struct HttpsServers { static constexpr const char* kServers = "https,proxy"; };
class HttpsRequestTest : public testrig::RigTest<HttpsServers> {
protected:
    // Runs once for the suite. It writes a CGI script that reads CONTENT_LENGTH bytes of the
    // request body and echoes the method, the HTTPS variable and that body. It does nothing if the
    // rig did not start. The chmod to 0755 lets the web server run the script.
    static void SetUpTestSuite() {
        testrig::RigTest<HttpsServers>::SetUpTestSuite();
        if (!rigStarted()) return;
        const std::string script = rig().www() + "/cgi-bin/echo.pl";
        std::ofstream(script) << "#!/usr/bin/perl\n"
                                 "my $body = ''; read(STDIN, $body, $ENV{CONTENT_LENGTH} || 0);\n"
                                 "print \"Content-Type: text/plain\\r\\n\\r\\n\";\n"
                                 "print \"$ENV{REQUEST_METHOD} https=$ENV{HTTPS} body=$body\\n\";\n";
        ::chmod(script.c_str(), 0755);
    }
    void SetUp() override {
        testrig::RigTest<HttpsServers>::SetUp();
        // Trusts the rig's certificate for each test. TearDown clears the variable, and the
        // untrusted test clears it itself before sending.
        setenv("KOR_CA_FILE", rig().Get("HTTPS_CERT").c_str(), 1);
    }
    void TearDown() override { unsetenv("KOR_CA_FILE"); }

    struct Answer {
        bool sent = false;
        int status = 0;
        int sends = 0;
        Error error;
        std::string headers, body;
    };
    // Opens the connection and then the request with the Reload and Secure flags, and sends it
    // through ProxySession with dialogs off (the final true). It reads the body in 256-byte chunks
    // until Read fails or returns 0. If no connection opens, sent stays false.
    Answer Send(const std::string& verb, const std::string& data) {
        Answer a;
        ProxySession proxy(m_record);
        SessionPtr session;
        HttpConnectionPtr connection;
        const std::string object = "/cgi-bin/echo.pl";
        const std::string url = "https://127.0.0.1:" + std::to_string(rig().Port("HTTPS")) + object;
        EXPECT_TRUE(OpenHttpConnection(true, session, connection, m_record, nullptr, url, "%s"));
        if (!connection) return a;
        auto request = proxy.OpenRequest(*connection, verb, object, inet::kFlagReload | inet::kFlagSecure);
        a.sent = proxy.SendRequestWithProxyAuth(*connection, *request, {}, data, true);
        a.error = proxy.lastError();
        a.status = request->StatusCode().value_or(0);
        a.sends = request->sendCount();
        a.headers = request->RawHeaders().value_or("");
        char buf[256];
        for (;;) {
            auto n = request->Read(buf, sizeof buf);
            if (!n || *n == 0) break;
            a.body.append(buf, *n);
        }
        CloseConnection(session, connection);
        return a;
    }
    NetworkSettings m_record;
};

TEST_F(HttpsRequestTest, GetAndPostDirect) {
    testing::Sandbox box;
    Answer get = Send("GET", {});
    ASSERT_TRUE(get.sent) << get.error.code << " " << get.error.message;
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.body, "GET https=on body=\n");

    Answer post = Send("POST", "a=1&b=2");
    ASSERT_TRUE(post.sent) << post.error.code << " " << post.error.message;
    EXPECT_EQ(post.status, 200);
    EXPECT_EQ(post.body, "POST https=on body=a=1&b=2\n");
}

TEST_F(HttpsRequestTest, UntrustedCertificateIsRefused) {
    testing::Sandbox box;
    unsetenv("KOR_CA_FILE");
    Answer a = Send("GET", {});
    EXPECT_FALSE(a.sent);
    // With no CA file the request is refused with kErrorInvalidCa, and no status or body comes
    // back.
    EXPECT_EQ(a.error.code, inet::kErrorInvalidCa);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.body, "");
}

TEST_F(HttpsRequestTest, ThroughTheProxyWithStoredCredentials) {
    testing::Sandbox box;
    m_record.m_nHttpProxyMode = kProxyNamed;
    m_record.m_strHttpProxyServerAddress = "127.0.0.1";
    m_record.m_nHttpProxyPort = rig().Port("PROXY");
    m_record.m_strHttpProxyUserName = rig().Get("PROXY_USER");
    m_record.m_strHttpProxyPassword = rig().Get("PROXY_PASSWORD");
    Answer a = Send("POST", "tunnelled");
    ASSERT_TRUE(a.sent) << a.error.code << " " << a.error.message;
    EXPECT_EQ(a.status, 200);
    // Two sends are expected: the first CONNECT without credentials gets 407, and the second
    // carries the stored ones.
    EXPECT_EQ(a.sends, 2);  // the first CONNECT met 407
    EXPECT_EQ(a.body, "POST https=on body=tunnelled\n");
    EXPECT_EQ(a.headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << a.headers;
    // The headers must start with the server's 200 and contain no other "HTTP/", so the proxy's
    // CONNECT answer is not kept with them.
    EXPECT_EQ(a.headers.find("HTTP/", 1), std::string::npos) << "no CONNECT block: " << a.headers;
}

}  // namespace
}  // namespace kor::netwizard

// HTTP requests against the rig's web server, directly and through its proxy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/inet/inet.h"
#include "tests/rig/rigfixture.h"

namespace kor::inet {
namespace {

// The CGI echoes the method, query string, body and both authorization headers it received, so
// tests can see what reached the server.
const char* const kEchoScript =
    "#!/usr/bin/perl\n"
    "my $body = ''; read(STDIN, $body, $ENV{CONTENT_LENGTH} || 0);\n"
    "print \"Content-Type: text/plain\\r\\nX-Rig: echo\\r\\n\\r\\n\";\n"
    "print \"method=$ENV{REQUEST_METHOD}\\nquery=$ENV{QUERY_STRING}\\nbody=$body\\n\";\n"
    "print 'proxyauth=' . ($ENV{HTTP_PROXY_AUTHORIZATION} // '') . \"\\n\";\n"
    "print 'auth=' . ($ENV{HTTP_AUTHORIZATION} // '') . \"\\n\";\n";

// The CGI Status header makes the server answer 302 with a Location of /index.html.
const char* const kRedirectScript =
    "#!/usr/bin/perl\n"
    "print \"Status: 302 Found\\r\\nLocation: /index.html\\r\\n\\r\\n\";\n";

void WriteScript(const std::string& path, const char* text) {
    // Mode 0755 lets the web server run the script.
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}

// Reads until an error or a zero-length read. The default of 7 bytes per call exercises reads that
// end in the middle of the body; the 64-byte buffer caps larger pieces.
std::string ReadAll(HttpRequest& r, size_t piece = 7) {
    std::string body;
    char buf[64];
    for (;;) {
        auto n = r.Read(buf, std::min(piece, sizeof buf));
        if (!n || *n == 0) break;
        body.append(buf, *n);
    }
    return body;
}

struct HttpServers { static constexpr const char* kServers = "http"; };
class HttpTest : public testrig::RigTest<HttpServers> {
protected:
    static void SetUpTestSuite() {
        testrig::RigTest<HttpServers>::SetUpTestSuite();
        // Scripts are written only when the rig came up.
        if (rigStarted()) {
            WriteScript(rig().www() + "/cgi-bin/echo.pl", kEchoScript);
            WriteScript(rig().www() + "/cgi-bin/redirect.pl", kRedirectScript);
        }
    }
    std::unique_ptr<HttpConnection> Connect(AccessType type = AccessType::Direct, std::string proxy = {}) {
        // Each call replaces the session held in m_session, which keeps it alive for the rest of
        // the test.
        m_session = Session::Open("Storlane", type, std::move(proxy));
        return m_session->ConnectHttp("127.0.0.1", rig().Port("HTTP"));
    }
    std::unique_ptr<Session> m_session;
};

TEST_F(HttpTest, GetInPiecesWithStatusAndHeaders) {
    auto c = Connect();
    auto r = c->OpenRequest("GET", "/index.html", kFlagReload);
    ASSERT_TRUE(r->Send()) ;
    EXPECT_EQ(r->StatusCode().value_or(0), 200);
    EXPECT_EQ(r->StatusText().value_or(""), "OK");
    EXPECT_EQ(ReadAll(*r), "<html><body>Storlane rig</body></html>\n");
    std::string raw = r->RawHeaders().value_or("");
    // Raw headers start with the status line and end with the blank line that closes the block.
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw;
    EXPECT_EQ(raw.substr(raw.size() - 4), "\r\n\r\n");
    // Header names match whatever their case.
    EXPECT_EQ(r->Header("content-type").value_or(""), "text/html");
    EXPECT_EQ(r->Header("X-None").error().code, kErrorHeaderNotFound);

    auto missing = c->OpenRequest("GET", "/nothing-here", kFlagReload);
    ASSERT_TRUE(missing->Send());
    EXPECT_EQ(missing->StatusCode().value_or(0), 404);
    EXPECT_EQ(missing->StatusText().value_or(""), "Not Found");

    auto head = c->OpenRequest("HEAD", "/index.html", kFlagReload);
    ASSERT_TRUE(head->Send());
    EXPECT_EQ(head->StatusCode().value_or(0), 200);
    // A HEAD answer has no body even though the same GET has one.
    EXPECT_EQ(ReadAll(*head), "");
}

TEST_F(HttpTest, PostAndQueryStringReachTheScript) {
    auto c = Connect();
    auto url = ParseUrl("http://127.0.0.1/cgi-bin/echo.pl?a=1&b=two");
    ASSERT_TRUE(url);
    // The object from ParseUrl keeps the query string, which the script must see unchanged.
    auto r = c->OpenRequest("POST", url->object, kFlagReload);
    ASSERT_TRUE(r->Send({}, "KorvaneTest\n"));
    EXPECT_EQ(r->StatusCode().value_or(0), 200);
    std::string body = ReadAll(*r, 1024);
    EXPECT_NE(body.find("method=POST\n"), std::string::npos) << body;
    EXPECT_NE(body.find("query=a=1&b=two\n"), std::string::npos) << body;
    EXPECT_NE(body.find("body=KorvaneTest\n"), std::string::npos) << body;
}

TEST_F(HttpTest, RedirectsFollowedUnlessTheCallerSaysNo) {
    auto c = Connect();
    auto follow = c->OpenRequest("GET", "/cgi-bin/redirect.pl", kFlagReload);
    ASSERT_TRUE(follow->Send());
    EXPECT_EQ(follow->StatusCode().value_or(0), 200);
    EXPECT_NE(ReadAll(*follow, 1024).find("Storlane rig"), std::string::npos);
    std::string raw = follow->RawHeaders().value_or("");
    // After the redirect is followed, RawHeaders holds only the final response, with no trace of
    // the 302.
    EXPECT_EQ(raw.find("302"), std::string::npos) << "only the final header block: " << raw;

    // With kFlagNoAutoRedirect the 302 itself is the answer, and Location stays readable.
    auto stay = c->OpenRequest("GET", "/cgi-bin/redirect.pl", kFlagReload | kFlagNoAutoRedirect);
    ASSERT_TRUE(stay->Send());
    EXPECT_EQ(stay->StatusCode().value_or(0), 302);
    EXPECT_EQ(stay->Header("Location").value_or(""), "/index.html");
}

TEST_F(HttpTest, DirectIgnoresProxyEnvironment) {
    // The proxy variable points at a closed port, so any use of it would fail the request.
    setenv("http_proxy", "http://127.0.0.1:1/", 1);
    auto c = Connect(AccessType::Direct);
    auto r = c->OpenRequest("GET", "/index.html", kFlagReload);
    Status s = r->Send();
    // Cleared before the assertion so a failure does not leave the variable set for later tests.
    unsetenv("http_proxy");
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(r->StatusCode().value_or(0), 200);
}

TEST_F(HttpTest, TransportFailuresCarryCodes) {
    auto s = Session::Open("Storlane", AccessType::Direct);
    auto unknown = s->ConnectHttp("no-such-host.invalid", 80)->OpenRequest("GET", "/", kFlagReload);
    auto r1 = unknown->Send();
    ASSERT_FALSE(r1);
    EXPECT_EQ(r1.error().code, kErrorNameNotResolved);
    // A request that never got an answer has no status to report.
    EXPECT_EQ(unknown->StatusCode().error().code, kErrorIncorrectHandleState);
    auto closed = s->ConnectHttp("127.0.0.1", 1)->OpenRequest("GET", "/", kFlagReload);
    auto r2 = closed->Send();
    ASSERT_FALSE(r2);
    EXPECT_EQ(r2.error().code, kErrorCannotConnect);
}

struct ProxyServers { static constexpr const char* kServers = "http,proxy"; };
class ProxyTest : public testrig::RigTest<ProxyServers> {
protected:
    static void SetUpTestSuite() {
        testrig::RigTest<ProxyServers>::SetUpTestSuite();
        if (rigStarted()) WriteScript(rig().www() + "/cgi-bin/echo.pl", kEchoScript);
    }
};

TEST_F(ProxyTest, CredentialsGoToTheProxyOnly) {
    // no_proxy must not let a named proxy be bypassed.
    setenv("no_proxy", "127.0.0.1,localhost", 1);
    auto s = Session::Open("Storlane", AccessType::Proxy, "127.0.0.1:" + std::to_string(rig().Port("PROXY")));
    auto c = s->ConnectHttp("127.0.0.1", rig().Port("HTTP"));
    // kFlagKeepConnection lets the same request be sent three times across the proxy's challenges.
    auto r = c->OpenRequest("GET", "/cgi-bin/echo.pl", kFlagReload | kFlagKeepConnection);
    ASSERT_TRUE(r->Send());
    EXPECT_EQ(r->StatusCode().value_or(0), 407);

    c->SetProxyCredentials(rig().Get("PROXY_USER"), "wrong");
    ASSERT_TRUE(r->Send());
    EXPECT_EQ(r->StatusCode().value_or(0), 407);

    c->SetProxyCredentials(rig().Get("PROXY_USER"), rig().Get("PROXY_PASSWORD"));
    ASSERT_TRUE(r->Send());
    // Cleared before the expectations below so a failure does not leave it set.
    unsetenv("no_proxy");
    EXPECT_EQ(r->StatusCode().value_or(0), 200);
    std::string body = ReadAll(*r, 1024);
    // Empty values show that neither Proxy-Authorization nor Authorization reached the script; the
    // credentials stayed at the proxy.
    EXPECT_NE(body.find("proxyauth=\n"), std::string::npos) << body;
    EXPECT_NE(body.find("auth=\n"), std::string::npos) << body;
    // One first send plus two retries with credentials.
    EXPECT_EQ(r->sendCount(), 3);
}

// HTTPS: the rig's certificate is self-signed for 127.0.0.1; the layer trusts it only
// when KOR_CA_FILE names it.
struct HttpsServers { static constexpr const char* kServers = "https,proxy"; };
class HttpsTest : public testrig::RigTest<HttpsServers> {
protected:
    static void SetUpTestSuite() {
        testrig::RigTest<HttpsServers>::SetUpTestSuite();
        if (rigStarted()) WriteScript(rig().www() + "/cgi-bin/echo.pl", kEchoScript);
    }
    void SetUp() override {
        testrig::RigTest<HttpsServers>::SetUp();
        // Each test starts with the rig's certificate trusted; TearDown clears the variable again.
        setenv("KOR_CA_FILE", rig().Get("HTTPS_CERT").c_str(), 1);
    }
    void TearDown() override { unsetenv("KOR_CA_FILE"); }
    std::unique_ptr<HttpRequest> Open(const std::string& server, const std::string& verb, const std::string& object) {
        m_session = Session::Open("Storlane", AccessType::Direct);
        m_connection = m_session->ConnectHttp(server, rig().Port("HTTPS"));
        // kFlagSecure makes the request use TLS on the HTTPS port.
        return m_connection->OpenRequest(verb, object, kFlagReload | kFlagSecure);
    }
    std::unique_ptr<Session> m_session;
    std::unique_ptr<HttpConnection> m_connection;
};

TEST_F(HttpsTest, GetAndPostWhenTheCertificateIsTrusted) {
    auto get = Open("127.0.0.1", "GET", "/cgi-bin/echo.pl?x=1");
    Status s = get->Send();
    ASSERT_TRUE(s) << s.error().code << " " << s.error().message;
    EXPECT_EQ(get->StatusCode().value_or(0), 200);
    EXPECT_EQ(get->StatusText().value_or(""), "OK");  // HTTP/1.1 even where HTTP/2 is offered
    EXPECT_EQ(get->Header("X-Rig").value_or(""), "echo");
    std::string body = ReadAll(*get, 1024);
    // The query must reach the script over TLS just as it does in plain HTTP.
    EXPECT_NE(body.find("method=GET\nquery=x=1\n"), std::string::npos) << body;

    auto post = Open("127.0.0.1", "POST", "/cgi-bin/echo.pl");
    ASSERT_TRUE(post->Send({}, "over TLS"));
    EXPECT_EQ(post->StatusCode().value_or(0), 200);
    EXPECT_NE(ReadAll(*post, 1024).find("method=POST\nquery=\nbody=over TLS\n"), std::string::npos);
}

TEST_F(HttpsTest, RefusedCertificatesCarryTheirCodes) {
    struct Case { const char* name; const char* server; bool trusted; int code; };
    const Case cases[] = {
        {"untrusted issuer", "127.0.0.1", false, kErrorInvalidCa},
        {"another host's name", "localhost", true, kErrorCertNameInvalid},
    };
    for (const Case& c : cases) {
        // Without the CA file the self-signed certificate has no trusted issuer.
        if (!c.trusted) unsetenv("KOR_CA_FILE");
        auto r = Open(c.server, "GET", "/index.html");
        Status s = r->Send();
        ASSERT_FALSE(s) << c.name;
        EXPECT_EQ(s.error().code, c.code) << c.name << ": " << s.error().message;
        // The message must be exactly the standard text for the code.
        EXPECT_EQ(s.error().message, ErrorText(c.code)) << c.name;
        EXPECT_EQ(r->StatusCode().error().code, kErrorIncorrectHandleState) << c.name;
        // Restored so the next case starts with the certificate trusted.
        setenv("KOR_CA_FILE", rig().Get("HTTPS_CERT").c_str(), 1);
    }
}

TEST_F(HttpsTest, ThroughTheProxyOnlyTheFinalHeadersShow) {
    auto s = Session::Open("Storlane", AccessType::Proxy, "127.0.0.1:" + std::to_string(rig().Port("PROXY")));
    auto c = s->ConnectHttp("127.0.0.1", rig().Port("HTTPS"));
    auto r = c->OpenRequest("GET", "/cgi-bin/echo.pl", kFlagReload | kFlagSecure);
    Status refused = r->Send();
    // A proxy refusing the tunnel still counts as a sent request, with the proxy's 407 as its
    // status.
    ASSERT_TRUE(refused) << "a refused tunnel is an answer: " << refused.error().code;
    EXPECT_EQ(r->StatusCode().value_or(0), 407);
    EXPECT_EQ(r->StatusText().value_or(""), "Proxy Authentication Required");
    EXPECT_NE(r->Header("Proxy-Authenticate").value_or(""), "");

    c->SetProxyCredentials(rig().Get("PROXY_USER"), rig().Get("PROXY_PASSWORD"));
    Status sent = r->Send();
    ASSERT_TRUE(sent) << sent.error().code << " " << sent.error().message;
    EXPECT_EQ(r->StatusCode().value_or(0), 200);
    std::string raw = r->RawHeaders().value_or("");
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw;
    // No second HTTP/ status line appears, so the proxy's answer to the tunnel request is not
    // shown.
    EXPECT_EQ(raw.find("HTTP/", 1), std::string::npos) << "one header block only: " << raw;
    EXPECT_NE(raw.find("X-Rig: echo\r\n"), std::string::npos) << raw;
    std::string body = ReadAll(*r, 1024);
    // The script sees no Proxy-Authorization header, so the proxy login never went through the
    // tunnel.
    EXPECT_NE(body.find("proxyauth=\n"), std::string::npos) << "the proxy login stays at the proxy: " << body;
}

}  // namespace
}  // namespace kor::inet

// HTTP requests against the rig's web server, directly and through its proxy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/inet/inet.h"
#include "tests/rig/rigfixture.h"

namespace kor::inet {
namespace {

const char* const kEchoScript =
    "#!/usr/bin/perl\n"
    "my $body = ''; read(STDIN, $body, $ENV{CONTENT_LENGTH} || 0);\n"
    "print \"Content-Type: text/plain\\r\\nX-Rig: echo\\r\\n\\r\\n\";\n"
    "print \"method=$ENV{REQUEST_METHOD}\\nquery=$ENV{QUERY_STRING}\\nbody=$body\\n\";\n"
    "print 'proxyauth=' . ($ENV{HTTP_PROXY_AUTHORIZATION} // '') . \"\\n\";\n"
    "print 'auth=' . ($ENV{HTTP_AUTHORIZATION} // '') . \"\\n\";\n";

const char* const kRedirectScript =
    "#!/usr/bin/perl\n"
    "print \"Status: 302 Found\\r\\nLocation: /index.html\\r\\n\\r\\n\";\n";

void WriteScript(const std::string& path, const char* text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0755);
}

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
        if (rigStarted()) {
            WriteScript(rig().www() + "/cgi-bin/echo.pl", kEchoScript);
            WriteScript(rig().www() + "/cgi-bin/redirect.pl", kRedirectScript);
        }
    }
    std::unique_ptr<HttpConnection> Connect(AccessType type = AccessType::Direct, std::string proxy = {}) {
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
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw;
    EXPECT_EQ(raw.substr(raw.size() - 4), "\r\n\r\n");
    EXPECT_EQ(r->Header("content-type").value_or(""), "text/html");
    EXPECT_EQ(r->Header("X-None").error().code, kErrorHeaderNotFound);

    auto missing = c->OpenRequest("GET", "/nothing-here", kFlagReload);
    ASSERT_TRUE(missing->Send());
    EXPECT_EQ(missing->StatusCode().value_or(0), 404);
    EXPECT_EQ(missing->StatusText().value_or(""), "Not Found");

    auto head = c->OpenRequest("HEAD", "/index.html", kFlagReload);
    ASSERT_TRUE(head->Send());
    EXPECT_EQ(head->StatusCode().value_or(0), 200);
    EXPECT_EQ(ReadAll(*head), "");
}

TEST_F(HttpTest, PostAndQueryStringReachTheScript) {
    auto c = Connect();
    auto url = ParseUrl("http://127.0.0.1/cgi-bin/echo.pl?a=1&b=two");
    ASSERT_TRUE(url);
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
    EXPECT_EQ(raw.find("302"), std::string::npos) << "only the final header block: " << raw;

    auto stay = c->OpenRequest("GET", "/cgi-bin/redirect.pl", kFlagReload | kFlagNoAutoRedirect);
    ASSERT_TRUE(stay->Send());
    EXPECT_EQ(stay->StatusCode().value_or(0), 302);
    EXPECT_EQ(stay->Header("Location").value_or(""), "/index.html");
}

TEST_F(HttpTest, DirectIgnoresProxyEnvironment) {
    setenv("http_proxy", "http://127.0.0.1:1/", 1);
    auto c = Connect(AccessType::Direct);
    auto r = c->OpenRequest("GET", "/index.html", kFlagReload);
    Status s = r->Send();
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
    auto r = c->OpenRequest("GET", "/cgi-bin/echo.pl", kFlagReload | kFlagKeepConnection);
    ASSERT_TRUE(r->Send());
    EXPECT_EQ(r->StatusCode().value_or(0), 407);

    c->SetProxyCredentials(rig().Get("PROXY_USER"), "wrong");
    ASSERT_TRUE(r->Send());
    EXPECT_EQ(r->StatusCode().value_or(0), 407);

    c->SetProxyCredentials(rig().Get("PROXY_USER"), rig().Get("PROXY_PASSWORD"));
    ASSERT_TRUE(r->Send());
    unsetenv("no_proxy");
    EXPECT_EQ(r->StatusCode().value_or(0), 200);
    std::string body = ReadAll(*r, 1024);
    EXPECT_NE(body.find("proxyauth=\n"), std::string::npos) << body;
    EXPECT_NE(body.find("auth=\n"), std::string::npos) << body;
    EXPECT_EQ(r->sendCount(), 3);
}

}  // namespace
}  // namespace kor::inet

// ProxySession: the system proxy texts, the FTP connect values per mode, and HTTP
// requests through the rig's proxy with its 407 exchange.
#include <gtest/gtest.h>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/connections.h"
#include "netwizard/net/proxysession.h"
#include "netwizard/net/tests/testsupport.h"
#include "platform/inet/socket.h"
#include "platform/registry.h"
#include "tests/rig/rigfixture.h"

namespace kor::netwizard {
namespace {

// The key under CurrentUser where ProxySession reads the ProxyServer text and the ProxyEnable
// flag.
constexpr const char* kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

void SetSystemProxy(const std::string& text, uint32_t enable) {
    reg::Hive hive;
    ASSERT_TRUE(hive.SetString(reg::Root::CurrentUser, kInternetSettings, "ProxyServer", text));
    ASSERT_TRUE(hive.SetDword(reg::Root::CurrentUser, kInternetSettings, "ProxyEnable", enable));
}

// Traced cases: "scheme=host:port" entries separated by ';' are looked up per scheme. A bare
// "p3:3128" serves every scheme. A scheme that has no entry gives an empty host and the default
// port passed in. ProxyEnable 0, or empty text, leaves the proxy disabled, with an empty host and
// the default port.
TEST(ProxySession, SystemProxyTexts) {
    struct Case { const char* text; uint32_t enable; const char* scheme; uint16_t def; const char* host; uint16_t port; bool enabled; };
    const Case cases[] = {
        {"http=p1:8080;ftp=p2:2121", 1, "ftp", 21, "p2", 2121, true},
        {"http=p1:8080;ftp=p2:2121", 1, "http", 80, "p1", 8080, true},
        {"p3:3128", 1, "ftp", 21, "p3", 3128, true},
        {"http=p1:8080", 1, "ftp", 21, "", 21, true},
        {"p3:3128", 0, "http", 80, "", 80, false},
        {"", 1, "http", 80, "", 80, false},
    };
    for (const Case& c : cases) {
        // A fresh Sandbox for each case gives each ProxySession its own empty hive with only this
        // case's values.
        testing::Sandbox box;
        SetSystemProxy(c.text, c.enable);
        NetworkSettings record;
        ProxySession proxy(record);
        EXPECT_EQ(proxy.systemProxyEnabled(), c.enabled) << c.text;
        EXPECT_EQ(proxy.SystemProxyHost(c.scheme), c.host) << c.text << " " << c.scheme;
        EXPECT_EQ(proxy.SystemProxyPort(c.scheme, c.def), c.port) << c.text << " " << c.scheme;
    }
}

TEST(ProxySession, SystemProxyFromTheEnvironmentWhenTheRegistryHasNone) {
    testing::Sandbox box;
    setenv("http_proxy", "http://envproxy:3128/", 1);
    setenv("ftp_proxy", "http://ftpgw:2121/", 1);
    NetworkSettings record;
    ProxySession proxy(record);
    unsetenv("http_proxy");
    unsetenv("ftp_proxy");
    EXPECT_TRUE(proxy.systemProxyEnabled());
    EXPECT_EQ(proxy.systemProxyText(), "http=envproxy:3128;ftp=ftpgw:2121");
    EXPECT_EQ(proxy.SystemProxyHost("http"), "envproxy");
    EXPECT_EQ(proxy.SystemProxyPort("ftp", 21), 2121);
}

TEST(ProxySession, FtpConnectValuesByMode) {
    struct Case { const char* name; int mode; const char* system; uint32_t enable; const char* login; uint16_t port; const char* address; };
    const Case cases[] = {
        {"direct", kProxyDirect, "ftp=10.0.0.9:2121", 1, "user", 21, "127.0.0.1"},
        {"named proxy", kProxyNamed, "", 0, "user@127.0.0.1", 2100, "10.1.2.3"},
        {"system ftp proxy", kProxyPreconfigured, "http=10.0.0.8:80;ftp=10.0.0.9:2121", 1, "user@127.0.0.1", 2121, "10.0.0.9"},
        {"system proxy without ftp", kProxyPreconfigured, "http=10.0.0.8:80", 1, "user", 21, "127.0.0.1"},
        {"system proxy disabled", kProxyPreconfigured, "ftp=10.0.0.9:2121", 0, "user", 21, "127.0.0.1"},
        {"odd mode is direct", 7, "ftp=10.0.0.9:2121", 1, "user", 21, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        testing::Sandbox box;
        SetSystemProxy(c.system, c.enable);
        NetworkSettings record;
        record.m_nFtpProxyMode = c.mode;
        record.m_strFtpProxyServerAddress = "10.1.2.3";
        record.m_nFtpProxyPort = 2100;
        ProxySession proxy(record);
        EXPECT_EQ(proxy.FtpLoginName("user", "127.0.0.1"), c.login) << c.name;
        EXPECT_EQ(proxy.FtpConnectPort(), c.port) << c.name;
        // Addresses are compared after ResolveIpv4, so both sides are in the same form.
        EXPECT_EQ(proxy.FtpConnectAddress("127.0.0.1"), inet::ResolveIpv4(c.address)) << c.name;
    }
}

struct ProxyServers { static constexpr const char* kServers = "http,proxy"; };
class ProxyRequestTest : public testrig::RigTest<ProxyServers> {
protected:
    void SetUp() override {
        testrig::RigTest<ProxyServers>::SetUp();
        // Every request in this fixture goes through the named proxy with the rig's proxy
        // credentials stored in the record; a test may overwrite the password before it sends.
        m_record.m_nHttpProxyMode = kProxyNamed;
        m_record.m_strHttpProxyServerAddress = "127.0.0.1";
        m_record.m_nHttpProxyPort = rig().Port("PROXY");
        m_record.m_strHttpProxyUserName = rig().Get("PROXY_USER");
        m_record.m_strHttpProxyPassword = rig().Get("PROXY_PASSWORD");
    }
    // Sends GET /index.html through the proxy; returns the result and the status.
    bool Request(bool noDialogs, int& status, int& sends, const std::string& object = "/index.html") {
        ProxySession proxy(m_record);
        SessionPtr session;
        HttpConnectionPtr connection;
        std::string url = "http://127.0.0.1:" + std::to_string(rig().Port("HTTP")) + object;
        EXPECT_TRUE(OpenHttpConnection(true, session, connection, m_record, nullptr, url, "%s"));
        auto request = proxy.OpenRequest(*connection, "GET", object, inet::kFlagReload);
        // noDialogs decides whether a refused login may ask the scripted ui for new credentials.
        bool ok = proxy.SendRequestWithProxyAuth(*connection, *request, {}, {}, noDialogs);
        status = request->StatusCode().value_or(0);
        sends = request->sendCount();
        return ok;
    }
    NetworkSettings m_record;
};

TEST_F(ProxyRequestTest, StoredCredentialsAreSentOnceAfter407) {
    testing::Sandbox box;
    int status = 0, sends = 0;
    EXPECT_TRUE(Request(true, status, sends));
    EXPECT_EQ(status, 200);
    // The first send has no credentials and gets 407; the stored ones go out once, on the second
    // send.
    EXPECT_EQ(sends, 2);
    // A 404 from the web server still counts as a successful send, so the call returns true.
    EXPECT_TRUE(Request(true, status, sends, "/missing.html"));
    EXPECT_EQ(status, 404);
}

TEST_F(ProxyRequestTest, WrongCredentialsFallBackToTheLoginDialog) {
    m_record.m_strHttpProxyPassword = "wrong";
    {
        // The Sandbox answer "login:<user>:<password>" is what the scripted ui returns when the
        // login dialog is shown.
        testing::Sandbox box("login:" + rig().Get("PROXY_USER") + ":" + rig().Get("PROXY_PASSWORD"));
        int status = 0, sends = 0;
        EXPECT_TRUE(Request(false, status, sends));
        EXPECT_EQ(status, 200);
        // Three sends: none, then the wrong stored password, then the credentials from the dialog.
        EXPECT_EQ(sends, 3);
    }
    {
        testing::Sandbox box("cancel");
        int status = 0, sends = 0;
        EXPECT_FALSE(Request(false, status, sends));
        EXPECT_EQ(status, 407);
        // Cancelling the dialog leaves the 407 after two sends, and the call returns false.
        EXPECT_EQ(sends, 2);
    }
    {
        testing::Sandbox box("login:" + rig().Get("PROXY_USER") + ":" + rig().Get("PROXY_PASSWORD"));
        int status = 0, sends = 0;
        // With noDialogs the scripted answer is never used, so the wrong stored password ends the
        // exchange after two sends.
        EXPECT_FALSE(Request(true, status, sends));
        EXPECT_EQ(sends, 2);
    }
}

}  // namespace
}  // namespace kor::netwizard

// URLs, proxy texts and the system proxy from the environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/inet/inet.h"

namespace kor::inet {
namespace {

TEST(ParseUrl, SplitsSchemeServerPortAndObject) {
    struct Case { const char* name; const char* url; const char* scheme; const char* server; int port; const char* object; };
    const Case cases[] = {
        {"plain", "http://host/", "http", "host", 80, "/"},
        {"no path", "http://host", "http", "host", 80, "/"},
        {"port", "http://host:8080/cgi-bin/x.pl", "http", "host", 8080, "/cgi-bin/x.pl"},
        {"query kept", "http://host/cgi-bin/g.pl?a=1&b=2", "http", "host", 80, "/cgi-bin/g.pl?a=1&b=2"},
        {"query without path", "http://host?x", "http", "host", 80, "/?x"},
        {"fragment dropped", "http://host/p#top", "http", "host", 80, "/p"},
        {"https default", "HTTPS://Host/Shop", "https", "Host", 443, "/Shop"},
        {"ftp", "ftp://u:p@ftp.host/dir/", "ftp", "ftp.host", 21, "/dir/"},
    };
    for (const Case& c : cases) {
        auto u = ParseUrl(c.url);
        // ASSERT ends the test at the first unparsed case, because the checks below dereference u.
        ASSERT_TRUE(u) << c.name;
        EXPECT_EQ(u->scheme, c.scheme) << c.name;
        EXPECT_EQ(u->server, c.server) << c.name;
        EXPECT_EQ(u->port, c.port) << c.name;
        EXPECT_EQ(u->object, c.object) << c.name;
    }
    // Refused: no scheme, no host, an empty host before a port, a port above 65535, and a port
    // that is not a number.
    for (const char* bad : {"host/x", "http://", "http://:80/", "http://host:99999/", "http://host:x/"})
        EXPECT_FALSE(ParseUrl(bad)) << bad;
}

TEST(FindProxyEntry, PicksTheSchemesEntry) {
    struct Case { const char* text; const char* scheme; uint16_t def; const char* host; uint16_t port; };
    const Case cases[] = {
        {"http=p1:8080;ftp=p2:2121", "ftp", 21, "p2", 2121},
        {"http=p1:8080;ftp=p2:2121", "http", 80, "p1", 8080},
        {"p3:3128", "ftp", 21, "p3", 3128},
        {"http=p1:8080", "ftp", 21, "", 21},
        {"p4", "http", 80, "p4", 80},
        {"ftp=ftp://p5:2100", "ftp", 21, "p5", 2100},
        {"shttp=s1:1;http=h1:2", "http", 80, "h1", 2},
    };
    for (const Case& c : cases) {
        ProxyEntry e = FindProxyEntry(c.text, c.scheme, c.def);
        EXPECT_EQ(e.host, c.host) << c.text << " / " << c.scheme;
        EXPECT_EQ(e.port, c.port) << c.text << " / " << c.scheme;
    }
}

TEST(SystemProxy, EnvironmentValuesBecomeSchemeEntries) {
    // Scheme, credentials and trailing path are dropped, leaving host:port; an empty value stays
    // empty.
    EXPECT_EQ(ProxyFromEnvironmentValue("http://proxy.example:3128/"), "proxy.example:3128");
    EXPECT_EQ(ProxyFromEnvironmentValue("http://user:pw@proxy:8080"), "proxy:8080");
    EXPECT_EQ(ProxyFromEnvironmentValue("proxy:81"), "proxy:81");
    EXPECT_EQ(ProxyFromEnvironmentValue(""), "");

    // No registry values: the environment decides.
    char hive[] = "/tmp/kor-inet-hive-XXXXXX";
    // mkstemp writes the real name over the XXXXXX in hive, so hive holds the path given to
    // KOR_REGISTRY and unlinked at the end.
    int fd = mkstemp(hive);
    ASSERT_GE(fd, 0);
    close(fd);
    setenv("KOR_REGISTRY", hive, 1);
    setenv("http_proxy", "http://hp:3128/", 1);
    setenv("ftp_proxy", "ftp://fp:2121", 1);
    // Both spellings are cleared so that an https proxy inherited from the shell cannot add an
    // entry to the text expected below.
    unsetenv("https_proxy");
    unsetenv("HTTPS_PROXY");
    setenv("no_proxy", "localhost", 1);
    SystemProxy sp = LoadSystemProxy();
    EXPECT_TRUE(sp.enabled);
    EXPECT_EQ(sp.text, "http=hp:3128;ftp=fp:2121");
    EXPECT_EQ(sp.bypass, "localhost");
    EXPECT_EQ(FindProxyEntry(sp.text, "ftp", 21).host, "fp");

    unsetenv("http_proxy");
    unsetenv("ftp_proxy");
    // With both proxy variables gone, no_proxy alone does not enable the proxy.
    EXPECT_FALSE(LoadSystemProxy().enabled);
    unlink(hive);
}

TEST(Errors, CarryTheirText) {
    EXPECT_EQ(MakeError(kErrorNameNotResolved).message, "The server name or address could not be resolved");
    EXPECT_EQ(MakeError(kErrorTimeout).code, 12002);
    // A code without a text gives an empty string rather than an error.
    EXPECT_EQ(ErrorText(4711), "");
}

}  // namespace
}  // namespace kor::inet

// The public servers through which the proxy page finds out how the machine reaches
// the Internet, and the password of its anonymous FTP logins. Settings of the
// library, so that an installation (or a test) can name servers of its own.
#pragma once

#include <string>
#include <vector>

namespace kor::netwizard {

struct ProxyTestServers {
    std::vector<std::string> ftp;   // anonymous FTP servers, "host" or "host:port", in the order tried
    std::vector<std::string> http;  // web sites answering HEAD / with 200, "host" or "host:port"
    std::string anonymousPassword;  // the password of the anonymous FTP logins
};

inline constexpr int kProxyTestServerCount = 5;

// Reads HKEY_LOCAL_MACHINE "SOFTWARE\Korvane\Storlane\NetSetupWizard": the string
// values FtpTestServer1 to FtpTestServer5, HttpTestServer1 to HttpTestServer5 and
// AnonymousFtpPassword. A missing value (or an unreadable registry) gives the built-in
// default; a value set to "" leaves that server out.
ProxyTestServers LoadProxyTestServers();

// The built-in defaults: well-known public servers.
ProxyTestServers DefaultProxyTestServers();

}  // namespace kor::netwizard

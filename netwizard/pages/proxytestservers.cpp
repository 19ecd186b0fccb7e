// The proxy page's test servers as settings.
#include "netwizard/pages/proxytestservers.h"

#include "netwizard/probes/pagevariables.h"
#include "platform/registry.h"

namespace kor::netwizard {

// Five entries for each protocol, matching kProxyTestServerCount, which LoadProxyTestServers
// indexes into.
ProxyTestServers DefaultProxyTestServers() {
    ProxyTestServers s;
    // Long-lived public mirrors that take anonymous logins.
    s.ftp = {"ftp.gnu.org", "ftp.funet.fi", "ftp.fau.de", "ftp.heanet.ie", "ftp.halifax.rwth-aachen.de"};
    // Sites kept for connectivity checks: they answer plain HTTP without a redirect.
    s.http = {"example.com", "neverssl.com", "captive.apple.com", "detectportal.firefox.com", "httpforever.com"};
    s.anonymousPassword = "storlane-wizard@example.com";
    return s;
}

ProxyTestServers LoadProxyTestServers() {
    const ProxyTestServers defaults = DefaultProxyTestServers();
    const reg::Hive hive;
    // Looks up one string value under the wizard's settings key, falling back to the given
    // default.
    auto read = [&](const std::string& name, const std::string& fallback) {
        return hive.GetStringOr(reg::Root::LocalMachine, kWizardSettingsKey, name, fallback);
    };
    ProxyTestServers s;
    // Values are named 1 to 5, while the defaults are indexed 0 to 4.
    for (int i = 0; i < kProxyTestServerCount; ++i) {
        const std::string n = std::to_string(i + 1);
        // An empty value drops that server, so the list can be shorter than five. If
        // FtpTestServer2 is "", four FTP servers remain, in their order.
        if (std::string ftp = read("FtpTestServer" + n, defaults.ftp[static_cast<size_t>(i)]); !ftp.empty())
            s.ftp.push_back(std::move(ftp));
        if (std::string http = read("HttpTestServer" + n, defaults.http[static_cast<size_t>(i)]); !http.empty())
            s.http.push_back(std::move(http));
    }
    s.anonymousPassword = read("AnonymousFtpPassword", defaults.anonymousPassword);
    return s;
}

}  // namespace kor::netwizard

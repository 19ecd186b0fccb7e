// The stand-in host's home folder and the environment it hands to deliverables.
#include "host/hostenv.h"

#include <cstdlib>

#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"

// Relative to the installed bin folder; set by the build from the install layout.
#ifndef KOR_UPGRADER_RELDIR
#define KOR_UPGRADER_RELDIR "../libexec/storlane"
#endif
#ifndef KOR_PLUGIN_RELDIR
#define KOR_PLUGIN_RELDIR "../lib/storlane"
#endif

namespace kor::host {

HostEnv::HostEnv(std::string home) : m_home(std::move(home)) {
    if (m_home.empty()) {
        if (const char* env = std::getenv("STORLANE_HOME"); env && *env) m_home = env;
    }
    if (m_home.empty()) {
        std::string data;
        if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) data = xdg;
        else data = path::Join(std::getenv("HOME") ? std::getenv("HOME") : "/tmp", ".local/share");
        m_home = path::Join(data, "storlane-host");
    }
    while (m_home.size() > 1 && path::IsSep(m_home.back())) m_home.pop_back();
}

std::string HostEnv::hivePath() const { return path::Join(m_home, "registry.reg"); }
std::string HostEnv::odbcIniPath() const { return path::Join(m_home, "odbc.ini"); }
std::string HostEnv::databasePath() const { return path::Join(m_home, "storlane.db"); }
std::string HostEnv::sitesDir() const { return path::Join(m_home, "sites"); }

std::vector<std::pair<std::string, std::string>> HostEnv::childEnv() const {
    // ODBCSYSINI names a folder: the system odbc.ini/odbcinst.ini are looked up in
    // the home too, so nothing outside it decides which data sources exist.
    return {{"KOR_REGISTRY", hivePath()}, {"ODBCINI", odbcIniPath()}, {"ODBCSYSINI", m_home}};
}

void HostEnv::Apply() const {
    for (const auto& [name, value] : childEnv()) ::setenv(name.c_str(), value.c_str(), 1);
}

std::string UpgraderProgram() {
    if (const char* env = std::getenv("KOR_UPGRADER"); env && *env) return env;
    const std::string self = proc::SelfDir();
    for (const std::string& candidate : {path::Join(self, "KorSiteUpgrader"),
                                         path::Join(path::Join(self, KOR_UPGRADER_RELDIR), "KorSiteUpgrader")})
        if (proc::IsExecutable(candidate)) return candidate;
    return {};
}

std::string PluginDir() {
    if (const char* dir = std::getenv("KOR_LIB_DIR"); dir && *dir) return dir;
    const std::string installed = path::Join(proc::SelfDir(), KOR_PLUGIN_RELDIR);
    if (fs::IsDirectory(installed)) return installed;
    return path::Join(proc::SelfDir(), "../lib");
}

}  // namespace kor::host

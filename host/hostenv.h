// The stand-in host's home folder: the registry hive, the odbc.ini, the SQLite
// database and the demo sites, and the environment handed to every deliverable.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kor::host {

inline constexpr const char* kDataSourceName = "KorvaneStorlane7";

class HostEnv {
public:
    // `home` from --home, else $STORLANE_HOME, else $XDG_DATA_HOME/storlane-host
    // (XDG_DATA_HOME defaulting to ~/.local/share).
    explicit HostEnv(std::string home = {});

    const std::string& home() const { return m_home; }
    std::string hivePath() const;      // <home>/registry.reg
    std::string odbcIniPath() const;   // <home>/odbc.ini
    std::string databasePath() const;  // <home>/storlane.db, unless init named a database server
    std::string sitesDir() const;      // <home>/sites

    // KOR_REGISTRY, ODBCINI and ODBCSYSINI for a child process; Apply() also sets
    // them in this process so that the layers used in-process see the same home.
    std::vector<std::pair<std::string, std::string>> childEnv() const;
    void Apply() const;

private:
    std::string m_home;
};

// The add-ons the host drives, found as the site builder finds them: beside this
// program in the build tree, else where the install layout puts them relative to
// the installed bin folder (so any install prefix works).
// The site upgrader: $KOR_UPGRADER, else KorSiteUpgrader beside this program, else
// in the upgrader's install folder; "" when there is none.
std::string UpgraderProgram();
// The folder of libNetSetupWizard.so and the payment modules: $KOR_LIB_DIR, else the
// install layout's module folder when it exists, else ../lib (the build tree).
std::string PluginDir();

}  // namespace kor::host

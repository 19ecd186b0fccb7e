// A throw-away host home for the upgrader's tests: a SQLite database behind the
// real data source "KorvaneStorlane7" (unixODBC + the SQLite driver), the host's
// upgrade tables, a registry hive and a scripted message-box log.
//
// The data source is process-wide (the upgrader shares one connection), so one
// home serves a whole test binary; each test starts from empty tables.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/fileio.h"
#include "platform/odbc.h"
#include "platform/registry.h"
#include "upgrader/job/upgradejobsset.h"

namespace kor::upgrader::testing {

inline constexpr const char* kSqliteDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";
inline constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvane Storlane v7";

class UpgradeTestHome {
public:
    static UpgradeTestHome& Get() {
        static UpgradeTestHome home;
        return home;
    }

    const std::string& dir() const { return m_dir.path(); }
    std::string hivePath() const { return dir() + "/registry.reg"; }
    std::string uiLogPath() const { return dir() + "/ui.log"; }
    reg::Hive hive() const { return reg::Hive(hivePath()); }

    // Empty upgrade tables, the installed host version set (or removed when
    // empty), the shared connection closed and the message-box log emptied.
    void Reset(const std::string& hostVersion = "7.0.2") {
        CloseUpgradeDatabase();
        auto db = Open();
        db->Execute("DROP TABLE IF EXISTS [UpgradeJobs]");
        db->Execute("DROP TABLE IF EXISTS [UpgradeFiles]");
        db->Execute("CREATE TABLE [UpgradeJobs] ([nUpgradeID] INTEGER PRIMARY KEY AUTOINCREMENT, "
                    "[sName] VARCHAR(255), [nStatus] INTEGER, [sJobFileName] VARCHAR(255), [sJobVersion] VARCHAR(255))");
        db->Execute("CREATE TABLE [UpgradeFiles] ([nID] INTEGER PRIMARY KEY AUTOINCREMENT, [nUpgradeID] INTEGER, "
                    "[sNewVersionFile] VARCHAR(255), [sOldVersionFile] VARCHAR(255), [sUserFile] VARCHAR(255), "
                    "[sUpgradeFile] VARCHAR(255), [nStatus] INTEGER, [nUpgradeOptions] INTEGER)");
        auto h = hive();
        if (hostVersion.empty())
            (void)h.DeleteValue(reg::Root::LocalMachine, kUninstallKey, "DisplayVersion");
        else
            EXPECT_TRUE(h.SetString(reg::Root::LocalMachine, kUninstallKey, "DisplayVersion", hostVersion).ok());
        std::ofstream(uiLogPath(), std::ios::trunc).flush();
    }

    // A connection of the test's own, as the host would hold one.
    std::unique_ptr<odbc::Connection> Open() const { return odbc::Connection::Open("DSN=KorvaneStorlane7"); }

    int64_t AddJob(const std::string& site, const std::string& version, int64_t status, const std::string& document) {
        auto db = Open();
        db->Execute("INSERT INTO [UpgradeJobs] ([sName], [nStatus], [sJobFileName], [sJobVersion]) VALUES (?, ?, ?, ?)",
                    {site, status, document, version});
        return LastId(*db);
    }

    int64_t AddFile(int64_t job, const std::string& oldFile, const std::string& user, const std::string& newFile,
                    const std::string& upgrade, int64_t status, int64_t options) {
        auto db = Open();
        db->Execute("INSERT INTO [UpgradeFiles] ([nUpgradeID], [sNewVersionFile], [sOldVersionFile], [sUserFile], "
                    "[sUpgradeFile], [nStatus], [nUpgradeOptions]) VALUES (?, ?, ?, ?, ?, ?, ?)",
                    {job, newFile, oldFile, user, upgrade, status, options});
        return LastId(*db);
    }

    // One column of one row, read by the test's own connection.
    odbc::Field Column(const std::string& table, const std::string& column, const std::string& key, int64_t id) const {
        auto db = Open();
        auto rows = db->Query("SELECT [" + column + "] FROM [" + table + "] WHERE [" + key + "] = ?", {id});
        return rows.empty() ? odbc::Field{} : rows[0][0];
    }

    std::string UiLog() const {
        std::ifstream in(uiLogPath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    UpgradeTestHome() : m_dir("kor-upgrade-test") {
        std::ofstream(dir() + "/odbc.ini") << "[KorvaneStorlane7]\nDriver=" << kSqliteDriver
                                           << "\nDatabase=" << dir() << "/storlane.db\n";
        std::ofstream(dir() + "/odbcinst.ini").flush();
        setenv("ODBCINI", (dir() + "/odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", dir().c_str(), 1);
        setenv("KOR_REGISTRY", hivePath().c_str(), 1);
        setenv("KOR_UI_ANSWERS", "", 1);
        setenv("KOR_UI_LOG", uiLogPath().c_str(), 1);
    }

    static int64_t LastId(odbc::Connection& db) {
        return odbc::FieldInt(db.Query("SELECT last_insert_rowid()").at(0).at(0));
    }

    fs::TempDir m_dir;
};

}  // namespace kor::upgrader::testing

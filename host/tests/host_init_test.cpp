// storlane-host init, reg and sql, run as a real child process.
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/odbc.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/strings.h"

using namespace kor;

namespace {

const char* kUninstall = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvane Storlane v7";

class HostTest : public ::testing::Test {
protected:
    proc::Outcome Host(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
        args.insert(args.begin(), {"--home", m_home});
        proc::Options opt;
        opt.setEnv = std::move(env);
        auto r = proc::Run(path::Join(std::getenv("KOR_BIN_DIR"), "storlane-host"), args, opt);
        EXPECT_TRUE(r) << r.error().message;
        return r ? *r : proc::Outcome{};
    }
    std::string Read(const char* name) { return fs::ReadFile(path::Join(m_home, name)).value_or("(missing)"); }
    time_t MTime(const char* name) {
        struct stat st {};
        ::stat(path::Join(m_home, name).c_str(), &st);
        return st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec;
    }

    fs::TempDir m_dir{"kor-host"};
    std::string m_home = path::Join(m_dir.path(), "home");
};

}  // namespace

TEST_F(HostTest, InitBuildsAWorkingHomeAndIsIdempotent) {
    auto first = Host({"init"});
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("host version 7.0.0"), std::string::npos) << first.output;
    EXPECT_TRUE(fs::IsDirectory(path::Join(m_home, "sites")));

    auto tables = Host({"sql", "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"});
    EXPECT_EQ(tables.output, "Additional Files\nCatalog\nOCCProvider\nOCCProviderAttributes\nUpgradeFiles\nUpgradeJobs\n");
    auto version = Host({"reg", "get", kUninstall, "DisplayVersion"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "7.0.0\n");

    const std::string hive = Read("registry.reg"), ini = Read("odbc.ini"), db = Read("storlane.db");
    const auto hiveTime = MTime("registry.reg"), iniTime = MTime("odbc.ini"), dbTime = MTime("storlane.db");
    ASSERT_EQ(Host({"init"}).exitCode, 0);
    EXPECT_EQ(Read("registry.reg"), hive);
    EXPECT_EQ(Read("odbc.ini"), ini);
    EXPECT_EQ(Read("storlane.db"), db);
    EXPECT_EQ(MTime("registry.reg"), hiveTime);
    EXPECT_EQ(MTime("odbc.ini"), iniTime);
    EXPECT_EQ(MTime("storlane.db"), dbTime);
}

TEST_F(HostTest, VersionIsSetByInitAndKeptWhenNotGiven) {
    ASSERT_EQ(Host({"init", "--version", "7.2.1"}).exitCode, 0);
    EXPECT_EQ(Host({"reg", "get", kUninstall, "DisplayVersion"}).output, "7.2.1\n");
    ASSERT_EQ(Host({"init"}).exitCode, 0);
    EXPECT_EQ(Host({"reg", "get", kUninstall, "DisplayVersion"}).output, "7.2.1\n");
    EXPECT_EQ(Host({"init", "--version"}).exitCode, 2);
}

TEST_F(HostTest, TablesHaveTheHostColumnsAndKeys) {
    ASSERT_EQ(Host({"init"}).exitCode, 0);
    ::setenv("ODBCINI", path::Join(m_home, "odbc.ini").c_str(), 1);
    ::setenv("ODBCSYSINI", m_home.c_str(), 1);
    auto db = odbc::Connection::Open("ODBC;DSN=KorvaneStorlane7");
    struct Table { const char* name; std::vector<std::string> columns; };
    const Table tables[] = {
        {"[UpgradeJobs]", {"nUpgradeID", "sName", "nStatus", "sJobFileName", "sJobVersion"}},
        {"[UpgradeFiles]", {"nID", "nUpgradeID", "sNewVersionFile", "sOldVersionFile", "sUserFile", "sUpgradeFile",
                            "nStatus", "nUpgradeOptions"}},
        {"[OCCProviderAttributes]", {"ProviderID", "AttributeName", "Required", "AttributeType", "AttributeValue"}},
        {"[Additional Files]", {"bIncludeFlag", "sFilename", "sComment"}},
        {"[Catalog]", {"SINTLSYMBOLS"}},
    };
    for (const Table& t : tables) {
        odbc::Recordset rs(*db);
        rs.Open(t.name);
        std::vector<std::string> names;
        for (int i = 0; i < rs.ColumnCount(); ++i) names.push_back(rs.ColumnName(i));
        EXPECT_EQ(names, t.columns) << t.name;
    }
    odbc::Recordset provider(*db);
    provider.Open("[OCCProvider]");
    EXPECT_EQ(provider.ColumnCount(), 27);
    EXPECT_EQ(db->ColumnSize("[UpgradeJobs]", "sName"), 255);
    EXPECT_EQ(db->ColumnSize("[OCCProvider]", "MerchantID"), 255);

    // Keys are numbered by the database.
    ASSERT_EQ(Host({"sql", "INSERT INTO [UpgradeJobs] (sName, nStatus, sJobVersion) VALUES ('Shop', 1, '7.0.0')"}).exitCode, 0);
    ASSERT_EQ(Host({"sql", "INSERT INTO [UpgradeJobs] (sName, nStatus, sJobVersion) VALUES ('Other', 1, '7.0.0')"}).exitCode, 0);
    EXPECT_EQ(Host({"sql", "SELECT nUpgradeID, sName, nStatus, sJobFileName FROM [UpgradeJobs] ORDER BY 1"}).output,
              "1\tShop\t1\t\n2\tOther\t1\t\n");
    ::unsetenv("ODBCINI");
    ::unsetenv("ODBCSYSINI");
}

TEST_F(HostTest, RegGetSetDelete) {
    const std::string site = "HKLM\\Software\\Korvane\\Storlane7\\Sites\\My Shop";
    EXPECT_EQ(Host({"reg", "get", site, "OriginalVersion"}).exitCode, 1);  // missing: exit 1, nothing printed
    EXPECT_EQ(Host({"reg", "get", site, "OriginalVersion"}).output, "");
    ASSERT_EQ(Host({"reg", "set", site, "OriginalVersion", "6.5.0"}).exitCode, 0);
    ASSERT_EQ(Host({"reg", "set", site, "Count", "0x10", "--dword"}).exitCode, 0);
    EXPECT_EQ(Host({"reg", "get", site, "originalversion"}).output, "6.5.0\n");
    EXPECT_EQ(Host({"reg", "get", site, "Count"}).output, "16\n");
    EXPECT_EQ(reg::Hive(path::Join(m_home, "registry.reg"))
                  .GetDword(reg::Root::LocalMachine, "SOFTWARE\\Korvane\\Storlane7\\Sites\\My Shop", "Count").value(),
              16u);
    ASSERT_EQ(Host({"reg", "delete", site, "Count"}).exitCode, 0);
    EXPECT_EQ(Host({"reg", "get", site, "Count"}).exitCode, 1);
    ASSERT_EQ(Host({"reg", "delete", site}).exitCode, 0);
    EXPECT_EQ(Host({"reg", "get", site, "OriginalVersion"}).exitCode, 1);

    EXPECT_EQ(Host({"reg", "set", site, "N", "twelve", "--dword"}).exitCode, 2);
    auto badRoot = Host({"reg", "get", "HKXX\\Software", "x"});
    EXPECT_EQ(badRoot.exitCode, 2);
    EXPECT_NE(badRoot.output.find("HKXX"), std::string::npos);
    EXPECT_EQ(Host({"reg", "frob"}).exitCode, 2);
}

TEST_F(HostTest, MissingPiecesAreNamed) {
    // No data source yet: sql says which one is missing.
    ASSERT_TRUE(fs::MakeDirs(m_home));
    auto noDsn = Host({"sql", "SELECT 1"});
    EXPECT_EQ(noDsn.exitCode, 1);
    EXPECT_NE(noDsn.output.find("'KorvaneStorlane7' is not defined"), std::string::npos) << noDsn.output;

    // No driver.
    auto noDriver = Host({"init"}, {{"KOR_SQLITE_ODBC_DRIVER", "/nonexistent/libsqlite3odbc.so"}});
    EXPECT_EQ(noDriver.exitCode, 1);
    EXPECT_NE(noDriver.output.find("SQLite ODBC driver"), std::string::npos) << noDriver.output;

    // A damaged hive: named with its line, and left as it was.
    const std::string hivePath = path::Join(m_home, "registry.reg");
    ASSERT_TRUE(fs::WriteFileAtomic(hivePath, "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\X]\n\"a\"=garbage\n"));
    const std::string before = Read("registry.reg");
    for (const std::vector<std::string>& cmd : {std::vector<std::string>{"init"},
                                                 std::vector<std::string>{"reg", "get", "HKLM\\X", "a"},
                                                 std::vector<std::string>{"reg", "set", "HKLM\\X", "b", "c"}}) {
        auto r = Host(cmd);
        EXPECT_NE(r.exitCode, 0) << cmd[0];
        EXPECT_NE(r.output.find(hivePath + "' is damaged at line 3"), std::string::npos) << r.output;
    }
    EXPECT_EQ(Read("registry.reg"), before);
}

TEST_F(HostTest, HomeComesFromTheEnvironmentWhenNotGiven) {
    proc::Options opt;
    opt.setEnv = {{"STORLANE_HOME", m_home}};
    auto r = proc::Run(path::Join(std::getenv("KOR_BIN_DIR"), "storlane-host"), {"init"}, opt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode, 0) << r->output;
    EXPECT_TRUE(fs::Exists(path::Join(m_home, "registry.reg")));
}

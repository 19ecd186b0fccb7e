// storlane-host init, reg and sql, run as a real child process; init and sql on
// SQLite and (KOR_TEST_DATABASE=postgresql) on the tests' PostgreSQL server.
#include <sys/stat.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/odbc.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "tests/pg/pgserver.h"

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
    // init on this run's database: the home's SQLite file, or a new PostgreSQL database.
    std::vector<std::string> Init(std::vector<std::string> more = {}) {
        std::vector<std::string> args{"init"};
        if (pgtest::Wanted()) {
            if (m_url.empty()) m_url = pgtest::NewDatabase();
            args.insert(args.end(), {"--data-source", m_url});
        }
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::string Read(const char* name) { return fs::ReadFile(path::Join(m_home, name)).value_or("(missing)"); }
    time_t MTime(const char* name) {
        struct stat st {};
        ::stat(path::Join(m_home, name).c_str(), &st);
        return st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec;
    }

    fs::TempDir m_dir{"kor-host"};
    std::string m_home = path::Join(m_dir.path(), "home");
    std::string m_url;
};

#define SQLITE_ONLY() \
    if (pgtest::Wanted()) GTEST_SKIP() << "the same on every database"

}  // namespace

TEST_F(HostTest, InitBuildsAWorkingHomeAndIsIdempotent) {
    auto first = Host(Init());
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("host version 7.0.0"), std::string::npos) << first.output;
    EXPECT_TRUE(fs::IsDirectory(path::Join(m_home, "sites")));
    EXPECT_EQ(fs::Exists(path::Join(m_home, "storlane.db")), !pgtest::Wanted());

    for (const char* table : {"[Additional Files]", "[Catalog]", "[OCCProvider]", "[OCCProviderAttributes]",
                              "[UpgradeFiles]", "[UpgradeJobs]"}) {
        auto count = Host({"sql", std::string("SELECT COUNT(*) FROM ") + table});
        EXPECT_EQ(count.output, "0\n") << table;
    }
    auto version = Host({"reg", "get", kUninstall, "DisplayVersion"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, "7.0.0\n");

    const std::string hive = Read("registry.reg"), ini = Read("odbc.ini"), db = Read("storlane.db");
    const auto hiveTime = MTime("registry.reg"), iniTime = MTime("odbc.ini"), dbTime = MTime("storlane.db");
    ASSERT_EQ(Host({"init"}).exitCode, 0);  // a server data source made before is kept
    EXPECT_EQ(Read("registry.reg"), hive);
    EXPECT_EQ(Read("odbc.ini"), ini);
    EXPECT_EQ(Read("storlane.db"), db);
    EXPECT_EQ(MTime("registry.reg"), hiveTime);
    EXPECT_EQ(MTime("odbc.ini"), iniTime);
    EXPECT_EQ(MTime("storlane.db"), dbTime);
}

TEST_F(HostTest, VersionIsSetByInitAndKeptWhenNotGiven) {
    SQLITE_ONLY();
    ASSERT_EQ(Host({"init", "--version", "7.2.1"}).exitCode, 0);
    EXPECT_EQ(Host({"reg", "get", kUninstall, "DisplayVersion"}).output, "7.2.1\n");
    ASSERT_EQ(Host({"init"}).exitCode, 0);
    EXPECT_EQ(Host({"reg", "get", kUninstall, "DisplayVersion"}).output, "7.2.1\n");
    EXPECT_EQ(Host({"init", "--version"}).exitCode, 2);
}

TEST_F(HostTest, TablesHaveTheHostColumnsAndKeys) {
    ASSERT_EQ(Host(Init()).exitCode, 0);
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
        for (int i = 0; i < rs.ColumnCount(); ++i) names.push_back(str::ToLower(rs.ColumnName(i)));
        std::vector<std::string> want;
        for (const std::string& c : t.columns) want.push_back(str::ToLower(c));
        EXPECT_EQ(names, want) << t.name;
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
    SQLITE_ONLY();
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
    SQLITE_ONLY();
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
    SQLITE_ONLY();
    proc::Options opt;
    opt.setEnv = {{"STORLANE_HOME", m_home}};
    auto r = proc::Run(path::Join(std::getenv("KOR_BIN_DIR"), "storlane-host"), {"init"}, opt);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exitCode, 0) << r->output;
    EXPECT_TRUE(fs::Exists(path::Join(m_home, "registry.reg")));
}

// What --data-source refuses, and a server that cannot be reached: a clear message,
// and the home's data source stays as it was.
TEST_F(HostTest, DataSourceOptionRefusesWhatItCannotUse) {
    SQLITE_ONLY();
    ASSERT_EQ(Host({"init"}).exitCode, 0);
    const std::string ini = Read("odbc.ini");
    struct Case {
        const char* source;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {"postgresql://kor:secret@127.0.0.1:5432/shop", 2, "passwords are not written into odbc.ini"},
        {"Servername=x;PWD=secret;Driver=/nonexistent.so", 2, "passwords are not written into odbc.ini"},
        {"postgresql://kor@127.0.0.1:5432/", 2, "names no database"},
        {"postgresql://kor@127.0.0.1:99999/shop", 2, "'99999' is not a port number"},
        {"postgresql://kor@127.0.0.1/shop?sslmode=require", 2, "options after '?' are not taken"},
        {"postgresql://kor@127.0.0.1/shop%0A[Evil]", 2, "characters a data source cannot take"},
        {"mysql://kor:secret@127.0.0.1/shop", 2, "only postgresql:// addresses are known"},
        {"Servername=127.0.0.1;Database=shop", 2, "names no Driver"},
        {"Driver={No Such Driver};Database=shop", 2, "'No Such Driver' is neither a file nor registered"},
        {"shop", 2, "neither a postgresql:// address nor a connect string"},
        // Nothing listens on port 1: the driver's words, exit 1.
        {"postgresql://kor@127.0.0.1:1/shop", 1, "KorvaneStorlane7"},
    };
    for (const Case& c : cases) {
        auto r = Host({"init", "--data-source", c.source});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.source << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.source << "\n" << r.output;
        EXPECT_EQ(r.output.find("secret"), std::string::npos) << r.output;
        EXPECT_EQ(Read("odbc.ini"), ini) << c.source;
    }
    EXPECT_EQ(Host({"sql", "SELECT COUNT(*) FROM [UpgradeJobs]"}).output, "0\n");
}

// The address becomes a data source of the PostgreSQL driver in the home's own
// odbc.ini; the SQLite file is not made.
TEST_F(HostTest, PostgresqlAddressBecomesTheDataSource) {
    if (!pgtest::Wanted()) GTEST_SKIP() << "needs the tests' PostgreSQL server";
    ASSERT_EQ(Host(Init()).exitCode, 0);
    const std::string ini = Read("odbc.ini");
    const std::string database = m_url.substr(m_url.rfind('/') + 1);
    for (const std::string& line : {"Driver=" + pgtest::DriverPath(), std::string("Servername=127.0.0.1"),
                                    "Port=" + std::to_string(pgtest::Shared().port), "Database=" + database,
                                    std::string("Username=kor")})
        EXPECT_NE(ini.find(line + "\n"), std::string::npos) << line << "\n" << ini;
    EXPECT_FALSE(fs::Exists(path::Join(m_home, "storlane.db")));
    // The sql command reaches the server, and a statement it refuses is reported.
    EXPECT_EQ(Host({"sql", "INSERT INTO [Catalog] ([SINTLSYMBOLS]) VALUES ('GBP')"}).exitCode, 0);
    EXPECT_EQ(Host({"sql", "Select [Catalog].SINTLSYMBOLS from [Catalog]"}).output, "GBP\n");
    auto bad = Host({"sql", "SELECT [nNothing] FROM [Catalog]"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.output.find("nnothing"), std::string::npos) << bad.output;
}

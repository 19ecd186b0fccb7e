// The ODBC layer against SQLite through the real unixODBC driver manager.
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <cstdlib>
#include <glob.h>
#include <thread>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/odbc.h"
#include "platform/paths.h"

using namespace kor;
using odbc::Connection;
using odbc::DbException;
using odbc::Field;
using odbc::Recordset;

namespace {

std::string SqliteDriver() {
    glob_t g{};
    std::string found;
    if (::glob("/usr/lib/*/odbc/libsqlite3odbc.so", 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
    ::globfree(&g);
    return found;
}

// A private odbc.ini with three data sources: a working one, one whose driver is
// missing, and none other; ODBCINI/ODBCSYSINI point at it for the whole suite.
class OdbcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new fs::TempDir("kor-odbc");
        const std::string driver = SqliteDriver();
        ASSERT_FALSE(driver.empty()) << "SQLite ODBC driver not installed";
        const std::string ini = "[KorTest]\nDriver=" + driver + "\nDatabase=" + path::Join(s_dir->path(), "test.db") +
                                "\nTimeout=10000\n\n[KorNoDriver]\nDriver=/nonexistent/libnodriver.so\nDatabase=" +
                                path::Join(s_dir->path(), "x.db") + "\n";
        ASSERT_TRUE(fs::WriteFileAtomic(path::Join(s_dir->path(), "odbc.ini"), ini));
        ::setenv("ODBCINI", path::Join(s_dir->path(), "odbc.ini").c_str(), 1);
        ::setenv("ODBCSYSINI", s_dir->path().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(fs::RemoveFile(path::Join(s_dir->path(), "test.db")));
        m_db = Connection::Open("ODBC;DSN=KorTest");
        m_db->Execute(
            "CREATE TABLE [UpgradeFiles] (nID INTEGER PRIMARY KEY AUTOINCREMENT, nUpgradeID INTEGER, "
            "sUserFile VARCHAR(255), nStatus INTEGER)");
        m_db->Execute("CREATE TABLE [Additional Files] (bIncludeFlag BIT, sFilename VARCHAR(255), sComment VARCHAR(40))");
    }
    void AddFile(int job, const std::string& user, int status) {
        m_db->Execute("INSERT INTO [UpgradeFiles] (nUpgradeID, sUserFile, nStatus) VALUES (?, ?, ?)",
                      {int64_t{job}, user, int64_t{status}});
    }

    static fs::TempDir* s_dir;
    std::unique_ptr<Connection> m_db;
};
fs::TempDir* OdbcTest::s_dir = nullptr;

}  // namespace

TEST_F(OdbcTest, ConnectStringsInEveryForm) {
    for (const char* connect : {"ODBC;DSN=KorTest", "DSN=KorTest;", "KorTest", "odbc;dsn=KorTest;"}) {
        auto db = Connection::Open(connect);
        EXPECT_EQ(db->Query("SELECT count(*) FROM [UpgradeFiles]").at(0).at(0), Field(int64_t{0})) << connect;
    }
}

TEST_F(OdbcTest, MissingDataSourceOrDriverIsNamed) {
    try {
        Connection::Open("ODBC;DSN=KorvaneNowhere");
        FAIL() << "connected to a data source that does not exist";
    } catch (const DbException& e) {
        EXPECT_NE(std::string(e.what()).find("'KorvaneNowhere' is not defined"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("odbc.ini"), std::string::npos) << e.what();
        EXPECT_EQ(e.sqlState(), "IM002");
    }
    try {
        Connection::Open("DSN=KorNoDriver;");
        FAIL() << "connected without a driver";
    } catch (const DbException& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/libnodriver.so"), std::string::npos) << e.what();
    }
}

TEST_F(OdbcTest, DynasetWalksFiltersEditsAndAdds) {
    AddFile(1, "a.htm", 0);
    AddFile(2, "b.htm", 0);
    AddFile(1, "c's.htm", 1);
    Recordset rs(*m_db);
    rs.Open("[UpgradeFiles]", "[nUpgradeID] = 1");
    ASSERT_EQ(rs.GetRecordCount(), 2);
    EXPECT_EQ(rs.ColumnCount(), 4);  // the row identity stays hidden
    std::vector<std::string> seen;
    for (; !rs.IsEOF(); rs.MoveNext()) seen.push_back(rs.GetText("sUserFile"));
    EXPECT_EQ(seen, (std::vector<std::string>{"a.htm", "c's.htm"}));

    rs.MoveFirst();
    rs.Edit();
    rs.Set("nStatus", int64_t{2});
    EXPECT_EQ(rs.GetLong("NSTATUS"), 2);  // the edit buffer shows while editing
    rs.Update();
    EXPECT_EQ(rs.GetLong("nStatus"), 2);
    EXPECT_EQ(rs.GetText("sUserFile"), "a.htm");
    EXPECT_EQ(m_db->Query("SELECT nStatus FROM [UpgradeFiles] WHERE [nID] = 1").at(0).at(0), Field(int64_t{2}));
    EXPECT_EQ(m_db->Query("SELECT nStatus FROM [UpgradeFiles] WHERE [nID] = 2").at(0).at(0), Field(int64_t{0}));

    rs.AddNew();
    rs.Set("nUpgradeID", int64_t{1});
    rs.Set("sUserFile", std::string("new \"quoted\" 'file'"));
    rs.Update();
    ASSERT_EQ(rs.GetRecordCount(), 3);
    rs.Requery();
    ASSERT_EQ(rs.GetRecordCount(), 3);
    rs.MoveNext();
    rs.MoveNext();
    EXPECT_EQ(rs.GetText("sUserFile"), "new \"quoted\" 'file'");
    EXPECT_EQ(rs.GetLong("nID"), 4);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rs.Get("nStatus")));
    EXPECT_THROW(rs.Get("nNoSuchColumn"), DbException);
}

TEST_F(OdbcTest, UpdateOfARowDeletedMeanwhileThrows) {
    AddFile(1, "a.htm", 0);
    Recordset rs(*m_db);
    rs.Open("[UpgradeFiles]", "[nID] = ?", {int64_t{1}});
    ASSERT_FALSE(rs.IsEOF());
    Connection::Open("DSN=KorTest;")->Execute("DELETE FROM [UpgradeFiles]");
    rs.Edit();
    rs.Set("nStatus", int64_t{2});
    EXPECT_THROW(rs.Update(), DbException);
    EXPECT_EQ(m_db->Query("SELECT count(*) FROM [UpgradeFiles]").at(0).at(0), Field(int64_t{0}));
}

TEST_F(OdbcTest, BracketNamesYesNoColumnsAndSnapshots) {
    Recordset files(*m_db);
    files.Open("[Additional Files]");
    EXPECT_TRUE(files.IsEOF());
    EXPECT_TRUE(files.IsBOF());
    files.AddNew();
    files.Set("bIncludeFlag", int64_t{1});
    files.Set("sFilename", std::string("cgi-bin/pay.pl"));
    files.Update();
    files.Requery();
    ASSERT_FALSE(files.IsEOF());
    EXPECT_TRUE(files.GetBool("bIncludeFlag"));
    EXPECT_EQ(files.GetText("sComment"), "");

    Recordset snap(*m_db);
    snap.Open("Select [Additional Files].sFilename from [Additional Files]");
    ASSERT_EQ(snap.GetRecordCount(), 1);
    EXPECT_EQ(snap.ColumnName(0), "sFilename");
    EXPECT_THROW(snap.Edit(), DbException);
    Recordset table(*m_db);
    table.Open("[Additional Files]", {}, {}, Recordset::Mode::Snapshot);
    EXPECT_THROW(table.AddNew(), DbException);
}

TEST_F(OdbcTest, DeclaredSizeOfTextColumns) {
    EXPECT_EQ(m_db->ColumnSize("[Additional Files]", "sFilename"), 255);
    EXPECT_EQ(m_db->ColumnSize("[Additional Files]", "[sComment]"), 40);
    EXPECT_EQ(m_db->ColumnSize("[Additional Files]", "bIncludeFlag"), 255);  // not a text column
    EXPECT_EQ(m_db->ColumnSize("[Additional Files]", "sNothing"), std::nullopt);
    EXPECT_EQ(m_db->ColumnSize("[NoTable]", "x"), std::nullopt);
}

TEST_F(OdbcTest, ValuesGoInBoundAndComeBackWhole) {
    const std::string longText(10000, 'x');
    const std::string hostile = "'); DROP TABLE [UpgradeFiles]; --";
    m_db->Execute("CREATE TABLE t (i INTEGER, r REAL, s VARCHAR(255), n INTEGER)");
    EXPECT_EQ(m_db->Execute("INSERT INTO t VALUES (?, ?, ?, ?)", {int64_t{-5000000000}, 2.5, hostile, std::monostate{}}), 1);
    EXPECT_EQ(m_db->Execute("INSERT INTO t (s) VALUES (?)", {longText}), 1);
    std::vector<std::string> names;
    const auto rows = m_db->Query("SELECT i, r, s, n FROM t ORDER BY rowid", {}, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"i", "r", "s", "n"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], Field(int64_t{-5000000000}));
    EXPECT_EQ(rows[0][1], Field(2.5));
    EXPECT_EQ(rows[0][2], Field(hostile));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[0][3]));
    EXPECT_EQ(odbc::FieldText(rows[1][2]), longText);
    EXPECT_EQ(m_db->Execute("UPDATE t SET n = 1 WHERE i = 42"), 0);
    EXPECT_EQ(m_db->Query("SELECT count(*) FROM [UpgradeFiles]").at(0).at(0), Field(int64_t{0}));
    EXPECT_EQ(odbc::FieldText(Field(int64_t{7})), "7");
    EXPECT_EQ(odbc::FieldInt(Field(std::string("12"))), 12);
    EXPECT_FALSE(odbc::FieldBool(Field()));
}

TEST_F(OdbcTest, BadStatementThrowsWithState) {
    try {
        m_db->Execute("SELEC nonsense");
        FAIL();
    } catch (const DbException& e) {
        EXPECT_NE(std::string(e.what()).find("SELEC nonsense"), std::string::npos);
        EXPECT_FALSE(e.sqlState().empty());
    }
}

TEST_F(OdbcTest, BusyDatabaseIsWaitedFor) {
    AddFile(1, "a.htm", 0);
    // The first connection holds a write transaction open for a while.
    auto holder = Connection::Open("DSN=KorTest;");
    auto hdbc = static_cast<SQLHDBC>(holder->nativeHandle());
    ASSERT_TRUE(SQL_SUCCEEDED(SQLSetConnectAttr(hdbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)));
    holder->Execute("UPDATE [UpgradeFiles] SET nStatus = 5");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        SQLEndTran(SQL_HANDLE_DBC, hdbc, SQL_COMMIT);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(m_db->Execute("UPDATE [UpgradeFiles] SET nStatus = 6"));
    const auto waited = std::chrono::steady_clock::now() - start;
    release.join();
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_EQ(m_db->Query("SELECT nStatus FROM [UpgradeFiles]").at(0).at(0), Field(int64_t{6}));
}

// The ODBC layer through the real unixODBC driver manager, on SQLite and (with
// KOR_TEST_DATABASE=postgresql) on a PostgreSQL server of the tests' own: the same
// cases, the same SQL, on each.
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
#include "platform/strings.h"
#include "tests/pg/pgserver.h"

using namespace kor;
using odbc::Connection;
using odbc::DbException;
using odbc::Field;
using odbc::Recordset;

namespace {

std::string SqliteDriver() {
    glob_t g{};
    std::string found;
    // The first match across the multiarch library folders is used; with no match, found stays
    // empty and the EXPECT in TestDataSource reports it.
    if (::glob("/usr/lib/*/odbc/libsqlite3odbc.so", 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
    ::globfree(&g);
    return found;
}

// The body of the data source KorTest: a SQLite file in `dir`, or a new database on
// the tests' PostgreSQL server.
std::string TestDataSource(const std::string& dir) {
    if (!pgtest::Wanted()) {
        const std::string driver = SqliteDriver();
        EXPECT_FALSE(driver.empty()) << "SQLite ODBC driver not installed";
        // Timeout gives the SQLite driver a wait on a locked database, which
        // BusyDatabaseIsWaitedFor relies on.
        return "Driver=" + driver + "\nDatabase=" + path::Join(dir, "test.db") + "\nTimeout=10000\n";
    }
    const std::string url = pgtest::NewDatabase();
    // The database name is taken as everything after the last slash of the server URL.
    return pgtest::DataSourceBody(pgtest::Shared(), url.substr(url.rfind('/') + 1));
}

// A private odbc.ini with three data sources: a working one, one whose driver is
// missing, and none other; ODBCINI/ODBCSYSINI point at it for the whole suite.
class OdbcTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The folder is allocated on the heap so that it lives from suite setup to suite teardown,
        // across every test in the suite.
        s_dir = new fs::TempDir("kor-odbc");
        const std::string ini = "[KorTest]\n" + TestDataSource(s_dir->path()) +
                                "\n[KorNoDriver]\nDriver=/nonexistent/libnodriver.so\nDatabase=" +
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
        m_db = Connection::Open("ODBC;DSN=KorTest");
        // Every table is dropped and created again for each test, so counters start at 1 and
        // tables start empty; KeysAreNumberedAndTold and the nID checks depend on this.
        for (const char* table : {"[UpgradeFiles]", "[Additional Files]", "[Catalog]", "t"})
            m_db->Execute(std::string("DROP TABLE IF EXISTS ") + table);
        using odbc::ColumnType;
        m_db->CreateTable("[UpgradeFiles]", {{"nID", ColumnType::Counter}, {"nUpgradeID", ColumnType::Long},
                                             {"sUserFile", ColumnType::Text, 255}, {"nStatus", ColumnType::Long}});
        m_db->CreateTable("[Additional Files]", {{"bIncludeFlag", ColumnType::Bool}, {"sFilename", ColumnType::Text, 255},
                                                 {"sComment", ColumnType::Text, 40}});
    }
    void AddFile(int job, const std::string& user, int status) {
        // Values are bound as parameters, never pasted into the SQL, so quotes in names need no
        // escaping.
        m_db->Execute("INSERT INTO [UpgradeFiles] (nUpgradeID, sUserFile, nStatus) VALUES (?, ?, ?)",
                      {int64_t{job}, user, int64_t{status}});
    }

    static fs::TempDir* s_dir;
    std::unique_ptr<Connection> m_db;
};
fs::TempDir* OdbcTest::s_dir = nullptr;

}  // namespace

TEST_F(OdbcTest, ConnectStringsInEveryForm) {
    // Four spellings, with and without the ODBC; prefix, DSN=, trailing semicolon and mixed case,
    // must reach the same data source.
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
        // IM002 is the standard ODBC state for a data source name that is not found.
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
    // The filter keeps the rows added with upgrade id 1, nID 1 and 3, in insertion order.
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
    // The edit reached only the current row: nID 1 now holds 2, while nID 2 keeps 0.
    EXPECT_EQ(m_db->Query("SELECT nStatus FROM [UpgradeFiles] WHERE [nID] = 1").at(0).at(0), Field(int64_t{2}));
    EXPECT_EQ(m_db->Query("SELECT nStatus FROM [UpgradeFiles] WHERE [nID] = 2").at(0).at(0), Field(int64_t{0}));

    rs.AddNew();
    rs.Set("nUpgradeID", int64_t{1});
    rs.Set("sUserFile", std::string("new \"quoted\" 'file'"));
    rs.Update();
    // The added row is counted right after Update, before any Requery.
    ASSERT_EQ(rs.GetRecordCount(), 3);
    rs.Requery();
    ASSERT_EQ(rs.GetRecordCount(), 3);
    rs.MoveNext();
    rs.MoveNext();
    EXPECT_EQ(rs.GetText("sUserFile"), "new \"quoted\" 'file'");
    // Three rows came first, so the new row is numbered 4; its nStatus was never set and reads as
    // NULL.
    EXPECT_EQ(rs.GetLong("nID"), 4);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rs.Get("nStatus")));
    EXPECT_THROW(rs.Get("nNoSuchColumn"), DbException);
}

TEST_F(OdbcTest, UpdateOfARowDeletedMeanwhileThrows) {
    AddFile(1, "a.htm", 0);
    Recordset rs(*m_db);
    rs.Open("[UpgradeFiles]", "[nID] = ?", {int64_t{1}});
    ASSERT_FALSE(rs.IsEOF());
    // A second connection deletes the row, so Update finds nothing to change and must throw rather
    // than add the row again; the count stays 0.
    Connection::Open("DSN=KorTest;")->Execute("DELETE FROM [UpgradeFiles]");
    rs.Edit();
    rs.Set("nStatus", int64_t{2});
    EXPECT_THROW(rs.Update(), DbException);
    EXPECT_EQ(m_db->Query("SELECT count(*) FROM [UpgradeFiles]").at(0).at(0), Field(int64_t{0}));
}

TEST_F(OdbcTest, BracketNamesYesNoColumnsAndSnapshots) {
    Recordset files(*m_db);
    files.Open("[Additional Files]");
    // An empty recordset is at both BOF and EOF.
    EXPECT_TRUE(files.IsEOF());
    EXPECT_TRUE(files.IsBOF());
    files.AddNew();
    files.Set("bIncludeFlag", int64_t{1});
    files.Set("sFilename", std::string("cgi-bin/pay.pl"));
    files.Update();
    files.Requery();
    ASSERT_FALSE(files.IsEOF());
    EXPECT_TRUE(files.GetBool("bIncludeFlag"));
    // sComment was never set and reads back as "".
    EXPECT_EQ(files.GetText("sComment"), "");

    Recordset snap(*m_db);
    snap.Open("Select [Additional Files].sFilename from [Additional Files]");
    ASSERT_EQ(snap.GetRecordCount(), 1);
    EXPECT_TRUE(str::EqualsNoCase(snap.ColumnName(0), "sFilename")) << snap.ColumnName(0);
    // A recordset opened from a SELECT statement is read-only, as is a table opened in Snapshot
    // mode, so editing or adding throws.
    EXPECT_THROW(snap.Edit(), DbException);
    Recordset table(*m_db);
    table.Open("[Additional Files]", {}, {}, Recordset::Mode::Snapshot);
    EXPECT_THROW(table.AddNew(), DbException);
}

TEST_F(OdbcTest, DeclaredSizeOfTextColumns) {
    EXPECT_EQ(m_db->ColumnSize("[Additional Files]", "sFilename"), 255);
    EXPECT_EQ(m_db->ColumnSize("[Additional Files]", "[sComment]"), 40);
    // Bracketed and bare column names both work; a column that is not text reports 255, while an
    // unknown column or table gives nullopt.
    EXPECT_EQ(m_db->ColumnSize("[Additional Files]", "bIncludeFlag"), 255);  // not a text column
    EXPECT_EQ(m_db->ColumnSize("[Additional Files]", "sNothing"), std::nullopt);
    EXPECT_EQ(m_db->ColumnSize("[NoTable]", "x"), std::nullopt);
}

TEST_F(OdbcTest, ValuesGoInBoundAndComeBackWhole) {
    const std::string longText(10000, 'x');
    const std::string hostile = "'); DROP TABLE [UpgradeFiles]; --";
    m_db->Execute("CREATE TABLE t (i BIGINT, r DOUBLE PRECISION, s VARCHAR(20000), n INTEGER)");
    // -5000000000 does not fit in 32 bits, and the SQL-looking text is bound as data; the later
    // count on UpgradeFiles proves that table still exists.
    EXPECT_EQ(m_db->Execute("INSERT INTO t VALUES (?, ?, ?, ?)", {int64_t{-5000000000}, 2.5, hostile, std::monostate{}}), 1);
    EXPECT_EQ(m_db->Execute("INSERT INTO t (s) VALUES (?)", {longText}), 1);
    std::vector<std::string> names;
    const auto rows = m_db->Query("SELECT i, r, s, n FROM t ORDER BY s", {}, &names);
    EXPECT_EQ(names, (std::vector<std::string>{"i", "r", "s", "n"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], Field(int64_t{-5000000000}));
    EXPECT_EQ(rows[0][1], Field(2.5));
    EXPECT_EQ(rows[0][2], Field(hostile));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[0][3]));
    EXPECT_EQ(odbc::FieldText(rows[1][2]), longText);
    // An update that matches no row reports 0 affected rows, not an error.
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
    // Turning autocommit off keeps the holder's update in an open transaction until the thread
    // commits it 700 ms later.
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
    // Taking at least 300 ms shows the second update waited for the lock instead of failing; the
    // final value 6 shows it ran after the commit.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_EQ(m_db->Query("SELECT nStatus FROM [UpgradeFiles]").at(0).at(0), Field(int64_t{6}));
}

// The SQL the host's code writes: bracketed names (any case, spaces, quotes in
// them) and bare ones name the same table and column on every data source, and
// brackets inside literals are data.
TEST_F(OdbcTest, BracketedAndBareNamesMeanTheSame) {
    using odbc::ColumnType;
    m_db->CreateTable("[Catalog]", {{"SINTLSYMBOLS", ColumnType::Text, 255}, {"Say \"hi\"", ColumnType::Text, 20}});
    m_db->CreateTable("[Catalog]", {{"Other", ColumnType::Long}});  // exists: left as it is
    // Brackets inside the literal '[USD]' are data, not a name.
    m_db->Execute("INSERT INTO [catalog] ([SintlSymbols], [Say \"hi\"]) VALUES ('[USD]', ?)", {std::string("it's")});
    EXPECT_EQ(m_db->Query("Select [Catalog].SINTLSYMBOLS from [Catalog]"), (std::vector<std::vector<Field>>{{Field("[USD]")}}));
    EXPECT_EQ(m_db->Query("SELECT [Say \"hi\"] FROM Catalog WHERE [SINTLSYMBOLS] = '[USD]'"),
              (std::vector<std::vector<Field>>{{Field("it's")}}));
    // Unbalanced brackets inside literals must not be read as names; the query runs and counts 0.
    EXPECT_EQ(m_db->Query("SELECT COUNT(*) FROM [Additional Files] WHERE [sFilename] = 'a]b' OR [sFilename] = '[x'"),
              (std::vector<std::vector<Field>>{{Field(int64_t{0})}}));
    int found = 0;
    for (const std::string& t : m_db->TableNames())
        for (const char* want : {"UpgradeFiles", "Additional Files", "Catalog"}) found += str::EqualsNoCase(t, want);
    EXPECT_EQ(found, 3);
    EXPECT_THROW(m_db->Query("SELECT [NoSuchColumn] FROM [Catalog]"), DbException);
}

TEST_F(OdbcTest, KeysAreNumberedAndTold) {
    AddFile(7, "a.htm", 0);
    // Counters start at 1 because SetUp recreated the table.
    EXPECT_EQ(m_db->LastInsertId(), 1);
    AddFile(7, "b.htm", 0);
    EXPECT_EQ(m_db->LastInsertId(), 2);
    EXPECT_EQ(m_db->Query("SELECT [nID] FROM [UpgradeFiles] WHERE [sUserFile] = 'b.htm'").at(0).at(0), Field(int64_t{2}));
}

// A server that goes away: the statement fails with the data source's own words,
// what was written before stays, and a new connection carries on once it is back.
TEST(OdbcServerTest, ServerGoneMidRunLosesNothingWritten) {
    // This test needs a real server it can stop and restart, so on SQLite it is skipped.
    if (!pgtest::Wanted()) GTEST_SKIP() << "a database server only";
    fs::TempDir dir("kor-odbc-gone");
    auto server = pgtest::Start(path::Join(dir.path(), "cluster"));
    ASSERT_TRUE(server) << server.error().message;
    ASSERT_TRUE(fs::WriteFileAtomic(path::Join(dir.path(), "odbc.ini"), "[Gone]\n" + pgtest::DataSourceBody(*server, "postgres")));
    ::setenv("ODBCINI", path::Join(dir.path(), "odbc.ini").c_str(), 1);
    ::setenv("ODBCSYSINI", dir.path().c_str(), 1);
    auto db = Connection::Open("DSN=Gone");
    db->CreateTable("[Kept]", {{"nID", odbc::ColumnType::Counter}, {"sText", odbc::ColumnType::Text, 255}});
    db->Execute("INSERT INTO [Kept] ([sText]) VALUES ('before')");
    ASSERT_TRUE(pgtest::Stop(*server));
    try {
        db->Execute("INSERT INTO [Kept] ([sText]) VALUES ('during')");
        ADD_FAILURE() << "a statement ran on a stopped server";
    } catch (const DbException& e) {
        EXPECT_NE(std::string(e.what()).find("cannot "), std::string::npos) << e.what();
        // The message must contain "cannot " and run past 40 characters, showing the driver's own
        // words were kept.
        EXPECT_GT(std::string(e.what()).size(), 40u) << "the driver's own message is kept: " << e.what();
    }
    EXPECT_THROW(Connection::Open("DSN=Gone"), DbException);
    ASSERT_TRUE(pgtest::Restart(*server));
    auto again = Connection::Open("DSN=Gone");
    again->Execute("INSERT INTO [Kept] ([sText]) VALUES ('after')");
    // 'before' survived the stop, and 'during' was never written.
    EXPECT_EQ(again->Query("SELECT [sText] FROM [Kept] ORDER BY [nID]"),
              (std::vector<std::vector<Field>>{{Field("before")}, {Field("after")}}));
    // Both connections are closed before the server is stopped for good.
    again.reset();
    db.reset();
    EXPECT_TRUE(pgtest::Stop(*server));
}

// The connection / record-set layer over unixODBC. Every statement is prepared with
// `?` markers and its values bound; a result is read whole (column by column as
// text, converted by the column's described type) and the cursor freed at once,
// so no statement stays open between calls.
#include "platform/odbc.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/strings.h"

namespace kor::odbc {
namespace {

// Creates the process's single environment handle on first call through a function-local static
// and returns the same handle after that; a failed allocation throws and the next call tries
// again. The ODBC version attribute has to be set before any connection handle is allocated on the
// environment; ODBC 3 behaviour is what gives the five-character SQLSTATEs matched in
// ThrowConnectError.
SQLHENV Env() {
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
            throw DbException("cannot initialise the ODBC driver manager");
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

// One failure's diagnostics: the SQLSTATE and native error code of the first record only, and the
// messages of every record joined together.
struct Diag {
    std::string text;
    std::string state;
    long native = 0;
};

// Reads diagnostic records 1, 2, 3 and so on until SQLGetDiagRec stops succeeding, which it does
// once the records run out. With no record at all, the text falls back to a fixed message and the
// state stays empty.
Diag Diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    Diag d;
    for (SQLSMALLINT i = 1;; ++i) {
        // Five SQLSTATE characters plus the terminator.
        SQLCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLCHAR msg[1024] = {0};
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, i, state, &native, msg, sizeof msg, &len))) break;
        if (i == 1) {
            d.state = reinterpret_cast<char*>(state);
            d.native = native;
        }
        if (!d.text.empty()) d.text += "; ";
        d.text += reinterpret_cast<char*>(msg);
    }
    if (d.text.empty()) d.text = "unknown database error";
    return d;
}

// Reads the handle's diagnostics before anything else runs on it, so the records still belong to
// the call that failed.
[[noreturn]] void Throw(const std::string& what, SQLSMALLINT type, SQLHANDLE handle) {
    const Diag d = Diagnostics(type, handle);
    throw DbException(what + ": " + d.text, d.state, d.native);
}

void Check(SQLRETURN rc, const std::string& what, SQLSMALLINT type, SQLHANDLE handle) {
    // SQL_SUCCESS_WITH_INFO and SQL_NO_DATA both pass without an exception, so callers that care
    // about SQL_NO_DATA, such as fetch loops, have to test for it themselves.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) Throw(what, type, handle);
}

// A statement handle freed on every path.
class Stmt {
public:
    explicit Stmt(SQLHDBC dbc) {
        // When allocation fails there is no statement handle to ask, so the diagnostics come from
        // the connection handle.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_h))) Throw("cannot allocate a statement", SQL_HANDLE_DBC, dbc);
    }
    // Freeing the statement also drops any open cursor, so a statement that throws midway leaves
    // nothing open on the connection.
    ~Stmt() { SQLFreeHandle(SQL_HANDLE_STMT, m_h); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    SQLHSTMT h() const { return m_h; }

private:
    SQLHSTMT m_h = SQL_NULL_HSTMT;
};

// Buffers the bound parameters point into; they live until the statement has run.
struct ParamBuffers {
    // SQLBindParameter keeps only pointers, and the values behind them are read at SQLExecute.
    // Each vector is sized once, before any binding, so later writes never move the elements that
    // are already bound.
    std::vector<int64_t> ints;
    std::vector<double> reals;
    std::vector<SQLLEN> lengths;
};

// Parameters are numbered from 1 in the order of the `?` markers. String values are bound straight
// from the caller's strings, so `params` has to outlive the execute just as `buf` does.
void BindParams(const Stmt& st, const std::vector<Field>& params, ParamBuffers& buf) {
    buf.ints.assign(params.size(), 0);
    buf.reals.assign(params.size(), 0);
    buf.lengths.assign(params.size(), 0);
    for (size_t i = 0; i < params.size(); ++i) {
        const auto n = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc;
        if (const auto* v = std::get_if<int64_t>(&params[i])) {
            buf.ints[i] = *v;
            rc = SQLBindParameter(st.h(), n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &buf.ints[i], 0, nullptr);
        } else if (const auto* r = std::get_if<double>(&params[i])) {
            buf.reals[i] = *r;
            rc = SQLBindParameter(st.h(), n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &buf.reals[i], 0, nullptr);
        } else if (const auto* s = std::get_if<std::string>(&params[i])) {
            buf.lengths[i] = static_cast<SQLLEN>(s->size());
            // A column size of zero is not accepted for VARCHAR, so an empty string declares 1.
            // The indicator still carries the real length of 0, so the value sent is the empty
            // string and not NULL.
            rc = SQLBindParameter(st.h(), n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, s->empty() ? 1 : s->size(), 0,
                                  const_cast<char*>(s->data()), static_cast<SQLLEN>(s->size()), &buf.lengths[i]);
        } else {
            // Any other alternative, std::monostate included, is sent as SQL NULL: the indicator
            // says SQL_NULL_DATA and there is no buffer.
            buf.lengths[i] = SQL_NULL_DATA;
            rc = SQLBindParameter(st.h(), n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &buf.lengths[i]);
        }
        Check(rc, "cannot bind parameter " + std::to_string(i + 1), SQL_HANDLE_STMT, st.h());
    }
}

bool IsIntegerType(SQLSMALLINT t) {
    // SQL_BIT counts as an integer, so boolean columns read back as 0 or 1.
    return t == SQL_INTEGER || t == SQL_SMALLINT || t == SQL_TINYINT || t == SQL_BIGINT || t == SQL_BIT;
}
bool IsRealType(SQLSMALLINT t) {
    // NUMERIC and DECIMAL values are converted to double, so they keep only about 15 significant
    // digits.
    return t == SQL_DOUBLE || t == SQL_FLOAT || t == SQL_REAL || t == SQL_NUMERIC || t == SQL_DECIMAL;
}

// Text as the driver gives it, converted by the described type when it parses fully.
Field Convert(std::string text, SQLSMALLINT type) {
    // A conversion happens only when the whole text parses. For example, "42" in an SQL_INTEGER
    // column becomes 42, but "3.5" in that column stays text because strtoll stops at the '.'.
    // Empty text stays an empty string and never becomes a number.
    if (!text.empty() && IsIntegerType(type)) {
        char* end = nullptr;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        if (end && *end == '\0') return static_cast<int64_t>(v);
    } else if (!text.empty() && IsRealType(type)) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (end && *end == '\0') return v;
    }
    return text;
}

// Reads the value as character data in pieces of up to 4096 bytes. For a 5000-character value, the
// first call reports ind 5000, which is at least 4096, so it appends 4095 characters and goes
// round again; the second call reports 905, appends those, and the loop ends with all 5000. Every
// caller in this file reads columns in ascending order, as SQLGetData requires of drivers that
// lack SQL_GD_ANY_ORDER.
Field ReadColumn(const Stmt& st, SQLUSMALLINT col, SQLSMALLINT type) {
    std::string out;
    char buf[4096];
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st.h(), col, SQL_C_CHAR, buf, sizeof buf, &ind);
        // SQL_NO_DATA means the column has nothing left to give, so the loop ends with the text
        // gathered so far.
        if (rc == SQL_NO_DATA) break;
        Check(rc, "cannot read column " + std::to_string(col), SQL_HANDLE_STMT, st.h());
        // This is checked before any append, because the null indicator is negative and cannot be
        // used as a length.
        if (ind == SQL_NULL_DATA) return std::monostate{};
        if (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof buf))) {
            out.append(buf, sizeof buf - 1);  // truncated piece: the buffer less its terminator
            continue;
        }
        out.append(buf, static_cast<size_t>(ind));
        break;
    }
    return Convert(std::move(out), type);
}

// `names` runs in parallel with every row: row[i] is the value of column names[i].
struct ResultSet {
    std::vector<std::string> names;
    std::vector<std::vector<Field>> rows;
};

// The steps run in the order prepare, bind, execute, row count, describe, fetch every row. The
// Stmt is freed when the function returns or throws, so no cursor outlives the call. `affected`
// receives the driver's row count: 0 when the execute reports SQL_NO_DATA (a searched UPDATE or
// DELETE that matched nothing), and -1 when the driver does not know the count.
ResultSet RunStatement(SQLHDBC dbc, const std::string& sql, const std::vector<Field>& params, long* affected) {
    Stmt st(dbc);
    Check(SQLPrepare(st.h(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS),
          "cannot prepare \"" + sql + "\"", SQL_HANDLE_STMT, st.h());
    ParamBuffers buffers;
    BindParams(st, params, buffers);
    const SQLRETURN rc = SQLExecute(st.h());
    Check(rc, "cannot run \"" + sql + "\"", SQL_HANDLE_STMT, st.h());
    if (affected) {
        SQLLEN count = -1;
        if (rc == SQL_NO_DATA) count = 0;
        else SQLRowCount(st.h(), &count);
        *affected = static_cast<long>(count);
    }
    ResultSet result;
    SQLSMALLINT cols = 0;
    // Statements without a result set, such as INSERT or UPDATE, come back with no names and no
    // rows.
    if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(SQLNumResultCols(st.h(), &cols)) || cols <= 0) return result;
    std::vector<SQLSMALLINT> types(static_cast<size_t>(cols));
    for (SQLSMALLINT c = 1; c <= cols; ++c) {
        SQLCHAR name[256] = {0};
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        Check(SQLDescribeCol(st.h(), static_cast<SQLUSMALLINT>(c), name, sizeof name, &nameLen, &type, &size, &digits, &nullable),
              "cannot describe the result of \"" + sql + "\"", SQL_HANDLE_STMT, st.h());
        result.names.emplace_back(reinterpret_cast<char*>(name));
        // The described SQL type of each column is kept so that ReadColumn can convert the
        // column's text.
        types[static_cast<size_t>(c - 1)] = type;
    }
    for (;;) {
        const SQLRETURN f = SQLFetch(st.h());
        if (f == SQL_NO_DATA) break;
        Check(f, "cannot fetch from \"" + sql + "\"", SQL_HANDLE_STMT, st.h());
        std::vector<Field> row;
        row.reserve(static_cast<size_t>(cols));
        for (SQLSMALLINT c = 1; c <= cols; ++c)
            row.push_back(ReadColumn(st, static_cast<SQLUSMALLINT>(c), types[static_cast<size_t>(c - 1)]));
        result.rows.push_back(std::move(row));
    }
    return result;
}

// "ODBC;DSN=x" (the class library's form) and "DSN=x;" both reach the driver manager
// as "DSN=x;"; a bare name is taken as a data source name.
std::string NormaliseConnect(const std::string& connect) {
    std::string s = str::Trim(connect);
    // 5 is the length of "ODBC;".
    if (str::StartsWithNoCase(s, "ODBC;")) s = s.substr(5);
    else if (str::EqualsNoCase(s, "ODBC")) s.clear();
    if (!s.empty() && s.find('=') == std::string::npos) s = "DSN=" + s;
    return s;
}

// Matches the key case-insensitively, ignoring spaces, and the first match wins. For example, "DSN
// = x ; UID=y" with the name "DSN" gives "x". A missing key gives the empty string.
std::string ConnectAttribute(const std::string& connect, std::string_view name) {
    for (const std::string& part : str::Split(connect, ';')) {
        const size_t eq = part.find('=');
        if (eq != std::string::npos && str::EqualsNoCase(str::Trim(part.substr(0, eq)), name))
            return str::Trim(part.substr(eq + 1));
    }
    return {};
}

// Used only for message text. ODBCINI names the user file itself, while ODBCSYSINI names a
// directory, so "/odbc.ini" is added to it.
std::string IniLocations() {
    const char* user = std::getenv("ODBCINI");
    const char* sys = std::getenv("ODBCSYSINI");
    std::string where = std::string(user && *user ? user : "~/.odbc.ini");
    where += " and " + std::string(sys && *sys ? std::string(sys) + "/odbc.ini" : "the system odbc.ini");
    return where;
}

// "'<driver>' " as the data source names it, or "" when it cannot be read.
std::string DriverOf(const std::string& dsn) {
    char driver[1024] = {0};
    if (dsn.empty() || SQLGetPrivateProfileString(dsn.c_str(), "Driver", "", driver, sizeof driver, "odbc.ini") <= 0)
        return {};
    return "'" + std::string(driver) + "' ";
}

// A connect failure in words that name what is missing.
[[noreturn]] void ThrowConnectError(const std::string& connect, SQLHDBC dbc) {
    const Diag d = Diagnostics(SQL_HANDLE_DBC, dbc);
    const std::string dsn = ConnectAttribute(connect, "DSN");
    std::string message;
    if (d.state == "IM002")
        message = "ODBC data source '" + dsn + "' is not defined (looked in " + IniLocations() + ")";
    else if (d.state == "IM003")
        message = "the ODBC driver " + DriverOf(dsn) + "of data source '" + dsn + "' cannot be loaded (" + d.text + ")";
    else
        message = "cannot connect to ODBC data source '" + (dsn.empty() ? connect : dsn) + "': " + d.text;
    throw DbException(message, d.state, d.native);
}

// "[Additional Files]" -> "Additional Files", as catalogue functions want it.
std::string Unbracket(std::string_view name) {
    std::string s = str::Trim(name);
    if (s.size() >= 2 && s.front() == '[' && s.back() == ']') s = str::ReplaceAll(s.substr(1, s.size() - 2), "]]", "]");
    return s;
}

// Returns the empty string when the call fails. Longer answers are cut to the 255 characters the
// buffer holds.
std::string InfoText(SQLHDBC dbc, SQLUSMALLINT what) {
    char buf[256] = {0};
    SQLSMALLINT len = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, what, buf, sizeof buf, &len))) return {};
    return buf;
}

}  // namespace

// What differs between data sources: how names are quoted and folded, the column
// types of CreateTable, and how a dynaset finds its rows again. Read from the
// driver where ODBC describes it (quote character, identifier case); the rest is
// chosen by the product name, with standard SQL for products not named here.
struct Dialect {
    // The driver's DBMS name, compared case-insensitively in Of and shown in LastInsertId's error.
    std::string dbms;
    std::string quote = "\"";    // "" when the driver quotes no identifiers
    std::string quoteClose;      // when it differs from `quote`
    SQLUSMALLINT fold = SQL_IC_MIXED;  // SQL_IC_LOWER / SQL_IC_UPPER: the case of unquoted names
    // A row-identity pseudo column every table has, the marker its value is bound
    // by, and whether it survives an update of the row.
    std::string rowId;
    std::string rowIdMarker = "?";
    bool rowIdStable = false;
    bool returning = false;      // INSERT/UPDATE ... RETURNING gives the written row's identity
    std::string lastIdQuery;     // the last auto-numbered key of this session
    std::string counterType = "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
    std::string boolType = "SMALLINT DEFAULT 0";
    bool createIfNotExists = false;

    // Must be called on a connected handle, because SQLGetInfo asks the driver itself. Products
    // other than the two named here keep every default: they have no row-identity column, so
    // dynasets need a single-column key, and they have no last-id query, so LastInsertId throws.
    static Dialect Of(SQLHDBC dbc) {
        Dialect d;
        d.dbms = InfoText(dbc, SQL_DBMS_NAME);
        const std::string q = InfoText(dbc, SQL_IDENTIFIER_QUOTE_CHAR);
        // ODBC reports a single space when identifiers cannot be quoted, which is stored as "". An
        // empty answer, which also covers a failed call, keeps the standard double quote.
        d.quote = (q == " ") ? std::string() : (q.empty() ? std::string("\"") : q);
        SQLUSMALLINT fold = SQL_IC_MIXED;
        // SQL_IDENTIFIER_CASE answers with an SQLUSMALLINT. SQL_IC_SENSITIVE is kept as it is and,
        // like SQL_IC_MIXED, leaves names unfolded.
        if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_IDENTIFIER_CASE, &fold, sizeof fold, nullptr))) d.fold = fold;
        if (str::EqualsNoCase(d.dbms, "SQLite")) {
            // SQLite reads a double-quoted name that matches no column as a string
            // literal, so a mistyped name would pass silently; its brackets never do.
            d.quote = "[";
            d.quoteClose = "]";
            d.rowId = "rowid";
            d.rowIdStable = true;
            d.lastIdQuery = "SELECT last_insert_rowid()";
            d.counterType = "INTEGER PRIMARY KEY AUTOINCREMENT";
            d.boolType = "BIT DEFAULT 0";
            d.createIfNotExists = true;
        } else if (str::EqualsNoCase(d.dbms, "PostgreSQL")) {
            d.rowId = "ctid";  // moves when the row is updated: tables with a key use the key
            // The identity is read back as text, so the marker casts the bound value to tid for
            // the comparison.
            d.rowIdMarker = "CAST(? AS tid)";
            d.returning = true;
            d.lastIdQuery = "SELECT lastval()";
            d.createIfNotExists = true;
        }
        return d;
    }

    // Changes a name to the case in which the source stores unquoted names, so catalogue lookups
    // and quoted names match what an unquoted name would have meant. On a source that folds to
    // lower case, for example, "Orders" becomes "orders".
    std::string Fold(std::string name) const {
        if (fold == SQL_IC_LOWER) return str::ToLower(name);
        if (fold == SQL_IC_UPPER) return str::ToUpper(name);
        return name;
    }

    // Folds first, then wraps the name in quotes and doubles any closing quote inside it. With
    // brackets, for example, "a]b" becomes "[a]]b]". When the source has no quote character, the
    // folded name is returned bare.
    std::string Quote(std::string_view name) const {
        const std::string folded = Fold(std::string(name));
        if (quote.empty()) return folded;
        const std::string& close = quoteClose.empty() ? quote : quoteClose;
        return quote + str::ReplaceAll(folded, close, close + close) + close;
    }

    // Bracketed names into the driver's quotes; string literals and names already
    // in the driver's quotes pass as they are.
    std::string Native(std::string_view sql) const {
        std::string out;
        out.reserve(sql.size() + 16);
        for (size_t i = 0; i < sql.size();) {
            const char c = sql[i];
            if (c == '\'' || c == '"') {
                // The literal or quoted name is copied whole, including doubled quotes, so a '['
                // inside it is never read as a name. For example, on a source with double quotes
                // that folds to lower case, "SELECT [Order Id] FROM t WHERE n = '[x]'" becomes
                // "SELECT \"order id\" FROM t WHERE n = '[x]'".
                const size_t end = ClosingQuote(sql, i);
                out.append(sql.substr(i, end - i));
                i = end;
            } else if (c == '[') {
                std::string name;
                size_t j = i + 1;
                for (; j < sql.size(); ++j) {
                    if (sql[j] != ']') name += sql[j];
                    else if (j + 1 < sql.size() && sql[j + 1] == ']') name += sql[++j];
                    else break;
                }
                if (j >= sql.size()) {  // no closing bracket: not a name, leave it to the driver
                    out.append(sql.substr(i));
                    break;
                }
                // Routing the name through Quote also applies the source's case folding.
                out += Quote(name);
                i = j + 1;
            } else {
                out += c;
                ++i;
            }
        }
        return out;
    }

private:
    // The index just past the literal or quoted name that starts at `open`.
    static size_t ClosingQuote(std::string_view sql, size_t open) {
        const char q = sql[open];
        for (size_t j = open + 1; j < sql.size(); ++j) {
            if (sql[j] != q) continue;
            if (j + 1 < sql.size() && sql[j + 1] == q) ++j;
            else return j + 1;
        }
        return sql.size();
    }
};

std::string FieldText(const Field& f) {
    if (const auto* i = std::get_if<int64_t>(&f)) return std::to_string(*i);
    if (const auto* r = std::get_if<double>(&f)) return str::Format("%.15g", *r);
    if (const auto* s = std::get_if<std::string>(&f)) return *s;
    return {};
}

int64_t FieldInt(const Field& f) {
    if (const auto* i = std::get_if<int64_t>(&f)) return *i;
    // The cast truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
    if (const auto* r = std::get_if<double>(&f)) return static_cast<int64_t>(*r);
    if (const auto* s = std::get_if<std::string>(&f)) {
        char* end = nullptr;
        const long long v = std::strtoll(s->c_str(), &end, 10);
        // Takes the leading integer: "12abc" gives 12, and "abc" or "" gives 0.
        return (end != s->c_str()) ? v : 0;
    }
    return 0;
}

// Null, empty text and 0 are false. Any non-zero integer, including one parsed from text such as
// "1", is true.
bool FieldBool(const Field& f) { return FieldInt(f) != 0; }

// ---- Connection ----

struct Connection::Impl {
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    Dialect dialect;
    // Tables with no single-column key are cached as "" too, so the catalogue is asked only once
    // per table for each connection.
    std::map<std::string, std::string> keys;  // folded table name -> quoted key column ("" none)
    // The handle is disconnected before it is freed, which ODBC requires for a connected handle.
    // The `connected` flag keeps a failed Open from disconnecting a handle that never connected.
    ~Impl() {
        if (connected) SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
};

Connection::Connection() : m_impl(std::make_unique<Impl>()) {}
Connection::~Connection() = default;

std::unique_ptr<Connection> Connection::Open(const std::string& connect) {
    static std::mutex envMutex;  // the environment handle is made once, on first use
    SQLHENV env;
    {
        std::lock_guard<std::mutex> lock(envMutex);
        env = Env();
    }
    // The Connection exists before the handle is allocated, so if connecting throws, Impl's
    // destructor frees the handle.
    std::unique_ptr<Connection> db(new Connection());
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &db->m_impl->dbc)))
        throw DbException("cannot allocate an ODBC connection");
    const std::string conn = NormaliseConnect(connect);
    // This buffer receives the completed connect string, which is not used afterwards.
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    // SQL_DRIVER_NOPROMPT means the driver never opens a dialog; missing details make the call
    // fail instead.
    const SQLRETURN rc = SQLDriverConnect(db->m_impl->dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(conn.c_str())),
                                          SQL_NTS, out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) ThrowConnectError(conn, db->m_impl->dbc);
    db->m_impl->connected = true;
    // Read only once connected, since Dialect::Of asks the driver through the live connection.
    db->m_impl->dialect = Dialect::Of(db->m_impl->dbc);
    return db;
}

// Bracketed names are translated before the statement runs. The result is the affected row count:
// 0 when nothing matched, -1 when the driver does not say.
long Connection::Execute(const std::string& sql, const std::vector<Field>& params) {
    long affected = -1;
    RunStatement(m_impl->dbc, Native(sql), params, &affected);
    return affected;
}

std::vector<std::vector<Field>> Connection::Query(const std::string& sql, const std::vector<Field>& params,
                                                  std::vector<std::string>* columnNames) {
    ResultSet r = RunStatement(m_impl->dbc, Native(sql), params, nullptr);
    if (columnNames) *columnNames = std::move(r.names);
    return std::move(r.rows);
}

// Catalogue columns 4, 5 and 7 of SQLColumns are COLUMN_NAME, DATA_TYPE and COLUMN_SIZE. The table
// name is folded so it matches how the catalogue stores it, while column names are compared
// case-insensitively. A VARCHAR(40) column gives 40, a non-VARCHAR column gives 255, and an
// unknown column gives nullopt.
std::optional<int> Connection::ColumnSize(std::string_view table, std::string_view column) {
    Stmt st(m_impl->dbc);
    const std::string t = m_impl->dialect.Fold(Unbracket(table)), c = Unbracket(column);
    Check(SQLColumns(st.h(), nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>(t.c_str())), SQL_NTS,
                     nullptr, 0),
          "cannot describe the columns of " + t, SQL_HANDLE_STMT, st.h());
    for (;;) {
        const SQLRETURN f = SQLFetch(st.h());
        if (f == SQL_NO_DATA) return std::nullopt;
        Check(f, "cannot describe the columns of " + t, SQL_HANDLE_STMT, st.h());
        const std::string name = FieldText(ReadColumn(st, 4, SQL_VARCHAR));  // COLUMN_NAME
        if (!str::EqualsNoCase(name, c)) continue;
        const int64_t type = FieldInt(ReadColumn(st, 5, SQL_INTEGER));      // DATA_TYPE
        const Field size = ReadColumn(st, 7, SQL_INTEGER);                  // COLUMN_SIZE
        if (type != SQL_VARCHAR && type != SQL_WVARCHAR) return 255;
        if (std::holds_alternative<std::monostate>(size)) return std::nullopt;
        return static_cast<int>(FieldInt(size));
    }
}

// When the source cannot say IF NOT EXISTS, an existing table, matched case-insensitively against
// the folded name, makes the call return without doing anything. A Text column with size 50
// becomes VARCHAR(50).
void Connection::CreateTable(std::string_view table, const std::vector<ColumnDef>& columns) {
    const Dialect& d = m_impl->dialect;
    const std::string name = Unbracket(table);
    if (!d.createIfNotExists) {
        for (const std::string& t : TableNames())
            if (str::EqualsNoCase(t, d.Fold(name))) return;
    }
    std::string sql = std::string("CREATE TABLE ") + (d.createIfNotExists ? "IF NOT EXISTS " : "") + d.Quote(name) + " (";
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnDef& c = columns[i];
        sql += (i ? ", " : "") + d.Quote(c.name) + " ";
        switch (c.type) {
        case ColumnType::Counter: sql += d.counterType; break;
        case ColumnType::Long: sql += "INTEGER"; break;
        case ColumnType::Bool: sql += d.boolType; break;
        case ColumnType::Text: sql += "VARCHAR(" + std::to_string(c.size) + ")"; break;
        }
    }
    // Sent as built, skipping Native, because Quote has already put every name in the driver's
    // form.
    RunStatement(m_impl->dbc, sql + ")", {}, nullptr);
}

// Only the SQLite and PostgreSQL dialects have a query for this; on any other source the call
// throws. The value belongs to the session, so it reflects the last insert made on this
// connection.
int64_t Connection::LastInsertId() {
    if (m_impl->dialect.lastIdQuery.empty())
        throw DbException("the data source (" + m_impl->dialect.dbms + ") does not tell the key of an added row");
    const auto rows = RunStatement(m_impl->dbc, m_impl->dialect.lastIdQuery, {}, nullptr).rows;
    if (rows.empty() || rows.front().empty()) throw DbException("the data source has no added row to tell the key of");
    return FieldInt(rows.front().front());
}

// Only entries of type TABLE are listed, so views and system tables are left out. Column 3 of
// SQLTables is TABLE_NAME, returned as the catalogue stores it.
std::vector<std::string> Connection::TableNames() {
    Stmt st(m_impl->dbc);
    Check(SQLTables(st.h(), nullptr, 0, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>("TABLE")), SQL_NTS),
          "cannot list the tables", SQL_HANDLE_STMT, st.h());
    std::vector<std::string> names;
    for (;;) {
        const SQLRETURN f = SQLFetch(st.h());
        if (f == SQL_NO_DATA) break;
        Check(f, "cannot list the tables", SQL_HANDLE_STMT, st.h());
        names.push_back(FieldText(ReadColumn(st, 3, SQL_VARCHAR)));  // TABLE_NAME
    }
    return names;
}

std::string Connection::Native(std::string_view sql) const { return m_impl->dialect.Native(sql); }
const std::string& Connection::DbmsName() const { return m_impl->dialect.dbms; }

// Returns the raw connection handle, which stays owned by this Connection.
void* Connection::nativeHandle() const { return m_impl->dbc; }

// ---- Recordset ----

namespace {
// The alias of the identity column that dynaset queries put first. Load then strips that column
// off by its position.
constexpr const char* kRowIdColumn = "kor_rowid_";
}

// A record set holds its whole result in memory. `pos` is the current row, and pos == rows.size()
// is EOF. `buffer` and `dirty` hold the values of an Edit or AddNew until Update writes them or
// CancelUpdate drops them.
struct Recordset::Impl {
    enum class EditMode { None, Edit, Add };

    Connection& db;
    bool open = false;
    Mode mode = Mode::Dynaset;
    std::string table;  // as written, for dynasets; empty for statements
    std::string sql;
    std::vector<Field> params;
    std::vector<std::string> names;
    std::vector<std::vector<Field>> rows;
    // Dynasets: the SQL of the row identity ("" when the table has none: read-only),
    // the marker its value is bound by, and each row's value.
    std::string identity;
    std::string identityMarker = "?";
    std::vector<Field> rowIds;
    size_t pos = 0;
    EditMode editMode = EditMode::None;
    std::vector<Field> buffer;
    std::vector<bool> dirty;

    explicit Impl(Connection& c) : db(c) {}
    SQLHDBC dbc() const { return db.m_impl->dbc; }
    const Dialect& dialect() const { return db.m_impl->dialect; }

    // The table's single-column primary key as the driver quotes it; "" when it has none.
    std::string PrimaryKey() const {
        const std::string name = dialect().Fold(Unbracket(table));
        auto& cache = db.m_impl->keys;
        if (auto it = cache.find(name); it != cache.end()) return it->second;
        Stmt st(dbc());
        std::vector<std::string> columns;
        if (SQL_SUCCEEDED(SQLPrimaryKeys(st.h(), nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>(name.c_str())),
                                         SQL_NTS))) {
            while (SQL_SUCCEEDED(SQLFetch(st.h()))) columns.push_back(FieldText(ReadColumn(st, 4, SQL_VARCHAR)));
        }
        const std::string key = columns.size() == 1 ? dialect().Quote(columns.front()) : std::string();
        cache.emplace(name, key);
        return key;
    }

    // A pseudo column that no update moves, else the table's key, else one that an
    // update moves (the new value is read back by RETURNING).
    void ChooseIdentity() {
        const Dialect& d = dialect();
        identityMarker = "?";
        if (d.rowIdStable) {
            identity = d.rowId;
        } else if (std::string key = PrimaryKey(); !key.empty()) {
            identity = key;
        } else if (!d.rowId.empty() && d.returning) {
            identity = d.rowId;
            identityMarker = d.rowIdMarker;
        } else {
            identity.clear();
        }
    }

    // The first column is the identity only when the SQL was built with it, so it is removed from
    // the names and from every row and kept in `rowIds`. Reloading sends the cursor back to the
    // first row and ends any edit in progress.
    void Load() {
        ResultSet r = RunStatement(dbc(), db.Native(sql), params, nullptr);
        rowIds.clear();
        if (mode == Mode::Dynaset && !identity.empty()) {
            r.names.erase(r.names.begin());
            for (auto& row : r.rows) {
                rowIds.push_back(std::move(row.front()));
                row.erase(row.begin());
            }
        }
        names = std::move(r.names);
        rows = std::move(r.rows);
        pos = 0;
        editMode = EditMode::None;
    }

    // The stored row with this identity, as the set's columns; nullopt when gone.
    std::optional<std::vector<Field>> ReadRow(const Field& rowId) {
        // Uses SELECT *, which gives the same columns Load keeps once the identity is stripped.
        // The row is read without the set's filter.
        auto found = db.Query("SELECT * FROM " + table + " WHERE " + identity + " = " + identityMarker, {rowId});
        if (found.empty()) return std::nullopt;
        return std::move(found.front());
    }

    void RequireWritable() const {
        // Snapshots, including every set opened from a SELECT statement, cannot be written.
        if (mode != Mode::Dynaset) throw DbException("the record set is read-only");
        if (identity.empty()) throw DbException(table + " has no key to write its rows back by; the record set is read-only");
    }

    // Matches case-insensitively and takes the first match. Unlike ColumnIndex, which returns -1,
    // an unknown name throws here.
    int IndexOrThrow(std::string_view column) const {
        for (size_t i = 0; i < names.size(); ++i)
            if (str::EqualsNoCase(names[i], column)) return static_cast<int>(i);
        throw DbException("no column '" + std::string(column) + "' in " + (table.empty() ? sql : table));
    }

    void RequireCurrent() const {
        if (!open) throw DbException("the record set is not open");
        if (pos >= rows.size()) throw DbException("no current record");
    }

    void UpdateCurrent(const std::vector<std::string>& cols, std::vector<Field> values);
    void Insert(const std::vector<std::string>& cols, const std::vector<Field>& values);
};

Recordset::Recordset(Connection& db) : m_impl(std::make_unique<Impl>(db)) {}
Recordset::~Recordset() = default;

// A source that starts with SELECT followed by a non-alphanumeric character is a statement.
// "SELECT * FROM t" is a statement, while "SELECTED" or a bare "SELECT" is taken as a table name.
// A statement is always opened as a snapshot, and the filter and sort are inserted into the SQL as
// they are written.
void Recordset::Open(const std::string& source, const std::string& filter, const std::vector<Field>& params, Mode mode,
                     const std::string& sort) {
    Impl& m = *m_impl;
    const std::string src = str::Trim(source);
    const bool statement = str::StartsWithNoCase(src, "SELECT") && src.size() > 6 && !std::isalnum(static_cast<unsigned char>(src[6]));
    m.mode = statement ? Mode::Snapshot : mode;
    m.table = statement ? std::string() : src;
    if (statement) {
        // Wrapping the statement as a derived table lets WHERE and ORDER BY apply to its result,
        // whatever clauses it already has.
        m.sql = (filter.empty() && sort.empty()) ? src : "SELECT * FROM (" + src + ") kor_source_";
    } else {
        if (m.mode == Mode::Dynaset) m.ChooseIdentity();
        const bool withIdentity = m.mode == Mode::Dynaset && !m.identity.empty();
        // For example, a dynaset over [Orders] on SQLite runs "SELECT rowid AS kor_rowid_, * FROM
        // [Orders]".
        m.sql = std::string("SELECT ") + (withIdentity ? m.identity + " AS " + kRowIdColumn + ", " : "") + "* FROM " + src;
    }
    if (!filter.empty()) m.sql += " WHERE (" + filter + ")";
    if (!sort.empty()) m.sql += " ORDER BY " + sort;
    m.params = params;
    // The set is marked closed before the query runs, so if Load throws, the set stays closed.
    m.open = false;
    m.Load();
    m.open = true;
}

void Recordset::Requery() {
    if (!m_impl->open) throw DbException("the record set is not open");
    m_impl->Load();
}

// The SQL and parameters are kept, but the set is marked closed, so Requery throws until Open runs
// again.
void Recordset::Close() {
    m_impl->open = false;
    m_impl->rows.clear();
    m_impl->rowIds.clear();
    m_impl->names.clear();
    m_impl->editMode = Impl::EditMode::None;
}

bool Recordset::IsOpen() const { return m_impl->open; }
bool Recordset::IsEOF() const { return m_impl->pos >= m_impl->rows.size(); }
// True only for an empty set; it does not depend on the cursor position.
bool Recordset::IsBOF() const { return m_impl->rows.empty(); }
void Recordset::MoveFirst() { m_impl->pos = 0; }
void Recordset::MoveNext() {
    // Stops at EOF, so extra calls have no effect.
    if (m_impl->pos < m_impl->rows.size()) ++m_impl->pos;
}
long Recordset::GetRecordCount() const { return static_cast<long>(m_impl->rows.size()); }

int Recordset::ColumnCount() const { return static_cast<int>(m_impl->names.size()); }
// An index out of range throws std::out_of_range from at().
const std::string& Recordset::ColumnName(int index) const { return m_impl->names.at(static_cast<size_t>(index)); }

int Recordset::ColumnIndex(std::string_view name) const {
    for (size_t i = 0; i < m_impl->names.size(); ++i)
        if (str::EqualsNoCase(m_impl->names[i], name)) return static_cast<int>(i);
    return -1;
}

// While an edit is in progress the values come from the edit buffer, so values given to Set can be
// read back before Update. The reference points into the set's vectors, so a reload or a new edit
// can leave it dangling.
const Field& Recordset::Get(int index) const {
    const Impl& m = *m_impl;
    if (index < 0 || static_cast<size_t>(index) >= m.names.size())
        throw DbException("column index " + std::to_string(index) + " out of range");
    if (m.editMode != Impl::EditMode::None) return m.buffer[static_cast<size_t>(index)];
    m.RequireCurrent();
    return m.rows[m.pos][static_cast<size_t>(index)];
}

const Field& Recordset::Get(std::string_view column) const { return Get(m_impl->IndexOrThrow(column)); }
std::string Recordset::GetText(std::string_view column) const { return FieldText(Get(column)); }
// The 64-bit value is cut down to 32 bits by the cast.
int32_t Recordset::GetLong(std::string_view column) const { return static_cast<int32_t>(FieldInt(Get(column))); }
bool Recordset::GetBool(std::string_view column) const { return FieldBool(Get(column)); }

// Copies the current row into the buffer and marks every column unchanged, so Update writes only
// the columns that Set touches.
void Recordset::Edit() {
    Impl& m = *m_impl;
    m.RequireCurrent();
    m.RequireWritable();
    m.buffer = m.rows[m.pos];
    m.dirty.assign(m.names.size(), false);
    m.editMode = Impl::EditMode::Edit;
}

// Needs no current row, so it works on an empty set. Every column starts as null, and columns
// never given to Set are left out of the INSERT, so the table's defaults apply to them.
void Recordset::AddNew() {
    Impl& m = *m_impl;
    if (!m.open) throw DbException("the record set is not open");
    m.RequireWritable();
    m.buffer.assign(m.names.size(), std::monostate{});
    m.dirty.assign(m.names.size(), false);
    m.editMode = Impl::EditMode::Add;
}

void Recordset::Set(std::string_view column, Field value) {
    Impl& m = *m_impl;
    if (m.editMode == Impl::EditMode::None) throw DbException("Set without Edit or AddNew");
    const auto i = static_cast<size_t>(m.IndexOrThrow(column));
    m.buffer[i] = std::move(value);
    m.dirty[i] = true;
}

// Changed column names are put back in brackets, so that Native gives them the driver's quotes and
// case. For example, "a]b" becomes "[a]]b]". An Edit with no changes runs no statement, and an
// AddNew with no changes inserts DEFAULT VALUES.
void Recordset::Update() {
    Impl& m = *m_impl;
    if (m.editMode == Impl::EditMode::None) throw DbException("Update without Edit or AddNew");
    std::vector<std::string> cols;
    std::vector<Field> values;
    for (size_t i = 0; i < m.names.size(); ++i) {
        if (!m.dirty[i]) continue;
        cols.push_back("[" + str::ReplaceAll(m.names[i], "]", "]]") + "]");
        values.push_back(m.buffer[i]);
    }
    const Impl::EditMode how = m.editMode;
    m.editMode = Impl::EditMode::None;  // whatever happens below, the edit is over
    if (how == Impl::EditMode::Edit) {
        if (!cols.empty()) m.UpdateCurrent(cols, std::move(values));
        return;
    }
    m.Insert(cols, values);
}

// The identity value is added last, matching the marker at the end of the WHERE clause. Without
// RETURNING, a count of 0 means the row is gone, while -1 (unknown) is accepted.
void Recordset::Impl::UpdateCurrent(const std::vector<std::string>& cols, std::vector<Field> values) {
    std::string update = "UPDATE " + table + " SET ";
    for (size_t i = 0; i < cols.size(); ++i) update += (i ? ", " : "") + cols[i] + " = ?";
    update += " WHERE " + identity + " = " + identityMarker;
    values.push_back(rowIds[pos]);
    if (dialect().returning) {
        // The identity may move with the update (a row's physical place): take the new one.
        const auto moved = db.Query(update + " RETURNING " + identity, values);
        if (moved.empty()) throw DbException("the record no longer exists in " + table);
        rowIds[pos] = moved.front().front();
    } else if (db.Execute(update, values) == 0) {
        throw DbException("the record no longer exists in " + table);
    }
    // The row is read back so the set shows the stored values, including any the database changed.
    // If the read finds nothing, the old values stay in the set.
    if (auto row = ReadRow(rowIds[pos])) rows[pos] = std::move(*row);
}

void Recordset::Impl::Insert(const std::vector<std::string>& cols, const std::vector<Field>& values) {
    std::string insert = "INSERT INTO " + table;
    if (cols.empty()) {
        insert += " DEFAULT VALUES";
    } else {
        std::string marks;
        insert += " (";
        for (size_t i = 0; i < cols.size(); ++i) {
            insert += (i ? ", " : "") + cols[i];
            marks += i ? ", ?" : "?";
        }
        insert += ") VALUES (" + marks + ")";
    }
    Field rowId;
    // If RETURNING gives no row, rowId stays null. A null matches nothing under =, so nothing is
    // added to the set.
    if (dialect().returning) {
        const auto added = db.Query(insert + " RETURNING " + identity, values);
        if (!added.empty()) rowId = added.front().front();
    } else {
        db.Execute(insert, values);
        // Without RETURNING, the key of the new row is known only when the identity is the
        // source's own pseudo column, which last-id queries report.
        if (identity != dialect().rowId) return;  // the new row shows on the next Requery
        rowId = db.LastInsertId();
    }
    // The new row joins the end of the set, as a dynaset shows added records.
    if (auto row = ReadRow(rowId)) {
        rows.push_back(std::move(*row));
        rowIds.push_back(std::move(rowId));
    }
}

// Drops the edit buffer's values: Get returns the stored row again, and the next Edit or AddNew
// resets `dirty`.
void Recordset::CancelUpdate() { m_impl->editMode = Impl::EditMode::None; }

}  // namespace kor::odbc

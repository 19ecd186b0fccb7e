// A thin connection / record-set layer over unixODBC, with the operations the
// class library's ODBC classes gave: open by connect string, open a table with a
// filter, walk rows, read columns, edit/add and update, requery, run a statement.
//
// Database errors are thrown as DbException; callers catch them where the
// original code had its handlers. Values only ever reach SQL as bound parameters.
//
// The SQL callers write is the same for every driver: names in brackets
// ([UpgradeFiles], [Additional Files], [nID]) reach the driver in its own identifier
// quotes (SQLGetInfo SQL_IDENTIFIER_QUOTE_CHAR), folded to the case the data source
// gives unquoted names (SQL_IDENTIFIER_CASE), so [Catalog] and Catalog name one table
// everywhere, as in a case-insensitive database. Column types, auto-numbered keys and
// the row identity dynasets write back by are chosen here per data source; names
// read back (column names, table names) come in the data source's case. A busy
// database is waited for (the data source's time-out), not a failure.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kor::odbc {

class DbException : public std::runtime_error {
public:
    DbException(const std::string& message, std::string sqlState = {}, long nativeError = 0)
        : std::runtime_error(message), m_sqlState(std::move(sqlState)), m_native(nativeError) {}
    const std::string& sqlState() const { return m_sqlState; }
    long nativeError() const { return m_native; }

private:
    std::string m_sqlState;
    long m_native;
};

// A column value or a bound parameter: NULL, integer, real or text.
using Field = std::variant<std::monostate, int64_t, double, std::string>;

std::string FieldText(const Field& f);    // NULL -> "", numbers in decimal
int64_t FieldInt(const Field& f);         // NULL/unparsable -> 0
bool FieldBool(const Field& f);           // non-zero

// A column of a table made by Connection::CreateTable, in the data source's own types.
enum class ColumnType {
    Counter,  // the table's key, numbered by the database from 1 on insert
    Long,     // 32-bit integer
    Bool,     // yes/no, 0 or 1, default 0
    Text,     // variable character data of at most `size` characters
};
struct ColumnDef {
    std::string name;  // without brackets
    ColumnType type = ColumnType::Text;
    int size = 255;    // Text only
};

class Connection {
public:
    // Accepts "ODBC;DSN=Name", "DSN=Name;" and full ODBC connect strings.
    // Throws DbException with a message that names a missing data source or driver.
    static std::unique_ptr<Connection> Open(const std::string& connect);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs a statement with `?` placeholders; returns the rows affected (or -1).
    long Execute(const std::string& sql, const std::vector<Field>& params = {});

    // Runs a query and returns every row (column order as selected).
    std::vector<std::vector<Field>> Query(const std::string& sql, const std::vector<Field>& params = {},
                                          std::vector<std::string>* columnNames = nullptr);

    // The declared size of a text column: the precision for variable character
    // columns, 255 for other types, nullopt when the data source does not describe it.
    std::optional<int> ColumnSize(std::string_view table, std::string_view column);

    // Creates `table` ("[Name]" or "Name") with these columns unless a table of that
    // name exists (then it is left as it is). Throws DbException when it cannot.
    void CreateTable(std::string_view table, const std::vector<ColumnDef>& columns);

    // The Counter key the last INSERT on this connection was given. Throws
    // DbException when the data source cannot tell (no insert yet).
    int64_t LastInsertId();

    // The names of the data source's tables, in its own case and order.
    std::vector<std::string> TableNames();

    // The statement as the driver receives it: bracketed names in its quotes.
    std::string Native(std::string_view sql) const;

    // The product behind the data source ("SQLite", "PostgreSQL", ...), for messages.
    const std::string& DbmsName() const;

    void* nativeHandle() const;  // SQLHDBC

private:
    Connection();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    friend class Recordset;
};

// A record set over one table (a dynaset: editable) or a statement (read-only snapshot).
// Rows are fetched when the set is opened or requeried; Edit/AddNew + Update write
// through to the table by its row identity.
class Recordset {
public:
    enum class Mode { Dynaset, Snapshot };

    explicit Recordset(Connection& db);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // `source` is a table text ("[UpgradeJobs]") or a SELECT statement (then Snapshot).
    // `filter` is the WHERE condition, with `?` for `params`; `sort` the ORDER BY.
    void Open(const std::string& source, const std::string& filter = {},
              const std::vector<Field>& params = {}, Mode mode = Mode::Dynaset,
              const std::string& sort = {});
    void Requery();
    void Close();
    bool IsOpen() const;

    bool IsEOF() const;
    bool IsBOF() const;
    void MoveFirst();
    void MoveNext();
    long GetRecordCount() const;

    int ColumnCount() const;
    const std::string& ColumnName(int index) const;
    int ColumnIndex(std::string_view name) const;  // -1 when absent; names compare case-insensitively

    const Field& Get(int index) const;
    const Field& Get(std::string_view column) const;  // throws DbException when absent
    std::string GetText(std::string_view column) const;
    int32_t GetLong(std::string_view column) const;
    bool GetBool(std::string_view column) const;

    // Editing: Edit() the current row or AddNew() a blank one, Set() columns,
    // then Update(). Update throws when the row no longer exists.
    void Edit();
    void AddNew();
    void Set(std::string_view column, Field value);
    void Update();
    void CancelUpdate();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace kor::odbc

// A thin connection / record-set layer over unixODBC, with the operations the
// class library's ODBC classes gave: open by connect string, open a table with a
// filter, walk rows, read columns, edit/add and update, requery, run a statement.
//
// Database errors are thrown as DbException; callers catch them where the
// original code had its handlers. Values only ever reach SQL as bound parameters.
// Bracket-quoted names ([UpgradeFiles], [Additional Files], [nID]) pass through as
// written. A busy database is waited for (the driver's time-out), not a failure.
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

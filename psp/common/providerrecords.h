// The provider records of the shop database: [OCCProvider], [OCCProviderAttributes],
// [Additional Files] and the shop currency, with every read and write the controls make.
//
// All calls throw odbc::DbException on a database error unless they say otherwise;
// values only ever reach SQL as bound parameters.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/odbc.h"
#include "platform/result.h"
#include "psp/common/providercolumns.h"

namespace kor::psp {

// One [OCCProvider] row, opened on the control's connection and kept positioned on it.
class COCCProviderSet {
public:
    explicit COCCProviderSet(odbc::Connection& db);
    ~COCCProviderSet();  // closes the record set

    // Opens the row with [ID] = id; false when there is none (the set is closed again).
    bool Open(int32_t id);
    void Close();
    bool IsOpen() const;

    int32_t Id() const;
    std::string Text(std::string_view column) const;  // full length, "" for NULL
    bool Flag(std::string_view column) const;

    // Guards text values before they are stored: each value longer than the column's
    // declared size is cut (by characters, never inside a multi-byte character) after a
    // warning box with string 213. Off unless the module asks for it.
    void SetLengthGuard(bool on, std::string caption = {}) { m_bGuard = on; m_strCaption = std::move(caption); }

    // Edits the current row: sets the given columns, updates, then requeries so the set
    // reflects the stored row. Nothing is stored when a step fails (the error says which).
    Status Save(const std::vector<std::pair<std::string, odbc::Field>>& values);

private:
    std::string Guarded(const std::string& column, const std::string& value);

    odbc::Connection& m_db;
    std::unique_ptr<odbc::Recordset> m_rs;
    bool m_bGuard = false;
    std::string m_strCaption;
};

// Character count and cut of UTF-8 text (a byte that is not valid UTF-8 counts as one).
size_t CharacterCount(std::string_view text);
std::string CutToCharacters(std::string_view text, size_t count);

// One [OCCProviderAttributes] row.
struct AttributeRow {
    int32_t providerId = 0;
    std::string name;
    bool required = false;
    std::string type;
    std::string value;
};

// Every attribute row of a provider, read by column name, in the table's order.
std::vector<AttributeRow> LoadAttributeRows(odbc::Connection& db, int32_t providerId);

// RelayControl's attribute map: name -> (Required, AttributeType, AttributeValue).
struct RelayAttribute {
    std::string required;
    std::string type;
    std::string value;
};
using RelayAttributeMap = std::map<std::string, RelayAttribute>;
// Later rows of the same name replace earlier ones.
RelayAttributeMap MakeRelayAttributeMap(const std::vector<AttributeRow>& rows);

// SignedPspControl's attribute values: name -> value, last row wins.
std::map<std::string, std::string> MakeAttributeValueMap(const std::vector<AttributeRow>& rows);

// Provider files: target name ([AttributeValue]) -> source name ([AttributeName] after
// its first ":"), for rows whose type is exactly "FILE" or "SCRIPT".
using ProviderFilesMap = std::map<std::string, std::string>;
ProviderFilesMap MakeProviderFilesMap(const std::vector<AttributeRow>& rows);

// RelayControl's pending attribute changes written back: an existing row of that name
// gets the new value in its VALUE row, a missing one is inserted as a required VALUE.
// Stops at the first failure and says which name failed; the changes before it stay
// written (each is one statement).
Status SaveRelayAttributes(odbc::Connection& db, int32_t providerId,
                           const std::map<std::string, std::string>& changes);

// A whole relay save: the provider columns, then the pending attribute changes.
// `pending` is emptied only when every write succeeded; on any failure it keeps
// every change, so the caller reports the failure and a later save tries again.
Status SaveRelayRecord(COCCProviderSet& record, odbc::Connection& db,
                       const std::vector<std::pair<std::string, odbc::Field>>& values,
                       std::map<std::string, std::string>& pending);

// The shop currency: the first [Catalog] row's [SINTLSYMBOLS]; "EUR" when the
// statement fails or gives no row. Never throws.
std::string ShopCurrency(odbc::Connection& db);

// RelayControl's settings-file attributes: plain VALUE rows (name, value) and the
// encrypted ones (base name, value), as the ENCRYPT rows select them.
struct RelayScriptAttributes {
    std::vector<std::pair<std::string, std::string>> plain;
    std::vector<std::pair<std::string, std::string>> encrypted;
};
RelayScriptAttributes LoadRelayScriptAttributes(odbc::Connection& db, int32_t providerId);

// Keeps [Additional Files] in step with the provider files: rows of this provider
// (those whose [sFilename] is the sub directory, a separator and a name) whose name
// is no target any more are deleted, and each target without a row gets one named
// "<sub>\<target>". With an empty sub directory no row is ours and nothing changes.
void KeepAdditionalFiles(odbc::Connection& db, const std::string& subDirectory, const ProviderFilesMap& files);

}  // namespace kor::psp

// Provider records: the reads and writes of the provider tables.
#include "psp/common/providerrecords.h"

#include <set>

#include "platform/strings.h"
#include "platform/uiport.h"

namespace kor::psp {

using odbc::Field;

// ---- COCCProviderSet ------------------------------------------------------------

COCCProviderSet::COCCProviderSet(odbc::Connection& db) : m_db(db) {}

// Close can throw from the record set's own close, and an exception leaving a destructor would
// terminate the program, so every exception is caught here.
COCCProviderSet::~COCCProviderSet() {
    try {
        Close();
    } catch (...) {
        // closing a broken connection must not end the control
    }
}

// Any earlier set is closed first, so reopening moves to the new row. When no row matches, the set
// is closed again, so IsOpen is false and Id, Text and Flag return 0, "" and false.
bool COCCProviderSet::Open(int32_t id) {
    Close();
    m_rs = std::make_unique<odbc::Recordset>(m_db);
    m_rs->Open("[OCCProvider]", "[ID] = ?", {Field{int64_t{id}}});
    if (m_rs->IsEOF()) {
        Close();
        return false;
    }
    return true;
}

// Closes the record set only when it reports open, then drops it in either case, so a second Close
// or a Close before any Open does nothing more.
void COCCProviderSet::Close() {
    if (m_rs && m_rs->IsOpen()) m_rs->Close();
    m_rs.reset();
}

// Open means a record set exists, is open and sits on a row; past the end counts as closed, so
// each accessor falls back to its default then.
bool COCCProviderSet::IsOpen() const { return m_rs && m_rs->IsOpen() && !m_rs->IsEOF(); }

int32_t COCCProviderSet::Id() const { return IsOpen() ? m_rs->GetLong("ID") : 0; }

std::string COCCProviderSet::Text(std::string_view column) const { return IsOpen() ? m_rs->GetText(column) : std::string(); }

bool COCCProviderSet::Flag(std::string_view column) const { return IsOpen() && m_rs->GetBool(column); }

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx) as one character start: "aé"
// is the bytes 61 C3 A9, of which A9 is a continuation, so the count is 2.
size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// Returns the bytes before the start of character number count+1. For "aéb" (61 C3 A9 62) and
// count 2, starts are seen at bytes 0 and 1, byte 2 is skipped, and at byte 3 seen equals 2,
// giving "aé". Text with no more than count characters comes back whole; count 0 gives "" for
// non-empty text.
std::string CutToCharacters(std::string_view text, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

// An unknown column size is taken as 255, and a negative size lets every value through. Example:
// size 10 and a 12-character value show the warning with 10 and 12, then return the first 10
// characters.
std::string COCCProviderSet::Guarded(const std::string& column, const std::string& value) {
    const int size = m_db.ColumnSize("[OCCProvider]", column).value_or(255);
    const size_t length = CharacterCount(value);
    if (size < 0 || length <= static_cast<size_t>(size)) return value;
    const std::string text = str::Format(
        "Warning: attempt to fit too much information into field:\r\n\r\n    %s.%s\r\n\r\nField length is %d, "
        "but actual data length was %d which has been truncated.\r\n\r\nPlease contact Storlane support.",
        "[OCCProvider]", ("[" + column + "]").c_str(), size, static_cast<int>(length));
    // One box per cut value, under the caption given to SetLengthGuard.
    ui::Current().MessageBox(text, m_strCaption, ui::Buttons::Ok, ui::Icon::Warning);
    return CutToCharacters(value, static_cast<size_t>(size));
}

// Needs a positioned row. Columns are set in the order given; only string values for a column
// listed as Text in ProviderColumns go through the length guard, and names not in that list are
// passed to the record set as they are.
Status COCCProviderSet::Save(const std::vector<std::pair<std::string, Field>>& values) {
    if (!IsOpen()) return Status::Fail("the provider record is not open");
    try {
        m_rs->Edit();
        for (const auto& [column, value] : values) {
            const ProviderColumn* c = FindProviderColumn(column);
            if (m_bGuard && c && c->kind == ProviderColumn::Text && std::holds_alternative<std::string>(value))
                m_rs->Set(column, Field{Guarded(column, std::get<std::string>(value))});
            else
                m_rs->Set(column, value);
        }
        m_rs->Update();
    } catch (const odbc::DbException& e) {
        // A failing CancelUpdate is ignored so that the error returned is the one from the edit
        // itself.
        try {
            m_rs->CancelUpdate();
        } catch (...) {
        }
        return Status::Fail(std::string("saving the provider record failed: ") + e.what());
    }
    // Requery runs only after a successful Update, so its failure is reported with its own
    // message.
    try {
        m_rs->Requery();
    } catch (const odbc::DbException& e) {
        return Status::Fail(std::string("re-reading the provider record failed: ") + e.what());
    }
    return {};
}

// ---- attributes -----------------------------------------------------------------

std::vector<AttributeRow> LoadAttributeRows(odbc::Connection& db, int32_t providerId) {
    // Columns by name: the table's physical order is the host's business.
    const auto rows = db.Query(
        "SELECT [ProviderID], [AttributeName], [Required], [AttributeType], [AttributeValue] "
        "FROM [OCCProviderAttributes] WHERE [ProviderID] = ?",
        {Field{int64_t{providerId}}});
    std::vector<AttributeRow> out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
        // Rows with fewer than the five selected fields are skipped rather than read out of range.
        if (r.size() < 5) continue;
        out.push_back({static_cast<int32_t>(odbc::FieldInt(r[0])), odbc::FieldText(r[1]), odbc::FieldBool(r[2]),
                       odbc::FieldText(r[3]), odbc::FieldText(r[4])});
    }
    return out;
}

// Required becomes the text "1" or "0"; a repeated name keeps the last row's values.
RelayAttributeMap MakeRelayAttributeMap(const std::vector<AttributeRow>& rows) {
    RelayAttributeMap map;
    for (const AttributeRow& r : rows) map[r.name] = {r.required ? "1" : "0", r.type, r.value};
    return map;
}

std::map<std::string, std::string> MakeAttributeValueMap(const std::vector<AttributeRow>& rows) {
    std::map<std::string, std::string> map;
    for (const AttributeRow& r : rows) map[r.name] = r.value;
    return map;
}

// Keyed by target, so two rows naming the same target leave the later source. Example: name
// "x:a.pl" with value "b.pl" maps "b.pl" to "a.pl"; a name without a colon is used whole. The type
// test is case-sensitive.
ProviderFilesMap MakeProviderFilesMap(const std::vector<AttributeRow>& rows) {
    ProviderFilesMap map;
    for (const AttributeRow& r : rows) {
        if (r.type != "FILE" && r.type != "SCRIPT") continue;
        const size_t colon = r.name.find(':');
        map[r.value] = colon == std::string::npos ? r.name : r.name.substr(colon + 1);
    }
    return map;
}

Status SaveRelayAttributes(odbc::Connection& db, int32_t providerId, const std::map<std::string, std::string>& changes) {
    const Field id{int64_t{providerId}};
    for (const auto& [name, value] : changes) {
        try {
            const auto count = db.Query(
                "SELECT COUNT(*) FROM [OCCProviderAttributes] WHERE [ProviderID] = ? AND [AttributeName] = ?",
                {id, Field{name}});
            // The count covers rows of any type, but the update touches only the VALUE row of that
            // name; a name present only with another type counts as existing, so it gets neither
            // an update nor a new row.
            if (!count.empty() && !count[0].empty() && odbc::FieldInt(count[0][0]) > 0) {
                db.Execute(
                    "UPDATE [OCCProviderAttributes] SET [AttributeValue] = ? "
                    "WHERE [ProviderID] = ? AND [AttributeName] = ? AND [AttributeType] = 'VALUE'",
                    {Field{value}, id, Field{name}});
            } else {
                db.Execute(
                    "INSERT INTO [OCCProviderAttributes] ([ProviderID], [AttributeName], [Required], "
                    "[AttributeType], [AttributeValue]) VALUES (?, ?, 1, 'VALUE', ?)",
                    {id, Field{name}, Field{value}});
            }
        } catch (const odbc::DbException& e) {
            // Names are visited in the map's sorted order, which decides which changes are already
            // written when one fails.
            return Status::Fail("saving the attribute '" + name + "' failed: " + e.what());
        }
    }
    return {};
}

Status SaveRelayRecord(COCCProviderSet& record, odbc::Connection& db,
                       const std::vector<std::pair<std::string, Field>>& values,
                       std::map<std::string, std::string>& pending) {
    // Record first: the attribute writes use record.Id(), which is 0 unless the record is open.
    if (auto saved = record.Save(values); !saved) return saved;
    if (auto attrs = SaveRelayAttributes(db, record.Id(), pending); !attrs) return attrs;
    // Reached only when both steps succeeded; every earlier return leaves pending as it was.
    pending.clear();
    return {};
}

std::string ShopCurrency(odbc::Connection& db) {
    try {
        const auto rows = db.Query("Select [Catalog].SINTLSYMBOLS from [Catalog]");
        // Only the first field of the first row is read; a statement with no row falls through to
        // the default just as a failing one does.
        if (!rows.empty() && !rows[0].empty()) return odbc::FieldText(rows[0][0]);
    } catch (const odbc::DbException&) {
        // no catalog: the shop's default currency
    }
    return "EUR";
}

RelayScriptAttributes LoadRelayScriptAttributes(odbc::Connection& db, int32_t providerId) {
    const Field id{int64_t{providerId}};
    std::set<std::string> encryptNames, bases;
    for (const auto& r : db.Query("SELECT [AttributeName] FROM [OCCProviderAttributes] "
                                  "WHERE [ProviderID] = ? AND [AttributeType] = 'ENCRYPT'",
                                  {id})) {
        const std::string name = odbc::FieldText(r.at(0));
        encryptNames.insert(name);
        // The base is the part before the first '_', or the whole name when there is none:
        // "Password_key" gives "Password".
        bases.insert(name.substr(0, name.find('_')));
    }
    RelayScriptAttributes out;
    for (const auto& r : db.Query("SELECT [AttributeName], [AttributeValue] FROM [OCCProviderAttributes] "
                                  "WHERE [ProviderID] = ? AND [AttributeType] = 'VALUE'",
                                  {id})) {
        const std::string name = odbc::FieldText(r.at(0));
        // A VALUE row named like an ENCRYPT row or like one of their bases is left out of plain,
        // so its value appears at most under encrypted.
        if (encryptNames.count(name) || bases.count(name)) continue;
        out.plain.emplace_back(name, odbc::FieldText(r.at(1)));
    }
    // Bases come from a set, so each is queried once and in sorted order; a base without a VALUE
    // row is skipped, and with several rows the first one returned is used.
    for (const std::string& base : bases) {
        const auto rows = db.Query("SELECT [AttributeValue] FROM [OCCProviderAttributes] "
                                   "WHERE [ProviderID] = ? AND [AttributeType] = 'VALUE' AND [AttributeName] = ?",
                                   {id, Field{base}});
        if (!rows.empty()) out.encrypted.emplace_back(base, odbc::FieldText(rows[0].at(0)));
    }
    return out;
}

namespace {
// The part of [sFilename] after "<sub><separator>", or nullopt when the row is not ours.
std::optional<std::string> OwnedName(const std::string& filename, const std::string& sub) {
    // The filename must be longer than sub so that a separator can follow the prefix; the prefix
    // match ignores case. With sub "psp", "PSP\x.pl" gives "x.pl" and "pspx\y" gives nullopt.
    if (sub.empty() || filename.size() <= sub.size()) return std::nullopt;
    if (!str::StartsWithNoCase(filename, sub)) return std::nullopt;
    const char sep = filename[sub.size()];
    if (sep != '\\' && sep != '/') return std::nullopt;
    return filename.substr(sub.size() + 1);
}
}  // namespace

void KeepAdditionalFiles(odbc::Connection& db, const std::string& subDirectory, const ProviderFilesMap& files) {
    if (subDirectory.empty()) return;
    std::set<std::string> missing;
    // missing starts as every target and loses each one that already has a row.
    for (const auto& entry : files) missing.insert(entry.first);
    // Deletes and inserts done before a failing statement stay in the table.
    try {
        for (const auto& r : db.Query("SELECT [sFilename] FROM [Additional Files]")) {
            const std::string filename = odbc::FieldText(r.at(0));
            const auto name = OwnedName(filename, subDirectory);
            if (!name) continue;
            // erase returning 0 means the name is no target or its target already had a row; only
            // the first case deletes, so a second row for a current target stays. Names compare
            // case-sensitively after the prefix.
            if (missing.erase(*name) == 0 && files.count(*name) == 0)
                db.Execute("DELETE FROM [Additional Files] WHERE [sFilename] = ?", {Field{filename}});
        }
        // New rows always use a backslash, whatever separator existing rows use.
        for (const std::string& target : missing)
            db.Execute("INSERT INTO [Additional Files] ([sFilename]) VALUES (?)", {Field{subDirectory + "\\" + target}});
    } catch (const odbc::DbException&) {
        // the host's file list is a convenience; a database error leaves it as it is
    }
}

}  // namespace kor::psp

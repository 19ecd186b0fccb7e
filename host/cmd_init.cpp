// storlane-host init, reg and sql: the host's database, data source and registry values.
#include <glob.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "host/cmdhelp.h"
#include "host/commands.h"
#include "platform/fileio.h"
#include "platform/odbc.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace kor::host {
namespace {

// Recorded as DisplayVersion only when init gets no --version and the hive holds no DisplayVersion
// yet.
constexpr const char* kDefaultVersion = "7.0.0";
// Feeds the uninstall key name, the DisplayName and the Sites key path, so changing it moves all
// three to new keys; values under the old names stay where they are.
constexpr int kHostMajor = 7;

// The host's tables, in the data source's own types: text columns are variable
// character columns of 255 so the data source reports their declared size, yes/no
// columns hold 0 or 1, the keys are numbered by the database.
struct TableDef {
    // Passed to CreateTable as it stands, so a name with a space such as "Additional Files"
    // reaches the database unchanged.
    const char* name;
    std::vector<odbc::ColumnDef> columns;
};

// Builds a fresh list on each call; the four lambdas only tag a column name with its type, and
// every text column gets the size 255. Only the first three tables have a Counter key; the last
// three have none.
std::vector<TableDef> HostTables() {
    using odbc::ColumnType;
    const auto key = [](const char* n) { return odbc::ColumnDef{n, ColumnType::Counter}; };
    const auto num = [](const char* n) { return odbc::ColumnDef{n, ColumnType::Long}; };
    const auto yes = [](const char* n) { return odbc::ColumnDef{n, ColumnType::Bool}; };
    const auto txt = [](const char* n) { return odbc::ColumnDef{n, ColumnType::Text, 255}; };
    return {
        {"UpgradeJobs", {key("nUpgradeID"), txt("sName"), num("nStatus"), txt("sJobFileName"), txt("sJobVersion")}},
        {"UpgradeFiles", {key("nID"), num("nUpgradeID"), txt("sNewVersionFile"), txt("sOldVersionFile"), txt("sUserFile"),
                          txt("sUpgradeFile"), num("nStatus"), num("nUpgradeOptions")}},
        {"OCCProvider",
         {key("ID"), txt("ProviderName"), yes("TestModeAvailable"), yes("PreAuthorizedAllowed"), yes("AuthorizedAllowed"),
          txt("AccountMessage"), txt("AccountRegistrationURL"), txt("ClassID"), txt("ClassIDManager"),
          txt("PlugInScriptName"), txt("ProviderURL"), txt("RemoteProcessScript"), txt("RemoteManageScript"),
          txt("DBPlugInScriptName"), txt("DBProviderURL"), txt("DBRemoteProcessScript"), txt("DBRemoteManageScript"),
          yes("Debugging"), txt("MerchantName"), txt("MerchantID"), txt("MerchantLoginAccount"), txt("MerchantPassword"),
          yes("TechnicalFailAllowed"), yes("FinancialFailAllowed"), yes("OnlyAuthorize"), txt("TemplateName"),
          txt("SiteSubDirectory")}},
        {"OCCProviderAttributes",
         {num("ProviderID"), txt("AttributeName"), yes("Required"), txt("AttributeType"), txt("AttributeValue")}},
        {"Additional Files", {yes("bIncludeFlag"), txt("sFilename"), txt("sComment")}},
        {"Catalog", {txt("SINTLSYMBOLS")}},
    };
}

// Lives under the LocalMachine root of the home's hive (see WriteRegistry); with kHostMajor 7 the
// key ends in "v7".
std::string UninstallKey() {
    return str::Format("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvane Storlane v%d", kHostMajor);
}

// Declared ahead because FindSqliteDriver, defined first, calls it.
std::string FirstMatch(std::initializer_list<const char*> patterns);

// $KOR_SQLITE_ODBC_DRIVER, else the Debian package's driver for this machine.
std::string FindSqliteDriver() {
    // A set, non-empty variable decides alone: when its file does not exist the result is "" and
    // the usual places are not searched, so a wrong setting shows up as a missing driver rather
    // than another driver being used.
    if (const char* env = std::getenv("KOR_SQLITE_ODBC_DRIVER"); env && *env) return fs::Exists(env) ? env : "";
    // Patterns are tried in this order, so the wildcard directory under /usr/lib wins over the
    // fixed fallbacks.
    return FirstMatch({"/usr/lib/*/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so",
                       "/usr/local/lib/libsqlite3odbc.so"});
}

// The first file matching one of `patterns`, or "".
std::string FirstMatch(std::initializer_list<const char*> patterns) {
    std::string found;
    for (const char* pattern : patterns) {
        // Zero-initialised so globfree can be called on every pass, whatever glob returned.
        glob_t g{};
        // glob sorts its matches by default, so when the wildcard matches several directories the
        // alphabetically first path is taken; a pattern with no match returns non-zero and leaves
        // found empty.
        if (::glob(pattern, 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
        ::globfree(&g);
        if (!found.empty()) break;
    }
    return found;
}

// $KOR_PSQL_ODBC_DRIVER, else the Debian package's PostgreSQL driver (the one that
// takes text as bytes, as the host sends it).
std::string FindPostgresqlDriver() {
    // Same rule as for SQLite: a set variable naming no file gives "" without falling back to the
    // search.
    if (const char* env = std::getenv("KOR_PSQL_ODBC_DRIVER"); env && *env) return fs::Exists(env) ? env : "";
    return FirstMatch({"/usr/lib/*/odbc/psqlodbca.so", "/usr/lib/odbc/psqlodbca.so", "/usr/local/lib/psqlodbca.so"});
}

// Where the data source of --data-source leads: its odbc.ini lines, and a short
// description for people.
struct ServerSource {
    // NAME=VALUE lines, each ending in a newline, without the [section] line; ReplaceIniSection
    // adds that header.
    std::string body;
    // Printed by init after "data source: NAME ->".
    std::string where;
};

// %XX escapes of a URL part.
std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A '%' is decoded only when two hex digits follow it; "%4" at the end or "%zz" is kept as
        // written. Example: "a%20b" gives "a b".
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            // Together with the loop's ++i this skips all three characters of the escape.
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A value that may stand on an odbc.ini line and in a connect string.
bool SafeIniValue(const std::string& v) {
    // Rejects control bytes (so a newline cannot start a new ini line), DEL, ';' (the
    // connect-string separator), braces (connect-string quoting) and brackets (ini section
    // headers); bytes of 0x80 and above pass.
    for (unsigned char c : v)
        if (c < 0x20 || c == 0x7f || c == ';' || c == '{' || c == '}' || c == '[' || c == ']') return false;
    return true;
}

// Shared by the URL and connect-string parsers, whichever finds a password.
constexpr const char* kNoPasswords =
    "passwords are not written into odbc.ini; give the server's password to the PostgreSQL client "
    "in ~/.pgpass (or $PGPASSFILE) instead";

// The address as messages show it: a password in it never appears.
std::string Shown(const std::string& url) {
    const size_t start = url.find("://") + 3, at = url.find('@', start), colon = url.find(':', start);
    if (at == std::string::npos || colon == std::string::npos || colon > at) return url;
    return url.substr(0, colon) + ":***" + url.substr(at);
}

// postgresql://USER@HOST:PORT/DATABASE (user and port optional).
Result<ServerSource> ParsePostgresqlUrl(const std::string& given) {
    // The masked copy is used only in messages; parsing works on `given`.
    const std::string url = Shown(given);  // for messages
    // ParseDataSource calls this only for text beginning with a postgres scheme, so "://" is
    // present.
    const size_t scheme = given.find("://");
    std::string rest = given.substr(scheme + 3);
    // A query or fragment is refused rather than silently dropped.
    if (rest.find_first_of("?#") != std::string::npos)
        return Error{"'" + url + "': options after '?' are not taken; give a connect string for those"};
    const size_t slash = rest.find('/');
    // Both "h:5432" (no slash) and "h:5432/" (nothing after it) are refused.
    if (slash == std::string::npos || slash + 1 >= rest.size())
        return Error{"'" + url + "' names no database (postgresql://USER@HOST:PORT/DATABASE)"};
    const std::string database = Unescape(rest.substr(slash + 1));
    std::string authority = rest.substr(0, slash), user;
    // rfind takes the last '@', so everything before it is the user part.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) {
        user = authority.substr(0, at);
        authority = authority.substr(at + 1);
        // Checked before unescaping, so only a literal ':' marks a password; an escaped %3A stays
        // part of the user name.
        if (user.find(':') != std::string::npos) return Error{std::string("'") + url + "': " + kNoPasswords};
        user = Unescape(user);
    }
    // 5432 is kept when the address gives no port.
    std::string host = authority, port = "5432";
    // Example: "[::1]:6543" gives host "::1" and port "6543"; "[::1]" keeps 5432.
    if (!host.empty() && host.front() == '[') {  // [IPv6]:port
        const size_t close = host.find(']');
        if (close == std::string::npos) return Error{"'" + url + "': the address has no closing ']'"};
        if (close + 1 < host.size() && host[close + 1] == ':') port = host.substr(close + 2);
        host = host.substr(1, close - 1);
    } else if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    char* end = nullptr;
    // The end pointer rejects trailing text such as "54a". An empty port, as in "h:/db", is
    // refused by the explicit empty check; the range is 1 to 65535.
    const long portNumber = std::strtol(port.c_str(), &end, 10);
    if (port.empty() || *end || portNumber < 1 || portNumber > 65535)
        return Error{"'" + url + "': '" + port + "' is not a port number"};
    if (host.empty()) return Error{"'" + url + "' names no server"};
    // Checked after unescaping, so a %3B that decodes to ';' is refused as well; the port is
    // already a plain number.
    for (const std::string& v : {host, user, database})
        if (!SafeIniValue(v)) return Error{"'" + url + "' holds characters a data source cannot take"};
    // The driver is looked up only after the address has passed, so a malformed address reports
    // its own fault even where no driver is installed.
    const std::string driver = FindPostgresqlDriver();
    if (driver.empty())
        return Error{"the PostgreSQL ODBC driver (psqlodbca.so) is missing; install the Debian package "
                     "odbc-postgresql or name the driver in KOR_PSQL_ODBC_DRIVER"};
    ServerSource s;
    // The port is written from the parsed number, so "05432" is stored as 5432.
    s.body = "Description=Storlane host database\nDriver=" + driver + "\nServername=" + host + "\nPort=" +
             std::to_string(portNumber) + "\nDatabase=" + database + "\n";
    if (!user.empty()) s.body += "Username=" + user + "\n";
    // Holds no password, since none is accepted.
    s.where = "PostgreSQL " + (user.empty() ? "" : user + "@") + host + ":" + std::to_string(portNumber) + "/" + database;
    return s;
}

// The Driver= of a driver registered by name in the system's odbcinst.ini (the
// home's own odbcinst.ini is the one unixODBC reads for the host's programs).
std::string RegisteredDriver(const std::string& name) {
    // Only the system file is read; a missing or unreadable file gives "".
    auto text = fs::ReadFile("/etc/odbcinst.ini");
    if (!text) return {};
    bool inside = false;
    for (const std::string& line : str::Split(*text, '\n')) {
        const std::string t = str::Trim(line);
        // Every header line resets `inside`; only a header whose name matches case-insensitively
        // opens the section.
        if (!t.empty() && t.front() == '[') inside = str::EqualsNoCase(t, "[" + name + "]");
        else if (inside && str::StartsWithNoCase(t, "Driver") && t.find('=') != std::string::npos &&
                 str::EqualsNoCase(str::Trim(t.substr(0, t.find('='))), "Driver"))
            return str::Trim(t.substr(t.find('=') + 1));
    }
    return {};
}

// "Driver=...;Servername=...;Database=..." (any ODBC driver): its attributes as the data source's.
Result<ServerSource> ParseConnectString(const std::string& connect) {
    ServerSource s;
    s.body = "Description=Storlane host database\n";
    bool driver = false;
    // Items are split on every ';', so even a braced value cannot contain ';'. Empty items, such
    // as the one after a trailing ';', are skipped.
    for (const std::string& part : str::Split(connect, ';')) {
        const std::string item = str::Trim(part);
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        if (eq == std::string::npos) return Error{"'" + item + "' in the connect string is not NAME=VALUE"};
        const std::string name = str::Trim(item.substr(0, eq));
        std::string value = str::Trim(item.substr(eq + 1));
        if (str::EqualsNoCase(name, "PWD") || str::EqualsNoCase(name, "Password")) return Error{kNoPasswords};
        // DSN and FILEDSN would point at another data source; Description is refused because the
        // body already begins with one.
        if (str::EqualsNoCase(name, "DSN") || str::EqualsNoCase(name, "FILEDSN") || str::EqualsNoCase(name, "Description"))
            return Error{"the connect string names " + name + "; give the driver and its attributes instead"};
        if (str::EqualsNoCase(name, "Driver")) {
            // Example: "{PostgreSQL Unicode}" becomes "PostgreSQL Unicode" before it is looked up.
            if (value.size() >= 2 && value.front() == '{' && value.back() == '}') value = value.substr(1, value.size() - 2);
            // A value that is not an existing file is taken as a registered driver name and
            // replaced by that driver's file path.
            if (!fs::Exists(value)) {
                const std::string path = RegisteredDriver(value);
                if (path.empty()) return Error{"the ODBC driver '" + value + "' is neither a file nor registered in /etc/odbcinst.ini"};
                value = path;
            }
            driver = true;
        }
        // Runs after the driver lookup, so a resolved path is checked too. Names are compared
        // case-insensitively but written as given, and a repeated NAME is written again as a
        // further line.
        if (name.empty() || !SafeIniValue(name) || !SafeIniValue(value) || name.find('=') != std::string::npos)
            return Error{"'" + item + "' holds characters a data source cannot take"};
        s.body += name + "=" + value + "\n";
    }
    // At least one Driver item is required.
    if (!driver) return Error{"the connect string names no Driver"};
    s.where = "the connect string's data source";
    return s;
}

Result<ServerSource> ParseDataSource(const std::string& text) {
    // Surrounding whitespace is trimmed, and the parsers receive the trimmed text.
    const std::string t = str::Trim(text);
    if (str::StartsWithNoCase(t, "postgresql://") || str::StartsWithNoCase(t, "postgres://")) return ParsePostgresqlUrl(t);
    if (t.find("://") != std::string::npos) return Error{"'" + Shown(t) + "': only postgresql:// addresses are known"};
    if (t.find('=') != std::string::npos) return ParseConnectString(t);
    return Error{"'" + t + "' is neither a postgresql:// address nor a connect string"};
}

// The body of [section] in an ini text, "" when there is none.
std::string IniSection(const std::string& text, const std::string& section) {
    std::string body;
    bool inside = false;
    for (const std::string& line : str::Split(text, '\n')) {
        const std::string t = str::Trim(line);
        // A section that appears twice gives the lines of both, concatenated.
        if (!t.empty() && t.front() == '[') inside = str::EqualsNoCase(t, "[" + section + "]");
        else if (inside) body += line + "\n";
    }
    return body;
}

// A data source body of the home's SQLite file (or of another SQLite driver).
bool IsSqliteSource(const HostEnv& env, const std::string& body) {
    // Either rule suffices: a Database equal to the home's database path, or a Driver whose path
    // contains "sqlite" in any case. CmdInit uses this to tell a server source, which it keeps,
    // from a SQLite one, which it rebuilds.
    for (const std::string& line : str::Split(body, '\n')) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = str::Trim(line.substr(0, eq)), value = str::Trim(line.substr(eq + 1));
        if (str::EqualsNoCase(name, "Database") && value == env.databasePath()) return true;
        if (str::EqualsNoCase(name, "Driver") && str::ToLower(value).find("sqlite") != std::string::npos) return true;
    }
    return false;
}

// Replaces (or appends) one [section] of an ini text, keeping every other section as it is.
std::string ReplaceIniSection(const std::string& text, const std::string& section, const std::string& body) {
    std::string out;
    bool inside = false, written = false;
    for (const std::string& line : str::Split(text, '\n')) {
        const std::string t = str::Trim(line);
        // The new body goes where the first matching header stood; lines of this and any later
        // section of the same name are dropped.
        if (!t.empty() && t.front() == '[') {
            inside = str::EqualsNoCase(t, "[" + section + "]");
            if (inside && !written) {
                out += "[" + section + "]\n" + body + "\n";
                written = true;
            }
        }
        // Lines before any header are kept, since `inside` starts false.
        if (!inside) out += line + "\n";
    }
    while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
    // Input holding no line, only the newline added for it, leaves nothing.
    if (out == "\n") out.clear();
    // A missing section is appended after one blank line, or written alone into empty text.
    if (!written) out += (out.empty() ? "" : "\n") + std::string("[") + section + "]\n" + body;
    return out;
}

// The SQLite data source of the home.
std::string SqliteBody(const HostEnv& env, const std::string& driver) {
    // The Database value is the same home path that IsSqliteSource compares, so a later init
    // recognises this source as SQLite.
    return "Description=Storlane host database\nDriver=" + driver + "\nDatabase=" + env.databasePath() +
           "\nTimeout=30000\n";
}

// Writes the data source `body` into <home>/odbc.ini; the file is left alone when
// nothing changes. `before` receives the file's text as it was.
bool WriteDataSource(const HostEnv& env, const std::string& body, std::string& before) {
    auto old = fs::ReadFile(env.odbcIniPath());
    // A missing file counts as empty; any other read error stops before anything is written.
    if (!old && old.error().code != ENOENT) {
        std::fprintf(stderr, "storlane-host: %s\n", old.error().message.c_str());
        return false;
    }
    // Hands the caller the old text, so CmdInit can put it back if table creation fails.
    before = old ? *old : std::string();
    const std::string after = ReplaceIniSection(before, kDataSourceName, body);
    // Identical text means no write, so a repeated init leaves the file untouched.
    if (after == before) return true;
    if (Status s = fs::WriteFileAtomic(env.odbcIniPath(), after); !s) {
        std::fprintf(stderr, "storlane-host: %s\n", s.error().message.c_str());
        return false;
    }
    return true;
}

bool CreateTables() {
    try {
        // Connects by data source name, so the connection uses the entry WriteDataSource has just
        // written.
        auto db = odbc::Connection::Open(std::string("DSN=") + kDataSourceName + ";");
        // The first DbException, from opening or from any table, ends the loop; tables created
        // before it are not removed.
        for (const TableDef& t : HostTables()) db->CreateTable(t.name, t.columns);
        return true;
    } catch (const odbc::DbException& e) {
        std::fprintf(stderr, "storlane-host: %s\n", e.what());
        return false;
    }
}

// Sets a string value unless it already holds exactly that, so a repeated init leaves the hive untouched.
Status EnsureString(reg::Hive& hive, const std::string& key, const char* name, const std::string& value) {
    // The outer result fails when the hive cannot be read; an empty inner value means the value is
    // absent.
    auto now = hive.GetString(reg::Root::LocalMachine, key, name);
    if (!now) return now.error();
    if (*now && **now == value) return {};
    return hive.SetString(reg::Root::LocalMachine, key, name, value);
}

// The host's registry values: its uninstall entry (read for the installed version)
// and the folder of its per-site keys. An existing version is kept unless one is given.
bool WriteRegistry(const HostEnv& env, const std::string& version, std::string& versionOut) {
    reg::Hive hive(env.hivePath());
    const std::string key = UninstallKey();
    auto current = hive.GetString(reg::Root::LocalMachine, key, "DisplayVersion");
    if (!current) {
        std::fprintf(stderr, "storlane-host: %s\n", current.error().message.c_str());
        return false;
    }
    // Precedence: the given --version, else the version already stored, else kDefaultVersion.
    versionOut = !version.empty() ? version : (*current ? **current : kDefaultVersion);
    // Each later step runs only while s is still ok, so the first failure is the one printed
    // below.
    Status s = EnsureString(hive, key, "DisplayVersion", versionOut);
    if (s) s = EnsureString(hive, key, "DisplayName", str::Format("Korvane Storlane v%d", kHostMajor));
    if (s) {
        const std::string sites = str::Format("Software\\Korvane\\Storlane%d\\Sites", kHostMajor);
        // The Sites key is created only when missing; a failed existence check stops with its
        // error.
        auto exists = hive.KeyExists(reg::Root::LocalMachine, sites);
        if (!exists) s = exists.error();
        else if (!*exists) s = hive.CreateKey(reg::Root::LocalMachine, sites);
    }
    if (!s) std::fprintf(stderr, "storlane-host: %s\n", s.error().message.c_str());
    return s.ok();
}

constexpr const char* kInitUsage =
    "usage: storlane-host [--home DIR] init [--version V] [--data-source SOURCE]\n"
    "Creates or updates the home: the host's tables in its database, the data source\n"
    "\"KorvaneStorlane7\" in the home's odbc.ini and the host's registry values in registry.reg.\n"
    "The database is the SQLite file storlane.db in the home unless --data-source names a server.\n"
    "Running it again changes nothing.\n"
    "  --version V           the installed host version to record (default 7.0.0; without it an\n"
    "                        existing version is kept)\n"
    "  --data-source SOURCE  keep the data in a database server: postgresql://USER@HOST:PORT/DB\n"
    "                        (through psqlODBC) or an ODBC connect string \"Driver=...;...\"; the\n"
    "                        database must exist. Without it an existing server data source is kept.\n"
    "                        Passwords are not stored: the PostgreSQL client reads ~/.pgpass.\n"
    "Environment: KOR_SQLITE_ODBC_DRIVER names the SQLite ODBC driver (default: the one of the\n"
    "Debian package libsqliteodbc), KOR_PSQL_ODBC_DRIVER the PostgreSQL one (odbc-postgresql).\n"
    "Exit status: 0 done, 1 failed (no driver, the database cannot be reached, the home cannot be\n"
    "written; odbc.ini is then left as it was), 2 usage error.\n";

constexpr const char* kRegUsage =
    "usage: storlane-host [--home DIR] reg get KEY NAME\n"
    "       storlane-host [--home DIR] reg set KEY NAME DATA [--dword]\n"
    "       storlane-host [--home DIR] reg delete KEY [NAME]\n"
    "Reads and writes the home's registry hive (registry.reg).\n"
    "KEY starts with its root: HKLM\\..., HKCU\\... or HKCR\\...; NAME @ is the key's default value.\n"
    "get prints the data alone (a DWORD in decimal); set --dword stores a number (0 to 4294967295,\n"
    "decimal, or hexadecimal with 0x); delete without NAME removes the key and its sub keys.\n"
    "Exit status: 0 done, 1 get: no such value; the hive cannot be read or written,\n"
    "2 usage error (a malformed key, a DATA that is no DWORD).\n";

constexpr const char* kSqlUsage =
    "usage: storlane-host [--home DIR] sql \"STATEMENT\"\n"
    "Runs one SQL statement on the data source \"KorvaneStorlane7\" (through unixODBC) and\n"
    "prints the result rows, one a line, fields separated by tabs.\n"
    "Exit status: 0 done, 1 the statement failed, 2 usage error.\n";

// "@" becomes the empty name, which the hive takes as the key's default value.
std::string ValueName(const std::string& arg) { return arg == "@" ? std::string() : arg; }

}  // namespace

int CmdInit(HostEnv& env, const Args& args) {
    if (auto rc = AnswerHelp(args, kInitUsage, true)) return *rc;
    std::string version, dataSource;
    bool haveSource = false;
    // Every argument must be one of the two options followed by a non-empty value; when an option
    // repeats, its last value wins.
    for (size_t i = 0; i < args.size(); ++i) {
        const bool known = args[i] == "--version" || args[i] == "--data-source";
        if (!known) return UsageError("init: unexpected argument '" + args[i] + "'", kInitUsage);
        if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError("init: " + args[i] + " needs a value", kInitUsage);
        if (args[i] == "--version") version = args[++i];
        else dataSource = args[++i], haveSource = true;
    }
    std::optional<ServerSource> server;
    if (haveSource) {
        // Parsed before any directory or file is touched, so a bad source leaves the home
        // unchanged and exits with a usage error.
        auto parsed = ParseDataSource(dataSource);
        if (!parsed) return UsageError("init: --data-source " + parsed.error().message, kInitUsage);
        server = *parsed;
    }
    // Both directories are made before odbc.ini or the hive is written.
    for (const std::string& dir : {env.home(), env.sitesDir()}) {
        if (Status s = fs::MakeDirs(dir); !s) {
            std::fprintf(stderr, "storlane-host: %s\n", s.error().message.c_str());
            return 1;
        }
    }
    // Without --data-source a server data source made before stays; else the SQLite file.
    const std::string current = IniSection(fs::ReadFile(env.odbcIniPath()).value_or(""), kDataSourceName);
    // Example: an existing section with Driver=…psqlodbca.so and no --data-source is kept; a
    // section naming the home's database or a SQLite driver is rebuilt with the driver found now.
    const bool keepServer = !server && !current.empty() && !IsSqliteSource(env, current);
    std::string body, where;
    if (server) {
        body = server->body;
        where = server->where;
    } else if (keepServer) {
        body = current;
        where = "the database server of odbc.ini";
    } else {
        const std::string driver = FindSqliteDriver();
        if (driver.empty()) {
            std::fputs("storlane-host: the SQLite ODBC driver (libsqlite3odbc.so) is missing; install the Debian "
                       "package libsqliteodbc or name the driver in KOR_SQLITE_ODBC_DRIVER\n", stderr);
            return 1;
        }
        body = SqliteBody(env, driver);
        where = env.databasePath();
    }
    std::string before, installed;
    // odbc.ini is written before the tables are created, since CreateTables connects through it.
    if (!WriteDataSource(env, body, before)) return 1;
    if (!CreateTables()) {
        // The data source that failed is not left behind in place of the one that worked.
        const auto now = fs::ReadFile(env.odbcIniPath());
        // Put back only when the file now differs from `before`; the result of the restore is
        // ignored and the exit status is 1 either way.
        if (now && *now != before) (void)fs::WriteFileAtomic(env.odbcIniPath(), before);
        return 1;
    }
    // The registry is written last, only after the tables were created.
    if (!WriteRegistry(env, version, installed)) return 1;
    std::printf("home:        %s\n", env.home().c_str());
    std::printf("data source: %s -> %s\n", kDataSourceName, where.c_str());
    std::printf("odbc.ini:    %s\n", env.odbcIniPath().c_str());
    std::printf("registry:    %s\n", env.hivePath().c_str());
    std::printf("host version %s\n", installed.c_str());
    return 0;
}

int CmdReg(HostEnv& env, const Args& args) {
    if (auto rc = AnswerHelp(args, kRegUsage)) return *rc;
    if (args.empty()) return UsageError("reg: get, set or delete is missing", kRegUsage);
    const std::string& verb = args[0];
    if (verb != "get" && verb != "set" && verb != "delete")
        return UsageError("reg: unknown command '" + verb + "'", kRegUsage);
    if (args.size() < 2) return UsageError("reg " + verb + ": KEY is missing", kRegUsage);
    // The key is parsed before the hive is opened, so a malformed key fails as a usage error
    // without reading the hive.
    auto key = reg::ParseKeyPath(args[1]);
    if (!key) return UsageError("reg: " + key.error().message, kRegUsage);
    const auto [root, sub] = *key;
    reg::Hive hive(env.hivePath());
    Status s;
    // get needs exactly KEY and NAME; any other count falls through to the usage branch at the
    // end.
    if (verb == "get" && args.size() == 3) {
        auto value = hive.GetValue(root, sub, ValueName(args[2]));
        if (!value) {
            std::fprintf(stderr, "storlane-host: %s\n", value.error().message.c_str());
            return kExitFailed;
        }
        // An absent value exits failed without a message, as kRegUsage states.
        if (!*value) return kExitFailed;
        const reg::Value& v = **value;
        if (v.type == reg::ValueType::Dword) std::printf("%u\n", v.dword);
        else std::printf("%s\n", v.text.c_str());
        return 0;
    }
    if (verb == "set" && (args.size() == 4 || (args.size() == 5 && args[4] == "--dword"))) {
        if (args.size() == 5) {
            char* end = nullptr;
            errno = 0;
            // Base 0 takes "0x" as hexadecimal and a leading 0 as octal, so "010" is 8. errno
            // catches overflow of unsigned long, the bound catches values above 32 bits, and the
            // '-' test refuses a sign that strtoul would accept and negate.
            const unsigned long n = std::strtoul(args[3].c_str(), &end, 0);
            if (args[3].empty() || *end || errno || n > 0xFFFFFFFFul || args[3][0] == '-')
                return UsageError("reg set: '" + args[3] + "' is not a DWORD value", kRegUsage);
            s = hive.SetDword(root, sub, ValueName(args[2]), static_cast<uint32_t>(n));
        } else {
            s = hive.SetString(root, sub, ValueName(args[2]), args[3]);
        }
    } else if (verb == "delete" && args.size() == 2) {
        // Without NAME the whole key is deleted.
        s = hive.DeleteKey(root, sub);
    } else if (verb == "delete" && args.size() == 3) {
        s = hive.DeleteValue(root, sub, ValueName(args[2]));
    } else {
        // Name the word that does not fit: a stray option or one argument too many.
        size_t fits = verb == "set" ? 4 : 3;
        if (verb == "set" && args.size() > 4 && args[4] == "--dword") fits = 5;
        if (args.size() > fits)
            return UsageError("reg " + verb + ": unexpected argument '" + args[fits] + "'", kRegUsage);
        return UsageError("reg " + verb + ": wrong number of arguments", kRegUsage);
    }
    if (!s) {
        std::fprintf(stderr, "storlane-host: %s\n", s.error().message.c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int CmdSql(HostEnv& env, const Args& args) {
    // Help is answered only when the flag is the sole argument; otherwise a single argument is run
    // as the statement.
    if (args.size() == 1 && (IsHelpFlag(args[0]) || IsVersionFlag(args[0])))
        return *AnswerHelp(args, kSqlUsage);
    if (args.size() != 1) return UsageError("sql takes exactly one statement", kSqlUsage);
    // Checked before connecting, so an uninitialised home fails here rather than at the ODBC
    // layer.
    if (auto rc = RequireInitialisedHome(env)) return *rc;
    try {
        auto db = odbc::Connection::Open(std::string("DSN=") + kDataSourceName + ";");
        // A statement that returns no rows prints nothing and still exits 0.
        for (const auto& row : db->Query(args[0])) {
            std::string line;
            // Fields are joined with tabs as FieldText gives them, and no tabs or newlines inside
            // a field are escaped.
            for (size_t i = 0; i < row.size(); ++i) line += (i ? "\t" : "") + odbc::FieldText(row[i]);
            std::printf("%s\n", line.c_str());
        }
    } catch (const odbc::DbException& e) {
        std::fprintf(stderr, "storlane-host: %s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace kor::host

// storlane-host init, reg and sql: the host's database, data source and registry values.
#include <glob.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

constexpr const char* kDefaultVersion = "7.0.0";
constexpr int kHostMajor = 7;

// The host's tables. Text columns are VARCHAR(255) so the data source reports their
// declared size; yes/no columns are BIT.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS [UpgradeJobs] ("
    "[nUpgradeID] INTEGER PRIMARY KEY AUTOINCREMENT, [sName] VARCHAR(255), [nStatus] INTEGER, "
    "[sJobFileName] VARCHAR(255), [sJobVersion] VARCHAR(255))",

    "CREATE TABLE IF NOT EXISTS [UpgradeFiles] ("
    "[nID] INTEGER PRIMARY KEY AUTOINCREMENT, [nUpgradeID] INTEGER, [sNewVersionFile] VARCHAR(255), "
    "[sOldVersionFile] VARCHAR(255), [sUserFile] VARCHAR(255), [sUpgradeFile] VARCHAR(255), "
    "[nStatus] INTEGER, [nUpgradeOptions] INTEGER)",

    "CREATE TABLE IF NOT EXISTS [OCCProvider] ("
    "[ID] INTEGER PRIMARY KEY AUTOINCREMENT, [ProviderName] VARCHAR(255), [TestModeAvailable] BIT DEFAULT 0, "
    "[PreAuthorizedAllowed] BIT DEFAULT 0, [AuthorizedAllowed] BIT DEFAULT 0, [AccountMessage] VARCHAR(255), "
    "[AccountRegistrationURL] VARCHAR(255), [ClassID] VARCHAR(255), [ClassIDManager] VARCHAR(255), "
    "[PlugInScriptName] VARCHAR(255), [ProviderURL] VARCHAR(255), [RemoteProcessScript] VARCHAR(255), "
    "[RemoteManageScript] VARCHAR(255), [DBPlugInScriptName] VARCHAR(255), [DBProviderURL] VARCHAR(255), "
    "[DBRemoteProcessScript] VARCHAR(255), [DBRemoteManageScript] VARCHAR(255), [Debugging] BIT DEFAULT 0, "
    "[MerchantName] VARCHAR(255), [MerchantID] VARCHAR(255), [MerchantLoginAccount] VARCHAR(255), "
    "[MerchantPassword] VARCHAR(255), [TechnicalFailAllowed] BIT DEFAULT 0, [FinancialFailAllowed] BIT DEFAULT 0, "
    "[OnlyAuthorize] BIT DEFAULT 0, [TemplateName] VARCHAR(255), [SiteSubDirectory] VARCHAR(255))",

    "CREATE TABLE IF NOT EXISTS [OCCProviderAttributes] ("
    "[ProviderID] INTEGER, [AttributeName] VARCHAR(255), [Required] BIT DEFAULT 0, "
    "[AttributeType] VARCHAR(255), [AttributeValue] VARCHAR(255))",

    "CREATE TABLE IF NOT EXISTS [Additional Files] ("
    "[bIncludeFlag] BIT DEFAULT 0, [sFilename] VARCHAR(255), [sComment] VARCHAR(255))",

    "CREATE TABLE IF NOT EXISTS [Catalog] ([SINTLSYMBOLS] VARCHAR(255))",
};

std::string UninstallKey() {
    return str::Format("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvane Storlane v%d", kHostMajor);
}

// $KOR_SQLITE_ODBC_DRIVER, else the Debian package's driver for this machine.
std::string FindSqliteDriver() {
    if (const char* env = std::getenv("KOR_SQLITE_ODBC_DRIVER"); env && *env) return fs::Exists(env) ? env : "";
    std::string found;
    for (const char* pattern : {"/usr/lib/*/odbc/libsqlite3odbc.so", "/usr/lib/odbc/libsqlite3odbc.so",
                                "/usr/local/lib/libsqlite3odbc.so"}) {
        glob_t g{};
        if (::glob(pattern, 0, nullptr, &g) == 0 && g.gl_pathc > 0) found = g.gl_pathv[0];
        ::globfree(&g);
        if (!found.empty()) break;
    }
    return found;
}

// Replaces (or appends) one [section] of an ini text, keeping every other section as it is.
std::string ReplaceIniSection(const std::string& text, const std::string& section, const std::string& body) {
    std::string out;
    bool inside = false, written = false;
    for (const std::string& line : str::Split(text, '\n')) {
        const std::string t = str::Trim(line);
        if (!t.empty() && t.front() == '[') {
            inside = str::EqualsNoCase(t, "[" + section + "]");
            if (inside && !written) {
                out += "[" + section + "]\n" + body + "\n";
                written = true;
            }
        }
        if (!inside) out += line + "\n";
    }
    while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
    if (out == "\n") out.clear();
    if (!written) out += (out.empty() ? "" : "\n") + std::string("[") + section + "]\n" + body;
    return out;
}

// Writes the data source into <home>/odbc.ini; the file is left alone when nothing changes.
bool WriteDataSource(const HostEnv& env, const std::string& driver) {
    const std::string body = "Description=Storlane host database\nDriver=" + driver +
                             "\nDatabase=" + env.databasePath() + "\nTimeout=30000\n";
    auto old = fs::ReadFile(env.odbcIniPath());
    if (!old && old.error().code != ENOENT) {
        std::fprintf(stderr, "storlane-host: %s\n", old.error().message.c_str());
        return false;
    }
    const std::string before = old ? *old : std::string();
    const std::string after = ReplaceIniSection(before, kDataSourceName, body);
    if (after == before) return true;
    if (Status s = fs::WriteFileAtomic(env.odbcIniPath(), after); !s) {
        std::fprintf(stderr, "storlane-host: %s\n", s.error().message.c_str());
        return false;
    }
    return true;
}

bool CreateTables() {
    try {
        auto db = odbc::Connection::Open(std::string("DSN=") + kDataSourceName + ";");
        for (const char* sql : kTables) db->Execute(sql);
        return true;
    } catch (const odbc::DbException& e) {
        std::fprintf(stderr, "storlane-host: %s\n", e.what());
        return false;
    }
}

// Sets a string value unless it already holds exactly that, so a repeated init leaves the hive untouched.
Status EnsureString(reg::Hive& hive, const std::string& key, const char* name, const std::string& value) {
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
    versionOut = !version.empty() ? version : (*current ? **current : kDefaultVersion);
    Status s = EnsureString(hive, key, "DisplayVersion", versionOut);
    if (s) s = EnsureString(hive, key, "DisplayName", str::Format("Korvane Storlane v%d", kHostMajor));
    if (s) {
        const std::string sites = str::Format("Software\\Korvane\\Storlane%d\\Sites", kHostMajor);
        auto exists = hive.KeyExists(reg::Root::LocalMachine, sites);
        if (!exists) s = exists.error();
        else if (!*exists) s = hive.CreateKey(reg::Root::LocalMachine, sites);
    }
    if (!s) std::fprintf(stderr, "storlane-host: %s\n", s.error().message.c_str());
    return s.ok();
}

constexpr const char* kInitUsage =
    "usage: storlane-host [--home DIR] init [--version V]\n"
    "Creates or updates the home: the SQLite database storlane.db with the host's tables, the\n"
    "data source \"KorvaneStorlane7\" in odbc.ini and the host's registry values in registry.reg.\n"
    "Running it again changes nothing.\n"
    "  --version V   the installed host version to record (default 7.0.0; without it an\n"
    "                existing version is kept)\n"
    "Environment: KOR_SQLITE_ODBC_DRIVER names the SQLite ODBC driver (default: the one of the\n"
    "Debian package libsqliteodbc).\n"
    "Exit status: 0 done, 1 failed (no driver, the home cannot be written), 2 usage error.\n";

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

std::string ValueName(const std::string& arg) { return arg == "@" ? std::string() : arg; }

}  // namespace

int CmdInit(HostEnv& env, const Args& args) {
    if (auto rc = AnswerHelp(args, kInitUsage, true)) return *rc;
    std::string version;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--version") return UsageError("init: unexpected argument '" + args[i] + "'", kInitUsage);
        if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError("init: --version needs a value", kInitUsage);
        version = args[++i];
    }
    for (const std::string& dir : {env.home(), env.sitesDir()}) {
        if (Status s = fs::MakeDirs(dir); !s) {
            std::fprintf(stderr, "storlane-host: %s\n", s.error().message.c_str());
            return 1;
        }
    }
    const std::string driver = FindSqliteDriver();
    if (driver.empty()) {
        std::fputs("storlane-host: the SQLite ODBC driver (libsqlite3odbc.so) is missing; install the Debian "
                   "package libsqliteodbc or name the driver in KOR_SQLITE_ODBC_DRIVER\n", stderr);
        return 1;
    }
    std::string installed;
    if (!WriteDataSource(env, driver) || !CreateTables() || !WriteRegistry(env, version, installed)) return 1;
    std::printf("home:        %s\n", env.home().c_str());
    std::printf("data source: %s -> %s\n", kDataSourceName, env.databasePath().c_str());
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
    auto key = reg::ParseKeyPath(args[1]);
    if (!key) return UsageError("reg: " + key.error().message, kRegUsage);
    const auto [root, sub] = *key;
    reg::Hive hive(env.hivePath());
    Status s;
    if (verb == "get" && args.size() == 3) {
        auto value = hive.GetValue(root, sub, ValueName(args[2]));
        if (!value) {
            std::fprintf(stderr, "storlane-host: %s\n", value.error().message.c_str());
            return kExitFailed;
        }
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
            const unsigned long n = std::strtoul(args[3].c_str(), &end, 0);
            if (args[3].empty() || *end || errno || n > 0xFFFFFFFFul || args[3][0] == '-')
                return UsageError("reg set: '" + args[3] + "' is not a DWORD value", kRegUsage);
            s = hive.SetDword(root, sub, ValueName(args[2]), static_cast<uint32_t>(n));
        } else {
            s = hive.SetString(root, sub, ValueName(args[2]), args[3]);
        }
    } else if (verb == "delete" && args.size() == 2) {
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
    if (args.size() == 1 && (IsHelpFlag(args[0]) || IsVersionFlag(args[0])))
        return *AnswerHelp(args, kSqlUsage);
    if (args.size() != 1) return UsageError("sql takes exactly one statement", kSqlUsage);
    if (auto rc = RequireInitialisedHome(env)) return *rc;
    try {
        auto db = odbc::Connection::Open(std::string("DSN=") + kDataSourceName + ";");
        for (const auto& row : db->Query(args[0])) {
            std::string line;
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

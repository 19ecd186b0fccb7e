// storlane-host upgrade commands: write and show the upgrade job and file rows
// that the site upgrader works from, as the host application does.
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "host/cmdhelp.h"
#include "host/commands.h"
#include "platform/odbc.h"
#include "platform/registry.h"
#include "platform/strings.h"

namespace kor::host {

namespace {

// Inserts and reads rows of the [UpgradeJobs] and [UpgradeFiles] tables through the ODBC data
// source. CmdUpgrade picks the options allowed for the command and sub command. ParseOptions
// gathers them into Options, the home is checked, and then JobAdd, JobShow, FileAdd or FileList
// runs on a fresh connection. The add commands print the key of the inserted row; show and list
// print rows with their status codes also given as words. A database error from any of them
// becomes exit status 1.
constexpr const char* kUpgradeUsage =
    "usage: storlane-host upgrade-job add --site S --document PATH [--version V] [--status N]\n"
    "       storlane-host upgrade-job show ID\n"
    "       storlane-host upgrade-file add --job ID --old P --user P --new P --upgrade P [--script] [--status N]\n"
    "       storlane-host upgrade-file list --job ID\n"
    "Writes and shows the rows the site upgrader works from, as the site builder does.\n"
    "An upgrade job names a site and its upgrade document (a .ksu file the upgrader creates and\n"
    "keeps its state in); --version is the host version the job is for (default: the installed\n"
    "one), --status its status (default 1; 0 marks it invalidated). add prints the new job's ID.\n"
    "Each upgrade file row names one site file and its versions:\n"
    "  --old P      the file as the theme the site was built with shipped it\n"
    "  --user P     the user's file as the user left it; give a backup copy: the upgrader only\n"
    "               reads it, and compares against it again when the upgrade is resumed\n"
    "  --new P      the file as the new theme ships it\n"
    "  --upgrade P  the site file the result is written to (usually the user's live file)\n"
    "  --script     the file is a Perl script: never merged; the new version replaces it and the\n"
    "               user's changes are listed in a script changes log\n"
    "  --status N   the row's status (default -1: not processed yet)\n"
    "add prints the new row's nID; list prints the job's rows tab-separated.\n"
    "Exit status: 0 done, 1 no such job or a database failure, 2 usage error.\n";

// File statuses as the upgrader writes them, for people reading the list.
const char* FileStatusName(int64_t n) {
    // Statuses 1 and 3 print the same word. -1, which FileAdd writes by default, falls to "not
    // decided" along with every other value.
    switch (n) {
        case 0: return "awaiting approval";
        case 1: return "settled";
        case 2: return "merge accepted";
        case 3: return "settled";
        default: return "not decided";
    }
}

// Only 0 and 3 have their own words; 1, JobAdd's default, and every other value read "open".
const char* JobStatusName(int64_t n) {
    if (n == 0) return "invalidated";
    if (n == 3) return "all files upgraded";
    return "open";
}

// "--name value" options and "--flag" switches after the sub command.
struct Options {
    std::map<std::string, std::string> values;
    std::map<std::string, bool> flags;
    std::vector<std::string> words;

    // nullopt tells an absent option apart from one given an empty value.
    std::optional<std::string> Get(const std::string& name) const {
        auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

// Only the options of `known` (names without "--") are taken; `switches` take no value.
bool ParseOptions(const Args& args, size_t from, const std::vector<std::string>& known,
                  const std::vector<std::string>& switches, Options& out, std::string& why) {
    const auto listed = [](const std::vector<std::string>& names, const std::string& name) {
        for (const auto& n : names)
            if (n == name) return true;
        return false;
    };
    // Starts at from, which skips the sub command. A switch is checked first, so it never takes
    // the next argument. A known option always takes the next argument, even one starting with
    // "--". So "--site --job 5" sets site to "--job" and leaves "5" as a word.
    for (size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.rfind("--", 0) != 0) {
            out.words.push_back(a);
            continue;
        }
        const std::string name = a.substr(2);
        if (listed(switches, name)) {
            out.flags[name] = true;
        } else if (!listed(known, name)) {
            why = "unknown option '" + a + "'";
            return false;
        } else if (i + 1 < args.size()) {
            out.values[name] = args[++i];
        } else {
            why = "option " + a + " needs a value";
            return false;
        }
    }
    return true;
}

// used must cover the whole text, so "12x" fails with used 2 of 3. Empty or out-of-range text
// throws, and the exception is caught as false.
bool ParseNumber(const std::string& text, int64_t& out) {
    try {
        size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

// Usage mistakes in the sub commands exit 2, with this file's usage text.
int Fail(const char* what) { return UsageError(what, kUpgradeUsage); }

// Each sub command opens its own connection, which closes when the unique_ptr is destroyed.
std::unique_ptr<odbc::Connection> OpenDatabase() {
    return odbc::Connection::Open(std::string("DSN=") + kDataSourceName);
}

// The installed host version, as the upgrader reads it.
std::string InstalledVersion() {
    // Yields an empty string when the registry value is missing, and a job added then gets an
    // empty version.
    return reg::Hive().GetStringOr(reg::Root::LocalMachine,
                                   "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvane Storlane v7",
                                   "DisplayVersion", "");
}

// Reads the key produced by the last INSERT on this same connection, so it must follow Execute on
// db.
int64_t LastInsertedId(odbc::Connection& db) { return db.LastInsertId(); }

int JobAdd(const Options& o) {
    const auto site = o.Get("site");
    const auto document = o.Get("document");
    if (!site || !document) return Fail("upgrade-job add needs --site S --document PATH");
    int64_t status = 1;
    if (auto s = o.Get("status"); s && !ParseNumber(*s, status)) return Fail("--status must be a number");
    // value_or evaluates its argument first, so the registry is read even when --version is given.
    const std::string version = o.Get("version").value_or(InstalledVersion());
    auto db = OpenDatabase();
    db->Execute("INSERT INTO [UpgradeJobs] ([sName], [nStatus], [sJobFileName], [sJobVersion]) VALUES (?, ?, ?, ?)",
                {*site, status, *document, version});
    std::printf("%lld\n", static_cast<long long>(LastInsertedId(*db)));
    return 0;
}

int JobShow(const Options& o) {
    int64_t id = 0;
    // Exactly one word, the job's number, is accepted; a second word or a non-number is a usage
    // error.
    if (o.words.size() != 1 || !ParseNumber(o.words[0], id)) return Fail("upgrade-job show needs the job's number");
    auto db = OpenDatabase();
    auto rows = db->Query(
        "SELECT [nUpgradeID], [sName], [nStatus], [sJobFileName], [sJobVersion] FROM [UpgradeJobs] WHERE [nUpgradeID] = ?",
        {id});
    if (rows.empty()) {
        std::fprintf(stderr, "storlane-host: no upgrade job %lld\n", static_cast<long long>(id));
        return 1;
    }
    const auto& r = rows[0];
    // nStatus is printed twice: as stored, then as a word from JobStatusName.
    std::printf("nUpgradeID\t%s\nsName\t%s\nnStatus\t%s\t%s\nsJobFileName\t%s\nsJobVersion\t%s\n",
                odbc::FieldText(r[0]).c_str(), odbc::FieldText(r[1]).c_str(), odbc::FieldText(r[2]).c_str(),
                JobStatusName(odbc::FieldInt(r[2])), odbc::FieldText(r[3]).c_str(), odbc::FieldText(r[4]).c_str());
    return 0;
}

int FileAdd(const Options& o) {
    const auto job = o.Get("job"), oldFile = o.Get("old"), user = o.Get("user"), newFile = o.Get("new"),
               upgrade = o.Get("upgrade");
    if (!job || !oldFile || !user || !newFile || !upgrade)
        return Fail("upgrade-file add needs --job ID --old P --user P --new P --upgrade P [--script]");
    // A row not given --status gets -1, which the list shows as "not decided".
    int64_t jobId = 0, status = -1;
    if (!ParseNumber(*job, jobId)) return Fail("--job must be a number");
    if (auto s = o.Get("status"); s && !ParseNumber(*s, status)) return Fail("--status must be a number");
    // The script switch becomes bit 0 of nUpgradeOptions, which FileList reads back as "script".
    const int64_t options = o.flags.count("script") ? 1 : 0;
    auto db = OpenDatabase();
    db->Execute("INSERT INTO [UpgradeFiles] ([nUpgradeID], [sNewVersionFile], [sOldVersionFile], [sUserFile], "
                "[sUpgradeFile], [nStatus], [nUpgradeOptions]) VALUES (?, ?, ?, ?, ?, ?, ?)",
                {jobId, *newFile, *oldFile, *user, *upgrade, status, options});
    std::printf("%lld\n", static_cast<long long>(LastInsertedId(*db)));
    return 0;
}

int FileList(const Options& o) {
    const auto job = o.Get("job");
    int64_t jobId = 0;
    if (!job || !ParseNumber(*job, jobId)) return Fail("upgrade-file list needs --job ID");
    auto db = OpenDatabase();
    auto rows = db->Query("SELECT [nID], [nStatus], [nUpgradeOptions], [sOldVersionFile], [sUserFile], "
                          "[sNewVersionFile], [sUpgradeFile] FROM [UpgradeFiles] WHERE [nUpgradeID] = ? ORDER BY [nID]",
                          {jobId});
    std::printf("nID\tnStatus\tstate\tkind\tsOldVersionFile\tsUserFile\tsNewVersionFile\tsUpgradeFile\n");
    for (const auto& r : rows) {
        // kind tests only bit 0 of nUpgradeOptions; any other bits do not change it.
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", odbc::FieldText(r[0]).c_str(), odbc::FieldText(r[1]).c_str(),
                    FileStatusName(odbc::FieldInt(r[1])), (odbc::FieldInt(r[2]) & 1) ? "script" : "template",
                    odbc::FieldText(r[3]).c_str(), odbc::FieldText(r[4]).c_str(), odbc::FieldText(r[5]).c_str(),
                    odbc::FieldText(r[6]).c_str());
    }
    return 0;
}

}  // namespace

// Only show gets no known options, so any "--" option after it is an error. Only show may take
// words.
int CmdUpgrade(HostEnv& env, const std::string& command, const Args& args) {
    if (auto rc = AnswerHelp(args, kUpgradeUsage)) return *rc;
    const std::string sub = args.empty() ? std::string{} : args[0];
    std::vector<std::string> known;
    if (command == "upgrade-job" && sub == "add") known = {"site", "document", "version", "status"};
    else if (command == "upgrade-file" && sub == "add") known = {"job", "old", "user", "new", "upgrade", "status"};
    else if (command == "upgrade-file" && sub == "list") known = {"job"};
    else if (!(command == "upgrade-job" && sub == "show"))
        return UsageError(command + ": " + (sub.empty() ? "a command is missing" : "unknown command '" + sub + "'"),
                          kUpgradeUsage);
    Options o;
    std::string why;
    // "script" is a switch for both upgrade-file sub commands, so list also accepts --script and
    // ignores it.
    if (!ParseOptions(args, 1, known, command == "upgrade-file" ? std::vector<std::string>{"script"} : std::vector<std::string>{},
                      o, why))
        return UsageError(command + " " + sub + ": " + why, kUpgradeUsage);
    if (sub != "show" && !o.words.empty())
        return UsageError(command + " " + sub + ": unexpected argument '" + o.words[0] + "'", kUpgradeUsage);
    // The home is checked only after every usage check, so syntax mistakes exit 2 without an
    // initialised home.
    if (auto rc = RequireInitialisedHome(env)) return *rc;
    // One catch covers the database errors of all four sub commands.
    try {
        if (command == "upgrade-job" && sub == "add") return JobAdd(o);
        if (command == "upgrade-job" && sub == "show") return JobShow(o);
        if (command == "upgrade-file" && sub == "add") return FileAdd(o);
        if (command == "upgrade-file" && sub == "list") return FileList(o);
    } catch (const odbc::DbException& e) {
        std::fprintf(stderr, "storlane-host: %s: %s\n", command.c_str(), e.what());
        return 1;
    }
    return UsageError(command + ": unknown command '" + sub + "'", kUpgradeUsage);
}

}  // namespace kor::host

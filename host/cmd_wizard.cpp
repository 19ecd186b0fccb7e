// storlane-host wizard: loads NetSetupWizard as the host does, hands it settings
// through its C exports, runs the wizard (also unattended, with --run) and reads every
// setting back.
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/cmdhelp.h"
#include "host/commands.h"
#include "host/wizarddata.h"
#include "netwizard/frame/wizardactions.h"
#include "platform/fileio.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace kor::host {

namespace {

// The value CWDoModal must return for the run to count as finished; any other result is reported
// as a cancel (2) or an error and gives exit status 1.
constexpr int kWizardFinish = 12325;

// Besides being printed for --help, this text is read by AnswerHelp, so an option shown here with
// a value (--set NAME=VALUE, --press ACTIONS) makes the word after it skip the help check;
// UsageError prints only the first two lines, up to "Loads".
constexpr const char* kWizardUsage =
    "usage: storlane-host wizard [--init [0|1]] [--set NAME=VALUE]... [--ssl-mode N] [--brochure]\n"
    "                            [--dump | --run [--press ACTIONS] [--screenshot DIR]]\n"
    "Loads NetSetupWizard as the site builder does and hands it settings through its CWSet\n"
    "exports; then prints every setting back (--dump), or runs the wizard (CWDoModal) and prints\n"
    "the settings when it finished.\n"
    "  --init [0|1]       call CWInit first (1: the shop has customer accounts)\n"
    "  --set NAME=VALUE   call CWSetNAME, NAME as in the exports without CWSet (FtpServerAddress,\n"
    "                     SslMode...); ISPFileData=FILE,TESTONLY and CustomPrompt=ID,TEXT take two\n"
    "  --ssl-mode N       the same as --set SslMode=N\n"
    "  --brochure         the same as --set BrochureOnlyState=1\n"
    "  --dump             print every setting (passwords as one * a character) and the summaries;\n"
    "                     the wizard does not run\n"
    "  --run              run the wizard (offscreen when there is no display); print each page\n"
    "                     shown (\"Page: CAPTION\"), the progress lines as they tick\n"
    "                     (\"Progress: LINE done\"), the result and the values read back\n"
    "  --press ACTIONS    with --run: comma-separated actions done in order on the pages shown:\n"
    "                     next, back, finish, cancel, type:FIELD=TEXT, tick:FIELD, untick:FIELD,\n"
    "                     choose:FIELD (FIELD: a control's object name or id on the page;\n"
    "                     \"\\,\" is a comma inside TEXT). Offscreen, the wizard is cancelled when\n"
    "                     the actions are used up. Message boxes: KOR_UI_ANSWERS, KOR_UI_LOG.\n"
    "  --screenshot DIR   with --run: save a PNG of every page shown and of the progress window\n"
    "Values: numbers in decimal; SslMode 0 (no SSL), 1 (SSL for part of the site) or 2 (the whole\n"
    "site); HttpProxyMode and FtpProxyMode 0 (none), 1 (the system's settings) or 2 (a named\n"
    "proxy); FtpTransferMode and SslFtpTransferMode 0 (active) or 1 (passive); FtpTlsMode and\n"
    "SslFtpTlsMode 0 (plain FTP), 1 (FTP over TLS when offered) or 2 (TLS required); ports 0 to 65535;\n"
    "flags 1/0, true/false or yes/no. A value outside these is refused.\n"
    "DataDirectory defaults to the host's own wizard test files (share/storlane/wizard-data).\n"
    "Environment: KOR_LIB_DIR names the folder of libNetSetupWizard.so.\n"
    "Exit status: 0 the wizard finished (or --dump), 1 it was cancelled or ended with an error,\n"
    "or the library cannot be loaded, 2 usage error (an unknown setting, a refused value).\n";

// Picks the C signature used for both the setter and the getter: Text and Password use const
// char*, Int uses int, Port uses unsigned short, Bool uses bool; Password differs only in being
// masked when read back.
enum class Kind { Text, Int, Port, Bool, Password };

// One row per CWSet/CWGet export pair; the symbol names are built by prefixing `name`.
struct Setting {
    const char* name;  // the export's name without CWSet/CWGet
    Kind kind;
    // False for NonParsedHeadersState and ConfirmEachDefault, so FindSetting skips them and a
    // --set of either is reported as an unknown setting.
    bool hasSetter;
    bool hasGetter;
    // Checked after the int range, so SslMode=3 parses as a number but is refused because it is
    // not in {0, 1, 2}.
    std::vector<long> allowed = {};  // Kind::Int: the values the setter takes (empty: any)
};

// In the exports' order; the dump follows it.
const Setting kSettings[] = {
    {"HttpProxyMode", Kind::Int, true, true, {0, 1, 2}},
    {"HttpProxyServerAddress", Kind::Text, true, true},
    {"HttpProxyPort", Kind::Port, true, true},
    {"HttpProxyUserName", Kind::Text, true, true},
    {"HttpProxyPassword", Kind::Password, true, true},
    {"FtpProxyMode", Kind::Int, true, true, {0, 1, 2}},
    {"FtpProxyServerAddress", Kind::Text, true, true},
    {"FtpProxyPort", Kind::Port, true, true},
    {"FtpProxyUserName", Kind::Text, true, true},
    {"FtpProxyPassword", Kind::Password, true, true},
    {"FtpServerAddress", Kind::Text, true, true},
    {"FtpUserName", Kind::Text, true, true},
    {"FtpPassword", Kind::Password, true, true},
    {"FtpPathToCgiBin", Kind::Text, true, true},
    {"FtpPathFromCgiBinToCatalog", Kind::Text, true, true},
    {"FtpTransferMode", Kind::Int, true, true, {0, 1}},
    {"FtpTlsMode", Kind::Int, true, true, {0, 1, 2}},
    {"CgiBinUrl", Kind::Text, true, true},
    {"CgiScriptId", Kind::Int, true, true},
    {"WebSiteUrl", Kind::Text, true, true},
    {"CatalogUrl", Kind::Text, true, true},
    {"PerlPath", Kind::Text, true, true},
    {"CgiExtension", Kind::Text, true, true},
    {"CgiPathFromCgiBinToCatalog", Kind::Text, true, true},
    {"ScriptExecutionDirectoryState", Kind::Bool, true, true},
    {"VendorMailFlag", Kind::Bool, true, true},
    {"CustomerMailFlag", Kind::Bool, true, true},
    {"SmtpServerAddress", Kind::Text, true, true},
    {"EmailAddress", Kind::Text, true, true},
    {"DataDirectory", Kind::Text, true, true},
    {"RegistryLocation", Kind::Text, true, true},
    {"SslMode", Kind::Int, true, true, {0, 1, 2}},
    {"Codebase", Kind::Text, true, true},
    {"MD5InstalledState", Kind::Int, true, true},
    {"NonParsedHeadersState", Kind::Int, false, true},
    {"SslFtpServerAddress", Kind::Text, true, true},
    {"SslFtpUserName", Kind::Text, true, true},
    {"SslFtpPassword", Kind::Password, true, true},
    {"SslFtpPathToCgiBin", Kind::Text, true, true},
    {"SslFtpTransferMode", Kind::Int, true, true, {0, 1}},
    {"SslFtpTlsMode", Kind::Int, true, true, {0, 1, 2}},
    {"SslCgiBinUrl", Kind::Text, true, true},
    {"SslCatalogUrl", Kind::Text, true, true},
    {"SslCgiPathFromCgiBinToCatalog", Kind::Text, true, true},
    {"SslCodebase", Kind::Text, true, true},
    {"BrochureOnlyState", Kind::Bool, true, true},
    {"SmtpUserName", Kind::Text, true, true},
    {"SmtpPassword", Kind::Password, true, true},
    {"SmtpAuthRequired", Kind::Bool, true, true},
    {"ConfirmEachDefault", Kind::Bool, false, true},
};

struct Options {
    // Filled by --set, --ssl-mode and --brochure alike and applied in this order, so the setter
    // calls follow the command line.
    std::vector<std::pair<std::string, std::string>> sets;  // in command-line order
    bool init = false;
    // Set only by an explicit "1" right after --init; a bare --init passes false to CWInit.
    bool customerAccounts = false;
    bool dump = false;
    bool run = false;            // --run: unattended or interactive run with a trace
    std::string press;           // --press ACTIONS
    // Separate from `press` so that an empty ACTIONS word still counts as given.
    bool pressGiven = false;
    std::string screenshotDir;   // --screenshot DIR
};

// The loaded library; unloaded when it goes out of scope.
class Library {
public:
    // Takes ownership of a dlopen handle; copies are deleted so dlclose runs once.
    explicit Library(void* handle) : m_handle(handle) {}
    ~Library() {
        if (m_handle) dlclose(m_handle);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The export `name`; prints an error and returns null when it is missing.
    template <class F>
    F Get(const std::string& name) const {
        // The caller chooses F, and it must match the export's real C signature, since the cast
        // from dlsym's pointer cannot check it; callers only call the result after testing it for
        // null.
        void* symbol = dlsym(m_handle, name.c_str());
        if (!symbol) std::fprintf(stderr, "storlane-host: the wizard library has no export %s\n", name.c_str());
        return reinterpret_cast<F>(symbol);
    }

private:
    void* m_handle;
};

// Decimal only, and the whole text must be used: "12x" or "0x10" stop early and fail, "70000"
// fails the port range, and an overflow sets errno. The empty check is needed because strtol on ""
// leaves `end` at the terminator.
bool ParseLong(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

bool ParseBool(const std::string& text, bool& value) {
    // The comma operator stores the flag and then yields true as the parse result.
    if (text == "1" || text == "true" || text == "yes") return value = true, true;
    if (text == "0" || text == "false" || text == "no") return value = false, true;
    return false;
}

// Fills `options`; on a usage error returns its message.
std::string ParseArgs(const Args& args, Options& options) {
    // Options with a value take the next word with ++i; hasValue guards that, so a trailing
    // "--set" falls through to the "needs a value" branch.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--set" && hasValue) {
            const std::string& pair = args[++i];
            const size_t eq = pair.find('=');
            // A leading "=" has no name and is refused; an empty VALUE is allowed, so
            // "FtpUserName=" sets an empty text.
            if (eq == std::string::npos || eq == 0) return "--set wants NAME=VALUE, not '" + pair + "'";
            options.sets.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
        } else if (a == "--ssl-mode" && hasValue) {
            options.sets.emplace_back("SslMode", args[++i]);
        } else if (a == "--brochure") {
            options.sets.emplace_back("BrochureOnlyState", "1");
        } else if (a == "--init") {
            options.init = true;
            // The value is optional: only a following "0" or "1" is taken, so in "--init --dump"
            // the --dump is still parsed on the next pass.
            if (hasValue && (args[i + 1] == "0" || args[i + 1] == "1")) options.customerAccounts = args[++i] == "1";
        } else if (a == "--dump") {
            options.dump = true;
        } else if (a == "--run") {
            options.run = true;
        } else if (a == "--press" && hasValue) {
            options.press = args[++i];
            options.pressGiven = true;
        } else if (a == "--screenshot" && hasValue) {
            options.screenshotDir = args[++i];
        } else if (a == "--set" || a == "--ssl-mode" || a == "--press" || a == "--screenshot") {
            return a + " needs a value";
        } else {
            return "unexpected argument '" + a + "'";
        }
    }
    // These checks run after every word is read, so the options may come in any order.
    if ((options.pressGiven || !options.screenshotDir.empty()) && !options.run)
        return std::string(options.pressGiven ? "--press" : "--screenshot") + " needs --run";
    if (options.run && options.dump) return "--dump and --run exclude each other";
    // The actions are parsed here only to refuse bad syntax as a usage error; the raw text reaches
    // the library through the environment in PrepareRun.
    if (options.pressGiven) {
        auto actions = kor::netwizard::ParseWizardActions(options.press);
        if (!actions) return "--press: " + actions.error().message;
    }
    return {};
}

// A linear search over kSettings; read-only rows never match, so they cannot be set.
const Setting* FindSetting(const std::string& name) {
    for (const Setting& s : kSettings)
        if (name == s.name && s.hasSetter) return &s;
    return nullptr;
}

// "FILE,N" for ISPFileData (split at the last comma), "ID,TEXT" for CustomPrompt (at the first).
bool ApplyTwoPartSetting(const Library& lib, const std::string& name, const std::string& value) {
    // ISPFileData splits at the last comma so FILE may hold commas ("a,b.dat,1" gives "a,b.dat"
    // and 1); CustomPrompt splits at the first so TEXT may ("5,Hi, there" gives 5 and "Hi,
    // there"). Without a comma the number text is empty and refused.
    const bool isp = name == "ISPFileData";
    const size_t comma = isp ? value.rfind(',') : value.find(',');
    long number = 0;
    const std::string numberText = comma == std::string::npos ? "" : (isp ? value.substr(comma + 1) : value.substr(0, comma));
    if (!ParseLong(numberText, -2147483647L - 1, 2147483647L, number)) {
        std::fprintf(stderr, "storlane-host: --set %s wants %s\n", name.c_str(), isp ? "FILE,TESTONLY" : "ID,TEXT");
        return false;
    }
    const std::string text = isp ? value.substr(0, comma) : value.substr(comma + 1);
    using Fn = void (*)(const char*, int);
    // Both two-part exports take (text, int); a missing export makes the caller exit with status
    // 2.
    auto fn = lib.Get<Fn>("CWSet" + name);
    if (!fn) return false;
    fn(text.c_str(), static_cast<int>(number));
    return true;
}

bool ApplySetting(const Library& lib, const std::string& name, const std::string& value) {
    // These two names are not in kSettings and take two values, so they are handled before the
    // lookup.
    if (name == "ISPFileData" || name == "CustomPrompt") return ApplyTwoPartSetting(lib, name, value);
    const Setting* setting = FindSetting(name);
    if (!setting) {
        std::fprintf(stderr, "storlane-host: wizard: unknown setting '%s'\n", name.c_str());
        return false;
    }
    const std::string symbol = "CWSet" + name;
    long number = 0;
    bool flag = false;
    // An unparsable or disallowed value breaks out to the shared message below; a missing export
    // returns false after Get's own message.
    switch (setting->kind) {
    case Kind::Text:
    case Kind::Password:
        if (auto fn = lib.Get<void (*)(const char*)>(symbol)) return fn(value.c_str()), true;
        return false;
    case Kind::Int:
        if (!ParseLong(value, -2147483647L - 1, 2147483647L, number)) break;
        if (!setting->allowed.empty() &&
            std::find(setting->allowed.begin(), setting->allowed.end(), number) == setting->allowed.end())
            break;
        if (auto fn = lib.Get<void (*)(int)>(symbol)) return fn(static_cast<int>(number)), true;
        return false;
    case Kind::Port:
        // The range 0 to 65535 makes the cast to unsigned short lossless.
        if (!ParseLong(value, 0, 65535, number)) break;
        if (auto fn = lib.Get<void (*)(unsigned short)>(symbol)) return fn(static_cast<unsigned short>(number)), true;
        return false;
    case Kind::Bool:
        if (!ParseBool(value, flag)) break;
        if (auto fn = lib.Get<void (*)(bool)>(symbol)) return fn(flag), true;
        return false;
    }
    std::fprintf(stderr, "storlane-host: wizard: '%s' is not a valid value for %s\n", value.c_str(), name.c_str());
    return false;
}

// One value a line: line breaks and tabs inside a value are written as \r \n \t.
std::string OneLine(const char* text) {
    std::string out;
    // A null pointer prints as empty; a CR LF inside a value becomes the four characters "\r\n",
    // so each setting stays on one "NAME=VALUE" line.
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r') out += "\\r";
        else if (*p == '\n') out += "\\n";
        else if (*p == '\t') out += "\\t";
        else out += *p;
    }
    return out;
}

bool PrintGetter(const Library& lib, const Setting& s) {
    const std::string symbol = "CWGet" + std::string(s.name);
    std::string value;
    switch (s.kind) {
    case Kind::Text: {
        auto fn = lib.Get<const char* (*)()>(symbol);
        if (!fn) return false;
        value = OneLine(fn());
        break;
    }
    case Kind::Password: {
        // A password is never printed: one "*" per character, as the review shows it.
        auto fn = lib.Get<const char* (*)()>(symbol);
        if (!fn) return false;
        // Only the length of the returned text is used, so "secret" prints as "******".
        value.assign(std::strlen(fn()), '*');
        break;
    }
    case Kind::Int: {
        auto fn = lib.Get<int (*)()>(symbol);
        if (!fn) return false;
        value = std::to_string(fn());
        break;
    }
    case Kind::Port: {
        auto fn = lib.Get<unsigned short (*)()>(symbol);
        if (!fn) return false;
        value = std::to_string(fn());
        break;
    }
    case Kind::Bool: {
        auto fn = lib.Get<bool (*)()>(symbol);
        if (!fn) return false;
        // Printed as 1/0, a form ParseBool accepts again.
        value = fn() ? "1" : "0";
        break;
    }
    }
    std::printf("%s=%s\n", s.name, value.c_str());
    return true;
}

// Summaries are printed as they read, with the library's CR LF line ends made plain.
bool PrintSummary(const Library& lib, const char* title, const char* symbol) {
    auto fn = lib.Get<const char* (*)()>(symbol);
    if (!fn) return false;
    std::string text;
    // Every '\r' is dropped, so "a\r\nb" prints as "a\nb".
    for (const char* p = fn(); *p; ++p)
        if (*p != '\r') text += *p;
    std::printf("[%s]\n%s", title, text.c_str());
    // Adds a final newline when the text lacks one, so the next "[title]" starts on its own line;
    // an empty summary prints only its title.
    if (!text.empty() && text.back() != '\n') std::printf("\n");
    return true;
}

// Prints every readable setting in kSettings order, then each CustomPrompt given with --set in
// command-line order, then the three summaries; it stops with false at the first missing export.
bool Dump(const Library& lib, const Options& options) {
    for (const Setting& s : kSettings)
        if (s.hasGetter && !PrintGetter(lib, s)) return false;
    auto prompt = lib.Get<const char* (*)(int)>("CWGetCustomPrompt");
    if (!prompt) return false;
    for (const auto& [name, value] : options.sets) {
        if (name != "CustomPrompt") continue;
        // atoi stops at the comma, so "5,Hello" reads prompt 5; ApplyTwoPartSetting already
        // refused a bad ID before Dump can run. A prompt set twice is printed twice.
        const int id = std::atoi(value.c_str());
        std::printf("CustomPrompt[%d]=%s\n", id, OneLine(prompt(id)).c_str());
    }
    // The && chain stops at the first summary whose export is missing.
    return PrintSummary(lib, "Settings summary", "CWGetSettingsSummary") &&
           PrintSummary(lib, "Brochure summary", "CWGetBrochureSummary") &&
           PrintSummary(lib, "Secure server summary", "CWGetSecureServerSummary");
}

// Hands the unattended run's wishes to the library (it reads them in CWDoModal).
bool PrepareRun(const Options& options) {
    // The variables are set in this process before CWDoModal, so the library sees them when it
    // reads its environment; the value 1 overwrites any earlier value.
    if (options.pressGiven) ::setenv(kor::netwizard::kWizardPressVariable, options.press.c_str(), 1);
    if (!options.screenshotDir.empty()) {
        // The folder is created before its variable is set, so a failure stops the run with
        // nothing handed over.
        if (Status made = fs::MakeDirs(options.screenshotDir); !made) {
            std::fprintf(stderr, "storlane-host: cannot create %s: %s\n", options.screenshotDir.c_str(),
                         made.error().message.c_str());
            return false;
        }
        ::setenv(kor::netwizard::kWizardScreenshotsVariable, options.screenshotDir.c_str(), 1);
    }
    ::setenv(kor::netwizard::kWizardTraceVariable, "1", 1);
    // Without a display the wizard is drawn offscreen, where nobody waits for a click.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}

}  // namespace

int CmdWizard(HostEnv&, const Args& args) {
    // Help is answered before parsing, so "--help" anywhere outside an option's value prints the
    // usage even next to an otherwise invalid word.
    if (auto rc = AnswerHelp(args, kWizardUsage)) return *rc;
    Options options;
    if (const std::string error = ParseArgs(args, options); !error.empty())
        return UsageError("wizard: " + error, kWizardUsage);
    const std::string file = path::Join(PluginDir(), "libNetSetupWizard.so");
    // RTLD_NOW resolves every symbol at load, so a library with unresolved dependencies fails here
    // instead of during the wizard; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "storlane-host: cannot load the wizard library: %s\n", dlerror());
        return kExitFailed;
    }
    // From here on every return unloads the library.
    Library lib(handle);
    if (options.init) {
        auto init = lib.Get<void (*)(bool)>("CWInit");
        // CWInit is called before any setter.
        if (!init) return kExitFailed;
        init(options.customerAccounts);
    }
    // The host's own test files, unless --set DataDirectory names others.
    if (!ApplySetting(lib, "DataDirectory", WizardDataDirectory())) return kExitFailed;
    for (const auto& [name, value] : options.sets)
        if (!ApplySetting(lib, name, value)) return kExitUsage;
    // --dump reads the settings back without calling CWDoModal.
    if (options.dump) return Dump(lib, options) ? kExitOk : kExitFailed;
    // Without --run, none of the variables are set and the wizard runs with its normal interactive
    // behaviour.
    if (options.run && !PrepareRun(options)) return kExitFailed;

    auto doModal = lib.Get<int (*)()>("CWDoModal");
    if (!doModal) return kExitFailed;
    const int result = doModal();
    std::printf("Result=%d\n", result);
    // Flushed so "Result=" is out before the stderr message that follows.
    std::fflush(stdout);
    if (result != kWizardFinish) {
        // Only 2 is called a cancel; every other result other than kWizardFinish is reported as an
        // error.
        std::fprintf(stderr, "storlane-host: the wizard %s%s\n", result == 2 ? "was cancelled" : "ended with an error",
                     options.run ? "" : "; the settings were not read back");
        // An unattended run shows what the pages left in the records, also after Cancel.
        if (options.run && !Dump(lib, options)) return kExitFailed;
        // Status 1 even when the read-back after a cancelled --run succeeded.
        return 1;
    }
    // A finished wizard gives 0 only if every getter and summary export is found.
    return Dump(lib, options) ? kExitOk : kExitFailed;
}

}  // namespace kor::host

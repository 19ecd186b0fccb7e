// storlane-host psp commands: register and unregister payment modules, add provider
// rows, and call a Config control's members exactly as the host application does.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "host/cmdhelp.h"
#include "host/commands.h"
#ifdef KOR_HOST_PSP_SHOW
#include "host/pspshow.h"
#endif
#include "platform/component/component.h"
#include "platform/odbc.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/strings.h"
#include "psp/common/providercolumns.h"

namespace kor::host {

namespace {

// Printed by UsageError and AnswerHelp for every psp command except show, which has its own help.
constexpr const char* kPspUsage =
    "usage: storlane-host psp register MODULE | unregister MODULE\n"
    "       storlane-host psp provider add [--id ID] [COLUMN=VALUE]... [--attr NAME TYPE VALUE]...\n"
    "       storlane-host psp call PROGID METHOD [--provider ID] [ARGS...]\n"
    "       storlane-host psp show MODULE --provider ID [--site DIR] [--press ACTIONS]... [--screenshot DIR]\n"
    "Registers payment modules and drives their Config controls as the site builder does.\n"
    "  register MODULE    runs the module's DllRegisterServer (its classes go into the home's\n"
    "                     registry); MODULE is RelayControl, SignedPspControl, AuthGatewayOcx,\n"
    "                     PspControl or CashPay\n"
    "  provider add       adds an [OCCProvider] row (COLUMN=VALUE for any of its columns; the next\n"
    "                     free ID unless --id) and its [OCCProviderAttributes]; prints the ID\n"
    "  call PROGID METHOD creates the control, sets DataSourceName, calls Initialise(FALSE, ID)\n"
    "                     when --provider is given, then METHOD with ARGS (booleans TRUE/FALSE);\n"
    "                     prints the result, then each out parameter as NAME=VALUE\n"
    "  show MODULE        shows the provider's settings page in a host window (psp show --help)\n"
    "Environment: KOR_LIB_DIR names the folder of the modules.\n"
    "Exit status: 0 done, 1 failed: no such control, the call failed, or the member returned\n"
    "FALSE or a negative number (-1 failure, -2 missing input) or set pError to one (the\n"
    "result is still printed); 2 usage error, an unknown member or arguments that do not fit it.\n";

// Two separate failures both exit 1: the module could not be loaded or called (no value), or its
// registration function returned a failing HRESULT.
int Register(const Args& args, bool unregister) {
    if (args.size() != 1) return UsageError("psp register and unregister take one MODULE", kPspUsage);
    // MODULE is a bare name; ".so" is added and the file is looked up in PluginDir.
    const std::string file = path::Join(PluginDir(), args[0] + ".so");
    auto hr = com::RegisterModuleFile(file, unregister);
    if (!hr) {
        std::fprintf(stderr, "storlane-host: %s\n", hr.error().message.c_str());
        return 1;
    }
    if (com::Failed(*hr)) {
        std::fprintf(stderr, "storlane-host: %s of %s failed: %s\n", unregister ? "DllUnregisterServer" : "DllRegisterServer",
                     args[0].c_str(), com::HResultText(*hr).c_str());
        return 1;
    }
    std::printf("%s %s\n", args[0].c_str(), unregister ? "unregistered" : "registered");
    return 0;
}

// YesNo turns "TRUE" or "yes" (any case) or "1" into 1 and every other text, such as "no" or "2",
// into 0. Other kinds go through strtol, so "12abc" gives 12 and "abc" gives 0.
odbc::Field ColumnValue(const psp::ProviderColumn& column, const std::string& text) {
    if (column.kind == psp::ProviderColumn::Text) return odbc::Field{text};
    if (column.kind == psp::ProviderColumn::YesNo)
        return odbc::Field{int64_t{str::EqualsNoCase(text, "TRUE") || str::EqualsNoCase(text, "yes") || text == "1" ? 1 : 0}};
    return odbc::Field{int64_t{std::strtol(text.c_str(), nullptr, 10)}};
}

struct AttributeArg {
    std::string name, type, value;
};

// All arguments are checked before the home or the database is touched. A "--id" or "--attr"
// without enough words after it falls through to the COLUMN=VALUE branch and fails there as a
// usage error.
int ProviderAdd(const HostEnv& env, const Args& args) {
    std::string id;
    std::map<std::string, std::pair<const psp::ProviderColumn*, std::string>> columns;
    std::vector<AttributeArg> attributes;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--id" && i + 1 < args.size()) {
            id = args[++i];
        } else if (args[i] == "--attr" && i + 3 < args.size()) {
            attributes.push_back({args[i + 1], args[i + 2], args[i + 3]});
            i += 3;
        } else {
            const size_t eq = args[i].find('=');
            const psp::ProviderColumn* column = eq == std::string::npos ? nullptr : psp::FindProviderColumn(args[i].substr(0, eq));
            if (!column) return UsageError("psp provider add: '" + args[i] + "' is not COLUMN=VALUE of [OCCProvider]", kPspUsage);
            // Keyed by the column's own name, so a repeated column keeps its last value.
            columns[column->name] = {column, args[i].substr(eq + 1)};
        }
    }
    if (auto rc = RequireInitialisedHome(env)) return *rc;
    auto db = odbc::Connection::Open(std::string("DSN=") + kDataSourceName + ";");
    if (id.empty()) {
        const auto rows = db->Query("SELECT MAX([ID]) FROM [OCCProvider]");
        // With no row the new ID is 1; otherwise it is the highest ID plus one.
        id = std::to_string((rows.empty() || rows[0].empty() ? 0 : odbc::FieldInt(rows[0][0])) + 1);
    }
    // Always overrides any ID=VALUE given as a column, with either --id or the computed ID.
    columns["ID"] = {psp::FindProviderColumn("ID"), id};
    // Column names come from the fixed list above; values only as parameters.
    std::string names, marks;
    std::vector<odbc::Field> values;
    // The map is ordered by name, and names, marks and values are built in the same loop, so each
    // ? lines up with its value.
    for (const auto& [name, entry] : columns) {
        names += (names.empty() ? "[" : ", [") + name + "]";
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(ColumnValue(*entry.first, entry.second));
    }
    db->Execute("INSERT INTO [OCCProvider] (" + names + ") VALUES (" + marks + ")", values);
    // Each attribute row gets the same provider ID, converted to a number, and Required is always
    // 0.
    for (const AttributeArg& a : attributes) {
        db->Execute(
            "INSERT INTO [OCCProviderAttributes] ([ProviderID], [AttributeName], [Required], [AttributeType], "
            "[AttributeValue]) VALUES (?, ?, 0, ?, ?)",
            {odbc::Field{int64_t{std::strtol(id.c_str(), nullptr, 10)}}, odbc::Field{a.name}, odbc::Field{a.type},
             odbc::Field{a.value}});
    }
    std::printf("%s\n", id.c_str());
    return 0;
}

// A member's answer that means it did not do its work: FALSE, a negative code.
bool IsFailureResult(const std::string& value) {
    if (value == "FALSE") return true;
    char* end = nullptr;
    const long n = std::strtol(value.c_str(), &end, 10);
    return !value.empty() && *end == '\0' && n < 0;
}

// "--provider ID" may stand anywhere after METHOD; every other word is passed to METHOD in order,
// and a trailing "--provider" with no ID is passed on as an argument.
int Call(const Args& args) {
    if (args.size() < 2) return UsageError("psp call needs PROGID and METHOD", kPspUsage);
    const std::string progId = args[0], method = args[1];
    std::string provider;
    std::vector<std::string> methodArgs;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--provider" && i + 1 < args.size()) provider = args[++i];
        else methodArgs.push_back(args[i]);
    }
    // Looked up in the home's registry, where register put the module's classes.
    auto control = com::CreateInstance(progId, reg::Hive());
    if (!control) {
        std::fprintf(stderr, "storlane-host: %s\n", control.error().message.c_str());
        return 1;
    }
    com::IDispatch& d = **control;
    // Set before Initialise and METHOD so both see the home's data source.
    if (com::HRESULT hr = com::PutStringProperty(d, "DataSourceName", kDataSourceName); com::Failed(hr)) {
        std::fprintf(stderr, "storlane-host: setting DataSourceName failed: %s\n", com::HResultText(hr).c_str());
        return 1;
    }
    if (!provider.empty()) {
        auto init = com::CallByName(d, "Initialise", {"FALSE", provider});
        if (!init) {
            std::fprintf(stderr, "storlane-host: %s\n", init.error().message.c_str());
            return 1;
        }
        // A non-zero result is only reported; the requested member is still called.
        if (init->result != "0") std::fprintf(stderr, "storlane-host: Initialise returned %s\n", init->result.c_str());
    }
    auto outcome = com::CallByName(d, method, methodArgs);
    // Nothing was called: the member is unknown or the arguments do not fit it.
    if (!outcome) return UsageError("psp call: " + outcome.error().message, kPspUsage);
    if (com::Failed(outcome->hr)) {
        std::fprintf(stderr, "storlane-host: %s failed: %s\n", method.c_str(), com::HResultText(outcome->hr).c_str());
        return 1;
    }
    std::printf("%s\n", outcome->result.c_str());
    // Every out parameter is printed even when the result already means failure; a non-zero pError
    // also makes the exit status 1.
    bool failed = IsFailureResult(outcome->result);
    for (const auto& [name, value] : outcome->outParams) {
        std::printf("%s=%s\n", name.c_str(), value.c_str());
        failed = failed || (name == "pError" && value != "0");
    }
    return failed ? kExitFailed : kExitOk;
}

}  // namespace

int CmdPsp(HostEnv& env, const Args& args) {
    // `psp show` has options and a help text of its own.
    if (!args.empty() && args[0] == "show") {
        // Checked before AnswerHelp so "psp show --help" reaches the help text of show rather than
        // kPspUsage.
        const Args rest(args.begin() + 1, args.end());
#ifdef KOR_HOST_PSP_SHOW
        return PspShow(env, rest);
#else
        // Without the show parts, "psp show --help" still answers with the general help.
        if (auto rc = AnswerHelp(rest, kPspUsage)) return *rc;
        std::fputs("storlane-host: psp show needs the Qt parts, which this build left out\n", stderr);
        return 1;
#endif
    }
    if (auto rc = AnswerHelp(args, kPspUsage)) return *rc;
    if (args.empty()) return UsageError("psp: a command is missing", kPspUsage);
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "register") return Register(rest, false);
    if (args[0] == "unregister") return Register(rest, true);
    // "provider" without "add" falls through to the unknown-command error.
    if (args[0] == "provider" && !rest.empty() && rest[0] == "add") return ProviderAdd(env, Args(rest.begin() + 1, rest.end()));
    if (args[0] == "call") return Call(rest);
    return UsageError("psp: unknown command '" + args[0] + "'", kPspUsage);
}

}  // namespace kor::host

// storlane-host psp commands: register and unregister payment modules, add provider
// rows, and call a Config control's members exactly as the host application does.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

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

void PspUsage() {
    std::fputs(
        "usage: storlane-host psp register MODULE | unregister MODULE\n"
        "       storlane-host psp provider add [--id ID] [COLUMN=VALUE]... [--attr NAME TYPE VALUE]...\n"
        "       storlane-host psp call PROGID METHOD [--provider ID] [ARGS...]\n"
        "       storlane-host psp show MODULE --provider ID [--site DIR] [--press ACTIONS]... [--screenshot DIR]\n"
        "MODULE is RelayControl, SignedPspControl, AuthGatewayOcx, PspControl or CashPay.\n",
        stderr);
}

std::string LibDir() {
    if (const char* dir = std::getenv("KOR_LIB_DIR"); dir && *dir) return dir;
    return path::Join(proc::SelfDir(), "../lib");
}

int Register(const Args& args, bool unregister) {
    if (args.size() != 1) {
        PspUsage();
        return 2;
    }
    const std::string file = path::Join(LibDir(), args[0] + ".so");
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

odbc::Field ColumnValue(const psp::ProviderColumn& column, const std::string& text) {
    if (column.kind == psp::ProviderColumn::Text) return odbc::Field{text};
    if (column.kind == psp::ProviderColumn::YesNo)
        return odbc::Field{int64_t{str::EqualsNoCase(text, "TRUE") || str::EqualsNoCase(text, "yes") || text == "1" ? 1 : 0}};
    return odbc::Field{int64_t{std::strtol(text.c_str(), nullptr, 10)}};
}

struct AttributeArg {
    std::string name, type, value;
};

int ProviderAdd(const Args& args) {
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
            if (!column) {
                std::fprintf(stderr, "storlane-host: '%s' is not COLUMN=VALUE of [OCCProvider]\n", args[i].c_str());
                return 2;
            }
            columns[column->name] = {column, args[i].substr(eq + 1)};
        }
    }
    auto db = odbc::Connection::Open(std::string("DSN=") + kDataSourceName + ";");
    if (id.empty()) {
        const auto rows = db->Query("SELECT MAX([ID]) FROM [OCCProvider]");
        id = std::to_string((rows.empty() || rows[0].empty() ? 0 : odbc::FieldInt(rows[0][0])) + 1);
    }
    columns["ID"] = {psp::FindProviderColumn("ID"), id};
    // Column names come from the fixed list above; values only as parameters.
    std::string names, marks;
    std::vector<odbc::Field> values;
    for (const auto& [name, entry] : columns) {
        names += (names.empty() ? "[" : ", [") + name + "]";
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(ColumnValue(*entry.first, entry.second));
    }
    db->Execute("INSERT INTO [OCCProvider] (" + names + ") VALUES (" + marks + ")", values);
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

int Call(const Args& args) {
    if (args.size() < 2) {
        PspUsage();
        return 2;
    }
    const std::string progId = args[0], method = args[1];
    std::string provider;
    std::vector<std::string> methodArgs;
    for (size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--provider" && i + 1 < args.size()) provider = args[++i];
        else methodArgs.push_back(args[i]);
    }
    auto control = com::CreateInstance(progId, reg::Hive());
    if (!control) {
        std::fprintf(stderr, "storlane-host: %s\n", control.error().message.c_str());
        return 1;
    }
    com::IDispatch& d = **control;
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
        if (init->result != "0") std::fprintf(stderr, "storlane-host: Initialise returned %s\n", init->result.c_str());
    }
    auto outcome = com::CallByName(d, method, methodArgs);
    if (!outcome) {
        std::fprintf(stderr, "storlane-host: %s\n", outcome.error().message.c_str());
        return 1;
    }
    if (com::Failed(outcome->hr)) {
        std::fprintf(stderr, "storlane-host: %s failed: %s\n", method.c_str(), com::HResultText(outcome->hr).c_str());
        return 1;
    }
    std::printf("%s\n", outcome->result.c_str());
    for (const auto& [name, value] : outcome->outParams) std::printf("%s=%s\n", name.c_str(), value.c_str());
    return 0;
}

}  // namespace

int CmdPsp(HostEnv&, const Args& args) {
    if (args.empty()) {
        PspUsage();
        return 2;
    }
    const Args rest(args.begin() + 1, args.end());
    if (args[0] == "register") return Register(rest, false);
    if (args[0] == "unregister") return Register(rest, true);
    if (args[0] == "provider" && !rest.empty() && rest[0] == "add") return ProviderAdd(Args(rest.begin() + 1, rest.end()));
    if (args[0] == "call") return Call(rest);
    if (args[0] == "show") {
#ifdef KOR_HOST_PSP_SHOW
        return PspShow(rest);
#else
        std::fputs("storlane-host: psp show needs the Qt parts, which this build left out\n", stderr);
        return 1;
#endif
    }
    PspUsage();
    return 2;
}

}  // namespace kor::host

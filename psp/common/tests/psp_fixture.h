// A host home made by the real `storlane-host init` (SQLite through unixODBC, or the
// tests' PostgreSQL server with KOR_TEST_DATABASE=postgresql, the
// registry hive) with the five payment modules registered, and helpers to fill
// provider rows and call the controls through their dispatch interface.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/component/component.h"
#include "platform/fileio.h"
#include "platform/odbc.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/strings.h"
#include "platform/registry.h"
#include "platform/uiport.h"
#include "tests/pg/pgserver.h"

namespace kor::psp::test {

// Empty when the variable is unset.
inline std::string BinDir() {
    const char* d = std::getenv("KOR_BIN_DIR");
    return d ? d : "";
}
inline std::string LibDir() {
    const char* d = std::getenv("KOR_LIB_DIR");
    return d ? d : "";
}

// Evaluates a settings file in perl and prints the named variables joined by \x01.
inline std::string PerlRead(const std::string& file, const std::string& names) {
    // $TRUE and $FALSE are defined as 1 and 0 for the file's $::TRUE/$::FALSE lines. The file is
    // read whole and evaluated together with a join over the names, so its "my" variables are
    // still in scope. Example: names "sA,bB" become the expression "$sA,$bB".
    const std::string script = R"PERL(our ($TRUE, $FALSE) = (1, 0); local $/; open(my $f, '<', $ARGV[0]) or die "open: $!";
my $code = <$f>; my $expr = join(',', map { "\$$_" } split(/,/, $ARGV[1]));
my $r = eval($code . "\n;join(qq(\\x01), " . $expr . ")"); die "eval: $@" if $@; print $r;)PERL";
    auto r = proc::Run("perl", {"-e", script, file, names});
    EXPECT_TRUE(r.ok() && r->exitCode == 0) << (r.ok() ? r->output : r.error().message);
    return r.ok() ? r->output : std::string();
}

// Joins with \x01 to match PerlRead's output, e.g. {"S-1","1"} gives "S-1\x011".
inline std::string Join(std::initializer_list<std::string> parts) {
    std::string s;
    for (const auto& p : parts) s += (s.empty() ? "" : "\x01") + p;
    return s;
}

// A text as the ui log writes it: CR, LF, TAB and backslash escaped.
inline std::string Logged(const std::string& text) { return kor::ui::LogEscape(text); }

// The Config controls' ProgIDs.
inline constexpr const char* kPsp = "PSPControl.PSPConfigCtrl.1";
inline constexpr const char* kRelay = "RELAYCONTROL.RelayControlCtrl.1";
inline constexpr const char* kSigned = "SignedPspControl.OCCConfigCtrl.1";
inline constexpr const char* kAuthNet = "AuthorizeNet.AuthorizeNetConfigCtrl.1";
inline constexpr const char* kCashPay = "KorCashPay.ConfigCtrl.1";

// The library names each control is loaded from, as <name>.so in LibDir, registered in SetUp.
inline const char* const kModules[] = {"RelayControl", "SignedPspControl", "AuthGatewayOcx", "PspControl", "CashPay"};

class PspHome : public ::testing::Test {
protected:
    // Order matters here. init creates the home, on a new PostgreSQL database when wanted. The
    // registry and ODBC variables then point this process at that home, so in-process controls see
    // the same hive and DSN. The connection opens last because it depends on ODBCINI.
    void SetUp() override {
        m_home = path::Join(m_dir.path(), "home");
        // The trailing "/" lets tests append relative paths directly, as in m_site +
        // "Common/Output/OCCProcessor.fil".
        m_site = path::Join(m_dir.path(), "sites/shop") + "/";
        ASSERT_TRUE(fs::MakeDirs(m_site + "Common/Output").ok());
        proc::Options opt;
        opt.setEnv = {{"STORLANE_HOME", m_home}};
        std::vector<std::string> init{"init"};
        if (pgtest::Wanted()) init.insert(init.end(), {"--data-source", pgtest::NewDatabase()});
        auto r = proc::Run(path::Join(BinDir(), "storlane-host"), init, opt);
        ASSERT_TRUE(r.ok() && r->exitCode == 0) << (r.ok() ? r->output : r.error().message);
        ::setenv("KOR_REGISTRY", path::Join(m_home, "registry.reg").c_str(), 1);
        ::setenv("ODBCINI", path::Join(m_home, "odbc.ini").c_str(), 1);
        ::setenv("ODBCSYSINI", m_home.c_str(), 1);
        m_uiLog = path::Join(m_dir.path(), "ui.log");
        ::setenv("KOR_UI_ANSWERS", "ok", 1);
        ::setenv("KOR_UI_LOG", m_uiLog.c_str(), 1);
        for (const char* module : kModules) {
            auto hr = com::RegisterModuleFile(path::Join(LibDir(), std::string(module) + ".so"));
            ASSERT_TRUE(hr.ok() && *hr == com::S_OK) << module;
        }
        m_db = odbc::Connection::Open("DSN=KorvaneStorlane7;");
    }

    // A provider row with sensible Live settings, `columns` overriding them.
    int32_t AddProvider(std::map<std::string, odbc::Field> columns = {}) {
        std::map<std::string, odbc::Field> row = {
            {"ProviderName", std::string("Test PSP")},
            {"ProviderURL", std::string("https://psp.example.com/")},
            {"RemoteProcessScript", std::string("/cgi-bin/pay.pl")},
            {"PlugInScriptName", std::string("plugin.pl")},
            {"TemplateName", std::string("psp.htm")},
            {"SiteSubDirectory", std::string("Common")},
            {"MerchantID", std::string("M-1")},
            {"MerchantPassword", std::string("s3cret")},
        };
        // Given columns replace the defaults or add new ones. Names, markers and values are built
        // in one pass over the map, so the bound values line up with the bracketed column names.
        for (auto& [k, v] : columns) row[k] = v;
        std::string names, marks;
        std::vector<odbc::Field> values;
        for (auto& [k, v] : row) {
            names += (names.empty() ? "[" : ", [") + k + "]";
            marks += marks.empty() ? "?" : ", ?";
            values.push_back(v);
        }
        m_db->Execute("INSERT INTO [OCCProvider] (" + names + ") VALUES (" + marks + ")", values);
        // The new row's ID is read back as the largest ID, which holds while this test is the only
        // writer.
        return static_cast<int32_t>(odbc::FieldInt(m_db->Query("SELECT MAX([ID]) FROM [OCCProvider]").at(0).at(0)));
    }

    void AddAttribute(int32_t id, const std::string& name, const std::string& type, const std::string& value) {
        // Every attribute is inserted with Required = 0.
        m_db->Execute("INSERT INTO [OCCProviderAttributes] ([ProviderID], [AttributeName], [Required], [AttributeType], "
                      "[AttributeValue]) VALUES (?, ?, 0, ?, ?)",
                      {odbc::Field{int64_t{id}}, odbc::Field{name}, odbc::Field{type}, odbc::Field{value}});
    }

    void WriteSiteFile(const std::string& relative, const std::string& bytes) {
        const std::string p = m_site + relative;
        ASSERT_TRUE(fs::MakeDirs(path::Parent(p)).ok());
        ASSERT_TRUE(fs::WriteFileAtomic(p, bytes).ok());
    }

    // "<missing>" stands in for an unreadable file, so a comparison fails with a visible value.
    std::string ReadSiteFile(const std::string& relative) { return fs::ReadFile(m_site + relative).value_or("<missing>"); }
    std::string SettingsFile() { return ReadSiteFile("Common/Output/OCCProcessor.fil"); }

    // Creates a Config control by ProgID and names the host's data source.
    com::ComPtr<com::IDispatch> Create(const std::string& progId) {
        auto obj = com::CreateInstance(progId, reg::Hive());
        EXPECT_TRUE(obj.ok()) << progId << ": " << (obj.ok() ? "" : obj.error().message);
        if (!obj.ok()) return {};
        // Naming the data source makes the control open the host's database instead of its own
        // default.
        EXPECT_EQ(com::PutStringProperty(**obj, "DataSourceName", "KorvaneStorlane7"), com::S_OK);
        return *obj;
    }

    // Calls a member with text arguments; the result as the host prints it.
    static std::string Call(const com::ComPtr<com::IDispatch>& d, const std::string& member,
                            const std::vector<std::string>& args = {}, std::string* out = nullptr) {
        // A transport failure yields "<error>". Otherwise the HRESULT must be S_OK, and the first
        // out parameter's value is copied to out when asked for.
        auto r = com::CallByName(*d, member, args);
        EXPECT_TRUE(r.ok()) << member << ": " << (r.ok() ? "" : r.error().message);
        if (!r.ok()) return "<error>";
        EXPECT_EQ(r->hr, com::S_OK) << member;
        if (out && !r->outParams.empty()) *out = r->outParams[0].second;
        return r->result;
    }

    com::ComPtr<com::IDispatch> Initialised(const std::string& progId, int32_t id) {
        auto d = Create(progId);
        if (d) {
            // Initialise receives "FALSE" and the provider ID as text and must return "0".
            EXPECT_EQ(Call(d, "Initialise", {"FALSE", std::to_string(id)}), "0");
        }
        return d;
    }

    // Boxes shown since the last call (one line each), then forgets them.
    std::string TakeUiLog() {
        std::string log = fs::ReadFile(m_uiLog).value_or("");
        (void)fs::RemoveFile(m_uiLog);
        return log;
    }

    void SetModuleSetting(const std::string& module, const std::string& name, const std::string& value) {
        // Writes a string value under the module's key in the LocalMachine hive that KOR_REGISTRY
        // points at.
        ASSERT_TRUE(reg::Hive().SetString(reg::Root::LocalMachine,
                                          "SOFTWARE\\Korvane\\Storlane\\PaymentModules\\" + module, name, value)
                        .ok());
    }

    fs::TempDir m_dir{"kor-psp"};
    std::string m_home, m_site, m_uiLog;
    std::unique_ptr<odbc::Connection> m_db;
};

}  // namespace kor::psp::test

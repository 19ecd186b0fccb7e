// End to end through `storlane-host psp`, as a user or the host drives the modules.
#include <array>

#include "psp/common/tests/psp_fixture.h"
#include "psp/crypto/builtin_defaults.h"
#include "psp/crypto/md5digest.h"

namespace kor::psp::test {
namespace {

class HostPsp : public PspHome {
protected:
    // Runs the host binary with STORLANE_HOME pointing at the fixture's home and checks the exit
    // code. Returns the combined output, or an empty string when the process could not be started.
    std::string Host(const std::vector<std::string>& args, int expectedExit = 0) {
        proc::Options opt;
        opt.setEnv = {{"STORLANE_HOME", m_home}};
        auto r = proc::Run(path::Join(BinDir(), "storlane-host"), args, opt);
        EXPECT_TRUE(r.ok());
        if (!r.ok()) return {};
        EXPECT_EQ(r->exitCode, expectedExit) << r->output;
        return r->output;
    }
};

TEST_F(HostPsp, RegisterAddProviderAndCallMembers) {
    EXPECT_EQ(Host({"psp", "unregister", "PspControl"}), "PspControl unregistered\n");
    EXPECT_EQ(Host({"psp", "register", "PspControl"}), "PspControl registered\n");
    WriteSiteFile("Common/plugin.pl", "1;\n");
    WriteSiteFile("Common/psp.htm", "<form>pay</form>");
    // Column=value pairs become provider columns, and "--attr Note VALUE it's" adds one attribute
    // row. The single quotes in the values test the quoting in the database and in the settings
    // file. The command prints the new ID followed by a newline.
    const std::string id = Host({"psp", "provider", "add", "ProviderName=Shop's PSP", "MerchantName=O'Brien",
                                 "MerchantID=M-9", "MerchantPassword=pw", "ProviderURL=https://psp.example.com",
                                 "RemoteProcessScript=pay.pl", "PlugInScriptName=plugin.pl", "TemplateName=psp.htm",
                                 "SiteSubDirectory=Common", "Debugging=FALSE", "--attr", "Note", "VALUE", "it's"});
    ASSERT_FALSE(id.empty());
    // Drops the trailing newline to leave the bare ID.
    const std::string provider = id.substr(0, id.size() - 1);
    const std::string progId = "PSPControl.PSPConfigCtrl.1";

    EXPECT_EQ(Host({"psp", "call", progId, "GenerateOCCScript", "--provider", provider, m_site}), "0\n");
    // QuotePerlValue escapes the apostrophe, so O'Brien appears as O\'Brien inside the
    // single-quoted Perl string.
    EXPECT_NE(SettingsFile().find("my $sMerchantName = 'O\\'Brien';\r\n"), std::string::npos);
    // The member's return value prints first, then each out parameter as name=value on its own
    // line.
    EXPECT_EQ(Host({"psp", "call", progId, "GetUserHTML", "--provider", provider, m_site}), "<form>pay</form>\npError=0\n");
    // A refused call exits 1 and still prints what the member returned.
    EXPECT_EQ(Host({"psp", "call", progId, "GetUserHTML", "--provider", provider, ""}, 1), "\npError=-2\n");
    EXPECT_EQ(Host({"psp", "call", progId, "Validate", "--provider", provider, m_site, "TRUE"}), "TRUE\n");
    EXPECT_EQ(Host({"psp", "call", progId, "GetProviderID", "--provider", provider}), provider + "\n");
    // With no --provider, the control has no provider and reports ID 0.
    EXPECT_EQ(Host({"psp", "call", progId, "GetProviderID"}), "0\n");

    // SN is the MD5 hex, with the module's own initial value, of "ON=5&AM=3.50&pw": the text
    // between "A=1&" and "&SN=", then "&" and the merchant password. The leading "A=1&" is outside
    // the hashed part, and the call must still answer TRUE.
    const auto own = *ParseMd5InitialValue(builtin::kOwnMd5InitialValue);
    const std::string s = "ON=5&AM=3.50";
    EXPECT_EQ(Host({"psp", "call", progId, "CheckSignature", "--provider", provider, "A=1&" + s + "&SN=" + Md5Hex(s + "&pw", &own)}),
              "TRUE\n");
    EXPECT_EQ(Host({"psp", "call", progId, "CheckSignature", "--provider", provider, "A=1&" + s + "&SN=abc"}, 1), "FALSE\n");
    // With an empty site directory, GenerateOCCScript returns -1 and the host exits 1.
    EXPECT_EQ(Host({"psp", "call", progId, "GenerateOCCScript", "--provider", provider, ""}, 1), "-1\n");

    // The provider's row and attribute went in unchanged.
    const auto rows = m_db->Query("SELECT [ProviderName] FROM [OCCProvider] WHERE [ID] = ?", {odbc::Field{int64_t{std::stoi(provider)}}});
    EXPECT_EQ(odbc::FieldText(rows.at(0).at(0)), "Shop's PSP");
    const auto attrs = m_db->Query("SELECT [AttributeValue] FROM [OCCProviderAttributes]");
    EXPECT_EQ(odbc::FieldText(attrs.at(0).at(0)), "it's");

    // Exit 2 marks usage errors: an unknown member, a missing argument, an unknown column or an
    // unknown command. An unknown ProgID exits 1.
    Host({"psp", "call", progId, "NoSuchMember"}, 2);
    EXPECT_NE(Host({"psp", "call", progId, "GenerateOCCScript"}, 2).find("missing argument pSiteDir"), std::string::npos);
    Host({"psp", "call", "Nobody.Nothing.1", "GetProviderID"}, 1);
    Host({"psp", "provider", "add", "NotAColumn=1"}, 2);
    Host({"psp", "frobnicate"}, 2);
}

// Relay members return booleans, which print as TRUE or FALSE rather than numbers.
TEST_F(HostPsp, RelayResultsPrintAsBooleans) {
    const int32_t id = AddProvider();
    EXPECT_EQ(Host({"psp", "call", "RELAYCONTROL.RelayControlCtrl.1", "CheckSignature", "--provider", std::to_string(id), "x"}, 1),
              "FALSE\n");
    EXPECT_EQ(Host({"psp", "call", "RELAYCONTROL.RelayControlCtrl.1", "IsDirty", "--provider", std::to_string(id)}), "TRUE\n");
}

// ---- psp show: the provider settings window --------------------------------------------

class HostShow : public HostPsp {
protected:
    // Creates the plug-in script and template that AddProvider's default row names, so generating
    // the settings file finds them.
    void SetUp() override {
        HostPsp::SetUp();
        WriteSiteFile("Common/plugin.pl", "1;\n");
        WriteSiteFile("Common/psp.htm", "<form/>\n");
    }
    struct Run {
        int exitCode = -1;
        std::string output;
    };
    Run Show(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"psp", "show"};
        all.insert(all.end(), args.begin(), args.end());
        proc::Options opt;
        // The offscreen platform lets the window run without a display, and XDG_RUNTIME_DIR points
        // at the temp dir so the toolkit has a runtime folder.
        opt.setEnv = {{"STORLANE_HOME", m_home}, {"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", m_dir.path()}};
        auto r = proc::Run(path::Join(BinDir(), "storlane-host"), all, opt);
        EXPECT_TRUE(r.ok());
        // If the process cannot start, exitCode stays -1, which no case expects.
        return r.ok() ? Run{r->exitCode, r->output} : Run{};
    }
    // `lines` appear in the output in this order.
    static void ExpectLinesInOrder(const std::string& output, const std::vector<std::string>& lines) {
        size_t at = 0;
        for (const std::string& line : lines) {
            // The search requires line + "\n", so each expected text must end a line, though it
            // may be the tail of a longer one. Starting from at forces the given order.
            const size_t found = output.find(line + "\n", at);
            ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << output;
            at = found + line.size();
        }
    }
};

// For each module, the test builds a provider and its attributes, drives the window with a
// comma-separated --press script, and checks the log. It then generates the settings file and has
// Perl read the named variables back, joined by \x01.
TEST_F(HostShow, EachModuleConfiguredThereWritesASettingsFilePerlLoads) {
    struct Case {
        const char* module;
        const char* progId;
        std::map<std::string, odbc::Field> columns;
        std::vector<std::array<const char*, 3>> attributes;
        std::string press;
        std::vector<std::string> lines;
        std::string perlNames, perlValues;
    };
    const std::map<std::string, odbc::Field> testSet = {
        {"TestModeAvailable", int64_t{1}}, {"DBPlugInScriptName", std::string("plugin.pl")},
        {"DBProviderURL", std::string("https://test.example.com")}, {"DBRemoteProcessScript", std::string("t.pl")}};
    const Case cases[] = {
        {"PspControl", kPsp, {}, {},
         "type:ID=  M-42 ,type:SecretKey=k1,validate,type:ConfirmKey=k1,choose:ChargeImmediately,save",
         {"Initialise 0", "IsDirty FALSE", "> type:ID=  M-42 ", "IsDirty TRUE", "> type:SecretKey=**", "> validate",
          "Validate FALSE (focus: SecretKey)", "> save", "Validate TRUE", "IsDirty FALSE", "[OCCProvider]",
          "MerchantID=M-42", "MerchantPassword=**", "OnlyAuthorize=1"},
         "sMerchantID,bAuthorize", Join({"M-42", "1"})},
        {"SignedPspControl", kSigned, {{"OnlyAuthorize", int64_t{0}}},
         {{{"DHPublicKey", "VALUE", "abcdef"}}}, "type:ID=S-1,choose:PreAuthorise,save",
         {"Validate TRUE", "MerchantID=S-1", "OnlyAuthorize=1"}, "sMerchantID,bAuthorize,sSigType", Join({"S-1", "1", "2"})},
        {"AuthGatewayOcx", kAuthNet, testSet, {},
         "type:Name=O'Brien \\, Sons,choose:TestMode,save",
         {"> type:Name=O'Brien , Sons", "Validate TRUE", "Debugging=1", "MerchantName=O'Brien , Sons"},
         "sMerchantName,bTestMode,sProcessScriptURL", Join({"O'Brien , Sons", "1", "https://test.example.com/t.pl"})},
        {"CashPay", kCashPay, {}, {}, "type:SecretKey=cash key,save",
         {"Validate TRUE", "MerchantPassword=********"}, "sMerchantID", "M-1"},
        {"RelayControl", kRelay, testSet,
         {{{"LOGIN", "VALUE", "yes"}}, {{"ADF01_Label", "LABEL", "StoreFrontID"}}, {{"ADF01", "VALUE", "SHOP1EUR"}},
          {{"ADF02_Label", "LABEL", "CPI Hash key"}}, {{"ADF02", "VALUE", "old"}}},
         "type:ADF1=SHOP2EUR,type:ADF2=new hash,choose:TestMode,save",
         {"> type:ADF1=SHOP2EUR", "> type:ADF2=********", "Validate TRUE", "Debugging=1", "ADF01\tVALUE\tSHOP2EUR",
          "ADF02\tVALUE\t********"},
         "sADF01,sADF02,bTestMode", Join({"SHOP2EUR", "new hash", "1"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        // Both charging choices are allowed by default so the pre-authorise and charge-now radios
        // can be chosen; case columns override these defaults.
        std::map<std::string, odbc::Field> columns = {{"PreAuthorizedAllowed", int64_t{1}}, {"AuthorizedAllowed", int64_t{1}}};
        for (const auto& [k, v] : c.columns) columns[k] = v;
        const int32_t id = AddProvider(columns);
        for (const auto& a : c.attributes) AddAttribute(id, a[0], a[1], a[2]);
        const Run run = Show({c.module, "--provider", std::to_string(id), "--site", m_site, "--press", c.press});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        ExpectLinesInOrder(run.output, c.lines);
        EXPECT_EQ(Host({"psp", "call", c.progId, "GenerateOCCScript", "--provider", std::to_string(id), m_site}), "0\n");
        // bTestMode reads back as 1 because $::TRUE is 1 in PerlRead. AuthGatewayOcx's URL joins
        // the test URL and "t.pl" with one slash.
        EXPECT_EQ(PerlRead(m_site + "Common/Output/OCCProcessor.fil", c.perlNames), c.perlValues);
    }
    // Only the window log is masked: the database must hold the CashPay key exactly as typed.
    const auto stored = m_db->Query("SELECT [MerchantPassword] FROM [OCCProvider] WHERE [MerchantPassword] = 'cash key'");
    EXPECT_EQ(stored.size(), 1u) << "keys are masked in the output, stored as typed";
}

// Exit codes checked here: 0 for help, 2 for bad usage, 1 for an action that cannot run (no such
// provider, a field the page lacks), and 3 when the last validation fails.
TEST_F(HostShow, FailuresAndUsage) {
    const std::string id = std::to_string(AddProvider());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        std::string output;
    };
    const Case cases[] = {
        {"help", {"--help"}, 0, "usage: storlane-host psp show MODULE --provider ID"},
        {"no module", {"--provider", id}, 2, "psp show: MODULE is missing"},
        {"unknown module", {"Nope", "--provider", id}, 2, "psp show: unknown MODULE 'Nope'"},
        {"no provider", {"PspControl"}, 2, "psp show: --provider ID is missing"},
        {"provider without its value", {"PspControl", "--provider"}, 2, "psp show: --provider needs a value"},
        {"provider not a number", {"PspControl", "--provider", "x1"}, 2, "psp show: --provider wants a number, not 'x1'"},
        {"unknown action", {"PspControl", "--provider", id, "--press", "save,jump"}, 2, "unknown action 'jump' in --press"},
        {"unknown option", {"PspControl", "--provider", id, "--fast"}, 2, "psp show: unknown option '--fast'"},
        {"no such provider", {"PspControl", "--provider", "999"}, 1, "Initialise -1"},
        {"a field the page does not show", {"PspControl", "--provider", id, "--press", "type:TemplateName=x"}, 1,
         "the page shows no usable field 'TemplateName'"},
        {"validation fails last", {"PspControl", "--provider", id, "--press", "type:ID=,save"}, 3,
         "Validate FALSE (focus: ID)"},
    };
    for (const Case& c : cases) {
        const Run run = Show(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.output), std::string::npos) << c.name << "\n" << run.output;
    }
}

// One screenshot is taken of the opened page and one after each pressed action, numbered in press
// order. Each file must start with the eight-byte PNG signature.
TEST_F(HostShow, ScreenshotsOfThePage) {
    const std::string dir = m_dir.path() + "/shots";
    const Run run = Show({"CashPay", "--provider", std::to_string(AddProvider()), "--screenshot", dir, "--press", "validate"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* file : {"CashPay-page.png", "CashPay-1-validate.png"}) {
        const std::string png = fs::ReadFile(dir + "/" + file).value_or("");
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << file;
    }
}

}  // namespace
}  // namespace kor::psp::test

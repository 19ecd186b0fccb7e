// End to end through `storlane-host psp`, as a user or the host drives the modules.
#include "psp/common/tests/psp_fixture.h"
#include "psp/crypto/builtin_defaults.h"
#include "psp/crypto/md5digest.h"

namespace kor::psp::test {
namespace {

class HostPsp : public PspHome {
protected:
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
    const std::string id = Host({"psp", "provider", "add", "ProviderName=Shop's PSP", "MerchantName=O'Brien",
                                 "MerchantID=M-9", "MerchantPassword=pw", "ProviderURL=https://psp.example.com",
                                 "RemoteProcessScript=pay.pl", "PlugInScriptName=plugin.pl", "TemplateName=psp.htm",
                                 "SiteSubDirectory=Common", "Debugging=FALSE", "--attr", "Note", "VALUE", "it's"});
    ASSERT_FALSE(id.empty());
    const std::string provider = id.substr(0, id.size() - 1);
    const std::string progId = "PSPControl.PSPConfigCtrl.1";

    EXPECT_EQ(Host({"psp", "call", progId, "GenerateOCCScript", "--provider", provider, m_site}), "0\n");
    EXPECT_NE(SettingsFile().find("my $sMerchantName = 'O\\'Brien';\r\n"), std::string::npos);
    EXPECT_EQ(Host({"psp", "call", progId, "GetUserHTML", "--provider", provider, m_site}), "<form>pay</form>\npError=0\n");
    // A refused call exits 1 and still prints what the member returned.
    EXPECT_EQ(Host({"psp", "call", progId, "GetUserHTML", "--provider", provider, ""}, 1), "\npError=-2\n");
    EXPECT_EQ(Host({"psp", "call", progId, "Validate", "--provider", provider, m_site, "TRUE"}), "TRUE\n");
    EXPECT_EQ(Host({"psp", "call", progId, "GetProviderID", "--provider", provider}), provider + "\n");
    EXPECT_EQ(Host({"psp", "call", progId, "GetProviderID"}), "0\n");

    const auto own = *ParseMd5InitialValue(builtin::kOwnMd5InitialValue);
    const std::string s = "ON=5&AM=3.50";
    EXPECT_EQ(Host({"psp", "call", progId, "CheckSignature", "--provider", provider, "A=1&" + s + "&SN=" + Md5Hex(s + "&pw", &own)}),
              "TRUE\n");
    EXPECT_EQ(Host({"psp", "call", progId, "CheckSignature", "--provider", provider, "A=1&" + s + "&SN=abc"}, 1), "FALSE\n");
    EXPECT_EQ(Host({"psp", "call", progId, "GenerateOCCScript", "--provider", provider, ""}, 1), "-1\n");

    // The provider's row and attribute went in unchanged.
    const auto rows = m_db->Query("SELECT [ProviderName] FROM [OCCProvider] WHERE [ID] = ?", {odbc::Field{int64_t{std::stoi(provider)}}});
    EXPECT_EQ(odbc::FieldText(rows.at(0).at(0)), "Shop's PSP");
    const auto attrs = m_db->Query("SELECT [AttributeValue] FROM [OCCProviderAttributes]");
    EXPECT_EQ(odbc::FieldText(attrs.at(0).at(0)), "it's");

    Host({"psp", "call", progId, "NoSuchMember"}, 2);
    EXPECT_NE(Host({"psp", "call", progId, "GenerateOCCScript"}, 2).find("missing argument pSiteDir"), std::string::npos);
    Host({"psp", "call", "Nobody.Nothing.1", "GetProviderID"}, 1);
    Host({"psp", "provider", "add", "NotAColumn=1"}, 2);
    Host({"psp", "frobnicate"}, 2);
}

TEST_F(HostPsp, RelayResultsPrintAsBooleans) {
    const int32_t id = AddProvider();
    EXPECT_EQ(Host({"psp", "call", "RELAYCONTROL.RelayControlCtrl.1", "CheckSignature", "--provider", std::to_string(id), "x"}, 1),
              "FALSE\n");
    EXPECT_EQ(Host({"psp", "call", "RELAYCONTROL.RelayControlCtrl.1", "IsDirty", "--provider", std::to_string(id)}), "TRUE\n");
}

}  // namespace
}  // namespace kor::psp::test

// Filling test scripts: the template split, the variables table, escaping, the
// refusal of line breaks, line ends, and the mail credential encoding.
#include <gtest/gtest.h>

#include "netwizard/api/networksettings.h"
#include "netwizard/net/tests/testsupport.h"
#include "netwizard/probes/pagevariables.h"
#include "netwizard/probes/scripttemplate.h"
#include "netwizard/probes/scriptvariables.h"
#include "platform/registry.h"

namespace kor::netwizard {
namespace {

// Each case fills a fresh table: a marker's name runs over upper-case letters, digits and
// underscores, and the text after it is copied unchanged. So in "MSG_TEST_2x" the name is
// MSG_TEST_2 and "x" stays as text, while a lower-case start leaves the name empty and the marker
// is kept.
TEST(ScriptTemplateTest, FillingTable) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"no marker", "print 'x';\n", "print 'x';\n"},
        {"known name", "#!NETQUOTEVAR:PERLPATH\nmy $p = 'NETQUOTEVAR:PERLPATH';\n",
         "#!/usr/bin/perl\nmy $p = '/usr/bin/perl';\n"},
        {"lower-case letters end the name", "a NETQUOTEVAR:perlpath b", "a NETQUOTEVAR:perlpath b"},
        {"unknown upper-case name survives", "'NETQUOTEVAR:NOSUCH_1'", "'NETQUOTEVAR:NOSUCH_1'"},
        {"name stops at the next marker", "NETQUOTEVAR:B2BNETQUOTEVAR:B2B", "TRUETRUE"},
        {"marker at the end", "x NETQUOTEVAR:", "x NETQUOTEVAR:"},
        {"hidden value leaves nothing", "<NETQUOTEVAR:SECRET>", "<>"},
        {"digits and underscore in a name", "NETQUOTEVAR:MSG_TEST_2x", "two-x"},
        {"CR LF becomes LF", "a\r\nNETQUOTEVAR:B2B\r\n", "a\nTRUE\n"},
    };
    for (const Case& c : cases) {
        ScriptVariables v;
        v.Set("PERLPATH", "/usr/bin/perl");
        v.Set("B2B", "TRUE");
        // The fourth argument hides the value, so a reference to SECRET is replaced by nothing at
        // all.
        v.Set("SECRET", "hush", 0, true);
        v.Set("MSG_TEST_2", "two-");
        auto filled = FillScriptTemplate(c.text, v);
        ASSERT_TRUE(filled) << c.name;
        EXPECT_EQ(*filled, c.expected) << c.name;
    }
}

TEST(ScriptTemplateTest, ReferencesKeepTheirLiteralText) {
    // Parse cuts the text at each marker. The second reference starts lower-case, so its name is
    // empty and all of "x two" is kept as its literal.
    const ScriptTemplate t = ScriptTemplate::Parse("head NETQUOTEVAR:A one NETQUOTEVAR:x two");
    EXPECT_EQ(t.head(), "head ");
    ASSERT_EQ(t.references().size(), 2u);
    EXPECT_EQ(t.references()[0].name, "A");
    EXPECT_EQ(t.references()[0].literal, " one ");
    EXPECT_EQ(t.references()[1].name, "");
    EXPECT_EQ(t.references()[1].literal, "x two");
}

TEST(ScriptTemplateTest, QuotesAndBackslashesAreEscapedLineBreaksRefused) {
    ScriptVariables v;
    // The value is escaped for a single-quoted script string: a quote becomes \' and each
    // backslash is doubled, giving 'it\'s C:\\dir\\'.
    v.Set("A", "it's C:\\dir\\");
    auto filled = FillScriptTemplate("'NETQUOTEVAR:A'", v);
    ASSERT_TRUE(filled);
    EXPECT_EQ(*filled, "'it\\'s C:\\\\dir\\\\'");

    // CR, LF and NUL are each refused, and the error message names the variable that was used.
    for (std::string bad : {std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)}) {
        ScriptVariables w;
        w.Set("EMAILADDRESS", bad);
        auto refused = FillScriptTemplate("x 'NETQUOTEVAR:EMAILADDRESS'", w);
        ASSERT_FALSE(refused);
        EXPECT_NE(refused.error().message.find("EMAILADDRESS"), std::string::npos);
    }
    // A value that no reference uses is not inserted, so it is not refused either.
    ScriptVariables unused;
    unused.Set("OTHER", "a\nb");
    EXPECT_TRUE(FillScriptTemplate("plain", unused));
}

TEST(ScriptVariablesTest, KindsHiddenKeepExistingAndCounts) {
    ScriptVariables v;
    v.Set("A", "one");
    // The fifth argument keeps an existing value, yet LongestValueLength later reports 12, the
    // length of this rejected value, not of "one".
    v.Set("A", "longer value", 0, false, true);  // kept: the old value stays
    // The third argument is an index that Lookup must match. B is found only under 1, and C is not
    // found even under its own index 7.
    v.Set("B", "b", 1);
    v.Set("C", "c", 7);  // no index finds it
    std::string out = "unchanged";
    EXPECT_TRUE(v.Lookup("A", 0, out));
    EXPECT_EQ(out, "one");
    EXPECT_FALSE(v.Lookup("B", 0, out));
    EXPECT_TRUE(v.Lookup("B", 1, out));
    EXPECT_FALSE(v.Lookup("C", 7, out));
    // Hiding A makes Lookup return true but leave out untouched.
    v.Set("A", "two", 0, true);
    out = "unchanged";
    EXPECT_TRUE(v.Lookup("A", 0, out));
    EXPECT_EQ(out, "unchanged");
    // After the two successful lookups of A above, useCount reads 2.
    EXPECT_EQ(v.Find("A", 0)->useCount, 2);
    EXPECT_EQ(v.LongestValueLength(), std::string("longer value").size());
    ASSERT_EQ(v.Ordered().size(), 1u);  // only kind 0 joins the list
}

TEST(MailCredentialTest, EncodingTable) {
    struct Case {
        const char* name;
        std::string value;
        uint8_t key;
        std::string expected;
    };
    // Each byte is XORed with the key and then Base64-encoded, with CR LF after every full
    // 76-character line (57 input bytes). Because 'Z' ^ 'Z' is 0, 57 zero bytes give 76 'A's, and
    // a 58th byte adds "AA==".
    const Case cases[] = {
        {"empty", "", 0x5A, ""},
        {"key 0 is plain Base64", "user", 0, "dXNlcg=="},
        {"scrambled", "A", 0x01, "QA=="},  // 'A' ^ 1 = '@'
        {"exactly one line", std::string(57, 'Z'), 'Z', std::string(76, 'A') + "\r\n"},
        {"one more byte", std::string(58, 'Z'), 'Z', std::string(76, 'A') + "\r\nAA=="},
    };
    for (const Case& c : cases) EXPECT_EQ(EncodeMailCredential(c.value, c.key), c.expected) << c.name;
}

TEST(MailCredentialTest, KeyIsASettingAndCredentialsStayOffWithoutLogin) {
    testing::Sandbox box;
    NetworkSettings record;
    record.m_strSmtpUserName = "mailer";
    record.m_strSmtpPassword = "secret";
    record.m_nSmtpAuthRequired = 0;
    const MailModuleNames names{"KorvaneSMTPAuth_x", "DigestPerlMD5_y"};
    // Without required login, the user name and password are blanked and SMTPAUTH is the script's
    // false value.
    ScriptVariables off = MailTestVariables(record, names);
    EXPECT_EQ(off.Find("SMTPUSERNAME", 0)->value, "");
    EXPECT_EQ(off.Find("SMTPPASSWORD", 0)->value, "");
    EXPECT_EQ(off.Find("SMTPAUTH", 0)->value, "$::FALSE");

    // The key comes from the wizard settings in the registry. 7 is used for SCRAMBLEKEY and for
    // encoding the password.
    EXPECT_EQ(MailScrambleKey(), kDefaultMailScrambleKey);
    ASSERT_TRUE(reg::Hive().SetDword(reg::Root::LocalMachine, kWizardSettingsKey, "MailScrambleKey", 7));
    record.m_nSmtpAuthRequired = 1;
    ScriptVariables on = MailTestVariables(record, names);
    EXPECT_EQ(on.Find("SCRAMBLEKEY", 0)->value, "7");
    EXPECT_EQ(on.Find("SMTPPASSWORD", 0)->value, EncodeMailCredential("secret", 7));
    EXPECT_EQ(on.Find("KORVANESMTPAUTH", 0)->value, "KorvaneSMTPAuth_x");
    EXPECT_EQ(on.Find("SMTPAUTH", 0)->value, "$::TRUE");
    // 300 does not fit in a byte, and MailScrambleKey reports the default again.
    ASSERT_TRUE(reg::Hive().SetDword(reg::Root::LocalMachine, kWizardSettingsKey, "MailScrambleKey", 300));
    EXPECT_EQ(MailScrambleKey(), kDefaultMailScrambleKey);
}

TEST(MailCredentialTest, LongCredentialsPassAsOneLine) {
    testing::Sandbox box;
    NetworkSettings record;
    record.m_nSmtpAuthRequired = 1;
    // 64 bytes is more than the 57 that fit on one encoded line, so EncodeMailCredential alone
    // would add a CR LF, which FillScriptTemplate refuses. The variable must instead hold a single
    // line of 4 × ceil(64/3) = 88 characters.
    record.m_strSmtpPassword = std::string(64, 'p');
    ScriptVariables v = MailTestVariables(record, NewMailModuleNames());
    const std::string value = v.Find("SMTPPASSWORD", 0)->value;
    EXPECT_EQ(value.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(value.size(), 88u);  // 64 bytes in Base64
    EXPECT_TRUE(FillScriptTemplate("'NETQUOTEVAR:SMTPPASSWORD'", v));
}

}  // namespace
}  // namespace kor::netwizard

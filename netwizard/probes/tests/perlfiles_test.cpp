// The host's test files under real perl: every variable, filled with a hostile
// value, reads back unchanged; every reference stands in a single-quoted literal;
// the login module unscrambles what the wizard scrambles.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "netwizard/net/tests/testsupport.h"
#include "netwizard/probes/pagevariables.h"
#include "netwizard/probes/scripttemplate.h"
#include "netwizard/probes/testcatalogue.h"
#include "netwizard/probes/testfiles.h"
#include "netwizard/probes/tests/probesupport.h"
#include "platform/process.h"

namespace kor::netwizard {
namespace {

// Loads FILE without running it and prints each value of the package's %Var as
// NAME=HEX lines, sorted by name.
const char* const kReadBack =
    "my ($file, $package) = @ARGV; require $file; no strict 'refs'; my $v = \\%{$package . '::Var'};"
    "print $_, '=', unpack('H*', $v->{$_}), \"\\n\" foreach sort keys %$v;";

// Lower-case hex, two digits per byte, as Perl's unpack('H*') prints, so both sides compare as
// plain text: "A\n" gives "410a".
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A value no unescaped literal could survive: quotes, backslashes (also at the
// end), sigils, separators and Perl code.
std::string Hostile(const std::string& name) {
    // The value ends with a lone backslash, which would escape a closing quote placed right after
    // it. The name inside makes each variable's value distinct.
    return "it's \\' \\\\'; system('touch /tmp/kor-pwned'); $0 @INC %ENV `id` \" ; " + name + " \\";
}

struct PerlFile {
    const char* name;
    const char* package;
};
// Every script keeps its variables in one shared package, and the login module uses its own.
// kReadBack is told which package holds %Var.
const PerlFile kPerlFiles[] = {
    {kBasicCgiTestScript, "KorvaneTest"}, {kSimpleScript, "KorvaneTest"},       {kPerlVersionScript, "KorvaneTest"},
    {kPostScript, "KorvaneTest"},         {kPerlPackageScript, "KorvaneTest"},  {kGetsScript, "KorvaneTest"},
    {kHttpTestScript, "KorvaneTest"},     {kCgiPathScript, "KorvaneTest"},      {kStorlaneSearchScript, "KorvaneTest"},
    {kDirectoryScript, "KorvaneTest"},    {kMailTestScript, "KorvaneTest"},     {kSmtpAuthModule, "KorvaneSMTPAuth"},
};

TEST(PerlFilesTest, HostileValuesReadBackUnchanged) {
    netwizard::testing::Sandbox box;
    // Points reads at the host's data directory and empties the cache, so each file is read from
    // there.
    TestFileCache::StartWizardRun(testing::HostDataDirectory());
    fs::TempDir out("kor-filled");
    for (const PerlFile& f : kPerlFiles) {
        std::string text;
        ASSERT_TRUE(ReadTestFile(false, f.name, text, TestFileMode::Text)) << f.name;
        ScriptVariables values;
        std::string expected;
        std::map<std::string, std::string> sorted;
        const ScriptTemplate parsed = ScriptTemplate::Parse(text);
        // Every referenced name gets its own Hostile value. The sorted map lists the names in the
        // order kReadBack prints them, so expected can be compared to the whole output at once.
        for (const auto& r : parsed.references()) sorted[r.name] = Hostile(r.name);
        for (const auto& [name, value] : sorted) {
            values.Set(name, value);
            expected += name + "=" + Hex(value) + "\n";
        }
        auto filled = FillScriptTemplate(text, values);
        ASSERT_TRUE(filled) << f.name;
        const std::string file = out.path() + "/filled.pl";
        testing::WriteText(file, *filled);
        // Exit code 0 and identical output show that every literal parsed back to the exact bytes
        // of its value.
        auto run = proc::Run("perl", {"-e", kReadBack, file, f.package});
        ASSERT_TRUE(run) << f.name;
        EXPECT_EQ(run->exitCode, 0) << f.name << ": " << run->output;
        EXPECT_EQ(run->output, expected) << f.name;
    }
    // If any value had escaped its literal when the file was loaded, the system() call inside it
    // would have created this file.
    EXPECT_FALSE(fs::Exists("/tmp/kor-pwned"));
}

// A reference is either the "#!" line's interpreter or the value of a %Var entry.
TEST(PerlFilesTest, EveryReferenceStandsInASingleQuotedLiteral) {
    TestFileCache::StartWizardRun(testing::HostDataDirectory());
    // The back-reference \1 forces the same name on both sides, so an entry must be exactly NAME
    // => 'NETQUOTEVAR:NAME', with a trailing comma.
    const std::regex entry(R"(^\s+([A-Z0-9_]+)\s+=> 'NETQUOTEVAR:\1',$)");
    for (const PerlFile& f : kPerlFiles) {
        std::string text;
        ASSERT_TRUE(ReadTestFile(true, f.name, text, TestFileMode::Text)) << f.name;
        int line = 0;
        testing::ForEachLineOf(text, [&](const std::string& l) {
            ++line;
            if (l.find(kVariableMarker) == std::string::npos) return;
            if (line == 1 && l == "#!NETQUOTEVAR:PERLPATH") return;
            EXPECT_TRUE(std::regex_match(l, entry)) << f.name << " line " << line << ": " << l;
        });
    }
}

TEST(PerlFilesTest, LoginModuleUnscramblesTheWizardsEncoding) {
    TestFileCache::StartWizardRun(testing::HostDataDirectory());
    const std::string module = TestFilePath(kSmtpAuthModule);
    // The secrets cover empty input, non-ASCII bytes, a quote with a backslash, a long run and raw
    // bytes. Keys 0 and 255 are the ends of the byte range.
    const std::string secrets[] = {"", "mailer", "p@ss w\xc3\xb6rd'\\", std::string(64, 'x'), std::string("\x01\xff", 2)};
    for (uint8_t key : {uint8_t{0}, kDefaultMailScrambleKey, uint8_t{255}}) {
        for (const std::string& secret : secrets) {
            std::string encoded = EncodeMailCredential(secret, key);
            // The encoding loses its line breaks before it is passed as a command-line argument,
            // so the module must decode it without them.
            encoded.erase(std::remove(encoded.begin(), encoded.end(), '\r'), encoded.end());
            encoded.erase(std::remove(encoded.begin(), encoded.end(), '\n'), encoded.end());
            auto run = proc::Run("perl", {"-e", "require $ARGV[0]; print unpack('H*', KorvaneSMTPAuth::Unscramble($ARGV[1], $ARGV[2]))",
                                          module, encoded, std::to_string(key)});
            ASSERT_TRUE(run);
            // Both sides are compared in hex, so bytes such as \x01\xff compare exactly.
            EXPECT_EQ(run->output, Hex(secret)) << int(key) << " " << secret;
        }
    }
}

}  // namespace
}  // namespace kor::netwizard

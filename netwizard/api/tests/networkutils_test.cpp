// Tables of cases for the wizard's address, path, catalog, mail and filter helpers.
#include "netwizard/net/networkutils.h"

#include <netdb.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace kor::netwizard {
namespace {

using U = CNetworkUtils;

// One row of the NormalizeUrl table. sslRequired marks a secure field, and ok is the expected
// return value.
struct UrlCase {
    const char* name;
    const char* input;
    bool sslRequired;
    bool ok;
    const char* expected;  // the repaired address, or the message on failure
};

// Gives gtest a readable row name and input for failure messages.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name << " \"" << c.input << "\""; }

class NormalizeUrlTest : public testing::TestWithParam<UrlCase> {};

// NormalizeUrl repairs the address in place and fills message when it fails. The ASSERT stops a
// row whose outcome differs, so the wrong field is never compared.
TEST_P(NormalizeUrlTest, RepairsOrRejects) {
    const UrlCase& c = GetParam();
    std::string address = c.input;
    std::string message;
    const bool ok = U::NormalizeUrl(address, message, c.sslRequired);
    ASSERT_EQ(ok, c.ok) << c.input << " -> " << address << " / " << message;
    EXPECT_EQ(ok ? address : message, c.expected) << c.input;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NormalizeUrlTest,
    testing::Values(
        UrlCase{"bareHost", "webhost", false, true, "http://webhost/"},
        UrlCase{"blanksAround", "  webhost/shop \t", false, true, "http://webhost/shop/"},
        UrlCase{"emptyColonSlashes", ":///host", false, true, "http://host/"},
        UrlCase{"upperCaseScheme", "HTTP://Host/Shop", false, true, "http://Host/Shop/"},
        UrlCase{"unknownPrefixNotRepaired", "htp//x", false, true, "http://htp//x/"},
        UrlCase{"ftpSchemeReplaced", "ftp://host/dir", false, true, "http://host/dir/"},
        UrlCase{"secureFieldGetsHttps", "http://host/", true, true, "https://host/"},
        UrlCase{"httpsKeptOnSecureField", "https://host/a", true, true, "https://host/a/"},
        UrlCase{"mangledScheme", "ttp://host", false, true, "http://host/"},
        UrlCase{"oneSlashScheme", "http:/host", false, true, "http://host/"},
        UrlCase{"portKept", "http://host:8080/cgi-bin", false, true, "http://host:8080/cgi-bin/"},
        UrlCase{"tooShort", " ab ", false, false, "A URL must be specified."},
        UrlCase{"sslNotAllowed", "https://host/", false, false, "SSL URLs are not allowed in this field."},
        UrlCase{"badServerInUrl", "http://bad_host/", false, false, "\"bad_host\" is an invalid server name."},
        UrlCase{"badServerAfterRepair", "bad..host/x", false, false, "\"bad..host\" is an invalid server name."}),
    [](const testing::TestParamInfo<UrlCase>& row) { return row.param.name; });

// Accepted names use letters, digits, hyphens and dots. A name may not start with a hyphen or dot
// or end with a dot, and may not hold an empty label, a label starting with a hyphen, an
// underscore or a blank. A rejected name is quoted in the message, and an empty name gets a
// message of its own.
TEST(ValidateServerName, Table) {
    const struct {
        const char* name;
        bool ok;
    } cases[] = {{"a", true},    {"a-b.c", true},  {"1.2.3.4", true}, {"www.example.com", true},
                 {"-a", false},  {"a.", false},    {"a..b", false},   {"a_b", false},
                 {"a.-b", false}, {"a b", false}, {".a", false}};
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(U::ValidateServerName(c.name, message), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(message, std::string("\"") + c.name + "\" is an invalid server name.");
        }
    }
    std::string message;
    EXPECT_FALSE(U::ValidateServerName("", message));
    EXPECT_EQ(message, "A server name must be specified.");
}

// The name goes into the message as text, not as a format string.
TEST(ValidateServerName, MessageKeepsPercentSignsAsText) {
    std::string message;
    EXPECT_FALSE(U::ValidateServerName("%s%n%x", message));
    EXPECT_EQ(message, "\"%s%n%x\" is an invalid server name.");
}

TEST(ConvertScheme, Table) {
    const struct {
        const char* input;
        bool toHttps;
        bool changed;
        const char* expected;
    } cases[] = {
        {"http://a/x", true, true, "https://a/x"},     {"https://a/x", true, false, "https://a/x"},
        {"a/x", true, true, "https://a/x"},            {"https://a/x", false, true, "http://a/x"},
        {"http://a/x", false, false, "http://a/x"},    {"a/", false, true, "http://a/"},
        {"go http://a/", true, true, "go https://a/"},
    };
    for (const auto& c : cases) {
        std::string address = c.input;
        EXPECT_EQ(U::ConvertScheme(address, c.toHttps), c.changed) << c.input;
        EXPECT_EQ(address, c.expected) << c.input;
    }
}

// The scheme is lowercased, "user:pw@" is dropped, the host keeps its case, and the object keeps
// the query. Plain http defaults to port 80 and object "/". An empty scheme, a missing scheme, an
// empty server and a port above 65535 all fail.
TEST(ParseUrl, SplitsServerPortAndObject) {
    auto url = U::ParseUrl("HTTPS://user:pw@Host.example:8443/cgi-bin/x.pl?a=1");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->server, "Host.example");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->object, "/cgi-bin/x.pl?a=1");
    url = U::ParseUrl("http://host");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->port, 80);
    EXPECT_EQ(url->object, "/");
    EXPECT_FALSE(U::ParseUrl("://host"));
    EXPECT_FALSE(U::ParseUrl("host/x"));
    EXPECT_FALSE(U::ParseUrl("http:///x"));
    EXPECT_FALSE(U::ParseUrl("http://host:99999/"));
}

// The test is whether the last path component ends in "kcatalog", compared case-sensitively and
// ignoring a trailing slash. Remove cuts only those letters, so "/www/mykcatalog" gives "/www/m/".
// Append adds "kcatalog/" after a slash unless the name is already there, and "" gives
// "kcatalog/".
TEST(CatalogDirectory, Table) {
    const struct {
        const char* input;
        bool ends;
        const char* removed;
        const char* appended;
    } cases[] = {
        {"/www/kcatalog", true, "/www/", "/www/kcatalog"},
        {"/www/kcatalog/", true, "/www/", "/www/kcatalog/"},
        {"/www/", false, "/www/", "/www/kcatalog/"},
        {"/www/mykcatalog", true, "/www/m/", "/www/mykcatalog"},  // any last component ending in the name
        {"kcatalog", true, "", "kcatalog"},
        {"", false, "", "kcatalog/"},
        {"/www/Kcatalog", false, "/www/Kcatalog", "/www/Kcatalog/kcatalog/"},  // compared case-sensitively
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U::EndsWithCatalogDirectory(c.input), c.ends) << c.input;
        std::string text = c.input;
        U::RemoveCatalogDirectory(text);
        EXPECT_EQ(text, c.removed) << "remove " << c.input;
        text = c.input;
        U::AppendCatalogDirectory(text);
        EXPECT_EQ(text, c.appended) << "append " << c.input;
    }
}

// A valid address has one "@", a non-empty local part, and a domain with at least one dot and no
// empty label. It holds only printable ASCII without blanks.
TEST(MailAddress, Table) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {{"shop@example.com", true}, {"a@b.c", true},          {"", false},
                 {"@example.com", false},    {"shop@", false},         {"shop@example", false},
                 {"shop@.example.com", false}, {"shop@example.com.", false}, {"shop@exa..com", false},
                 {"a@b@c.com", false},       {"first.last@mail.example.org", true},
                 // Blanks and characters outside printable ASCII: the mail test would send them on.
                 {"shop @example.com", false}, {"shop@example.com\t", false}, {"j\xc3\xbcrgen@example.com", false}};
    for (const auto& c : cases) EXPECT_EQ(U::IsValidMailAddress(c.text), c.ok) << c.text;
}

// Only '!' through '~' pass: the blank, DEL and bytes above 0x7F fail, while an empty string
// passes.
TEST(PrintableAscii, Bounds) {
    EXPECT_TRUE(U::IsPrintableAscii("!~azAZ09"));
    EXPECT_TRUE(U::IsPrintableAscii(""));
    EXPECT_FALSE(U::IsPrintableAscii("a b"));
    EXPECT_FALSE(U::IsPrintableAscii("a\x7f"));
    EXPECT_FALSE(U::IsPrintableAscii("caf\xe9"));
}

// kind picks which characters FilterCharacters removes.
struct FilterCase {
    const char* name;
    int kind;
    const char* input;
    const char* expected;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name << " \"" << c.input << "\""; }

class FilterCharactersTest : public testing::TestWithParam<FilterCase> {};

// The return value must be true exactly when the text changed.
TEST_P(FilterCharactersTest, RemovesWhatTheKindForbids) {
    const FilterCase& c = GetParam();
    std::string text = c.input;
    const bool changed = U::FilterCharacters(c.kind, text);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(changed, text != c.input);
}

// Some kinds do more than remove a set. Kind 6 keeps backslash and colon, which kind 8 removes.
// Kind 8 also collapses runs of dots into one. Kind 14 keeps hex digits. Kind 20 stops at the
// first lowercase letter ("AB c" gives "AB "). Kind 21 cuts at the underscore. An unknown kind
// leaves the text alone and reports no change.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterCharactersTest,
    testing::Values(
        FilterCase{"kind6", 6, "a/b*c?d\"e<f>g|h\\i:j", "abcdefgh\\i:j"},
        FilterCase{"kind6Clean", 6, "plain.txt", "plain.txt"},
        FilterCase{"kind8", 8, "a\\b/c:d*e?f\"g<h>i|j", "abcdefghij"},
        FilterCase{"kind8Dots", 8, "a....b..c.d", "a.b.c.d"},
        FilterCase{"kind9", 9, "/usr/bin/perl*?\"<>|", "/usr/bin/perl"},
        FilterCase{"kind10", 10, "Ab9-_^ x!@.", "Ab9-_^ x"},
        FilterCase{"kind11", 11, "a!b\"c'd:e_f|g%h*i", "abcdefghi"},
        FilterCase{"kind12", 12, "a'b[c]d{e}f=g%h", "abcdefgh"},
        FilterCase{"kind13", 13, "aZ0-_ .9", "aZ09"},
        FilterCase{"kind14", 14, "0x1F-ag", "01Fa"},
        FilterCase{"kind15", 15, "say \"hi\"", "say hi"},
        FilterCase{"kind16", 16, "a|b||c", "abc"},
        FilterCase{"kind17", 17, "hi!!", "hi"},
        FilterCase{"kind19", 19, "a b!c<d>e&f;g:h$i%j*k#l", "abcdefghijkl"},
        FilterCase{"kind20CutAtLowerCase", 20, "AB c", "AB "},
        FilterCase{"kind20AllowedRun", 20, "@#- |XYZ", "@#- |XYZ"},
        FilterCase{"kind21", 21, "my-host_name", "my-host"},
        FilterCase{"kind21Clean", 21, "Host-1", "Host-1"},
        FilterCase{"unknownKindUntouched", 99, "any*thing", "any*thing"}),
    [](const testing::TestParamInfo<FilterCase>& row) { return row.param.name; });

// StripTrailingSlashes removes any mix of trailing "/" and "\". EnsureTrailingSlash leaves an
// empty string empty. DirectoryPart and FileNamePart split at the last separator of either kind.
TEST(Paths, SlashHelpers) {
    std::string text = "a/b//\\";
    U::StripTrailingSlashes(text);
    EXPECT_EQ(text, "a/b");
    U::EnsureTrailingSlash(text);
    EXPECT_EQ(text, "a/b/");
    text.clear();
    U::EnsureTrailingSlash(text);
    EXPECT_EQ(text, "");
    text = "dir";
    U::EnsureTrailingBackslash(text);
    EXPECT_EQ(text, "dir\\");
    EXPECT_EQ(U::DirectoryPart("a/b\\c.txt"), "a/b");
    EXPECT_EQ(U::DirectoryPart("c.txt"), "");
    EXPECT_EQ(U::FileNamePart("a\\b/c.txt"), "c.txt");
    EXPECT_EQ(U::FileNamePart("c.txt"), "c.txt");
}

// A leading "/" becomes a part of its own, and the empty parts from "//" or a trailing slash are
// dropped. Each call replaces the vector's old content, so an empty path leaves it empty.
TEST(Paths, SplitPath) {
    std::vector<std::string> parts;
    U::SplitPath("/home//user/www/", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"/", "home", "user", "www"}));
    U::SplitPath("../public_html/kcatalog", parts);
    EXPECT_EQ(parts, (std::vector<std::string>{"..", "public_html", "kcatalog"}));
    U::SplitPath("", parts);
    EXPECT_TRUE(parts.empty());
}

// The file name's leading ".\" is dropped and its backslashes become "/". With an empty directory,
// the file name is returned alone.
TEST(Paths, LocalDataPathUsesTheNativeSeparator) {
    EXPECT_EQ(U::LocalDataPath("/opt/data", "KorvaneTest.pl"), "/opt/data/KorvaneTest.pl");
    EXPECT_EQ(U::LocalDataPath("/opt/data/", ".\\Original\\KorvaneSMTPAuth.pm"),
              "/opt/data/Original/KorvaneSMTPAuth.pm");
    EXPECT_EQ(U::LocalDataPath("", "x.pl"), "x.pl");
}

// Resolver failures map to the numbers 11001 to 11004, each with its text. An unknown number gives
// "".
TEST(HostNames, ResolverErrorsMapToWinSockCodes) {
    EXPECT_EQ(U::WinSockErrorFromResolver(EAI_NONAME), 11001);
    EXPECT_EQ(U::WinSockErrorFromResolver(EAI_AGAIN), 11002);
    EXPECT_EQ(U::WinSockErrorFromResolver(EAI_FAIL), 11003);
    EXPECT_EQ(U::WinSockErrorFromResolver(EAI_NODATA), 11004);
    EXPECT_EQ(U::WinSockErrorText(11001), "Host not found.");
    EXPECT_EQ(U::WinSockErrorText(11002), "Non-Authoritative Host (DNS) not found, or server failure.");
    EXPECT_EQ(U::WinSockErrorText(11003), "Nonrecoverable winsock error occurred.");
    EXPECT_EQ(U::WinSockErrorText(11004), "Valid name, no data record of requested type.");
    EXPECT_EQ(U::WinSockErrorText(12345), "");
}

// Addresses come back in network byte order, and an empty name gives 0. "1.2.3.4.5" is not an
// address and fails with 11001 and its text.
TEST(HostNames, ResolveAndCheck) {
    EXPECT_EQ(U::ResolveHostAddress(""), 0u);
    EXPECT_EQ(U::ResolveHostAddress("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(U::ResolveHostAddress("127.0.0.1"), htonl(0x7F000001));
    EXPECT_EQ(U::ResolveHostAddress("localhost"), htonl(0x7F000001));
    int code = 0;
    std::string message;
    EXPECT_TRUE(U::CheckHostName("localhost", code, message));
    EXPECT_TRUE(U::CheckHostName("10.1.2.3", code, message));
    EXPECT_FALSE(U::CheckHostName("1.2.3.4.5", code, message));
    EXPECT_EQ(code, 11001);
    EXPECT_EQ(message, "Host not found.");
    // A name that cannot exist fails with one of the resolver's codes (no DNS here
    // may answer "try again" instead of "not found").
    code = 0;
    EXPECT_FALSE(U::CheckHostName("no-such-host.invalid", code, message));
    EXPECT_GE(code, 11001);
    EXPECT_LE(code, 11004);
    EXPECT_FALSE(message.empty());
}

// A name gives its address list, and a dotted address is looked up in reverse to fill the name. An
// invalid address gives no entry.
TEST(HostNames, LookupHostByNameAndInReverse) {
    auto entry = U::LookupHost("localhost");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->addresses.front(), htonl(0x7F000001));
    auto reverse = U::LookupHost("127.0.0.1");
    ASSERT_TRUE(reverse);
    EXPECT_FALSE(reverse->name.empty());
    EXPECT_FALSE(U::LookupHost("1.2.3.4.5"));
}

// GetLastErrorText reads errno. SystemErrorText gives "" for 0 and for unknown codes. With no
// message, GetInternetErrorText uses the text for the code, and a 5000-character message is cut to
// 2048.
TEST(ErrorTexts, SystemAndInternet) {
    errno = ENOENT;
    int code = 0;
    std::string text;
    U::GetLastErrorText(code, text);
    EXPECT_EQ(code, ENOENT);
    EXPECT_EQ(text, "No such file or directory");
    EXPECT_EQ(U::SystemErrorText(0), "");
    EXPECT_EQ(U::SystemErrorText(99999), "");

    U::GetInternetErrorText(Error{"", 12007}, text, code);
    EXPECT_EQ(code, 12007);
    EXPECT_EQ(text, "The server name or address could not be resolved");
    U::GetInternetErrorText(Error{std::string(5000, 'x'), 12002}, text, code);
    EXPECT_EQ(text.size(), 2048u);
}

// With nothing captured, the generic text is given. The access fault's first info value picks
// write (1) or read (0), and the address is printed in hex. The extra text is appended after a
// blank line, and an unknown code has its own text. The capture is cleared at the end so later
// tests start without one.
TEST(StructuredException, ReportTexts) {
    U::ClearCapturedException();
    EXPECT_EQ(U::StructuredExceptionText(nullptr),
              "A severe error occurred.  The thread attempted to continue execution after a noncontinuable "
              "exception occurred.  Storlane will attempt to recover.  It may be safest to restart Storlane.");
    U::CaptureStructuredException({0xC0000005, 0, 0, {1, 0x1234}});
    EXPECT_EQ(U::DescribeCapturedException(),
              "The thread attempted to write to a virtual address (0x1234) for which it does not have the "
              "appropriate access.");
    U::CaptureStructuredException({0xC0000005, 0, 0, {0, 0x10}});
    EXPECT_NE(U::DescribeCapturedException().find("read from a virtual address (0x10)"), std::string::npos);
    U::CaptureStructuredException({0xC0000094, 0, 0, {}});
    const std::string text = U::StructuredExceptionText(U::kFtpDirectoryChangeExtra);
    EXPECT_NE(text.find("divide an integer value"), std::string::npos);
    EXPECT_NE(text.find("restart Storlane.\r\n\r\nThis error occurred while changing directories using FTP."),
              std::string::npos);
    U::CaptureStructuredException({0x12345678, 0, 0, {}});
    EXPECT_EQ(U::DescribeCapturedException(), "Unknown hardware exception occurred.");
    U::ClearCapturedException();
}

}  // namespace
}  // namespace kor::netwizard

// The settings file's pure pieces: quoting, URL joining, time stamp, template lines, site paths.
#include <gtest/gtest.h>

#include "psp/common/providerfiles.h"
#include "psp/common/providerrecords.h"
#include "psp/common/settingsfile.h"

using namespace kor::psp;

// Each single quote and each backslash gets a backslash in front. Each CR LF pair, bare CR or bare
// LF becomes one space, so "a\n\nb" keeps two spaces. StringLine puts the quoted value into a "my
// NAME = '...';" line ended by CR LF, and BooleanLine writes $::TRUE for true.
TEST(QuotePerlValue, Cases) {
    struct Case {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"plain", "abc", "abc"},
        {"empty", "", ""},
        {"quote and backslash", "O'Brien \\ x", "O\\'Brien \\\\ x"},
        {"CR LF is one space", "a\r\nb", "a b"},
        {"two bare LF", "a\n\nb", "a  b"},
        {"bare CR", "a\rb", "a b"},
        {"trailing backslash", "x\\", "x\\\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(QuotePerlValue(c.in), c.out) << c.name;
    EXPECT_EQ(StringLine("$sX", "it's"), "my $sX = 'it\\'s';\r\n");
    EXPECT_EQ(BooleanLine("$bY", true), "my $bY = $::TRUE;\r\n");
}

// An empty base gives an empty URL, and so does a path of "/" alone. An empty path leaves the base
// as it is. In every other case exactly one slash joins the two, whether the base ends with one,
// the path starts with one, or both.
TEST(ProcessScriptUrl, JoinsWithOneSlash) {
    struct Case {
        const char *base, *path, *url;
    } cases[] = {
        {"", "/x", ""},
        {"http://a", "", "http://a"},
        {"http://a/", "/x", "http://a/x"},
        {"http://a/", "/", ""},
        {"http://a/", "x", "http://a/x"},
        {"http://a", "x", "http://a/x"},
        {"http://a", "/x", "http://a/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessScriptUrl(c.base, c.path), c.url) << c.base << " + " << c.path;
}

// The result has the parity the mode asks for: true gives an even time, false an odd one. A time
// of the wrong parity moves up by one, never down. Here big is even, so big with false gives
// big+1, and big+1 with true gives big+2. A value past 32 bits shows the sum is not cut to 32
// bits.
TEST(GenerationTime, ParityFollowsModeIn64Bits) {
    const int64_t big = int64_t{1} << 33;  // past 2038
    EXPECT_EQ(GenerationTime(big, true), big);
    EXPECT_EQ(GenerationTime(big, false), big + 1);
    EXPECT_EQ(GenerationTime(big + 1, true), big + 2);
    EXPECT_EQ(GenerationTime(big + 1, false), big + 1);
}

// Lines split on LF and lose one trailing CR each. A final LF opens no empty last line, so "\n\n"
// yields two empty lines and "" yields none.
TEST(TemplateLines, DropsTrailingCrAndNoEmptyLastLine) {
    EXPECT_EQ(TemplateLines("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(TemplateLines("a\n"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(TemplateLines("").empty());
    EXPECT_EQ(TemplateLines("\n\n"), (std::vector<std::string>{"", ""}));
}

// Only a letter or underscore followed by letters, digits or underscores is accepted. Text with
// spaces, braces or punctuation such as "x;system(1)" is refused.
TEST(IsPerlIdentifier, Cases) {
    EXPECT_TRUE(IsPerlIdentifier("ADF01"));
    EXPECT_TRUE(IsPerlIdentifier("_x9"));
    EXPECT_FALSE(IsPerlIdentifier(""));
    EXPECT_FALSE(IsPerlIdentifier("9a"));
    EXPECT_FALSE(IsPerlIdentifier("a b"));
    EXPECT_FALSE(IsPerlIdentifier("x;system(1)"));
    EXPECT_FALSE(IsPerlIdentifier("x{1}"));
}

// Any run of trailing slashes on the site directory collapses to one separator. Backslashes in the
// file part become slashes, and an empty subdirectory adds no segment. UpgradeDirectory swaps the
// site directory's last component for OCCUpgrade, with or without a trailing slash.
TEST(SitePath, OneSeparatorWhateverTheSiteDirEndsWith) {
    EXPECT_EQ(SitePath("/s/site/", "Common", "a.pl"), "/s/site/Common/a.pl");
    EXPECT_EQ(SitePath("/s/site", "Common", "a.pl"), "/s/site/Common/a.pl");
    EXPECT_EQ(SitePath("/s/site//", "Common", "sub\\a.pl"), "/s/site/Common/sub/a.pl");
    EXPECT_EQ(SitePath("/s/site/", "", "a.pl"), "/s/site/a.pl");
    EXPECT_EQ(UpgradeDirectory("/s/site/"), "/s/OCCUpgrade");
    EXPECT_EQ(UpgradeDirectory("/s/site"), "/s/OCCUpgrade");
}

// CR and NUL bytes are dropped from the copy. For a name that is not HTML, the sum of the kept
// bytes, read as unsigned values, is written first and followed by ";\n". Byte 0xff therefore adds
// 255, not -1. The .htm copy gets no sum line.
TEST(FilteredCopy, SumLineUnlessHtml) {
    EXPECT_EQ(FilteredCopy(std::string("a\r\n\0b", 5), "x.pl"), "205;\na\nb");  // 97 + 10 + 98
    EXPECT_EQ(FilteredCopy("a\r\nb", "x.htm"), "a\nb");
    EXPECT_EQ(FilteredCopy("\xff", "x.cgi"), "255;\n\xff");
}

// The text is 7 bytes but 4 characters, since é takes two bytes and € three. A cut to 3 characters
// keeps 4 bytes. A limit above the count returns the whole text.
TEST(CutToCharacters, NeverInsideAMultiByteCharacter) {
    const std::string s = "ab\xc3\xa9\xe2\x82\xac";  // a b é €
    EXPECT_EQ(CharacterCount(s), 4u);
    EXPECT_EQ(CutToCharacters(s, 3), "ab\xc3\xa9");
    EXPECT_EQ(CutToCharacters(s, 2), "ab");
    EXPECT_EQ(CutToCharacters(s, 9), s);
}

// The fifth field becomes the key. The source is the second field after its first colon, so
// "x:y:z" gives "y:z", and text without a colon is kept whole. Only rows whose type is exactly
// "SCRIPT" or "FILE" are kept, so "file" and "VALUE" rows are dropped.
TEST(ProviderFilesMap, SourceAfterFirstColonAndOnlyExactTypes) {
    std::vector<AttributeRow> rows = {
        {1, "SCRIPT:src/a.pl", false, "SCRIPT", "a.pl"},
        {1, "b.htm", false, "FILE", "b.htm"},
        {1, "x:y:z", false, "FILE", "z"},
        {1, "lower", false, "file", "ignored"},
        {1, "val", false, "VALUE", "v"},
    };
    const ProviderFilesMap map = MakeProviderFilesMap(rows);
    EXPECT_EQ(map, (ProviderFilesMap{{"a.pl", "src/a.pl"}, {"b.htm", "b.htm"}, {"z", "y:z"}}));
}

// Hex and Base64 encodings, malformed input, constant-time comparisons.
#include <gtest/gtest.h>

#include <string>

#include "psp/crypto/codec.h"

namespace kor::psp {
namespace {

// Copies the characters of s into Bytes; a C string literal reaches here through string_view, so
// it ends at its first NUL.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Each RFC 4648 pair is checked both ways, and then all 256 byte values make a round trip.
TEST(CryptoBase64, Rfc4648Vectors) {
    const struct { const char* plain; const char* encoded; } cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(B(c.plain)), c.encoded) << c.plain;
        const auto decoded = Base64Decode(c.encoded);
        ASSERT_TRUE(decoded.has_value()) << c.encoded;
        EXPECT_EQ(*decoded, B(c.plain)) << c.encoded;
    }
    // Bytes 0 to 255, built once by a lambda that is called at once; 256 = 85 × 3 + 1, so the
    // encoding ends with one leftover byte and "==" padding.
    const Bytes all = [] { Bytes b; for (int i = 0; i < 256; ++i) b.push_back(std::uint8_t(i)); return b; }();
    EXPECT_EQ(*Base64Decode(Base64Encode(all)), all);
}

// Decoding is strict: each text must give nullopt, not a partial or lenient result.
TEST(CryptoBase64, MalformedTextIsRefused) {
    const struct { const char* name; const char* text; } cases[] = {
        {"length not a multiple of 4", "Zm9vY"},
        {"missing padding", "Zg"},
        {"character outside the alphabet", "Zm9*"},
        {"url-safe alphabet", "Zm9-"},
        {"blank inside", "Zm 9v"},
        {"padding in the middle", "Zg==Zm9v"},
        {"three padding characters", "Z==="},
        {"only padding", "===="},
        {"non-zero bits under the padding", "Zh=="},
    };
    for (const auto& c : cases) EXPECT_FALSE(Base64Decode(c.text).has_value()) << c.name;
}

// HexEncode writes lowercase unless its second argument is true. HexDecode accepts either case,
// turns an empty text into empty bytes, and refuses odd lengths, blanks and a "0x" prefix.
TEST(CryptoHex, EncodeDecodeAndMalformed) {
    EXPECT_EQ(HexEncode(B("\x01\xab\xff")), "01abff");
    EXPECT_EQ(HexEncode(B("\x01\xab\xff"), true), "01ABFF");
    EXPECT_EQ(*HexDecode("01aBfF"), B("\x01\xab\xff"));
    EXPECT_TRUE(HexDecode("")->empty());
    for (const char* bad : {"0", "abc", "0g", " 01", "01 ", "0x01"})
        EXPECT_FALSE(HexDecode(bad).has_value()) << '"' << bad << '"';
}

TEST(CryptoConstantTimeCompare, IgnoresAsciiCaseOnly) {
    EXPECT_TRUE(EqualsNoCaseConstantTime("ABCdef09", "abcDEF09"));
    EXPECT_TRUE(EqualsNoCaseConstantTime("", ""));
    EXPECT_FALSE(EqualsNoCaseConstantTime("abc", "abcd"));
    EXPECT_FALSE(EqualsNoCaseConstantTime("abc", "abd"));
    // '@' and '`' differ from 'A'/'a' by the case bit but are not letters.
    EXPECT_FALSE(EqualsNoCaseConstantTime("@", "`"));
    // '[' and '{' also differ only by the case bit, and they are not letters either.
    EXPECT_FALSE(EqualsNoCaseConstantTime("[", "{"));
    const Bytes a = B("xyz"), b = B("xyz"), c = B("xyZ");
    EXPECT_TRUE(EqualBytesConstantTime(a.data(), a.size(), b.data(), b.size()));
    EXPECT_FALSE(EqualBytesConstantTime(a.data(), a.size(), c.data(), c.size()));
    // Lengths 2 and 3 differ, so the result is false even though the first two bytes match: a
    // prefix is not a match.
    EXPECT_FALSE(EqualBytesConstantTime(a.data(), 2, b.data(), 3));
}

}  // namespace
}  // namespace kor::psp

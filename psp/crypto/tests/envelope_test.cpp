// RelayControl's attribute envelope: layout, sizes, agreement with the server side, failures.
#include <gtest/gtest.h>

#include <string>

#include "psp/crypto/builtin_defaults.h"
#include "psp/crypto/dh.h"
#include "psp/crypto/envelope.h"
#include "psp/crypto/tests/gmp_helpers.h"

namespace kor::psp {
namespace {

// A server key pair made for the tests (the built-in public value's private half is the
// server's own).
const std::string kServerPrivate = "5eed0f5e12ae12ae5eed0f5e12ae12ae5eed0f5e12ae12ae5eed0f5e12ae12ae";
// The server's public value, 5^private mod the Oakley group 2 prime, computed with GMP when the
// program starts.
const std::string kServerPublic = testref::PowHex("5", kServerPrivate, std::string(kOakleyGroup2PrimeHex));

// Reads the four bytes at `at` as a big-endian number; the header's length fields are stored this
// way.
std::uint32_t BigEndian32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Size = 12 header bytes + 128 bytes for the public value + the value padded to 8 bytes. For 1
// byte: 12 + 128 + 8 = 148. For 9 bytes, padded to 16: 156. The header is 2, 1, 2, 128, then the
// padded length, then zero.
TEST(CryptoRelayEnvelope, SizesAndHeader) {
    const struct { std::size_t n; std::size_t size; std::uint32_t padded; } cases[] = {
        {1, 148, 8}, {8, 148, 8}, {9, 156, 16}, {16, 156, 16}, {17, 164, 24},
    };
    for (const auto& c : cases) {
        const Result<Bytes> env = MakeRelayEnvelope(std::string(c.n, 'v'), kServerPublic);
        ASSERT_TRUE(env.ok()) << c.n;
        EXPECT_EQ(env->size(), c.size) << c.n;
        EXPECT_EQ(RelayEnvelopeSize(c.n), c.size) << c.n;
        EXPECT_EQ((*env)[0], 2);
        EXPECT_EQ((*env)[1], 1);
        EXPECT_EQ((*env)[2], 2);
        EXPECT_EQ((*env)[3], 128);
        EXPECT_EQ(BigEndian32(*env, 4), c.padded) << c.n;
        EXPECT_EQ(BigEndian32(*env, 8), 0u);
    }
    const Result<std::string> hex = MakeRelayEnvelopeHex("x", kServerPublic);
    ASSERT_TRUE(hex.ok());
    // The 148 bytes of a one-byte value give 296 uppercase hex digits.
    EXPECT_EQ(hex->size(), 296u);
    EXPECT_EQ(hex->find_first_not_of("0123456789ABCDEF"), std::string::npos);
}

// An empty value gives a 28-byte envelope with no 128-byte field: only bytes 0, 1 and 3 are
// non-zero. The server still opens it to empty bytes.
TEST(CryptoRelayEnvelope, EmptyValue) {
    const Result<Bytes> env = MakeRelayEnvelope("", kServerPublic);
    ASSERT_TRUE(env.ok());
    Bytes expected(28, 0);
    expected[0] = 2;
    expected[1] = 1;
    expected[3] = 16;
    EXPECT_EQ(*env, expected);
    const Result<Bytes> opened = OpenRelayEnvelope(*env, kServerPrivate);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(opened->empty());
}

// Opening with the server's private exponent gives back the value padded with zeros to a multiple
// of 8 bytes.
TEST(CryptoRelayEnvelope, ServerDecryptsTheValue) {
    for (const std::string value : {"s", "8 bytes!", "nine byte", "a longer secret with \x01 and \xff bytes"}) {
        const Result<Bytes> env = MakeRelayEnvelope(value, kServerPublic);
        ASSERT_TRUE(env.ok());
        const Result<Bytes> opened = OpenRelayEnvelope(*env, kServerPrivate);
        ASSERT_TRUE(opened.ok()) << opened.error().message;
        Bytes padded(value.begin(), value.end());
        // Rounds up to a multiple of 8: a 9-byte value becomes 16 bytes, an 8-byte value stays 8.
        padded.resize((value.size() + 7) / 8 * 8, 0);
        EXPECT_EQ(*opened, padded) << value;
        // A wrong private exponent is not detected: the opening succeeds but returns other bytes.
        const Result<Bytes> wrongKey = OpenRelayEnvelope(*env, "1234567");
        ASSERT_TRUE(wrongKey.ok());
        EXPECT_NE(*wrongKey, padded);
    }
}

// Two envelopes of the same value for the same server differ, so each one draws its own exponent.
TEST(CryptoRelayEnvelope, FreshExponentForEveryEnvelope) {
    const Result<Bytes> a = MakeRelayEnvelope("same value", kServerPublic);
    const Result<Bytes> b = MakeRelayEnvelope("same value", kServerPublic);
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_NE(*a, *b);
}

// The derived exponent is 128 bytes, eight 16-byte finalisations of one own-mode context fed the
// secret. The envelope built with it must carry 5^(x mod p) in bytes 12 to 139.
TEST(CryptoRelayEnvelope, DerivedExponentGivesTheHistoricalPublicValue) {
    const Md5InitialValue own = *ParseMd5InitialValue(builtin::kOwnMd5InitialValue);
    const Bytes x = DeriveRelayExponent("secret", own);
    ASSERT_EQ(x.size(), 128u);
    // Eight finalisations of one context: the first two are digest one and two of the reference.
    CMD5Digest md5(own);
    md5.Update("secret");
    const Md5Digest first = md5.Finalise();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), x.begin()));

    const Result<Bytes> env = MakeRelayEnvelopeWithExponent("secret", kServerPublic, x);
    ASSERT_TRUE(env.ok());
    // A = 5^x mod p with x read least significant byte first.
    std::string xHex;
    // x is stored least significant byte first, so it is read from the back to get ordinary hex
    // text.
    for (auto it = x.rbegin(); it != x.rend(); ++it) xHex += HexEncode(&*it, 1);
    testref::Z xz(xHex), p{std::string(kOakleyGroup2PrimeHex)};
    mpz_mod(xz.v, xz.v, p.v);
    const std::string aHex = testref::PowHex("5", xz.Hex(), std::string(kOakleyGroup2PrimeHex));
    // The public-value field is also least significant byte first. The two sides are compared as
    // numbers, so leading zeros do not matter.
    Bytes aField(env->begin() + 12, env->begin() + 140);
    std::string aFieldHex;
    for (auto it = aField.rbegin(); it != aField.rend(); ++it) aFieldHex += HexEncode(&*it, 1);
    testref::Z fromEnvelope(aFieldHex), expected(aHex);
    EXPECT_EQ(mpz_cmp(fromEnvelope.v, expected.v), 0);
}

// Server values that are empty, longer than 256 digits, non-hex, blank inside, 1 or p-1 make no
// envelope, whether the value is empty or not and in the hex form too. The built-in server value
// is accepted.
TEST(CryptoRelayEnvelope, InvalidServerValueMakesNoEnvelope) {
    const std::string pMinusOne = [] {
        testref::Z p{std::string(kOakleyGroup2PrimeHex)};
        mpz_sub_ui(p.v, p.v, 1);
        return p.Hex();
    }();
    const struct { const char* name; std::string value; } cases[] = {
        {"empty", ""},
        {"257 digits", "1" + std::string(256, '0')},
        {"not hexadecimal", "12345z"},
        {"blank inside", "1234 5678"},
        {"value 1", "1"},
        {"value p-1", pMinusOne},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(MakeRelayEnvelope("v", c.value).ok()) << c.name;
        EXPECT_FALSE(MakeRelayEnvelope("", c.value).ok()) << c.name << " (empty value)";
        EXPECT_FALSE(MakeRelayEnvelopeHex("v", c.value).ok()) << c.name;
    }
    EXPECT_TRUE(MakeRelayEnvelope("v", builtin::kRelayServerPublicValue).ok());
}

// The damaged copies are cut short by one byte, have kind 3 instead of 2, or have a length field
// of 16 where the 5-byte value was padded to 8.
TEST(CryptoRelayEnvelope, OpenRefusesDamagedEnvelopes) {
    const Bytes good = *MakeRelayEnvelope("value", kServerPublic);
    Bytes shortened(good.begin(), good.end() - 1);
    Bytes wrongKind = good;
    wrongKind[0] = 3;
    Bytes wrongLength = good;
    wrongLength[7] = 16;
    for (const Bytes* b : {&shortened, &wrongKind, &wrongLength})
        EXPECT_FALSE(OpenRelayEnvelope(*b, kServerPrivate).ok());
}

TEST(CryptoRelaySanityDigest, StandardMd5OfConstantAndTime) {
    // md5("StorlaneOCC71700000001"), computed with md5sum.
    EXPECT_EQ(RelaySanityDigest("StorlaneOCC7", 1700000001), "ec059093c1c0c48654ac75fb83f2dc81");
    // An empty constant gives no digest at all, not the MD5 of the time alone.
    EXPECT_FALSE(RelaySanityDigest("", 1700000001).has_value());
}

}  // namespace
}  // namespace kor::psp

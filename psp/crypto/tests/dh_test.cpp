// Diffie-Hellman computations: agreement with a peer computed directly with GMP, and refusal of
// unusable numbers.
#include <gtest/gtest.h>

#include <string>

#include "psp/crypto/builtin_defaults.h"
#include "psp/crypto/dh.h"
#include "psp/crypto/tests/gmp_helpers.h"

namespace kor::psp {
namespace {

// The group and our exponent are the built-in settings; only the peer's private exponent is made
// up for the test.
const std::string kPrime(builtin::kSignedGroupPrime);
const std::string kGenerator(builtin::kSignedGroupGenerator);
const std::string kOurs(builtin::kSignedPrivateExponent);
const std::string kPeerPrivate = "1f2e3d4c5b6a79880123456789abcdef";

// Both halves are computed directly with GMP, and DhPublicValueHex and DhCipherKey must match
// them.
TEST(CryptoDiffieHellman, KeyAgreesWithPeerSide) {
    // The peer publishes g^y and computes (g^x)^y; we compute (g^y)^x.
    const std::string peerPublic = testref::PowHex(kGenerator, kPeerPrivate, kPrime);
    const std::optional<std::string> ourPublic = DhPublicValueHex({kGenerator, kPrime}, kOurs);
    ASSERT_TRUE(ourPublic.has_value());
    EXPECT_EQ(*ourPublic, testref::PowHex(kGenerator, kOurs, kPrime));
    // The shared value from the peer's side, (g^x)^y, computed without the library.
    const std::string shared = testref::PowHex(*ourPublic, kPeerPrivate, kPrime);

    const std::optional<SaferKey> key = DhCipherKey(peerPublic, kOurs, kPrime);
    ASSERT_TRUE(key.has_value());
    // The cipher key is the 16 least significant bytes of the shared value, least significant
    // first.
    EXPECT_EQ(*key, testref::Low16LeastFirst(shared));
}

// The same agreement over the Oakley group 2 prime with generator 5 and exponents unrelated to the
// built-ins, so the key does not depend on the built-in group.
TEST(CryptoDiffieHellman, OakleyGroupTwoKeyAgrees) {
    const std::string prime(kOakleyGroup2PrimeHex);
    const std::string serverPrivate = "0123456789abcdef0123456789abcdef0123456789abcdef";
    const std::string x = "fedcba9876543210fedcba9876543210";
    const std::string serverPublic = testref::PowHex("5", serverPrivate, prime);
    const std::string ourPublic = testref::PowHex("5", x, prime);
    const auto key = DhCipherKey(serverPublic, x, prime);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(*key, testref::Low16LeastFirst(testref::PowHex(ourPublic, serverPrivate, prime)));
}

// The peer values 0, 1, p-1 and p are refused, as are empty or non-hex texts, a zero or empty
// exponent, an empty prime and an even modulus.
TEST(CryptoDiffieHellman, UnusableNumbersAreRefused) {
    testref::Z p(kPrime), q;
    // p - 1 is computed with GMP and kept as hex text, because the cases hold strings.
    mpz_sub_ui(q.v, p.v, 1);
    const std::string primeMinusOne = q.Hex();
    const struct { const char* name; std::string peer, exponent, prime; } cases[] = {
        {"peer value 0", "0", kOurs, kPrime},
        {"peer value 1", "1", kOurs, kPrime},
        {"peer value p-1", primeMinusOne, kOurs, kPrime},
        {"peer value p", kPrime, kOurs, kPrime},
        {"empty peer value", "", kOurs, kPrime},
        {"peer value not hex", "12g4", kOurs, kPrime},
        {"peer value with blank", "12 34", kOurs, kPrime},
        {"exponent 0", "1234", "0", kPrime},
        {"empty exponent", "1234", "", kPrime},
        {"empty prime", "1234", kOurs, ""},
        {"even modulus", "1234", kOurs, "e15b9f33682295c879029611249e4f7e"},
    };
    for (const auto& c : cases) EXPECT_FALSE(DhCipherKey(c.peer, c.exponent, c.prime).has_value()) << c.name;
    // A generator of 1, or an empty one, gives no public value.
    EXPECT_FALSE(DhPublicValueHex({"1", kPrime}, kOurs).has_value());
    EXPECT_FALSE(DhPublicValueHex({"", kPrime}, kOurs).has_value());
}

// The second argument limits the number of digits: the six digits of "09afAF" pass with 6 and fail
// with 5. Signs and a "0x" prefix are refused.
TEST(CryptoDiffieHellman, HexNumberText) {
    EXPECT_TRUE(IsHexNumberText("09afAF", 6));
    EXPECT_FALSE(IsHexNumberText("09afAF", 5));
    EXPECT_FALSE(IsHexNumberText("", 5));
    EXPECT_FALSE(IsHexNumberText("-1", 5));
    EXPECT_FALSE(IsHexNumberText("0x1", 5));
}

}  // namespace
}  // namespace kor::psp

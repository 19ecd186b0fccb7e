// The provider schemes' signature checks, each with good, bad and malformed authorisations.
#include <gtest/gtest.h>

#include <string>

#include "psp/crypto/builtin_defaults.h"
#include "psp/crypto/codec.h"
#include "psp/crypto/md5digest.h"
#include "psp/crypto/safer.h"
#include "psp/crypto/signatures.h"
#include "psp/crypto/tests/gmp_helpers.h"
#include "psp/crypto/tests/md5_reference.h"

namespace kor::psp {
namespace {

// The own initial value is kept both as hex text, which the checks take, and parsed, which the
// reference MD5 takes. The dereference assumes the built-in text parses.
const std::string kOwnHex(builtin::kOwnMd5InitialValue);
const Md5InitialValue kOwn = *ParseMd5InitialValue(builtin::kOwnMd5InitialValue);
// The part of every test query that is signed. It begins with the ON= marker that
// SplitSignedParameters looks for.
const std::string kSigned = "ON=10042&AM=19.95&CU=EUR";

// TwoFinalisations yields a pair. .first is the hex digest of the text from the given initial
// value; .second is used only by Provider below.
std::string OwnMd5(const std::string& text) { return testref::TwoFinalisations(kOwn, text).first; }
std::string StdMd5(const std::string& text) { return testref::TwoFinalisations(kStandardMd5InitialValue, text).first; }
// Upper-cases byte by byte. The cast to unsigned char keeps bytes above 127 out of toupper's
// negative-argument range.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// Puts kSigned between an unsigned MID=7 (plus `extra`, such as "&ST=1") and SN=signature,
// followed by an unsigned RC=0. For example, Params("ab") gives
// "MID=7&ON=10042&AM=19.95&CU=EUR&SN=ab&RC=0".
std::string Params(const std::string& signature, const std::string& extra = "") {
    return "MID=7" + extra + "&" + kSigned + "&SN=" + signature + "&RC=0";
}

// The signed text runs from "ON=" up to, but not including, "&SN=". The signature runs to the next
// '&' or to the end, and may be empty.
TEST(CryptoSplitSignedParameters, Markers) {
    const auto split = SplitSignedParameters("A=1&ON=5&B=2&SN=abc&C=3");
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(split->signedText, "ON=5&B=2");
    EXPECT_EQ(split->signature, "abc");
    EXPECT_EQ(SplitSignedParameters("A=1&ON=5&SN=abc")->signature, "abc");
    EXPECT_EQ(SplitSignedParameters("A=1&ON=5&SN=")->signature, "");
    // These are refused: empty text, ON= as the first parameter, no SN, SN before ON, and a
    // lower-case on.
    for (const char* bad : {"", "ON=5&SN=abc", "A=1&ON=5&B=2", "A=1&SN=abc&ON=5", "A=1&on=5&SN=abc"})
        EXPECT_FALSE(SplitSignedParameters(bad).has_value()) << bad;
}

// The own digest is the provider's scheme; the standard digest of the signed text needs no secret
// (anybody can forge it) and passes only for a provider set to sign that way.
TEST(CryptoRelaySignature, OwnDigestAlwaysStandardDigestOnlyWhenTheProviderSignsSo) {
    // byDefault is the verdict with the standard-MD5 flag off, and withStandard the verdict with
    // it on. Only the own digest, in either letter case, passes in both modes.
    const struct { const char* name; std::string params; bool byDefault, withStandard; } cases[] = {
        {"own digest", Params(OwnMd5(kSigned)), true, true},
        {"own digest upper case", Params(Upper(OwnMd5(kSigned))), true, true},
        {"standard digest (forgeable)", Params(StdMd5(kSigned)), false, true},
        {"standard digest upper case", Params(Upper(StdMd5(kSigned))), false, true},
        {"digest of other text", Params(OwnMd5(kSigned + "x")), false, false},
        {"standard digest of other text", Params(StdMd5(kSigned + "x")), false, false},
        {"digest one digit short", Params(OwnMd5(kSigned).substr(1)), false, false},
        {"empty signature", Params(""), false, false},
        {"no ON", "MID=7&AM=1&SN=" + OwnMd5("AM=1"), false, false},
        {"no SN", "MID=7&" + kSigned + "&XN=" + OwnMd5(kSigned), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckRelaySignature(c.params, kOwnHex, false), c.byDefault) << c.name;
        EXPECT_EQ(CheckRelaySignature(c.params, kOwnHex, true), c.withStandard) << c.name << " (standard MD5 on)";
    }
    // With an empty or unparsable own initial value nothing passes, not even the standard digest
    // with the flag on. The own value is needed in both modes.
    for (bool standard : {false, true}) {
        EXPECT_FALSE(CheckRelaySignature(Params(OwnMd5(kSigned)), "", standard));
        EXPECT_FALSE(CheckRelaySignature(Params(StdMd5(kSigned)), "", standard));
        EXPECT_FALSE(CheckRelaySignature(Params(OwnMd5(kSigned)), "not an initial value", standard));
    }
}

// The keyed text is the signed text, then '&', then the secret. The own digest and the standard
// digest of it are both accepted, in either letter case.
TEST(CryptoPspSignature, SharedSecretAndBothDigests) {
    const std::string secret = "s3cret";
    const std::string keyed = kSigned + "&" + secret;
    const struct { const char* name; std::string params; bool valid; } cases[] = {
        {"own digest", Params(OwnMd5(keyed)), true},
        {"standard digest upper case", Params(Upper(StdMd5(keyed))), true},
        {"unkeyed digest", Params(OwnMd5(kSigned)), false},
        {"other secret", Params(OwnMd5(kSigned + "&other")), false},
        {"no SN", "MID=7&" + kSigned, false},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckPspSignature(c.params, secret, kOwnHex), c.valid) << c.name;
}

// An empty first argument gives the third (the default). A non-empty first argument gives the
// second as it is, even when it is empty. An empty default stays empty.
TEST(CryptoPspSignature, EffectiveKeyRules) {
    EXPECT_EQ(PspSharedSecret("", "password", builtin::kDefaultSharedKey), builtin::kDefaultSharedKey);
    EXPECT_EQ(PspSharedSecret("M1", "password", builtin::kDefaultSharedKey), "password");
    EXPECT_EQ(PspSharedSecret("M1", "", builtin::kDefaultSharedKey), "");
    EXPECT_EQ(PspSharedSecret("", "password", ""), "");
}

// With an empty secret the keyed text is just kSigned + "&". It fails both when passed directly
// and when PspSharedSecret returns the empty secret.
TEST(CryptoPspSignature, EmptySecretProvesNothing) {
    // A digest "keyed" with nothing can be made by anyone.
    const std::string params = Params(OwnMd5(kSigned + "&"));
    EXPECT_FALSE(CheckPspSignature(params, "", kOwnHex));
    EXPECT_FALSE(CheckPspSignature(params, PspSharedSecret("M1", "", builtin::kDefaultSharedKey), kOwnHex));
}

TEST(CryptoAuthNetSignature, Md5OfSecretTransactionAndAmount) {
    // The secret is the second argument followed by the first: "pw" + "login" gives "pwlogin".
    const std::string secret = AuthNetSecret("login", "pw", builtin::kAuthNetFallbackWord);
    ASSERT_EQ(secret, "pwlogin");
    // The digest is standard MD5 of secret, x_trans_id and x_amount joined with no separators:
    // "pwlogin2001" + "12.50". x_response_code has no part in it.
    const std::string sig = Upper(StdMd5(secret + "2001" + "12.50"));
    // Parameter order and hex letter case do not matter. A missing amount or SN fails, and so does
    // a repeated x_trans_id or SN.
    const struct { const char* name; std::string params; bool valid; } cases[] = {
        {"good", "x_response_code=1&x_trans_id=2001&x_amount=12.50&SN=" + sig, true},
        {"good, lower case, other order", "SN=" + StdMd5(secret + "2001" + "12.50") + "&x_amount=12.50&x_trans_id=2001", true},
        {"other amount", "x_trans_id=2001&x_amount=12.51&SN=" + sig, false},
        {"x_amount missing", "x_trans_id=2001&SN=" + sig, false},
        {"x_trans_id twice", "x_trans_id=2001&x_trans_id=2001&x_amount=12.50&SN=" + sig, false},
        {"SN missing", "x_trans_id=2001&x_amount=12.50", false},
        {"SN twice", "x_trans_id=2001&x_amount=12.50&SN=" + sig + "&SN=" + sig, false},
        {"empty text", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckAuthNetSignature(c.params, secret), c.valid) << c.name;
}

TEST(CryptoAuthNetSignature, SecretRules) {
    // An empty second argument falls back to the third. With an empty fallback the secret is
    // empty, and an empty secret then rejects even a correct digest of "1" + "2".
    EXPECT_EQ(AuthNetSecret("login", "", builtin::kAuthNetFallbackWord), builtin::kAuthNetFallbackWord);
    EXPECT_EQ(AuthNetSecret("login", "", ""), "");
    const std::string unkeyed = "x_trans_id=1&x_amount=2&SN=" + StdMd5("12");
    EXPECT_FALSE(CheckAuthNetSignature(unkeyed, ""));
}

// --- SignedPspControl -----------------------------------------------------------------------

const std::string kSecret = "merchant-pw";
// The group's prime and generator as hex text, used by the reference PowHex.
const std::string kPrime(builtin::kSignedGroupPrime);
const std::string kGenerator(builtin::kSignedGroupGenerator);
// The provider's private exponent for these tests. The module's own is
// builtin::kSignedPrivateExponent.
const std::string kProviderPrivate = "3c5a7e9b1d2f40618293a4b5c6d7e8f9";

// Shared secret, own initial value, prime and private exponent, matching the sharedSecret,
// ownInitialHex, primeHex and privateExponentHex fields that the tests below override.
SignedPspSettings Settings() {
    return {kSecret, kOwnHex, builtin::kSignedGroupPrime, builtin::kSignedPrivateExponent};
}

// The provider's side of a type 2 signature, computed without the library's DH or MD5: it
// agrees a key with the module's public value and encrypts the doubly finalised own digest.
struct Provider {
    // The provider's public value, generator to the private exponent mod the prime. Tests pass it
    // to the check as the provider's DH key.
    std::string publicHex = testref::PowHex(kGenerator, kProviderPrivate, kPrime);

    // Does the provider's half of a type 2 signature. It derives the module's public value from
    // the module exponent and raises it to the provider's exponent. Low16LeastFirst turns that
    // shared value into the SAFER key. The doubly finalised text is then ECB-encrypted and
    // hex-encoded: 32 characters become 4 blocks and 64 hex digits.
    std::string Sign(const std::string& signedText, bool upperText = false) const {
        const std::string modulePublic = testref::PowHex(kGenerator, std::string(builtin::kSignedPrivateExponent), kPrime);
        const SaferKey key = testref::Low16LeastFirst(testref::PowHex(modulePublic, kProviderPrivate, kPrime));
        std::string text = testref::TwoFinalisations(kOwn, signedText).second;
        // upperText checks that the module also accepts the decrypted digest text in upper case.
        if (upperText) text = Upper(text);
        return HexEncode(CSaferSK128(key).EncryptEcb(Bytes(text.begin(), text.end())));
    }
};

// Without ST, or with ST=0, the signature is the own digest of text, '&' and secret. ST=1 is the
// standard digest of the same. ST=3 is the Base64 of the standard digest of secret + text +
// secret, with no separators.
TEST(CryptoSignedPspSignature, DigestTypes) {
    // 16 digest bytes give 24 Base64 characters ending in "==", so substr(0, 22) below drops
    // exactly the padding.
    const std::string type3 = [] {
        const Bytes digest = *HexDecode(StdMd5(kSecret + kSigned + kSecret));
        return Base64Encode(digest);
    }();
    // The "no SN" case cuts Params("x") just before "&SN=". The last case appends "&ST=0" after
    // RC=0, making ST the final parameter, and expects a refusal.
    const struct { const char* name; std::string params; bool valid; } cases[] = {
        {"type 0 without ST", Params(OwnMd5(kSigned + "&" + kSecret)), true},
        {"type 0 upper case", Params(Upper(OwnMd5(kSigned + "&" + kSecret)), "&ST=0"), true},
        {"type 0 refuses standard digest", Params(StdMd5(kSigned + "&" + kSecret)), false},
        {"type 1", Params(StdMd5(kSigned + "&" + kSecret), "&ST=1"), true},
        {"type 1 refuses own digest", Params(OwnMd5(kSigned + "&" + kSecret), "&ST=1"), false},
        {"type 3", Params(type3, "&ST=3"), true},
        {"type 3 hex instead of Base64", Params(StdMd5(kSecret + kSigned + kSecret), "&ST=3"), false},
        {"type 3 Base64 without padding", Params(type3.substr(0, 22), "&ST=3"), false},
        {"type 3 Base64 with a stray character", Params("*" + type3.substr(1), "&ST=3"), false},
        {"type 3 other text", Params(Base64Encode(*HexDecode(StdMd5(kSecret + kSigned))), "&ST=3"), false},
        {"no ON", "MID=7&ST=0&AM=1&SN=" + OwnMd5("AM=1&" + kSecret), false},
        {"no SN", Params("x").substr(0, Params("x").find("&SN=")), false},
        {"ST with nothing after it", Params(OwnMd5(kSigned + "&" + kSecret)) + "&ST=0", false},
    };
    for (const auto& c : cases) {
        const SignedPspVerdict v = CheckSignedPspSignature(c.params, std::nullopt, std::nullopt, Settings());
        EXPECT_EQ(v.valid, c.valid) << c.name;
        // Plain validity failures never set a message; only type selection does.
        EXPECT_EQ(v.message, SignedPspMessage::None) << c.name;
    }
}

// An empty shared secret leaves type 0's keyed text and type 3's digest computable by anyone, and
// both are refused.
TEST(CryptoSignedPspSignature, EmptySharedSecretFailsDigestTypes) {
    SignedPspSettings settings = Settings();
    settings.sharedSecret = "";
    const std::string unkeyed = Params(OwnMd5(kSigned + "&"));
    EXPECT_FALSE(CheckSignedPspSignature(unkeyed, std::nullopt, std::nullopt, settings).valid);
    const std::string type3 = Base64Encode(*HexDecode(StdMd5(kSigned)));
    EXPECT_FALSE(CheckSignedPspSignature(Params(type3, "&ST=3"), std::nullopt, std::nullopt, settings).valid);
}

// The second argument overrides ST. An unknown type gives UnknownSignatureType with its number in
// messageValue (7 from ST, 5 from the argument); 2 forces the DH check; 0 defers to ST.
TEST(CryptoSignedPspSignature, TypeSelection) {
    const Provider provider;
    const std::string dhSig = provider.Sign(kSigned);
    const std::string type1 = StdMd5(kSigned + "&" + kSecret);

    SignedPspVerdict v = CheckSignedPspSignature(Params(type1, "&ST=7"), std::nullopt, std::nullopt, Settings());
    EXPECT_FALSE(v.valid);
    EXPECT_EQ(v.message, SignedPspMessage::UnknownSignatureType);
    EXPECT_EQ(v.messageValue, 7);

    v = CheckSignedPspSignature(Params(type1, "&ST=1"), "5", std::nullopt, Settings());
    EXPECT_EQ(v.message, SignedPspMessage::UnknownSignatureType);
    EXPECT_EQ(v.messageValue, 5);

    // Attribute 2 wins whatever "&ST=" says.
    v = CheckSignedPspSignature(Params(dhSig, "&ST=1"), "2", provider.publicHex, Settings());
    EXPECT_TRUE(v.valid);
    v = CheckSignedPspSignature(Params(type1, "&ST=1"), "2", provider.publicHex, Settings());
    EXPECT_FALSE(v.valid);

    // Attribute 0 leaves the type of "&ST=".
    EXPECT_TRUE(CheckSignedPspSignature(Params(type1, "&ST=1"), "0", std::nullopt, Settings()).valid);

    // Type 2 without the provider's public key.
    v = CheckSignedPspSignature(Params(dhSig, "&ST=2"), std::nullopt, std::nullopt, Settings());
    EXPECT_FALSE(v.valid);
    // Type 2 with no provider key is reported as NoDhPublicKey, not only as invalid.
    EXPECT_EQ(v.message, SignedPspMessage::NoDhPublicKey);
}

TEST(CryptoSignedPspSignature, DiffieHellmanType) {
    const Provider provider;
    const std::string good = provider.Sign(kSigned);
    // 64 hex digits means 32 encrypted bytes, which is four SAFER blocks.
    ASSERT_EQ(good.size(), 64u);
    std::string tampered = good;
    // Always changes the digit at index 10: a '0' becomes '1', and anything else becomes '0'.
    tampered[10] = tampered[10] == '0' ? '1' : '0';
    // A valid group element from another exponent, so only the wrong shared key makes it fail.
    const std::string otherKey = testref::PowHex(kGenerator, "1234567", kPrime);
    const struct { const char* name; std::string signature; std::string dhKey; bool valid; } cases[] = {
        {"good", good, provider.publicHex, true},
        {"good, signature in upper case", Upper(good), provider.publicHex, true},
        {"good, digest text in upper case", provider.Sign(kSigned, true), provider.publicHex, true},
        {"signature of other text", provider.Sign(kSigned + "&X=1"), provider.publicHex, false},
        {"tampered", tampered, provider.publicHex, false},
        {"63 digits", good.substr(1), provider.publicHex, false},
        {"65 digits", good + "0", provider.publicHex, false},
        {"not hexadecimal", good.substr(0, 63) + "g", provider.publicHex, false},
        {"other provider key", good, otherKey, false},
        {"provider key 1", good, "1", false},
        {"provider key not hexadecimal", good, "xyz", false},
        {"empty provider key", good, "", false},
    };
    // Only exactly 64 hex digits, in either case, decrypting under the key agreed with the given
    // provider value pass. A provider key of "1", a non-hex one or an empty one fails without any
    // message.
    for (const auto& c : cases) {
        const SignedPspVerdict v = CheckSignedPspSignature(Params(c.signature, "&ST=2"), std::nullopt, c.dhKey, Settings());
        EXPECT_EQ(v.valid, c.valid) << c.name;
        EXPECT_EQ(v.message, SignedPspMessage::None) << c.name;
    }
}

// Type 2 needs the prime, the private exponent and the own initial value, and emptying any one of
// them fails.
TEST(CryptoSignedPspSignature, DiffieHellmanNeedsItsSettings) {
    const Provider provider;
    const std::string params = Params(provider.Sign(kSigned), "&ST=2");
    ASSERT_TRUE(CheckSignedPspSignature(params, std::nullopt, provider.publicHex, Settings()).valid);
    SignedPspSettings s = Settings();
    s.primeHex = "";
    EXPECT_FALSE(CheckSignedPspSignature(params, std::nullopt, provider.publicHex, s).valid);
    s = Settings();
    s.privateExponentHex = "";
    EXPECT_FALSE(CheckSignedPspSignature(params, std::nullopt, provider.publicHex, s).valid);
    s = Settings();
    s.ownInitialHex = "";
    EXPECT_FALSE(CheckSignedPspSignature(params, std::nullopt, provider.publicHex, s).valid);
    // The shared secret plays no part in type 2.
    s = Settings();
    s.sharedSecret = "";
    EXPECT_TRUE(CheckSignedPspSignature(params, std::nullopt, provider.publicHex, s).valid);
}

}  // namespace
}  // namespace kor::psp

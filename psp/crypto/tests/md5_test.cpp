// CMD5Digest: RFC 1321 suite, own initial value and the non-resetting finalisation.
#include <gtest/gtest.h>

#include <string>

#include "psp/crypto/builtin_defaults.h"
#include "psp/crypto/md5digest.h"
#include "psp/crypto/tests/md5_reference.h"

namespace kor::psp {
namespace {

// One input text and its expected lowercase hex digest.
struct Vector {
    const char* input;
    const char* digest;
};

// RFC 1321, appendix A.5.
const Vector kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Both the library and the reference's first finalisation with the standard initial value must
// reproduce the RFC suite.
TEST(CryptoMd5Digest, StandardModeMatchesRfc1321Suite) {
    for (const Vector& v : kRfc1321Suite) {
        EXPECT_EQ(Md5Hex(v.input), v.digest) << "input \"" << v.input << "\"";
        // Independent reference agrees too, so it can be trusted for the own mode below.
        EXPECT_EQ(testref::TwoFinalisations(kStandardMd5InitialValue, v.input).first, v.digest) << v.input;
    }
}

// Cuts at 0, 55, 56, 63, 64, 65 and 128 split the text on either side of the block and padding
// boundaries; a cut at 0 makes the first update empty.
TEST(CryptoMd5Digest, UpdateInPiecesEqualsOneUpdate) {
    const std::string text(200, 'x');
    for (std::size_t cut : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 199u}) {
        CMD5Digest md5;
        md5.Update(text.substr(0, cut));
        md5.Update(text.substr(cut));
        EXPECT_EQ(md5.FinaliseHex(), Md5Hex(text)) << "cut at " << cut;
    }
}

// Whole blocks hashed straight from the caller's bytes, a part block completed from the buffer,
// empty updates, and updates after a finalisation (as the relay exponent is derived), checked
// against the stream model in both modes.
TEST(CryptoMd5Digest, UpdatesInUnevenPiecesAndAfterFinalisationMatchReference) {
    const Md5InitialValue own = *ParseMd5InitialValue(builtin::kOwnMd5InitialValue);
    std::string message;
    // i*131 mod 251 gives a varied, deterministic 5000-byte message.
    for (std::size_t i = 0; i < 5000; ++i) message += char(i * 131 % 251);
    // Piece sizes cycle through empty, single-byte, whole-block and larger pieces, so blocks are
    // completed both from the buffer and straight from the input.
    const std::size_t pieces[] = {0, 1, 63, 64, 65, 7, 640, 56, 0, 129};
    for (const Md5InitialValue& iv : {own, kStandardMd5InitialValue}) {
        CMD5Digest md5(iv);
        testref::ContextModel model(iv);
        md5.Update(std::string_view{});
        // Three rounds on one context with no reset: each finalisation carries on from the state
        // left by the one before, plus "tail".
        for (int round = 0; round < 3; ++round) {
            std::size_t at = 0;
            for (std::size_t i = 0; at < message.size(); ++i) {
                // substr clamps at the end, so the last piece may be shorter than its size in the
                // cycle.
                const std::string_view piece = std::string_view(message).substr(at, pieces[i % std::size(pieces)]);
                md5.Update(piece);
                model.Update(piece);
                at += piece.size();
            }
            EXPECT_EQ(md5.FinaliseHex(), model.Finalise()) << "round " << round;
            md5.Update("tail");
            model.Update("tail");
        }
    }
}

TEST(CryptoMd5Digest, UpperCaseHex) {
    // A null initial value means the standard mode; true selects uppercase digits.
    EXPECT_EQ(Md5Hex("abc", nullptr, true), "900150983CD24FB0D6963F7D28E17F72");
}

// Lengths around the 56-byte padding boundary exercise both padding branches in both passes.
TEST(CryptoMd5Digest, OwnModeAndSecondFinalisationMatchReference) {
    // Lengths 55/56, 119/120 and 63/64/65 decide whether the padding and length fit in the current
    // block or need another.
    const Md5InitialValue own = *ParseMd5InitialValue(builtin::kOwnMd5InitialValue);
    for (std::size_t length : {0u, 1u, 3u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 200u}) {
        std::string message;
        for (std::size_t i = 0; i < length; ++i) message += char('A' + i % 26);
        for (const Md5InitialValue& iv : {own, kStandardMd5InitialValue}) {
            const auto [first, second] = testref::TwoFinalisations(iv, message);
            CMD5Digest md5(iv);
            md5.Update(message);
            // A second FinaliseHex on the same context does not reset it, and it must equal the
            // reference's second digest.
            EXPECT_EQ(md5.FinaliseHex(), first) << "length " << length;
            EXPECT_EQ(md5.FinaliseHex(), second) << "length " << length;
        }
    }
}

// A different initial value must change the digest of the same text.
TEST(CryptoMd5Digest, OwnModeDiffersFromStandard) {
    const Md5InitialValue own = *ParseMd5InitialValue(builtin::kOwnMd5InitialValue);
    EXPECT_NE(Md5Hex("abc", &own), Md5Hex("abc"));
}

// Exactly 32 hex digits, in either case. The standard value in this text must equal
// kStandardMd5InitialValue. 31 or 33 digits, a non-hex digit or a leading blank are refused.
TEST(CryptoMd5Digest, ParseInitialValue) {
    const auto standard = ParseMd5InitialValue("67452301EFCDAB8998badcfe10325476");
    ASSERT_TRUE(standard.has_value());
    EXPECT_EQ(*standard, kStandardMd5InitialValue);
    for (const char* bad : {"", "67452301efcdab8998badcfe1032547", "67452301efcdab8998badcfe103254760",
                            "67452301efcdab8998badcfe1032547g", " 7452301efcdab8998badcfe10325476"})
        EXPECT_FALSE(ParseMd5InitialValue(bad).has_value()) << '"' << bad << '"';
}

}  // namespace
}  // namespace kor::psp

// SAFER SK-128 with 10 rounds against published vectors.
#include <gtest/gtest.h>

#include <string>

#include "psp/crypto/codec.h"
#include "psp/crypto/safer.h"

namespace kor::psp {
namespace {

// One test case: a 16-byte key as 32 hex digits, and one 8-byte block each of plain and cipher
// text as 16 upper-case hex digits, so they compare directly with Hex's output.
struct Vector {
    const char* name;
    const char* key;  // first key half, then second
    const char* plain;
    const char* cipher;
};

const Vector kVectors[] = {
    // Crypto++ TestData/saferval.dat, the SAFER-SK 16-byte-key group (ValidateSAFER runs it with
    // 10 rounds), the vectors of the SAFER reference distribution.
    {"saferval row 13", "00000000000000010000000000000001", "9091929394959697", "9EAA4DF1E0EFF445"},
    {"saferval row 14", "00000000000000010000000000000001", "98999A9B9C9D9E9F", "4CC14838399E532D"},
    {"saferval row 15", "01020304050607080000000000000000", "A0A1A2A3A4A5A6A7", "41246B65F1DC6AFA"},
    {"saferval row 16", "00000000000000000102030405060708", "A0A1A2A3A4A5A6A7", "5CBD77B03626FE3B"},
    // LibTomCrypt src/ciphers/safer/safer.c, safer_sk128_test() (default 10 rounds).
    {"libtomcrypt sk128", "01020304050607080000000000000000", "0102030405060708", "FF7811E4B3A72E71"},
};

// Decodes hex into a block. The dereference assumes the text is valid hex, and callers pass
// exactly 16 digits so the copy fills the whole block.
SaferBlock Block(const char* hex) {
    const Bytes b = *HexDecode(hex);
    SaferBlock out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

// The same for the key: callers pass exactly 32 hex digits, which fill the 16 bytes.
SaferKey Key(const char* hex) {
    const Bytes b = *HexDecode(hex);
    SaferKey out{};
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

std::string Hex(const SaferBlock& b) { return HexEncode(b.data(), b.size(), true); }

// Each vector is checked in both directions, so a decryption that only mirrors a wrong encryption
// still fails.
TEST(CryptoSaferSK128, PublishedVectors) {
    for (const Vector& v : kVectors) {
        const CSaferSK128 cipher(Key(v.key));
        EXPECT_EQ(Hex(cipher.EncryptBlock(Block(v.plain))), v.cipher) << v.name;
        EXPECT_EQ(Hex(cipher.DecryptBlock(Block(v.cipher))), v.plain) << v.name;
    }
}

// A second instance from the same key runs 8 rounds instead of the default. It must give a
// different block and still decrypt its own output, which shows the round count reaches both
// directions.
TEST(CryptoSaferSK128, RoundsChangeTheResultAndStillInvert) {
    const SaferKey key = Key("000102030405060708090a0b0c0d0e0f");
    const SaferBlock plain = Block("0011223344556677");
    const CSaferSK128 ten(key), eight(key, 8);
    EXPECT_NE(ten.EncryptBlock(plain), eight.EncryptBlock(plain));
    EXPECT_EQ(eight.DecryptBlock(eight.EncryptBlock(plain)), plain);
}

// The first two plain blocks are equal and must give equal cipher blocks, as ECB chains nothing.
// The third block repeats a key and block pair from kVectors.
TEST(CryptoSaferSK128, EcbWorksBlockByBlockAndRefusesPartialBlocks) {
    const CSaferSK128 cipher(Key("01020304050607080000000000000000"));
    const Bytes plain = *HexDecode("0102030405060708" "0102030405060708" "A0A1A2A3A4A5A6A7");
    const Bytes sealed = cipher.EncryptEcb(plain);
    ASSERT_EQ(sealed.size(), 24u);
    EXPECT_EQ(HexEncode(sealed, true), "FF7811E4B3A72E71FF7811E4B3A72E7141246B65F1DC6AFA");
    EXPECT_EQ(cipher.DecryptEcb(sealed), plain);
    // Lengths 7 and 9 are not multiples of 8, so both directions return an empty result rather
    // than a partial one.
    EXPECT_TRUE(cipher.EncryptEcb(Bytes(7, 0)).empty());
    EXPECT_TRUE(cipher.DecryptEcb(Bytes(9, 0)).empty());
}

}  // namespace
}  // namespace kor::psp

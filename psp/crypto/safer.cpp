// SAFER SK-128: exponent/logarithm boxes over 45^i mod 257, pseudo-Hadamard mixing and the
// strengthened key schedule.
#include "psp/crypto/safer.h"

#include <algorithm>

namespace kor::psp {
namespace {

struct Boxes {
    std::uint8_t exp[256];
    std::uint8_t log[256];

    Boxes() {
        unsigned value = 1;
        for (unsigned i = 0; i < 256; ++i) {
            exp[i] = static_cast<std::uint8_t>(value & 0xff);  // 45^128 = 256 is stored as 0
            log[exp[i]] = static_cast<std::uint8_t>(i);
            value = value * 45 % 257;
        }
    }
};

// Built on first use; a function-local static is initialised exactly once.
const Boxes& Tables() {
    static const Boxes boxes;
    return boxes;
}

// Byte positions that mix with the key by XOR (the others by addition) before the boxes.
constexpr bool kXorPosition[8] = {true, false, false, true, true, false, false, true};

std::uint8_t RotateLeft8(std::uint8_t x, int n) { return static_cast<std::uint8_t>((x << n) | (x >> (8 - n))); }

// Two-point pseudo-Hadamard transform: (x, y) becomes (2x + y, x + y) mod 256, e.g. (1, 2) gives y
// = 3, then x = 4. InversePht undoes the two steps in reverse order: x = 4 - 3 = 1, then y = 3 - 1
// = 2.
void Pht(std::uint8_t& x, std::uint8_t& y) {
    y = static_cast<std::uint8_t>(y + x);
    x = static_cast<std::uint8_t>(x + y);
}

void InversePht(std::uint8_t& x, std::uint8_t& y) {
    x = static_cast<std::uint8_t>(x - y);
    y = static_cast<std::uint8_t>(y - x);
}

}  // namespace

// Rounds are clamped, so 20 becomes 13 and 0 becomes 1. The schedule writes 8 + 16 * rounds bytes,
// one leading 8-byte subkey and two per round, which is at most 216, the size of the array.
CSaferSK128::CSaferSK128(const SaferKey& key, int rounds)
    : m_nRounds(std::clamp(rounds, 1, kMaxRounds)) {
    const Boxes& t = Tables();
    // Two 9-byte registers, the ninth byte the XOR of the other eight (the "strengthening").
    std::uint8_t ka[9] = {}, kb[9] = {};
    for (int j = 0; j < 8; ++j) {
        ka[j] = RotateLeft8(key[j], 5);
        kb[j] = key[8 + j];
        ka[8] ^= ka[j];
        kb[8] ^= kb[j];
        m_expandedKey[j] = kb[j];
    }
    std::size_t out = 8;
    // Each round rotates all nine bytes of both registers by 6 bits. It then takes eight bytes
    // from a starting position that moves each round (2i - 1 and 2i, mod 9) and adds a bias byte
    // exp[exp[...]]. The largest bias index, 18 * 13 + 17 + 1 = 252, stays inside the box.
    for (int i = 1; i <= m_nRounds; ++i) {
        for (int j = 0; j < 9; ++j) {
            ka[j] = RotateLeft8(ka[j], 6);
            kb[j] = RotateLeft8(kb[j], 6);
        }
        for (int j = 0; j < 8; ++j)
            m_expandedKey[out++] = static_cast<std::uint8_t>(ka[(j + 2 * i - 1) % 9] + t.exp[t.exp[18 * i + j + 1]]);
        for (int j = 0; j < 8; ++j)
            m_expandedKey[out++] = static_cast<std::uint8_t>(kb[(j + 2 * i) % 9] + t.exp[t.exp[18 * i + j + 10]]);
    }
    std::fill(std::begin(ka), std::end(ka), 0);
    std::fill(std::begin(kb), std::end(kb), 0);
}

// Writing through a volatile pointer keeps the zeroing from being dropped as stores to an object
// whose lifetime is ending.
CSaferSK128::~CSaferSK128() {
    volatile std::uint8_t* p = m_expandedKey.data();
    for (std::size_t i = 0; i < m_expandedKey.size(); ++i) p[i] = 0;
}

SaferBlock CSaferSK128::EncryptBlock(const SaferBlock& in) const {
    const Boxes& t = Tables();
    SaferBlock x = in;
    const std::uint8_t* k = m_expandedKey.data();
    // Each round uses 16 key bytes: k[0..7] before the boxes and k[8..15] after them. The three
    // PHT layers and the byte shuffle spread every input byte over all eight. After the loop, k
    // points at the last 8-byte subkey, which whitens the output.
    for (int round = 0; round < m_nRounds; ++round, k += 16) {
        for (int j = 0; j < 8; ++j) {
            if (kXorPosition[j]) {
                x[j] = static_cast<std::uint8_t>(t.exp[x[j] ^ k[j]] + k[8 + j]);
            } else {
                x[j] = static_cast<std::uint8_t>(t.log[static_cast<std::uint8_t>(x[j] + k[j])] ^ k[8 + j]);
            }
        }
        Pht(x[0], x[1]); Pht(x[2], x[3]); Pht(x[4], x[5]); Pht(x[6], x[7]);
        Pht(x[0], x[2]); Pht(x[4], x[6]); Pht(x[1], x[3]); Pht(x[5], x[7]);
        Pht(x[0], x[4]); Pht(x[1], x[5]); Pht(x[2], x[6]); Pht(x[3], x[7]);
        x = SaferBlock{x[0], x[4], x[1], x[5], x[2], x[6], x[3], x[7]};
    }
    for (int j = 0; j < 8; ++j)
        x[j] = kXorPosition[j] ? static_cast<std::uint8_t>(x[j] ^ k[j]) : static_cast<std::uint8_t>(x[j] + k[j]);
    return x;
}

SaferBlock CSaferSK128::DecryptBlock(const SaferBlock& in) const {
    const Boxes& t = Tables();
    SaferBlock x = in;
    // Decryption starts at the final output subkey and walks back 16 bytes per round. It undoes
    // each encryption step in reverse: the inverse shuffle, the PHT layers in reverse order, then
    // subtraction and the exp/log boxes swapped.
    const std::uint8_t* k = m_expandedKey.data() + 16 * m_nRounds;
    for (int j = 0; j < 8; ++j)
        x[j] = kXorPosition[j] ? static_cast<std::uint8_t>(x[j] ^ k[j]) : static_cast<std::uint8_t>(x[j] - k[j]);
    for (int round = m_nRounds; round > 0; --round) {
        k -= 16;
        x = SaferBlock{x[0], x[2], x[4], x[6], x[1], x[3], x[5], x[7]};
        InversePht(x[0], x[4]); InversePht(x[1], x[5]); InversePht(x[2], x[6]); InversePht(x[3], x[7]);
        InversePht(x[0], x[2]); InversePht(x[4], x[6]); InversePht(x[1], x[3]); InversePht(x[5], x[7]);
        InversePht(x[0], x[1]); InversePht(x[2], x[3]); InversePht(x[4], x[5]); InversePht(x[6], x[7]);
        for (int j = 0; j < 8; ++j) {
            if (kXorPosition[j]) {
                x[j] = static_cast<std::uint8_t>(t.log[static_cast<std::uint8_t>(x[j] - k[8 + j])] ^ k[j]);
            } else {
                x[j] = static_cast<std::uint8_t>(t.exp[x[j] ^ k[8 + j]] - k[j]);
            }
        }
    }
    return x;
}

std::vector<std::uint8_t> CSaferSK128::EncryptEcb(const std::vector<std::uint8_t>& data) const {
    // Each block is handled on its own, so equal plaintext blocks give equal ciphertext blocks. An
    // empty input also yields an empty vector, the same result as a rejected length.
    if (data.size() % 8 != 0) return {};
    std::vector<std::uint8_t> out(data.size());
    for (std::size_t i = 0; i < data.size(); i += 8) {
        SaferBlock block;
        std::copy_n(data.begin() + i, 8, block.begin());
        block = EncryptBlock(block);
        std::copy(block.begin(), block.end(), out.begin() + i);
    }
    return out;
}

std::vector<std::uint8_t> CSaferSK128::DecryptEcb(const std::vector<std::uint8_t>& data) const {
    if (data.size() % 8 != 0) return {};
    std::vector<std::uint8_t> out(data.size());
    for (std::size_t i = 0; i < data.size(); i += 8) {
        SaferBlock block;
        std::copy_n(data.begin() + i, 8, block.begin());
        block = DecryptBlock(block);
        std::copy(block.begin(), block.end(), out.begin() + i);
    }
    return out;
}

}  // namespace kor::psp

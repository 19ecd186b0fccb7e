// SAFER SK-128 block cipher (64-bit blocks, 128-bit key, strengthened key schedule).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kor::psp {

using SaferKey = std::array<std::uint8_t, 16>;
using SaferBlock = std::array<std::uint8_t, 8>;

class CSaferSK128 {
public:
    static constexpr int kDefaultRounds = 10;
    static constexpr int kMaxRounds = 13;

    // key[0..7] is the first key half, key[8..15] the second. rounds is clamped to 1..kMaxRounds.
    explicit CSaferSK128(const SaferKey& key, int rounds = kDefaultRounds);
    ~CSaferSK128();  // wipes the expanded key

    CSaferSK128(const CSaferSK128&) = delete;
    CSaferSK128& operator=(const CSaferSK128&) = delete;

    SaferBlock EncryptBlock(const SaferBlock& in) const;
    SaferBlock DecryptBlock(const SaferBlock& in) const;

    // ECB over whole blocks, each on its own. Returns an empty vector when the length is not a
    // multiple of 8.
    std::vector<std::uint8_t> EncryptEcb(const std::vector<std::uint8_t>& data) const;
    std::vector<std::uint8_t> DecryptEcb(const std::vector<std::uint8_t>& data) const;

private:
    int m_nRounds;
    std::array<std::uint8_t, 8 * (2 * kMaxRounds + 1)> m_expandedKey{};
};

}  // namespace kor::psp

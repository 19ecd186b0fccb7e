// MD5 (RFC 1321) with a choice of initial chaining value and a non-resetting finalisation.
#include "psp/crypto/md5digest.h"

#include <cstring>

#include "psp/crypto/codec.h"

namespace kor::psp {
namespace {

constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

std::uint32_t RotateLeft(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<Md5InitialValue> ParseMd5InitialValue(std::string_view text) {
    if (text.size() != 32) return std::nullopt;
    Md5InitialValue words{};
    for (std::size_t i = 0; i < 32; ++i) {
        const int v = HexValue(text[i]);
        if (v < 0) return std::nullopt;
        words[i / 8] = (words[i / 8] << 4) | static_cast<std::uint32_t>(v);
    }
    return words;
}

CMD5Digest::CMD5Digest() : CMD5Digest(kStandardMd5InitialValue) {}

CMD5Digest::CMD5Digest(const Md5InitialValue& initial) : m_state(initial) {}

void CMD5Digest::Transform(const std::uint8_t block[64]) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8 |
               std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void CMD5Digest::Update(const void* data, std::size_t length) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    std::size_t index = (m_nBitCount / 8) % 64;
    m_nBitCount += std::uint64_t(length) * 8;
    const std::size_t room = 64 - index;
    std::size_t done = 0;
    if (length >= room) {
        std::memcpy(m_buffer.data() + index, in, room);
        Transform(m_buffer.data());
        for (done = room; done + 64 <= length; done += 64) Transform(in + done);
        index = 0;
    }
    if (length > done) std::memcpy(m_buffer.data() + index, in + done, length - done);
}

Md5Digest CMD5Digest::Finalise() {
    // The bit count that goes into the length block is the one before padding; the padding itself
    // is counted, which is what makes a second finalisation differ from the first.
    const std::uint64_t bits = m_nBitCount;
    const std::size_t index = (bits / 8) % 64;
    const std::size_t padLength = index < 56 ? 56 - index : 120 - index;
    std::uint8_t padding[64] = {0x80};
    Update(padding, padLength);

    std::uint8_t block[64];
    std::memcpy(block, m_buffer.data(), 56);
    for (int i = 0; i < 8; ++i) block[56 + i] = std::uint8_t(bits >> (8 * i));
    Transform(block);

    Md5Digest digest{};
    for (int i = 0; i < 16; ++i) digest[i] = std::uint8_t(m_state[i / 4] >> (8 * (i % 4)));
    return digest;
}

std::string CMD5Digest::FinaliseHex(bool upper) { return DigestToHex(Finalise(), upper); }

std::string DigestToHex(const Md5Digest& digest, bool upper) {
    return HexEncode(digest.data(), digest.size(), upper);
}

std::string Md5Hex(std::string_view data, const Md5InitialValue* initial, bool upper) {
    CMD5Digest md5 = initial ? CMD5Digest(*initial) : CMD5Digest();
    md5.Update(data);
    return md5.FinaliseHex(upper);
}

}  // namespace kor::psp

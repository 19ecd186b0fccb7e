// A second MD5, written from the RFC 1321 round description in a different shape from the
// library's, to check the own initial value and the repeated finalisation independently.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kor::psp::testref {

using State = std::array<std::uint32_t, 4>;

inline std::uint32_t Rol(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// T[i] = floor(|sin(i + 1)| * 2^32), computed instead of copied.
inline std::uint32_t T(int i) {
    return static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
}

inline void Compress(State& s, const std::uint8_t* block) {
    std::uint32_t X[16];
    for (int i = 0; i < 16; ++i) {
        X[i] = 0;
        for (int b = 3; b >= 0; --b) X[i] = (X[i] << 8) | block[4 * i + b];
    }
    std::uint32_t a = s[0], b = s[1], c = s[2], d = s[3];
    auto F = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & y) | (~x & z); };
    auto G = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return (x & z) | (y & ~z); };
    auto H = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return x ^ y ^ z; };
    auto I = [](std::uint32_t x, std::uint32_t y, std::uint32_t z) { return y ^ (x | ~z); };
    // The RFC's [abcd k s i] steps: a = b + ((a + f(b,c,d) + X[k] + T[i]) <<< s), rotating roles.
    const int s1[4] = {7, 12, 17, 22}, s2[4] = {5, 9, 14, 20}, s3[4] = {4, 11, 16, 23}, s4[4] = {6, 10, 15, 21};
    std::uint32_t* r[4] = {&a, &d, &c, &b};  // a, then d, c, b take the "a" role in turn
    for (int i = 0; i < 64; ++i) {
        std::uint32_t& A = *r[i % 4];
        std::uint32_t& B = *r[(i + 3) % 4];
        std::uint32_t& C = *r[(i + 2) % 4];
        std::uint32_t& D = *r[(i + 1) % 4];
        std::uint32_t f;
        int k, sh;
        switch (i / 16) {
        case 0: f = F(B, C, D); k = i; sh = s1[i % 4]; break;
        case 1: f = G(B, C, D); k = (1 + 5 * i) % 16; sh = s2[i % 4]; break;
        case 2: f = H(B, C, D); k = (5 + 3 * i) % 16; sh = s3[i % 4]; break;
        default: f = I(B, C, D); k = (7 * i) % 16; sh = s4[i % 4]; break;
        }
        A = B + Rol(A + f + X[k] + T(i), sh);
    }
    s[0] += a; s[1] += b; s[2] += c; s[3] += d;
}

inline std::string StateHex(const State& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t byte = std::uint8_t(s[i / 4] >> (8 * (i % 4)));
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// Digests after the first and the second finalisation of one context fed message. The first
// is plain MD5 over message || 0x80 0.. || length. The second, as the context keeps going: the
// 56 bytes of the last partial block are still buffered, so they are processed again with the
// first 8 bytes of a 64-byte padding; the remaining 56 zero bytes then meet the bit count of
// message and first padding.
inline std::pair<std::string, std::string> TwoFinalisations(const State& iv, std::string_view message) {
    std::vector<std::uint8_t> stream(message.begin(), message.end());
    const std::uint64_t bits = std::uint64_t(message.size()) * 8;
    stream.push_back(0x80);
    while (stream.size() % 64 != 56) stream.push_back(0);
    const std::vector<std::uint8_t> tail(stream.end() - 56, stream.end());
    const std::uint64_t bitsAfterPadding = std::uint64_t(stream.size()) * 8;
    for (int i = 0; i < 8; ++i) stream.push_back(std::uint8_t(bits >> (8 * i)));

    State s = iv;
    for (std::size_t off = 0; off < stream.size(); off += 64) Compress(s, stream.data() + off);
    const std::string first = StateHex(s);

    std::uint8_t block[64] = {};
    std::copy(tail.begin(), tail.end(), block);
    block[56] = 0x80;
    Compress(s, block);
    std::uint8_t last[64] = {};
    for (int i = 0; i < 8; ++i) last[56 + i] = std::uint8_t(bitsAfterPadding >> (8 * i));
    Compress(s, last);
    return {first, StateHex(s)};
}

// One context as a byte stream: Update appends and compresses every block the stream completes;
// Finalise appends the padding, then compresses one more block, outside the stream, made of the
// stream's last 56 bytes and the bit count from before the padding. Updates may follow.
class ContextModel {
public:
    explicit ContextModel(const State& iv) : m_state(iv) {}

    void Update(std::string_view text) {
        m_stream.insert(m_stream.end(), text.begin(), text.end());
        for (; m_compressed + 64 <= m_stream.size(); m_compressed += 64) Compress(m_state, m_stream.data() + m_compressed);
    }

    std::string Finalise() {
        const std::uint64_t bits = std::uint64_t(m_stream.size()) * 8;
        std::string padding(1, '\x80');
        while ((m_stream.size() + padding.size()) % 64 != 56) padding += '\0';
        Update(padding);
        std::uint8_t block[64];
        std::copy(m_stream.end() - 56, m_stream.end(), block);
        for (int i = 0; i < 8; ++i) block[56 + i] = std::uint8_t(bits >> (8 * i));
        Compress(m_state, block);
        return StateHex(m_state);
    }

private:
    State m_state;
    std::vector<std::uint8_t> m_stream;
    std::size_t m_compressed = 0;  // bytes of m_stream already compressed
};

}  // namespace kor::psp::testref

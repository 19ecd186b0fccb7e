// MD5 (RFC 1321) with a choice of initial chaining value and a non-resetting finalisation.
#include "psp/crypto/md5digest.h"

#include <bit>
#include <cstring>

#include "psp/crypto/codec.h"

namespace kor::psp {
namespace {

// Block words are little-endian whatever the host's byte order; memcpy keeps the load free of
// alignment and aliasing assumptions and compiles to a plain load on little-endian hosts.
std::uint32_t Word(const std::uint8_t* block, int index) {
    const std::uint8_t* p = block + 4 * index;
    if constexpr (std::endian::native == std::endian::little) {
        std::uint32_t word;
        std::memcpy(&word, p, 4);
        return word;
    } else {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
    }
}

void StoreLittleEndian(std::uint8_t* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = std::uint8_t(value >> (8 * i));
}

// One step of each round: a = b + ((a + f(b, c, d) + word + sine) <<< shift). The round functions
// are written in forms with one operation fewer than the textbook ones: F selects c or d by b,
// G selects b or c by d, so both become a xor-and-xor.
template <int Shift>
void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t word, std::uint32_t sine) {
    a = b + std::rotl(a + (d ^ (b & (c ^ d))) + word + sine, Shift);
}

template <int Shift>
void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t word, std::uint32_t sine) {
    a = b + std::rotl(a + (c ^ (d & (b ^ c))) + word + sine, Shift);
}

template <int Shift>
void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t word, std::uint32_t sine) {
    a = b + std::rotl(a + (b ^ c ^ d) + word + sine, Shift);
}

template <int Shift>
void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t word, std::uint32_t sine) {
    a = b + std::rotl(a + (c ^ (b | ~d)) + word + sine, Shift);
}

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

// The 64 steps written out: shifts, message word indices and sine constants are all constants,
// and the chaining words stay in registers from one block to the next.
void CMD5Digest::Transform(const std::uint8_t* blocks, std::size_t count) {
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (const std::uint8_t* p = blocks; count > 0; --count, p += 64) {
        const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;
        StepF<7>(a, b, c, d, Word(p, 0), 0xd76aa478);
        StepF<12>(d, a, b, c, Word(p, 1), 0xe8c7b756);
        StepF<17>(c, d, a, b, Word(p, 2), 0x242070db);
        StepF<22>(b, c, d, a, Word(p, 3), 0xc1bdceee);
        StepF<7>(a, b, c, d, Word(p, 4), 0xf57c0faf);
        StepF<12>(d, a, b, c, Word(p, 5), 0x4787c62a);
        StepF<17>(c, d, a, b, Word(p, 6), 0xa8304613);
        StepF<22>(b, c, d, a, Word(p, 7), 0xfd469501);
        StepF<7>(a, b, c, d, Word(p, 8), 0x698098d8);
        StepF<12>(d, a, b, c, Word(p, 9), 0x8b44f7af);
        StepF<17>(c, d, a, b, Word(p, 10), 0xffff5bb1);
        StepF<22>(b, c, d, a, Word(p, 11), 0x895cd7be);
        StepF<7>(a, b, c, d, Word(p, 12), 0x6b901122);
        StepF<12>(d, a, b, c, Word(p, 13), 0xfd987193);
        StepF<17>(c, d, a, b, Word(p, 14), 0xa679438e);
        StepF<22>(b, c, d, a, Word(p, 15), 0x49b40821);

        StepG<5>(a, b, c, d, Word(p, 1), 0xf61e2562);
        StepG<9>(d, a, b, c, Word(p, 6), 0xc040b340);
        StepG<14>(c, d, a, b, Word(p, 11), 0x265e5a51);
        StepG<20>(b, c, d, a, Word(p, 0), 0xe9b6c7aa);
        StepG<5>(a, b, c, d, Word(p, 5), 0xd62f105d);
        StepG<9>(d, a, b, c, Word(p, 10), 0x02441453);
        StepG<14>(c, d, a, b, Word(p, 15), 0xd8a1e681);
        StepG<20>(b, c, d, a, Word(p, 4), 0xe7d3fbc8);
        StepG<5>(a, b, c, d, Word(p, 9), 0x21e1cde6);
        StepG<9>(d, a, b, c, Word(p, 14), 0xc33707d6);
        StepG<14>(c, d, a, b, Word(p, 3), 0xf4d50d87);
        StepG<20>(b, c, d, a, Word(p, 8), 0x455a14ed);
        StepG<5>(a, b, c, d, Word(p, 13), 0xa9e3e905);
        StepG<9>(d, a, b, c, Word(p, 2), 0xfcefa3f8);
        StepG<14>(c, d, a, b, Word(p, 7), 0x676f02d9);
        StepG<20>(b, c, d, a, Word(p, 12), 0x8d2a4c8a);

        StepH<4>(a, b, c, d, Word(p, 5), 0xfffa3942);
        StepH<11>(d, a, b, c, Word(p, 8), 0x8771f681);
        StepH<16>(c, d, a, b, Word(p, 11), 0x6d9d6122);
        StepH<23>(b, c, d, a, Word(p, 14), 0xfde5380c);
        StepH<4>(a, b, c, d, Word(p, 1), 0xa4beea44);
        StepH<11>(d, a, b, c, Word(p, 4), 0x4bdecfa9);
        StepH<16>(c, d, a, b, Word(p, 7), 0xf6bb4b60);
        StepH<23>(b, c, d, a, Word(p, 10), 0xbebfbc70);
        StepH<4>(a, b, c, d, Word(p, 13), 0x289b7ec6);
        StepH<11>(d, a, b, c, Word(p, 0), 0xeaa127fa);
        StepH<16>(c, d, a, b, Word(p, 3), 0xd4ef3085);
        StepH<23>(b, c, d, a, Word(p, 6), 0x04881d05);
        StepH<4>(a, b, c, d, Word(p, 9), 0xd9d4d039);
        StepH<11>(d, a, b, c, Word(p, 12), 0xe6db99e5);
        StepH<16>(c, d, a, b, Word(p, 15), 0x1fa27cf8);
        StepH<23>(b, c, d, a, Word(p, 2), 0xc4ac5665);

        StepI<6>(a, b, c, d, Word(p, 0), 0xf4292244);
        StepI<10>(d, a, b, c, Word(p, 7), 0x432aff97);
        StepI<15>(c, d, a, b, Word(p, 14), 0xab9423a7);
        StepI<21>(b, c, d, a, Word(p, 5), 0xfc93a039);
        StepI<6>(a, b, c, d, Word(p, 12), 0x655b59c3);
        StepI<10>(d, a, b, c, Word(p, 3), 0x8f0ccc92);
        StepI<15>(c, d, a, b, Word(p, 10), 0xffeff47d);
        StepI<21>(b, c, d, a, Word(p, 1), 0x85845dd1);
        StepI<6>(a, b, c, d, Word(p, 8), 0x6fa87e4f);
        StepI<10>(d, a, b, c, Word(p, 15), 0xfe2ce6e0);
        StepI<15>(c, d, a, b, Word(p, 6), 0xa3014314);
        StepI<21>(b, c, d, a, Word(p, 13), 0x4e0811a1);
        StepI<6>(a, b, c, d, Word(p, 4), 0xf7537e82);
        StepI<10>(d, a, b, c, Word(p, 11), 0xbd3af235);
        StepI<15>(c, d, a, b, Word(p, 2), 0x2ad7d2bb);
        StepI<21>(b, c, d, a, Word(p, 9), 0xeb86d391);

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    m_state = {a, b, c, d};
}

void CMD5Digest::Update(const void* data, std::size_t length) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    const std::size_t index = (m_nBitCount / 8) % 64;
    m_nBitCount += std::uint64_t(length) * 8;
    if (index != 0) {
        const std::size_t room = 64 - index;
        if (length < room) {
            if (length > 0) std::memcpy(m_buffer.data() + index, in, length);
            return;
        }
        std::memcpy(m_buffer.data() + index, in, room);
        Transform(m_buffer.data(), 1);
        in += room;
        length -= room;
    }
    // Whole blocks are read where the caller holds them; only a trailing part block is buffered.
    Transform(in, length / 64);
    if (length % 64 > 0) std::memcpy(m_buffer.data(), in + length / 64 * 64, length % 64);
}

Md5Digest CMD5Digest::Finalise() {
    static constexpr std::uint8_t kPadding[64] = {0x80};
    // The bit count that goes into the length block is the one before padding; the padding itself
    // is counted, which is what makes a second finalisation differ from the first.
    const std::uint64_t bits = m_nBitCount;
    const std::size_t index = (bits / 8) % 64;
    Update(kPadding, index < 56 ? 56 - index : 120 - index);

    // The padding leaves exactly 56 bytes buffered. The length goes into the 8 bytes after them,
    // which hold no input: an Update that follows overwrites them before they are hashed again.
    StoreLittleEndian(m_buffer.data() + 56, bits, 8);
    Transform(m_buffer.data(), 1);

    Md5Digest digest{};
    for (int i = 0; i < 4; ++i) StoreLittleEndian(digest.data() + 4 * i, m_state[i], 4);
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

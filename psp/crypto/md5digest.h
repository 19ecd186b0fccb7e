// CMD5Digest: MD5 with either the standard or the modules' own initial chaining value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kor::psp {

using Md5Digest = std::array<std::uint8_t, 16>;

// Four 32-bit chaining words A, B, C, D.
using Md5InitialValue = std::array<std::uint32_t, 4>;

// The initial value of RFC 1321.
inline constexpr Md5InitialValue kStandardMd5InitialValue = {0x67452301u, 0xefcdab89u, 0x98badcfeu,
                                                             0x10325476u};

// Reads an initial value written as 32 hexadecimal digits (either case): the words A, B, C, D in
// order, each as 8 digits most significant first. Returns nullopt when the text is empty, not
// exactly 32 digits long or holds a character that is not a hexadecimal digit.
std::optional<Md5InitialValue> ParseMd5InitialValue(std::string_view text);

class CMD5Digest {
public:
    // Standard mode: RFC 1321 initial value.
    CMD5Digest();
    // Own mode: starts from the given chaining words.
    explicit CMD5Digest(const Md5InitialValue& initial);

    void Update(const void* data, std::size_t length);
    void Update(std::string_view text) { Update(text.data(), text.size()); }

    // Pads (the padding goes through Update and is counted), processes the final block with the
    // bit count as it was before the padding, and returns the chaining words least significant
    // byte first. The context is NOT reset: finalising again continues from this state, the
    // first padding counted and its length block not. Never fails.
    Md5Digest Finalise();

    // Finalise() as 32 hexadecimal digits, lower case unless upper is set. Never fails.
    std::string FinaliseHex(bool upper = false);

private:
    // Hashes count consecutive 64-byte blocks into m_state.
    void Transform(const std::uint8_t* blocks, std::size_t count);

    std::uint64_t m_nBitCount = 0;
    std::array<std::uint32_t, 4> m_state{};
    // Bytes of the current part block; only the first (bit count / 8) mod 64 of them hold input.
    std::array<std::uint8_t, 64> m_buffer{};
};

// One-shot helpers. initial == nullptr means standard mode. Never fail.
std::string Md5Hex(std::string_view data, const Md5InitialValue* initial = nullptr, bool upper = false);

// The digest as hexadecimal text, two digits per byte. Never fails.
std::string DigestToHex(const Md5Digest& digest, bool upper = false);

}  // namespace kor::psp

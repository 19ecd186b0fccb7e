// Hexadecimal and Base64 encodings, and the constant-time comparisons used for signatures.
#include "psp/crypto/codec.h"

namespace kor::psp {
namespace {

// The index of each character is its 6-bit value, and Base64Value is the inverse mapping.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "=" and any character outside the alphabet give -1. Base64Decode relies on this to reject
// padding that is not at the end.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// ASCII lower-casing without a branch on the character.
unsigned FoldCase(unsigned char c) {
    // The unsigned subtraction wraps for characters below 'A', so only 'A' to 'Z' come out under
    // 26. The 0 or 1 result, shifted to 0x20, sets the lower-case bit: 'G' (71) becomes 71|32 =
    // 103, 'g'. Every other byte passes through unchanged.
    const unsigned isUpper = (unsigned(c) - 'A') < 26u;
    return unsigned(c) | (isUpper << 5);
}

}  // namespace

std::string HexEncode(const std::uint8_t* data, std::size_t length, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        // The high half comes first, so 0x3c gives "3c".
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0x0f];
    }
    return out;
}

std::optional<Bytes> HexDecode(std::string_view text) {
    // Rejecting an odd length up front keeps text[i + 1] inside the text on every step.
    if (text.size() % 2 != 0) return std::nullopt;
    Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

std::string Base64Encode(const std::uint8_t* data, std::size_t length) {
    std::string out;
    // Four characters are written for every started group of three bytes.
    out.reserve((length + 2) / 3 * 4);
    for (std::size_t i = 0; i < length; i += 3) {
        // A short last group has its missing bytes as zero bits. One byte gives two characters and
        // "==", two bytes give three characters and "=".
        const std::size_t n = length - i < 3 ? length - i : 3;
        std::uint32_t group = std::uint32_t(data[i]) << 16;
        if (n > 1) group |= std::uint32_t(data[i + 1]) << 8;
        if (n > 2) group |= data[i + 2];
        out += kBase64Alphabet[group >> 18 & 63];
        out += kBase64Alphabet[group >> 12 & 63];
        out += n > 1 ? kBase64Alphabet[group >> 6 & 63] : '=';
        out += n > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    const std::size_t dataChars = text.size() - padding;
    std::uint32_t bits = 0;
    int bitCount = 0;
    // Each character adds 6 bits, and a byte is emitted once 8 are held; the emitted bits are then
    // masked away. For "TQ==", 19 and 16 give 12 bits, of which 0x4d is emitted and 4 zero bits
    // are left over.
    for (std::size_t i = 0; i < dataChars; ++i) {
        const int v = Base64Value(text[i]);
        if (v < 0) return std::nullopt;  // also a "=" before the end, or a third "="
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            out.push_back(static_cast<std::uint8_t>(bits >> bitCount));
            bits &= (1u << bitCount) - 1;
        }
    }
    // Left-over bits of a padded group must be zero, so each byte string has one spelling.
    if (bits != 0) return std::nullopt;
    return out;
}

bool EqualsNoCaseConstantTime(std::string_view a, std::string_view b) {
    // Only the lengths decide this early return, and they are not treated as secret.
    if (a.size() != b.size()) return false;
    unsigned difference = 0;
    // Differences are OR-ed over every position with no early exit, so a mismatch anywhere costs
    // the same time.
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= FoldCase(static_cast<unsigned char>(a[i])) ^ FoldCase(static_cast<unsigned char>(b[i]));
    return difference == 0;
}

bool EqualBytesConstantTime(const std::uint8_t* a, std::size_t aLength, const std::uint8_t* b, std::size_t bLength) {
    if (aLength != bLength) return false;
    unsigned difference = 0;
    // The same pattern with no case folding: every byte is visited before the result is known.
    for (std::size_t i = 0; i < aLength; ++i) difference |= unsigned(a[i] ^ b[i]);
    return difference == 0;
}

}  // namespace kor::psp

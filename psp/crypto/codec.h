// Hexadecimal and Base64 (RFC 4648, "=" padding) text encodings of byte strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kor::psp {

using Bytes = std::vector<std::uint8_t>;

// Two digits per byte, high half first; lower case unless upper is set. Never fails.
std::string HexEncode(const std::uint8_t* data, std::size_t length, bool upper = false);
inline std::string HexEncode(const Bytes& data, bool upper = false) { return HexEncode(data.data(), data.size(), upper); }

// Decodes two digits (either case) per byte, the first digit the high half. Returns nullopt when
// the length is odd or a character is not a hexadecimal digit. The empty text gives no bytes.
std::optional<Bytes> HexDecode(std::string_view text);

// RFC 4648 standard alphabet with "=" padding. Never fails.
std::string Base64Encode(const std::uint8_t* data, std::size_t length);
inline std::string Base64Encode(const Bytes& data) { return Base64Encode(data.data(), data.size()); }

// Strict decoding: the length must be a multiple of 4, characters must be of the standard
// alphabet, "=" may only end the text (at most two of them), and the bits a padded group leaves
// over must be zero. Returns nullopt for anything else. The empty text gives no bytes.
std::optional<Bytes> Base64Decode(std::string_view text);

// True when a and b are equal ignoring ASCII case. The time taken depends only on the lengths,
// not on where the texts differ (signatures are compared with this).
bool EqualsNoCaseConstantTime(std::string_view a, std::string_view b);

// True when a and b hold the same bytes; time depends only on the lengths.
bool EqualBytesConstantTime(const std::uint8_t* a, std::size_t aLength, const std::uint8_t* b, std::size_t bLength);

}  // namespace kor::psp

// Diffie-Hellman over GMP: the computations of the signed-provider check and the relay envelope.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "psp/crypto/codec.h"
#include "psp/crypto/safer.h"

namespace kor::psp {

// The 1024-bit MODP prime of the Second Oakley Group (RFC 2409, 6.2), upper-case hex, and the
// generator the relay envelope uses with it.
extern const std::string_view kOakleyGroup2PrimeHex;
inline constexpr unsigned kRelayGenerator = 5;

// True when text is non-empty, at most maxDigits long and holds only 0-9, a-f, A-F.
bool IsHexNumberText(std::string_view text, std::size_t maxDigits);

// A DH group given as big-endian hexadecimal texts (the module settings).
struct DhGroupText {
    std::string_view generatorHex;
    std::string_view primeHex;
};

// Shared secret of a key agreement reduced to a SAFER SK-128 key: S = peerPublic ^ privateExp
// mod prime (constant-time exponentiation), key = the 16 least significant bytes of S, least
// significant byte first (zero bytes above the top of a short S).
// Returns nullopt when a text is empty or not hexadecimal, the prime is even or below 5, the
// private exponent is 0, or the peer's value is outside 2 .. prime-2 (a value of 0, 1 or
// prime-1 would make the key predictable).
std::optional<SaferKey> DhCipherKey(std::string_view peerPublicHex, std::string_view privateExponentHex,
                                    std::string_view primeHex);

// Our public value generator ^ privateExp mod prime as lower-case big-endian hex without
// leading zeros (what a peer needs to agree a key with us). nullopt on the same input faults
// as DhCipherKey, or a generator outside 2 .. prime-2.
std::optional<std::string> DhPublicValueHex(const DhGroupText& group, std::string_view privateExponentHex);

}  // namespace kor::psp

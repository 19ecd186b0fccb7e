// RelayControl's attribute envelope: a settings value encrypted so that only the relay server
// can read it (Diffie-Hellman in Oakley group 2, generator 5, then SAFER SK-128/10 in ECB).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "psp/crypto/codec.h"
#include "psp/crypto/md5digest.h"

namespace kor::psp {

// Layout: 2, 1, 2 (0 for an empty value), 128 (16 for an empty value), padded length (4 bytes
// big-endian), 0 (4 bytes), our public value A (128 bytes least significant first; 16 zero bytes
// for an empty value), then the value zero-padded to whole 8-byte blocks and encrypted.
inline constexpr std::size_t kRelayEnvelopeHeaderSize = 12;
std::size_t RelayEnvelopeSize(std::size_t valueLength);  // 28 for 0, 148 for 1..8, 156 for 9..16

// Builds the envelope of value for the server whose public value is serverPublicHex (at most 256
// hex digits, big-endian), with a fresh random private exponent x for every envelope: the
// envelope then says nothing that lets someone test a guessed value. Fails, with a reason, when
// that text is empty, too long, not hexadecimal or outside 2 .. p-2, or when the system gives no
// random bytes; then no envelope must be written.
Result<Bytes> MakeRelayEnvelope(std::string_view value, std::string_view serverPublicHex);

// The envelope as upper-case hex, two digits per byte (the settings file form). Same failures.
Result<std::string> MakeRelayEnvelopeHex(std::string_view value, std::string_view serverPublicHex);

// The historical exponent: the value fed eight times into one own-mode MD5 context, finalised
// after each, the 128 digest bytes read least significant first (reduced mod p by the caller).
// Anyone who knows the own initial value can test guesses of the value against A, which is why
// MakeRelayEnvelope does not use it; kept to reproduce envelopes made that way. Never fails.
Bytes DeriveRelayExponent(std::string_view value, const Md5InitialValue& ownInitial);

// The envelope with a given private exponent (bytes least significant first, reduced mod p).
// Same failures as MakeRelayEnvelope, and fails when the exponent is 0 mod p.
Result<Bytes> MakeRelayEnvelopeWithExponent(std::string_view value, std::string_view serverPublicHex,
                                            const Bytes& exponentLeastFirst);

// The server's side: recovers the zero-padded value from an envelope with the server's private
// exponent. Fails when the envelope is short, its header or lengths do not match the layout, or
// the key cannot be agreed. Used by tests and support tools.
Result<Bytes> OpenRelayEnvelope(const Bytes& envelope, std::string_view serverPrivateHex);

// $sSanity of the settings file: standard MD5 of the sanity constant followed by time in decimal,
// 32 lower-case hex digits. Returns nullopt when the constant is empty.
std::optional<std::string> RelaySanityDigest(std::string_view sanityConstant, long long time);

}  // namespace kor::psp

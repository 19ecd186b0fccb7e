// The payment modules' built-in keys and constants: the defaults of the module settings that hold them.
//
// Each value is paired with the servers or server-side scripts of one provider family and must
// equal theirs. The modules read the setting and fall back to these texts only as the setting's
// default; no other code uses them, so every crypto function takes its key or constant as a
// parameter. An empty setting never falls back to a built-in: the check that needs it fails.
#pragma once

#include <string_view>

namespace kor::psp::builtin {

// Initial chaining value of the modules' own MD5 mode (RelayControl, SignedPspControl,
// PspControl): 32 hexadecimal digits, the four chaining words A, B, C, D in that order, each as
// 8 digits most significant first (the standard value would read
// "67452301efcdab8998badcfe10325476"). Parse with ParseMd5InitialValue (md5digest.h).
inline constexpr std::string_view kOwnMd5InitialValue = "f698b1f696219a31f92039c38119eb2f";

// Shared secret used by SignedPspControl and PspControl when [MerchantID] is empty:
// 13 ASCII letters.
inline constexpr std::string_view kDefaultSharedKey = "KorvaneSecret";

// Authorize.Net secret used by AuthGatewayOcx when [MerchantPassword] is empty:
// 7 lower-case letters.
inline constexpr std::string_view kAuthNetFallbackWord = "korvane";

// RelayControl: the intermediate server's 1024-bit Diffie-Hellman public value in the
// Oakley group 2 with generator 5, as 256 lower-case hexadecimal digits (big-endian).
inline constexpr std::string_view kRelayServerPublicValue =
    "98ba17c559548c474eb2658241f6be05d7ccfd37dfb0cd3c435c33417f33785f"
    "15dbf922cd11a4bf1f6f69b61d3256e6a0b7330ade44092970d30cf02a180827"
    "c2e43069dc937524c9ecc4c2d6a19b180dfd86da1fadc1c5e1a531d985781efc"
    "ef88fe46bda1f5d75b76572bbfb66f75428a9f1577c4625d3206d72e3bc74e5b";

// RelayControl: the 12-character text that, followed by the generation time in decimal, is
// hashed into $sSanity of the settings file.
inline constexpr std::string_view kRelaySanityConstant = "StorlaneOCC7";

// SignedPspControl's Diffie-Hellman group and private exponent, hexadecimal, big-endian:
// generator (one digit), 128-bit safe prime modulus and 128-bit private exponent (32 digits each).
inline constexpr std::string_view kSignedGroupGenerator = "2";
inline constexpr std::string_view kSignedGroupPrime = "e15b9f33682295c879029611249e4f7f";
inline constexpr std::string_view kSignedPrivateExponent = "99bf4a32942a9cf61f63965a9a05ff4f";

}  // namespace kor::psp::builtin

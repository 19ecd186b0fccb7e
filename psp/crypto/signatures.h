// The modules' payment authorisation checks: one function per provider scheme.
//
// Every check takes the authorisation text, the effective key and the module settings it needs
// (texts, as the settings hold them), never throws, and returns false for any malformed input.
// Signatures are compared in constant time. A check whose key, secret or built-in constant
// setting is empty returns false: a digest keyed with nothing proves nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kor::psp {

// In a parameter text, ON is the first "&ON=" and SN the first "&SN=". The signed text runs from
// the "O" of ON up to (not including) SN; the signature from after "&SN=" to the next "&" or the
// end. nullopt when either marker is missing, or SN lies before ON (nothing can be signed then).
struct SignedParameters {
    std::string signedText;
    std::string signature;
};
std::optional<SignedParameters> SplitSignedParameters(std::string_view parameters);

// Shared secret of SignedPspControl and PspControl: the password when the merchant id is not
// empty, else the default key setting. May be empty (the checks then fail).
std::string PspSharedSecret(std::string_view merchantId, std::string_view merchantPassword,
                            std::string_view defaultKey);

// Authorize.Net secret of AuthGatewayOcx: password followed by merchant id; when the password is
// empty, the fallback word setting alone. May be empty (the check then fails).
std::string AuthNetSecret(std::string_view merchantId, std::string_view merchantPassword,
                          std::string_view fallbackWord);

// RelayControl: the signature equals, ignoring case, the hex MD5 of the signed text alone in own
// mode (ownInitialHex, see ParseMd5InitialValue). The standard MD5 of the signed text needs no
// secret at all, so anybody can make one: it is accepted only when acceptStandardMd5 says the
// provider signs that way. False when the text does not split or the initial value setting is
// empty or malformed.
bool CheckRelaySignature(std::string_view parameters, std::string_view ownInitialHex, bool acceptStandardMd5);

// PspControl: as RelayControl over signed text + "&" + sharedSecret. False also when the secret
// is empty.
bool CheckPspSignature(std::string_view parameters, std::string_view sharedSecret,
                       std::string_view ownInitialHex);

// AuthGatewayOcx: parameters split into name=value pairs (a name twice: false); the standard MD5
// of secret + x_trans_id + x_amount must equal SN ignoring case. False when a pair is missing or
// the secret is empty.
bool CheckAuthNetSignature(std::string_view parameters, std::string_view secret);

// --- SignedPspControl ---------------------------------------------------------------------

// What the module must show besides returning the verdict.
enum class SignedPspMessage {
    None,
    UnknownSignatureType,  // string 214 with SignedPspVerdict::messageValue as %d
    NoDhPublicKey,         // string 215, warning icon
};

struct SignedPspVerdict {
    bool valid = false;
    SignedPspMessage message = SignedPspMessage::None;
    int messageValue = 0;
};

struct SignedPspSettings {
    std::string_view sharedSecret;        // PspSharedSecret(); types 0, 1 and 3
    std::string_view ownInitialHex;       // types 0 and 2
    std::string_view primeHex;            // type 2
    std::string_view privateExponentHex;  // type 2
};

// The whole SignedPspControl check: no "&ON=" -> false; type from "&ST=" (value up to the next
// "&", none following -> false; not 0..3 -> 214), overridden by the attribute "SignatureType"
// when loaded and above 0 (not 0..3 -> 214); then the scheme of the type. attrSignatureType and
// attrDhPublicKey are nullopt when the provider has no such attribute; type 2 without
// "DHPublicKey" gives 215. A type text is read as a leading decimal number (optional blanks and
// sign, digits up to the first other character; none at all reads as 0).
SignedPspVerdict CheckSignedPspSignature(std::string_view parameters,
                                         std::optional<std::string_view> attrSignatureType,
                                         std::optional<std::string_view> attrDhPublicKey,
                                         const SignedPspSettings& settings);

// The schemes on their own, over an already split text.
// Type 0: own MD5 of signedText + "&" + secret. Type 1: the same in standard MD5. Type 3: the
// signature is Base64 of the standard MD5 of secret + signedText + secret (malformed Base64:
// false). Any other type, an empty secret or a malformed initial value: false.
bool CheckSignedPspDigest(int type, const SignedParameters& split, std::string_view sharedSecret,
                          std::string_view ownInitialHex);

// Type 2: key = DhCipherKey(dhPublicKeyHex, privateExponentHex, primeHex); the signature must be
// 64 hex digits, decrypted as four SAFER SK-128/10 blocks (ECB) into the 32 hex digits, either
// case, of the own MD5 of the signed text finalised twice. False on any malformed input.
bool CheckSignedPspDh(const SignedParameters& split, std::string_view dhPublicKeyHex,
                      std::string_view primeHex, std::string_view privateExponentHex,
                      std::string_view ownInitialHex);

}  // namespace kor::psp

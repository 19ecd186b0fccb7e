// Payment authorisation checks of the provider schemes.
#include "psp/crypto/signatures.h"

#include <climits>
#include <cstdlib>
#include <map>

#include "psp/crypto/codec.h"
#include "psp/crypto/dh.h"
#include "psp/crypto/md5digest.h"
#include "psp/crypto/safer.h"

namespace kor::psp {
namespace {

// The leading '&' keeps names that merely end in ON, SN or ST from matching: "&XON=" does not
// contain "&ON=".
constexpr std::string_view kOnMarker = "&ON=";
constexpr std::string_view kSnMarker = "&SN=";
constexpr std::string_view kStMarker = "&ST=";

// Hex digest of text in own mode or, if that does not match, in standard mode. Both digests are
// always compared so the time does not tell which one matched.
bool MatchesEitherDigest(std::string_view text, std::string_view signature, const Md5InitialValue& own) {
    const bool ownMatch = EqualsNoCaseConstantTime(signature, Md5Hex(text, &own));
    const bool standardMatch = EqualsNoCaseConstantTime(signature, Md5Hex(text));
    return ownMatch | standardMatch;
}

// The leading decimal number of text, as the C library's atoi reads it, clamped to int.
int LeadingNumber(std::string_view text) {
    // strtoll needs a NUL-terminated string, which a string_view does not promise, hence the copy.
    // It skips leading whitespace, accepts a sign and stops at the first non-digit. So "12x" reads
    // 12, "x" reads 0, and "99999999999" is clamped to INT_MAX.
    const std::string copy(text);
    const long long v = std::strtoll(copy.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

bool IsKnownSignatureType(int type) { return type >= 0 && type <= 3; }

// name=value pairs joined by "&"; nullopt when a name occurs twice.
std::optional<std::map<std::string, std::string, std::less<>>> SplitPairs(std::string_view parameters) {
    // Each name runs from pos to the next '=', so a segment without '=' joins the one after it:
    // "a&b=1" yields the single name "a&b". A repeated name fails the whole string rather than
    // picking one copy. An empty string gives an empty map.
    std::map<std::string, std::string, std::less<>> pairs;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t equals = parameters.find('=', pos);
        if (equals == std::string_view::npos) break;
        const std::size_t amp = parameters.find('&', equals + 1);
        const std::string_view name = parameters.substr(pos, equals - pos);
        const std::string_view value =
            parameters.substr(equals + 1, amp == std::string_view::npos ? std::string_view::npos : amp - equals - 1);
        if (!pairs.emplace(std::string(name), std::string(value)).second) return std::nullopt;
        if (amp == std::string_view::npos) break;
        pos = amp + 1;
    }
    return pairs;
}

SignedPspVerdict Unrecognised(int value) { return {false, SignedPspMessage::UnknownSignatureType, value}; }

}  // namespace

std::optional<SignedParameters> SplitSignedParameters(std::string_view parameters) {
    // Only the first occurrence of each marker counts. For "a=1&ON=42&X=y&SN=ab&Z=1", signedText
    // is "ON=42&X=y", running from after the '&' before ON to the '&' before SN, and signature is
    // "ab". With no '&' after SN, the signature runs to the end.
    const std::size_t on = parameters.find(kOnMarker);
    const std::size_t sn = parameters.find(kSnMarker);
    if (on == std::string_view::npos || sn == std::string_view::npos || sn < on) return std::nullopt;
    const std::size_t signatureStart = sn + kSnMarker.size();
    const std::size_t signatureEnd = parameters.find('&', signatureStart);
    SignedParameters split;
    split.signedText = std::string(parameters.substr(on + 1, sn - on - 1));
    split.signature = std::string(parameters.substr(
        signatureStart,
        signatureEnd == std::string_view::npos ? std::string_view::npos : signatureEnd - signatureStart));
    return split;
}

std::string PspSharedSecret(std::string_view merchantId, std::string_view merchantPassword,
                            std::string_view defaultKey) {
    // A non-empty merchant id selects the password even when that password is empty, and
    // CheckPspSignature then rejects the empty secret.
    return std::string(merchantId.empty() ? defaultKey : merchantPassword);
}

std::string AuthNetSecret(std::string_view merchantId, std::string_view merchantPassword,
                          std::string_view fallbackWord) {
    // Example: password "pw" and id "m1" give "pwm1".
    if (merchantPassword.empty()) return std::string(fallbackWord);
    return std::string(merchantPassword) + std::string(merchantId);
}

bool CheckRelaySignature(std::string_view parameters, std::string_view ownInitialHex, bool acceptStandardMd5) {
    const std::optional<Md5InitialValue> own = ParseMd5InitialValue(ownInitialHex);
    const std::optional<SignedParameters> split = SplitSignedParameters(parameters);
    if (!own || !split) return false;
    // The check is own-mode only unless standard MD5 is allowed. An unparsable own initial value
    // has already failed above, even where standard mode would match.
    if (acceptStandardMd5) return MatchesEitherDigest(split->signedText, split->signature, *own);
    return EqualsNoCaseConstantTime(split->signature, Md5Hex(split->signedText, &*own));
}

bool CheckPspSignature(std::string_view parameters, std::string_view sharedSecret,
                       std::string_view ownInitialHex) {
    const std::optional<Md5InitialValue> own = ParseMd5InitialValue(ownInitialHex);
    const std::optional<SignedParameters> split = SplitSignedParameters(parameters);
    if (!own || !split || sharedSecret.empty()) return false;
    // Example: signedText "ON=42&X=y" and secret "s" are hashed as "ON=42&X=y&s".
    const std::string text = split->signedText + "&" + std::string(sharedSecret);
    return MatchesEitherDigest(text, split->signature, *own);
}

bool CheckAuthNetSignature(std::string_view parameters, std::string_view secret) {
    if (secret.empty()) return false;
    // Example: secret "k", x_trans_id=7 and x_amount=1.00 hash "k71.00" in standard mode, as
    // upper-case hex. All three names must be present, in any order.
    const auto pairs = SplitPairs(parameters);
    if (!pairs) return false;
    const auto transId = pairs->find("x_trans_id");
    const auto amount = pairs->find("x_amount");
    const auto signature = pairs->find("SN");
    if (transId == pairs->end() || amount == pairs->end() || signature == pairs->end()) return false;
    const std::string input = std::string(secret) + transId->second + amount->second;
    return EqualsNoCaseConstantTime(signature->second, Md5Hex(input, nullptr, true));
}

bool CheckSignedPspDigest(int type, const SignedParameters& split, std::string_view sharedSecret,
                          std::string_view ownInitialHex) {
    if (sharedSecret.empty()) return false;
    const std::string secret(sharedSecret);
    // Type 0 hashes "text&secret" in own mode and type 1 the same text in standard mode. Type 3
    // compares the raw 16-byte standard digest of secret + text + secret with the Base64-decoded
    // signature. Type 2 and anything else fail here, because DH signatures go through
    // CheckSignedPspDh.
    switch (type) {
    case 0: {
        const std::optional<Md5InitialValue> own = ParseMd5InitialValue(ownInitialHex);
        if (!own) return false;
        return EqualsNoCaseConstantTime(split.signature, Md5Hex(split.signedText + "&" + secret, &*own));
    }
    case 1:
        return EqualsNoCaseConstantTime(split.signature, Md5Hex(split.signedText + "&" + secret));
    case 3: {
        const std::optional<Bytes> decoded = Base64Decode(split.signature);
        if (!decoded) return false;
        CMD5Digest md5;
        md5.Update(secret + split.signedText + secret);
        const Md5Digest digest = md5.Finalise();
        return EqualBytesConstantTime(decoded->data(), decoded->size(), digest.data(), digest.size());
    }
    default:
        return false;
    }
}

bool CheckSignedPspDh(const SignedParameters& split, std::string_view dhPublicKeyHex,
                      std::string_view primeHex, std::string_view privateExponentHex,
                      std::string_view ownInitialHex) {
    const std::optional<Md5InitialValue> own = ParseMd5InitialValue(ownInitialHex);
    // 64 hex digits are 32 bytes, four SAFER blocks, which must decrypt to the 32 lower-case hex
    // digits built below. Any other length is refused before key agreement.
    if (!own || split.signature.size() != 64) return false;
    const std::optional<Bytes> sealed = HexDecode(split.signature);
    if (!sealed) return false;
    const std::optional<SaferKey> key = DhCipherKey(dhPublicKeyHex, privateExponentHex, primeHex);
    if (!key) return false;
    const Bytes opened = CSaferSK128(*key).DecryptEcb(*sealed);

    // The provider signs the digest of a context finalised twice.
    CMD5Digest md5(*own);
    md5.Update(split.signedText);
    (void)md5.Finalise();
    const std::string expected = md5.FinaliseHex();
    const std::string_view openedText(reinterpret_cast<const char*>(opened.data()), opened.size());
    return EqualsNoCaseConstantTime(openedText, expected);
}

SignedPspVerdict CheckSignedPspSignature(std::string_view parameters,
                                         std::optional<std::string_view> attrSignatureType,
                                         std::optional<std::string_view> attrDhPublicKey,
                                         const SignedPspSettings& settings) {
    // Without "&ON=" nothing is signed, and the default verdict is returned.
    if (parameters.find(kOnMarker) == std::string_view::npos) return {};
    int type = 0;
    // The type is the text after "&ST=" up to the next '&'. An ST with no '&' after it gives the
    // default verdict. A value outside 0..3 is reported before the provider attribute is looked
    // at.
    if (const std::size_t st = parameters.find(kStMarker); st != std::string_view::npos) {
        const std::size_t start = st + kStMarker.size();
        const std::size_t amp = parameters.find('&', start);
        if (amp == std::string_view::npos) return {};
        type = LeadingNumber(parameters.substr(start, amp - start));
        if (!IsKnownSignatureType(type)) return Unrecognised(type);
    }
    // The provider attribute wins only when it is 1..3: ST=1 with attribute "0" keeps type 1,
    // while ST=0 with attribute "2" selects the DH check. An invalid attribute is reported as
    // unrecognised, just as an invalid ST is.
    if (attrSignatureType) {
        const int providerType = LeadingNumber(*attrSignatureType);
        if (!IsKnownSignatureType(providerType)) return Unrecognised(providerType);
        if (providerType > 0) type = providerType;
    }
    const std::optional<SignedParameters> split = SplitSignedParameters(parameters);
    if (!split) return {};
    // Type 2 needs the DH public key attribute; without it the verdict names the missing key.
    if (type == 2) {
        if (!attrDhPublicKey) return {false, SignedPspMessage::NoDhPublicKey, 0};
        return {CheckSignedPspDh(*split, *attrDhPublicKey, settings.primeHex, settings.privateExponentHex,
                                 settings.ownInitialHex),
                SignedPspMessage::None, 0};
    }
    return {CheckSignedPspDigest(type, *split, settings.sharedSecret, settings.ownInitialHex),
            SignedPspMessage::None, 0};
}

}  // namespace kor::psp

// The payment modules' signature checks on any authorisation text: splitting at
// "&ON=" and "&SN=", the name=value pairs, the signature type, the DH public value
// and the hex and Base64 signatures. Nothing crashes, and a text whose signature is
// made correctly for what the split says was signed is accepted.
//
// Input: the parameter text, then optionally NUL and the DHPublicKey attribute, then
// NUL and the SignatureType attribute.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/fuzzutil.h"
#include "psp/crypto/builtin_defaults.h"
#include "psp/crypto/md5digest.h"
#include "psp/crypto/signatures.h"

using namespace kor::psp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = kor::fuzz::Split(data, size, '\0', 3);
    const std::string_view params = parts[0];
    const size_t separators = std::count(data, data + size, '\0');
    const bool hasKey = separators >= 1, hasType = separators >= 2;
    const std::string_view own = builtin::kOwnMd5InitialValue;
    const std::string secret = "KorFuzzSecret";

    (void)CheckRelaySignature(params, own, false);
    (void)CheckRelaySignature(params, own, true);
    (void)CheckPspSignature(params, secret, own);
    (void)CheckAuthNetSignature(params, secret);
    const SignedPspSettings settings{secret, own, builtin::kSignedGroupPrime, builtin::kSignedPrivateExponent};
    (void)CheckSignedPspSignature(params, hasType ? std::optional<std::string_view>(parts[2]) : std::nullopt,
                                  hasKey ? std::optional<std::string_view>(parts[1]) : std::nullopt, settings);

    const std::optional<SignedParameters> split = SplitSignedParameters(params);
    if (!split) return 0;
    KOR_FUZZ_CHECK(split->signature.find('&') == std::string::npos, "the signature ends at the next &");
    KOR_FUZZ_CHECK(split->signedText.rfind("ON=", 0) == 0, "the signed text starts at ON=");
    KOR_FUZZ_CHECK(params.find(split->signedText) != std::string_view::npos, "the signed text is part of the input");

    // The same text signed correctly: the signature replaced by the digest of the signed text.
    const size_t sn = params.find("&SN=");
    const size_t end = params.find('&', sn + 4);
    const auto initial = ParseMd5InitialValue(own);
    KOR_FUZZ_CHECK(initial.has_value(), "the built-in initial value reads");
    const std::string signedParams = std::string(params.substr(0, sn + 4)) + Md5Hex(split->signedText, &*initial) +
                                     std::string(end == std::string_view::npos ? std::string_view() : params.substr(end));
    const std::optional<SignedParameters> again = SplitSignedParameters(signedParams);
    if (again && again->signedText == split->signedText)
        KOR_FUZZ_CHECK(CheckRelaySignature(signedParams, own, false), "a correctly signed text is accepted");
    return 0;
}

// The strict hexadecimal and Base64 decoders on any text: what decodes encodes back
// to the same text (hex ignoring case), and the constant-time comparisons agree with
// plain ones.
#include <string>
#include <string_view>

#include "fuzz/fuzzutil.h"
#include "platform/strings.h"
#include "psp/crypto/codec.h"

using namespace kor::psp;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto bytes = HexDecode(text)) {
        KOR_FUZZ_CHECK(bytes->size() * 2 == text.size(), "two digits per byte");
        KOR_FUZZ_CHECK(kor::str::EqualsNoCase(HexEncode(*bytes), text), "hex encodes back to the text");
    }
    if (const auto bytes = Base64Decode(text)) {
        KOR_FUZZ_CHECK(Base64Encode(*bytes) == text, "strict Base64 encodes back to the text");
    }
    const Bytes raw(data, data + size);
    KOR_FUZZ_CHECK(HexDecode(HexEncode(raw, size % 2 == 1)) == raw, "hex round trip");
    KOR_FUZZ_CHECK(Base64Decode(Base64Encode(raw)) == raw, "Base64 round trip");

    const std::string_view a = text.substr(0, size / 2), b = text.substr(size / 2);
    KOR_FUZZ_CHECK(EqualsNoCaseConstantTime(a, b) == kor::str::EqualsNoCase(a, b), "case-blind comparison");
    KOR_FUZZ_CHECK(EqualBytesConstantTime(data, size / 2, data + size / 2, size - size / 2) == (a == b),
                   "byte comparison");
    return 0;
}

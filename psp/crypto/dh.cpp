// Diffie-Hellman key agreement over GMP, with constant-time exponentiation for secret exponents.
#include "psp/crypto/dh.h"

#include <cassert>
#include <cstring>
#include <string>

#include "psp/crypto/bignum.h"

namespace kor::psp {

// The prime is 256 digits, exactly the digit bound envelope.cpp uses when it parses this text.
const std::string_view kOakleyGroup2PrimeHex =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74"
    "020BBEA63B139B22514A08798E3404DDEF9519B3CD3A431B302B0A6DF25F1437"
    "4FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

namespace {
// Generous bound for numbers read from settings; keeps a corrupt setting from costing much.
constexpr std::size_t kMaxNumberDigits = 1024;
}  // namespace

namespace detail {

// A zero value has no limbs, so nothing needs wiping. Otherwise the limbs are zeroed through
// mpz_limbs_modify, and mpz_limbs_finish(0) records the value as zero, so GMP's state matches the
// wiped memory before mpz_clear frees it.
Mpz::~Mpz() {
    const std::size_t n = mpz_size(m_z);
    if (n != 0) {
        mp_limb_t* limbs = mpz_limbs_modify(m_z, static_cast<mp_size_t>(n));
        std::memset(limbs, 0, n * sizeof(mp_limb_t));
        mpz_limbs_finish(m_z, 0);
    }
    mpz_clear(m_z);
}

// The text is checked first, so mpz_set_str only ever sees 1 to maxDigits hex digits with no sign,
// and z stays untouched on rejection.
bool SetFromHex(Mpz& z, std::string_view text, std::size_t maxDigits) {
    if (!IsHexNumberText(text, maxDigits)) return false;
    const std::string copy(text);  // mpz_set_str needs a terminated string
    return mpz_set_str(z.get(), copy.c_str(), 16) == 0;
}

Bytes ExportLeastFirst(const Mpz& z, std::size_t width) {
    // mpz_sizeinbase in base 256 gives the byte count, 1 for zero, with one spare byte on top.
    // mpz_export with order -1 writes the least significant byte first and writes nothing for
    // zero, which leaves the zero fill. The resize then pads with zeros or drops the high bytes:
    // 0x0102 at width 4 becomes 02 01 00 00.
    Bytes out(mpz_sizeinbase(z.get(), 256) + 1, 0);
    std::size_t count = 0;
    mpz_export(out.data(), &count, -1, 1, 0, 0, z.get());
    out.resize(width, 0);
    return out;
}

void ImportLeastFirst(Mpz& z, const std::uint8_t* data, std::size_t length) {
    // With order -1 and 1-byte words, data[0] is the least significant byte, the reverse of
    // ExportLeastFirst.
    mpz_import(z.get(), length, -1, 1, 0, 0, data);
}

// The bounds are inclusive and reject 0, 1, prime-1 and anything at or above the prime.
bool IsUsablePublicValue(const Mpz& value, const Mpz& prime) {
    Mpz upper;
    mpz_sub_ui(upper.get(), prime.get(), 2);
    return mpz_cmp_ui(value.get(), 2) >= 0 && mpz_cmp(value.get(), upper.get()) <= 0;
}

void PowmSecret(Mpz& rop, const Mpz& base, const Mpz& exponent, const Mpz& prime) {
    // mpz_powm_sec needs a positive exponent and an odd modulus. The assert checks this only in
    // debug builds, and ReadPrimeAndExponent establishes both for the DH calls.
    assert(mpz_sgn(exponent.get()) > 0 && mpz_odd_p(prime.get()) && "mpz_powm_sec preconditions");
    mpz_powm_sec(rop.get(), base.get(), exponent.get(), prime.get());
}

}  // namespace detail

using detail::Mpz;

// The empty text and over-long text are refused before any character is read. A sign, "0x" prefix
// or space fails the scan.
bool IsHexNumberText(std::string_view text, std::size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return false;
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

namespace {

// Reads prime and private exponent and checks what mpz_powm_sec and a sound group need.
bool ReadPrimeAndExponent(std::string_view primeHex, std::string_view privateExponentHex, Mpz& prime,
                          Mpz& exponent) {
    if (!detail::SetFromHex(prime, primeHex, kMaxNumberDigits)) return false;
    if (!detail::SetFromHex(exponent, privateExponentHex, kMaxNumberDigits)) return false;
    // A prime below 5 leaves the range 2 .. prime-2 empty (for 5 it is 2 to 3). An even modulus
    // breaks mpz_powm_sec.
    if (mpz_cmp_ui(prime.get(), 5) < 0 || mpz_even_p(prime.get())) return false;
    // Hex text carries no sign, so this only rejects an exponent of zero.
    return mpz_sgn(exponent.get()) > 0;
}

}  // namespace

std::optional<SaferKey> DhCipherKey(std::string_view peerPublicHex, std::string_view privateExponentHex,
                                    std::string_view primeHex) {
    Mpz prime, exponent, peer, shared;
    if (!ReadPrimeAndExponent(primeHex, privateExponentHex, prime, exponent)) return std::nullopt;
    if (!detail::SetFromHex(peer, peerPublicHex, kMaxNumberDigits)) return std::nullopt;
    // This rejects a peer value of 0, 1 or prime-1, or one at or above the prime, before any
    // secret exponentiation.
    if (!detail::IsUsablePublicValue(peer, prime)) return std::nullopt;
    detail::PowmSecret(shared, peer, exponent, prime);
    // The key is the 16 least significant bytes of S, least first, with zeros above a short S. The
    // temporary copy is wiped once the key holds them.
    Bytes low = detail::ExportLeastFirst(shared, 16);
    SaferKey key{};
    std::memcpy(key.data(), low.data(), key.size());
    std::memset(low.data(), 0, low.size());
    return key;
}

std::optional<std::string> DhPublicValueHex(const DhGroupText& group, std::string_view privateExponentHex) {
    Mpz prime, exponent, generator, value;
    if (!ReadPrimeAndExponent(group.primeHex, privateExponentHex, prime, exponent)) return std::nullopt;
    if (!detail::SetFromHex(generator, group.generatorHex, kMaxNumberDigits)) return std::nullopt;
    // The generator must meet the same 2 .. prime-2 range as a peer value, or the public value
    // would be trivial.
    if (!detail::IsUsablePublicValue(generator, prime)) return std::nullopt;
    detail::PowmSecret(value, generator, exponent, prime);
    // Given nullptr, mpz_get_str allocates with GMP's allocator and writes lower-case digits
    // without leading zeros. The text must go back through GMP's own free function, which takes
    // the size, strlen + 1.
    char* text = mpz_get_str(nullptr, 16, value.get());
    std::string out(text);
    void (*freeFunction)(void*, std::size_t) = nullptr;
    mp_get_memory_functions(nullptr, nullptr, &freeFunction);
    freeFunction(text, out.size() + 1);
    return out;
}

}  // namespace kor::psp

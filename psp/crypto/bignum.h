// Internal to the crypto library: a small owner of a GMP integer and the conversions we need.
#pragma once

#include <gmp.h>

#include <cstdint>
#include <string_view>

#include "psp/crypto/codec.h"

namespace kor::psp::detail {

// Owns one mpz_t; its limbs are overwritten before they are freed, as most values held here are
// private exponents or shared secrets.
class Mpz {
public:
    Mpz() { mpz_init(m_z); }
    ~Mpz();
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;

    mpz_ptr get() { return m_z; }
    mpz_srcptr get() const { return m_z; }

private:
    mpz_t m_z;
};

// Sets z from big-endian hex text. False (z unchanged) when the text is empty, longer than
// maxDigits or holds anything but hexadecimal digits.
bool SetFromHex(Mpz& z, std::string_view text, std::size_t maxDigits);

// Least significant byte first, zero-padded or cut to width bytes.
Bytes ExportLeastFirst(const Mpz& z, std::size_t width);
void ImportLeastFirst(Mpz& z, const std::uint8_t* data, std::size_t length);

// True when 2 <= value <= prime - 2.
bool IsUsablePublicValue(const Mpz& value, const Mpz& prime);

// rop = base ^ exponent mod prime in constant time; exponent must be positive and prime odd.
void PowmSecret(Mpz& rop, const Mpz& base, const Mpz& exponent, const Mpz& prime);

}  // namespace kor::psp::detail

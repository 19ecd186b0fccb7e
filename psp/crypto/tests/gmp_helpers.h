// Test-side big-number helpers written directly against GMP (plain mpz_powm), to compute the
// peer's half of a key agreement independently of the library.
#pragma once

#include <gmp.h>

#include <array>
#include <cstdint>
#include <string>

namespace kor::psp::testref {

class Z {
public:
    Z() { mpz_init(v); }
    explicit Z(const std::string& hex) { mpz_init_set_str(v, hex.c_str(), 16); }
    ~Z() { mpz_clear(v); }
    Z(const Z&) = delete;
    Z& operator=(const Z&) = delete;
    std::string Hex() const {
        char* s = mpz_get_str(nullptr, 16, v);
        std::string out(s);
        void (*freeFunction)(void*, std::size_t);
        mp_get_memory_functions(nullptr, nullptr, &freeFunction);
        freeFunction(s, out.size() + 1);
        return out;
    }
    mpz_t v;
};

// base ^ exponent mod modulus, all hex.
inline std::string PowHex(const std::string& base, const std::string& exponent, const std::string& modulus) {
    Z b(base), e(exponent), m(modulus), r;
    mpz_powm(r.v, b.v, e.v, m.v);
    return r.Hex();
}

// The 16 least significant bytes of a hex number, least significant first.
inline std::array<std::uint8_t, 16> Low16LeastFirst(const std::string& hex) {
    Z z(hex);
    std::array<std::uint8_t, 16> out{};
    for (int i = 0; i < 16; ++i) {
        out[i] = static_cast<std::uint8_t>(mpz_get_ui(z.v) & 0xff);
        mpz_fdiv_q_2exp(z.v, z.v, 8);
    }
    return out;
}

}  // namespace kor::psp::testref

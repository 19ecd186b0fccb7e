// RelayControl's attribute envelope and the sanity digest of its settings file.
#include "psp/crypto/envelope.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "psp/crypto/bignum.h"
#include "psp/crypto/dh.h"
#include "psp/crypto/safer.h"

namespace kor::psp {

using detail::Mpz;

namespace {

// 128 bytes is 1024 bits, the width of any value modulo the Oakley prime.
constexpr std::size_t kPublicValueSize = 128;   // bytes of A in an envelope with data
constexpr std::size_t kEmptyPublicSize = 16;    // zero bytes standing for A when the value is empty
// 256 hex digits is 128 bytes, the same width as a public value.
constexpr std::size_t kMaxServerPublicDigits = 256;

// Rounds up to a multiple of 8, SAFER's block size: 13 gives 16, 16 stays 16, 0 stays 0.
std::size_t PaddedLength(std::size_t n) { return (n + 7) / 8 * 8; }

// The most significant byte goes first. The offset must leave 4 bytes in out.
void PutBigEndian32(Bytes& out, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

std::uint32_t GetBigEndian32(const Bytes& in, std::size_t offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | in[offset + i];
    return v;
}

void ReadOakleyPrime(Mpz& prime) {
    const bool ok = detail::SetFromHex(prime, kOakleyGroup2PrimeHex, kMaxServerPublicDigits);
    (void)ok;
}

// The same reduction DhCipherKey applies: the 16 least significant bytes of the shared value,
// least first. The temporary copy is wiped afterwards.
SaferKey KeyFromShared(const Mpz& shared) {
    Bytes low = detail::ExportLeastFirst(shared, 16);
    SaferKey key{};
    std::memcpy(key.data(), low.data(), key.size());
    std::memset(low.data(), 0, low.size());
    return key;
}

Status ReadServerPublic(std::string_view serverPublicHex, const Mpz& prime, Mpz& server) {
    if (!detail::SetFromHex(server, serverPublicHex, kMaxServerPublicDigits))
        return Status::Fail("the relay server's public value is not a hexadecimal number of 1 to 256 digits");
    if (!detail::IsUsablePublicValue(server, prime))
        return Status::Fail("the relay server's public value is outside the group");
    return {};
}

// getrandom can return fewer bytes than asked or be interrupted by a signal. The loop resumes from
// where it stopped and retries on EINTR; any other error fails with errno.
Status FillRandom(std::uint8_t* data, std::size_t length) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = getrandom(data + done, length - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Status::Fail(std::string("no random bytes from the system: ") + std::strerror(errno), errno);
        }
        done += static_cast<std::size_t>(got);
    }
    return {};
}

// The header is 2, 1, 0, 16, and everything after it is zero, including the length words and the
// 16 bytes standing for A. No key agreement is carried.
Bytes EmptyValueEnvelope() {
    Bytes out(RelayEnvelopeSize(0), 0);
    out[0] = 2;
    out[1] = 1;
    out[2] = 0;
    out[3] = kEmptyPublicSize;
    return out;
}

}  // namespace

// A 13-byte value gives header + 128 + 16 bytes, and an empty one header + 16.
std::size_t RelayEnvelopeSize(std::size_t valueLength) {
    if (valueLength == 0) return kRelayEnvelopeHeaderSize + kEmptyPublicSize;
    return kRelayEnvelopeHeaderSize + kPublicValueSize + PaddedLength(valueLength);
}

Result<Bytes> MakeRelayEnvelopeWithExponent(std::string_view value, std::string_view serverPublicHex,
                                            const Bytes& exponentLeastFirst) {
    Mpz prime, server, exponent, ours, shared;
    ReadOakleyPrime(prime);
    // The server's value is checked even for an empty value, so a bad setting fails either way.
    if (Status s = ReadServerPublic(serverPublicHex, prime, server); !s) return s.error();
    if (value.empty()) return EmptyValueEnvelope();
    // The limit keeps the padded length within 32 bits for its header field, since 0xfffffff0 is
    // already a multiple of 8.
    if (value.size() > 0xfffffff0u) return Error{"the value is too long for an envelope"};

    detail::ImportLeastFirst(exponent, exponentLeastFirst.data(), exponentLeastFirst.size());
    // The random bytes can exceed the prime, so they are reduced first. A zero exponent would make
    // A and the shared value both 1, so it is refused.
    mpz_mod(exponent.get(), exponent.get(), prime.get());
    if (mpz_sgn(exponent.get()) == 0) return Error{"the private exponent is 0 modulo the prime"};
    Mpz generator;
    mpz_set_ui(generator.get(), kRelayGenerator);
    // A = 5^x mod p is what the server needs, and B^x mod p is the shared value it will also
    // reach.
    detail::PowmSecret(ours, generator, exponent, prime);
    detail::PowmSecret(shared, server, exponent, prime);

    const std::size_t padded = PaddedLength(value.size());
    Bytes out(RelayEnvelopeSize(value.size()), 0);
    // Bytes 0 and 1 are 2 and 1, byte 2 is 2 for an envelope with data, and byte 3 is A's size.
    // Then come the padded length big-endian and a zero word. OpenRelayEnvelope checks each of
    // these fields.
    out[0] = 2;
    out[1] = 1;
    out[2] = 2;
    out[3] = kPublicValueSize;
    PutBigEndian32(out, 4, static_cast<std::uint32_t>(padded));
    PutBigEndian32(out, 8, 0);
    // A is stored least significant byte first and zero-padded to 128 bytes.
    const Bytes a = detail::ExportLeastFirst(ours, kPublicValueSize);
    std::copy(a.begin(), a.end(), out.begin() + kRelayEnvelopeHeaderSize);

    // Zero padding brings the value to whole 8-byte blocks for ECB. Opening returns all padded
    // bytes, padding included.
    Bytes plain(padded, 0);
    std::memcpy(plain.data(), value.data(), value.size());
    const CSaferSK128 cipher(KeyFromShared(shared));
    const Bytes sealed = cipher.EncryptEcb(plain);
    std::memset(plain.data(), 0, plain.size());
    std::copy(sealed.begin(), sealed.end(), out.begin() + kRelayEnvelopeHeaderSize + kPublicValueSize);
    return out;
}

Result<Bytes> MakeRelayEnvelope(std::string_view value, std::string_view serverPublicHex) {
    // The 128 random bytes become the exponent, read least first and reduced modulo the prime.
    Bytes exponent(kPublicValueSize);
    if (!value.empty()) {
        if (Status s = FillRandom(exponent.data(), exponent.size()); !s) return s.error();
    } else {
        // An empty value returns before the exponent is read, though the server's value is still
        // checked.
        exponent.assign(1, 1);  // unused: an empty value's envelope carries no key agreement
    }
    Result<Bytes> envelope = MakeRelayEnvelopeWithExponent(value, serverPublicHex, exponent);
    // The exponent bytes are wiped on success and on failure alike.
    std::memset(exponent.data(), 0, exponent.size());
    return envelope;
}

Result<std::string> MakeRelayEnvelopeHex(std::string_view value, std::string_view serverPublicHex) {
    Result<Bytes> envelope = MakeRelayEnvelope(value, serverPublicHex);
    if (!envelope) return envelope.error();
    // Upper case, two digits per byte, so the text is twice the envelope's size.
    return HexEncode(*envelope, true);
}

// Eight rounds of a 16-byte digest give the 128 bytes of an exponent. The same value and initial
// value always give the same exponent.
Bytes DeriveRelayExponent(std::string_view value, const Md5InitialValue& ownInitial) {
    CMD5Digest md5(ownInitial);
    Bytes out;
    out.reserve(kPublicValueSize);
    for (int i = 0; i < 8; ++i) {
        md5.Update(value);
        const Md5Digest d = md5.Finalise();
        out.insert(out.end(), d.begin(), d.end());
    }
    return out;
}

Result<Bytes> OpenRelayEnvelope(const Bytes& envelope, std::string_view serverPrivateHex) {
    if (envelope.size() < kRelayEnvelopeHeaderSize || envelope[0] != 2 || envelope[1] != 1)
        return Error{"not an envelope"};
    // Only this exact empty form yields no bytes. The size must also match, so trailing data is
    // refused.
    if (envelope[2] == 0 && envelope[3] == kEmptyPublicSize) {
        if (envelope.size() != RelayEnvelopeSize(0)) return Error{"wrong size for an empty value"};
        return Bytes{};
    }
    if (envelope[2] != 2 || envelope[3] != kPublicValueSize) return Error{"unknown envelope kind"};
    const std::uint32_t length = GetBigEndian32(envelope, 4);
    // The length must be a non-zero multiple of 8, the second word zero, and the total exact, so
    // the sealed part is exactly the padded length.
    if (length == 0 || length % 8 != 0 || GetBigEndian32(envelope, 8) != 0 ||
        envelope.size() != kRelayEnvelopeHeaderSize + kPublicValueSize + length)
        return Error{"envelope lengths do not match"};

    Mpz prime, exponent, theirs, shared;
    ReadOakleyPrime(prime);
    if (!detail::SetFromHex(exponent, serverPrivateHex, 1024) || mpz_sgn(exponent.get()) == 0)
        return Error{"the server's private exponent is not a positive hexadecimal number"};
    // A is read least first, as MakeRelayEnvelopeWithExponent wrote it.
    detail::ImportLeastFirst(theirs, envelope.data() + kRelayEnvelopeHeaderSize, kPublicValueSize);
    if (!detail::IsUsablePublicValue(theirs, prime)) return Error{"the envelope's public value is outside the group"};
    // A^y mod p equals the sender's B^x when y is the exponent behind the server's public value B,
    // so both sides derive the same key.
    detail::PowmSecret(shared, theirs, exponent, prime);

    const CSaferSK128 cipher(KeyFromShared(shared));
    const Bytes sealed(envelope.begin() + kRelayEnvelopeHeaderSize + kPublicValueSize, envelope.end());
    // The zero padding added on sealing is part of the result.
    return cipher.DecryptEcb(sealed);
}

// An empty constant gives nullopt rather than a built-in fallback. Otherwise the digest covers the
// constant followed by the time in decimal, so a time of 12345 adds the text "12345".
std::optional<std::string> RelaySanityDigest(std::string_view sanityConstant, long long time) {
    if (sanityConstant.empty()) return std::nullopt;
    CMD5Digest md5;
    md5.Update(sanityConstant);
    md5.Update(std::to_string(time));
    return md5.FinaliseHex();
}

}  // namespace kor::psp

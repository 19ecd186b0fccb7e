// CMD5Digest beside OpenSSL's MD5 on the same messages: Google Benchmark times, and a counting
// mode that compare.sh runs under callgrind for instruction counts that load cannot disturb.
//
//   psp_crypto_bench [Google Benchmark flags]
//   psp_crypto_bench --count=IMPL --bytes=N --times=R
//       hashes one N-byte message R times with IMPL (ours, openssl, evp), all inside
//       kor_md5_bench_hash_loop, the one function that compare.sh has callgrind collect.
#include <benchmark/benchmark.h>

// MD5() is OpenSSL's low-level one-shot call, the leanest it offers; 3.0 marks it deprecated in
// favour of EVP, which is measured beside it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "psp/crypto/md5digest.h"

namespace {

using Hasher = void (*)(const std::uint8_t* data, std::size_t length, std::uint8_t* digest);

void HashOurs(const std::uint8_t* data, std::size_t length, std::uint8_t* digest) {
    kor::psp::CMD5Digest md5;
    md5.Update(data, length);
    const kor::psp::Md5Digest d = md5.Finalise();
    std::memcpy(digest, d.data(), d.size());
}

void HashOpenSsl(const std::uint8_t* data, std::size_t length, std::uint8_t* digest) { MD5(data, length, digest); }

// The MD5 of the default provider, fetched once as OpenSSL 3 advises for repeated use.
const EVP_MD* FetchedMd5() {
    static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}

void HashEvp(const std::uint8_t* data, std::size_t length, std::uint8_t* digest) {
    unsigned int size = 0;
    EVP_Digest(data, length, digest, &size, FetchedMd5(), nullptr);
}

struct Implementation {
    const char* name;
    Hasher hash;
};

const Implementation kImplementations[] = {{"ours", HashOurs}, {"openssl", HashOpenSsl}, {"evp", HashEvp}};

// Reproducible bytes with no structure a hash could profit from.
std::vector<std::uint8_t> Message(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    std::uint32_t x = 0x2545f491u;
    for (std::uint8_t& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

void BM_Md5(benchmark::State& state, Hasher hash) {
    const std::vector<std::uint8_t> message = Message(static_cast<std::size_t>(state.range(0)));
    std::uint8_t digest[16];
    for (auto _ : state) {
        hash(message.data(), message.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

// Kept out of line under a plain name so that callgrind can collect exactly this loop.
extern "C" [[gnu::noinline]] unsigned kor_md5_bench_hash_loop(Hasher hash, const std::uint8_t* data,
                                                              std::size_t length, long times) {
    unsigned mix = 0;
    std::uint8_t digest[16];
    for (long i = 0; i < times; ++i) {
        hash(data, length, digest);
        mix ^= digest[i % 16];
    }
    return mix;
}

namespace {

// --count mode; returns the exit status.
int CountMode(std::string_view implementation, long bytes, long times) {
    for (const Implementation& impl : kImplementations) {
        if (implementation != impl.name) continue;
        const std::vector<std::uint8_t> message = Message(static_cast<std::size_t>(bytes));
        std::uint8_t digest[16];
        impl.hash(message.data(), message.size(), digest);  // one-time set-up stays uncounted
        std::printf("%u\n", kor_md5_bench_hash_loop(impl.hash, message.data(), message.size(), times));
        return 0;
    }
    std::fprintf(stderr, "psp_crypto_bench: unknown implementation '%.*s' (ours, openssl, evp)\n",
                 static_cast<int>(implementation.size()), implementation.data());
    return 2;
}

bool OptionValue(std::string_view arg, std::string_view name, std::string_view& value) {
    if (arg.substr(0, name.size()) != name) return false;
    value = arg.substr(name.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view implementation, bytes = "64", times = "1";
    bool count = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        count |= OptionValue(arg, "--count=", implementation);
        OptionValue(arg, "--bytes=", bytes);
        OptionValue(arg, "--times=", times);
    }
    if (count) {
        const long n = std::strtol(std::string(bytes).c_str(), nullptr, 10);
        const long r = std::strtol(std::string(times).c_str(), nullptr, 10);
        if (n < 0 || r < 1) {
            std::fprintf(stderr, "psp_crypto_bench: --bytes must be 0 or more and --times 1 or more\n");
            return 2;
        }
        return CountMode(implementation, n, r);
    }

    for (const Implementation& impl : kImplementations)
        benchmark::RegisterBenchmark((std::string("BM_Md5/") + impl.name).c_str(), BM_Md5, impl.hash)
            ->Arg(64)
            ->Arg(1 << 20);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Throughput of the engine's hashes beside OpenSSL's on the same buffers.
// OpenSSL has no RIPEMD-256; RIPEMD-160 (same round structure, one more
// round) stands beside it.
#include "crypto/engine/hash.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <string>

namespace {

constexpr size_t kBufferSize = 64 * 1024;

const std::string& Buffer()
{
    static const std::string buffer = [] {
        std::string b(kBufferSize, '\0');
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = static_cast<char>(i * 131 + 7);
        return b;
    }();
    return buffer;
}

void EngineHash(benchmark::State& state, ruv::THashClass hashClass)
{
    auto hash = hashClass->create(nullptr);
    const std::string& data = Buffer();
    for (auto _ : state) {
        hash->StartHash();
        hash->HashBuffer(data.data(), static_cast<int64_t>(data.size()));
        hash->FinishHash();
        benchmark::DoNotOptimize(hash->GetDigest()[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void OpenSslHash(benchmark::State& state, const char* name)
{
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
    (void)legacy;
    (void)fallback;
    EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
    if (md == nullptr) {
        state.SkipWithError("digest unavailable");
        return;
    }
    const std::string& data = Buffer();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(data.data(), data.size(), out, &size, md, nullptr);
        benchmark::DoNotOptimize(out[0]);
    }
    EVP_MD_free(md);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK_CAPTURE(EngineHash, MD5, &ruv::TMD5Hash::Class());
BENCHMARK_CAPTURE(OpenSslHash, MD5, "MD5");
BENCHMARK_CAPTURE(EngineHash, SHA1, &ruv::TSHA1Hash::Class());
BENCHMARK_CAPTURE(OpenSslHash, SHA1, "SHA1");
BENCHMARK_CAPTURE(EngineHash, RIPEMD256, &ruv::TRipeMD256Hash::Class());
BENCHMARK_CAPTURE(EngineHash, RIPEMD160, &ruv::TRipeMD160Hash::Class());
BENCHMARK_CAPTURE(OpenSslHash, RIPEMD160, "RIPEMD160");

}  // namespace

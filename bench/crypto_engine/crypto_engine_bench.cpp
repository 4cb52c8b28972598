// Throughput of the engine's hashes beside OpenSSL's on the same buffers,
// and of page encipherment through the database encryption front (a fresh
// cipher keyed per 4096-byte page, as the engine does) beside OpenSSL's AES
// keyed per page. OpenSSL has no RIPEMD-256; RIPEMD-160 (same round
// structure, one more round) stands beside it.
#include "crypto/engine/crypto_front.h"
#include "crypto/engine/hash.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstring>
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

constexpr size_t kPageSize = 4096;

// One page enciphered per iteration; usePassword adds the per-page key
// derivation (one RIPEMD digest) that password-keyed databases pay.
void EnginePage(benchmark::State& state, uint8_t algorithm, bool usePassword)
{
    ruv::TRUVCryptoInfo info;
    info.CryptoAlgorithm = algorithm;
    info.CryptoMode = ruv::acmCBC;
    if (usePassword) {
        info.Password.Assign("benchmark pass phrase");
    } else {
        for (size_t i = 0; i < ruv::kCryptoKeyBytes; ++i)
            info.Key[i] = static_cast<uint8_t>(i * 7 + 3);
        info.KeySize = 32;
    }
    std::string page = Buffer().substr(0, kPageSize);
    for (auto _ : state) {
        ruv::EncryptBuffer(info, page.data(), static_cast<int64_t>(page.size()));
        benchmark::DoNotOptimize(page[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPageSize));
}

void OpenSslPage(benchmark::State& state, const char* name)
{
    EVP_CIPHER* type = EVP_CIPHER_fetch(nullptr, name, nullptr);
    unsigned char key[32], iv[16];
    for (int i = 0; i < 32; ++i)
        key[i] = static_cast<unsigned char>(i * 7 + 3);
    std::memset(iv, 0xFF, sizeof iv);
    std::string page = Buffer().substr(0, kPageSize);
    std::string out(kPageSize + 32, '\0');
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int len = 0;
        EVP_EncryptInit_ex(ctx, type, nullptr, key, iv);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                          reinterpret_cast<const unsigned char*>(page.data()), static_cast<int>(page.size()));
        benchmark::DoNotOptimize(out[0]);
    }
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(type);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPageSize));
}

BENCHMARK_CAPTURE(OpenSslPage, AES128_CBC, "AES-128-CBC");
BENCHMARK_CAPTURE(OpenSslPage, AES256_CBC, "AES-256-CBC");
BENCHMARK_CAPTURE(EnginePage, Rijndael128_key, ruv::craRijndael_128, false);
BENCHMARK_CAPTURE(EnginePage, Rijndael256_key, ruv::craRijndael_256, false);
BENCHMARK_CAPTURE(EnginePage, Rijndael128_password, ruv::craRijndael_128, true);
BENCHMARK_CAPTURE(EnginePage, Rijndael256_password, ruv::craRijndael_256, true);
BENCHMARK_CAPTURE(EnginePage, Blowfish_password, ruv::craBlowfish, true);
BENCHMARK_CAPTURE(EnginePage, Twofish128_password, ruv::craTwofish_128, true);
BENCHMARK_CAPTURE(EnginePage, Twofish256_password, ruv::craTwofish_256, true);
BENCHMARK_CAPTURE(EnginePage, Square_password, ruv::craSquare, true);
BENCHMARK_CAPTURE(EnginePage, DES_Single_8_password, ruv::craDES_Single_8, true);
BENCHMARK_CAPTURE(EnginePage, DES_Double_8_password, ruv::craDES_Double_8, true);
BENCHMARK_CAPTURE(EnginePage, DES_Double_16_password, ruv::craDES_Double_16, true);
BENCHMARK_CAPTURE(EnginePage, DES_Triple_8_password, ruv::craDES_Triple_8, true);
BENCHMARK_CAPTURE(EnginePage, DES_Triple_16_password, ruv::craDES_Triple_16, true);
BENCHMARK_CAPTURE(EnginePage, DES_Triple_24_password, ruv::craDES_Triple_24, true);

BENCHMARK_CAPTURE(EngineHash, MD5, &ruv::TMD5Hash::Class());
BENCHMARK_CAPTURE(OpenSslHash, MD5, "MD5");
BENCHMARK_CAPTURE(EngineHash, SHA1, &ruv::TSHA1Hash::Class());
BENCHMARK_CAPTURE(OpenSslHash, SHA1, "SHA1");
BENCHMARK_CAPTURE(EngineHash, RIPEMD256, &ruv::TRipeMD256Hash::Class());
BENCHMARK_CAPTURE(EngineHash, RIPEMD160, &ruv::TRipeMD160Hash::Class());
BENCHMARK_CAPTURE(OpenSslHash, RIPEMD160, "RIPEMD160");

}  // namespace

// Encrypted files: 64 MB through each cipher number's stream operation (as
// the encryption run codes a file's content), beside OpenSSL's AES-256-CBC
// over the same bytes in the same run. Each cipher reports its processor
// time as a multiple of OpenSSL's ("x_openssl"; OpenSSL runs first).
#include "bench/quick.h"
#include "crypto/components/cipher_component.h"
#include "tools/desktop/encryption/encrypted_file.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <ctime>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Codes one shared buffer of pseudo-random bytes with OpenSSL and with each cipher number, and
// relates the times. The OpenSSL benchmark leaves its mean seconds per pass in a function-local
// static; the cipher benchmark, run once per number from 1 to 10, divides its own mean by that
// value. The OpenSSL benchmark therefore has to be registered first. Both read processor time with
// std::clock. The size must stay a multiple of 16, because the CBC run turns padding off.
const size_t kSize = size_t(ruv::bench::Sized(64 << 20, 1 << 20));

const std::string& Content()
{
    static const std::string content = [] {
        std::mt19937 random(3);
        std::string bytes(kSize, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    }();
    return content;
}

// Stays 0 when a benchmark filter leaves the OpenSSL run out; the cipher benchmark then omits
// x_openssl instead of dividing by zero.
double& OpenSslSeconds()
{
    static double seconds = 0;
    return seconds;
}

void BM_OpenSslAes256Cbc(benchmark::State& state)
{
    const TVsfBlock key = VsfKeyBuffer("benchmark");
    std::vector<unsigned char> out(kSize + 32);
    double seconds = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int written = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key.data(), key.data());
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        // Either size is a whole number of 16-byte blocks, so with padding off this single call
        // writes all the ciphertext and nothing is held back for a final call.
        EVP_EncryptUpdate(ctx, out.data(), &written, reinterpret_cast<const unsigned char*>(Content().data()),
                          static_cast<int>(kSize));
        EVP_CIPHER_CTX_free(ctx);
        seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        benchmark::DoNotOptimize(written);
    }
    OpenSslSeconds() = seconds / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_VsfCipher(benchmark::State& state)
{
    const auto number = static_cast<int32_t>(state.range(0));
    state.SetLabel(VsfCipherText(number));
    std::unique_ptr<ciphers::TCipherComponent> cipher = NewVsfCipher(number);
    VsfKeyCipher(*cipher, VsfKeyBuffer("benchmark"));
    double seconds = 0;
    for (auto _ : state) {
        std::istringstream in(Content());
        std::ostringstream out;
        // The clock starts after the input stream has copied the content and is read again before
        // ResetChain, so neither counts towards x_openssl. The growth of the output stream does
        // count.
        const std::clock_t start = std::clock();
        cipher->EncryptStream(in, out, static_cast<uint32_t>(kSize));
        seconds += static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        cipher->ResetChain();
    }
    seconds /= static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
    if (OpenSslSeconds() > 0)
        state.counters["x_openssl"] = seconds / OpenSslSeconds();
}

}  // namespace

BENCHMARK(BM_OpenSslAes256Cbc)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_VsfCipher)->DenseRange(1, 10)->Unit(benchmark::kMillisecond)->Iterations(2);

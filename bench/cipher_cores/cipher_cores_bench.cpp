// Block throughput of the cipher cores (ECB over 64 KiB) beside OpenSSL's
// ECB on the same buffer. Both AES sides use the processor's AES
// instructions where it has them (ZT_CRYPTO_PORTABLE=1 runs the core's table
// code, OPENSSL_ia32cap masks OpenSSL's); the core's ECB here goes block by
// block, as its one-block callers do.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cstdint>
#include <vector>

#include "crypto/cores/aes.h"
#include "crypto/cores/blowfish.h"
#include "crypto/cores/des.h"
#include "crypto/cores/rc2.h"
#include "crypto/cores/rc5.h"
#include "crypto/cores/serpent.h"
#include "crypto/cores/square.h"
#include "crypto/cores/twofish.h"

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// 32 bytes is the longest key any benchmark here takes, and shorter ones use a prefix of it: 16
// for AES-128, 24 for triple DES. Both sides read this same array.
const std::uint8_t kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// The key is set up once, outside the timed loop, so only block encryption counts. Each pass
// encrypts in place over the last pass's output. kBlockSize has to divide 65,536, or the last call
// would run past the buffer; 16-byte blocks make 4,096 calls a pass.
template <typename Cipher, typename SetKey>
void Core(benchmark::State& state, SetKey setKey) {
  Cipher cipher;
  setKey(cipher);
  std::vector<std::uint8_t> buffer(kBufferSize, 0x5A);
  for (auto _ : state) {
    for (std::size_t i = 0; i < buffer.size(); i += Cipher::kBlockSize) cipher.encryptBlock(&buffer[i], &buffer[i]);
    benchmark::DoNotOptimize(buffer[0]);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * buffer.size()));
}

void OpenSsl(benchmark::State& state, const char* name, int keyLength) {
  // Once a provider is loaded explicitly, OpenSSL 3 no longer loads the default one by itself, so
  // both are named: legacy for DES, Blowfish and RC2, default for AES and triple DES. The statics
  // make each load happen once per process.
  static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
  static OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
  (void)legacy;
  (void)fallback;
  // The fetch gives null when no loaded provider offers the cipher; that benchmark is then
  // reported as skipped and the others still run.
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
  if (!cipher) {
    state.SkipWithError("cipher unavailable");
    return;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // The cipher goes in first without a key, because the key length has to be settled before the
  // second init call expands kKey.
  EVP_EncryptInit_ex(ctx, cipher, nullptr, nullptr, nullptr);
  EVP_CIPHER_CTX_set_key_length(ctx, keyLength);
  EVP_EncryptInit_ex(ctx, nullptr, nullptr, kKey, nullptr);
  // The buffer is a whole number of blocks and no final call follows, so one update writes all
  // 65,536 bytes.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  std::vector<std::uint8_t> buffer(kBufferSize, 0x5A);
  int written = 0;
  for (auto _ : state) {
    EVP_EncryptUpdate(ctx, buffer.data(), &written, buffer.data(), int(buffer.size()));
    benchmark::DoNotOptimize(buffer[0]);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations() * buffer.size()));
  EVP_CIPHER_CTX_free(ctx);
  EVP_CIPHER_free(cipher);
}

using namespace ruv::cores;

void CoreAes128(benchmark::State& s) { Core<Aes>(s, [](Aes& c) { c.setKey(kKey, 16); }); }
void CoreAes256(benchmark::State& s) { Core<Aes>(s, [](Aes& c) { c.setKey(kKey, 32); }); }
void CoreDes(benchmark::State& s) { Core<Des>(s, [](Des& c) { c.setKey(kKey); }); }
// The three keys are bytes 1-8, 9-16 and 17-24 of kKey, the same 24 bytes OpenSSL gets as one key.
void CoreTripleDes(benchmark::State& s) { Core<TripleDes>(s, [](TripleDes& c) { c.setKeys(kKey, kKey + 8, kKey + 16); }); }
void CoreBlowfish(benchmark::State& s) { Core<Blowfish>(s, [](Blowfish& c) { c.setKey(kKey, 16); }); }
void CoreRc2(benchmark::State& s) { Core<Rc2>(s, [](Rc2& c) { c.setKey(kKey, 16, 1024); }); }
void CoreTwofish(benchmark::State& s) { Core<Twofish>(s, [](Twofish& c) { c.setKey(kKey, 32); }); }
void CoreSerpent(benchmark::State& s) { Core<Serpent>(s, [](Serpent& c) { c.setKey(kKey, 256); }); }
void CoreSquare(benchmark::State& s) { Core<Square>(s, [](Square& c) { c.setKey(kKey, 16); }); }
void CoreRc5(benchmark::State& s) { Core<Rc5>(s, [](Rc5& c) { c.setKey(kKey, 16); }); }
void CoreRc6(benchmark::State& s) { Core<Rc6>(s, [](Rc6& c) { c.setKey(kKey, 16); }); }

BENCHMARK(CoreAes128);
BENCHMARK_CAPTURE(OpenSsl, Aes128, "AES-128-ECB", 16);
BENCHMARK(CoreAes256);
BENCHMARK_CAPTURE(OpenSsl, Aes256, "AES-256-ECB", 32);
BENCHMARK(CoreDes);
BENCHMARK_CAPTURE(OpenSsl, Des, "DES-ECB", 8);
BENCHMARK(CoreTripleDes);
BENCHMARK_CAPTURE(OpenSsl, TripleDes, "DES-EDE3-ECB", 24);
BENCHMARK(CoreBlowfish);
BENCHMARK_CAPTURE(OpenSsl, Blowfish, "BF-ECB", 16);
BENCHMARK(CoreRc2);
BENCHMARK_CAPTURE(OpenSsl, Rc2, "RC2-ECB", 16);
BENCHMARK(CoreTwofish);
BENCHMARK(CoreSerpent);
BENCHMARK(CoreSquare);
BENCHMARK(CoreRc5);
BENCHMARK(CoreRc6);

}  // namespace

// Ciphers and hashes on 4 KiB pages beside OpenSSL's EVP on the same buffers
// in the same process. Every benchmark times the project's code as usual and
// then reports, as counters, both sides' throughput measured alternately
// (best of several runs each) and ratio = project / OpenSSL throughput:
//   - AES-128/256 CBC through the database encryption front (a fresh cipher
//     keyed per page, as the engine does; OpenSSL keyed per page too), the
//     engine's cipher class and the cipher component (both keyed once, the
//     chain running on from page to page, as OpenSSL's context does);
//   - Blowfish, DES and three-key triple DES CBC beside OpenSSL's legacy
//     provider;
//   - the engine's CFB-8 and OFB-8 pages (one block operation per byte by
//     design), whose ratio is to the engine's own CBC on the same page;
//   - MD5, SHA-1 and RIPEMD-160 of a page (engine hash classes, the SHA-1
//     component), and the RIPEMD-256 the engine keys with (beside OpenSSL's
//     RIPEMD-160, the nearest it has).
// ZT_CRYPTO_PORTABLE=1 runs the project's side on its portable code.
#include "crypto/components/blowfish_component.h"
#include "crypto/components/des_components.h"
#include "crypto/components/rijndael_component.h"
#include "crypto/components/sha1_component.h"
#include "crypto/engine/block_ciphers.h"
#include "crypto/engine/crypto_front.h"
#include "crypto/engine/hash.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <ctime>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kPage = 4096;

const uint8_t kKey[32] = {3,  10, 17, 24, 31, 38, 45, 52, 59, 66, 73, 80, 87, 94, 101, 108,
                          115, 122, 129, 136, 143, 150, 157, 164, 171, 178, 185, 192, 199, 206, 213, 220};

std::vector<uint8_t> PageBytes()
{
    std::vector<uint8_t> page(kPage);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(i * 131 + 7);
    return page;
}

void LoadProviders()
{
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* fallback = OSSL_PROVIDER_load(nullptr, "default");
    (void)legacy;
    (void)fallback;
}

// Processor seconds of this thread per call of op (time spent waiting for
// the processor on a busy machine does not count).
double SecondsPerCall(const std::function<void()>& op, int calls)
{
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double start = now();
    for (int i = 0; i < calls; ++i)
        op();
    return (now() - start) / calls;
}

// The usual timing of ours, then both sides measured alternately and the
// counters: ours and the reference in MB/s and ratio = ours / reference (the
// label names the reference), each side the best of 25 alternating runs.
void Compare(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& reference,
             const char* referenceName = "OpenSSL")
{
    for (auto _ : state)
        ours();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPage));
    const int calls = 100;
    double bestOurs = 1e9, bestReference = 1e9;
    for (int run = 0; run < 25; ++run) {
        bestOurs = std::min(bestOurs, SecondsPerCall(ours, calls));
        bestReference = std::min(bestReference, SecondsPerCall(reference, calls));
    }
    state.counters["ours_MBps"] = kPage / bestOurs / 1e6;
    state.counters["reference_MBps"] = kPage / bestReference / 1e6;
    state.SetLabel(std::string("ratio to ") + referenceName);
    state.counters["ratio"] = bestReference / bestOurs;
}

// An OpenSSL cipher context keyed once; Run() codes the page in place, the
// chain running on.
class OpenSslCipher {
public:
    OpenSslCipher(const char* name, const uint8_t* key, int keyLength, bool encrypt, bool keyPerCall = false)
        : encrypt_(encrypt), keyPerCall_(keyPerCall), keyLength_(keyLength)
    {
        LoadProviders();
        type_ = EVP_CIPHER_fetch(nullptr, name, nullptr);
        ctx_ = EVP_CIPHER_CTX_new();
        std::memcpy(key_, key, static_cast<size_t>(keyLength));
        std::memset(iv_, 0xFF, sizeof iv_);
        Init();
    }
    ~OpenSslCipher()
    {
        EVP_CIPHER_CTX_free(ctx_);
        EVP_CIPHER_free(type_);
    }
    bool ok() const { return type_ != nullptr; }
    void Run(uint8_t* page)
    {
        if (keyPerCall_)
            Init();
        int written = 0;
        EVP_CipherUpdate(ctx_, page, &written, page, static_cast<int>(kPage));
    }

private:
    void Init()
    {
        EVP_CipherInit_ex(ctx_, type_, nullptr, nullptr, nullptr, encrypt_ ? 1 : 0);
        EVP_CIPHER_CTX_set_key_length(ctx_, keyLength_);
        EVP_CipherInit_ex(ctx_, nullptr, nullptr, key_, iv_, encrypt_ ? 1 : 0);
        EVP_CIPHER_CTX_set_padding(ctx_, 0);
    }
    EVP_CIPHER* type_ = nullptr;
    EVP_CIPHER_CTX* ctx_ = nullptr;
    bool encrypt_;
    bool keyPerCall_;
    int keyLength_;
    uint8_t key_[32];
    uint8_t iv_[16];
};

struct CipherCase {
    const char* openSslName;
    int keyLength;
    std::function<std::unique_ptr<ruv::TCipher>()> engine;
    std::function<std::unique_ptr<ciphers::TBlockCipherComponent>()> component;
};

const CipherCase kAes128{"AES-128-CBC", 16, [] { return std::make_unique<ruv::TRijndaelCipher>(); },
                         [] { return std::make_unique<ciphers::TRijndaelComponent>(); }};
const CipherCase kAes256{"AES-256-CBC", 32, [] { return std::make_unique<ruv::TRijndaelCipher>(); },
                         [] { return std::make_unique<ciphers::TRijndaelComponent>(); }};
const CipherCase kBlowfish{"BF-CBC", 16, [] { return std::make_unique<ruv::TBlowfishCipher>(); },
                           [] { return std::make_unique<ciphers::TBlowfishComponent>(); }};
const CipherCase kDes{"DES-CBC", 8, [] { return std::make_unique<ruv::T1DESCipher>(); },
                      [] { return std::make_unique<ciphers::TDESComponent>(); }};
const CipherCase kTripleDes{"DES-EDE3-CBC", 24, [] { return std::make_unique<ruv::T3DESCipher>(); },
                            [] { return std::make_unique<ciphers::TTripleDESComponent>(); }};

void EngineCipher(benchmark::State& state, const CipherCase& c, bool encrypt)
{
    OpenSslCipher reference(c.openSslName, kKey, c.keyLength, encrypt);
    if (!reference.ok()) {
        state.SkipWithError("cipher unavailable");
        return;
    }
    auto cipher = c.engine();
    cipher->SetMode(ruv::cmCBC);
    cipher->InitKey(kKey, c.keyLength, nullptr);
    std::vector<uint8_t> ours = PageBytes(), theirs = PageBytes();
    Compare(
        state,
        [&] {
            if (encrypt)
                cipher->EncodeBuffer(ours.data(), ours.data(), kPage);
            else
                cipher->DecodeBuffer(ours.data(), ours.data(), kPage);
        },
        [&] { reference.Run(theirs.data()); });
}

void Component(benchmark::State& state, const CipherCase& c, bool encrypt)
{
    OpenSslCipher reference(c.openSslName, kKey, c.keyLength, encrypt);
    if (!reference.ok()) {
        state.SkipWithError("cipher unavailable");
        return;
    }
    auto component = c.component();
    component->InitKeyAndVector(kKey, static_cast<uint32_t>(8 * c.keyLength), nullptr);
    std::vector<uint8_t> ours = PageBytes(), theirs = PageBytes();
    Compare(
        state,
        [&] {
            if (encrypt)
                component->EncryptCBCMode(ours.data(), ours.data(), kPage);
            else
                component->DecryptCBCMode(ours.data(), ours.data(), kPage);
        },
        [&] { reference.Run(theirs.data()); });
}

// The database front: a cipher keyed per page from the raw key (or from the
// password: one RIPEMD digest more per page); OpenSSL keyed per page.
void Front(benchmark::State& state, uint8_t algorithm, bool encrypt, bool password)
{
    const bool wide = algorithm == ruv::craRijndael_256;
    OpenSslCipher reference(wide ? "AES-256-CBC" : "AES-128-CBC", kKey, wide ? 32 : 16, encrypt, true);
    ruv::TRUVCryptoInfo info;
    info.CryptoAlgorithm = algorithm;
    info.CryptoMode = ruv::acmCBC;
    if (password) {
        info.Password.Assign("benchmark pass phrase");
    } else {
        std::memcpy(info.Key.data(), kKey, 32);
        info.KeySize = wide ? 32 : 16;
    }
    std::vector<uint8_t> ours = PageBytes(), theirs = PageBytes();
    Compare(
        state,
        [&] {
            if (encrypt)
                ruv::EncryptBuffer(info, ours.data(), kPage);
            else
                ruv::DecryptBuffer(info, ours.data(), kPage);
        },
        [&] { reference.Run(theirs.data()); });
}

// CFB-8 or OFB-8 beside the same cipher's CBC on the same page.
void ByteMode(benchmark::State& state, uint8_t mode, bool encrypt)
{
    auto shift = std::make_unique<ruv::TRijndaelCipher>();
    auto cbc = std::make_unique<ruv::TRijndaelCipher>();
    shift->SetMode(mode);
    cbc->SetMode(ruv::cmCBC);
    shift->InitKey(kKey, 16, nullptr);
    cbc->InitKey(kKey, 16, nullptr);
    std::vector<uint8_t> ours = PageBytes(), theirs = PageBytes();
    auto code = [encrypt](ruv::TCipher& cipher, std::vector<uint8_t>& page) {
        if (encrypt)
            cipher.EncodeBuffer(page.data(), page.data(), kPage);
        else
            cipher.DecodeBuffer(page.data(), page.data(), kPage);
    };
    Compare(state, [&] { code(*shift, ours); }, [&] { code(*cbc, theirs); }, "the engine's CBC");
}

void EngineHash(benchmark::State& state, ruv::THashClass hashClass, const char* openSslName)
{
    LoadProviders();
    EVP_MD* md = EVP_MD_fetch(nullptr, openSslName, nullptr);
    if (md == nullptr) {
        state.SkipWithError("digest unavailable");
        return;
    }
    auto hash = hashClass->create(nullptr);
    const std::vector<uint8_t> page = PageBytes();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    Compare(
        state,
        [&] {
            hash->StartHash();
            hash->HashBuffer(page.data(), kPage);
            hash->FinishHash();
            benchmark::DoNotOptimize(hash->GetDigest()[0]);
        },
        [&] {
            EVP_Digest(page.data(), kPage, out, &size, md, nullptr);
            benchmark::DoNotOptimize(out[0]);
        });
    EVP_MD_free(md);
}

void Sha1Component(benchmark::State& state)
{
    ciphers::TSHA1Component hash;
    const std::vector<uint8_t> page = PageBytes();
    unsigned char ours[20], out[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    Compare(
        state,
        [&] {
            hash.StartHash();
            hash.HashBuffer(page.data(), kPage);
            hash.FinishHash(ours);
            benchmark::DoNotOptimize(ours[0]);
        },
        [&] {
            EVP_Digest(page.data(), kPage, out, &size, EVP_sha1(), nullptr);
            benchmark::DoNotOptimize(out[0]);
        });
}

BENCHMARK_CAPTURE(Front, AES128_CBC_encrypt, ruv::craRijndael_128, true, false);
BENCHMARK_CAPTURE(Front, AES128_CBC_decrypt, ruv::craRijndael_128, false, false);
BENCHMARK_CAPTURE(Front, AES256_CBC_encrypt, ruv::craRijndael_256, true, false);
BENCHMARK_CAPTURE(Front, AES256_CBC_decrypt, ruv::craRijndael_256, false, false);
BENCHMARK_CAPTURE(Front, AES128_CBC_encrypt_password, ruv::craRijndael_128, true, true);
BENCHMARK_CAPTURE(Front, AES256_CBC_decrypt_password, ruv::craRijndael_256, false, true);

BENCHMARK_CAPTURE(EngineCipher, AES128_CBC_encrypt, kAes128, true);
BENCHMARK_CAPTURE(EngineCipher, AES128_CBC_decrypt, kAes128, false);
BENCHMARK_CAPTURE(EngineCipher, AES256_CBC_encrypt, kAes256, true);
BENCHMARK_CAPTURE(EngineCipher, AES256_CBC_decrypt, kAes256, false);
BENCHMARK_CAPTURE(Component, AES128_CBC_encrypt, kAes128, true);
BENCHMARK_CAPTURE(Component, AES128_CBC_decrypt, kAes128, false);
BENCHMARK_CAPTURE(Component, AES256_CBC_encrypt, kAes256, true);
BENCHMARK_CAPTURE(Component, AES256_CBC_decrypt, kAes256, false);

BENCHMARK_CAPTURE(ByteMode, AES128_CFB8_encrypt, ruv::cmCFB, true);
BENCHMARK_CAPTURE(ByteMode, AES128_CFB8_decrypt, ruv::cmCFB, false);
BENCHMARK_CAPTURE(ByteMode, AES128_OFB8_encrypt, ruv::cmOFB, true);
BENCHMARK_CAPTURE(ByteMode, AES128_OFB8_decrypt, ruv::cmOFB, false);

BENCHMARK_CAPTURE(EngineCipher, Blowfish_CBC_encrypt, kBlowfish, true);
BENCHMARK_CAPTURE(EngineCipher, Blowfish_CBC_decrypt, kBlowfish, false);
BENCHMARK_CAPTURE(Component, Blowfish_CBC_encrypt, kBlowfish, true);
BENCHMARK_CAPTURE(Component, Blowfish_CBC_decrypt, kBlowfish, false);
BENCHMARK_CAPTURE(EngineCipher, DES_CBC_encrypt, kDes, true);
BENCHMARK_CAPTURE(EngineCipher, DES_CBC_decrypt, kDes, false);
BENCHMARK_CAPTURE(Component, DES_CBC_encrypt, kDes, true);
BENCHMARK_CAPTURE(Component, DES_CBC_decrypt, kDes, false);
BENCHMARK_CAPTURE(EngineCipher, TripleDES_CBC_encrypt, kTripleDes, true);
BENCHMARK_CAPTURE(EngineCipher, TripleDES_CBC_decrypt, kTripleDes, false);
BENCHMARK_CAPTURE(Component, TripleDES_CBC_encrypt, kTripleDes, true);
BENCHMARK_CAPTURE(Component, TripleDES_CBC_decrypt, kTripleDes, false);

BENCHMARK_CAPTURE(EngineHash, MD5, &ruv::TMD5Hash::Class(), "MD5");
BENCHMARK_CAPTURE(EngineHash, SHA1, &ruv::TSHA1Hash::Class(), "SHA1");
BENCHMARK(Sha1Component);
BENCHMARK_CAPTURE(EngineHash, RIPEMD160, &ruv::TRipeMD160Hash::Class(), "RIPEMD160");
BENCHMARK_CAPTURE(EngineHash, RIPEMD256_vs_RIPEMD160, &ruv::TRipeMD256Hash::Class(), "RIPEMD160");

}  // namespace

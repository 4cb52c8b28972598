// Cipher classes and chaining modes: published known answers, agreement with
// OpenSSL, round trips of every class in every mode, the key-size rules and
// the composite DES forms.
#include "crypto/engine/block_ciphers.h"

#include "crypto/engine/test_helpers.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

namespace ruv {
namespace {

using ruv::testing::Hex;
using ruv::testing::PatternBytes;
using ruv::testing::Unhex;
using Bytes = std::vector<unsigned char>;

using CipherFactory = std::function<std::unique_ptr<TCipher>()>;

// Wraps construction of C in a callable that returns a new, unkeyed cipher per call, so test cases
// share no key or chain state.
template <typename C>
CipherFactory Factory()
{
    return [] { return std::unique_ptr<TCipher>(new C()); };
}

// The name is used in failure messages, since the loops below run many ciphers through one
// expectation.
struct NamedFactory {
    const char* name;
    CipherFactory make;
};

// The tests that loop over this table cover just what is listed, so a new cipher class needs a row
// here.
const NamedFactory kAllCiphers[] = {
    {"Rijndael", Factory<TRijndaelCipher>()}, {"Blowfish", Factory<TBlowfishCipher>()},
    {"Twofish", Factory<TTwofishCipher>()},   {"Square", Factory<TSquareCipher>()},
    {"1DES", Factory<T1DESCipher>()},         {"2DES", Factory<T2DESCipher>()},
    {"3DES", Factory<T3DESCipher>()},         {"2DDES", Factory<T2DDESCipher>()},
    {"3DDES", Factory<T3DDESCipher>()},       {"3TDES", Factory<T3TDESCipher>()},
};

// Keys the cipher, enciphers one block and returns it as hex, checking on the way that deciphering
// restores the input. The plain text must be exactly one block long, because EncodeBlock() gets a
// bare pointer without a length.
std::string EncodeBlockWith(TCipher& cipher, const Bytes& key, const Bytes& plain)
{
    cipher.InitKey(key.data(), static_cast<int>(key.size()), nullptr);
    Bytes block = plain;
    cipher.EncodeBlock(block.data());
    // Decoding works on a copy, so the returned cipher text stays intact.
    Bytes back = block;
    cipher.DecodeBlock(back.data());
    EXPECT_EQ(Hex(back.data(), back.size()), Hex(plain.data(), plain.size()));
    return Hex(block.data(), block.size());
}

// Lines of "key plain cipher" hex triples from the published data files.
std::vector<std::array<Bytes, 3>> ReadVectors(const char* file)
{
    // A file that cannot be opened is not reported here; the result is simply an empty list.
    std::ifstream in(std::string("/usr/share/crypto++/TestData/") + file);
    std::vector<std::array<Bytes, 3>> vectors;
    std::string key, plain, cipher;
    // All three fields are read in one condition, so an incomplete triple at the end of the file
    // is dropped.
    while (in >> key >> plain >> cipher)
        vectors.push_back({Unhex(key), Unhex(plain), Unhex(cipher)});
    return vectors;
}

TEST(BlockCiphers, AesFips197)
{
    const Bytes plain = Unhex("00112233445566778899aabbccddeeff");
    // One plain text under keys of 16, 24 and 32 bytes, so the 10, 12 and 14 round schedules are
    // each exercised without padding.
    const std::pair<const char*, const char*> cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "8ea2b7ca516745bfeafc49904b496089"}};
    for (const auto& [key, expected] : cases) {
        TRijndaelCipher cipher;
        EXPECT_EQ(EncodeBlockWith(cipher, Unhex(key), plain), expected);
    }
    for (const auto& v : ReadVectors("rijndael.dat")) {
        TRijndaelCipher cipher;
        EXPECT_EQ(EncodeBlockWith(cipher, v[0], v[1]), Hex(v[2].data(), v[2].size()));
    }
}

TEST(BlockCiphers, DesSp800_20AndTripleDes)
{
    const auto vectors = ReadVectors("descert.dat");
    // Guards against an unreadable or shortened data file, with which the loop below would check
    // little or nothing.
    ASSERT_GT(vectors.size(), 150u);
    for (const auto& v : vectors) {
        T1DESCipher cipher;
        EXPECT_EQ(EncodeBlockWith(cipher, v[0], v[1]), Hex(v[2].data(), v[2].size()));
    }
    T1DESCipher classic;
    EXPECT_EQ(EncodeBlockWith(classic, Unhex("133457799bbcdff1"), Unhex("0123456789abcdef")), "85e813540f0ab405");

    const auto triple = ReadVectors("3desval.dat");
    // Has to be an ASSERT: the lines below index the list and must not run on a shorter one.
    ASSERT_EQ(triple.size(), 3u);
    T2DESCipher twoKey;
    // The 16-byte key fills K1 and K2; 8 is the length of the one DES block compared.
    EXPECT_EQ(EncodeBlockWith(twoKey, triple[0][0], triple[0][1]), Hex(triple[0][2].data(), 8));
    // The file's third line is a DES-X vector, not triple DES.
    T3DESCipher threeKey;
    EXPECT_EQ(EncodeBlockWith(threeKey, triple[1][0], triple[1][1]), Hex(triple[1][2].data(), 8));
}

TEST(BlockCiphers, BlowfishSchneierTable)
{
    // Key, plain text and cipher text. The keys are 8 bytes long except in the last row, which has
    // 24, so the cyclic use of the key is tested at two lengths.
    const std::array<const char*, 3> cases[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
        {"f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677", "fedcba9876543210", "05044b62fa52d080"}};
    for (const auto& c : cases) {
        TBlowfishCipher cipher;
        EXPECT_EQ(EncodeBlockWith(cipher, Unhex(c[0]), Unhex(c[1])), c[2]) << c[0];
    }
}

TEST(BlockCiphers, TwofishPaperAndSquarePaperVectors)
{
    for (const auto& v : ReadVectors("twofishv.dat")) {
        TTwofishCipher cipher;
        EXPECT_EQ(EncodeBlockWith(cipher, v[0], v[1]), Hex(v[2].data(), v[2].size()));
    }
    const auto square = ReadVectors("squareva.dat");
    // Fixes the number of vectors, so an empty list cannot pass as success.
    ASSERT_EQ(square.size(), 8u);
    for (const auto& v : square) {
        TSquareCipher cipher;
        EXPECT_EQ(EncodeBlockWith(cipher, v[0], v[1]), Hex(v[2].data(), v[2].size()));
    }
}

// Supplies reference cipher texts from OpenSSL, against which the engine's chaining modes are
// compared over whole buffers.
class OpenSslCiphers : public ::testing::Test {
protected:
    // Runs once before the tests of this fixture. Single DES and Blowfish belong to OpenSSL's
    // legacy provider, so they can be fetched only when that provider is loaded.
    static void SetUpTestSuite() { cipher_test::loadOpenSslProviders(); }
    static std::string Encrypt(const char* name, const Bytes& key, const Bytes& iv, const std::string& data)
    {
        // The fetched cipher is owned by this function and released below. An unknown name is
        // recorded as a failure and gives an empty string rather than a null dereference.
        EVP_CIPHER* type = EVP_CIPHER_fetch(nullptr, name, nullptr);
        EXPECT_NE(type, nullptr) << name;
        if (type == nullptr)
            return {};
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, type, nullptr, key.data(), iv.empty() ? nullptr : iv.data());
        // With padding on, OpenSSL would add a whole block to data that already ends on a block
        // border, 4112 bytes for 4096 with AES, and the comparison would fail.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        // The spare bytes leave room for whatever the final call may append.
        std::string out(data.size() + 64, '\0');
        int len = 0, tail = 0;
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        // Writes behind the len bytes already produced; the two lengths together give the true
        // output size used by the resize below.
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &tail);
        EVP_CIPHER_CTX_free(ctx);
        EVP_CIPHER_free(type);
        out.resize(static_cast<size_t>(len + tail));
        return out;
    }
};

// Encodes data in the given mode and returns the cipher text, also checking that the same cipher
// object can decode it. The iv is passed as a pointer and has to be one block long.
std::string Ours(TCipher& cipher, uint8_t mode, const Bytes& key, const Bytes& iv, const std::string& data)
{
    cipher.SetMode(mode);
    cipher.InitKey(key.data(), static_cast<int>(key.size()), iv.data());
    std::string out(data.size(), '\0');
    cipher.EncodeBuffer(data.data(), out.data(), static_cast<int64_t>(data.size()));
    std::string back(data.size(), '\0');
    // Encoding has moved the chain value on. Without this reset, decoding would start from the
    // state after the last block instead of the start vector.
    cipher.ResetFeedback();
    cipher.DecodeBuffer(out.data(), back.data(), static_cast<int64_t>(out.size()));
    EXPECT_EQ(back, data);
    return out;
}

// Builds ECB from single EncodeBlock() calls, so no chaining is involved. The data length must be
// a multiple of block, or the last call would run past the end of the string.
std::string EcbOurs(TCipher& cipher, const Bytes& key, const std::string& data, int block)
{
    cipher.InitKey(key.data(), static_cast<int>(key.size()), nullptr);
    std::string out = data;
    for (size_t pos = 0; pos < out.size(); pos += static_cast<size_t>(block))
        cipher.EncodeBlock(reinterpret_cast<uint8_t*>(out.data()) + pos);
    return out;
}

TEST_F(OpenSslCiphers, AesAndDesAgreeInEcbCbcAndCfb8)
{
    // 4096 bytes make 256 AES blocks or 512 DES blocks, so neither the ECB nor the CBC comparisons
    // have a partial block.
    const std::string data = PatternBytes(4096, 11);
    const Bytes key128 = Unhex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes key256 = Unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const Bytes iv16 = Unhex("000102030405060708090a0b0c0d0e0f");
    const Bytes desKey = Unhex("0123456789abcdef");
    const Bytes iv8 = Unhex("1234567890abcdef");
    for (const auto& [key, ecb, cbc, cfb8] :
         {std::tuple{key128, "AES-128-ECB", "AES-128-CBC", "AES-128-CFB8"},
          std::tuple{key256, "AES-256-ECB", "AES-256-CBC", "AES-256-CFB8"}}) {
        // Separate objects keep the mode and chain state of one comparison out of the next.
        TRijndaelCipher a, b, c;
        EXPECT_EQ(Hex(EcbOurs(a, key, data, 16)), Hex(Encrypt(ecb, key, {}, data))) << ecb;
        EXPECT_EQ(Hex(Ours(b, cmCBC, key, iv16, data)), Hex(Encrypt(cbc, key, iv16, data))) << cbc;
        // 1001 is 62 blocks of 16 plus 9 bytes. CFB8 feeds back one byte at a time and so takes
        // such a length without padding; agreement shows that the engine's CFB is the 8-bit form.
        const std::string odd = data.substr(0, 1001);
        EXPECT_EQ(Hex(Ours(c, cmCFB, key, iv16, odd)), Hex(Encrypt(cfb8, key, iv16, odd))) << cfb8;
    }
    T1DESCipher d, e;
    EXPECT_EQ(Hex(EcbOurs(d, desKey, data, 8)), Hex(Encrypt("DES-ECB", desKey, {}, data)));
    EXPECT_EQ(Hex(Ours(e, cmCBC, desKey, iv8, data)), Hex(Encrypt("DES-CBC", desKey, iv8, data)));
    // Three different 8-byte keys, so a mix-up in the order of K1, K2 and K3 would show.
    const Bytes key3 = Unhex("0123456789abcdef23456789abcdef01456789abcdef0123");
    T3DESCipher f;
    EXPECT_EQ(Hex(Ours(f, cmCBC, key3, iv8, data)), Hex(Encrypt("DES-EDE3-CBC", key3, iv8, data)));
    TBlowfishCipher g;
    // 16 bytes is OpenSSL's default Blowfish key length, which Encrypt() relies on because it sets
    // no other.
    const Bytes bfKey = Unhex("0123456789abcdeff0e1d2c3b4a59687");
    EXPECT_EQ(Hex(Ours(g, cmCBC, bfKey, iv8, data)), Hex(Encrypt("BF-CBC", bfKey, iv8, data)));
}

TEST(BlockCiphers, EveryClassRoundTripsInEveryMode)
{
    for (const auto& [name, make] : kAllCiphers) {
        // A throwaway object is made just to read the block size.
        const int b = make()->GetBlockParameters().blockSize;
        for (uint8_t mode = 0; mode < 4; ++mode) {
            // The sizes sit around the block border: empty, one byte, one below, equal, one above,
            // and two blocks with a tail of three. 4096 is a whole number of blocks for sizes 8
            // and 16 but leaves 16 bytes over with 24-byte blocks.
            for (int size : {0, 1, b - 1, b, b + 1, 2 * b + 3, 4096}) {
                const std::string plain = PatternBytes(static_cast<size_t>(size), static_cast<unsigned>(size + mode));
                auto encoder = make();
                encoder->SetMode(mode);
                encoder->InitKeyFromText("round trip key", nullptr);
                std::string data = plain;
                // Source and destination are the same buffer, so this covers coding in place as
                // well.
                encoder->EncodeBuffer(data.data(), data.data(), size);
                // An empty buffer cannot change, so the check that the data differs would fail for
                // size 0.
                if (size > 0) {
                    EXPECT_NE(data, plain) << name << " mode " << int(mode) << " size " << size;
                }
                // A second object shows that key text and mode are enough to decode, with no state
                // carried over from the encoder.
                auto decoder = make();
                decoder->SetMode(mode);
                decoder->InitKeyFromText("round trip key", nullptr);
                decoder->DecodeBuffer(data.data(), data.data(), size);
                EXPECT_EQ(data, plain) << name << " mode " << int(mode) << " size " << size;
            }
        }
    }
}

TEST(BlockCiphers, TwoCallsContinueTheChain)
{
    for (const auto& [name, make] : kAllCiphers) {
        const int b = make()->GetBlockParameters().blockSize;
        // 300 is not a multiple of 8, 16 or 24, so the whole run and the split run both end in a
        // partial block.
        const std::string plain = PatternBytes(300, 3);
        for (uint8_t mode = 0; mode < 4; ++mode) {
            auto whole = make();
            whole->SetMode(mode);
            whole->InitKeyFromText("k", nullptr);
            std::string once = plain;
            whole->EncodeBuffer(once.data(), once.data(), 300);
            // CFB and OFB continue from any byte; CTS and CBC from block borders.
            const int first = mode >= cmCFB ? 5 : 2 * b;
            auto split = make();
            split->SetMode(mode);
            split->InitKeyFromText("k", nullptr);
            std::string twice = plain;
            // For the 24-byte class in a block mode this codes 48 and then 252 bytes; in CFB and
            // OFB it codes 5 and then 295. Nothing is reset between the calls, so the second one
            // has to pick up the chain where the first left it.
            split->EncodeBuffer(twice.data(), twice.data(), first);
            split->EncodeBuffer(twice.data() + first, twice.data() + first, 300 - first);
            EXPECT_EQ(Hex(twice), Hex(once)) << name << " mode " << int(mode);
        }
    }
}

// With equal keys the middle layer undoes the first, leaving one plain encipherment. This checks
// the layer order and direction without outside vectors.
TEST(BlockCiphers, TripleDesWithEqualKeysIsSingleDes)
{
    const Bytes k = Unhex("133457799bbcdff1");
    // Both start as one copy of the key; k3 grows to 24 bytes and k2 to 16.
    Bytes k3 = k, k2 = k;
    k3.insert(k3.end(), k.begin(), k.end());
    k3.insert(k3.end(), k.begin(), k.end());
    k2.insert(k2.end(), k.begin(), k.end());
    const Bytes plain = Unhex("0123456789abcdef");
    T1DESCipher single;
    T2DESCipher two;
    T3DESCipher three;
    const std::string expected = EncodeBlockWith(single, k, plain);
    EXPECT_EQ(EncodeBlockWith(three, k3, plain), expected);
    EXPECT_EQ(EncodeBlockWith(two, k2, plain), expected);
}

TEST(BlockCiphers, CompositeDesMixesItsHalves)
{
    const Bytes key = Unhex("0123456789abcdeffedcba9876543210");
    T2DDESCipher cipher;
    cipher.InitKey(key.data(), 16, nullptr);
    // Both 8-byte parts are equal on purpose. The first layer gives L R, L R; the exchange turns
    // this into L L, R R, so the parts now differ. Without the exchange the two halves of the
    // cipher text would be equal.
    Bytes block = Unhex("00112233445566770011223344556677");
    cipher.EncodeBlock(block.data());
    EXPECT_NE(Hex(block.data(), 8), Hex(block.data() + 8, 8));
    cipher.DecodeBlock(block.data());
    EXPECT_EQ(Hex(block.data(), 16), "00112233445566770011223344556677");

    // Layer by layer with single DES: E_K1, swap, D_K2, swap, E_K1.
    Bytes expected = Unhex("00112233445566770011223344556677");
    // Two single DES ciphers keyed with the two 8-byte parts of the key model the composite form
    // from the outside.
    T1DESCipher k1, k2;
    k1.InitKey(key.data(), 8, nullptr);
    k2.InitKey(key.data() + 8, 8, nullptr);
    // Swaps bytes 4 to 7 with bytes 8 to 11, the same exchange that the cipher makes between its
    // layers.
    auto swapMiddle = [](Bytes& b) { std::swap_ranges(b.begin() + 4, b.begin() + 8, b.begin() + 8); };
    k1.EncodeBlock(expected.data()), k1.EncodeBlock(expected.data() + 8), swapMiddle(expected);
    k2.DecodeBlock(expected.data()), k2.DecodeBlock(expected.data() + 8), swapMiddle(expected);
    // No exchange follows the last layer; an extra one here would break the match.
    k1.EncodeBlock(expected.data()), k1.EncodeBlock(expected.data() + 8);
    // A fresh copy of the input, since block was restored by decoding and has served its check.
    Bytes again = Unhex("00112233445566770011223344556677");
    cipher.EncodeBlock(again.data());
    EXPECT_EQ(Hex(again.data(), 16), Hex(expected.data(), 16));

    // Three parts: exchanges 4-7 with 8-11 and 12-15 with 16-19.
    const Bytes key3 = Unhex("0123456789abcdeffedcba987654321089abcdef01234567");
    T3TDESCipher wide;
    wide.InitKey(key3.data(), 24, nullptr);
    T1DESCipher d1, d2, d3;
    d1.InitKey(key3.data(), 8, nullptr);
    d2.InitKey(key3.data() + 8, 8, nullptr);
    d3.InitKey(key3.data() + 16, 8, nullptr);
    // The values run from 0 to 161 in steps of 7, so the 24 bytes are distinct and a misplaced
    // byte would be noticed.
    Bytes model(24);
    for (int i = 0; i < 24; ++i)
        model[i] = static_cast<unsigned char>(i * 7);
    // Copied before the model is coded step by step, so both sides start from the same input.
    Bytes coded = model;
    auto exchange = [](Bytes& b) {
        std::swap_ranges(b.begin() + 4, b.begin() + 8, b.begin() + 8);
        std::swap_ranges(b.begin() + 12, b.begin() + 16, b.begin() + 16);
    };
    for (int p = 0; p < 3; ++p) d1.EncodeBlock(model.data() + 8 * p);
    exchange(model);
    for (int p = 0; p < 3; ++p) d2.DecodeBlock(model.data() + 8 * p);
    exchange(model);
    // The third layer uses K3, where the two-key form above went back to K1.
    for (int p = 0; p < 3; ++p) d3.EncodeBlock(model.data() + 8 * p);
    wide.EncodeBlock(coded.data());
    EXPECT_EQ(Hex(coded.data(), 24), Hex(model.data(), 24));
}

TEST(BlockCiphers, ShortKeysArePaddedAndLongKeysCut)
{
    // 20 bytes fall between the standard sizes, so the key is extended to 24 by four zeros and has
    // to act like key24, with 12 rounds.
    const Bytes key20 = Unhex("000102030405060708090a0b0c0d0e0f10111213");
    Bytes key24 = key20;
    key24.resize(24, 0);
    const Bytes plain = Unhex("00112233445566778899aabbccddeeff");
    TRijndaelCipher a, b;
    EXPECT_EQ(EncodeBlockWith(a, key20, plain), EncodeBlockWith(b, key24, plain));
    EXPECT_EQ(a.Rounds(), 12);

    // A key below the smallest size: ten bytes are filled up to 16.
    const Bytes key10 = Unhex("00112233445566778899");
    Bytes key16 = key10;
    key16.resize(16, 0);
    TTwofishCipher c, d;
    EXPECT_EQ(EncodeBlockWith(c, key10, plain), EncodeBlockWith(d, key16, plain));

    // Here the key is too long. Just the first 32 of the 40 bytes count, so both ciphers must give
    // the same block.
    Bytes key40(40, 0x42);
    Bytes key32(32, 0x42);
    TRijndaelCipher e, f;
    EXPECT_EQ(EncodeBlockWith(e, key40, plain), EncodeBlockWith(f, key32, plain));
    T1DESCipher g;
    // The first 8 bytes are the key of the classic DES vector tested earlier, and the expected
    // block is the same, so the last four bytes must have been ignored.
    const Bytes des12 = Unhex("133457799bbcdff1aabbccdd");
    EXPECT_EQ(EncodeBlockWith(g, des12, Unhex("0123456789abcdef")), "85e813540f0ab405");
}

TEST(BlockCiphers, BlowfishRefusesAnEmptyKey)
{
    TBlowfishCipher cipher;
    try {
        // The null pointer is not read: the refusal comes from KeyBytesFor(), before any key bytes
        // are copied.
        cipher.InitKey(nullptr, 0, nullptr);
        // Reached only if no exception was thrown.
        FAIL();
    } catch (const ECipherException& e) {
        EXPECT_EQ(e.ErrorCode(), kCipherKeyRefused);
    }
    // A refused key must not leave the cipher marked as ready by this flag.
    EXPECT_FALSE(cipher.GetStateFlag(1));
}

TEST(BlockCiphers, UseBeforeKeyingRaisesCode3)
{
    for (const auto& [name, make] : kAllCiphers) {
        auto cipher = make();
        uint8_t data[4] = {};
        try {
            cipher->EncodeBuffer(data, data, 4);
            // Records the failure without leaving the test, so the remaining classes are still
            // checked.
            ADD_FAILURE() << name;
        } catch (const ECipherException& e) {
            EXPECT_EQ(e.ErrorCode(), 3);
            // The message starts with ClassName(), so this also catches a class that reports
            // another one's name.
            EXPECT_EQ(std::string(e.what()), std::string(cipher->ClassName()) + " is not initialized call Init() or InitKey() before.");
        }
        // The check for a key has to guard this entry point too, not just the buffer calls.
        EXPECT_THROW(cipher->StartCoding(caEncode), ECipherException);
    }
}

TEST(BlockCiphers, DefaultVectorIsTheEncipheredAllFfBlock)
{
    const Bytes key = Unhex("000102030405060708090a0b0c0d0e0f");
    TRijndaelCipher cipher;
    cipher.SetMode(cmCBC);
    cipher.InitKey(key.data(), 16, nullptr);
    // In CBC a zero block XORed with the start vector is the vector itself, so the output is the
    // enciphered vector. This makes the default vector visible from outside.
    uint8_t zeros[16] = {};
    cipher.EncodeBuffer(zeros, zeros, 16);
    TRijndaelCipher reference;
    reference.InitKey(key.data(), 16, nullptr);
    uint8_t expected[16];
    std::memset(expected, 0xFF, 16);
    // The first call gives the default vector from a block of $FF bytes, and the second is the CBC
    // step applied to it.
    reference.EncodeBlock(expected);
    reference.EncodeBlock(expected);
    EXPECT_EQ(Hex(zeros, 16), Hex(expected, 16));

    // Passing the cipher's own vector keeps it at all $FF bytes.
    TRijndaelCipher own;
    // A non-null iv is used as given, so unlike the default case the vector is not enciphered; 32
    // hex digits f are 16 bytes of $FF.
    own.InitKey(key.data(), 16, own.InitVectorBuffer());
    EXPECT_EQ(Hex(own.InitVectorBuffer(), 16), std::string(32, 'f'));
}

TEST(BlockCiphers, TextKeyGivesTheSameStateInEveryModeAndWipes)
{
    // Holds the state seen in mode 0, against which the later modes are compared.
    std::string first;
    for (uint8_t mode = 0; mode < 4; ++mode) {
        TTwofishCipher cipher;
        cipher.SetMode(mode);
        cipher.InitKeyFromText("password", nullptr);
        std::string state = Hex(cipher.Feedback(), 16);
        // Switching to CBC after keying makes the next step the same calculation in every round,
        // so a difference can come only from the state that InitKeyFromText() left.
        cipher.SetMode(cmCBC);
        std::string block(16, '\0');
        cipher.EncodeBuffer(block.data(), block.data(), 16);
        state += Hex(block);
        if (mode == 0)
            first = state;
        EXPECT_EQ(state, first) << int(mode);
        // Wiping must clear both state flags and return the feedback register to $FF bytes, not
        // just drop the key schedule.
        cipher.WipeKey();
        EXPECT_FALSE(cipher.GetStateFlag(0));
        EXPECT_FALSE(cipher.GetStateFlag(1));
        EXPECT_EQ(Hex(cipher.Feedback(), 16), std::string(32, 'f'));
    }
}

TEST(BlockCiphers, CipherAsProtection)
{
    // 1000 bytes are 62 blocks of 16 and 8 bytes over, so the tail has to survive the round trip
    // too.
    const std::string plain = PatternBytes(1000, 6);
    std::string data = plain;
    auto encoder = MakeCipher<TSquareCipher>("key");
    encoder->SetMode(cmCBC);
    encoder->CodeBufferComplete(data.data(), static_cast<int64_t>(data.size()), caEncode);
    // A separate cipher made from the same key text decodes, so nothing depends on state left in
    // the encoder.
    auto decoder = MakeCipher<TSquareCipher>("key");
    decoder->SetMode(cmCBC);
    decoder->CodeBufferComplete(data.data(), static_cast<int64_t>(data.size()), caDecode);
    EXPECT_EQ(data, plain);
    // The inner call encodes and the outer one decodes, each with its own cipher object; both have
    // to pass the same last argument.
    EXPECT_EQ(MakeCipher<TSquareCipher>("key")->CodeString(MakeCipher<TSquareCipher>("key")->CodeString("text", caEncode, 16), caDecode, 16), "text");
}

}  // namespace
}  // namespace ruv

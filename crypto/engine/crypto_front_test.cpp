// The database encryption front: pages of every algorithm and mode come back,
// the stored format (password digest as key, all-$FF or stored init vector)
// agrees with OpenSSL, the check block detects a wrong password or mode, and
// the refusals carry their native error numbers.
#include "crypto/engine/crypto_front.h"

#include "crypto/engine/hash.h"
#include "crypto/engine/test_helpers.h"
#include "base/errors/errors.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <algorithm>
#include <type_traits>

namespace ruv {
namespace {

using ruv::testing::Hex;
using ruv::testing::PatternBytes;

// Runs the encryption front through its public functions, with nearly all settings built by one
// helper so that cases differ in few fields. Round trips check the one-shot functions against
// themselves, OpenSSL checks the bytes they produce, and the keyed cipher is then compared with
// them. Further cases cover the check block, the random helpers, the error numbers and who owns
// the key buffer. The tests share no settings, so they can run in any order. An empty password
// makes the helper supply a raw key, because settings with neither are refused.
TRUVCryptoInfo Settings(uint8_t algorithm, uint8_t mode, const char* password, bool useIv)
{
    TRUVCryptoInfo info;
    info.CryptoAlgorithm = algorithm;
    info.CryptoMode = mode;
    info.Password.Assign(password);
    // Byte i is i * 13 + 1 cut to 8 bits: 1, 14, 27 and so on, up to 716 mod 256 = 204 for the
    // last. As 13 is odd, the 56 values are all different, so a misplaced key byte changes the
    // key.
    if (*password == '\0') {
        for (size_t i = 0; i < kCryptoKeyBytes; ++i)
            info.Key[i] = static_cast<uint8_t>(i * 13 + 1);
        info.KeySize = 56;
    }
    info.UseInitVector = useIv ? 1 : 0;
    // The vector is filled even when the flag is off. Its bytes run from $A0 to $BF, never $FF, so
    // using it by mistake shows up in the OpenSSL comparison.
    for (size_t i = 0; i < kCryptoInitVectorBytes; ++i)
        info.InitVector[i] = static_cast<uint8_t>(0xA0 + i);
    return info;
}

TEST(CryptoFront, EveryAlgorithmAndModeRestoresAPage)
{
    const std::string page = PatternBytes(4096, 21);
    // 12 algorithms, 4 modes, 2 key sources and 2 vector choices give 192 combinations.
    for (uint8_t algorithm = 1; algorithm <= kLastCryptoAlgorithm; ++algorithm) {
        for (uint8_t mode = 0; mode <= kLastCryptoMode; ++mode) {
            for (const char* password : {"pass phrase", ""}) {
                for (bool useIv : {false, true}) {
                    const TRUVCryptoInfo info = Settings(algorithm, mode, password, useIv);
                    std::string data = page;
                    EncryptBuffer(info, data.data(), 4096);
                    EXPECT_NE(data, page);
                    std::string again = page;
                    EncryptBuffer(info, again.data(), 4096);
                    EXPECT_EQ(again, data) << "pages are enciphered independently";
                    DecryptBuffer(info, data.data(), 4096);
                    // The casts to int matter: a uint8_t would be streamed as a character, not as
                    // a number.
                    ASSERT_EQ(data, page) << int(algorithm) << "/" << int(mode) << "/" << password << "/" << useIv;
                }
            }
        }
    }
}

// The cipher keyed once codes every buffer byte for byte as the one-shot
// functions do, one buffer after another, and knows its settings.
TEST(CryptoFront, AKeyedBufferCipherCodesAsTheOneShotFunctions)
{
    // Starts at 0, unlike the round trip above: without a cipher both sides must leave the bytes
    // alone, and Matches must still notice changed settings.
    for (uint8_t algorithm = 0; algorithm <= kLastCryptoAlgorithm; ++algorithm) {
        for (uint8_t mode = 0; mode <= kLastCryptoMode; ++mode) {
            for (const char* password : {"pass phrase", ""}) {
                for (bool useIv : {false, true}) {
                    SCOPED_TRACE(std::to_string(algorithm) + "/" + std::to_string(mode) + "/" + password + "/" +
                                 std::to_string(useIv));
                    const TRUVCryptoInfo info = Settings(algorithm, mode, password, useIv);
                    TRUVBufferCipher cipher(info);
                    EXPECT_TRUE(cipher.Matches(info));
                    for (int page = 0; page < 3; ++page) {
                        // The sizes are 4096, 4056 and 4016. 4056 is 253 blocks of 16 bytes plus
                        // 8, so the 16-byte ciphers also meet a partial last block.
                        const std::string plain = PatternBytes(4096 - 40 * page, 30 + page);
                        std::string once = plain, keyed = plain;
                        EncryptBuffer(info, once.data(), int64_t(once.size()));
                        cipher.Encrypt(keyed.data(), int64_t(keyed.size()));
                        ASSERT_EQ(keyed, once);
                        // Decrypting between two encryptions shows that neither direction leaves
                        // state behind that would alter the next buffer.
                        cipher.Decrypt(keyed.data(), int64_t(keyed.size()));
                        ASSERT_EQ(keyed, plain);
                    }
                    // "another" differs from both passwords of the loop, so the answer must be
                    // false in every round.
                    TRUVCryptoInfo other = Settings(algorithm, mode, "another", useIv);
                    EXPECT_FALSE(cipher.Matches(other));
                }
            }
        }
    }
}

// Default settings have no password and a KeySize of 0, which any real cipher refuses with 10704.
// Passing here shows that algorithm 0 needs no key.
TEST(CryptoFront, AlgorithmZeroLeavesTheBufferAlone)
{
    TRUVCryptoInfo info;
    std::string data = "unchanged";
    EncryptBuffer(info, data.data(), 9);
    DecryptBuffer(info, data.data(), 9);
    EXPECT_EQ(data, "unchanged");
}

std::string OpenSsl(const char* name, const uint8_t* key, const uint8_t* iv, const std::string& data)
{
    cipher_test::loadOpenSslProviders();
    EVP_CIPHER* type = EVP_CIPHER_fetch(nullptr, name, nullptr);
    // This text can never equal a 4096-byte ciphertext, so a missing cipher makes the caller's
    // comparison fail instead of passing unnoticed.
    if (type == nullptr)
        return "unavailable";
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, type, nullptr, key, iv);
    // Without padding the output is as long as the input. No final call is needed: 4096 bytes are
    // 256 whole AES blocks in CBC, and CFB8 works byte by byte.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    std::string out(data.size(), '\0');
    int len = 0;
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(type);
    return out;
}

TEST(CryptoFront, StoredFormatIsDigestKeyWithFixedVector)
{
    // AES-128 from a password: key = RIPEMD-128 digest of the password,
    // vector all $FF without the stored one, the stored vector with it.
    const std::string page = PatternBytes(4096, 5);
    const std::string key = THash::DigestOfText(&TRipeMD128Hash::Class(), "open sesame", nullptr, 1);
    uint8_t ff[16];
    std::memset(ff, 0xFF, 16);

    // The helper stores a vector but leaves its flag off, so agreement with the $FF vector proves
    // that the stored one is ignored.
    TRUVCryptoInfo info = Settings(craRijndael_128, acmCBC, "open sesame", false);
    std::string ours = page;
    EncryptBuffer(info, ours.data(), 4096);
    EXPECT_TRUE(ours == OpenSsl("AES-128-CBC", reinterpret_cast<const uint8_t*>(key.data()), ff, page));

    info.UseInitVector = 1;
    // The matching OpenSSL mode is CFB8, which feeds back one ciphertext byte at a time, not a
    // whole block. AES takes only the first 16 of the 32 stored vector bytes.
    info.CryptoMode = acmCFB;
    ours = page;
    EncryptBuffer(info, ours.data(), 4096);
    EXPECT_TRUE(ours == OpenSsl("AES-128-CFB8", reinterpret_cast<const uint8_t*>(key.data()), info.InitVector.data(), page));

    // AES-256 uses the RIPEMD-256 digest; a raw key uses its KeySize bytes.
    const std::string key256 = THash::DigestOfText(&TRipeMD256Hash::Class(), "open sesame", nullptr, 1);
    TRUVCryptoInfo wide = Settings(craRijndael_256, acmCBC, "open sesame", false);
    ours = page;
    EncryptBuffer(wide, ours.data(), 4096);
    EXPECT_TRUE(ours == OpenSsl("AES-256-CBC", reinterpret_cast<const uint8_t*>(key256.data()), ff, page));

    TRUVCryptoInfo raw = Settings(craRijndael_128, acmCBC, "", false);
    // The helper declares 56 key bytes in use; 16 is exactly what OpenSSL reads from the same
    // pointer for AES-128.
    raw.KeySize = 16;
    ours = page;
    EncryptBuffer(raw, ours.data(), 4096);
    EXPECT_TRUE(ours == OpenSsl("AES-128-CBC", raw.Key.data(), ff, page));
}

TEST(CryptoFront, CheckBlockAcceptsTheRightSettingsOnly)
{
    for (uint8_t algorithm = 1; algorithm <= kLastCryptoAlgorithm; ++algorithm) {
        // Even algorithms use the stored vector and odd ones the fixed vector, so both kinds are
        // covered in one pass.
        const TRUVCryptoInfo info = Settings(algorithm, acmCBC, "right", algorithm % 2 == 0);
        TRUVCryptoHeader block{};
        InitCryptoHeader(info, block.data());
        EXPECT_EQ(block[260], algorithm);
        EXPECT_EQ(block[261], acmCBC);
        // Byte 262 is 1 for settings with a password and 0 for a raw key, as the Blowfish case
        // below shows.
        EXPECT_EQ(block[262], 1);
        // Bytes 263 to 267, the last five of the 268, must stay zero.
        EXPECT_EQ(std::count(block.begin() + 263, block.end(), 0), 5);
        const TRUVCryptoHeader stored = block;
        EXPECT_TRUE(CheckCryptoHeader(block.data(), info));
        EXPECT_EQ(block, stored);
        EXPECT_FALSE(CheckCryptoHeader(block.data(), Settings(algorithm, acmCBC, "wrong", algorithm % 2 == 0)));
        EXPECT_FALSE(CheckCryptoHeader(block.data(), Settings(algorithm, acmOFB, "right", algorithm % 2 == 0)));
    }
    TRUVCryptoInfo raw = Settings(craBlowfish, acmCFB, "", false);
    TRUVCryptoHeader block{};
    InitCryptoHeader(raw, block.data());
    EXPECT_EQ(block[262], 0);
    EXPECT_TRUE(CheckCryptoHeader(block.data(), raw));
    // Flips a single bit, turning byte 3 from 40 into 41. All 56 bytes are in use here, so the
    // check must notice it.
    raw.Key[3] ^= 1;
    EXPECT_FALSE(CheckCryptoHeader(block.data(), raw));
}

TEST(CryptoFront, UnencryptedCheckBlockIsZerosAndAcceptsAnything)
{
    TRUVCryptoInfo none;
    TRUVCryptoHeader block{};
    InitCryptoHeader(none, block.data());
    EXPECT_EQ(std::count(block.begin(), block.end(), 0), static_cast<long>(kCryptoHeaderSize));
    EXPECT_TRUE(CheckCryptoHeader(block.data(), none));
}

TEST(CryptoFront, RandomPartsDifferEveryTime)
{
    const TRUVCryptoInfo info = Settings(craTwofish_256, acmCTS, "p", false);
    TRUVCryptoHeader a{}, b{};
    InitCryptoHeader(info, a.data());
    InitCryptoHeader(info, b.data());
    // Equal settings must still give different blocks, so a stored block cannot be compared with a
    // newly made one; CheckCryptoHeader has to decipher it.
    EXPECT_NE(a, b);
    std::string x(64, '\0'), y(64, '\0');
    FillRandomBuffer(x.data(), 64);
    FillRandomBuffer(y.data(), 64);
    // Two runs of 64 random bytes agree with a chance of 1 in 2^512, so this does not fail by
    // accident.
    EXPECT_NE(x, y);
    const std::string text = RandomText(100);
    EXPECT_EQ(text.size(), 100u);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_NE(RandomText(100), text);
    EXPECT_EQ(RandomText(0), "");
}

TEST(CryptoFront, RefusalsCarryTheirNativeErrors)
{
    struct Case {
        uint8_t algorithm, mode;
        const char* password;
        uint16_t keySize;
        int32_t encryptError, decryptError;
        const char* message;
    };
    // Each row has one fault only: 13 and 4 are one past the last algorithm and mode, and the
    // third row has valid values but no key.
    const Case cases[] = {
        {13, 0, "p", 0, 10699, 10700, "Error - unknown crypto algorithm = 13 - Native error: 10699"},
        {1, 4, "p", 0, 10701, 10702, "Error - unknown crypto mode = 4 - Native error: 10701"},
        {1, 0, "", 0, 10704, 10705, "Error - encryption key is empty - Native error: 10704"},
    };
    for (const Case& c : cases) {
        TRUVCryptoInfo info = Settings(c.algorithm, c.mode, c.password, false);
        // The helper has just set 56 raw bytes for the empty password, which would be accepted, so
        // the size is put back to 0.
        if (*c.password == '\0')
            info.KeySize = c.keySize;
        std::string data = "buffer";
        try {
            EncryptBuffer(info, data.data(), 6);
            ADD_FAILURE();
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), c.encryptError);
            EXPECT_STREQ(e.what(), c.message);
        }
        try {
            DecryptBuffer(info, data.data(), 6);
            ADD_FAILURE();
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), c.decryptError);
        }
        EXPECT_EQ(data, "buffer");
    }
}

// The key size counts only bytes the key buffer holds: settings whose key
// buffer is shorter (or was moved away) key with what is there, or are
// refused as empty, instead of reading past the buffer.
TEST(CryptoFront, KeySizeStaysWithinTheKeyBuffer)
{
    TRUVCryptoInfo info = Settings(craRijndael_128, acmCBC, "", false);
    info.KeySize = 16;
    // The move takes the key buffer but merely copies the integer KeySize, so info still claims 16
    // bytes that it no longer holds.
    const TRUVCryptoInfo movedTo = std::move(info);
    std::string data = "buffer";
    try {
        EncryptBuffer(info, data.data(), 6);
        ADD_FAILURE();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 10704);
    }
    EXPECT_EQ(data, "buffer");

    TRUVCryptoInfo shortKey = movedTo.Clone();
    // KeySize is still 16 but the buffer holds 8 bytes, so the result must equal that of a full
    // buffer with KeySize 8.
    shortKey.Key = TSecureBuffer(movedTo.Key.data(), 8);
    TRUVCryptoInfo eightBytes = movedTo.Clone();
    eightBytes.KeySize = 8;
    std::string a = "same page", b = "same page";
    EncryptBuffer(shortKey, a.data(), 9);
    EncryptBuffer(eightBytes, b.data(), 9);
    EXPECT_EQ(a, b);
}

TEST(CryptoFront, SettingsCopyOnlyOnPurpose)
{
    static_assert(!std::is_copy_constructible_v<TRUVCryptoInfo>);
    const TRUVCryptoInfo info = Settings(craSquare, acmOFB, "secret", true);
    const TRUVCryptoInfo copy = info.Clone();
    EXPECT_EQ(copy.Password.view(), "secret");
    // Different addresses show that the clone owns its key bytes and does not depend on the
    // lifetime of the source.
    EXPECT_NE(copy.Key.data(), info.Key.data());
    std::string a = "same", b = "same";
    // Equal ciphertext shows that the algorithm, mode, vector and vector flag were cloned too.
    EncryptBuffer(info, a.data(), 4);
    EncryptBuffer(copy, b.data(), 4);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace ruv

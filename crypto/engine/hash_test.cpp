// Hash classes against the published vectors of their standards, against
// OpenSSL and Python on the same inputs, fed whole and in pieces; the 64-bit
// length field; the checksums' check values; hashing as a protection.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "crypto/engine/hash.h"

#include "crypto/engine/test_helpers.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/sha.h>

#include <cstring>
#include <sstream>

namespace ruv {
namespace {

using ruv::testing::Hex;
using ruv::testing::PatternBytes;
using ruv::testing::RunPython;

// Hashes the text in one go with no protection chained in, and returns lowercase hex, so the
// result compares directly with the strings in the vector table and the output of OpenSSL and
// Python.
std::string Digest(THashClass hashClass, std::string_view data)
{
    return Hex(THash::DigestOfText(hashClass, data, nullptr, 1));
}

// 1,000,000 bytes are exactly 15,625 blocks of 64, so the padding and the length field fall into a
// block of their own.
const std::string kMillionA(1000000, 'a');
// 56 bytes, or 448 bits: the shortest message whose padding spills over, since 56 + 1 marker byte
// + 8 length bytes = 65, one more than a block holds.
const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// 80 bytes, so one whole block is transformed before the remaining 16 are padded.
const std::string kDigits8 = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

// One row of the table. The digest is lowercase hex without separators and must be as long as the
// class's digest, because the whole strings are compared.
struct Vector {
    THashClass hashClass;
    std::string message;
    const char* digest;
};

TEST(Hash, PublishedVectors)
{
    const Vector vectors[] = {
        // RFC 1320
        {&TMD4Hash::Class(), "", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {&TMD4Hash::Class(), "a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {&TMD4Hash::Class(), "abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {&TMD4Hash::Class(), "message digest", "d9130a8164549fe818874806e1c7014b"},
        {&TMD4Hash::Class(), "abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {&TMD4Hash::Class(), kAlnum, "043f8582f241db351ce627e153e7f0e4"},
        {&TMD4Hash::Class(), kDigits8, "e33b4ddc9c38f2199c3e7b164fcc0536"},
        // RFC 1321
        {&TMD5Hash::Class(), "", "d41d8cd98f00b204e9800998ecf8427e"},
        {&TMD5Hash::Class(), "a", "0cc175b9c0f1b6a831c399e269772661"},
        {&TMD5Hash::Class(), "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {&TMD5Hash::Class(), "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {&TMD5Hash::Class(), "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {&TMD5Hash::Class(), kAlnum, "d174ab98d277d9f5a5611c2c9f419d9f"},
        {&TMD5Hash::Class(), kDigits8, "57edf4a22be3c955ac49da2e2107b67a"},
        // FIPS 180 (SHA-0) and FIPS 180-1 (SHA-1)
        {&TSHAHash::Class(), "abc", "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880"},
        {&TSHAHash::Class(), k448, "d2516ee1acfa5baf33dfc1c471e438449ef134c8"},
        {&TSHAHash::Class(), kMillionA, "3232affa48628a26653b5aaa44541fd90d690603"},
        {&TSHA1Hash::Class(), "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {&TSHA1Hash::Class(), k448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {&TSHA1Hash::Class(), kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // The RIPEMD authors' vectors
        {&TRipeMD128Hash::Class(), "", "cdf26213a150dc3ecb610f18f6b38b46"},
        {&TRipeMD128Hash::Class(), "a", "86be7afa339d0fc7cfc785e72f578d33"},
        {&TRipeMD128Hash::Class(), "abc", "c14a12199c66e4ba84636b0f69144c77"},
        {&TRipeMD128Hash::Class(), "message digest", "9e327b3d6e523062afc1132d7df9d1b8"},
        {&TRipeMD128Hash::Class(), "abcdefghijklmnopqrstuvwxyz", "fd2aa607f71dc8f510714922b371834e"},
        {&TRipeMD128Hash::Class(), k448, "a1aa0689d0fafa2ddc22e88b49133a06"},
        {&TRipeMD128Hash::Class(), kAlnum, "d1e959eb179c911faea4624c60c5c702"},
        {&TRipeMD128Hash::Class(), kDigits8, "3f45ef194732c2dbb2c4a2c769795fa3"},
        {&TRipeMD128Hash::Class(), kMillionA, "4a7f5723f954eba1216c9d8f6320431f"},
        {&TRipeMD160Hash::Class(), "", "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
        {&TRipeMD160Hash::Class(), "a", "0bdc9d2d256b3ee9daae347be6f4dc835a467ffe"},
        {&TRipeMD160Hash::Class(), "abc", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
        {&TRipeMD160Hash::Class(), "message digest", "5d0689ef49d2fae572b881b123a85ffa21595f36"},
        {&TRipeMD160Hash::Class(), k448, "12a053384a9c0c88e405a06c27dcf49ada62eb2b"},
        {&TRipeMD160Hash::Class(), kMillionA, "52783243c1697bdbe16d37f97f68f08325dc1528"},
        {&TRipeMD256Hash::Class(), "", "02ba4c4e5f8ecd1877fc52d64d30e37a2d9774fb1e5d026380ae0168e3c5522d"},
        {&TRipeMD256Hash::Class(), "a", "f9333e45d857f5d90a91bab70a1eba0cfb1be4b0783c9acfcd883a9134692925"},
        {&TRipeMD256Hash::Class(), "abc", "afbd6e228b9d8cbbcef5ca2d03e6dba10ac0bc7dcbe4680e1e42d2e975459b65"},
        {&TRipeMD256Hash::Class(), "message digest",
         "87e971759a1ce47a514d5c914c392c9018c7c46bc14465554afcdf54a5070c0e"},
        {&TRipeMD320Hash::Class(), "",
         "22d65d5661536cdc75c1fdf5c6de7b41b9f27325ebc61e8557177d705a0ec880151c3a32a00899b8"},
        {&TRipeMD320Hash::Class(), "a",
         "ce78850638f92658a5a585097579926dda667a5716562cfcf6fbe77f63542f99b04705d6970dff5d"},
        {&TRipeMD320Hash::Class(), "abc",
         "de4c01b3054f8930a79d09ae738e92301e5a17085beffdc1b8d116713e74f82fa942d64cdbc4682d"},
    };
    // EXPECT rather than ASSERT lets the loop report every failing row. The message shows the
    // length instead of the text, which for the longest row would be a million characters.
    for (const Vector& v : vectors)
        EXPECT_EQ(Digest(v.hashClass, v.message), v.digest) << v.hashClass->name << " of " << v.message.size() << " bytes";
}

// OpenSSL's digests, with the legacy provider for MD4.
class OpenSslDigests : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite, so the providers are in place
    // before Reference fetches a digest by name.
    static void SetUpTestSuite() { cipher_test::loadOpenSslProviders(); }
    // Returns the digest as hex, or the word "unavailable" when no loaded provider offers the
    // name. That word can never equal a hex digest, so a missing algorithm shows up as a failure
    // and not as a match.
    static std::string Reference(const char* name, std::string_view data)
    {
        EVP_MD* md = EVP_MD_fetch(nullptr, name, nullptr);
        if (md == nullptr)
            return "unavailable";
        // The buffer has room for the largest digest OpenSSL produces; EVP_Digest sets size to the
        // real length, and only that many bytes go into the hex string.
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        EVP_Digest(data.data(), data.size(), out, &size, md, nullptr);
        // EVP_MD_fetch hands over a reference that the caller must release, and EVP_Digest does
        // not take it.
        EVP_MD_free(md);
        return Hex(out, size);
    }
};

const std::pair<THashClass, const char*> kOpenSslPairs[] = {{&TMD4Hash::Class(), "MD4"},
                                                            {&TMD5Hash::Class(), "MD5"},
                                                            {&TSHA1Hash::Class(), "SHA1"},
                                                            {&TRipeMD160Hash::Class(), "RIPEMD160"}};

TEST_F(OpenSslDigests, AgreeOnEveryLengthAcrossTheBlockBoundaries)
{
    for (const auto& [hashClass, name] : kOpenSslPairs) {
        // Checked once per algorithm before the loop, so that a missing provider is reported as
        // such and not as a digest mismatch at size 0.
        ASSERT_NE(Reference(name, "abc"), "unavailable") << name;
        // 300 bytes are four blocks and 44 bytes, so the range crosses each kind of edge several
        // times: the padding spills over from 55 to 56, 119 to 120, 183 to 184 and 247 to 248, and
        // blocks fill up at 64, 128, 192 and 256.
        for (size_t size = 0; size <= 300; ++size) {
            const std::string data = PatternBytes(size, static_cast<unsigned>(size));
            ASSERT_EQ(Digest(hashClass, data), Reference(name, data)) << name << " size " << size;
        }
    }
}

TEST(Hash, PiecesOfEverySizeGiveTheSameDigest)
{
    // 334 = 5 * 64 + 14: several whole blocks and a partial one. The length must stay even for the
    // XOR32 case below.
    const std::string data = PatternBytes(334, 5);
    const THashClass classes[] = {&TMD4Hash::Class(),       &TMD5Hash::Class(),       &TRipeMD128Hash::Class(),
                                  &TRipeMD160Hash::Class(), &TRipeMD256Hash::Class(), &TRipeMD320Hash::Class(),
                                  &TSHAHash::Class(),       &TSHA1Hash::Class(),      &TSquareHash::Class(),
                                  &TXOR16Hash::Class(),     &TXOR32Hash::Class(),     &TCRC32Hash::Class(),
                                  &TCRC16_CCITTHash::Class(), &TCRC16_StandardHash::Class()};
    for (THashClass hashClass : classes) {
        // The reference is the class's own digest of the whole message, so this test shows that
        // cutting makes no difference, not that the algorithm is right; the vector tests cover
        // that.
        const std::string whole = Digest(hashClass, data);
        // XOR32 takes the odd first byte of each call alone, so only even
        // pieces of an even-sized message keep its value.
        const bool evenPiecesOnly = hashClass == &TXOR32Hash::Class();
        // Going up to 130 covers pieces smaller than a block, exactly one block, and more than two
        // blocks in a single call, with every alignment of the buffered remainder in between.
        for (size_t piece = 1; piece <= 130; ++piece) {
            if (evenPiecesOnly && piece % 2 != 0)
                continue;
            auto hash = hashClass->create(nullptr);
            hash->StartHash();
            // The last call gets whatever is left: with pieces of 100, the 334 bytes go in as 100,
            // 100, 100 and 34.
            for (size_t pos = 0; pos < data.size(); pos += piece)
                hash->HashBuffer(data.data() + pos, static_cast<int64_t>(std::min(piece, data.size() - pos)));
            // GetDigest is read only after this call. In the MD4 family the digest bytes are also
            // the chaining state, so before the padding block is transformed they hold an
            // intermediate value.
            hash->FinishHash();
            ASSERT_EQ(Hex(hash->GetDigest(), static_cast<size_t>(hash->GetDigestSize())), whole)
                << hashClass->name << " piece " << piece;
        }
    }
}

TEST(Hash, PythonAgrees)
{
    // All messages are joined without separators into one input of 1543 bytes. The script cuts it
    // up again by the same sizes, so the two size lists here and the one in the script must stay
    // identical and in the same order.
    std::string input;
    for (size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u})
        input += PatternBytes(size, static_cast<unsigned>(size) + 100);
    // MD4 and RIPEMD-160 come from Botan because hashlib guarantees only MD5 and SHA-1 of these
    // four; the others depend on the OpenSSL it was built with.
    const std::string script = R"(
import sys, hashlib, botan2
data = open(sys.argv[1], 'rb').read()
pos = 0
for n in (0, 1, 55, 56, 63, 64, 65, 119, 120, 1000):
    m = data[pos:pos + n]; pos += n
    md4 = botan2.HashFunction('MD4'); md4.update(m)
    rmd = botan2.HashFunction('RIPEMD-160'); rmd.update(m)
    print(hashlib.md5(m).hexdigest(), hashlib.sha1(m).hexdigest(), md4.final().hex(), rmd.final().hex())
)";
    std::istringstream lines(RunPython(script, input));
    for (size_t size : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        const std::string data = PatternBytes(size, static_cast<unsigned>(size) + 100);
        std::string md5, sha1, md4, rmd160;
        // The order must follow the script's print statement. If the output runs short, the
        // strings stay empty and the comparisons below fail.
        lines >> md5 >> sha1 >> md4 >> rmd160;
        EXPECT_EQ(Digest(&TMD5Hash::Class(), data), md5) << size;
        EXPECT_EQ(Digest(&TSHA1Hash::Class(), data), sha1) << size;
        EXPECT_EQ(Digest(&TMD4Hash::Class(), data), md4) << size;
        EXPECT_EQ(Digest(&TRipeMD160Hash::Class(), data), rmd160) << size;
    }
}

// Counts transformed blocks and lets a test place the byte counter.
template <typename Base>
class Probe : public Base {
public:
    using Base::Base;
    // Padding blocks arrive here too, because PadAndTransform calls the virtual TransformBlock.
    // After FinishHash, last therefore holds the final padded block with the length field in bytes
    // 56 to 63. The bytes are copied, since the caller's buffer may be reused.
    void TransformBlock(const uint8_t* block) override
    {
        ++blocks;
        last.assign(block, block + 64);
        // The qualified call runs the real transform. TMD5Hash in turn names its own
        // TransformBlocks, so the call does not come back through the override below and the block
        // is counted once.
        Base::TransformBlock(block);
    }
    void TransformBlocks(const uint8_t* blocks, size_t count) override
    {
        // The parameter blocks hides the member of the same name, hence this->.
        this->blocks += static_cast<int>(count);
        // Keeps only the last block of the run: for count 3, bytes 128 to 191. This needs count to
        // be at least 1.
        last.assign(blocks + 64 * (count - 1), blocks + 64 * count);
        Base::TransformBlocks(blocks, count);
    }
    // InitState sets count_ to 0, so the value has to be placed after the state is set up and
    // before data is fed. Use multiples of 64, which agree with an empty block buffer.
    void SetByteCount(uint64_t count) { this->count_ = count; }
    int blocks = 0;
    std::vector<uint8_t> last;
};

TEST(Hash, FiftyFiveBytesFinishInOneBlockFiftySixInTwo)
{
    // 55 + 1 marker byte + 8 length bytes fill one block exactly. From 56 on a second block is
    // needed; at 64 the data fills the first block and the second is padding alone.
    for (size_t size : {55u, 56u, 63u, 64u}) {
        Probe<TMD5Hash> hash;
        hash.StartHash();
        const std::string data(size, 'x');
        hash.HashBuffer(data.data(), static_cast<int64_t>(size));
        hash.FinishHash();
        EXPECT_EQ(hash.blocks, size < 56 ? 1 : 2) << size;
    }
}

// The reference sets the byte counter of OpenSSL's own chaining state, which
// only the low-level digest contexts (deprecated since OpenSSL 3.0) expose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
TEST(Hash, LengthFieldCountsBeyondTwoToThe29Bytes)
{
    // Place the counter as if 2^32 + 5 bytes (a multiple of 64 plus 5) had
    // been fed; the length block must hold the full 64-bit bit count.
    const uint64_t count = (uint64_t(1) << 32) + 5;
    Probe<TMD5Hash> md5;
    md5.StartHash();
    // count - 5 is 2^32, a multiple of 64, so "hello" starts a fresh block. The state still holds
    // the initial words, so the digest belongs to no real message and has meaning only against a
    // reference prepared the same way.
    md5.SetByteCount(count - 5);
    md5.HashBuffer("hello", 5);
    md5.FinishHash();
    uint64_t stored = 0;
    // MD5 stores the length with its lowest byte first. The expected value is 2^35 + 40, so byte
    // 56 is 0x28, byte 60 is 0x08 and the other six are zero.
    for (int i = 0; i < 8; ++i)
        stored |= uint64_t(md5.last[56 + i]) << (8 * i);
    EXPECT_EQ(stored, count * 8);

    // OpenSSL from the same chaining state with the same counter agrees.
    MD5_CTX reference;
    MD5_Init(&reference);
    // Nl and Nh are the low and high halves of OpenSSL's bit count. 2^32 bytes are 2^35 bits,
    // giving Nl = 0 and Nh = 8. They must be set after MD5_Init, which clears them.
    reference.Nl = static_cast<MD5_LONG>((count - 5) * 8);
    reference.Nh = static_cast<MD5_LONG>(((count - 5) * 8) >> 32);
    MD5_Update(&reference, "hello", 5);
    unsigned char expected[16];
    MD5_Final(expected, &reference);
    EXPECT_EQ(Hex(md5.GetDigest(), 16), Hex(expected, 16));

    Probe<TSHA1Hash> sha1;
    sha1.StartHash();
    // 2^29 bytes are 2^32 bits, the first count that no longer fits in 32 bits. The three extra
    // blocks put something in the low half as well and keep the count a multiple of 64.
    sha1.SetByteCount((uint64_t(1) << 29) + 64 * 3);
    sha1.HashBuffer("abc", 3);
    sha1.FinishHash();
    SHA_CTX shaReference;
    SHA1_Init(&shaReference);
    // 2^32 + 1536 bits, so Nl becomes 1536 and Nh becomes 1.
    const uint64_t bits = ((uint64_t(1) << 29) + 64 * 3) * 8;
    shaReference.Nl = static_cast<SHA_LONG>(bits);
    shaReference.Nh = static_cast<SHA_LONG>(bits >> 32);
    SHA1_Update(&shaReference, "abc", 3);
    unsigned char shaExpected[20];
    SHA1_Final(shaExpected, &shaReference);
    EXPECT_EQ(Hex(sha1.GetDigest(), 20), Hex(shaExpected, 20));
    EXPECT_EQ(sha1.last[59], 1);  // bit 32 of the length, big-endian field
}
#pragma GCC diagnostic pop

TEST(Hash, ChecksumCheckValues)
{
    // Returns a checksum as a number, reading the digest bytes as little-endian: bytes 22 88
    // become 0x8822. It suits digests of up to four bytes; with longer ones the higher bytes would
    // be shifted out.
    auto value = [](THashClass hashClass, std::string_view data) {
        auto hash = hashClass->create(nullptr);
        hash->StartHash();
        hash->HashBuffer(data.data(), static_cast<int64_t>(data.size()));
        hash->FinishHash();
        uint32_t v = 0;
        for (int i = hash->GetDigestSize() - 1; i >= 0; --i)
            v = v << 8 | hash->GetDigest()[i];
        return v;
    };
    // "123456789" is the customary check input of CRC catalogues, so these results can be compared
    // with published tables.
    EXPECT_EQ(value(&TCRC32Hash::Class(), "123456789"), 0xCBF43926u);
    EXPECT_EQ(value(&TCRC16_StandardHash::Class(), "123456789"), 0xBB3Du);
    // This CCITT register takes the message without the two augmenting zero
    // bytes; with them it is the published CRC-16/SPI-FUJITSU (AUG-CCITT) check.
    EXPECT_EQ(value(&TCRC16_CCITTHash::Class(), std::string_view("123456789\0\0", 11)), 0xE5CCu);
    EXPECT_EQ(value(&TCRC16_CCITTHash::Class(), "abc"), 0xD278u);
    EXPECT_EQ(value(&TXOR16Hash::Class(), "abc"), 0x8822u);
    EXPECT_EQ(value(&TXOR32Hash::Class(), "abc"), 0x6F42u);
    // With no input the register stays at zero.
    EXPECT_EQ(value(&TXOR16Hash::Class(), ""), 0u);
    // A single byte is just the odd first byte of its call, and it comes out unchanged.
    EXPECT_EQ(value(&TXOR32Hash::Class(), "\x5A"), 0x5Au);
}

TEST(Hash, SelfTestVectorsAreTheDigestsOfAbc)
{
    // The list is kept by hand, here and in the pieces test; a new hash class is covered only once
    // it is added to both.
    const THashClass classes[] = {&TMD4Hash::Class(),       &TMD5Hash::Class(),       &TRipeMD128Hash::Class(),
                                  &TRipeMD160Hash::Class(), &TRipeMD256Hash::Class(), &TRipeMD320Hash::Class(),
                                  &TSHAHash::Class(),       &TSHA1Hash::Class(),      &TSquareHash::Class(),
                                  &TXOR16Hash::Class(),     &TXOR32Hash::Class(),     &TCRC32Hash::Class(),
                                  &TCRC16_CCITTHash::Class(), &TCRC16_StandardHash::Class()};
    for (THashClass hashClass : classes) {
        auto hash = hashClass->create(nullptr);
        // The stored vector is read for GetDigestSize bytes, so each class's vector must be at
        // least as long as its digest.
        EXPECT_EQ(Digest(hashClass, "abc"),
                  Hex(hash->GetSelfTestVector(), static_cast<size_t>(hash->GetDigestSize())))
            << hashClass->name;
    }
    // Pins the default, so changing it has to be a deliberate step that also touches this test.
    EXPECT_EQ(DefaultHashClass(), &TRipeMD256Hash::Class());
}

TEST(Hash, ShaAndSha1DifferAndSquareHashIsStable)
{
    // The two classes share their code and differ in the rotate_ flag, which selects the
    // compression variant. If the flag were lost, both would give the same digest and this line
    // would fail.
    EXPECT_NE(Digest(&TSHAHash::Class(), "x"), Digest(&TSHA1Hash::Class(), "x"));
    EXPECT_NE(Digest(&TSquareHash::Class(), "a"), Digest(&TSquareHash::Class(), "b"));
    // 32 hex digits, that is, a digest of 16 bytes.
    EXPECT_EQ(Digest(&TSquareHash::Class(), "abc").size(), 32u);
}

TEST(Hash, AsProtectionEncodeThenDecodeRestores)
{
    for (THashClass hashClass : {&TMD5Hash::Class(), &TSHA1Hash::Class(), &TRipeMD256Hash::Class(), &TSquareHash::Class()}) {
        const std::string plain = PatternBytes(1000, 3);
        std::string data = plain;
        auto encoder = hashClass->create(nullptr);
        encoder->CodeBufferComplete(data.data(), static_cast<int64_t>(data.size()), caEncode);
        // Without this check, a coder that leaves the buffer untouched would pass the round trip.
        EXPECT_NE(data, plain);
        // Decoding uses a new object, so it cannot lean on state left behind by the encoder.
        auto decoder = hashClass->create(nullptr);
        decoder->CodeBufferComplete(data.data(), static_cast<int64_t>(data.size()), caDecode);
        EXPECT_EQ(data, plain) << hashClass->name;
    }
}

TEST(Hash, CalcThroughProtectionEqualsDirectDigest)
{
    const std::string data = PatternBytes(5000, 8);
    auto hash = TRipeMD160Hash::Class().create(nullptr);
    std::string copy = data;
    // With caCalc the data is only read: the buffer must come back unchanged, and the digest is
    // ready without the caller starting or finishing the hash.
    hash->CodeBufferComplete(copy.data(), static_cast<int64_t>(copy.size()), caCalc);
    EXPECT_EQ(copy, data);
    EXPECT_EQ(Hex(hash->GetDigest(), 20), Digest(&TRipeMD160Hash::Class(), data));

    std::stringstream stream(data);
    auto streamed = TRipeMD160Hash::Class().create(nullptr);
    // No destination stream is given, as nothing is written. The equal digest below shows that a
    // size of -1 takes in the whole stream.
    streamed->CodeStream(&stream, nullptr, -1, caCalc);
    EXPECT_EQ(Hex(streamed->GetDigest(), 20), Digest(&TRipeMD160Hash::Class(), data));
    // str() returns the full contents whatever the read position, so having read the stream does
    // not affect the comparison.
    EXPECT_EQ(stream.str(), data);
}

TEST(Hash, MacKeysTheDigestWithItsPassword)
{
    // Builds a new TMAC on each call, so no password or state carries over between the
    // comparisons.
    auto digestWith = [](const char* password) {
        auto mac = std::make_shared<TMAC>();
        mac->SetPassword(password);
        return THash::DigestOfText(&TMD5Hash::Class(), "message", mac, 16);
    };
    // An empty password adds nothing: the result equals the digest with no MAC at all.
    EXPECT_EQ(digestWith(""), THash::DigestOfText(&TMD5Hash::Class(), "message", nullptr, 16));
    EXPECT_NE(digestWith("secret"), digestWith(""));
    EXPECT_NE(digestWith("secret"), digestWith("Secret"));
    EXPECT_EQ(digestWith("secret"), digestWith("secret"));

    // A chained plain protection scrambles the finished digest.
    auto scrambler = std::shared_ptr<TProtection>(TMD5Hash::Class().create(nullptr).release());
    // Only the difference is checked here; the scrambled value itself is not pinned.
    EXPECT_NE(THash::DigestOfText(&TMD5Hash::Class(), "message", scrambler, 16),
              THash::DigestOfText(&TMD5Hash::Class(), "message", nullptr, 16));
}

}  // namespace
}  // namespace ruv

// MD4, MD5, RIPEMD-128/160/256/320, SHA and SHA-1: the hashes that share
// MD4's 64-byte block, byte count and padding. The state words live in the
// digest bytes (little-endian) so that the digest is also the chaining state.
#include "crypto/engine/hash.h"

#include "crypto/cores/bytes.h"
#include "crypto/cores/sha1.h"
#include "crypto/engine/block_hash.h"
#include "crypto/engine/byte_routines.h"

#include <array>
#include <cmath>
#include <cstring>

namespace ruv {

namespace {

constexpr uint32_t kInitialWords[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0,
                                        0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x3C2D1E0F};

void LoadBlock(const uint8_t* block, uint32_t x[16])
{
    for (int i = 0; i < 16; ++i)
        x[i] = cores::loadLittleEndian32(block + 4 * i);
}

// ---- RIPEMD tables ----
constexpr uint8_t kRL[80] = {0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 7,  4,  13, 1,
                             10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8, 3, 10, 14, 4, 9, 15, 8, 1,
                             2, 7, 0, 6, 13, 11, 5, 12, 1, 9, 11, 10, 0, 8, 12, 4, 13, 3, 7, 15,
                             14, 5, 6, 2, 4, 0, 5, 9, 7, 12, 2, 10, 14, 1, 3, 8, 11, 6, 15, 13};
constexpr uint8_t kRR[80] = {5, 14, 7, 0, 9, 2, 11, 4, 13, 6, 15, 8, 1, 10, 3, 12, 6, 11, 3, 7,
                             0, 13, 5, 10, 14, 15, 8, 12, 4, 9, 1, 2, 15, 5, 1, 3, 7, 14, 6, 9,
                             11, 8, 12, 2, 10, 0, 4, 13, 8, 6, 4, 1, 3, 11, 15, 0, 5, 12, 2, 13,
                             9, 7, 10, 14, 12, 15, 10, 4, 1, 5, 8, 7, 6, 2, 13, 14, 0, 3, 9, 11};
constexpr uint8_t kSL[80] = {11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8, 7, 6, 8, 13,
                             11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12, 11, 13, 6, 7, 14, 9, 13, 15,
                             14, 8, 13, 6, 5, 12, 7, 5, 11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6,
                             8, 6, 5, 12, 9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6};
constexpr uint8_t kSR[80] = {8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6, 9, 13, 15, 7,
                             12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11, 9, 7, 15, 11, 8, 6, 6, 14,
                             12, 13, 5, 14, 13, 13, 7, 5, 15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9,
                             12, 5, 15, 8, 8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11};
constexpr uint32_t kKL[5] = {0x00000000, 0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xA953FD4E};
constexpr uint32_t kKR160[5] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x7A6D76E9, 0x00000000};
constexpr uint32_t kKR128[4] = {0x50A28BE6, 0x5C4DD124, 0x6D703EF3, 0x00000000};

template <int Function>
inline uint32_t RipeF(uint32_t x, uint32_t y, uint32_t z)
{
    if constexpr (Function == 0)
        return x ^ y ^ z;
    else if constexpr (Function == 1)
        return (x & y) | (~x & z);
    else if constexpr (Function == 2)
        return (x | ~y) ^ z;
    else if constexpr (Function == 3)
        return (x & z) | (y & ~z);
    else
        return x ^ (y | ~z);
}

// 16 steps of a 4-word line (RIPEMD-128/256); v = {a, b, c, d}.
template <int Function>
void Steps128(uint32_t v[4], const uint32_t x[16], const uint8_t* order, const uint8_t* shifts, uint32_t k)
{
    uint32_t a = v[0], b = v[1], c = v[2], d = v[3];
    for (int j = 0; j < 16; ++j) {
        const uint32_t t = std::rotl(a + RipeF<Function>(b, c, d) + x[order[j]] + k, shifts[j]);
        a = d;
        d = c;
        c = b;
        b = t;
    }
    v[0] = a, v[1] = b, v[2] = c, v[3] = d;
}

// 16 steps of a 5-word line (RIPEMD-160/320); v = {a, b, c, d, e}.
template <int Function>
void Steps160(uint32_t v[5], const uint32_t x[16], const uint8_t* order, const uint8_t* shifts, uint32_t k)
{
    uint32_t a = v[0], b = v[1], c = v[2], d = v[3], e = v[4];
    for (int j = 0; j < 16; ++j) {
        const uint32_t t = std::rotl(a + RipeF<Function>(b, c, d) + x[order[j]] + k, shifts[j]) + e;
        a = e;
        e = d;
        d = std::rotl(c, 10);
        c = b;
        b = t;
    }
    v[0] = a, v[1] = b, v[2] = c, v[3] = d, v[4] = e;
}

// Runs one round (16 steps) of a 4-word line; the right line uses the
// functions in reverse order.
void Round128(uint32_t v[4], const uint32_t x[16], int round, bool right)
{
    const int function = right ? 3 - round : round;
    const uint32_t k = right ? kKR128[round] : kKL[round];
    const uint8_t* order = (right ? kRR : kRL) + 16 * round;
    const uint8_t* shifts = (right ? kSR : kSL) + 16 * round;
    switch (function) {
    case 0: Steps128<0>(v, x, order, shifts, k); break;
    case 1: Steps128<1>(v, x, order, shifts, k); break;
    case 2: Steps128<2>(v, x, order, shifts, k); break;
    default: Steps128<3>(v, x, order, shifts, k); break;
    }
}

void Round160(uint32_t v[5], const uint32_t x[16], int round, bool right)
{
    const int function = right ? 4 - round : round;
    const uint32_t k = right ? kKR160[round] : kKL[round];
    const uint8_t* order = (right ? kRR : kRL) + 16 * round;
    const uint8_t* shifts = (right ? kSR : kSL) + 16 * round;
    switch (function) {
    case 0: Steps160<0>(v, x, order, shifts, k); break;
    case 1: Steps160<1>(v, x, order, shifts, k); break;
    case 2: Steps160<2>(v, x, order, shifts, k); break;
    case 3: Steps160<3>(v, x, order, shifts, k); break;
    default: Steps160<4>(v, x, order, shifts, k); break;
    }
}

// ---- MD5 constants ----
const std::array<uint32_t, 64>& Md5Sines()
{
    static const std::array<uint32_t, 64> table = [] {
        std::array<uint32_t, 64> t{};
        for (int i = 0; i < 64; ++i)
            t[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
        return t;
    }();
    return table;
}

}  // namespace

// ================= TMD4Hash =================

TMD4Hash::~TMD4Hash()
{
    SecureZero(digest_, sizeof digest_);
    SecureZero(buffer_, sizeof buffer_);
}

const uint8_t TMD4Hash::kSelfTestVector[] = {
    0xA4, 0x48, 0x01, 0x7A, 0xAF, 0x21, 0xD8, 0x52, 0x5F, 0xC1, 0x0A, 0xE8, 0x7A, 0xA6, 0x72, 0x9D};

uint32_t TMD4Hash::Word(int i) const
{
    return cores::loadLittleEndian32(digest_ + 4 * i);
}

void TMD4Hash::SetWord(int i, uint32_t value)
{
    cores::storeLittleEndian32(digest_ + 4 * i, value);
}

void TMD4Hash::InitState()
{
    count_ = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    for (int i = 0; i < 10; ++i)
        SetWord(i, kInitialWords[i]);
}

void TMD4Hash::HashBuffer(const void* buffer, int64_t size)
{
    struct Compress {
        TMD4Hash* hash;
        void operator()(const uint8_t* block) const { hash->TransformBlock(block); }
        void operator()(const uint8_t* blocks, size_t count) const { hash->TransformBlocks(blocks, count); }
    };
    FeedBlocks(buffer_, count_, buffer, size, Compress{this});
}

void TMD4Hash::TransformBlocks(const uint8_t* blocks, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        TransformBlock(blocks + 64 * i);
}

void TMD4Hash::PadAndTransform(bool bigEndian)
{
    FinishBlocks(buffer_, count_, bigEndian, [this](const uint8_t* block) { TransformBlock(block); });
}

void TMD4Hash::CompleteDigest()
{
    PadAndTransform(false);
}

void TMD4Hash::TransformBlock(const uint8_t* block)
{
    uint32_t x[16];
    LoadBlock(block, x);
    uint32_t a = Word(0), b = Word(1), c = Word(2), d = Word(3);
    auto f = [](uint32_t x1, uint32_t y, uint32_t z) { return (x1 & y) | (~x1 & z); };
    auto g = [](uint32_t x1, uint32_t y, uint32_t z) { return (x1 & y) | (x1 & z) | (y & z); };
    auto h = [](uint32_t x1, uint32_t y, uint32_t z) { return x1 ^ y ^ z; };
    static constexpr int s1[4] = {3, 7, 11, 19}, s2[4] = {3, 5, 9, 13}, s3[4] = {3, 9, 11, 15};
    static constexpr int order2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static constexpr int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    uint32_t* v[4] = {&a, &b, &c, &d};
    for (int i = 0; i < 16; ++i) {
        uint32_t& t = *v[(16 - i) % 4];
        t = std::rotl(t + f(*v[(17 - i) % 4], *v[(18 - i) % 4], *v[(19 - i) % 4]) + x[i], s1[i % 4]);
    }
    for (int i = 0; i < 16; ++i) {
        uint32_t& t = *v[(16 - i) % 4];
        t = std::rotl(t + g(*v[(17 - i) % 4], *v[(18 - i) % 4], *v[(19 - i) % 4]) + x[order2[i]] + 0x5A827999u,
                      s2[i % 4]);
    }
    for (int i = 0; i < 16; ++i) {
        uint32_t& t = *v[(16 - i) % 4];
        t = std::rotl(t + h(*v[(17 - i) % 4], *v[(18 - i) % 4], *v[(19 - i) % 4]) + x[order3[i]] + 0x6ED9EBA1u,
                      s3[i % 4]);
    }
    SetWord(0, Word(0) + a);
    SetWord(1, Word(1) + b);
    SetWord(2, Word(2) + c);
    SetWord(3, Word(3) + d);
    SecureZero(x, sizeof x);
}

// ================= TMD5Hash =================

const uint8_t TMD5Hash::kSelfTestVector[] = {
    0x90, 0x01, 0x50, 0x98, 0x3C, 0xD2, 0x4F, 0xB0, 0xD6, 0x96, 0x3F, 0x7D, 0x28, 0xE1, 0x7F, 0x72};

void TMD5Hash::TransformBlock(const uint8_t* block)
{
    static constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    const auto& sines = Md5Sines();
    uint32_t x[16];
    LoadBlock(block, x);
    uint32_t a = Word(0), b = Word(1), c = Word(2), d = Word(3);
    auto step = [&](int i, uint32_t f, int index) {
        const uint32_t t = d;
        d = c;
        c = b;
        b = b + std::rotl(a + f + sines[i] + x[index], shifts[i >> 4][i & 3]);
        a = t;
    };
    for (int i = 0; i < 16; ++i)
        step(i, (b & c) | (~b & d), i);
    for (int i = 16; i < 32; ++i)
        step(i, (b & d) | (c & ~d), (5 * i + 1) & 15);
    for (int i = 32; i < 48; ++i)
        step(i, b ^ c ^ d, (3 * i + 5) & 15);
    for (int i = 48; i < 64; ++i)
        step(i, c ^ (b | ~d), (7 * i) & 15);
    SetWord(0, Word(0) + a);
    SetWord(1, Word(1) + b);
    SetWord(2, Word(2) + c);
    SetWord(3, Word(3) + d);
    SecureZero(x, sizeof x);
}

// ================= RIPEMD =================

const uint8_t TRipeMD128Hash::kSelfTestVector[] = {
    0xC1, 0x4A, 0x12, 0x19, 0x9C, 0x66, 0xE4, 0xBA, 0x84, 0x63, 0x6B, 0x0F, 0x69, 0x14, 0x4C, 0x77};

void TRipeMD128Hash::TransformBlock(const uint8_t* block)
{
    uint32_t x[16];
    LoadBlock(block, x);
    uint32_t left[4], right[4];
    for (int i = 0; i < 4; ++i)
        left[i] = right[i] = Word(i);
    for (int round = 0; round < 4; ++round) {
        Round128(left, x, round, false);
        Round128(right, x, round, true);
    }
    const uint32_t h[4] = {Word(0), Word(1), Word(2), Word(3)};
    SetWord(0, h[1] + left[2] + right[3]);
    SetWord(1, h[2] + left[3] + right[0]);
    SetWord(2, h[3] + left[0] + right[1]);
    SetWord(3, h[0] + left[1] + right[2]);
    SecureZero(x, sizeof x);
}

const uint8_t TRipeMD160Hash::kSelfTestVector[] = {
    0x8E, 0xB2, 0x08, 0xF7, 0xE0, 0x5D, 0x98, 0x7A, 0x9B, 0x04, 0x4A, 0x8E, 0x98, 0xC6, 0xB0, 0x87,
    0xF1, 0x5A, 0x0B, 0xFC};

void TRipeMD160Hash::TransformBlock(const uint8_t* block)
{
    uint32_t x[16];
    LoadBlock(block, x);
    uint32_t left[5], right[5];
    for (int i = 0; i < 5; ++i)
        left[i] = right[i] = Word(i);
    for (int round = 0; round < 5; ++round) {
        Round160(left, x, round, false);
        Round160(right, x, round, true);
    }
    const uint32_t h[5] = {Word(0), Word(1), Word(2), Word(3), Word(4)};
    SetWord(0, h[1] + left[2] + right[3]);
    SetWord(1, h[2] + left[3] + right[4]);
    SetWord(2, h[3] + left[4] + right[0]);
    SetWord(3, h[4] + left[0] + right[1]);
    SetWord(4, h[0] + left[1] + right[2]);
    SecureZero(x, sizeof x);
}

const uint8_t TRipeMD256Hash::kSelfTestVector[] = {
    0xAF, 0xBD, 0x6E, 0x22, 0x8B, 0x9D, 0x8C, 0xBB, 0xCE, 0xF5, 0xCA, 0x2D, 0x03, 0xE6, 0xDB, 0xA1,
    0x0A, 0xC0, 0xBC, 0x7D, 0xCB, 0xE4, 0x68, 0x0E, 0x1E, 0x42, 0xD2, 0xE9, 0x75, 0x45, 0x9B, 0x65};

void TRipeMD256Hash::InitState()
{
    TMD4Hash::InitState();
    // RIPEMD-256's second line starts from its own four words.
    for (int i = 4; i < 8; ++i)
        SetWord(i, kInitialWords[i + 1]);
}

void TRipeMD256Hash::TransformBlock(const uint8_t* block)
{
    uint32_t x[16];
    LoadBlock(block, x);
    uint32_t left[4], right[4];
    for (int i = 0; i < 4; ++i) {
        left[i] = Word(i);
        right[i] = Word(4 + i);
    }
    for (int round = 0; round < 4; ++round) {
        Round128(left, x, round, false);
        Round128(right, x, round, true);
        std::swap(left[round], right[round]);
    }
    for (int i = 0; i < 4; ++i) {
        SetWord(i, Word(i) + left[i]);
        SetWord(4 + i, Word(4 + i) + right[i]);
    }
    SecureZero(x, sizeof x);
}

const uint8_t TRipeMD320Hash::kSelfTestVector[] = {
    0xDE, 0x4C, 0x01, 0xB3, 0x05, 0x4F, 0x89, 0x30, 0xA7, 0x9D, 0x09, 0xAE, 0x73, 0x8E, 0x92, 0x30,
    0x1E, 0x5A, 0x17, 0x08, 0x5B, 0xEF, 0xFD, 0xC1, 0xB8, 0xD1, 0x16, 0x71, 0x3E, 0x74, 0xF8, 0x2F,
    0xA9, 0x42, 0xD6, 0x4C, 0xDB, 0xC4, 0x68, 0x2D};

void TRipeMD320Hash::TransformBlock(const uint8_t* block)
{
    static constexpr int swapped[5] = {1, 3, 0, 2, 4};  // B, D, A, C, E after rounds 1-5
    uint32_t x[16];
    LoadBlock(block, x);
    uint32_t left[5], right[5];
    for (int i = 0; i < 5; ++i) {
        left[i] = Word(i);
        right[i] = Word(5 + i);
    }
    for (int round = 0; round < 5; ++round) {
        Round160(left, x, round, false);
        Round160(right, x, round, true);
        std::swap(left[swapped[round]], right[swapped[round]]);
    }
    for (int i = 0; i < 5; ++i) {
        SetWord(i, Word(i) + left[i]);
        SetWord(5 + i, Word(5 + i) + right[i]);
    }
    SecureZero(x, sizeof x);
}

// ================= SHA and SHA-1 =================

const uint8_t TSHAHash::kSelfTestVector[] = {
    0x01, 0x64, 0xB8, 0xA9, 0x14, 0xCD, 0x2A, 0x5E, 0x74, 0xC4, 0xF7, 0xFF, 0x08, 0x2C, 0x4D, 0x97,
    0xF1, 0xED, 0xF8, 0x80};

void TSHAHash::TransformBlock(const uint8_t* block)
{
    TransformBlocks(block, 1);
}

void TSHAHash::TransformBlocks(const uint8_t* blocks, size_t count)
{
    uint32_t state[5];
    for (int i = 0; i < 5; ++i)
        state[i] = Word(i);
    cores::shaCompressBlocks(state, blocks, count, rotate_ ? cores::ShaVariant::Sha1 : cores::ShaVariant::Sha0);
    for (int i = 0; i < 5; ++i)
        SetWord(i, state[i]);
    SecureZero(state, sizeof state);
}

void TSHAHash::CompleteDigest()
{
    PadAndTransform(true);
    // The digest comes out in the standard big-endian byte order.
    for (int i = 0; i < 5; ++i)
        cores::storeBigEndian32(digest_ + 4 * i, Word(i));
}

const uint8_t TSHA1Hash::kSelfTestVector[] = {
    0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E, 0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C,
    0x9C, 0xD0, 0xD8, 0x9D};

void TSHA1Hash::InitState()
{
    rotate_ = true;
    TSHAHash::InitState();
}

}  // namespace ruv

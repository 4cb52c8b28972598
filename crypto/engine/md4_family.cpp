// MD4, MD5, RIPEMD-128/160/256/320, SHA and SHA-1: the hashes that share
// MD4's 64-byte block, byte count and padding. The state words live in the
// digest bytes (little-endian) so that the digest is also the chaining state.
#include "crypto/engine/hash.h"

#include "crypto/cores/bytes.h"
#include "crypto/cores/sha1.h"
#include "crypto/engine/block_hash.h"
#include "crypto/engine/byte_routines.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

namespace ruv {

namespace {

constexpr uint32_t kInitialWords[10] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0,
                                        0x76543210, 0xFEDCBA98, 0x89ABCDEF, 0x01234567, 0x3C2D1E0F};

inline void LoadBlock(const uint8_t* block, uint32_t x[16])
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
        return z ^ (x & (y ^ z));
    else if constexpr (Function == 2)
        return (x | ~y) ^ z;
    else if constexpr (Function == 3)
        return y ^ (z & (x ^ y));
    else
        return x ^ (y | ~z);
}

// Step J (0-79) of one line of W working words (4: RIPEMD-128/256, 5:
// RIPEMD-160/320) in a fixed array: instead of moving the words along after
// every step, the roles move. Step J's word a is v[-J mod W]. Message word,
// shift, function and constant are compile-time, so the steps unroll into
// straight-line code with constant rotations. The right line takes the
// functions in reverse order; Rounds is 4 or 5.
template <int W, int Rounds, bool Right, int J>
inline void RipeStep(uint32_t* v, const uint32_t* x)
{
    constexpr int round = J / 16;
    constexpr int function = Right ? Rounds - 1 - round : round;
    constexpr uint32_t k = Right ? (W == 4 ? kKR128[round] : kKR160[round]) : kKL[round];
    constexpr int word = Right ? kRR[J] : kRL[J];
    constexpr int shift = Right ? kSR[J] : kSL[J];
    constexpr int a = (W - J % W) % W;
    constexpr int b = (a + 1) % W, c = (a + 2) % W, d = (a + 3) % W;
    if constexpr (W == 4) {
        v[a] = std::rotl(v[a] + (x[word] + k) + RipeF<function>(v[b], v[c], v[d]), shift);
    } else {
        constexpr int e = (a + 4) % W;
        v[a] = std::rotl(v[a] + (x[word] + k) + RipeF<function>(v[b], v[c], v[d]), shift) + v[e];
        v[c] = std::rotl(v[c], 10);
    }
}

// The sixteen steps of one round of each line. (Interleaving the lines step
// by step needs more registers than there are and runs slower.)
template <int W, int Rounds, int Round, int... J>
inline void RipeRound(uint32_t* left, uint32_t* right, const uint32_t* x, std::integer_sequence<int, J...>)
{
    (RipeStep<W, Rounds, false, 16 * Round + J>(left, x), ...);
    (RipeStep<W, Rounds, true, 16 * Round + J>(right, x), ...);
}

// Runs both lines over the block; after round r, when Swap, the word in role
// swapRole(r) (0 = A ... 4 = E) is exchanged between the lines
// (RIPEMD-256/320). Roles line up with the array again after all rounds.
template <int W, int Rounds, typename Swap>
inline void RipeLines(uint32_t* left, uint32_t* right, const uint32_t* x, Swap swapRole)
{
    auto round = [&](auto r) {
        constexpr int R = decltype(r)::value;
        RipeRound<W, Rounds, R>(left, right, x, std::make_integer_sequence<int, 16>());
        const int role = swapRole(R);
        if (role >= 0) {
            const int slot = (role + W - (16 * (R + 1)) % W) % W;
            std::swap(left[slot], right[slot]);
        }
    };
    round(std::integral_constant<int, 0>());
    round(std::integral_constant<int, 1>());
    round(std::integral_constant<int, 2>());
    round(std::integral_constant<int, 3>());
    if constexpr (Rounds == 5)
        round(std::integral_constant<int, 4>());
}

constexpr int kNoSwap(int) { return -1; }

// ---- MD5 ----
// floor(|sin(i + 1)| * 2^32), as RFC 1321 tabulates them.
constexpr uint32_t kMd5Sines[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391};
constexpr int kMd5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Step I (0-63) on the four words in a fixed array, the roles moving instead
// of the words: step I's a is v[-I mod 4], and the new b is written there.
template <int I>
inline void Md5Step(uint32_t* v, const uint32_t* x)
{
    constexpr int a = (4 - I % 4) % 4, b = (a + 1) % 4, c = (a + 2) % 4, d = (a + 3) % 4;
    constexpr int round = I / 16;
    constexpr int word = round == 0 ? I : round == 1 ? (5 * I + 1) & 15 : round == 2 ? (3 * I + 5) & 15 : (7 * I) & 15;
    // The sum is ordered so that only the function of b and the rotation wait
    // for the previous step's result.
    uint32_t sum = v[a] + (kMd5Sines[I] + x[word]);
    if constexpr (round == 0) {
        sum += v[d] ^ (v[b] & (v[c] ^ v[d]));
    } else if constexpr (round == 1) {
        // (b and d) or (c and not d): the two parts never overlap, so add them.
        sum += v[c] & ~v[d];
        sum += v[b] & v[d];
    } else if constexpr (round == 2) {
        sum += v[b] ^ v[c] ^ v[d];
    } else {
        sum += v[c] ^ (v[b] | ~v[d]);
    }
    v[a] = v[b] + std::rotl(sum, kMd5Shifts[round][I & 3]);
}

template <int... I>
inline void Md5Steps(uint32_t* v, const uint32_t* x, std::integer_sequence<int, I...>)
{
    (Md5Step<I>(v, x), ...);
}

// Runs compress(h, x) over count blocks, x holding each block's sixteen
// little-endian words, with the W state words (kept in the digest bytes)
// loaded once before and stored once after the run.
template <int W, typename Compress>
void CompressBlocks(uint8_t* digest, const uint8_t* blocks, size_t count, Compress compress)
{
    uint32_t h[W], x[16];
    for (int i = 0; i < W; ++i)
        h[i] = cores::loadLittleEndian32(digest + 4 * i);
    for (size_t n = 0; n < count; ++n, blocks += 64) {
        LoadBlock(blocks, x);
        compress(h, x);
    }
    for (int i = 0; i < W; ++i)
        cores::storeLittleEndian32(digest + 4 * i, h[i]);
    SecureZero(x, sizeof x);
    SecureZero(h, sizeof h);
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
    TMD5Hash::TransformBlocks(block, 1);
}

void TMD5Hash::TransformBlocks(const uint8_t* blocks, size_t count)
{
    CompressBlocks<4>(digest_, blocks, count, [](uint32_t* h, const uint32_t* x) {
        uint32_t v[4] = {h[0], h[1], h[2], h[3]};
        Md5Steps(v, x, std::make_integer_sequence<int, 64>());
        for (int i = 0; i < 4; ++i)
            h[i] += v[i];
    });
}

// ================= RIPEMD =================

const uint8_t TRipeMD128Hash::kSelfTestVector[] = {
    0xC1, 0x4A, 0x12, 0x19, 0x9C, 0x66, 0xE4, 0xBA, 0x84, 0x63, 0x6B, 0x0F, 0x69, 0x14, 0x4C, 0x77};

void TRipeMD128Hash::TransformBlock(const uint8_t* block)
{
    TRipeMD128Hash::TransformBlocks(block, 1);
}

void TRipeMD128Hash::TransformBlocks(const uint8_t* blocks, size_t count)
{
    CompressBlocks<4>(digest_, blocks, count, [](uint32_t* h, const uint32_t* x) {
        uint32_t left[4] = {h[0], h[1], h[2], h[3]}, right[4] = {h[0], h[1], h[2], h[3]};
        RipeLines<4, 4>(left, right, x, kNoSwap);
        const uint32_t t = h[1] + left[2] + right[3];
        h[1] = h[2] + left[3] + right[0];
        h[2] = h[3] + left[0] + right[1];
        h[3] = h[0] + left[1] + right[2];
        h[0] = t;
    });
}

const uint8_t TRipeMD160Hash::kSelfTestVector[] = {
    0x8E, 0xB2, 0x08, 0xF7, 0xE0, 0x5D, 0x98, 0x7A, 0x9B, 0x04, 0x4A, 0x8E, 0x98, 0xC6, 0xB0, 0x87,
    0xF1, 0x5A, 0x0B, 0xFC};

void TRipeMD160Hash::TransformBlock(const uint8_t* block)
{
    TRipeMD160Hash::TransformBlocks(block, 1);
}

void TRipeMD160Hash::TransformBlocks(const uint8_t* blocks, size_t count)
{
    CompressBlocks<5>(digest_, blocks, count, [](uint32_t* h, const uint32_t* x) {
        uint32_t left[5] = {h[0], h[1], h[2], h[3], h[4]}, right[5] = {h[0], h[1], h[2], h[3], h[4]};
        RipeLines<5, 5>(left, right, x, kNoSwap);
        const uint32_t t = h[1] + left[2] + right[3];
        h[1] = h[2] + left[3] + right[4];
        h[2] = h[3] + left[4] + right[0];
        h[3] = h[4] + left[0] + right[1];
        h[4] = h[0] + left[1] + right[2];
        h[0] = t;
    });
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
    TRipeMD256Hash::TransformBlocks(block, 1);
}

void TRipeMD256Hash::TransformBlocks(const uint8_t* blocks, size_t count)
{
    CompressBlocks<8>(digest_, blocks, count, [](uint32_t* h, const uint32_t* x) {
        uint32_t left[4] = {h[0], h[1], h[2], h[3]}, right[4] = {h[4], h[5], h[6], h[7]};
        // After round r the lines exchange word r (A, B, C, D).
        RipeLines<4, 4>(left, right, x, [](int round) { return round; });
        for (int i = 0; i < 4; ++i) {
            h[i] += left[i];
            h[4 + i] += right[i];
        }
    });
}

const uint8_t TRipeMD320Hash::kSelfTestVector[] = {
    0xDE, 0x4C, 0x01, 0xB3, 0x05, 0x4F, 0x89, 0x30, 0xA7, 0x9D, 0x09, 0xAE, 0x73, 0x8E, 0x92, 0x30,
    0x1E, 0x5A, 0x17, 0x08, 0x5B, 0xEF, 0xFD, 0xC1, 0xB8, 0xD1, 0x16, 0x71, 0x3E, 0x74, 0xF8, 0x2F,
    0xA9, 0x42, 0xD6, 0x4C, 0xDB, 0xC4, 0x68, 0x2D};

void TRipeMD320Hash::TransformBlock(const uint8_t* block)
{
    TRipeMD320Hash::TransformBlocks(block, 1);
}

void TRipeMD320Hash::TransformBlocks(const uint8_t* blocks, size_t count)
{
    CompressBlocks<10>(digest_, blocks, count, [](uint32_t* h, const uint32_t* x) {
        uint32_t left[5] = {h[0], h[1], h[2], h[3], h[4]}, right[5] = {h[5], h[6], h[7], h[8], h[9]};
        // After rounds 1-5 the lines exchange B, D, A, C and E.
        RipeLines<5, 5>(left, right, x, [](int round) {
            constexpr int swapped[5] = {1, 3, 0, 2, 4};
            return swapped[round];
        });
        for (int i = 0; i < 5; ++i) {
            h[i] += left[i];
            h[5 + i] += right[i];
        }
    });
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

// AES on AESENC/AESENCLAST/AESDEC/AESDECLAST. Only these functions are built
// for the AES instruction set, so the rest of the program runs on any x86-64;
// other processors get stubs that are never called.
#include "crypto/cores/aes_instructions.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// Runs whole buffers of AES blocks through the processor's round instructions, as ECB or CBC in
// either direction. Each entry point passes its arguments to byRounds, which turns the run-time
// round count into a template argument, so the loops are compiled separately for 10, 12 and 14
// rounds. A loop loads the round keys once, keeps blocks and chain in vector registers, and writes
// the chain back at the end for the next call to continue from. Blocks that don't depend on each
// other go through eight(), the rest through encryptOne or decryptOne.
#define ZT_AES_TARGET __attribute__((target("aes,sse4.1")))

namespace ruv::cores::aes_instructions {
namespace {

constexpr std::size_t kLanes = 8;

// Blocks and chain values may start at any address, hence the unaligned load and store here,
// unlike the round keys.
ZT_AES_TARGET inline __m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
ZT_AES_TARGET inline void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// The round keys as vectors, one more than there are rounds: 11 keys, or 176 bytes, for 10 rounds.
template <int Rounds>
struct Schedule {
  __m128i k[Rounds + 1];
  ZT_AES_TARGET explicit Schedule(const std::uint8_t* keys) {
    // This is an aligned load: it may fault if keys is not on a 16-byte boundary.
    for (int r = 0; r <= Rounds; ++r) k[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(keys + 16 * r));
  }
};

// Key 0 is XORed in first and the last key goes to the final round, which has no MixColumns. With
// 10 rounds that makes one XOR, nine AESENC and one AESENCLAST, using all 11 keys.
template <int Rounds>
ZT_AES_TARGET inline __m128i encryptOne(const Schedule<Rounds>& s, __m128i b) {
  b = _mm_xor_si128(b, s.k[0]);
#pragma GCC unroll 14
  for (int r = 1; r < Rounds; ++r) b = _mm_aesenc_si128(b, s.k[r]);
  return _mm_aesenclast_si128(b, s.k[Rounds]);
}

// Walks the keys upwards just as encryptOne does, because the decryption schedule is already
// stored in reverse. AESDEC applies InvMixColumns before it XORs the key, so the encryption keys
// merely read backwards would give wrong blocks.
template <int Rounds>
ZT_AES_TARGET inline __m128i decryptOne(const Schedule<Rounds>& s, __m128i b) {
  b = _mm_xor_si128(b, s.k[0]);
#pragma GCC unroll 14
  for (int r = 1; r < Rounds; ++r) b = _mm_aesdec_si128(b, s.k[r]);
  return _mm_aesdeclast_si128(b, s.k[Rounds]);
}

// Eight blocks through the rounds side by side, hiding the instructions'
// latency.
template <int Rounds, bool Decrypt>
ZT_AES_TARGET inline void eight(const Schedule<Rounds>& s, __m128i (&b)[kLanes]) {
#pragma GCC unroll 8
  for (std::size_t j = 0; j < kLanes; ++j) b[j] = _mm_xor_si128(b[j], s.k[0]);
#pragma GCC unroll 14
  // All lanes finish a round before the next begins, so consecutive instructions work on different
  // blocks and need not wait for each other. Decrypt is a template constant, so the choice costs
  // nothing per block.
  for (int r = 1; r < Rounds; ++r) {
    const __m128i key = s.k[r];
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kLanes; ++j) b[j] = Decrypt ? _mm_aesdec_si128(b[j], key) : _mm_aesenc_si128(b[j], key);
  }
#pragma GCC unroll 8
  for (std::size_t j = 0; j < kLanes; ++j)
    b[j] = Decrypt ? _mm_aesdeclast_si128(b[j], s.k[Rounds]) : _mm_aesenclast_si128(b[j], s.k[Rounds]);
}

template <int Rounds, bool Decrypt>
ZT_AES_TARGET void ecb(const std::uint8_t* keys, const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
  const Schedule<Rounds> s(keys);
  std::size_t i = 0;
  // With 19 blocks this loop makes two passes and leaves three for the single-block loop below;
  // with fewer than eight it does not run.
  for (; i + kLanes <= count; i += kLanes) {
    __m128i b[kLanes];
#pragma GCC unroll 8
    // The whole group is read before any of it is stored, which lets in and out be the same
    // buffer.
    for (std::size_t j = 0; j < kLanes; ++j) b[j] = load(in + 16 * (i + j));
    eight<Rounds, Decrypt>(s, b);
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kLanes; ++j) store(out + 16 * (i + j), b[j]);
  }
  for (; i < count; ++i)
    store(out + 16 * i, Decrypt ? decryptOne(s, load(in + 16 * i)) : encryptOne(s, load(in + 16 * i)));
}

template <int Rounds>
ZT_AES_TARGET void cbcEncryptT(const std::uint8_t* keys, std::uint8_t* chain, const std::uint8_t* in,
                               std::uint8_t* out, std::size_t count, bool xorChain) {
  const Schedule<Rounds> s(keys);
  __m128i c = load(chain);
  if (xorChain) {
    // Enciphering cannot use eight lanes, since each block's input depends on the cipher block
    // before it.
    for (std::size_t i = 0; i < count; ++i) {
      const __m128i e = encryptOne(s, _mm_xor_si128(load(in + 16 * i), c));
      store(out + 16 * i, e);
      // The chain accumulates here, so the cipher block needs a variable of its own; in the plain
      // CBC branch below, c serves as both.
      c = _mm_xor_si128(c, e);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      c = encryptOne(s, _mm_xor_si128(load(in + 16 * i), c));
      store(out + 16 * i, c);
    }
  }
  // With count 0 this puts back the value just loaded, so the chain is unchanged.
  store(chain, c);
}

// Every block is deciphered independently; the chain values come from the
// cipher blocks, all read before their outputs are stored (in may be out).
template <int Rounds>
ZT_AES_TARGET void cbcDecryptT(const std::uint8_t* keys, std::uint8_t* chain, const std::uint8_t* in,
                               std::uint8_t* out, std::size_t count, bool xorChain) {
  const Schedule<Rounds> s(keys);
  __m128i c = load(chain);
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    __m128i cipher[kLanes], b[kLanes];
#pragma GCC unroll 8
    // eight() overwrites b, and the stores may overwrite in, so the cipher blocks are kept
    // separately for chaining.
    for (std::size_t j = 0; j < kLanes; ++j) b[j] = cipher[j] = load(in + 16 * (i + j));
    eight<Rounds, true>(s, b);
#pragma GCC unroll 8
    for (std::size_t j = 0; j < kLanes; ++j) {
      // The old chain value must be used before the next line advances it. Lane 0 takes the value
      // carried over from the previous group; in plain CBC, lane 3 takes cipher block 2.
      store(out + 16 * (i + j), _mm_xor_si128(b[j], c));
      c = xorChain ? _mm_xor_si128(c, cipher[j]) : cipher[j];
    }
  }
  for (; i < count; ++i) {
    const __m128i cipher = load(in + 16 * i);
    store(out + 16 * i, _mm_xor_si128(decryptOne(s, cipher), c));
    c = xorChain ? _mm_xor_si128(c, cipher) : cipher;
  }
  store(chain, c);
}

// Picks the instantiation for the key size. Anything but 10 or 12 runs as 14 rounds and reads 15
// round keys, so the caller must pass a valid count along with a matching schedule.
template <template <int> class Op, typename... Args>
void byRounds(int rounds, Args... args) {
  if (rounds == 10)
    Op<10>::run(args...);
  else if (rounds == 12)
    Op<12>::run(args...);
  else
    Op<14>::run(args...);
}

// These wrappers exist because a template template parameter accepts class templates but not
// function templates; byRounds can therefore take the loops only as static members of a struct.
template <int R> struct EncryptOp { static void run(const std::uint8_t* k, const std::uint8_t* i, std::uint8_t* o, std::size_t n) { ecb<R, false>(k, i, o, n); } };
template <int R> struct DecryptOp { static void run(const std::uint8_t* k, const std::uint8_t* i, std::uint8_t* o, std::size_t n) { ecb<R, true>(k, i, o, n); } };
template <int R> struct CbcEncryptOp { static void run(const std::uint8_t* k, std::uint8_t* c, const std::uint8_t* i, std::uint8_t* o, std::size_t n, bool x) { cbcEncryptT<R>(k, c, i, o, n, x); } };
template <int R> struct CbcDecryptOp { static void run(const std::uint8_t* k, std::uint8_t* c, const std::uint8_t* i, std::uint8_t* o, std::size_t n, bool x) { cbcDecryptT<R>(k, c, i, o, n, x); } };

}  // namespace

void encryptBlocks(const std::uint8_t* keys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t count) {
  byRounds<EncryptOp>(rounds, keys, in, out, count);
}

void decryptBlocks(const std::uint8_t* keys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t count) {
  byRounds<DecryptOp>(rounds, keys, in, out, count);
}

void cbcEncrypt(const std::uint8_t* keys, int rounds, std::uint8_t* chain, const std::uint8_t* in,
                std::uint8_t* out, std::size_t count, bool xorChain) {
  byRounds<CbcEncryptOp>(rounds, keys, chain, in, out, count, xorChain);
}

void cbcDecrypt(const std::uint8_t* keys, int rounds, std::uint8_t* chain, const std::uint8_t* in,
                std::uint8_t* out, std::size_t count, bool xorChain) {
  byRounds<CbcDecryptOp>(rounds, keys, chain, in, out, count, xorChain);
}

}  // namespace ruv::cores::aes_instructions

#else

#include <cstdlib>

namespace ruv::cores::aes_instructions {

// Same signatures as the real functions, so callers link on every processor; a call made by
// mistake stops the program instead of leaving the output unwritten.
void encryptBlocks(const std::uint8_t*, int, const std::uint8_t*, std::uint8_t*, std::size_t) { std::abort(); }
void decryptBlocks(const std::uint8_t*, int, const std::uint8_t*, std::uint8_t*, std::size_t) { std::abort(); }
void cbcEncrypt(const std::uint8_t*, int, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t, bool) { std::abort(); }
void cbcDecrypt(const std::uint8_t*, int, std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t, bool) { std::abort(); }

}  // namespace ruv::cores::aes_instructions

#endif

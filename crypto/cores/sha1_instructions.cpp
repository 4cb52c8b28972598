// SHA-1 on SHA1RNDS4 (four rounds), SHA1NEXTE (the fifth word of the next
// four rounds), SHA1MSG1 and SHA1MSG2 (the message schedule). The working
// words A..D sit in one register with A in the highest lane, E in the highest
// lane of another; message words are taken in the same lane order. Only this
// file is built for the SHA instruction set; other processors get a stub that
// is never called.
#include "crypto/cores/sha1_instructions.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <utility>

#define ZT_SHA_TARGET __attribute__((target("sha,ssse3,sse4.1")))

namespace ruv::cores::sha_instructions {
namespace {

struct Rounds {
  __m128i abcd;
  __m128i previous;  // the A..D that entered the last four rounds
  __m128i w[4];      // message groups g-4..g-1, ring indexed by g & 3
};

// Group G of the twenty groups of four rounds: its message words (the block's
// own for G < 4, else W[t] = rotl1(W[t-3] ^ W[t-8] ^ W[t-14] ^ W[t-16])), its
// E (first group: the chaining E; then rotl30 of the A four rounds back), and
// the rounds with function G / 5.
template <int G>
ZT_SHA_TARGET inline void group(Rounds& r, __m128i e0) {
  if constexpr (G >= 4) {
    __m128i m = _mm_sha1msg1_epu32(r.w[G & 3], r.w[(G + 1) & 3]);
    m = _mm_xor_si128(m, r.w[(G + 2) & 3]);
    r.w[G & 3] = _mm_sha1msg2_epu32(m, r.w[(G + 3) & 3]);
  }
  const __m128i we = G == 0 ? _mm_add_epi32(e0, r.w[0]) : _mm_sha1nexte_epu32(r.previous, r.w[G & 3]);
  r.previous = r.abcd;
  r.abcd = _mm_sha1rnds4_epu32(r.abcd, we, G / 5);
}

template <int... G>
ZT_SHA_TARGET inline void allGroups(Rounds& r, __m128i e0, std::integer_sequence<int, G...>) {
  (group<G>(r, e0), ...);
}

}  // namespace

ZT_SHA_TARGET void compress(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count) {
  // Reverses all sixteen bytes: big-endian words, first word in the highest lane.
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
  __m128i e = _mm_set_epi32(int(state[4]), 0, 0, 0);
  for (std::size_t b = 0; b < count; ++b, blocks += 64) {
    Rounds r;
    r.abcd = abcd;
    r.previous = abcd;
    for (int i = 0; i < 4; ++i)
      r.w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), reverse);
    allGroups(r, e, std::make_integer_sequence<int, 20>());
    e = _mm_sha1nexte_epu32(r.previous, e);
    abcd = _mm_add_epi32(r.abcd, abcd);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
  state[4] = std::uint32_t(_mm_extract_epi32(e, 3));
}

}  // namespace ruv::cores::sha_instructions

#else

#include <cstdlib>

namespace ruv::cores::sha_instructions {

void compress(std::uint32_t*, const std::uint8_t*, std::size_t) { std::abort(); }

}  // namespace ruv::cores::sha_instructions

#endif

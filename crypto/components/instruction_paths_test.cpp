// The Rijndael cipher component gives the same bytes on the processor's AES
// instructions and on the forced portable code, in every chaining mode, for
// random keys, lengths and ways of cutting the data into calls.
#include <gtest/gtest.h>

#include <random>

#include "crypto/components/rijndael_component.h"
#include "crypto/cores/cipher_test_support.h"
#include "crypto/cores/cpu.h"

namespace {

using namespace ciphers;
using cipher_test::Bytes;
using cipher_test::randomBytes;
using cipher_test::toHex;

// The data enciphered in random pieces, followed by that cipher text
// deciphered in the same pieces (a piece's tail shorter than a block is
// ciphered as a key stream, so the cuts belong to the cipher text).
Bytes transcript(const Bytes& key, TCipherModeComponent mode, const Bytes& data, std::uint32_t seed) {
  TRijndaelComponent component;
  component.InitKeyAndVector(key.data(), std::uint32_t(8 * key.size()), nullptr);
  component.SetCipherMode(mode);
  Bytes out = data;
  Bytes back(data.size());
  for (int direction = 0; direction < 2; ++direction) {
    std::mt19937 random(seed);
    component.ResetChain();
    for (std::size_t done = 0; done < data.size();) {
      const std::size_t piece = std::min<std::size_t>(data.size() - done, random() % 200);
      if (direction == 0)
        component.EncryptData(&out[done], &out[done], std::uint32_t(piece));
      else
        component.DecryptData(&out[done], &back[done], std::uint32_t(piece));
      done += piece;
    }
  }
  out.insert(out.end(), back.begin(), back.end());
  return out;
}

TEST(InstructionPaths, RijndaelComponentGivesTheSameBytesOnBothPaths) {
  if (!ruv::cores::processorHasAes()) GTEST_SKIP() << "no AES instructions";
  const bool saved = ruv::cores::portableOnly();
  std::mt19937 random(77);
  const TCipherModeComponent modes[] = {cmCBC, cmCFB8bit, cmCFBblock, cmOFB, cmCTR};
  for (int trial = 0; trial < 100; ++trial) {
    const Bytes key = randomBytes(random, 16 + 8 * (random() % 3));
    const Bytes data = randomBytes(random, random() % 700);
    const TCipherModeComponent mode = modes[trial % 5];
    const std::uint32_t seed = random();
    ruv::cores::setPortableOnly(false);
    const Bytes fast = transcript(key, mode, data, seed);
    ruv::cores::setPortableOnly(true);
    const Bytes slow = transcript(key, mode, data, seed);
    ASSERT_EQ(toHex(fast), toHex(slow)) << "trial " << trial << " mode " << int(mode);
    ASSERT_EQ(Bytes(fast.begin() + data.size(), fast.end()), data) << "trial " << trial;
  }
  ruv::cores::setPortableOnly(saved);
}

}  // namespace

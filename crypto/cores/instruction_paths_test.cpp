// The AES and SHA-1 cores give the same bytes on the processor's
// instructions and on the forced portable code, for random keys, lengths and
// ways of cutting the input into pieces. Skipped where the processor lacks
// the instructions (the portable code is then the only path).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "crypto/cores/aes.h"
#include "crypto/cores/cipher_test_support.h"
#include "crypto/cores/cpu.h"
#include "crypto/cores/sha1.h"

namespace {

using namespace cipher_test;
using ruv::cores::Aes;
using ruv::cores::ChainUpdate;

// Restores the process-wide switch however a test ends.
class PortableSwitch {
 public:
  PortableSwitch() : saved_(ruv::cores::portableOnly()) {}
  ~PortableSwitch() { ruv::cores::setPortableOnly(saved_); }
  void set(bool portable) { ruv::cores::setPortableOnly(portable); }

 private:
  bool saved_;
};

// Splits count blocks into random pieces and calls run(offset, blocks) on each.
template <typename Run>
void inPieces(std::mt19937& random, std::size_t count, Run run) {
  for (std::size_t done = 0; done < count;) {
    const std::size_t piece = std::min<std::size_t>(count - done, random() % 21);
    run(done, piece);
    done += piece;
  }
}

// Everything the AES core does to one buffer, in random pieces: ECB both ways,
// CBC and the XOR-chain form both ways.
Bytes aesTranscript(const Bytes& key, const Bytes& data, std::uint32_t seed) {
  Aes aes;
  aes.setKey(key.data(), key.size());
  const std::size_t count = data.size() / 16;
  Bytes out;
  auto append = [&out](const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); };
  std::mt19937 random(seed);
  Bytes work = data;
  inPieces(random, count, [&](std::size_t at, std::size_t n) { aes.encryptBlocks(&work[16 * at], &work[16 * at], n); });
  append(work);
  inPieces(random, count, [&](std::size_t at, std::size_t n) { aes.decryptBlocks(&work[16 * at], &work[16 * at], n); });
  append(work);
  for (ChainUpdate update : {ChainUpdate::kCipherText, ChainUpdate::kCipherTextXorChain}) {
    std::uint8_t chain[16];
    std::memset(chain, 0xA5, sizeof chain);
    Bytes cipher(data.size());
    inPieces(random, count,
             [&](std::size_t at, std::size_t n) { aes.cbcEncrypt(chain, &data[16 * at], &cipher[16 * at], n, update); });
    append(cipher);
    std::memset(chain, 0xA5, sizeof chain);
    inPieces(random, count,
             [&](std::size_t at, std::size_t n) { aes.cbcDecrypt(chain, &cipher[16 * at], &cipher[16 * at], n, update); });
    append(cipher);
  }
  return out;
}

TEST(InstructionPaths, AesGivesTheSameBytesOnBothPaths) {
  if (!ruv::cores::processorHasAes()) GTEST_SKIP() << "no AES instructions";
  PortableSwitch portable;
  std::mt19937 random(2024);
  for (int trial = 0; trial < 60; ++trial) {
    const std::size_t keySize = 16 + 8 * (trial % 3);
    const Bytes key = randomBytes(random, keySize);
    const Bytes data = randomBytes(random, 16 * (random() % 70));
    const std::uint32_t seed = random();
    portable.set(false);
    const Bytes fast = aesTranscript(key, data, seed);
    portable.set(true);
    const Bytes slow = aesTranscript(key, data, seed);
    ASSERT_EQ(toHex(fast), toHex(slow)) << "trial " << trial;
    // The decryptions gave the data back.
    if (!data.empty()) {
      ASSERT_EQ(Bytes(fast.begin() + data.size(), fast.begin() + 2 * data.size()), data);
    }
  }
}

TEST(InstructionPaths, AesCoreKeepsThePathItWasKeyedOn) {
  if (!ruv::cores::processorHasAes()) GTEST_SKIP() << "no AES instructions";
  PortableSwitch portable;
  const std::uint8_t key[16] = {};
  portable.set(false);
  Aes fast;
  fast.setKey(key, 16);
  portable.set(true);
  Aes slow;
  slow.setKey(key, 16);
  EXPECT_TRUE(fast.usesInstructions());
  EXPECT_FALSE(slow.usesInstructions());
  std::uint8_t a[16] = {1}, b[16] = {1};
  fast.encryptBlock(a, a);
  slow.encryptBlock(b, b);
  EXPECT_EQ(toHex(a, 16), toHex(b, 16));
  fast.wipe();
  EXPECT_FALSE(fast.usesInstructions());
}

TEST(InstructionPaths, Sha1GivesTheSameStateOnBothPaths) {
  if (!ruv::cores::processorHasSha()) GTEST_SKIP() << "no SHA instructions";
  PortableSwitch portable;
  std::mt19937 random(180);
  for (int trial = 0; trial < 40; ++trial) {
    const std::size_t count = random() % 40;
    const Bytes data = randomBytes(random, 64 * count);
    const std::uint32_t seed = random();
    std::uint32_t states[2][5];
    for (int path = 0; path < 2; ++path) {
      portable.set(path == 1);
      std::memcpy(states[path], ruv::cores::kSha1InitialState, sizeof states[path]);
      std::mt19937 pieces(seed);
      inPieces(pieces, count, [&](std::size_t at, std::size_t n) {
        if (n == 1)
          ruv::cores::shaCompress(states[path], &data[64 * at]);
        else
          ruv::cores::shaCompressBlocks(states[path], &data[64 * at], n);
      });
    }
    ASSERT_EQ(toHex(reinterpret_cast<const std::uint8_t*>(states[0]), 20),
              toHex(reinterpret_cast<const std::uint8_t*>(states[1]), 20))
        << "trial " << trial;
  }
}

}  // namespace

// The shared chaining loops over the AES core against OpenSSL's CBC and CFB-8,
// and the engine's variants (CTS chain update, 8-bit OFB) by round trip.
#include "crypto/cores/chaining.h"

#include <gtest/gtest.h>

#include <random>

#include "crypto/cores/aes.h"
#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using namespace ruv::cores;

// Seeding the generator with the size gives every run the same key, vector and data. The lambdas
// from encipher() and decipher() capture this, so the fixture must outlive them.
struct Fixture {
  Aes aes;
  Bytes key, iv, data;
  explicit Fixture(std::size_t size) : key(16), iv(16), data(size) {
    std::mt19937 random(static_cast<unsigned>(size));
    for (auto* bytes : {&key, &iv, &data})
      for (auto& b : *bytes) b = std::uint8_t(random());
    aes.setKey(key.data(), key.size());
  }
  auto encipher() const {
    return [this](const std::uint8_t* in, std::uint8_t* out) { aes.encryptBlock(in, out); };
  }
  auto decipher() const {
    return [this](const std::uint8_t* in, std::uint8_t* out) { aes.decryptBlock(in, out); };
  }
};

TEST(ChainingLoops, CbcAgreesWithOpenSslAndRoundTripsInPlace) {
  // 149 bytes are nine whole blocks and 5 stray bytes; the loop must stop at 144 and return that
  // count.
  Fixture f(16 * 9 + 5);
  Bytes out(f.data.size()), chain = f.iv;
  const std::size_t done = cbcEncryptBlocks(f.encipher(), chain.data(), 16, f.data.data(), out.data(), out.size());
  ASSERT_EQ(done, 16u * 9);
  out.resize(done);
  EXPECT_EQ(toHex(out), toHex(openssl("AES-128-CBC", f.key, f.iv, Bytes(f.data.begin(), f.data.begin() + 144), true)));
  // The chain must end as the last cipher block, so that a later call could carry on from it.
  EXPECT_EQ(toHex(chain), toHex(Bytes(out.end() - 16, out.end())));
  chain = f.iv;
  // Input and output are one buffer here, so each cipher block has to be kept before its plain
  // text overwrites it: the next block still needs it.
  EXPECT_EQ(cbcDecryptBlocks(f.decipher(), chain.data(), 16, out.data(), out.data(), out.size()), done);
  EXPECT_EQ(toHex(out), toHex(Bytes(f.data.begin(), f.data.begin() + 144)));
}

TEST(ChainingLoops, Cfb8AgreesWithOpenSslAndRoundTripsInPlace) {
  // 77 is no multiple of 16, which CFB-8 allows because it advances one byte at a time.
  Fixture f(77);
  Bytes out(f.data.size()), chain = f.iv;
  shiftRegisterCrypt(f.encipher(), chain.data(), 16, f.data.data(), out.data(), out.size(), false,
                     ShiftFeed::kCipherText);
  EXPECT_EQ(toHex(out), toHex(openssl("AES-128-CFB8", f.key, f.iv, f.data, true)));
  chain = f.iv;
  // Deciphering also takes encipher(), since CFB only ever runs the block cipher forwards to make
  // its key stream.
  shiftRegisterCrypt(f.encipher(), chain.data(), 16, out.data(), out.data(), out.size(), true,
                     ShiftFeed::kCipherText);
  EXPECT_EQ(toHex(out), toHex(f.data));
}

TEST(ChainingLoops, EngineVariantsRoundTrip) {
  Fixture f(16 * 4);
  Bytes out = f.data, chain = f.iv;
  cbcEncryptBlocks(f.encipher(), chain.data(), 16, out.data(), out.data(), out.size(),
                   ChainUpdate::kCipherTextXorChain);
  // The second block's chain is the first cipher block XOR the vector.
  Bytes first(16), expectedChain(16);
  for (int k = 0; k < 16; ++k) first[k] = f.data[k] ^ f.iv[k];
  f.aes.encryptBlock(first.data(), first.data());
  for (int k = 0; k < 16; ++k) expectedChain[k] = first[k] ^ f.iv[k];
  Bytes second(16);
  for (int k = 0; k < 16; ++k) second[k] = f.data[16 + k] ^ expectedChain[k];
  f.aes.encryptBlock(second.data(), second.data());
  // The second block is the first whose value depends on the update rule; the first block is the
  // same as in plain CBC.
  EXPECT_EQ(toHex(Bytes(out.begin() + 16, out.begin() + 32)), toHex(second));
  chain = f.iv;
  cbcDecryptBlocks(f.decipher(), chain.data(), 16, out.data(), out.data(), out.size(),
                   ChainUpdate::kCipherTextXorChain);
  EXPECT_EQ(toHex(out), toHex(f.data));

  chain = f.iv;
  shiftRegisterCrypt(f.encipher(), chain.data(), 16, out.data(), out.data(), out.size(), false, ShiftFeed::kKeyStream);
  // Without this check, a loop that left the data untouched would pass the round trip below.
  EXPECT_NE(toHex(out), toHex(f.data));
  chain = f.iv;
  // The register is fed from the key stream and not from the data, so restarting at the same
  // vector yields the same stream and the second XOR cancels the first.
  shiftRegisterCrypt(f.encipher(), chain.data(), 16, out.data(), out.data(), out.size(), true, ShiftFeed::kKeyStream);
  EXPECT_EQ(toHex(out), toHex(f.data));
}

}  // namespace

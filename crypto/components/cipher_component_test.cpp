// The component framework: key-size rules, the no-key errors, the null
// vector rule, the five modes (against OpenSSL where it has the same mode,
// and the tail and chaining rules), text and stream operations.
#include "crypto/components/cipher_component.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <sstream>

#include "crypto/components/base64.h"
#include "crypto/components/blowfish_component.h"
#include "crypto/components/rc4_component.h"
#include "crypto/components/rijndael_component.h"
#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace ciphers;
using cipher_test::Bytes;
using cipher_test::fromHex;
using cipher_test::toHex;

Bytes randomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  return cipher_test::randomBytes(random, size);
}

const Bytes kKey = fromHex("000102030405060708090A0B0C0D0E0F");
const Bytes kVector = fromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F");

// An empty vector is passed on as null and so selects the enciphered zero block. The component is
// held by pointer because its copying is deleted.
std::unique_ptr<TRijndaelComponent> keyedRijndael(const Bytes& vector = kVector) {
  auto cipher = std::make_unique<TRijndaelComponent>();
  cipher->InitKeyAndVector(kKey.data(), 128, vector.empty() ? nullptr : vector.data());
  return cipher;
}

template <typename Call>
void expectNotInitialized(Call call) {
  // FAIL() returns from this helper only, so the calling test goes on. An exception of another
  // type, a plain ECipherComponent included, is not caught here and fails the test.
  try {
    call();
    FAIL() << "expected \"Cipher not initialized\"";
  } catch (const EBlockCipherComponent& e) {
    EXPECT_STREQ(e.what(), "Cipher not initialized");
  }
}

TEST(CipherComponent, NewComponentHasNoKey) {
  TRijndaelComponent cipher;
  EXPECT_FALSE(cipher.Initialized());
  EXPECT_EQ(cipher.CipherMode(), cmCBC);
  std::uint8_t block[16] = {};
  expectNotInitialized([&] { cipher.ResetChain(); });
  expectNotInitialized([&] { cipher.GetChainVector(block); });
  expectNotInitialized([&] { cipher.SetInitVector(block); });
  expectNotInitialized([&] { cipher.EncryptBlock(block, block); });
  expectNotInitialized([&] { cipher.DecryptBlock(block, block); });
  expectNotInitialized([&] { cipher.EncryptCBCMode(block, block, 16); });
  expectNotInitialized([&] { cipher.DecryptCFB8Mode(block, block, 1); });
  // Size 0 has to raise the error too: the key check comes before any loop over the data.
  expectNotInitialized([&] { cipher.EncryptCTRMode(block, block, 0); });
  expectNotInitialized([&] { cipher.EncryptData(block, block, 16); });
  expectNotInitialized([&] { cipher.EncryptText("abc"); });
}

TEST(CipherComponent, KeySizeRules) {
  TBlowfishComponent cipher;  // maximum 448 bits
  const Bytes key = randomBytes(64, 1);
  // The edges of the accepted range. 12 bits is a multiple of 4 but not of 8, and keys the cipher
  // with 12 / 8 = 1 byte.
  for (std::uint32_t bits : {8u, 12u, 64u, 448u}) {
    cipher.InitKeyAndVector(key.data(), bits, nullptr);
    EXPECT_TRUE(cipher.Initialized()) << bits;
  }
  // The first four sizes are below 8, 9 is no multiple of 4 and 452 is above the maximum.
  // 0xFFFFFFFC is a multiple of 4 that would read as -4 if the sizes were compared as signed
  // numbers.
  for (std::uint32_t bits : {0u, 2u, 4u, 6u, 9u, 452u, 0xFFFFFFFCu}) {
    // A valid key goes in first, so the checks below show that a refused size also takes away the
    // key that was there.
    cipher.InitKeyAndVector(key.data(), 128, nullptr);
    try {
      cipher.InitKeyAndVector(key.data(), bits, nullptr);
      FAIL() << bits << " bits accepted";
    } catch (const ECipherComponent& e) {
      EXPECT_STREQ(e.what(), "Invalid key size");
    }
    EXPECT_FALSE(cipher.Initialized()) << bits;
    expectNotInitialized([&] { cipher.ResetChain(); });
  }
}

TEST(CipherComponent, NullVectorIsTheKeysEncipheredZeroBlock) {
  auto cipher = keyedRijndael({});
  std::uint8_t zero[16] = {}, expected[16], chain[16];
  // EncryptBlock leaves the chain alone, so the chain read next is still the initial vector.
  cipher->EncryptBlock(zero, expected);
  cipher->GetChainVector(chain);
  EXPECT_EQ(toHex(chain, 16), toHex(expected, 16));
  EXPECT_EQ(toHex(expected, 16), toHex(cipher_test::openssl("AES-128-ECB", kKey, {}, Bytes(16), true)));
}

TEST(CipherComponent, SetInitVectorRestartsFromTheNewVector) {
  const Bytes plain = randomBytes(32, 21), other = fromHex("00112233445566778899AABBCCDDEEFF");
  auto cipher = keyedRijndael();
  Bytes out(32);
  cipher->EncryptCBCMode(plain.data(), out.data(), 32);
  std::uint8_t chain[16];
  cipher->GetChainVector(chain);
  EXPECT_EQ(toHex(chain, 16), toHex(out.data() + 16, 16));
  cipher->SetInitVector(other.data());
  cipher->GetChainVector(chain);
  EXPECT_EQ(toHex(chain, 16), toHex(other));
  cipher->EncryptCBCMode(plain.data(), out.data(), 32);
  EXPECT_EQ(toHex(out), toHex(cipher_test::openssl("AES-128-CBC", kKey, other, plain, true)));
  // Tells the stored vector from the chain: had SetInitVector changed only the chain, this reset
  // would bring back kVector.
  cipher->ResetChain();
  cipher->GetChainVector(chain);
  EXPECT_EQ(toHex(chain, 16), toHex(other));
}

TEST(CipherComponent, WipeKeyLeavesNoKey) {
  auto cipher = keyedRijndael();
  cipher->WipeKey();
  EXPECT_FALSE(cipher->Initialized());
  std::uint8_t block[16] = {};
  expectNotInitialized([&] { cipher->EncryptBlock(block, block); });
}

// The modes that OpenSSL has in the same form, on whole blocks and (for the
// stream-like modes) on tails.
TEST(CipherComponent, ModesAgreeWithOpenSsl) {
  // tails marks the modes whose short last block can be compared; the CBC tail rule has no OpenSSL
  // counterpart and is tested on its own below.
  const struct { TCipherModeComponent mode; const char* name; bool tails; } modes[] = {
      {cmCBC, "AES-128-CBC", false}, {cmCFB8bit, "AES-128-CFB8", true}, {cmCFBblock, "AES-128-CFB", true},
      {cmOFB, "AES-128-OFB", true},  {cmCTR, "AES-128-CTR", true}};
  for (const auto& m : modes) {
    // For 16-byte blocks: whole blocks (16, 48), a tail alone (1, 15) and blocks with a tail (17,
    // 100).
    for (std::size_t size : {16u, 48u, 1u, 15u, 17u, 100u}) {
      if (!m.tails && size % 16 != 0) continue;
      const Bytes plain = randomBytes(size, std::uint32_t(size));
      auto cipher = keyedRijndael();
      cipher->SetCipherMode(m.mode);
      Bytes ours(size);
      cipher->EncryptData(plain.data(), ours.data(), std::uint32_t(size));
      EXPECT_EQ(toHex(ours), toHex(cipher_test::openssl(m.name, kKey, kVector, plain, true))) << m.name << " " << size;
      cipher->ResetChain();
      cipher->DecryptData(ours.data(), ours.data(), std::uint32_t(size));
      EXPECT_EQ(toHex(ours), toHex(plain)) << m.name << " " << size;
    }
  }
}

TEST(CipherComponent, CbcTailIsKeyStreamFromLastCipherBlock) {
  const Bytes plain = randomBytes(20, 7);
  auto cipher = keyedRijndael();
  Bytes out(20);
  cipher->EncryptCBCMode(plain.data(), out.data(), 20);
  const Bytes head(plain.begin(), plain.begin() + 16);
  EXPECT_EQ(toHex(out.data(), 16), toHex(cipher_test::openssl("AES-128-CBC", kKey, kVector, head, true)));
  Bytes firstBlock(out.begin(), out.begin() + 16), stream(16);
  // The chain holds the first cipher block when the tail begins, so one encipherment of it gives
  // the tail's key stream.
  cipher->EncryptBlock(firstBlock.data(), stream.data());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[16 + i], plain[16 + i] ^ stream[i]);
  std::uint8_t chain[16];
  cipher->GetChainVector(chain);
  // All 16 bytes of the key stream stay in the chain, although the tail used only 4.
  EXPECT_EQ(toHex(chain, 16), toHex(stream));
  cipher->ResetChain();
  cipher->DecryptCBCMode(out.data(), out.data(), 20);
  EXPECT_EQ(toHex(out), toHex(plain));
}

TEST(CipherComponent, SizeZeroTouchesNothing) {
  for (int mode = cmCBC; mode <= cmCTR; ++mode) {
    auto cipher = keyedRijndael();
    cipher->SetCipherMode(TCipherModeComponent(mode));
    // in and out differ, so a stray write of even one byte would show. The chain must still equal
    // kVector, which the early return in KeyStreamTail ensures for the modes that have a tail
    // step.
    std::uint8_t in[1] = {0x11}, out[1] = {0x22}, chain[16];
    cipher->EncryptData(in, out, 0);
    cipher->DecryptData(in, out, 0);
    EXPECT_EQ(out[0], 0x22);
    cipher->GetChainVector(chain);
    EXPECT_EQ(toHex(chain, 16), toHex(kVector));
  }
}

// Two calls equal one when the first covers whole blocks (any split for
// CFB-8); after a tail the chains part.
TEST(CipherComponent, ChainCarriesAcrossCalls) {
  const Bytes plain = randomBytes(80, 9);
  for (int mode = cmCBC; mode <= cmCTR; ++mode) {
    auto one = keyedRijndael();
    one->SetCipherMode(TCipherModeComponent(mode));
    Bytes whole(80);
    one->EncryptData(plain.data(), whole.data(), 80);
    for (std::uint32_t split : {16u, 32u, 5u}) {
      // A split at 5 leaves a tail in the first call, which uses up a whole step of the chain;
      // only CFB-8, which steps by single bytes, joins up again.
      if (split % 16 != 0 && mode != cmCFB8bit) continue;
      auto two = keyedRijndael();
      two->SetCipherMode(TCipherModeComponent(mode));
      Bytes parts(80);
      two->EncryptData(plain.data(), parts.data(), split);
      two->EncryptData(plain.data() + split, parts.data() + split, 80 - split);
      EXPECT_EQ(toHex(parts), toHex(whole)) << "mode " << mode << " split " << split;
    }
  }
  auto tailFirst = keyedRijndael();
  Bytes parts(80), whole(80);
  keyedRijndael()->EncryptCBCMode(plain.data(), whole.data(), 80);
  // One block and 4 tail bytes: the chain is left at the enciphered first cipher block, and the
  // next call lays its blocks from byte 20 on, not from 16.
  tailFirst->EncryptCBCMode(plain.data(), parts.data(), 20);
  tailFirst->EncryptCBCMode(plain.data() + 20, parts.data() + 20, 60);
  EXPECT_NE(toHex(parts.data() + 32, 48), toHex(whole.data() + 32, 48));
}

TEST(CipherComponent, CtrCounterWrapsFromAllOnesToZero) {
  // Each byte wraps to 0 and the carry runs off the front, which leaves 16 zero bytes, or 32 hex
  // digits.
  auto cipher = keyedRijndael(Bytes(16, 0xFF));
  std::uint8_t block[16] = {}, chain[16];
  cipher->EncryptCTRMode(block, block, 16);
  cipher->GetChainVector(chain);
  EXPECT_EQ(toHex(chain, 16), std::string(32, '0'));
  // Only the last byte wraps, so the carry must stop after raising the one before it from 00 to
  // 01.
  const Bytes carry = fromHex("000000000000000000000000000000FF");
  auto second = keyedRijndael(carry);
  second->EncryptCTRMode(block, block, 16);
  second->GetChainVector(chain);
  EXPECT_EQ(toHex(chain, 16), "00000000000000000000000000000100");
}

TEST(CipherComponent, ModesWorkInPlace) {
  // 37 bytes are two blocks and a tail of 5, so block loops and tails both run in place.
  const Bytes plain = randomBytes(37, 11);
  for (int mode = cmCBC; mode <= cmCTR; ++mode) {
    auto apart = keyedRijndael();
    auto inPlace = keyedRijndael();
    apart->SetCipherMode(TCipherModeComponent(mode));
    inPlace->SetCipherMode(TCipherModeComponent(mode));
    Bytes out(37), buffer = plain;
    apart->EncryptData(plain.data(), out.data(), 37);
    inPlace->EncryptData(buffer.data(), buffer.data(), 37);
    EXPECT_EQ(toHex(buffer), toHex(out)) << "mode " << mode;
    inPlace->ResetChain();
    inPlace->DecryptData(buffer.data(), buffer.data(), 37);
    EXPECT_EQ(toHex(buffer), toHex(plain)) << "mode " << mode;
  }
}

TEST(CipherComponent, TextOperationsUseCfb8AndBase64) {
  for (int mode = cmCBC; mode <= cmCTR; ++mode) {
    auto cipher = keyedRijndael();
    cipher->SetCipherMode(TCipherModeComponent(mode));
    EXPECT_EQ(cipher->EncryptText(""), "");
    // The last three bytes are above 0x7F, so the test also shows that text is treated as plain
    // bytes.
    const std::string text = "Pass phrase: \xE4\xF6\xFC";
    const std::string first = cipher->EncryptText(text);
    const std::string second = cipher->EncryptText(text);
    // The second call goes on from the chain the first one left, so equal text comes out
    // different.
    EXPECT_NE(first, second);
    Bytes plain(text.begin(), text.end());
    const std::string expected = toHex(cipher_test::openssl("AES-128-CFB8", kKey, kVector, plain, true));
    std::string decoded = DecodeBase64String(first);
    EXPECT_EQ(toHex(reinterpret_cast<const std::uint8_t*>(decoded.data()), decoded.size()), expected);
    // Back to the vector, which is where the first text, not the second, was enciphered from.
    cipher->ResetChain();
    EXPECT_EQ(cipher->DecryptText(first), text);
  }
}

// Streams: chunks of 8192 bytes; equal to one call for block modes; the
// reported count is what the source gave.
TEST(CipherComponent, StreamsRoundTripAcrossChunkBoundaries) {
  // Sizes on and next to the chunk edges 8192 and 16384; 20000 takes two full chunks and one of
  // 3616 bytes.
  for (std::uint32_t size : {0u, 1u, 8191u, 8192u, 8193u, 16384u, 20000u}) {
    const Bytes plain = randomBytes(size, size + 3);
    const std::string plainText(plain.begin(), plain.end());
    auto cipher = keyedRijndael();
    std::istringstream source(plainText);
    std::ostringstream dest;
    EXPECT_EQ(cipher->EncryptStream(source, dest, size), size);
    const std::string enciphered = dest.str();
    ASSERT_EQ(enciphered.size(), size);
    Bytes whole(size);
    // One call over all the data must agree, because 8192 is a whole number of 16-byte blocks and
    // no tail falls inside the stream.
    keyedRijndael()->EncryptData(plain.data(), whole.data(), size);
    EXPECT_EQ(enciphered, std::string(whole.begin(), whole.end())) << size;
    cipher->ResetChain();
    std::istringstream back(enciphered);
    std::ostringstream restored;
    EXPECT_EQ(cipher->DecryptStream(back, restored, size), size);
    EXPECT_EQ(restored.str(), plainText) << size;
  }
}

TEST(CipherComponent, StreamStopsWhereTheSourceEnds) {
  auto cipher = keyedRijndael();
  std::istringstream source(std::string(100, 'x'));
  std::ostringstream dest;
  // Three chunks are asked for; the first read gets 100 bytes and the other two get none, which
  // adds nothing to the count or the output.
  EXPECT_EQ(cipher->EncryptStream(source, dest, 20000), 100u);
  EXPECT_EQ(dest.str().size(), 100u);
}

// RC4 restarts its indices per call, so the chunking shows: 20000 bytes are
// ciphered as 8192 + 8192 + 3616.
TEST(CipherComponent, StreamUsesChunksOf8192Bytes) {
  const Bytes key = randomBytes(16, 5), plain = randomBytes(20000, 6);
  TRC4Component stream, manual;
  stream.InitKeyAndVector(key.data(), 128, nullptr);
  manual.InitKeyAndVector(key.data(), 128, nullptr);
  std::istringstream source(std::string(plain.begin(), plain.end()));
  std::ostringstream dest;
  EXPECT_EQ(stream.EncryptStream(source, dest, 20000), 20000u);
  Bytes expected = plain;
  manual.EncryptData(expected.data(), expected.data(), 8192);
  manual.EncryptData(expected.data() + 8192, expected.data() + 8192, 8192);
  manual.EncryptData(expected.data() + 16384, expected.data() + 16384, 3616);
  EXPECT_EQ(dest.str(), std::string(expected.begin(), expected.end()));
  stream.ResetChain();
  std::istringstream back(dest.str());
  std::ostringstream restored;
  // Deciphering only works with the same cuts as enciphering, since every chunk starts the indices
  // afresh.
  stream.DecryptStream(back, restored, 20000);
  EXPECT_EQ(restored.str(), std::string(plain.begin(), plain.end()));
}

}  // namespace

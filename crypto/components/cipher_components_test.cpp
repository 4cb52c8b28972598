// The ten cipher components: ids, names and sizes, self tests, agreement
// with OpenSSL and Botan on the same keys, vectors and data, the per-cipher
// key-size rules, and RC4's per-call key stream.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

#include "crypto/components/blowfish_component.h"
#include "crypto/components/des_components.h"
#include "crypto/components/rc2_component.h"
#include "crypto/components/rc4_component.h"
#include "crypto/components/rc5_component.h"
#include "crypto/components/rc6_component.h"
#include "crypto/components/rijndael_component.h"
#include "crypto/components/serpent_component.h"
#include "crypto/components/twofish_component.h"
#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace ciphers;
using cipher_test::Bytes;
using cipher_test::fromHex;
using cipher_test::randomBytes;
using cipher_test::toHex;

// Checks the cipher components by running them against expected properties, against other
// libraries and against themselves. A table of factories with expected values drives the tests
// that cover the whole set, and a second table pairs block ciphers with OpenSSL mode names.
// Components are built fresh inside the tests, keyed with InitKeyAndVector, and put back to their
// starting state with ResetChain before data is deciphered or a run repeated. Random keys and data
// come from fixed seeds, so a failure repeats with the same bytes. Mismatches are compared as hex
// text, which makes the failing bytes readable.
struct Expected {
  std::function<std::unique_ptr<TCipherComponent>()> make;
  std::int32_t id;
  const char* name;
  std::int32_t maxKeyBits;
  std::int32_t blockBits;
};

// The lambda makes a pointer to T, which the std::function return type converts to the base
// pointer, so one table can hold factories for unrelated component classes.
template <typename T>
std::function<std::unique_ptr<TCipherComponent>()> maker() {
  return [] { return std::make_unique<T>(); };
}

const std::vector<Expected>& allComponents() {
  static const std::vector<Expected> all = {
      {maker<TBlowfishComponent>(), 5, "Blowfish", 448, 64},  {maker<TTwofishComponent>(), 6, "Twofish", 256, 128},
      {maker<TRijndaelComponent>(), 9, "Rijndael", 256, 128}, {maker<TDESComponent>(), 23, "DES", 64, 64},
      {maker<TTripleDESComponent>(), 24, "3DES", 192, 64},    {maker<TRC2Component>(), 1, "RC2", 1024, 64},
      {maker<TRC4Component>(), 19, "RC4", 2048, -1},          {maker<TRC5Component>(), 3, "RC5", 2048, 64},
      {maker<TRC6Component>(), 4, "RC6", 2048, 128},          {maker<TSerpentComponent>(), 26, "Serpent", 256, 128},
  };
  return all;
}

TEST(CipherComponents, IdsNamesAndSizes) {
  for (const auto& e : allComponents()) {
    auto c = e.make();
    EXPECT_EQ(c->Id(), e.id) << e.name;
    EXPECT_EQ(c->Algorithm(), e.name);
    EXPECT_EQ(c->GetMaxKeySize(), e.maxKeyBits) << e.name;
    // The cast gives null for a component that is no block cipher, which the table marks as -1;
    // RC4 is that case.
    auto* block = dynamic_cast<TBlockCipherComponent*>(c.get());
    EXPECT_EQ(block ? block->BlockSize() : -1, e.blockBits) << e.name;
    EXPECT_FALSE(c->Initialized());
  }
  // The static constant has to match the Id() value that the table expects for the same class.
  EXPECT_EQ(TRijndaelComponent::kAlgorithmId, 9);
}

TEST(CipherComponents, EverySelfTestPasses) {
  for (const auto& e : allComponents()) EXPECT_TRUE(e.make()->RunSelfTest()) << e.name;
  // The loop goes through the virtual RunSelfTest(); these two calls reach the static SelfTest()
  // without an instance.
  EXPECT_TRUE(TTwofishComponent::SelfTest());
  EXPECT_TRUE(TRC4Component::SelfTest());
}

TEST(CipherComponents, MaximumAndSmallKeysAreAcceptedLargerRefused) {
  std::mt19937 random(77);
  // 256 bytes are 2048 bits, the largest maximum in the table, so one buffer serves every cipher
  // and size below.
  const Bytes key = randomBytes(random, 256);
  for (const auto& e : allComponents()) {
    auto c = e.make();
    // The same object is keyed again for each size without a wipe in between. For DES the last two
    // sizes are both 64.
    for (std::uint32_t bits : {8u, 64u, std::uint32_t(e.maxKeyBits)}) {
      c->InitKeyAndVector(key.data(), bits, nullptr);
      EXPECT_TRUE(c->Initialized()) << e.name << " " << bits;
    }
    // Four extra bits add no whole byte: for DES, 68 / 8 is still 8. The limit must therefore be
    // tested in bits, and a check on the byte count would let this key through.
    EXPECT_THROW(c->InitKeyAndVector(key.data(), std::uint32_t(e.maxKeyBits) + 4, nullptr), ECipherComponent) << e.name;
    // The component held a valid key from the loop above, so a refused key must also drop the
    // earlier one.
    EXPECT_FALSE(c->Initialized());
  }
}

// Component, key bits, and the OpenSSL names for CBC, CFB-8, CFB-block and
// OFB (empty where OpenSSL lacks the mode), plus RC2's effective bits.
struct OpenSslCase {
  std::function<std::unique_ptr<TBlockCipherComponent>()> make;
  std::uint32_t keyBits;
  const char* cbc;
  const char* cfb8;
  const char* cfbBlock;
  const char* ofb;
  // Stays at 1024 for the 128-bit RC2 key too: the component's effective key size does not shrink
  // with the key length, and OpenSSL has to be told so to agree.
  int rc2Bits;
};

// Returns the block cipher base, because the mode test needs BlockSize() and SetCipherMode(). A
// component outside that hierarchy, such as RC4, fails to compile here.
template <typename T>
std::function<std::unique_ptr<TBlockCipherComponent>()> blockMaker() {
  return [] { return std::make_unique<T>(); };
}

TEST(CipherComponents, BlockModesAgreeWithOpenSsl) {
  const OpenSslCase cases[] = {
      {blockMaker<TRijndaelComponent>(), 128, "AES-128-CBC", "AES-128-CFB8", "AES-128-CFB", "AES-128-OFB", 0},
      {blockMaker<TRijndaelComponent>(), 192, "AES-192-CBC", "AES-192-CFB8", "AES-192-CFB", "AES-192-OFB", 0},
      {blockMaker<TRijndaelComponent>(), 256, "AES-256-CBC", "AES-256-CFB8", "AES-256-CFB", "AES-256-OFB", 0},
      {blockMaker<TDESComponent>(), 64, "DES-CBC", "DES-CFB8", "DES-CFB", "DES-OFB", 0},
      {blockMaker<TTripleDESComponent>(), 192, "DES-EDE3-CBC", "DES-EDE3-CFB8", "DES-EDE3-CFB", "DES-EDE3-OFB", 0},
      {blockMaker<TTripleDESComponent>(), 128, "DES-EDE-CBC", "", "DES-EDE-CFB", "DES-EDE-OFB", 0},
      {blockMaker<TBlowfishComponent>(), 128, "BF-CBC", "", "BF-CFB", "BF-OFB", 0},
      {blockMaker<TBlowfishComponent>(), 448, "BF-CBC", "", "BF-CFB", "BF-OFB", 0},
      {blockMaker<TRC2Component>(), 128, "RC2-CBC", "", "RC2-CFB", "RC2-OFB", 1024},
      {blockMaker<TRC2Component>(), 1024, "RC2-CBC", "", "RC2-CFB", "RC2-OFB", 1024},
  };
  std::mt19937 random(2131);
  for (const auto& c : cases) {
    auto cipher = c.make();
    // Block size in bytes, which is also the vector length: 8 for DES and 16 for Rijndael.
    const std::uint32_t n = std::uint32_t(cipher->BlockSize() / 8);
    const Bytes key = randomBytes(random, c.keyBits / 8), vector = randomBytes(random, n);
    const struct { TCipherModeComponent mode; const char* name; } modes[] = {
        {cmCBC, c.cbc}, {cmCFB8bit, c.cfb8}, {cmCFBblock, c.cfbBlock}, {cmOFB, c.ofb}};
    for (const auto& m : modes) {
      if (!*m.name) continue;
      // CBC only on whole blocks: its tail is this program's own rule.
      const std::uint32_t size = m.mode == cmCBC ? 8 * n : 8 * n + 3;
      const Bytes plain = randomBytes(random, size);
      // Keying again for each mode loads the vector afresh, so nothing carries over from the mode
      // tested before.
      cipher->InitKeyAndVector(key.data(), c.keyBits, vector.data());
      cipher->SetCipherMode(m.mode);
      Bytes ours(size);
      cipher->EncryptData(plain.data(), ours.data(), size);
      EXPECT_EQ(toHex(ours), toHex(cipher_test::openssl(m.name, key, vector, plain, true, c.rc2Bits)))
          << m.name << " key bits " << c.keyBits;
      // Encryption has moved the chain on; deciphering must start from the original vector again.
      cipher->ResetChain();
      // Source and destination are the same buffer, so this also covers working in place.
      cipher->DecryptData(ours.data(), ours.data(), size);
      EXPECT_EQ(toHex(ours), toHex(plain)) << m.name;
    }
  }
}

TEST(CipherComponents, Rc4AgreesWithOpenSslInOneCall) {
  std::mt19937 random(19);
  for (std::uint32_t bits : {40u, 128u, 2048u}) {
    const Bytes key = randomBytes(random, bits / 8), plain = randomBytes(random, 1000);
    TRC4Component cipher;
    cipher.InitKeyAndVector(key.data(), bits, nullptr);
    Bytes ours(plain.size());
    // The whole text goes through in a single call on purpose. A later call does not continue the
    // key stream where the previous one stopped, so split data would not match OpenSSL.
    cipher.EncryptData(plain.data(), ours.data(), std::uint32_t(plain.size()));
    EXPECT_EQ(toHex(ours), toHex(cipher_test::openssl("RC4", key, {}, plain, true))) << bits;
  }
}

// Twofish and Serpent in CBC against Botan's modes.
TEST(CipherComponents, TwofishAndSerpentCbcAgreeWithBotan) {
  std::mt19937 random(1998);
  // Both ciphers have 16-byte blocks, so one vector fits both, and 64 bytes are four whole blocks,
  // as the unpadded CBC mode requires.
  const Bytes vector = randomBytes(random, 16), plain = randomBytes(random, 64);
  cipher_test::TempFolder folder;
  const auto input = folder.path() / "cases.txt";
  struct Case { std::string algorithm; Bytes key; std::unique_ptr<TBlockCipherComponent> cipher; };
  std::vector<Case> cases;
  for (std::uint32_t bits : {128u, 192u, 256u}) {
    cases.push_back({"Twofish", randomBytes(random, bits / 8), std::make_unique<TTwofishComponent>()});
    cases.push_back({"Serpent", randomBytes(random, bits / 8), std::make_unique<TSerpentComponent>()});
  }
  {
    // The inner scope closes the stream, and so flushes the file, before Python opens it.
    std::ofstream out(input);
    for (const auto& c : cases) out << c.algorithm << ' ' << toHex(c.key) << ' ' << toHex(vector) << ' ' << toHex(plain) << '\n';
  }
  // Reads one case per line as four fields split at blanks and prints one line of upper-case hex
  // for each, in input order, so that results can be matched by index.
  const std::string script =
      "import sys, botan2\n"
      "for line in open(sys.argv[1]):\n"
      "    algorithm, key, iv, data = line.split()\n"
      "    c = botan2.SymmetricCipher(algorithm + '/CBC/NoPadding', encrypt=True)\n"
      "    c.set_key(bytes.fromhex(key))\n"
      "    c.start(bytes.fromhex(iv))\n"
      "    print(bytes(c.finish(bytes.fromhex(data))).hex().upper())\n";
  auto expected = cipher_test::lines(cipher_test::runPython("/usr/bin/python3", script, input.string()));
  // Must be an ASSERT: with fewer output lines than cases, the loop below would read past the end
  // of expected.
  ASSERT_EQ(expected.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto& c = cases[i];
    c.cipher->InitKeyAndVector(c.key.data(), std::uint32_t(c.key.size() * 8), vector.data());
    Bytes ours(plain.size());
    c.cipher->EncryptCBCMode(plain.data(), ours.data(), std::uint32_t(plain.size()));
    EXPECT_EQ(toHex(ours), expected[i]) << c.algorithm << " " << c.key.size();
  }
}

// ECB blocks of the component under one key size equal those under another.
std::string firstBlock(TBlockCipherComponent& cipher, const Bytes& key, std::uint32_t bits) {
  cipher.InitKeyAndVector(key.data(), bits, nullptr);
  // 16 bytes hold the largest block in use. An 8-byte cipher works on the first half, and the
  // return value is cut to the real block size.
  Bytes block(16, 0x3C);
  cipher.EncryptBlock(block.data(), block.data());
  return toHex(block.data(), std::size_t(cipher.BlockSize() / 8));
}

TEST(CipherComponents, ShortKeysFollowEachCiphersPaddingRule) {
  const Bytes key = fromHex("0123456789ABCDEFFEDCBA9876543210");
  Bytes threeDes = key;
  // Appends K1 as the third key, spelling out in 24 bytes what the component does by itself with a
  // 16-byte key.
  threeDes.insert(threeDes.end(), key.begin(), key.begin() + 8);
  TTripleDESComponent tdes;
  EXPECT_EQ(firstBlock(tdes, key, 128), firstBlock(tdes, threeDes, 192));
  // 64 bits: K2 is zero bytes and K3 = K1.
  Bytes single(key.begin(), key.begin() + 8), zeroSecond = single;
  // The resize fills bytes 8 to 15 with zeros as K2; the insert then puts K1 into bytes 16 to 23.
  zeroSecond.resize(16);
  zeroSecond.insert(zeroSecond.end(), single.begin(), single.end());
  EXPECT_EQ(firstBlock(tdes, single, 64), firstBlock(tdes, zeroSecond, 192));

  const Bytes twenty = fromHex("00112233445566778899AABBCCDDEEFF01020304");
  Bytes twentyFour = twenty;
  // A 160-bit key is carried up to the next AES size, 192 bits, by four zero bytes.
  twentyFour.resize(24);
  TRijndaelComponent aes;
  EXPECT_EQ(firstBlock(aes, twenty, 160), firstBlock(aes, twentyFour, 192));
  // The comparison before this one only shows that two keys act alike; OpenSSL confirms that the
  // shared result is AES-192 under the padded key.
  EXPECT_EQ(firstBlock(aes, twenty, 160), toHex(cipher_test::openssl("AES-192-ECB", twentyFour, {}, Bytes(16, 0x3C), true)));
  // 132 bits are 16 whole bytes: AES-128.
  EXPECT_EQ(firstBlock(aes, twenty, 132), firstBlock(aes, Bytes(twenty.begin(), twenty.begin() + 16), 128));
  TTwofishComponent twofish;
  EXPECT_EQ(firstBlock(twofish, twenty, 160), firstBlock(twofish, twentyFour, 192));
  const Bytes ten = fromHex("00112233445566778899");
  Bytes sixteen = ten;
  // Ten bytes go up to 16, the smallest Twofish size, again with zeros.
  sixteen.resize(16);
  EXPECT_EQ(firstBlock(twofish, ten, 80), firstBlock(twofish, sixteen, 128));

  TBlowfishComponent blowfish;
  // Blowfish repeats a short key instead of padding it, so five bytes act like the same five bytes
  // written twice.
  EXPECT_EQ(firstBlock(blowfish, fromHex("0102030405"), 40), firstBlock(blowfish, fromHex("01020304050102030405"), 80));
  TDESComponent des;
  EXPECT_EQ(firstBlock(des, fromHex("01234567"), 32), firstBlock(des, fromHex("0123456700000000"), 64));
}

TEST(CipherComponents, Rc4PerCallKeyStream) {
  const Bytes key = fromHex("0123456789ABCDEF");
  // Enciphering zero bytes yields the key stream itself, so the comparisons below look directly at
  // the stream.
  Bytes plain(10, 0);
  TRC4Component one, two;
  one.InitKeyAndVector(key.data(), 64, nullptr);
  two.InitKeyAndVector(key.data(), 64, nullptr);
  Bytes whole(10), split(10);
  one.EncryptData(plain.data(), whole.data(), 10);
  two.EncryptData(plain.data(), split.data(), 5);
  two.EncryptData(plain.data() + 5, split.data() + 5, 5);
  EXPECT_EQ(toHex(whole.data(), 5), toHex(split.data(), 5));
  // Bytes 5 to 9 differ because the second call of 5 does not resume at stream position 5. Callers
  // must decipher with the same cuts they used to encipher.
  EXPECT_NE(toHex(whole.data() + 5, 5), toHex(split.data() + 5, 5));
  // Brings back the state right after keying, so the same pair of calls gives the same bytes
  // again.
  two.ResetChain();
  Bytes again(10);
  two.EncryptData(plain.data(), again.data(), 5);
  two.EncryptData(plain.data() + 5, again.data() + 5, 5);
  EXPECT_EQ(toHex(again), toHex(split));
  // Size 0 leaves the permutation alone.
  two.ResetChain();
  two.EncryptData(plain.data(), again.data(), 0);
  two.EncryptData(plain.data(), again.data(), 10);
  EXPECT_EQ(toHex(again), toHex(whole));
}

TEST(CipherComponents, Rc4TextAndErrors) {
  TRC4Component cipher;
  std::uint8_t byte = 0;
  // Written out instead of using EXPECT_THROW because the message text is checked as well.
  try {
    cipher.EncryptData(&byte, &byte, 1);
    FAIL() << "no key must raise";
  } catch (const ECipherComponent& e) {
    EXPECT_STREQ(e.what(), "Cipher not initialized");
  }
  cipher.ResetChain();  // needs no key
  const Bytes key = fromHex("618A63D2FB");
  cipher.InitKeyAndVector(key.data(), 40, nullptr);
  const std::string text = cipher.EncryptText("abc");
  // Three bytes come back as four characters, so the result is an encoded form and not the raw
  // cipher bytes.
  EXPECT_EQ(text.size(), 4u);
  // Deciphering has to begin from the state in which enciphering began.
  cipher.ResetChain();
  EXPECT_EQ(cipher.DecryptText(text), "abc");
  cipher.WipeKey();
  EXPECT_FALSE(cipher.Initialized());
  EXPECT_THROW(cipher.EncryptData(&byte, &byte, 1), ECipherComponent);
}

// The way program code uses the components for files: SHA-1 digest plus $FF
// bytes as key buffer, a null vector, a CBC check block, then the data.
TEST(CipherComponents, FileEncryptionPatternRoundTripsForEveryCipher) {
  std::mt19937 random(17);
  // 10000 is a multiple of both 8 and 16, so block ciphers see no partial last block here.
  const Bytes keyBuffer = randomBytes(random, 32), plain = randomBytes(random, 10000);
  for (const auto& e : allComponents()) {
    auto c = e.make();
    // Caps the key at the 32 bytes in the buffer: 64 bits for DES, 192 for 3DES and 256 for the
    // rest.
    const std::uint32_t bits = std::min<std::uint32_t>(256, std::uint32_t(e.maxKeyBits));
    Bytes data = plain;
    c->InitKeyAndVector(keyBuffer.data(), bits, nullptr);
    c->EncryptData(data.data(), data.data(), std::uint32_t(data.size()));
    EXPECT_NE(toHex(data), toHex(plain)) << e.name;
    c->ResetChain();
    c->DecryptData(data.data(), data.data(), std::uint32_t(data.size()));
    EXPECT_EQ(toHex(data), toHex(plain)) << e.name;
  }
}

}  // namespace

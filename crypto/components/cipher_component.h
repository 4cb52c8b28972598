// The cipher components that program code enciphers with (file encryption,
// password-file import, stored sign-in passwords): the common base
// TCipherComponent, the block cipher base TBlockCipherComponent with its five
// chaining modes, and their exceptions. The two block-size bases are in
// block_cipher_components.h, the concrete ciphers in their own files, the
// hash side in hash_component.h.
//
// Usual use: construct; InitKeyAndVector(); any number of data, mode, text or
// stream calls (the chain carries from call to call; ResetChain() or
// SetInitVector() start again from the vector); WipeKey(); destroy.
// Components are used by one thread at a time.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

namespace ciphers {

// Raised by key setup ("Invalid key size") and by the stream cipher.
class ECipherComponent : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised by block and mode operations without a key ("Cipher not initialized").
class EBlockCipherComponent : public ECipherComponent {
 public:
  using ECipherComponent::ECipherComponent;
};

enum TCipherModeComponent : std::uint8_t { cmCBC = 0, cmCFB8bit = 1, cmCFBblock = 2, cmOFB = 3, cmCTR = 4 };

class TCipherComponent {
 public:
  // The size of the chunks the stream operations read, cipher and write.
  static constexpr std::uint32_t kStreamChunkSize = 8192;

  TCipherComponent() = default;
  virtual ~TCipherComponent() = default;
  TCipherComponent(const TCipherComponent&) = delete;
  TCipherComponent& operator=(const TCipherComponent&) = delete;

  // The class's algorithm number, name and largest key in bits (-1, "" and -1
  // in this base). Each concrete class also has them as static constants.
  virtual std::int32_t GetAlgorithmId() const { return -1; }
  virtual std::string GetAlgorithmName() const { return {}; }
  virtual std::int32_t QueryMaxKeySize() const { return -1; }
  // True when the class reproduces its fixed test vectors (false here).
  virtual bool RunSelfTest() const { return false; }

  // The published properties of the component.
  std::int32_t Id() const { return GetAlgorithmId(); }
  std::string Algorithm() const { return GetAlgorithmName(); }
  std::int32_t GetMaxKeySize() const { return QueryMaxKeySize(); }

  // True from a successful InitKeyAndVector() until the next WipeKey().
  bool Initialized() const { return initialized_; }

  // Sets up the key from the first sizeBits / 8 bytes of key. Wipes an
  // existing key first. sizeBits must be a multiple of 4 from 8 to
  // QueryMaxKeySize(), else ECipherComponent "Invalid key size" and the
  // component is left without a key. Block ciphers take one block from
  // initVector, or with a null initVector use the encipherment of the zero
  // block under the new key; the stream cipher ignores it.
  virtual void InitKeyAndVector(const void* key, std::uint32_t sizeBits, const void* initVector);

  // Overwrites all key material and leaves the component without a key.
  virtual void WipeKey();

  // Starts the chain again from the initialisation vector.
  virtual void ResetChain() {}

  // Ciphers size bytes; in and out may be the same buffer. Block ciphers use
  // the mode CipherMode names.
  virtual void EncryptData(const void* in, void* out, std::uint32_t size);
  virtual void DecryptData(const void* in, void* out, std::uint32_t size);

  // EncryptData of the bytes of s, as Base64 text; DecryptText reverses it.
  // Block ciphers use CFB-8 whatever CipherMode says. Neither resets the chain.
  virtual std::string EncryptText(const std::string& s);
  virtual std::string DecryptText(const std::string& s);

  // Reads size bytes from source in chunks of kStreamChunkSize from its
  // current position, ciphers each chunk with EncryptData (DecryptData) and
  // writes it to dest at its current position. Returns the count read, which
  // is smaller than size when source ends early. Stream errors are left in the
  // streams' states (or thrown, when the caller enabled stream exceptions).
  std::uint32_t EncryptStream(std::istream& source, std::ostream& dest, std::uint32_t size);
  std::uint32_t DecryptStream(std::istream& source, std::ostream& dest, std::uint32_t size);

 protected:
  // Step 1 and 2 of the key setup shared by every component: wipe, check the
  // size, mark as initialised.
  void BeginKeySetup(std::uint32_t sizeBits);

 private:
  std::uint32_t CipherStream(std::istream& source, std::ostream& dest, std::uint32_t size, bool encrypt);
  bool initialized_ = false;
};

// The class-level answers of a concrete component class Derived, built on
// Base, taken from Derived's constants kAlgorithmId, kAlgorithmName and
// kMaxKeySizeBits and its static SelfTest().
template <typename Derived, typename Base>
class TCipherComponentOf : public Base {
 public:
  std::int32_t GetAlgorithmId() const override { return Derived::kAlgorithmId; }
  std::string GetAlgorithmName() const override { return Derived::kAlgorithmName; }
  std::int32_t QueryMaxKeySize() const override { return Derived::kMaxKeySizeBits; }
  bool RunSelfTest() const override { return Derived::SelfTest(); }
};

class TBlockCipherComponent : public TCipherComponent {
 public:
  static constexpr std::uint32_t kMaxBlockBytes = 16;

  TBlockCipherComponent();
  ~TBlockCipherComponent() override;

  // Block size in bits (-1 in this base).
  virtual std::int32_t QueryBlockSize() const { return -1; }
  std::int32_t BlockSize() const { return QueryBlockSize(); }

  TCipherModeComponent CipherMode() const { return cipherMode_; }
  void SetCipherMode(TCipherModeComponent mode) { cipherMode_ = mode; }

  void InitKeyAndVector(const void* key, std::uint32_t sizeBits, const void* initVector) override;
  // Sets the vector and the chain value to all $FF bytes, then clears the key.
  void WipeKey() override;
  // ChainValue := InitVector. Raises "Cipher not initialized" without a key.
  void ResetChain() override;
  // InitVector := one block from value, then ResetChain().
  virtual void SetInitVector(const void* value);
  // Copies the current chain value (not the initial vector) to value.
  virtual void GetChainVector(void* value) const;

  void EncryptData(const void* in, void* out, std::uint32_t size) override;
  void DecryptData(const void* in, void* out, std::uint32_t size) override;
  std::string EncryptText(const std::string& s) override;
  std::string DecryptText(const std::string& s) override;

  // One block in electronic code book form; in and out may be the same.
  void EncryptBlock(const void* in, void* out) const;
  void DecryptBlock(const void* in, void* out) const;

  // The five chaining modes over size bytes, in place or not. No mode pads:
  // the output is always size bytes, and a tail shorter than a block is
  // ciphered as a one-step key stream. All raise "Cipher not initialized"
  // without a key.
  void EncryptCBCMode(const void* in, void* out, std::uint32_t size);
  void DecryptCBCMode(const void* in, void* out, std::uint32_t size);
  void EncryptCFB8Mode(const void* in, void* out, std::uint32_t size);
  void DecryptCFB8Mode(const void* in, void* out, std::uint32_t size);
  void EncryptCFBBlockMode(const void* in, void* out, std::uint32_t size);
  void DecryptCFBBlockMode(const void* in, void* out, std::uint32_t size);
  void EncryptOFBMode(const void* in, void* out, std::uint32_t size);
  void DecryptOFBMode(const void* in, void* out, std::uint32_t size);
  void EncryptCTRMode(const void* in, void* out, std::uint32_t size);
  void DecryptCTRMode(const void* in, void* out, std::uint32_t size);

 protected:
  // The algorithm's key schedule from the first sizeBits / 8 bytes of key;
  // sizeBits has passed the size check.
  virtual void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) = 0;
  // One block under the current key, without the key check.
  virtual void EncipherBlock(const std::uint8_t* in, std::uint8_t* out) const = 0;
  virtual void DecipherBlock(const std::uint8_t* in, std::uint8_t* out) const = 0;
  // Overwrites the algorithm's own key material.
  virtual void WipeKeyMaterial() = 0;
  // CBC over count whole blocks from chain, which is advanced, and count
  // independent blocks; in may be out. The defaults go block by block;
  // classes whose core runs whole buffers hand them over.
  virtual void EncipherChain(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                             std::uint32_t count) const;
  virtual void DecipherChain(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                             std::uint32_t count) const;
  virtual void EncipherBlocks(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count) const;

 private:
  std::uint32_t BlockBytes() const { return std::uint32_t(QueryBlockSize()) / 8; }
  void CheckInitialized() const;
  void KeyStreamTail(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count);
  void CFB8(const std::uint8_t* in, std::uint8_t* out, std::uint32_t size, bool encrypt);
  // What enters the chain after each block of CFB-block and OFB.
  enum class Feedback { kCipherTextOut, kCipherTextIn, kKeyStream };
  void FeedbackMode(const std::uint8_t* in, std::uint8_t* out, std::uint32_t size, Feedback feedback);
  void CTR(const std::uint8_t* in, std::uint8_t* out, std::uint32_t size);

  TCipherModeComponent cipherMode_ = cmCBC;
  std::uint8_t initVector_[kMaxBlockBytes];
  std::uint8_t chainValue_[kMaxBlockBytes];
};

}  // namespace ciphers

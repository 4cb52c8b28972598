// The two block-size bases of the block cipher components (8- and 16-byte
// blocks), the template that puts a shared cipher core under one of them, and
// the known-answer self test that every block cipher component runs. A
// concrete cipher names its core and base and supplies only its class-level
// constants, its self test and how its key bytes become the core's key.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/components/cipher_component.h"
#include "crypto/cores/chaining.h"

namespace ciphers {

class TBlockCipher64Component : public TBlockCipherComponent {
 public:
  std::int32_t QueryBlockSize() const override { return 64; }
};

class TBlockCipher128Component : public TBlockCipherComponent {
 public:
  std::int32_t QueryBlockSize() const override { return 128; }
};

// A block cipher component whose block arithmetic is the shared core Core
// (crypto/cores). Derived supplies the class-level constants (see
// TCipherComponentOf) and ExpandKey(), which keys core_.
template <typename Derived, typename Core, typename BlockBase>
class TCoreCipherComponent : public TCipherComponentOf<Derived, BlockBase> {
 protected:
  void EncipherBlock(const std::uint8_t* in, std::uint8_t* out) const override { core_.encryptBlock(in, out); }
  void DecipherBlock(const std::uint8_t* in, std::uint8_t* out) const override { core_.decryptBlock(in, out); }
  void WipeKeyMaterial() override { core_.wipe(); }
  void EncipherChain(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                     std::uint32_t count) const override {
    if constexpr (ruv::cores::BlockRunCore<Core>)
      core_.cbcEncrypt(chain, in, out, count);
    else
      BlockBase::EncipherChain(chain, in, out, count);
  }
  void DecipherChain(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                     std::uint32_t count) const override {
    if constexpr (ruv::cores::BlockRunCore<Core>)
      core_.cbcDecrypt(chain, in, out, count);
    else
      BlockBase::DecipherChain(chain, in, out, count);
  }
  void EncipherBlocks(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count) const override {
    if constexpr (ruv::cores::BlockRunCore<Core>)
      core_.encryptBlocks(in, out, count);
    else
      BlockBase::EncipherBlocks(in, out, count);
  }

  Core core_;
};

// One self-test vector: key, plain block and cipher block in hexadecimal,
// bytes in memory order.
struct TSelfTestVector {
  std::uint32_t keyBits;
  const char* key;
  const char* plain;
  const char* cipher;
};

// Keys a fresh component with each vector and a null vector, enciphers the
// plain block with EncryptBlock, deciphers the result, and wipes the key;
// true only if every block matched.
bool RunBlockSelfTest(TBlockCipherComponent& component, const TSelfTestVector* vectors, std::size_t count);

}  // namespace ciphers

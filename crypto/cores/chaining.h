// Chaining-mode loops shared by the engine's ciphers (crypto/engine/cipher.h)
// and the cipher components (crypto/components/cipher_component.h).
//
// Each loop takes the cipher's one-block function as a callable
// encipher(in, out) or decipher(in, out) (in may equal out), the chain value
// of n bytes, which it advances, and input and output buffers that may be the
// same. A tail shorter than a block is left to the caller: the engine and the
// components treat it differently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "crypto/cores/bytes.h"
#include "crypto/cores/wipe.h"

namespace ruv::cores {

// The largest block the loops handle (the engine's three-DES composite has 24).
inline constexpr std::size_t kMaxChainBlock = 32;

// How the CBC loops advance the chain after each block.
enum class ChainUpdate {
  kCipherText,         // CBC: the chain becomes the cipher block
  kCipherTextXorChain  // the engine's CTS form: the chain is XORed with it
};

// What the 8-bit shift-register loop feeds into the end of the chain.
enum class ShiftFeed {
  kCipherText,  // CFB-8
  kKeyStream    // the engine's OFB-8
};

// CBC over the whole blocks of size bytes: out := E(in xor chain). Returns the
// bytes done, size rounded down to whole blocks. REQUIRES: n <= kMaxChainBlock.
template <typename Encipher>
std::size_t cbcEncryptBlocks(const Encipher& encipher, std::uint8_t* chain, std::size_t n, const std::uint8_t* in,
                             std::uint8_t* out, std::size_t size, ChainUpdate update = ChainUpdate::kCipherText) {
  std::size_t done = 0;
  for (; done + n <= size; done += n) {
    xorBytes(in + done, chain, out + done, n);
    encipher(out + done, out + done);
    for (std::size_t k = 0; k < n; ++k)
      chain[k] = update == ChainUpdate::kCipherText ? out[done + k] : std::uint8_t(chain[k] ^ out[done + k]);
  }
  return done;
}

// The inverse of cbcEncryptBlocks: out := D(in) xor chain. Returns the bytes
// done. REQUIRES: n <= kMaxChainBlock.
template <typename Decipher>
std::size_t cbcDecryptBlocks(const Decipher& decipher, std::uint8_t* chain, std::size_t n, const std::uint8_t* in,
                             std::uint8_t* out, std::size_t size, ChainUpdate update = ChainUpdate::kCipherText) {
  // The cipher block is still needed after the output has overwritten it.
  std::uint8_t saved[kMaxChainBlock];
  std::size_t done = 0;
  for (; done + n <= size; done += n) {
    std::memcpy(saved, in + done, n);
    decipher(saved, out + done);
    xorBytes(out + done, chain, out + done, n);
    for (std::size_t k = 0; k < n; ++k)
      chain[k] = update == ChainUpdate::kCipherText ? saved[k] : std::uint8_t(chain[k] ^ saved[k]);
  }
  wipeBytes(saved, sizeof saved);
  return done;
}

// A core that runs whole runs of blocks itself (the AES core): ECB over
// count blocks and the two CBC loops above on its own 16-byte chain. The
// engine's cipher classes and the cipher components hand such a core whole
// buffers instead of going block by block.
template <typename Core>
concept BlockRunCore = requires(const Core& core, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                                std::size_t count, ChainUpdate update) {
  core.encryptBlocks(in, out, count);
  core.cbcEncrypt(chain, in, out, count, update);
  core.cbcDecrypt(chain, in, out, count, update);
};

// Runs of 8-byte blocks for a cipher that codes a block as two big-endian
// 32-bit halves, code(left, right) in place (Blowfish, DES, triple DES): ECB
// and the two CBC loops above, with the chain held in two words instead of
// being copied byte by byte. in may equal out.
template <typename Code>
void ecbHalves(const Code& code, const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, in += 8, out += 8) {
    std::uint32_t left = loadBigEndian32(in), right = loadBigEndian32(in + 4);
    code(left, right);
    storeBigEndian32(out, left);
    storeBigEndian32(out + 4, right);
  }
}

// The chain of the halves loops: advanced by one cipher block.
inline void advanceHalvesChain(std::uint32_t (&chain)[2], std::uint32_t left, std::uint32_t right, ChainUpdate update) {
  const bool replace = update == ChainUpdate::kCipherText;
  chain[0] = replace ? left : chain[0] ^ left;
  chain[1] = replace ? right : chain[1] ^ right;
}

template <typename Encipher>
void cbcEncryptHalves(const Encipher& encipher, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t count, ChainUpdate update = ChainUpdate::kCipherText) {
  std::uint32_t value[2] = {loadBigEndian32(chain), loadBigEndian32(chain + 4)};
  for (std::size_t i = 0; i < count; ++i, in += 8, out += 8) {
    std::uint32_t left = loadBigEndian32(in) ^ value[0], right = loadBigEndian32(in + 4) ^ value[1];
    encipher(left, right);
    storeBigEndian32(out, left);
    storeBigEndian32(out + 4, right);
    advanceHalvesChain(value, left, right, update);
  }
  storeBigEndian32(chain, value[0]);
  storeBigEndian32(chain + 4, value[1]);
}

template <typename Decipher>
void cbcDecryptHalves(const Decipher& decipher, std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                      std::size_t count, ChainUpdate update = ChainUpdate::kCipherText) {
  std::uint32_t value[2] = {loadBigEndian32(chain), loadBigEndian32(chain + 4)};
  for (std::size_t i = 0; i < count; ++i, in += 8, out += 8) {
    const std::uint32_t cipherLeft = loadBigEndian32(in), cipherRight = loadBigEndian32(in + 4);
    std::uint32_t left = cipherLeft, right = cipherRight;
    decipher(left, right);
    storeBigEndian32(out, left ^ value[0]);
    storeBigEndian32(out + 4, right ^ value[1]);
    advanceHalvesChain(value, cipherLeft, cipherRight, update);
  }
  storeBigEndian32(chain, value[0]);
  storeBigEndian32(chain + 4, value[1]);
}

// Gives a core with encryptHalves/decryptHalves the whole-run calls of
// BlockRunCore: derive from HalvesRuns<Core>.
template <typename Core>
class HalvesRuns {
 public:
  void encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const {
    ecbHalves([this](std::uint32_t& l, std::uint32_t& r) { self().encryptHalves(l, r); }, in, out, count);
  }
  void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const {
    ecbHalves([this](std::uint32_t& l, std::uint32_t& r) { self().decryptHalves(l, r); }, in, out, count);
  }
  void cbcEncrypt(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                  ChainUpdate update = ChainUpdate::kCipherText) const {
    cbcEncryptHalves([this](std::uint32_t& l, std::uint32_t& r) { self().encryptHalves(l, r); }, chain, in, out,
                     count, update);
  }
  void cbcDecrypt(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                  ChainUpdate update = ChainUpdate::kCipherText) const {
    cbcDecryptHalves([this](std::uint32_t& l, std::uint32_t& r) { self().decryptHalves(l, r); }, chain, in, out,
                     count, update);
  }

 private:
  const Core& self() const { return static_cast<const Core&>(*this); }
};

// Eight bits at a time over every byte of size (no tail case): one
// encipherment of the chain per byte, out := in xor its first byte, then the
// chain moves one byte towards its start and takes the fed byte at its end.
// With kCipherText that is the output byte when enciphering and the input
// byte (read before the output is written) when deciphering.
// REQUIRES: n <= kMaxChainBlock.
template <typename Encipher>
void shiftRegisterCrypt(const Encipher& encipher, std::uint8_t* chain, std::size_t n, const std::uint8_t* in,
                        std::uint8_t* out, std::size_t size, bool decrypt, ShiftFeed feed) {
  std::uint8_t keyStream[kMaxChainBlock];
  for (std::size_t i = 0; i < size; ++i) {
    encipher(chain, keyStream);
    const std::uint8_t input = in[i];
    const std::uint8_t output = input ^ keyStream[0];
    out[i] = output;
    std::memmove(chain, chain + 1, n - 1);
    chain[n - 1] = feed == ShiftFeed::kKeyStream ? keyStream[0] : decrypt ? input : output;
  }
  wipeBytes(keyStream, sizeof keyStream);
}

}  // namespace ruv::cores

// The AES block loops on the processor's AES instructions, internal to the
// AES core (aes.cpp), which calls them only when useAesInstructions() said
// yes at keying time. Round keys are the FIPS 197 schedule in byte order,
// 16-byte aligned; the decryption keys are those of the equivalent inverse
// cipher (reversed, inner ones through InvMixColumns). rounds is 10, 12 or 14.
// Independent blocks (ECB, CBC decryption) go through the pipeline eight at a
// time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores::aes_instructions {

void encryptBlocks(const std::uint8_t* keys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t count);
void decryptBlocks(const std::uint8_t* keys, int rounds, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t count);
// CBC over count blocks from chain, which is left at the next chain value.
// xorChain: the chain is XORed with each cipher block instead of replaced.
void cbcEncrypt(const std::uint8_t* keys, int rounds, std::uint8_t* chain, const std::uint8_t* in,
                std::uint8_t* out, std::size_t count, bool xorChain);
void cbcDecrypt(const std::uint8_t* keys, int rounds, std::uint8_t* chain, const std::uint8_t* in,
                std::uint8_t* out, std::size_t count, bool xorChain);

}  // namespace ruv::cores::aes_instructions

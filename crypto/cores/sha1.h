// The compression function of SHA-1 (FIPS 180-1) and of its predecessor SHA
// (FIPS 180, now called SHA-0), which lacks the one-bit rotation in the
// message schedule.
//
// Shared by the engine's SHA and SHA-1 hash classes and the SHA-1 hash
// component. Each of them keeps its own state layout, byte count and padding
// and calls this for every 64-byte block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores {

// The five chaining words every SHA and SHA-1 message starts from.
inline constexpr std::uint32_t kSha1InitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u,
                                                       0xC3D2E1F0u};

enum class ShaVariant { Sha0, Sha1 };

// Adds one 64-byte block (sixteen big-endian words) into the five chaining
// words. The message schedule is wiped before returning; the block is only
// read.
// SHA-1 runs on the processor's SHA instructions when it has them (cpu.h).
void shaCompress(std::uint32_t state[5], const std::uint8_t* block, ShaVariant variant = ShaVariant::Sha1);

// The same for count consecutive blocks, the chaining words kept in registers
// from block to block.
void shaCompressBlocks(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count,
                       ShaVariant variant = ShaVariant::Sha1);

}  // namespace ruv::cores

// SHA-1 compression on the processor's SHA instructions, internal to the
// SHA core (sha1.cpp), which calls it only when useShaInstructions() says yes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores::sha_instructions {

// Adds count 64-byte blocks into the five chaining words (SHA-1 only).
void compress(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count);

}  // namespace ruv::cores::sha_instructions

// The wipe is a plain fill followed by a compiler barrier that claims to read
// the memory, so the fill cannot be dropped as a store to memory that is
// about to die (the way explicit_bzero keeps its zeros), while running at
// memset's speed.
#include "crypto/cores/wipe.h"

#include <cstring>

namespace ruv::cores {

void wipeBytes(void* data, std::size_t size, std::uint8_t value) noexcept {
  if (size == 0) return;
  std::memset(data, value, size);
  __asm__ __volatile__("" : : "r"(data) : "memory");
}

}  // namespace ruv::cores

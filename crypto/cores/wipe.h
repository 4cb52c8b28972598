// Overwriting of key material that the optimiser may not drop: the program's
// one wipe routine.
//
// Every core in this folder keeps its expanded key in plain member arrays and
// calls wipeBytes() from its destructor and from wipe(); callers that copy
// raw key bytes into a temporary buffer wipe that buffer the same way. The
// engine reaches it as SecureZero/SecureFill (crypto/engine/secure_buffer.h),
// the cipher components call it directly.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores {

// Fills size bytes at data with value through a volatile pointer, so the store
// survives even when the memory is about to be released.
void wipeBytes(void* data, std::size_t size, std::uint8_t value = 0) noexcept;

}  // namespace ruv::cores

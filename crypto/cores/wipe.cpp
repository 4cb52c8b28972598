// Volatile byte stores: the only way the wipe is guaranteed to happen in
// portable C++ (memset on a dying object may be elided).
#include "crypto/cores/wipe.h"

namespace ruv::cores {

void wipeBytes(void* data, std::size_t size, std::uint8_t value) noexcept {
  volatile std::uint8_t* bytes = static_cast<volatile std::uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = value;
}

}  // namespace ruv::cores

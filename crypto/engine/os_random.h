// Random bytes from the operating system's generator. Every random byte that
// becomes a key, a page filler, a salt or the random part of a check block is
// taken from here; the engine's own generators (random.h) serve only outputs
// whose sequence must be reproducible.
#pragma once

#include <cstddef>

namespace ruv {

// Fills size bytes at buffer from getrandom(2), waiting for the kernel pool if
// it is not yet ready. Throws std::system_error when the kernel refuses.
void OsRandomBytes(void* buffer, size_t size);

}  // namespace ruv

// getrandom(2) wrapper: loops over short reads and interrupted calls.
#include "crypto/engine/os_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace ruv {

// Moves a cursor through the buffer by whatever count each getrandom call delivers until no bytes
// remain, so a size of zero returns without a system call.
void OsRandomBytes(void* buffer, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t got = getrandom(out, size, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        out += got;
        size -= static_cast<size_t>(got);
    }
}

}  // namespace ruv

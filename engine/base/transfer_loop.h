// The retry loop under every whole-buffer file transfer of the storage layer
// (database file, file streams): POSIX reads and writes may move fewer bytes
// than asked or be interrupted, and both callers want all bytes or a reason.
#pragma once

#include <cerrno>
#include <cstdint>

#include <sys/types.h>

namespace ruv {

// Calls transfer(done) until count bytes are through; transfer moves bytes
// from `done` on and returns what its read/write/pread/pwrite returned. Stops
// early when a call moves nothing (end of file, or a full device) or fails
// other than by an interruption. Returns the bytes moved; error is the failed
// call's errno, 0 when none failed.
template <typename Transfer>
int64_t TransferAll(int64_t count, int& error, Transfer transfer)
{
    error = 0;
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = transfer(done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

}  // namespace ruv

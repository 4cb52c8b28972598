// The process-wide locks of the older engine and the order in which they
// nest: the session lock, then the list of table data managers, then the
// database managers (the container registry's own lock comes last and takes
// no other). Each is re-entrant for the thread that holds it. A thread that
// takes a lock while it holds one that comes later in the order breaks the
// order; such a take is counted, so tests see an order that could deadlock
// even when their threads happen not to meet.
#pragma once

#include <cstdint>
#include <mutex>

namespace ruv::legacy {

enum class TLockRank : int32_t { Session = 1, DataManagers = 2, DatabaseManagers = 3 };

class TRankedMutex {
public:
    explicit TRankedMutex(TLockRank rank) : rank_(rank) {}
    TRankedMutex(const TRankedMutex&) = delete;
    TRankedMutex& operator=(const TRankedMutex&) = delete;

    void lock();
    void unlock();

private:
    std::recursive_mutex mutex_;
    TLockRank rank_;
};

// How many takes broke the order since the process started.
int64_t LockOrderViolations();

}  // namespace ruv::legacy

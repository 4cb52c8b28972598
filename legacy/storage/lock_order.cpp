// The ranked locks of the older engine.
#include "legacy/storage/lock_order.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace ruv::legacy {

namespace {

std::atomic<int64_t> violations{0};

// The ranks of the locks this thread holds, in the order taken.
std::vector<TLockRank>& HeldRanks()
{
    thread_local std::vector<TLockRank> held;
    return held;
}

}  // namespace

void TRankedMutex::lock()
{
    std::vector<TLockRank>& held = HeldRanks();
    // Taking a lock again that is held already cannot wait, whatever its rank.
    const bool later = std::any_of(held.begin(), held.end(), [this](TLockRank r) { return r > rank_; });
    if (later && std::find(held.begin(), held.end(), rank_) == held.end())
        violations.fetch_add(1);
    mutex_.lock();
    held.push_back(rank_);
}

void TRankedMutex::unlock()
{
    std::vector<TLockRank>& held = HeldRanks();
    const auto last = std::find(held.rbegin(), held.rend(), rank_);
    if (last != held.rend())
        held.erase(std::next(last).base());
    mutex_.unlock();
}

int64_t LockOrderViolations() { return violations.load(); }

}  // namespace ruv::legacy

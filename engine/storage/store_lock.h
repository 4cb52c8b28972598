// The engine's re-entrant lock; see TRUVStoreLock.
#pragma once

#include <atomic>
#include <cstdint>

namespace ruv {

// The engine's re-entrant lock (the page store's, a table's, a record
// manager's): recursive for the thread that holds it (a second taking costs a
// comparison); a free lock is taken with one atomic exchange and a waiting
// thread sleeps until the holder lets go. Page fetches and record reads take
// it several times a row, so its cost counts.
class TRUVStoreLock {
public:
    TRUVStoreLock() = default;
    TRUVStoreLock(const TRUVStoreLock&) = delete;
    TRUVStoreLock& operator=(const TRUVStoreLock&) = delete;

    void lock()
    {
        const void* self = ThisThread();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        int32_t expected = Free;
        if (!state_.compare_exchange_strong(expected, Taken, std::memory_order_acquire))
            WaitAndTake();
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    bool try_lock()
    {
        const void* self = ThisThread();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return true;
        }
        int32_t expected = Free;
        if (!state_.compare_exchange_strong(expected, Taken, std::memory_order_acquire))
            return false;
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return true;
    }
    void unlock()
    {
        if (--depth_ > 0)
            return;
        owner_.store(nullptr, std::memory_order_relaxed);
        if (state_.exchange(Free, std::memory_order_release) == Contended)
            state_.notify_one();
    }

private:
    // Free; taken with nobody waiting; taken with a thread that may sleep.
    static constexpr int32_t Free = 0;
    static constexpr int32_t Taken = 1;
    static constexpr int32_t Contended = 2;

    // A waiter marks the lock contended before it sleeps, so the holder's
    // unlock wakes it; it takes the lock marked contended (others may still
    // sleep).
    void WaitAndTake()
    {
        while (state_.exchange(Contended, std::memory_order_acquire) != Free)
            state_.wait(Contended, std::memory_order_relaxed);
    }

    // An address that stands for the calling thread while it lives. A thread
    // reads back either its own last store to owner_ or a later one of
    // another thread, so it finds itself there only while it holds the lock
    // (it clears owner_ before it lets go).
    static const void* ThisThread()
    {
        static thread_local char mark = 0;
        return &mark;
    }

    std::atomic<int32_t> state_{Free};
    std::atomic<const void*> owner_{nullptr};
    int32_t depth_ = 0;
};

}  // namespace ruv

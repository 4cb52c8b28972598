// Holds a session's lock (re-entrant, counted) for a scope: the datasets
// of the older engine take it around every operation.
#pragma once

#include "legacy/dataset/sessions.h"

namespace ruv::legacy {

class TSessionLockGuard {
public:
    explicit TSessionLockGuard(TvelmSession* session) : session_(session)
    {
        if (session_ != nullptr)
            session_->LockSession();
    }
    ~TSessionLockGuard()
    {
        if (session_ != nullptr)
            session_->UnlockSession();
    }
    TSessionLockGuard(const TSessionLockGuard&) = delete;
    TSessionLockGuard& operator=(const TSessionLockGuard&) = delete;

private:
    TvelmSession* session_;
};

}  // namespace ruv::legacy

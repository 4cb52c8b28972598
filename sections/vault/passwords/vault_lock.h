// The vault's lock as a plain state machine, apart from the window that
// shows it: Locked, and what creating, first showing, unlocking, locking by
// command and closing do with it. The clock counts whole seconds of a
// monotonic clock (the data module's MonotonicSeconds, set by tests); the
// time the vault was last left is the data module's VaultLeaveTime, which
// this class reads and stamps through LeaveTime.
#pragma once

#include <cstdint>
#include <functional>

struct TVaultLockSettings {
    bool LockTimed = false;       // "VaultLockTimed"
    int TimeoutSeconds = 30;      // "VaultTimeout_value"
};

class TVaultLock {
public:
    // What the window does at its first showing.
    enum class TFirstShow {
        OpenAndOffer,  // no lock password: opened, and the offer to set one is queued
        ShowPanel,     // the access panel to the front, the password box focused
        Open,          // still open from a short absence
    };
    // What the lock command does.
    enum class TLockCommand {
        Locked,  // the access panel is up
        Offer,   // no lock password: the offer instead, the vault stays open
    };

    std::function<std::int64_t()> Clock;
    // The data module's leave time (seconds of Clock; 0 after a close).
    std::function<double&()> LeaveTime;

    bool Locked() const { return FLocked; }

    // Rule 1: locked, unless the timed lock is on and the vault was left
    // less than the time-out ago.
    void Create(const TVaultLockSettings& Settings);
    // Rule 2.
    TFirstShow FirstShow(bool HasPassword);
    // Rule 3: Verified is the lock password's check of the typed text.
    // True when the vault opened.
    bool Unlock(bool Verified);
    // Rule 5.
    TLockCommand LockCommand(bool HasPassword);
    // Rule 4 (opening) and rule 9 (closing) stamp the leave time.
    void Stamp();

private:
    std::int64_t now() const { return Clock ? Clock() : 0; }
    bool FLocked = true;
};

// The vault's lock (see vault_lock.h).
#include "sections/vault/passwords/vault_lock.h"

// Keeps one flag, FLocked. Create sets it from the length of the absence, FirstShow and Unlock may
// clear it, and LockCommand sets it again. Create measures against the same LeaveTime value that
// Stamp writes.
void TVaultLock::Create(const TVaultLockSettings& Settings)
{
    FLocked = true;
    // Strictly less: an absence of exactly TimeoutSeconds stays locked.
    if (Settings.LockTimed && LeaveTime && double(now()) - LeaveTime() < double(Settings.TimeoutSeconds))
        FLocked = false;
}

TVaultLock::TFirstShow TVaultLock::FirstShow(bool HasPassword)
{
    if (!FLocked)
        return TFirstShow::Open;
    if (!HasPassword) {
        FLocked = false;
        return TFirstShow::OpenAndOffer;
    }
    return TFirstShow::ShowPanel;
}

bool TVaultLock::Unlock(bool Verified)
{
    if (Verified)
        FLocked = false;
    return !FLocked;
}

TVaultLock::TLockCommand TVaultLock::LockCommand(bool HasPassword)
{
    if (!HasPassword)
        return TLockCommand::Offer;
    FLocked = true;
    return TLockCommand::Locked;
}

void TVaultLock::Stamp()
{
    if (LeaveTime)
        LeaveTime() = double(now());
}

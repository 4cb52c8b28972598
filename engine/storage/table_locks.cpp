// Table and record locks in process and in the table-locks files.
#include "engine/storage/table_locks.h"

#include "engine/base/ansi_case.h"
#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/internal_files.h"
#include "engine/storage/system_files.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace ruv {

namespace {

using Clock = std::chrono::steady_clock;

// Pause between the tries of a timed wait: long enough not to spin on a
// core, short enough to notice a release promptly.
constexpr auto WaitPause = std::chrono::milliseconds(5);

// Repeats tryFn, pausing between tries, until it succeeds or limit passes.
// The first try goes before the clock is read: it mostly succeeds, and every
// table lock passes here.
template <typename TryFn>
bool TryFor(std::chrono::milliseconds limit, const TryFn& tryFn)
{
    if (tryFn())
        return true;
    const auto end = Clock::now() + limit;
    for (;;) {
        // The clock is read before each pause, so the last try can start a little after the limit:
        // with 2000 ms, a check at 1999 ms still sleeps and tries again at about 2004 ms. A limit
        // of 0 leaves just the first try.
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(WaitPause);
        if (tryFn())
            return true;
    }
}

// Returns a reference, so callers can read the count or change it in place. The error code is the
// caller's own and tells from which operation the bad mode came.
int32_t& CountRef(TRUVTableLockCounters& counters, uint8_t mode, int32_t errorCode)
{
    switch (mode) {
    case TableLockIS: return counters.ISCount;
    case TableLockS: return counters.SCount;
    case TableLockIRW: return counters.IRWCount;
    case TableLockRW: return counters.RWCount;
    case TableLockX: return counters.XCount;
    default: throw ERUVException::Fmt(errorCode, "Error - invalid lock type = %d", int(mode));
    }
}

// Looks at the table modes only. A record lock is not seen here, so code that drops a session's
// record has to test RecordLocked as well.
bool CountersEmpty(const TRUVTableLockCounters& c)
{
    return c.XCount == 0 && c.ISCount == 0 && c.SCount == 0 && c.IRWCount == 0 && c.RWCount == 0;
}

}  // namespace

// The const_cast only serves to reuse CountRef; nothing is written through the reference.
int32_t GetLockCount(const TRUVTableLockCounters& counters, uint8_t mode)
{
    return CountRef(const_cast<TRUVTableLockCounters&>(counters), mode, 10775);
}

// Says whether the locks of one session let another session take mode. Against a session with
// SCount 1, for example, IS, S and IRW are granted while RW and X are refused. The relation is the
// same both ways, so it does not matter which lock came first. ModeTestPasses applies the same
// rules to the file, so a change here needs its match there.
bool IsLockCompatible(const TRUVTableLockCounters& other, uint8_t mode)
{
    switch (mode) {
    case TableLockIS: return other.XCount == 0;
    case TableLockS: return other.XCount == 0 && other.RWCount == 0;
    case TableLockIRW: return other.XCount == 0 && other.IRWCount == 0 && other.RWCount == 0;
    case TableLockRW: return other.XCount == 0 && other.IRWCount == 0 && other.RWCount == 0 && other.SCount == 0;
    case TableLockX: return CountersEmpty(other);
    default: throw ERUVException::Fmt(10746, "Error - invalid lock type = %d", int(mode));
    }
}

// ------------------------------------------------------- table-locks file

TRUVTableLocksFile::TRUVTableLocksFile(TRUVDiskPageManager* pageManager, const TRUVLockParams& lockParams)
    : pageManager_(pageManager), lockParams_(lockParams)
{
}

TRUVTableLocksFile::~TRUVTableLocksFile() = default;

// The file object is local, so a caller that wants to lock in the new file has to open it with
// OpenFile and the returned page. With allocatingSession the file's pages are also passed to
// AdoptAddedPages for that session.
int32_t TRUVTableLocksFile::CreateFile(int32_t sessionCount, int32_t tableID, std::optional<int32_t> allocatingSession)
{
    TRUVInternalLockedDBFile file(pageManager_, PageTypeIDTableLocks);
    file.CreateFile(TableLocksBytesPerSlot * sessionCount, tableID);
    if (allocatingSession)
        pageManager_->AdoptAddedPages(*allocatingSession, file.Pages());
    return file.FirstPageNo();
}

// The slot count is derived from the file's size and not given by the caller, so every process
// that opens the file computes the same byte positions. file_ is replaced only after the new file
// has opened; if opening throws, the old one stays.
int32_t TRUVTableLocksFile::OpenFile(int32_t firstPageNo)
{
    auto file = std::make_unique<TRUVInternalLockedDBFile>(pageManager_, PageTypeIDTableLocks);
    file->OpenFile(firstPageNo);
    sessionCount_ = int32_t(file->FileSize() / TableLocksBytesPerSlot);
    file_ = std::move(file);
    return sessionCount_;
}

void TRUVTableLocksFile::DeleteFile()
{
    file_->DeleteFile();
}

// The file consists of planes with one byte per slot, and the lock mode serves as plane number.
// Behind the record plane each slot has 6 bytes for the ID of its locked record. With 10 slots,
// slot 3 in plane 2 is byte 2 * 10 + 3 = 23; with recordSlot it is 6 * 3 + 3 * 10 = 48. Processes
// meet in these bytes, so all of them must use the same layout.
int32_t TRUVTableLocksFile::BytePosition(int32_t slot, int32_t plane, bool recordSlot) const
{
    if (recordSlot)
        return 6 * slot + (plane + 1) * sessionCount_;
    return plane * sessionCount_ + slot;
}

// Whether a slot other than `slot` holds its byte in the plane.
bool TRUVTableLocksFile::OthersHold(int32_t slot, int32_t plane)
{
    const int32_t start = BytePosition(0, plane, false);
    if (slot < 0 || slot >= sessionCount_)  // the system session has no slot
        return file_->IsRegionLocked(start, sessionCount_);
    // The session's own byte is left out. SetThenTest has already locked it when it gets here, and
    // a session that asks for X may hold its own IS byte; either would otherwise be refused
    // because of itself.
    return file_->IsRegionLockedBesides(start, sessionCount_, start + slot);
}

// The counterpart of IsLockCompatible for the file, asked plane by plane. X does not appear
// because it has no byte: its holder keeps the file's own lock.
bool TRUVTableLocksFile::ModeTestPasses(int32_t slot, uint8_t mode)
{
    switch (mode) {
    case TableLockIS: return true;
    case TableLockS: return !OthersHold(slot, TableLockRW);
    case TableLockIRW: return !OthersHold(slot, TableLockIRW) && !OthersHold(slot, TableLockRW);
    case TableLockRW:
        return !OthersHold(slot, TableLockIRW) && !OthersHold(slot, TableLockRW) && !OthersHold(slot, TableLockS);
    default: throw ERUVException::Fmt(10753, "Error - invalid lock type = %d", int(mode));
    }
}

// The byte is set before the others are looked at. Two processes that ask for RW at the same
// moment then find each other's byte, so at most one is granted; both may be refused and have to
// try again. Testing first would let both see free planes and both go on.
bool TRUVTableLocksFile::SetThenTest(int32_t slot, uint8_t mode)
{
    const int32_t own = BytePosition(slot, mode, false);
    if (!file_->LockByte(own))
        return false;
    bool passes = false;
    try {
        passes = ModeTestPasses(slot, mode);
    } catch (...) {
        file_->UnlockByte(own);
        throw;
    }
    // A refused request takes its byte back, because others would read a remaining byte as a
    // granted lock. That is why a failed unlock is an error here and not a plain refusal.
    if (!passes && !file_->UnlockByte(own))
        throw ERUVException(10752, "Error - cannot unlock table locks file");
    return passes;
}

bool TRUVTableLocksFile::SetThenTestFor(int32_t attempt, int32_t slot, uint8_t mode)
{
    // A slot outside the range would land in a neighbouring plane: with 10 slots, slot 10 of plane
    // 0 is byte 10, which belongs to slot 0 of plane 1.
    if (slot < 0 || slot >= sessionCount_)
        throw ERUVException::Fmt(10809, "Error - invalid session ID = %d", int(slot));
    // Attempts below RetryCount try once and leave the waiting to the caller. With a RetryCount of
    // 10, attempts 0 to 9 make a single try and attempt 10 repeats it for up to 2000 ms.
    if (attempt < lockParams_.RetryCount)
        return SetThenTest(slot, mode);
    return TryFor(std::chrono::milliseconds(2000), [&] { return SetThenTest(slot, mode); });
}

// Works without the file's own lock, so the session must already hold its IS byte. X is granted
// only while no other slot has an IS byte, which keeps X out during this call and after it.
bool TRUVTableLocksFile::LockTableUnderIntent(int32_t attempt, int32_t slot, uint8_t mode)
{
    if (mode != TableLockS && mode != TableLockIRW && mode != TableLockRW)
        throw ERUVException::Fmt(10753, "Error - invalid lock type = %d", int(mode));
    return SetThenTestFor(attempt, slot, mode);
}

bool TRUVTableLocksFile::LockTable(int32_t attempt, int32_t slot, uint8_t mode)
{
    // 2500 ms is longer than the 2000 ms for which a late attempt of another process may keep this
    // lock while it repeats SetThenTest, so a request can outlast one such holder.
    if (!TryFor(std::chrono::milliseconds(2500), [&] { return file_->LockFile(); }))
        return false;
    bool result = false;
    try {
        if (mode == TableLockX) {
            // X looks only at the IS bytes, so a session that needs X kept away must hold IS, even
            // if it has S, IRW or RW. IS bytes are set only under the file's lock, which is held
            // here, so no new one can appear after the test.
            result = !OthersHold(slot, TableLockIS);
            if (result)
                return true;  // the file's own lock stays held: it is the X lock
        } else if (mode == TableLockIS) {
            if (slot < 0 || slot >= sessionCount_)
                throw ERUVException::Fmt(10809, "Error - invalid session ID = %d", int(slot));
            // IS conflicts with X alone, and no other process can have X while this one holds the
            // file's lock. The byte therefore needs no test of the other planes.
            result = file_->LockByte(BytePosition(slot, mode, false));
        } else {
            if (mode != TableLockS && mode != TableLockIRW && mode != TableLockRW)
                throw ERUVException::Fmt(10753, "Error - invalid lock type = %d", int(mode));
            // Set, then test, as the requests without the file's lock do.
            result = SetThenTestFor(attempt, slot, mode);
        }
    } catch (...) {
        file_->UnlockFile();
        throw;
    }
    if (!file_->UnlockFile())
        throw ERUVException(10752, "Error - cannot unlock table locks file");
    return result;
}

// X is the file's own lock and has no byte. The other modes unlock their byte without taking the
// file's lock first.
bool TRUVTableLocksFile::UnlockTable(int32_t slot, uint8_t mode)
{
    if (mode == TableLockX)
        return file_->UnlockFile();
    return file_->UnlockByte(BytePosition(slot, mode, false));
}

// The byte and the record's ID are set under the file's lock, which IsRecordLocked takes too, so a
// reader does not find a newly locked byte with the ID of an earlier record. Each slot has room
// for one record ID. The result is false when the file's lock or the byte could not be had.
bool TRUVTableLocksFile::LockRecord(int32_t slot, const TRUVRecordID& recordID)
{
    if (!RetryUntil(lockParams_, [&] { return file_->LockFile(); }))
        return false;
    bool result = false;
    try {
        result = file_->LockByte(BytePosition(slot, TableLockRecordPlane, false));
        if (result) {
            uint8_t bytes[TRUVRecordIDSize];
            // The ID takes 4 bytes for the page and 2 for the item, which is where the 6 in
            // BytePosition comes from. IsRecordLocked reads it back in the same form.
            StoreInt32LE(bytes, recordID.PageNo);
            StoreUInt16LE(bytes + 4, recordID.PageItemNo);
            file_->DirectWriteBuffer(bytes, TRUVRecordIDSize, BytePosition(slot, TableLockRecordPlane, true));
        }
    } catch (...) {
        file_->UnlockFile();
        throw;
    }
    if (!file_->UnlockFile())
        throw ERUVException(10771, "Error - cannot unlock table locks file");
    return result;
}

// Only the byte is unlocked. The ID stays in the file without effect, because IDs are read only
// for slots whose byte is locked.
bool TRUVTableLocksFile::UnlockRecord(int32_t slot, const TRUVRecordID& /*recordID*/)
{
    if (!RetryUntil(lockParams_, [&] { return file_->LockFile(); }))
        return false;
    bool result = false;
    try {
        result = file_->UnlockByte(BytePosition(slot, TableLockRecordPlane, false));
    } catch (...) {
        file_->UnlockFile();
        throw;
    }
    if (!file_->UnlockFile())
        throw ERUVException(10772, "Error - cannot unlock table locks file");
    return result;
}

bool TRUVTableLocksFile::IsRecordLocked(int32_t slot, const TRUVRecordID& recordID)
{
    // Not getting the file's lock is an error here, since false would tell the caller that the
    // record is free.
    if (!RetryUntil(lockParams_, [&] { return file_->LockFile(); }))
        throw ERUVException(10774, "Error - cannot lock table locks file");
    bool locked = false;
    try {
        // Mostly no other slot holds a record lock: one question for the
        // whole plane instead of one a slot (the file's lock keeps the plane
        // as it is meanwhile).
        const int32_t plane = BytePosition(0, TableLockRecordPlane, false);
        const bool othersLock = slot < 0 || slot >= sessionCount_
                                    ? file_->IsRegionLocked(plane, sessionCount_)
                                    : file_->IsRegionLockedBesides(plane, sessionCount_, plane + slot);
        // The session's own slot is skipped, so this answers for other slots only. A locked byte
        // alone is not enough: page and item must both match, as the other slot may have locked a
        // different record.
        for (int32_t other = 0; othersLock && other < sessionCount_ && !locked; ++other) {
            if (other == slot || !file_->IsByteLocked(BytePosition(other, TableLockRecordPlane, false)))
                continue;
            uint8_t bytes[TRUVRecordIDSize];
            file_->DirectReadBuffer(bytes, TRUVRecordIDSize, BytePosition(other, TableLockRecordPlane, true));
            locked = LoadInt32LE(bytes) == recordID.PageNo && LoadUInt16LE(bytes + 4) == recordID.PageItemNo;
        }
    } catch (...) {
        file_->UnlockFile();
        throw;
    }
    if (!file_->UnlockFile())
        throw ERUVException(10773, "Error - cannot unlock table locks file");
    return locked;
}

// ---------------------------------------------------- table locks manager

TRUVTableLocksManager::TRUVTableLocksManager(TRUVDiskPageManager* pageManager)
    : pageManager_(pageManager), exclusive_(pageManager->Exclusive)
{
}

TRUVTableLocksManager::~TRUVTableLocksManager() = default;

// Has to be called before destruction, as the defaulted destructor reports nothing. The items are
// cleared before the throw, so the error comes once and a second call passes.
void TRUVTableLocksManager::CheckCanDestroy()
{
    std::lock_guard guard(lock_);
    if (!items_.empty()) {
        items_.clear();
        throw ERUVException::Fmt(10811, "Error - not all locks were removed from database file '%s'",
                                 pageManager_->DatabaseFile.FileName().c_str());
    }
}

// Callers hold lock_. The items are held through pointers, so the result stays valid while other
// items are added, until RemoveItem drops this one.
TRUVTableLocksManager::Item* TRUVTableLocksManager::FindItem(const std::string& tableName)
{
    for (const auto& item : items_)
        if (AnsiSameText(tableName, item->TableName))
            return item.get();
    return nullptr;
}

bool TRUVTableLocksManager::HasItem(const std::string& tableName)
{
    std::lock_guard guard(lock_);
    return FindItem(tableName) != nullptr;
}

// The pointer leads into item.Sessions, so look the record up again after one has been added or
// removed.
TRUVTableLocksManager::SessionRecord* TRUVTableLocksManager::FindSessionRecord(Item& item, int32_t sessionID)
{
    for (SessionRecord& record : item.Sessions)
        if (record.SessionID == sessionID)
            return &record;
    return nullptr;
}

// Destroys the item together with its open locks file. Pointers to the item or to its session
// records must not be used afterwards.
void TRUVTableLocksManager::RemoveItem(Item* item)
{
    std::erase_if(items_, [&](const std::unique_ptr<Item>& candidate) { return candidate.get() == item; });
}

// The table's locks file is opened on first use and kept in the item, so the sessions of this
// process share it. The session ID serves as the slot number in that file.
bool TRUVTableLocksManager::FileLock(int32_t attempt, const TRUVTableListEntry& entry, uint8_t mode,
                                     int32_t sessionID, Item& item, const SessionRecord& record)
{
    if (!item.LocksFile) {
        auto file = std::make_unique<TRUVTableLocksFile>(pageManager_, pageManager_->LockParams);
        try {
            file->OpenFile(entry.TableLocksFile);
        } catch (const ERUVException& e) {
            // The file's own lock stayed held through the retries: another
            // process holds the table exclusively. Not granted this time.
            if (e.NativeError() == 10697)
                return false;
            throw;
        }
        // Stored only once it has opened, so after a refusal the item has no file and the next
        // attempt opens it anew.
        item.LocksFile = std::move(file);
    }
    // A session whose IS byte is in the file keeps X away by it: S, IRW and
    // RW need no file lock then.
    const bool intentHeld = (record.FileModes & (1u << TableLockIS)) != 0;
    if (intentHeld && (mode == TableLockS || mode == TableLockIRW || mode == TableLockRW))
        return item.LocksFile->LockTableUnderIntent(attempt, sessionID, mode);
    return item.LocksFile->LockTable(attempt, sessionID, mode);
}

// Checks the other sessions of this process in memory first, then asks the file on account of
// other processes. The file is asked only for a session's first lock of a mode: if session 5 takes
// S twice, the first call sets the byte and makes SCount 1, the second only makes it 2. The
// caller's counters, when given, go up in step.
bool TRUVTableLocksManager::LockTable(int32_t attempt, const TRUVTableListEntry& tableEntry,
                                      TRUVTableLockCounters* counters, uint8_t mode, int32_t sessionID,
                                      const std::string& tableName)
{
    std::lock_guard guard(lock_);
    Item* item = FindItem(tableName);
    const bool itemAdded = item == nullptr;
    if (itemAdded) {
        items_.push_back(std::make_unique<Item>());
        item = items_.back().get();
        item->TableName = AnsiUpperCase(tableName);
        item->Sessions.push_back(SessionRecord{sessionID, {}, 0});
    } else {
        for (const SessionRecord& other : item->Sessions)
            if (other.SessionID != sessionID && !IsLockCompatible(other.Counters, mode))
                return false;
    }
    // A new item got its session record above, so itemAdded and recordAdded are not both true and
    // the undo steps below have to handle just one of them.
    SessionRecord* record = FindSessionRecord(*item, sessionID);
    const bool recordAdded = record == nullptr;
    if (recordAdded) {
        item->Sessions.push_back(SessionRecord{sessionID, {}, 0});
        record = &item->Sessions.back();
    }
    bool result = true;
    try {
        // A session with X already keeps other processes off the table, so further modes are only
        // counted. With exclusive_ the file is left out altogether.
        if (record->Counters.XCount == 0 && !exclusive_ && GetLockCount(record->Counters, mode) == 0) {
            result = FileLock(attempt, tableEntry, mode, sessionID, *item, *record);
            // The counters do not tell which locks reached the file, so the bit records it.
            // UnlockTableLocked goes by this bit.
            if (result)
                record->FileModes |= uint8_t(1u << mode);
        }
    } catch (...) {
        // Whatever was added for a failed request is taken out again. Otherwise the item would
        // outlive its locks and CheckCanDestroy would report it.
        if (itemAdded)
            RemoveItem(item);
        else if (recordAdded)
            item->Sessions.pop_back();
        throw;
    }
    if (result) {
        ++CountRef(record->Counters, mode, 10776);
        if (counters != nullptr)
            ++CountRef(*counters, mode, 10776);
    } else if (itemAdded) {
        RemoveItem(item);
    } else if (recordAdded) {
        item->Sessions.pop_back();
    }
    return result;
}

bool TRUVTableLocksManager::UnlockTable(const std::string& tableName, int32_t sessionID, bool all,
                                        TRUVTableLockCounters* counters, uint8_t mode)
{
    std::lock_guard guard(lock_);
    return UnlockTableLocked(tableName, sessionID, all, counters, mode);
}

// Callers hold lock_. With all, the mode's whole count goes; otherwise as many as counters has for
// the mode, or one without counters. If the session has SCount 3 and counters has 2, release is 2
// and one lock stays, so the file is not touched and the two counts become 1 and 0.
bool TRUVTableLocksManager::UnlockTableLocked(const std::string& tableName, int32_t sessionID, bool all,
                                              TRUVTableLockCounters* counters, uint8_t mode)
{
    Item* item = FindItem(tableName);
    if (item == nullptr)
        throw ERUVException::Fmt(10754, "Invalid item number - ItemNo = %d, ItemCount = %d", -1, int(items_.size()));
    SessionRecord* record = FindSessionRecord(*item, sessionID);
    if (record == nullptr)
        throw ERUVException::Fmt(10755, "Cannot find session %d for locking table '%s'", int(sessionID),
                                 tableName.c_str());
    int32_t& held = CountRef(record->Counters, mode, 10777);
    const int32_t release = counters != nullptr ? CountRef(*counters, mode, 10777) : 1;
    if (!all && held < release)
        throw ERUVException::Fmt(10757, "Error - invalid lock counter = %d, lock type = %d, table name = '%s'",
                                 int(held), int(mode), tableName.c_str());
    // The second case to leave the file alone is all for a mode with no locks, where there is
    // nothing to release.
    const bool lockStays = (all && held == 0) || (!all && held - release > 0);
    const uint8_t modeBit = uint8_t(1u << mode);
    bool result = true;
    // The file is touched only for a mode whose byte this session placed
    // there; a mode taken while holding X never reached the file, and one
    // taken before X must still be released there.
    if (!lockStays && !exclusive_ && (record->FileModes & modeBit) != 0) {
        if (!item->LocksFile)
            throw ERUVException(10762, "Nil pointer occured");
        result = item->LocksFile->UnlockTable(sessionID, mode);
        if (result)
            record->FileModes &= uint8_t(~modeBit);
    }
    // After a failed file unlock the counts stay as they were, so the lock still shows as held.
    if (result) {
        held = all ? 0 : held - release;
        if (counters != nullptr)
            CountRef(*counters, mode, 10778) = all ? 0 : CountRef(*counters, mode, 10778) - release;
    }
    // The session's record goes with its last lock, and the item with its last session. held and
    // record refer into that record and must not be used from here on.
    if (CountersEmpty(record->Counters) && record->Counters.RecordLocked == 0)
        std::erase_if(item->Sessions, [&](const SessionRecord& r) { return r.SessionID == sessionID; });
    if (item->Sessions.empty())
        RemoveItem(item);
    return result;
}

bool TRUVTableLocksManager::UnlockAllModes(const std::string& tableName, int32_t sessionID,
                                           TRUVTableLockCounters* counters)
{
    std::lock_guard guard(lock_);
    // The order matters. Other processes test only the IS bytes before they take X, so IS goes
    // after S, IRW and RW; released earlier, it could let X in while an RW byte is still set. X,
    // the file's own lock, goes last and so covers the release of the bytes.
    for (uint8_t mode : {TableLockS, TableLockIRW, TableLockRW, TableLockIS, TableLockX}) {
        // Looked up anew in each round, because the round before may have removed the session's
        // record or the whole item.
        Item* item = FindItem(tableName);
        if (item == nullptr || FindSessionRecord(*item, sessionID) == nullptr)
            break;
        // Without counters each mode's whole count goes, with them only the caller's share.
        UnlockTableLocked(tableName, sessionID, counters == nullptr, counters, mode);
    }
    return true;
}

// The session needs a table lock first, as LockTable is what creates the item and the session's
// record. It can hold one record per table; a second request is an error, even for the same
// record.
bool TRUVTableLocksManager::LockRecord(const std::string& tableName, int32_t sessionID,
                                       const TRUVRecordID& recordID)
{
    std::lock_guard guard(lock_);
    Item* item = FindItem(tableName);
    if (item == nullptr)
        throw ERUVException::Fmt(10765, "Invalid item number - ItemNo = %d, ItemCount = %d", -1, int(items_.size()));
    SessionRecord* record = FindSessionRecord(*item, sessionID);
    if (record == nullptr)
        throw ERUVException::Fmt(10766, "Cannot find session %d for locking table '%s'", int(sessionID),
                                 tableName.c_str());
    if (record->Counters.RecordLocked)
        throw ERUVException::Fmt(10767,
                                 "Canot lock record - already locked, tableName = '%s', pageNo = %d, pageItemNo = %d, "
                                 "SessionID = %d, locked pageNo = %d, locked pageItemNo = %d",
                                 tableName.c_str(), int(recordID.PageNo), int(recordID.PageItemNo), int(sessionID),
                                 int(record->Counters.LockedRecordID.PageNo),
                                 int(record->Counters.LockedRecordID.PageItemNo));
    // IsRecordLocked takes lock_ again in the same thread, so lock_ has to be a recursive mutex.
    if (IsRecordLocked(tableName, sessionID, recordID))
        return false;
    bool result = true;
    // Under X or exclusive_ the record lock is kept in memory only. Its bit in FileModes stays
    // clear, and UnlockRecordLocked then leaves the file alone.
    if (!exclusive_ && record->Counters.XCount == 0) {
        result = item->LocksFile && item->LocksFile->LockRecord(sessionID, recordID);
        if (result)
            record->FileModes |= uint8_t(1u << TableLockRecordPlane);
    }
    if (result) {
        record->Counters.RecordLocked = 1;
        record->Counters.LockedRecordID = recordID;
    }
    return result;
}

bool TRUVTableLocksManager::UnlockRecord(const std::string& tableName, int32_t sessionID,
                                         const TRUVRecordID& recordID)
{
    std::lock_guard guard(lock_);
    return UnlockRecordLocked(tableName, sessionID, recordID);
}

// Callers hold lock_. A session has at most one record lock per table, so the session ID is enough
// to find it and recordID is only passed on. Having no record lock gives false, while an unknown
// table or session is an error.
bool TRUVTableLocksManager::UnlockRecordLocked(const std::string& tableName, int32_t sessionID,
                                               const TRUVRecordID& recordID)
{
    Item* item = FindItem(tableName);
    if (item == nullptr)
        throw ERUVException::Fmt(10768, "Invalid item number - ItemNo = %d, ItemCount = %d", -1, int(items_.size()));
    SessionRecord* record = FindSessionRecord(*item, sessionID);
    if (record == nullptr)
        throw ERUVException::Fmt(10769, "Cannot find session %d for locking table '%s'", int(sessionID),
                                 tableName.c_str());
    if (!record->Counters.RecordLocked)
        return false;
    const uint8_t recordBit = uint8_t(1u << TableLockRecordPlane);
    bool result = true;
    if (!exclusive_ && (record->FileModes & recordBit) != 0) {
        result = item->LocksFile && item->LocksFile->UnlockRecord(sessionID, recordID);
        if (result)
            record->FileModes &= uint8_t(~recordBit);
    }
    if (result)
        record->Counters.RecordLocked = 0;
    return result;
}

// In memory the asking session is not left out, so its own record lock counts as locked too. The
// file is asked only when no session of this process has the record.
bool TRUVTableLocksManager::IsRecordLocked(const std::string& tableName, int32_t sessionID,
                                           const TRUVRecordID& recordID)
{
    std::lock_guard guard(lock_);
    Item* item = FindItem(tableName);
    if (item == nullptr)
        throw ERUVException::Fmt(10770, "Invalid item number - ItemNo = %d, ItemCount = %d", -1, int(items_.size()));
    bool anyX = false;
    for (const SessionRecord& record : item->Sessions) {
        if (record.Counters.RecordLocked && record.Counters.LockedRecordID == recordID)
            return true;
        anyX = anyX || record.Counters.XCount > 0;
    }
    // X held in this process keeps other processes off the table, so they need not be asked. The
    // question would also need the file's own lock, which already stands for that X.
    if (exclusive_ || anyX || !item->LocksFile)
        return false;
    return item->LocksFile->IsRecordLocked(sessionID, recordID);
}

// Appends to list without clearing it. The entries are copies, so a caller can release locks while
// going through them, as RemoveSessionLocks does.
void TRUVTableLocksManager::GetSessionTableLocks(int32_t sessionID, std::vector<TRUVTableLockItemForSession>& list)
{
    std::lock_guard guard(lock_);
    for (const auto& item : items_)
        for (const SessionRecord& record : item->Sessions)
            if (record.SessionID == sessionID)
                list.push_back({item->TableName, record.Counters});
}

// An unknown table gives false here, where LockRecord and UnlockRecord throw. recordID is changed
// only when the result is true.
bool TRUVTableLocksManager::SessionRecordLock(const std::string& tableName, int32_t sessionID, TRUVRecordID& recordID)
{
    std::lock_guard guard(lock_);
    Item* item = FindItem(tableName);
    if (item == nullptr)
        return false;
    for (const SessionRecord& record : item->Sessions)
        if (record.SessionID == sessionID && record.Counters.RecordLocked) {
            recordID = record.Counters.LockedRecordID;
            return true;
        }
    return false;
}

void TRUVTableLocksManager::RemoveSessionLocks(int32_t sessionID)
{
    std::lock_guard guard(lock_);
    // The session's tables are copied first, because the unlocking below removes items from
    // items_.
    std::vector<TRUVTableLockItemForSession> tables;
    GetSessionTableLocks(sessionID, tables);
    std::string log;
    for (const TRUVTableLockItemForSession& table : tables) {
        // A failure is noted and the loop goes on, so one table does not keep the others locked.
        // The collected messages are thrown together at the end.
        try {
            // The record lock goes first. Only a table unlock removes the session's record, and
            // only when no record lock is left, so the other order would leave the record and its
            // item behind.
            if (table.Counters.RecordLocked)
                UnlockRecordLocked(table.TableName, sessionID, table.Counters.LockedRecordID);
            UnlockAllModes(table.TableName, sessionID, nullptr);
        } catch (const std::exception& e) {
            log += std::string(e.what()) + "\r\n";
        } catch (...) {
            log += "Error unlocking table item for table " + table.TableName + "\r\n";
        }
    }
    if (!log.empty())
        throw ERUVException::Fmt(11570, "Error removing all locks for session %d. Error log:\r\n%s", int(sessionID),
                                 log.c_str());
}

}  // namespace ruv

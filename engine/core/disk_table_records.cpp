// The record level of the disk table: reads under S with fresh page maps,
// writes under the write lock with the apply step, record locks for
// editing, whole-table deletes and updates, stored BLOBs, record numbers,
// autoincrement values and batch updates. See disk_table.h.
#include "engine/core/disk_table.h"

#include "base/errors/errors.h"
#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"
#include "engine/base/memory.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/disk_database.h"
#include "engine/core/disk_record_manager.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_blob_stream.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/sequence_manager.h"
#include "engine/core/session_base.h"
#include "engine/core/transaction.h"
#include "engine/storage/compressed_blob_stream.h"
#include "engine/storage/disk_page_manager.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>
#include <optional>

namespace ruv {

namespace {

[[noreturn]] void NilPointer(int32_t code) { throw ERUVException(code, "Nil pointer occured"); }

}  // namespace

// Marks a record operation under way: reads and searches it makes run the
// base operation alone, on the maps and locks the operation holds.
class TRUVDiskTableData::Nested {
public:
    explicit Nested(TRUVDiskTableData& table) : table_(table) { ++table_.nested_; }
    ~Nested() { --table_.nested_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

private:
    TRUVDiskTableData& table_;
};

// The read wrapper: S and fresh page maps unless the table is exclusive or
// in its transaction (ownLock), and for a reader outside the table's running
// transaction the committed page maps for the time of the read.
class TRUVDiskTableData::ReadScope {
public:
    // Inline in every read: what a read in a batch or under the table's own
    // lock does; taking S and the snapshot stay out of line.
    [[gnu::always_inline]] ReadScope(TRUVDiskTableData& table, TRUVCursor* cursor, bool ownLock, int32_t lockCode,
                                     int32_t unlockCode)
        : table_(table), ownLock_(ownLock), unlockCode_(unlockCode), nested_(table)
    {
        const int32_t sessionID = CursorSessionID(cursor);
        table_.SessionID = sessionID;
        if (ownLock_)
            TakeShared(cursor, sessionID, lockCode);
        else
            table_.PinHeader(pin_, cursor, sessionID);
        if (table_.InTransaction && !CursorInTransaction(cursor))
            BeginSnapshot(sessionID);
        sessionID_ = sessionID;
    }
    // Only the unlock and the snapshot's end can fail: a scope with neither
    // (the table's own lock held, no snapshot) does not count the exceptions
    // in flight.
    [[gnu::always_inline]] ~ReadScope() noexcept(false)
    {
        if (ownLock_ || snapshot_)
            Finish(std::uncaught_exceptions() == exceptions_);
        else
            pin_.reset();
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;

    // The cursor's session, taken once for the whole read.
    int32_t SessionID() const { return sessionID_; }

private:
    [[gnu::noinline]] void TakeShared(TRUVCursor* cursor, int32_t sessionID, int32_t lockCode)
    {
        exceptions_ = std::uncaught_exceptions();
        if (!table_.LockTableShared())
            table_.LockFailure(lockCode, "S", true);
        // Under S no other process changes this table's pages: the
        // header is read once for the whole read.
        table_.PinHeader(pin_, cursor, sessionID);
        try {
            // Another process may have given an index its first page.
            if (table_.HasIndexWithoutTree())
                table_.LoadMostUpdated(sessionID);
            table_.LoadPageMaps(sessionID);
        } catch (...) {
            pin_.reset();
            table_.UnlockTableShared();
            throw;
        }
    }
    [[gnu::noinline]] void BeginSnapshot(int32_t sessionID)
    {
        try {
            exceptions_ = std::uncaught_exceptions();
            table_.SavePageMapState();
            snapshot_ = true;
            table_.LoadPageMaps(sessionID);
        } catch (...) {
            Finish(false);
            throw;
        }
    }
    [[gnu::noinline]] void Finish(bool raise)
    {
        if (snapshot_) {
            snapshot_ = false;
            try {
                table_.RestorePageMapState();
            } catch (...) {
                table_.FreePageMapState();
                if (raise)
                    throw;
            }
            table_.FreePageMapState();
        }
        pin_.reset();
        if (ownLock_) {
            ownLock_ = false;
            table_.SessionID = sessionID_;
            if (!table_.UnlockTableShared() && raise)
                table_.LockFailure(unlockCode_, "S", false);
        }
    }

    TRUVDiskTableData& table_;
    bool ownLock_;
    int32_t unlockCode_;
    bool snapshot_ = false;
    int32_t sessionID_ = SystemSessionID;
    int exceptions_ = 0;  // in flight when the scope began (taken for an unlock or a snapshot)
    std::optional<TRUVHeaderPin> pin_;
    Nested nested_;
};

// ----- the write lock and the apply step -----

void TRUVDiskTableData::TakeWriteLock(TRUVCursor* cursor, int32_t lockCode)
{
    SessionID = CursorSessionID(cursor);
    mapsMemo_ = false;  // the write changes the maps in memory
    if (CursorInTransaction(cursor)) {
        if (TRUVTransaction* transaction = TransactionOf(cursor))
            transaction->LockTableForUpdate(TableName);
        return;
    }
    if (!LockTableRW())
        LockFailure(lockCode, "RW", true);
}

void TRUVDiskTableData::ReleaseWriteLock(TRUVCursor* cursor, int32_t unlockCode, bool raise)
{
    if (CursorInTransaction(cursor))
        return;
    SessionID = CursorSessionID(cursor);
    if (!UnlockTableRW() && raise)
        LockFailure(unlockCode, "RW", false);
}

void TRUVDiskTableData::ApplyStep(TRUVCursor* cursor)
{
    if (CursorInTransaction(cursor))
        return;
    const int32_t sessionID = CursorSessionID(cursor);
    if (HasIndexes())
        IndexManager->GetTemporaryPageManager()->ApplyChanges(sessionID);
    DiskPageManager->ApplyChanges(sessionID);
}

void TRUVDiskTableData::ReloadCommittedState(int32_t sessionID)
{
    if (!IsOpen || !RecordManager)
        return;
    // A cached most-updated file (exclusive tables) is read again too.
    mostUpdatedFile_->OpenFile(TableEntry.MostUpdatedFile, Exclusive != 0);
    LoadMostUpdated(sessionID);
    LoadPageMaps(sessionID);
    if (BatchUpdateCount > 0)
        CachedRecordCount = RecordManager->GetRecordCount();
}

void TRUVDiskTableData::WriteFailed(TRUVCursor* cursor) noexcept
{
    const int32_t sessionID = CursorSessionID(cursor);
    if (CursorInTransaction(cursor)) {
        // The failed write's pages cannot be told from the transaction's.
        if (TRUVTransaction* transaction = TransactionOf(cursor))
            transaction->Failed = true;
        return;
    }
    try {
        if (IndexManager)
            IndexManager->GetTemporaryPageManager()->CancelChanges(sessionID);
    } catch (...) {
    }
    try {
        DiskPageManager->CancelChanges(sessionID);
    } catch (...) {
    }
    try {
        ReloadCommittedState(sessionID);
    } catch (...) {
        // The next operation loads the maps again; the failure reported is
        // the write's own.
    }
}

// The write wrapper: the write lock, the nesting mark, and on failure the
// session's changes dropped before the error passes on.
class TRUVDiskTableData::WriteScope {
public:
    WriteScope(TRUVDiskTableData& table, TRUVCursor* cursor, int32_t lockCode, int32_t unlockCode)
        : table_(table), cursor_(cursor), unlockCode_(unlockCode)
    {
        table_.TakeWriteLock(cursor, lockCode);
        // The write lock keeps other processes off this table's pages.
        table_.PinHeader(pin_, cursor);
        ++table_.nested_;
    }
    ~WriteScope() noexcept(false)
    {
        --table_.nested_;
        const bool failing = std::uncaught_exceptions() != exceptions_;
        if (failing)
            table_.WriteFailed(cursor_);
        pin_.reset();
        table_.ReleaseWriteLock(cursor_, unlockCode_, !failing);
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

private:
    TRUVDiskTableData& table_;
    TRUVCursor* cursor_;
    int32_t unlockCode_;
    int exceptions_ = std::uncaught_exceptions();
    std::optional<TRUVHeaderPin> pin_;
};

// ----- the header pin -----

void TRUVDiskTableData::PinHeader(std::optional<TRUVHeaderPin>& pin, TRUVCursor* cursor)
{
    PinHeader(pin, cursor, CursorSessionID(cursor));
}

// Inline in the read and write wrappers (their only callers, in this file).
[[gnu::always_inline]] inline void TRUVDiskTableData::PinHeader(std::optional<TRUVHeaderPin>& pin, TRUVCursor* cursor,
                                                                 int32_t sessionID)
{
    TRUVTransaction* transaction = CursorInTransaction(cursor) ? TransactionOf(cursor) : nullptr;
    const bool inBatch = BatchUpdateCount > 0 && batchHeaderSession_ == sessionID;
    const bool current = (transaction != nullptr && transaction->Serial == headerTransaction_) || inBatch;
    pin.emplace(DiskPageManager, this, current, inBatch ? &batchJournalChecked_ : nullptr);
    if (current || transaction == nullptr || !transaction->HoldsTable(TableName))
        return;
    // Read now, under the transaction's lock of the table: other processes
    // change none of the table's pages before the transaction ends, so the
    // header stays good for its operations on the table until then.
    DiskPageManager->GetChangeCounter();
    headerTransaction_ = transaction->Serial;
}

// ----- reads -----

template <typename Search>
bool TRUVDiskTableData::ReadAsOneSearch(TRUVCursor* cursor, const Search& search)
{
    std::lock_guard guard(Lock());
    if (nested_ > 0)
        return search();
    const int32_t sessionID = CursorSessionID(cursor);
    // A search is one batch: its pages are trusted once read. A search
    // inside a running batch adds none.
    const bool beginsBatch = Shared() && BatchUpdateCount == 0;
    if (beginsBatch)
        BeginBatchUpdate(sessionID);
    bool found = false;
    WithCleanupOf([&] {
        ReadScope read(*this, cursor, false, 0, 0);
        if (Shared() && !beginsBatch)
            LoadPageMapsInBatch(sessionID);
        found = search();
    }, [&] {
        if (beginsBatch)
            EndBatchUpdate(sessionID);
    });
    return found;
}

bool TRUVDiskTableData::SearchRecord(TRUVCursor* cursor, TRUVExpression* expression, bool stopAtFirst, bool reserved,
                                     TRUVRecordBitmap* recordSet, TRUVRecordID& foundRecordID, bool forward,
                                     bool fromBoundary, const TRUVScanSearchCondition* extraCondition)
{
    return ReadAsOneSearch(cursor, [&] {
        return TRUVTableData::SearchRecord(cursor, expression, stopAtFirst, reserved, recordSet, foundRecordID,
                                           forward, fromBoundary, extraCondition);
    });
}

bool TRUVDiskTableData::FindKeyRecords(TRUVCursor* cursor, int32_t indexID, uint8_t* key,
                                       std::vector<TRUVRecordID>& found)
{
    return ReadAsOneSearch(cursor, [&] { return TRUVTableData::FindKeyRecords(cursor, indexID, key, found); });
}

bool TRUVDiskTableData::RecordExists(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (nested_ > 0)
        return TRUVTableData::RecordExists(cursor);
    ReadScope read(*this, cursor, Shared() && BatchUpdateCount == 0, 11281, 11282);
    return TRUVTableData::RecordExists(cursor);
}

uint8_t TRUVDiskTableData::GetRecord(TRUVCursor* cursor, uint8_t direction)
{
    std::lock_guard guard(Lock());
    if (nested_ > 0)
        return TRUVTableData::GetRecord(cursor, direction);
    // A row the set kept reads no page: no read wrapper for it (the batch's
    // S holds, and the stamp says nothing changed).
    uint8_t kept = nrNotFound;
    if (BatchUpdateCount > 0 && cursor->RecordBitmap != nullptr && cursor->RecordBitmap->HasKeptRows() &&
        ReadKeptRecord(cursor, direction, kept))
        return kept;
    ReadScope read(*this, cursor, Shared() && BatchUpdateCount == 0, 10812, 10813);
    return ReadRecordAs(cursor, direction, read.SessionID());
}

void TRUVDiskTableData::ReadRecordPagesAhead(TRUVCursor* cursor, const TRUVRecordID* ids, size_t count)
{
    std::lock_guard guard(Lock());
    if (nested_ > 0 || !RecordManager)
        return;
    // A hint: what fails here fails again, and is reported, at the read.
    try {
        ReadScope read(*this, cursor, Shared() && BatchUpdateCount == 0, 10812, 10813);
        RecordManager->ReadRecordPagesAhead(read.SessionID(), ids, count);
    } catch (const ERUVException&) {
    }
}

bool TRUVDiskTableData::ScanRows(TRUVCursor* cursor, uint8_t* recordBuffer, const TRUVRecordVisit& visit)
{
    std::lock_guard guard(Lock());
    if (nested_ > 0)
        return TRUVTableData::ScanRows(cursor, recordBuffer, visit);
    if (!CanScanRows(cursor))
        return false;
    ReadScope read(*this, cursor, Shared() && BatchUpdateCount == 0, 10812, 10813);
    ScanRowsAs(cursor, recordBuffer, visit, read.SessionID());
    return true;
}

bool TRUVDiskTableData::RowKeepStamp(TRUVRowKeepStamp& stamp)
{
    std::lock_guard guard(Lock());
    // Rows with BLOB fields are kept too: a read leaves each BLOB place a
    // reference to the stored item (never a block of the buffer's own), which
    // stays good exactly as long as the stamp.
    if (BatchUpdateCount <= 0 || RepairMode != 0 || !RecordManager ||
        DiskRecords().LargeRecords())
        return false;
    stamp.Hold = batchHold_;
    stamp.Writes = DiskRecords().WriteMark();
    stamp.Generation = DiskPageManager->Generation();
    return true;
}

int64_t TRUVDiskTableData::GetRecordCount(TRUVCursor* cursor, bool nested)
{
    std::lock_guard guard(Lock());
    if (nested_ > 0 || nested)
        return TRUVTableData::GetRecordCount(cursor, nested);
    ReadScope read(*this, cursor, Shared(), 10589, 10590);
    return TRUVTableData::GetRecordCount(cursor, nested);
}

void TRUVDiskTableData::SetRecNo(TRUVCursor* cursor, int64_t recordNumber)
{
    std::lock_guard guard(Lock());
    if (nested_ > 0 || cursor->HasRecordFilter()) {
        TRUVTableData::SetRecNo(cursor, recordNumber);
        return;
    }
    ReadScope read(*this, cursor, Shared(), 10591, 10592);
    TRUVTableData::SetRecNo(cursor, recordNumber);
}

int64_t TRUVDiskTableData::GetRecNo(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (nested_ > 0 || cursor->HasRecordFilter())
        return TRUVTableData::GetRecNo(cursor);
    ReadScope read(*this, cursor, Shared(), 10593, 10594);
    return TRUVTableData::GetRecNo(cursor);
}

// ----- BLOBs -----

TRUVStream* TRUVDiskTableData::OpenBlobStream(TRUVCursor* cursor, bool reserved, uint16_t openMode, int32_t fieldNo)
{
    std::lock_guard guard(Lock());
    const uint8_t* buffer = CursorRecordBuffer(cursor);
    const TRUVFieldDef& field = *FieldManager->FieldDefs->GetFieldDef(fieldNo);
    if (openMode == BlobModeWrite || buffer == nullptr || GetBufferBit(fieldNo, buffer) ||
        IsBlobDataLoaded(buffer, field))
        return TRUVTableData::OpenBlobStream(cursor, reserved, openMode, fieldNo);
    if (field.BlobBlockSize == 0)
        throw ERUVException(10628, "Stream block size = 0 is not allowed");
    SessionID = CursorSessionID(cursor);
    // Inside a batch the table's S is held to the batch's end, as a record
    // read inside one takes it for granted too (GetRecord).
    const bool ownLock = !(Shared() && BatchUpdateCount > 0);
    if (ownLock && !LockTableShared())
        LockFailure(10629, "S", true);
    std::unique_ptr<TRUVStream> stream;
    WithCleanupOf(
        [&] {
            Nested nested(*this);
            std::optional<TRUVHeaderPin> pin;
            PinHeader(pin, cursor);  // under S: the header once
            if (Shared())
                LoadPageMapsInBatch(SessionID);
            TRUVDataItemHeader header;
            const TRUVDataItemRef reference = TRUVDataItemRef::Read(buffer + field.BufferOffset);
            // A BLOB's pages are mostly read once: they leave the cache first.
            uint8_t* payload = DiskRecords().ReadDataItem(SessionID, reference, header, nullptr, 0, true);
            if (payload == nullptr && header.PayloadSize > 0)
                throw ERUVException(10631, "Nil pointer occured");
            auto local = std::make_unique<TRUVLocalBLOBStream>(fieldNo, static_cast<uint8_t>(openMode), cursor);
            TRUVStream* base;
            if (openMode == BlobModeRead && header.PayloadSize <= TemporaryStreamThreshold) {
                // Read only and small enough to stay in memory anyway: the
                // stream reads the item's block as it is, no copy.
                base = &local->MemoryBase(payload, static_cast<int32_t>(header.PayloadSize));
                payload = nullptr;
            } else {
                base = &local->TemporaryBase();
                try {
                    if (header.PayloadSize > 0)
                        WriteBufferToStream(payload, static_cast<int32_t>(header.PayloadSize), *base, 10631);
                } catch (...) {
                    MemoryManager.FreeAndNillMem(payload);
                    throw;
                }
                MemoryManager.FreeAndNillMem(payload);
            }
            base->SetPosition(0);
            TRUVBLOBDescriptor descriptor;
            descriptor.BlockSize = field.BlobBlockSize;
            descriptor.CompressionAlgorithm = field.BlobCompressionAlgorithm;
            descriptor.CompressionMode = field.BlobCompressionMode;
            descriptor.BlockCount = header.BlockCount;
            descriptor.DataSize = header.DataSize;
            local->WrapCompressed(descriptor, false, cursor->RepairMode);
            stream = std::move(local);
        },
        [&] {
            SessionID = CursorSessionID(cursor);
            if (ownLock && !UnlockTableShared())
                LockFailure(10630, "S", false);
        });
    return stream.release();
}

void TRUVDiskTableData::FreeBlobData(uint8_t* recordBuffer, int32_t fieldNo)
{
    std::lock_guard guard(Lock());
    if (!HasBlobFields || GetBufferBit(fieldNo, recordBuffer))
        return;
    const TRUVFieldDef& field = *FieldManager->FieldDefs->GetFieldDef(fieldNo);
    // A place that is not loaded holds the stored record's reference, not a
    // block of the buffer.
    if (IsBlobDataLoaded(recordBuffer, field)) {
        uint8_t* block = GetBlobBlock(recordBuffer, field);
        if (block == nullptr)
            throw ERUVException(10118, "Nil pointer occured");
        MemoryManager.FreeAndNillMem(block);
    }
    SetBlobBlock(recordBuffer, field, nullptr);
    SetBlobDataLoaded(false, recordBuffer, field);
    SetBufferBit(true, fieldNo, recordBuffer);
}

// ----- constraints and default values -----

void TRUVDiskTableData::CheckConstraints(TRUVCursor* cursor, int32_t sessionID, bool skipForeignKeys,
                                         const TRUVRecordID& recordID, bool isInsert, const uint8_t* oldBuffer,
                                         const uint8_t* newBuffer)
{
    std::lock_guard guard(Lock());
    if (!ConstraintManager || ConstraintManager->ConstraintDefs->GetCount() == 0)
        return;
    SessionID = sessionID;
    // A transaction that already holds the table (S from its first read, IRW
    // from its first write, each to its end) keeps every other session's
    // commit off it: the check reads under that lock. S again would only be
    // counted up and down, a lock-table round a record.
    const TRUVTransaction* transaction =
        cursor != nullptr && CursorInTransaction(cursor) ? TransactionOf(cursor) : nullptr;
    const bool held = transaction != nullptr && transaction->HoldsTable(TableName);
    if (!held && !LockTableShared())
        LockFailure(10832, "S", true);
    WithCleanupOf(
        [&] {
            Nested nested(*this);
            std::optional<TRUVHeaderPin> pin;
            PinHeader(pin, cursor);  // under S (or the transaction's lock): the header once
            if (Shared())
                LoadPageMaps(sessionID);
            TRUVTableData::CheckConstraints(cursor, sessionID, skipForeignKeys, recordID, isInsert, oldBuffer,
                                            newBuffer);
        },
        [&] {
            SessionID = sessionID;
            if (!held && !UnlockTableShared())
                LockFailure(10833, "S", false);
        });
}

void TRUVDiskTableData::SetDefaultValues(TRUVCursor* cursor, uint8_t* recordBuffer, bool withAutoinc)
{
    std::lock_guard guard(Lock());
    if (!SequenceManager || SequenceManager->SequenceDefs->GetCount() == 0 || !withAutoinc) {
        TRUVTableData::SetDefaultValues(cursor, recordBuffer, withAutoinc);
        return;
    }
    SessionID = CursorSessionID(cursor);
    // A transaction that holds the table for update (IRW) keeps every other
    // writer off it, and the draw writes nothing shared before the commit:
    // RW would only shut readers out, at a lock-file round trip a record.
    const TRUVTransaction* transaction = CursorInTransaction(cursor) ? TransactionOf(cursor) : nullptr;
    const bool heldForUpdate = transaction != nullptr && transaction->HoldsTableForUpdate(TableName);
    if (!heldForUpdate && !LockTableRW())
        LockFailure(10550, "RW", true);
    WithCleanupOf(
        [&] {
            try {
                std::optional<TRUVHeaderPin> pin;
                PinHeader(pin, cursor);  // under RW or IRW: the header once
                if (Shared())
                    LoadMostUpdated(SessionID);
                TRUVTableData::SetDefaultValues(cursor, recordBuffer, withAutoinc);
                if (!InTransaction)
                    SaveMostUpdated(SessionID);
                if (!CursorInTransaction(cursor) && !Exclusive)
                    DiskPageManager->ApplyChanges(SessionID);
            } catch (...) {
                WriteFailed(cursor);
                throw;
            }
        },
        [&] {
            SessionID = CursorSessionID(cursor);
            if (!heldForUpdate && !UnlockTableRW())
                LockFailure(10551, "RW", false);
        });
}

// ----- insert, update, delete -----

bool TRUVDiskTableData::InsertRecord(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(10531);
    if (CursorRecordBuffer(cursor) == nullptr)
        NilPointer(10532);
    WriteScope write(*this, cursor, 10533, 10534);
    const int32_t sessionID = SessionID;
    const bool firstKeys = PrepareInsert(sessionID);
    // The disk store takes the buffer's loaded BLOBs itself.
    if (!InsertRecordSteps(cursor, false)) {
        WriteFailed(cursor);
        return false;
    }
    FinishInsert(sessionID, firstKeys);
    ApplyStep(cursor);
    if (BatchUpdateCount > 0)
        ++CachedRecordCount;
    return true;
}

bool TRUVDiskTableData::PrepareInsert(int32_t sessionID)
{
    if (Shared())
        LoadPageMaps(sessionID);
    const bool firstKeys = HasIndexes() && RecordManager->GetRecordCount() == 0;
    if (firstKeys && Shared())
        LoadMostUpdated(sessionID);
    return firstKeys;
}

void TRUVDiskTableData::FinishInsert(int32_t sessionID, bool firstKeys)
{
    if (InTransaction)
        return;
    SavePageMaps(sessionID);
    if (firstKeys)
        SaveMostUpdated(sessionID);  // the first key gave each index its root page
}

// ----- a copy in bulk -----

namespace {

// An autoincrement field's value in a stored record (an integer stored as
// in the record buffer).
int64_t StoredAutoincValue(const TRUVFieldDef& field, const uint8_t* stored)
{
    switch (field.BaseType) {
    case 5:
        return int8_t(stored[0]);
    case 6:
        return LoadInt16LE(stored);
    case 7:
        return LoadInt32LE(stored);
    case 9:
        return stored[0];
    case 10:
        return LoadUInt16LE(stored);
    case 11:
        return LoadUInt32LE(stored);
    default:
        return LoadInt64LE(stored);
    }
}

bool StoredNull(const uint8_t* stored, int32_t fieldNo) { return (stored[fieldNo / 8] >> (fieldNo % 8)) & 1; }

}  // namespace

bool TRUVDiskTableData::CanCopyStoredRecords(TRUVDiskTableData& source)
{
    if (!RecordManager || !source.RecordManager || !FieldManager || RepairMode != 0 || source.RepairMode != 0 ||
        !DiskRecords().StoresRecordsAs(source.DiskRecords()))
        return false;
    if (!ConstraintManager)
        return true;
    const TRUVConstraintDefs& constraints = *ConstraintManager->ConstraintDefs;
    for (int32_t i = 0; i < constraints.GetCount(); ++i) {
        const TRUVConstraintDef& constraint = *constraints.GetConstraintDef(i);
        if (constraint.Kind == ckNotNull)
            continue;
        if (constraint.Kind != ckPrimaryKey && constraint.Kind != ckUnique)
            return false;
        const int32_t at = IndexManager ? IndexManager->IndexDefs->IndexOfID(constraint.References[2].ID) : -1;
        if (at < 0)
            return false;
        const TRUVIndexDef& index = *IndexManager->IndexDefs->GetIndexDef(at);
        if (index.Temporary || !(index.Unique || index.Primary))
            return false;
    }
    return true;
}

int64_t TRUVDiskTableData::CopyStoredRecords(TRUVCursor* cursor, TRUVDiskTableData& source, TRUVCursor* sourceCursor,
                                             const std::function<bool(int64_t copied)>& step,
                                             std::vector<std::pair<int32_t, int64_t>>& lastAutoinc)
{
    std::lock_guard guard(Lock());
    if (!RecordManager || !source.RecordManager)
        NilPointer(10531);
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    // The fields a constraint keeps from NULL, and the autoincrement ones.
    std::vector<std::pair<int32_t, const TRUVConstraintDef*>> notNull;
    if (ConstraintManager) {
        const TRUVConstraintDefs& constraints = *ConstraintManager->ConstraintDefs;
        for (int32_t i = 0; i < constraints.GetCount(); ++i) {
            const TRUVConstraintDef& constraint = *constraints.GetConstraintDef(i);
            if (constraint.Kind == ckNotNull) {
                notNull.emplace_back(fields.IndexOfID(constraint.References[2].ID), &constraint);
            } else if (constraint.Kind == ckPrimaryKey) {
                for (const TRUVConstraintColumn& column :
                     static_cast<const TRUVConstraintDefUnique&>(constraint).Columns)
                    notNull.emplace_back(fields.IndexOfID(column.FieldID), &constraint);
            }
        }
    }
    struct Autoinc {
        int32_t FieldNo;
        bool Descending;
        bool Seen = false;
        int64_t Value = 0;
    };
    std::vector<Autoinc> autoinc;
    for (int32_t i = 0; i < fields.GetCount(); ++i)
        if (IsAutoIncAdvancedType(fields.GetFieldDef(i)->AdvancedType))
            autoinc.push_back({i, fields.GetFieldDef(i)->AutoincIncrement < 0});

    WriteScope write(*this, cursor, 10533, 10534);
    const int32_t sessionID = SessionID;
    if (Shared())
        LoadPageMaps(sessionID);
    TRUVDiskRecordManager& records = DiskRecords();
    std::lock_guard sourceGuard(source.Lock());
    ReadScope read(source, sourceCursor, source.Shared() && source.BatchUpdateCount == 0, 10812, 10813);
    const int32_t sourceSessionID = read.SessionID();
    TRUVNavigationRequest request;
    request.SessionID = sourceSessionID;
    request.Mode = grmNext;
    request.Bof = true;
    request.Eof = false;
    std::vector<uint8_t> stored;
    int32_t fillPage = -1;
    int64_t copied = 0;
    for (;;) {
        source.RecordManager->NavigateRecordID(request);
        if (request.Result != nrRecordRead)
            break;
        TRUVRecordID recordID;
        records.AddStoredCopy(source.DiskRecords(), sourceSessionID, request.RecordID, recordID, sessionID,
                              &stored, &fillPage);
        for (const auto& [fieldNo, constraint] : notNull) {
            if (fieldNo < 0 || !StoredNull(stored.data(), fieldNo))
                continue;
            const std::string& field = fields.GetFieldDef(fieldNo)->Name;
            if (constraint->Kind == ckPrimaryKey)
                throw ERUVException::Fmt(30330, "Constraint '%s' violated. Value in field '%s' cannot be null",
                                         constraint->Name.c_str(), field.c_str());
            throw ERUVException::Fmt(30026, "Constraint '%s' violated. Value in field '%s' cannot be null",
                                     constraint->Name.c_str(), field.c_str());
        }
        for (Autoinc& field : autoinc) {
            if (StoredNull(stored.data(), field.FieldNo))
                continue;
            const int64_t value =
                StoredAutoincValue(*fields.GetFieldDef(field.FieldNo),
                                   stored.data() + fields.GetFieldDef(field.FieldNo)->StoredOffset);
            if (!field.Seen || (field.Descending ? value < field.Value : value > field.Value))
                field.Value = value;
            field.Seen = true;
        }
        ++copied;
        if (step && !step(copied))
            break;
    }
    if (request.Result != nrRecordRead && request.Result != nrEOF)
        throw ERUVException::Fmt(11466, "Error copying records of table '%s': record #%lld cannot be read",
                                 source.TableName.c_str(), static_cast<long long>(copied + 1));
    lastAutoinc.clear();
    for (const Autoinc& field : autoinc)
        if (field.Seen)
            lastAutoinc.emplace_back(field.FieldNo, field.Value);
    if (!InTransaction)
        SavePageMaps(sessionID);
    ApplyStep(cursor);
    if (BatchUpdateCount > 0)
        CachedRecordCount += copied;
    return copied;
}

int64_t TRUVDiskTableData::AppendRecords(TRUVCursor* cursor, int64_t count,
                                         const std::function<void(int64_t n, uint8_t* recordBuffer)>& fill)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(10531);
    if (cursor == nullptr || CursorRecordBuffer(cursor) == nullptr)
        NilPointer(10532);
    if (count <= 0)
        return 0;
    // The cursor's own buffer and position come back however this ends; the
    // records go through a buffer of their own.
    struct CursorKept {
        TRUVCursor* cursor;
        uint8_t* buffer;
        TRUVSavedPosition position{};
        ~CursorKept()
        {
            cursor->RecordBuffer = buffer;
            cursor->RestorePosition(&position);
            if (HasReadyRecordSet(cursor))
                cursor->RecordBitmap->SetReady(false);
        }
    } kept{cursor, cursor->RecordBuffer};
    cursor->SavePosition(kept.position);
    std::vector<uint8_t> record(size_t(std::max(cursor->RecordBufferSize, 0)));
    struct RecordWrite {
        TRUVTableData& table;
        TRUVCursor* cursor;
        RecordWrite(TRUVTableData& t, TRUVCursor* c) : table(t), cursor(c) { table.BeginRecordWrite(cursor); }
        ~RecordWrite() { table.EndRecordWrite(cursor); }
        RecordWrite(const RecordWrite&) = delete;
        RecordWrite& operator=(const RecordWrite&) = delete;
    } recordWrite(*this, cursor);
    WriteScope write(*this, cursor, 10533, 10534);
    const int32_t sessionID = SessionID;
    const bool firstKeys = PrepareInsert(sessionID);
    TRUVDiskRecordManager& records = DiskRecords();
    const int32_t checkSession = CursorSessionID(cursor);
    int32_t fillPage = -1;
    int64_t appended = 0;
    for (; appended < count; ++appended) {
        std::fill(record.begin(), record.end(), uint8_t(0));
        cursor->InitRecord(record.data(), true);
        fill(appended, record.data());
        cursor->RecordBuffer = record.data();
        CheckConstraints(cursor, checkSession, false, cursor->CurrentRecordID, true, nullptr, record.data());
        TRUVRecordID recordID;
        records.AddRecordFilling(record.data(), recordID, sessionID, fillPage);
        cursor->CurrentRecordID = recordID;
        cursor->Bof = cursor->Eof = false;
        if (IndexManager->IndexDefs->GetCount() > 0) {
            try {
                IndexManager->InsertRecordKeys(cursor);  // puts its own keys back on failure
            } catch (...) {
                try {
                    RecordManager->RemoveAddedRecord(recordID, sessionID);
                } catch (...) {
                    // The caller must see the first failure.
                }
                throw;
            }
        }
        AfterKeyChanges(cursor);
        if (BatchUpdateCount > 0)
            ++CachedRecordCount;
    }
    FinishInsert(sessionID, firstKeys);
    ApplyStep(cursor);
    return appended;
}

bool TRUVDiskTableData::DeleteRecord(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(10560);
    WriteScope write(*this, cursor, 10561, 10564);
    const int32_t sessionID = SessionID;
    LockedRecordID = CursorRecordID(cursor);
    const bool heldAlready = SessionHoldsRecordLock();
    if (!heldAlready && !LockRecord())
        RecordLockFailure(10562, true);
    bool deleted = false;
    try {
        if (Shared())
            LoadPageMaps(sessionID);
        // The actions run on the record as committed; a cascade back into
        // this table leaves its page maps current for this session.
        ApplyReferentialActions(cursor, false);
        SessionID = sessionID;
        LockedRecordID = CursorRecordID(cursor);
        const bool last = RecordManager->GetRecordCount() == 1;
        const bool withKeys = HasIndexes();
        if (withKeys && last && Shared())
            LoadMostUpdated(sessionID);
        deleted = DeleteRecordSteps(cursor);
        if (deleted) {
            if (!InTransaction) {
                SavePageMaps(sessionID);
                if (withKeys && last)
                    SaveMostUpdated(sessionID);
            }
            ApplyStep(cursor);
            if (BatchUpdateCount > 0)
                --CachedRecordCount;
        } else if (!CursorInTransaction(cursor)) {
            WriteFailed(cursor);  // the record was gone: the undo's pages go too
        }
    } catch (...) {
        SessionID = sessionID;
        UnlockRecord();
        throw;
    }
    SessionID = sessionID;
    if (!UnlockRecord())
        RecordLockFailure(10563, false);
    return deleted;
}

bool TRUVDiskTableData::UpdateRecord(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(10556);
    if (CursorRecordBuffer(cursor) == nullptr)
        NilPointer(10557);
    WriteScope write(*this, cursor, 10558, 10559);
    const int32_t sessionID = SessionID;
    if (Shared())
        LoadPageMaps(sessionID);
    ApplyReferentialActions(cursor, true);
    SessionID = sessionID;
    if (!UpdateRecordSteps(cursor, false)) {
        if (!CursorInTransaction(cursor))
            WriteFailed(cursor);
        return false;
    }
    if (!InTransaction)
        SavePageMaps(sessionID);
    ApplyStep(cursor);
    LockedRecordID = CursorRecordID(cursor);
    if (SessionHoldsRecordLock() && !UnlockRecord())
        RecordLockFailure(10582, false);
    return true;
}

void TRUVDiskTableData::LockRecordForEdit(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    SessionID = CursorSessionID(cursor);
    LockedRecordID = CursorRecordID(cursor);
    if (!CursorInTransaction(cursor)) {
        if (!LockTableIRW())
            LockFailure(10552, "IRW", true);
        if (!UnlockTableIRW())
            LockFailure(10554, "IRW", false);
    }
    if (SessionHoldsRecordLock())
        return;  // an edit of this session is under way already
    if (!LockRecord())
        RecordLockFailure(DiskRecordLockedError, true);
}

void TRUVDiskTableData::CancelRecordEdit(TRUVCursor* cursor, bool keepLock)
{
    std::lock_guard guard(Lock());
    SessionID = CursorSessionID(cursor);
    LockedRecordID = CursorRecordID(cursor);
    TRUVTableData::CancelRecordEdit(cursor, keepLock);
    if (!keepLock && SessionHoldsRecordLock() && !UnlockRecord())
        RecordLockFailure(10581, false);
}

void TRUVDiskTableData::DeleteAllRecords(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(11307);
    WriteScope write(*this, cursor, 11308, 11309);
    const int32_t sessionID = SessionID;
    BeginBatchUpdate(sessionID);
    WithCleanupOf(
        [&] {
            SessionID = sessionID;
            const int64_t cached = CachedRecordCount;
            const int64_t seen = cursor->HasRecordFilter() ? TRUVTableData::GetRecordCount(cursor, false) : cached;
            if (seen > 0) {
                if (cached < seen)
                    throw ERUVException::Fmt(11311, "Invalid record count = %d. Limit is %d", static_cast<int>(seen),
                                             static_cast<int>(cached));
                if (seen != cached || HasDeleteActions()) {
                    TRUVTableData::DeleteAllRecords(cursor);
                } else {
                    RecordManager->EmptyRecords(sessionID);
                    EmptyAllIndexes(sessionID);
                    if (!InTransaction)
                        SaveMostUpdated(sessionID);
                }
            }
            cursor->SetToBOF();
            if (!InTransaction)
                SavePageMaps(sessionID);
            ApplyStep(cursor);
            CachedRecordCount = RecordManager->GetRecordCount();
        },
        [&] { EndBatchUpdate(sessionID); });
}

void TRUVDiskTableData::UpdateAllRecords(TRUVCursor* cursor, const std::vector<std::string>& fieldNames, bool cascade,
                                         int32_t lastValueIndex, const std::vector<void*>& values)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(11451);
    WriteScope write(*this, cursor, 11452, 11453);
    const int32_t sessionID = SessionID;
    BeginBatchUpdate(sessionID);
    WithCleanupOf(
        [&] {
            SessionID = sessionID;
            TRUVTableData::UpdateAllRecords(cursor, fieldNames, cascade, lastValueIndex, values);
            if (!InTransaction)
                SavePageMaps(sessionID);
            ApplyStep(cursor);
        },
        [&] { EndBatchUpdate(sessionID); });
}

// ----- record numbers and counts -----

void TRUVDiskTableData::LocateRecNo(TRUVCursor* cursor, int64_t recordNumber)
{
    if (!RecordManager)
        NilPointer(10566);
    TRUVRecordID recordID;
    DiskRecords().RecNoToRecordID(CursorSessionID(cursor), recordID, recordNumber);
    if (recordID.PageNo == -1)
        throw ERUVException::Fmt(10580, "Error - cannot set RecNo = %d, TableName = '%s'",
                                 static_cast<int>(recordNumber), TableName.c_str());
    cursor->CurrentRecordID = recordID;
}

int64_t TRUVDiskTableData::RecordIDToRecNo(TRUVCursor* cursor)
{
    if (!RecordManager)
        NilPointer(10567);
    return DiskRecords().RecordIDToRecNo(CursorSessionID(cursor), CursorRecordID(cursor));
}

int64_t TRUVDiskTableData::GetTotalRecordCount()
{
    if (!RecordManager)
        NilPointer(10560);
    if (BatchUpdateCount > 0)
        return CachedRecordCount;
    return RecordManager->GetRecordCount();
}

// ----- autoincrement values -----

int64_t TRUVDiskTableData::GetLastAutoincValue(int32_t fieldNo, int32_t sessionID)
{
    std::lock_guard guard(Lock());
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    if (fieldNo < 0 || fieldNo >= fields.GetCount())
        throw ERUVException::Fmt(10568, "Field #%d not found", static_cast<int>(fieldNo));
    SessionID = sessionID;
    if (!LockTableShared())
        LockFailure(10569, "S", true);
    int64_t value = 0;
    WithCleanupOf(
        [&] {
            if (Shared())
                LoadMostUpdated(sessionID);
            TRUVBaseSession* session = nullptr;
            for (TRUVBaseSession* candidate : Database->Sessions)
                if (candidate->SessionID == sessionID)
                    session = candidate;
            value = SequenceManager->GetLastValue(session, fields.GetFieldDef(fieldNo)->SequenceID);
        },
        [&] {
            SessionID = sessionID;
            if (!UnlockTableShared())
                LockFailure(10570, "S", false);
        });
    return value;
}

void TRUVDiskTableData::SetLastAutoincValue(int32_t fieldNo, TRUVCursor* cursor, int64_t value)
{
    std::lock_guard guard(Lock());
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    if (fieldNo < 0 || fieldNo >= fields.GetCount())
        throw ERUVException::Fmt(10584, "Field #%d not found", static_cast<int>(fieldNo));
    SessionID = CursorSessionID(cursor);
    if (!LockTableRW())
        LockFailure(10586, "RW", true);
    WithCleanupOf(
        [&] {
            try {
                if (Shared())
                    LoadMostUpdated(SessionID);
                auto* sequence = static_cast<TRUVSequenceDef*>(
                    SequenceManager->SequenceDefs->FindByID(fields.GetFieldDef(fieldNo)->SequenceID));
                if (sequence != nullptr)
                    sequence->CurrentValue = value;
                SaveMostUpdated(SessionID);
                if (!CursorInTransaction(cursor))
                    DiskPageManager->ApplyChanges(SessionID);
            } catch (...) {
                WriteFailed(cursor);
                throw;
            }
        },
        [&] {
            SessionID = CursorSessionID(cursor);
            if (!UnlockTableRW())
                LockFailure(10585, "RW", false);
        });
}

// ----- batch updates -----

void TRUVDiskTableData::BeginBatchUpdate(int32_t sessionID)
{
    std::lock_guard guard(Lock());
    SessionID = sessionID;
    // A batch trusts the pages it read: it needs S so that no other process
    // changes them meanwhile. Refused, nothing of the batch begins.
    if (!LockTableShared())
        throw ERUVException::Fmt(DiskBatchLockError, "Error - cannot lock table in '%s' mode, table name = '%s'", "S", TableName.c_str());
    if (BatchUpdateCount == 0) {
        try {
            // Under S: the header once, and one look for a hot journal for
            // the whole batch.
            batchJournalChecked_ = false;
            TRUVHeaderPin pin(DiskPageManager, this, false, &batchJournalChecked_);
            // As the read wrapper: another process may have given an index
            // its first page. The batch's reads (a search, a key seek, a
            // locate, a key range's record set) see it from here on.
            if (Shared() && HasIndexWithoutTree())
                LoadMostUpdated(sessionID);
            batchMapsLoaded_ = false;
            if (!InTransaction) {
                const uint64_t generation = DiskPageManager->Generation();
                const int32_t counter = DiskPageManager->GetChangeCounter();
                if (!MapsMemoHolds(counter, generation)) {
                    LoadPageMaps(sessionID);
                    mapsMemo_ = true;
                    mapsMemoCounter_ = counter;
                    mapsMemoGeneration_ = generation;
                }
                batchMapsGeneration_ = generation;
                batchMapsLoaded_ = Shared();
            }
            CachedRecordCount = RecordManager->GetRecordCount();
            BatchPageMark = DiskPageManager->GetChangeCounter();
            // Read under the batch's S: the batch's reads answer from it.
            batchHeaderSession_ = sessionID;
            ++batchHold_;
        } catch (...) {
            SessionID = sessionID;
            UnlockTableShared();
            throw;
        }
    }
    TRUVTableData::BeginBatchUpdate(sessionID);
}

bool TRUVDiskTableData::MapsMemoHolds(int32_t changeCounter, uint64_t generation) const
{
    return mapsMemo_ && !InTransaction && changeCounter == mapsMemoCounter_ && generation == mapsMemoGeneration_;
}

void TRUVDiskTableData::LoadPageMapsInBatch(int32_t sessionID)
{
    if (batchMapsLoaded_ && BatchUpdateCount > 0 && batchHeaderSession_ == sessionID && !InTransaction &&
        DiskPageManager->Generation() == batchMapsGeneration_)
        return;
    LoadPageMaps(sessionID);
}

void TRUVDiskTableData::EndBatchUpdate(int32_t sessionID)
{
    std::lock_guard guard(Lock());
    if (BatchUpdateCount <= 0)
        return;
    TRUVTableData::EndBatchUpdate(sessionID);
    if (BatchUpdateCount == 0 || batchHeaderSession_ == sessionID) {
        batchHeaderSession_ = -1;
        batchMapsLoaded_ = false;
    }
    SessionID = sessionID;
    UnlockTableShared();
}

}  // namespace ruv

// The memory engine's table and database objects; see memory_database.h.
#include "engine/core/memory_database.h"

#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/memory_record_manager.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/sequence_manager.h"
#include "engine/core/session_base.h"
#include "base/errors/errors.h"
#include "engine/storage/memory_pages.h"

#include <mutex>
#include <vector>

namespace ruv {

namespace {

// Keeps tables entirely in process memory: records sit in numbered slots of a record manager, and
// indexes use a page store owned by each table. Most table operations take the table lock, check
// that a record manager exists, let the shared base class do the work and then apply the page
// changes under the session's ID. Work done without a session uses the ID -2. Teardown order
// matters, because indexes must go before the page store they use. The database object owns the
// tables and deletes whatever is left when it is destroyed.
[[noreturn]] void NilPointer(int32_t code) { throw ERUVException(code, "Nil pointer occured"); }

}  // namespace

TRUVMemoryTableData::TRUVMemoryTableData(TRUVDatabaseData* database, int32_t allocBy)
    : TRUVTableData(database), AllocBy(allocBy), pageManager_(std::make_unique<TRUVMemoryPageManager>())
{
    // Records are told apart by PageNo alone, which holds the slot; the IDs built in this class
    // set the other part to 0.
    RecordIDCompareInt32Only = 1;
}

TRUVMemoryTableData::~TRUVMemoryTableData()
{
    // The teardown is split into separate try blocks so that a failure in one stage does not skip
    // the later ones.
    try {
        if (RecordManager)
            ClearRecords();
        if (IndexManager)
            EmptyAllIndexes(-2);
    } catch (...) {
        // A destructor cannot report; what is left goes with the page store.
    }
    SequenceManager.reset();
    try {
        if (IndexManager)
            IndexManager->DropAllIndexes(-2);
    } catch (...) {
    }
    // The index objects use the page store: they go before it does.
    IndexManager.reset();
    RecordManager.reset();
    try {
        // Runs last, once both managers are gone, to apply what the steps above changed under -2.
        pageManager_->ApplyChanges(-2);
    } catch (...) {
    }
}

TRUVPageManager* TRUVMemoryTableData::GetPageManager() { return pageManager_.get(); }

// The cast is unchecked: it relies on CreateRecordManager having installed this type, and on
// RecordManager not being null.
TRUVMemoryRecordManager& TRUVMemoryTableData::Records() { return static_cast<TRUVMemoryRecordManager&>(*RecordManager); }

// The old manager is destroyed before its successor is built, so existing records do not carry
// over. The buffer size is read here, so the field layout must be settled before the call.
void TRUVMemoryTableData::CreateRecordManager(int32_t)
{
    RecordManager.reset();
    RecordManager = std::make_unique<TRUVMemoryRecordManager>(this, AllocBy, GetRecordBufferSize());
}

void TRUVMemoryTableData::CreateTable(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs,
                                      TRUVConstraintDefs& constraintDefs, TRUVIndexDefs& indexDefs)
{
    BuildTableFromDefinitions(cursor, fieldDefs, constraintDefs, indexDefs, 10025, true);
}

// Indexes still defined after the base class has finished are dropped here and their page changes
// applied. With ignoreOpenCursors set and cursors remaining, the object stays alive for them;
// otherwise it is freed, and callers must not touch it again.
void TRUVMemoryTableData::DeleteTable(TRUVBaseSession* session, bool keepForeignKeys, bool ignoreOpenCursors)
{
    TRUVTableData::DeleteTable(session, keepForeignKeys, ignoreOpenCursors);
    if (IndexManager && IndexManager->IndexDefs->GetCount() > 0) {
        SessionID = session != nullptr ? session->SessionID : -2;
        IndexManager->DropAllIndexes(SessionID);
        pageManager_->ApplyChanges(SessionID);
    }
    if (ignoreOpenCursors && !Cursors.empty())
        return;
    Database->FreeTableData(this);  // frees this object: nothing may follow
}

void TRUVMemoryTableData::EmptyTable(TRUVCursor* cursor)
{
    // Checked before anything is changed: emptying in bulk would bypass the delete actions of the
    // referencing tables.
    if (HasDeleteActions())
        throw ERUVException::Fmt(11494,
                                 "Cannot empty table '%s' - foreign key(s) with delete action referencing this table "
                                 "exists",
                                 TableName.c_str());
    TRUVTableData::EmptyTable(cursor);
    ClearRecords();
    // ClearRecords applies changes under -2 only, so those made under the cursor's own session are
    // applied separately.
    if (cursor != nullptr)
        pageManager_->ApplyChanges(CursorSessionID(cursor));
}

void TRUVMemoryTableData::RenameTable(TRUVCursor* cursor, const std::string& newName)
{
    TRUVTableData* existing = Database->FindTableDataByName(newName);
    // Finding this very table under the new name is no conflict.
    if (existing != nullptr && existing != this)
        throw ERUVException::Fmt(11491, "Cannot rename table '%s' to '%s' - table with such name already exists",
                                 TableName.c_str(), newName.c_str());
    TRUVTableData::RenameTable(cursor, newName);
}

void TRUVMemoryTableData::OpenTable(TRUVCursor* cursor)
{
    // Set before the base class opens the table, so it works with the name the cursor asked for.
    TableName = CursorTableName(cursor);
    TRUVTableData::OpenTable(cursor);
}

void TRUVMemoryTableData::DropConstraint(TRUVCursor* cursor, const std::string& name, bool keepCounterpart,
                                         bool force)
{
    std::lock_guard guard(Lock());
    TRUVTableData::DropConstraint(cursor, name, keepCounterpart, force);
    pageManager_->ApplyChanges(CursorSessionID(cursor));
}

void TRUVMemoryTableData::CreateIndex(TRUVIndexDef& indexDef, TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    TRUVTableData::CreateIndex(indexDef, cursor);
    // Applied while the table lock is still held, so other threads that take the lock see the
    // index with its pages applied.
    pageManager_->ApplyChanges(CursorSessionID(cursor));
}

// An exclusive bound: a LastSlot of 9 gives 10. Widening before the addition keeps the largest
// int32 slot from overflowing.
int64_t TRUVMemoryTableData::GetRecordIDUpperBound(int32_t) { return static_cast<int64_t>(Records().LastSlot) + 1; }

int64_t TRUVMemoryTableData::RecordIDToInt64(const TRUVRecordID& recordID) { return recordID.PageNo; }

TRUVRecordID TRUVMemoryTableData::Int64ToRecordID(int64_t value)
{
    // Keeps the low 32 bits, so negative slots survive the round trip: -1 masks to 4294967295 and
    // converts back to -1. Higher bits are lost, so 4294967301 becomes slot 5.
    return TRUVRecordID{static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFF)), 0};
}

int TRUVMemoryTableData::CompareRecordIDs(const TRUVRecordID& a, const TRUVRecordID& b)
{
    // Compares instead of subtracting, because a difference of two distant int32 values could
    // overflow and flip the sign.
    return a.PageNo == b.PageNo ? 0 : (a.PageNo > b.PageNo ? 1 : -1);
}

void TRUVMemoryTableData::AfterKeyChanges(TRUVCursor* cursor)
{
    if (IndexManager->IndexDefs->GetCount() > 0)
        pageManager_->ApplyChanges(CursorSessionID(cursor));
}

bool TRUVMemoryTableData::InsertRecord(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(10010);
    if (CursorRecordBuffer(cursor) == nullptr)
        NilPointer(10018);
    return InsertRecordSteps(cursor, true);
}

bool TRUVMemoryTableData::DeleteRecord(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(10013);
    // Runs while the record still exists. If a referential action raises, the delete steps are not
    // reached.
    ApplyReferentialActions(cursor, false);
    return DeleteRecordSteps(cursor);
}

bool TRUVMemoryTableData::UpdateRecord(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(10014);
    if (CursorRecordBuffer(cursor) == nullptr)
        NilPointer(10017);
    // The flag true marks an update, where DeleteRecord passes false. The actions come first, so a
    // raise here leaves the update steps undone.
    ApplyReferentialActions(cursor, true);
    return UpdateRecordSteps(cursor, true);
}

void TRUVMemoryTableData::DeleteAllRecords(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(11312);
    if (cursor == nullptr)
        NilPointer(11509);
    SessionID = CursorSessionID(cursor);
    const int64_t tableCount = RecordManager->GetRecordCount();
    // A cursor with a ready record set sees only the records in its bitmap; any other cursor
    // counts as seeing the whole table.
    const int64_t seen = HasReadyRecordSet(cursor) ? cursor->RecordBitmap->GetRecordCount() : tableCount;
    if (seen > 0) {
        if (seen > tableCount)
            throw ERUVException::Fmt(11311, "Invalid record count = %d. Limit is %d", static_cast<int>(seen),
                                     static_cast<int>(tableCount));
        // With 100 records and 40 seen, the base class deletes just what the cursor covers. With
        // all 100 seen, the quick path empties everything at once, unless delete actions exist,
        // which the bulk clear would not run.
        if (seen < tableCount || HasDeleteActions()) {
            TRUVTableData::DeleteAllRecords(cursor);
        } else {
            ClearRecords();
            EmptyAllIndexes(SessionID);
        }
        if (IndexManager->IndexDefs->GetCount() > 0)
            pageManager_->ApplyChanges(SessionID);
    }
    // Reached even when nothing was deleted, so the cursor ends up before the first record either
    // way.
    cursor->SetToBOF();
}

void TRUVMemoryTableData::UpdateAllRecords(TRUVCursor* cursor, const std::vector<std::string>& fieldNames,
                                           bool cascade, int32_t lastValueIndex, const std::vector<void*>& values)
{
    std::lock_guard guard(Lock());
    SessionID = CursorSessionID(cursor);
    if (!RecordManager)
        NilPointer(11450);
    // Applies the index changes on every exit, including when an update raises halfway. Declared
    // after the guard, it is destroyed first and so still runs under the lock. Its destructor
    // swallows errors because one escaping during unwinding would end the process.
    struct CommitKeys {
        TRUVMemoryTableData& table;
        ~CommitKeys()
        {
            try {
                if (table.IndexManager->IndexDefs->GetCount() > 0)
                    table.pageManager_->ApplyChanges(table.SessionID);
            } catch (...) {
            }
        }
    } commitKeys{*this};
    TRUVTableData::UpdateAllRecords(cursor, fieldNames, cascade, lastValueIndex, values);
}

void TRUVMemoryTableData::ClearRecords()
{
    TRUVMemoryRecordManager& records = Records();
    // Blob buffers hang off the individual records, so they must be freed before the records go.
    // Tables without blob fields, or without records, skip the walk.
    if (HasBlobFields && records.GetRecordCount() > 0) {
        std::vector<uint8_t> scratch(static_cast<size_t>(GetRecordBufferSize()));
        TRUVNavigationRequest request;
        request.Mode = grmNext;
        // Starts the walk before the first record; the same request is reused for each step, and
        // scratch is overwritten with each record read.
        request.Bof = true;
        request.RecordBuffer = scratch.data();
        for (;;) {
            records.NavigateRecordID(request);
            if (request.Result != nrRecordRead)
                break;
            FreeBlobBuffers(scratch.data());
        }
    }
    records.EmptyRecords(-2);
    pageManager_->ApplyChanges(-2);
}

void TRUVMemoryTableData::LocateRecNo(TRUVCursor* cursor, int64_t recordNumber)
{
    if (!RecordManager)
        NilPointer(10074);
    // Record numbers count from 1 while the manager is asked from 0, so record 1 looks up position
    // 0. A result of -1 means no such record, and the cursor stays where it was.
    const int32_t slot = Records().RecNoToSlot(recordNumber - 1);
    if (slot != -1)
        cursor->CurrentRecordID = TRUVRecordID{slot, 0};
}

int64_t TRUVMemoryTableData::RecordIDToRecNo(TRUVCursor* cursor)
{
    if (!RecordManager)
        NilPointer(10033);
    return Records().SlotToRecNo(cursor->CurrentRecordID.PageNo);
}

int64_t TRUVMemoryTableData::GetTotalRecordCount()
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(10009);
    return RecordManager->GetRecordCount();
}

int64_t TRUVMemoryTableData::GetLastAutoincValue(int32_t fieldNo, int32_t sessionID)
{
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    // Field numbers count from 0: with three fields, 0 to 2 are valid and 3 raises.
    if (fieldNo < 0 || fieldNo >= fields.GetCount())
        throw ERUVException::Fmt(30335, "Field #%d not found", static_cast<int>(fieldNo));
    // Stays null when no connected session has this ID, and is passed on that way.
    TRUVBaseSession* session = nullptr;
    for (TRUVBaseSession* candidate : Database->Sessions)
        if (candidate->SessionID == sessionID)
            session = candidate;
    return SequenceManager->GetLastValue(session, fields.GetFieldDef(fieldNo)->SequenceID);
}

void TRUVMemoryTableData::SetLastAutoincValue(int32_t fieldNo, TRUVCursor*, int64_t value)
{
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    if (fieldNo < 0 || fieldNo >= fields.GetCount())
        throw ERUVException::Fmt(10575, "Field #%d not found", static_cast<int>(fieldNo));
    auto* sequence = static_cast<TRUVSequenceDef*>(
        SequenceManager->SequenceDefs->FindByID(fields.GetFieldDef(fieldNo)->SequenceID));
    // A field with no matching sequence is skipped silently; only an invalid field number raises.
    if (sequence != nullptr)
        sequence->CurrentValue = value;
}

void TRUVMemoryTableData::BeginBatchUpdate(int32_t sessionID)
{
    std::lock_guard guard(Lock());
    TRUVTableData::BeginBatchUpdate(sessionID);
}

void TRUVMemoryTableData::EndBatchUpdate(int32_t sessionID)
{
    std::lock_guard guard(Lock());
    TRUVTableData::EndBatchUpdate(sessionID);
}

// ----- the database -----

TRUVMemoryDatabaseData::TRUVMemoryDatabaseData() { DatabaseName = "MEMORY"; }

// Takes the front table until the list is empty, so each pass has to remove that entry.
// DeleteTable is called with ignoreOpenCursors false, so it either frees the table or raises, and
// the catch then frees it directly.
TRUVMemoryDatabaseData::~TRUVMemoryDatabaseData()
{
    for (;;) {
        TRUVTableData* table = nullptr;
        {
            // The lock covers just the look at the list and is released before the table is
            // deleted.
            std::lock_guard guard(Lock());
            if (Tables.empty())
                break;
            table = Tables.front().get();
        }
        if (table == nullptr) {
            // A destructor cannot raise 10258; the empty entry just goes.
            std::lock_guard guard(Lock());
            Tables.erase(Tables.begin());
            continue;
        }
        try {
            table->DeleteTable(nullptr, true, false);
        } catch (...) {
            FreeTableData(table);  // cursors still open: the table goes anyway
        }
    }
}

void TRUVMemoryDatabaseData::ConnectSession(TRUVBaseSession* session)
{
    // Set before the base class registers the session, so it starts from 0 rather than an ID left
    // from an earlier connection.
    session->SessionID = 0;
    TRUVDatabaseData::ConnectSession(session);
}

TRUVTableData* TRUVMemoryDatabaseData::CreateTableData(TRUVCursor* cursor)
{
    auto table = std::make_unique<TRUVMemoryTableData>(this, cursor->MemoryTableAllocBy);
    // Named before it joins the list, so a search by name can find it from the start. The move
    // then hands ownership to the database.
    table->TableName = CursorTableName(cursor);
    return AddTableData(std::move(table));
}

}  // namespace ruv

// The disk table's identity, files, definitions, locks and transactions; its
// record operations are in disk_table_records.cpp. See disk_table.h.
#include "engine/core/disk_table.h"

#include "engine/base/ansi_case.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/disk_database.h"
#include "engine/core/disk_record_manager.h"
#include "engine/core/field_manager.h"
#include "engine/core/index.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_session.h"
#include "engine/core/sequence_manager.h"
#include "engine/core/session_base.h"
#include "engine/core/transaction.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/table_locks.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <typeinfo>

namespace ruv {

// The most-updated file gets a stale test that points back at this table, so that file object must
// not be used after the table is gone.
TRUVDiskTableData::TRUVDiskTableData(TRUVDiskDatabaseData* database)
    : TRUVTableData(database), DiskDatabase(database), DiskPageManager(database->DiskPageManager())
{
    // Retried runs its body RetryCount times, so the floor of 1 keeps a setting of 0 or less from
    // refusing each lock without a single attempt. The delay is floored at 0 in the same way: -5
    // becomes 0 milliseconds.
    RetryCount = std::max(database->LockParams.RetryCount, 1);
    RetryDelay = std::max(database->LockParams.Delay, 0);
    metadataFile_ = std::make_unique<TRUVTableMetadataFile>(DiskPageManager);
    mostUpdatedFile_ = std::make_unique<TRUVTableMostUpdatedFile>(DiskPageManager, GetPageStaleTest());
}

TRUVDiskTableData::~TRUVDiskTableData()
{
    // The index objects and the record manager use the page store: they go
    // while it is still there; what is pending stays for the owner to apply.
    FreeManagers();
}

// ----- what the page map and the record manager read -----

bool TRUVDiskTableData::HasDatabase() const { return Database != nullptr && DiskPageManager != nullptr; }

TRUVPageManager* TRUVDiskTableData::GetPageManager() { return DiskPageManager; }

// The test is a plain function and a raw pointer to this table: it carries no ownership, and it
// may be asked only while the table lives. Each call ends up in IsPageVisible, so the state of the
// moment decides, not the state when the test was made.
TRUVPageStaleTest TRUVDiskTableData::GetPageStaleTest()
{
    return {[](void* table, int32_t changeCounter) {
                return static_cast<TRUVDiskTableData*>(table)->IsPageVisible(changeCounter);
            },
            this};
}

int32_t TRUVDiskTableData::GetRandomSearchRetryCount() const
{
    // A setting of 0 or less counts as not given and yields 10, and larger ones are capped at 100:
    // 7 stays 7, 250 becomes 100, -1 becomes 10.
    const int32_t count = DiskDatabase->RandomSearchRetryCount;
    return count > 0 ? std::min(count, 100) : 10;
}

// Needs a live FieldManager. FreeManagers destroys it, so a reference taken here must not be kept
// across CloseMetadata.
const TRUVFieldDefs& TRUVDiskTableData::GetFieldDefs() const { return *FieldManager->FieldDefs; }

// The cast is not checked. It holds because CreateRecordManager stores nothing but a
// TRUVDiskRecordManager or a kind derived from it. RecordManager must not be null, which means the
// metadata has to be open.
TRUVDiskRecordManager& TRUVDiskTableData::DiskRecords() { return static_cast<TRUVDiskRecordManager&>(*RecordManager); }

namespace {

// One factory serves all disk tables of the process, so setting it and reading it both go through
// this lock.
std::mutex recordManagerFactoryLock;
TRUVDiskRecordManagerFactory recordManagerFactory;

}  // namespace

void TRUVDiskTableData::SetRecordManagerFactory(TRUVDiskRecordManagerFactory factory)
{
    std::lock_guard guard(recordManagerFactoryLock);
    recordManagerFactory = std::move(factory);
}

// Hands out a copy, so that CreateRecordManager can run the factory after the lock is released. A
// factory replaced meanwhile affects only record managers created later.
TRUVDiskRecordManagerFactory TRUVDiskTableData::GetRecordManagerFactory()
{
    std::lock_guard guard(recordManagerFactoryLock);
    return recordManagerFactory;
}

// The file ID is not used here. The record size comes from the field definitions, so LoadMetadata
// has to run first; with no fields GetRecordSize throws, and by then the old record manager is
// already gone.
void TRUVDiskTableData::CreateRecordManager(int32_t)
{
    mapsMemo_ = false;  // a new record manager starts without maps
    RecordManager.reset();
    const TRUVDiskRecordManagerFactory factory = GetRecordManagerFactory();
    std::unique_ptr<TRUVDiskRecordManager> records =
        factory ? factory(this, DiskPageManager, GetRecordSize(), GetRecordBufferSize())
                : std::make_unique<TRUVDiskRecordManager>(this, DiskPageManager, GetRecordSize(), GetRecordBufferSize());
    // An installed factory may return null. RecordManager then stays empty, and there is nothing
    // to share the notes with.
    if (records)
        records->ShareItemMapNotes(itemMapNotes_);  // the one before is gone
    RecordManager = std::move(records);
}

// The record ends where its last field ends, so only the last definition is read: an offset of 24
// and a stored size of 8 give 32. This relies on the layout being calculated and on the fields
// being stored in list order.
int32_t TRUVDiskTableData::GetRecordSize() const
{
    if (!FieldManager || FieldManager->FieldDefs->GetCount() == 0)
        throw ERUVException(10515, "Error creating table - no fields were specified");
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    const TRUVFieldDef* last = fields.GetFieldDef(fields.GetCount() - 1);
    return last->StoredOffset + last->StoredDataSize;
}

bool TRUVDiskTableData::HasIndexes() const { return IndexManager && IndexManager->IndexDefs->GetCount() > 0; }

// A negative RootPage marks a stored index that has no tree yet. Temporary indexes are passed
// over, since they are not read from the file. BeginRecordWrite uses the answer to decide whether
// the root pages must be read again.
bool TRUVDiskTableData::HasIndexWithoutTree() const
{
    if (!IndexManager)
        return false;
    const TRUVIndexDefs& indexes = *IndexManager->IndexDefs;
    for (int32_t i = 0; i < indexes.GetCount(); ++i)
        if (!indexes.GetIndexDef(i)->Temporary && indexes.GetIndexDef(i)->RootPage < 0)
            return true;
    return false;
}

// ----- metadata and most-updated data -----

void TRUVDiskTableData::LoadMetadata(int32_t sessionID, int32_t fileID)
{
    // The stream holds the field definitions first and the constraints behind them, in the order
    // SaveMetadata writes them. Both loads share one stream position, so they cannot be swapped.
    TRUVMemoryStream stream;
    metadataFile_->LoadToStream(sessionID, fileID, stream);
    // This also runs on a table that is already open, when RenameField or DropConstraint failed
    // and the stored definitions must replace the changed ones. The list is therefore emptied
    // before it is read.
    FieldManager->FieldDefs->Clear();
    // Set before the load, so that the definitions are read by the format version in the database
    // header. SaveMetadata sets it from the same place before it writes.
    FieldManager->FormatVersion = DiskPageManager->Header.Version;
    FieldManager->LoadFromStream(stream);
    TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    fields.CalcRecordLayout();
    // Worked out from nothing on each load, so a reload cannot keep a flag from definitions that
    // no longer apply.
    HasBlobFields = 0;
    for (int32_t i = 0; i < fields.GetCount(); ++i)
        if (IsBLOBAdvancedType(fields.GetFieldDef(i)->AdvancedType))
            HasBlobFields = 1;
    // Bound to the fields and indexes once the index definitions are read.
    ConstraintManager = std::make_unique<TRUVBaseConstraintManager>(this);
    // The new manager is not yet tied to fields and indexes. Whoever loads the metadata calls
    // ResolveAllConstraints afterwards, as OpenMetadata does once LoadMostUpdated has brought in
    // the index definitions.
    ConstraintManager->LoadFromStream(stream);
}

void TRUVDiskTableData::SaveMetadata(int32_t sessionID, int32_t fileID)
{
    TRUVMemoryStream stream;
    FieldManager->FormatVersion = DiskPageManager->Header.Version;
    FieldManager->SaveToStream(stream);
    if (ConstraintManager) {
        ConstraintManager->SaveToStream(stream);
    } else {
        // LoadMetadata reads a constraint list without asking whether there is one, so an empty
        // list is written when the table has no constraint manager.
        TRUVConstraintDefs none;
        none.SaveToStream(stream);
    }
    metadataFile_->SaveFromStream(sessionID, fileID, stream);
}

void TRUVDiskTableData::LoadMostUpdated(int32_t sessionID)
{
    // The content is sequences first and index definitions after them, the order SaveMostUpdated
    // writes. IndexManager must exist by now, because its list is both read and refilled.
    mostUpdatedFile_->ReadFile(sessionID);
    TRUVInternalDBFile& file = mostUpdatedFile_->File();
    TRUVMemoryStream stream;
    if (file.Size() > 0)
        WriteBufferToStream(file.Data(), file.Size(), stream, 10667);
    stream.SetPosition(0);
    // Temporary indexes live in memory only: they stay as they are.
    TRUVIndexDefs temporary;
    // The temporary definitions are copied aside before the stored ones are loaded into the same
    // list, and then added behind them. An index can thus change its position in the list, so
    // positions must not be kept across this call.
    TRUVIndexDefs& indexes = *IndexManager->IndexDefs;
    for (int32_t i = 0; i < indexes.GetCount(); ++i)
        if (indexes.GetIndexDef(i)->Temporary)
            temporary.AddIndexDef()->Assign(*indexes.GetIndexDef(i));
    LoadSequencesFromStream(stream);
    indexes.LoadFromStream(stream);
    for (int32_t i = 0; i < temporary.GetCount(); ++i)
        indexes.AddIndexDef()->Assign(*temporary.GetIndexDef(i));
    // Open index objects keep their own root page: the stored ones reopen.
    std::erase_if(IndexManager->OpenIndexes, [](const std::unique_ptr<TRUVIndex>& index) { return !index->Temporary; });
}

// Index root pages and sequence values reach the session's pages only through here, so it has to
// run after the work that changes them. The write is still pending in the session until the caller
// applies its changes.
void TRUVDiskTableData::SaveMostUpdated(int32_t sessionID)
{
    TRUVMemoryStream stream;
    SaveSequencesToStream(stream);
    IndexManager->IndexDefs->SaveToStream(stream);
    TRUVInternalDBFile& file = mostUpdatedFile_->File();
    // The file buffer is sized to the stream before the copy, because the copy fills exactly
    // Size() bytes. The stream is then rewound, since saving left its position at the end.
    file.SetSize(static_cast<int32_t>(stream.GetSize()));
    stream.SetPosition(0);
    if (file.Size() > 0)
        ReadBufferFromStream(file.Data(), file.Size(), stream, 10667);
    mostUpdatedFile_->WriteFile(sessionID);
}

void TRUVDiskTableData::LoadPageMaps(int32_t sessionID)
{
    // The memo is dropped before the maps are touched, so it stays dropped even if the load
    // throws. Saving and restoring the maps do the same.
    mapsMemo_ = false;
    DiskRecords().LoadPageMaps(sessionID);
}

void TRUVDiskTableData::SavePageMaps(int32_t sessionID)
{
    mapsMemo_ = false;
    DiskRecords().SavePageMaps(sessionID);
}

void TRUVDiskTableData::SavePageMapState()
{
    // Only one saved state can exist at a time. A second save is refused until FreePageMapState,
    // or FreeManagers, has let the first one go.
    if (pageMapState_)
        throw ERUVException(10841, "Stat already saved - cannot save it once more");
    pageMapState_ = DiskRecords().SavePageMapState();
}

void TRUVDiskTableData::RestorePageMapState()
{
    // Without a saved state this only drops the memo. A restored state is kept, so it can be
    // restored again, but FreePageMapState must be called before the next save.
    mapsMemo_ = false;
    if (pageMapState_)
        DiskRecords().RestorePageMapState(pageMapState_.get());
}

void TRUVDiskTableData::FreePageMapState() { pageMapState_.reset(); }

// Lifts the database's object ID sequence to the largest ID found in this table and never lowers
// it. With IDs 3, 7 and 12 a current value of 9 becomes 12, while 20 stays 20. A table without
// definitions gives 0.
void TRUVDiskTableData::ReserveObjectIDs()
{
    int64_t largest = 0;
    const auto take = [&](const TRUVMetaObjectDefs& definitions) {
        for (int32_t i = 0; i < definitions.GetCount(); ++i)
            largest = std::max<int64_t>(largest, definitions.GetItem(i)->ObjectID);
    };
    take(*FieldManager->FieldDefs);
    take(*IndexManager->IndexDefs);
    take(*SequenceManager->SequenceDefs);
    if (ConstraintManager)
        take(*ConstraintManager->ConstraintDefs);
    // The sequence belongs to the database and is shared by its tables, so comparing and raising
    // it must happen under the database's lock, not just the table's.
    std::lock_guard guard(Database->Lock());
    if (Database->ObjectIDSequence && Database->ObjectIDSequence->CurrentValue < largest)
        Database->ObjectIDSequence->CurrentValue = largest;
}

// Builds the managers in the order they depend on each other: sequences, fields, indexes,
// metadata, most-updated data, constraints, records. SessionID, TableEntry and Exclusive must be
// set before the call. It ends either fully open or, after a throw, with all managers freed and
// IsOpen back at 0.
void TRUVDiskTableData::OpenMetadata()
{
    IsOpen = 1;
    BatchUpdateCount = 0;
    try {
        if (!SequenceManager)
            CreateSequenceManager();
        if (!FieldManager)
            FieldManager = std::make_unique<TRUVBaseFieldManager>(this, SequenceManager.get());
        // An existing field manager may still hold null here, because FreeManagers clears the
        // pointer, or may point at another sequence manager, so it is set in either case.
        FieldManager->SequenceManager = SequenceManager.get();
        IndexManager = std::make_unique<TRUVBaseIndexManager>(this);
        IndexManager->HoldsKeysInTransactions = true;  // see CommitTransaction
        LoadMetadata(SessionID, TableEntry.MetadataFile);
        mostUpdatedFile_->OpenFile(TableEntry.MostUpdatedFile, Exclusive != 0);
        LoadMostUpdated(SessionID);
        // Constraints refer to fields and indexes, so they are resolved only when both lists have
        // been loaded.
        ConstraintManager->ResolveAllConstraints();
        CreateRecordManager(TableEntry.PFSMapFile);
        // A shared open outside a transaction skips the maps, as other sessions may change them
        // before they are needed. BeginTransaction and BeginRecordWrite load them when their turn
        // comes.
        if (Exclusive || InTransaction)
            LoadPageMaps(SessionID);
        ReserveObjectIDs();
    } catch (...) {
        FreeManagers();
        IsOpen = 0;
        throw;
    }
}

// What an open transaction has in memory is first saved to the session's pages, because the
// managers that hold it are about to go. An error there is kept until the managers are freed and
// IsOpen is 0, so the table is closed even when this throws.
void TRUVDiskTableData::CloseMetadata()
{
    std::exception_ptr failure;
    if (InTransaction && IsOpen && RecordManager) {
        try {
            // Deferred keys go in before the save: inserting them can change index root pages, and
            // SaveMostUpdated is what stores those.
            if (IndexManager)
                IndexManager->FlushDeferredKeys();
            SaveMostUpdated(SessionID);
            SavePageMaps(SessionID);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    FreeManagers();
    IsOpen = 0;
    if (failure)
        std::rethrow_exception(failure);
}

// May be called more than once, and on a table that was only partly opened, since each reset does
// nothing on an empty pointer. The catch in CreateTable and the destructor count on that.
void TRUVDiskTableData::FreeManagers()
{
    pageMapState_.reset();
    mapsMemo_ = false;
    RecordManager.reset();
    ConstraintManager.reset();
    IndexManager.reset();
    // The field manager holds a plain pointer to the sequence manager. It is cleared before that
    // object is destroyed, so it cannot dangle while the field manager is still alive.
    if (FieldManager)
        FieldManager->SequenceManager = nullptr;
    SequenceManager.reset();
    FieldManager.reset();
}

// ----- table life -----

void TRUVDiskTableData::CreateTable(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs, TRUVConstraintDefs& constraintDefs,
                                    TRUVIndexDefs& indexDefs)
{
    std::lock_guard guard(Lock());
    if (fieldDefs.GetCount() == 0)
        throw ERUVException(10025, "Error creating table - no fields were specified");
    TableName = CursorTableName(cursor);
    // All three checks come before an existing table of the same name is dropped, so definitions
    // that are refused leave the old table as it was.
    ValidateFieldDefs(fieldDefs);
    ValidateIndexDefs(indexDefs);
    ValidateConstraintDefs(constraintDefs);
    if (IsOpen)
        throw ERUVException::Fmt(DiskTableInUseError, "Error - table '%s' is in use", TableName.c_str());
    TRUVTableListEntry existing;
    bool exists = false;
    DiskDatabase->WithTableList(11503, 11504,
                                [&](TRUVTableListFile& list) { exists = list.FindTable(TableName, existing); });
    // Creating over an existing name replaces that table. Its list entry is copied into
    // TableEntry, because DropTableStorage locks, opens and deletes by that entry.
    if (exists) {
        TableEntry = existing;
        DropTableStorage(CursorSession(cursor), true, true);
    }
    SessionID = SystemSessionID;
    // Kept aside so that TableName can be put back after BuildTableFromDefinitions, whatever that
    // call leaves in it. The in-memory name then matches the one in the list.
    const std::string name = TableName;
    try {
        DiskDatabase->WithTableList(10616, 10617, [&](TRUVTableListFile& list) {
            TableEntry = TRUVTableListEntry{};
            TableEntry.TableName = name;
            // The ID is needed first: each of the four files is created with it. The entry joins
            // the list only after it carries all four file numbers, so a failure before that adds
            // no half-filled entry.
            TableEntry.TableID = list.GetNextTableID();
            TableEntry.MetadataFile = metadataFile_->CreateFile(SystemSessionID, TableEntry.TableID);
            TableEntry.MostUpdatedFile = mostUpdatedFile_->CreateFile(SystemSessionID, TableEntry.TableID);
            TRUVTablePFSMapFile maps(DiskPageManager, nullptr);
            TableEntry.PFSMapFile = maps.CreateFile(TableEntry.TableID);
            // The locks file is laid out for at least one session, so a MaxSessionCount of 0 still
            // asks for one.
            TRUVTableLocksFile locks(DiskPageManager, DiskPageManager->LockParams);
            // Written in place, its pages count among the creation's own:
            // a creation that fails gives them back with the rest.
            TableEntry.TableLocksFile =
                locks.CreateFile(std::max(DiskDatabase->MaxSessionCount, 1), TableEntry.TableID, SystemSessionID);
            TableEntry.TableID = list.AddTable(TableEntry);
        });
        BuildTableFromDefinitions(cursor, fieldDefs, constraintDefs, indexDefs, 10025, true);
        TableName = name;
        SaveMetadata(SystemSessionID, TableEntry.MetadataFile);
        mostUpdatedFile_->OpenFile(TableEntry.MostUpdatedFile, true);
        SaveMostUpdated(SystemSessionID);
        // The table list, the files and the definitions were all written under the system session,
        // so this one call applies them together. The flush comes after it, as there would be
        // nothing complete to flush before.
        DiskPageManager->ApplyChanges(SystemSessionID);
        DiskPageManager->Flush();
    } catch (...) {
        // Nothing of the new table reaches the file.
        try {
            // A failure of the cancelling itself is swallowed, so that the caller gets the error
            // that stopped the creation.
            DiskPageManager->CancelChanges(SystemSessionID);
        } catch (...) {
        }
        FreeManagers();
        throw;
    }
    // The managers were needed only to write the definitions. The table is left closed, and
    // OpenTable builds them anew from the file.
    FreeManagers();
}

// Works in two steps. Under the exclusive lock the base class does its part of the delete and the
// list entry is removed; after the lock is given back, the indexes, records and files are
// released. TableEntry must already be filled and the table must not be open.
void TRUVDiskTableData::DropTableStorage(TRUVBaseSession* session, bool force, bool lockTableList)
{
    SessionID = SystemSessionID;
    if (!LockTableExclusive())
        LockFailure(10783, "X", true);
    try {
        OpenMetadata();
        WithCleanupOf([&] { TRUVTableData::DeleteTable(session, force, false); }, [&] { CloseMetadata(); });
        DiskPageManager->ApplyChanges(SystemSessionID);
        if (lockTableList) {
            DiskDatabase->WithTableList(10785, 10786, [&](TRUVTableListFile& list) {
                // The removal is applied while the table list is still held, so that the next one
                // to read the list no longer finds the table.
                list.DeleteTable(TableName);
                DiskPageManager->ApplyChanges(SystemSessionID);
            });
        }
    } catch (...) {
        // The lock was taken as the system session, and unlocking names the session in SessionID.
        // It is set again in case the delete left another one there; otherwise the lock would not
        // be found.
        SessionID = SystemSessionID;
        UnlockTableExclusive();
        throw;
    }
    SessionID = SystemSessionID;
    // The lock has to be returned at this point, since the table's own locks file is deleted
    // further down.
    if (!UnlockTableExclusive())
        LockFailure(10784, "X", false);
    // The entry is gone: nobody finds the table any more, its pages go.
    WithCleanupOf(
        [&] {
            OpenMetadata();
            WithCleanupOf(
                [&] {
                    // Indexes and records go while the metadata is open, because their managers
                    // know which pages they occupy. The maps are loaded before EmptyRecords, as a
                    // table opened without Exclusive or a transaction has none yet, and the map
                    // file is deleted last.
                    IndexManager->DropAllIndexes(SystemSessionID);
                    LoadPageMaps(SystemSessionID);
                    RecordManager->EmptyRecords(SystemSessionID);
                    TRUVTablePFSMapFile maps(DiskPageManager, nullptr);
                    maps.DeleteFile(SystemSessionID, TableEntry.PFSMapFile);
                },
                [&] { CloseMetadata(); });
            // These two files are what OpenMetadata reads, so they are deleted only after
            // CloseMetadata.
            metadataFile_->DeleteFile(SystemSessionID, TableEntry.MetadataFile);
            mostUpdatedFile_->DeleteFile(SystemSessionID, TableEntry.MostUpdatedFile);
            TRUVTableLocksFile locks(DiskPageManager, DiskPageManager->LockParams);
            locks.OpenFile(TableEntry.TableLocksFile);
            locks.DeleteFile();
        },
        [&] {
            DiskPageManager->ApplyChanges(SystemSessionID);
            DiskPageManager->Flush();
        });
}

void TRUVDiskTableData::DeleteTable(TRUVBaseSession* session, bool keepForeignKeys, bool)
{
    std::lock_guard guard(Lock());
    if (IsOpen)
        throw ERUVException::Fmt(10782, "Error - table '%s' is in use", TableName.c_str());
    bool exists = false;
    // The lookup also fills TableEntry, which DropTableStorage depends on for the lock and the
    // file numbers.
    DiskDatabase->WithTableList(10616, 10624,
                                [&](TRUVTableListFile& list) { exists = list.FindTable(TableName, TableEntry); });
    if (!exists)
        throw ERUVException::Fmt(10780, "Table '%s' does not exist in the database file '%s'", TableName.c_str(),
                                 Database->DatabaseName.c_str());
    DropTableStorage(session, keepForeignKeys, true);
}

void TRUVDiskTableData::EmptyTable(TRUVCursor* cursor)
{
    // Lock() is entered again by the same thread here: OpenTable and CloseTable, called below,
    // take it too. Lock() must therefore allow nested locking.
    std::lock_guard guard(Lock());
    if (IsOpen)
        throw ERUVException::Fmt(10785, "Error - table '%s' is in use", TableName.c_str());
    if (CursorInTransaction(cursor))
        throw ERUVException(DiskTableInTransactionError, "Cannot perform this operation inside a transaction");
    // The table is opened just for this operation with the caller's cursor, and CloseTable ends
    // it. Both the lock kind and the session come from that cursor.
    OpenTable(cursor);
    WithCleanupOf(
        [&] {
            SessionID = CursorSessionID(cursor);
            if (HasDeleteActions())
                throw ERUVException::Fmt(11493,
                                         "Cannot empty table '%s' - foreign key(s) with delete action referencing "
                                         "this table exists",
                                         TableName.c_str());
            // Emptying writes: other sessions must neither read nor write
            // the table meanwhile, so it runs under the write lock.
            TakeWriteLock(cursor, 11308);
            bool released = false;
            try {
                // In shared mode another session may have changed the root pages or the maps since
                // the open, so both are read again, now that the write lock holds them still. An
                // exclusive table loaded them at open.
                if (Shared()) {
                    LoadMostUpdated(SessionID);
                    LoadPageMaps(SessionID);
                }
                RecordManager->EmptyRecords(SessionID);
                EmptyAllIndexes(SessionID);
                // Saved after the emptying, so that the stored root pages and maps describe the
                // empty table. ApplyStep follows both, and the flush comes last.
                SaveMostUpdated(SessionID);
                SavePageMaps(SessionID);
                ApplyStep(cursor);
                DiskPageManager->Flush();
            } catch (...) {
                WriteFailed(cursor);
                ReleaseWriteLock(cursor, 11309, false);
                released = true;
                throw;
            }
            if (!released)
                ReleaseWriteLock(cursor, 11309, true);
        },
        [&] { CloseTable(cursor); });
}

void TRUVDiskTableData::RenameTable(TRUVCursor* cursor, const std::string& newName)
{
    std::lock_guard guard(Lock());
    if (cursor == nullptr)
        throw ERUVException(11506, "Nil pointer occured");
    SessionID = CursorSessionID(cursor);
    if (IsOpen)
        throw ERUVException::Fmt(10789, "Error - table '%s' is in use", TableName.c_str());
    const std::string oldName = TableName;
    // A change of case alone is allowed: renaming "orders" to "Orders" finds the table itself, and
    // AnsiSameText lets it through. The first lookup uses its own entry, so TableEntry is filled
    // only from the old name.
    DiskDatabase->WithTableList(10790, 10794, [&](TRUVTableListFile& list) {
        TRUVTableListEntry other;
        if (list.FindTable(newName, other) && !AnsiSameText(other.TableName, oldName))
            throw ERUVException::Fmt(DiskTableRenameTargetExistsError,
                                     "Cannot rename table '%s' to '%s' - table with such name already exists",
                                     oldName.c_str(), newName.c_str());
        if (!list.FindTable(oldName, TableEntry))
            throw ERUVException::Fmt(10791, "Table '%s' does not exist in the database file '%s'", oldName.c_str(),
                                     Database->DatabaseName.c_str());
    });
    // Makes OpenMetadata treat the table as exclusively opened, so that it loads the maps and
    // opens the most-updated file that way. The guard below resets the flag on each way out,
    // including a throw.
    Exclusive = 1;
    struct ClearExclusive {
        TRUVDiskTableData& table;
        ~ClearExclusive() { table.Exclusive = 0; }
    } clearExclusive{*this};
    if (!LockTableExclusive())
        LockFailure(10792, "X", true);
    try {
        OpenMetadata();
        WithCleanupOf(
            [&] {
                TRUVTableData::RenameTable(cursor, newName);
                TableName = oldName;  // the new name is taken once the list carries it
                FlushMetadata(SessionID);
            },
            [&] {
                TableName = oldName;
                CloseMetadata();
            });
        DiskDatabase->WithTableList(11507, 11508, [&](TRUVTableListFile& list) {
            list.RenameTable(oldName, newName);
            // Changes of both sessions are applied while the list is held: those of the cursor's
            // session and those made as the system session. Applying only one would leave the
            // other's pages pending.
            DiskPageManager->ApplyChanges(SessionID);
            DiskPageManager->ApplyChanges(SystemSessionID);
            DiskPageManager->Flush();
        });
    } catch (...) {
        try {
            DiskPageManager->CancelChanges(SessionID);
        } catch (...) {
        }
        UnlockTableExclusive();
        throw;
    }
    if (!UnlockTableExclusive())
        LockFailure(10793, "X", false);
    // The name kept in memory is cut to 255 bytes: from a name of 300 bytes the first 255 remain.
    // It changes only after the list was renamed and the lock released, so an error before that
    // leaves the old name.
    TableName = newName.substr(0, 255);
    TableEntry.TableName = TableName;
}

TRUVTransaction* TRUVDiskTableData::TransactionOf(TRUVCursor* cursor) const
{
    // Asked several times a record: the in-process session itself is told
    // by its type alone, without the search of a cast (kinds derived from
    // it take the cast).
    TRUVBaseSession* base = CursorSession(cursor);
    // Null has to be sorted out first, because typeid on a dereferenced null pointer throws
    // std::bad_typeid. The result is also null for other kinds of session and when no transaction
    // exists; the session keeps ownership of what is returned.
    if (base == nullptr)
        return nullptr;
    auto* session = typeid(*base) == typeid(TRUVLocalSession) ? static_cast<TRUVLocalSession*>(base)
                                                              : dynamic_cast<TRUVLocalSession*>(base);
    return session != nullptr ? session->Transaction.get() : nullptr;
}

void TRUVDiskTableData::OpenTable(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    SessionID = CursorSessionID(cursor);
    if (SessionID < 0)
        throw ERUVException::Fmt(10669, "Error - invalid session ID = %d", static_cast<int>(SessionID));
    // The first cursor reads the list entry, decides between exclusive and shared mode and loads
    // the metadata. Later cursors share all that, and they are refused if the first one was
    // exclusive.
    const bool firstOpen = !IsOpen;
    if (firstOpen) {
        const std::string& name = CursorTableName(cursor);
        bool exists = false;
        DiskDatabase->WithTableList(10796, 10798,
                                    [&](TRUVTableListFile& list) { exists = list.FindTable(name, TableEntry); });
        if (!exists)
            throw ERUVException::Fmt(10797, "Table '%s' does not exist in the database file '%s'", name.c_str(),
                                     Database->DatabaseName.c_str());
        TableName = TableEntry.TableName;
        Exclusive = cursor->Exclusive ? 1 : 0;
    } else if (Exclusive) {
        throw ERUVException::Fmt(DiskTableExclusiveOpenError, "Error - table '%s' is already opened in exclusive mode",
                                 TableName.c_str());
    }
    // Copied once, so that the lock taken, the bookkeeping and the undo in the catch agree even if
    // the cursor's flag changes meanwhile.
    const bool exclusiveCursor = cursor->Exclusive;
    // An exclusive cursor needs the X lock, any other the IS lock. The lock is taken before the
    // metadata is read, and each failure after this point has to give it back.
    if (exclusiveCursor ? !LockTableExclusive() : !LockTableIS())
        LockFailure(exclusiveCursor ? 10799 : 10800, exclusiveCursor ? "X" : "IS", true);
    try {
        TRUVTransaction* transaction = TransactionOf(cursor);
        if (transaction != nullptr)
            transaction->RegisterTable(TableName, exclusiveCursor);
        if (firstOpen) {
            // Cleared so that OpenMetadata does not load the maps for a transaction that is over.
            // If the cursor is in one now, BeginTransaction sets the flag again and loads what it
            // needs.
            InTransaction = 0;
            OpenMetadata();
            if (CursorInTransaction(cursor))
                BeginTransaction(SessionID);
        }
        TRUVTableData::OpenTable(cursor);
        // Remembers that this cursor holds the X lock. CloseTable and RequireExclusive go by this
        // list and not by the cursor's flag.
        if (exclusiveCursor)
            exclusiveCursors_.push_back(cursor);
    } catch (...) {
        SessionID = CursorSessionID(cursor);
        if (exclusiveCursor)
            UnlockTableExclusive();
        else
            UnlockTableIS();
        // The metadata is closed only if this call opened it and no cursor got registered.
        // Otherwise it is still in use.
        if (firstOpen && IsOpen && Cursors.empty()) {
            try {
                CloseMetadata();
            } catch (...) {
            }
        }
        throw;
    }
}

void TRUVDiskTableData::CloseTable(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    // Closing a cursor that is not on this table, or closing it twice, does nothing, so no lock is
    // released twice.
    if (!IsOpen || std::find(Cursors.begin(), Cursors.end(), cursor) == Cursors.end())
        return;
    SessionID = CursorSessionID(cursor);
    TRUVTableData::CloseTable(cursor);
    // Asked after the base class has taken the cursor out of Cursors, so an empty list means this
    // was the last one.
    const bool last = Cursors.empty();
    // The session's last cursor on the table ends the edit it left open.
    const bool sessionLeaves = std::none_of(Cursors.begin(), Cursors.end(),
                                            [&](TRUVCursor* other) { return CursorSessionID(other) == SessionID; });
    if (sessionLeaves)
        ReleaseSessionRecordLock();
    std::exception_ptr failure;
    if (last) {
        // An error is held back here, because the table lock still has to be released below.
        try {
            CloseMetadata();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    SessionID = CursorSessionID(cursor);
    if (SessionID < 0)
        throw ERUVException::Fmt(10801, "Error - invalid session ID = %d", static_cast<int>(SessionID));
    // The lock the cursor took when it opened, whatever its flag says now.
    const auto held = std::find(exclusiveCursors_.begin(), exclusiveCursors_.end(), cursor);
    const bool heldX = held != exclusiveCursors_.end();
    if (heldX)
        exclusiveCursors_.erase(held);
    if (heldX ? !UnlockTableExclusive() : !UnlockTableIS())
        LockFailure(heldX ? 10802 : 10803, heldX ? "X" : "IS", false);
    // Batch locks left open are reported only when the table is closed and unlocked, and the count
    // is zeroed before the throw. This report goes ahead of a failure kept from CloseMetadata.
    if (last && BatchUpdateCount > 0) {
        const int32_t count = BatchUpdateCount;
        BatchUpdateCount = 0;
        throw ERUVException::Fmt(11246,
                                 "UnlockTable was not called - table is still locked for read (mode s). Number of "
                                 "locks = %d",
                                 static_cast<int>(count));
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The table must be open, in exclusive mode, and the given cursor must be the one that took the X
// lock. A null cursor is refused with the same error.
void TRUVDiskTableData::RequireExclusive(TRUVCursor* cursor, int32_t code) const
{
    const bool holdsX = std::find(exclusiveCursors_.begin(), exclusiveCursors_.end(), cursor) != exclusiveCursors_.end();
    if (!IsOpen || !Exclusive || cursor == nullptr || !holdsX)
        throw ERUVException::Fmt(code, "Error - table '%s' is not opened in exclusive mode", TableName.c_str());
}

void TRUVDiskTableData::RenameField(TRUVCursor* cursor, const std::string& oldName, const std::string& newName)
{
    std::lock_guard guard(Lock());
    RequireExclusive(cursor, 10804);
    if (CursorInTransaction(cursor))
        throw ERUVException(10837, "Cannot perform this operation inside a transaction");
    SessionID = CursorSessionID(cursor);
    // Changes the definitions in memory only. If storing them then fails, the pages are cancelled
    // and the stored metadata is loaded again, so memory and file go on agreeing.
    TRUVTableData::RenameField(cursor, oldName, newName);
    try {
        SaveMetadata(SessionID, TableEntry.MetadataFile);
        DiskPageManager->ApplyChanges(SessionID);
        DiskPageManager->Flush();
    } catch (...) {
        DiskPageManager->CancelChanges(SessionID);
        LoadMetadata(SessionID, TableEntry.MetadataFile);
        throw;
    }
}

// The common frame for index changes: check the mode, run the change, then store both the index
// definitions and the metadata, because an index can go together with its constraint. A
// transactionCode of 0 means the change is also allowed inside a transaction.
void TRUVDiskTableData::ChangeIndexes(TRUVCursor* cursor, int32_t exclusiveCode, int32_t transactionCode,
    const std::function<void()>& change)
{
    std::lock_guard guard(Lock());
    RequireExclusive(cursor, exclusiveCode);
    if (transactionCode != 0 && InTransaction)
        throw ERUVException(transactionCode, "Cannot perform this operation inside a transaction");
    SessionID = CursorSessionID(cursor);
    try {
        change();
        SaveMostUpdated(SessionID);
        SaveMetadata(SessionID, TableEntry.MetadataFile);
        ApplyStep(cursor);
        DiskPageManager->Flush();
    } catch (...) {
        WriteFailed(cursor);
        throw;
    }
}

void TRUVDiskTableData::CreateIndex(TRUVIndexDef& indexDef, TRUVCursor* cursor)
{
    ChangeIndexes(cursor, 10609, 10834, [&] { TRUVTableData::CreateIndex(indexDef, cursor); });
}

void TRUVDiskTableData::DropIndex(int32_t indexID, TRUVCursor* cursor)
{
    ChangeIndexes(cursor, 10610, 10835, [&] { TRUVTableData::DropIndex(indexID, cursor); });
}

void TRUVDiskTableData::DropAllIndexes(TRUVCursor* cursor)
{
    // Passes 0, so unlike CreateIndex and DropIndex this runs inside a transaction too. It takes
    // the first index again and again, and ends because each DropIndex shortens the list.
    ChangeIndexes(cursor, 10611, 0, [&] {
        // Each index with its constraint, as DropIndex takes them.
        while (IndexManager->IndexDefs->GetCount() > 0)
            TRUVTableData::DropIndex(IndexManager->IndexDefs->GetIndexDef(0)->ObjectID, cursor);
    });
}

void TRUVDiskTableData::DropConstraint(TRUVCursor* cursor, const std::string& name, bool keepCounterpart, bool force)
{
    std::lock_guard guard(Lock());
    RequireExclusive(cursor, 11486);
    SessionID = CursorSessionID(cursor);
    try {
        TRUVTableData::DropConstraint(cursor, name, keepCounterpart, force);
        SaveMostUpdated(SessionID);  // a primary key takes its index along
        SaveMetadata(SessionID, TableEntry.MetadataFile);
        ApplyStep(cursor);
        DiskPageManager->Flush();
    } catch (...) {
        WriteFailed(cursor);
        try {
            // The constraint may already be missing in memory, so the definitions are read back
            // from the file and tied to the fields and indexes again. An error in doing so is
            // swallowed in favour of the first one.
            LoadMetadata(SessionID, TableEntry.MetadataFile);
            ConstraintManager->ResolveAllConstraints();
        } catch (...) {
        }
        throw;
    }
}

void TRUVDiskTableData::AddForeignKey(TRUVCursor* cursor, TRUVConstraintDef& foreignKey)
{
    std::lock_guard guard(Lock());
    RequireExclusive(cursor, 11583);
    SessionID = CursorSessionID(cursor);
    TRUVTableData::AddForeignKey(cursor, foreignKey);
    // Set again, so that the metadata is written under the cursor's session whatever the base call
    // left in SessionID.
    SessionID = CursorSessionID(cursor);
    FlushMetadata(SessionID);
}

void TRUVDiskTableData::RenameReferencedTable(TRUVCursor* cursor, const std::string& oldName,
                                              const std::string& newName)
{
    std::lock_guard guard(Lock());
    TRUVTableData::RenameReferencedTable(cursor, oldName, newName);
    FlushMetadata(CursorSessionID(cursor));
}

// On success it returns with Lock() and the table's write lock both held, and EndRecordWrite must
// follow on the same thread. After a throw both have been dealt with here, so EndRecordWrite must
// not be called.
void TRUVDiskTableData::BeginRecordWrite(TRUVCursor* cursor)
{
    Lock().lock();
    try {
        TakeWriteLock(cursor, 10533);
        // The check that follows reads the index and the stored record: both
        // as committed now, under the lock the write keeps.
        if (Shared() && RecordManager) {
            // The root pages are read again only when a stored index has no tree in memory, since
            // another session may have built it meanwhile. The maps are read in each case.
            if (HasIndexWithoutTree())
                LoadMostUpdated(SessionID);
            LoadPageMaps(SessionID);
        }
    } catch (...) {
        ReleaseWriteLock(cursor, 10534, false);
        Lock().unlock();
        throw;
    }
}

// An error while releasing the write lock is swallowed, because Lock() must be unlocked
// regardless; otherwise the table would stay blocked for other threads.
void TRUVDiskTableData::EndRecordWrite(TRUVCursor* cursor)
{
    try {
        ReleaseWriteLock(cursor, 10534, false);
    } catch (...) {
    }
    Lock().unlock();
}

void TRUVDiskTableData::FlushMetadata(int32_t sessionID)
{
    SaveMetadata(sessionID, TableEntry.MetadataFile);
    DiskPageManager->ApplyChanges(sessionID);
    DiskPageManager->Flush();
}

// ----- record IDs -----

int32_t TRUVDiskTableData::RecordItemBits() const
{
    const int32_t perPage = RecordManager ? static_cast<TRUVDiskRecordManager&>(*RecordManager).RecordsPerPage() : 1;
    // The number of bits needed to write the count of records on a page: 100 records give 7 bits,
    // which hold 0 to 127. Without a record manager the count is taken as 1, which gives 1 bit.
    return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(std::max(perPage, 1))));
}

// Puts the page number above the item bits: page 5, item 3 and 7 bits give 5 * 128 + 3 = 643. The
// page passes through an unsigned type, so a negative one does not spread its sign over the upper
// bits. Item bits beyond the mask are cut off.
int64_t TRUVDiskTableData::PackRecordID(const TRUVRecordID& recordID, int32_t itemBits)
{
    const int64_t mask = (int64_t(1) << itemBits) - 1;
    return (static_cast<int64_t>(static_cast<uint32_t>(recordID.PageNo)) << itemBits) | (recordID.PageItemNo & mask);
}

// Reverses PackRecordID: 643 with 7 bits gives page 643 >> 7 = 5 and item 643 & 127 = 3. The bit
// count must be the one used for packing, so a packed value is good only as long as the records
// per page stay the same.
TRUVRecordID TRUVDiskTableData::UnpackRecordID(int64_t value, int32_t itemBits)
{
    const uint64_t bits = static_cast<uint64_t>(value);
    return TRUVRecordID{static_cast<int32_t>(bits >> itemBits),
                        static_cast<uint16_t>(bits & ((uint64_t(1) << itemBits) - 1))};
}

// A power of two above any packed ID of the existing pages. With 7 item bits and 1000 pages, which
// need 10 bits, it is 1 << 18 = 262144, while page 1000 with item 127 packs to 128127. A negative
// page count is taken as 0.
int64_t TRUVDiskTableData::RecordIDBound(int32_t itemBits, int32_t pageCount)
{
    const int32_t pageBits = static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(std::max(pageCount, 0))));
    return int64_t(1) << (itemBits + pageBits + 1);
}

int64_t TRUVDiskTableData::GetRecordIDUpperBound(int32_t)
{
    return RecordIDBound(RecordItemBits(), DiskPageManager->GetPageCount());
}

int64_t TRUVDiskTableData::RecordIDToInt64(const TRUVRecordID& recordID)
{
    return PackRecordID(recordID, RecordItemBits());
}

TRUVRecordID TRUVDiskTableData::Int64ToRecordID(int64_t value) { return UnpackRecordID(value, RecordItemBits()); }

// Orders by page and then by item. Items are compared as unsigned 16-bit numbers, so one with the
// top bit set sorts after the small ones, not before them.
int TRUVDiskTableData::CompareRecordIDs(const TRUVRecordID& a, const TRUVRecordID& b)
{
    if (a.PageNo != b.PageNo)
        return a.PageNo < b.PageNo ? -1 : 1;
    const uint16_t left = static_cast<uint16_t>(a.PageItemNo);
    const uint16_t right = static_cast<uint16_t>(b.PageItemNo);
    return left == right ? 0 : (left < right ? -1 : 1);
}

// ----- locks -----

TRUVTableLocksManager* TRUVDiskTableData::Locks() const { return DiskDatabase->TableLocks(); }

template <typename TryOnce>
bool TRUVDiskTableData::Retried(const TryOnce& tryOnce) const
{
    // Attempts are counted from 1, and there is no wait after the last: with 3 attempts and a
    // delay of 100 a refusal takes about 200 milliseconds. A caller that holds Lock() keeps it
    // during the waits, so the table's other users wait as well.
    for (int32_t attempt = 1; attempt <= RetryCount; ++attempt) {
        if (tryOnce(attempt))
            return true;
        if (attempt < RetryCount)
            std::this_thread::sleep_for(std::chrono::milliseconds(RetryDelay));
    }
    return false;
}

// Locks for the session in SessionID, so callers set that first. False means that no attempt
// succeeded or that there is no lock manager; the caller turns it into an error through
// LockFailure.
bool TRUVDiskTableData::LockMode(uint8_t mode)
{
    TRUVTableLocksManager* locks = Locks();
    if (locks == nullptr)
        return false;
    return Retried([&](int32_t attempt) {
        return locks->LockTable(attempt, TableEntry, nullptr, mode, SessionID, TableName);
    });
}

bool TRUVDiskTableData::UnlockMode(uint8_t mode)
{
    TRUVTableLocksManager* locks = Locks();
    if (locks == nullptr)
        return false;
    // Only the engine's own exception becomes false. Other exceptions pass through to the caller.
    try {
        return locks->UnlockTable(TableName, SessionID, false, nullptr, mode);
    } catch (const ERUVException&) {
        return false;  // not held: the caller reports the refusal
    }
}

bool TRUVDiskTableData::LockTableShared() { return LockMode(TableLockS); }
bool TRUVDiskTableData::UnlockTableShared() { return UnlockMode(TableLockS); }
bool TRUVDiskTableData::LockTableIRW()
{
    mapsMemo_ = false;  // a write may follow
    return LockMode(TableLockIRW);
}
bool TRUVDiskTableData::UnlockTableIRW() { return UnlockMode(TableLockIRW); }
bool TRUVDiskTableData::LockTableRW()
{
    mapsMemo_ = false;  // a write may follow
    return LockMode(TableLockRW);
}
bool TRUVDiskTableData::UnlockTableRW() { return UnlockMode(TableLockRW); }
bool TRUVDiskTableData::LockTableExclusive() { return LockMode(TableLockX); }
bool TRUVDiskTableData::UnlockTableExclusive() { return UnlockMode(TableLockX); }
bool TRUVDiskTableData::LockTableIS() { return LockMode(TableLockIS); }
bool TRUVDiskTableData::UnlockTableIS() { return UnlockMode(TableLockIS); }

bool TRUVDiskTableData::LockRecord()
{
    TRUVTableLocksManager* locks = Locks();
    if (locks == nullptr)
        return false;
    // LockedRecordID names the record and has to be set before the call. UnlockRecord reads the
    // same field, so it must not change in between.
    return Retried([&](int32_t) { return locks->LockRecord(TableName, SessionID, LockedRecordID); });
}

bool TRUVDiskTableData::UnlockRecord()
{
    TRUVTableLocksManager* locks = Locks();
    if (locks == nullptr)
        return false;
    try {
        return locks->UnlockRecord(TableName, SessionID, LockedRecordID);
    } catch (const ERUVException&) {
        return false;
    }
}

// Asks the lock manager which record the session holds and does not rely on LockedRecordID, which
// may name another record by now. Errors are swallowed, so that CloseTable can go on to release
// the table lock.
void TRUVDiskTableData::ReleaseSessionRecordLock() noexcept
{
    TRUVTableLocksManager* locks = Locks();
    if (locks == nullptr)
        return;
    try {
        TRUVRecordID record;
        if (locks->SessionRecordLock(TableName, SessionID, record))
            locks->UnlockRecord(TableName, SessionID, record);
    } catch (...) {
    }
}

// Only asks: the record found goes into a local and is dropped, and LockedRecordID stays
// untouched.
bool TRUVDiskTableData::SessionHoldsRecordLock() const
{
    TRUVTableLocksManager* locks = Locks();
    if (locks == nullptr)
        return false;
    TRUVRecordID record;
    return locks->SessionRecordLock(TableName, SessionID, record);
}

// Throws on each call, so code after it is never reached. The flag only chooses between the texts
// for locking and unlocking.
void TRUVDiskTableData::LockFailure(int32_t code, const char* mode, bool lock) const
{
    throw ERUVException::Fmt(code, lock ? "Error - cannot lock table in '%s' mode, table name = '%s'"
                                  : "Error - cannot unlock table in '%s' mode, table name = '%s'", mode, TableName.c_str());
}

void TRUVDiskTableData::RecordLockFailure(int32_t code, bool lock) const
{
    throw ERUVException::Fmt(code,
                             lock ? "Error editing record - cannot lock record in '%s' mode. TableName = '%s', PageNo "
                                    "= %d, PageItemNo = %d"
                                  : "Error editing or deleting record - cannot unlock record in '%s' mode. TableName "
                                    "= '%s', PageNo = %d, PageItemNo = %d",
                             "U", TableName.c_str(), static_cast<int>(LockedRecordID.PageNo),
                             static_cast<int>(LockedRecordID.PageItemNo));
}

// ----- transactions -----

void TRUVDiskTableData::BeginTransaction(int32_t sessionID)
{
    std::lock_guard guard(Lock());
    // A second call within a transaction does nothing, so the page mark of the first one stays in
    // force.
    if (InTransaction || !IsOpen)
        return;
    InTransaction = 1;
    // An exclusive table already loaded its maps in OpenMetadata, and IsPageVisible answers for it
    // before looking at the mark, so the flag is enough.
    if (Exclusive)
        return;
    // Taken before the loads, so pages changed from here on count at or above the mark, and
    // IsPageVisible treats them as belonging to the transaction's time.
    TransactionPageMark = DiskPageManager->GetChangeCounter();
    LoadMostUpdated(sessionID);
    LoadPageMaps(sessionID);
}

void TRUVDiskTableData::CommitTransaction(int32_t sessionID)
{
    std::lock_guard guard(Lock());
    if (!IsOpen)
        return;
    // The keys the transaction's inserts held back go in before the root
    // pages are saved. The transaction's lock of the table keeps other
    // processes off its pages: the header is read once for all the index
    // pages they meet.
    if (IndexManager) {
        TRUVHeaderPin pin(DiskPageManager, this);
        IndexManager->FlushDeferredKeys();
    }
    // The deferred keys above are put in even without a transaction. Saving the root pages and
    // maps is left to a real one.
    if (!InTransaction)
        return;
    SaveMostUpdated(sessionID);
    SavePageMaps(sessionID);
    InTransaction = 0;
    // Temporary indexes have a page manager of their own, which is applied here. The table's disk
    // pages are only written to the session, and applying them is left to the caller.
    if (HasIndexes())
        IndexManager->GetTemporaryPageManager()->ApplyChanges(sessionID);
}

void TRUVDiskTableData::RollbackTransaction(int32_t sessionID)
{
    std::lock_guard guard(Lock());
    // Dropped before the checks below, so keys held back are discarded even if the table itself is
    // not in a transaction.
    if (IndexManager)
        IndexManager->DropDeferredKeys(sessionID);
    if (!InTransaction || !IsOpen)
        return;
    // Cleared before the reload, so that IsPageVisible no longer judges the pages by the
    // transaction's mark.
    InTransaction = 0;
    if (HasIndexes())
        IndexManager->GetTemporaryPageManager()->CancelChanges(sessionID);
    // The session's pages are gone: the maps and root pages in memory must
    // be the committed ones again, exclusive or not (a root page the
    // transaction made or a count it changed would otherwise outlive it).
    ReloadCommittedState(sessionID);
}

// Answers the test from GetPageStaleTest. An exclusive table gets false for any counter, as no
// other session can change its pages. In a transaction with mark 50, counter 50 gives false, while
// 49 goes on to the batch test and gives true if no batch is open.
bool TRUVDiskTableData::IsPageVisible(int32_t changeCounter)
{
    if (Exclusive)
        return false;
    if (InTransaction && changeCounter >= TransactionPageMark)
        return false;
    // Within a batch only pages from before its mark give true: with a mark of 80, counter 79 does
    // and 80 does not. A transaction is tested first, so with both open a counter must lie below
    // both marks.
    if (BatchUpdateCount > 0)
        return changeCounter < BatchPageMark;
    return true;
}

}  // namespace ruv

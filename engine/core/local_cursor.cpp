// The in-process cursor; see local_cursor.h.
#include "engine/core/local_cursor.h"

#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/database_data.h"
#include "engine/core/expression_services.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_blob_stream.h"
#include "engine/core/local_session.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/table_data.h"
#include "engine/core/temporary_database.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <typeinfo>

namespace ruv {

namespace {

// SetProjection cuts a new field name to this length. It counts the bytes of the std::string, not
// characters.
constexpr int32_t MaxEngineNameLength = 255;
// FinishInsert writes this value as the seventh byte behind the record data, right after the
// record ID.
constexpr uint8_t BookmarkInserted = 3;
// Locate option bits, as the dataset layer's TLocateOption numbers them.
constexpr uint32_t LocateCaseInsensitive = 1;
// The option bits combine, so options = 3 asks Locate for both a case-insensitive and a partial
// match.
constexpr uint32_t LocatePartialKey = 2;

// Each command passes its own code, so the same message can still be told apart by where it arose.
// Since this never returns, callers go on to use TableData without another null test.
[[noreturn]] void TableNotFound(int32_t code, const std::string& name)
{
    throw ERUVException::Fmt(code, "Table not found, table name = %s", name.c_str());
}

}  // namespace

TRUVLocalCursor::TRUVLocalCursor() { MemoryTableAllocBy = 1000; }

TRUVLocalCursor::~TRUVLocalCursor()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report.
    }
}

// The dynamic_cast also gives null for a null Session, so a cursor without a session, one with
// another kind of session and one whose session has no database all end in the same 10523.
TRUVDatabaseData* TRUVLocalCursor::SessionDatabase() const
{
    auto* session = dynamic_cast<TRUVLocalSession*>(Session);
    if (session == nullptr || session->DatabaseData == nullptr)
        throw ERUVException(10523, "Nil pointer occured");
    return session->DatabaseData;
}

// Asks the table object itself, not the Temporary flag. It is false when TableData is null, and
// unlike TemporaryTableOf it also accepts classes derived from the temporary table.
bool TRUVLocalCursor::IsTemporaryTable() const
{
    return dynamic_cast<TRUVTemporaryTableData*>(TableData) != nullptr;
}

// Reads the record ID from the tail behind the field data, four bytes of page number and two of
// item number, little-endian. With RecordDataSize = 40 these are bytes 40 to 43 and 44 to 45. The
// result is the record the buffer names, which need not be the one in CurrentRecordID.
TRUVRecordID TRUVLocalCursor::BufferRecordID() const
{
    return TRUVRecordID{LoadInt32LE(RecordBuffer + RecordDataSize), LoadUInt16LE(RecordBuffer + RecordDataSize + 4)};
}

// ----- table-level commands -----

void TRUVLocalCursor::RunTableCommand(int32_t notFoundCode, int32_t inTransactionCode, bool isDelete,
                                      const std::function<void(TRUVTableData&)>& operation)
{
    // A table command runs on a closed cursor: TableData is borrowed for the length of the command
    // and is null again afterwards. The caller has to open the cursor anew to go on reading.
    Close();
    DatabaseData = SessionDatabase();
    // The same lock is taken again below while this guard still holds it, and CreateTable calls
    // DeleteTable with it held, so it has to be one that a thread can enter repeatedly.
    std::lock_guard guard(DatabaseData->Lock());
    bool privateObject = false;
    if (InMemory || Temporary) {
        // An in-memory or temporary table has to be found among the existing objects, and the
        // command works on that shared one. A disk table gets an object of its own for this
        // command.
        TableData = DatabaseData->FindTableData(this);
    } else {
        // An inTransactionCode of 0 means that the command may run inside a transaction, as
        // EmptyTable does. In-memory and temporary tables do not come through this test.
        if (inTransactionCode != 0 && Session->InTransaction())
            throw ERUVException(inTransactionCode, "Cannot perform this operation inside a transaction");
        TableData = DatabaseData->CreateTableData(this);
        privateObject = true;
    }
    if (TableData == nullptr)
        TableNotFound(notFoundCode, TableName);
    TRUVTableData* table = TableData;
    // Runs on return and on an exception alike, so the cursor is not left pointing at an object
    // that the command has freed.
    struct Forget {
        TRUVLocalCursor& cursor;
        ~Forget() { cursor.TableData = nullptr; }
    } forget{*this};
    try {
        operation(*table);
    } catch (...) {
        // A failed delete may already have freed the object, and freeing it here again would be a
        // double free. For the other commands it still exists and would otherwise stay behind in
        // the database.
        if (privateObject && !isDelete)
            DatabaseData->FreeTableData(table);
        throw;
    }
    if (!privateObject)
        return;
    // A disk table's private object goes with the command, unless deleting
    // the table freed it already.
    std::lock_guard tables(DatabaseData->Lock());
    // After a delete, table may point at freed memory, so it is only compared by address with the
    // listed objects and not dereferenced. The loop ends right after the call because
    // FreeTableData may change the list being walked.
    for (const auto& listed : DatabaseData->Tables)
        if (listed.get() == table) {
            DatabaseData->FreeTableData(table);
            break;
        }
}

// Leaves TableData set but IsOpen false: the table exists afterwards, but the cursor still has to
// be opened. An in-memory or temporary table of the same name is replaced, while for a disk table
// no such test is made here.
void TRUVLocalCursor::CreateTable(TRUVFieldDefs& fieldDefs, TRUVIndexDefs& indexDefs,
                                  TRUVConstraintDefs& constraintDefs)
{
    Close();
    DatabaseData = SessionDatabase();
    std::lock_guard guard(DatabaseData->Lock());
    if ((InMemory || Temporary) && DatabaseData->TableExists(TableName))
        DeleteTable(false);
    // Has to follow the delete above, which runs through RunTableCommand and leaves TableData
    // null.
    TableData = DatabaseData->GetTableData(this);
    if (TableData == nullptr)
        throw ERUVException(10523, "Nil pointer occured");
    // The definitions may have been copied from another table. The reset keeps that table's root
    // page numbers out of the new one.
    for (int32_t i = 0; i < indexDefs.GetCount(); ++i)
        indexDefs.GetIndexDef(i)->RootPage = -1;
    TableData->CreateTable(this, fieldDefs, constraintDefs, indexDefs);
}

void TRUVLocalCursor::DeleteTable(bool keepForeignKeys)
{
    RunTableCommand(10027, 10838, true, [&](TRUVTableData& table) {
        table.DeleteTable(Session, keepForeignKeys, false);
    });
}

// Passes 0 as the transaction code, so unlike deleting and renaming, emptying a disk table is not
// refused inside a transaction.
void TRUVLocalCursor::EmptyTable()
{
    RunTableCommand(10073, 0, false, [&](TRUVTableData& table) { table.EmptyTable(this); });
}

void TRUVLocalCursor::RenameTable(const std::string& newName)
{
    RunTableCommand(10151, 10839, false, [&](TRUVTableData& table) { table.RenameTable(this, newName); });
    // Reached only when the rename succeeded. After an exception the cursor keeps the old name,
    // which is still the one to open the table by.
    TableName = newName;
}

void TRUVLocalCursor::RenameField(const std::string& oldName, const std::string& newName)
{
    RunTableCommand(11166, 11165, false, [&](TRUVTableData& table) {
        // RunTableCommand hands over a table object that it has not opened, so the rename opens it
        // for itself and closes it on both ways out, before RunTableCommand frees the object of a
        // disk table.
        table.OpenTable(this);
        try {
            table.RenameField(this, oldName, newName);
        } catch (...) {
            table.CloseTable(this);
            throw;
        }
        table.CloseTable(this);
    });
}

// Works on the table this cursor has open, unlike the commands above, which close it first. The
// table must be open in exclusive mode: a closed cursor gives 11582, a shared one 11583.
void TRUVLocalCursor::AddForeignKey(TRUVConstraintDefForeignKey& foreignKey)
{
    if (!IsOpen || TableData == nullptr)
        TableNotFound(11582, TableName);
    if (!Exclusive)
        throw ERUVException::Fmt(11583, "Error - table '%s' is not opened in exclusive mode", TableName.c_str());
    TableData->AddForeignKey(this, foreignKey);
    RefreshConstraintDefs();
}

void TRUVLocalCursor::DropConstraint(const std::string& name, bool keepCounterpart, bool force)
{
    if (!IsOpen || TableData == nullptr)
        TableNotFound(11484, TableName);
    if (!Exclusive)
        throw ERUVException::Fmt(11486, "Error - table '%s' is not opened in exclusive mode", TableName.c_str());
    TableData->DropConstraint(this, name, keepCounterpart, force);
    RefreshDefinitions();  // a primary key takes its index with it
}

void TRUVLocalCursor::LoadFromStream(TRUVStream& stream)
{
    // The flag is up during both the delete and the load. The destructor lowers it on every way
    // out, so a failed load does not leave it set for later closings.
    struct KeepTable {
        TRUVLocalCursor& cursor;
        KeepTable(TRUVLocalCursor& c) : cursor(c) { cursor.KeepTemporaryTable = true; }
        ~KeepTable() { cursor.KeepTemporaryTable = false; }
    } keep{*this};
    DatabaseData = SessionDatabase();
    std::lock_guard guard(DatabaseData->Lock());
    // An existing table of this name is replaced by the loaded one. Foreign keys are kept here
    // (true), while CreateTable drops them when it replaces a table.
    if (Session->TableExists(TableName))
        DeleteTable(true);
    DatabaseData = SessionDatabase();
    TableData = DatabaseData->GetTableData(this);
    if (TableData == nullptr)
        TableNotFound(10154, TableName);
    TRUVTableData* table = TableData;
    try {
        table->LoadFromStream(this, stream);
    } catch (...) {
        TableData = nullptr;
        // The failed load may already have taken the table out of the list, so it is freed only
        // while still listed. The test compares addresses and does not touch the object.
        for (const auto& listed : DatabaseData->Tables)
            if (listed.get() == table) {
                DatabaseData->FreeTableData(table);
                break;
            }
        throw;
    }
    // The cursor takes over the name that the table object has after loading, so a later Open
    // looks for that one. The object stays with the database, and the cursor itself is not open.
    TableName = table->TableName;
    TableData = nullptr;
}

void TRUVLocalCursor::SaveToStream(TRUVStream& stream, uint8_t compressionAlgorithm, int32_t headerValue,
                                   uint8_t compressionMode)
{
    DatabaseData = SessionDatabase();
    std::lock_guard guard(DatabaseData->Lock());
    // Only looks for an existing table object and makes none, so a table without one ends in
    // 10154.
    TableData = DatabaseData->FindTableData(this);
    if (TableData == nullptr)
        TableNotFound(10154, TableName);
    struct Forget {
        TRUVLocalCursor& cursor;
        ~Forget() { cursor.TableData = nullptr; }
    } forget{*this};
    TableData->SaveToStream(stream, compressionAlgorithm, headerValue, compressionMode);
    TableData->CloseTable(this);
}

// ----- opening and closing -----

void TRUVLocalCursor::RefreshDefinitions()
{
    // The cursor keeps copies of the definitions, so every change of indexes or constraints made
    // through it has to be followed by a refresh. TableData must be set here, whereas
    // RefreshConstraintDefs also copes with null.
    IndexDefs.Assign(*TableData->IndexManager->IndexDefs);
    RefreshConstraintDefs();
}

void TRUVLocalCursor::RefreshConstraintDefs()
{
    // A table without a constraint manager clears the list, so that no constraints of an earlier
    // table remain in it.
    if (TableData != nullptr && TableData->ConstraintManager)
        ConstraintDefs.Assign(*TableData->ConstraintManager->ConstraintDefs);
    else
        ConstraintDefs.Clear();
}

void TRUVLocalCursor::InitFieldDefs()
{
    // Derives all buffer sizes of the cursor from the table's fields. TableFieldDefs holds the
    // full physical layout, while FieldDefs holds the visible fields, each pointing back to its
    // table field through TableFieldNo.
    const TRUVFieldDefs& tableFields = *TableData->FieldManager->FieldDefs;
    TableFieldDefs.Assign(tableFields);
    TableFieldDefs.CalcRecordLayout();
    // With KeepFieldDefs set, a projection made earlier stays in place. Otherwise every table
    // field is visible and maps to its own number.
    if (!KeepFieldDefs) {
        FieldDefs.Assign(tableFields);
        for (int32_t i = 0; i < FieldDefs.GetCount(); ++i)
            FieldDefs.GetFieldDef(i)->TableFieldNo = i;
    }
    // The record data ends where the last field ends: a last field at offset 24 with 8 bytes gives
    // 32. A table without fields has the null bitmap alone. The sum is made in 64 bits so that it
    // cannot overflow before the limit is tested.
    int64_t dataSize = TableFieldDefs.GetNullBitmapSize();
    if (TableFieldDefs.GetCount() > 0) {
        const TRUVFieldDef* last = TableFieldDefs.GetFieldDef(TableFieldDefs.GetCount() - 1);
        dataSize = static_cast<int64_t>(last->BufferOffset) + last->BufferDataSize;
    }
    // The whole record buffer must stay an engine memory block.
    if (dataSize < 0 || dataSize > INT32_MAX - MemoryBlockOverhead - RecordBufferTailSize)
        throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", INT32_MAX);
    // The narrowing loses nothing, and adding the record tail below cannot overflow, because the
    // check above has left room for it.
    RecordDataSize = static_cast<int32_t>(dataSize);
    KeyBufferSize = RecordDataSize + KeyBufferTailSize;
    RecordBufferSize = RecordDataSize + RecordBufferTailSize;
    FirstFieldOffset = TableFieldDefs.GetCount() > 0 ? TableFieldDefs.GetFieldDef(0)->BufferOffset : 0;
    RefreshConstraintDefs();
}

// Opening an open cursor drops its saved state and changes nothing else. IsOpen is set near the
// end, so when a step before it throws, the cursor counts as closed and Close does not call
// CloseTable.
void TRUVLocalCursor::Open(TRUVFieldDefs* fieldDefs, TRUVIndexDefs* indexDefs, TRUVConstraintDefs* constraintDefs)
{
    ClearSavedState();
    if (IsOpen)
        return;
    DatabaseData = SessionDatabase();
    std::lock_guard guard(DatabaseData->Lock());
    TableData = (InMemory || Temporary) ? DatabaseData->FindTableData(this) : DatabaseData->GetTableData(this);
    if (TableData == nullptr) {
        // Only a missing in-memory table is made on opening, from the definitions passed in. Any
        // other missing table is an error. A null definition list counts as an empty one.
        if (!InMemory)
            TableNotFound(10028, TableName);
        TableData = DatabaseData->CreateTableData(this);
        TRUVFieldDefs noFields;
        TRUVIndexDefs noIndexes;
        TRUVConstraintDefs noConstraints;
        try {
            TableData->CreateTable(this, fieldDefs != nullptr ? *fieldDefs : noFields,
                                   constraintDefs != nullptr ? *constraintDefs : noConstraints,
                                   indexDefs != nullptr ? *indexDefs : noIndexes);
        } catch (...) {
            // Takes the half-made table out again, so that a later Open does not find it. Clearing
            // TableData keeps Close away from the freed object.
            DatabaseData->FreeTableData(TableData);
            TableData = nullptr;
            throw;
        }
    }
    TableData->OpenTable(this);
    Bof = true;
    Eof = false;
    RefreshDefinitions();
    OpenBlobs.clear();
    // The bitmap belongs to one table object, so each opening makes a new one. Deleting a null
    // pointer does nothing, which covers the first opening.
    delete RecordBitmap;
    RecordBitmap = new TRUVRecordBitmap(TableData);
    IsOpen = true;
    OpenedOnTableData = false;
}

// Attaches the cursor to a table object that the caller provides, without calling OpenTable.
// OpenedOnTableData makes Close leave the object alone too. The cursor does not own it, so the
// object has to outlive the cursor's use of it.
void TRUVLocalCursor::OpenOnTableData(TRUVTableData* tableData)
{
    ClearSavedState();
    TableData = tableData;
    Bof = true;
    Eof = false;
    RefreshDefinitions();
    OpenBlobs.clear();
    InitFieldDefs();
    delete RecordBitmap;
    RecordBitmap = new TRUVRecordBitmap(TableData);
    IsOpen = true;
    OpenedOnTableData = true;
}

// Does nothing on a closed cursor. After a change of fields RecordDataSize and RecordBufferSize
// may differ, so record buffers allocated by the old sizes must not be used any more.
void TRUVLocalCursor::RefreshMetadata()
{
    if (!IsOpen || TableData == nullptr)
        return;
    RefreshDefinitions();
    InitFieldDefs();
}

// May be called on a cursor that is closed or was never opened, and it leaves the cursor ready for
// another Open. RunTableCommand and CreateTable rely on this and call it without asking first.
void TRUVLocalCursor::Close()
{
    ClearSavedState();
    if (TableData != nullptr) {
        TRUVTableData* table = TableData;
        // Cleared before CloseTable, which may free the object, so the cursor never holds a
        // pointer to a freed table.
        TableData = nullptr;
        if (IsOpen && !OpenedOnTableData) {
            table->CloseTable(this);  // a temporary table may free itself here
            // Temporary has to be tested first: such a table may be gone after CloseTable, and
            // reading its Cursors would touch freed memory. In design mode an in-memory table is
            // deleted together with its last cursor.
            if (!Temporary && DesignMode && InMemory && table->Cursors.empty())
                table->DeleteTable(Session, true, false);
        }
    }
    FreeBlobs(false);
    delete RecordBitmap;
    RecordBitmap = nullptr;
    FreeFilterExpression();
    // Only let go, not freed: this expression stays with whoever passed it to SetExpressionFilter.
    // The filter freed above was the cursor's own.
    ExtraFilterExpression = nullptr;
    TableFieldDefs.Clear();
    if (!KeepFieldDefs)
        FieldDefs.Clear();
    IndexDefs.Clear();
    ConstraintDefs.Clear();
    IsOpen = false;
}

void TRUVLocalCursor::InitRecord(uint8_t* buffer, bool fillDefaults)
{
    // Setting every bit of the null bitmap makes all fields null. The field bytes behind the
    // bitmap keep what they held, so a value must not be read before its field is set.
    std::memset(buffer, 0xFF, static_cast<size_t>(TableFieldDefs.GetNullBitmapSize()));
    if (!Temporary && fillDefaults)
        TableData->SetDefaultValues(this, buffer, fillDefaults);
}

// ----- indexes -----

TRUVIndexDefs& TRUVLocalCursor::GetIndexDefs()
{
    // The list is copied anew at each call while a table is attached. The reference returned is to
    // the cursor's own member, so definitions taken from it earlier may not survive the next call.
    if (TableData != nullptr)
        IndexDefs.Assign(*TableData->IndexManager->IndexDefs);
    return IndexDefs;
}

void TRUVLocalCursor::AddIndex(TRUVIndexDef& indexDef)
{
    // The name is looked up in the cursor's copy, which is as fresh as its last refresh.
    if (IndexDefs.IndexOfName(indexDef.Name) >= 0)
        throw ERUVException::Fmt(20022, "Cannot create index '%s'. Index already exists", indexDef.Name.c_str());
    TableData->CreateIndex(indexDef, this);
    RefreshDefinitions();
}

void TRUVLocalCursor::DeleteIndex(const std::string& name)
{
    const int32_t position = IndexDefs.IndexOfName(name);
    if (position < 0)
        throw ERUVException::Fmt(20021, "Cannot delete index '%s'. Index not found", name.c_str());
    // The name is used only to find the definition. The table drops the index by its ObjectID.
    TableData->DropIndex(IndexDefs.GetIndexDef(position)->ObjectID, this);
    RefreshDefinitions();
}

void TRUVLocalCursor::DeleteAllIndexes()
{
    TableData->DropAllIndexes(this);
    RefreshDefinitions();
}

bool TRUVLocalCursor::FindIndexOfFields(const std::vector<std::string>& fieldNames,
                                        const std::vector<std::string>& directions,
                                        const std::vector<std::string>& cases, std::string& indexName)
{
    // An empty name from the table means that no index fits. indexName is overwritten in that case
    // as well.
    indexName = TableData->FindIndexOfFields(this, fieldNames, directions, cases);
    return !indexName.empty();
}

void TRUVLocalCursor::UnsupportedOperation(int32_t, int32_t)
{
    throw ERUVException(11394, "Error - operation is not supported");
}

void TRUVLocalCursor::UnsupportedOperation2(int32_t, int32_t)
{
    throw ERUVException(11393, "Error - operation is not supported");
}

// ----- records -----

bool TRUVLocalCursor::RecordExists() { return TableData->RecordExists(this); }

int64_t TRUVLocalCursor::GetRecordCount() { return TableData->GetRecordCount(this, false); }

uint8_t TRUVLocalCursor::GetRecord(uint8_t mode) { return TableData->GetRecord(this, mode); }

void TRUVLocalCursor::SetRecNo(int64_t recNo) { TableData->SetRecNo(this, recNo); }

int64_t TRUVLocalCursor::GetRecNo() { return TableData->GetRecNo(this); }

// Failures for a temporary table are reported through ErrorCode and not by an exception: -9 here,
// -10 for deleting and -11 for cancelling. Callers have to look at it after the call. It is set to
// 0 first so that an older failure is not taken for a new one.
void TRUVLocalCursor::BeginEdit()
{
    ErrorCode = 0;
    if (IsTemporaryTable()) {
        ErrorCode = -9;
        return;
    }
    TableData->LockRecordForEdit(this);
}

void TRUVLocalCursor::CancelRecord(bool isInsert)
{
    ErrorCode = 0;
    if (IsTemporaryTable()) {
        ErrorCode = -11;
        return;
    }
    // Streams open for writing belong to the edit being given up, so they go before it is
    // cancelled. Read-only streams stay open.
    FreeBlobs(true);
    TableData->CancelRecordEdit(this, isInsert);
}

// Puts the result of an insert into ErrorCode and the new record's ID into the tail of the buffer,
// where BufferRecordID finds it later. Page 5, item 2 becomes the bytes 05 00 00 00 02 00,
// followed by 03 for the bookmark. The tail is written for a failed insert too, from
// CurrentRecordID as it stands.
void TRUVLocalCursor::FinishInsert(bool added)
{
    if (added) {
        ErrorCode = 0;
    } else {
        ErrorCode = -1;
        ErrorText = "Error adding record";
    }
    // (Through a local pointer: a byte store could change RecordBuffer
    // for all the compiler knows, and would make it read it anew each
    // time instead of joining the stores.)
    uint8_t* bookmark = RecordBuffer + RecordDataSize;
    const TRUVRecordID recordID = CurrentRecordID;
    StoreInt32LE(bookmark, recordID.PageNo);
    StoreUInt16LE(bookmark + 4, recordID.PageItemNo);
    bookmark[6] = BookmarkInserted;
}

namespace {

// (The type test instead of a dynamic_cast: PostRecord makes it for every
// row of a query result.)
TRUVTemporaryTableData* TemporaryTableOf(TRUVTableData* table)
{
    // The null test has to come first, since typeid of a dereferenced null pointer throws
    // std::bad_typeid. A class derived from the temporary table gives null here and takes the
    // general way.
    return table != nullptr && typeid(*table) == typeid(TRUVTemporaryTableData)
               ? static_cast<TRUVTemporaryTableData*>(table)
               : nullptr;
}

}  // namespace

// Stores the record buffer as a new record or over the one it names. Callers read the outcome from
// ErrorCode: -8 for a violated constraint, -1 for a failed insert, -2 for a failed update. An
// exception from InsertRecord is not turned into a code and reaches the caller.
void TRUVLocalCursor::PostRecord(bool insert)
{
    ErrorText.clear();
    // A record of a temporary table without constraints, indexes or open
    // BLOBs is appended without the general steps (nothing for them to do).
    if (insert && Temporary && OpenBlobs.empty()) {
        TRUVTemporaryTableData* table = TemporaryTableOf(TableData);
        bool added = false;
        // The return value says whether the table took the short way at all, and added whether the
        // record was stored. On false the general steps below do the work.
        if (table != nullptr && table->AppendRecord(this, added)) {
            FinishInsert(added);
            return;
        }
    }
    // The check and the write run under one lock: no other writer can store
    // the key this check found free before this write does.
    struct WriteScope {
        // The destructor ends the write on every return below, including the early one after a
        // failed check. If BeginRecordWrite throws, the destructor does not run, so no end is sent
        // without a beginning.
        TRUVTableData& table;
        TRUVCursor* cursor;
        WriteScope(TRUVTableData& t, TRUVCursor* c) : table(t), cursor(c) { table.BeginRecordWrite(cursor); }
        ~WriteScope() { table.EndRecordWrite(cursor); }
    } writeScope(*TableData, this);
    try {
        // An update checks the record it will write: the one the buffer names.
        TableData->CheckConstraints(this, Session != nullptr ? Session->SessionID : -2, false,
                                    insert ? CurrentRecordID : BufferRecordID(), insert, OldRecordBuffer,
                                    RecordBuffer);
    } catch (const std::exception& e) {
        ErrorCode = -8;
        ErrorText = e.what();
        return;
    }
    // Comes after the check on purpose: when a constraint fails, the open BLOB streams remain, and
    // the record can be corrected and posted again.
    FreeBlobs(true);
    if (insert) {
        FinishInsert(TableData->InsertRecord(this));
        return;
    }
    // The cursor may stand on another record by now, so the update aims at the one named by the
    // buffer, the same that the constraint check was given.
    CurrentRecordID = BufferRecordID();
    ErrorCode = 0;
    try {
        if (!TableData->UpdateRecord(this)) {
            ErrorCode = -2;
            ErrorText = "Error updating record: ";
        }
    } catch (const std::exception& e) {
        ErrorCode = -2;
        ErrorText = std::string("Error updating record: ") + e.what();
    }
}

// Tells whether AppendRecord may be used, so that a run of rows can be tested once and not row by
// row. It is stricter than the short way in PostRecord, as the table may have no BLOB fields at
// all.
bool TRUVLocalCursor::CanAppendRecords()
{
    if (!Temporary || !OpenBlobs.empty())
        return false;
    TRUVTemporaryTableData* table = TemporaryTableOf(TableData);
    return table != nullptr && table->HasBlobFields == 0 && table->CanAppendRecord(this);
}

// The cast and the append are unchecked. Call this only after CanAppendRecords has returned true
// and while what it tested still holds. On any other table the static_cast would be undefined
// behaviour.
void TRUVLocalCursor::AppendRecord()
{
    ErrorText.clear();
    bool added = false;
    static_cast<TRUVTemporaryTableData*>(TableData)->AppendRecordUnchecked(this, added);
    FinishInsert(added);
}

void TRUVLocalCursor::DeleteRecord()
{
    ErrorText.clear();
    if (IsTemporaryTable()) {
        ErrorCode = -10;
        return;
    }
    // Deletes the record named by the buffer, wherever the cursor stood before. A refusal by the
    // table gives -3 with an empty ErrorText, an exception gives -3 with its message.
    CurrentRecordID = BufferRecordID();
    ErrorCode = 0;
    try {
        if (!TableData->DeleteRecord(this))
            ErrorCode = -3;
    } catch (const std::exception& e) {
        ErrorCode = -3;
        ErrorText = e.what();
    }
}

void TRUVLocalCursor::DeleteAllRecords() { TableData->DeleteAllRecords(this); }

void TRUVLocalCursor::UpdateAllRecords(const std::vector<std::string>& fieldNames,
                                       const std::vector<TRUVVariant*>& values, bool cascade)
{
    // Only the pointers are copied, so the variants have to live until the call returns. The table
    // is given the last index and not the count: three values pass 2, an empty list passes -1.
    const std::vector<void*> copies(values.begin(), values.end());
    TableData->UpdateAllRecords(this, fieldNames, cascade, static_cast<int32_t>(values.size()) - 1, copies);
}

// Marks the bitmap as not ready, without rebuilding it here. Changes of the filter or the key
// range call this because the set of matching records is then another one. A closed cursor has no
// bitmap and is left as it is.
void TRUVLocalCursor::InvalidateRecordSet()
{
    if (RecordBitmap != nullptr)
        RecordBitmap->SetReady(false);
}

void TRUVLocalCursor::SetProjection(const std::vector<std::string>& fieldNames,
                                    const std::vector<std::string>& newNames)
{
    if (fieldNames.size() != newNames.size())
        throw ERUVException::Fmt(10321, "Error - different lists length. L1 = %d, L2 = %d",
                                 static_cast<int>(fieldNames.size()), static_cast<int>(newNames.size()));
    if (fieldNames.empty())
        throw ERUVException(10322, "No fields were specified while setting projection");
    // From here on FieldDefs is rebuilt in the order asked for. With table fields A, B, C, the
    // names {C, A} and new names {X, ""} give field 0 as X with TableFieldNo 2 and field 1 as A
    // with TableFieldNo 0.
    FieldDefs.Clear();
    for (size_t i = 0; i < fieldNames.size(); ++i) {
        const int32_t tableFieldNo = TableFieldDefs.IndexOfName(fieldNames[i]);
        if (tableFieldNo < 0)
            throw ERUVException::Fmt(10323, "Cannot find field %s", fieldNames[i].c_str());
        TRUVFieldDef* copy = FieldDefs.AddFieldDef();
        copy->Assign(*TableFieldDefs.GetFieldDef(tableFieldNo));
        copy->TableFieldNo = tableFieldNo;
        if (!newNames[i].empty())
            copy->Name = newNames[i].substr(0, MaxEngineNameLength);
    }
}

void TRUVLocalCursor::SetFilter(const std::string& filterText, bool caseInsensitive, bool noPartialCompare)
{
    TRUVExpressionServices& services = ExpressionServices();
    // Parsed before the old filter goes: a text with a mistake leaves the
    // cursor filtered as it was.
    TRUVExpression* parsed = services.ParseFilter(this, filterText, caseInsensitive, !noPartialCompare);
    FreeFilterExpression();
    // The cursor now owns the expression, and FreeFilterExpression gives it back to the services.
    FilterExpression = parsed;
    InvalidateRecordSet();
}

void TRUVLocalCursor::ClearFilter()
{
    FreeFilterExpression();
    InvalidateRecordSet();
}

void TRUVLocalCursor::FreeFilterExpression()
{
    // The member is cleared before the expression is freed, so it cannot be left pointing at freed
    // memory. The services are asked for only when there is a filter, so closing an unfiltered
    // cursor does not need them.
    TRUVExpression* old = FilterExpression;
    FilterExpression = nullptr;
    if (old != nullptr)
        ExpressionServices().FreeExpression(old);  // only the services can have made it
}

bool TRUVLocalCursor::Locate(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values,
                             uint32_t options)
{
    // The services take the field names as one text joined by semicolons: {City, Name} becomes
    // City;Name. The values have to be in the same order.
    std::string names;
    for (const std::string& name : fieldNames)
        names += (names.empty() ? "" : ";") + name;
    TRUVExpressionServices& services = ExpressionServices();
    TRUVExpression* condition = services.BuildLocateCondition(this, names, values, (options & LocateCaseInsensitive) != 0,
                                                              (options & LocatePartialKey) != 0);
    // Frees the condition after the search, also when LocateByExpression throws. The condition
    // serves this one search and does not replace the cursor's filter.
    struct FreeCondition {
        TRUVExpressionServices& services;
        TRUVExpression* condition;
        ~FreeCondition() { services.FreeExpression(condition); }
    } freeCondition{services, condition};
    return TableData->LocateByExpression(this, condition);
}

bool TRUVLocalCursor::SeekKey(uint8_t conditionType) { return TableData->SeekKey(this, conditionType); }

void TRUVLocalCursor::ClearCursorKeyRange()
{
    // Null keys stand for no range. The field counts and exclusive flags keep their old values
    // until the next SetCursorKeyRange.
    RangeStartKey = RangeEndKey = nullptr;
    InvalidateRecordSet();
}

void TRUVLocalCursor::SetCursorKeyRange(uint8_t* startKey, uint8_t* endKey, int32_t startFieldCount,
                                        int32_t endFieldCount, bool startExclusive, bool endExclusive)
{
    // The cursor keeps the pointers and does not copy the keys, so the caller's buffers have to
    // stay valid until the range is cleared or replaced.
    RangeStartKey = startKey;
    RangeEndKey = endKey;
    RangeStartFieldCount = startFieldCount;
    RangeEndFieldCount = endFieldCount;
    RangeStartExclusive = startExclusive;
    RangeEndExclusive = endExclusive;
    InvalidateRecordSet();
}

bool TRUVLocalCursor::VisitIndexKeyRuns(int32_t columnCount, const TRUVScanSearchCondition* start,
                                        const TRUVScanSearchCondition* end, uint8_t* recordBuffer,
                                        TRUVKeyRunVisitor& visitor)
{
    // Without a table object the answer is false and the visitor is not called. ScanRows and
    // FindKeyRecords below answer a closed cursor the same way.
    return TableData != nullptr && TableData->VisitIndexKeyRuns(this, columnCount, start, end, recordBuffer, visitor);
}

bool TRUVLocalCursor::ScanRows(uint8_t* recordBuffer, const TRUVRecordVisit& visit)
{
    return TableData != nullptr && TableData->ScanRows(this, recordBuffer, visit);
}

bool TRUVLocalCursor::FindKeyRecords(int32_t indexID, uint8_t* key, std::vector<TRUVRecordID>& found)
{
    return TableData != nullptr && TableData->FindKeyRecords(this, indexID, key, found);
}

void TRUVLocalCursor::ReadRecordPagesAhead(const TRUVRecordID* ids, size_t count)
{
    if (TableData != nullptr)
        TableData->ReadRecordPagesAhead(this, ids, count);
}

void TRUVLocalCursor::SetExpressionFilter(TRUVExpression* expression)
{
    // Binding comes before the assignment, so an expression that cannot be bound leaves the former
    // one in place. Null removes the extra filter. The cursor does not own the expression, which
    // must outlive its use here.
    if (expression != nullptr)
        ExpressionServices().BindToCursor(*expression, this);
    ExtraFilterExpression = expression;
}

// ----- BLOB streams -----

TRUVStream* TRUVLocalCursor::OpenBlob(bool newRecord, int32_t fieldNo, uint8_t mode)
{
    if (fieldNo < 0 || fieldNo >= FieldDefs.GetCount())
        throw ERUVException::Fmt(10110, "Invalid field number - FieldNo = %d, FieldCount = %d",
                                 static_cast<int>(fieldNo), static_cast<int>(FieldDefs.GetCount()));
    if (!IsOpen)
        throw ERUVException(10113, "Nil pointer occured");
    // fieldNo counts the visible fields, while streams are kept by table field number. Under a
    // projection the two differ, so everything below uses the table's number.
    const int32_t tableFieldNo = FieldDefs.GetFieldDef(fieldNo)->TableFieldNo;
    if (mode != BlobModeRead) {
        for (TRUVStream* entry : OpenBlobs) {
            auto* open = AsLocalBLOBStream(entry);
            if (open == nullptr)
                throw ERUVException(10114, "Nil pointer occured");
            // One field can have one writing stream at a time, since two would each want to store
            // their own value on closing. Read streams are not counted, and opening one skips this
            // loop.
            if (open->FieldNo == tableFieldNo && open->IsWriting())
                throw ERUVException::Fmt(10115, "BLOB field already opened. FieldNo = %d, FieldName = %s",
                                         static_cast<int>(tableFieldNo),
                                         TableFieldDefs.GetFieldDef(tableFieldNo)->Name.c_str());
        }
    }
    TRUVStream* stream = TableData->OpenBlobStream(this, newRecord, mode, tableFieldNo);
    if (stream != nullptr)
        OpenBlobs.push_back(stream);
    return stream;
}

// Closes every stream of one field in three steps: store written values and take the entries out
// of the list, tell the owners, then delete the streams. A failure while storing is held back
// until all of this is done.
void TRUVLocalCursor::CloseBlob(int32_t fieldNo)
{
    if (fieldNo < 0 || fieldNo >= FieldDefs.GetCount())
        throw ERUVException::Fmt(10118, "Invalid field number - FieldNo = %d, FieldCount = %d",
                                 static_cast<int>(fieldNo), static_cast<int>(FieldDefs.GetCount()));
    if (!IsOpen)
        throw ERUVException(10119, "Nil pointer occured");
    const int32_t tableFieldNo = FieldDefs.GetFieldDef(fieldNo)->TableFieldNo;
    // A field is nearly always open once: its stream is kept aside without
    // a list of its own on the heap.
    TRUVLocalBLOBStream* firstClosed = nullptr;
    std::vector<TRUVLocalBLOBStream*> closed;
    std::exception_ptr failure;
    // i does not move after an erase, because the next entry slides into its place. Closing field
    // 2 in a list of fields 2, 5, 2 erases at 0, steps over 5, erases at 1 and leaves 5.
    for (size_t i = 0; i < OpenBlobs.size();) {
        auto* entry = AsLocalBLOBStream(OpenBlobs[i]);
        if (entry == nullptr)
            throw ERUVException(10120, "Nil pointer occured");
        if (entry->FieldNo != tableFieldNo) {
            ++i;
            continue;
        }
        // After a first failure no further value is stored, but the remaining streams of the field
        // are still unlisted and freed.
        if (entry->IsWriting() && !failure) {
            try {
                TableData->CloseBlobStream(this, tableFieldNo, entry);
            } catch (...) {
                failure = std::current_exception();  // every entry still leaves the list
            }
        }
        OpenBlobs.erase(OpenBlobs.begin() + static_cast<std::ptrdiff_t>(i));
        if (firstClosed == nullptr)
            firstClosed = entry;
        else
            closed.push_back(entry);
    }
    // Owners are told while their stream still exists but is no longer listed, so one that looks
    // at the open BLOBs in response does not find it again.
    if (firstClosed != nullptr && firstClosed->Owner != nullptr)
        firstClosed->Owner->ReleaseStream();
    for (TRUVLocalBLOBStream* entry : closed)
        if (entry->Owner != nullptr)
            entry->Owner->ReleaseStream();
    delete firstClosed;
    for (TRUVLocalBLOBStream* entry : closed)
        delete entry;
    // Rethrown last, so an error in storing a value neither leaks a stream nor leaves an owner
    // holding a freed one.
    if (failure)
        std::rethrow_exception(failure);
}

void TRUVLocalCursor::FreeBlobs(bool writeModesOnly)
{
    // Works on a copy, because deleting an owner can change OpenBlobs in the middle of the loop.
    const std::vector<TRUVStream*> visiting = OpenBlobs;
    for (TRUVStream* candidate : visiting) {
        // Closing a field through an owner may already have taken this
        // entry out of the list: only entries still in it are handled.
        auto at = std::find(OpenBlobs.begin(), OpenBlobs.end(), candidate);
        if (at == OpenBlobs.end())
            continue;
        auto* entry = AsLocalBLOBStream(candidate);
        if (entry == nullptr)
            throw ERUVException(10121, "Nil pointer occured");
        if (writeModesOnly && !entry->IsWriting())
            continue;
        if (entry->Owner != nullptr) {
            delete entry->Owner;  // detaches itself and closes the field through the dataset
            // Searched for again because closing the field may have erased entries and made the
            // old iterator invalid. If the entry is gone, its stream was freed with it, and only
            // its address may still be compared.
            at = std::find(OpenBlobs.begin(), OpenBlobs.end(), candidate);
            if (at == OpenBlobs.end())
                continue;
            entry->Owner = nullptr;
        }
        // The stream is deleted without CloseBlobStream, so at this point a value written to it is
        // dropped and not stored in the record.
        OpenBlobs.erase(at);
        delete entry;
    }
}

// ----- sequences, batches and locks -----

int64_t TRUVLocalCursor::GetLastAutoincValue(int32_t fieldNo)
{
    // -2 takes the place of the session ID when the cursor has no session, here as in the batch,
    // constraint and lock calls.
    return TableData->GetLastAutoincValue(fieldNo, Session != nullptr ? Session->SessionID : -2);
}

void TRUVLocalCursor::SetLastAutoincValue(int32_t fieldNo, int64_t value)
{
    TableData->SetLastAutoincValue(fieldNo, this, value);
}

void TRUVLocalCursor::BeginBatchUpdate() { TableData->BeginBatchUpdate(Session != nullptr ? Session->SessionID : -2); }

void TRUVLocalCursor::EndBatchUpdate() { TableData->EndBatchUpdate(Session != nullptr ? Session->SessionID : -2); }

// Either returns true or throws errorCode, never false. Inside a transaction it returns true at
// once without calling the operation, so neither a lock nor an unlock takes place here.
bool TRUVLocalCursor::Locking(bool (TRUVTableData::*operation)(), int32_t errorCode, const char* mode, bool lock)
{
    if (Session != nullptr && Session->InTransaction())
        return true;
    // The lock operations take no arguments and learn whose lock it is from the table object, so
    // the ID has to be set before each call.
    TableData->SessionID = Session != nullptr ? Session->SessionID : -2;
    if ((TableData->*operation)())
        return true;
    throw ERUVException::Fmt(errorCode,
                             lock ? "Error - cannot lock table in '%s' mode, table name = '%s'"
                                  : "Error - cannot unlock table in '%s' mode, table name = '%s'",
                             mode, TableName.c_str());
}

// The same steps as Locking, but a lock that cannot be had is answered with false and not with an
// exception, for callers that can wait or try again.
bool TRUVLocalCursor::TryLocking(bool (TRUVTableData::*operation)())
{
    if (Session != nullptr && Session->InTransaction())
        return true;
    TableData->SessionID = Session != nullptr ? Session->SessionID : -2;
    return (TableData->*operation)();
}

// In this group the caller chooses the error code to be thrown on failure, so the same lock can
// report a different code from each place that takes it.
bool TRUVLocalCursor::LockTableShared(int32_t code) { return Locking(&TRUVTableData::LockTableShared, code, "S", true); }
bool TRUVLocalCursor::UnlockTableShared(int32_t code)
{
    return Locking(&TRUVTableData::UnlockTableShared, code, "S", false);
}
bool TRUVLocalCursor::LockTableIRW(int32_t code) { return Locking(&TRUVTableData::LockTableIRW, code, "IRW", true); }
bool TRUVLocalCursor::UnlockTableIRW(int32_t code)
{
    return Locking(&TRUVTableData::UnlockTableIRW, code, "IRW", false);
}
bool TRUVLocalCursor::LockTableRW(int32_t code) { return Locking(&TRUVTableData::LockTableRW, code, "RW", true); }
bool TRUVLocalCursor::UnlockTableRW(int32_t code) { return Locking(&TRUVTableData::UnlockTableRW, code, "RW", false); }
// The Try functions use the same table operations as the ones above, and an unlock that fails is
// likewise reported by false.
bool TRUVLocalCursor::TryLockTableShared() { return TryLocking(&TRUVTableData::LockTableShared); }
bool TRUVLocalCursor::TryUnlockTableShared() { return TryLocking(&TRUVTableData::UnlockTableShared); }
bool TRUVLocalCursor::TryLockTableIRW() { return TryLocking(&TRUVTableData::LockTableIRW); }
bool TRUVLocalCursor::TryUnlockTableIRW() { return TryLocking(&TRUVTableData::UnlockTableIRW); }
bool TRUVLocalCursor::TryLockTableRW() { return TryLocking(&TRUVTableData::LockTableRW); }
bool TRUVLocalCursor::TryUnlockTableRW() { return TryLocking(&TRUVTableData::UnlockTableRW); }

}  // namespace ruv

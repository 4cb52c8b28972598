// The temporary engine's table and database objects; see
// temporary_database.h.
#include "engine/core/temporary_database.h"

#include "engine/core/constraint_manager.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_blob_stream.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/session_base.h"
#include "engine/core/temporary_record_manager.h"
#include "engine/storage/arrays.h"
#include "engine/base/byte_order.h"
#include "engine/storage/compressed_blob_stream.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/storage/memory_pages.h"
#include "engine/base/streams.h"

#include <mutex>

namespace ruv {

namespace {

constexpr int32_t BlobEntryHeaderSize = 20;  // int32 block count, Int64 data size, Int64 stored length
constexpr const char* ReadFailureText =
    "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d";
constexpr const char* SeekFailureText = "Cannot set stream position to %d. Position = %d, Size = %d";

// Being noreturn, it lets the guards below stand as plain if statements with no return after them.
[[noreturn]] void NilPointer(int32_t code) { throw ERUVException(code, "Nil pointer occured"); }

// CursorSessionID for a cursor the caller has, inline: the append and the
// plain read of every row of a query result ask for it.
int32_t SessionIDOf(const TRUVCursor& cursor)
{
    // A cursor without a session counts as session -2, the number the destructor and EmptyTable
    // also pass for work that belongs to no session.
    return cursor.Session == nullptr ? -2 : cursor.Session->SessionID;
}

// The descriptor and the name go to the stream, which the caller owns; resetting that pointer is
// all DeleteBlobFile does to be rid of the file.
std::unique_ptr<TRUVFileStream> NewPrivateFile()
{
    std::string name;
    const int fd = CreateUnlinkedTemporaryFile(name);
    return std::make_unique<TRUVFileStream>(fd, name);
}

}  // namespace

TRUVTemporaryTableData::TRUVTemporaryTableData(TRUVDatabaseData* database)
    : TRUVTableData(database), pageManager_(std::make_unique<TRUVTemporaryPageManager>())
{
    RecordIDCompareInt16First = 1;
    RecordIDCompareInt32Only = 0;
}

TRUVTemporaryTableData::~TRUVTemporaryTableData()
{
    // Records and indexes are emptied through their managers while these and the page store still
    // exist, and the page changes are applied last. An exception leaving a destructor would end
    // the program, so it is dropped here.
    try {
        if (RecordManager)
            RecordManager->EmptyRecords(-2);
        if (IndexManager)
            IndexManager->DropAllIndexes(-2);
        pageManager_->ApplyChanges(-2);
    } catch (...) {
        // A destructor cannot report; the private files go with their handles.
    }
    IndexManager.reset();  // the index objects use the page store
    RecordManager.reset();
    DeleteBlobFile();
}

TRUVPageManager* TRUVTemporaryTableData::GetPageManager() { return pageManager_.get(); }

// The argument is not used. The buffer size is taken from the table at this moment, so the record
// layout must be settled first; the old manager and its records are gone after the call.
void TRUVTemporaryTableData::CreateRecordManager(int32_t)
{
    RecordManager.reset();
    RecordManager = std::make_unique<TRUVTemporaryRecordManager>(GetRecordBufferSize(), GrowthStep, WriteBufferRecords);
}

void TRUVTemporaryTableData::CreateTable(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs,
                                         TRUVConstraintDefs& constraintDefs, TRUVIndexDefs& indexDefs)
{
    // Foreign keys are looked for before anything is built, so a refused definition leaves no
    // half-made table behind.
    for (int32_t i = 0; i < constraintDefs.GetCount(); ++i)
        if (constraintDefs.GetConstraintDef(i)->Kind == ckForeignKey)
            throw ERUVException(11426, "Foreign keys are not supported in temporary tables");
    BuildTableFromDefinitions(cursor, fieldDefs, constraintDefs, indexDefs, 10132, false);
    // CreateBlobFile looks at HasBlobFields, so it has to come after the fields are set up.
    CreateBlobFile();
}

void TRUVTemporaryTableData::AddForeignKey(TRUVCursor*, TRUVConstraintDef&)
{
    throw ERUVException(11426, "Foreign keys are not supported in temporary tables");
}

// Any earlier file is replaced by an empty one, which makes positions stored in existing records
// worthless. Call it only when no record is left that points into the old file. Without BLOB
// fields nothing changes.
void TRUVTemporaryTableData::CreateBlobFile()
{
    if (!HasBlobFields)
        return;
    DeleteBlobFile();
    BlobFile = NewPrivateFile();
}

void TRUVTemporaryTableData::DeleteBlobFile() { BlobFile.reset(); }

// Runs the general deletion, then drops the indexes, then has the database free this object. If
// open cursors are ignored and some remain, the object stays alive for them; in the other case the
// caller must not touch the table afterwards, even when an exception comes out.
void TRUVTemporaryTableData::DeleteTable(TRUVBaseSession* session, bool keepForeignKeys, bool ignoreOpenCursors)
{
    TRUVTableData::DeleteTable(session, keepForeignKeys, ignoreOpenCursors);
    // Worked out up front, because the error path needs the answer as well as the normal one.
    const bool staysOpen = ignoreOpenCursors && !Cursors.empty();
    if (IndexManager && IndexManager->IndexDefs->GetCount() > 0) {
        SessionID = session != nullptr ? session->SessionID : -2;
        try {
            IndexManager->DropAllIndexes(SessionID);
            pageManager_->ApplyChanges(SessionID);
        } catch (...) {
            // Index pages that cannot be dropped (a loaded stream's broken
            // page store) live in this table's own store: the table still
            // goes, and the error is told.
            if (!staysOpen)
                Database->FreeTableData(this);  // frees this object: nothing may follow
            throw;
        }
    }
    if (staysOpen)
        return;
    Database->FreeTableData(this);  // frees this object: nothing may follow
}

// Page changes are applied by session number, so those made under -2 and those of the cursor's
// session each need their own call. The BLOB file is renewed at the end, when no record holds a
// position in it any more.
void TRUVTemporaryTableData::EmptyTable(TRUVCursor* cursor)
{
    TRUVTableData::EmptyTable(cursor);
    RecordManager->EmptyRecords(-2);
    pageManager_->ApplyChanges(-2);
    if (cursor != nullptr)
        pageManager_->ApplyChanges(CursorSessionID(cursor));
    CreateBlobFile();
}

// Empties the table for its single open cursor and keeps it ready for refilling. Unlike EmptyTable
// it keeps the first chunk of records and the same BLOB file. A second cursor, or a different one,
// gets error 10072, since its position would point at records that are gone.
void TRUVTemporaryTableData::EmptyOpenTable(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (Cursors.size() != 1 || Cursors.front() != cursor)
        throw ERUVException::Fmt(10072, "Cannot delete table '%s'. Table is open by another dataset",
                                 TableName.c_str());
    if (!RecordManager)
        NilPointer(10133);
    const int32_t sessionID = CursorSessionID(cursor);
    EmptyAllIndexes(sessionID);
    Records().EmptyRecordsKeepingFirstChunk();
    pageManager_->ApplyChanges(-2);
    pageManager_->ApplyChanges(sessionID);
    // The next BLOB entry starts at position 0 again, which is right because no record is left to
    // refer to the old ones.
    if (BlobFile)
        BlobFile->SetSize(0);
}

void TRUVTemporaryTableData::OpenTable(TRUVCursor* cursor)
{
    // The name follows the cursor on each open and is set before the general open runs.
    TableName = CursorTableName(cursor);
    TRUVTableData::OpenTable(cursor);
}

// A temporary table lives as long as its cursors: closing the last one deletes it unless that
// cursor has KeepTemporaryTable set. The object may therefore be gone on return. A null cursor
// never triggers the deletion.
void TRUVTemporaryTableData::CloseTable(TRUVCursor* cursor)
{
    TRUVTableData::CloseTable(cursor);
    if (Cursors.empty() && cursor != nullptr && !cursor->KeepTemporaryTable)
        DeleteTable(CursorSession(cursor), true, false);  // frees this object
}

void TRUVTemporaryTableData::CreateIndex(TRUVIndexDef& indexDef, TRUVCursor* cursor)
{
    // The lock spans both the building of the index and the applying of its pages, so no other
    // holder of the lock sees the index in between.
    std::lock_guard guard(Lock());
    TRUVTableData::CreateIndex(indexDef, cursor);
    pageManager_->ApplyChanges(CursorSessionID(cursor));
}

// The number counts from 0, one less than the record number shown to users of LocateRecNo and
// RecordIDToRecNo.
int64_t TRUVTemporaryTableData::RecordIDToInt64(const TRUVRecordID& recordID)
{
    return TRUVTemporaryRecordManager::RecordNumber(recordID);
}

TRUVRecordID TRUVTemporaryTableData::Int64ToRecordID(int64_t value)
{
    return TRUVTemporaryRecordManager::RecordIDOf(value);
}

int TRUVTemporaryTableData::CompareRecordIDs(const TRUVRecordID& a, const TRUVRecordID& b)
{
    const int64_t x = TRUVTemporaryRecordManager::RecordNumber(a);
    const int64_t y = TRUVTemporaryRecordManager::RecordNumber(b);
    // Compared and not subtracted: a difference of 4294967296 cut down to a 32-bit int would be 0
    // and make two different records look equal.
    return x == y ? 0 : (x > y ? 1 : -1);
}

void TRUVTemporaryTableData::AfterKeyChanges(TRUVCursor* cursor)
{
    // The page store serves the indexes, so without any there are no key changes to apply and each
    // insert is spared the call.
    if (IndexManager->IndexDefs->GetCount() > 0)
        pageManager_->ApplyChanges(CursorSessionID(cursor));
}

// Reads in plain record order under one lock. Filters, an active index, repair mode or a missing
// manager or buffer go to the general version. The rest tries the quick step to the next record
// and, if that does not apply or finds nothing, sends a full navigation request and copies its
// result back to the cursor.
uint8_t TRUVTemporaryTableData::GetRecord(TRUVCursor* cursor, uint8_t direction)
{
    if (cursor->HasRecordFilter() || cursor->IsIndexed() || cursor->RepairMode || !RecordManager || !IndexManager ||
        cursor->RecordBuffer == nullptr)
        return TRUVTableData::GetRecord(cursor, direction);
    std::lock_guard guard(Lock());
    // These marks belong to the table and its record manager, which the cursors share, so they are
    // set anew on each read and do not carry over from another cursor.
    RepairMode = 0;
    SessionID = SessionIDOf(*cursor);
    TRUVTemporaryRecordManager& records = Records();
    // An empty table answers nrEOF for every direction and leaves the cursor's position and flags
    // as they were.
    if (records.GetRecordCount() == 0)
        return nrEOF;
    records.RepairMode = 0;
    // A scan's next record, read without the general request (every row of
    // a query result comes this way).
    if (direction == grmNext && !cursor->Bof && !cursor->Eof &&
        records.ReadNextInMemory(cursor->CurrentRecordID, cursor->RecordBuffer))
        return nrRecordRead;
    TRUVNavigationRequest request = CursorReadRequest(cursor, direction);
    request.SessionID = SessionID;
    RecordManager->NavigateRecordID(request);
    TakeReadResult(cursor, request);
    return request.Result;
}

// The general insert steps, taken when AppendApplies says no. The two guards come first, so a
// missing manager or buffer is reported before anything changes.
bool TRUVTemporaryTableData::InsertRecord(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (!RecordManager)
        NilPointer(10134);
    if (CursorRecordBuffer(cursor) == nullptr)
        NilPointer(10135);
    return InsertRecordSteps(cursor, false);
}

// The short append does nothing but store the record. It fits only if there is no index to update,
// no constraint to check and no ready record set for this cursor. The managers are tested before
// they are used, so a table still being set up gives false.
bool TRUVTemporaryTableData::AppendApplies(const TRUVCursor& cursor) const
{
    return RecordManager && IndexManager && cursor.RecordBuffer != nullptr && IndexManager->IndexDefs->GetCount() == 0 &&
           !(ConstraintManager && ConstraintManager->ConstraintDefs->GetCount() > 0) && !HasReadyRecordSet(&cursor);
}

// Two answers come back: the return value tells whether the short way applies, and added whether
// the record was stored. On false, added is not set and the caller has to insert in the general
// way.
bool TRUVTemporaryTableData::AppendRecord(TRUVCursor* cursor, bool& added)
{
    std::lock_guard guard(Lock());
    if (!AppendApplies(*cursor))
        return false;
    AppendRecordUnchecked(cursor, added);
    return true;
}

bool TRUVTemporaryTableData::CanAppendRecord(const TRUVCursor* cursor)
{
    // The lock is released on return, so the answer holds only until an index, a constraint or the
    // cursor's buffer changes.
    std::lock_guard guard(Lock());
    return AppendApplies(*cursor);
}

// The caller must have made sure that AppendApplies holds; nothing is checked here. AppendRecord
// already has the lock when it calls this, so the lock must allow the same thread to take it
// twice.
void TRUVTemporaryTableData::AppendRecordUnchecked(TRUVCursor* cursor, bool& added)
{
    std::lock_guard guard(Lock());
    TRUVRecordID recordID;
    // A failed append is told through added alone; the exception and its text end here. The cursor
    // moves to the new record only on success and otherwise keeps its place.
    try {
        added = Records().Append(cursor->RecordBuffer, recordID, SessionIDOf(*cursor));
    } catch (...) {
        added = false;
    }
    if (added) {
        cursor->CurrentRecordID = recordID;
        cursor->Bof = cursor->Eof = false;
    }
}

// Answers false and leaves record and cursor untouched, as UpdateRecord does, whereas
// DeleteAllRecords throws.
bool TRUVTemporaryTableData::DeleteRecord(TRUVCursor*) { return false; }

bool TRUVTemporaryTableData::UpdateRecord(TRUVCursor*) { return false; }

void TRUVTemporaryTableData::DeleteAllRecords(TRUVCursor*)
{
    throw ERUVException(11301, "Error - operation is not supported");
}

void TRUVTemporaryTableData::LocateRecNo(TRUVCursor* cursor, int64_t recordNumber)
{
    if (!RecordManager)
        NilPointer(10136);
    // Record numbers start at 1 and record IDs at 0: 5 gives 4, while 1, 0 and negative numbers
    // all give 0. There is no check against the record count, and no record is read here.
    cursor->CurrentRecordID = TRUVTemporaryRecordManager::RecordIDOf(recordNumber < 2 ? 0 : recordNumber - 1);
}

int64_t TRUVTemporaryTableData::RecordIDToRecNo(TRUVCursor* cursor)
{
    if (!RecordManager)
        NilPointer(10137);
    // The reverse of LocateRecNo: record ID 4 is record number 5.
    return TRUVTemporaryRecordManager::RecordNumber(cursor->CurrentRecordID) + 1;
}

int64_t TRUVTemporaryTableData::GetTotalRecordCount()
{
    if (!RecordManager)
        NilPointer(10133);
    return RecordManager->GetRecordCount();
}

// ----- BLOB values in the BLOB file -----

TRUVStream* TRUVTemporaryTableData::OpenBlobStream(TRUVCursor* cursor, bool isNew, uint16_t openMode, int32_t fieldNo)
{
    std::lock_guard guard(Lock());
    if (!BlobFile)
        NilPointer(10140);
    const TRUVFieldDef& field = *FieldManager->FieldDefs->GetFieldDef(fieldNo);
    TRUVBLOBDescriptor descriptor;
    descriptor.BlockSize = field.BlobBlockSize;
    descriptor.CompressionAlgorithm = field.BlobCompressionAlgorithm;
    descriptor.CompressionMode = field.BlobCompressionMode;
    // The smart pointer frees the stream if one of the checks below throws; release() at the end
    // hands it to the caller.
    auto stream = std::make_unique<TRUVLocalBLOBStream>(fieldNo, static_cast<uint8_t>(openMode), cursor);
    TRUVTemporaryStream* base = &stream->TemporaryBase();
    const uint8_t* buffer = CursorRecordBuffer(cursor);
    // In these cases there is no stored value to read: a new value, mode 0, no record buffer, or
    // the field's null bit set. The stream then starts empty with the field's own block size and
    // compression.
    if (isNew || openMode == 0 || buffer == nullptr || GetBufferBit(fieldNo, buffer)) {
        stream->WrapCompressed(descriptor, true, false);
    } else {
        // The record itself holds just an 8-byte position, that of the entry's header in the BLOB
        // file.
        const int64_t position = LoadInt64LE(buffer + field.BufferOffset);
        const int64_t fileSize = BlobFile->GetSize();
        if (position < 0 || BlobFile->Seek(position, soFromBeginning) != position)
            throw ERUVException::Fmt(10141, SeekFailureText, static_cast<int>(position),
                                     static_cast<int>(BlobFile->GetPosition()), static_cast<int>(fileSize));
        uint8_t header[BlobEntryHeaderSize];
        ReadBufferFromStream(header, BlobEntryHeaderSize, *BlobFile, 10142);
        const int64_t storedLength = LoadInt64LE(header + 12);
        // The length is checked against what the file still holds before any copying. With
        // position 100 and a file of 150 bytes, at most 150 - 100 - 20 = 30 bytes can belong to
        // the entry. Subtracting also avoids the overflow that adding a huge length to the
        // position could cause.
        if (storedLength < 0 || storedLength > fileSize - position - BlobEntryHeaderSize)
            throw ERUVException::Fmt(10142, ReadFailureText, static_cast<int>(position + BlobEntryHeaderSize),
                                     static_cast<int>(fileSize), static_cast<int>(storedLength), 0);
        if (storedLength > 0)
            base->CopyFromStream(*BlobFile, storedLength, position + BlobEntryHeaderSize);
        // The copy moved the position, and the wrapper has to start at the first block.
        base->SetPosition(0);
        descriptor.BlockCount = LoadInt32LE(header);
        descriptor.DataSize = LoadInt64LE(header + 4);
        stream->WrapCompressed(descriptor, false, cursor->RepairMode);
    }
    return stream.release();
}

// Appends a changed value to the BLOB file and puts its position into the record buffer, not into
// the stored record; saving that is up to the caller. An unchanged stream writes nothing, and the
// stream is not freed here.
void TRUVTemporaryTableData::CloseBlobStream(TRUVCursor* cursor, int32_t fieldNo, TRUVStream* blobStream)
{
    std::lock_guard guard(Lock());
    if (!BlobFile)
        NilPointer(10144);
    if (blobStream == nullptr || blobStream->Modified == 0)
        return;
    TRUVCompressedBLOBStream& compressed = CompressedOfBlobStream(*blobStream);
    uint8_t* buffer = CursorRecordBuffer(cursor);
    const TRUVFieldDef& field = *FieldManager->FieldDefs->GetFieldDef(fieldNo);
    // An empty value is stored as null and takes no room in the file. OpenBlobStream tests the
    // null bit before the position, so the old position left in the buffer is not used.
    if (compressed.GetSize() == 0) {
        SetBufferBit(true, fieldNo, buffer);
        return;
    }
    // The old end of the file is where the new entry begins. With 100 bytes in the file and 30 to
    // store, the entry lies at 100 and the next one at 100 + 20 + 30 = 150. Earlier entries are
    // not overwritten.
    const int64_t end = BlobFile->GetSize();
    if (BlobFile->Seek(0, soFromEnd) != end)
        throw ERUVException::Fmt(10422, SeekFailureText, static_cast<int>(end),
                                 static_cast<int>(BlobFile->GetPosition()), static_cast<int>(end));
    TRUVStream& base = compressed.BaseStream();
    // This is the length as stored, after compression, so it can differ from the DataSize kept
    // beside it; reading needs it to know how much to copy.
    const int64_t storedLength = base.GetSize();
    uint8_t header[BlobEntryHeaderSize];
    StoreInt32LE(header, static_cast<int32_t>(compressed.Descriptor().BlockCount));
    StoreInt64LE(header + 4, compressed.Descriptor().DataSize);
    StoreInt64LE(header + 12, storedLength);
    WriteBufferToStream(header, BlobEntryHeaderSize, *BlobFile, 10145);
    base.SaveToStream(*BlobFile);
    // The position is set only after header and data are written, so a failed write leaves the
    // buffer pointing at its former entry.
    StoreInt64LE(buffer + field.BufferOffset, end);
    SetBufferBit(false, fieldNo, buffer);
}

// Entries are not freed one by one; their space comes back when the whole file is cut or replaced.
void TRUVTemporaryTableData::FreeBlobData(uint8_t*, int32_t) {}

// ----- the temporary table stream -----

void TRUVTemporaryTableData::SaveToStream(TRUVStream& stream, uint8_t, int32_t, uint8_t)
{
    std::lock_guard guard(Lock());
    // Fields, indexes, records, BLOB size and BLOB bytes follow each other in the order
    // LoadFromStream reads them, so both must change together. The BLOB file is copied whole,
    // which keeps the positions inside the records valid.
    FieldManager->SaveToStream(stream);
    IndexManager->SaveToStream(stream);
    RecordManager->SaveToStream(stream);
    // A table without a BLOB file still writes a size of 0, as the loader expects the number in
    // any case.
    const int64_t blobSize = BlobFile ? BlobFile->GetSize() : 0;
    WriteInt64ToStream(stream, blobSize, 11194);
    if (blobSize > 0) {
        BlobFile->SaveToStream(stream);
    }
    stream.Seek(0, soFromEnd);
}

// Rebuilds the table from a stream written by SaveToStream. Each part needs the one before it: the
// layout comes from the fields, the record manager takes its buffer size from the layout, and the
// records need that manager. An exception on the way leaves the table partly replaced.
void TRUVTemporaryTableData::LoadFromStream(TRUVCursor* cursor, TRUVStream& stream)
{
    TRUVTableData::LoadFromStream(cursor, stream);
    std::lock_guard guard(Lock());
    std::string name;
    // A generated name may be taken already, so new ones are made until the database finds no
    // table under it.
    do {
        name = MakeUniqueName("TEMPORARY_TABLE_");
    } while (Database->FindTableDataByName(name) != nullptr);
    TableName = name;

    FieldManager.reset();
    FieldManager = std::make_unique<TRUVBaseFieldManager>(this, nullptr);
    FieldManager->LoadFromStream(stream);
    TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    // The sizes come from the stream, so they are checked before the record layout is computed
    // from them.
    fields.CheckLoadedSizes();
    fields.CalcRecordLayout();
    // Worked out again from the loaded fields, because CreateBlobFile further down relies on it.
    HasBlobFields = 0;
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (!IsBLOBBaseType(field.BaseType))
            continue;
        HasBlobFields = 1;
        if (field.BlobBlockSize <= 0)
            throw ERUVException::Fmt(11333, "BLOB block size should be > 0 for field %s", field.Name.c_str());
    }
    ConstraintManager = std::make_unique<TRUVBaseConstraintManager>(this);  // the stream keeps none
    IndexManager.reset();
    IndexManager = std::make_unique<TRUVBaseIndexManager>(this);
    IndexManager->LoadFromStream(stream);
    CreateRecordManager(-1);
    RecordManager->LoadFromStream(stream);
    const int64_t blobSize = ReadInt64FromStream(stream, 11195);
    // The announced size is checked against the stream before the old BLOB file is dropped and the
    // copying begins.
    RequireStreamBytes(stream, blobSize, 11195);
    DeleteBlobFile();
    // A table with BLOB fields gets its file even when no bytes follow, since OpenBlobStream and
    // CloseBlobStream throw without one.
    CreateBlobFile();
    if (blobSize > 0) {
        // Bytes can follow although no field is a BLOB; the copy still needs a file to go to.
        if (!BlobFile)
            BlobFile = NewPrivateFile();
        const int64_t start = stream.GetPosition();
        BlobFile->CopyFromStream(stream, blobSize, start);
        // Sets the position right behind the BLOB bytes, wherever the copy left it, so the caller
        // can go on reading from there.
        stream.SetPosition(start + blobSize);
    }
}

// ----- the database -----

TRUVTemporaryDatabaseData::TRUVTemporaryDatabaseData() { DatabaseName = "TEMP"; }

// The database takes ownership through AddTableData, and the pointer returned is borrowed. It is
// valid until FreeTableData, which DeleteTable calls, for example when the last cursor closes.
TRUVTableData* TRUVTemporaryDatabaseData::CreateTableData(TRUVCursor* cursor)
{
    auto table = std::make_unique<TRUVTemporaryTableData>(this);
    table->TableName = CursorTableName(cursor);
    return AddTableData(std::move(table));
}

}  // namespace ruv

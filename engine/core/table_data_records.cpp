// The record level of the shared table object: reading records for a
// cursor, counting and numbering them, the insert, update and delete steps
// every engine runs (with their undo), deleting and updating all records a
// cursor sees, and the BLOB places of record buffers. See table_data.h.
#include "engine/core/table_data.h"

#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/expression_services.h"
#include "engine/core/field_manager.h"
#include "engine/core/index.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_blob_stream.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/record_manager.h"
#include "engine/base/variant.h"
#include "engine/base/byte_order.h"
#include "engine/storage/blob_place.h"
#include "engine/storage/compressed_blob_stream.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace ruv {

namespace {

// OpenBlobStream and CloseBlobStream share this layout: the count at offset 0, the size at offset
// 4, together 4 + 8 = 12 bytes, then the stored data. A change of one needs the same change in the
// other.
constexpr int32_t BlobBlockHeaderSize = BlobBlockPrefixSize;  // int32 block count, Int64 data size

// The expression is bound anew on each call, so one filter expression can test whatever buffer it
// is given.
bool TestExpression(TRUVExpression& expression, const uint8_t* recordBuffer)
{
    TRUVExpressionServices& services = ExpressionServices();
    // Field references only read the buffer; binding takes it as writable
    // because cursors hand their own buffers to it.
    services.BindToRecordBuffer(expression, const_cast<uint8_t*>(recordBuffer));
    return services.IsTrue(expression);
}

// The cursor's position, to give back (held here: no block per record).
class SavedCursorPosition {
public:
    // Saving happens here, but giving back does not happen on destruction: each path that must
    // return to the old position calls Restore itself. Restore may be called more than once, as
    // the delete steps do.
    explicit SavedCursorPosition(TRUVCursor* cursor) : cursor_(cursor) { cursor->SavePosition(saved_); }
    SavedCursorPosition(const SavedCursorPosition&) = delete;
    SavedCursorPosition& operator=(const SavedCursorPosition&) = delete;

    // Lends the saved position; the pointer is good as long as this object lives.
    const TRUVSavedPosition* Get() const { return &saved_; }
    void Restore() { cursor_->RestorePosition(&saved_); }

private:
    TRUVCursor* cursor_;
    TRUVSavedPosition saved_{};
};

// 11466 for a record of the table that could not be loaded.
ERUVException RecordNotLoadedError(const TRUVRecordID& recordID, const std::string& tableName)
{
    return ERUVException::Fmt(11466, "Error - cannot load record (PageNo = %d, PageItemNo = %d) in table '%s'",
                              static_cast<int>(recordID.PageNo), static_cast<int>(recordID.PageItemNo),
                              tableName.c_str());
}

// Each read of a cursor passes these: inline in its path.
[[gnu::always_inline]] inline void CheckNavigationOf(const TRUVTableData& table, int32_t sessionID,
                                                     TRUVNavigationRequest& request)
{
    // The three checks throw the same text, so the code tells which part was missing: 10015 the
    // record manager, 10016 the index manager, 10380 the buffer.
    if (!table.RecordManager)
        throw ERUVException(10015, "Nil pointer occured");
    if (!table.IndexManager)
        throw ERUVException(10016, "Nil pointer occured");
    if (request.RecordBuffer == nullptr)
        throw ERUVException(10380, "Nil pointer occured");
    // Filled in here for every read, so callers need not set the session in their request.
    request.SessionID = sessionID;
}

// Carries the cursor's place into a request. IndexID and LoadFields keep their defaults: a caller
// that wants index order or fewer fields sets them afterwards.
[[gnu::always_inline]] inline TRUVNavigationRequest ReadRequestOf(const TRUVCursor* cursor, uint8_t direction)
{
    TRUVNavigationRequest request;
    request.Mode = direction;
    request.RecordBuffer = cursor->RecordBuffer;
    request.RecordID = cursor->CurrentRecordID;
    request.Bof = cursor->Bof;
    request.Eof = cursor->Eof;
    return request;
}

// The counterpart of ReadRequestOf: puts the outcome of a read back into the cursor. The ID is
// stored before SetToBOF or SetToEOF, so whatever those do to the position has the last word.
[[gnu::always_inline]] inline void TakeReadResultOf(TRUVCursor* cursor, const TRUVNavigationRequest& request)
{
    switch (request.Result) {
    case nrRecordRead:
        cursor->CurrentRecordID = request.RecordID;
        cursor->Bof = cursor->Eof = false;
        break;
    case nrBOF:
        cursor->CurrentRecordID = request.RecordID;
        cursor->SetToBOF();
        break;
    case nrEOF:
        cursor->CurrentRecordID = request.RecordID;
        cursor->SetToEOF();
        break;
    default:
        // Results such as nrNotFound say nothing about the ends of the table, so the request's own
        // Bof and Eof are taken over instead of being set here.
        cursor->CurrentRecordID = request.RecordID;
        cursor->Bof = request.Bof;
        cursor->Eof = request.Eof;
        break;
    }
}

// NavigateRecord, inline in a cursor's read.
[[gnu::always_inline]] inline void NavigateRecordOf(TRUVTableData& table, int32_t sessionID,
                                                    TRUVNavigationRequest& request)
{
    CheckNavigationOf(table, sessionID, request);
    // Reading the current record needs no order, only its ID. It therefore goes to the record
    // manager even when the request names an index.
    if (request.IndexID != -1 && request.Mode != grmCurrent) {
        table.IndexManager->GetRecordByIndex(sessionID, request);
        return;
    }
    // The record manager has its own copy of the repair mode, which may date from an earlier read;
    // it is refreshed before each navigation.
    table.RecordManager->RepairMode = table.RepairMode;
    table.RecordManager->NavigateRecordID(request);
}

}  // namespace

// A set that exists but is not Ready counts as none: the reading methods rebuild it, and the steps
// that keep it in sync leave it alone.
bool TRUVTableData::HasReadyRecordSet(const TRUVCursor* cursor)
{
    return cursor != nullptr && cursor->RecordBitmap != nullptr && cursor->RecordBitmap->Ready;
}

// ----- reading -----

void TRUVTableData::CheckNavigation(int32_t sessionID, TRUVNavigationRequest& request) const
{
    CheckNavigationOf(*this, sessionID, request);
}

void TRUVTableData::NavigateRecord(int32_t sessionID, TRUVNavigationRequest& request)
{
    NavigateRecordOf(*this, sessionID, request);
}

TRUVNavigationRequest TRUVTableData::CursorReadRequest(const TRUVCursor* cursor, uint8_t direction)
{
    return ReadRequestOf(cursor, direction);
}

void TRUVTableData::TakeReadResult(TRUVCursor* cursor, const TRUVNavigationRequest& request)
{
    TakeReadResultOf(cursor, request);
}

// Only the reads below call it: inline in them.
[[gnu::always_inline]] inline uint8_t TRUVTableData::ReadCursorRecord(TRUVCursor* cursor, uint8_t direction,
                                                                      int32_t sessionID)
{
    TRUVNavigationRequest request = ReadRequestOf(cursor, direction);
    request.IndexID = cursor->CurrentIndexID;
    // In an index's order the next record is found from this one's key:
    // the fields the reader asked for are enough only when they hold it.
    if (cursor->ReadFields != nullptr && request.IndexID != -1) {
        // When the index is not open, or its key needs a field that was not asked for, LoadFields
        // keeps its default and the read is not narrowed. Otherwise the next step would start from
        // a key with unread parts.
        const TRUVIndex* index = IndexManager->FindOpenIndex(request.IndexID);
        if (index != nullptr && index->KeyHeldBy(*cursor->ReadFields))
            request.LoadFields = cursor->ReadFields;
    } else if (request.IndexID == -1) {
        request.LoadFields = cursor->ReadFields;
    }
    NavigateRecordOf(*this, sessionID, request);
    TakeReadResultOf(cursor, request);
    return request.Result;
}

uint8_t TRUVTableData::GetRecord(TRUVCursor* cursor, uint8_t direction)
{
    // ReadRecordAs takes no lock of its own, so a caller that does not come through here must
    // already hold it.
    std::lock_guard guard(Lock());
    return ReadRecordAs(cursor, direction, CursorSessionID(cursor));
}

// Reads one record in one of three ways. An empty table gives nrEOF for every direction and leaves
// the cursor's place alone. A cursor without a record filter reads straight from the index or the
// store. With a filter, the record set picks the ID first and the row is then copied from the kept
// rows or read from the store.
uint8_t TRUVTableData::ReadRecordAs(TRUVCursor* cursor, uint8_t direction, int32_t sessionID)
{
    RepairMode = cursor->RepairMode ? 1 : 0;
    SessionID = sessionID;
    // The repair mode belongs to the whole table object but is wanted for this one read. The
    // destructor clears it on every exit, a throw included, so the next cursor does not read in
    // repair mode.
    struct ClearRepairMode {
        TRUVTableData& table;
        ~ClearRepairMode() { table.RepairMode = 0; }
    } clearRepairMode{*this};

    if (GetTotalRecordCount() == 0)
        return nrEOF;
    if (!cursor->HasRecordFilter())
        return ReadCursorRecord(cursor, direction, sessionID);

    // This is where a set marked not ready after a failed sync is built again.
    if (!HasReadyRecordSet(cursor))
        RebuildRecordSet(cursor);
    TRUVNavigationRequest request = CursorReadRequest(cursor, direction);
    // Moves within the set only: it gives an ID and a result, while the record itself is not yet
    // in the cursor's buffer.
    cursor->RecordBitmap->GetRecordFromSet(request);
    if (request.Result == nrRecordRead && CopyKeptRow(cursor, request.RecordID)) {
        TakeReadResult(cursor, request);
        return request.Result;
    }
    if (request.Result == nrRecordRead) {
        // A walk forward through a long set reads its pages ahead.
        const TRUVRecordID* ahead = nullptr;
        // RecordsAhead points ahead at the coming IDs and gives their number; zero means there is
        // nothing to fetch now. This stands before the read below, so that read can already profit
        // from it.
        if (direction == CursorGetNext && RecordManager)
            if (const size_t count = cursor->RecordBitmap->RecordsAhead(TRUVBaseRecordManager::ReadAheadRecords,
                                                                        TRUVBaseRecordManager::ReadAheadFrom, ahead))
                RecordManager->ReadRecordPagesAhead(SessionID, ahead, count);
        // A fresh request by ID, so neither the direction nor an index plays a part. Only its
        // result goes back into the first request, whose ID and end flags are still the set's.
        TRUVNavigationRequest read;
        read.Mode = grmCurrent;
        read.RecordID = request.RecordID;
        read.RecordBuffer = cursor->RecordBuffer;
        read.LoadFields = cursor->ReadFields;
        NavigateRecord(SessionID, read);
        request.Result = read.Result;
    }
    // Returns before TakeReadResult, so the cursor's Bof and Eof keep the values they had.
    if (request.Result == nrNotFound) {
        // The set's record is gone: the cursor stands on it without a read.
        cursor->CurrentRecordID = request.RecordID;
        return request.Result;
    }
    TakeReadResult(cursor, request);
    return request.Result;
}

// Tells whether ScanRows may walk the store directly. That walk has storage order and applies no
// filter, so an index, a filter or repair mode rules it out, as does a cursor that did not say
// which fields it reads.
bool TRUVTableData::CanScanRows(const TRUVCursor* cursor) const
{
    if (cursor == nullptr || cursor->ReadFields == nullptr || cursor->IsIndexed() || cursor->HasRecordFilter() ||
        cursor->RepairMode || RepairMode != 0)
        return false;
    // A BLOB is read through a stream of the table, which the visit may not do.
    const TRUVFieldDefs& fields = cursor->TableFieldDefs;
    const std::vector<bool>& read = *cursor->ReadFields;
    // A field beyond the end of the read list counts as read. With a list of two entries and a
    // BLOB as field 2, 2 >= 2 holds and the scan is refused.
    for (int32_t fieldNo = 0; fieldNo < fields.GetCount(); ++fieldNo)
        if ((size_t(fieldNo) >= read.size() || read[size_t(fieldNo)]) &&
            IsBLOBBaseType(fields.GetFieldDef(fieldNo)->BaseType))
            return false;
    return true;
}

void TRUVTableData::ReadRecordPagesAhead(TRUVCursor* cursor, const TRUVRecordID* ids, size_t count)
{
    std::lock_guard guard(Lock());
    if (RecordManager)
        RecordManager->ReadRecordPagesAhead(CursorSessionID(cursor), ids, count);
}

// False means that no row was visited and the caller has to read record by record. True does not
// promise a visit: an empty table gives true as well. The test is made under the lock because it
// looks at the table's shared RepairMode.
bool TRUVTableData::ScanRows(TRUVCursor* cursor, uint8_t* recordBuffer, const TRUVRecordVisit& visit)
{
    std::lock_guard guard(Lock());
    if (!CanScanRows(cursor))
        return false;
    ScanRowsAs(cursor, recordBuffer, visit, CursorSessionID(cursor));
    return true;
}

void TRUVTableData::ScanRowsAs(TRUVCursor* cursor, uint8_t* recordBuffer, const TRUVRecordVisit& visit,
                               int32_t sessionID)
{
    SessionID = sessionID;
    // Set before the walk, so the cursor stands at EOF afterwards, also when the table is empty or
    // a visit throws.
    cursor->SetToEOF();
    if (GetTotalRecordCount() == 0)
        return;
    TRUVNavigationRequest request;
    request.Mode = grmNext;
    // grmNext together with Bof makes the walk begin at the first record.
    request.Bof = true;
    request.RecordBuffer = recordBuffer;
    request.LoadFields = cursor->ReadFields;
    // The scan calls the record manager directly and so bypasses NavigateRecordOf. The checks and
    // the session that come with it have to be applied here.
    CheckNavigationOf(*this, sessionID, request);
    // An earlier repair read may have left the manager's copy at 1: ReadRecordAs clears just the
    // table's.
    RecordManager->RepairMode = 0;
    RecordManager->ScanRecords(request, visit);
}

// The base table gives no stamp, which makes CopyKeptRow drop all kept rows and read from the
// store. An engine that can tell whether anything changed overrides this, fills the stamp and
// returns true.
bool TRUVTableData::RowKeepStamp(TRUVRowKeepStamp&) { return false; }

// The short way for a filtered cursor: serves a row only if the set already holds a copy. On false
// the cursor's position and result are untouched, and the caller reads through GetRecord. Reaching
// either end also gives false, so the ordinary read handles BOF and EOF.
bool TRUVTableData::ReadKeptRecord(TRUVCursor* cursor, uint8_t direction, uint8_t& result)
{
    std::lock_guard guard(Lock());
    // Unlike GetRecord, this does not build a missing set; it just declines.
    if (cursor->RepairMode || RepairMode != 0 || !cursor->HasRecordFilter() || !HasReadyRecordSet(cursor) ||
        !cursor->RecordBitmap->HasKeptRows())
        return false;
    TRUVNavigationRequest request = CursorReadRequest(cursor, direction);
    cursor->RecordBitmap->GetRecordFromSet(request);
    SessionID = CursorSessionID(cursor);
    if (request.Result != nrRecordRead || !CopyKeptRow(cursor, request.RecordID))
        return false;
    TakeReadResult(cursor, request);
    result = request.Result;
    return true;
}

void TRUVTableData::AddFoundRecord(TRUVRecordBitmap& set, const TRUVRecordID& recordID, const uint8_t* row)
{
    // A row is kept as plain bytes, and with an owned block those bytes include a pointer that the
    // buffer's owner will free. The set therefore stops keeping rows; the record's ID is still
    // added.
    if (set.Keeping() && OwnsBlobBlock(row))
        set.StopKeeping();
    set.AddKeptRecord(recordID, row);
}

// Serves a record from the rows kept while the set was built. True means the cursor's buffer now
// holds the row; with false the buffer is unchanged and the store must be read.
bool TRUVTableData::CopyKeptRow(TRUVCursor* cursor, const TRUVRecordID& recordID)
{
    TRUVRecordBitmap& set = *cursor->RecordBitmap;
    if (!set.HasKeptRows() || cursor->RecordBuffer == nullptr)
        return false;
    TRUVRowKeepStamp now;
    // RowKeepStamp has to succeed before its stamp can be compared, so the order of these tests
    // matters. The two size tests make sure that the copy below fits the cursor's buffer.
    if (RepairMode != 0 || !RowKeepStamp(now) || !(now == set.KeptStamp()) ||
        set.KeptRowSize() != GetRecordBufferSize() || cursor->RecordBufferSize < set.KeptRowSize()) {
        // Something may have changed since the rows were read: they go, and
        // the set's records are read from the store again.
        set.DropKeptRows();
        return false;
    }
    const uint8_t* row = set.KeptRowOfLastServed(recordID);
    // This one row was not kept. The others remain valid and are not dropped.
    if (row == nullptr)
        return false;
    std::memcpy(cursor->RecordBuffer, row, size_t(set.KeptRowSize()));
    return true;
}

// Tests the record that lies in the cursor's buffer, so the caller must have loaded it there.
// OnFilterRecord comes last and is called only for records that passed the range and both
// expressions.
bool TRUVTableData::RecordMatchesCursor(TRUVCursor* cursor)
{
    if (!IsRecordInRange(cursor))
        return false;
    if (cursor->FilterExpression != nullptr && !TestExpression(*cursor->FilterExpression, cursor->RecordBuffer))
        return false;
    if (cursor->ExtraFilterExpression != nullptr &&
        !TestExpression(*cursor->ExtraFilterExpression, cursor->RecordBuffer))
        return false;
    if (cursor->OnFilterRecord && !cursor->OnFilterRecord(*cursor))
        return false;
    return true;
}

bool TRUVTableData::IsRecordInRange(TRUVCursor* cursor)
{
    // c compares the record with the key, and a missing key leaves that side open. For a range
    // from 10 exclusive to 20 inclusive, a record with 10 gives c = 0 here and is out; one with 20
    // gives c = 0 at the end key and is in.
    if (cursor->RangeStartKey != nullptr) {
        const int32_t c = IndexManager->CompareRecordWithKey(cursor->CurrentIndexID, cursor->RecordBuffer,
                                                             cursor->RangeStartFieldCount, cursor->RangeStartKey);
        if (cursor->RangeStartExclusive ? c <= 0 : c < 0)
            return false;
    }
    if (cursor->RangeEndKey != nullptr) {
        const int32_t c = IndexManager->CompareRecordWithKey(cursor->CurrentIndexID, cursor->RecordBuffer,
                                                             cursor->RangeEndFieldCount, cursor->RangeEndKey);
        if (cursor->RangeEndExclusive ? c >= 0 : c > 0)
            return false;
    }
    return true;
}

bool TRUVTableData::RecordExists(TRUVCursor* cursor)
{
    return RecordManager->RecordExists(CursorRecordID(cursor), CursorSessionID(cursor));
}

// For a filtered cursor the count comes from its record set, so the first call may have to build
// that set. The second parameter has no effect here.
int64_t TRUVTableData::GetRecordCount(TRUVCursor* cursor, bool)
{
    std::lock_guard guard(Lock());
    if (cursor == nullptr || !cursor->HasRecordFilter())
        return GetTotalRecordCount();
    if (!HasReadyRecordSet(cursor))
        RebuildRecordSet(cursor);
    return cursor->RecordBitmap->GetRecordCount();
}

void TRUVTableData::SetRecNo(TRUVCursor* cursor, int64_t recordNumber)
{
    std::lock_guard guard(Lock());
    // Besides the count, this makes sure that a filtered cursor has a ready set, which
    // GetRecordIDAt needs below. It takes the table's lock a second time, so Lock() must allow
    // that to its owner.
    const int64_t count = GetRecordCount(cursor, false);
    if (count == 0)
        return;
    // A number past the end goes to the last record: 12 in a view of 10 becomes 10.
    if (recordNumber > count)
        recordNumber = count;
    cursor->Bof = cursor->Eof = false;
    if (cursor->HasRecordFilter()) {
        cursor->CurrentRecordID = cursor->RecordBitmap->GetRecordIDAt(recordNumber);
    } else if (cursor->IsIndexed()) {
        TRUVRecordID recordID = cursor->CurrentRecordID;
        IndexManager->GetIndex(cursor->CurrentIndexID)
            ->SetRecNo(CursorSessionID(cursor), cursor->RecordBitmap, recordID, recordNumber);
        cursor->CurrentRecordID = recordID;
    } else {
        LocateRecNo(cursor, recordNumber);
    }
}

// Gives the record's number in the order the cursor shows: from the set, from the index, or from
// storage. The answer is -1 when the cursor stands at either end, the view is empty, or an indexed
// record cannot be read.
int64_t TRUVTableData::GetRecNo(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (cursor->Bof || cursor->Eof || GetRecordCount(cursor, false) == 0)
        return -1;
    if (cursor->HasRecordFilter())
        return cursor->RecordBitmap->GetRecNoOf(cursor->CurrentRecordID);
    if (cursor->IsIndexed()) {
        // The index finds the place by the record's key, so the stored record is needed. It goes
        // into a scratch buffer to leave the cursor's own buffer, with any edit in it, as it is.
        std::vector<uint8_t> scratch(static_cast<size_t>(GetRecordBufferSize()));
        TRUVNavigationRequest read;
        read.Mode = grmCurrent;
        read.RecordID = cursor->CurrentRecordID;
        read.RecordBuffer = scratch.data();
        NavigateRecord(CursorSessionID(cursor), read);
        if (read.Result != nrRecordRead)
            return -1;
        return IndexManager->GetIndex(cursor->CurrentIndexID)
            ->GetRecNo(CursorSessionID(cursor), cursor->CurrentRecordID, cursor->RecordBitmap, scratch.data());
    }
    return RecordIDToRecNo(cursor);
}

bool TRUVTableData::LocateByExpression(TRUVCursor* cursor, TRUVExpression* expression)
{
    if (expression == nullptr)
        throw ERUVException(11375, "Nil pointer occured");
    std::lock_guard guard(Lock());
    // The search may move the cursor, so a search that finds nothing has to bring it back.
    SavedCursorPosition saved(cursor);
    TRUVRecordID found;
    if (!SearchRecord(cursor, expression, false, false, nullptr, found, true, true, nullptr)) {
        saved.Restore();
        return false;
    }
    cursor->Bof = cursor->Eof = false;
    cursor->CurrentRecordID = found;
    // The search hands over just an ID; this read brings the record into the cursor's buffer.
    GetRecord(cursor, grmCurrent);
    return true;
}

// ----- keeping a cursor's record set in step -----

void TRUVTableData::SyncCursorAfterInsert(TRUVCursor* cursor, const TRUVSavedPosition* savedPosition)
{
    // The new record is stored but not visible to this cursor, so the cursor goes back to where it
    // was. Its buffer still holds the inserted record and is read again, unless the old place was
    // BOF or EOF, where there is no record to read.
    if (!RecordMatchesCursor(cursor)) {
        cursor->RestorePosition(savedPosition);
        if (!cursor->Bof && !cursor->Eof)
            GetRecord(cursor, grmCurrent);
        return;
    }
    // In index order the record needs a place among its neighbours. Without an index it has no key
    // order to keep and is added without naming a predecessor.
    if (cursor->IsIndexed())
        PlaceInsertedRecord(cursor);
    else
        cursor->RecordBitmap->InsertRecordAt(cursor->CurrentRecordID, TRUVRecordID{}, true, false);
}

// Finds the inserted record's place in an index-ordered set by walking the index backwards to the
// nearest record the set holds. With keys 10, 20 and 30 in the index and only 10 and 30 in the
// set, a new 25 meets 20, passes it, stops at 10 and is put between 10 and 30.
void TRUVTableData::PlaceInsertedRecord(TRUVCursor* cursor)
{
    const TRUVRecordID inserted = cursor->CurrentRecordID;
    const int32_t size = GetRecordBufferSize();
    // RecordMatchesCursor tests the cursor's own buffer, so the walk must read into it and
    // overwrites the new record. PutBack restores the bytes on every exit. It is declared after
    // kept and therefore runs while kept still exists.
    std::vector<uint8_t> kept(cursor->RecordBuffer, cursor->RecordBuffer + size);
    struct PutBack {
        TRUVCursor* cursor;
        std::vector<uint8_t>& kept;
        ~PutBack() { std::memcpy(cursor->RecordBuffer, kept.data(), kept.size()); }
    } putBack{cursor, kept};

    TRUVNavigationRequest request;
    request.Mode = grmPrior;
    request.IndexID = cursor->CurrentIndexID;
    request.RecordID = inserted;
    request.RecordBuffer = cursor->RecordBuffer;
    bool found = false;
    for (;;) {
        // The request keeps the ID it just read, so each round goes one record further back.
        NavigateRecord(CursorSessionID(cursor), request);
        if (request.Result != nrRecordRead)
            break;
        // Matching the filter is not enough: SyncCursorAfterUpdate leaves out records that came to
        // match later, and the new record can only be placed behind one the set really contains.
        if (RecordMatchesCursor(cursor) && cursor->RecordBitmap->GetRecNoOf(request.RecordID) > 0) {
            found = true;
            break;
        }
    }
    if (found)
        cursor->RecordBitmap->InsertRecordAt(inserted, request.RecordID, false, false);
    else
        cursor->RecordBitmap->InsertRecordAt(inserted, TRUVRecordID{}, false, true);
}

// Runs after the record was stored. A record that still matches keeps its place unless its index
// key changed; one that no longer matches leaves the set and the cursor moves to another record.
void TRUVTableData::SyncCursorAfterUpdate(TRUVCursor* cursor)
{
    const TRUVRecordID updated = cursor->CurrentRecordID;
    if (RecordMatchesCursor(cursor)) {
        if (!cursor->IsIndexed())
            return;
        if (cursor->RecordBitmap->GetRecNoOf(updated) < 0)
            return;  // not in the cursor's view before: it does not join it
        // Without an old image the key cannot be compared and is treated as changed, which costs
        // one extra walk but keeps the order right.
        const bool keyChanged =
            cursor->OldRecordBuffer == nullptr ||
            IndexManager->CompareRecordWithKey(cursor->CurrentIndexID, cursor->RecordBuffer, 0,
                                               cursor->OldRecordBuffer) != 0;
        if (keyChanged) {
            // Removed before it is placed again, or the set would list the record twice.
            cursor->RecordBitmap->RemoveRecord(updated);
            PlaceInsertedRecord(cursor);
        }
        return;
    }
    // The record left the cursor's view: the cursor moves on to its neighbour.
    SavedCursorPosition saved(cursor);
    // Tries the next record, then from the same start the prior one, and ends at BOF if neither
    // can be read. This happens while the updated record is still in the set, because its place
    // there is the starting point; only then is it removed.
    if (GetRecord(cursor, grmNext) != nrRecordRead) {
        saved.Restore();
        if (GetRecord(cursor, grmPrior) != nrRecordRead) {
            cursor->SetToBOF();
        }
    }
    if (cursor->RecordBitmap->GetRecNoOf(updated) > 0)
        cursor->RecordBitmap->RemoveRecord(updated);
}

// ----- insert, update, delete -----

void TRUVTableData::AfterKeyChanges(TRUVCursor*) {}

// Stores the record, then adds its keys, then brings the cursor's set up to date. False means that
// the record was not stored. A failure in the key step takes the record out again and is thrown. A
// failure in the set step is no failure of the insert.
bool TRUVTableData::InsertRecordSteps(TRUVCursor* cursor, bool markBlobsStored)
{
    const int32_t sessionID = CursorSessionID(cursor);
    // Clears the loaded marks before the record is stored: from then on the blocks belong to the
    // stored record, and FreeLoadedBlobs must leave them alone. Each failure path below sets the
    // marks again.
    if (markBlobsStored)
        MarkBlobFields(false, cursor);
    SavedCursorPosition saved(cursor);
    TRUVRecordID recordID;
    bool added = false;
    try {
        added = RecordManager->AddRecord(cursor->RecordBuffer, recordID, sessionID);
    } catch (...) {
        // An exception while adding is handled like a refusal: the caller gets false, not the
        // exception.
        added = false;
    }
    if (!added) {
        if (markBlobsStored)
            MarkBlobFields(true, cursor);
        return false;
    }
    // Set before the keys are inserted, since the index manager gets the record only through the
    // cursor.
    cursor->CurrentRecordID = recordID;
    cursor->Bof = cursor->Eof = false;
    try {
        if (IndexManager->IndexDefs->GetCount() > 0)
            IndexManager->InsertRecordKeys(cursor);  // puts its own keys back on failure
        AfterKeyChanges(cursor);
    } catch (...) {
        try {
            RecordManager->RemoveAddedRecord(recordID, sessionID);
            // Called a second time because the index state has changed back since the first call
            // may have run.
            AfterKeyChanges(cursor);
        } catch (...) {
            // The caller must see the first failure.
        }
        saved.Restore();
        if (markBlobsStored)
            MarkBlobFields(true, cursor);  // the buffer owns its blocks again
        throw;
    }
    // A set that is not ready needs no care here: it is built with the new record when it is next
    // read.
    if (HasReadyRecordSet(cursor)) {
        try {
            SyncCursorAfterInsert(cursor, saved.Get());
        } catch (...) {
            // The record is stored with its keys; the cursor's view of it is
            // rebuilt from the table on its next read.
            cursor->RecordBitmap->SetReady(false);
        }
    }
    return true;
}

// Changes the keys first and the record second, and turns the keys back if the record cannot be
// stored. False means that the record is gone or was not stored; in both cases the indexes are as
// before.
bool TRUVTableData::UpdateRecordSteps(TRUVCursor* cursor, bool markBlobsStored)
{
    const int32_t sessionID = CursorSessionID(cursor);
    const bool withKeys = IndexManager->IndexDefs->GetCount() > 0;
    // The keys leave the indexes as the record is stored now, not as the
    // cursor's old-record copy has them: another cursor may have changed
    // the record since this one read it.
    std::vector<uint8_t> storedRecord;
    // Gives the cursor its own old buffer back on every exit. It is declared after storedRecord,
    // so the cursor is never left pointing into a freed vector.
    struct LendOld {
        TRUVCursor* cursor;
        uint8_t* own;
        ~LendOld() { cursor->OldRecordBuffer = own; }
    } lendOld{cursor, cursor->OldRecordBuffer};
    if (withKeys) {
        storedRecord.resize(static_cast<size_t>(GetRecordBufferSize()));
        if (!ReadStoredRecord(sessionID, cursor->CurrentRecordID, storedRecord.data()))
            return false;  // gone: nothing to update
        cursor->OldRecordBuffer = storedRecord.data();
    }
    if (withKeys)
        IndexManager->UpdateRecordKeys(cursor);  // puts its own keys back on failure
    bool stored = false;
    try {
        stored = RecordManager->UpdateRecord(cursor->RecordBuffer, cursor->CurrentRecordID, sessionID);
    } catch (...) {
        // A failure while putting the keys back is swallowed, so that the caller sees the storage
        // failure that caused it.
        if (withKeys) {
            try {
                IndexManager->RevertRecordKeys(cursor);
                AfterKeyChanges(cursor);
            } catch (...) {
            }
        }
        throw;
    }
    // Refused without an exception. There is no earlier failure to protect here, so one from
    // reverting the keys goes to the caller.
    if (!stored) {
        if (withKeys) {
            IndexManager->RevertRecordKeys(cursor);
            AfterKeyChanges(cursor);
        }
        return false;
    }
    // Done only once the record is stored: until then the buffer still owns its new BLOB blocks
    // and a cancelled edit must be able to free them.
    if (markBlobsStored)
        MarkBlobFields(false, cursor);
    AfterKeyChanges(cursor);
    if (HasReadyRecordSet(cursor)) {
        try {
            SyncCursorAfterUpdate(cursor);
        } catch (...) {
            cursor->RecordBitmap->SetReady(false);  // rebuilt on the next read
        }
    }
    return true;
}

// Deletes the cursor's record and moves the cursor to a neighbour. The order is fixed: read the
// record, find the neighbour, remove the keys, remove the record, free its BLOBs, update the set.
// Each step needs what the following ones destroy.
bool TRUVTableData::DeleteRecordSteps(TRUVCursor* cursor)
{
    const int32_t sessionID = CursorSessionID(cursor);
    const TRUVRecordID recordID = cursor->CurrentRecordID;
    // The buffer takes the stored record: its keys leave the indexes and its
    // BLOB blocks are freed once the record is gone.
    TRUVNavigationRequest current;
    current.Mode = grmCurrent;
    current.RecordID = recordID;
    current.RecordBuffer = cursor->RecordBuffer;
    // Overwrites whatever the buffer held, unsaved edits included. If the record is already gone,
    // nothing else is changed.
    NavigateRecord(sessionID, current);
    if (current.Result != nrRecordRead)
        return false;

    // Looked for while the record still exists in the table and the set, since next and prior are
    // counted from it.
    TRUVRecordID neighbour;
    bool haveNeighbour = false;
    {
        // The neighbour is read into this scratch buffer. The cursor's own buffer keeps the record
        // to be deleted, whose key values and BLOB pointers are needed below.
        std::vector<uint8_t> scratch(static_cast<size_t>(GetRecordBufferSize()));
        SavedCursorPosition saved(cursor);
        TRUVBorrowedRecordBuffer borrowed(cursor, scratch.data());
        if (GetRecord(cursor, grmNext) == nrRecordRead) {
            neighbour = cursor->CurrentRecordID;
            haveNeighbour = true;
        } else {
            // The failed move forward may have left the cursor at EOF; prior has to start from the
            // record itself.
            saved.Restore();
            if (GetRecord(cursor, grmPrior) == nrRecordRead) {
                neighbour = cursor->CurrentRecordID;
                haveNeighbour = true;
            }
        }
        saved.Restore();
    }
    cursor->CurrentRecordID = recordID;

    const bool withKeys = IndexManager->IndexDefs->GetCount() > 0;
    // The record was read just now: when the key delete cannot read it again
    // (a page that could not be read), nothing goes - the record would leave
    // its keys behind. The key delete puts its own keys back on failure.
    if (withKeys && !IndexManager->DeleteRecordKeys(cursor))
        throw RecordNotLoadedError(recordID, TableName);
    bool deleted = false;
    try {
        // DeleteRecord gets a copy, so recordID still names the deleted record when it is taken
        // out of the set.
        TRUVRecordID target = recordID;
        deleted = RecordManager->DeleteRecord(target, sessionID);
    } catch (...) {
        if (withKeys) {
            try {
                IndexManager->RestoreRecordKeys(cursor);
                AfterKeyChanges(cursor);
            } catch (...) {
            }
        }
        throw;
    }
    if (!deleted) {
        if (withKeys) {
            IndexManager->RestoreRecordKeys(cursor);
            AfterKeyChanges(cursor);
        }
        return false;
    }
    // Only now may the blocks go: after a failed delete the stored record would still point to
    // them.
    FreeBlobBuffers(cursor->RecordBuffer);
    AfterKeyChanges(cursor);
    if (HasReadyRecordSet(cursor)) {
        try {
            cursor->RecordBitmap->RemoveRecord(recordID);
        } catch (...) {
            cursor->RecordBitmap->SetReady(false);  // rebuilt on the next read
        }
    }
    // A cursor never stands on an ID it did not read: without a readable
    // neighbour it goes to BOF, also when records remain.
    if (haveNeighbour && GetRecordCount(cursor, false) > 0) {
        cursor->Bof = cursor->Eof = false;
        cursor->CurrentRecordID = neighbour;
    } else {
        cursor->SetToBOF();
    }
    return true;
}

// Takes a snapshot of IDs, so that the callers can delete or update records without disturbing the
// walk. A ready set gives its records in its own order; otherwise all records of the table come in
// storage order. A filter thus counts only through a ready set.
std::vector<TRUVRecordID> TRUVTableData::RecordsOfCursor(TRUVCursor* cursor)
{
    std::vector<TRUVRecordID> records;
    if (HasReadyRecordSet(cursor)) {
        const int64_t count = cursor->RecordBitmap->GetRecordCount();
        records.reserve(static_cast<size_t>(count));
        // Numbers in the set start at 1, so a set of three is read at 1, 2 and 3.
        for (int64_t n = 1; n <= count; ++n)
            records.push_back(cursor->RecordBitmap->GetRecordIDAt(n));
        return records;
    }
    std::vector<uint8_t> scratch(static_cast<size_t>(GetRecordBufferSize()));
    TRUVNavigationRequest request;
    request.Mode = grmNext;
    request.Bof = true;
    request.RecordBuffer = scratch.data();
    for (;;) {
        NavigateRecord(SessionID, request);
        if (request.Result != nrRecordRead)
            break;
        records.push_back(request.RecordID);
        // Bof was needed to start at the first record. Cleared, it lets the next round continue
        // from the ID just read.
        request.Bof = request.Eof = false;
    }
    return records;
}

// Deletes the records of a snapshot one by one, with the same key undo as DeleteRecordSteps but
// without looking for neighbours or keeping the set in step.
void TRUVTableData::DeleteAllRecords(TRUVCursor* cursor)
{
    const std::vector<TRUVRecordID> records = RecordsOfCursor(cursor);
    cursor->Bof = cursor->Eof = false;
    const bool withKeys = IndexManager->IndexDefs->GetCount() > 0;
    const bool deleteActions = HasDeleteActions();
    // Remembered because the referential actions may run other work on this table object and leave
    // another session in SessionID.
    const int32_t sessionID = SessionID;
    // AfterKeyChanges runs once for the whole batch instead of once per record, and also when the
    // loop throws. Its own exceptions are caught, since one that left a destructor would end the
    // program.
    struct CommitKeys {
        TRUVTableData& table;
        TRUVCursor* cursor;
        ~CommitKeys()
        {
            try {
                table.AfterKeyChanges(cursor);
            } catch (...) {
            }
        }
    } commitKeys{*this, cursor};
    for (const TRUVRecordID& recordID : records) {
        TRUVNavigationRequest read;
        read.Mode = grmCurrent;
        read.RecordID = recordID;
        read.RecordBuffer = cursor->RecordBuffer;
        NavigateRecord(SessionID, read);
        if (read.Result != nrRecordRead && deleteActions)
            continue;  // a cascade of an earlier record's delete took it
        // Without delete actions nothing in this loop could have removed the record, so failing to
        // read it is an error.
        if (read.Result != nrRecordRead)
            throw RecordNotLoadedError(recordID, TableName);
        cursor->CurrentRecordID = recordID;
        if (deleteActions) {
            // Comes before the record's own keys and data go, while the record is still complete
            // in the cursor's buffer.
            ApplyReferentialActions(cursor, false);
            SessionID = sessionID;
        }
        if (withKeys && !IndexManager->DeleteRecordKeys(cursor)) {
            if (deleteActions)
                continue;  // its own cascade took it
            throw RecordNotLoadedError(recordID, TableName);
        }
        bool deleted = false;
        try {
            TRUVRecordID target = recordID;
            deleted = RecordManager->DeleteRecord(target, SessionID);
        } catch (...) {
            if (withKeys)
                IndexManager->RestoreRecordKeys(cursor);
            throw;
        }
        // Refused without an exception: the record keeps its keys and BLOBs, and the loop goes on
        // with the next one.
        if (!deleted) {
            if (withKeys)
                IndexManager->RestoreRecordKeys(cursor);
            continue;
        }
        FreeBlobBuffers(cursor->RecordBuffer);
    }
}

// Sets the same values in each of the cursor's records. For each record the constraints are
// checked first, then the actions, the keys and the record itself follow. After a failure only the
// current record's keys are put back here; records updated before it stay updated.
void TRUVTableData::UpdateAllRecords(TRUVCursor* cursor, const std::vector<std::string>& fieldNames, bool cascade,
                                     int32_t lastValueIndex, const std::vector<void*>& values)
{
    // The parameter is the last index, not a count: 2 means three values, which needs exactly
    // three field names and at least three values. With -1 the count is 0 and the call is refused.
    const int32_t valueCount = lastValueIndex + 1;
    if (valueCount <= 0 || valueCount != static_cast<int32_t>(fieldNames.size()) ||
        valueCount > static_cast<int32_t>(values.size()))
        throw ERUVException::Fmt(11448, "Invalid item number - ItemNo = %d, ItemCount = %d", valueCount,
                                 static_cast<int>(fieldNames.size()));
    std::vector<uint8_t> oldRecord(static_cast<size_t>(GetRecordBufferSize()));
    // The index manager finds the old keys through the cursor's OldRecordBuffer, so it points to
    // this method's copy for the duration and is put back on every exit.
    uint8_t* const ownOld = cursor->OldRecordBuffer;
    cursor->OldRecordBuffer = oldRecord.data();
    struct PutBackOld {
        TRUVCursor* cursor;
        uint8_t* own;
        ~PutBackOld() { cursor->OldRecordBuffer = own; }
    } putBackOld{cursor, ownOld};

    const std::vector<TRUVRecordID> records = RecordsOfCursor(cursor);
    cursor->Bof = cursor->Eof = false;
    const bool withKeys = IndexManager->IndexDefs->GetCount() > 0;
    const bool updateActions = HasUpdateActions();
    for (const TRUVRecordID& recordID : records) {
        TRUVNavigationRequest read;
        read.Mode = grmCurrent;
        read.RecordID = recordID;
        read.RecordBuffer = cursor->RecordBuffer;
        NavigateRecord(SessionID, read);
        if (read.Result != nrRecordRead)
            throw ERUVException::Fmt(11449, "Error - cannot load record (PageNo = %d, PageItemNo = %d) in table '%s'",
                                     static_cast<int>(recordID.PageNo), static_cast<int>(recordID.PageItemNo),
                                     TableName.c_str());
        cursor->CurrentRecordID = recordID;
        // Must come before the fields are set: it keeps the old image for the constraint check and
        // for the old keys.
        std::memcpy(oldRecord.data(), cursor->RecordBuffer, oldRecord.size());
        for (int32_t i = 0; i < valueCount; ++i) {
            const int32_t fieldNo = cursor->FieldDefs.IndexOfName(fieldNames[static_cast<size_t>(i)]);
            if (fieldNo < 0)
                throw ERUVException::Fmt(11447, "Cannot find field %s in table %s",
                                         fieldNames[static_cast<size_t>(i)].c_str(), TableName.c_str());
            // The untyped pointers have to point to TRUVVariant objects; nothing here can check
            // that.
            cursor->SetFieldValue(*static_cast<const TRUVVariant*>(values[static_cast<size_t>(i)]), fieldNo,
                                  cursor->RecordBuffer, false);
        }
        const int32_t sessionID = SessionID;
        // Checked before keys or record change, so a violation leaves this record as stored. The
        // cascade flag is passed on as skipForeignKeys.
        CheckConstraints(cursor, sessionID, cascade, recordID, false, oldRecord.data(), cursor->RecordBuffer);
        if (updateActions)
            ApplyReferentialActions(cursor, true);
        // The referential actions may have changed the table's session; the record is written
        // under the one this round began with.
        SessionID = sessionID;
        if (withKeys)
            IndexManager->UpdateRecordKeys(cursor);
        bool stored = false;
        try {
            stored = RecordManager->UpdateRecord(cursor->RecordBuffer, recordID, SessionID);
        } catch (...) {
            if (withKeys)
                IndexManager->RevertRecordKeys(cursor);
            throw;
        }
        // The keys already describe the new values, so they are turned back; the loop then goes
        // on.
        if (!stored && withKeys)
            IndexManager->RevertRecordKeys(cursor);
    }
}

// ----- BLOB places -----

static_assert(BlobBufferPlaceSize == BlobPlaceSize, "record layouts and BLOB places agree");

// The mark tells who owns the block: loaded means the record buffer does and has to free it,
// otherwise it belongs to the stored record.
bool TRUVTableData::IsBlobDataLoaded(const uint8_t* recordBuffer, const TRUVFieldDef& field)
{
    return IsBlobPlaceLoaded(recordBuffer + field.BufferOffset);
}

void TRUVTableData::SetBlobDataLoaded(bool loaded, uint8_t* recordBuffer, const TRUVFieldDef& field)
{
    SetBlobPlaceLoaded(recordBuffer + field.BufferOffset, loaded);
}

// The pointer means something only while the field's null bit is clear, so callers test that bit
// first.
uint8_t* TRUVTableData::GetBlobBlock(const uint8_t* recordBuffer, const TRUVFieldDef& field)
{
    return LoadBlobPointer(recordBuffer + field.BufferOffset);
}

// Replaces just the pointer. The old block is not freed and the null bit is not changed; both are
// left to the caller.
void TRUVTableData::SetBlobBlock(uint8_t* recordBuffer, const TRUVFieldDef& field, uint8_t* block)
{
    StoreBlobPointer(recordBuffer + field.BufferOffset, block);
}

// Gives a stream on a temporary copy of the BLOB, so writing to it does not touch the record
// buffer until CloseBlobStream. The caller owns the returned stream. Until release() a throw
// destroys it.
TRUVStream* TRUVTableData::OpenBlobStream(TRUVCursor* cursor, bool, uint16_t openMode, int32_t fieldNo)
{
    std::lock_guard guard(Lock());
    const TRUVFieldDef& field = *FieldManager->FieldDefs->GetFieldDef(fieldNo);
    TRUVBLOBDescriptor descriptor;
    descriptor.BlockSize = field.BlobBlockSize;
    if (descriptor.BlockSize == 0)
        throw ERUVException(10420, "Stream block size = 0 is not allowed");
    descriptor.CompressionAlgorithm = field.BlobCompressionAlgorithm;
    descriptor.CompressionMode = field.BlobCompressionMode;
    auto stream = std::make_unique<TRUVLocalBLOBStream>(fieldNo, static_cast<uint8_t>(openMode), cursor);
    TRUVTemporaryStream& base = stream->TemporaryBase();
    const uint8_t* buffer = CursorRecordBuffer(cursor);
    // The null bit is tested last, as it can be read only when there is a buffer. Mode 0 starts
    // empty even if the field has data.
    const bool startsEmpty = openMode == 0 || buffer == nullptr || GetBufferBit(fieldNo, buffer);
    if (startsEmpty) {
        stream->WrapCompressed(descriptor, true, false);
    } else {
        const uint8_t* block = GetBlobBlock(buffer, field);
        if (block == nullptr)
            throw ERUVException(10112, "Nil pointer occured");
        descriptor.BlockCount = LoadInt32LE(block);
        descriptor.DataSize = LoadInt64LE(block + 4);
        // The stored length is not kept in the header but follows from the size of the memory
        // block: 112 bytes with a 12-byte header leave 100. DataSize cannot serve here, as it is a
        // separate value in the header.
        const int32_t storedSize = MemoryManager.GetMemSize(block) - BlobBlockHeaderSize;
        if (storedSize > 0)
            WriteBufferToStream(block + BlobBlockHeaderSize, storedSize, base, 10117);
        // Writing left the position at the end; the compressed stream has to start reading at the
        // beginning.
        base.SetPosition(0);
        stream->WrapCompressed(descriptor, false, cursor->RepairMode);
    }
    return stream.release();
}

// Turns a modified stream into a new memory block and hangs it into the record buffer. A missing
// or unmodified stream changes nothing. The stream itself is not deleted here.
void TRUVTableData::CloseBlobStream(TRUVCursor* cursor, int32_t fieldNo, TRUVStream* blobStream)
{
    std::lock_guard guard(Lock());
    if (blobStream == nullptr || blobStream->Modified == 0)
        return;
    TRUVCompressedBLOBStream& compressed = CompressedOfBlobStream(*blobStream);
    uint8_t* buffer = CursorRecordBuffer(cursor);
    const TRUVFieldDef& field = *FieldManager->FieldDefs->GetFieldDef(fieldNo);
    // Only a block that the buffer owns may be freed. One without the mark is still used by the
    // stored record and is merely replaced in the buffer.
    const bool oldLoaded = !GetBufferBit(fieldNo, buffer) && IsBlobDataLoaded(buffer, field);
    // An emptied BLOB becomes a null field. The pointer is cleared here as well because
    // FreeBlobData does so only for a block the buffer owned.
    if (compressed.GetSize() == 0) {
        if (oldLoaded)
            FreeBlobData(buffer, fieldNo);
        SetBlobBlock(buffer, field, nullptr);
        SetBufferBit(true, fieldNo, buffer);
        return;
    }
    const int64_t storedSize = compressed.GetBaseStreamSize();
    // Leaves room for the header and the memory manager's overhead, so the sum below stays within
    // int32 and the cast loses nothing.
    if (storedSize > INT32_MAX - MemoryBlockOverhead - BlobBlockHeaderSize)
        throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", INT32_MAX);
    auto* block = static_cast<uint8_t*>(MemoryManager.GetMem(static_cast<int32_t>(storedSize) + BlobBlockHeaderSize));
    StoreInt32LE(block, static_cast<int32_t>(compressed.Descriptor().BlockCount));
    StoreInt64LE(block + 4, compressed.Descriptor().DataSize);
    TRUVStream& base = compressed.BaseStream();
    // The stream may still be in use, so its position is put back after the copy.
    const int64_t position = base.GetPosition();
    base.SetPosition(0);
    const int32_t read = storedSize > 0 ? base.Read(block + BlobBlockHeaderSize, static_cast<int32_t>(storedSize)) : 0;
    base.SetPosition(position);
    // After a short read the new block is freed and the buffer still has its old one: the field is
    // unchanged.
    if (read != storedSize) {
        MemoryManager.FreeAndNillMem(block);
        throw ERUVException::Fmt(10117,
                                 "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes "
                                 "Read = %d",
                                 0, static_cast<int>(base.GetSize()), static_cast<int>(storedSize),
                                 static_cast<int>(read));
    }
    // The old block goes only after the new one is complete. FreeBlobData also sets the null bit
    // and clears the pointer, so the three calls after it must stay after it.
    if (oldLoaded)
        FreeBlobData(buffer, fieldNo);
    SetBlobBlock(buffer, field, block);
    SetBlobDataLoaded(true, buffer, field);
    SetBufferBit(false, fieldNo, buffer);
}

// Frees the block whatever its loaded mark says, so a caller that must spare stored blocks tests
// the mark first. Afterwards the field is null, which makes a second call harmless.
void TRUVTableData::FreeBlobData(uint8_t* recordBuffer, int32_t fieldNo)
{
    std::lock_guard guard(Lock());
    if (!HasBlobFields || GetBufferBit(fieldNo, recordBuffer))
        return;
    const TRUVFieldDef& field = *FieldManager->FieldDefs->GetFieldDef(fieldNo);
    uint8_t* block = GetBlobBlock(recordBuffer, field);
    // A field whose null bit is clear must have a block; a null pointer here means that bit and
    // pointer disagree.
    if (block == nullptr)
        throw ERUVException(10118, "Nil pointer occured");
    MemoryManager.FreeAndNillMem(block);
    SetBlobBlock(recordBuffer, field, nullptr);
    SetBufferBit(true, fieldNo, recordBuffer);
}

// Frees the blocks of all BLOB fields, owned by the buffer or not. That fits a record that has
// just been deleted; for a cancelled edit use FreeLoadedBlobs.
void TRUVTableData::FreeBlobBuffers(uint8_t* recordBuffer)
{
    if (!HasBlobFields || recordBuffer == nullptr)
        return;
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    for (int32_t i = 0; i < fields.GetCount(); ++i)
        if (IsBLOBBaseType(fields.GetFieldDef(i)->BaseType))
            FreeBlobData(recordBuffer, i);
}

// Frees only what the buffer owns, such as blocks made by CloseBlobStream during an edit. Blocks
// of the stored record stay, as the table still points to them.
void TRUVTableData::FreeLoadedBlobs(TRUVCursor* cursor)
{
    uint8_t* buffer = CursorRecordBuffer(cursor);
    if (!HasBlobFields || buffer == nullptr)
        return;
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (IsBLOBBaseType(field.BaseType) && !GetBufferBit(i, buffer) && IsBlobDataLoaded(buffer, field))
            FreeBlobData(buffer, i);
    }
}

// Hands ownership of all blocks over at once: false gives them to the stored record, true back to
// the buffer. Null fields have no block and are skipped.
void TRUVTableData::MarkBlobFields(bool loaded, TRUVCursor* cursor)
{
    uint8_t* buffer = CursorRecordBuffer(cursor);
    if (!HasBlobFields || buffer == nullptr)
        return;
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (IsBLOBBaseType(field.BaseType) && !GetBufferBit(i, buffer))
            SetBlobDataLoaded(loaded, buffer, field);
    }
}

// Stops at the first owned block. AddFoundRecord uses it to see whether a row can be kept as plain
// bytes.
bool TRUVTableData::OwnsBlobBlock(const uint8_t* recordBuffer) const
{
    if (!HasBlobFields || recordBuffer == nullptr)
        return false;
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (IsBLOBBaseType(field.BaseType) && !GetBufferBit(i, recordBuffer) && IsBlobDataLoaded(recordBuffer, field))
            return true;
    }
    return false;
}

// Only the blocks made by the edit are freed; the other fields of the buffer keep their edited
// values.
void TRUVTableData::CancelRecordEdit(TRUVCursor* cursor, bool) { FreeLoadedBlobs(cursor); }

}  // namespace ruv

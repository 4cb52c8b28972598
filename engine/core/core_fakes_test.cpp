// The stand-ins of core_fakes.h (no tests of their own).
#include "engine/core/core_fakes.h"

#include "engine/base/ansi_case.h"
#include "engine/base/byte_order.h"
#include "engine/base/memory.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/index_manager.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/stub_cursor.h"
#include "engine/storage/pages.h"

#include <algorithm>
#include <cstring>

namespace ruv::fakes {

// ----- cursor -----

std::unique_ptr<TRUVCursor> MakeTestCursor(TRUVBaseSession* session, const std::string& tableName)
{
    // The layers under test only read its session, table name, buffers and
    // position.
    auto cursor = std::make_unique<StubCursor>();
    // No record buffers are set here. Call SetTestCursorBuffers before an insert, update or key
    // change, because those read the record through the cursor.
    cursor->Session = session;
    cursor->TableName = tableName;
    return cursor;
}

void SetTestCursorBuffers(TRUVCursor* cursor, uint8_t* recordBuffer, uint8_t* oldRecordBuffer)
{
    cursor->RecordBuffer = recordBuffer;
    cursor->OldRecordBuffer = oldRecordBuffer;
}

int32_t TestCursorFirstFieldOffset(const TRUVCursor* cursor) { return cursor->FirstFieldOffset; }

int32_t TestCursorRecordDataSize(const TRUVCursor* cursor) { return cursor->RecordDataSize; }

// ----- paged record store -----

PagedRecordManager::PagedRecordManager(TRUVPageManager* pages, int32_t recordBufferSize) : pages_(pages)
{
    // AddRecord, UpdateRecord and NavigateRecordID copy this many bytes between the caller's
    // buffer and a page, so a record has to fit into the data part of one page.
    RecordBufferSize = recordBufferSize;
    // The page is added and applied under the same session number, and the count of 0 is stored
    // before the apply, so the committed directory starts as an empty list.
    TRUVPage* directory = pages_->AddPage(-2);
    directoryPage_ = directory->PageNo;
    StoreInt32LE(directory->GetData(), 0);
    pages_->ReleasePage(directory);
    pages_->ApplyChanges(-2);
}

std::vector<int32_t> PagedRecordManager::RecordPages(int32_t sessionID)
{
    // The directory holds a 4-byte little-endian count, then one 4-byte page number per record.
    // With records on pages 2, 5 and 9, bytes 0 to 3 hold 3 and page 5 sits at offset 4 + 4 * 1 =
    // 8. The list lives in one page, so 4096 data bytes have room for (4096 - 4) / 4 = 1023
    // records.
    TRUVPage* directory = pages_->GetPage(sessionID, directoryPage_);
    const uint8_t* data = directory->GetData();
    std::vector<int32_t> result(static_cast<size_t>(LoadInt32LE(data)));
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = LoadInt32LE(data + 4 + 4 * i);
    pages_->ReleasePage(directory);
    return result;
}

void PagedRecordManager::WriteDirectory(int32_t sessionID, const std::vector<int32_t>& records)
{
    TRUVPage* directory = pages_->GetPage(sessionID, directoryPage_);
    uint8_t* data = directory->GetData();
    // Entries past the new count are left as they were. When 2, 5, 9 shrinks to 2, 9, offset 12
    // still holds 9, but the count of 2 keeps RecordPages from reading it.
    StoreInt32LE(data, static_cast<int32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
        StoreInt32LE(data + 4 + 4 * i, records[i]);
    directory->Dirty = true;
    pages_->ReleasePage(directory);
}

void PagedRecordManager::EmptyRecords(int32_t sessionID)
{
    // RecordPages returns a copy, so the loop does not depend on the directory, which is rewritten
    // only afterwards. Applying the change is left to the caller, as in FakeTable::EmptyTable.
    for (int32_t pageNo : RecordPages(sessionID))
        pages_->RemovePage(sessionID, pageNo);
    WriteDirectory(sessionID, {});
    RecordCount = 0;
}

bool PagedRecordManager::AddRecord(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID)
{
    TRUVPage* page = pages_->AddPage(sessionID);
    std::memcpy(page->GetData(), recordBuffer, static_cast<size_t>(RecordBufferSize));
    // With one record per page the page number alone identifies the record, and the item number
    // stays 0.
    recordID = TRUVRecordID{page->PageNo, 0};
    pages_->ReleasePage(page);
    std::vector<int32_t> records = RecordPages(sessionID);
    // Appending makes the natural order the order of insertion.
    records.push_back(recordID.PageNo);
    WriteDirectory(sessionID, records);
    ++RecordCount;
    return true;
}

bool PagedRecordManager::UpdateRecord(uint8_t* recordBuffer, const TRUVRecordID& recordID, int32_t sessionID)
{
    // The session's directory decides whether the record exists. An ID that is not listed returns
    // false before a page is asked for.
    if (!RecordExists(recordID, sessionID))
        return false;
    TRUVPage* page = pages_->GetPage(sessionID, recordID.PageNo);
    std::memcpy(page->GetData(), recordBuffer, static_cast<size_t>(RecordBufferSize));
    page->Dirty = true;
    pages_->ReleasePage(page);
    return true;
}

bool PagedRecordManager::DeleteRecord(TRUVRecordID& recordID, int32_t sessionID)
{
    std::vector<int32_t> records = RecordPages(sessionID);
    auto found = std::find(records.begin(), records.end(), recordID.PageNo);
    if (found == records.end())
        return false;
    // Erasing keeps the order of the rest, so the record number of each later record falls by one.
    records.erase(found);
    WriteDirectory(sessionID, records);
    pages_->RemovePage(sessionID, recordID.PageNo);
    --RecordCount;
    return true;
}

bool PagedRecordManager::RecordExists(const TRUVRecordID& recordID, int32_t sessionID)
{
    std::vector<int32_t> records = RecordPages(sessionID);
    return std::find(records.begin(), records.end(), recordID.PageNo) != records.end();
}

void PagedRecordManager::NavigateRecordID(TRUVNavigationRequest& request)
{
    // The list is read afresh on each call, so a step sees the session's latest inserts and
    // deletes. An empty table gives nrEOF whatever the mode.
    const std::vector<int32_t> records = RecordPages(request.SessionID);
    if (records.empty()) {
        request.Result = nrEOF;
        return;
    }
    int64_t target = -1;
    // Before the first record only grmNext can move. Bof is tested before Eof, so it wins if both
    // are set.
    if (request.Bof) {
        if (request.Mode != grmNext) {
            request.Result = request.Mode == grmPrior ? nrBOF : nrNotFound;
            return;
        }
        target = 0;
    } else if (request.Eof) {
        if (request.Mode != grmPrior) {
            request.Result = request.Mode == grmNext ? nrEOF : nrNotFound;
            return;
        }
        target = int64_t(records.size()) - 1;
    } else {
        auto found = std::find(records.begin(), records.end(), request.RecordID.PageNo);
        if (found == records.end()) {
            request.Result = nrNotFound;
            return;
        }
        // With records on pages 2, 5 and 9 and the request at 5, grmNext gives index 2 (page 9)
        // and grmPrior index 0 (page 2). From 9, grmNext gives 3, which is nrEOF. Other modes keep
        // the index and read the same record again, which InMemoryIndex::GetRecord uses with
        // grmCurrent.
        target = found - records.begin();
        if (request.Mode == grmNext)
            ++target;
        else if (request.Mode == grmPrior)
            --target;
        if (target < 0) {
            request.Result = nrBOF;
            return;
        }
        if (target >= int64_t(records.size())) {
            request.Result = nrEOF;
            return;
        }
    }
    TRUVPage* page = pages_->GetPage(request.SessionID, records[size_t(target)]);
    std::memcpy(request.RecordBuffer, page->GetData(), static_cast<size_t>(RecordBufferSize));
    pages_->ReleasePage(page);
    // The position moves and the flags clear only after a successful read. Results such as nrEOF
    // leave them as they were, and a caller can walk the table by repeating the same request.
    request.RecordID = TRUVRecordID{records[size_t(target)], 0};
    request.Bof = false;
    request.Eof = false;
    request.Result = nrRecordRead;
}

int64_t PagedRecordManager::GetRecNoByRecordID(const TRUVRecordID& recordID, int32_t sessionID)
{
    const std::vector<int32_t> records = RecordPages(sessionID);
    auto found = std::find(records.begin(), records.end(), recordID.PageNo);
    // Record numbers start at 1, so the first entry gives 0 + 1; -1 means that the session does
    // not see the record.
    return found == records.end() ? -1 : (found - records.begin()) + 1;
}

// ----- locks -----

namespace {

// Returns a reference so that Lock and Unlock can change the count in place. A mode without a case
// of its own is counted as X.
int32_t& CountOf(TRUVTableLockCounters& counters, uint8_t mode)
{
    switch (mode) {
        case TableLockIS: return counters.ISCount;
        case TableLockS: return counters.SCount;
        case TableLockIRW: return counters.IRWCount;
        case TableLockRW: return counters.RWCount;
        default: return counters.XCount;
    }
}

bool Conflicts(uint8_t mode, const TRUVTableLockCounters& other)
{
    // The test is between the mode asked for and the counts of one other session. If that session
    // holds only IRW, a request for RW passes and a request for X is refused. The default case
    // serves IS and IRW.
    const bool any = other.ISCount + other.SCount + other.IRWCount + other.RWCount + other.XCount > 0;
    switch (mode) {
        case TableLockX: return any;
        case TableLockRW: return other.SCount > 0 || other.RWCount > 0 || other.XCount > 0;
        case TableLockS: return other.RWCount > 0 || other.XCount > 0;
        default: return other.XCount > 0;
    }
}

bool Holds(const TRUVTableLockCounters& c)
{
    // RecordLocked counts as holding a lock here, although Conflicts does not look at it.
    return c.ISCount + c.SCount + c.IRWCount + c.RWCount + c.XCount > 0 || c.RecordLocked != 0;
}

}  // namespace

bool FakeLockTable::Lock(const std::string& table, int32_t sessionID, TRUVTableLockCounters& counters, uint8_t mode)
{
    // Forced refusals come first and leave the counts alone. Names are compared exactly as given,
    // so code that calls this class directly must use the same upper-case names that FakeDatabase
    // passes.
    if (refuseModes.count(mode) != 0 || refuseTables.count(table) != 0)
        return false;
    // A session never conflicts with itself: one that holds S can also take X if no other session
    // holds a lock on the table. All other sessions are checked before a count goes up.
    for (auto& [other, held] : held_[table])
        if (other != sessionID && Conflicts(mode, held))
            return false;
    // Two counts rise: the session's total for the table and the caller's own share. Two callers
    // of one session that each take S bring the total to 2, and unlocking with the counters of one
    // takes off only its 1.
    ++CountOf(held_[table][sessionID], mode);
    ++CountOf(counters, mode);
    return true;
}

bool FakeLockTable::Unlock(const std::string& table, int32_t sessionID, TRUVTableLockCounters& counters)
{
    // A refused unlock leaves both the table's counts and the caller's counters unchanged.
    if (refuseUnlockOf.count(table) != 0)
        return false;
    TRUVTableLockCounters& held = held_[table][sessionID];
    for (uint8_t mode : {TableLockIS, TableLockS, TableLockIRW, TableLockRW, TableLockX}) {
        // The subtraction must come before the caller's count is cleared. Once it is 0, a second
        // Unlock with the same counters takes off nothing.
        CountOf(held, mode) -= CountOf(counters, mode);
        CountOf(counters, mode) = 0;
    }
    return true;
}

void FakeLockTable::SessionLocks(int32_t sessionID, std::vector<TRUVTableLockItemForSession>& locks)
{
    for (auto& [table, sessions] : held_) {
        auto found = sessions.find(sessionID);
        // An entry alone does not mean a lock: Unlock and Held create entries, and released locks
        // leave theirs behind with zero counts.
        if (found != sessions.end() && Holds(found->second)) {
            TRUVTableLockItemForSession item;
            item.TableName = table;
            item.Counters = found->second;
            locks.push_back(item);
        }
    }
}

void FakeLockTable::RemoveSession(int32_t sessionID)
{
    // Drops the session's totals without regard to refuseUnlockOf. Counters kept by callers are
    // not changed.
    for (auto& [table, sessions] : held_)
        sessions.erase(sessionID);
}

TRUVTableLockCounters FakeLockTable::Held(const std::string& table, int32_t sessionID)
{
    // Returns a copy, so changing the result does not change the lock table. Asking for an unknown
    // table or session adds an empty entry.
    return held_[table][sessionID];
}

// ----- page store -----

CopyingPageManager::CopyingPageManager()
{
    // The whole page is data: no bytes are set aside for a header.
    PageSize = 4096;
    DataOffset = 0;
    DataSize = PageSize;
}

// Pages are freed here and not left to the base class, because in this destructor virtual calls
// still reach this class and images_ still exists. Neither holds once the base destructor runs.
CopyingPageManager::~CopyingPageManager() { FreeAllPages(); }

namespace {

void GiveOwnBuffer(TRUVPage& page)
{
    // The callers write into page.Buffer, so a buffer that the page does not own must be replaced
    // first, or the write would land in someone else's memory. A buffer the page already owns is
    // used again.
    if (page.Buffer == nullptr || !page.OwnsBuffer) {
        page.Buffer = static_cast<uint8_t*>(MemoryManager.AllocMem(page.PageSize));
        page.OwnsBuffer = true;
    }
}

}  // namespace

void CopyingPageManager::AllocatePage(TRUVPage& page)
{
    // Numbers only go up and a freed one is not given out again, so an old record ID cannot come
    // to mean a newer page.
    page.PageNo = nextPageNo_++;
    GiveOwnBuffer(page);
    std::memset(page.Buffer, 0, PageSize);
    // The image exists from allocation on, filled with zeros, because ReadPage and WritePage throw
    // for a page without one.
    images_[page.PageNo] = std::vector<uint8_t>(PageSize, 0);
    ++PageCount;
}

void CopyingPageManager::FreePage(int32_t pageNo)
{
    images_.erase(pageNo);
    --PageCount;
}

void CopyingPageManager::ReadPage(TRUVPage& page)
{
    auto found = images_.find(page.PageNo);
    // A page that was freed or never allocated is refused before the buffer is touched. WritePage
    // reports the same case under a different number, which tells the two directions apart.
    if (found == images_.end())
        throw ERUVException(10392, "Not released page is allocated");
    GiveOwnBuffer(page);
    std::memcpy(page.Buffer, found->second.data(), PageSize);
}

void CopyingPageManager::WritePage(TRUVPage& page)
{
    auto found = images_.find(page.PageNo);
    if (found == images_.end())
        throw ERUVException(10393, "Not released page is allocated");
    // After allocation this is the only place that changes a page's image. Until it runs, ReadPage
    // gives the earlier bytes.
    std::memcpy(found->second.data(), page.Buffer, PageSize);
}

// ----- database and session -----

FakeDatabase::FakeDatabase()
{
    DatabaseName = "FAKE";
    PageManager = &pages;
}

FakeDatabase::~FakeDatabase()
{
    // Tables go while the page store they read is still here.
    while (!Tables.empty())
        FreeTableData(Tables.back().get());
}

void FakeDatabase::ConnectSession(TRUVBaseSession* session)
{
    // Picks the lowest free number from 1 up. With 1 and 3 in use, 1 is taken and 2 is free, so
    // the loop breaks with id at 2, before the increment.
    int32_t id = 1;
    for (bool taken = true; taken; ++id) {
        taken = std::any_of(Sessions.begin(), Sessions.end(), [&](TRUVBaseSession* s) { return s->SessionID == id; });
        if (!taken)
            break;
    }
    // The number is set before the base class call, so the base class already sees the session
    // under its ID.
    session->SessionID = id;
    TRUVDatabaseData::ConnectSession(session);
}

TRUVTableData* FakeDatabase::CreateTableData(TRUVCursor* cursor)
{
    return AddTableData(std::make_unique<FakeTable>(this, CursorTableName(cursor)));
}

void FakeDatabase::GetSessionTableLocks(int32_t sessionID, std::vector<TRUVTableLockItemForSession>& list)
{
    locks.SessionLocks(sessionID, list);
}

bool FakeDatabase::LockTable(const std::string& tableName, int32_t sessionID, TRUVTableLockCounters& counters,
                             uint8_t mode)
{
    // Upper-casing makes "People" and "PEOPLE" share one set of locks and lets the names match the
    // refusal sets of FakeLockTable.
    return locks.Lock(AnsiUpperCase(tableName), sessionID, counters, mode);
}

bool FakeDatabase::UnlockTable(const std::string& tableName, int32_t sessionID, TRUVTableLockCounters& counters)
{
    return locks.Unlock(AnsiUpperCase(tableName), sessionID, counters);
}

void FakeDatabase::RemoveSessionLocks(int32_t sessionID) { locks.RemoveSession(sessionID); }

FakeTable* FakeDatabase::Table(const std::string& name)
{
    // The cast holds because CreateTableData makes only FakeTable objects; a null pointer stays
    // null through it.
    return static_cast<FakeTable*>(FindTableDataByName(name));
}

FakeSession::FakeSession(FakeDatabase& database) : database_(database) { SetConnected(true); }

FakeSession::~FakeSession()
{
    // An exception that leaves a destructor ends the program, so errors from the rollback or the
    // disconnect are dropped here.
    try {
        SetConnected(false);
    } catch (...) {
    }
}

void FakeSession::SetConnected(bool connected)
{
    // Repeating the current state does nothing, so a test can disconnect by hand and the
    // destructor will not disconnect a second time.
    if (connected == connected_)
        return;
    if (connected) {
        database_.ConnectSession(this);
    } else {
        // An open transaction is rolled back while the session is still attached to the database.
        // If that throws, connected_ has not changed yet and the session still counts as
        // connected.
        if (transaction)
            Rollback();
        database_.DisconnectSession(this);
    }
    connected_ = connected;
}

void FakeSession::StartTransaction() { transaction = std::make_unique<TRUVTransaction>(this, &database_); }

void FakeSession::Commit(bool flush)
{
    try {
        transaction->Commit(flush);
    } catch (...) {
        // A failed commit frees the transaction only if it reports itself finished. Otherwise it
        // stays open and the caller can still roll it back. StartTransaction must have been called
        // before.
        if (transaction->Finished())
            TRUVTransaction::Free(transaction);
        throw;
    }
    TRUVTransaction::Free(transaction);
}

void FakeSession::Rollback()
{
    try {
        transaction->Rollback();
    } catch (...) {
        // Unlike Commit, a failed rollback frees the transaction whatever its state, and then
        // passes the error on.
        TRUVTransaction::Free(transaction);
        throw;
    }
    TRUVTransaction::Free(transaction);
}

// ----- table -----

FakeTable::FakeTable(FakeDatabase* database, const std::string& name) : TRUVTableData(database), database_(database)
{
    TableName = name;
}

FakeTable::~FakeTable()
{
    // The index objects may call back into this engine: they go first.
    SequenceManager.reset();
    IndexManager.reset();
}

void FakeTable::CreateRecordManager(int32_t)
{
    // The record size comes from the table's layout, so the fields must be known by now. The
    // session number is not used, because PagedRecordManager creates its directory under a number
    // of its own.
    RecordManager = std::make_unique<PagedRecordManager>(&database_->pages, GetRecordBufferSize());
}

void FakeTable::CreateTable(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs, TRUVConstraintDefs& constraintDefs,
                            TRUVIndexDefs& indexDefs)
{
    BuildTableFromDefinitions(cursor, fieldDefs, constraintDefs, indexDefs, 10025, true);
}

void FakeTable::EmptyTable(TRUVCursor* cursor)
{
    TRUVTableData::EmptyTable(cursor);
    RecordManager->EmptyRecords(CursorSessionID(cursor));
    // Inside a transaction the emptied pages stay the session's own changes, so they are not
    // applied here.
    if (!CursorInTransaction(cursor))
        database_->pages.ApplyChanges(CursorSessionID(cursor));
}

int FakeTable::CompareRecordIDs(const TRUVRecordID& a, const TRUVRecordID& b)
{
    // Page numbers are enough, because a page holds one record and the item number is always 0 in
    // IDs that PagedRecordManager gives out.
    return a.PageNo < b.PageNo ? -1 : (a.PageNo > b.PageNo ? 1 : 0);
}

void FakeTable::BeforeWrite(TRUVCursor* cursor)
{
    // Only a FakeSession has the transaction member used here. With another kind of session the
    // cast gives null and no lock is asked for. The writing methods call this before their first
    // change, so an exception from the lock request leaves record and keys untouched.
    auto* session = dynamic_cast<FakeSession*>(CursorSession(cursor));
    if (session != nullptr && session->transaction)
        session->transaction->LockTableForUpdate(TableName);
}

void FakeTable::AfterWrite(TRUVCursor* cursor)
{
    // Outside a transaction no later commit would apply the pages. Inside one, applying them now
    // would show uncommitted changes to other sessions.
    if (!CursorInTransaction(cursor))
        database_->pages.ApplyChanges(CursorSessionID(cursor));
}

bool FakeTable::InsertRecord(TRUVCursor* cursor)
{
    // The lock is held to the end, so the record and its index keys change as one step for other
    // code that takes the same lock.
    std::lock_guard guard(Lock());
    BeforeWrite(cursor);
    TRUVRecordID recordID;
    if (!RecordManager->AddRecord(CursorRecordBuffer(cursor), recordID, CursorSessionID(cursor)))
        return false;
    // The ID exists only once the record is stored, and InsertKey takes it from the cursor, so it
    // must be set before the keys are inserted.
    SetCursorRecordID(cursor, recordID);
    IndexManager->InsertRecordKeys(cursor);
    AfterWrite(cursor);
    return true;
}

bool FakeTable::DeleteRecord(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    BeforeWrite(cursor);
    // Here the keys go before the record, the reverse of an insert. DeleteKey works out the key
    // from the cursor's record buffer, so that buffer must still hold the values that were
    // indexed.
    IndexManager->DeleteRecordKeys(cursor);
    TRUVRecordID recordID = CursorRecordID(cursor);
    const bool deleted = RecordManager->DeleteRecord(recordID, CursorSessionID(cursor));
    AfterWrite(cursor);
    return deleted;
}

bool FakeTable::UpdateRecord(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    BeforeWrite(cursor);
    // The cursor must hold the new values in its record buffer and the values from before the edit
    // in its old one, since UpdateKey compares the two. If the record is missing, false is
    // returned before a key changes.
    if (!RecordManager->UpdateRecord(CursorRecordBuffer(cursor), CursorRecordID(cursor), CursorSessionID(cursor)))
        return false;
    IndexManager->UpdateRecordKeys(cursor);
    AfterWrite(cursor);
    return true;
}

// Counts the directory as the table's own SessionID sees it and does not use RecordCount.
int64_t FakeTable::GetTotalRecordCount() { return int64_t(Records().RecordPages(SessionID).size()); }

void FakeTable::CommitTransaction(int32_t)
{
    if (failCommit)
        throw ERUVException(1, "Table commit failed");
}

std::vector<std::optional<int32_t>> FakeTable::ReadThroughIndex(int32_t indexID, int32_t sessionID)
{
    const auto* def = static_cast<TRUVIndexDef*>(IndexManager->IndexDefs->FindByID(indexID));
    const std::string column = def->GetColumn(0).FieldName;
    std::vector<uint8_t> buffer = NewRecord(*this);
    TRUVNavigationRequest request;
    request.SessionID = sessionID;
    request.IndexID = indexID;
    request.Mode = grmNext;
    request.Bof = true;
    // The same request and buffer serve the whole walk. GetRecord finds its place by the key in
    // this buffer together with RecordID, so neither may be changed between two steps.
    request.RecordBuffer = buffer.data();
    std::vector<std::optional<int32_t>> values;
    for (;;) {
        IndexManager->GetRecordByIndex(sessionID, request);
        // Any result other than a read record ends the walk, nrNotFound as well as nrEOF.
        if (request.Result != nrRecordRead)
            break;
        values.push_back(GetIntField(*this, buffer, column));
    }
    return values;
}

// ----- in-memory index -----

int InMemoryIndex::updateKeyChanges = 0;
// Like updateKeyChanges this is shared by all indexes and outlives a test, so a test that sets it
// has to clear it again.
std::function<void(const std::string&, const std::string&)> InMemoryIndex::faultHook;

namespace {

bool KeyLess(const InMemoryKey& a, const InMemoryKey& b)
{
    // An example in order: null on page 7, 30 on page 2, 30 on page 4, 41 on page 1. The record ID
    // gives equal values a fixed order.
    if (a.value != b.value)
        return a.value < b.value;  // nullopt sorts first
    if (a.recordID.PageNo != b.recordID.PageNo)
        return a.recordID.PageNo < b.recordID.PageNo;
    return a.recordID.PageItemNo < b.recordID.PageItemNo;
}

}  // namespace

InMemoryIndex::InMemoryIndex(TRUVBaseIndexManager* manager) : TRUVIndex(manager) {}

TRUVTableData& InMemoryIndex::Table() const { return *IndexManager->TableData; }

std::vector<InMemoryKey>& InMemoryIndex::KeysOf(const TRUVTableData* table, int32_t indexID)
{
    // Tables are told apart by address, and a pair not seen before starts with an empty list. The
    // lists are shared by all sessions, unlike record pages, where a session has copies of its
    // own. References handed out stay valid when other lists are added, because std::map does not
    // move its elements.
    static std::map<std::pair<const TRUVTableData*, int32_t>, std::vector<InMemoryKey>> store;
    return store[{table, indexID}];
}

std::vector<InMemoryKey>& InMemoryIndex::Keys() { return KeysOf(&Table(), IndexDef->ObjectID); }

std::optional<int32_t> InMemoryIndex::KeyOf(const uint8_t* recordBuffer) const
{
    // GetIntField wants a vector, so the record is copied. The buffer must therefore have at least
    // GetRecordBufferSize() readable bytes.
    std::vector<uint8_t> record(recordBuffer, recordBuffer + Table().GetRecordBufferSize());
    return GetIntField(Table(), record, IndexDef->GetColumn(0).FieldName);
}

void InMemoryIndex::Fault(const char* operation) const
{
    if (faultHook)
        faultHook(operation, IndexDef->Name);
}

void InMemoryIndex::Insert(std::optional<int32_t> value, const TRUVRecordID& recordID)
{
    std::vector<InMemoryKey>& keys = Keys();
    const InMemoryKey key{value, recordID};
    // Equal values are accepted here. Uniqueness is a matter for CheckUnique, which has to run
    // before the insert.
    keys.insert(std::upper_bound(keys.begin(), keys.end(), key, KeyLess), key);
    // OpenIndex clears the keys of an index whose RootPage is -1, so the first key sets another
    // value to let the keys survive a close and reopen.
    if (IndexDef->RootPage == -1)
        IndexDef->RootPage = 1;
}

void InMemoryIndex::Remove(std::optional<int32_t> value, const TRUVRecordID& recordID)
{
    std::vector<InMemoryKey>& keys = Keys();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        // Value and record ID must both match, since several records can share a value.
        if (it->value == value && it->recordID == recordID) {
            keys.erase(it);
            return;
        }
    }
    throw ERUVException(20027, "Index error: cannot delete entry. Entry not found");
}

void InMemoryIndex::CreateIndex(TRUVCursor* cursor, const TRUVIndexDef& indexDef)
{
    // This comes before the first use of Keys(), which reads IndexDef.
    TRUVIndex::CreateIndex(cursor, indexDef);
    Keys().clear();
    std::vector<uint8_t> buffer = NewRecord(Table());
    TRUVNavigationRequest request;
    request.SessionID = CursorSessionID(cursor);
    request.Mode = grmNext;
    request.Bof = true;
    request.RecordBuffer = buffer.data();
    for (;;) {
        Table().RecordManager->NavigateRecordID(request);
        if (request.Result != nrRecordRead)
            break;
        const std::optional<int32_t> value = KeyOf(buffer.data());
        // The check sees only the keys added so far and must come before Insert, or a record would
        // collide with its own key. With values 30, 41, 30 the third record fails, and the keys
        // already added are dropped before the error is raised.
        if ((IndexDef->Unique || IndexDef->Primary) && !CheckUnique(request.SessionID, buffer.data())) {
            Keys().clear();
            throw ERUVException(2, "Duplicate key in a unique index");
        }
        Insert(value, request.RecordID);
    }
}

void InMemoryIndex::OpenIndex(const TRUVIndexDef& indexDef)
{
    TRUVIndex::OpenIndex(indexDef);
    if (IndexDef->RootPage == -1)
        Keys().clear();  // keys of an earlier table at the same address
}

void InMemoryIndex::EmptyIndex(int32_t) { Keys().clear(); }

void InMemoryIndex::GetRecord(int32_t sessionID, TRUVNavigationRequest& request)
{
    // Only movement is served here; re-reading the current record is a job for the record manager.
    if (request.Mode == grmCurrent)
        throw ERUVException(20053, "Invalid get record mode for index: grmCurrent");
    std::vector<InMemoryKey>& keys = Keys();
    if (keys.empty()) {
        request.Result = nrEOF;
        return;
    }
    int64_t target = 0;
    if (request.Bof) {
        if (request.Mode == grmPrior) {
            request.Result = nrBOF;
            return;
        }
        target = 0;
    } else if (request.Eof) {
        if (request.Mode == grmNext) {
            request.Result = nrEOF;
            return;
        }
        target = int64_t(keys.size()) - 1;
    } else {
        // The current place is looked up by value and record ID. If the buffer no longer holds the
        // value that was indexed, the result is nrNotFound.
        const InMemoryKey current{KeyOf(request.RecordBuffer), request.RecordID};
        auto found = std::find_if(keys.begin(), keys.end(), [&](const InMemoryKey& k) {
            return k.value == current.value && k.recordID == current.recordID;
        });
        if (found == keys.end()) {
            request.Result = nrNotFound;
            return;
        }
        // grmCurrent was refused above, so each mode other than grmNext steps back. With keys for
        // pages 7, 2 and 4 and the request at 2, grmNext gives index 2 (page 4) and grmPrior index
        // 0 (page 7).
        target = (found - keys.begin()) + (request.Mode == grmNext ? 1 : -1);
        if (target < 0) {
            request.Result = nrBOF;
            return;
        }
        if (target >= int64_t(keys.size())) {
            request.Result = nrEOF;
            return;
        }
    }
    // A copy is sent with grmCurrent, so the caller's request keeps its mode for the next step.
    // The copy points to the same record buffer, and the record lands where the caller expects it.
    // If the session does not see the record, the nrNotFound from the record manager is passed on.
    TRUVNavigationRequest read = request;
    read.Mode = grmCurrent;
    read.Bof = false;
    read.Eof = false;
    read.SessionID = sessionID;
    read.RecordID = keys[size_t(target)].recordID;
    Table().RecordManager->NavigateRecordID(read);
    request.RecordID = read.RecordID;
    request.Result = read.Result;
    if (read.Result == nrRecordRead) {
        request.Bof = false;
        request.Eof = false;
    }
}

int64_t InMemoryIndex::GetRecNo(int32_t, const TRUVRecordID& recordID, TRUVRecordBitmap* recordSet,
                                const uint8_t* recordBuffer)
{
    const bool throughSet = recordSet != nullptr && recordSet->Ready;
    const std::optional<int32_t> value = KeyOf(recordBuffer);
    int64_t number = 0;
    for (const InMemoryKey& key : Keys()) {
        // Keys outside the set are not counted. If the second of three keys is left out, the third
        // is number 2, and asking for the second gives -1.
        if (throughSet && recordSet->GetRecNoOf(key.recordID) < 0)
            continue;
        ++number;
        if (key.value == value && key.recordID == recordID)
            return number;
    }
    return -1;
}

void InMemoryIndex::SetRecNo(int32_t, TRUVRecordBitmap* recordSet, TRUVRecordID& recordID, int64_t recordNumber)
{
    const std::vector<InMemoryKey>& keys = Keys();
    if (keys.empty())
        throw ERUVException(20074, "Index has no pages");
    const bool throughSet = recordSet != nullptr && recordSet->Ready;
    int64_t number = 0;
    for (const InMemoryKey& key : keys) {
        if (throughSet && recordSet->GetRecNoOf(key.recordID) < 0)
            continue;
        // The ID is stored before the count is tested. A number past the end therefore leaves the
        // last counted record, and 0 or less gives the first.
        recordID = key.recordID;
        if (++number >= recordNumber)
            return;
    }
}

int32_t InMemoryIndex::CompareKeys(const uint8_t* recordBuffer, const uint8_t* keyBuffer, int32_t)
{
    const std::optional<int32_t> a = KeyOf(recordBuffer);
    const std::optional<int32_t> b = KeyOf(keyBuffer);
    // A null is less than any number. The second buffer is read as a full record, and the field
    // count is ignored because there is only one column.
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool InMemoryIndex::CheckUnique(int32_t, const uint8_t* recordBuffer)
{
    if (!(IndexDef->Unique || IndexDef->Primary))
        return true;
    const std::optional<int32_t> value = KeyOf(recordBuffer);
    const std::vector<InMemoryKey>& keys = Keys();
    // Two nulls compare equal here, so a unique index accepts only one null.
    return std::none_of(keys.begin(), keys.end(), [&](const InMemoryKey& k) { return k.value == value; });
}

bool InMemoryIndex::CheckUniqueOnUpdate(int32_t sessionID, const uint8_t* oldBuffer, const uint8_t* newBuffer)
{
    // With an unchanged value, CheckUnique would find the record's own entry and report a
    // duplicate, so equal keys are accepted first.
    return CompareKeys(oldBuffer, newBuffer, IndexDef->GetColumnCount()) == 0 || CheckUnique(sessionID, newBuffer);
}

void InMemoryIndex::InsertKey(TRUVCursor* cursor)
{
    // The hook runs before the keys are touched, so if it throws the index is as it was. DeleteKey
    // and UpdateKey do the same.
    Fault("insert");
    Insert(KeyOf(CursorRecordBuffer(cursor)), CursorRecordID(cursor));
}

void InMemoryIndex::DeleteKey(TRUVCursor* cursor)
{
    Fault("delete");
    Remove(KeyOf(CursorRecordBuffer(cursor)), CursorRecordID(cursor));
}

void InMemoryIndex::UpdateKey(TRUVCursor* cursor)
{
    Fault("update");
    const std::optional<int32_t> before = KeyOf(CursorOldRecordBuffer(cursor));
    const std::optional<int32_t> after = KeyOf(CursorRecordBuffer(cursor));
    // An edit that leaves the column alone is not counted in updateKeyChanges, though the hook has
    // already been called.
    if (before == after)
        return;
    // Remove throws if the old entry is missing; in that case the new one is not added and the
    // count does not rise.
    Remove(before, CursorRecordID(cursor));
    Insert(after, CursorRecordID(cursor));
    ++updateKeyChanges;
}

InMemoryIndexScope::InMemoryIndexScope() : previous_(TRUVBaseIndexManager::GetIndexFactory())
{
    // The earlier maker was saved in the initializer list, before this replaces it, so nested
    // scopes unwind correctly.
    TRUVBaseIndexManager::SetIndexFactory(
        [](TRUVBaseIndexManager& manager) { return std::make_unique<InMemoryIndex>(&manager); });
}

InMemoryIndexScope::~InMemoryIndexScope() { TRUVBaseIndexManager::SetIndexFactory(previous_); }

// ----- definitions and records -----

void DefineOneColumnIndex(TRUVIndexDef& index, const std::string& name, const std::string& field)
{
    index.Name = name;
    // The column must exist before GetColumn(0) can name it. Direction and case handling are left
    // at their defaults.
    index.SetColumnCount(1);
    index.GetColumn(0).FieldName = field;
}

PeopleDefinitions::PeopleDefinitions()
{
    // The order of these calls fixes the field positions: ID 0, NAME 1, AGE 2. The null bits in a
    // record use the same positions.
    TRUVFieldDef* id = fields.AddFieldDef();
    id->Name = "ID";
    id->SetDataType(AdvancedType::AutoIncInteger, 0);
    TRUVFieldDef* name = fields.AddFieldDef();
    name->Name = "NAME";
    name->SetDataType(AdvancedType::Varchar, 20);
    TRUVFieldDef* age = fields.AddFieldDef();
    age->Name = "AGE";
    age->SetDataType(AdvancedType::Integer, 0);
    DefineOneColumnIndex(*indexes.AddIndexDef(), "BY_AGE", "AGE");
}

FakeTable* CreatePeopleTable(FakeDatabase& database, TRUVCursor* cursor)
{
    PeopleDefinitions definitions;
    auto* table = static_cast<FakeTable*>(database.GetTableData(cursor));
    table->CreateTable(cursor, definitions.fields, definitions.constraints, definitions.indexes);
    return table;
}

std::vector<uint8_t> NewRecord(TRUVTableData& table)
{
    // The record store copies only GetRecordBufferSize() bytes, so the 7 extra ones never reach a
    // page.
    std::vector<uint8_t> record(static_cast<size_t>(table.GetRecordBufferSize() + 7), 0);
    const int32_t count = table.FieldManager->FieldDefs->GetCount();
    for (int32_t i = 0; i < count; ++i)
        SetBufferBit(true, i, record.data());
    return record;
}

void SetIntField(TRUVTableData& table, std::vector<uint8_t>& record, const std::string& field, int32_t value)
{
    const TRUVFieldDefs& fields = *table.FieldManager->FieldDefs;
    const int32_t index = fields.IndexOfName(field);
    StoreInt32LE(record.data() + fields.GetFieldDef(index)->BufferOffset, value);
    // A set bit means null, and NewRecord sets them all. Without clearing it, GetIntField would
    // still report null despite the stored value. The field name must exist in the table.
    SetBufferBit(false, index, record.data());
}

std::optional<int32_t> GetIntField(TRUVTableData& table, const std::vector<uint8_t>& record,
                                   const std::string& field)
{
    const TRUVFieldDefs& fields = *table.FieldManager->FieldDefs;
    const int32_t index = fields.IndexOfName(field);
    // The null bit is tested first, because the bytes of a null field are not a value; in a new
    // record they read as 0.
    if (GetBufferBit(index, record.data()))
        return std::nullopt;
    return LoadInt32LE(record.data() + fields.GetFieldDef(index)->BufferOffset);
}

namespace {

// The message of the engine error action raises, after checking its number.
std::string EngineErrorText(const std::function<void()>& action, int32_t code)
{
    try {
        action();
        // If nothing is thrown, the failure is recorded and an empty text returned, so the
        // caller's comparison usually fails as well. Exceptions of other types pass through to the
        // test.
        ADD_FAILURE() << "expected native error " << code;
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), code);
        return e.what();
    }
    return std::string();
}

}  // namespace

void ExpectEngineError(const std::function<void()>& action, int32_t code, const std::string& message)
{
    EXPECT_EQ(EngineErrorText(action, code), message);
}

void ExpectEngineErrorStart(const std::function<void()>& action, int32_t code, const std::string& text)
{
    // A message shorter than text is compared whole, so it fails the check and substr does not
    // throw.
    EXPECT_EQ(EngineErrorText(action, code).substr(0, text.size()), text);
}

}  // namespace ruv::fakes

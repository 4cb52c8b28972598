// TRUVDataSet: binding, opening and closing, buffers, bookmarks, navigation,
// index information and the field values in their client forms.
#include "engine/components/dataset.h"

#include "engine/base/ansi_case.h"
#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/extended_float.h"
#include "engine/base/memory.h"
#include "engine/base/stored_integers.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/core/cursor.h"
#include "base/dataset/database_error.h"
#include "base/dataset/number_text.h"
#include "base/dataset/timestamp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace ruv {

namespace {

// A static inside a function is built on first use, so the list exists before the first dataset
// registers, even one created during static initialisation. Changes to it are made under
// SessionLock.
std::vector<TRUVDataSet*>& DataSetList()
{
    static std::vector<TRUVDataSet*> list;
    return list;
}

// Being marked noreturn, it lets callers use the pointer after the test without an else branch.
// The code differs by caller, since the text does not.
[[noreturn]] void NilPointer(int32_t code) { throw ERUVException(code, "Nil pointer occured"); }

// Reads a value in the width the client field uses. Signedness matters only for two bytes, where
// FF FF is 65535 or -1; four bytes are read as signed, and sizes other than 2 and 4 count as eight
// bytes.
int64_t LoadClientInteger(const void* buffer, int size, bool isUnsigned)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    switch (size) {
    case 2:
        return isUnsigned ? int64_t(LoadUInt16LE(bytes)) : int64_t(int16_t(LoadUInt16LE(bytes)));
    case 4:
        return LoadInt32LE(bytes);
    default:
        return int64_t(LoadUInt64LE(bytes));
    }
}

// Counterpart of LoadClientInteger: the low bytes are kept and higher ones dropped without a
// check. No sign is asked for, because signed and unsigned values of one width share their bits.
void StoreClientInteger(void* buffer, int size, int64_t value)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    switch (size) {
    case 2:
        StoreUInt16LE(bytes, uint16_t(value));
        break;
    case 4:
        StoreInt32LE(bytes, int32_t(value));
        break;
    default:
        StoreUInt64LE(bytes, uint64_t(value));
        break;
    }
}

// Depends on the order of the constants: a type placed between Int8 and UInt32 would count as an
// integer.
bool IsIntegerBaseType(TRUVBaseFieldType type) { return type >= BaseType::Int8 && type <= BaseType::UInt32; }

// Bytes LoadStoredInteger reads for type.
int32_t StoredIntegerWidth(TRUVBaseFieldType type)
{
    // Types not listed count as eight bytes, so MakeReadPlans sooner gives up its quick form than
    // reads past a narrow slot.
    switch (type) {
    case BaseType::Int8:
    case BaseType::UInt8: return 1;
    case BaseType::Int16:
    case BaseType::UInt16: return 2;
    case BaseType::Int32:
    case BaseType::Date:
    case BaseType::Time:
    case BaseType::UInt32: return 4;
    default: return 8;
    }
}

// Wide text is a string type as well, so it has to be ruled out here: its characters cannot be
// measured by looking for a single zero byte.
bool IsAnsiTextAdvancedType(TRUVAdvancedFieldType type)
{
    return IsStringAdvancedType(type) && !IsWideAdvancedType(type) && !IsBLOBAdvancedType(type);
}

}  // namespace

std::string EngineCurrentVersionText()
{
    // Two decimals and a full stop: to_chars never consults the locale.
    constexpr double engineVersion = 4.1;
    char text[32];
    // to_chars writes no closing zero, so the end comes from result.ptr. Two fixed decimals turn
    // 4.1 into 4.10, and a blank is added after it.
    const auto result = std::to_chars(text, text + sizeof text, engineVersion, std::chars_format::fixed, 2);
    return std::string(text, result.ptr) + " ";
}

// Returns the live list without taking the lock; a caller that walks it while other threads create
// or destroy datasets must hold SessionLock itself.
const std::vector<TRUVDataSet*>& AllDataSets() { return DataSetList(); }

void RenameDatabaseInDataSets(const std::string& oldName, const std::string& newName)
{
    // The lock covers the whole walk, so no dataset can join or leave the list meanwhile. Names go
    // through AssignDatabaseName because SetDatabaseName refuses an open or bound dataset. The
    // comparison is exact, including case.
    std::lock_guard<std::recursive_mutex> lock(SessionLock());
    for (TRUVDataSet* dataSet : DataSetList())
        if (dataSet->DatabaseName() == oldName)
            dataSet->AssignDatabaseName(newName);
}

// --- life ---

TRUVDataSet::TRUVDataSet(TComponent* owner)
    : TDataSet(owner), RecordEventSender(this), advFieldDefs_(std::make_unique<TRUVAdvFieldDefs>()),
      foreignKeyDefs_(std::make_unique<TRUVForeignKeyDefs>()),
      restructureAdvFieldDefs_(std::make_unique<TRUVAdvFieldDefs>()),
      restructureForeignKeyDefs_(std::make_unique<TRUVForeignKeyDefs>())
{
    // Registration comes last, when all members exist, because other threads can find the object
    // from here on.
    std::lock_guard<std::recursive_mutex> lock(SessionLock());
    DataSetList().push_back(this);
}

// Tears down in order of dependence: cursor, spare buffers, hold on the database, entry in the
// list. Virtual calls made from here reach this class's versions, so a derived class that needs
// its own closing steps must close in its own destructor.
TRUVDataSet::~TRUVDataSet()
{
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; the cursor and database are let go below.
    }
    // Still set if Close threw halfway.
    if (handle_ != nullptr)
        FreeEngineCursor();
    // Closing moves record and key buffers into this list, so it can be emptied only afterwards.
    // The try sits inside the loop so that one failure does not keep the other blocks from being
    // freed.
    for (uint8_t*& buffer : spareBuffers_) {
        try {
            MemoryManager.FreeAndNillMem(buffer);
        } catch (...) {
            // A damaged guard cannot be reported here; the block is freed.
        }
    }
    // Clears the flags from the lowest up; with the bits 101 that is flag 0 and then flag 2. The
    // last one makes SetUsageFlag let go of the database.
    while (usageFlags_ != 0) {
        int flag = 0;
        while (!(usageFlags_ & (1u << flag)))
            ++flag;
        SetUsageFlag(flag, false);
    }
    std::lock_guard<std::recursive_mutex> lock(SessionLock());
    auto& list = DataSetList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// --- properties ---

void TRUVDataSet::SetDatabaseName(const std::string& value)
{
    // Tested before the state, so assigning the present name is harmless even on an open dataset.
    if (value == databaseName_)
        return;
    CheckInactive();
    // An inactive dataset can still be bound to its database through another usage flag, and a new
    // name would then contradict the binding.
    if (database_ != nullptr)
        DatabaseError("Cannot perform this operation on an open database", this);
    databaseName_ = value;
    // The flag follows from the name, compared without regard to case.
    inMemory_ = AnsiSameText(value, "MEMORY");
    DataEvent(TDataEvent::dePropertyChange);
}

void TRUVDataSet::SetSessionName(const std::string& value)
{
    // There is no shortcut for an equal value here: an open dataset refuses even its present
    // session name.
    CheckInactive();
    sessionName_ = value;
    DataEvent(TDataEvent::dePropertyChange);
}

void TRUVDataSet::SetInMemory(bool value)
{
    // Switching it on overwrites the database name; in the other direction SetDatabaseName derives
    // the flag from the name.
    CheckInactive();
    inMemory_ = value;
    if (value)
        databaseName_ = "MEMORY";
}

void TRUVDataSet::SetReadOnly(bool value)
{
    CheckInactive();
    readOnly_ = value;
}

// --- binding ---

TRUVDatabase* TRUVDataSet::BindDatabase()
{
    // The session is looked up at every binding, so the name set last is the one that counts. A
    // successful AcquireDatabase is paid back by ReleaseDatabaseUse in UnbindDatabase.
    TRUVSession& session = SessionList->SessionByName(sessionName_);
    return session.AcquireDatabase(databaseName_, Owner());
}

void TRUVDataSet::UnbindDatabase(TRUVDatabase* database)
{
    // A database that has lost its session has nowhere to return the use to.
    if (database != nullptr && database->Session() != nullptr)
        database->Session()->ReleaseDatabaseUse(database);
}

void TRUVDataSet::CheckSessionDatabase()
{
    // A database component left in the default session while it names
    // another one moves there when a dataset asks that session for it.
    if (sessionName_.empty() || databaseName_.empty() || DefaultSession == nullptr)
        return;
    TRUVSession* named = SessionList->FindSessionByName(sessionName_);
    // If the named session already has a database of this name, that one is used and the one in
    // the default session stays where it is.
    if (named == nullptr || named == DefaultSession || named->FindDatabaseByName(databaseName_) != nullptr)
        return;
    if (TRUVDatabase* database = DefaultSession->FindDatabaseByName(databaseName_))
        database->BindSession(true);
}

// Keeps one bit for each reason to hold the database. The first bit set binds it, the last one
// cleared releases it, and repeating a call changes nothing. With flags 0 and 1 set, clearing 0
// keeps the database bound. The bits live in 16, so a flag must lie between 0 and 15.
void TRUVDataSet::SetUsageFlag(int32_t flag, bool value)
{
    const auto bit = static_cast<uint16_t>(1u << flag);
    if (value) {
        if (usageFlags_ & bit)
            return;
        if (usageFlags_ == 0) {
            // Has to run before BindDatabase, which would otherwise look in the named session
            // before the component has moved there.
            CheckSessionDatabase();
            TRUVDatabase* database = BindDatabase();
            if (database == nullptr)
                throw ERUVException::Fmt(11245, "Cannot open database '%s'", databaseName_.c_str());
            database_ = database;
            std::lock_guard<std::recursive_mutex> lock(SessionLock());
            database_->DataSets.push_back(this);
        }
        // Set last, so a binding that throws leaves the flag clear and the next attempt starts
        // again from the beginning.
        usageFlags_ |= bit;
        return;
    }
    if (!(usageFlags_ & bit))
        return;
    usageFlags_ &= static_cast<uint16_t>(~bit);
    if (usageFlags_ != 0 || database_ == nullptr)
        return;
    // The member is cleared ahead of the release, so whatever looks at this dataset meanwhile
    // finds it unbound.
    TRUVDatabase* database = database_;
    database_ = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(SessionLock());
        auto& list = database->DataSets;
        // The list holds TDataSet pointers, hence the cast for the comparison.
        list.erase(std::remove(list.begin(), list.end(), static_cast<TDataSet*>(this)), list.end());
    }
    // Comes after the dataset has left the list, and outside the lock taken for that.
    UnbindDatabase(database);
}

// Closes and deletes a cursor of its own, while a KeptHandle is merely forgotten and lives on.
// Calling it again without a handle does no harm.
void TRUVDataSet::FreeEngineCursor()
{
    if (handle_ != nullptr && handle_ != KeptHandle) {
        handle_->KeepFieldDefs = false;
        handle_->Close();
        delete handle_;
    }
    handle_ = nullptr;
    // The plans hold offsets into this cursor's record buffer and mean nothing for another one.
    DropReadPlans();
}

// --- opening and closing ---

void TRUVDataSet::OpenCursor(bool infoQuery)
{
    positionChanged_ = false;
    // Flag 0 is the open cursor's hold on the database. It must be set first, because the next
    // line already uses database_.
    SetUsageFlag(0, true);
    // A read-only database makes the dataset read-only too; nothing here takes that back when the
    // dataset closes.
    if (database_->ReadOnly)
        readOnly_ = true;
    // An existing handle is used as it is, then a kept one, and only then is a new cursor made.
    if (handle_ == nullptr)
        handle_ = KeptHandle != nullptr ? KeptHandle : MakeEngineCursor();
    if (handle_ == nullptr)
        throw ERUVException(20001, "Error creating table handle");
    // handle_ must be in place by now: InternalOpen and InternalInitFieldDefs do little or nothing
    // without it.
    TDataSet::OpenCursor(infoQuery);
}

void TRUVDataSet::InternalOpen()
{
    // Builds up in order: definitions, index information, fields, buffer size, filter, key
    // buffers. Each step uses what the earlier ones left in the cursor or in the field lists.
    DropReadPlans();
    if (handle_ == nullptr)
        return;
    SetBookmarkSize(DataSetBookmarkSize);
    try {
        // Marked as out of date first, so the definitions of an earlier open are not taken for
        // current ones.
        FieldDefs().SetUpdated(false);
        FieldDefs().Update();
        ReadIndexInfo();
        if (oldRecordBuffer_ != nullptr)
            handle_->FreeRecordBuffer(oldRecordBuffer_);
        // Default fields are made from the definitions just read, and they have to exist before
        // the binding.
        if (DefaultFields())
            CreateFields();
        BindFields(true);
    } catch (...) {
        // A failure up to this point must not leave a half-prepared cursor behind.
        FreeEngineCursor();
        throw;
    }
    // The room for calculated fields has to be added before the first AllocRecordBuffer, which
    // takes its size from here.
    if (CalcFieldsSize() > 0)
        handle_->RecordBufferSize += CalcFieldsSize();
    if (Filtered())
        ApplyCursorFilter();
    else
        RemoveCursorFilter();
    // The buffers come back cleared, so the DropCursorRange that follows finds no range in them
    // and just resets the cursor's own.
    MakeKeyBuffers();
    DropCursorRange();
    SetUpEngineCursor();
    justPosted_ = false;
}

void TRUVDataSet::InternalInitFieldDefs()
{
    FieldDefs().Clear();
    DropReadPlans();
    if (handle_ == nullptr)
        return;
    // The cursor is told the mode before it builds its definitions.
    handle_->DesignMode = DesignMode;
    handle_->InitFieldDefs();
    EngineFieldDefs.Clear();
    EngineFieldDefs.Assign(handle_->FieldDefs);
    EngineDefsToFieldDefs(handle_->FieldDefs, handle_->ConstraintDefs, FieldDefs());
    // NOT NULL constraints name table fields: map them through the visible ones.
    EngineDefsToAdvFieldDefs(handle_->FieldDefs, handle_->TableFieldDefs, handle_->ConstraintDefs, *advFieldDefs_);
    // Both lists follow the visible fields in the same order; the double bound covers lists of
    // different length.
    for (int32_t i = 0; i < advFieldDefs_->GetCount() && i < FieldDefs().Count(); ++i)
        FieldDefs()[i].Required = advFieldDefs_->GetItem(i)->Required;
    ConstraintsToForeignKeyDefs(handle_->ConstraintDefs, *foreignKeyDefs_);
    ConstraintDefs.Clear();
    ConstraintDefs.Assign(handle_->ConstraintDefs);
    // The restructure definitions start as copies of the current ones, so an edit begins from the
    // table as it is.
    restructureAdvFieldDefs_->Assign(*advFieldDefs_);
    restructureForeignKeyDefs_->Assign(*foreignKeyDefs_);
}

void TRUVDataSet::SetActive(bool value)
{
    // A pending edit or insert is given up while the cursor it belongs to still exists.
    if (!value && (State() == TDataSetState::dsEdit || State() == TDataSetState::dsInsert))
        InternalCancel();
    TDataSet::SetActive(value);
}

// The order matters: the base class closes while handle_ is still valid, since InternalClose
// returns buffers through it. Then the cursor goes, and only then the hold on the database it was
// working in.
void TRUVDataSet::CloseCursor()
{
    positionChanged_ = false;
    TDataSet::CloseCursor();
    FreeEngineCursor();
    SetUsageFlag(0, false);
    advFieldDefs_->Clear();
    EngineIndexDefs.Clear();
}

void TRUVDataSet::InternalClose()
{
    if (handle_ != nullptr) {
        // These buffers are freed through the cursor, so this must happen before FreeEngineCursor.
        if (oldRecordBuffer_ != nullptr)
            handle_->FreeRecordBuffer(oldRecordBuffer_);
        if (searchBuffer_ != nullptr)
            handle_->FreeRecordBuffer(searchBuffer_);
        // A kept cursor outlives this close, so its filter callback has to be taken off.
        handle_->OnFilterRecord = nullptr;
        ReleaseKeyBuffers();
    }
    // Fields are unbound before the default ones are destroyed.
    BindFields(false);
    DropReadPlans();
    if (DefaultFields())
        DestroyFields();
    ResetKeyInfo();
    projectionActive_ = false;
}

// --- buffers ---

int32_t TRUVDataSet::BookmarkOffset() const { return handle_->RecordDataSize; }

TRecordBuffer TRUVDataSet::AllocRecordBuffer()
{
    // Each caller passes its own number, which tells from the error alone where the handle was
    // missing.
    CheckHandle(10052);
    return TakeBuffer(handle_->RecordBufferSize);
}

// The block usually goes to the spare list instead of back to the memory manager, and the caller's
// pointer becomes null.
void TRUVDataSet::FreeRecordBuffer(TRecordBuffer& buffer)
{
    CheckHandle(10053);
    GiveBuffer(buffer);
}

namespace {

// The spare buffers a dataset keeps: its record buffers and key buffers.
constexpr size_t SpareBufferLimit = 12;

}  // namespace

// Looks for a spare block of exactly this size, newest first, and allocates only if there is none.
// Record and key buffers share the list, which is why the size has to match. The condition tests
// before it decrements, so the unsigned index ends cleanly at 0.
uint8_t* TRUVDataSet::TakeBuffer(int32_t size)
{
    for (size_t i = spareBuffers_.size(); i-- > 0;) {
        uint8_t* buffer = spareBuffers_[i];
        if (MemoryManager.GetMemSize(buffer) != size)
            continue;
        spareBuffers_.erase(spareBuffers_.begin() + std::ptrdiff_t(i));
        // Clears what the former record or key left in the block.
        std::memset(buffer, 0, size_t(size));
        return buffer;
    }
    return static_cast<uint8_t*>(MemoryManager.AllocMem(size));
}

// Takes over the block and sets the caller's pointer to null, whether the block is kept or freed;
// a null pointer is ignored. Once 12 blocks are spare, the next one is freed.
void TRUVDataSet::GiveBuffer(uint8_t*& buffer)
{
    if (buffer == nullptr)
        return;
    if (spareBuffers_.size() < SpareBufferLimit) {
        // (Its header is checked now, as a free would.)
        MemoryManager.GetMemSize(buffer);
        spareBuffers_.push_back(buffer);
        buffer = nullptr;
        return;
    }
    MemoryManager.FreeAndNillMem(buffer);
}

// Seven bytes follow the record data: four for the page number, two for the item number and one
// for the bookmark flag. With 100 bytes of data the ID begins at 100, the flag is at 106 and the
// size is 107. A closed dataset answers 0.
int TRUVDataSet::GetRecordSize() { return handle_ != nullptr ? handle_->RecordDataSize + 7 : 0; }

// Reads back the ID that GetRecord wrote behind the data. It needs a handle, as the offset comes
// from the cursor.
TRUVRecordID TRUVDataSet::RecordIDOf(const uint8_t* buffer) const
{
    const uint8_t* at = buffer + BookmarkOffset();
    return TRUVRecordID{LoadInt32LE(at), LoadUInt16LE(at + 4)};
}

void TRUVDataSet::RefuseMissingHandle(int32_t code) { NilPointer(code); }

TGetResult TRUVDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck)
{
    CheckHandle(10041);
    // Everything other than next and prior is read as the current record.
    const uint8_t cursorMode =
        mode == TGetMode::gmNext ? CursorGetNext : (mode == TGetMode::gmPrior ? CursorGetPrior : CursorGetCurrent);
    bool copied = false;
    // Right after a post the cursor's buffer still holds the record, so a read of the current one
    // is answered by a copy instead of a visit to the engine.
    if (justPosted_ && cursorMode == CursorGetCurrent && handle_->RecordBuffer != nullptr) {
        // Copying a block onto itself with memcpy is not allowed, so an identical buffer is left
        // alone.
        if (buffer != handle_->RecordBuffer)
            std::memcpy(buffer, handle_->RecordBuffer, size_t(GetRecordSize()));
        copied = true;
        // Only the first current read after the post is answered this way.
        justPosted_ = false;
    }
    // Switched only after the copy, which needed the old pointer. From now on the cursor works in
    // the caller's buffer.
    handle_->RecordBuffer = buffer;
    // The layer sets the cursor to the record a relative move starts from
    // (SetCurrentRecord) before it asks for the next or prior one.
    uint8_t answer = CursorRecordOK;
    if (!copied) {
        // A real read ends both the shortcut after a post and the mark of a changed position.
        answer = handle_->GetRecord(cursorMode);
        justPosted_ = false;
        positionChanged_ = false;
    }
    switch (answer) {
    case CursorRecordOK: {
        // Both do nothing without calculated fields (the common read).
        if (CalcFieldsSize() > 0) {
            // Cleared before they are computed, so a field that the calculation does not set reads
            // as null and not as the value of an earlier record.
            ClearCalcFields(buffer);
            GetCalcFields(buffer);
        }
        uint8_t* at = buffer + handle_->RecordDataSize;  // BookmarkOffset()
        StoreInt32LE(at, handle_->CurrentRecordID.PageNo);
        StoreUInt16LE(at + 4, handle_->CurrentRecordID.PageItemNo);
        // GetBookmarkFlag reads 0 as bfCurrent, so a fetched record counts as an existing one.
        at[6] = 0;
        return TGetResult::grOK;
    }
    case CursorRecordBOF:
        return TGetResult::grBOF;
    case CursorRecordEOF:
        return TGetResult::grEOF;
    default:
        // The caller chooses between an exception and grError for an answer that is neither a
        // record nor an end.
        if (doCheck)
            throw ERUVException(10026, "Cannot retreive record");
        return TGetResult::grError;
    }
}

void TRUVDataSet::InitRecord(TRecordBuffer buffer)
{
    TDataSet::InitRecord(buffer);
    // A new record gets a placeholder ID, -1 and 0xFFFF, along with the inserted flag. The flag is
    // what makes GetCurrentRecord turn it down.
    uint8_t* at = buffer + BookmarkOffset();
    SetBookmarkFlag(buffer, TBookmarkFlag::bfInserted);
    StoreInt32LE(at, -1);
    StoreUInt16LE(at + 4, 0xFFFF);
}

void TRUVDataSet::InternalInitRecord(TRecordBuffer buffer)
{
    CheckHandle(10054);
    handle_->InitRecord(buffer, true);
}

void TRUVDataSet::ClearCalcFields(TRecordBuffer buffer)
{
    if (buffer == nullptr)
        NilPointer(10039);
    CheckHandle(10040);
    // A calculated slot starts with a byte that says whether it holds a value, so zeroing the area
    // makes all of them null.
    if (CalcFieldsSize() > 0)
        std::memset(buffer + CalcFieldsOffset(), 0, size_t(CalcFieldsSize()));
}

// --- bookmarks and positions ---

void TRUVDataSet::GetBookmarkData(TRecordBuffer buffer, uint8_t* data)
{
    if (buffer == nullptr)
        NilPointer(10034);
    if (data == nullptr)
        NilPointer(10035);
    CheckHandle(10036);
    // Copies only the ID; the flag byte behind it is not part of a bookmark.
    std::memcpy(data, buffer + BookmarkOffset(), TRUVRecordIDSize);
}

void TRUVDataSet::SetBookmarkData(TRecordBuffer buffer, const uint8_t* data)
{
    CheckHandle(10058);
    if (buffer == nullptr)
        NilPointer(10061);
    // Null data leaves the ID in the buffer as it was.
    if (data != nullptr)
        std::memcpy(buffer + BookmarkOffset(), data, TRUVRecordIDSize);
}

TBookmarkFlag TRUVDataSet::GetBookmarkFlag(TRecordBuffer buffer)
{
    if (buffer == nullptr)
        NilPointer(10059);
    CheckHandle(10060);
    const uint8_t flag = buffer[BookmarkOffset() + 6];
    // Zero, or a value outside 1 to 3, reads as bfCurrent.
    return flag >= 1 && flag <= 3 ? static_cast<TBookmarkFlag>(flag) : TBookmarkFlag::bfCurrent;
}

void TRUVDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag)
{
    if (buffer == nullptr || handle_ == nullptr)
        NilPointer(10057);
    const auto value = static_cast<uint8_t>(flag);
    // A flag above 3 is dropped silently, and the byte keeps its old value.
    if (value <= 3)
        buffer[BookmarkOffset() + 6] = value;
}

void TRUVDataSet::InternalGotoBookmark(const uint8_t* bookmark)
{
    if (bookmark == nullptr)
        NilPointer(10037);
    CheckHandle(10038);
    // Only moves the cursor's idea of where it stands; no record is read or checked. The end marks
    // are cleared, since a bookmark lies between the ends.
    handle_->CurrentRecordID = TRUVRecordID{LoadInt32LE(bookmark), LoadUInt16LE(bookmark + 4)};
    handle_->Bof = false;
    handle_->Eof = false;
    // The buffer of the last post no longer belongs to the current position.
    justPosted_ = false;
}

void TRUVDataSet::InternalSetToRecord(TRecordBuffer buffer)
{
    CheckHandle(10046);
    if (buffer == nullptr)
        NilPointer(10047);
    InternalGotoBookmark(buffer + BookmarkOffset());
}

void TRUVDataSet::InternalFirst()
{
    CheckHandle(10044);
    // Otherwise the next read of the current record could be answered with the one just posted.
    justPosted_ = false;
    handle_->SetToBOF();
}

void TRUVDataSet::InternalLast()
{
    CheckHandle(10045);
    justPosted_ = false;
    handle_->SetToEOF();
}

int TRUVDataSet::GetRecordCount()
{
    if (!Active())
        return 0;
    CheckHandle(10056);
    const int64_t count = handle_->GetRecordCount();
    // The engine counts in 64 bits. A count of 3000000000 raises here, where a plain cast would
    // give a negative number.
    if (count > INT32_MAX || count < INT32_MIN)
        throw ERUVException::Fmt(10056, "Record count %lld does not fit in 32 bits", static_cast<long long>(count));
    return static_cast<int>(count);
}

int TRUVDataSet::GetRecNo()
{
    CheckHandle(10043);
    // A record being inserted has no number yet.
    if (State() == TDataSetState::dsInsert)
        return -1;
    TRecordBuffer buffer = CurrentStateBuffer();
    if (buffer == nullptr)
        return -1;
    // The cursor may stand elsewhere, for instance on the last record read ahead. It is therefore
    // pointed at the active buffer and the ID stored there before it is asked for a number.
    handle_->RecordBuffer = buffer;
    handle_->Bof = false;
    handle_->Eof = false;
    handle_->CurrentRecordID = RecordIDOf(buffer);
    const int64_t recNo = handle_->GetRecNo();
    // The cursor now stands on the active record, wherever the layer left it.
    CursorPosChanged();
    if (recNo > INT32_MAX || recNo < INT32_MIN)
        throw ERUVException::Fmt(10043, "Record number %lld does not fit in 32 bits", static_cast<long long>(recNo));
    return static_cast<int>(recNo);
}

void TRUVDataSet::SetRecNo(int value)
{
    CheckHandle(10042);
    // The scroll events enclose the whole move. In between the cursor jumps first, and Resync then
    // fills the record buffers from its new place.
    DoBeforeScroll();
    handle_->SetRecNo(value);
    positionChanged_ = true;
    justPosted_ = false;
    Resync(0);
    DoAfterScroll();
}

bool TRUVDataSet::BookmarkValid(const TBookmark& bookmark)
{
    // A bookmark too short to hold an ID is invalid, and this is answered even without a handle.
    if (bookmark.size() < size_t(TRUVRecordIDSize))
        return false;
    CheckHandle(10064);
    // The test moves the cursor, so the position is saved and then restored on both ways out, with
    // or without an exception.
    TRUVSavedPosition* saved = handle_->SavePosition();
    bool exists = false;
    try {
        handle_->CurrentRecordID = TRUVRecordID{LoadInt32LE(bookmark.data()), LoadUInt16LE(bookmark.data() + 4)};
        exists = handle_->RecordExists();
    } catch (...) {
        handle_->RestorePosition(saved);
        handle_->FreePosition(saved);
        throw;
    }
    handle_->RestorePosition(saved);
    handle_->FreePosition(saved);
    return exists;
}

// Gives -1 for a record that no longer exists. Otherwise it leaves the cursor on the bookmarked
// record, so a caller that minds must save the position, as CompareBookmarks does.
int64_t TRUVDataSet::BookmarkRecNo(const TBookmark& bookmark)
{
    if (!BookmarkValid(bookmark))
        return -1;
    // BookmarkValid has put the old position back, so the ID has to be set again.
    handle_->CurrentRecordID = TRUVRecordID{LoadInt32LE(bookmark.data()), LoadUInt16LE(bookmark.data() + 4)};
    handle_->Bof = false;
    handle_->Eof = false;
    return handle_->GetRecNo();
}

// Orders bookmarks by their record numbers in the present order of the cursor, not by page and
// item. An empty bookmark sorts after a filled one, and two empty ones are equal.
int TRUVDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b)
{
    if (a.empty() && b.empty())
        return 0;
    if (a.empty())
        return 1;
    if (b.empty())
        return -1;
    CheckHandle(10063);
    TRUVSavedPosition* saved = handle_->SavePosition();
    uint8_t* savedBuffer = handle_->RecordBuffer;
    // Gives the cursor a buffer of its own for the comparison, so that reads made on the way
    // cannot overwrite the record on display.
    uint8_t* scratch = handle_->AllocRecordBuffer();
    handle_->RecordBuffer = scratch;
    int result = 0;
    try {
        const int64_t first = BookmarkRecNo(a);
        const int64_t second = BookmarkRecNo(b);
        // A bookmark whose record is gone has number -1, so it sorts before those that exist, and
        // two such bookmarks compare as equal.
        result = first == second ? 0 : (first > second ? 1 : -1);
    } catch (...) {
        handle_->RestorePosition(saved);
        handle_->FreePosition(saved);
        handle_->RecordBuffer = savedBuffer;
        handle_->FreeRecordBuffer(scratch);
        throw;
    }
    handle_->RestorePosition(saved);
    handle_->FreePosition(saved);
    handle_->RecordBuffer = savedBuffer;
    handle_->FreeRecordBuffer(scratch);
    return result;
}

bool TRUVDataSet::GetCurrentRecord(TRecordBuffer buffer)
{
    if (handle_ == nullptr || IsEmpty() || ActiveBuffer() == nullptr ||
        GetBookmarkFlag(ActiveBuffer()) != TBookmarkFlag::bfCurrent)
        return false;
    // The cursor may be away from the active record, so it is brought back before it reads the
    // current one.
    UpdateCursorPos();
    uint8_t* own = handle_->RecordBuffer;
    // The caller's buffer is lent to the cursor for one read, and the cursor's own is put back
    // afterwards.
    handle_->RecordBuffer = buffer;
    const bool ok = handle_->GetRecord(CursorGetCurrent) == CursorRecordOK;
    handle_->RecordBuffer = own;
    return ok;
}

void TRUVDataSet::InternalRefresh()
{
    positionChanged_ = false;
    justPosted_ = false;
    if (!Active() || handle_ == nullptr)
        return;
    DataEvent(TDataEvent::deDataSetChange);
    // Removed and then applied again, so the cursor takes up the filter as it is set now.
    RemoveCursorFilter();
    if (Filtered())
        ApplyCursorFilter();
    handle_->InvalidateRecordSet();
    // If the current record can no longer be read, perhaps because it was deleted, the cursor goes
    // back to the start.
    if (handle_->RecordBuffer == nullptr || handle_->GetRecord(CursorGetCurrent) != CursorRecordOK)
        InternalFirst();
}

// --- index information ---

void TRUVDataSet::ResetKeyInfo()
{
    // A count of 0 also switches off the index check that SetFieldData makes while a key is being
    // set.
    keyFieldCount_ = 0;
    keyFieldNumbers_.clear();
    keyDataSize_ = 0;
}

void TRUVDataSet::ReadIndexInfo()
{
    // Without a selected index there are no key fields, and that is a normal state, not an error.
    if (handle_ == nullptr || handle_->IndexName.empty() || handle_->CurrentIndexID == -1) {
        ResetKeyInfo();
        return;
    }
    const TRUVIndexDef* index = handle_->IndexDefs.FindIndexDef(handle_->IndexName);
    if (index == nullptr)
        throw ERUVException::Fmt(10325, "Cannot find index %s", handle_->IndexName.c_str());
    keyFieldCount_ = index->GetColumnCount();
    keyFieldNumbers_.assign(size_t(keyFieldCount_), 0);
    keyDataSize_ = 0;
    for (int32_t i = 0; i < keyFieldCount_; ++i) {
        const std::string& name = index->GetColumn(i).FieldName;
        // Positions count from 0, while the numbers stored below count from 1 to match
        // TField::FieldNo.
        int32_t position = handle_->FieldDefs.IndexOfName(name);
        // A projected cursor (a query's result) may show the key field under
        // another name, or not at all; then the dataset has no key fields.
        const int32_t tableFieldNo = handle_->TableFieldDefs.IndexOfName(name);
        // An equal name is not enough: the visible field must also stand for the same table field.
        // If a query shows ID as Code, the name ID is not found, but the field whose TableFieldNo
        // is that of ID is, and its position is used.
        if (tableFieldNo >= 0 && (position < 0 || handle_->FieldDefs.GetFieldDef(position)->TableFieldNo != tableFieldNo)) {
            position = -1;
            for (int32_t f = 0; f < handle_->FieldDefs.GetCount() && position < 0; ++f)
                if (handle_->FieldDefs.GetFieldDef(f)->TableFieldNo == tableFieldNo)
                    position = f;
            if (position < 0) {
                ResetKeyInfo();
                return;
            }
        }
        // The numbers are kept in 16 bits, so a position beyond them is refused like a missing
        // field.
        if (position < 0 || position + 1 > UINT16_MAX)
            throw ERUVException::Fmt(10325, "Cannot find index field %s", name.c_str());
        keyFieldNumbers_[size_t(i)] = static_cast<uint16_t>(position + 1);
        keyDataSize_ += handle_->FieldDefs.GetFieldDef(position)->StoredDataSize;
    }
}

void TRUVDataSet::SelectCursorIndex(const std::string& indexName)
{
    // The range was set for the old index, so it goes first, while that index is still selected.
    DropCursorRange();
    // The cursor is placed on the active record before the order changes.
    UpdateCursorPos();
    handle_->InvalidateRecordSet();
    handle_->SetIndexName(indexName);
    // If the cursor ends up without an index its name is emptied too, so that ReadIndexInfo finds
    // a consistent state.
    handle_->IndexName = handle_->CurrentIndexID == -1 ? std::string() : indexName;
    keyDataSize_ = 0;
    keyFieldCount_ = 0;
    ReadIndexInfo();
}

// Takes back a key range and tells whether one had been set. The cursor's own range is cleared in
// both cases, and only the key buffers and the result differ.
bool TRUVDataSet::DropCursorRange()
{
    CheckHandle(10287);
    const int32_t header = handle_->KeyBufferSize - KeyBufferTailSize;
    uint8_t* start = keyBuffers_[kiCurRangeStart];
    uint8_t* end = keyBuffers_[kiCurRangeEnd];
    // The tail of a key buffer begins with a byte that is not zero once the buffer serves as a
    // bound. One marked bound is enough to clear both.
    const bool applied = (start != nullptr && start[header] != 0) || (end != nullptr && end[header] != 0);
    if (!applied) {
        handle_->ClearCursorKeyRange();
        return false;
    }
    ClearKeyBuffer(start);
    ClearKeyBuffer(end);
    handle_->ClearCursorKeyRange();
    return true;
}

bool TRUVDataSet::HasCurrentIndex()
{
    CheckHandle(10381);
    return handle_->IsIndexed();
}

uint8_t* TRUVDataSet::ClearKeyBuffer(uint8_t* buffer)
{
    CheckHandle(10280);
    handle_->InitKeyBuffer(buffer);
    return buffer;
}

void TRUVDataSet::MakeKeyBuffers()
{
    CheckHandle(10281);
    try {
        for (auto& buffer : keyBuffers_) {
            buffer = TakeBuffer(handle_->KeyBufferSize);
            ClearKeyBuffer(buffer);
        }
    } catch (...) {
        // Buffers taken before the failure go back to the spare list; entries still null are
        // skipped by GiveBuffer.
        ReleaseKeyBuffers();
        throw;
    }
}

void TRUVDataSet::ReleaseKeyBuffers()
{
    for (auto& buffer : keyBuffers_)
        GiveBuffer(buffer);
    // Must not go on pointing at a buffer that has been handed back.
    editedKeyBuffer_ = nullptr;
}

bool TRUVDataSet::GetIsIndexField(const TField* field)
{
    // Calculated and lookup fields may have no positive number and can then never belong to an
    // index. The comparison relies on keyFieldNumbers_ counting from 1 as well.
    const int fieldNo = field->FieldNo();
    if (fieldNo <= 0)
        return false;
    for (int32_t i = 0; i < keyFieldCount_ && i < int32_t(keyFieldNumbers_.size()); ++i)
        if (keyFieldNumbers_[size_t(i)] == fieldNo)
            return true;
    return false;
}

// --- field values ---

TRUVAdvancedFieldType TRUVDataSet::AdvancedTypeOf(int fieldNo) const
{
    // Field numbers begin at 1 and the list at 0, so fieldNo must be at least 1.
    return advFieldDefs_->GetItem(fieldNo - 1)->DataType;
}

// Works out once where each visible field's null bit and value lie in the record buffer, so that
// later reads need no definitions. Entry i belongs to field number i + 1.
void TRUVDataSet::MakeReadPlans()
{
    readPlans_.clear();
    const TRUVFieldDefs& visible = handle_->FieldDefs;
    const TRUVFieldDefs& table = handle_->TableFieldDefs;
    const int32_t tableCount = table.GetCount();
    for (int32_t i = 0; i < visible.GetCount(); ++i) {
        const TRUVFieldDef& def = *visible.GetFieldDef(i);
        // Stopping, rather than skipping, keeps the entries aligned with the field numbers. Fields
        // from here on have no plan and take the general way.
        if (def.TableFieldNo < 0 || def.TableFieldNo >= tableCount)
            break;  // read the general way, which reports the number
        const TRUVFieldDef& stored = *table.GetFieldDef(def.TableFieldNo);
        FieldReadPlan plan;
        // Null bits are packed eight to a byte by table field number: field 10 is found in byte 1
        // with mask 4.
        plan.nullByte = def.TableFieldNo / 8;
        plan.nullMask = uint8_t(1u << (def.TableFieldNo % 8));
        plan.offset = stored.BufferOffset;
        // The visible and the stored type must agree on the form, because the bytes are read from
        // the stored slot without conversion.
        if (IsAnsiTextAdvancedType(def.AdvancedType) && IsAnsiTextAdvancedType(stored.AdvancedType)) {
            plan.form = FieldReadPlan::Form::AnsiText;
            // The last byte of the slot is left for the closing zero, so a slot of 21 bytes gives
            // at most 20 characters.
            plan.textLimit = std::max(stored.BufferDataSize - 1, 0);
        } else if (!IsStringAdvancedType(def.AdvancedType) && !IsBLOBAdvancedType(def.AdvancedType) &&
                   IsIntegerBaseType(def.BaseType) && !IsStringAdvancedType(stored.AdvancedType) &&
                   !IsBLOBAdvancedType(stored.AdvancedType) &&
                   stored.BufferDataSize >= StoredIntegerWidth(def.BaseType)) {
            plan.form = FieldReadPlan::Form::Integer;
            plan.base = def.BaseType;
        }
        // A field that fits neither form still gets its entry, and with it the quick test for
        // null.
        readPlans_.push_back(plan);
    }
    readPlansMade_ = true;
}

// Answers whether the field holds a value, and copies it in client form if a buffer is given.
// Calculated fields come from their own area, simple types through the read plans, and the rest
// through GetFieldDataGeneral.
bool TRUVDataSet::GetFieldData(const TField* field, void* buffer)
{
    TRecordBuffer record = CurrentStateBuffer();
    if (!Active() || record == nullptr)
        return false;
    if (handle_ == nullptr)
        NilPointer(10050);
    const int fieldNo = field->FieldNo();
    if (fieldNo <= 0 || field->Calculated() || field->Lookup()) {
        const uint8_t* slot = record + CalcFieldsOffset() + field->Offset();
        // The first byte of the slot says whether there is a value; the value itself starts behind
        // it.
        if (slot[0] != 0 && buffer != nullptr)
            std::memcpy(buffer, slot + 1, size_t(field->DataSize()));
        return slot[0] != 0;
    }
    // Made at the first read after DropReadPlans, so a change of definitions costs nothing until a
    // field is read.
    if (!readPlansMade_)
        MakeReadPlans();
    if (size_t(fieldNo - 1) < readPlans_.size()) {
        const FieldReadPlan& plan = readPlans_[size_t(fieldNo - 1)];
        // A set bit means null.
        if ((record[plan.nullByte] & plan.nullMask) != 0)
            return false;
        if (buffer == nullptr)
            return true;
        const uint8_t* slot = record + plan.offset;
        if (plan.form == FieldReadPlan::Form::AnsiText) {
            // The search stops at the limit, so text without a zero is cut there. For hi in a slot
            // of 21 bytes the length is 2 and three bytes are written, the zero included.
            const void* zero = plan.textLimit > 0 ? std::memchr(slot, 0, size_t(plan.textLimit)) : nullptr;
            const size_t length =
                zero != nullptr ? size_t(static_cast<const uint8_t*>(zero) - slot) : size_t(plan.textLimit);
            std::memcpy(buffer, slot, length);
            static_cast<uint8_t*>(buffer)[length] = 0;
            return true;
        }
        if (plan.form == FieldReadPlan::Form::Integer) {
            // Stored and client widths may differ: a one-byte value goes out in the size of the
            // client field.
            StoreClientInteger(buffer, field->DataSize(), LoadStoredInteger(slot, plan.base));
            return true;
        }
    }
    return GetFieldDataGeneral(field, buffer, record);
}

// Gives the value without copying it. Text is a pointer into the record buffer and holds only as
// long as that buffer keeps its content. A view left at None tells the caller to use GetFieldData
// instead.
TFieldValueView TRUVDataSet::ViewFieldValue(const TField* field)
{
    TFieldValueView view;
    if (handle_ == nullptr)
        return view;  // GetFieldData reports it (or answers null while closed)
    TRecordBuffer record = CurrentStateBuffer();
    if (!Active() || record == nullptr) {
        view.kind = TFieldValueView::Kind::Null;
        return view;
    }
    const FieldReadPlan* plan = ReadPlanOf(field);
    if (plan == nullptr)
        return view;
    switch (plan->form) {
    case FieldReadPlan::Form::General:
        break;
    case FieldReadPlan::Form::AnsiText:
        view.kind = TFieldValueView::Kind::Text;
        view.chars = reinterpret_cast<const char*>(record + plan->offset);
        view.limit = size_t(plan->textLimit);
        break;
    case FieldReadPlan::Form::Integer: {
        const uint8_t* slot = record + plan->offset;
        view.kind = TFieldValueView::Kind::Integer;
        // The common width without the general load's switch.
        view.integer = plan->base == BaseType::Int32 ? LoadInt32LE(slot) : LoadStoredInteger(slot, plan->base);
        break;
    }
    }
    // A field in the general form stays at None even if its null bit is set, so GetFieldData gives
    // the answer for it.
    if ((record[plan->nullByte] & plan->nullMask) != 0 && view.kind != TFieldValueView::Kind::None)
        view.kind = TFieldValueView::Kind::Null;
    return view;
}

// Describes where a field lies and not what it holds, so one answer serves for many records of the
// same layout. False sends the caller back to reading field by field.
bool TRUVDataSet::DescribeFieldSlot(const TField* field, TFieldSlot& slot)
{
    if (handle_ == nullptr)
        return false;
    const FieldReadPlan* plan = ReadPlanOf(field);
    if (plan == nullptr || plan->form == FieldReadPlan::Form::General)
        return false;
    slot.nullByte = plan->nullByte;
    slot.nullMask = plan->nullMask;
    // With both set to the mask, a set bit stands for null, as it does in GetFieldData.
    slot.nullBits = plan->nullMask;
    slot.offset = plan->offset;
    if (plan->form == FieldReadPlan::Form::AnsiText) {
        slot.kind = TFieldSlot::Kind::Text;
        slot.limit = plan->textLimit;
        return true;
    }
    switch (plan->base) {
    case BaseType::Int8: slot.kind = TFieldSlot::Kind::Int8; break;
    case BaseType::UInt8: slot.kind = TFieldSlot::Kind::UInt8; break;
    case BaseType::Int16: slot.kind = TFieldSlot::Kind::Int16; break;
    case BaseType::UInt16: slot.kind = TFieldSlot::Kind::UInt16; break;
    case BaseType::Int32: slot.kind = TFieldSlot::Kind::Int32; break;
    case BaseType::UInt32: slot.kind = TFieldSlot::Kind::UInt32; break;
    case BaseType::Int64: slot.kind = TFieldSlot::Kind::Int64; break;
    // A base type without a slot kind of its own is left to GetFieldData.
    default: return false;
    }
    return true;
}

// Handles what the plans do not cover: the cursor first delivers the stored form, and this method
// turns it into the client form. Its field numbers count from 0.
bool TRUVDataSet::GetFieldDataGeneral(const TField* field, void* buffer, const uint8_t* record)
{
    const int32_t index = field->FieldNo() - 1;
    if (buffer == nullptr)  // only whether the field holds a value
        return handle_->GetFieldData(index, nullptr, record);
    const TRUVFieldDef& def = *handle_->FieldDefs.GetFieldDef(index);
    const TRUVAdvancedFieldType type = def.AdvancedType;
    if (IsStringAdvancedType(type)) {
        if (!IsWideAdvancedType(type))
            return handle_->GetFieldData(index, buffer, record);
        // For wide text the cursor hands out a pointer to the text, and DataConvert expects a
        // reference to exactly that.
        const uint8_t* text = nullptr;
        if (!handle_->GetFieldData(index, &text, record))
            return false;
        DataConvert(field, &text, buffer, false);
        return true;
    }
    // The stored value: on the stack for the fixed-size kinds.
    const size_t storedSize = size_t(std::max(def.BufferDataSize, 16) + 2);
    uint8_t small[64] = {};
    std::vector<uint8_t> large;
    uint8_t* stored = small;
    if (storedSize > sizeof small) {
        large.assign(storedSize, 0);
        stored = large.data();
    }
    if (!handle_->GetFieldData(index, stored, record))
        return false;
    // For a BLOB only the presence of a value is reported; the caller's buffer is left untouched.
    if (IsBLOBAdvancedType(type))
        return true;
    const TRUVBaseFieldType base = def.BaseType;
    auto* out = static_cast<uint8_t*>(buffer);
    if (IsIntegerBaseType(base)) {
        StoreClientInteger(buffer, field->DataSize(), LoadStoredInteger(stored, base));
    } else if (base == BaseType::Single) {
        // The client form of a single is a double. memcpy avoids any demand on the alignment of
        // either buffer.
        float value;
        std::memcpy(&value, stored, 4);
        const double wide = value;
        std::memcpy(buffer, &wide, 8);
    } else if (base == BaseType::Extended) {
        const double value = ExtendedToDouble(stored);
        std::memcpy(buffer, &value, 8);
    } else if (base == BaseType::Boolean) {
        // True goes out as FF FF, whatever nonzero value is stored; SetFieldData writes 1.
        StoreUInt16LE(out, LoadUInt16LE(stored) != 0 ? 0xFFFF : 0);
    } else if (field->DataType() == ftDate || field->DataType() == ftTime || field->DataType() == ftDateTime ||
               field->DataType() == ftTimeStamp) {
        ConvertDateTimeData(field, stored, buffer, false);
    } else {
        // The smaller of the two sizes, so that neither buffer is overrun.
        std::memcpy(buffer, stored, size_t(std::min(field->DataSize(), def.BufferDataSize)));
    }
    return true;
}

void TRUVDataSet::SetFieldData(TField* field, const void* buffer)
{
    // Values can be written only in states that have a buffer meant for changes.
    switch (State()) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
    case TDataSetState::dsSetKey:
    case TDataSetState::dsCalcFields:
    case TDataSetState::dsFilter:
    case TDataSetState::dsNewValue:
    case TDataSetState::dsInternalCalc:
        break;
    default:
        throw ERUVException(10007, "Dataset not in edit or insert mode");
    }
    // While a key is being set, only fields of the index are allowed. With no key fields known,
    // only negative field numbers are refused.
    if (State() == TDataSetState::dsSetKey &&
        (field->FieldNo() < 0 || (keyFieldCount_ > 0 && !GetIsIndexField(field))))
        throw ERUVException::Fmt(20019, "Field %s is not in the current index", field->DisplayName().c_str());
    TRecordBuffer record = CurrentStateBuffer();
    if (handle_ == nullptr)
        NilPointer(10051);
    if (record == nullptr)
        NilPointer(10051);
    fieldsChanged_ = true;
    // The three states named here change fields without an event, so a calculation or filter does
    // not announce its own writes.
    auto notify = [&] {
        const TDataSetState state = State();
        if (state != TDataSetState::dsCalcFields && state != TDataSetState::dsFilter &&
            state != TDataSetState::dsNewValue)
            DataEvent(TDataEvent::deFieldChange, field);
    };
    if (field->FieldNo() <= 0 || field->Calculated() || field->Lookup()) {
        uint8_t* slot = record + CalcFieldsOffset() + field->Offset();
        // Null clears only the leading byte; the old value stays behind it but is no longer read.
        slot[0] = buffer != nullptr ? 1 : 0;
        if (buffer != nullptr)
            std::memcpy(slot + 1, buffer, size_t(field->DataSize()));
        notify();
        return;
    }
    // Validation sees the client form and can refuse it by throwing before the record is touched.
    field->Validate(buffer);
    const int32_t index = field->FieldNo() - 1;
    const TRUVFieldDef& def = *handle_->FieldDefs.GetFieldDef(index);
    const TRUVBaseFieldType base = def.BaseType;
    // Strings, BLOBs and a null buffer go to the cursor as they are; the block below replaces
    // source for the types that need converting.
    const void* source = buffer;
    // The stored value: on the stack for the fixed-size kinds, as GetFieldData reads it.
    uint8_t small[64];
    std::vector<uint8_t> large;
    uint8_t* stored = small;
    if (buffer != nullptr && !IsStringAdvancedType(def.AdvancedType) && !IsBLOBAdvancedType(def.AdvancedType)) {
        const size_t storedSize = size_t(std::max(def.BufferDataSize, 16));
        if (storedSize > sizeof small) {
            large.resize(storedSize);
            stored = large.data();
        }
        // Bytes that a narrow type does not fill must not carry stack content into the record.
        std::memset(stored, 0, storedSize);
        source = stored;
        if (IsIntegerBaseType(base)) {
            // Only ftWord is read without a sign, so FF FF is 65535 there and -1 in another
            // two-byte field.
            const bool isUnsigned = field->DataType() == ftWord;
            const int64_t value = LoadClientInteger(buffer, field->DataSize(), isUnsigned);
            const TRUVIntegerRange range = IntegerTypeRange(base);
            // Checked before the value is narrowed: 300 for an unsigned one-byte field raises,
            // where a cut to one byte would store 44.
            if (value < range.Low || value > range.High)
                DatabaseError("Value " + std::to_string(value) + " is out of range for field '" +
                                  field->DisplayName() + "'",
                              this);
            StoreStoredInteger(stored, base, value);
        } else if (base == BaseType::Single) {
            double value;
            std::memcpy(&value, buffer, 8);
            // Through the shortest decimal text, so 0.1 becomes the single
            // nearest to 0.1 rather than the double's nearest single.
            const std::optional<double> parsed = TryParseFloat(FloatToText(value, '.', 15), '.');
            // If the text cannot be read back, the value is narrowed directly.
            const auto narrowed = static_cast<float>(parsed ? *parsed : value);
            std::memcpy(stored, &narrowed, 4);
        } else if (base == BaseType::Extended) {
            double value;
            std::memcpy(&value, buffer, 8);
            DoubleToExtended(value, stored);
        } else if (base == BaseType::Boolean) {
            // Every nonzero value is stored as 1.
            StoreUInt16LE(stored, LoadUInt16LE(static_cast<const uint8_t*>(buffer)) != 0 ? 1 : 0);
        } else if (field->DataType() == ftDate || field->DataType() == ftTime || field->DataType() == ftDateTime ||
                   field->DataType() == ftTimeStamp) {
            ConvertDateTimeData(field, buffer, stored, true);
        } else {
            std::memcpy(stored, buffer, size_t(std::min(field->DataSize(), def.BufferDataSize)));
        }
    }
    handle_->SetFieldData(index, source, record);
    // Sent after the write, so listeners already read the new value.
    notify();
}

// Translates between the client form and the stored form, in the direction given by toNative. Both
// ways pass through the platform date-time, a double of days with the time of day as its fraction.
void TRUVDataSet::ConvertDateTimeData(const TField* field, const void* source, void* dest, bool toNative)
{
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(dest);
    switch (field->DataType()) {
    case ftDate:
        if (toNative) {
            // The client form of a date is a day number that lies StoredDateOffset above the
            // platform's, so the offset is taken off here and added again on the way back.
            StoreInt32LE(out, DateTimeToStoredDate(double(LoadInt32LE(in)) - StoredDateOffset));
        } else {
            const double dateTime = StoredDateToDateTime(LoadInt32LE(in));
            StoreInt32LE(out, int32_t(std::trunc(dateTime)) + StoredDateOffset);
        }
        break;
    case ftTime:
        if (toNative) {
            // The client form of a time is milliseconds since midnight; noon, 43200000 of
            // 86400000, becomes 0.5.
            StoreInt32LE(out, DateTimeToStoredTime(double(LoadInt32LE(in)) / MillisecondsPerDay));
        } else {
            const double dateTime = StoredTimeToDateTime(LoadInt32LE(in));
            const double fraction = dateTime - std::trunc(dateTime);
            // Rounded, not cut, because a fraction such as one third has no exact double and could
            // otherwise lose a millisecond. Only the size of the fraction counts, so a negative
            // date-time gives a valid time too.
            StoreInt32LE(out, int32_t(std::lround(std::fabs(fraction) * MillisecondsPerDay)));
        }
        break;
    case ftDateTime:
        // The client form counts milliseconds from 1 January 0001 with the
        // time of day added; before 30 December 1899 the platform date-time
        // runs backwards from the day, so both ways go through the time stamp
        // (day and time of day) rather than through one subtraction.
        if (toNative) {
            double milliseconds;
            std::memcpy(&milliseconds, in, 8);
            StoreStoredDateTime(out, DateTimeToStoredDateTime(TimeStampToDateTime(MSecsToTimeStamp(milliseconds))));
        } else {
            const double dateTime = StoredDateTimeToDateTime(LoadStoredDateTime(in));
            const double milliseconds = TimeStampToMSecs(DateTimeToTimeStamp(dateTime));
            std::memcpy(out, &milliseconds, 8);
        }
        break;
    case ftTimeStamp:
        if (toNative) {
            StoreStoredDateTime(out, DateTimeToStoredDateTime(SQLTimeStampToDateTime(LoadSQLTimeStamp(in))));
        } else {
            // From the record: the stored date-time becomes the 16-byte form.
            StoreSQLTimeStamp(out, DateTimeToSQLTimeStamp(StoredDateTimeToDateTime(LoadStoredDateTime(in))));
        }
        break;
    default:
        break;
    }
}

void TRUVDataSet::DataConvert(const TField* field, const void* source, void* dest, bool toNative)
{
    // These two tests leave only wide text for the code below; other types keep the base class's
    // conversion.
    if (field->DataType() == ftTimeStamp) {
        ConvertDateTimeData(field, source, dest, toNative);
        return;
    }
    if (field->DataType() != ftWideString) {
        TDataSet::DataConvert(field, source, dest, toNative);
        return;
    }
    // Wide text: to the stored form source is the text, from it a reference
    // to the text; either way the text up to its two-byte zero is copied and
    // the zero appended, never more than the field holds.
    const uint8_t* text = toNative ? static_cast<const uint8_t*>(source)
                                   : *static_cast<const uint8_t* const*>(source);
    int32_t length = GetTextBufferLength(text, AdvancedType::WideVarchar);
    // Lengths are in bytes, and two are kept for the closing zero: a field of 42 bytes takes at
    // most 40 bytes of text.
    length = std::min(length, std::max(field->DataSize() - 2, 0));
    auto* out = static_cast<uint8_t*>(dest);
    if (length > 0)
        std::memcpy(out, text, size_t(length));
    // Written even for empty text, so the destination must have room for two bytes at least.
    out[length] = 0;
    out[length + 1] = 0;
}

}  // namespace ruv

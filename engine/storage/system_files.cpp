// System directory, session slots, table list and per-table system files.
#include "engine/storage/system_files.h"

#include "engine/base/ansi_case.h"
#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/storage/disk_page_manager.h"

#include <algorithm>
#include <cstring>

namespace ruv {

// -------------------------------------------------------- system directory

TRUVSystemDirectory::TRUVSystemDirectory(TRUVDiskPageManager* pageManager)
    : file_(pageManager, nullptr, PageTypeIDFileSystemDirectory)
{
}

// The new file must start on SystemDirectoryPageNo, because LoadDirectory opens the directory at
// that constant and has no other way to find it. A file that lands on another page is refused with
// an exception.
void TRUVSystemDirectory::CreateDirectory()
{
    file_.CreateFile(SystemSessionID, OwnerIDSystemDirectory);
    if (file_.FirstPageNo() != SystemDirectoryPageNo)
        throw ERUVException::Fmt(30392, "Error Creating SystemDirectory. SystemDirectoryPageNo=%d. Real PageNo=%d.",
                                 int(file_.FirstPageNo()), int(SystemDirectoryPageNo));
}

// Rebuilds Entries from packed records, each a kind byte followed by a little-endian 32-bit first
// page number. The division drops a trailing piece shorter than one record.
void TRUVSystemDirectory::LoadDirectory()
{
    file_.OpenFile(SystemDirectoryPageNo, true);
    file_.ReadFile(SystemSessionID);
    const int32_t count = file_.Size() / DirectoryEntrySize;
    if (count < 2)
        throw ERUVException::Fmt(10633, "Error loading system directory, files count - %d, PageNo = %d", int(count),
                                 int(SystemDirectoryPageNo));
    // Cleared after the count check, so a directory refused for having fewer than two records
    // leaves the former Entries in place.
    Entries.clear();
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* bytes = file_.Data() + i * DirectoryEntrySize;
        Entries.push_back({bytes[0], LoadInt32LE(bytes + 1)});
    }
}

// Rewrites the whole directory from Entries. The size is set before the loop so that Data() has
// room for every record; the result is whatever WriteFile returns.
int32_t TRUVSystemDirectory::SaveDirectory()
{
    file_.SetSize(int32_t(Entries.size()) * DirectoryEntrySize);
    for (size_t i = 0; i < Entries.size(); ++i) {
        uint8_t* bytes = file_.Data() + i * DirectoryEntrySize;
        bytes[0] = Entries[i].Kind;
        StoreInt32LE(bytes + 1, Entries[i].FirstPageNo);
    }
    return file_.WriteFile(SystemSessionID);
}

// Changes memory alone: the entry reaches the file at the next SaveDirectory, and a LoadDirectory
// before that discards it. Kinds are not checked for duplicates.
void TRUVSystemDirectory::AddEntry(uint8_t kind, int32_t firstPageNo)
{
    Entries.push_back({kind, firstPageNo});
}

// Searches the entries in memory in order, so the first one of a kind wins when there are several.
// -1 means the kind is absent.
int32_t TRUVSystemDirectory::FindEntry(uint8_t kind) const
{
    for (const TRUVDirectoryEntry& entry : Entries)
        if (entry.Kind == kind)
            return entry.FirstPageNo;
    return -1;
}

// ---------------------------------------------------- active sessions file

TRUVActiveSessionsFile::TRUVActiveSessionsFile(TRUVDiskPageManager* pageManager, const TRUVLockParams& lockParams)
    : pageManager_(pageManager), lockParams_(lockParams)
{
}

// Works on a local file object and leaves file_ as it was, so OpenFile must still be called with
// the returned page number before sessions can connect.
int32_t TRUVActiveSessionsFile::CreateFile(int32_t slotCount)
{
    TRUVInternalLockedDBFile file(pageManager_, PageTypeIDActiveSessionList);
    file.CreateFile(slotCount, OwnerIDSessionsFile);
    return file.FirstPageNo();
}

void TRUVActiveSessionsFile::OpenFile(int32_t firstPageNo)
{
    // Opened through a local pointer first: if OpenFile throws, file_ still holds the file that
    // was open before.
    auto file = std::make_unique<TRUVInternalLockedDBFile>(pageManager_, PageTypeIDActiveSessionList);
    file->OpenFile(firstPageNo);
    file_ = std::move(file);
}

void TRUVActiveSessionsFile::CloseFile()
{
    file_.reset();
}

namespace {

// Holds a locked internal file's own lock for one operation.
class FileLockScope {
public:
    FileLockScope(TRUVInternalLockedDBFile& file, const TRUVLockParams& params, int32_t lockError,
                  int32_t unlockError, const char* unlockText)
        : file_(file), unlockError_(unlockError), unlockText_(unlockText)
    {
        // When the retries run out the constructor throws, so the destructor never runs and a lock
        // that was not obtained is not released.
        if (!RetryUntil(params, [&] { return file_.LockFile(); }))
            throw ERUVException::Fmt(lockError, "Error - cannot lock object, timeout = %d, delay (ms) = %d",
                                     int(params.RetryCount), int(params.Delay));
    }
    // Destructors are noexcept by default, and a throw from one would end the process;
    // noexcept(false) lets a failed unlock be reported as an engine error.
    ~FileLockScope() noexcept(false)
    {
        const bool unlocked = file_.UnlockFile();
        // A second exception thrown during unwinding would call std::terminate, so a failed unlock
        // stays silent while another error is already on its way to the caller.
        if (!unlocked && std::uncaught_exceptions() == 0)
            throw ERUVException(unlockError_, unlockText_);
    }

private:
    TRUVInternalLockedDBFile& file_;
    int32_t unlockError_;
    const char* unlockText_;
};

}  // namespace

// A session's slot is the index of the byte it keeps locked in the sessions file. The scan takes
// the first byte that can be locked: with bytes 0 and 1 held and byte 2 free it returns 2. The
// file's own lock is held over the whole scan and released on return, while the byte stays locked
// until DisconnectSession. OpenFile must have been called.
int32_t TRUVActiveSessionsFile::ConnectSession()
{
    FileLockScope lock(*file_, lockParams_, 10503, 20093, "Cannot unlock sessions file");
    for (int32_t slot = 0; slot < file_->FileSize(); ++slot)
        if (file_->LockByte(slot))
            return slot;
    throw ERUVException::Fmt(10842, "Cannot connect session, maximum number of connections exceeded. MaxSessionCount = %d",
                             int(file_->FileSize()));
}

// Takes the same file lock as ConnectSession, so a slot is not given back in the middle of another
// session's scan. If the byte cannot be unlocked, error 20095 is the one that reaches the caller,
// even when releasing the file lock fails too.
void TRUVActiveSessionsFile::DisconnectSession(int32_t slot)
{
    FileLockScope lock(*file_, lockParams_, 10504, 20096, "Cannot unlock sessions file");
    if (!file_->UnlockByte(slot))
        throw ERUVException(20095, "Cannot disconnect session");
}

// Without an open file this gives 0 and SlotTaken gives false, so both may be called before
// OpenFile or after CloseFile.
int32_t TRUVActiveSessionsFile::SlotCount() const { return file_ ? int32_t(file_->FileSize()) : 0; }

bool TRUVActiveSessionsFile::SlotTaken(int32_t slot) { return file_ != nullptr && file_->IsByteLocked(slot); }

// --------------------------------------------------------------- table list

TRUVTableListEntry TRUVTableListEntry::Read(const uint8_t* bytes)
{
    TRUVTableListEntry entry;
    // The name is length-prefixed: "Notes" is a 5 in byte 0 and its letters in bytes 1 to 5. A
    // length byte is at most 255, so the name cannot run into the numbers that start at byte 256.
    entry.TableName.assign(reinterpret_cast<const char*>(bytes + 1), bytes[0]);
    entry.TableID = LoadInt32LE(bytes + 256);
    entry.MetadataFile = LoadInt32LE(bytes + 260);
    entry.MostUpdatedFile = LoadInt32LE(bytes + 264);
    entry.PFSMapFile = LoadInt32LE(bytes + 268);
    entry.TableLocksFile = LoadInt32LE(bytes + 272);
    return entry;
}

void TRUVTableListEntry::Write(uint8_t* bytes) const
{
    // Zeroed first so that the bytes after a short name hold no leftovers from the buffer's
    // earlier content.
    std::memset(bytes, 0, TableListEntrySize);
    // Cut to what the single length byte can express; a longer name is stored as its first 255
    // bytes.
    const size_t length = std::min<size_t>(TableName.size(), 255);
    bytes[0] = uint8_t(length);
    std::memcpy(bytes + 1, TableName.data(), length);
    StoreInt32LE(bytes + 256, TableID);
    StoreInt32LE(bytes + 260, MetadataFile);
    StoreInt32LE(bytes + 264, MostUpdatedFile);
    StoreInt32LE(bytes + 268, PFSMapFile);
    StoreInt32LE(bytes + 272, TableLocksFile);
}

TRUVTableListFile::TRUVTableListFile(TRUVDiskPageManager* pageManager)
    : file_(pageManager, nullptr, PageTypeIDTableList)
{
}

int32_t TRUVTableListFile::CreateFile()
{
    file_.CreateFile(SystemSessionID, OwnerIDTableList);
    Entries.clear();
    return file_.FirstPageNo();
}

// Entries is not filled here; Load does that, and the methods that look up or change tables call
// it themselves.
void TRUVTableListFile::OpenFile(int32_t firstPageNo)
{
    file_.OpenFile(firstPageNo, false);
}

// Entries is emptied before the size is checked, so a file refused as malformed leaves an empty
// list, not the old one. A size of zero passes the check and means no tables.
void TRUVTableListFile::Load()
{
    file_.ReadFile(SystemSessionID);
    Entries.clear();
    if (file_.Size() % TableListEntrySize != 0)
        throw ERUVException::Fmt(40002, "Invalid structure of TableListFile. File size = %d, record size = %d",
                                 int(file_.Size()), int(TableListEntrySize));
    for (int32_t offset = 0; offset < file_.Size(); offset += TableListEntrySize)
        Entries.push_back(TRUVTableListEntry::Read(file_.Data() + offset));
}

void TRUVTableListFile::Save()
{
    // An empty list has no records to write, so the file is emptied instead of being resized and
    // written.
    if (Entries.empty()) {
        file_.EmptyFile(SystemSessionID);
        return;
    }
    file_.SetSize(int32_t(Entries.size()) * TableListEntrySize);
    for (size_t i = 0; i < Entries.size(); ++i)
        Entries[i].Write(file_.Data() + i * TableListEntrySize);
    file_.WriteFile(SystemSessionID);
}

bool TRUVTableListFile::TableExists(const std::string& name)
{
    TRUVTableListEntry entry;
    return FindTable(name, entry);
}

// Reads the list from the file each time, so changes made to Entries but not saved are lost. The
// output entry is left untouched when no name matches.
bool TRUVTableListFile::FindTable(const std::string& name, TRUVTableListEntry& entry)
{
    Load();
    for (const TRUVTableListEntry& candidate : Entries) {
        if (AnsiSameText(candidate.TableName, name)) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

// Appends to the caller's vector without clearing it first.
void TRUVTableListFile::GetTableNames(std::vector<std::string>& names)
{
    Load();
    for (const TRUVTableListEntry& entry : Entries)
        names.push_back(entry.TableName);
}

// Looks at Entries as they stand in memory, so callers load first. An empty list gives 0, which
// makes the first table ID 1.
int32_t TRUVTableListFile::LargestTableID() const
{
    int32_t largest = 0;
    for (const TRUVTableListEntry& entry : Entries)
        largest = std::max(largest, entry.TableID);
    return largest;
}

// Nothing is reserved: two calls with no AddTable between them give the same number. Gaps are not
// filled (IDs 1 and 4 give 5), but the highest ID comes back once its table is deleted: after
// removing 3 from 1, 2, 3 the next is 3 again.
int32_t TRUVTableListFile::GetNextTableID()
{
    Load();
    return LargestTableID() + 1;
}

// The entry is both input and output: its TableID may be replaced, and the returned value is the
// ID really used. A name already listed throws before anything changes in the file.
int32_t TRUVTableListFile::AddTable(TRUVTableListEntry& entry)
{
    Load();
    for (const TRUVTableListEntry& existing : Entries)
        if (AnsiSameText(existing.TableName, entry.TableName))
            throw ERUVException::Fmt(30394, "Cannot create table. Table '%s' already exists", entry.TableName.c_str());
    // The table ID is the owner ID of all the table's pages: it must never
    // equal a living table's ID.
    const bool taken = std::any_of(Entries.begin(), Entries.end(),
                                   [&](const TRUVTableListEntry& e) { return e.TableID == entry.TableID; });
    // With IDs 1 and 4 in the list, a requested 3 is kept, while 0 or 4 becomes 5.
    if (entry.TableID <= 0 || taken)
        entry.TableID = LargestTableID() + 1;
    Entries.push_back(entry);
    Save();
    return entry.TableID;
}

// Removes the list entry alone; the files its page numbers point to are not freed here.
void TRUVTableListFile::DeleteTable(const std::string& name)
{
    Load();
    const auto found = std::find_if(Entries.begin(), Entries.end(),
                                    [&](const TRUVTableListEntry& e) { return AnsiSameText(e.TableName, name); });
    if (found == Entries.end())
        throw ERUVException::Fmt(40003, "Table '%s' is not found", name.c_str());
    Entries.erase(found);
    Save();
}

void TRUVTableListFile::RenameTable(const std::string& oldName, const std::string& newName)
{
    Load();
    bool renamed = false;
    for (TRUVTableListEntry& entry : Entries) {
        if (AnsiSameText(entry.TableName, oldName)) {
            // Cut to the length Write can store, so the name in memory equals the one a later Load
            // returns.
            entry.TableName = newName.substr(0, 255);
            // Save reads Entries without adding or removing any, so the loop's iterators stay
            // valid; a Load at this point would break them.
            Save();
            renamed = true;
        }
    }
    if (!renamed)
        throw ERUVException::Fmt(40003, "Table '%s' is not found", oldName.c_str());
}

// ----------------------------------------------------------- metadata file

TRUVTableMetadataFile::TRUVTableMetadataFile(TRUVDiskPageManager* pageManager)
    : file_(pageManager, nullptr, RUVPageTypeIDTableMetadata)
{
}

// The table ID is passed as the owner of the file's pages. The returned page number is what
// belongs in the table list entry's MetadataFile.
int32_t TRUVTableMetadataFile::CreateFile(int32_t sessionID, int32_t tableID)
{
    file_.CreateFile(sessionID, tableID);
    return file_.FirstPageNo();
}

void TRUVTableMetadataFile::DeleteFile(int32_t sessionID, int32_t firstPageNo)
{
    file_.DeleteFile(sessionID, firstPageNo);
}

// An empty metadata file is an error, not an empty result. The stream is resized to the exact
// content, so nothing longer from before remains, and is left at position 0 ready for reading.
void TRUVTableMetadataFile::LoadToStream(int32_t sessionID, int32_t firstPageNo, TRUVStream& stream)
{
    file_.OpenFile(firstPageNo, false);
    file_.ReadFile(sessionID);
    if (file_.Size() <= 0)
        throw ERUVException::Fmt(10667, "Error - invalid file size = %d", int(file_.Size()));
    stream.SetSize(file_.Size());
    stream.SetPosition(0);
    WriteBufferToStream(file_.Data(), file_.Size(), stream, 10667);
    stream.SetPosition(0);
}

// Replaces the stored metadata with the whole stream, whatever its position on entry, and rewinds
// it afterwards. An empty stream is refused before the file's content is touched, matching
// LoadToStream, which refuses an empty file.
int32_t TRUVTableMetadataFile::SaveFromStream(int32_t sessionID, int32_t firstPageNo, TRUVStream& stream)
{
    file_.OpenFile(firstPageNo, false);
    const int64_t size = stream.GetSize();
    if (size <= 0)
        throw ERUVException::Fmt(10668, "Error - invalid file size = %d", 0);
    file_.ReadFile(sessionID);
    file_.SetSize(int32_t(size));
    stream.SetPosition(0);
    ReadBufferFromStream(file_.Data(), int32_t(size), stream, 10668);
    stream.SetPosition(0);
    return file_.WriteFile(sessionID);
}

// ------------------------------------------------------- most-updated file

TRUVTableMostUpdatedFile::TRUVTableMostUpdatedFile(TRUVPageManager* pageManager, TRUVPageStaleTest staleTest)
    : file_(pageManager, std::move(staleTest), RUVPageTypeIDTableMostUpdated)
{
}

int32_t TRUVTableMostUpdatedFile::CreateFile(int32_t sessionID, int32_t tableID)
{
    file_.CreateFile(sessionID, tableID);
    return file_.FirstPageNo();
}

void TRUVTableMostUpdatedFile::OpenFile(int32_t firstPageNo, bool cacheContent)
{
    file_.OpenFile(firstPageNo, cacheContent);
}

void TRUVTableMostUpdatedFile::DeleteFile(int32_t sessionID, int32_t firstPageNo)
{
    file_.DeleteFile(sessionID, firstPageNo);
}

void TRUVTableMostUpdatedFile::ReadFile(int32_t sessionID)
{
    file_.ReadFile(sessionID);
}

int32_t TRUVTableMostUpdatedFile::WriteFile(int32_t sessionID)
{
    return file_.WriteFile(sessionID);
}

// ----------------------------------------------------------- page-map file

TRUVTablePFSMapFile::TRUVTablePFSMapFile(TRUVPageManager* pageManager, TRUVPageStaleTest staleTest)
    : file_(pageManager, std::move(staleTest), PageTypeIDTablePFSMap)
{
}

// Created under SystemSessionID and not a caller's session, unlike the most-updated file; the
// other operations on the map take the session as a parameter.
int32_t TRUVTablePFSMapFile::CreateFile(int32_t tableID)
{
    file_.CreateFile(SystemSessionID, tableID);
    return file_.FirstPageNo();
}

void TRUVTablePFSMapFile::OpenFile(int32_t firstPageNo, bool cacheContent)
{
    file_.OpenFile(firstPageNo, cacheContent);
}

void TRUVTablePFSMapFile::DeleteFile(int32_t sessionID, int32_t firstPageNo)
{
    file_.DeleteFile(sessionID, firstPageNo);
}

// The file holds a 4-byte PageLimit and then 8-byte rows of PageNo and Total, so 28 bytes give (28
// - 4) / 8 = 3 rows. The fields are reset before the size check, so an empty file yields an empty
// map.
void TRUVTablePFSMapFile::Load(int32_t sessionID)
{
    file_.ReadFile(sessionID);
    Rows.clear();
    PageLimit = 0;
    RowCount = 0;
    if (file_.Size() <= 0)
        return;
    PageLimit = LoadInt32LE(file_.Data());
    RowCount = (file_.Size() - 4) / 8;
    for (int32_t i = 0; i < RowCount; ++i) {
        const uint8_t* row = file_.Data() + 4 + 8 * i;
        Rows.push_back({LoadInt32LE(row), LoadInt32LE(row + 4)});
    }
}

// RowCount, not Rows.size(), decides how much is written. Three rows make 28 bytes, with the last
// row's numbers at offsets 20 and 24. With no rows the file is emptied and PageLimit is not stored
// either.
int32_t TRUVTablePFSMapFile::Save(int32_t sessionID)
{
    if (RowCount <= 0)
        return file_.EmptyFile(sessionID);
    file_.SetSize(4 + 8 * RowCount);
    StoreInt32LE(file_.Data(), PageLimit);
    for (int32_t i = 0; i < RowCount; ++i) {
        StoreInt32LE(file_.Data() + 4 + 8 * i, Rows[size_t(i)].PageNo);
        StoreInt32LE(file_.Data() + 8 + 8 * i, Rows[size_t(i)].Total);
    }
    return file_.WriteFile(sessionID);
}

// The file is emptied first, so if that throws the map in memory is still intact.
void TRUVTablePFSMapFile::Clear(int32_t sessionID)
{
    file_.EmptyFile(sessionID);
    Rows.clear();
    RowCount = 0;
    PageLimit = 0;
}

// Adds the page in memory with a total of 0; Save must follow to store it. A page already in the
// map is refused, which keeps page numbers unique among the counted rows.
void TRUVTablePFSMapFile::AddMapPage(int32_t pageNo)
{
    if (RowCount < 0)
        throw ERUVException::Fmt(10703, "Invalid PageNo = %d", int(pageNo));
    for (int32_t i = 0; i < RowCount; ++i)
        if (Rows[size_t(i)].PageNo == pageNo)
            throw ERUVException::Fmt(10480,
                                     "Error - cannot add table PFS page. PageCount = %d, No = %d, Item[No].PageNo = "
                                     "%d, PageNo = %d",
                                     int(RowCount), int(i), int(Rows[size_t(i)].PageNo), int(pageNo));
    // Drops leftovers past RowCount so that the new row lands at index RowCount: with RowCount 2
    // and four rows held, the vector shrinks to 2 and the new row gets index 2.
    Rows.resize(size_t(RowCount));
    Rows.push_back({pageNo, 0});
    ++RowCount;
}

// Summed in 64 bits, since several 32-bit totals can exceed the 32-bit range. Rows past RowCount
// are not counted.
int64_t TRUVTablePFSMapFile::GetTotalSum() const
{
    int64_t sum = 0;
    for (int32_t i = 0; i < RowCount; ++i)
        sum += Rows[size_t(i)].Total;
    return sum;
}

// The snapshot owns a copy of the rows, so later changes to the map do not reach it. It reflects
// memory, including changes not yet saved.
std::unique_ptr<TRUVTablePFSMapState> TRUVTablePFSMapFile::GetState() const
{
    auto state = std::make_unique<TRUVTablePFSMapState>();
    state->PageLimit = PageLimit;
    state->RowCount = RowCount;
    state->Rows = Rows;
    return state;
}

// Puts back a snapshot from GetState in memory; the file keeps its content until Save. A null
// state is refused before any field changes, and the snapshot is copied, so it can be restored
// again.
void TRUVTablePFSMapFile::SetState(const TRUVTablePFSMapState* state)
{
    if (state == nullptr)
        throw ERUVException(10840, "Nil pointer occured");
    PageLimit = state->PageLimit;
    RowCount = state->RowCount;
    Rows = state->Rows;
}

}  // namespace ruv

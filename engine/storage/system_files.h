// The internal system files of a disk database: the system directory at
// page 3 (where the database-wide files start), the active sessions file
// (one lock byte per session slot), the table list (name, ID and the first
// pages of each table's own files), and per table its metadata,
// most-updated and page-map files. The table-locks file is in table_locks.h.
#pragma once

#include "engine/storage/database_file.h"
#include "engine/storage/internal_files.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVDiskPageManager;
class TRUVStream;

constexpr int32_t SystemDirectoryPageNo = 3;
constexpr uint8_t DirectoryKindTableList = 1;
constexpr uint8_t DirectoryKindActiveSessions = 2;
constexpr int32_t DirectoryEntrySize = 5;
constexpr int32_t TableListEntrySize = 544;

struct TRUVDirectoryEntry {
    uint8_t Kind = 0;
    int32_t FirstPageNo = -1;
};

class TRUVSystemDirectory {
public:
    explicit TRUVSystemDirectory(TRUVDiskPageManager* pageManager);

    // Creates the directory file under session -2; it must land on page 3
    // (30392 otherwise).
    void CreateDirectory();
    // 10633 with fewer than two entries.
    void LoadDirectory();
    int32_t SaveDirectory();
    void AddEntry(uint8_t kind, int32_t firstPageNo);
    // First page of the file of that kind, or -1.
    int32_t FindEntry(uint8_t kind) const;

    std::vector<TRUVDirectoryEntry> Entries;

private:
    TRUVInternalDBFile file_;
};

// Session slots: a connected session holds a lock on its slot's byte.
class TRUVActiveSessionsFile {
public:
    TRUVActiveSessionsFile(TRUVDiskPageManager* pageManager, const TRUVLockParams& lockParams);

    // A new file of slotCount bytes; returns its first page.
    int32_t CreateFile(int32_t slotCount);
    void OpenFile(int32_t firstPageNo);
    void CloseFile();
    // The lowest free slot, now held. 10503 file lock, 10842 no free slot,
    // 20093 file unlock.
    int32_t ConnectSession();
    // 10504 file lock, 20095 slot not held, 20096 file unlock.
    void DisconnectSession(int32_t slot);
    // Session slots of the open file (0 while none is open).
    int32_t SlotCount() const;
    // Whether a session holds the slot: one of another process (or of
    // another opening of the file) or one of this opening's own.
    bool SlotTaken(int32_t slot);

private:
    TRUVDiskPageManager* pageManager_;
    TRUVLockParams lockParams_;
    std::unique_ptr<TRUVInternalLockedDBFile> file_;
};

// One table of the table list (544 bytes stored).
struct TRUVTableListEntry {
    std::string TableName;  // up to 255 Windows-1252 characters
    int32_t TableID = 0;
    int32_t MetadataFile = -1;
    int32_t MostUpdatedFile = -1;
    int32_t PFSMapFile = -1;
    int32_t TableLocksFile = -1;

    static TRUVTableListEntry Read(const uint8_t* bytes);
    void Write(uint8_t* bytes) const;
};

// The table list. Every operation loads the current list first (session
// -2); callers hold the database's Tables byte while they change it.
class TRUVTableListFile {
public:
    explicit TRUVTableListFile(TRUVDiskPageManager* pageManager);

    int32_t CreateFile();
    void OpenFile(int32_t firstPageNo);
    // 40002 when the size is not a whole number of entries.
    void Load();
    void Save();
    bool TableExists(const std::string& name);
    bool FindTable(const std::string& name, TRUVTableListEntry& entry);
    void GetTableNames(std::vector<std::string>& names);
    // The largest table ID in the list + 1 (1 for an empty list), so a
    // deleted table's ID is never handed to a new table while a table with
    // a higher ID lives.
    int32_t GetNextTableID();
    // Appends the entry (30394 when the name exists) and returns its table
    // ID; an entry without a free positive ID gets GetNextTableID().
    int32_t AddTable(TRUVTableListEntry& entry);
    // 40003 when the name is not listed.
    void DeleteTable(const std::string& name);
    void RenameTable(const std::string& oldName, const std::string& newName);

    std::vector<TRUVTableListEntry> Entries;

private:
    int32_t LargestTableID() const;
    TRUVInternalDBFile file_;
};

class TRUVTableMetadataFile {
public:
    explicit TRUVTableMetadataFile(TRUVDiskPageManager* pageManager);

    int32_t CreateFile(int32_t sessionID, int32_t tableID);
    void DeleteFile(int32_t sessionID, int32_t firstPageNo);
    // The content into the stream, positioned at 0 (10667 when empty).
    void LoadToStream(int32_t sessionID, int32_t firstPageNo, TRUVStream& stream);
    // The whole stream as the new content (10668 when empty).
    int32_t SaveFromStream(int32_t sessionID, int32_t firstPageNo, TRUVStream& stream);

private:
    TRUVInternalDBFile file_;
};

class TRUVTableMostUpdatedFile {
public:
    TRUVTableMostUpdatedFile(TRUVPageManager* pageManager, TRUVPageStaleTest staleTest);

    int32_t CreateFile(int32_t sessionID, int32_t tableID);
    void OpenFile(int32_t firstPageNo, bool cacheContent);
    void DeleteFile(int32_t sessionID, int32_t firstPageNo);
    void ReadFile(int32_t sessionID);
    int32_t WriteFile(int32_t sessionID);
    // The content buffer the table fills and reads.
    TRUVInternalDBFile& File() { return file_; }

private:
    TRUVInternalDBFile file_;
};

struct TRUVTablePFSMapRow {
    int32_t PageNo = 0;
    int32_t Total = 0;
};

struct TRUVTablePFSMapState {
    int32_t PageLimit = 0;
    int32_t RowCount = 0;
    std::vector<TRUVTablePFSMapRow> Rows;
};

class TRUVTablePFSMapFile {
public:
    TRUVTablePFSMapFile(TRUVPageManager* pageManager, TRUVPageStaleTest staleTest);

    int32_t CreateFile(int32_t tableID);
    void OpenFile(int32_t firstPageNo, bool cacheContent);
    void DeleteFile(int32_t sessionID, int32_t firstPageNo);
    // Content: int32 PageLimit, then per row int32 PageNo and int32 Total.
    // Load reads it into the fields below; Save writes them and returns the
    // content size (without rows it empties the file and returns -1); Clear
    // empties both.
    void Load(int32_t sessionID);
    int32_t Save(int32_t sessionID);
    void Clear(int32_t sessionID);
    // Appends {pageNo, 0}; 10480 when the page is already listed.
    void AddMapPage(int32_t pageNo);
    int64_t GetTotalSum() const;
    // A copy of the rows and limits, owned by the caller (the state is freed
    // with it), to put back with SetState.
    std::unique_ptr<TRUVTablePFSMapState> GetState() const;
    // 10840 for a null state.
    void SetState(const TRUVTablePFSMapState* state);

    int32_t PageLimit = 0;
    int32_t RowCount = 0;
    std::vector<TRUVTablePFSMapRow> Rows;

private:
    TRUVInternalDBFile file_;
};

}  // namespace ruv

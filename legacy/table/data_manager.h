// The table data manager of the older engine (TvelmDataManager), reading
// side: one table's record file (name.dat: table header, field headers,
// fixed-size records, each record of an encrypted table enciphered on its
// own with a check value) and its index file (name.idx: index headers and
// the record numbers of every index in key order), opened from a plain file
// system of the database's store, and its BLOB files (name.bif and
// name.bdf, blob_storage.cpp), read and written.
//
// A table opened read-only (the converter's way) never writes, cuts or
// saves anything: an index file that is missing, damaged or stale is
// rebuilt in memory only, and so is a BLOB count that differs from the
// record count. Failures are ELegacyError with the engine's
// messages (OTblException for the coded ones); a damaged record file is
// refused, never read past its end.
#pragma once

#include "legacy/storage/legacy_arrays.h"
#include "legacy/storage/records_cache.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TFieldDefs;
class TIndexDefs;

namespace ruv::legacy {

class TAbstractFile;
class TAbstractPlainFileSystem;

// File store modes a table asks its database for: the database's own store
// (a folder or a container) or memory.
constexpr uint8_t kTableStoreOwn = 0;
constexpr uint8_t kTableStoreMemory = 3;

// What a table data manager needs of the database it belongs to (the
// database manager of legacy/dataset gives it).
class TTableDatabase {
public:
    virtual ~TTableDatabase() = default;
    // The plain file system of the store mode (kTableStoreOwn or
    // kTableStoreMemory); null when it cannot be had. It lives as long as the
    // database does.
    virtual TAbstractPlainFileSystem* GetFileSystem(uint8_t mode) = 0;
    // Copies a file of the memory store into the database's own store (its
    // folder or container); the file there is replaced only by a complete
    // copy. Raises when the file is not in memory or cannot be written (a
    // database without a memory store always raises).
    virtual void SaveToDisk(const std::string& name);
};

// What RebuildAllIndexes reports: a start at 0 percent, the percentage
// after each index, a finish at 100.
enum class TIndexProgress { Start, Progress, Finish };

// What a table data manager reads of a dataset that connects to it, and the
// read-only flag it may set (the table component gives it).
class TTableDataset {
public:
    virtual ~TTableDataset() = default;
    virtual bool InMemory() const = 0;
    virtual bool ReadOnly() const = 0;
    virtual void SetReadOnly(bool value) = 0;
    // The table password's 8-bit bytes.
    virtual const std::string& Password() const = 0;
    virtual bool CacheEnabled() const = 0;
    // The records cache's page parameter.
    virtual int32_t PageParameter() const = 0;
    // Told of an index rebuild when the data manager has no OnIndexProgress
    // of its own (the first connected dataset is told).
    virtual void IndexesProgress(TIndexProgress /*stage*/, int32_t /*percent*/) {}
};

// Field type codes of the field headers.
constexpr uint8_t kFtString = 1;
constexpr uint8_t kFtSmallint = 2;
constexpr uint8_t kFtInteger = 3;
constexpr uint8_t kFtWord = 4;
constexpr uint8_t kFtBoolean = 5;
constexpr uint8_t kFtFloat = 6;
constexpr uint8_t kFtCurrency = 7;
constexpr uint8_t kFtBCD = 8;
constexpr uint8_t kFtDate = 9;
constexpr uint8_t kFtTime = 10;
constexpr uint8_t kFtDateTime = 11;
constexpr uint8_t kFtBytes = 12;
constexpr uint8_t kFtBlob = 15;
constexpr uint8_t kFtMemo = 16;
constexpr uint8_t kFtGraphic = 17;
constexpr uint8_t kFtFmtMemo = 18;
constexpr uint8_t kFtWideString = 24;
constexpr uint8_t kFtLargeint = 25;

bool IsBlobFieldType(uint8_t type);
// The characters of a stored wide string (UTF-16, up to its zero within
// size bytes).
std::u16string WideText(const uint8_t* p, int32_t size);
// Types 1 to 11, 24 and 25.
bool IsIndexableFieldType(uint8_t type);

// Index option bits.
constexpr uint8_t kIxPrimary = 1;
constexpr uint8_t kIxUnique = 2;
constexpr uint8_t kIxDescending = 4;
constexpr uint8_t kIxCaseInsensitive = 8;
constexpr uint8_t kIxExpression = 16;
constexpr uint8_t kIxNonMaintained = 32;

// The version every new table gets, and the largest one accepted.
constexpr double kCurrentEngineVersion = 4.5;

constexpr uint8_t kIdKindInternal = 0xFC;
constexpr uint8_t kIdKindAutoInc = 0xF0;

struct TTableHeader {
    int32_t LastID = 0;
    std::string IdFieldName;
    int32_t FieldCount = 0;
    int32_t RecordCount = 0;
    double Version = kCurrentEngineVersion;
    uint8_t IdKind = kIdKindInternal;
    uint8_t CompressionMode = 0;
    uint8_t Encrypted = 0;
    int32_t ChangeCounter = 0;
};

struct TFieldHeader {
    std::string Name;
    uint8_t Type = 0;
    int32_t Size = 0;
    uint8_t Required = 0;
};

// One index: field number -1 is the record ID; bit i of the ascending and
// case bits (bit i mod 8 of byte i div 8) belongs to field i.
struct IndexHeaderType {
    std::string Name;
    int32_t FieldCount = 0;
    std::vector<int32_t> FieldNumbers;
    std::vector<uint8_t> AscendingBits;
    std::vector<uint8_t> CaseBits;
    uint8_t CaseInsensitive = 0;
    uint8_t Descending = 0;
    uint8_t Options = 0;

    bool Ascending(int32_t i) const { return (AscendingBits[static_cast<size_t>(i / 8)] >> (i % 8)) & 1; }
    bool CaseBit(int32_t i) const { return (CaseBits[static_cast<size_t>(i / 8)] >> (i % 8)) & 1; }
};

// The first 24 bytes of the BLOB image (name.bif).
struct TBLOBFileHeader {
    int32_t BlockSize = 512;
    int32_t FreeRunCount = 0;  // F
    int32_t FieldCount = 0;    // K: BLOB fields per record
    int32_t RecordCount = 0;   // N: BLOB entries
    double Version = kCurrentEngineVersion;
};

// The probe phase of the key search over count ordered entries: compareAt(p)
// is -1, 0 or 1 as the sought key sorts before, with or after entry p. The
// position of an equal entry, else where the key would go (0 to count);
// count 0 gives 0.
int32_t ProbeKeyPosition(int32_t count, const std::function<int32_t(int32_t)>& compareAt);

class TvelmDataManager : public TRecordsSource {
public:
    // tableName: the files' common base name in the store.
    TvelmDataManager(TAbstractPlainFileSystem& store, std::string tableName);
    // A table of a database: its store is asked for when the first dataset
    // connects (otGetDataManager makes these).
    TvelmDataManager(std::string tableName, TTableDatabase& database);
    ~TvelmDataManager() override;
    TvelmDataManager(const TvelmDataManager&) = delete;
    TvelmDataManager& operator=(const TvelmDataManager&) = delete;

    // Settings, taken when the table is opened.
    std::string Password;  // the password's 8-bit bytes; cut to 255
    bool ReadOnly = false;
    bool NoCache = false;
    int32_t PageParameter = 1000;
    // How long CheckPassword spends on key setups before it looks at a
    // record (more than 255 ms); only fuzz targets lower it.
    int32_t PasswordCheckMilliseconds = 256;
    // The BLOB block size of a new table (512 when 0 or less), its BLOB
    // compression mode and whether it is encrypted (with Password).
    int32_t BlobBlockSize = 512;
    uint8_t BlobCompression = 0;
    bool EncryptNewTable = false;
    // Told when a damaged index file costs the table indexes it held.
    std::function<void(const std::string& message)> OnWarning;
    // Told of RebuildAllIndexes' progress (else the first dataset is).
    std::function<void(TIndexProgress stage, int32_t percent)> OnIndexProgress;

    const std::string& TableName() const { return tableName_; }
    TTableDatabase* Database() const { return database_; }

    // --- Datasets (a table of a database) ------------------------------------
    // Connects a dataset: the first one hands over its settings and opens the
    // table (the result of OpenTable; non-zero leaves it unconnected); a later
    // one must share the first's InMemory mode and, on a table it declares
    // encrypted, its password.
    int32_t ConnectDataset(TTableDataset& dataset);
    // Disconnects a dataset. The last one closes the table and frees this
    // manager (the object is gone on return, also when closing raises: the
    // error comes after the clean-up).
    void DisconnectDataset(TTableDataset& dataset);
    // kTableStoreMemory when every connected dataset is InMemory, else
    // kTableStoreOwn; raises for a mix of both or no dataset.
    uint8_t DetectFileStoreMode() const;
    int32_t DatasetCount() const { return static_cast<int32_t>(datasets_.size()); }
    uint8_t FileStoreMode() const { return fileStoreMode_; }
    // The store mode of a table no dataset is connected to (creating it).
    void SetFileStoreMode(uint8_t mode) { fileStoreMode_ = mode; }

    // 0 open (or open already); -1 the .dat file is missing; -3 the
    // password does not open an encrypted table; -4 the files cannot be
    // opened or the record file is refused (LastError() has the message).
    // Later failures (records that cannot be read while the indexes are
    // built) are raised, with the table left open but not complete.
    int32_t OpenTable();
    void CloseTable();
    bool Opened() const { return opened_; }
    bool OpenedCompletely() const { return openedCompletely_; }
    // Raised when a file could only be opened for reading.
    bool OpenedReadOnly() const { return openedReadOnly_; }
    const std::string& LastError() const { return lastError_; }

    // Opens name.dat and name.idx (reading the headers); false when the
    // .dat file is missing. A read-only table whose .idx file is missing
    // goes on without one.
    bool OpenFiles(bool create);
    void CloseFiles();
    // Reads the table and field headers and derives D, B, T, R and H.
    // Raises the version message for a version above 4.5 and a "damaged"
    // message for headers that cannot be right (sizes, counts, types).
    void LoadTableHeaders();
    // The table header at offset 0 in the layout of the version known.
    TTableHeader ReadTableHeader();

    const TTableHeader& Header() const { return header_; }
    const std::vector<TFieldHeader>& FieldHeaders() const { return fields_; }
    int32_t FieldOffset(int32_t field) const { return offsets_[static_cast<size_t>(field)]; }
    int32_t DataSize() const { return dataSize_; }
    int32_t NullBitmapSize() const { return bitmapSize_; }
    int32_t TailSize() const { return tailSize_; }
    int32_t HeaderSize() const { return static_cast<int32_t>(headerSize_); }
    int32_t NullBitmapOffset() const { return dataSize_ + 4; }
    int32_t CheckValueOffset() const { return dataSize_ + 4 + bitmapSize_; }
    bool HasBlobs() const { return hasBlobs_; }
    bool Encrypted() const { return header_.Encrypted != 0; }

    // Record recNo (0 to record count - 1, deciphered and checked) as R
    // bytes; the pointer holds until the next record is read. Raises for a
    // number out of range.
    const uint8_t* GetRecord(int32_t recNo);
    int32_t RecordId(const uint8_t* record) const;
    bool IsNull(const uint8_t* record, int32_t field) const;

    // Encode: the check value of the D data bytes into the check slot, then
    // the D bytes enciphered in place. Decode: the D bytes deciphered in
    // place and their check value verified (raises the crc error).
    void ChangeBufferEncryption(uint8_t* buffer, bool encode);
    // The eight-character check value of size bytes.
    static std::string CountBufferCrc(const uint8_t* buffer, int32_t size);
    // stored: a length byte n and n characters; true when n >= 1 and they
    // are the first n characters of the check value of the bytes.
    static bool CheckBufferCrc(const uint8_t* buffer, int32_t size, const uint8_t* stored);
    // Whether Password opens the table; spends PasswordCheckMilliseconds on
    // key setups first when the table is encrypted. An empty password fails.
    bool CheckPassword();

    // --- BLOB values (name.bif and name.bdf) ---------------------------------
    // FieldNo is the field's position among the field headers; the BLOB
    // header used is the record's map entry plus the BLOB fields before it.

    // Reads name.bif into memory and checks it: a header image whose
    // headers, block lists or free runs do not fit it, a field count other
    // than the table's, or runs outside name.bdf are refused as damaged;
    // a compressed image of a version below 2.199 raises "Unsupported table
    // format.".
    void LoadBLOBHeaders();
    // Rewrites name.bif whole from memory (with N = 0 also empties
    // name.bdf). Without force nothing happens on a read-only table or a
    // table without BLOB fields; a read-only table is never written.
    void SaveBLOBHeaders(bool force);
    // Replaces *stream with the value (leaves it as it is when N is 0):
    // decrypted, decompressed and checked, with the engine's messages.
    void otReadBLOBValue(std::vector<uint8_t>* stream, int32_t fieldNo, int32_t recordNo);
    // Stores *stream as the value (an empty stream deletes it); the blocks
    // come from the free runs, last freed first, else from the end of
    // name.bdf, and are written through the write log. A graphic field's
    // value starting with the graphic header loses its first 8 bytes.
    void otWriteBLOBValue(const std::vector<uint8_t>* stream, int32_t fieldNo, int32_t recordNo);
    // Frees the value's runs (appended to the free runs) and clears it.
    void DeleteBLOBValue(int32_t fieldNo, int32_t recordNo);
    // Appends an empty BLOB entry for a new record.
    void otAddBLOBRecord();
    // Deletes the entry of a removed record: the last entry takes its place.
    void otDeleteBLOBRecord(int32_t recordNo);
    // Drops the entries past the record count; on a writable table the
    // change is counted and flushed, on a read-only one it stays in memory.
    void FixBLOBRecordCount();
    // Writes the write log out and saves name.bif (a writable table).
    void FlushBuffers();
    // Flushes when the write log is due, saving name.bif after it.
    void AutoFlush();

    const TBLOBFileHeader& BlobFileHeader() const { return blobFileHeader_; }
    // The header and runs of a field's value (for tests and tools).
    const TBLOBHeader& BlobHeader(int32_t fieldNo, int32_t recordNo);
    const TotBLOBPartsArray& BlobRuns(int32_t fieldNo, int32_t recordNo);
    const TotBLOBPartsArray& FreeRuns() const { return freeRuns_; }
    int32_t BdfBlockCount() const { return blobHeaders_.BlockCount; }

    // --- Creating and deleting tables (record_writing.cpp) ---------------------
    // Builds the files of a new table from field and index definitions: the
    // first ftAutoInc definition becomes the record id (shown, kind 0xF0),
    // else a hidden id named "id" and a number; name.bif and name.bdf only
    // with BLOB fields; the id index (and with autoIndexes one per field),
    // then every definition whose name does not begin with "@". Raises the
    // name, size and type messages; a record longer than 65,535 bytes is
    // refused. The table is left closed.
    void CreateTable(const TFieldDefs& fieldDefs, const TIndexDefs& indexDefs, int32_t pageParameter,
                     bool autoIndexes);
    // Deletes name.bdf, name.bif, name.idx and name.dat (missing ones are
    // passed over).
    void DeleteTable();
    // An open table of the memory store (kTableStoreMemory): the pending
    // writes and the changed indexes written out, then name.bdf and
    // name.bif (with BLOB fields), name.idx and name.dat copied to the
    // database's own store (TTableDatabase::SaveToDisk).
    void SaveTable();
    // Adds an index that is never written to the index file (its name
    // should begin with "$"; an empty name gets "$_IDX_" and a number).
    // Returns the index's number.
    int32_t CreateTemporaryIndex(const std::string& name, const std::string& fields, const std::string& caseInsFields,
                                 const std::string& descFields);

    // --- Writing records (record_writing.cpp) ----------------------------------
    // The record buffers hold at least RecordSize() bytes in the stored
    // layout with their record id set. Each change adds 1 to the change
    // counter, keeps the maintained indexes in order (the active index
    // always; every built one unless a burst of changes is under way on a
    // small table; the others are sorted again when next needed) and queues
    // the record in the write log (enciphered on an encrypted table).

    // Appends the record; its position in the active index.
    int32_t otAddRecord(const uint8_t* buffer, int32_t activeIndex);
    // Replaces record recordNo; its position in the active index afterwards.
    int32_t otUpdateRecord(const uint8_t* buffer, int32_t activeIndex, int32_t recordNo);
    // Removes record recordNo: the last record moves into its number. The
    // position the moved record had in the active index (0 when none moved).
    int32_t otDeleteRecord(int32_t activeIndex, int32_t recordNo);
    // Writes the table header and the field headers in the layout of the
    // table's version.
    void SaveTableHeaders();
    void DisableAutoFlush() { autoFlushOff_ = true; }
    void EnableAutoFlush(bool flushNow);
    // Whether a change keeps every built index current: always above 10
    // records; on a small table not during a burst (more than 100 changes,
    // each less than 1,000 ms after the one before).
    bool ShouldUpdateAllIndexes();
    // Milliseconds of a steady clock (tests set it).
    std::function<uint32_t()> TickCount;

    int32_t IndexCount() const { return static_cast<int32_t>(indexes_.size()); }
    const IndexHeaderType& Index(int32_t indexNo) const { return indexes_[static_cast<size_t>(indexNo)].header; }
    // The record numbers in key order (built first when needed).
    const std::vector<int32_t>& IndexArray(int32_t indexNo);
    bool IndexBuilt(int32_t indexNo) const { return indexes_[static_cast<size_t>(indexNo)].built; }
    // The number of the index of that name (A to Z without case), -1.
    int32_t FindIndex(const std::string& name) const;

    // -1 for the ID field's name, else the field's position, both compared
    // A to Z without case; -2 when not found, or with mustExist raises
    // "Error in TvelmDataManager.InternalGetFieldNo - field "NAME" not found!".
    int32_t InternalGetFieldNo(const std::string& name, bool mustExist) const;
    // Fields, caseInsFields and descFields: names separated by "," or ";".
    // Raises OTblException 1067 for a field that does not exist.
    void AddIndex(const std::string& name, const std::string& fields, bool noSave, const std::string& caseInsFields,
                  const std::string& descFields, uint8_t options);
    // caseList: "yes"/"no", sortList: "up"/"down", one per field.
    void InternalAddIndex(const std::string& name, const std::vector<std::string>& fieldList, bool descending,
                          bool caseInsensitive, uint8_t options, const std::vector<std::string>& caseList,
                          const std::vector<std::string>& sortList);
    // The ID index, and with allFields "@@" and "@" indexes of the fields
    // that can be indexed (a name the version cannot hold is left out).
    void CreateDefaultIndexes(bool allFields);
    // Reads the index file, checking every header and array; falls back to
    // the default indexes (rebuilt) when the file is short or damaged.
    void LoadIndexes();
    // Rewrites name.idx. Raises on a read-only table.
    void SaveIndexesToDisk();

    void BuildIndex(int32_t indexNo);
    void BuildAllIndexes();
    void RebuildAllIndexes();
    // The position of recNo among the first count entries of the index
    // (count -1: all), -1 when it is not there.
    int32_t FindRecordInIndex(int32_t indexNo, int32_t recNo, int32_t count);
    // -1, 0 or 1: record a sorts before, with or after record b in the
    // index (whole records of this table).
    int32_t CompareRecords(const IndexHeaderType& index, const uint8_t* a, const uint8_t* b) const;

    // TRecordsSource.
    int32_t RecordSize() const override { return recordSize_; }
    int32_t RecordCount() const override { return header_.RecordCount; }
    int32_t CachePageParameter() const override { return PageParameter; }
    int64_t DataOffset() const override { return headerSize_; }
    TAbstractFile* DataFile() override { return dat_; }
    TotBufferLogArray* WriteLog() override { return log_.get(); }
    void DecipherRecord(uint8_t* record) override;

private:
    struct TIndex {
        IndexHeaderType header;
        std::vector<int32_t> records;
        bool built = false;
    };
    void InitTableHeader();
    void RequireOpen() const;
    [[noreturn]] void Damaged(const std::string& reason) const;
    // The insertion search of the key over the first n entries of the index.
    int32_t SearchPosition(int32_t indexNo, const uint8_t* key, int32_t n);
    void SortIndex(TIndex& index);
    bool ReadIndexHeader(TAbstractFile& file, int64_t size, IndexHeaderType& header, bool& nameRead);
    void Warn(const std::string& message) const;
    // The BLOB header number of a field of a record (raises for a record
    // without an entry); fieldNo must be a BLOB field.
    int32_t BlobHeaderIndex(int32_t fieldNo, int32_t recordNo, const char* caller);
    void RequireWritable(const char* caller) const;
    [[noreturn]] void BlobDamaged(const std::string& reason) const;

    // The indexes a change keeps in order (building every index first above
    // 10 records); the others are marked for sorting.
    std::vector<bool> MaintainedIndexes(int32_t activeIndex);
    // The first steps of adding or changing a record: every index built above
    // 10 records, LastID raised to the record's id, the change counted; the
    // record's stored bytes.
    std::vector<uint8_t> BeginChange(const uint8_t* buffer);
    // Queues the record at recordNo (enciphered when the table is).
    void QueueRecord(int32_t recordNo, const uint8_t* record);
    void CutDataFile();

    // The table and field headers in the layout of the table's version.
    std::vector<uint8_t> TableHeaderBytes() const;
    // Brings a writable table below version 2.199 to the current version on
    // disk (one below 1.249 with BLOB fields is refused as "not supported",
    // nothing written): name.dat is written anew - the wide
    // header, then every record in the current layout - into a temporary
    // file that takes the old one's place only when complete, so a failure
    // leaves the old table as it was; then the index file is saved.
    void ConvertToCurrentTable();

    // The in-memory part of bringing a table below version 2.199 up to date
    // (the "@@" indexes of text fields below 2.099, the date indexes built
    // again); nothing is written to its files.
    void UpgradeOldTableInMemory();

    TAbstractPlainFileSystem* store_;
    TTableDatabase* database_ = nullptr;
    std::vector<TTableDataset*> datasets_;
    uint8_t fileStoreMode_ = kTableStoreOwn;
    std::string tableName_;
    std::recursive_mutex lock_;

    TAbstractFile* dat_ = nullptr;
    TAbstractFile* idx_ = nullptr;
    TAbstractFile* bif_ = nullptr;
    TAbstractFile* bdf_ = nullptr;
    TTableHeader header_;
    std::vector<TFieldHeader> fields_;
    std::vector<int32_t> offsets_;
    int32_t dataSize_ = 0;
    int32_t bitmapSize_ = 0;
    int32_t tailSize_ = 0;
    int32_t recordSize_ = 0;
    int64_t headerSize_ = 0;
    bool hasBlobs_ = false;
    bool headersLoaded_ = false;

    bool opened_ = false;
    bool openedCompletely_ = false;
    bool openedReadOnly_ = false;
    std::string lastError_;
    std::string password_;

    std::unique_ptr<TotRecordsArray> cache_;
    std::unique_ptr<TotBufferLogArray> log_;
    std::vector<TIndex> indexes_;
    bool indexesChanged_ = false;
    bool autoFlushOff_ = false;
    uint32_t lastChangeTick_ = 0;
    int32_t burstCount_ = 0;

    TBLOBFileHeader blobFileHeader_;
    TotBLOBHeadersArray blobHeaders_;
    TotBLOBPartsArray freeRuns_;
    std::vector<int32_t> blobMap_;
};

// The data manager of the table of that name (A to Z without case) in the
// database, made when there is none. Raises "otGetDataManager - nil pointer
// to DatabaseManager." for a null database.
// Callers hold the session lock (legacy/dataset) around taking a manager and
// connecting to it, and around disconnecting, so that no manager is freed
// between the two.
TvelmDataManager* otGetDataManager(const std::string& tableName, TTableDatabase* database);
// Frees a manager no dataset is connected to (one whose first connection
// failed): its table is closed without writing.
void otFreeDataManager(TvelmDataManager* manager);
// The number of data managers alive (made by otGetDataManager).
int32_t DataManagerCount();

// Whether a BLOB value begins with the header a graphic field's editor puts
// before a bitmap: 01 00 00 01, four bytes, then "BM" (at least 10 bytes).
bool IsStreamGraphic(const std::vector<uint8_t>& stream);

// The version message of a table whose version is above 4.5.
std::string VersionErrorMessage(const std::string& tableName, double version);

}  // namespace ruv::legacy

// The records cache of a table (TotRecordsArray with its TRecordsPage
// pages), through which every record is read, appended and deleted, and the
// write log (TotBufferLogArray), which gathers record and BLOB writes and
// writes them out in one go. The table reaches them through
// TRecordsSource. The free-memory figure and the clock come from
// SystemFigures(), which tests replace.
#pragma once

#include "legacy/storage/legacy_arrays.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ruv::legacy {

class TAbstractFile;
class TotBufferLogArray;

struct TSystemFigures {
    std::function<uint64_t()> freePhysicalMemory;  // bytes
    std::function<uint32_t()> tickCount;           // milliseconds of a steady clock
};
// The figures in use (sysinfo's free memory and a steady clock unless a
// test set others).
TSystemFigures& SystemFigures();

// What the records cache needs of its table.
class TRecordsSource {
public:
    virtual ~TRecordsSource() = default;
    virtual int32_t RecordSize() const = 0;
    virtual int32_t RecordCount() const = 0;
    // The records-cache page parameter (1000 unless set; -1 for pages of
    // 1000 records).
    virtual int32_t CachePageParameter() const { return 1000; }
    // H, the size of the data file's headers.
    virtual int64_t DataOffset() const = 0;
    // The open data file, or null while the table's files are closed.
    virtual TAbstractFile* DataFile() = 0;
    // Opens the files for a read while they are closed (and closes them
    // after); the defaults do nothing.
    virtual void OpenFilesForRead() {}
    virtual void CloseFilesAfterRead() {}
    virtual TotBufferLogArray* WriteLog() = 0;
    // Deciphers a record in place; tables that are not encrypted keep the
    // default.
    virtual void DecipherRecord(uint8_t* /*record*/) {}
};

class TRecordsPage {
public:
    TRecordsPage(int32_t maxRecordCount, TRecordsSource& source);
    // Raises "TRecordsPage.SetMaxRecordCount - Unable to realloc memory."
    void SetMaxRecordCount(int32_t n);
    void Touch();
    bool HasRecord(int32_t recNo) const { return recNo >= StartRecNo && recNo < StartRecNo + RecordCount; }
    // Raises "TRecordsPage.GetRecordPtr - Cannot find record".
    uint8_t* GetRecordPtr(int32_t recNo);
    // Raises "TRecordsPage.AppendRecord - Page overflow."; data may be null.
    uint8_t* AppendRecord(const uint8_t* data);
    void CopyRecords(int32_t startRecNo, uint8_t* dest, int32_t count) const;
    void DeleteLastRecord();
    void LoadPage(int32_t pageNo);
    void ResetPage(int32_t pageNo);
    // Reads count records from start: newest logged data first, else the
    // data file; a short read raises "TAbstractFile.ReadBuffer - Stream read
    // error".
    void ReadRecords(int32_t start, int32_t count);

    int32_t MaxRecordCount = 0;
    int32_t RecordSize = 0;
    int32_t StartRecNo = 0;
    int32_t RecordCount = 0;
    int32_t PageNo = -1;
    int32_t AccessCount = 0;
    uint32_t LastAccess = 0;
    int32_t LockCount = 0;

private:
    TRecordsSource& source_;
    std::vector<uint8_t> buffer_;
};

class TotRecordsArray {
public:
    TotRecordsArray(TRecordsSource& source, bool noCache);
    // Chooses the large (50 pages of a third of the page parameter) or the
    // small (25 single records) mode from the free memory and the table.
    void Configure();
    void CheckMode();
    uint8_t* GetRecord(int32_t recNo);
    // Called with the record count not yet raised.
    void AddRecord(const uint8_t* data);
    // Called with the record count already lowered.
    void DeleteRecord(int32_t recNo);
    void LockRecordPage(int32_t recNo);
    void UnlockRecordPage(int32_t recNo);
    int32_t FindPageSlot(int32_t pageNo) const { return PageMap.ValueOf(pageNo); }
    int32_t PageOf(int32_t recNo) const { return recNo / RecordsPerPage; }
    // Raises "TotRecordsArray.GetPageToUse - There are no free pages."
    int32_t GetPageToUse(int32_t pageNo);
    TRecordsPage* Page(int32_t slot) const { return pages_[static_cast<size_t>(slot)].get(); }

    TotSortedIntArray PageMap;
    int32_t SlotCount = 0;
    int32_t RecordsPerPage = 1;
    int32_t CurrentSlot = -1;
    bool AllInMemory = true;
    bool PagesDropped = false;
    bool NoCache;

private:
    void PrepareLastPage();
    TRecordsSource& source_;
    std::vector<std::unique_ptr<TRecordsPage>> pages_;
};

class TotBufferLogArray {
public:
    TotBufferLogArray(TAbstractFile* dataFile, int32_t count, int64_t dataOffset, int32_t blockSize,
                      TAbstractFile* blobFile);
    int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
    const TotBuffersArray& Buffers() const { return buffers_; }
    // A record entry (kind 0) keeps a copy of size bytes for record key; a
    // BLOB entry (kind 1) takes block and the first runCount runs.
    void AddRecord(int32_t key, const void* data, int32_t size);
    void AddBlob(std::unique_ptr<uint8_t[]> block, int32_t size, const TBlockRun* runs, int32_t runCount);
    // The newest logged data of record recNo, null when none.
    const uint8_t* FindRecord(int32_t recNo) const;
    // Flushes when the bytes, the entries or the age (more than MaxAge ms
    // since the first entry) reach their limits; true when it flushed.
    bool FlushIfDue();
    // Writes every entry in order and empties the log. A short write raises
    // ("TotBufferLogArray.FlushBuffers - error writing data to blob file,
    // xx = N, bc = M" or "TAbstractFile.WriteBuffer - Stream write error")
    // and keeps the entries not yet written.
    void FlushBuffers();
    void SetCount(int32_t n);

    int32_t MaxEntries = 10000;
    int64_t MaxBytes;
    uint32_t MaxAge = 1000;
    TAbstractFile* DataFile;
    TAbstractFile* BlobFile;
    int32_t BlockSize;
    int64_t DataOffset;

private:
    struct Entry {
        uint32_t tick = 0;
        int32_t key = 0;
        uint8_t kind = 0;
        int32_t bufferIndex = 0;
        std::unique_ptr<TotBLOBPartsArray> runs;
    };
    void WriteEntry(const Entry& entry);
    void DropFirst(size_t written);

    std::vector<Entry> entries_;
    TotBuffersArray buffers_;
};

}  // namespace ruv::legacy

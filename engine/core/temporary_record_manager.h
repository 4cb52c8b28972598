// TRUVTemporaryRecordManager: the append-only record store of a temporary
// table. Records are numbered 0, 1, 2... in order of insertion; the first
// MemoryLimit of them live in memory, the rest in an overflow file written
// one record at a time through a small write buffer. The memory capacity
// the table states (MemoryCapacity, also in its stream) grows by GrowthStep
// records at a time. The memory behind it is a row of chunks of 2^ChunkShift
// records each (about a megabyte), the last of which may hold fewer: the
// first chunk grows by at least doubling, so that filling it copies each
// record a bounded number of times instead of once per step, and every
// later chunk is made whole, so that a full chunk is never copied again
// however many records follow. A record's ID holds its number as a 48-bit
// value (low 32 bits in PageNo, the next 16 in PageItemNo).
//
// The overflow file is one of the engine's private temporary files: made in
// the 0700 temporary folder and unlinked as soon as it is open, so the
// records (query results, of encrypted databases too) are never reachable by
// name. Records cannot be updated or deleted one by one.
#pragma once

#include "engine/core/record_manager.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace ruv {

class TRUVFileStream;

class TRUVTemporaryRecordManager final : public TRUVBaseRecordManager {
public:
    // 10124 for a record size of 0; writeBufferRecords 0 becomes 1.
    // MemoryLimit: a tenth of the available memory in records, computed in
    // 64 bits and capped so the memory block stays addressable.
    TRUVTemporaryRecordManager(int32_t recordSize, int32_t growthStep, int32_t writeBufferRecords);
    ~TRUVTemporaryRecordManager() override;

    // Frees the memory block and the overflow file; every count becomes 0.
    void EmptyRecords(int32_t sessionID) override;
    // As EmptyRecords, but the first memory chunk (a megabyte at most)
    // stays for the records that follow: a result table filled again.
    void EmptyRecordsKeepingFirstChunk();
    // Appends the record (memory first, then the overflow file); false on
    // any failure.
    bool AddRecord(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID) override;
    // Drops the last record again.
    bool RemoveAddedRecord(const TRUVRecordID& recordID, int32_t sessionID) override;
    bool RecordExists(const TRUVRecordID& recordID, int32_t sessionID) override;
    void NavigateRecordID(TRUVNavigationRequest& request) override;
    // AddRecord, with the record copied here when it fits the memory
    // capacity the table states (the append of every row of a query result;
    // AddRecord for anything else: growth, the overflow file).
    bool Append(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID)
    {
        std::lock_guard guard(Lock());
        if (MemoryCount >= MemoryCapacity)
            return AddRecord(recordBuffer, recordID, sessionID);
        const int64_t n = RecordCount;
        std::memcpy(Slot(n), recordBuffer, static_cast<size_t>(RecordBufferSize));
        ++MemoryCount;
        recordID = RecordIDOf(n);
        ++RecordCount;
        return true;
    }
    // The next read of a scan (NavigateRecordID's next-record read from
    // recordID, neither before the first nor after the last record) where the
    // record it reads lies in the memory block: copies it into buffer, moves
    // recordID on and answers true. False, with nothing changed, for every
    // other case (the end, a record in the overflow file). Inline: every row
    // of a query result's walk comes this way.
    bool ReadNextInMemory(TRUVRecordID& recordID, uint8_t* buffer)
    {
        std::lock_guard guard(Lock());
        const int64_t n = RecordNumber(recordID) + 1;
        if (n >= RecordCount || n >= MemoryLimit)
            return false;
        std::memcpy(buffer, Slot(n), static_cast<size_t>(RecordBufferSize));
        recordID = RecordIDOf(n);
        return true;
    }
    // n + 1 for a record of the table, else -1.
    int64_t GetRecNoByRecordID(const TRUVRecordID& recordID, int32_t sessionID) override;
    // The record part of the temporary table stream. Reading checks every
    // stated size and count against the bytes left in the stream and
    // against the record size the table's fields give before anything is
    // allocated, and raises the item's read code otherwise.
    void LoadFromStream(TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream) override;

    // Writes the waiting records to the overflow file. 10126 for more than
    // BufferCapacity waiting, 10128 when the file cannot be positioned,
    // 10125 for a short write.
    void FlushWriteBuffer();
    // Reads record n into buffer (false never: any failure raises 10127).
    bool ReadRecordNo(uint8_t* buffer, int64_t n);

    static int64_t RecordNumber(const TRUVRecordID& recordID)
    {
        return static_cast<int64_t>(static_cast<uint32_t>(recordID.PageNo)) |
               (static_cast<int64_t>(recordID.PageItemNo) << 32);
    }
    static TRUVRecordID RecordIDOf(int64_t n)
    {
        return TRUVRecordID{static_cast<int32_t>(static_cast<uint32_t>(n & 0xFFFFFFFF)),
                            static_cast<uint16_t>((n >> 32) & 0xFFFF)};
    }

    int32_t BufferCapacity;
    int32_t WriteBufferSize;
    int32_t MemoryCount = 0;
    int32_t MemoryCapacity = 0;
    int32_t BufferedCount = 0;
    int32_t MemoryLimit = 0;  // may be lowered before the first record (tests)
    int32_t GrowthStep;
    // The records of a memory chunk: 2^ChunkShift, as many as fit a
    // megabyte (at least one). May be lowered before the first record
    // (tests).
    int32_t ChunkShift = 0;
    std::unique_ptr<TRUVFileStream> OverflowFile;

private:
    void FreeMemory();
    void CreateOverflowFile();
    // Makes the chunks hold at least `needed` records (at most MemoryLimit).
    void ReserveMemory(int32_t needed);
    // Where record n lies in memory (n below allocatedCount_).
    uint8_t* Slot(int64_t n) const
    {
        const int64_t inChunk = n & ((int64_t{1} << ChunkShift) - 1);
        return chunks_[static_cast<size_t>(n >> ChunkShift)] + inChunk * RecordBufferSize;
    }
    // The records the chunk at index holds of the first `count` records.
    int32_t ChunkPart(size_t index, int32_t count) const;
    // A new last chunk of that many bytes.
    void AddChunk(int32_t bytes);

    std::vector<uint8_t*> chunks_;    // MemoryManager blocks; all but the last hold 2^ChunkShift records
    int32_t allocatedCount_ = 0;      // records the chunks hold (>= MemoryCapacity)
    uint8_t* writeBuffer_ = nullptr;  // MemoryManager block, BufferCapacity records
};

}  // namespace ruv

// The append-only record store of a temporary table; see
// temporary_record_manager.h.
#include "engine/core/temporary_record_manager.h"

#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ruv {

namespace {

// Stores fixed-size records by number, the first MemoryLimit of them in memory chunks and the
// later ones in an overflow file behind a write buffer. The number alone decides where a record
// lies: AddRecord turns to the file only once MemoryCapacity has reached MemoryLimit, so reading,
// removing and saving compare a number with MemoryLimit and look no further. FlushWriteBuffer has
// to run before the file is read, measured or given another buffered record. SaveToStream and
// LoadFromStream carry the counts, then the memory records, then the overflow bytes, in one fixed
// order.
constexpr const char* ReadFailureText =
    "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d";
constexpr const char* SeekFailureText = "Cannot set stream position to %d. Position = %d, Size = %d";

// A stated value the rest of the stream cannot back: the item's read code.
[[noreturn]] void RefuseStated(TRUVStream& stream, int32_t code, int64_t stated)
{
    // The trailing 0 fills the text's "Bytes Read": the stated value is refused before its data is
    // read. The 64-bit values are narrowed because the text formats them with %d.
    throw ERUVException::Fmt(code, ReadFailureText, static_cast<int>(stream.GetPosition()),
                             static_cast<int>(stream.GetSize()), static_cast<int>(stated), 0);
}

// The bytes a memory chunk is sized to.
constexpr int64_t ChunkBytes = int64_t{1} << 20;

// Moves the file to position or raises the caller's code, so a failed seek while writing (10128)
// can be told from one while reading (10129).
void PositionFile(TRUVFileStream& file, int64_t position, int32_t code)
{
    if (file.Seek(position, soFromBeginning) != position)
        throw ERUVException::Fmt(code, SeekFailureText, static_cast<int>(position),
                                 static_cast<int>(file.GetPosition()), static_cast<int>(file.GetSize()));
}

}  // namespace

TRUVTemporaryRecordManager::TRUVTemporaryRecordManager(int32_t recordSize, int32_t growthStep,
                                                       int32_t writeBufferRecords)
    : BufferCapacity(writeBufferRecords < 1 ? 1 : writeBufferRecords), WriteBufferSize(0), GrowthStep(growthStep)
{
    if (recordSize <= 0)
        throw ERUVException(10124, "Invalid record size = 0");
    RecordBufferSize = recordSize;
    const int64_t available = MemoryManager.GetAvailableMemory();
    // The limit counts records, not bytes: with 1,000,000,000 bytes available and records of 100
    // bytes, a tenth gives 1,000,000 records. If a tenth of the memory holds not even one record
    // the limit is 0, and each record goes to the overflow file.
    const int64_t byMemory = available / 10 / recordSize;
    const int64_t addressable = (INT32_MAX - MemoryBlockOverhead) / recordSize;
    MemoryLimit = static_cast<int32_t>(std::min(byMemory, addressable));
    WriteBufferSize = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(BufferCapacity) * recordSize,
                                                             INT32_MAX - MemoryBlockOverhead));
    // Recomputed because the cap above may have cut the buffer below the requested number of
    // records; the division rounds down to whole records.
    BufferCapacity = WriteBufferSize / recordSize;
    // Finds the largest power of two of records that fits ChunkBytes. For 100-byte records the
    // shift stops at 13: 8192 records take 819,200 bytes, while 16,384 would take 1,638,400. A
    // record larger than half of ChunkBytes leaves the shift at 0, one record per chunk.
    while (ChunkShift < 30 && (int64_t{2} << ChunkShift) * recordSize <= ChunkBytes)
        ++ChunkShift;
    // The write buffer is made with the overflow file: a table that stays in
    // memory never needs it.
}

// Defined here rather than in the header, which only forward-declares TRUVFileStream; destroying
// OverflowFile needs the complete type.
TRUVTemporaryRecordManager::~TRUVTemporaryRecordManager()
{
    try {
        EmptyRecords(-2);
        // EmptyRecords leaves the write buffer allocated for reuse, so it is released separately.
        MemoryManager.FreeAndNillMem(writeBuffer_);
    } catch (...) {
        // Only a memory guard failure lands here; a destructor cannot report.
    }
}

void TRUVTemporaryRecordManager::FreeMemory()
{
    for (uint8_t*& chunk : chunks_)
        MemoryManager.FreeAndNillMem(chunk);
    chunks_.clear();
    MemoryCapacity = 0;
    allocatedCount_ = 0;
}

// Splits a record count over the chunks; filling, saving and loading all size a chunk's share with
// it. With ChunkShift 13 and count 20,000, indexes 0 and 1 give 8192, index 2 gives 3616, and
// index 3 is clamped to 0, which is what ends the loops over chunks.
int32_t TRUVTemporaryRecordManager::ChunkPart(size_t index, int32_t count) const
{
    const int64_t first = static_cast<int64_t>(index) << ChunkShift;
    return static_cast<int32_t>(std::clamp<int64_t>(count - first, 0, int64_t{1} << ChunkShift));
}

void TRUVTemporaryRecordManager::AddChunk(int32_t bytes)
{
    // (Room first: a block taken must not be lost to a failing growth of the list.)
    if (chunks_.size() == chunks_.capacity())
        chunks_.reserve(2 * chunks_.size() + 4);
    chunks_.push_back(static_cast<uint8_t*>(MemoryManager.GetMem(bytes)));
}

// Works from allocatedCount_, not MemoryCapacity, and returns at once when the chunks already hold
// enough. With 8192-record chunks and a growth step of 10, the first chunk goes 10, 20, 40 and so
// on to 2560; the next doubling, 5120, would pass half a chunk, so it becomes 8192.
void TRUVTemporaryRecordManager::ReserveMemory(int32_t needed)
{
    const int32_t chunkRecords = 1 << ChunkShift;
    while (allocatedCount_ < needed) {
        // The last chunk grows until it is full; then a new one follows.
        const int32_t lastHolds = chunks_.empty() ? chunkRecords : ChunkPart(chunks_.size() - 1, allocatedCount_);
        const bool grows = lastHolds < chunkRecords;
        // For a growing chunk this steps back to its start, since count below is the chunk's whole
        // new size and not the number of records added.
        const int32_t first = grows ? allocatedCount_ - lastHolds : allocatedCount_;  // the chunk's first record
        const int32_t wanted = std::min(needed - first, chunkRecords);
        // Doubling keeps the copies of the growing first chunk linear in the
        // records; the stated capacity still moves by the growth step. A
        // first chunk that would double to half a chunk or more is made
        // whole instead (a step from nearly whole to whole would copy it all
        // for a few records), and a later chunk is made whole at once. When
        // the larger chunk cannot be had (the engine's memory limit), the
        // exact one is tried before giving up.
        const int32_t doubled = 2 * allocatedCount_;
        int32_t count = first == 0 && doubled < chunkRecords / 2 ? std::max(wanted, doubled) : chunkRecords;
        // Keeps a whole or doubled chunk from reaching past MemoryLimit; the last chunk may
        // therefore stay partial for good.
        count = std::min(count, MemoryLimit - first);
        for (;;) {
            const int32_t bytes = count * RecordBufferSize;  // below INT32_MAX by the limit's cap
            try {
                if (grows) {
                    MemoryManager.ReallocMem(chunks_.back(), bytes, false);
                } else {
                    AddChunk(bytes);
                }
                break;
            } catch (...) {
                // The exact size has failed as well, so the error goes to the caller; AddRecord
                // turns it into false.
                if (count == wanted)
                    throw;
                count = wanted;
            }
        }
        // Updated only after the allocation succeeded, so a failure leaves the count matching the
        // chunks that exist.
        allocatedCount_ = first + count;
    }
}

void TRUVTemporaryRecordManager::EmptyRecords(int32_t)
{
    // LoadFromStream calls this while already holding the lock, and Append calls AddRecord the
    // same way, so Lock() must allow the same thread to enter again.
    std::lock_guard guard(Lock());
    RecordCount = 0;
    MemoryCount = 0;
    BufferedCount = 0;
    FreeMemory();
    OverflowFile.reset();  // unlinked already: closing it frees its space
}

void TRUVTemporaryRecordManager::EmptyRecordsKeepingFirstChunk()
{
    std::lock_guard guard(Lock());
    RecordCount = 0;
    MemoryCount = 0;
    BufferedCount = 0;
    // Starts from 0 although the first chunk stays: the next AddRecord raises the capacity by a
    // growth step, and ReserveMemory finds the records already allocated.
    MemoryCapacity = 0;
    while (chunks_.size() > 1) {
        MemoryManager.FreeAndNillMem(chunks_.back());
        chunks_.pop_back();
    }
    // Counts only what the first chunk holds. If 20,000 records were allocated in 8192-record
    // chunks, 8192 remain; a smaller first chunk keeps its own count.
    allocatedCount_ = chunks_.empty() ? 0 : ChunkPart(0, allocatedCount_);
    OverflowFile.reset();
}

void TRUVTemporaryRecordManager::CreateOverflowFile()
{
    std::string name;
    const int fd = CreateUnlinkedTemporaryFile(name);
    OverflowFile = std::make_unique<TRUVFileStream>(fd, name);
}

// The counts change only after the record has been copied, so a failure on the way returns false
// with RecordCount as it was. A failed memory growth is also reported as false; the record is not
// diverted to the file, because the file's positions assume that memory holds exactly MemoryLimit
// records.
bool TRUVTemporaryRecordManager::AddRecord(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t)
{
    std::lock_guard guard(Lock());
    try {
        const int64_t n = RecordCount;
        bool toMemory = MemoryCount < MemoryCapacity;
        if (!toMemory && MemoryCapacity < MemoryLimit) {
            // Added in 64 bits so that a large growth step cannot overflow before the limit is
            // applied. A step below 1 counts as 1, otherwise the capacity would never grow.
            const int32_t newCapacity =
                static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(MemoryCapacity) + std::max(GrowthStep, 1),
                                                       MemoryLimit));
            // Must precede the new MemoryCapacity: Append copies into a slot on the strength of
            // that field alone.
            ReserveMemory(newCapacity);
            MemoryCapacity = newCapacity;
            toMemory = true;
        }
        if (toMemory) {
            std::memcpy(Slot(n), recordBuffer, static_cast<size_t>(RecordBufferSize));
            ++MemoryCount;
        } else {
            if (!OverflowFile)
                CreateOverflowFile();
            if (writeBuffer_ == nullptr)
                writeBuffer_ = static_cast<uint8_t*>(MemoryManager.GetMem(WriteBufferSize));
            // Writes out the previous record before the new one is buffered, so at most one waits
            // at a time. It must come before the increments below, as the file position is worked
            // out from RecordCount and BufferedCount together.
            FlushWriteBuffer();
            std::memcpy(writeBuffer_ + static_cast<int64_t>(BufferedCount) * RecordBufferSize, recordBuffer,
                        static_cast<size_t>(RecordBufferSize));
            ++BufferedCount;
        }
        recordID = RecordIDOf(n);
        ++RecordCount;
        return true;
    } catch (...) {
        return false;
    }
}

// Only the newest record can go, since numbers must stay without gaps; another ID, or an empty
// table, gives false.
bool TRUVTemporaryRecordManager::RemoveAddedRecord(const TRUVRecordID& recordID, int32_t)
{
    std::lock_guard guard(Lock());
    const int64_t n = RecordNumber(recordID);
    if (RecordCount == 0 || n != RecordCount - 1)
        return false;
    if (n < MemoryLimit) {
        --MemoryCount;
    } else if (BufferedCount > 0) {
        // The record was still waiting in the write buffer, so forgetting it there is enough and
        // the file stays untouched.
        --BufferedCount;
    } else {
        // Already written, so the file is cut to the records before it: with MemoryLimit 1000 and
        // n 1005, five records remain.
        OverflowFile->SetSize((n - MemoryLimit) * RecordBufferSize);
    }
    --RecordCount;
    return true;
}

// Takes no lock itself; the methods here that call it directly, or through ReadRecordNo, hold it.
void TRUVTemporaryRecordManager::FlushWriteBuffer()
{
    if (BufferedCount == 0)
        return;
    if (BufferedCount > BufferCapacity)
        throw ERUVException::Fmt(10126, "Invalid record count = %d. Limit is %d", static_cast<int>(BufferedCount),
                                 static_cast<int>(BufferCapacity));
    // Expects RecordCount to include the waiting records. With MemoryLimit 1000, RecordCount 1006
    // and one record waiting, that record is number 1005 and goes to file slot 5.
    const int64_t position = (RecordCount - MemoryLimit - BufferedCount) * RecordBufferSize;
    PositionFile(*OverflowFile, position, 10128);
    const int32_t size = BufferedCount * RecordBufferSize;
    if (OverflowFile->Write(writeBuffer_, size) != size)
        throw ERUVException(10125, "Error writing to stream");
    // Cleared only after a full write, so after an error the records still wait and the next flush
    // writes them at the same position.
    BufferedCount = 0;
}

// Does not check n against RecordCount; the caller must, as NavigateRecordID does, because Slot
// indexes the chunks unchecked.
bool TRUVTemporaryRecordManager::ReadRecordNo(uint8_t* buffer, int64_t n)
{
    try {
        if (n >= MemoryLimit) {
            // The wanted record may still be in the write buffer, and the flush also moves the
            // file position, so it has to come before the seek.
            FlushWriteBuffer();
            const int64_t position = (n - MemoryLimit) * RecordBufferSize;
            PositionFile(*OverflowFile, position, 10129);
            const int32_t read = OverflowFile->Read(buffer, RecordBufferSize);
            if (read != RecordBufferSize)
                throw ERUVException::Fmt(10130, ReadFailureText, static_cast<int>(position),
                                         static_cast<int>(OverflowFile->GetSize()),
                                         static_cast<int>(RecordBufferSize), static_cast<int>(read));
        } else {
            std::memcpy(buffer, Slot(n), static_cast<size_t>(RecordBufferSize));
        }
    } catch (...) {
        // Replaces the more specific codes raised above and in the flush; callers see only 10127.
        throw ERUVException(10127, "Error retreiving record");
    }
    return true;
}

bool TRUVTemporaryRecordManager::RecordExists(const TRUVRecordID& recordID, int32_t)
{
    std::lock_guard guard(Lock());
    const int64_t n = RecordNumber(recordID);
    // Records are never removed from the middle, so a number below RecordCount is enough.
    return RecordCount > 0 && n < RecordCount;
}

// Works out the target number first, then reads. Bof and Eof mean a place outside the records,
// where the passed ID is ignored: next from Bof gives record 0, prior from Eof gives the last one,
// and the current record is not found. Bof wins when both are set.
void TRUVTemporaryRecordManager::NavigateRecordID(TRUVNavigationRequest& request)
{
    std::lock_guard guard(Lock());
    if (RecordCount == 0) {
        request.Result = nrEOF;
        return;
    }
    int64_t n = RecordNumber(request.RecordID);
    uint8_t result = nrNotFound;
    if (request.Bof || request.Eof) {
        if (request.Mode == grmCurrent)
            result = nrNotFound;
        else if (request.Bof)
            result = request.Mode == grmNext ? (n = 0, nrRecordRead) : nrBOF;
        else
            result = request.Mode == grmPrior ? (n = RecordCount - 1, nrRecordRead) : nrEOF;
    } else if (request.Mode == grmNext) {
        // At the last record n stays put, so the ID written back still names the place the caller
        // came from.
        result = n >= RecordCount - 1 ? nrEOF : (++n, nrRecordRead);
    } else if (request.Mode == grmPrior) {
        result = n <= 0 ? nrBOF : (--n, nrRecordRead);
    } else {
        result = n >= RecordCount ? nrNotFound : nrRecordRead;
    }
    request.RecordID = RecordIDOf(n);
    request.Result = result;
    if (result != nrRecordRead)
        return;
    // Cleared only when a record was found; on the other results the caller's flags stay as they
    // were.
    request.Bof = request.Eof = false;
    if (!ReadRecordNo(request.RecordBuffer, n))
        request.Result = nrNotFound;
}

// Turns the zero-based number into a one-based position, so the first record gives 1.
int64_t TRUVTemporaryRecordManager::GetRecNoByRecordID(const TRUVRecordID& recordID, int32_t)
{
    const int64_t n = RecordNumber(recordID);
    return n < RecordCount ? n + 1 : -1;
}

void TRUVTemporaryRecordManager::SaveToStream(TRUVStream& stream)
{
    std::lock_guard guard(Lock());
    // Without this a waiting record would be counted in RecordCount but be absent from the file
    // size and bytes saved below.
    if (OverflowFile)
        FlushWriteBuffer();
    WriteInt32ToStream(stream, RecordBufferSize, 11215);
    WriteInt64ToStream(stream, RecordCount, 11216);
    WriteInt32ToStream(stream, BufferCapacity, 11208);
    WriteInt32ToStream(stream, WriteBufferSize, 11209);
    WriteInt32ToStream(stream, MemoryCount, 11210);
    WriteInt32ToStream(stream, MemoryCapacity, 11211);
    WriteInt32ToStream(stream, MemoryLimit, 11212);
    WriteInt32ToStream(stream, GrowthStep, 11213);
    if (MemoryCapacity > 0 && MemoryCount > 0) {
        // Writes only the records in use, not the spare room of the last chunk. The bytes follow
        // each other without chunk borders, so the reader may divide them by a different
        // ChunkShift.
        for (size_t i = 0; i < chunks_.size() && ChunkPart(i, MemoryCount) > 0; ++i)
            WriteBufferToStream(chunks_[i], ChunkPart(i, MemoryCount) * RecordBufferSize, stream, 11214);
    }
    const int64_t overflowSize = (MemoryLimit < RecordCount && OverflowFile) ? OverflowFile->GetSize() : 0;
    WriteInt64ToStream(stream, overflowSize, 11226);
    if (overflowSize > 0) {
        OverflowFile->SetPosition(0);
        OverflowFile->SaveToStream(stream);
        // Leaves the stream at its end, ready for what the caller writes next.
        stream.Seek(0, soFromEnd);
    }
}

// Reads the fields in SaveToStream's order and checks them in locals, so a refusal there leaves
// the present records in place. The old contents are dropped only after those checks.
void TRUVTemporaryRecordManager::LoadFromStream(TRUVStream& stream)
{
    std::lock_guard guard(Lock());
    // The record size the table's fields give was set by the constructor;
    // the stream must state the same one.
    const int32_t recordSize = ReadInt32FromStream(stream, 11217);
    if (recordSize != RecordBufferSize || recordSize <= 0)
        RefuseStated(stream, 11217, recordSize);
    const int64_t count = ReadInt64FromStream(stream, 11218);
    const int32_t bufferCapacity = ReadInt32FromStream(stream, 11219);
    const int32_t writeBufferSize = ReadInt32FromStream(stream, 11220);
    const int32_t memoryCount = ReadInt32FromStream(stream, 11221);
    const int32_t memoryCapacity = ReadInt32FromStream(stream, 11222);
    const int32_t memoryLimit = ReadInt32FromStream(stream, 11223);
    const int32_t growthStep = ReadInt32FromStream(stream, 11224);

    // Every count must agree with the others and with the bytes that follow
    // before a byte is allocated.
    if (count < 0 || count > INT64_MAX / recordSize)
        RefuseStated(stream, 11218, count);
    // Multiplied in 64 bits, so the check itself cannot overflow and the 32-bit product in the
    // next check is known to fit.
    if (bufferCapacity < 1 || static_cast<int64_t>(bufferCapacity) * recordSize > INT32_MAX - MemoryBlockOverhead)
        RefuseStated(stream, 11219, bufferCapacity);
    if (writeBufferSize != bufferCapacity * recordSize)
        RefuseStated(stream, 11220, writeBufferSize);
    // The same cap as in the constructor; ReserveMemory relies on it when it computes a chunk's
    // bytes in 32 bits.
    if (memoryLimit < 0 || memoryLimit > (INT32_MAX - MemoryBlockOverhead) / recordSize)
        RefuseStated(stream, 11223, memoryLimit);
    // Memory must be full before records reach the file: 1200 records with a limit of 1000 require
    // exactly 1000 here.
    if (memoryCount < 0 || memoryCount != std::min<int64_t>(count, memoryLimit))
        RefuseStated(stream, 11221, memoryCount);
    if (memoryCapacity < memoryCount || memoryCapacity > memoryLimit)
        RefuseStated(stream, 11222, memoryCapacity);
    const int64_t memoryBytes = static_cast<int64_t>(memoryCount) * recordSize;
    if (memoryCapacity == 0 && memoryCount > 0)
        RefuseStated(stream, 11222, memoryCapacity);
    RequireStreamBytes(stream, memoryBytes, 11225);

    EmptyRecords(-2);
    MemoryManager.FreeAndNillMem(writeBuffer_);  // made again with the next file-bound record
    BufferCapacity = bufferCapacity;
    WriteBufferSize = writeBufferSize;
    MemoryLimit = memoryLimit;
    GrowthStep = growthStep;
    if (memoryCount > 0) {
        // The chunks hold what the stream brings; the last grows again like
        // any other.
        MemoryCapacity = memoryCount;
        for (size_t i = 0; ChunkPart(i, memoryCount) > 0; ++i) {
            const int32_t bytes = ChunkPart(i, memoryCount) * RecordBufferSize;
            AddChunk(bytes);
            // Raised chunk by chunk, keeping it equal to what the chunks hold if a later
            // allocation fails.
            allocatedCount_ += ChunkPart(i, memoryCount);
            ReadBufferFromStream(chunks_.back(), bytes, stream, 11225);
        }
    }
    MemoryCount = memoryCount;

    const int64_t overflowSize = ReadInt64FromStream(stream, 11227);
    // Cannot overflow, since count was bounded by INT64_MAX / recordSize above.
    const int64_t expectedOverflow = (count - memoryCount) * recordSize;
    if (overflowSize != expectedOverflow)
        RefuseStated(stream, 11227, overflowSize);
    RequireStreamBytes(stream, overflowSize, 11227);
    if (overflowSize > 0) {
        CreateOverflowFile();
        const int64_t start = stream.GetPosition();
        OverflowFile->CopyFromStream(stream, overflowSize, start);
        // Puts the stream just past the overflow bytes, wherever the copy left it, so the caller
        // can read on.
        stream.SetPosition(start + overflowSize);
    }
    RecordCount = count;
}

}  // namespace ruv

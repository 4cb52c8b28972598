// The slot store of a memory table; see memory_record_manager.h.
#include "engine/core/memory_record_manager.h"

#include "engine/core/field_manager.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/table_data.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace ruv {

namespace {

// Keeps a memory table's records in one block of equal slots, with a parallel bitmap in which a
// set bit means deleted or unused. Inserts, updates, deletes and navigation find a slot through
// the record ID's PageNo and keep RecordCount, FirstSlot, LastSlot and the bitmap in step; record
// numbers are derived from the bitmap once a deletion has happened. Public operations that change
// state hold Lock() and some call each other under it, so it must be re-enterable. A reload runs
// in fixed order: LoadFromStream, BeginLoad, LoadRecord per record, EndLoad.
int32_t BitmapBytes(int32_t capacity) { return static_cast<int32_t>((static_cast<int64_t>(capacity) + 7) / 8); }

}  // namespace

// No slot memory is taken here; the first AddRecord gets it through Grow. An allocBy below 1 is
// accepted but makes a store that cannot grow.
TRUVMemoryRecordManager::TRUVMemoryRecordManager(TRUVTableData* tableData, int32_t allocBy, int32_t recordSize)
    : AllocBy(allocBy), tableData_(tableData)
{
    if (recordSize == 0)
        throw ERUVException(10011, "Invalid record size = 0");
    RecordBufferSize = recordSize;
    // Counts the live slots a bitmap byte stands for, since live slots have clear bits. The byte
    // 0x05 has bits 0 and 2 set, so its entry is 6.
    for (int value = 0; value < 256; ++value) {
        uint8_t zeros = 0;
        for (int bit = 0; bit < 8; ++bit)
            zeros += ((value >> bit) & 1) == 0 ? 1 : 0;
        zeroBits_[static_cast<size_t>(value)] = zeros;
    }
}

TRUVMemoryRecordManager::~TRUVMemoryRecordManager()
{
    try {
        // The session number is ignored. A virtual call made in a destructor runs this class's
        // version, not one from a derived class.
        EmptyRecords(-2);
    } catch (...) {
        // Only a memory guard failure lands here; a destructor cannot report.
    }
}

void TRUVMemoryRecordManager::EmptyRecords(int32_t)
{
    std::lock_guard guard(Lock());
    RecordCount = 0;
    Capacity = 0;
    // Must go to 0 together with the blocks: Grow allocates only when the new capacity exceeds
    // this count, and a stale value would leave it with null pointers.
    reservedSlots_ = 0;
    FirstSlot = LastSlot = 0;
    MemoryManager.FreeAndNillMem(slots_);
    MemoryManager.FreeAndNillMem(deletedBits_);
}

// Does no range check, so callers must first make sure that the bitmap exists and covers the slot.
// Slot 10 is read from byte 1, bit 2.
bool TRUVMemoryRecordManager::IsSlotDeleted(int32_t slot) const
{
    return (deletedBits_[slot / 8] >> (slot % 8)) & 1;
}

uint8_t* TRUVMemoryRecordManager::SlotData(int32_t slot) const
{
    // The product is formed in 64 bits, so the offset cannot overflow before it is added to the
    // pointer.
    return slots_ + static_cast<int64_t>(slot) * RecordBufferSize;
}

bool TRUVMemoryRecordManager::SlotInLiveRange(int32_t slot) const
{
    // The count test is needed because FirstSlot and LastSlot are both 0 in an empty store: slot 0
    // would otherwise pass, and the caller would go on to read a bitmap that may be null. A true
    // result still allows a deleted slot between the two ends.
    return RecordCount > 0 && slot >= FirstSlot && slot <= LastSlot && slot < Capacity;
}

// Raises Capacity by AllocBy slots and enlarges the blocks only when the reserve is used up. With
// 100 slots reserved, all in Capacity, and an AllocBy of 10, the reserve becomes 150 and Capacity
// 110; the next four calls only raise Capacity. Raises 30004 when growth is not allowed or the
// size would not fit.
void TRUVMemoryRecordManager::Grow()
{
    if (AllocBy < 1)
        throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)",
                                 static_cast<int>(static_cast<int64_t>(Capacity) * RecordBufferSize));
    const int64_t newCapacity = static_cast<int64_t>(Capacity) + AllocBy;
    const int64_t newBytes = newCapacity * RecordBufferSize;
    if (newCapacity > INT32_MAX || newBytes > INT32_MAX - MemoryBlockOverhead)
        throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", INT32_MAX);
    if (newCapacity > reservedSlots_) {
        // The blocks grow by half their size at least: growing them by
        // AllocBy slots each time copied every record again and again, so
        // that n records cost n * n / AllocBy record copies. Capacity itself
        // still grows by AllocBy (the stream keeps it).
        const int64_t mostSlots = (INT32_MAX - MemoryBlockOverhead) / RecordBufferSize;
        // The cap cannot fall below newCapacity, because the check above has already shown that
        // newCapacity slots fit under the same byte limit.
        const int64_t reserve =
            std::min(std::max(newCapacity, static_cast<int64_t>(reservedSlots_) + reservedSlots_ / 2), mostSlots);
        const int32_t oldBitmapBytes = BitmapBytes(reservedSlots_);
        const int32_t newBitmapBytes = BitmapBytes(static_cast<int32_t>(reserve));
        const auto bytes = static_cast<int32_t>(reserve * RecordBufferSize);
        if (slots_ == nullptr)
            slots_ = static_cast<uint8_t*>(MemoryManager.GetMem(bytes));
        else
            MemoryManager.ReallocMem(slots_, bytes, false);
        // The old and new reserve can need the same number of bitmap bytes, for example 10 and 15
        // slots both need 2. The spare bits of the last byte are set already, so nothing has to be
        // done then.
        if (newBitmapBytes != oldBitmapBytes) {
            if (deletedBits_ == nullptr)
                deletedBits_ = static_cast<uint8_t*>(MemoryManager.GetMem(newBitmapBytes));
            else
                MemoryManager.ReallocMem(deletedBits_, newBitmapBytes, false);
            std::memset(deletedBits_ + oldBitmapBytes, 0xFF, static_cast<size_t>(newBitmapBytes - oldBitmapBytes));
        }
        // Set only after both blocks have grown, so an allocation that throws does not leave a
        // count larger than the bitmap covers.
        reservedSlots_ = static_cast<int32_t>(reserve);
    }
    // Slots past the old capacity were never live: their bits are set
    // already, as every bit past the capacity is.
    Capacity = static_cast<int32_t>(newCapacity);
}

// Writes the record first and then makes it live by clearing its bit. Growth comes before any
// change to the count or the ends, so when Grow throws on its limit the method answers false and
// the stored records stay as they were.
bool TRUVMemoryRecordManager::AddRecord(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t)
{
    std::lock_guard guard(Lock());
    try {
        // Gaps left by deletions are passed over: with live slots 0, 3 and 7 the next record goes
        // to slot 8. Once the count is 0, numbering starts again at slot 0.
        const int32_t slot = RecordCount > 0 ? LastSlot + 1 : 0;
        if (slot >= Capacity)
            Grow();
        std::memcpy(SlotData(slot), recordBuffer, static_cast<size_t>(RecordBufferSize));
        deletedBits_[slot / 8] &= static_cast<uint8_t>(~(1u << (slot % 8)));
        if (RecordCount == 0)
            FirstSlot = LastSlot = slot;
        ++RecordCount;
        FirstSlot = std::min(FirstSlot, slot);
        LastSlot = std::max(LastSlot, slot);
        recordID = TRUVRecordID{slot, 0};
        return true;
    } catch (...) {
        return false;
    }
}

// Settles who owns each BLOB block before an update overwrites the stored record. It must run
// before the copy, because the stored record's references to its blocks are lost afterwards. It
// changes the caller's buffer too, clearing loaded marks so that they do not get into the stored
// copy.
void TRUVMemoryRecordManager::ReleaseReplacedBlobs(uint8_t* recordBuffer, uint8_t* storedRecord)
{
    if (!tableData_->HasBlobFields)
        return;
    const TRUVFieldDefs& fields = *tableData_->FieldManager->FieldDefs;
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef& field = *fields.GetFieldDef(i);
        if (!IsBLOBBaseType(field.BaseType))
            continue;
        // With the stored record's bit set there is no old block to free, so only the buffer's
        // loaded mark is cleared.
        if (GetBufferBit(i, storedRecord)) {
            TRUVTableData::SetBlobDataLoaded(false, recordBuffer, field);
            continue;
        }
        // A field with neither its bit set nor a loaded mark was not changed by the caller, so the
        // stored block is kept and not freed.
        const bool replaced = GetBufferBit(i, recordBuffer) || TRUVTableData::IsBlobDataLoaded(recordBuffer, field);
        if (replaced) {
            tableData_->FreeBlobData(storedRecord, i);
            TRUVTableData::SetBlobDataLoaded(false, recordBuffer, field);
        }
    }
}

bool TRUVMemoryRecordManager::UpdateRecord(uint8_t* recordBuffer, const TRUVRecordID& recordID, int32_t)
{
    std::lock_guard guard(Lock());
    try {
        const int32_t slot = recordID.PageNo;
        // A slot another cursor deleted is no record: writing over it would
        // revive it and free its BLOB blocks a second time.
        if (!SlotInLiveRange(slot) || IsSlotDeleted(slot))
            return false;
        ReleaseReplacedBlobs(recordBuffer, SlotData(slot));
        std::memcpy(SlotData(slot), recordBuffer, static_cast<size_t>(RecordBufferSize));
        return true;
    } catch (...) {
        return false;
    }
}

// Only sets the slot's bit; the record bytes stay in place and no other slot moves, so the IDs of
// other records remain valid. PageItemNo of the caller's ID is reset even when the answer is
// false.
bool TRUVMemoryRecordManager::DeleteRecord(TRUVRecordID& recordID, int32_t)
{
    std::lock_guard guard(Lock());
    try {
        recordID.PageItemNo = 0;
        const int32_t slot = recordID.PageNo;
        if (!SlotInLiveRange(slot) || IsSlotDeleted(slot))
            return false;
        deletedBits_[slot / 8] |= static_cast<uint8_t>(1u << (slot % 8));
        --RecordCount;
        if (RecordCount == 0) {
            FirstSlot = LastSlot = 0;
        } else {
            // Moves an end inwards past deleted slots, so that both ends are live whenever the
            // store has records. With slots 2, 5 and 6 live, deleting 2 moves FirstSlot to 5. The
            // scans need no bound because at least one live slot remains between the ends.
            if (slot == FirstSlot)
                while (IsSlotDeleted(FirstSlot))
                    ++FirstSlot;
            if (slot == LastSlot)
                while (IsSlotDeleted(LastSlot))
                    --LastSlot;
        }
        // Set for a deletion at the end as well, and adding records does not turn it back. From
        // here on, record numbers are counted from the bitmap.
        NoDeletions = false;
        return true;
    } catch (...) {
        return false;
    }
}

// With slots 0 to 4 live and slot 5 just added, removing 5 leaves 0 to 4 without a gap, so record
// number and slot still correspond. That holds only for the last added record; removing one from
// the middle this way would make the direct mapping wrong. The ID is copied because DeleteRecord
// writes to its argument.
bool TRUVMemoryRecordManager::RemoveAddedRecord(const TRUVRecordID& recordID, int32_t sessionID)
{
    std::lock_guard guard(Lock());
    const bool keep = NoDeletions;
    TRUVRecordID id = recordID;
    const bool removed = DeleteRecord(id, sessionID);
    NoDeletions = keep;
    return removed;
}

bool TRUVMemoryRecordManager::RecordExists(const TRUVRecordID& recordID, int32_t)
{
    std::lock_guard guard(Lock());
    const int32_t slot = recordID.PageNo;
    // Testing against Capacity instead of the two ends gives the same answer, since slots outside
    // the ends have their bits set. The count test comes first because an empty store may have no
    // bitmap.
    return RecordCount > 0 && slot >= 0 && slot < Capacity && !IsSlotDeleted(slot);
}

// Finds the slot for the requested move and copies its record out. The start slot need not be
// live, so a cursor can go on from a record that has since been deleted. On an empty store only
// Result is set; otherwise RecordID takes the slot where the search stopped, even if no record was
// read, while Bof and Eof are cleared only after a hit.
void TRUVMemoryRecordManager::NavigateRecordID(TRUVNavigationRequest& request)
{
    std::lock_guard guard(Lock());
    if (RecordCount == 0) {
        request.Result = nrEOF;
        return;
    }
    int32_t slot = request.RecordID.PageNo;
    uint8_t result = nrNotFound;
    // Before the first or after the last record the slot in the request is not used: next from Bof
    // takes FirstSlot, prior from Eof takes LastSlot, and moving further out reports the same end
    // again.
    if (request.Bof || request.Eof) {
        if (request.Mode == grmCurrent) {
            result = nrNotFound;
        } else if (request.Bof) {
            if (request.Mode == grmNext) {
                slot = FirstSlot;
                result = nrRecordRead;
            } else {
                result = nrBOF;
            }
        } else {
            if (request.Mode == grmPrior) {
                slot = LastSlot;
                result = nrRecordRead;
            } else {
                result = nrEOF;
            }
        }
    } else if (request.Mode == grmCurrent) {
        // The range test must come first, as it keeps a slot outside the bitmap from reaching
        // IsSlotDeleted.
        result = (slot < FirstSlot || slot > LastSlot || IsSlotDeleted(slot)) ? nrNotFound : nrRecordRead;
    } else if (request.Mode == grmNext) {
        result = nrEOF;
        // Also keeps the increment from overflowing for a very large slot number. A slot of -1 is
        // valid here and starts the search at slot 0.
        if (slot < Capacity - 1) {
            for (++slot; slot <= LastSlot && slot < Capacity; ++slot)
                if (slot >= 0 && !IsSlotDeleted(slot)) {
                    result = nrRecordRead;
                    break;
                }
        }
    } else {
        result = nrBOF;
        if (slot >= 1) {
            // A start beyond LastSlot is allowed; the walk goes down through the unused slots
            // until it meets a live one.
            for (--slot; slot >= FirstSlot; --slot)
                if (slot < Capacity && !IsSlotDeleted(slot)) {
                    result = nrRecordRead;
                    break;
                }
        }
    }
    request.RecordID = TRUVRecordID{slot, 0};
    request.Result = result;
    if (result != nrRecordRead)
        return;
    request.Bof = request.Eof = false;
    try {
        std::memcpy(request.RecordBuffer, SlotData(slot), static_cast<size_t>(RecordBufferSize));
    } catch (...) {
        throw ERUVException(10019, "Error retreiving record");
    }
}

int64_t TRUVMemoryRecordManager::GetRecNoByRecordID(const TRUVRecordID& recordID, int32_t)
{
    std::lock_guard guard(Lock());
    const int32_t slot = recordID.PageNo;
    if (RecordCount == 0 || slot < FirstSlot || slot > LastSlot)
        return -1;
    if (RecordCount == 1 || LastSlot == FirstSlot)
        return 1;
    // With ends 0 and 10 and 6 records, slot 5 gives 0.5 x 5 = 2.5, which rounds to 2 under the
    // default rounding mode, so the answer is 3. The equal-ends case has returned above, so the
    // divisor is not 0.
    const double place = static_cast<double>(slot - FirstSlot) / static_cast<double>(LastSlot - FirstSlot);
    return static_cast<int64_t>(std::nearbyint(place * static_cast<double>(RecordCount - 1))) + 1;
}

// Skips whole bytes by their live count, then walks the bits of the byte that holds the record. If
// slots 0 and 2 are deleted and r is 3, the first byte has 6 live slots, so the search stays
// there; live bits 1, 3, 4 and 5 are numbers 0 to 3, and the result is slot 5.
int32_t TRUVMemoryRecordManager::RecNoToSlot(int64_t r) const
{
    if (r < 0 || r >= RecordCount)
        return -1;
    if (NoDeletions)
        return static_cast<int32_t>(r);
    const int32_t bitmapBytes = BitmapBytes(Capacity);
    int64_t live = 0;
    int32_t byteNo = 0;
    for (;;) {
        if (byteNo >= bitmapBytes)
            throw ERUVException::Fmt(10457, "Invalid bit no = %d, number of bits = %d", byteNo * 8,
                                     static_cast<int>(Capacity));
        // Bits past Capacity are set, so a partly used last byte does not add slots that do not
        // exist.
        const int32_t zeros = zeroBits_[deletedBits_[byteNo]];
        if (live + zeros > r)
            break;
        live += zeros;
        ++byteNo;
    }
    const int32_t lastBit = std::min(8, Capacity - byteNo * 8);
    for (int32_t bit = 0; bit < lastBit; ++bit) {
        if (((deletedBits_[byteNo] >> bit) & 1) == 0) {
            if (live == r)
                return byteNo * 8 + bit;
            ++live;
        }
    }
    throw ERUVException::Fmt(10457, "Invalid bit no = %d, number of bits = %d", byteNo * 8 + lastBit,
                             static_cast<int>(Capacity));
}

// Counterpart of RecNoToSlot, but 1-based: with slots 0 and 2 deleted, slot 5 gives 4. A deleted
// slot gives the number of live slots before it, so the result does not prove that the slot has a
// record. Without deletions, any slot below Capacity gets a number, even one past LastSlot.
int64_t TRUVMemoryRecordManager::SlotToRecNo(int32_t s) const
{
    if (s < 0 || s >= Capacity)
        return -1;
    if (NoDeletions)
        return static_cast<int64_t>(s) + 1;
    int64_t live = 0;
    const int32_t byteNo = s / 8;
    for (int32_t i = 0; i < byteNo; ++i)
        live += zeroBits_[deletedBits_[i]];
    for (int32_t bit = 0; bit <= s % 8; ++bit)
        if (((deletedBits_[byteNo] >> bit) & 1) == 0)
            ++live;
    return live;
}

// ----- the memory table stream's record state -----

void TRUVMemoryRecordManager::SaveToStream(TRUVStream& stream)
{
    // The bitmap is sized by Capacity, not by the larger reserve, because LoadFromStream derives
    // its length from the Capacity it reads. The order of writes must match the order of reads
    // there.
    std::lock_guard guard(Lock());
    WriteInt32ToStream(stream, Capacity, 10444);
    WriteUInt8ToStream(stream, NoDeletions ? 1 : 0, 10445);
    WriteInt32ToStream(stream, FirstSlot, 10446);
    WriteInt32ToStream(stream, LastSlot, 10447);
    if (Capacity > 0)
        WriteBufferToStream(deletedBits_, BitmapBytes(Capacity), stream, 10448);
}

void TRUVMemoryRecordManager::LoadFromStream(TRUVStream& stream)
{
    std::lock_guard guard(Lock());
    // Gives up the old blocks first; BeginLoad assigns new pointers without freeing what was
    // there.
    EmptyRecords(-2);
    const int32_t capacity = ReadInt32FromStream(stream, 10449);
    // The bitmap of a capacity comes with the stream: a capacity the bytes
    // left cannot back is refused before anything is sized by it.
    RequireStreamBytes(stream, capacity < 0 ? -1 : int64_t(BitmapBytes(capacity)), 10449);
    NoDeletions = ReadUInt8FromStream(stream, 10450) != 0;
    FirstSlot = ReadInt32FromStream(stream, 10451);
    LastSlot = ReadInt32FromStream(stream, 10452);
    // The stored bitmap stays apart from deletedBits_, which has to show only the records loaded
    // so far. The two ends read above are not checked until BeginLoad.
    loadBits_.assign(size_t(BitmapBytes(capacity)), 0);
    if (capacity > 0)
        ReadBufferFromStream(loadBits_.data(), int32_t(loadBits_.size()), stream, 10453);
    loadCapacity_ = capacity;
}

// Must follow LoadFromStream, whose values it checks before any slot memory is taken. Without
// deletions and with 5 records, LastSlot must be 4, and the span test then forces FirstSlot to be
// 0.
void TRUVMemoryRecordManager::BeginLoad(int32_t recordCount, int64_t streamSize)
{
    std::lock_guard guard(Lock());
    // Records land in the slots they had; no slot lies past the stated
    // last one, so the slot block ends there (later inserts grow it again).
    if (recordCount < 0 || recordCount > loadCapacity_ || LastSlot < 0 || LastSlot >= loadCapacity_ ||
        FirstSlot < 0 || FirstSlot > LastSlot || (NoDeletions && LastSlot != recordCount - 1) ||
        LastSlot - FirstSlot + 1 < recordCount)
        throw ERUVException::Fmt(10847, "Invalid record No = %d", static_cast<int>(loadCapacity_));
    // Can be smaller than the Capacity in the stream: a stored 100 with LastSlot 41 gives 42
    // slots, and the next insert has to grow.
    const int32_t capacity = LastSlot + 1;
    // Kept in 64 bits for both limits below. The ratio starts to matter at a stream size of 512
    // KiB, where 32 times the size reaches the 16 MiB minimum.
    const int64_t bytes = int64_t(capacity) * RecordBufferSize;
    if (bytes > INT32_MAX - MemoryBlockOverhead)
        throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", INT32_MAX);
    // Deleted slots cost the stream one bit each but a whole record in
    // memory: the slots may take at most MaxLoadSlotRatio times the stream
    // (or MinLoadSlotBytes), so a few stream bytes cannot ask for gigabytes.
    if (bytes > std::max<int64_t>(MinLoadSlotBytes, streamSize * MaxLoadSlotRatio))
        throw ERUVException::Fmt(10847, "Invalid record No = %d", static_cast<int>(LastSlot));
    slots_ = static_cast<uint8_t*>(MemoryManager.AllocMem(static_cast<int32_t>(bytes)));
    // Every slot starts deleted; a loaded record clears its bit.
    deletedBits_ = static_cast<uint8_t*>(MemoryManager.GetMem(BitmapBytes(capacity)));
    std::memset(deletedBits_, 0xFF, size_t(BitmapBytes(capacity)));
    Capacity = capacity;
    reservedSlots_ = capacity;
}

// The slot argument carries the position from one call to the next, so the caller must pass the
// same variable back. With slots 0 and 2 marked deleted, the first call turns -1 into 1 and the
// second turns 1 into 3. Without deletions the stored bitmap is not consulted and slots simply
// follow each other.
void TRUVMemoryRecordManager::LoadRecord(const uint8_t* recordBuffer, int32_t& slot)
{
    std::lock_guard guard(Lock());
    const int32_t bitmapBytes = BitmapBytes(loadCapacity_);
    auto advance = [&] {
        ++slot;
        // Checked on each step, because the loop below reads loadBits_ at the new slot right after
        // advance returns.
        if (!NoDeletions && slot / 8 >= bitmapBytes)
            throw ERUVException::Fmt(10454, "Invalid record No = %d", static_cast<int>(bitmapBytes));
        if (slot >= Capacity)
            throw ERUVException::Fmt(10847, "Invalid record No = %d", static_cast<int>(Capacity));
    };
    advance();
    if (!NoDeletions)
        while ((loadBits_[size_t(slot / 8)] >> (slot % 8)) & 1)
            advance();
    if (RecordCount == 0 && slot != FirstSlot)
        throw ERUVException::Fmt(10451, "Invalid record No = %d", static_cast<int>(slot));
    std::memcpy(SlotData(slot), recordBuffer, static_cast<size_t>(RecordBufferSize));
    deletedBits_[slot / 8] &= static_cast<uint8_t>(~(1u << (slot % 8)));
    ++RecordCount;
}

// Drops the stored bitmap and checks the outcome. Slots ascend during a load and Capacity ends at
// LastSlot, so a clear bit there means that the last record landed on it. A load that brought no
// records is refused as well.
void TRUVMemoryRecordManager::EndLoad()
{
    std::lock_guard guard(Lock());
    loadBits_.clear();
    loadBits_.shrink_to_fit();
    if (RecordCount > 0 && !IsSlotDeleted(LastSlot))
        return;
    throw ERUVException::Fmt(10452, "Invalid record No = %d", static_cast<int>(LastSlot));
}

}  // namespace ruv

// TRUVMemoryRecordManager: the record store of a memory table. Records sit
// in fixed-size slots of one memory block that grows by AllocBy slots (its
// allocation by half its size at least, so that growing stays cheap); a
// bitmap marks deleted (or never used) slots. A record's ID is its slot
// (item number 0). New records always go after the highest live slot, so
// slot order is insertion order and slots are not reused while the table
// has records.
//
// While no record was ever deleted (NoDeletions), record number r is slot
// r - 1; afterwards record numbers are counted from the bitmap, eight slots
// at a time through a table of zero bits per byte value.
//
// AddRecord, UpdateRecord and DeleteRecord answer false instead of raising.
// Session arguments are ignored: a memory table has no transactions.
#pragma once

#include "engine/core/record_manager.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ruv {

class TRUVTableData;

class TRUVMemoryRecordManager : public TRUVBaseRecordManager {
public:
    // 10011 for a record size of 0.
    TRUVMemoryRecordManager(TRUVTableData* tableData, int32_t allocBy, int32_t recordSize);
    ~TRUVMemoryRecordManager() override;

    // Frees both blocks; the count, Capacity, FirstSlot and LastSlot become
    // 0. NoDeletions keeps its value.
    void EmptyRecords(int32_t sessionID) override;
    // Copies the record data into the slot after LastSlot (0 when empty),
    // growing the slot array by AllocBy when it is full.
    bool AddRecord(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID) override;
    // False for a slot outside FirstSlot..LastSlot or deleted. The store
    // takes over the buffer's loaded BLOB blocks and frees the stored
    // blocks they replace (ReleaseReplacedBlobs).
    bool UpdateRecord(uint8_t* recordBuffer, const TRUVRecordID& recordID, int32_t sessionID) override;
    // False for a slot outside FirstSlot..LastSlot or already deleted.
    bool DeleteRecord(TRUVRecordID& recordID, int32_t sessionID) override;
    // Deletes the last added record and keeps NoDeletions as it was: the
    // remaining slots are as before the add.
    bool RemoveAddedRecord(const TRUVRecordID& recordID, int32_t sessionID) override;
    bool RecordExists(const TRUVRecordID& recordID, int32_t sessionID) override;
    // 10019 when the slot's record cannot be copied out.
    void NavigateRecordID(TRUVNavigationRequest& request) override;
    // An estimate from the slot's place between FirstSlot and LastSlot:
    // (slot - FirstSlot) / (LastSlot - FirstSlot) x (count - 1) + 1, halves
    // to even; 1 for a table of one record; -1 outside the live slots.
    int64_t GetRecNoByRecordID(const TRUVRecordID& recordID, int32_t sessionID) override;
    // The record state of the memory table stream: Capacity (10444),
    // NoDeletions (10445), FirstSlot (10446), LastSlot (10447) and, for a
    // Capacity above 0, the deletion bitmap (10448).
    void SaveToStream(TRUVStream& stream) override;
    // Reads that state back (10449-10453; a Capacity whose bitmap the bytes
    // left cannot hold is refused) and empties the store; BeginLoad, then
    // LoadRecord for every record and EndLoad put the records back.
    void LoadFromStream(TRUVStream& stream) override;
    // Checks the state read against the record count (10847 when the slots
    // cannot hold them, or when they would take more memory than
    // MaxLoadSlotRatio times the stream's size, and MinLoadSlotBytes at
    // least) and makes slots up to LastSlot, all deleted.
    void BeginLoad(int32_t recordCount, int64_t streamSize);
    static constexpr int64_t MaxLoadSlotRatio = 32;
    static constexpr int64_t MinLoadSlotBytes = 16 << 20;
    // Copies the record into the next live slot after slot (-1 before the
    // first), skipping the slots the stored bitmap marks deleted: 10454 past
    // the bitmap, 10847 past the slots, 10451 when the first record is not
    // at FirstSlot.
    void LoadRecord(const uint8_t* recordBuffer, int32_t& slot);
    // 10452 when the last record did not land on LastSlot.
    void EndLoad();

    // Slot of the 0-based record number r; -1 for r < 0 or r >= the count.
    // 10457 when the bitmap ends before the record is found.
    int32_t RecNoToSlot(int64_t r) const;
    // 1-based record number of slot s (the live slots up to s); -1 for a
    // slot outside the array.
    int64_t SlotToRecNo(int32_t s) const;
    bool IsSlotDeleted(int32_t slot) const;
    // The record data of a slot (RecordBufferSize bytes); no checks.
    uint8_t* SlotData(int32_t slot) const;

    int32_t Capacity = 0;
    int32_t AllocBy;
    int32_t FirstSlot = 0;
    int32_t LastSlot = 0;
    bool NoDeletions = true;

private:
    bool SlotInLiveRange(int32_t slot) const;
    void Grow();
    void ReleaseReplacedBlobs(uint8_t* recordBuffer, uint8_t* storedRecord);

    TRUVTableData* tableData_;
    // MemoryManager blocks of reservedSlots_ x record size and of
    // ceil(reservedSlots_ / 8) bytes (every bit past Capacity set): room for
    // the slots that the next growths of Capacity take.
    uint8_t* slots_ = nullptr;
    uint8_t* deletedBits_ = nullptr;
    int32_t reservedSlots_ = 0;
    std::array<uint8_t, 256> zeroBits_{};
    std::vector<uint8_t> loadBits_;  // the stored bitmap while loading
    int32_t loadCapacity_ = 0;
};

}  // namespace ruv

// TRUVPageSpillFile: where a session's changed pages wait when its
// transaction has changed more of them than the store keeps in memory
// (changed committed pages; the pages it took wait at their own places in
// a disk store's file). The
// file is private to the process (made in its own temporary folder and
// unlinked at once), so nothing of it outlives the process however it ends,
// and no other session or process ever reads it: the database file holds
// the committed state until the commit writes the pages there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ruv {

class TRUVPageSpillFile {
public:
    explicit TRUVPageSpillFile(int32_t pageSize) : pageSize_(pageSize) {}
    ~TRUVPageSpillFile();
    TRUVPageSpillFile(const TRUVPageSpillFile&) = delete;
    TRUVPageSpillFile& operator=(const TRUVPageSpillFile&) = delete;

    // A slot no page has used since the last Clear (10397 past the last).
    int32_t NewSlot();
    int64_t SlotCount() const { return slotCount_; }

    // One page image into its slot each (slot, bytes of a page); runs of
    // consecutive slots go out in one transfer. The file is made on the
    // first write (10104 when it cannot be); 10397 when a write fails.
    void Write(std::vector<std::pair<int64_t, const uint8_t*>>& pages);
    // The images of count consecutive slots from firstSlot, one buffer a
    // page; 10396 when the file cannot give them.
    void Read(int64_t firstSlot, uint8_t* const* buffers, int32_t count);
    // Forgets every slot and gives the file's space back.
    void Clear() noexcept;

private:
    void Open();

    int32_t pageSize_;
    int fd_ = -1;
    int64_t slotCount_ = 0;
};

// A changed page of a session that went out to its spill file: its slot
// there (kept when the page comes back, for its next trip out); while
// InFile its image waits there, with what the page object carried.
struct TRUVSpilledPage {
    int32_t PageNo = -1;  // -1: an empty place of the table
    int32_t Slot = -1;
    int32_t ChangeCounter = 0;
    bool InFile = false;
    bool Conflict = false;
};

// The spilled pages of a session by page number: open addressing (linear
// probing, at most half full), one allocation as it grows; entries stay
// until Clear.
class TRUVSpilledPageTable {
public:
    TRUVSpilledPage* Find(int32_t pageNo)
    {
        if (count_ == 0)
            return nullptr;
        TRUVSpilledPage& place = places_[PlaceOf(pageNo)];
        return place.PageNo == pageNo ? &place : nullptr;
    }
    // The entry of pageNo, made empty when there was none.
    TRUVSpilledPage& Get(int32_t pageNo);
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        if (count_ > 0)
            for (const TRUVSpilledPage& place : places_)
                if (place.PageNo >= 0)
                    visit(place);
    }
    size_t Size() const { return count_; }
    void Clear();

private:
    size_t PlaceOf(int32_t pageNo) const
    {
        const size_t mask = places_.size() - 1;
        size_t place = size_t((uint32_t(pageNo) * 0x9E3779B1u) >> shift_);
        while (places_[place].PageNo >= 0 && places_[place].PageNo != pageNo)
            place = (place + 1) & mask;
        return place;
    }
    void Grow();

    std::vector<TRUVSpilledPage> places_;
    size_t count_ = 0;
    // 32 - log2 of the place count.
    int32_t shift_ = 32;
};

}  // namespace ruv

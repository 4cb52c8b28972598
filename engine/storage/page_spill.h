// TRUVPageSpillFile: where a session's changed pages wait when its
// transaction has changed more of them than the store keeps in memory. The
// file is private to the process (made in its own temporary folder and
// unlinked at once), so nothing of it outlives the process however it ends,
// and no other session or process ever reads it: the database file holds
// the committed state until the commit writes the pages there.
#pragma once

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

    // A slot no page has used since the last Clear.
    int64_t NewSlot() { return slotCount_++; }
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

}  // namespace ruv

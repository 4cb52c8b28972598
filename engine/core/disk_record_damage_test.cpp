// Damaged rows, data, chain and map pages fed to the disk record manager's
// readers: a bounded random pass over the same harness the fuzz target runs,
// so that a reader which crashes, throws anything but an engine error or
// leaks a memory block on a damaged page fails here as well.
#include "engine/core/disk_record_damage.h"

#include "engine/base/memory.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ruv {
namespace {

TEST(DiskRecordDamageTest, DamagedPagesGiveEngineErrorsOnly)
{
    testsupport::DamagedRecordPages pages;
    ASSERT_EQ(pages.Targets().size(), 6u);
    // The page cache holds at most its capacity of pages; a reader that
    // leaked what it allocated for a damaged page would soon pass this.
    const int32_t ceiling = MemoryManager.Allocated() + 300 * 1024;
    std::mt19937 random(2029);
    // Where damage matters most: the page header, the slot bitmap and the
    // first records or items, and the item map at the end of the page.
    const uint16_t hotSpots[] = {0, 8, 10, 22, 40, 41, 48, 60, 4050, 4088, 4092, 4094};
    for (int input = 0; input < 250; ++input) {
        std::vector<uint8_t> bytes(3);
        bytes[0] = uint8_t(random() % 256);
        uint16_t offset = random() % 3 == 0 ? uint16_t(random() % 4096) : hotSpots[random() % std::size(hotSpots)];
        bytes[1] = uint8_t(offset);
        bytes[2] = uint8_t(offset >> 8);
        const size_t length = random() % 10 == 0 ? 4096 : 1 + random() % 8;
        for (size_t i = 0; i < length; ++i)
            bytes.push_back(random() % 4 == 0 ? 0xFF : uint8_t(random() % 256));
        pages.Feed(bytes.data(), bytes.size());
        ASSERT_LT(MemoryManager.Allocated(), ceiling) << "input " << input;
    }
}

}  // namespace
}  // namespace ruv

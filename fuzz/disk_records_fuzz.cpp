// libFuzzer target: damaged rows, data, chain and map pages of a disk table
// fed to the disk record manager's readers (engine/core/disk_record_damage.h
// says what an input is). An engine error is a refusal and fine; a crash,
// any other exception or a leak is a fault.
#include "engine/core/disk_record_damage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ruv::testsupport::DamagedRecordPages pages;
    pages.Feed(data, size);
    return 0;
}

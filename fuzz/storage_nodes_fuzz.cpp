// libFuzzer target: four B-tree node pages searched from the first
// (engine/storage/storage_damage.h says what an input is). An engine error
// is a refusal and fine; a crash, any other exception or a leak is a fault.
#include "engine/storage/storage_damage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ruv::testsupport::DamagedStorage::FeedNodes(data, size);
    return 0;
}

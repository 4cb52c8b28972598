// libFuzzer target: a compressed BLOB run with its descriptor, read back in 4 KB pieces
// (engine/storage/storage_damage.h says what an input is). An engine error
// is a refusal and fine; a crash, any other exception or a leak is a fault.
#include "engine/storage/storage_damage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ruv::testsupport::DamagedStorage::FeedBLOB(data, size);
    return 0;
}

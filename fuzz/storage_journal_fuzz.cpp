// libFuzzer target: the bytes of a journal file beside a small database, which is then opened, recovered, read and committed to
// (engine/storage/storage_damage.h says what an input is). An engine error
// is a refusal and fine; a crash, any other exception or a leak is a fault.
#include "engine/storage/storage_damage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ruv::testsupport::DamagedStorage storage;
    storage.FeedJournal(data, size);
    return 0;
}

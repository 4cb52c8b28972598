// libFuzzer target: memory table streams fed to the memory engine's stream
// reader through a local cursor (engine/core/memory_stream_damage.h says
// what an input is). An engine error is a refusal and fine; a crash, any
// other exception, a leak, a table left behind or an allocation the input
// cannot justify is a fault.
#include "engine/core/memory_stream_damage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ruv::testsupport::MemoryTables tables;
    tables.Feed(data, size);
    return 0;
}

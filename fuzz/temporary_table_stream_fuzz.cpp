// libFuzzer target: temporary table streams fed to the temporary engine's
// stream reader (engine/core/temporary_stream_damage.h says what an input
// is). An engine error is a refusal and fine; a crash, any other exception,
// a leak or an allocation the input cannot justify is a fault.
#include "engine/core/temporary_stream_damage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ruv::testsupport::DamagedTemporaryStreams streams;
    streams.Feed(data, size);
    return 0;
}

// libFuzzer target: the stream forms of a table's field, index, constraint
// and sequence definitions as a database file holds them. The first byte picks
// the list, the rest is its stream. A refusal with ERUVException is fine; a
// crash, another exception or a leak is a fault.
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    std::unique_ptr<ruv::TRUVMetaObjectDefs> defs;
    switch (data[0] % 4) {
    case 0: defs = std::make_unique<ruv::TRUVFieldDefs>(); break;
    case 1: defs = std::make_unique<ruv::TRUVIndexDefs>(); break;
    case 2: defs = std::make_unique<ruv::TRUVConstraintDefs>(); break;
    default: defs = std::make_unique<ruv::TRUVSequenceDefs>(); break;
    }
    ruv::TRUVMemoryStream stream;
    stream.Write(data + 1, static_cast<int32_t>(size - 1));
    stream.Seek(0, ruv::soFromBeginning);
    try {
        defs->LoadFromStream(stream);
    } catch (const ruv::ERUVException&) {
    }
    return 0;
}

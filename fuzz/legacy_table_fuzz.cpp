// libFuzzer target: the bytes of an older-engine record file (name.dat),
// opened read-only from memory without an index file, so that the ID index
// is built from the records; every record is read and printed as the
// legacydump lines. The password "secret" opens encrypted inputs. A refusal
// (ELegacyError, OTblException) is fine; a crash, another exception, a
// large allocation, a hang or a leak is a fault.
#include "fuzz/legacy_table_fuzz_support.h"
#include "legacy/table/table_dump.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    ruv::legacy::TMemoryPlainFileSystem store("fuzz");
    zt::fuzz::PutFile(store, "T.dat", data, size);
    zt::fuzz::ReadTable(store, [](ruv::legacy::TvelmDataManager& table) { ruv::legacy::TableJsonLines(table); });
    return 0;
}

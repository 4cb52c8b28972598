// libFuzzer target: an older-engine table with BLOB fields. The input is a
// 32-bit little-endian length L, L bytes of the record file (name.dat), a
// second length M, M bytes of the BLOB information file (name.bif) and the
// rest as the BLOB block file (name.bdf). The table is opened read-only
// from memory without an index file and every record is printed with its
// BLOB values read, decompressed and checked. The password "secret" opens
// encrypted inputs. A refusal (ELegacyError, OTblException, the compression
// front's ERUVException) is fine; a crash, another exception, a large
// allocation, a hang or a leak is a fault.
#include "fuzz/legacy_table_fuzz_support.h"
#include "legacy/table/table_dump.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const uint8_t* dat = nullptr;
    const uint8_t* bif = nullptr;
    uint32_t datSize = 0;
    uint32_t bifSize = 0;
    // A zlib image inflates up to about 1000 times: the .bif stays small.
    if (!zt::fuzz::TakePiece(data, size, dat, datSize) || !zt::fuzz::TakePiece(data, size, bif, bifSize) ||
        bifSize > (1u << 16))
        return 0;
    ruv::legacy::TMemoryPlainFileSystem store("fuzz");
    zt::fuzz::PutFile(store, "T.dat", dat, datSize);
    zt::fuzz::PutFile(store, "T.bif", bif, bifSize);
    zt::fuzz::PutFile(store, "T.bdf", data, size);
    zt::fuzz::ReadTable(store, [](ruv::legacy::TvelmDataManager& table) { ruv::legacy::TableJsonLines(table); });
    return 0;
}

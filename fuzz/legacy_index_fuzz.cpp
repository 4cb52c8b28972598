// libFuzzer target: an older-engine table with its index file. The input is
// a 32-bit little-endian length L, then L bytes of the record file
// (name.dat) and the rest as the index file (name.idx); the table is opened
// read-only from memory, its indexes loaded (or rebuilt), and every index
// array is read and searched. A refusal (ELegacyError, OTblException) is
// fine; a crash, another exception, a large allocation, a hang or a leak is
// a fault.
#include "fuzz/legacy_table_fuzz_support.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const uint8_t* dat = nullptr;
    uint32_t datSize = 0;
    if (!zt::fuzz::TakePiece(data, size, dat, datSize))
        return 0;
    ruv::legacy::TMemoryPlainFileSystem store("fuzz");
    zt::fuzz::PutFile(store, "T.dat", dat, datSize);
    zt::fuzz::PutFile(store, "T.idx", data, size);
    zt::fuzz::ReadTable(store, [](ruv::legacy::TvelmDataManager& table) {
        for (int32_t i = 0; i < table.IndexCount(); ++i) {
            const std::vector<int32_t>& records = table.IndexArray(i);
            if (!records.empty())
                table.FindRecordInIndex(i, records.back(), -1);
        }
    });
    return 0;
}

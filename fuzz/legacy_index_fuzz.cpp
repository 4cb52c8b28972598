// libFuzzer target: an older-engine table with its index file. The input is
// a 32-bit little-endian length L, then L bytes of the record file
// (name.dat) and the rest as the index file (name.idx); the table is opened
// read-only from memory, its indexes loaded (or rebuilt), and every index
// array is read and searched. A refusal (ELegacyError, OTblException) is
// fine; a crash, another exception, a large allocation, a hang or a leak is
// a fault.
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"
#include "legacy/table/data_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1u << 20))
        return 0;
    uint32_t datSize = 0;
    std::memcpy(&datSize, data, 4);
    if (datSize > size - 4)
        return 0;
    ruv::legacy::TMemoryPlainFileSystem store("fuzz");
    ruv::legacy::TAbstractFile* dat = store.OpenFile("T.dat", true, false, false);
    if (datSize > 0)
        dat->WriteBuffer(data + 4, static_cast<int32_t>(datSize));
    ruv::legacy::TAbstractFile* idx = store.OpenFile("T.idx", true, false, false);
    if (size - 4 - datSize > 0)
        idx->WriteBuffer(data + 4 + datSize, static_cast<int32_t>(size - 4 - datSize));
    ruv::legacy::TvelmDataManager table(store, "T");
    table.ReadOnly = true;
    table.Password = "secret";
    table.PasswordCheckMilliseconds = 0;
    try {
        if (table.OpenTable() != 0)
            return 0;
        for (int32_t i = 0; i < table.IndexCount(); ++i) {
            const std::vector<int32_t>& records = table.IndexArray(i);
            if (!records.empty())
                table.FindRecordInIndex(i, records.back(), -1);
        }
    } catch (const ruv::legacy::ELegacyError&) {
    } catch (const ruv::ERUVException&) {
    }
    return 0;
}

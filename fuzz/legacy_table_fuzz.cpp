// libFuzzer target: the bytes of an older-engine record file (name.dat),
// opened read-only from memory without an index file, so that the ID index
// is built from the records; every record is read and printed as the
// legacydump lines. The password "secret" opens encrypted inputs. A refusal
// (ELegacyError, OTblException) is fine; a crash, another exception, a
// large allocation, a hang or a leak is a fault.
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"
#include "legacy/table/data_manager.h"
#include "legacy/table/table_dump.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    ruv::legacy::TMemoryPlainFileSystem store("fuzz");
    ruv::legacy::TAbstractFile* file = store.OpenFile("T.dat", true, false, false);
    if (size > 0)
        file->WriteBuffer(data, static_cast<int32_t>(size));
    ruv::legacy::TvelmDataManager table(store, "T");
    table.ReadOnly = true;
    table.Password = "secret";
    table.PasswordCheckMilliseconds = 0;
    try {
        if (table.OpenTable() == 0)
            ruv::legacy::TableJsonLines(table);
    } catch (const ruv::legacy::ELegacyError&) {
    } catch (const ruv::ERUVException&) {
    }
    return 0;
}

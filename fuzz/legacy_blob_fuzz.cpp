// libFuzzer target: an older-engine table with BLOB fields. The input is a
// 32-bit little-endian length L, L bytes of the record file (name.dat), a
// second length M, M bytes of the BLOB information file (name.bif) and the
// rest as the BLOB block file (name.bdf). The table is opened read-only
// from memory without an index file and every record is printed with its
// BLOB values read, decompressed and checked. The password "secret" opens
// encrypted inputs. A refusal (ELegacyError, OTblException, the compression
// front's ERUVException) is fine; a crash, another exception, a large
// allocation, a hang or a leak is a fault.
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"
#include "legacy/table/data_manager.h"
#include "legacy/table/table_dump.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Takes a length-prefixed piece of the input; false when it does not fit.
bool TakePiece(const uint8_t*& data, size_t& size, const uint8_t*& piece, uint32_t& length)
{
    if (size < 4)
        return false;
    std::memcpy(&length, data, 4);
    if (length > size - 4)
        return false;
    piece = data + 4;
    data += 4 + length;
    size -= 4 + length;
    return true;
}

void Put(ruv::legacy::TMemoryPlainFileSystem& store, const char* name, const uint8_t* data, size_t size)
{
    ruv::legacy::TAbstractFile* file = store.OpenFile(name, true, false, false);
    if (size > 0)
        file->WriteBuffer(data, static_cast<int32_t>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const uint8_t* dat = nullptr;
    const uint8_t* bif = nullptr;
    uint32_t datSize = 0;
    uint32_t bifSize = 0;
    // A zlib image inflates up to about 1000 times: the .bif stays small.
    if (!TakePiece(data, size, dat, datSize) || !TakePiece(data, size, bif, bifSize) || bifSize > (1u << 16))
        return 0;
    ruv::legacy::TMemoryPlainFileSystem store("fuzz");
    Put(store, "T.dat", dat, datSize);
    Put(store, "T.bif", bif, bifSize);
    Put(store, "T.bdf", data, size);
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

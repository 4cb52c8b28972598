// Shared by the older-engine table fuzz targets: inputs cut into the files of
// one table "T" in a memory store, and the table opened read-only from them.
#pragma once

#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"
#include "legacy/table/data_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zt::fuzz {

// Takes a piece of the input led by its 32-bit little-endian length; false
// when the length runs past the input.
inline bool TakePiece(const uint8_t*& data, size_t& size, const uint8_t*& piece, uint32_t& length)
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

// Writes bytes into a new file of the store.
inline void PutFile(ruv::legacy::TMemoryPlainFileSystem& store, const char* name, const uint8_t* data, size_t size)
{
    ruv::legacy::TAbstractFile* file = store.OpenFile(name, true, false, false);
    if (size > 0)
        file->WriteBuffer(data, static_cast<int32_t>(size));
}

// Opens table "T" of the store read-only (the password "secret" opens
// encrypted inputs, with no delay for a wrong one) and hands it to use when
// it opened. A refusal (ELegacyError, the engine's ERUVException) is taken
// as the reader's answer; anything else escapes to the fuzzer.
template <class Use>
void ReadTable(ruv::legacy::TMemoryPlainFileSystem& store, Use use)
{
    ruv::legacy::TvelmDataManager table(store, "T");
    table.ReadOnly = true;
    table.Password = "secret";
    table.PasswordCheckMilliseconds = 0;
    try {
        if (table.OpenTable() == 0)
            use(table);
    } catch (const ruv::legacy::ELegacyError&) {
    } catch (const ruv::ERUVException&) {
    }
}

}  // namespace zt::fuzz

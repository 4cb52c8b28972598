// libFuzzer target: table files (the reader's ".pl_wrd" and ".pl_lex") loaded
// through the table component's LoadFromFile into the memory database. A
// refusal is an engine error (10923 for anything the stream reader refuses)
// and fine; a crash, any other exception, a leak or a table left behind by a
// refused file is a fault. A file that loads is dropped again.
#include "base/errors/errors.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/core/engine_databases.h"
#include "engine/core/memory_database.h"
#include "fuzz_input_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = [] {
        ruv::StartDatabaseEngine();
        return true;
    }();
    (void)started;
    const std::string& path = zt::fuzz::WriteFuzzInputFile("zt-tablefile-", data, size);
    const size_t tablesBefore = ruv::MemoryDatabase->Tables.size();
    ruv::TRUVTable table;
    table.SetInMemory(true);
    table.SetTableName("wordlist");
    try {
        table.LoadFromFile(path);
    } catch (const ruv::ERUVException& e) {
        if (e.NativeError() != 10923)
            std::abort();  // only the table file's own refusal may come out
        if (ruv::MemoryDatabase->Tables.size() != tablesBefore)
            std::abort();  // a refused file left a table behind
        return 0;
    }
    if (table.Active())
        std::abort();  // loading leaves the table closed
    table.DeleteTable();
    return 0;
}

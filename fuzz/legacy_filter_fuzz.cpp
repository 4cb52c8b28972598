// libFuzzer target: a filter text of an older table. The first byte gives
// the filter options (case-insensitive, no partial compare), the rest is
// the text, set as the Filter of a table with every indexable field type
// (written once into a temporary folder, opened for each input) and applied: parsed, evaluated
// over all records through the indexes or by scanning, then walked by the
// find operations. A refusal (ELegacyError, a conversion error, the
// dataset layer's error) is fine; a crash, another exception, a hang or a
// leak is a fault.
#include "fuzz/legacy_filter_table.h"
#include "base/datetime/datetime.h"
#include "legacy/dataset/table.h"
#include "legacy/storage/legacy_errors.h"
#include "base/dataset/database_error.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The folder holding the table, written once and removed at exit (its name
// is kept in plain storage, which outlives the exit handler).
const char* TableFolder()
{
    static char folder[] = "/tmp/legacy_filter_fuzzXXXXXX";
    static const bool made = [] {
        mkdtemp(folder);
        const std::string base = folder;
        std::ofstream(base + "/F.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(kTableDat), sizeof kTableDat);
        std::ofstream(base + "/F.idx", std::ios::binary)
            .write(reinterpret_cast<const char*>(kTableIdx), sizeof kTableIdx);
        std::atexit([] { std::filesystem::remove_all(folder); });
        return true;
    }();
    (void)made;
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    // The table is opened and closed for each input, so nothing of the
    // engine outlives it.
    ruv::legacy::TvelmDatabase database;
    database.SetDatabaseName("fuzz");
    database.SetDatabasePath(TableFolder());
    database.SetReadOnly(true);
    ruv::legacy::Tvelmtable table;
    table.SetDatabaseName("fuzz");
    table.SetTableName("F");
    table.Open();
    table.SetFilterOptions(data[0] & 3);
    table.SetFilterText(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        table.SetFiltered(true);
        for (table.First(); !table.Eof(); table.Next())
            table.FieldByName("Name")->AsString();
        table.SetFiltered(false);
        if (table.FindFirst())
            table.FindNext();
        table.FindLast();
    } catch (const ruv::legacy::ELegacyError&) {
    } catch (const ruv::ERUVException&) {
    } catch (const EConvertError&) {
    } catch (const EDatabaseError&) {
    }
    table.Close();
    database.Close();
    return 0;
}

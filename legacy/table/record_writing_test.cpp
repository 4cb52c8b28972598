// Writing records through the table data manager: the edge cases of the
// index maintenance (moving the last record, the insertion search, a moved
// key, the burst limit on an injected clock) and 100,000 records written,
// closed and read back by oldformats.py.
#include "legacy/table/data_manager.h"

#include "engine/base/byte_order.h"
#include "legacy/storage/plain_files.h"
#include "legacy/table/table_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// N: ids 1 to count, N = values; indexes: the id, ByN, ByNDown.
void WriteNumbers(const std::string& folder, const std::string& name, const std::vector<int>& values)
{
    // Python accepts the trailing comma, and no values at all give an empty list and so an empty
    // table.
    std::string list;
    for (const int v : values)
        list += std::to_string(v) + ",";
    // The change counter starts at 1, which the test with 100,000 records counts on. In the tests
    // below, index 0 is the id, 1 is ByN and 2 is ByNDown.
    WriteTables(folder, "values = [" + list + "]\n" + R"(
t = {"name": ")" + name + R"(", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": len(values),
     "change_counter": 1, "fields": [of.make_field("N", 3)],
     "records": [(i + 1, {"N": v}) for i, v in enumerate(values)]}
put(t["name"] + ".dat", of.dat_bytes(t))
put(t["name"] + ".idx", of.idx_bytes(t, [of.id_index(t), of.make_index("ByN", [0]),
                                         of.make_index("ByNDown", [0], descending=1)], 1))
)");
}

// An open table for the length of a scope. The table refers to the store, so the store is declared
// first and outlives it.
struct TOpenTable {
    TOpenTable(const std::string& folder, const std::string& name) : store(folder), table(store, name)
    {
        EXPECT_EQ(table.OpenTable(), 0);
        // These tables mostly have 10 records or fewer, where a change builds no index by itself.
        // Unbuilt indexes would be passed over, and the returned positions would be 0.
        table.BuildAllIndexes();
    }
    ~TOpenTable() { table.CloseTable(); }
    // A record of the table's layout with N and the id.
    std::vector<uint8_t> Record(int32_t id, int32_t n) const
    {
        // The zero bytes leave the null bits clear, so N counts as set. The id lies directly
        // behind the field data, at DataSize().
        std::vector<uint8_t> record(static_cast<size_t>(table.RecordSize()), 0);
        StoreInt32LE(record.data() + table.FieldOffset(0), n);
        StoreInt32LE(record.data() + table.DataSize(), id);
        return record;
    }
    // Lists N in index order. It follows the entries to the records, so it catches a wrong record
    // number as well as a wrong order.
    std::vector<int32_t> Ns(int32_t indexNo)
    {
        std::vector<int32_t> values;
        for (const int32_t recNo : table.IndexArray(indexNo))
            values.push_back(LoadInt32LE(table.GetRecord(recNo) + table.FieldOffset(0)));
        return values;
    }
    TDiskPlainFileSystem store;
    TvelmDataManager table;
};

// ByN starts as 1, 3, 4, 2, 0, which are the records with N 10, 20, 30, 40 and 50. Removing number
// 4 just takes its entry out.
TEST(LegacyRecordWriting, RemovingMovesTheLastRecordIntoTheHole)
{
    TestTempDir dir;
    WriteNumbers(dir.path(), "Five", {50, 10, 40, 20, 30});
    TOpenTable open(dir.path(), "Five");
    TvelmDataManager& table = open.table;
    // Removing the last record moves nothing.
    EXPECT_EQ(table.otDeleteRecord(1, 4), 0);
    EXPECT_EQ(table.RecordCount(), 4);
    EXPECT_EQ(open.Ns(1), (std::vector<int32_t>{10, 20, 40, 50}));
    // Removing record 2 of 4: record 3 (N 20) takes number 2; every
    // maintained index has 2 where it had 3.
    EXPECT_EQ(table.otDeleteRecord(1, 2), 1);
    // Before this removal ByN was 1, 3, 2, 0. The entry 3 at position 1 is renamed to 2, which is
    // the position returned, and the old 2 behind it is erased.
    EXPECT_EQ(table.IndexArray(1), (std::vector<int32_t>{1, 2, 0}));
    // In ByNDown the removed entry stands in front of the renamed one: 0, 2, 3, 1 becomes 0, 2, 2,
    // 1 and then 0, 2, 1.
    EXPECT_EQ(table.IndexArray(2), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(LoadInt32LE(table.GetRecord(2) + table.FieldOffset(0)), 20);
    // Removing record 0: the last (N 20, number 2) moves into it.
    table.otDeleteRecord(0, 0);
    EXPECT_EQ(table.RecordCount(), 2);
    // Record 0 held 50 and now holds the 20 that had number 2. Record 1 keeps its number and its
    // 10.
    EXPECT_EQ(LoadInt32LE(table.GetRecord(0) + table.FieldOffset(0)), 20);
    EXPECT_EQ(open.Ns(1), (std::vector<int32_t>{10, 20}));
    // Two records are left, so 1 is the highest valid number. The check comes before any change to
    // the table.
    EXPECT_EQ(LegacyMessageOf([&] { table.otDeleteRecord(0, 5); }),
              "TvelmDataManager.otDeleteRecord - invalid record Number, recPos = 5");
}

// The position returned belongs to the index passed as active, here ByN, while the other built
// indexes are kept in order by the same call.
TEST(LegacyRecordWriting, InsertionSearchAndMovedKeys)
{
    TestTempDir dir;
    WriteNumbers(dir.path(), "Tens", {10, 20, 30, 40});
    TOpenTable open(dir.path(), "Tens");
    TvelmDataManager& table = open.table;
    // 25 goes between 20 and 30; 20 again goes before the equal entry.
    EXPECT_EQ(table.otAddRecord(open.Record(5, 25).data(), 1), 2);
    // The new 10 equals the first key and goes in front of it, so the position is 0 and not 1.
    EXPECT_EQ(table.otAddRecord(open.Record(6, 10).data(), 1), 0);
    EXPECT_EQ(open.Ns(1), (std::vector<int32_t>{10, 10, 20, 25, 30, 40}));
    EXPECT_EQ(open.Ns(2), (std::vector<int32_t>{40, 30, 25, 20, 10, 10}));
    // Record 1 (N 20, position 2) becomes 35: it ends at position 4, after
    // 30; the position returned is where it ends.
    EXPECT_EQ(table.otUpdateRecord(open.Record(2, 35).data(), 1, 1), 4);
    // The entry was at 2, and the search in the unchanged array gives 5, the place of the 40.
    // Taking the entry out first makes that 4.
    EXPECT_EQ(open.Ns(1), (std::vector<int32_t>{10, 10, 25, 30, 35, 40}));
    EXPECT_EQ(table.IndexArray(1)[4], 1);
    // A key that stays: the entry stays.
    EXPECT_EQ(table.otUpdateRecord(open.Record(2, 35).data(), 1, 1), 4);
    // The added records had the ids 5 and 6. The two updates carried id 2 and did not lower the
    // mark.
    EXPECT_EQ(table.Header().LastID, 6);
}

// Covers the limit from both sides: the last change that still keeps the other indexes and the
// first that drops them.
TEST(LegacyRecordWriting, ABurstOfChangesKeepsOnlyTheActiveIndexCurrent)
{
    TestTempDir dir;
    WriteNumbers(dir.path(), "Small", {3, 1, 2});
    TOpenTable open(dir.path(), "Small");
    TvelmDataManager& table = open.table;
    uint32_t now = 5000;
    // The injected clock makes the gaps between changes exact, so the result does not depend on
    // how fast the test runs.
    table.TickCount = [&] { return now; };
    // 101 changes 10 ms apart on a table of 3 records: the burst count
    // passes 100 at the 102nd change.
    for (int i = 0; i < 101; ++i) {
        now += 10;
        table.otUpdateRecord(open.Record(1, i % 7).data(), 1, 0);
    }
    // The first change only starts the count at 0, and the 100 after it bring it to 100, which is
    // still within the limit.
    EXPECT_TRUE(table.IndexBuilt(0));
    EXPECT_TRUE(table.IndexBuilt(2));
    now += 10;
    // This change makes the count 101. ByN is the active index and stays built, while the id index
    // and ByNDown lose their mark.
    table.otUpdateRecord(open.Record(1, 9).data(), 1, 0);
    EXPECT_TRUE(table.IndexBuilt(1));
    EXPECT_FALSE(table.IndexBuilt(0));
    EXPECT_FALSE(table.IndexBuilt(2));
    // A second later the burst is over; the others are sorted when needed.
    now += 1000;
    // A gap of exactly 1000 ms no longer belongs to the burst, so the count returns to 0. The two
    // dropped indexes stay unbuilt through this update, and reading ByNDown below sorts it anew
    // with the current values.
    table.otUpdateRecord(open.Record(1, 0).data(), 1, 0);
    EXPECT_EQ(open.Ns(2), (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(open.Ns(1), (std::vector<int32_t>{0, 1, 2}));
}

// Grows a table from empty past the 10-record limit, so both ways of keeping the indexes are used.
// The files are then checked by a separate reader and not by the code that wrote them.
TEST(LegacyRecordWriting, AHundredThousandRecordsAreReadBackByPython)
{
    TestTempDir dir;
    WriteNumbers(dir.path(), "Big", {});
    {
        TOpenTable open(dir.path(), "Big");
        // 100003 is prime and larger than the number of records, so the values of N are all
        // different and arrive far from sorted. The largest product is 791,892,081, which fits in
        // 32 bits.
        for (int32_t i = 0; i < 100000; ++i)
            open.table.otAddRecord(open.Record(i + 1, (i * 7919) % 100003).data(), 0);
    }
    // The braces above have closed the table, so its files are complete by now. The script checks
    // the records in order, the ByN order, and that the index file begins with the data file's
    // counter: 1 from the start plus 100,000 additions.
    const ProgramResult result = RunPythonScript(
        "import sys, os\n"
        "sys.path.insert(0, os.path.join(sys.argv[1], 'legacy', 'testdata'))\n"
        "import oldformats as of\n"
        "folder = sys.argv[2]\n"
        "dat = open(os.path.join(folder, 'Big.dat'), 'rb').read()\n"
        "idx = open(os.path.join(folder, 'Big.idx'), 'rb').read()\n"
        "table, indexes = of.read_table('Big', dat, idx, b'')\n"
        "records = table['records']\n"
        "assert len(records) == 100000, len(records)\n"
        "assert all(r[0] == i + 1 and r[1]['N'] == (i * 7919) % 100003 for i, r in enumerate(records))\n"
        "assert int.from_bytes(idx[0:4], 'little') == table['change_counter'] == 100001\n"
        "by_n = [i for i in indexes if i['name'] == 'ByN'][0]['records']\n"
        "assert [records[n][1]['N'] for n in by_n] == sorted(r[1]['N'] for r in records)\n"
        "print('ok')\n",
        {ZT_SOURCE_DIR, dir.path()});
    // A failed assertion ends the script before it prints, so the output would not match.
    EXPECT_EQ(result.output, "ok\n");
}

// The generator's records of Old21 and Old12 against the converted tables
// read by oldformats.py: version 4.5, the same records, "@@" indexes of
// text fields, arrays in key order, counters equal.
constexpr const char* kCheckConverted = R"(
import json, sys, os
sys.path.insert(0, os.path.join(sys.argv[1], "legacy", "testdata"))
import oldformats as of
folder, expected = sys.argv[2], [json.loads(l) for l in open(sys.argv[3])]
problems = []
for name in ("Old21", "Old12"):
    dat = open(os.path.join(folder, name + ".dat"), "rb").read()
    idx = open(os.path.join(folder, name + ".idx"), "rb").read()
    table, indexes = of.read_table(name, dat, idx, b"")
    want = {l["id"]: l["values"] for l in expected if l["kind"] == "record" and l["table"] == name}
    got = {r[0]: {f["name"]: r[1].get(f["name"]) for f in table["fields"]} for r in table["records"]}
    if table["version"] != 4.5:
        problems.append("%s version %s" % (name, table["version"]))
    if got != want:
        problems.append("%s records\n  want %s\n  got  %s" % (name, want, got))
    if int.from_bytes(idx[0:4], "little") != table["change_counter"]:
        problems.append("%s counters" % name)
    names = [i["name"] for i in indexes]
    for number, field in enumerate(table["fields"]):
        if field["type"] in (1, 24) and "@@" + field["name"] not in names:
            problems.append("%s lacks @@%s: %s" % (name, field["name"], names))
    for index in indexes:
        e = index["records"]
        if any(of.compare_records(table, index, table["records"][a], table["records"][b]) > 0 for a, b in zip(e, e[1:])):
            problems.append("%s %s out of order" % (name, index["name"]))
print("\n".join(problems))
sys.exit(1 if problems else 0)
)";

// No call here asks for the conversion: opening an old table for writing is enough to bring it
// about.
TEST(LegacyTableConversion, OldVersionsOpenedForWritingBecomeTheCurrentOne)
{
    TestTempDir dir;
    std::vector<std::string> extra;
    const std::string store = WriteSampleDatabase(dir, "folder", "", extra);
    for (const char* name : {"Old21", "Old12"}) {
        TDiskPlainFileSystem folder(store);
        TvelmDataManager table(folder, name);
        ASSERT_EQ(table.OpenTable(), 0) << name;
        EXPECT_EQ(table.Header().Version, 4.5);
        // Shows that the layout in memory follows the new version, with 284 bytes plus 267 for
        // each field.
        EXPECT_EQ(table.HeaderSize(), 284 + 267 * table.Header().FieldCount);
        table.CloseTable();
    }
    // The working files of the swap must be gone once it has succeeded.
    EXPECT_FALSE(std::filesystem::exists(store + "/Old21.dat.new"));
    EXPECT_FALSE(std::filesystem::exists(store + "/Old21.dat.old"));
    // The script compares the converted files with the values recorded by the generator. Its exit
    // code is 1 when it finds a difference, and its output then lists the problems.
    const ProgramResult checked = RunPythonScript(kCheckConverted, {ZT_SOURCE_DIR, store, store + ".expected.jsonl"});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
}

TEST(LegacyTableConversion, AConversionThatFailsLeavesTheOldTable)
{
    TestTempDir dir;
    std::vector<std::string> extra;
    const std::string store = WriteSampleDatabase(dir, "folder", "", extra);
    // The whole file is kept for comparison, so a change in any byte of the header or the records
    // would show.
    const std::string before = ReadAll(store + "/Old21.dat");
    {
        TWatchedFolder folder(store, 1);
        folder.failWrites = true;
        TvelmDataManager table(folder, "Old21");
        // The error has to reach the caller of OpenTable after the conversion has cleaned up
        // behind itself.
        EXPECT_THROW(table.OpenTable(), std::exception);
        table.CloseTable();
    }
    // The old data file is closed and replaced only after the new copy is complete, so failing
    // writes leave it byte for byte the same.
    EXPECT_EQ(ReadAll(store + "/Old21.dat"), before);
    EXPECT_FALSE(std::filesystem::exists(store + "/Old21.dat.new"));
}

// Old tables with BLOB fields opened for writing: below 1.249 the
// conversion refuses them as not supported, from 1.249 up their image is
// refused when the table opens; neither writes anything, and a read-only
// open still reads the values (compared with oldformats.py's reading).
TEST(LegacyTableConversion, OldTablesWithBlobFieldsAreRefusedAndLeftAsTheyWere)
{
    TestTempDir dir;
    WriteTables(dir.path(),
                "def table(name, version):\n"
                "    t = {'name': name, 'version': version, 'id_field': 'id', 'id_kind': 0xFC, 'last_id': 2,\n"
                "         'change_counter': 3, 'fields': [of.make_field('N', 3), of.make_field('M', 16)],\n"
                "         'records': [(1, {'N': 1, 'M': b'memo text'}), (2, {'N': 2})]}\n"
                "    t['indexes'] = [of.id_index(t)]\n"
                "    t['idx'] = 'current'\n"
                "    for n, d in of.table_files(t)[0].items():\n"
                "        put(n, d)\n"
                "table('Memo12', 1.2)\n"
                "table('Memo1248', 1.248)\n"
                "table('Memo21', 2.1)\n"
                "table('Memo1249', 1.249)\n");
    struct Case {
        const char* name;
        const char* message;
    };
    // The version is printed with two decimals, so 1.248 appears as 1.25 in the message although
    // it lies below the limit of 1.249.
    const std::vector<Case> cases = {
        {"Memo12", "Error in TvelmDataManager.ConvertToCurrentTable - this table format is not supported, version = "
                   "1.20\r\n"},
        {"Memo1248", "Error in TvelmDataManager.ConvertToCurrentTable - this table format is not supported, "
                     "version = 1.25\r\n"},
        {"Memo21", "Unsupported table format."},
        {"Memo1249", "Unsupported table format."},
    };
    // The whole folder is recorded, so a stray new file would be noticed as well as a changed one.
    const std::map<std::string, std::string> before = TreeContents(dir.path());
    for (const Case& c : cases) {
        {
            TDiskPlainFileSystem store(dir.path());
            TvelmDataManager table(store, c.name);
            EXPECT_EQ(LegacyMessageOf([&] { table.OpenTable(); }), c.message) << c.name;
            EXPECT_FALSE(table.OpenedCompletely()) << c.name;
            table.CloseTable();
        }
        // Compared after the table is closed, so anything written on closing would count too.
        EXPECT_TRUE(TreeContents(dir.path()) == before) << c.name;
    }
    // These two have the versions that only the conversion refuses, and a read-only open does not
    // convert.
    for (const char* name : {"Memo12", "Memo1248"}) {
        auto readOnly = Open(dir.path(), name);
        ASSERT_EQ(readOnly->result, 0) << name;
        std::vector<uint8_t> value;
        readOnly->table->otReadBLOBValue(&value, 1, 0);
        EXPECT_EQ(std::string(value.begin(), value.end()), "memo text") << name;
    }
    // Reads the same memo straight from the files with the Python reader, which confirms the value
    // without the table manager.
    const ProgramResult read = RunPythonScript(
        "import sys, os\n"
        "sys.path.insert(0, os.path.join(sys.argv[1], 'legacy', 'testdata'))\n"
        "import oldformats as of\n"
        "f = lambda e: open(os.path.join(sys.argv[2], 'Memo12' + e), 'rb').read()\n"
        "table, _ = of.read_table('Memo12', f('.dat'), f('.idx'), b'', f('.bif'), f('.bdf'))\n"
        "print(table['records'][0][1]['M'].decode())\n",
        {ZT_SOURCE_DIR, dir.path()});
    EXPECT_EQ(read.output, "memo text\n");
}

}  // namespace
}  // namespace ruv::legacy

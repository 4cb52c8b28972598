// The older engine's table as a dataset, its indexes: IndexDefs of every
// sample table of legacy/testdata/oldformats.py against what the generator
// wrote, rows walked in every index's order against the generator's Python
// sort, the key searches' table of cases, the choice of the current index
// and the index-rebuild progress.
#include "legacy/dataset/table.h"

#include "engine/base/byte_order.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/table/table_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// The index definitions legacydump prints against the generator's index
// headers: names, the key fields' names (the id's by the table's id field),
// the descending and case-insensitive fields (never the id), the options
// (no options byte below version 2.2: none).
constexpr const char* kCheckIndexDefs = R"(
import json, sys
expected = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
table = sys.argv[2]
got = [json.loads(l) for l in open(sys.argv[3]) if l.strip()]
head = [l for l in expected if l["kind"] == "table" and l["table"] == table][0]
fields = [l["name"] for l in expected if l["kind"] == "field" and l["table"] == table]
want = []
for index in [l for l in expected if l["kind"] == "index" and l["table"] == table]:
    name = lambda n: head["id_field"] if n == -1 else fields[n]
    numbers = index["fields"]
    options = index["options"] if head["version"] + 0.001 > 2.2 else 0
    flags = [t for bit, t in ((1, "ixPrimary"), (2, "ixUnique")) if options & bit]
    if index["descending"]:
        flags.append("ixDescending")
    if index["case_insensitive"]:
        flags.append("ixCaseInsensitive")
    want.append({"kind": "indexdef", "table": table, "name": index["name"],
                 "fields": ";".join(name(n) for n in numbers),
                 "desc_fields": ";".join(name(n) for k, n in enumerate(numbers) if n != -1 and not index["ascending"][k]),
                 "caseins_fields": ";".join(name(n) for k, n in enumerate(numbers) if n != -1 and index["case"][k]),
                 "options": flags})
if got != want:
    print("want %s\ngot  %s" % (want, got))
    sys.exit(1)
)";

// The index names of a table in the generator's lines, one a line.
constexpr const char* kIndexNames = R"(
import json, sys
for l in open(sys.argv[1]):
    l = json.loads(l)
    if l["kind"] == "index" and l["table"] == sys.argv[2]:
        print(l["name"])
)";

// Same rule as the rows test of table_test.cpp: the records in the order of
// the index the generator sorted in Python.
constexpr const char* kCheckOrder = R"(
import json, sys
expected = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
table, index = sys.argv[2], sys.argv[4]
rows = [json.loads(l) for l in open(sys.argv[3]) if l.strip()]
records = [l for l in expected if l["kind"] == "record" and l["table"] == table]
numbers = [l for l in expected if l["kind"] == "index" and l["table"] == table and l["name"] == index][0]["records"]
want = [records[n]["id"] for n in numbers]
got = [l["id"] for l in rows if l["kind"] == "record"]
if got != want:
    print("want %s\ngot  %s" % (want, got))
    sys.exit(1)
)";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(LegacyTableIndexes, EverySampleTablesIndexDefinitionsAndOrders)
{
    for (const char* layout : {"folder", "container"}) {
        SCOPED_TRACE(layout);
        TestTempDir dir;
        std::vector<std::string> extra;
        const std::string password = std::string(layout) == "container" ? "p\xe4ss" : "";
        const std::string store = WriteSampleDatabase(dir, layout, password, extra);
        const std::string expected = store + ".expected.jsonl";
        for (const std::string& table : ExpectedTableNames(store)) {
            SCOPED_TRACE(table);
            std::vector<std::string> defs = {"indexdefs", store, table};
            defs.insert(defs.end(), extra.begin(), extra.end());
            const ProgramResult printed = RunLegacyDump(defs);
            ASSERT_EQ(printed.exitCode, 0) << printed.output;
            WriteAll(dir.file("defs.jsonl"), printed.output);
            const ProgramResult checked = RunPythonScript(kCheckIndexDefs, {expected, table, dir.file("defs.jsonl")});
            EXPECT_EQ(checked.exitCode, 0) << checked.output;
            if (!password.empty())
                continue;
            // Every index walked in its order (the folder only: the
            // container's tables are the same).
            for (const std::string& index : Lines(RunPythonScript(kIndexNames, {expected, table}).output)) {
                SCOPED_TRACE(index);
                const ProgramResult rows = RunLegacyDump({"rows", store, table, "--index", index});
                ASSERT_EQ(rows.exitCode, 0) << rows.output;
                WriteAll(dir.file("rows.jsonl"), rows.output);
                const ProgramResult order = RunPythonScript(kCheckOrder, {expected, table, dir.file("rows.jsonl"), index});
                EXPECT_EQ(order.exitCode, 0) << order.output;
            }
        }
    }
}

// A writable folder database with small tables for the searches.
class LegacyTableKeySearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTables(dir.path(), R"(
# Ten, twenty, thirty, forty; an index over N and one descending.
t = {"name": "Tens", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 4, "change_counter": 1,
     "fields": [of.make_field("N", 3), of.make_field("T", 1, 10)],
     "records": [(1, {"N": 30, "T": "b"}), (2, {"N": 10, "T": "a"}), (3, {"N": 40, "T": "c"}), (4, {"N": 20})]}
put("Tens.dat", of.dat_bytes(t))
put("Tens.idx", of.idx_bytes(t, [of.id_index(t), of.make_index("ByN", [0]), of.make_index("Down", [0, -1], descending=1),
                                 of.make_index("ByTNoCase", [1], case=[True], case_insensitive=1, options=8)], 1))
# Equal keys and NULLs: N holds 5, NULL, 5, 7, 5, NULL.
e = {"name": "Same", "version": 4.5, "id_field": "id2", "id_kind": 0xFC, "last_id": 6, "change_counter": 1,
     "fields": [of.make_field("N", 3)],
     "records": [(1, {"N": 5}), (2, {}), (3, {"N": 5}), (4, {"N": 7}), (5, {"N": 5}), (6, {})]}
put("Same.dat", of.dat_bytes(e))
put("Same.idx", of.idx_bytes(e, [of.id_index(e), of.make_index("ByN", [0]), of.make_index("Down", [0], descending=1)], 1))
z = {"name": "Empty", "version": 4.5, "id_field": "id3", "id_kind": 0xFC, "last_id": 0, "change_counter": 1,
     "fields": [of.make_field("N", 3)], "records": []}
put("Empty.dat", of.dat_bytes(z))
put("Empty.idx", of.idx_bytes(z, [of.id_index(z), of.make_index("ByN", [0])], 1))
)");
        database.SetDatabaseName("Keys");
        database.SetDatabasePath(dir.path());
        database.Open();
    }
    void TearDown() override { database.Close(); }

    void OpenTable(Tvelmtable& table, const std::string& name, const std::string& index = "")
    {
        table.SetDatabaseName("Keys");
        table.SetTableName(name);
        table.SetIndexName(index);
        table.Open();
    }

    // A key buffer of the table's record layout with N set (or NULL).
    static std::vector<uint8_t> IntegerKey(Tvelmtable& table, const int32_t* value)
    {
        const TvelmDataManager& data = *table.Table();
        std::vector<uint8_t> key(static_cast<size_t>(data.RecordSize()));
        std::fill(key.begin() + data.NullBitmapOffset(), key.begin() + data.NullBitmapOffset() + data.NullBitmapSize(),
                  0xFF);
        if (value != nullptr) {
            StoreInt32LE(key.data() + data.FieldOffset(0), *value);
            key[static_cast<size_t>(data.NullBitmapOffset())] &= 0xFE;
        }
        return key;
    }

    TestTempDir dir;
    TvelmDatabase database;
};

TEST_F(LegacyTableKeySearch, TheSearchTable)
{
    Tvelmtable tens;
    OpenTable(tens, "Tens", "ByN");
    const int32_t byN = tens.CurrentIndex();
    struct Case {
        int32_t key;
        bool exact;
        int32_t position;
    };
    const Case cases[] = {
        {25, true, -1}, {25, false, 2}, {30, true, 2}, {30, false, 2}, {45, true, -1},
        {45, false, 3}, {5, true, -1},  {5, false, 0}, {10, true, 0},  {40, false, 3},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> key = IntegerKey(tens, &c.key);
        EXPECT_EQ(tens.FindKeyInIndex(key.data(), byN, c.exact, false, 1), c.position) << c.key << " " << c.exact;
        EXPECT_EQ(tens.FindKeyInVisibleList(key.data(), 1, c.exact, false), c.position) << c.key << " " << c.exact;
    }
    tens.Close();

    Tvelmtable empty;
    OpenTable(empty, "Empty", "ByN");
    const int32_t ten = 10;
    const std::vector<uint8_t> key = IntegerKey(empty, &ten);
    for (const bool exact : {true, false}) {
        EXPECT_EQ(empty.FindKeyInIndex(key.data(), 1, exact, false, 1), -1);
        EXPECT_EQ(empty.FindKeyInVisibleList(key.data(), 1, exact, true), -1);
    }
}

TEST_F(LegacyTableKeySearch, EqualKeysNullsAndDescendingIndexes)
{
    Tvelmtable same;
    OpenTable(same, "Same", "ByN");
    // Ascending: NULL, NULL, 5, 5, 5, 7.
    const int32_t five = 5;
    const std::vector<uint8_t> fives = IntegerKey(same, &five);
    const std::vector<uint8_t> nulls = IntegerKey(same, nullptr);
    EXPECT_EQ(same.FindKeyInVisibleList(fives.data(), 1, true, false), 2);
    EXPECT_EQ(same.FindKeyInVisibleList(fives.data(), 1, true, true), 4);
    EXPECT_EQ(same.FindKeyInVisibleList(nulls.data(), 1, true, false), 0);
    EXPECT_EQ(same.FindKeyInVisibleList(nulls.data(), 1, true, true), 1);
    // Descending: 7, 5, 5, 5, NULL, NULL.
    same.SetIndexName("Down");
    EXPECT_EQ(same.FindKeyInVisibleList(fives.data(), 1, true, false), 1);
    EXPECT_EQ(same.FindKeyInVisibleList(fives.data(), 1, true, true), 3);
    EXPECT_EQ(same.FindKeyInVisibleList(nulls.data(), 1, true, false), 4);
    EXPECT_EQ(same.FindKeyInVisibleList(nulls.data(), 1, true, true), 5);
    same.Close();

    // A descending index still orders record ids ascending: Tens' Down is
    // N descending, then the id; two keys of the same N differ by id only.
    Tvelmtable tens;
    OpenTable(tens, "Tens", "Down");
    const TvelmDataManager& data = *tens.Table();
    const int32_t down = tens.CurrentIndex();
    std::vector<uint8_t> a(static_cast<size_t>(data.RecordSize()));
    std::vector<uint8_t> b = a;
    StoreInt32LE(a.data() + data.DataSize(), 1);
    StoreInt32LE(b.data() + data.DataSize(), 2);
    EXPECT_EQ(tens.CompareKeyWithRecord(a.data(), b.data(), 2, down), -1);
    EXPECT_EQ(tens.CompareKeyWithRecord(b.data(), a.data(), 2, down), 1);
    // Only the first key field: equal.
    EXPECT_EQ(tens.CompareKeyWithRecord(a.data(), b.data(), 1, down), 0);
}

TEST_F(LegacyTableKeySearch, PositionsByIdUnderEveryIndex)
{
    Tvelmtable tens;
    OpenTable(tens, "Tens");
    for (const char* index : {"", "ByN", "Down", "ByTNoCase"}) {
        SCOPED_TRACE(index);
        tens.SetIndexName(index);
        for (int32_t id = 1; id <= 4; ++id) {
            const int32_t at = tens.FindPositionById(id);
            ASSERT_GE(at, 0);
            EXPECT_EQ(tens.Table()->RecordId(tens.Table()->GetRecord(tens.VisibleRecords()[static_cast<size_t>(at)])),
                      id);
            // In index 0's own array, by id.
            EXPECT_EQ(tens.FindPositionById(id, true, true), id - 1);
        }
        EXPECT_EQ(tens.FindPositionById(9), -1);
    }
}

TEST_F(LegacyTableKeySearch, ChoosingTheCurrentIndex)
{
    Tvelmtable tens;
    OpenTable(tens, "Tens", "ByN");
    EXPECT_EQ(tens.FieldByName("N")->AsInteger(), 10);
    tens.Next();
    // The current index named again in other letters rebuilds nothing and
    // keeps the record.
    const int32_t builds = tens.VisibleListBuilds();
    tens.SetIndexName("byn");
    EXPECT_EQ(tens.VisibleListBuilds(), builds);
    EXPECT_EQ(tens.FieldByName("N")->AsInteger(), 20);
    // Another index keeps the record and lists it at its new place.
    tens.SetIndexName("Down");
    EXPECT_EQ(tens.VisibleListBuilds(), builds + 1);
    EXPECT_EQ(tens.FieldByName("N")->AsInteger(), 20);
    EXPECT_EQ(tens.RecNo(), 3);
    EXPECT_TRUE(tens.GetIsIndexField(tens.FieldByName("N")));
    EXPECT_FALSE(tens.GetIsIndexField(tens.FieldByName("T")));
    ASSERT_EQ(tens.GetIndexFieldCount(), 2);
    EXPECT_EQ(tens.GetIndexField(0), tens.FieldByName("N"));
    EXPECT_EQ(LegacyMessageOf([&] { tens.GetIndexField(2); }),
              "Error in TvelmDataSet.GetIndexField - invalid index, index = 2.");
    EXPECT_EQ(LegacyMessageOf([&] { tens.SetIndexName("Nope"); }),
              "Error in TvelmDataSet.OpenIndex - index \"Nope\" not found!");
    EXPECT_EQ(LegacyMessageOf([&] { tens.OpenIndex("", 9); }),
              "Error in TvelmDataSet.OpenIndex - index number \"9\" not found!");

    // Field names ask for a case-sensitive index: T's only index ignores
    // case.
    EXPECT_EQ(LegacyMessageOf([&] { tens.SetIndexFieldNames("T"); }), "Index for fields \"T\" does not exist.");
    EXPECT_EQ(tens.FindIndexForFields("t", "*", false), 3);
    tens.SetIndexFieldNames("n");
    EXPECT_EQ(tens.CurrentIndex(), 1);
    EXPECT_EQ(tens.IndexName(), "");
    EXPECT_EQ(tens.FindIndexForFields("N", "", true), 1);
    EXPECT_EQ(tens.FindIndexForFields("N;id1", "*", true), 2);
    EXPECT_EQ(tens.FindIndexForFields("Nope", "*", true), -1);
    EXPECT_FALSE(tens.AutoIndexes());
}

TEST_F(LegacyTableKeySearch, ARebuildWithoutAHandlerShowsTheWindowHook)
{
    // Without an index file the table's indexes are rebuilt on open.
    std::filesystem::remove(dir.file("Tens.idx"));
    std::vector<std::string> shown;
    SetBuildIndexesWindowHook([&](TIndexProgress stage, const std::string& table, int32_t percent) {
        shown.push_back(std::to_string(static_cast<int>(stage)) + " " + table + " " + std::to_string(percent));
    });
    Tvelmtable tens;
    OpenTable(tens, "Tens");
    SetBuildIndexesWindowHook(nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"0 Tens 0", "1 Tens 100", "2 Tens 100"}));
    EXPECT_FALSE(tens.ControlsDisabled());
    tens.Close();

    // A handler of the table's own is told instead.
    std::filesystem::remove(dir.file("Tens.idx"));
    std::vector<std::string> told;
    Tvelmtable own;
    own.OnBuildIndexesProgress = [&](TvelmDataset&, double percent, bool start, bool finish) {
        told.push_back(std::to_string(start) + std::to_string(finish) + " " + std::to_string(int(percent)));
    };
    OpenTable(own, "Tens");
    EXPECT_EQ(told, (std::vector<std::string>{"10 0", "00 100", "01 100"}));
}

}  // namespace
}  // namespace ruv::legacy

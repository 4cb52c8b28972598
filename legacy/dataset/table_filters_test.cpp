// The older engine's filters, finds, locate and lookup over a table of 40
// people: legacydump rows --filter against a Python filter of the rows the
// generator wrote, and the dataset's finds and key searches.
#include "legacy/dataset/table.h"

#include "base/datetime/datetime.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/table/table_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// People: Name (string), Age (integer, NULL for every ninth), City (wide
// string, NULL for every fourth, empty for i % 10 == 5), Born (date); the
// indexes: the id, ByAge, @@Name (Name's only index, case-insensitive),
// ByBorn. The rows also go to people.json for the checks.
constexpr const char* kPeople = R"(
import json, datetime
rows = []
for i in range(40):
    name = ["anna", "Bert", "carl", "Dora", "emil"][i % 5] + str(i // 5)
    age = None if i % 9 == 0 else (i * 7) % 50
    city = None if i % 4 == 3 else ("" if i % 10 == 5 else ["K\u00f6ln", "berlin", "Z\u00fcrich"][i % 4])
    born = datetime.date(1950 + i, i % 12 + 1, i % 28 + 1).isoformat()
    values = {"Name": name, "Born": born}
    if age is not None:
        values["Age"] = age
    if city is not None:
        values["City"] = city
    rows.append((i + 1, values))
t = {"name": "People", "version": 4.5, "id_field": "pid", "id_kind": 0xFC, "last_id": 40, "change_counter": 1,
     "fields": [of.make_field("Name", 1, 20), of.make_field("Age", 3), of.make_field("City", 24, 40),
                of.make_field("Born", 9)],
     "records": rows}
put("People.dat", of.dat_bytes(t))
put("People.idx", of.idx_bytes(t, [of.id_index(t), of.make_index("ByAge", [1]),
                                   of.make_index("@@Name", [0], case=[True], case_insensitive=1, options=8),
                                   of.make_index("ByBorn", [3])], 1))
put("people.json", json.dumps([dict(v, pid=i) for i, v in rows]).encode())
)";

// The ids of the rows printed against the rows the predicate keeps (in id
// order: the table walks its id index).
constexpr const char* kCheckFilter = R"(
import json, sys, datetime
people = json.load(open(sys.argv[1]))
rows = [json.loads(l) for l in open(sys.argv[2]) if l.strip()]
keep = eval("lambda r: " + sys.argv[3])
want = [p["pid"] for p in people if keep({k: p.get(k) for k in ("pid", "Name", "Age", "City", "Born")})]
got = [l["id"] for l in rows if l["kind"] == "record"]
if got != want:
    print("want %s\ngot  %s" % (want, got))
    sys.exit(1)
)";

class LegacyTableFilters : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTables(dir.path(), kPeople);
        database.SetDatabaseName("People");
        database.SetDatabasePath(dir.path());
        database.SetReadOnly(true);
        database.Open();
        table.SetDatabaseName("People");
        table.SetTableName("People");
        table.Open();
    }
    void TearDown() override
    {
        table.Close();
        database.Close();
    }

    std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids.push_back(RowId());
        return ids;
    }
    int32_t RowId()
    {
        const TBookmark bookmark = table.GetBookmark();
        return static_cast<int32_t>(bookmark[0] | bookmark[1] << 8);
    }

    TestTempDir dir;
    TvelmDatabase database;
    Tvelmtable table;
};

TEST_F(LegacyTableFilters, FilteredRowsEqualAPythonFilterOfTheRows)
{
    struct Case {
        const char* filter;
        const char* python;
    };
    const Case cases[] = {
        {"Age = 14", "r['Age'] == 14"},
        {"Age >= 30 and Age < 40", "r['Age'] is not None and 30 <= r['Age'] < 40"},
        {"Age is null", "r['Age'] is None"},
        {"Age is not null and Age <= 7", "r['Age'] is not None and r['Age'] <= 7"},
        {"not Age = 14", "r['Age'] != 14"},
        // NULL sorts below every value.
        {"Age > 45 or Age < 5 and Name like '%a%'",
         "(r['Age'] is not None and r['Age'] > 45) or ((r['Age'] is None or r['Age'] < 5) and 'a' in r['Name'])"},
        {"(Age > 45 or Age < 5) and not Name like 'D%'",
         "(r['Age'] is None or r['Age'] > 45 or r['Age'] < 5) and not r['Name'].startswith('D')"},
        {"Name = 'anna*'", "r['Name'].startswith('anna')"},
        {"Name = 'Bert1'", "r['Name'].startswith('Bert1')"},
        {"[Name] <> 'emil*'", "not r['Name'].startswith('emil')"},
        {"Name not like '%1'", "not r['Name'].endswith('1')"},
        {"City = 'K\xc3\xb6ln'", "r['City'] == 'K\\u00f6ln'"},
        {"City = ''", "r['City'] is None"},
        {"City <> ''", "r['City'] is not None"},
        {"City > 'berlin' and City < 'Zz'", "r['City'] in ('K\\u00f6ln', 'Z\\u00fcrich')"},
        {"Born >= '1/1/1980'", "r['Born'] >= '1980-01-01'"},
        {"Born < '3/15/1960' or pid > 37", "r['Born'] < '1960-03-15' or r['pid'] > 37"},
        {"pid = 7 or pid = 9", "r['pid'] in (7, 9)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const ProgramResult rows = RunLegacyDump({"rows", dir.path(), "People", "--filter", c.filter});
        ASSERT_EQ(rows.exitCode, 0) << rows.output;
        WriteAll(dir.file("rows.jsonl"), rows.output);
        const ProgramResult checked = RunPythonScript(kCheckFilter, {dir.file("people.json"), dir.file("rows.jsonl"), c.python});
        EXPECT_EQ(checked.exitCode, 0) << checked.output;
    }
}

TEST(LegacyTableFilterSamples, ADescendingIndexServesNoAscendingSearch)
{
    // Old22's only index over Number is descending: the conditions scan.
    TestTempDir dir;
    std::vector<std::string> extra;
    const std::string store = WriteSampleDatabase(dir, "folder", "", extra);
    struct Case {
        const char* filter;
        const char* ids;
    };
    const Case cases[] = {{"Number = 2", "4 "}, {"Number >= 2", "1 4 "}, {"Number < 2", "2 3 "}, {"Number <> 1", "1 3 4 "}};
    for (const Case& c : cases) {
        const ProgramResult rows = RunLegacyDump({"rows", store, "Old22", "--filter", c.filter});
        ASSERT_EQ(rows.exitCode, 0) << rows.output;
        std::string ids;
        for (size_t at = rows.output.find("\"id\": "); at != std::string::npos; at = rows.output.find("\"id\": ", at + 1))
            ids += rows.output.substr(at + 6, rows.output.find(',', at) - at - 6) + " ";
        EXPECT_EQ(ids, c.ids) << c.filter;
    }
    // Locating through the driver: a partial key and its flags.
    const auto located = [&](const std::string& request) {
        const ProgramResult rows = RunLegacyDump({"rows", store, "Contacts", "--locate", request});
        EXPECT_EQ(rows.exitCode, 0) << rows.output;
        const size_t record = rows.output.find("\"kind\": \"record\"");
        if (record == std::string::npos)
            return std::string("none");
        const size_t at = rows.output.find("\"id\": ", record) + 6;
        return rows.output.substr(at, rows.output.find(',', at) - at);
    };
    EXPECT_EQ(located("Name=be,partial"), "7");
    EXPECT_EQ(located("Name=be"), "none");
    EXPECT_EQ(located("Name=BERT,nocase"), "7");
    EXPECT_EQ(located("Name;Age=anna;41"), "1");
}

TEST_F(LegacyTableFilters, IndexesServeConditionsWhoseCaseRuleTheyFit)
{
    // Name's only index ignores case: a case-insensitive condition uses it,
    // a case-sensitive one scans; both find the same rows.
    table.SetFilterOptions(foCaseInsensitive);
    table.SetFilterText("Name = 'ANNA1'");
    table.SetFiltered(true);
    EXPECT_EQ(table.LastMatchIndex(), 2);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{6}));
    table.SetFilterOptions(0);
    table.SetFilterText("Name = 'anna1'");
    table.SetFiltered(true);
    EXPECT_EQ(table.LastMatchIndex(), -1);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{6}));
    table.SetFilterText("Age < 3");
    table.SetFiltered(true);
    EXPECT_EQ(table.LastMatchIndex(), 1);
    // Filtered with a blank filter restricts nothing.
    table.SetFilterText("  ");
    table.SetFiltered(true);
    EXPECT_EQ(table.RecordCount(), 40);
    // A filter that cannot be parsed leaves the list.
    table.SetFilterText("Age = 14");
    table.SetFiltered(true);
    table.SetFilterText("Age == 14");
    EXPECT_EQ(LegacyMessageOf([&] { table.SetFiltered(true); }), "Number expected, but \"= 14\"  found");
    EXPECT_EQ(table.RecordCount(), 1);
    table.SetFiltered(false);
    EXPECT_EQ(table.RecordCount(), 40);
}

TEST_F(LegacyTableFilters, TheFourFindsWalkTheMatches)
{
    // Age 14 is pid 3's, 21 pid 4's; carl3 is pid 18.
    table.SetFilterText("Age = 21 or Age = 14 or Name = 'carl3'");
    EXPECT_TRUE(table.FindFirst());
    EXPECT_EQ(RowId(), 3);
    EXPECT_TRUE(table.FindNext());
    EXPECT_EQ(RowId(), 4);
    EXPECT_TRUE(table.FindNext());
    EXPECT_EQ(RowId(), 18);
    EXPECT_FALSE(table.FindNext());
    EXPECT_EQ(RowId(), 18);
    EXPECT_TRUE(table.FindPrior());
    EXPECT_EQ(RowId(), 4);
    EXPECT_TRUE(table.FindLast());
    EXPECT_EQ(RowId(), 18);
    EXPECT_TRUE(table.Found());
    // A find compares whole values unless the value ends in "*".
    table.SetFilterText("Name = 'anna'");
    EXPECT_FALSE(table.FindFirst());
    table.SetFilterText("Name = 'anna*'");
    EXPECT_TRUE(table.FindFirst());
    EXPECT_EQ(RowId(), 1);
    // With BDELikeFilter a find without Filtered is plain navigation.
    table.SetBDELikeFilter(true);
    table.Last();
    EXPECT_TRUE(table.FindFirst());
    EXPECT_EQ(RowId(), 1);
    EXPECT_TRUE(table.FindNext());
    EXPECT_EQ(RowId(), 2);
}

TEST_F(LegacyTableFilters, LocateAndLookup)
{
    // A partial key finds a text by its beginning; without it, not.
    EXPECT_TRUE(table.Locate("Name", TVariant::FromUtf8("Dor"), loPartialKey));
    EXPECT_EQ(RowId(), 4);
    EXPECT_FALSE(table.Locate("Name", TVariant::FromUtf8("Dor"), 0));
    EXPECT_EQ(RowId(), 4);
    EXPECT_FALSE(table.Locate("Name", TVariant::FromUtf8("dora2"), 0));
    EXPECT_TRUE(table.Locate("Name", TVariant::FromUtf8("dora2"), loCaseInsensitive));
    EXPECT_EQ(RowId(), 14);
    // A NULL key value finds nothing.
    EXPECT_FALSE(table.Locate("Name;Age", TVariant::FromArray({TVariant::FromUtf8("anna1"), TVariant::Null()}), 0));
    // Dates are compared as stored values (no trip through text).
    EXPECT_TRUE(table.Locate("Born", TVariant::FromDate(EncodeDate(1967, 6, 18)), 0));
    EXPECT_EQ(RowId(), 18);
    // Several fields: the most selective drives.
    EXPECT_TRUE(table.Locate("Age;Name", TVariant::FromArray({TVariant::FromInteger(31), TVariant::FromUtf8("Dora6")}), 0));
    EXPECT_EQ(RowId(), 34);
    EXPECT_FALSE(table.Locate("Age;Name", TVariant::FromArray({TVariant::FromInteger(30), TVariant::FromUtf8("Dora6")}), 0));
    // Ten rows in Zuerich: the first in the current index's order (by age,
    // NULL first: pid 19).
    table.SetIndexName("ByAge");
    EXPECT_TRUE(table.Locate("City", TVariant::FromUtf8("Z\xc3\xbcrich"), 0));
    EXPECT_EQ(RowId(), 19);
    // Eight emil rows: the first by age.
    EXPECT_TRUE(table.Locate("Name", TVariant::FromUtf8("e"), loPartialKey | loCaseInsensitive));
    EXPECT_EQ(table.FieldByName("Name")->AsString().substr(0, 4), "emil");
    // (emil1's age is NULL, which sorts first.)
    EXPECT_TRUE(table.FieldByName("Age")->IsNull());
    EXPECT_EQ(RowId(), 10);
    // Lookup reads without moving; two names give two values.
    const int32_t at = RowId();
    const TVariant found = table.Lookup("pid", TVariant::FromInteger(7), "Name;Age");
    ASSERT_TRUE(found.IsArray());
    EXPECT_EQ(found.Items()[0].AsUtf8(), "Bert1");
    EXPECT_EQ(found.Items()[1].AsInteger(), 42);
    EXPECT_EQ(RowId(), at);
    EXPECT_TRUE(table.Lookup("Name", TVariant::FromUtf8("carl"), "pid").IsNull());
    EXPECT_EQ(LegacyMessageOf([&] { table.Locate("Name", TVariant::FromBytes({1, 2}), 0); }),
              "TvelmDataset.PrepareAndLocate - Unsupported variant type 8209");
}

}  // namespace
}  // namespace ruv::legacy

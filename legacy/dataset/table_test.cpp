// The older engine's table as a dataset: every table of the sample
// databases of legacy/testdata/oldformats.py walked through the field
// objects (legacydump rows) against what the generator wrote, in the order
// of the chosen index; field definitions; the cursor's edge cases,
// bookmarks and BLOB streams.
#include "legacy/dataset/table.h"

#include "legacy/container/plain_file_systems.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/table/table_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// Checks the rows printed for a table against the expected lines: the same
// records with the same values (a date or date-time of day 0 reads as
// null through a field), in the order of the index ("" for the record
// id's), and one field definition per stored field plus the id when shown.
constexpr const char* kCheckRows = R"(
import json, sys
expected_path, rows_path, table, index = sys.argv[1:5]
expected = [json.loads(l) for l in open(expected_path) if l.strip()]
rows = [json.loads(l) for l in open(rows_path) if l.strip()]
head = [l for l in expected if l["kind"] == "table" and l["table"] == table][0]
fields = [l for l in expected if l["kind"] == "field" and l["table"] == table]
records = [l for l in expected if l["kind"] == "record" and l["table"] == table]
for record in records:
    for field in fields:
        value = record["values"][field["name"]]
        if field["type"] in (9, 11) and isinstance(value, str) and value.startswith("0000-12-31"):
            record["values"][field["name"]] = None
if index:
    numbers = [l for l in expected if l["kind"] == "index" and l["table"] == table and l["name"] == index][0]["records"]
else:
    numbers = sorted(range(len(records)), key=lambda n: records[n]["id"] & 0xFFFFFFFF)
want = [records[n] for n in numbers]
got = [l for l in rows if l["kind"] == "record"]
problems = []
if got != want:
    problems.append("records differ:\n  want %s\n  got  %s" % (want, got))
defs = [l for l in rows if l["kind"] == "fielddef"]
shown = head["id_kind"] == 240
if len(defs) != len(fields) + (1 if shown else 0):
    problems.append("%d field definitions" % len(defs))
for field, d in zip(fields, defs):
    size = {1: field["size"] - 1, 24: field["size"] - 2, 12: field["size"], 8: field["size"]}.get(field["type"], 0)
    if d["name"] != field["name"] or d["size"] != size or d["required"] != field["required"]:
        problems.append("definition %s" % d)
if shown and (defs[-1]["type"] != 14 or defs[-1]["name"] != head["id_field"]):
    problems.append("id definition %s" % defs[-1])
print("\n".join(problems))
sys.exit(1 if problems else 0)
)";

// One way of storing the sample database: the layout name handed to the sample writer and the
// password for it, empty for a store without one.
struct RowsCase {
    const char* layout;
    const char* password;
};

class LegacyTableRows : public ::testing::TestWithParam<RowsCase> {};

// Each walk has the dump program print one table as JSON lines, saves them to a file and lets
// kCheckRows compare that file with what the generator recorded.
TEST_P(LegacyTableRows, EveryTableWalksAsTheGeneratorWroteIt)
{
    TestTempDir dir;
    std::vector<std::string> extra;
    const std::string store = WriteSampleDatabase(dir, GetParam().layout, GetParam().password, extra);
    // Taken after the samples are written and before the first dump, so a difference at the end
    // comes from the walks.
    const auto before = TreeContents(dir.path());

    struct Walk {
        std::string table;
        std::string index;
    };
    std::vector<Walk> walks;
    // An empty index name stands for the order of the record ids, which kCheckRows works out
    // itself by sorting the ids as unsigned 32-bit numbers.
    for (const std::string& name : ExpectedTableNames(store))
        walks.push_back({name, ""});
    // These walks follow stored indexes, where the expected order is the record list the generator
    // wrote for that index.
    walks.push_back({"Contacts", "ByAge"});
    walks.push_back({"Contacts", "BySeenScore"});
    walks.push_back({"Contacts", "ByBorn"});
    walks.push_back({"Old22", "ByNumber"});
    walks.push_back({"Old22", "@Word"});
    walks.push_back({"Old12", "@@B"});
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.table + " " + walk.index);
        std::vector<std::string> rows = {"rows", store, walk.table};
        if (!walk.index.empty()) {
            rows.push_back("--index");
            rows.push_back(walk.index);
        }
        // The sample writer hands back further arguments for the programs that open the store,
        // such as those for its password.
        rows.insert(rows.end(), extra.begin(), extra.end());
        const ProgramResult printed = RunLegacyDump(rows);
        // A failed dump ends the whole test here, since there are no rows to compare, while a
        // failed comparison below lets the remaining walks run.
        ASSERT_EQ(printed.exitCode, 0) << printed.output;
        // The same file is overwritten by each walk. It lies inside the watched directory, so it
        // has to be left out of the comparison at the end.
        const std::string rowsPath = dir.file("rows.jsonl");
        WriteAll(rowsPath, printed.output);
        const ProgramResult checked =
            RunPythonScript(kCheckRows, {store + ".expected.jsonl", rowsPath, walk.table, walk.index});
        // The script exits with 1 when it found problems and prints them, so its output serves as
        // the failure message.
        EXPECT_EQ(checked.exitCode, 0) << checked.output;
    }
    auto after = TreeContents(dir.path());
    after.erase("rows.jsonl");
    // The password file is left out on both sides, so its presence or content does not decide the
    // test.
    after.erase("password.txt");
    auto unchanged = before;
    unchanged.erase("password.txt");
    EXPECT_TRUE(unchanged == after) << "walking a table changed a file of the store";
}

// The hex escape in the password ends at the first s, which is no hex digit. That gives four
// bytes, the second of them outside ASCII, so the password also has to pass through the programs
// unchanged.
INSTANTIATE_TEST_SUITE_P(Layouts, LegacyTableRows,
                         ::testing::Values(RowsCase{"folder", ""}, RowsCase{"container", "p\xe4ss"}));

// A folder database with small tables for the cursor's edge cases.
class LegacyTableCursor : public ::testing::Test {
protected:
    // Sizes and Hidden hold the same records and differ in id_kind: 0xF0 shows the record id as a
    // field, 0xFC keeps it out. Record 2 has empty texts and no date, record 3 has no W at all, so
    // empty and absent values can be told apart.
    void SetUp() override
    {
        WriteTables(dir.path(), R"(
t = {"name": "Sizes", "version": 4.5, "id_field": "Key", "id_kind": 0xF0, "last_id": 3, "change_counter": 1,
     "fields": [of.make_field("S", 1, 40), of.make_field("W", 24, 40), of.make_field("D", 9)],
     "records": [(1, {"S": "one", "W": "eins", "D": "2001-01-01"}), (2, {"S": "", "W": ""}),
                 (3, {"S": "three", "D": "2003-03-03"})]}
put("Sizes.dat", of.dat_bytes(t))
put("Sizes.idx", of.idx_bytes(t, [of.id_index(t)], 1))
h = dict(t, name="Hidden", id_field="id9", id_kind=0xFC)
put("Hidden.dat", of.dat_bytes(h))
put("Hidden.idx", of.idx_bytes(h, [of.id_index(h)], 1))
# Equal keys in runs: ByN holds 2, 1, 2, 1, 2, 1, 2 (records 0 to 6).
e = {"name": "Runs", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 7, "change_counter": 1,
     "fields": [of.make_field("N", 3)], "records": [(i + 1, {"N": 2 - i % 2}) for i in range(7)]}
put("Runs.dat", of.dat_bytes(e))
put("Runs.idx", of.idx_bytes(e, [of.id_index(e), of.make_index("ByN", [0])], 1))
for s in of.sample_tables(b""):
    if s["name"] == "Notes":
        for n, d in of.table_files(s)[0].items():
            put(n, d)
)");
        database.SetDatabaseName("Cursor");
        database.SetDatabasePath(dir.path());
        // Set before Open, so the database is opened in this mode. The virtual call reaches a
        // derived fixture's answer because SetUp runs after construction.
        database.SetReadOnly(ReadOnlyDatabase());
        database.Open();
    }
    // Tables declared in a test body are already destroyed when this runs, so the database is
    // closed last.
    void TearDown() override { database.Close(); }
    virtual bool ReadOnlyDatabase() const { return true; }

    // Properties that must be known at opening, such as the index name, have to be set on the
    // table before this call.
    void OpenTable(Tvelmtable& table, const std::string& name)
    {
        table.SetDatabaseName("Cursor");
        table.SetTableName(name);
        table.Open();
    }

    TestTempDir dir;
    TvelmDatabase database;
};

TEST_F(LegacyTableCursor, FieldDefinitionsFollowTheStoredSizes)
{
    Tvelmtable sizes;
    OpenTable(sizes, "Sizes");
    // Three stored fields and the shown id, which comes last although it is the key.
    ASSERT_EQ(sizes.FieldDefs().Count(), 4);
    // A string stored with 41 bytes is a string of 40; a wide string stored
    // with 42 bytes a wide string of 40.
    EXPECT_EQ(sizes.FieldDefs()[0].DataType, ftString);
    EXPECT_EQ(sizes.FieldDefs()[0].Size, 40);
    EXPECT_EQ(sizes.FieldDefs()[1].DataType, ftWideString);
    EXPECT_EQ(sizes.FieldDefs()[1].Size, 40);
    EXPECT_EQ(sizes.FieldDefs()[3].DataType, ftAutoInc);
    EXPECT_EQ(sizes.FieldDefs()[3].Name, "Key");
    sizes.Close();

    Tvelmtable hidden;
    OpenTable(hidden, "Hidden");
    // The id of Hidden is not shown, so only the three stored fields get a definition.
    EXPECT_EQ(hidden.FieldDefs().Count(), 3);
}

TEST_F(LegacyTableCursor, FieldDataOfEmptyTextsDayZeroAndTheId)
{
    Tvelmtable table;
    OpenTable(table, "Sizes");
    // The field objects are fetched once and read again after each Next, so they have to follow
    // the active record and not keep the values of the first.
    TField& s = *table.FieldByName("S");
    TField& w = *table.FieldByName("W");
    TField& d = *table.FieldByName("D");
    TField& key = *table.FieldByName("Key");
    EXPECT_EQ(s.AsString(), "one");
    EXPECT_EQ(w.AsString(), "eins");
    EXPECT_EQ(key.AsInteger(), 1);
    table.Next();
    // An empty text is a value; a date never written (day 0) is null.
    EXPECT_FALSE(s.IsNull());
    EXPECT_EQ(s.AsString(), "");
    EXPECT_TRUE(d.IsNull());
    EXPECT_EQ(key.AsInteger(), 2);
    table.Next();
    // Record 3 was written without W, which reads as null, unlike the empty W of record 2.
    EXPECT_TRUE(w.IsNull());
    EXPECT_FALSE(d.IsNull());
}

TEST_F(LegacyTableCursor, TheCursorsEdges)
{
    Tvelmtable table;
    OpenTable(table, "Sizes");
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(table.RecNo(), 1);
    // Already on the first record, Prior raises Bof and leaves the cursor where it is; Next on the
    // last record does the same with Eof.
    table.Prior();
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.FieldByName("Key")->AsInteger(), 1);
    table.Last();
    table.Next();
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(table.FieldByName("Key")->AsInteger(), 3);
    EXPECT_EQ(table.RecNo(), 3);

    // Record numbers out of range do nothing.
    table.SetRecNo(0);
    EXPECT_EQ(table.RecNo(), 3);
    table.SetRecNo(4);
    EXPECT_EQ(table.RecNo(), 3);
    // Record numbers count from 1, so 2 is the middle one of the three records.
    table.SetRecNo(2);
    EXPECT_EQ(table.FieldByName("Key")->AsInteger(), 2);

    // Bookmarks: 8 bytes, compared by position; missing ones 0, -1, 1.
    const TBookmark second = table.GetBookmark();
    ASSERT_EQ(second.size(), 8u);
    table.First();
    const TBookmark first = table.GetBookmark();
    EXPECT_EQ(table.CompareBookmarks(first, second), -1);
    EXPECT_EQ(table.CompareBookmarks(second, first), 1);
    EXPECT_EQ(table.CompareBookmarks(first, first), 0);
    EXPECT_EQ(table.CompareBookmarks({}, {}), 0);
    EXPECT_EQ(table.CompareBookmarks(first, {}), -1);
    EXPECT_EQ(table.CompareBookmarks({}, first), 1);
    EXPECT_TRUE(table.BookmarkValid(second));
    // A copy is altered, since the real bookmark is still needed for GotoBookmark below.
    TBookmark gone = second;
    gone[0] = 99;
    EXPECT_FALSE(table.BookmarkValid(gone));
    table.GotoBookmark(second);
    EXPECT_EQ(table.FieldByName("Key")->AsInteger(), 2);

    // Lookup: two result names give two values and the cursor stays; a
    // missing key gives Null.
    const TVariant both = table.Lookup("S", TVariant::FromString("one"), "S;W");
    ASSERT_TRUE(both.IsArray());
    ASSERT_EQ(both.Items().size(), 2u);
    EXPECT_EQ(both.Items()[0].AsUtf8(), "one");
    EXPECT_EQ(both.Items()[1].AsUtf8(), "eins");
    EXPECT_EQ(table.FieldByName("Key")->AsInteger(), 2);
    EXPECT_EQ(table.Lookup("S", TVariant::FromString("three"), "Key").AsInteger(), 3);
    // The text "on" is the beginning of "one" in record 1, so Null here shows that Lookup compares
    // whole values.
    EXPECT_TRUE(table.Lookup("S", TVariant::FromString("on"), "S").IsNull());
    // With two result names a missing key still gives a plain Null and not an array of two.
    EXPECT_TRUE(table.Lookup("S", TVariant::FromString("nobody"), "S;W").IsNull());
    EXPECT_EQ(table.FieldByName("Key")->AsInteger(), 2);
    // Unlike Lookup, Locate moves the cursor to the record it finds.
    EXPECT_TRUE(table.Locate("S", TVariant::FromString("one"), 0));
    EXPECT_EQ(table.FieldByName("Key")->AsInteger(), 1);
}

// Goes through failing opens on one table object, which must stay usable: after two refusals the
// same object opens normally.
TEST_F(LegacyTableCursor, AnInvalidIndexNameOrTableOnOpen)
{
    Tvelmtable table;
    table.SetDatabaseName("Cursor");
    table.SetTableName("Sizes");
    table.SetIndexName("Nope");
    EXPECT_EQ(LegacyMessageOf([&] { table.Open(); }), "TvelmDataSet.InternalOpen - Invalid index name 'Nope'");
    EXPECT_FALSE(table.Active());
    // The next message speaks of the field names and no longer of 'Nope', so setting field names
    // takes the place of the index name set before.
    table.SetIndexFieldNames("W");
    EXPECT_EQ(LegacyMessageOf([&] { table.Open(); }), "TvelmDataSet.InternalOpen - Invalid index field names 'W'");
    // Field names are matched without regard to case: "key" finds Key, whose index is the record
    // id's, number 0.
    table.SetIndexFieldNames("key");
    table.Open();
    EXPECT_EQ(table.CurrentIndex(), 0);
    table.Close();
    table.SetTableName("Missing");
    EXPECT_EQ(LegacyMessageOf([&] { table.Open(); }), "TvelmDataset.OpenTable - table \"Missing\" does not exist.");
    // Neither the failed opens nor the closed table may remain counted among the database's
    // datasets.
    EXPECT_EQ(database.DataSetCount(), 0);
}

TEST_F(LegacyTableCursor, ClosingTheDatabaseClosesItsTables)
{
    Tvelmtable table;
    OpenTable(table, "Sizes");
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(database.DataSetCount(), 1);
    // The database closes the table itself, and the table gives up its manager, so a pointer taken
    // from Table() earlier must not be used after this.
    database.Close();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(table.Table(), nullptr);
    EXPECT_EQ(database.DataSetCount(), 0);
    // The table opens the database again through its session.
    table.Open();
    EXPECT_TRUE(database.Connected());
    EXPECT_EQ(table.RecordCount(), 3);
}

TEST_F(LegacyTableCursor, ABlobStreamReadsTheStoredValueEachTime)
{
    Tvelmtable notes;
    OpenTable(notes, "Notes");
    TField* body = notes.FieldByName("Body");
    ASSERT_NE(body, nullptr);
    // Opens a new stream on each call and sizes the buffer from it, so two calls show that the
    // first read used nothing up.
    const auto read = [&] {
        std::unique_ptr<TStream> stream = notes.CreateBlobStream(body, TBlobStreamMode::bmRead);
        std::vector<uint8_t> bytes(static_cast<size_t>(stream->Size()));
        stream->Read(bytes.data(), static_cast<int64_t>(bytes.size()));
        return bytes;
    };
    const std::vector<uint8_t> once = read();
    ASSERT_EQ(once.size(), 1000u);
    EXPECT_EQ(once[1], 7);
    EXPECT_EQ(read(), once);
    // The fixture opens its database read only, so a stream for writing is refused at creation,
    // before a byte is written.
    EXPECT_EQ(LegacyMessageOf([&] { notes.CreateBlobStream(body, TBlobStreamMode::bmWrite); }),
              "Error in TvelmDataset.CreateBlobStream - Dataset is read only!");
}

// The same tables in a writable database: the record buffer in edit and
// insert state, the BLOB cache, the visible-list hold and the positioning
// searches.
class LegacyTableEditing : public LegacyTableCursor {
protected:
    // The base fixture's SetUp asks this before opening, so the same tables come up writable.
    bool ReadOnlyDatabase() const override { return false; }

    // Reads through a stream of its own, so what it returns is what a second stream sees at that
    // moment.
    static std::vector<uint8_t> ReadBlob(Tvelmtable& table, TField* field)
    {
        std::unique_ptr<TStream> stream = table.CreateBlobStream(field, TBlobStreamMode::bmRead);
        std::vector<uint8_t> bytes(static_cast<size_t>(stream->Size()));
        stream->Read(bytes.data(), static_cast<int64_t>(bytes.size()));
        return bytes;
    }

};

TEST_F(LegacyTableEditing, FieldDataOfAFreshBufferAndOfWrittenValues)
{
    Tvelmtable table;
    OpenTable(table, "Sizes");
    ASSERT_TRUE(table.CanModify());
    table.Insert();
    // A fresh buffer: every field null, the id the last one + 1.
    EXPECT_TRUE(table.FieldByName("S")->IsNull());
    EXPECT_TRUE(table.FieldByName("W")->IsNull());
    EXPECT_TRUE(table.FieldByName("D")->IsNull());
    // The table was written with a last_id of 3, so the fresh buffer already shows 4 before
    // anything is posted.
    EXPECT_EQ(table.FieldByName("Key")->AsInteger(), 4);
    table.Cancel();

    table.First();
    table.Edit();
    TField& s = *table.FieldByName("S");
    TField& w = *table.FieldByName("W");
    TField& d = *table.FieldByName("D");
    // An empty text written is null; a string keeps its terminator.
    s.SetAsString("");
    EXPECT_TRUE(s.IsNull());
    // The place for S takes 41 bytes, one of them for the terminator, so 40 of the 45 characters
    // remain and the rest is cut without an error.
    s.SetAsString(std::string(45, 'x'));
    EXPECT_EQ(s.AsString(), std::string(40, 'x'));
    w.SetAsString("");
    EXPECT_TRUE(w.IsNull());
    w.SetAsString("zwei");
    EXPECT_EQ(w.AsString(), "zwei");
    d.Clear();
    EXPECT_TRUE(d.IsNull());
    // Day 36526 is 1 January 2000, and a whole number means midnight, so a field that stores just
    // the date returns it unchanged.
    d.SetAsDateTime(36526.0);
    EXPECT_FALSE(d.IsNull());
    EXPECT_EQ(d.AsDateTime(), 36526.0);
    // Cancelling leaves the stored record as it was; posting stores it.
    table.Cancel();
    EXPECT_EQ(s.AsString(), "one");
    EXPECT_EQ(w.AsString(), "eins");
    table.Edit();
    w.SetAsString("zwei");
    table.Post();
    EXPECT_EQ(w.AsString(), "zwei");
    // Closing and opening again drops the record buffer, so the value read next comes from the
    // table's stored data.
    table.Close();
    table.Open();
    EXPECT_EQ(table.FieldByName("W")->AsString(), "zwei");
    // Still three records: the insert cancelled at the start left nothing behind.
    EXPECT_EQ(table.RecordCount(), 3);
}

TEST_F(LegacyTableEditing, WideStringConversion)
{
    Tvelmtable table;
    OpenTable(table, "Sizes");
    TField& w = *table.FieldByName("W");
    // Room for 40 characters and a terminator: 41 units of 2 bytes each.
    ASSERT_EQ(w.DataSize(), 82);
    std::u16string text = u"abc";
    text.resize(41, u'\0');
    // Filled with question marks so that a unit the conversion does not write shows up in the
    // checks.
    std::vector<char16_t> native(41, u'?');
    table.DataConvert(&w, text.data(), native.data(), true);
    // The length is given because a string built from the bare pointer would stop before the
    // terminator that is being checked.
    EXPECT_EQ(std::u16string(native.data(), 4), std::u16string(u"abc\0", 4));
    EXPECT_TRUE(std::all_of(native.begin() + 3, native.end(), [](char16_t c) { return c == 0; }));
    // A text filling the place loses its last unit to the terminator.
    const std::u16string full(41, u'y');
    table.DataConvert(&w, full.data(), native.data(), true);
    EXPECT_EQ(native[39], u'y');
    EXPECT_EQ(native[40], u'\0');
    // The way back must write a terminator too: the result is read from the bare pointer, which
    // relies on finding one within the 41 units.
    std::vector<char16_t> back(41, u'?');
    table.DataConvert(&w, native.data(), back.data(), false);
    EXPECT_EQ(std::u16string(back.data()), std::u16string(40, u'y'));
}

TEST_F(LegacyTableEditing, ASecondBlobStreamSeesTheFirstsWritesWhileEditing)
{
    Tvelmtable notes;
    OpenTable(notes, "Notes");
    TField* body = notes.FieldByName("Body");
    const std::vector<uint8_t> stored = ReadBlob(notes, body);
    ASSERT_EQ(stored.size(), 1000u);
    // A second read while browsing gives the same bytes, before the writing part starts.
    EXPECT_EQ(ReadBlob(notes, body), stored);

    notes.Edit();
    {
        // The block ends the writer's life before the value is read back, so the test relies on
        // the written value being in place once its stream is gone.
        std::unique_ptr<TStream> writer = notes.CreateBlobStream(body, TBlobStreamMode::bmWrite);
        writer->Write("new", 3);
    }
    EXPECT_TRUE(notes.Modified());
    // The 3 bytes replace the former 1000; a stream opened for writing does not keep the old tail.
    EXPECT_EQ(ReadBlob(notes, body), (std::vector<uint8_t>{'n', 'e', 'w'}));
    {
        // A stream that writes nothing empties the value: the field is null.
        std::unique_ptr<TStream> writer = notes.CreateBlobStream(body, TBlobStreamMode::bmWrite);
    }
    EXPECT_TRUE(body->IsNull());
    // Cancelling drops both the written and the emptied value, so the field shows the stored 1000
    // bytes again.
    notes.Cancel();
    EXPECT_FALSE(body->IsNull());
    EXPECT_EQ(ReadBlob(notes, body), stored);

    // Inserting: a written value is read back from the cache.
    notes.Insert();
    {
        std::unique_ptr<TStream> writer = notes.CreateBlobStream(body, TBlobStreamMode::bmWrite);
        writer->Write("fresh", 5);
    }
    // A new record has no stored value for Body, so what is found here can come only from the
    // write just made.
    EXPECT_FALSE(body->IsNull());
    EXPECT_EQ(ReadBlob(notes, body).size(), 5u);
    notes.Cancel();
}

TEST_F(LegacyTableEditing, PositionsAmongEqualKeysAndTheHold)
{
    Tvelmtable runs;
    // Set before the table is opened, so the visible list is in the order of N from the start.
    runs.SetIndexName("ByN");
    OpenTable(runs, "Runs");
    ASSERT_EQ(runs.VisibleCount(), 7);
    // Every stored record is found at its place in the list, whatever
    // run of equal keys it stands in.
    for (int32_t recNo = 0; recNo < 7; ++recNo) {
        const int32_t at = runs.FindPositionByPhysRecNo(recNo);
        ASSERT_GE(at, 0) << recNo;
        EXPECT_EQ(runs.VisibleRecords()[static_cast<size_t>(at)], recNo);
    }
    // Stored records are numbered from 0 to 6, so 7 is the first number without a record; the
    // search answers -1 where the positioning call below raises.
    EXPECT_EQ(runs.FindPositionByPhysRecNo(7), -1);
    runs.SetTablePositionByPhysRecNo(4);
    EXPECT_EQ(LegacyMessageOf([&] { runs.SetTablePositionByPhysRecNo(9); }),
              "TvelmDataSet.SetTablePositionByPhysRecNo - record not found, physRecNo = 9, result = -1, recCount = 7");
    // The fifth place of the list lies in the run of twos, which fills places 4 to 7.
    runs.SetRecNo(5);
    EXPECT_EQ(runs.RecNo(), 5);
    EXPECT_EQ(runs.FieldByName("N")->AsInteger(), 2);

    // While the list is held, positions cannot be asked for.
    runs.HoldVisibleList();
    runs.HoldVisibleList();
    EXPECT_TRUE(runs.VisibleListHeld());
    EXPECT_NE(CodedMessageOf([&] { runs.RecNo(); }), "");
    runs.ReleaseVisibleList(false);
    EXPECT_TRUE(runs.VisibleListHeld());
    runs.ReleaseVisibleList(true);
    EXPECT_FALSE(runs.VisibleListHeld());
    EXPECT_EQ(runs.RecNo(), 5);
}

TEST(LegacyTableWalk, EveryRecordIsReadFromItsFileOnce)
{
    TestTempDir dir;
    WriteTables(dir.path(), R"(
t = {"name": "Big", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 100000, "change_counter": 1,
     "fields": [of.make_field("N", 3)], "records": [(i + 1, {"N": i * 3}) for i in range(100000)]}
put("Big.dat", of.dat_bytes(t))
put("Big.idx", of.idx_bytes(t, [of.id_index(t)], 1))
)");
    // The folder's store counts what is read from each file.
    TPFSManager& stores = TPFSManager::Instance();
    // The manager takes ownership, so the raw pointer is good until Release. The store is adopted
    // before the database opens the same path, so that the reads go through it and are counted.
    auto* folder = static_cast<TWatchedFolder*>(stores.Adopt(std::make_unique<TWatchedFolder>(dir.path(), 1)));
    // The sum comes to 14,999,850,000, which does not fit in 32 bits.
    int64_t sum = 0;
    int32_t rows = 0;
    int64_t recordBytes = 0;
    {
        // The block destroys the table and the database before the store they read from is
        // released.
        TvelmDatabase database;
        database.SetDatabaseName("Walk");
        database.SetDatabasePath(dir.path());
        database.SetReadOnly(true);
        Tvelmtable table;
        table.SetDatabaseName("Walk");
        table.SetTableName("Big");
        table.Open();
        TField& n = *table.FieldByName("N");
        // After Open the cursor already stands on the first record, so First must not fetch that
        // record from the file a second time.
        for (table.First(); !table.Eof(); table.Next()) {
            sum += n.AsInteger();
            ++rows;
        }
        // Bytes read at or after the first record.
        const int64_t first = table.Table()->HeaderSize();
        // Counts the part of a read that lies past the header. With a header of 100 bytes, a read
        // of 50 bytes at 80 ends at 130 and counts 30; one that ends before 100 would come out
        // negative and counts 0.
        for (const auto& [at, size] : folder->reads["big.dat"])
            recordBytes += std::max<int64_t>(0, at + size - std::max(at, first));
        // Exact equality catches a record read twice as well as one left out, whatever the size of
        // the single reads.
        EXPECT_EQ(recordBytes, int64_t{100000} * table.Table()->RecordSize());
        table.Close();
        database.Close();
    }
    stores.Release(folder);
    EXPECT_EQ(rows, 100000);
    // N runs through 0, 3, 6 and so on, so the sum is three times that of 0 to 99999. The count
    // and the sum together would show a skipped or repeated record.
    EXPECT_EQ(sum, int64_t{3} * 99999 * 100000 / 2);
}

TEST(LegacyTableRoutines, SplitNamesGraphicHeadersAndNativeDates)
{
    struct SplitCase {
        const char* text;
        std::vector<std::string> names;
    };
    // Comma and semicolon both separate names, blanks around a name are dropped, and empty pieces
    // give no entry, so a text of separators alone gives an empty list.
    const SplitCase splits[] = {
        {"A;;B", {"A", "B"}},
        {",A", {"A"}},
        {" A , B ;C ", {"A", "B", "C"}},
        {" Only ", {"Only"}},
        {"", {}},
        {";,;", {}},
    };
    for (const SplitCase& c : splits)
        EXPECT_EQ(SplitFieldNames(c.text), c.names) << c.text;

    // The header takes 8 bytes and is followed by BM, the signature of a bitmap, so 10 bytes are
    // the least that can be recognised.
    const std::vector<uint8_t> graphic = {1, 0, 0, 1, 0x36, 0, 0, 0, 'B', 'M'};
    EXPECT_TRUE(IsStreamGraphic(graphic));
    // Nine bytes end after the B, so the signature is incomplete and the data is not taken for a
    // graphic.
    EXPECT_FALSE(IsStreamGraphic(std::vector<uint8_t>(graphic.begin(), graphic.begin() + 9)));
    std::vector<uint8_t> other = graphic;
    other[9] = 'X';
    EXPECT_FALSE(IsStreamGraphic(other));

    // 1 January 2000, 06:00: day 36526 of the date-time, 730120 of the
    // time stamp (Python's date.toordinal agrees).
    const double value = 36526.25;
    // The date drops the quarter of a day and the time drops the days: 0.25 of 86,400,000
    // milliseconds is 21,600,000.
    EXPECT_EQ(DateTimeToNative(kFtDate, value), 730120.0);
    EXPECT_EQ(DateTimeToNative(kFtTime, value), 21600000.0);
    // A date-time joins both in milliseconds. The result is about 6.3e13, well below 2^53, so a
    // double holds it exactly and can be compared with EXPECT_EQ.
    EXPECT_EQ(DateTimeToNative(kFtDateTime, value), 730120.0 * 86400000.0 + 21600000.0);
    const ProgramResult ordinal = RunPythonScript("import datetime\nprint(datetime.date(2000, 1, 1).toordinal())\n");
    EXPECT_EQ(ordinal.output, "730120\n");
}

}  // namespace
}  // namespace ruv::legacy

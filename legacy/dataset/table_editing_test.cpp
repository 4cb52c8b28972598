// Storing records through the older engine's table as a dataset: inserts,
// edits and deletes (BLOB values included) on a writable folder table, then
// the table read by oldformats.py (the independent reader) against the rows
// the steps lead to, its index arrays in key order and the change counters
// of .dat and .idx equal; the key check and the visible list's edges.
#include "legacy/dataset/table.h"

#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"
#include "legacy/table/table_test_support.h"
#include "base/dataset/database_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <string>
#include <vector>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// Items: Code (unique index ByCode), Qty (ByQty, ByQtyDown descending),
// Memo (a BLOB), ids 1 to 12.
constexpr const char* kItems = R"(
recs = []
for i in range(1, 13):
    v = {"Code": "c%02d" % i, "Qty": (i * 5) % 13}
    if i % 2 == 0:
        v["Memo"] = ("memo %d " % i).encode() * i
    recs.append((i, v))
t = {"name": "Items", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 12, "change_counter": 3,
     "fields": [of.make_field("Code", 1, 10), of.make_field("Qty", 3), of.make_field("Memo", 16)], "records": recs}
t["indexes"] = [of.id_index(t), of.make_index("ByCode", [0], options=2), of.make_index("ByQty", [1]),
                of.make_index("ByQtyDown", [1], descending=1)]
t["idx"] = "current"
for n, d in of.table_files(t)[0].items():
    put(n, d)
)";

// The table read back against the rows: ids, codes, quantities and memos
// (hex), the index arrays each in key order, the counters equal.
constexpr const char* kCheckItems = R"(
import json, sys, os
sys.path.insert(0, os.path.join(sys.argv[1], "legacy", "testdata"))
import oldformats as of
folder, want = sys.argv[2], json.loads(sys.argv[3])
files = {n: open(os.path.join(folder, n), "rb").read() for n in os.listdir(folder)}
table, indexes = of.read_table("Items", files["Items.dat"], files.get("Items.idx"), b"",
                               files.get("Items.bif"), files.get("Items.bdf"))
problems = []
got = {}
for record_id, values in table["records"]:
    memo = values.get("Memo")
    got[str(record_id)] = [values.get("Code"), values.get("Qty"), memo.hex() if memo is not None else None]
if got != want:
    problems.append("rows:\n  want %s\n  got  %s" % (sorted(want.items()), sorted(got.items())))
stored = int.from_bytes(files["Items.idx"][0:4], "little")
if stored != table["change_counter"]:
    problems.append("counters: dat %d idx %d" % (table["change_counter"], stored))
records = table["records"]
for index in indexes:
    entries = index["records"]
    if sorted(entries) != list(range(len(records))):
        problems.append("%s is no permutation: %s" % (index["name"], entries))
        continue
    for a, b in zip(entries, entries[1:]):
        if of.compare_records(table, index, records[a], records[b]) > 0:
            problems.append("%s out of order at %d, %d" % (index["name"], a, b))
print("\n".join(problems))
sys.exit(1 if problems else 0)
)";

// Gives each test a fresh folder with the Items table, opened through a database and a table
// dataset. The tests change the table through the dataset or the dump driver; those that compare
// the files do so with kCheckItems, after closing both, so that Python reads what was really
// written.
class LegacyTableWriting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files must be in the folder before the database opens it, and the database must be
        // open before the table, which finds it by its name.
        WriteTables(dir.path(), kItems);
        database.SetDatabaseName("Items");
        database.SetDatabasePath(dir.path());
        database.Open();
        table.SetDatabaseName("Items");
        table.SetTableName("Items");
        table.Open();
    }
    // Runs after Check as well, which has closed both already, so these tests count on a second
    // Close being harmless.
    void TearDown() override
    {
        table.Close();
        database.Close();
    }
    // Writes the memo of the record being inserted or edited. The stream ends with this function,
    // before the caller posts. An empty text opens the stream but writes nothing, which leaves it
    // with size 0 and so makes the field null when posted.
    void WriteMemo(const std::string& text)
    {
        std::unique_ptr<TStream> stream = table.CreateBlobStream(table.FieldByName("Memo"), TBlobStreamMode::bmWrite);
        if (!text.empty())
            stream->Write(text.data(), static_cast<int64_t>(text.size()));
    }
    // Compares the files with want, a JSON object from id to code, quantity and memo in hex. The
    // result is empty on success and the script's list of problems otherwise, so that EXPECT_EQ
    // against "" prints them. Table and database are closed afterwards; a test that goes on must
    // open them again.
    std::string Check(const std::string& want)
    {
        table.Close();
        database.Close();
        // The script takes these as argv[1] to argv[3]: the source folder, where it finds the
        // oldformats module, the table's folder, and the wanted rows.
        const ProgramResult checked = RunPythonScript(kCheckItems, {ZT_SOURCE_DIR, dir.path(), want});
        return checked.exitCode == 0 ? "" : checked.output;
    }
    // Gives lower-case digits, two for each byte, as Python's bytes.hex() does, since the script
    // compares the texts: "me" becomes "6d65".
    static std::string Hex(const std::string& text)
    {
        static const char* digits = "0123456789abcdef";
        std::string hex;
        // The unsigned type keeps the shift from giving a negative index for bytes above 0x7F.
        for (const unsigned char c : text) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        return hex;
    }

    // Declared first and so destroyed last: the folder outlives the database and the table that
    // have files in it.
    TestTempDir dir;
    TvelmDatabase database;
    Tvelmtable table;
};

// Keeps the expected rows in a map by id and changes it along with each step on the table. Ids
// rather than record numbers are the key, because a delete moves the last record to another
// number. Only the end state is compared with the files; in between, the cursor and the count are
// checked.
TEST_F(LegacyTableWriting, InsertsEditsAndDeletesReadBackByTheIndependentReader)
{
    // The rows as the generator wrote them.
    std::map<int, std::vector<std::string>> rows;
    // The same formulas as in kItems: id 2 has quantity 10 and the text "memo 2 " twice. Odd ids
    // have no memo, held here as an empty string and written as null further down.
    for (int i = 1; i <= 12; ++i) {
        std::string memo;
        if (i % 2 == 0)
            for (int k = 0; k < i; ++k)
                memo += "memo " + std::to_string(i) + " ";
        char code[8];
        std::snprintf(code, sizeof code, "c%02d", i);
        rows[i] = {code, std::to_string((i * 5) % 13), memo};
    }

    // The table's last id is 12, so the new record is expected under id 13. The memo goes through
    // the BLOB cache and is stored by Post together with the record.
    table.Insert();
    table.FieldByName("Code")->SetAsString("c99");
    table.FieldByName("Qty")->SetAsInteger(7);
    WriteMemo("new memo");
    table.Post();
    rows[13] = {"c99", "7", "new memo"};
    // After Post the cursor stands on the new record, wherever the list placed it.
    EXPECT_EQ(table.FieldByName("Code")->AsString(), "c99");
    EXPECT_EQ(table.RecordCount(), 13);

    // By code: c02 is the second row.
    table.SetIndexName("ByCode");
    table.First();
    table.Next();
    ASSERT_EQ(table.FieldByName("Code")->AsString(), "c02");
    // ByCode is current and its key stays, but the quantity goes from 10 to 100, so the record has
    // to move in the arrays of ByQty and ByQtyDown, which are not current. The check at the end
    // finds an array left out of order.
    table.Edit();
    table.FieldByName("Qty")->SetAsInteger(100);
    WriteMemo("");
    table.Post();
    rows[2] = {"c02", "100", ""};

    // An edit that keeps the key passes the key check.
    ASSERT_TRUE(table.Locate("Code", TVariant::FromUtf8("c05"), 0));
    table.Edit();
    table.FieldByName("Qty")->SetAsInteger(12);
    table.Post();
    rows[5][1] = "12";

    // A clash in another unique index fails, naming it, and writes nothing.
    table.Insert();
    table.FieldByName("Code")->SetAsString("c03");
    table.FieldByName("Qty")->SetAsInteger(1);
    // A plain try block, because the whole text matters here: the prefix, the table and the name
    // of the violated index.
    try {
        table.Post();
        ADD_FAILURE() << "no key violation";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "TvelmDataSet.InternalPost - key violation.\r\nTable name = \"Items\".\r\nUnique index name = "
                  "\"ByCode\".");
    }
    table.Cancel();
    EXPECT_EQ(table.RecordCount(), 13);

    // Record 0 (id 1) goes: the last record (id 13) takes its number.
    table.SetIndexName("");
    table.First();
    ASSERT_EQ(table.FieldByName("Code")->AsString(), "c01");
    table.Delete();
    rows.erase(1);
    // The cursor stays at position 0, where the next record has moved up.
    EXPECT_EQ(table.FieldByName("Code")->AsString(), "c02");
    // The last in the list.
    table.Last();
    ASSERT_EQ(table.FieldByName("Code")->AsString(), "c99");
    table.Delete();
    rows.erase(13);
    EXPECT_EQ(table.FieldByName("Code")->AsString(), "c12");
    // 12 rows, one inserted and two deleted; the failed insert does not count.
    EXPECT_EQ(table.RecordCount(), 11);

    // Built by hand as JSON. The text is longer than one character once a row follows the brace,
    // which is when a comma is needed. Codes go in without escaping, so they must hold no quotes
    // or backslashes.
    std::string want = "{";
    for (const auto& [id, row] : rows) {
        want += (want.size() > 1 ? ", " : "") + std::string("\"") + std::to_string(id) + "\": [\"" + row[0] + "\", " +
                row[1] + ", " + (row[2].empty() ? "null" : "\"" + Hex(row[2]) + "\"") + "]";
    }
    want += "}";
    EXPECT_EQ(Check(want), "");
}

// Takes the same kinds of step from a JSON script. A step that fails is reported by its number,
// counted from 1, and the following ones still run: step 3 clashes, step 5 finds nothing, and step
// 6 takes effect. The exit code is 0 all the same.
TEST_F(LegacyTableWriting, AScriptAppliedByTheDumpDriver)
{
    // The driver opens the folder itself, so the fixture lets go of the table and the database
    // first.
    table.Close();
    database.Close();
    WriteAll(dir.file("memo.bin"), "script memo");
    WriteAll(dir.file("script.json"), R"([
 {"insert": {"Code": "c99", "Qty": 7, "Memo": {"file": ")" + dir.file("memo.bin") + R"("}}},
 {"edit": {"where": {"Code": "c02"}, "set": {"Qty": 100, "Memo": null}}},
 {"insert": {"Code": "c03", "Qty": 1}},
 {"delete": {"Code": "c01"}},
 {"delete": {"Code": "nobody"}},
 {"edit": {"where": {"Qty": 6}, "set": {"Code": "c\u00e4"}}}
])");
    const ProgramResult applied = RunLegacyDump({"apply", dir.path(), "Items", dir.file("script.json")});
    ASSERT_EQ(applied.exitCode, 0) << applied.output;
    EXPECT_EQ(applied.output,
              "step 3: TvelmDataSet.InternalPost - key violation.\r\nTable name = \"Items\".\r\nUnique index name = "
              "\"ByCode\".\nstep 5: no record holds the values of the step\n");
    // The rows the steps lead to: id 13 new, id 2 changed, id 1 gone, id 9
    // (quantity 6) renamed.
    std::string want = "{";
    // Starts at 2 because id 1 is deleted, and goes on to 13 for the inserted row. The formula
    // gives the untouched rows; the three cases below replace what the script changed.
    for (int i = 2; i <= 13; ++i) {
        std::string code = "c" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        std::string qty = std::to_string((i * 5) % 13);
        std::string memo;
        if (i % 2 == 0)
            for (int k = 0; k < i; ++k)
                memo += "memo " + std::to_string(i) + " ";
        if (i == 2) {
            qty = "100";
            memo.clear();
        }
        // Id 9 is the row with quantity 45 % 13 = 6. The script writes the letter as a JSON
        // escape; here it is the two UTF-8 bytes of the same character, as the wanted rows are
        // read as JSON.
        if (i == 9)
            code = "c\xc3\xa4";
        if (i == 13) {
            code = "c99";
            qty = "7";
            memo = "script memo";
        }
        want += (want.size() > 1 ? ", " : "") + std::string("\"") + std::to_string(i) + "\": [\"" + code + "\", " + qty +
                ", " + (memo.empty() ? "null" : "\"" + Hex(memo) + "\"") + "]";
    }
    want += "}";
    // Check would close the table and the database again, which are closed already, so the script
    // is run directly.
    const ProgramResult checked = RunPythonScript(kCheckItems, {ZT_SOURCE_DIR, dir.path(), want});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    // The fixture closes what it opened.
    database.Open();
    table.Open();
}

// Covers deletes in a restricted list. In both deletes the record with the highest number is
// hidden by the filter (id 12 with quantity 8, then id 11 with quantity 3), so it has no entry to
// renumber while the table still moves it.
TEST_F(LegacyTableWriting, DeletingTheLastOfAFilteredListAndTheOnlyOne)
{
    // The filter keeps ids 3 (qty 2) and 8 (qty 1); deleting the last keeps
    // the cursor on the new last, deleting the only one leaves an empty
    // list.
    table.SetFilterText("Qty < 3");
    table.SetFiltered(true);
    ASSERT_EQ(table.RecordCount(), 2);
    table.Last();
    // Reads the code of the first row, then goes back to the last one below; after the delete the
    // cursor must stand on that first row.
    const std::string first = [&] {
        table.First();
        return table.FieldByName("Code")->AsString();
    }();
    table.Last();
    table.Delete();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName("Code")->AsString(), first);
    table.Delete();
    // The list is empty though the table still has 10 records; RemoveDeletedRecord has set the
    // position to -1.
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_EQ(table.RecNo(), 0);
    // The dataset layer refuses deleting from an empty dataset first.
    EXPECT_THROW(table.Delete(), EDatabaseError);
    table.SetFiltered(false);
    // Without the filter the rest of the 12 rows comes back, so only the two deletes took effect.
    EXPECT_EQ(table.RecordCount(), 10);
}

// The copy's tables read by oldformats.py against the source's: the same
// records and values, the same field names and sizes, the change counters
// of .dat and .idx equal and every index array in key order.
constexpr const char* kCheckCopy = R"(
import sys, os, json
sys.path.insert(0, os.path.join(sys.argv[1], "legacy", "testdata"))
import oldformats as of
src, dst = sys.argv[2], sys.argv[3]
pw = of.read_password(sys.argv[4] if len(sys.argv) > 4 else None)
a = of.read_store(src, pw)
b = of.read_store(dst, b"")
problems = []
def table_map(lines):
    out = {}
    for l in lines:
        out.setdefault(l["table"], []).append(l)
    return out
ta, tb = table_map(a), table_map(b)
if sorted(ta) != sorted(tb):
    problems.append("tables %s / %s" % (sorted(ta), sorted(tb)))
for name in ta:
    la, lb = ta[name], tb.get(name, [])
    ra = {l["id"]: l["values"] for l in la if l["kind"] == "record"}
    rb = {l["id"]: l["values"] for l in lb if l["kind"] == "record"}
    if ra != rb:
        problems.append("%s records differ:\n  %s\n  %s" % (name, ra, rb))
    fa = [(l["name"], l["size"]) for l in la if l["kind"] == "field"]
    fb = [(l["name"], l["size"]) for l in lb if l["kind"] == "field"]
    if fa != fb:
        problems.append("%s fields %s / %s" % (name, fa, fb))
    head = [l for l in lb if l["kind"] == "table"][0]
    counter = int.from_bytes(open(os.path.join(dst, name + ".idx"), "rb").read()[0:4], "little")
    if counter != head["change_counter"]:
        problems.append("%s counters %d / %d" % (name, head["change_counter"], counter))
    # Every index array in key order.
    files = of.store_files(dst, b"")
    table, indexes = of.read_table(name, files[name + ".dat"], files.get(name + ".idx"), b"", files.get(name + ".bif"), files.get(name + ".bdf"))
    recs = table["records"]
    for index in indexes:
        e = index["records"]
        for x, y in zip(e, e[1:]):
            if of.compare_records(table, index, recs[x], recs[y]) > 0:
                problems.append("%s %s out of order" % (name, index["name"]))
                break
print("\n".join(problems))
sys.exit(1 if problems else 0)
)";

// Inserts, edits and deletes in a table whose records are enciphered, kept in a container rather
// than in a folder of files. Reading it back with the password shows that new and changed records
// were enciphered as the old ones are.
TEST(LegacyTableScripts, AnEncryptedTableOfAContainerTakesAScript)
{
    TestTempDir dir;
    std::vector<std::string> extra;
    // The password has the single byte 0xE4 in it, which is not valid UTF-8 at that place.
    // WriteSampleDatabase fills extra with the arguments that the driver needs to open the store,
    // and extra[1] serves the Python reader as well.
    const std::string store = WriteSampleDatabase(dir, "container", "p\xe4ss", extra);
    WriteAll(dir.file("script.json"), R"([
 {"insert": {"Text": "new", "N": 9}},
 {"edit": {"where": {"Text": "abc"}, "set": {"N": 4}}},
 {"delete": {"Text": "zz"}}
])");
    std::vector<std::string> apply = {"apply", store, "Secret", dir.file("script.json")};
    apply.insert(apply.end(), extra.begin(), extra.end());
    const ProgramResult applied = RunLegacyDump(apply);
    ASSERT_EQ(applied.exitCode, 0) << applied.output;
    // No output means that no step was reported as failed.
    EXPECT_EQ(applied.output, "");
    // The independent reader deciphers every record with the password.
    const ProgramResult read = RunPythonScript(
        "import sys, os, json\n"
        "sys.path.insert(0, os.path.join(sys.argv[1], 'legacy', 'testdata'))\n"
        "import oldformats as of\n"
        "lines = of.read_store(sys.argv[2], of.read_password(sys.argv[3]))\n"
        "print(sorted((l['id'], l['values']['Text'], l['values']['N']) for l in lines\n"
        "             if l['kind'] == 'record' and l['table'] == 'Secret'))\n",
        {ZT_SOURCE_DIR, store, extra[1]});
    // The tuples sort by id, and as the ids differ, the comparison does not get as far as the None
    // in the second row. The untouched row with id 2 shows that the edit and the delete hit only
    // their own records.
    EXPECT_EQ(read.output, "[(1, 'abc', 4), (2, '', None), (4, 'new', 9)]\n") << read.output;
}

// Runs the copy for both layouts. Whichever one the source has, the copy is a folder of files
// without a password, which is why kCheckCopy reads it with an empty one.
TEST(LegacyTableCopy, EveryTableCopiedThroughTableCreationReadsAsTheSource)
{
    for (const char* layout : {"folder", "container"}) {
        SCOPED_TRACE(layout);
        TestTempDir dir;
        std::vector<std::string> extra;
        // Only the container gets a password here, so one loop covers plain and enciphered
        // sources.
        const std::string password = std::string(layout) == "container" ? "p\xe4ss" : "";
        const std::string store = WriteSampleDatabase(dir, layout, password, extra);
        std::vector<std::string> copy = {"copy", store, dir.file("copy")};
        copy.insert(copy.end(), extra.begin(), extra.end());
        const ProgramResult copied = RunLegacyDump(copy);
        ASSERT_EQ(copied.exitCode, 0) << copied.output;
        std::vector<std::string> arguments = {ZT_SOURCE_DIR, store, dir.file("copy")};
        // Left out for the folder, where the script sees no fourth argument and asks read_password
        // for None.
        if (!password.empty())
            arguments.push_back(extra[1]);
        const ProgramResult checked = RunPythonScript(kCheckCopy, arguments);
        EXPECT_EQ(checked.exitCode, 0) << checked.output;
    }
}

// Works on the table manager directly, without a dataset. It shows which files a new table gets,
// how the id field is chosen and numbered, and which definitions are refused.
TEST(LegacyTableCreation, TheIdFieldTheFilesAndTheLimits)
{
    TestTempDir dir;
    TDiskPlainFileSystem store(dir.path());
    TFieldDefs fields;
    fields.Add("ID", ftAutoInc, 0, false);
    fields.Add("Name", ftString, 20, true);
    fields.Add("When", ftDateTime, 0, false);
    TIndexDefs indexes;
    indexes.Add("ByName", "Name", ixUnique);
    {
        TvelmDataManager table(store, "People");
        table.CreateTable(fields, indexes, 1000, false);
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("People.dat")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("People.idx")));
    // None of the three fields is a BLOB, so the two BLOB files are not made; the memo table
    // further down has them.
    EXPECT_FALSE(std::filesystem::exists(dir.file("People.bif")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("People.bdf")));
    const ProgramResult read = RunPythonScript(
        "import sys, os\n"
        "sys.path.insert(0, os.path.join(sys.argv[1], 'legacy', 'testdata'))\n"
        "import oldformats as of\n"
        "d = sys.argv[2]\n"
        "t, ix = of.read_table('People', open(d + '/People.dat', 'rb').read(), open(d + '/People.idx', 'rb').read(), b'')\n"
        "print(t['id_kind'], t['id_field'], len(t['fields']), t['version'], [(i['name'], i['fields'], i['options']) for i in ix])\n",
        {ZT_SOURCE_DIR, dir.path()});
    // The auto-increment field becomes the id and is not counted among the fields: two are left,
    // and Name is number 0. The id index is added in front without being asked for, with field
    // number -1, the value that CheckKeys looks for.
    EXPECT_EQ(read.output, "240 ID 2 4.5 [('@ID', [-1], 2), ('ByName', [0], 2)]\n");

    // Without an auto-increment field the id is hidden and named "id" and
    // a number.
    TFieldDefs plain;
    plain.Add("Text", ftMemo, 0, false);
    {
        TvelmDataManager table(store, "Plain");
        table.CreateTable(plain, TIndexDefs(), 1000, false);
        ASSERT_EQ(table.OpenTable(), 0);
        EXPECT_EQ(table.Header().IdKind, kIdKindInternal);
        EXPECT_EQ(table.Header().IdFieldName.substr(0, 2), "id");
        EXPECT_EQ(table.BlobFileHeader().BlockSize, 512);
        table.CloseTable();
    }
    EXPECT_TRUE(std::filesystem::exists(dir.file("Plain.bif")));

    // The record's sizes must fit 16 bits; names are checked.
    TFieldDefs wide;
    // Each field would fit alone; together they make 80000, which in 16 bits would wrap to 14464.
    wide.Add("A", ftString, 40000, false);
    wide.Add("B", ftString, 40000, false);
    TvelmDataManager big(store, "Big");
    EXPECT_EQ(LegacyMessageOf([&] { big.CreateTable(wide, TIndexDefs(), 1000, false); }),
              "Error in TvelmDataManager.CreateTable - the fields' sizes add up to more than 65535 bytes.");
    TFieldDefs dotted;
    dotted.Add("a.b", ftInteger, 0, false);
    EXPECT_EQ(LegacyMessageOf([&] { big.CreateTable(dotted, TIndexDefs(), 1000, false); }),
              "Invalid field name \"a.b\". Make sure that the name doen't contain a period (.),bracket ([]) leading "
              "or trailing space, or non-printable character such as a carriage return");
    // A fresh manager that has not opened the table can delete it, as the one that created People
    // is gone.
    TvelmDataManager gone(store, "People");
    gone.DeleteTable();
    EXPECT_FALSE(std::filesystem::exists(dir.file("People.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("People.idx")));
}

// Takes a table dataset from its definitions through creation, opening, a first record and
// deletion, with the properties checked on the way. The order counts: the refusals need the table
// open, and the delete at the end needs it closed again.
TEST(LegacyTableProperties, CreatingDeletingAndTheStoredProperties)
{
    TestTempDir dir;
    TvelmDatabase database;
    database.SetDatabaseName("Props");
    database.SetDatabasePath(dir.path());
    database.Open();
    Tvelmtable table;
    table.SetDatabaseName("Props");
    table.SetTableName("Made");
    // The block size is asked before the table exists and again after opening, so both the default
    // and the stored value are seen.
    EXPECT_EQ(table.BLOBBlockSize(), 512);
    EXPECT_FALSE(table.Exists());
    table.FieldDefs().Add("Key", ftAutoInc, 0, false);
    table.FieldDefs().Add("Name", ftString, 20, false);
    table.FieldDefs().Add("Memo", ftMemo, 0, false);
    table.IndexDefs().Add("ByName", "Name", ixUnique);
    table.CreateTable();
    EXPECT_TRUE(table.Exists());
    table.Open();
    EXPECT_EQ(table.BLOBBlockSize(), 512);
    EXPECT_EQ(table.FieldDefs().Count(), 3);
    // Key was defined first but comes last once the table is open: the definitions are now read
    // from the table, where the id is kept apart from the fields.
    EXPECT_EQ(table.FieldDefs()[2].Name, "Key");
    table.Insert();
    table.FieldByName("Name")->SetAsString("first");
    table.Post();
    // The test never sets Key; the first record of a new table gets id 1.
    EXPECT_EQ(table.FieldByName("Key")->AsInteger(), 1);

    // Creating a table another dataset has open is refused.
    Tvelmtable other;
    other.SetDatabaseName("Props");
    other.SetTableName("Made");
    EXPECT_EQ(LegacyMessageOf([&] { other.CreateTable(); }), "TvelmDataSet.InternalCreateTable - Table is busy, table Made");
    EXPECT_EQ(LegacyMessageOf([&] { other.DeleteTable(); }), "TvelmDataSet.InternalDeleteTable - Table is busy, table Made");
    EXPECT_EQ(LegacyMessageOf([&] { table.CreateTable(); }),
              "TvelmDataSet.InternalCreateTable - Cannot perform this operation on an open DataSet.");
    EXPECT_EQ(LegacyMessageOf([&] { table.DeleteTable(); }), "Error in TvelmDataset.InternalDeleteTable - table is opened.");

    // The version text, whatever is assigned.
    table.SetCurrentVersion("9.99");
    // The trailing space is part of the text.
    EXPECT_EQ(table.CurrentVersion(), "5.30 ");
    // ReadOnly set on an open table leaves it closed.
    table.SetReadOnly(true);
    EXPECT_FALSE(table.Active());
    table.SetReadOnly(false);
    // The database file name clears the database name and the reverse.
    table.SetDatabaseFileName(dir.file("x.vdb"));
    EXPECT_EQ(table.DatabaseName(), "");
    // The name has to be set again for DeleteTable to find the database, since the file name has
    // just cleared it.
    table.SetDatabaseName("Props");
    EXPECT_EQ(table.DatabaseFileName(), "");
    table.DeleteTable();
    EXPECT_FALSE(table.Exists());
    EXPECT_FALSE(std::filesystem::exists(dir.file("Made.dat")));
    database.Close();
}

// The master's Name is matched with Cust, the field of the current detail index. The data holds
// the traps: "Sm" begins "Smith", "Smith" begins "Smithers", one name has a quote in it, and two
// masters have no name, one NULL and one empty.
TEST(LegacyTableMasterDetail, DetailsFollowTheMasterByWholeValues)
{
    TestTempDir dir;
    WriteTables(dir.path(), R"(
c = {"name": "Customers", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 5, "change_counter": 1,
     "fields": [of.make_field("Name", 1, 20)],
     "records": [(1, {"Name": "Smith"}), (2, {"Name": "Sm"}), (3, {"Name": "O'Brien"}), (4, {}), (5, {"Name": ""})]}
put("Customers.dat", of.dat_bytes(c))
put("Customers.idx", of.idx_bytes(c, [of.id_index(c)], 1))
o = {"name": "Orders", "version": 4.5, "id_field": "id2", "id_kind": 0xFC, "last_id": 5, "change_counter": 1,
     "fields": [of.make_field("Cust", 1, 20), of.make_field("Amount", 3)],
     "records": [(1, {"Cust": "Smith", "Amount": 10}), (2, {"Cust": "O'Brien", "Amount": 20}),
                 (3, {"Cust": "Smith", "Amount": 30}), (4, {"Amount": 40}), (5, {"Cust": "Smithers", "Amount": 50})]}
put("Orders.dat", of.dat_bytes(o))
put("Orders.idx", of.idx_bytes(o, [of.id_index(o), of.make_index("ByCust", [0])], 1))
)");
    TvelmDatabase database;
    database.SetDatabaseName("Shop");
    database.SetDatabasePath(dir.path());
    // The test only reads, so the database is opened read-only.
    database.SetReadOnly(true);
    database.Open();
    Tvelmtable customers;
    customers.SetDatabaseName("Shop");
    customers.SetTableName("Customers");
    customers.Open();
    TDataSource source;
    source.SetDataSet(&customers);
    Tvelmtable orders;
    orders.SetDatabaseName("Shop");
    orders.SetTableName("Orders");
    orders.SetIndexName("ByCust");
    orders.SetMasterSource(&source);
    orders.SetMasterFields("Name");
    orders.Open();
    // Walks the whole detail list and gathers the amounts in list order, so a result shows both
    // which details are linked and how they are sorted. It leaves the detail cursor at the end.
    const auto amounts = [&] {
        std::string listed;
        for (orders.First(); !orders.Eof(); orders.Next())
            listed += std::to_string(orders.FieldByName("Amount")->AsInteger()) + " ";
        return listed;
    };
    struct Case {
        const char* condition;
        const char* amounts;
    };
    // Smith, Sm (none of Smith's), O'Brien (the quote doubled), NULL and
    // empty masters (the NULL details).
    const Case cases[] = {{"([Cust] = 'Smith')", "10 30 "},
                          {"([Cust] = 'Sm')", ""},
                          {"([Cust] = 'O''Brien')", "20 "},
                          {"([Cust] IS NULL)", "40 "},
                          {"([Cust] IS NULL)", "40 "}};
    customers.First();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(orders.MasterCondition(), c.condition);
        EXPECT_EQ(amounts(), c.amounts);
        customers.Next();
    }
    // Without fields the link shows every detail.
    orders.SetMasterFields("");
    // The order is that of ByCust: the NULL first, then O'Brien, the two orders of Smith, and
    // Smithers.
    EXPECT_EQ(amounts(), "40 20 10 30 50 ");
    TDataSource own;
    own.SetDataSet(&orders);
    // The source leads back to the orders themselves, so the table would be its own master; the
    // assignment is refused.
    EXPECT_EQ(LegacyMessageOf([&] { orders.SetMasterSource(&own); }), "TvelmDataSet.SetDataSource - Invalid DataSource");
    orders.Close();
    customers.Close();
    database.Close();
}

}  // namespace
}  // namespace ruv::legacy

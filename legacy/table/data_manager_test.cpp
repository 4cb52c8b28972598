// The table data manager's reading side against the independent writer and
// reader of legacy/testdata/oldformats.py: layouts and versions, every
// field type, encrypted records, index files in every state, the key order
// of rebuilt indexes, and files that must be refused.
#include "legacy/table/data_manager.h"
#include "legacy/table/table_dump.h"
#include "legacy/table/table_test_support.h"

#include "engine/base/byte_order.h"
#include "legacy/container/container_test_support.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/legacy_test_support.h"
#include "legacy/storage/plain_files.h"

#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// --- The sample database ----------------------------------------------------

struct SampleCase {
    // "folder" or "container", the way in which the sample tables are stored.
    const char* layout;
    // An empty text means tables without a password.
    const char* password;
};

// Holds no state of its own; the parameter alone tells the four runs apart.
class LegacyTableSample : public ::testing::TestWithParam<SampleCase> {};

TEST_P(LegacyTableSample, EveryTableReadsAsWrittenAndNoFileChanges)
{
    TestTempDir dir;
    std::vector<std::string> extra;
    // Also fills extra with the further arguments that both readers below need for this store.
    const std::string store = WriteSampleDatabase(dir, GetParam().layout, GetParam().password, extra);
    const auto before = TreeContents(dir.path());

    const std::vector<std::string> names = ExpectedTableNames(store);
    // Without this, an empty list of names would skip the loop and leave nothing compared.
    ASSERT_GE(names.size(), 6u);
    std::string printed;
    for (const std::string& name : names) {
        std::vector<std::string> dump = {"table", store, name};
        dump.insert(dump.end(), extra.begin(), extra.end());
        // Each table is dumped by its own run of the program, and the outputs are joined in the
        // order of the names to be compared as one file.
        const ProgramResult result = RunLegacyDump(dump);
        ASSERT_EQ(result.exitCode, 0) << name;
        printed += result.output;
    }
    const std::string actual = dir.file("actual.jsonl");
    WriteAll(actual, printed);
    EXPECT_TRUE(SameLines(store + ".expected.jsonl", actual));

    // The Python reader agrees as well.
    std::vector<std::string> read = {"read", store};
    read.insert(read.end(), extra.begin(), extra.end());
    const ProgramResult python = RunOldFormats(read);
    ASSERT_EQ(python.exitCode, 0);
    const std::string pythonPath = dir.file("python.jsonl");
    WriteAll(pythonPath, python.output);
    EXPECT_TRUE(SameLines(store + ".expected.jsonl", pythonPath));

    auto after = TreeContents(dir.path());
    // The test itself put the two output files into the folder after the first snapshot, so they
    // are taken out before the comparison.
    after.erase("actual.jsonl");
    after.erase("python.jsonl");
    EXPECT_TRUE(before == after) << "reading changed a file of the store";
}

// Two layouts, each without and with a password. The last password holds a byte above 0x7F, so it
// has to pass through as bytes; the escape ends after e4 because s is not a hex digit.
INSTANTIATE_TEST_SUITE_P(Layouts, LegacyTableSample,
                         ::testing::Values(SampleCase{"folder", ""}, SampleCase{"folder", "secret"},
                                           SampleCase{"container", ""}, SampleCase{"container", "p\xe4ss"}));

// --- Layouts and sizes --------------------------------------------------------

TEST(LegacyTableLayout, TheWorkedExamplesOfBothLayouts)
{
    TestTempDir dir;
    // One table for each shape of the format: N22 and V12 have narrow headers, W45 and F200 wide
    // ones, and M449 mixes the two. F200 has 200 fields so that the null bitmap outgrows the usual
    // tail.
    WriteTables(dir.path(), R"(
def table(name, version, fields, records):
    return {"name": name, "version": version, "id_field": "id1", "id_kind": 0xFC, "last_id": len(records),
            "change_counter": 1, "fields": fields, "records": records}
put("N22.dat", of.dat_bytes(table("N22", 2.2, [of.make_field("S", 1, 31), of.make_field("I", 3)],
    [(i + 1, {"S": "r%d" % i, "I": i * 10}) for i in range(4)])))
put("W45.dat", of.dat_bytes(table("W45", 4.5, [of.make_field("I", 3)], [(5, {"I": 42})])))
put("V12.dat", of.dat_bytes(table("V12", 1.2, [of.make_field("A", 3), of.make_field("B", 3), of.make_field("C", 3)],
    [(1, {"A": 1})])))
put("F200.dat", of.dat_bytes(table("F200", 4.5, [of.make_field("f%d" % i, 5) for i in range(200)], [(1, {})])))
put("M449.dat", of.dat_bytes(table("M449", 4.495, [of.make_field("S", 1, 3), of.make_field("I", 3)], [(1, {"I": 9})])))
)");
    // In order: the sizes of header, data, null bitmap, tail and whole record. The last is always
    // data plus tail, as in 36 + 32 = 68 for N22.
    struct Expected {
        const char* name;
        int32_t h, d, b, t, r;
    };
    // A narrow header takes 56 bytes plus 32 for each field, so N22 has 56 + 2 * 32 = 120. A wide
    // one takes 284 plus 267 for each field, so W45 has 551. The tail is 32 bytes until the bitmap
    // needs more: 200 fields take 25 bytes of bitmap and the tail grows to 42. Version 1.2 has an
    // 8-byte bitmap even for three fields.
    const Expected cases[] = {
        {"N22", 120, 36, 1, 32, 68}, {"W45", 551, 4, 1, 32, 36}, {"V12", 56 + 96, 12, 8, 32, 44},
        {"F200", 284 + 267 * 200, 400, 25, 42, 442},
        // From 4.49 to 4.499 the wide table header with the narrow field
        // headers.
        {"M449", 284 + 32 * 2, 8, 1, 32, 40}};
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = Open(dir.path(), c.name);
        ASSERT_EQ(opened->result, 0) << opened->table->LastError();
        TvelmDataManager& table = *opened->table;
        EXPECT_EQ(table.HeaderSize(), c.h);
        EXPECT_EQ(table.DataSize(), c.d);
        EXPECT_EQ(table.NullBitmapSize(), c.b);
        EXPECT_EQ(table.TailSize(), c.t);
        EXPECT_EQ(table.RecordSize(), c.r);
    }
    // Record 3's ID of the narrow example lies at 360; the wide example's
    // value at 551, its ID at 555 and the null bitmap byte at 559.
    const std::string n22 = ReadAll(dir.file("N22.dat"));
    // The header takes 120 bytes and three records 3 * 68 = 204, so record 3 starts at 324 and its
    // ID follows the 36 data bytes. Records count from 0 and the IDs here from 1, hence 4.
    EXPECT_EQ(LoadInt32LE(reinterpret_cast<const uint8_t*>(n22.data()) + 360), 4);
    const std::string w45 = ReadAll(dir.file("W45.dat"));
    EXPECT_EQ(LoadInt32LE(reinterpret_cast<const uint8_t*>(w45.data()) + 551), 42);
    EXPECT_EQ(LoadInt32LE(reinterpret_cast<const uint8_t*>(w45.data()) + 555), 5);
    // A clear bit means that the field has a value; field 0 is the lowest bit of the first byte.
    EXPECT_EQ(w45[559] & 1, 0);
    auto n22Table = Open(dir.path(), "N22");
    EXPECT_EQ(n22Table->table->RecordId(n22Table->table->GetRecord(3)), 4);
    auto v12 = Open(dir.path(), "V12");
    // The check value follows the 4 bytes of the ID and the 8 bytes of the bitmap.
    EXPECT_EQ(v12->table->CheckValueOffset(), v12->table->DataSize() + 12);
    auto m449 = Open(dir.path(), "M449");
    EXPECT_EQ(LoadInt32LE(m449->table->GetRecord(0) + m449->table->FieldOffset(1)), 9);
    // The second field header lies at 284 + 32 = 316 here. Read with the wide step of 267 bytes,
    // it would be sought at 551 and the name would not come out.
    EXPECT_EQ(m449->table->FieldHeaders()[1].Name, "I");
    // The record was written with a value for A alone, so B is NULL and A is not.
    EXPECT_TRUE(v12->table->IsNull(v12->table->GetRecord(0), 1));
    EXPECT_FALSE(v12->table->IsNull(v12->table->GetRecord(0), 0));
}

// --- Refused record files -----------------------------------------------------

TEST(LegacyTableRefusal, DamagedOrForeignRecordFilesAreRefused)
{
    TestTempDir dir;
    // Most files are the good one with a single number changed: the field count at 260, the record
    // count at 264, the version at 268, and in the field header at 284 the type at + 256 and the
    // size at + 259. Wrap is written whole: three texts of 30000 characters come to about 90000
    // bytes, more than a 16-bit size can hold.
    WriteTables(dir.path(), R"(
def table(version, fields, records=()):
    return {"name": "T", "version": version, "id_field": "id1", "id_kind": 0xFC, "last_id": 0,
            "change_counter": 0, "fields": fields, "records": list(records)}
ints = [of.make_field("I", 3)]
good = of.dat_bytes(table(4.5, ints, [(1, {"I": 1})]))
put("Good.dat", good)
put("Later.dat", good[:268] + struct.pack("<d", 4.6) + good[276:])
put("Slightly.dat", good[:268] + struct.pack("<d", 4.5005) + good[276:])
big = [of.make_field("S%d" % i, 1, 30000) for i in range(3)]
put("Wrap.dat", of.dat_bytes(table(4.5, big)))
negative = bytearray(good)
struct.pack_into("<i", negative, 284 + 259, -4)
put("Negative.dat", bytes(negative))
odd = bytearray(good)
struct.pack_into("<i", odd, 284 + 259, 5)
put("Odd.dat", bytes(odd))
many = bytearray(good)
struct.pack_into("<i", many, 260, 0x7FFFFFF0)
put("ManyFields.dat", bytes(many))
one_more = bytearray(good)
struct.pack_into("<i", one_more, 260, 2)
put("OneMore.dat", bytes(one_more))
records = bytearray(good)
struct.pack_into("<i", records, 264, 0x7FFFFFFF)
put("ManyRecords.dat", bytes(records))
negative_count = bytearray(good)
struct.pack_into("<i", negative_count, 264, -1)
put("NegativeCount.dat", bytes(negative_count))
unknown = bytearray(good)
unknown[284 + 256] = 13
put("Unknown.dat", bytes(unknown))
put("Short.dat", good[:50])
)");
    // The unchanged file opens, so each refusal of a changed copy comes from its change.
    auto good = Open(dir.path(), "Good");
    ASSERT_EQ(good->result, 0) << good->table->LastError();

    // The message is looked for as a part of LastError, so the short texts need not repeat the
    // whole wording.
    struct Case {
        const char* name;
        const char* message;
    };
    // Slightly holds 4.5005, which prints as 4.50: the version is compared unrounded although the
    // message shows two equal numbers. OneMore claims two fields, which needs 284 + 2 * 267 = 818
    // bytes, but the file has 551 + 36 = 587. The huge counts in ManyFields and ManyRecords give
    // products beyond 32 bits, so a size check in 32-bit arithmetic could wrap and let them pass.
    const Case cases[] = {
        {"Later", "Error in TvelmDataManager.OpenTable - Invalid db engine version in file Later.dat (version = 4.60, "
                  "internalCurrentVersion = 4.50) !"},
        {"Slightly", "Error in TvelmDataManager.OpenTable - Invalid db engine version in file Slightly.dat (version = "
                     "4.50, internalCurrentVersion = 4.50) !"},
        {"Wrap", "more than 65535 bytes"},
        {"Negative", "impossible size -4"},
        {"Odd", "impossible size 5"},
        {"ManyFields", "does not fit the file"},
        {"OneMore", "does not fit the file"},
        {"ManyRecords", "fewer records"},
        {"NegativeCount", "record count is negative"},
        {"Unknown", "unknown type 13"},
        {"Short", "shorter than a table header"},
    };
    // Through the driver program a refused table ends with exit code 2, a wrong password with 3.
    EXPECT_EQ(RunLegacyDump({"table", dir.path(), "Later"}).exitCode, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = Open(dir.path(), c.name);
        // -4 stands for a file that is there but refused, as against -1 for a missing one and -3
        // for a password.
        EXPECT_EQ(opened->result, -4);
        EXPECT_NE(opened->table->LastError().find(c.message), std::string::npos) << opened->table->LastError();
        // A refusal must not leave the table half open.
        EXPECT_FALSE(opened->table->Opened());
    }
    EXPECT_EQ(Open(dir.path(), "Missing")->result, -1);
}

TEST(LegacyTableRefusal, TrailingBytesStayAndAReadOnlyOpenWritesNothing)
{
    TestTempDir dir;
    // The index file of T carries counter 2 while the table is at 3, so it is stale, and U has no
    // index file at all. Both are cases where a writable open would have something to save.
    WriteTables(dir.path(), R"(
t = {"name": "T", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 2, "change_counter": 3,
     "fields": [of.make_field("I", 3)], "records": [(1, {"I": 5}), (2, {"I": 4})], "trailing": b"tail bytes"}
put("T.dat", of.dat_bytes(t))
idx = of.idx_bytes(t, [of.id_index(t), of.make_index("ByI", [0])], 2)
put("T.idx", idx)
put("U.dat", of.dat_bytes(dict(t, name="U")))
)");
    const auto before = FolderContents(dir.path());
    for (const char* name : {"T", "U"}) {
        auto opened = Open(dir.path(), name);
        ASSERT_EQ(opened->result, 0) << opened->table->LastError();
        // The ten bytes after the last record are not counted as a record.
        EXPECT_EQ(opened->table->Header().RecordCount, 2);
        // Saving is refused by an exception on a read-only table, even for T, whose arrays in
        // memory now differ from its file.
        EXPECT_THROW(opened->table->SaveIndexesToDisk(), ELegacyError);
    }
    // The snapshot covers the whole folder, so a newly made U.idx would show as well as a changed
    // T.idx.
    EXPECT_TRUE(before == FolderContents(dir.path()));
    // The stale index was sorted in memory.
    auto t = Open(dir.path(), "T");
    // ByI sorts the values 5 and 4, so record 1 comes before record 0. Had the file's arrays been
    // taken, its old order would stand here.
    EXPECT_EQ(t->table->IndexArray(1), (std::vector<int32_t>{1, 0}));
}

// --- Encrypted tables ---------------------------------------------------------

TEST(LegacyTableEncryption, CheckValueAndPasswords)
{
    EXPECT_EQ(TvelmDataManager::CountBufferCrc(reinterpret_cast<const uint8_t*>("abc"), 3), "wkEkNQ==");
    // In a record the check value is a text with its length in the first byte.
    const uint8_t stored[] = {8, 'w', 'k', 'E', 'k', 'N', 'Q', '=', '='};
    EXPECT_TRUE(TvelmDataManager::CheckBufferCrc(reinterpret_cast<const uint8_t*>("abc"), 3, stored));
    // The comparison runs over the stored length, so a stored text that was cut short still
    // matches when its characters agree.
    const uint8_t shorter[] = {3, 'w', 'k', 'E'};
    EXPECT_TRUE(TvelmDataManager::CheckBufferCrc(reinterpret_cast<const uint8_t*>("abc"), 3, shorter));
    // An empty text would match as a prefix of anything, so length 0 has to be refused on its own.
    const uint8_t empty[] = {0};
    EXPECT_FALSE(TvelmDataManager::CheckBufferCrc(reinterpret_cast<const uint8_t*>("abc"), 3, empty));
    const uint8_t other[] = {8, 'w', 'k', 'E', 'k', 'N', 'Q', '=', 'X'};
    EXPECT_FALSE(TvelmDataManager::CheckBufferCrc(reinterpret_cast<const uint8_t*>("abc"), 3, other));

    TestTempDir dir;
    // The records are fixed, so a wrong password is refused every time (a
    // check value that matched by chance would match on every run).
    WriteTables(dir.path(), R"(
t = {"name": "S", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 2, "change_counter": 2,
     "password": b"right", "fields": [of.make_field("T", 1, 10)], "records": [(1, {"T": "abc"}), (2, {"T": "xyz"})]}
put("S.dat", of.dat_bytes(t))
put("S.idx", of.idx_bytes(t, [of.id_index(t)], 2))
put("E.dat", of.dat_bytes(dict(t, name="E", records=[])))
)");
    // The password is the fourth argument of Open; the third one asks for a read-only open.
    auto right = Open(dir.path(), "S", true, "right");
    ASSERT_EQ(right->result, 0) << right->table->LastError();
    // Records are deciphered in memory, and a text is closed by a zero byte, so it can be read
    // straight from the start of the record.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(right->table->GetRecord(1))), "xyz");
    // Enciphering a deciphered record gives the bytes the independent
    // writer stored: the data and the check value.
    TvelmDataManager& table = *right->table;
    // ChangeBufferEncryption works in place, so it gets a copy and the table's own record stays
    // readable.
    std::vector<uint8_t> record(table.GetRecord(0), table.GetRecord(0) + table.RecordSize());
    table.ChangeBufferEncryption(record.data(), true);
    // Record 0 starts right behind the header, and the file holds it enciphered.
    const std::string onDisk = ReadAll(dir.file("S.dat")).substr(static_cast<size_t>(table.HeaderSize()),
                                                                  static_cast<size_t>(table.RecordSize()));
    // The comparison goes up to the end of the check value, which is one length byte and 8
    // characters. The rest of the tail is left out.
    EXPECT_EQ(std::string(record.begin(), record.begin() + table.CheckValueOffset() + 9),
              onDisk.substr(0, static_cast<size_t>(table.CheckValueOffset() + 9)));
    table.ChangeBufferEncryption(record.data(), false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.data())), "abc");
    // One changed bit makes the data disagree with the check value in the record, and deciphering
    // reports that instead of handing back wrong data.
    record[0] ^= 1;
    EXPECT_EQ(LegacyMessageOf([&] { table.ChangeBufferEncryption(record.data(), false); }),
              "Error in TvelmDataManager.ChangeBufferEncryption - crc error, decoding");
    EXPECT_EQ(LegacyMessageOf([&] { table.ChangeBufferEncryption(nullptr, false); }),
              "Error in TvelmDataManager.ChangeBufferEncryption - buffer 0 pointer.");

    // A steady clock is used because a change of the system time during the test would spoil the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    auto wrong = Open(dir.path(), "S", true, "wrong");
    EXPECT_EQ(wrong->result, -3);
    // A wrong password is answered after a delay of at least 256 milliseconds.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(256));
    // An encrypted table with records refuses the empty password with the same code.
    EXPECT_EQ(Open(dir.path(), "S", true, "")->result, -3);

    // Without records any password but the empty one opens it.
    EXPECT_EQ(Open(dir.path(), "E", true, "anything")->result, 0);
    EXPECT_EQ(Open(dir.path(), "E", true, "")->result, -3);

    // The right password through the driver; a wrong one exits with 3.
    const ProgramResult dump = RunLegacyDump({"table", dir.path(), "S", "--password-file", PasswordFile(dir, "wrong")});
    EXPECT_EQ(dump.exitCode, 3);
}

// --- Index files --------------------------------------------------------------

const char* const kIndexTables = R"(
recs = [(i + 1, {"K": k}) for i, k in enumerate([30, 10, 20])]
t = {"name": "T", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 3, "change_counter": 7,
     "fields": [of.make_field("K", 3), of.make_field("Name", 1, 10)], "records": recs}
ixs = [of.id_index(t), of.make_index("ByK", [0])]
def variant(name, idx, **changes):
    table = dict(t, name=name, **changes)
    put(name + ".dat", of.dat_bytes(table))
    if idx is not None:
        put(name + ".idx", idx(table))
# Equal counters, arrays in an order that no sort would give.
variant("Current", lambda tb: of.idx_bytes(tb, ixs, 7, [[2, 1, 0], [0, 2, 1]]))
variant("Stale", lambda tb: of.idx_bytes(tb, ixs, 6, [[2, 1, 0], [0, 2, 1]]))
variant("Zero", lambda tb: b"")
variant("Missing", None)
variant("Short", lambda tb: of.idx_bytes(tb, ixs, 7)[:-4])
variant("NotPermutation", lambda tb: of.idx_bytes(tb, ixs, 7, [[0, 1, 2], [5, 0, 0]]))
def damaged(tb, names, n_of_last=0):
    heads = [of.make_index(nm, [0]) for nm in names]
    data = bytearray(of.idx_bytes(tb, heads, 7))
    header = 256 + 4 + 4 + 1 + 1 + 3
    struct.pack_into("<i", data, 16 + (len(names) - 1) * header + 256, n_of_last)
    return bytes(data)
variant("TwoAt", lambda tb: damaged(tb, ["@id1", "Mine", "@K"]))
variant("OneAt", lambda tb: damaged(tb, ["@id1", "Mine", "Other"]))
variant("EmptyName", lambda tb: of.idx_bytes(tb, [of.id_index(tb), of.make_index("", [0])], 7))
variant("HugeN", lambda tb: damaged(tb, ["@id1", "Big"], 0x7FFFFFFF))
variant("BadField", lambda tb: of.idx_bytes(tb, [of.id_index(tb), of.make_index("Far", [9])], 7, [[0, 1, 2]] * 2))
variant("HugeCount", lambda tb: struct.pack("<iid", 7, 0x7FFFFFFF, 4.5) + of.idx_bytes(tb, ixs, 7)[16:])
n21 = dict(t, version=2.1)
put("V21.dat", of.dat_bytes(dict(n21, name="V21")))
put("V21.idx", of.idx_bytes(n21, [of.make_index("@id1", [-1], options=2), of.make_index("ByK", [0], descending=1)], 7))
)";

// One row of expectations: the table, the names of its indexes in order, their arrays in the same
// order, and whether opening gives a warning.
struct IndexCase {
    const char* table;
    std::vector<std::string> names;
    std::vector<std::vector<int32_t>> arrays;
    bool warning;
};

TEST(LegacyTableIndexes, EveryStateOfTheIndexFile)
{
    TestTempDir dir;
    // All tables but V21 hold the same three records with change counter 7; they differ in the
    // index file. It starts with 16 bytes of counter, index count and version. Each header of an
    // index on one field then takes 256 + 4 + 4 + 1 + 1 + 3 = 269 bytes, with the number of fields
    // at + 256, which is where damaged() writes its bad count.
    WriteTables(dir.path(), kIndexTables);
    // Keys 30, 10, 20 at records 0, 1, 2; Name NULL everywhere.
    const std::vector<int32_t> byId = {0, 1, 2};
    // In key order 10 is at record 1, 20 at record 2 and 30 at record 0.
    const std::vector<int32_t> byK = {1, 2, 0};
    // Equal counters let Current keep its arrays as stored, even though they are not sorted.
    // Stale, Short and NotPermutation have usable definitions, so those stay, the arrays are
    // sorted anew and no warning is given. Broken definitions do give a warning and drop to the ID
    // index alone, except in TwoAt: with two names starting with @ left in the file, the number
    // field gets one index again and the text field two.
    const IndexCase cases[] = {
        {"Current", {"@id1", "ByK"}, {{2, 1, 0}, {0, 2, 1}}, false},
        {"Stale", {"@id1", "ByK"}, {byId, byK}, false},
        {"Zero", {"@id1"}, {byId}, false},
        {"Missing", {"@id1"}, {byId}, false},
        {"Short", {"@id1", "ByK"}, {byId, byK}, false},
        {"NotPermutation", {"@id1", "ByK"}, {{0, 1, 2}, byK}, false},
        {"TwoAt", {"@id1", "@K", "@@Name", "@Name"}, {byId, byK, {2, 1, 0}, {2, 1, 0}}, true},
        {"OneAt", {"@id1"}, {byId}, true},
        {"EmptyName", {"@id1"}, {byId}, true},
        {"HugeN", {"@id1"}, {byId}, true},
        {"BadField", {"@id1"}, {byId}, true},
        {"HugeCount", {"@id1"}, {byId}, true},
        {"V21", {"@id1", "ByK"}, {byId, {0, 2, 1}}, false},
    };
    for (const IndexCase& c : cases) {
        SCOPED_TRACE(c.table);
        auto opened = Open(dir.path(), c.table);
        ASSERT_EQ(opened->result, 0) << opened->table->LastError();
        TvelmDataManager& table = *opened->table;
        // The counts must agree before the loop, which uses the table's count to index the
        // expected names and arrays.
        ASSERT_EQ(table.IndexCount(), static_cast<int32_t>(c.names.size()));
        for (int32_t i = 0; i < table.IndexCount(); ++i) {
            EXPECT_EQ(table.Index(i).Name, c.names[static_cast<size_t>(i)]);
            EXPECT_EQ(table.IndexArray(i), c.arrays[static_cast<size_t>(i)]) << table.Index(i).Name;
        }
        // Exactly one warning is expected for a file with broken definitions, however many of its
        // headers are affected.
        EXPECT_EQ(opened->warnings.size(), c.warning ? 1u : 0u);
    }
    // A version 2.1 file has no options byte: the second header follows the
    // first's flags directly.
    auto v21 = Open(dir.path(), "V21");
    // The writer was given options 2 for this index, but the old format has no place for them, so
    // they read as 0.
    EXPECT_EQ(v21->table->Index(0).Options, 0);
    // This comes out right only when the second header is read from its true start; one byte too
    // far would shift its fields.
    EXPECT_EQ(v21->table->Index(1).Descending, 1);
}

TEST(LegacyTableIndexes, AWritableOpenOfAnEmptyIndexFileWritesTheIdIndex)
{
    TestTempDir dir;
    // The records have the IDs 3, 1, 2 in file order, so the sorted array differs from the plain
    // order of the records.
    WriteTables(dir.path(), R"(
t = {"name": "T", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 3, "change_counter": 7,
     "fields": [of.make_field("K", 3)], "records": [(3, {"K": 1}), (1, {"K": 2}), (2, {"K": 3})]}
put("T.dat", of.dat_bytes(t))
put("T.idx", b"")
)");
    {
        // The inner block destroys the opened table before the file is read, so whatever is
        // written on closing is in it.
        auto opened = Open(dir.path(), "T", false);
        ASSERT_EQ(opened->result, 0) << opened->table->LastError();
    }
    const std::string idx = ReadAll(dir.file("T.idx"));
    // 16 bytes at the start, 269 for the header of an index on one field, and three record numbers
    // of 4 bytes: 16 + 269 + 12 = 297.
    ASSERT_EQ(idx.size(), 297u);
    const auto* p = reinterpret_cast<const uint8_t*>(idx.data());
    // The index file takes over the change counter of the table; equal counters are what makes it
    // current at the next open.
    EXPECT_EQ(LoadInt32LE(p), 7);
    EXPECT_EQ(LoadInt32LE(p + 4), 1);
    EXPECT_EQ(LoadDoubleLE(p + 8), 4.5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 17), p[16]), "@id1");
    // The number of fields in the index at 16 + 256, followed by the field numbers. Number -1
    // stands for the record ID, which is not among the table's own fields.
    EXPECT_EQ(LoadInt32LE(p + 272), 1);
    EXPECT_EQ(LoadInt32LE(p + 276), -1);
    // The ascending flag is stored as 0xFF for true, not as 1.
    EXPECT_EQ(p[280], 0xFF);
    EXPECT_EQ(p[281], 0);
    // The options byte, which closes the header in this version; the array begins right after it
    // at 285.
    EXPECT_EQ(p[284], 2);
    // ID 1 is at record 1, ID 2 at record 2 and ID 3 at record 0.
    EXPECT_EQ(LoadInt32LE(p + 285), 1);
    EXPECT_EQ(LoadInt32LE(p + 289), 2);
    EXPECT_EQ(LoadInt32LE(p + 293), 0);

    // Opened again, the arrays are read back.
    auto again = Open(dir.path(), "T");
    ASSERT_EQ(again->result, 0);
    // The same order as in the file.
    EXPECT_EQ(again->table->IndexArray(0), (std::vector<int32_t>{1, 2, 0}));
}

TEST(LegacyTableIndexes, RebuiltArraysFollowAPythonSortOfTheKeys)
{
    TestTempDir dir;
    // 300 records with numbers, dates, date-times, lower-case text and
    // NULLs; each index ends with the record ID so that no two keys tie.
    WriteTables(dir.path(), R"(
import random, json
rng = random.Random(69)
ids = rng.sample(range(-5, 10**6), 300)
recs = []
for i in range(300):
    v = {}
    if rng.random() > 0.1: v["N"] = rng.randint(-50, 50)
    if rng.random() > 0.1: v["F"] = rng.choice([-1.5, 0.0, 2.25, 1e10, -3e-5])
    if rng.random() > 0.1: v["D"] = of.iso_of_day(rng.randint(1, 5))
    if rng.random() > 0.1: v["S"] = "".join(rng.choice("abc") for _ in range(rng.randint(0, 3)))
    if rng.random() > 0.1: v["L"] = rng.randint(-2**40, 2**40)
    if rng.random() > 0.1: v["W"] = "".join(rng.choice("xyz") for _ in range(rng.randint(0, 2)))
    if rng.random() > 0.1: v["T"] = of.iso_of_ms(rng.choice([0, 1000, 86399999]))
    recs.append((ids[i] if i else -1, v))
t = {"name": "R", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 10**6, "change_counter": 2,
     "fields": [of.make_field("N", 3), of.make_field("F", 6), of.make_field("D", 9), of.make_field("S", 1, 5),
                of.make_field("L", 25), of.make_field("W", 24, 4), of.make_field("T", 10)], "records": recs}
ixs = [of.id_index(t),
       of.make_index("N", [0, -1]), of.make_index("F", [1, -1]), of.make_index("D", [2, -1], descending=1),
       of.make_index("S", [3, -1]), of.make_index("SD", [3, 0, -1], ascending=[False, True, True]),
       of.make_index("L", [4, -1], descending=1), of.make_index("W", [5, -1]), of.make_index("T", [6, 2, -1])]
put("R.dat", of.dat_bytes(t))
put("R.idx", of.idx_bytes(t, ixs, 1, [list(range(len(recs)))] * len(ixs)))
put("expected.json", json.dumps([of.sorted_records(t, ix) for ix in ixs]).encode())
)");
    auto opened = Open(dir.path(), "R");
    ASSERT_EQ(opened->result, 0) << opened->table->LastError();
    // Builds the text that json.dumps writes for a list of lists, so that the two can be compared
    // as strings: arrays {1, 0} and {0, 1} become [[1, 0], [0, 1]]. The separators must keep their
    // spaces.
    std::string actual = "[";
    for (int32_t i = 0; i < opened->table->IndexCount(); ++i) {
        actual += i > 0 ? "], [" : "[";
        const std::vector<int32_t>& records = opened->table->IndexArray(i);
        for (size_t k = 0; k < records.size(); ++k)
            actual += (k > 0 ? ", " : "") + std::to_string(records[k]);
    }
    actual += "]]";
    EXPECT_EQ(actual, ReadAll(dir.file("expected.json")));

    // Every record is found where its index holds it.
    TvelmDataManager& table = *opened->table;
    for (int32_t i = 0; i < table.IndexCount(); ++i) {
        const std::vector<int32_t> records = table.IndexArray(i);
        // A step of 7 tries 43 of the 300 positions in each index. Since no keys tie, a record has
        // just one right position and the search must return it.
        for (int32_t position = 0; position < static_cast<int32_t>(records.size()); position += 7)
            EXPECT_EQ(table.FindRecordInIndex(i, records[static_cast<size_t>(position)], -1), position);
    }
}

TEST(LegacyTableIndexes, DefiningIndexesAndTheRebuildProgress)
{
    TestTempDir dir;
    WriteTables(dir.path(), kIndexTables);
    // Current keeps its unsorted stored arrays on opening, which makes the rebuild at the end
    // visible.
    auto opened = Open(dir.path(), "Current");
    ASSERT_EQ(opened->result, 0);
    TvelmDataManager& table = *opened->table;
    // The record ID answers with -1 and an unknown name with -2, so a caller must not take any
    // negative number for a failure. Names are matched without regard to case.
    EXPECT_EQ(table.InternalGetFieldNo("ID1", false), -1);
    EXPECT_EQ(table.InternalGetFieldNo("name", false), 1);
    EXPECT_EQ(table.InternalGetFieldNo("nope", false), -2);
    // With true as second argument an unknown name raises an error instead of giving -2.
    EXPECT_EQ(LegacyMessageOf([&] { table.InternalGetFieldNo("nope", true); }),
              "Error in TvelmDataManager.InternalGetFieldNo - field \"nope\" not found!");
    try {
        // Field names are separated by semicolons, and one unknown name fails the whole
        // definition. The error is caught by its type here because the test checks the class as
        // well as the text.
        table.AddIndex("X", "K;nope", true, "", "", 0);
        ADD_FAILURE() << "no error";
    } catch (const OTblException& e) {
        EXPECT_NE(std::string(e.what()).find("nope"), std::string::npos);
    }
    const std::string prefix = "Error in TvelmDataManager.InternalAddIndex - ";
    // Each of these four calls has one thing wrong, so the message belongs to that check. The last
    // one shows that index names clash without regard to case.
    EXPECT_EQ(LegacyMessageOf([&] { table.InternalAddIndex("", {"K"}, false, false, 0, {"no"}, {"up"}); }),
              prefix + "name is empty.");
    EXPECT_EQ(LegacyMessageOf([&] { table.InternalAddIndex("X", {}, false, false, 0, {}, {"up"}); }),
              prefix + "empty field name list");
    EXPECT_EQ(LegacyMessageOf([&] { table.InternalAddIndex("X", {"K"}, false, false, 0, {"no"}, {}); }),
              prefix + "empty sort orders list");
    EXPECT_EQ(LegacyMessageOf([&] { table.InternalAddIndex("byk", {"K"}, false, false, 0, {"no"}, {"up"}); }),
              prefix + "index \"byk\" already exists!");

    // Blanks around field names are dropped, the ID field is found by its name, and the fifth
    // argument lists the descending fields, so K runs down and id1 up.
    table.AddIndex("KDown", " K , id1 ", true, "", "k", 0);
    const int32_t added = table.FindIndex("kdown");
    ASSERT_GE(added, 0);
    EXPECT_FALSE(table.Index(added).Ascending(0));
    EXPECT_TRUE(table.Index(added).Ascending(1));
    // From the top the keys are 30, 20, 10, at the records 0, 2 and 1.
    EXPECT_EQ(table.IndexArray(added), (std::vector<int32_t>{0, 2, 1}));

    std::vector<std::pair<TIndexProgress, int32_t>> progress;
    table.OnIndexProgress = [&](TIndexProgress stage, int32_t percent) { progress.emplace_back(stage, percent); };
    table.RebuildAllIndexes();
    // Three indexes exist: @id1, ByK and KDown, so the failed definitions above left none behind.
    // Progress comes after each of them and is rounded down: 1 of 3 is 33 and 2 of 3 is 66.
    const std::vector<std::pair<TIndexProgress, int32_t>> expected = {
        {TIndexProgress::Start, 0}, {TIndexProgress::Progress, 33}, {TIndexProgress::Progress, 66},
        {TIndexProgress::Progress, 100}, {TIndexProgress::Finish, 100}};
    EXPECT_EQ(progress, expected);
    // On opening this array was {0, 2, 1} as stored; the rebuild has put it into key order.
    EXPECT_EQ(table.IndexArray(1), (std::vector<int32_t>{1, 2, 0}));
}

TEST(LegacyTableIndexes, TextKeysFollowTheCollationNotTheBytes)
{
    TestTempDir dir;
    // The same names go into a field of type 1 and one of type 24, so both kinds of text must sort
    // alike.
    WriteTables(dir.path(), R"(
names = ["beta", "Alpha", "gamma", "Delta", "\u00e4rger", "abc", "ABC"]
t = {"name": "T", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 7, "change_counter": 1,
     "fields": [of.make_field("S", 1, 10), of.make_field("W", 24, 10)],
     "records": [(i + 1, {"S": n, "W": n}) for i, n in enumerate(names)]}
put("T.dat", of.dat_bytes(t))
)");
    auto opened = Open(dir.path(), "T");
    ASSERT_EQ(opened->result, 0) << opened->table->LastError();
    TvelmDataManager& table = *opened->table;
    for (const char* field : {"S", "W"}) {
        SCOPED_TRACE(field);
        table.AddIndex(std::string("Cased") + field, field, true, "", "", 0);
        // The fourth argument names the fields compared without case. The ID is added as a second
        // key because ties would otherwise leave the order open.
        table.AddIndex(std::string("Caseless") + field, std::string(field) + ";id1", true, field, "", 0);
        // Records 0 to 4 hold beta, Alpha, gamma, Delta and \u00e4rger: letters
        // first, case second, whatever the bytes.
        std::vector<int32_t> cased = table.IndexArray(table.FindIndex(std::string("Cased") + field));
        // abc and ABC at records 5 and 6 are taken out, so the test does not depend on which of
        // them comes first when case counts.
        cased.erase(std::remove_if(cased.begin(), cased.end(), [](int32_t r) { return r > 4; }), cased.end());
        EXPECT_EQ(cased, (std::vector<int32_t>{1, 4, 0, 3, 2}));
        // Without case, "abc" and "ABC" tie and the ID decides.
        const std::vector<int32_t>& caseless = table.IndexArray(table.FindIndex(std::string("Caseless") + field));
        // Record 5 has ID 6 and record 6 has ID 7, so abc comes first; the others follow in the
        // order found above.
        EXPECT_EQ(caseless, (std::vector<int32_t>{5, 6, 1, 4, 0, 3, 2}));
    }
}

TEST(LegacyTableDump, IsoTexts)
{
    // Days count from 1 for the first day of year 1, so 0 is the last day of the year before and
    // is still written as a date.
    EXPECT_EQ(IsoDateOfDay(1), "0001-01-01");
    EXPECT_EQ(IsoDateOfDay(0), "0000-12-31");
    EXPECT_EQ(IsoDateOfDay(693594), "1899-12-30");
    EXPECT_EQ(IsoDateOfDay(730120), "2000-01-01");
    // A day has 86400000 milliseconds, so this is the last valid time; the next number is out of
    // range and gives an empty text.
    EXPECT_EQ(IsoTimeOfMilliseconds(86399999), "23:59:59.999");
    EXPECT_EQ(IsoTimeOfMilliseconds(86400000), "");
    // A date-time is the day number times the milliseconds of a day, with the time as the
    // remainder: half a day after day 730120 is noon.
    EXPECT_EQ(IsoDateTimeOfMilliseconds(730120.5 * 86400000), "2000-01-01T12:00:00.000");
    // A value that is not a number gives an empty text as well.
    EXPECT_EQ(IsoDateTimeOfMilliseconds(std::nan("")), "");
}

}  // namespace
}  // namespace ruv::legacy

// Tests of the memory table stream: save and load with every compression
// algorithm keep record IDs, deleted slots, BLOB values and index order;
// the header decodes with Python's struct, zlib and bz2 into the documented
// layout; signature and version refusals; damaged and cut streams give
// engine errors only and leave no table behind.
#include "engine/core/memory_stream_damage.h"
#include "engine/core/stream_mutations.h"

#include "engine/base/byte_order.h"
#include "engine/core/index_manager.h"
#include "engine/core/memory_database.h"
#include "engine/storage/compression.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace ruv {
namespace {

using testsupport::MemoryTables;

// Everything a loaded table must give back: per record in natural order its
// slot, ID, WORD and TEXT (null as "<null>"); then the slots in index order.
std::string Fingerprint(MemoryTables& tables, const std::string& name, const std::string& indexName)
{
    // Opened without definitions, so the existing table is used as it stands. Equal strings before
    // and after a load mean equal slots, values and index order.
    MemoryTables::Open open;
    tables.OpenTable(open, name, nullptr, nullptr, nullptr);
    TRUVLocalCursor& c = open.cursor;
    std::ostringstream out;
    // Puts the cursor before the first record, so that grmNext starts there.
    c.Bof = true;
    c.Eof = false;
    while (c.GetRecord(grmNext) == nrRecordRead) {
        int32_t id = 0;
        char word[64] = {};
        const bool hasWord = c.GetFieldData(1, word, c.RecordBuffer);
        c.GetFieldData(0, &id, c.RecordBuffer);
        out << c.CurrentRecordID.PageNo << ":" << id << ":" << (hasWord ? word : "<null>") << ":";
        TRUVStream* text = c.OpenBlob(false, 2, BlobModeRead);
        std::string value(size_t(text->GetSize()), '\0');
        if (!value.empty())
            text->Read(value.data(), int32_t(value.size()));
        c.CloseBlob(2);
        // An empty TEXT and a null one give the same text here.
        out << (value.empty() ? "<null>" : value) << "\n";
    }
    // The second pass writes slot numbers alone, so it shows the order the index gives. For the
    // table of MakeWords it reads "WORDS: 0 2 3 5 6". Bof and Eof must be set again, as the first
    // pass ran to the end.
    c.SetIndexName(indexName);
    c.Bof = true;
    c.Eof = false;
    out << indexName << ":";
    while (c.GetRecord(grmNext) == nrRecordRead)
        out << " " << c.CurrentRecordID.PageNo;
    c.Close();
    return out.str();
}

void DeleteSlot(TRUVLocalCursor& c, int32_t slot);

// ID integer, WORD varchar(20), TEXT memo; WORDS on WORD descending and
// case-insensitive, a unique index on ID. Slots 0-6, slots 1 and 4
// deleted, record 5 without TEXT, one TEXT of 200 000 bytes.
void MakeWords(MemoryTables& tables, const std::string& name, int32_t allocBy = 4)
{
    TRUVFieldDefs fields;
    auto add = [&](const char* field, TRUVAdvancedFieldType type, int32_t size) {
        TRUVFieldDef* def = fields.AddFieldDef();
        def->Name = field;
        def->SetDataType(type, size);
    };
    add("ID", AdvancedType::Integer, 0);
    add("WORD", AdvancedType::Varchar, 20);
    add("TEXT", AdvancedType::Memo, 0);
    TRUVIndexDefs indexes;
    TRUVIndexDef* words = indexes.AddIndexDef();
    words->Name = "WORDS";
    words->SetColumnCount(1);
    words->GetColumn(0).FieldName = "WORD";
    words->GetColumn(0).Descending = true;
    words->GetColumn(0).CaseInsensitive = true;
    TRUVIndexDef* ids = indexes.AddIndexDef();
    ids->Name = "IDS";
    ids->Unique = true;
    ids->SetColumnCount(1);
    ids->GetColumn(0).FieldName = "ID";
    TRUVConstraintDefs constraints;
    TRUVConstraintDefNotNull* notNull = constraints.AddNotNull();
    notNull->Name = "WORD_SET";
    notNull->References[2].Name = "WORD";
    MemoryTables::Open open;
    // Set before OpenTable, which creates the table with it. The slot store grows in steps of this
    // size, so the default of 4 takes seven records into a second step.
    open.cursor.MemoryTableAllocBy = allocBy;
    tables.OpenTable(open, name, &fields, &indexes, &constraints);
    TRUVLocalCursor& c = open.cursor;
    // Already in descending order when case is ignored, so the slots come out rising. A
    // case-sensitive index would put "yankee" and "whiskey" before "Zulu" and change the
    // fingerprint.
    const char* texts[] = {"Zulu", "yankee", "X-ray", "whiskey", "Victor", "uniform", "Tango"};
    for (int32_t id = 0; id < 7; ++id) {
        c.InitRecord(c.RecordBuffer, false);
        c.SetFieldData(0, &id, c.RecordBuffer);
        c.SetFieldData(1, texts[id], c.RecordBuffer);
        if (id != 5) {
            TRUVStream* value = c.OpenBlob(true, 2, BlobModeWrite);
            const std::string text = id == 6 ? std::string(200000, 'q') : std::string("text ") + texts[id];
            value->Write(text.data(), int32_t(text.size()));
            value->Modified = 1;
            c.CloseBlob(2);
        }
        c.PostRecord(true);
        // An ASSERT leaves this helper but not the test that called it, and it needs a function
        // returning void.
        ASSERT_EQ(c.ErrorCode, 0);
    }
    // Leaves slots 0, 2, 3, 5 and 6, so the saved stream has gaps in its slots to keep.
    for (int32_t slot : {1, 4})
        DeleteSlot(c, slot);
    c.Close();
}

// Deletes the record in the slot (the cursor deletes the record its buffer
// names).
void DeleteSlot(TRUVLocalCursor& c, int32_t slot)
{
    c.CurrentRecordID = TRUVRecordID{slot, 0};
    c.Bof = c.Eof = false;
    ASSERT_EQ(c.GetRecord(grmCurrent), nrRecordRead);
    // The buffer carries the record ID right after the record data: an int32 slot, then a 16-bit
    // number at offset 4. Both are set by hand, so the delete hits this slot.
    StoreInt32LE(c.RecordBuffer + c.RecordDataSize, slot);
    StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, 0);
    c.DeleteRecord();
    ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
}

TEST(MemoryTableStream, SaveAndLoadKeepSlotsBlobsAndIndexesForEveryAlgorithm)
{
    MemoryTables tables;
    struct Case {
        uint8_t algorithm;
        uint8_t mode;
    };
    // Mode 0 is tried with and without compression, since it is replaced in the header in both
    // cases.
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{1, 9}, Case{2, 1}, Case{3, 4}}) {
        SCOPED_TRACE(int(c.algorithm));
        MakeWords(tables, "Words");
        const std::string before = Fingerprint(tables, "Words", "WORDS") + Fingerprint(tables, "Words", "IDS");
        const std::vector<uint8_t> bytes = tables.Save("Words", c.algorithm, c.mode);
        EXPECT_EQ(bytes[40], c.algorithm);
        EXPECT_EQ(bytes[41], c.mode == 0 ? 1 : c.mode);  // mode 0 is written as 1
        // The old table has to go first: the loader refuses a stream whose name belongs to another
        // table.
        MemoryTables::DropTable("Words");
        // Loading takes the stream's name, whatever the cursor's was.
        EXPECT_EQ(tables.Load(bytes, "SomethingElse"), "Words");
        EXPECT_EQ(Fingerprint(tables, "Words", "WORDS") + Fingerprint(tables, "Words", "IDS"), before);
        // The constraint came along; the slot store goes on after the last
        // loaded slot.
        MemoryTables::Open open;
        tables.OpenTable(open, "Words", nullptr, nullptr, nullptr);
        open.cursor.InitRecord(open.cursor.RecordBuffer, false);
        const int32_t id = 7;
        open.cursor.SetFieldData(0, &id, open.cursor.RecordBuffer);
        // Refused because WORD was not set; the same buffer then gets a WORD and is posted again.
        open.cursor.PostRecord(true);
        EXPECT_EQ(open.cursor.ErrorCode, -8);  // WORD is null
        open.cursor.SetFieldData(1, "new", open.cursor.RecordBuffer);
        open.cursor.PostRecord(true);
        EXPECT_EQ(open.cursor.ErrorCode, 0);
        // The last loaded slot is 6, so the new record gets 7; the deleted slots 1 and 4 are not
        // used again.
        EXPECT_EQ(open.cursor.CurrentRecordID.PageNo, 7);
        open.cursor.Close();
        MemoryTables::DropTable("Words");
    }
}

TEST(MemoryTableStream, EmptyTablesAndTheLastSlotOfTheBitmap)
{
    MemoryTables tables;
    // An empty table: no record section; definitions and indexes stay.
    MakeWords(tables, "Empty");
    {
        MemoryTables::Open open;
        tables.OpenTable(open, "Empty", nullptr, nullptr, nullptr);
        open.cursor.Close();
        open.cursor.EmptyTable();
    }
    std::vector<uint8_t> bytes = tables.Save("Empty", 0);
    // Offset 12 of the header holds the record count.
    EXPECT_EQ(LoadInt64LE(bytes.data() + 12), 0);
    MemoryTables::DropTable("Empty");
    // Feed must leave no table behind, or the Load after it would be refused for the name.
    EXPECT_EQ(tables.Feed(bytes.data(), bytes.size()), 0);
    EXPECT_EQ(tables.Load(bytes, "Empty"), "Empty");
    // No record lines and no slots: what remains of the fingerprint is the name of the index.
    EXPECT_EQ(Fingerprint(tables, "Empty", "WORDS"), "WORDS:");
    EXPECT_EQ(MemoryDatabase->FindTableDataByName("Empty")->IndexManager->IndexDefs->GetCount(), 2);
    MemoryTables::DropTable("Empty");
    // Capacity 10 (grown by 10) with slot 9 live after deletions: the
    // second bitmap byte is read.
    MakeWords(tables, "Ten", 10);
    {
        MemoryTables::Open open;
        tables.OpenTable(open, "Ten", nullptr, nullptr, nullptr);
        // Fills slots 7 to 9. Slot 9 is bit 1 of bitmap byte 1 (9 / 8 = 1, remainder 1).
        for (int32_t id = 7; id < 10; ++id) {
            open.cursor.InitRecord(open.cursor.RecordBuffer, false);
            open.cursor.SetFieldData(0, &id, open.cursor.RecordBuffer);
            open.cursor.SetFieldData(1, "more", open.cursor.RecordBuffer);
            open.cursor.PostRecord(true);
            ASSERT_EQ(open.cursor.ErrorCode, 0);
        }
        EXPECT_EQ(open.cursor.CurrentRecordID.PageNo, 9);
        open.cursor.Close();
    }
    // The tenth slot fills the first step of 10 exactly, so the store has not grown to 20.
    EXPECT_EQ(static_cast<TRUVMemoryTableData*>(MemoryDatabase->FindTableDataByName("Ten"))->Records().Capacity, 10);
    const std::string before = Fingerprint(tables, "Ten", "IDS");
    bytes = tables.Save("Ten", 1);
    MemoryTables::DropTable("Ten");
    tables.Load(bytes, "Ten");
    EXPECT_EQ(Fingerprint(tables, "Ten", "IDS"), before);
    MemoryTables::DropTable("Ten");
}

TEST(MemoryTableStream, SignatureAndVersionRefusals)
{
    MemoryTables tables;
    const std::vector<uint8_t> sample = tables.SampleStream();
    // The untouched sample has to load, so that a refusal below comes from the change made to it.
    ASSERT_EQ(tables.Feed(sample.data(), sample.size()), 0);
    // Replaces the 8 bytes at offset 4 with the bits of the given version and leaves the rest of
    // the stream alone.
    auto withVersion = [&](double version) {
        std::vector<uint8_t> bytes = sample;
        uint64_t bits;
        std::memcpy(&bits, &version, sizeof bits);
        StoreInt64LE(bytes.data() + 4, int64_t(bits));
        return bytes;
    };
    std::vector<uint8_t> badSignature = sample;
    badSignature[3] = '2';
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int32_t code;
    };
    // The cuts end inside three different parts: 42 bytes are one short of the 43-byte header, 45
    // leave two characters of the name, and 50 leave one byte of the object ID after the six
    // letters of SAMPLE.
    const Case cases[] = {
        {"signature", badSignature, 10161},
        {"version 5.0", withVersion(5.0), 10162},
        {"version NaN", withVersion(std::nan("")), 10162},
        {"version 1.015", withVersion(1.015), 10455},
        {"version 1.005", withVersion(1.005), 10454},
        {"version 0.5", withVersion(0.5), 10443},
        {"version 1.020001 reads", withVersion(1.0201), 0},
        {"header cut", std::vector<uint8_t>(sample.begin(), sample.begin() + 42), 10160},
        {"name cut", std::vector<uint8_t>(sample.begin(), sample.begin() + 45), 10163},
        {"object ID cut", std::vector<uint8_t>(sample.begin(), sample.begin() + 50), 10417},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(tables.Feed(c.bytes.data(), c.bytes.size()), c.code);
        // No table may be left under either name, not even after the case that loads.
        EXPECT_EQ(MemoryDatabase->FindTableDataByName("LOADING"), nullptr);
        EXPECT_EQ(MemoryDatabase->FindTableDataByName("SAMPLE"), nullptr);
    }
}

// The header and the compressed body decoded by Python's own modules: the
// documented header fields, zlib and bzip2 bodies that are the bytes of the
// uncompressed stream's body, and its record section (state, bitmap, each
// record's ID) read from the end of the body.
TEST(MemoryTableStream, PythonDecodesHeaderBodyAndRecordSection)
{
    MemoryTables tables;
    TRUVFieldDefs fields;
    TRUVFieldDef* id = fields.AddFieldDef();
    id->Name = "ID";
    id->SetDataType(AdvancedType::Integer, 0);
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
    {
        MemoryTables::Open open;
        // With steps of 16 the 20 records need a second step, which gives the capacity of 32 and
        // the 4 bitmap bytes the script expects.
        open.cursor.MemoryTableAllocBy = 16;
        tables.OpenTable(open, "Plain", &fields, &indexes, &constraints);
        for (int32_t value = 100; value < 120; ++value) {
            open.cursor.InitRecord(open.cursor.RecordBuffer, false);
            open.cursor.SetFieldData(0, &value, open.cursor.RecordBuffer);
            open.cursor.PostRecord(true);
        }
        // Deleting slot 0 moves the first live slot to 1; slot 17 lies in the second step and in
        // the third bitmap byte. 17 records remain and the last slot is still 19.
        for (int32_t slot : {0, 3, 17})
            DeleteSlot(open.cursor, slot);
        open.cursor.Close();
    }
    TestTempDir dir;
    // Mode 6 is passed without compression too, because the script expects it in the header of
    // each file.
    for (uint8_t algorithm : {0, 1, 2}) {
        const std::vector<uint8_t> bytes = tables.Save("Plain", algorithm, 6);
        // The temporary file object closes at the end of the statement, so the bytes are on disk
        // before Python opens the file.
        std::ofstream(dir.file("plain" + std::to_string(algorithm)), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The body starts at 51 + namelen: 43 header bytes, the name and 8 bytes of object ID. The
    // record section is found from the end, without reading the definitions: 17 * 5 record bytes,
    // before them 4 bitmap bytes, before those 13 bytes of state (4 + 1 + 4 + 4).
    const std::string script = R"PY(
import bz2, struct, sys, zlib
folder = sys.argv[1]
def parse(n):
    data = open(folder + "/plain" + str(n), "rb").read()
    sig, version, count, plain, reserved, packed, alg, mode, namelen = struct.unpack_from("<4sdqqqiBBB", data, 0)
    assert struct.calcsize("<4sdqqqiBBB") == 43
    assert sig == b"ACS1" and version == 4.1 and reserved == 0, (sig, version, reserved)
    assert count == 17 and alg == n and mode == 6, (count, alg, mode)
    name = data[43:43 + namelen].decode("ascii")
    assert name == "Plain", name
    (object_id,) = struct.unpack_from("<q", data, 43 + namelen)
    assert object_id > 0
    body = data[51 + namelen:]
    if n == 0:
        assert plain == 0
    else:
        assert packed == len(body), (packed, len(body))
        body = (zlib.decompress if n == 1 else bz2.decompress)(body)
        assert plain == len(body), (plain, len(body))
    return body
body = parse(0)
assert parse(1) == body and parse(2) == body
# Record section at the end: capacity 32 (two steps of 16), bitmap 4 bytes,
# then 17 records of 5 bytes (null bitmap, int32 ID).
records = body[-17 * 5:]
capacity, nodeletions, first, last = struct.unpack_from("<iBii", body, len(body) - 17 * 5 - 4 - 13)
bitmap = body[len(body) - 17 * 5 - 4:len(body) - 17 * 5]
assert (capacity, nodeletions, first, last) == (32, 0, 1, 19), (capacity, nodeletions, first, last)
deleted = [s for s in range(32) if bitmap[s // 8] >> (s % 8) & 1]
assert deleted == [0, 3, 17] + list(range(20, 32)), deleted
ids = [struct.unpack_from("<Bi", records, 5 * i)[1] for i in range(17)]
assert ids == [v for v in range(100, 120) if v - 100 not in (0, 3, 17)], ids
print("ok")
)PY";
    std::ofstream(dir.file("check.py")) << script;
    const ProgramResult result = RunProgram({"/usr/bin/python3", dir.file("check.py"), dir.path()});
    // A failed assert in the script ends it with a non-zero exit code before it prints "ok".
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "ok\n");
    MemoryTables::DropTable("Plain");
}

TEST(MemoryTableStream, DamagedStreamsGiveEngineErrorsOnly)
{
    MemoryTables tables;
    // Without index the bytes are mostly structure; with one, compressed.
    const std::vector<uint8_t> originals[] = {tables.SampleStream(), tables.SampleStream(true, 1)};
    for (const auto& original : originals)
        ASSERT_EQ(tables.Feed(original.data(), original.size()), 0);
    // The fixed seed gives the same damage in each run, so the round number in a failure message
    // is enough to repeat it.
    std::mt19937 random(104);
    int refused = 0;
    for (int round = 0; round < 800; ++round) {
        // Every fifth round (4, 9, 14 and so on) damages the compressed stream: 160 of the 800.
        const std::vector<uint8_t>& original = originals[round % 5 == 4 ? 1 : 0];
        std::vector<uint8_t> bytes = original;
        testsupport::MutateStream(bytes, random, round);
        try {
            // Feed returns engine errors as codes, so an exception that gets out of it is of
            // another kind and fails the test.
            if (tables.Feed(bytes.data(), bytes.size()) != 0)
                ++refused;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "round " << round << ": not an engine error: " << e.what();
        }
        EXPECT_EQ(MemoryDatabase->FindTableDataByName("LOADING"), nullptr);
    }
    // Guards the test itself: if most damaged streams still loaded, the refusals would hardly be
    // tried.
    EXPECT_GT(refused, 300);
    // The fuzz target's seeds, among them inputs it once found faults with.
    for (const auto& seed : std::filesystem::directory_iterator(ZT_SOURCE_DIR "/fuzz/corpus/memory_table_stream")) {
        std::ifstream in(seed.path(), std::ios::binary);
        // The parentheses around the first iterator keep the line from being parsed as a function
        // declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(seed.path().filename().string());
        // Any result code will do here, a load as well as a refusal; just an escaping exception
        // fails.
        EXPECT_NO_THROW(tables.Feed(bytes.data(), bytes.size()));
    }
}

}  // namespace
}  // namespace ruv

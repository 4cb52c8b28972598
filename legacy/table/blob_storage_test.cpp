// BLOB values of older tables against the independent writer and reader of
// legacy/testdata/oldformats.py: the worked examples, old versions, the
// messages of damaged values, crafted BLOB information files, and values
// written, allocated, deleted and moved by our code and read by Python.
#include "legacy/table/data_manager.h"

#include "base/errors/errors.h"
#include "engine/storage/compression.h"
#include "legacy/storage/blob_compression.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/table/table_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// Writes the sample tables of those names (no password) into folder.
void WriteSampleTables(const std::string& folder, const std::string& names, const std::string& password = "")
{
    // names is pasted between Python parentheses, so callers pass names in single quotes with
    // commas between them. The script counts on WriteTables to supply of and put.
    WriteTables(folder, "for t in of.sample_tables(b'" + password +
                            "'):\n"
                            "    if t['name'] in (" +
                            names +
                            "):\n"
                            "        for n, d in of.table_files(t)[0].items():\n"
                            "            put(n, d)\n");
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The buffer starts with three bytes, so an empty result shows that otReadBLOBValue cleared the
// stream and did not just leave it alone.
std::vector<uint8_t> Read(TvelmDataManager& table, int32_t field, int32_t record)
{
    std::vector<uint8_t> value{1, 2, 3};
    table.otReadBLOBValue(&value, field, record);
    return value;
}

// Two lower-case digits per byte, the same form as Python's bytes.hex(), so that its output can be
// searched for the result.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The values Python's reader finds in a table's BLOB files: one line
// "record field hex" per stored value.
std::string PythonBlobs(const std::string& folder, const std::string& name, const std::string& password = "")
{
    // Folder, name and password go in as arguments, not as script text. The print puts spaces
    // between its parts, so an empty value gives a line that ends in a space after the field name.
    const ProgramResult result = RunPythonScript(
        "import sys\n"
        "sys.path.insert(0, '" +
            std::string(ZT_SOURCE_DIR) +
            "/legacy/testdata')\n"
            "import oldformats as of\n"
            "folder, name, password = sys.argv[1], sys.argv[2], sys.argv[3].encode()\n"
            "files = of.store_files(folder, password)\n"
            "table, _ = of.read_table(name, files[name + '.dat'], files.get(name + '.idx'), password,\n"
            "                         files[name + '.bif'], files[name + '.bdf'])\n"
            "for (rec, field), data in sorted(of.read_blobs(table, files[name + '.bif'], files[name + '.bdf']).items()):\n"
            "    print(rec, field, data.hex())\n",
        {folder, name, password});
    // A failed script does not end the test here; the output is still returned, and the caller's
    // comparisons fail on it as well.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// Has to give the same bytes as Body in the Python sample. The pattern repeats after 251 bytes,
// which does not divide 512, so swapped blocks would not compare equal.
std::vector<uint8_t> NotesBody()
{
    std::vector<uint8_t> body(1000);
    for (int i = 0; i < 1000; ++i)
        body[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 % 251);
    return body;
}

// 50 bytes: the 8-byte editor header, "BM" and 40 more. Without the header 42 remain, the size the
// write test expects for the graphic field.
std::vector<uint8_t> GraphicStream()
{
    std::vector<uint8_t> stream = {1, 0, 0, 1, 0x36, 0, 0, 0, 'B', 'M'};
    for (int i = 0; i < 40; ++i)
        stream.push_back(static_cast<uint8_t>(i));
    return stream;
}

// Notes: Title, Body (memo), Pic (graphic), Data (BLOB); free runs of 3 and
// 5 blocks after the values.
constexpr int32_t kBody = 1;
// Positions among all fields, as the table's methods expect them. Title is position 0 and no BLOB,
// so Pic is only the second of the three BLOB headers of a record.
constexpr int32_t kPic = 2;
constexpr int32_t kData = 3;

// Notes is the uncompressed example and Packed the compressed one. Both come from the Python
// writer, so sizes, runs and padding are checked against something other than our own writer.
TEST(LegacyBlobRead, TheWorkedExamples)
{
    TestTempDir dir;
    WriteSampleTables(dir.path(), "'Notes', 'Packed'");
    auto notes = Open(dir.path(), "Notes");
    ASSERT_EQ(notes->result, 0) << notes->table->LastError();
    TvelmDataManager& table = *notes->table;
    EXPECT_EQ(table.BlobFileHeader().FieldCount, 3);
    EXPECT_EQ(table.BlobFileHeader().RecordCount, 3);
    EXPECT_EQ(table.BlobFileHeader().BlockSize, 512);

    // 1000 bytes in 512-byte blocks: one run of 2 blocks, 24 bytes padding.
    const TBLOBHeader& body = table.BlobHeader(kBody, 0);
    EXPECT_EQ(body.storedSize, 1000);
    EXPECT_EQ(body.valueSize, 1000);
    ASSERT_EQ(table.BlobRuns(kBody, 0).Count(), 1);
    EXPECT_EQ(table.BlobRuns(kBody, 0)[0].blockCount, 2);
    const std::string bdf = ReadAll(dir.file("Notes.bdf"));
    const int64_t first = table.BlobRuns(kBody, 0)[0].firstBlock * 512;
    EXPECT_EQ(bdf.substr(static_cast<size_t>(first + 1000), 24), std::string(24, '\0'));
    EXPECT_EQ(Read(table, kBody, 0), NotesBody());

    // An empty value reads as an empty stream; N = 0 would leave it alone.
    EXPECT_TRUE(Read(table, kBody, 1).empty());
    // The writer stripped the graphic header of the graphic field only.
    const std::vector<uint8_t> graphic = GraphicStream();
    EXPECT_EQ(Read(table, kPic, 0), std::vector<uint8_t>(graphic.begin() + 8, graphic.end()));
    EXPECT_EQ(Read(table, kData, 0), graphic);
    // Free runs as stored, in order.
    ASSERT_EQ(table.FreeRuns().Count(), 2);
    EXPECT_EQ(table.FreeRuns()[0].blockCount, 3);
    EXPECT_EQ(table.FreeRuns()[1].blockCount, 5);
    // No block is left out: the count taken on loading is the length of the data file in blocks of
    // 512.
    EXPECT_EQ(table.BdfBlockCount(), static_cast<int32_t>(bdf.size() / 512));

    // K = 2 and N = 3: the block lists start at 24 + 32 x 6 = 216.
    auto packed = Open(dir.path(), "Packed");
    ASSERT_EQ(packed->result, 0) << packed->table->LastError();
    EXPECT_EQ(packed->table->BlobHeader(0, 0).blockListOffset, 216);
    EXPECT_EQ(packed->table->BlobRuns(2, 0).Count(), 6);  // 1280 bytes, a run per 256-byte block
    std::string hello;
    for (int i = 0; i < 700; ++i)
        hello += "hello ";
    // 700 times six characters are 4200 bytes, the value size that the damage test later changes
    // by one in each direction.
    EXPECT_EQ(Read(*packed->table, 0, 0), Bytes(hello));
    EXPECT_EQ(Read(*packed->table, 2, 2), std::vector<uint8_t>(5000, 0));
    // A field that is not a BLOB field, and a record without an entry.
    EXPECT_NE(LegacyMessageOf([&] { Read(*packed->table, 1, 0); }), "");
    EXPECT_NE(LegacyMessageOf([&] { Read(*packed->table, 0, 3); }), "");
    // The null stream is looked at after field and record, so both must be valid here to get this
    // message.
    EXPECT_EQ(LegacyMessageOf([&] { packed->table->otReadBLOBValue(nullptr, 0, 0); }),
              "Error in TvelmDataManager.otReadBLOBValue - stream is not opened.");
    // The name in this message lacks the "ot" of the method, since otReadBLOBValue passes it to
    // BlobHeaderIndex that way.
    EXPECT_EQ(LegacyMessageOf([&] { Read(*packed->table, 9, 0); }),
              "Error in TvelmDataManager.ReadBLOBValue - 0 pointer to pFieldHeader, fieldNum = .9");
}

// Covers both sides of the two version limits: plain images below 1.249 open, those between the
// limits are refused on opening.
TEST(LegacyBlobRead, OldVersions)
{
    TestTempDir dir;
    // A version 1.2 table keeps its image uncompressed; with compression
    // mode 1 its values are refused as too old. Tables from 1.249 to 2.198
    // keep a compressed image, which is refused when the table opens.
    WriteTables(dir.path(),
                "def table(name, version, mode):\n"
                "    t = {'name': name, 'version': version, 'id_field': 'id', 'id_kind': 0xFC, 'last_id': 1,\n"
                "         'change_counter': 1, 'compression': mode,\n"
                "         'fields': [of.make_field('N', 3), of.make_field('M', 16)],\n"
                "         'records': [(1, {'N': 1, 'M': b'memo text'})]}\n"
                "    t['indexes'] = [of.id_index(t)]\n"
                "    t['idx'] = 'current'\n"
                "    for n, d in of.table_files(t)[0].items():\n"
                "        put(n, d)\n"
                "table('Old12z', 1.2, 1)\n"
                "table('Old12', 1.2, 0)\n"
                "table('Old21', 2.1, 1)\n"
                "table('Old13', 1.3, 0)\n"
                "table('Old219', 2.198, 0)\n");
    auto old12z = Open(dir.path(), "Old12z");
    // Opening succeeds because the plain image of version 1.2 needs no decompression. The refusal
    // comes only when a zlib value is read.
    ASSERT_EQ(old12z->result, 0);
    EXPECT_EQ(LegacyMessageOf([&] { Read(*old12z->table, 1, 0); }),
              "Error in TvelmDataManager.otReadBLOBValue - table version too old. Try to open it by velmtable "
              "version 2.20");
    auto old12 = Open(dir.path(), "Old12");
    ASSERT_EQ(old12->result, 0);
    EXPECT_EQ(Read(*old12->table, 1, 0), Bytes("memo text"));
    // Two of the three have compression mode 0, which shows that the version alone decides and not
    // the mode of the values.
    for (const char* name : {"Old21", "Old13", "Old219"}) {
        // The manager is built directly and set to read-only before OpenTable, so the exception
        // itself reaches the comparison.
        TDiskPlainFileSystem store(dir.path());
        TvelmDataManager table(store, name);
        table.ReadOnly = true;
        EXPECT_EQ(LegacyMessageOf([&] { table.OpenTable(); }), "Unsupported table format.") << name;
        EXPECT_FALSE(table.Opened());
    }
}

// Each damage is placed so that the earlier steps of reading still succeed, and the message tells
// which step noticed it.
TEST(LegacyBlobRead, DamagedValuesGiveTheMessages)
{
    TestTempDir dir;
    WriteSampleTables(dir.path(), "'Notes', 'Packed'");
    // A changed byte of a stored value.
    std::string bdf = ReadAll(dir.file("Notes.bdf"));
    // Flips one bit within the first stored value. Notes is not compressed, so nothing before the
    // check value can notice the change.
    bdf[5] = static_cast<char>(bdf[5] ^ 0x40);
    WriteAll(dir.file("Notes.bdf"), bdf);
    auto notes = Open(dir.path(), "Notes");
    ASSERT_EQ(notes->result, 0);
    EXPECT_EQ(LegacyMessageOf([&] { Read(*notes->table, kBody, 0); }),
              "Error in TvelmDataManager.otReadBLOBValue - crc error");

    // Value sizes that the compressed bytes do not give.
    WriteTables(dir.path(),
                "import zlib\n"
                "def patch(value_size):\n"
                "    bif = open(os.path.join(out, 'Packed.bif'), 'rb').read()\n"
                "    image = bytearray(zlib.decompress(bif[4:]))\n"
                "    struct.pack_into('<i', image, 24 + 12, value_size)\n"
                "    put('P%d.bif' % value_size, bif[:4] + zlib.compress(bytes(image), 1))\n"
                "    for e in ('dat', 'idx', 'bdf'):\n"
                "        put('P%d.%s' % (value_size, e), open(os.path.join(out, 'Packed.' + e), 'rb').read())\n"
                "patch(4201)\n"
                "patch(4199)\n");
    // The header asks for 4201 bytes and the data gives 4200. Decompression itself succeeds, and
    // the comparison of lengths produces the message with k = 4200.
    auto longer = Open(dir.path(), "P4201");
    ASSERT_EQ(longer->result, 0);
    // The compressed length depends on the compressor, so it is taken from the header. Both copies
    // have the same stored bytes, so it serves for the second message too.
    const int32_t stored = longer->table->BlobHeader(0, 0).storedSize;
    EXPECT_EQ(LegacyMessageOf([&] { Read(*longer->table, 0, 0); }),
              "Error in TvelmDataManager.otReadBLOBValue - decompressing error! mode = 1, k = 4200, tSize = 4201, "
              "hSize = " +
                  std::to_string(stored));
    // With 4199 expected, the 4200 bytes do not fit. The decompressor fails and hands back
    // nothing, hence k = 0 and the other wording.
    auto shorter = Open(dir.path(), "P4199");
    ASSERT_EQ(shorter->result, 0);
    EXPECT_EQ(LegacyMessageOf([&] { Read(*shorter->table, 0, 0); }),
              "Error in TvelmDataManager.otReadBLOBValue - otDecompress decompressing error! mode = 1, k = 0, "
              "tSize = 4199, hSize = " +
                  std::to_string(stored));
}

// Each image breaks one rule of LoadBLOBHeaders, and the table must refuse to open with the damage
// message.
TEST(LegacyBlobRead, CraftedImagesAreRefusedAsDamaged)
{
    TestTempDir dir;
    WriteSampleTables(dir.path(), "'Notes'");
    // Each case rewrites Notes.bif (K = 3, N = 3, F = 2) under its own name.
    struct Case {
        const char* name;
        const char* code;  // Python: image (bytearray) changed, or bif set
    };
    // The offsets follow the image: 24 + 32 is the second header, 4 bytes on is its list offset,
    // and 24 + 32 x 9 = 312 is the first block list. The free runs are the last bytes, so
    // len(image) - 8 is the last of them. In runshuge 0x10000000 runs of 8 bytes make 2147483648,
    // which would wrap in 32 bits.
    const std::vector<Case> cases = {
        {"k2", "struct.pack_into('<i', image, 8, 2)"},
        {"nhuge", "struct.pack_into('<i', image, 12, 0x7FFFFFFF)"},
        {"nnegative", "struct.pack_into('<i', image, 12, -1)"},
        {"fhuge", "struct.pack_into('<i', image, 4, 0x7FFFFFFF)"},
        {"fnegative", "struct.pack_into('<i', image, 4, -2)"},
        {"blocksize0", "struct.pack_into('<i', image, 0, 0)"},
        {"listpast", "struct.pack_into('<i', image, 24 + 32 + 4, 1 << 30)"},
        {"listinheaders", "struct.pack_into('<i', image, 24 + 32 + 4, 24)"},
        {"runshuge", "struct.pack_into('<i', image, 24 + 32, 0x10000000)"},
        {"runpastbdf", "struct.pack_into('<i', image, 24 + 32 * 9, 1 << 20)"},
        {"runnegative", "struct.pack_into('<i', image, 24 + 32 * 9 + 4, -3)"},
        {"freepastbdf", "struct.pack_into('<i', image, len(image) - 8, 1 << 20)"},
        {"short", "image = image[:20]"},
        {"sizeword", "bif = struct.pack('<i', len(image) + 1) + zlib.compress(bytes(image), 1)"},
        {"sizehuge", "bif = struct.pack('<i', 0x7FFFFFFF) + zlib.compress(bytes(image), 1)"},
        {"sizesmall", "bif = struct.pack('<i', 10) + zlib.compress(bytes(image), 1)"},
        {"notzlib", "bif = struct.pack('<i', len(image)) + bytes(range(200))"},
        {"tiny", "bif = b'\\x01\\x02'"},
    };
    // The four source files are read once; the copies written to the same folder have other names
    // and leave them unchanged.
    std::string code =
        "import zlib\n"
        "src = {e: open(os.path.join(out, 'Notes.' + e), 'rb').read() for e in ('dat', 'idx', 'bif', 'bdf')}\n";
    // Every case starts from a fresh image. If its code sets bif, that is written as it stands,
    // wrong size word included; otherwise the changed image is packed again with a size word that
    // matches it.
    for (const Case& c : cases)
        code += std::string("image = bytearray(zlib.decompress(src['bif'][4:]))\n") + "bif = None\n" + c.code +
                "\n"
                "if bif is None:\n"
                "    bif = struct.pack('<i', len(image)) + zlib.compress(bytes(image), 1)\n"
                "put('" +
                c.name + ".bif', bif)\n" + "for e in ('dat', 'idx', 'bdf'):\n" + "    put('" + c.name +
                ".' + e, src[e])\n";
    WriteTables(dir.path(), code);
    for (const Case& c : cases) {
        TDiskPlainFileSystem store(dir.path());
        TvelmDataManager table(store, c.name);
        table.ReadOnly = true;
        // Stays empty if the table opens after all, and the search below then fails with the name
        // of the case.
        std::string message;
        try {
            table.OpenTable();
        } catch (const ELegacyError& e) {
            message = e.what();
        }
        // Looking for this text makes sure the refusal came from a damage check. Another
        // ELegacyError, such as the one for an unsupported version, would not pass.
        EXPECT_NE(message.find(std::string(c.name) + ".bif is damaged"), std::string::npos)
            << c.name << ": " << message;
        EXPECT_FALSE(table.Opened()) << c.name;
    }
}

// The steps build on each other: each write relies on the free runs the one before it left, so
// their order and sizes cannot be changed singly.
TEST(LegacyBlobWrite, AllocationGraphicHeadersAndPythonReadsTheValues)
{
    TestTempDir dir;
    WriteSampleTables(dir.path(), "'Notes'");
    std::vector<uint8_t> big(3000);
    // The bytes vary along the buffer, so runs written or read back in the wrong order would not
    // compare equal.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<uint8_t>(i % 7 + i / 300);
    int32_t runOf3 = 0;
    int32_t runOf5 = 0;
    {
        auto notes = Open(dir.path(), "Notes", false);
        ASSERT_EQ(notes->result, 0) << notes->table->LastError();
        TvelmDataManager& table = *notes->table;
        // Noted before the first write, because that write uses up one run and shortens the other.
        runOf3 = table.FreeRuns()[0].firstBlock;
        runOf5 = table.FreeRuns()[1].firstBlock;
        const int32_t blocks = table.BdfBlockCount();

        // 3000 bytes need 6 blocks: the run of 5 whole, then one block of
        // the run of 3, which stays as 2 blocks one block later.
        table.otWriteBLOBValue(&big, kData, 1);
        const TotBLOBPartsArray& runs = table.BlobRuns(kData, 1);
        ASSERT_EQ(runs.Count(), 2);
        EXPECT_EQ(runs[0].firstBlock, runOf5);
        EXPECT_EQ(runs[0].blockCount, 5);
        EXPECT_EQ(runs[1].firstBlock, runOf3);
        EXPECT_EQ(runs[1].blockCount, 1);
        ASSERT_EQ(table.FreeRuns().Count(), 1);
        EXPECT_EQ(table.FreeRuns()[0].firstBlock, runOf3 + 1);
        EXPECT_EQ(table.FreeRuns()[0].blockCount, 2);
        // The free runs covered the whole value, so the data file did not grow.
        EXPECT_EQ(table.BdfBlockCount(), blocks);

        // The graphic header goes only on a graphic field.
        const std::vector<uint8_t> graphic = GraphicStream();
        // 42 and 50 bytes need one block each, together the 2 blocks that were still free.
        table.otWriteBLOBValue(&graphic, kPic, 2);
        table.otWriteBLOBValue(&graphic, kBody, 2);
        EXPECT_EQ(table.BlobHeader(kPic, 2).valueSize, 42);
        EXPECT_EQ(table.BlobHeader(kBody, 2).valueSize, 50);
        // They took the rest of the free runs; a value beyond them is added
        // at the end of the data file.
        EXPECT_EQ(table.FreeRuns().Count(), 0);
        // 1500 bytes need 3 blocks. With no free run left they all come from the end, in one run
        // that starts at the old block count.
        std::vector<uint8_t> large(1500, 0x5A);
        table.otWriteBLOBValue(&large, kData, 2);
        const TotBLOBPartsArray& more = table.BlobRuns(kData, 2);
        ASSERT_EQ(more.Count(), 1);
        EXPECT_EQ(more[0].firstBlock, blocks);
        EXPECT_EQ(more[0].blockCount, 3);
        EXPECT_EQ(table.BdfBlockCount(), blocks + 3);
        // Reading with writes pending writes them out first.
        EXPECT_EQ(Read(table, kData, 1), big);

        // An empty stream deletes the value; its runs join the free runs.
        const std::vector<uint8_t> empty;
        table.otWriteBLOBValue(&empty, kBody, 0);
        EXPECT_EQ(table.BlobHeader(kBody, 0).runCount, 0);
        // The list was empty before, so this one entry is the run the deleted value had.
        EXPECT_EQ(table.FreeRuns().Count(), 1);
        // Closing comes before Python looks at the files, so that logged blocks and changed
        // headers are on disk.
        table.CloseTable();
    }
    const std::string python = PythonBlobs(dir.path(), "Notes");
    const std::vector<uint8_t> graphic = GraphicStream();
    // The deleted value still has its line, with nothing after the space, because the record keeps
    // its entry.
    EXPECT_NE(python.find("0 Body \n"), std::string::npos) << python;
    EXPECT_NE(python.find("1 Data " + Hex(big) + "\n"), std::string::npos) << python;
    EXPECT_NE(python.find("2 Pic " + Hex(std::vector<uint8_t>(graphic.begin() + 8, graphic.end())) + "\n"),
              std::string::npos);
    EXPECT_NE(python.find("2 Body " + Hex(graphic) + "\n"), std::string::npos);
    EXPECT_NE(python.find("2 Data " + Hex(std::vector<uint8_t>(1500, 0x5A)) + "\n"), std::string::npos);
    // A value this test did not touch must come through the rewritten information file unchanged.
    EXPECT_NE(python.find("0 Data " + Hex(graphic) + "\n"), std::string::npos);

    // Our reader agrees after a fresh open.
    auto again = Open(dir.path(), "Notes");
    ASSERT_EQ(again->result, 0);
    EXPECT_EQ(Read(*again->table, kData, 1), big);
    EXPECT_TRUE(Read(*again->table, kBody, 0).empty());
}

// Our writer's result is read twice, by Python and by a newly opened table, so an error made alike
// in our writing and reading would still show.
TEST(LegacyBlobWrite, EncryptedAndCompressedValuesReadByPython)
{
    TestTempDir dir;
    WriteSampleTables(dir.path(), "'Vault', 'Sealed'", "pw");
    // 3000 equal bytes and a different ending, 3004 in all, so a value cut short at the end would
    // be noticed.
    std::vector<uint8_t> memo = Bytes(std::string(3000, 'q') + "tail");
    for (const char* name : {"Vault", "Sealed"}) {
        auto opened = Open(dir.path(), name, false, "pw");
        ASSERT_EQ(opened->result, 0) << opened->table->LastError();
        // The two tables have their BLOB field at different positions and under different names,
        // Memo and Blob.
        const int32_t field = std::string(name) == "Vault" ? 1 : 0;
        opened->table->otWriteBLOBValue(&memo, field, 0);
        opened->table->CloseTable();
        const std::string python = PythonBlobs(dir.path(), name, "pw");
        EXPECT_NE(python.find("0 " + std::string(field == 1 ? "Memo " : "Blob ") + Hex(memo) + "\n"),
                  std::string::npos)
            << python;
        auto again = Open(dir.path(), name, true, "pw");
        ASSERT_EQ(again->result, 0);
        EXPECT_EQ(Read(*again->table, field, 0), memo);
    }
}

// The expected file is made in Python: "<iiiid" packs four words and a double without gaps, which
// gives the 24 bytes that the size word states.
TEST(LegacyBlobWrite, ATableWithoutRecordsKeepsOnlyTheCompressedHeader)
{
    TestTempDir dir;
    WriteTables(dir.path(),
                "import zlib\n"
                "t = {'name': 'Empty', 'version': 4.5, 'id_field': 'id', 'id_kind': 0xFC, 'last_id': 0,\n"
                "     'change_counter': 0, 'fields': [of.make_field('M', 16)], 'records': [], 'free_runs': [2]}\n"
                "t['indexes'] = [of.id_index(t)]\n"
                "t['idx'] = 'current'\n"
                "for n, d in of.table_files(t)[0].items():\n"
                "    put(n, d)\n"
                "header = struct.pack('<iiiid', 512, 0, 1, 0, 4.5)\n"
                "put('expected.bif', struct.pack('<i', 24) + zlib.compress(header, 1))\n");
    // Two free blocks of 512 bytes; they have to be there first for the cut to nothing to prove
    // anything.
    ASSERT_EQ(ReadAll(dir.file("Empty.bdf")).size(), 1024u);
    auto opened = Open(dir.path(), "Empty", false);
    ASSERT_EQ(opened->result, 0) << opened->table->LastError();
    // Without records the save takes its own branch: the free run is dropped, the data file is
    // emptied, and the size word and the compressed 24-byte header are all that is written.
    opened->table->SaveBLOBHeaders(true);
    opened->table->CloseTable();
    // Compares the compressed bytes themselves, so a change of compression level or library would
    // fail here even if the image stayed right.
    EXPECT_EQ(ReadAll(dir.file("Empty.bif")), ReadAll(dir.file("expected.bif")));
    EXPECT_TRUE(ReadAll(dir.file("Empty.bdf")).empty());
}

// Deletes in a table opened read-only, so the effect can be followed in memory while the files
// must stay as they were.
TEST(LegacyBlobEntries, DeletingARecordMovesTheLastEntryAndReadOnlyWritesNothing)
{
    TestTempDir dir;
    WriteSampleTables(dir.path(), "'Packed'");
    const auto before = TreeContents(dir.path());
    auto packed = Open(dir.path(), "Packed");
    ASSERT_EQ(packed->result, 0);
    TvelmDataManager& table = *packed->table;
    // The runs of both BLOB fields of record 0, counted before the delete because its headers are
    // cleared by it.
    const int32_t runs = table.BlobRuns(0, 0).Count() + table.BlobRuns(2, 0).Count();
    // The map goes from 0, 2, 4 to 4, 2: the last record takes number 0 and record 1 keeps its
    // place.
    table.otDeleteBLOBRecord(0);
    EXPECT_EQ(table.BlobFileHeader().RecordCount, 2);
    EXPECT_TRUE(Read(table, 0, 0).empty());  // record 2's values now
    EXPECT_EQ(Read(table, 2, 0), std::vector<uint8_t>(5000, 0));
    EXPECT_EQ(Read(table, 0, 1), Bytes("x"));
    // Each run of the deleted values is an entry of its own in the free list.
    EXPECT_EQ(table.FreeRuns().Count(), runs);
    // A read-only table takes no value.
    std::vector<uint8_t> value = Bytes("v");
    EXPECT_EQ(LegacyMessageOf([&] { table.otWriteBLOBValue(&value, 0, 0); }),
              "Error in TvelmDataManager.otWriteBLOBValue - table is in ReadOnly mode!");
    table.CloseTable();
    // Closing after the delete must not have written the changed entries or the free runs.
    EXPECT_EQ(TreeContents(dir.path()), before);
}

// Python writes a table with two records, then its record and index files are replaced by those of
// a one-record version. Opening has to drop the second BLOB entry.
TEST(LegacyBlobEntries, TheBlobCountIsFixedOnOpening)
{
    TestTempDir dir;
    // The BLOB files hold one entry more than the record file.
    WriteTables(dir.path(),
                "def table(name, records):\n"
                "    t = {'name': name, 'version': 4.5, 'id_field': 'id', 'id_kind': 0xFC, 'last_id': 3,\n"
                "         'change_counter': 4, 'fields': [of.make_field('M', 16)], 'records': records}\n"
                "    t['indexes'] = [of.id_index(t)]\n"
                "    t['idx'] = 'current'\n"
                "    return of.table_files(t)[0]\n"
                "full = table('Extra', [(1, {'M': b'one'}), (2, {'M': b'two' * 300})])\n"
                "cut = table('Extra', [(1, {'M': b'one'})])\n"
                "for n in full:\n"
                "    put(n, cut[n] if n.endswith('.dat') or n.endswith('.idx') else full[n])\n");
    const auto before = TreeContents(dir.path());
    {
        // Opened read-only, the surplus entry goes in memory and its run appears among the free
        // runs, but the files stay the same.
        auto readOnly = Open(dir.path(), "Extra");
        ASSERT_EQ(readOnly->result, 0);
        EXPECT_EQ(readOnly->table->BlobFileHeader().RecordCount, 1);
        EXPECT_EQ(readOnly->table->FreeRuns().Count(), 1);
        EXPECT_EQ(Read(*readOnly->table, 0, 0), Bytes("one"));
    }
    EXPECT_EQ(TreeContents(dir.path()), before);
    {
        auto writable = Open(dir.path(), "Extra", false);
        ASSERT_EQ(writable->result, 0);
        EXPECT_EQ(writable->table->BlobFileHeader().RecordCount, 1);
        // The sample was written with counter 4; the repair of a writable table raises it by one
        // and saves it.
        EXPECT_EQ(writable->table->Header().ChangeCounter, 5);
    }
    const std::string python = PythonBlobs(dir.path(), "Extra");
    // The whole output is compared, so the line of a second entry left in the files would fail the
    // test.
    EXPECT_EQ(python, "0 M " + Hex(Bytes("one")) + "\n");
}

// Values of a table in the PPMd modes: one packed by the engine and stored
// by Python's writer reads back, and a value written by the engine does too.
TEST(LegacyBlobEntries, PPMdModesStoreAndReadValues)
{
    // Long enough for the 5000 characters taken below, and repetitive with small differences, as
    // the line numbers run from 0 to 16.
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i % 17) + " of a memo kept in the PPMd modes\r\n";
    const std::vector<uint8_t> value = Bytes(text);
    for (uint8_t mode : {kOtCompressionPPMdFast, kOtCompressionPPMdStrong}) {
        TestTempDir dir;
        std::vector<uint8_t> packed;
        // The packed bytes go into the script beside the plain ones, so the Python writer can look
        // up the stored form by its value.
        ASSERT_TRUE(otCompressBuffer(value.data(), static_cast<int32_t>(value.size()), packed, mode));
        WriteTables(dir.path(),
                    "t = {'name': 'Notes', 'version': 4.5, 'id_field': 'id', 'id_kind': 0xFC, 'last_id': 2,\n"
                    "     'change_counter': 1, 'fields': [of.make_field('T', 1, 4), of.make_field('M', 16)],\n"
                    "     'compression': " + std::to_string(mode) + ",\n"
                    "     'records': [(1, {'M': bytes.fromhex('" + Hex(value) + "')}), (2, {})]}\n"
                    "t['packed'] = {bytes.fromhex('" + Hex(value) + "'): bytes.fromhex('" + Hex(packed) + "')}\n"
                    "t['indexes'] = [of.id_index(t)]\n"
                    "t['idx'] = 'current'\n"
                    "for n, d in of.table_files(t)[0].items():\n"
                    "    put(n, d)\n");
        auto notes = Open(dir.path(), "Notes", false);
        ASSERT_EQ(notes->result, 0);
        EXPECT_EQ(Read(*notes->table, kBody, 0), value) << int(mode);
        // Begins like the first value but ends differently, so reading the wrong record would not
        // pass.
        std::vector<uint8_t> other = Bytes(text.substr(0, 5000) + "and a different end");
        // Record 1 was stored without a memo, so this writes into an entry that had no runs. The
        // read that follows has to get pending blocks written out first.
        notes->table->otWriteBLOBValue(&other, kBody, 1);
        EXPECT_EQ(Read(*notes->table, kBody, 1), other) << int(mode);
    }
}

}  // namespace
}  // namespace ruv::legacy

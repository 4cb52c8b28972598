// Tables held in memory: changes reach the folder only through SaveTable
// (checked with oldformats.py, the independent reader, and byte-compared
// before), leaving memory saves and drops the memory copy; the temporary
// index, which the index file never holds; the dataset's session,
// re-reading the active record and StoreDefs.
#include "legacy/dataset/table.h"

#include "legacy/storage/legacy_errors.h"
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

// Memos: Code (a text) and Memo (a BLOB), ids 1 to 3.
constexpr const char* kMemosTable = R"(
t = {"name": "Memos", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 3, "change_counter": 2,
     "fields": [of.make_field("Code", 1, 10), of.make_field("Memo", 16)],
     "records": [(1, {"Code": "m1", "Memo": b"first memo"}), (2, {"Code": "m2"}), (3, {"Code": "a3", "Memo": b"x"})]}
t["indexes"] = [of.id_index(t)]
t["idx"] = "current"
for n, d in of.table_files(t)[0].items():
    put(n, d)
)";

// The folder's Memos as oldformats.py reads it: "id code memo;" per record
// in record order, then the index names and whether every array is in key
// order and the counters agree.
constexpr const char* kReadMemos = R"(
import sys, os
sys.path.insert(0, os.path.join(sys.argv[1], "legacy", "testdata"))
import oldformats as of
f = lambda e: open(os.path.join(sys.argv[2], "Memos" + e), "rb").read()
table, indexes = of.read_table("Memos", f(".dat"), f(".idx"), b"", f(".bif"), f(".bdf"))
rows = " ".join("%d %s %s;" % (i, v.get("Code"), (v.get("Memo") or b"").decode()) for i, v in table["records"])
recs = table["records"]
ordered = all(of.compare_records(table, x, recs[a], recs[b]) <= 0
              for x in indexes for a, b in zip(x["records"], x["records"][1:]))
counters = int.from_bytes(f(".idx")[0:4], "little") == table["change_counter"]
print(rows, [x["name"] for x in indexes], ordered, counters)
)";

std::string ReadMemosOnDisk(const TestTempDir& dir)
{
    const ProgramResult read = RunPythonScript(kReadMemos, {ZT_SOURCE_DIR, dir.path()});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    return read.output;
}

class LegacyTableMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteTables(dir.path(), kMemosTable);
        database.SetDatabaseName("Mem");
        database.SetDatabasePath(dir.path());
        database.Open();
        table.SetDatabaseName("Mem");
        table.SetTableName("Memos");
    }
    void TearDown() override
    {
        table.Close();
        database.Close();
    }
    void Add(const std::string& code, const std::string& memo)
    {
        table.Append();
        table.FieldByName("Code")->SetAsString(code);
        std::unique_ptr<TStream> stream = table.CreateBlobStream(table.FieldByName("Memo"), TBlobStreamMode::bmWrite);
        stream->Write(memo.data(), static_cast<int64_t>(memo.size()));
        stream.reset();
        table.Post();
    }
    bool MemoryCopyHeld(const std::string& name)
    {
        TAbstractPlainFileSystem* memory = database.Handle()->GetFileSystem(kTableStoreMemory);
        return memory != nullptr && memory->FindOpenFile(name) != nullptr;
    }

    TestTempDir dir;
    TvelmDatabase database;
    Tvelmtable table;
};

TEST_F(LegacyTableMemory, ChangesReachTheFolderOnlyWhenSaved)
{
    const std::map<std::string, std::string> before = TreeContents(dir.path());
    const std::string original = "1 m1 first memo; 2 m2 ; 3 a3 x; ['@id1'] True True\n";
    EXPECT_EQ(ReadMemosOnDisk(dir), original);

    EXPECT_EQ(LegacyMessageOf([&] { table.SaveTable(); }), "TvelmDataset.InternalSaveTable - table is not opened.");
    table.SetInMemory(true);
    table.Open();
    Add("m4", "fourth memo");
    table.First();
    table.Edit();
    table.FieldByName("Code")->SetAsString("m1x");
    table.Post();
    EXPECT_TRUE(TreeContents(dir.path()) == before);
    EXPECT_TRUE(MemoryCopyHeld("Memos.dat"));

    table.SaveTable();
    EXPECT_EQ(ReadMemosOnDisk(dir), "1 m1x first memo; 2 m2 ; 3 a3 x; 4 m4 fourth memo; ['@id1'] True True\n");
    // Nothing is left beside the table's files.
    for (const auto& [name, bytes] : TreeContents(dir.path()))
        EXPECT_TRUE(name.rfind("Memos.", 0) == 0 && name.find(".new") == std::string::npos &&
                    name.find(".old") == std::string::npos)
            << name;

    // Leaving memory on the open table saves first, drops the memory copy
    // and opens the table from the folder.
    Add("m5", "fifth");
    table.SetInMemory(false);
    EXPECT_TRUE(table.Active());
    EXPECT_FALSE(table.InMemory());
    EXPECT_FALSE(MemoryCopyHeld("Memos.dat"));
    EXPECT_FALSE(MemoryCopyHeld("Memos.bdf"));
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_EQ(LegacyMessageOf([&] { table.SaveTable(); }),
              "TvelmDataset.InternalSaveTable - table is not in in-memory mode.");
    table.Close();
    const std::string saved =
        "1 m1x first memo; 2 m2 ; 3 a3 x; 4 m4 fourth memo; 5 m5 fifth; ['@id1'] True True\n";
    EXPECT_EQ(ReadMemosOnDisk(dir), saved);

    // Entering memory on the open table: what is not saved never reaches
    // the folder.
    const std::map<std::string, std::string> savedFiles = TreeContents(dir.path());
    table.Open();
    table.SetInMemory(true);
    EXPECT_TRUE(table.Active());
    Add("m6", "lost");
    table.Close();
    EXPECT_TRUE(TreeContents(dir.path()) == savedFiles);
    EXPECT_EQ(ReadMemosOnDisk(dir), saved);
}

// A copy that cannot be written (a folder holds the name of the first
// file's copy) raises, and every file of the table stays as it was.
TEST_F(LegacyTableMemory, ASaveThatFailsLeavesTheFolderAsItWas)
{
    const std::map<std::string, std::string> before = TreeContents(dir.path());
    std::filesystem::create_directory(dir.file("Memos.bdf.new"));
    table.SetInMemory(true);
    table.Open();
    Add("m4", "fourth memo");
    EXPECT_NE(LegacyMessageOf([&] { table.SaveTable(); }), "");
    EXPECT_TRUE(TreeContents(dir.path()) == before);
    // Leaving memory fails the same way and keeps the table in memory.
    EXPECT_NE(LegacyMessageOf([&] { table.SetInMemory(false); }), "");
    EXPECT_TRUE(table.InMemory());
    EXPECT_TRUE(TreeContents(dir.path()) == before);
    std::filesystem::remove(dir.file("Memos.bdf.new"));
    table.SaveTable();
    EXPECT_EQ(ReadMemosOnDisk(dir), "1 m1 first memo; 2 m2 ; 3 a3 x; 4 m4 fourth memo; ['@id1'] True True\n");
}

// An encrypted table with BLOBs of an encrypted container: the saved
// memory copy is read by oldformats.py with the password.
TEST(LegacyTableMemoryContainer, AnEncryptedTableOfAContainerIsSavedFromMemory)
{
    TestTempDir dir;
    std::vector<std::string> extra;
    const std::string password = "p\xe4ss";
    const std::string store = WriteSampleDatabase(dir, "container", password, extra);
    // The Vault rows as oldformats.py reads them with the password.
    const auto vaultRows = [&] {
        const ProgramResult read = RunPythonScript(
            "import sys, os\n"
            "sys.path.insert(0, os.path.join(sys.argv[1], 'legacy', 'testdata'))\n"
            "import oldformats as of\n"
            "lines = of.read_store(sys.argv[2], of.read_password(sys.argv[3]))\n"
            "print(sorted((l['id'], l['values']['Key'], l['values']['Memo']['size']) for l in lines\n"
            "             if l['kind'] == 'record' and l['table'] == 'Vault'))\n",
            {ZT_SOURCE_DIR, store, extra[1]});
        return read.output;
    };
    const std::string before = vaultRows();
    EXPECT_EQ(before, "[(1, 'k1', 1200), (2, 'k2', 1)]\n");
    TvelmDatabase database;
    database.SetDatabaseName("Box");
    database.SetDatabaseFileName(store);
    database.SetPassword(password);
    database.Open();
    Tvelmtable vault;
    vault.SetDatabaseName("Box");
    vault.SetTableName("Vault");
    vault.SetPassword(password);
    vault.SetInMemory(true);
    vault.Open();
    vault.Append();
    vault.FieldByName("Key")->SetAsString("k3");
    const std::string memo(3000, 'q');
    std::unique_ptr<TStream> stream = vault.CreateBlobStream(vault.FieldByName("Memo"), TBlobStreamMode::bmWrite);
    stream->Write(memo.data(), static_cast<int64_t>(memo.size()));
    stream.reset();
    vault.Post();
    EXPECT_EQ(vaultRows(), before);
    vault.SaveTable();
    vault.Close();
    database.Close();
    EXPECT_EQ(vaultRows(), "[(1, 'k1', 1200), (2, 'k2', 1), (3, 'k3', 3000)]\n");
}

// Exists asks the store for name.dat: old tables are not opened (a
// writable open would convert them), missing folders and containers are
// not made.
TEST(LegacyTableExists, TheStoreIsAskedAndNothingIsWritten)
{
    TestTempDir dir;
    std::vector<std::string> extra;
    const std::string store = WriteSampleDatabase(dir, "folder", "", extra);
    const std::map<std::string, std::string> before = TreeContents(store);
    TvelmDatabase database;
    database.SetDatabaseName("Samples");
    database.SetDatabasePath(store);
    struct Case {
        const char* table;
        bool inMemory;
        bool exists;
    };
    const Case cases[] = {{"Old21", false, true}, {"Memo12", false, true}, {"Contacts", true, true},
                          {"Nothing", false, false}, {"Nothing", true, false}};
    for (const bool connected : {false, true}) {
        if (connected)
            database.Open();
        for (const Case& c : cases) {
            Tvelmtable table;
            table.SetDatabaseName("Samples");
            table.SetTableName(c.table);
            table.SetInMemory(c.inMemory);
            EXPECT_EQ(table.Exists(), c.exists) << c.table << " " << connected;
        }
    }
    database.Close();
    EXPECT_TRUE(TreeContents(store) == before);
    // A folder path as the database name, a missing folder, a missing
    // container file (which is not made).
    Tvelmtable byPath;
    byPath.SetDatabaseName(store + "/");
    byPath.SetTableName("Old12");
    EXPECT_TRUE(byPath.Exists());
    byPath.SetDatabaseName(dir.file("nowhere") + "/");
    EXPECT_FALSE(byPath.Exists());
    byPath.SetDatabaseFileName(dir.file("none.vdb"));
    EXPECT_FALSE(byPath.Exists());
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.vdb")));
    EXPECT_TRUE(TreeContents(store) == before);
}

TEST_F(LegacyTableMemory, ATemporaryIndexOrdersTheTableAndIsNeverWritten)
{
    EXPECT_EQ(LegacyMessageOf([&] { table.CreateTemporaryIndex("$ByCode", "Code", "", ""); }),
              "Error in TvelmDataset.CreateTemporaryIndex - table is not opened.");
    table.Open();
    table.CreateTemporaryIndex("$ByCode", "Code", "", "");
    table.CreateTemporaryIndex("", "Code", "", "Code");
    TvelmDataManager& manager = *table.Table();
    ASSERT_EQ(manager.IndexCount(), 3);
    EXPECT_EQ(manager.Index(2).Name.rfind("$_IDX_", 0), 0u);
    table.SetIndexName("$ByCode");
    std::string codes;
    for (table.First(); !table.Eof(); table.Next())
        codes += table.FieldByName("Code")->AsString() + " ";
    EXPECT_EQ(codes, "a3 m1 m2 ");
    // A change keeps it in order, and the index file never holds it.
    Add("b0", "");
    codes.clear();
    for (table.First(); !table.Eof(); table.Next())
        codes += table.FieldByName("Code")->AsString() + " ";
    EXPECT_EQ(codes, "a3 b0 m1 m2 ");
    table.Close();
    EXPECT_EQ(ReadMemosOnDisk(dir), "1 m1 first memo; 2 m2 ; 3 a3 x; 4 b0 ; ['@id1'] True True\n");
}

TEST_F(LegacyTableMemory, SessionRefetchAndStoredDefinitions)
{
    EXPECT_EQ(table.GetDBSession(), &DefaultSession());
    TvelmSession named;
    named.SetSessionName("Other");
    Tvelmtable loose;
    loose.SetSessionName("Other");
    EXPECT_EQ(loose.GetDBSession(), &named);
    table.Open();
    EXPECT_EQ(table.GetDBSession(), database.Session());

    // Another dataset changes the record under the cursor.
    Tvelmtable other;
    other.SetDatabaseName("Mem");
    other.SetTableName("Memos");
    other.Open();
    table.First();
    other.First();
    other.Edit();
    other.FieldByName("Code")->SetAsString("zz");
    other.Post();
    EXPECT_EQ(table.FieldByName("Code")->AsString(), "m1");
    table.RefetchActiveRecord();
    EXPECT_EQ(table.FieldByName("Code")->AsString(), "zz");
    other.Close();

    EXPECT_FALSE(table.StoreDefs());
    EXPECT_FALSE(table.FieldDefsStored());
    table.SetStoreDefs(true);
    EXPECT_TRUE(table.FieldDefsStored());
    EXPECT_TRUE(table.IndexDefsStored());
    Tvelmtable empty;
    empty.SetStoreDefs(true);
    EXPECT_FALSE(empty.FieldDefsStored());
    EXPECT_FALSE(empty.IndexDefsStored());
}

}  // namespace
}  // namespace ruv::legacy

// The list of table data managers and the connecting of datasets: one
// manager per table of a database, the settings of the first dataset, the
// rules for later ones, the freeing with the last, and a close whose
// writes fail raising its error only after everything is closed.
#include "legacy/table/data_manager.h"
#include "legacy/table/table_test_support.h"

#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/legacy_test_support.h"
#include "legacy/storage/plain_files.h"

#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// Stands in for a database: the manager asks it for a file system by store mode and gets the
// memory store for kTableStoreMemory and the watched folder for any other mode. Both stores live
// as long as this object, so it must outlive the managers that use it.
class TFolderDatabase : public TTableDatabase {
public:
    explicit TFolderDatabase(const std::string& folder) : folder_(folder), memory_("memory") {}
    TAbstractPlainFileSystem* GetFileSystem(uint8_t mode) override
    {
        // The two stores are different classes, and ?: needs a common type, so one arm is cast to
        // the base pointer and the other converts to it.
        return mode == kTableStoreMemory ? static_cast<TAbstractPlainFileSystem*>(&memory_) : &folder_;
    }
    // Gives a test the folder's failWrites switch and its count of open files.
    TWatchedFolder& Folder() { return folder_; }

private:
    TWatchedFolder folder_;
    TMemoryPlainFileSystem memory_;
};

// A dataset whose answers are plain fields: a test sets them before ConnectDataset, which takes
// the store, the password and the write mode from here.
class TPlainDataset : public TTableDataset {
public:
    bool inMemory = false;
    // Read-only unless a test says otherwise, so connecting leaves the files as they were; the
    // flush test sets it to false.
    bool readOnly = true;
    std::string password;
    bool InMemory() const override { return inMemory; }
    bool ReadOnly() const override { return readOnly; }
    void SetReadOnly(bool value) override { readOnly = value; }
    const std::string& Password() const override { return password; }
    bool CacheEnabled() const override { return true; }
    int32_t PageParameter() const override { return 1000; }
};

// Writes three tables: Plain without a password, Locked with the same record under the password
// "right", and Notes out of the sample tables. The indexes of the first two carry counter 1 like
// their tables, so they count as current.
void WriteRegistryTables(const std::string& folder)
{
    WriteTables(folder, R"(
t = {"name": "Plain", "version": 4.5, "id_field": "id1", "id_kind": 0xFC, "last_id": 1, "change_counter": 1,
     "fields": [of.make_field("T", 1, 10)], "records": [(1, {"T": "abc"})]}
put("Plain.dat", of.dat_bytes(t))
put("Plain.idx", of.idx_bytes(t, [of.id_index(t)], 1))
s = dict(t, name="Locked", password=b"right")
put("Locked.dat", of.dat_bytes(s))
put("Locked.idx", of.idx_bytes(s, [of.id_index(s)], 1))
for t in of.sample_tables(b""):
    if t["name"] == "Notes":
        for n, d in of.table_files(t)[0].items():
            put(n, d)
)");
}

TEST(LegacyDataManagers, OneManagerPerTableOfADatabase)
{
    TestTempDir dir;
    TFolderDatabase first(dir.path());
    TFolderDatabase second(dir.path());
    // Counts are compared with this one instead of zero, so managers that exist before the test do
    // not matter. It is taken before the refused null call, so the later + 3 also shows that the
    // refusal added nothing.
    const int32_t before = DataManagerCount();
    EXPECT_EQ(LegacyMessageOf([] { otGetDataManager("T", nullptr); }),
              "otGetDataManager - nil pointer to DatabaseManager.");
    TvelmDataManager* a = otGetDataManager("Plain", &first);
    // Table names are matched without regard to case.
    EXPECT_EQ(otGetDataManager("PLAIN", &first), a);
    // Both databases lie on the same folder, so it is the database object that tells managers
    // apart and not the path.
    EXPECT_NE(otGetDataManager("Plain", &second), a);
    EXPECT_NE(otGetDataManager("Other", &first), a);
    // Four lookups gave three managers: Plain and Other of the first database and Plain of the
    // second. None of the tables exists as a file, so a lookup does not open anything.
    EXPECT_EQ(DataManagerCount(), before + 3);
    otFreeDataManager(otGetDataManager("Plain", &second));
    otFreeDataManager(otGetDataManager("Other", &first));
    otFreeDataManager(a);
    EXPECT_EQ(DataManagerCount(), before);
}

TEST(LegacyDataManagers, DatasetsShareTheTableAndTheLastOneFreesIt)
{
    TestTempDir dir;
    WriteRegistryTables(dir.path());
    // Compared at the end of the test, after the read-only connects.
    const auto files = TreeContents(dir.path());
    TFolderDatabase database(dir.path());
    const int32_t before = DataManagerCount();

    // A missing table: -1, and the dataset is not kept.
    TPlainDataset lost;
    TvelmDataManager* missing = otGetDataManager("Missing", &database);
    EXPECT_EQ(missing->ConnectDataset(lost), -1);
    EXPECT_EQ(missing->DatasetCount(), 0);
    // A refused connect leaves the manager in the list, so it is freed by hand; otherwise the
    // counts below would be one too high.
    otFreeDataManager(missing);

    TPlainDataset one;
    TPlainDataset two;
    TvelmDataManager* table = otGetDataManager("Plain", &database);
    ASSERT_EQ(table->ConnectDataset(one), 0);
    EXPECT_TRUE(table->Opened());
    EXPECT_EQ(table->FileStoreMode(), kTableStoreOwn);
    // A plain table takes a dataset with another password.
    two.password = "other";
    EXPECT_EQ(table->ConnectDataset(two), 0);
    EXPECT_EQ(table->DatasetCount(), 2);
    TPlainDataset inMemory;
    inMemory.inMemory = true;
    // The table is open in its own store, so a dataset that wants the memory store is refused by
    // an exception and not by a result code.
    EXPECT_EQ(LegacyMessageOf([&] { table->ConnectDataset(inMemory); }),
              "TvelmDataManager.ConnectDataset - Cannot open dataset in both InMemory and other modes.");
    table->DisconnectDataset(two);
    // One dataset is still connected, so the manager stays in the list.
    EXPECT_EQ(DataManagerCount(), before + 1);
    EXPECT_EQ(otGetDataManager("plain", &database), table);
    // The last dataset leaving frees the manager, so the pointer table must not be used after this
    // line.
    table->DisconnectDataset(one);
    EXPECT_EQ(DataManagerCount(), before);
    EXPECT_EQ(database.Folder().OpenFileCount(), 0);

    // An encrypted table: the first dataset's password opens it; a later
    // one must bring the same password.
    TPlainDataset wrong;
    wrong.password = "wrong";
    TvelmDataManager* locked = otGetDataManager("Locked", &database);
    // The refusal leaves the manager usable: the next dataset connects through the same pointer
    // and counts as the first one.
    EXPECT_EQ(locked->ConnectDataset(wrong), -3);
    TPlainDataset right;
    right.password = "right";
    ASSERT_EQ(locked->ConnectDataset(right), 0);
    TPlainDataset other;
    other.password = "other";
    // With the table already open a wrong password raises an error, whereas the first dataset gets
    // -3 back.
    EXPECT_EQ(LegacyMessageOf([&] { locked->ConnectDataset(other); }),
              "TvelmDataManager.ConnectDataset - Inavlid password for table \"Locked\"");
    EXPECT_EQ(locked->DatasetCount(), 1);
    TPlainDataset same;
    same.password = "right";
    EXPECT_EQ(locked->ConnectDataset(same), 0);
    locked->DisconnectDataset(same);
    // This is the last dataset of the table, so locked is freed here.
    locked->DisconnectDataset(right);
    EXPECT_EQ(DataManagerCount(), before);
    EXPECT_TRUE(files == TreeContents(dir.path())) << "a read-only open changed a file";
}

TEST(LegacyDataManagers, AnInMemoryDatasetReadsFromTheMemoryStore)
{
    TestTempDir dir;
    TFolderDatabase database(dir.path());
    TPlainDataset dataset;
    dataset.inMemory = true;
    TvelmDataManager* table = otGetDataManager("Plain", &database);
    // The memory store holds no table here.
    EXPECT_EQ(table->ConnectDataset(dataset), -1);
    // No dataset was ever connected, so no disconnect frees the manager.
    otFreeDataManager(table);
}

TEST(LegacyDataManagers, TheStoreModeFollowsTheDatasets)
{
    TestTempDir dir;
    TFolderDatabase database(dir.path());
    TvelmDataManager* table = otGetDataManager("Plain", &database);
    // The mode is derived from the connected datasets, so without one there is an error instead of
    // a default.
    EXPECT_EQ(LegacyMessageOf([&] { table->DetectFileStoreMode(); }),
              "TvelmDataManager.DetectFileStoreMode - there is no datasets, datasetList.count = 0");
    otFreeDataManager(table);
}

TEST(LegacyDataManagers, AFailedFlushIsRaisedAfterTheTableIsClosed)
{
    TestTempDir dir;
    WriteRegistryTables(dir.path());
    TFolderDatabase database(dir.path());
    const int32_t before = DataManagerCount();
    TPlainDataset writer;
    // The table must be open for writing, or there would be nothing to write at the close.
    writer.readOnly = false;
    TvelmDataManager* table = otGetDataManager("Notes", &database);
    ASSERT_EQ(table->ConnectDataset(writer), 0) << table->LastError();
    const std::vector<uint8_t> value(700, 7);
    table->otWriteBLOBValue(&value, 1, 1);
    // Switched on after the BLOB was accepted, so the failure falls into the writes that the
    // disconnect makes.
    database.Folder().failWrites = true;
    // Any message will do here; what counts is that the error reaches the caller.
    EXPECT_FALSE(LegacyMessageOf([&] { table->DisconnectDataset(writer); }).empty());
    database.Folder().failWrites = false;
    // Closed and freed all the same.
    EXPECT_EQ(DataManagerCount(), before);
    EXPECT_EQ(database.Folder().OpenFileCount(), 0);
}

}  // namespace
}  // namespace ruv::legacy

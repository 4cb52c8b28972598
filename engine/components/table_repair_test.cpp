// Tests of table repair on disk tables damaged on purpose (bytes of one
// record's page overwritten in a copy of the file): the cursor's repair and
// the table component's repair with and without it copy every record before
// and after the damage, log the damage once, continue the autoincrement
// numbering, and keep the original under its name when the final rename
// fails; the repair of the whole file keeps the other tables and the
// original file beside the repaired one.
#include "base/errors/errors.h"
#include "engine/components/component_defs.h"
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/table.h"
#include "engine/core/disk_database.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/page_reclaim.h"
#include "base/dataset/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace ruv {
namespace {

namespace fs = std::filesystem;

class TableRepair : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDatabaseEngine();
        file_ = scratch_.File("damaged.zt3");
    }
    void TearDown() override
    {
        bench_.Clear();
        StopDatabaseEngine();
    }

    // RECORDS: ID autoincrement (primary key) and a fixed BODY longer than a
    // page (so each record is a chain of pages),
    // nine records; OTHER: two plain records. Then the page holding the
    // middle of record 5's BODY is overwritten in the file.
    void MakeDamagedFile()
    {
        {
            ComponentBench bench;
            TRUVDatabase& database = bench.DiskDatabase("MAKE", file_);
            pageSize_ = database.Options.PageSize();
            TRUVTable& table = bench.Table("MAKE", "RECORDS");
            table.FieldDefs().Add("ID", ftAutoInc, 0, true);
            table.FieldDefs().Add("BODY", ftFixedChar, 3 * pageSize_, false);
            table.IndexDefs().Add("PK_RECORDS", "ID", ixPrimary);
            table.CreateTable();
            table.Open();
            for (int i = 1; i <= 9; ++i) {
                table.Append();
                table.FieldByName("BODY")->SetAsString(std::string(static_cast<size_t>(pageSize_) + 100, 'a') +
                                                       "MARK0" + std::to_string(i) +
                                                       std::string(static_cast<size_t>(pageSize_), 'b'));
                table.Post();
            }
            table.Close();
            TRUVTable& other = bench.Table("MAKE", "OTHER");
            other.FieldDefs().Add("NAME", ftString, 20, false);
            other.CreateTable();
            other.Open();
            for (const char* name : {"one", "two"}) {
                other.Append();
                other.FieldByName("NAME")->SetAsString(name);
                other.Post();
            }
            other.Close();
        }
        std::string bytes = testsupport::FileBytes(file_);
        const size_t at = bytes.find("MARK05");
        ASSERT_NE(at, std::string::npos);
        // The page type of the page holding it (pages start with "ACSP").
        const size_t page = bytes.rfind("ACSP", at);
        ASSERT_NE(page, std::string::npos);
        bytes[page + 8] = '\x7f';
        bytes[page + 9] = '\x7f';
        testsupport::WriteFileBytes(file_, bytes);
    }

    std::vector<std::string> Ids(const std::string& databaseName, const std::string& tableName)
    {
        TRUVTable& table = bench_.Table(databaseName, tableName);
        table.Open();
        std::vector<std::string> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids.push_back(table.Fields()[0]->AsString());
        // The next record continues after the largest copied value.
        if (tableName == "RECORDS") {
            // The backward pass copies the records after the damage last
            // first.
            std::sort(ids.begin(), ids.end());
            table.Append();
            table.Post();
            ids.push_back("next " + table.FieldByName("ID")->AsString());
        }
        table.Close();
        return ids;
    }

    // After a whole-database repair that lost RECORDS: the original is kept
    // byte for byte under the backup name the log gives, OTHER is whole, and
    // the repaired file holds no page in use without an owner (the sweep
    // that ran in the repair leaves nothing for a second one).
    void ExpectRepairedBesideTheOriginal(TRUVDatabase& database, const std::string& log, const std::string& damaged)
    {
        const std::string backup = KeptBackupName(log);
        ASSERT_FALSE(backup.empty()) << log;
        EXPECT_EQ(testsupport::FileBytes(backup), damaged);
        EXPECT_EQ(Ids("DB", "OTHER"), (std::vector<std::string>{"one", "two"}));
        database.Close();
        database.Exclusive = true;
        database.Open();
        auto* session = dynamic_cast<TRUVLocalSession*>(database.EngineSession());
        ASSERT_NE(session, nullptr);
        auto* data = dynamic_cast<TRUVDiskDatabaseData*>(session->DatabaseData);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(ReclaimUnownedPages(*data->DiskPageManager()), 0);
    }

    const std::vector<std::string> repaired_ = {"1", "2", "3", "4", "6", "7", "8", "9", "next 10"};
    testsupport::ScratchFolder scratch_;
    std::string file_;
    int32_t pageSize_ = 0;
    ComponentBench bench_;
};

TEST_F(TableRepair, TheCursorCopiesAroundTheDamage)
{
    MakeDamagedFile();
    TRUVDatabase& database = bench_.DiskDatabase("DB", file_, false);
    TRUVLocalCursor cursor;
    cursor.Session = database.EngineSession();
    cursor.TableName = "RECORDS";
    EXPECT_EQ(EngineErrorOf([&] {
                  std::string log;
                  cursor.RepairTable(log, nullptr);
              }),
              11165);
    cursor.Exclusive = true;
    std::string log;
    EXPECT_TRUE(cursor.RepairTable(log, nullptr));
    EXPECT_EQ(CountOf(log, "Error during table repairing. Cannot get records from first, table: RECORDS"), 1) << log;
    EXPECT_EQ(CountOf(log, "Error during table repairing."), 1) << log;
    std::vector<std::string> names;
    database.GetTableNames(&names);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"OTHER", "RECORDS"}));
    EXPECT_EQ(Ids("DB", "RECORDS"), repaired_);
}

TEST_F(TableRepair, TheComponentRepairsWithAndWithoutTheCursor)
{
    for (bool useCursor : {true, false}) {
        SCOPED_TRACE(useCursor ? "cursor" : "table copy");
        MakeDamagedFile();
        bench_.DiskDatabase("DB", file_, false);
        TRUVTable& table = bench_.Table("DB", "RECORDS");
        std::string log;
        if (useCursor) {
            EXPECT_TRUE(table.RepairTable(log, true, nullptr)) << log;
            EXPECT_EQ(Ids("DB", "RECORDS"), repaired_);
        } else {
            // The table copy stops at the record it cannot read and leaves
            // the table as it was.
            EXPECT_FALSE(table.RepairTable(log, false, nullptr));
            EXPECT_EQ(CountOf(log, "Error - repair table 'RECORDS' failed. Cannot copy data due to error: "), 1)
                << log;
            EXPECT_TRUE(Contains(log, "Cannot retieve record #5, operation aborted. 4 records were successfully copied"))
                << log;
        }
        bench_.Clear();
        fs::remove(file_);
    }
}

TEST_F(TableRepair, AFailedFinalRenameKeepsTheOriginalUnderItsName)
{
    MakeDamagedFile();
    TRUVDatabase& database = bench_.DiskDatabase("DB", file_, false);
    TRUVTable& table = bench_.Table("DB", "RECORDS");
    TRUVLocalCursor::RepairStepHook = [](const std::string& step) {
        if (step == "rename copy")
            throw ERUVException(30000, "injected at " + step);
    };
    std::string log;
    EXPECT_FALSE(table.RepairTable(log, true, nullptr));
    TRUVLocalCursor::RepairStepHook = nullptr;
    EXPECT_TRUE(Contains(log, "injected at rename copy")) << log;
    std::vector<std::string> names;
    database.GetTableNames(&names);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"OTHER", "RECORDS"}));
    table.Open();
    table.First();
    for (int i = 1; i < 4; ++i)
        table.Next();
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 4);  // the original, as it was
    EXPECT_ANY_THROW(table.Next());                    // damaged as it was
    table.Close();
}

TEST_F(TableRepair, RepairingTheWholeFileKeepsTheOtherTablesAndTheOriginal)
{
    MakeDamagedFile();
    const std::string damaged = testsupport::FileBytes(file_);
    TRUVDatabase& database = bench_.DiskDatabase("DB", file_, false);
    database.Close();
    database.Exclusive = true;
    std::string log;
    EXPECT_FALSE(database.RepairDatabase(log, false));
    EXPECT_TRUE(Contains(log, "Table 'RECORDS' could not be repaired.")) << log;
    ExpectRepairedBesideTheOriginal(database, log, damaged);
}

// The page manager of the new file a whole-database repair of database is
// writing (the temporary database component it made), or nullptr.
TRUVDiskPageManager* RepairTargetPages(TRUVDatabase& database)
{
    for (TRUVDatabase* other : database.Session()->Databases()) {
        if (other == &database || other->DatabaseName().rfind("TempDatabase", 0) != 0)
            continue;
        auto* session = dynamic_cast<TRUVLocalSession*>(other->EngineSession());
        auto* data = session != nullptr ? dynamic_cast<TRUVDiskDatabaseData*>(session->DatabaseData) : nullptr;
        if (data != nullptr)
            return data->DiskPageManager();
    }
    return nullptr;
}

// The copy of the damaged table inside the new file fails at the k-th page
// it asks for, in its creation or in its records. A copy that fails among
// its records rolls its transaction back, which gives back every page it
// took, and the half-made table is dropped: nothing is left to sweep. A
// creation that fails half way cancels its changes, which give back its
// pages and those of the table-locks file it wrote in place: nothing to
// sweep either. In every case the original is kept under the backup name
// the log gives.
TEST_F(TableRepair, AFailedCopyInTheNewFileLeavesNothingForTheSweep)
{
    const std::string freedText = "Pages without owner freed: ";
    int creationsFailed = 0;
    int copiesRolledBack = 0;
    // 0: no refusal; the others fall in the creation and in the records.
    for (int refused : {0, 2, 4, 6, 8, 10, 12, 15, 18, 22}) {
        SCOPED_TRACE("page request refused: " + std::to_string(refused));
        MakeDamagedFile();
        const std::string damaged = testsupport::FileBytes(file_);
        TRUVDatabase& database = bench_.DiskDatabase("DB", file_, false);
        database.Close();
        database.Exclusive = true;
        database.OperationStepHook = [&](const std::string& step) {
            if (step != "table RECORDS" || refused == 0)
                return;
            TRUVDiskPageManager* pages = RepairTargetPages(database);
            ASSERT_NE(pages, nullptr);
            auto seen = std::make_shared<int>(0);
            pages->PageRequestCheck = [seen, refused](int32_t, int32_t pageNo) {
                if (++*seen == refused)
                    throw ERUVException(20064, "Page refused: injected failure, page " + std::to_string(pageNo));
            };
        };
        std::string log;
        EXPECT_FALSE(database.RepairDatabase(log, false));
        database.OperationStepHook = nullptr;
        EXPECT_TRUE(Contains(log, "Table 'RECORDS' could not be repaired.")) << log;
        const size_t at = log.find(freedText);
        const int freed = at == std::string::npos ? 0 : std::stoi(log.substr(at + freedText.size()));
        if (Contains(log, "Cannot create temporary table 'RECORDS'")) {
            ++creationsFailed;
            EXPECT_EQ(freed, 0) << log;
        }
        if (Contains(log, "Cannot copy records to temporary table")) {
            ++copiesRolledBack;
            EXPECT_EQ(freed, 0) << log;
        }
        if (refused == 0) {
            EXPECT_EQ(freed, 0) << log;
        }  // the copy stopped at the damage; the drop freed its pages
        ExpectRepairedBesideTheOriginal(database, log, damaged);
        bench_.Clear();
        for (const auto& entry : fs::directory_iterator(fs::path(file_).parent_path()))
            fs::remove(entry.path());
    }
    EXPECT_GT(creationsFailed, 0);
    EXPECT_GT(copiesRolledBack, 0);
}

}  // namespace
}  // namespace ruv

// Tests of a transaction that changes far more pages than a session keeps in
// memory, through SQL on a disk database: its rows read right inside it,
// another session sees the committed rows only, a rollback leaves the table
// as it was and a commit keeps every row, also after reopening.
#include "engine/base/constants.h"
#include "engine/components/component_test_support.h"
#include "engine/components/table.h"
#include "engine/core/btree_index.h"
#include "engine/core/index_manager.h"
#include "engine/storage/pages.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace ruv {
namespace {

constexpr int kRows = 3000;

class LargeTransaction : public SqlDatabaseTest {
protected:
    void SetUp() override
    {
        // Set before the database opens: its store takes the limit then.
        savedLimit_ = DefaultSessionPageLimit;
        DefaultSessionPageLimit = 16;
        SqlDatabaseTest::SetUp();
        Exec("CREATE TABLE t (id INTEGER, s VARCHAR(120), n MEMO); CREATE INDEX ts ON t (s)");
        for (int i = 0; i < 20; ++i)
            Exec(Insert(i));
    }
    void TearDown() override
    {
        other_.reset();
        SqlDatabaseTest::TearDown();
        DefaultSessionPageLimit = savedLimit_;
    }

    static std::string Text(int i) { return "row " + std::to_string(i) + std::string(size_t(60 + i % 50), 'x'); }
    static std::string Insert(int i)
    {
        return "INSERT INTO t VALUES (" + std::to_string(i) + ", '" + Text(i) + "', '" + Text(i * 7) + "')";
    }

    std::string One(const std::string& database, const std::string& text)
    {
        TRUVQuery query;
        query.SetDatabaseName(database);
        if (database != "DB")
            query.SetSessionName("Other");
        query.SetSQL(text);
        query.Open();
        return query.Eof() ? "" : query.Fields()[0]->AsString();
    }

    // A second session on the same file.
    void OpenOther() { other_ = std::make_unique<OtherSessionDatabase>("DB2", folder_ + "/test.zt3"); }

    void ChangeMuch()
    {
        for (int i = 20; i < 20 + kRows; ++i)
            Exec(Insert(i));
        Exec("UPDATE t SET s = 'changed' WHERE id < 20");
    }

    int32_t savedLimit_ = 0;
    std::unique_ptr<OtherSessionDatabase> other_;
};

const char* kCheck = "SELECT COUNT(*) FROM t WHERE s = 'changed'";
const char* kCount = "SELECT COUNT(*) FROM t";
const char* kSum = "SELECT SUM(id) FROM t";

TEST_F(LargeTransaction, ARollbackLeavesTheTableAsItWasAndACommitKeepsEveryRow)
{
    OpenOther();
    const std::string sumBefore = One("DB", kSum);
    database_->StartTransaction();
    const uint64_t spilledBefore = TRUVPageManager::PagesSpilledInProcess();
    ChangeMuch();
    EXPECT_GT(TRUVPageManager::PagesSpilledInProcess() - spilledBefore, 100u) << "the pages must have left memory";
    EXPECT_EQ(One("DB", kCount), std::to_string(20 + kRows));
    EXPECT_EQ(One("DB", kCheck), "20");
    EXPECT_EQ(One("DB", "SELECT n FROM t WHERE id = 1234"), Text(1234 * 7));
    EXPECT_EQ(One("DB", "SELECT id FROM t WHERE s = '" + Text(2999) + "'"), "2999");
    // The other session reads the committed state.
    EXPECT_EQ(One("DB2", kCount), "20");
    EXPECT_EQ(One("DB2", kCheck), "0");
    database_->Rollback();
    EXPECT_EQ(One("DB", kCount), "20");
    EXPECT_EQ(One("DB", kSum), sumBefore);
    EXPECT_EQ(One("DB", kCheck), "0");
    EXPECT_EQ(One("DB2", kCount), "20");

    database_->StartTransaction();
    ChangeMuch();
    database_->Commit();
    for (const char* name : {"DB", "DB2"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(One(name, kCount), std::to_string(20 + kRows));
        EXPECT_EQ(One(name, kCheck), "20");
        EXPECT_EQ(One(name, "SELECT n FROM t WHERE id = 2222"), Text(2222 * 7));
        EXPECT_EQ(One(name, "SELECT COUNT(*) FROM t WHERE s LIKE 'row 1%'"), "1100");
    }
    other_->Database.Close();
    database_->Close();
    database_->Open();
    EXPECT_EQ(One("DB", kCount), std::to_string(20 + kRows));
    EXPECT_EQ(One("DB", "SELECT s FROM t WHERE id = 3010"), Text(3010));
}

// The keys of a plain index held back by a large transaction: whatever the
// transaction does after them (reads by the index, key changes, deletes,
// more inserts), every row is found by its key inside it, a rollback leaves
// the 20 rows before it and a commit keeps exactly the rows of the model,
// also after the database is opened again.
class HeldIndexKeys : public LargeTransaction {
protected:
    using Rows = std::map<int, std::string>;  // id -> s

    void SetUp() override
    {
        LargeTransaction::SetUp();
        // Its keys go in at once: a row it refuses is refused part-way
        // through the plain index's held keys.
        Exec("CREATE UNIQUE INDEX tid ON t (id)");
    }

    static Rows FirstRows()
    {
        Rows rows;
        for (int i = 0; i < 20; ++i)
            rows[i] = Text(i);
        return rows;
    }

    // Through one table component, open until the transaction ends, as an
    // import posts its rows: the table keeps the held keys. (An SQL INSERT
    // closes its table after each row, which puts them in.)
    void InsertRows(Rows& rows, int from, int to)
    {
        if (!insert_) {
            insert_ = std::make_unique<TRUVTable>();
            insert_->SetDatabaseName("DB");
            insert_->SetTableName("t");
            insert_->Open();
        }
        for (int i = from; i < to; ++i) {
            insert_->Append();
            insert_->FieldByName("id")->SetAsInteger(i);
            insert_->FieldByName("s")->SetAsString(Text(i));
            insert_->FieldByName("n")->SetAsString(Text(i * 7));
            insert_->Post();
            rows[i] = Text(i);
        }
    }
    void TearDown() override
    {
        insert_.reset();
        LargeTransaction::TearDown();
    }
    std::unique_ptr<TRUVTable> insert_;

    // Every row of the model found through its key, and nothing else.
    void ExpectRows(const Rows& rows)
    {
        EXPECT_EQ(One("DB", kCount), std::to_string(rows.size()));
        TRUVQuery lookup;
        lookup.SetDatabaseName("DB");
        lookup.SetSQL("SELECT id FROM t WHERE s = :s");
        lookup.Prepare();
        int wrong = 0;
        for (const auto& [id, text] : rows) {
            lookup.Close();
            lookup.ParamByName("s").SetAsString(text);
            lookup.Open();
            if (lookup.Eof() || lookup.Fields()[0]->AsString() != std::to_string(id) || (lookup.Next(), !lookup.Eof()))
                ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "rows not found by their key, or found twice";
    }
};

TEST_F(HeldIndexKeys, EveryStepAfterHeldKeysSeesTheModelAndTheTransactionEndsWhole)
{
    struct Case {
        const char* name;
        std::function<void(Rows&)> step;
    };
    const Case cases[] = {
        {"nothing more", [](Rows&) {}},
        {"a read by the index, then more inserts",
         [this](Rows& rows) {
             EXPECT_EQ(One("DB", "SELECT id FROM t WHERE s = '" + Text(1500) + "'"), "1500");
             InsertRows(rows, 20 + kRows, 20 + kRows + 600);
         }},
        {"keys changed",
         [this](Rows& rows) {
             for (int i = 1000; i < 1010; ++i) {
                 rows[i] = "changed " + std::to_string(i);
                 Exec("UPDATE t SET s = '" + rows[i] + "' WHERE id = " + std::to_string(i));
             }
             // The old keys are gone from the index.
             EXPECT_EQ(One("DB", "SELECT COUNT(*) FROM t WHERE s = '" + Text(1005) + "'"), "0");
         }},
        {"rows refused by the unique index, then more inserts",
         [this](Rows& rows) {
             for (const int id : {25, 1500, 20 + kRows - 1}) {
                 insert_->Append();
                 insert_->FieldByName("id")->SetAsInteger(id);
                 insert_->FieldByName("s")->SetAsString("refused " + std::to_string(id));
                 insert_->FieldByName("n")->SetAsString(Text(id));
                 EXPECT_THROW(insert_->Post(), EDatabaseError);
                 insert_->Cancel();
             }
             InsertRows(rows, 20 + kRows, 20 + kRows + 300);
             EXPECT_EQ(One("DB", "SELECT COUNT(*) FROM t WHERE s = 'refused 1500'"), "0");
         }},
        {"rows deleted",
         [this](Rows& rows) {
             EXPECT_EQ(Exec("DELETE FROM t WHERE id >= 2000 AND id < 2050"), 50);
             for (int i = 2000; i < 2050; ++i)
                 rows.erase(i);
             EXPECT_EQ(One("DB", "SELECT COUNT(*) FROM t WHERE s = '" + Text(2025) + "'"), "0");
         }},
    };
    // The keys in few batches (up to half the changed-page limit each), or
    // in many on the way (a batch each time they pass a few kilobytes),
    // sorted as whole keys or, past
    // the sorting limit, each expanded again for each comparison.
    const size_t savedFloor = TRUVBaseIndexManager::HeldKeyFloor;
    const size_t savedSortLimit = TRUVBTreeIndex::SortedBuildLimit;
    struct RestoreLimits {
        size_t floor;
        size_t sortLimit;
        ~RestoreLimits()
        {
            TRUVBaseIndexManager::HeldKeyFloor = floor;
            TRUVBTreeIndex::SortedBuildLimit = sortLimit;
        }
    } restoreLimits{savedFloor, savedSortLimit};
    struct Batches {
        const char* name;
        size_t floor;
        size_t sortLimit;
    };
    const Batches batchings[] = {{"few batches", size_t(64) << 20, savedSortLimit},
                                 {"many batches", 0, savedSortLimit},
                                 {"many batches, keys expanded for each comparison", 0, 0}};
    for (const Batches& batching : batchings) {
        for (const Case& c : cases) {
            for (const bool commit : {false, true}) {
                TRUVBaseIndexManager::HeldKeyFloor = batching.floor;
                TRUVBTreeIndex::SortedBuildLimit = batching.sortLimit;
                SCOPED_TRACE(std::string(c.name) + (commit ? ", committed" : ", rolled back") + ", " + batching.name);
                Exec("DELETE FROM t WHERE id >= 20");  // what the case before committed
                const Rows before = FirstRows();
                Rows rows = before;
                database_->StartTransaction();
                const uint64_t heldBefore = TRUVBaseIndexManager::KeysHeldInProcess();
                InsertRows(rows, 20, 20 + kRows);
                EXPECT_GT(TRUVBaseIndexManager::KeysHeldInProcess() - heldBefore, uint64_t(kRows) / 4)
                    << "the index's keys must have been held back";
                c.step(rows);
                ExpectRows(rows);
                if (commit)
                    database_->Commit();
                else
                    database_->Rollback();
                ExpectRows(commit ? rows : before);
                insert_.reset();
                if (commit) {
                    database_->Close();
                    database_->Open();
                    ExpectRows(rows);
                }
            }
        }
    }
}

// 100,000 inserts in one transaction with 1 MB of changed pages kept in
// memory: the rest spill, a rollback leaves the table empty, a commit
// keeps every row, also after the database is opened again.
class HundredThousandInserts : public SqlDatabaseTest {
protected:
    static constexpr int kInserts = 100000;
    void SetUp() override
    {
        savedLimit_ = DefaultSessionPageLimit;
        DefaultSessionPageLimit = (1 << 20) / 4096;
        SqlDatabaseTest::SetUp();
        Exec("CREATE TABLE big (id INTEGER, s VARCHAR(60)); CREATE INDEX bigs ON big (s)");
    }
    void TearDown() override
    {
        SqlDatabaseTest::TearDown();
        DefaultSessionPageLimit = savedLimit_;
    }
    void InsertAll()
    {
        TRUVQuery insert;
        insert.SetDatabaseName("DB");
        insert.SetSQL("INSERT INTO big VALUES (:id, :s)");
        insert.Prepare();
        for (int i = 0; i < kInserts; ++i) {
            insert.ParamByName("id").SetAsInteger(i);
            insert.ParamByName("s").SetAsString("text " + std::to_string((i * 7919) % kInserts));
            insert.ExecSQL();
        }
    }
    std::string One(const std::string& text)
    {
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(text);
        query.Open();
        return query.Eof() ? "" : query.Fields()[0]->AsString();
    }
    int32_t savedLimit_ = 0;
};

TEST_F(HundredThousandInserts, SpillPastAMegabyteAndCommitOrRollBackWhole)
{
    database_->StartTransaction();
    const uint64_t spilledBefore = TRUVPageManager::PagesSpilledInProcess();
    InsertAll();
    // More than 4 MB of changed pages left the 1 MB kept in memory.
    EXPECT_GT(TRUVPageManager::PagesSpilledInProcess() - spilledBefore, uint64_t(4 << 20) / 4096)
        << "the pages must have left memory";
    EXPECT_EQ(One("SELECT COUNT(*) FROM big"), std::to_string(kInserts));
    database_->Rollback();
    EXPECT_EQ(One("SELECT COUNT(*) FROM big"), "0");

    database_->StartTransaction();
    InsertAll();
    database_->Commit();
    const std::string sum = std::to_string(int64_t(kInserts) * (kInserts - 1) / 2);
    EXPECT_EQ(One("SELECT SUM(id) FROM big"), sum);
    database_->Close();
    database_->Open();
    EXPECT_EQ(One("SELECT COUNT(*) FROM big"), std::to_string(kInserts));
    EXPECT_EQ(One("SELECT SUM(id) FROM big"), sum);
    EXPECT_EQ(One("SELECT id FROM big WHERE s = 'text 7919'"), "1");
}

}  // namespace
}  // namespace ruv

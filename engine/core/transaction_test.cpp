// Tests of the shared database object and of transactions: two sessions of
// one database see each other's commits and never a rollback; the lock
// protocol with its refusals; a commit that fails half-way leaves nothing
// pending for the session's next write.
#include "engine/core/transaction.h"

#include "engine/core/core_fakes.h"
#include "engine/core/cursor.h"
#include "engine/core/database_data.h"
#include "engine/core/record_manager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace ruv {
namespace {

using fakes::CreatePeopleTable;
using fakes::ExpectEngineError;
using fakes::FakeDatabase;
using fakes::FakeSession;
using fakes::FakeTable;
using fakes::GetIntField;
using fakes::InMemoryIndexScope;
using fakes::MakeTestCursor;
using fakes::NewRecord;
using fakes::SetIntField;

// Runs two sessions of one fake database against one shared table and checks what each sees of the
// other's work, which locks and pending pages remain, and which errors come out. The fixture opens
// one cursor per session; Insert writes through it, and Ages reads the records back by navigation
// under the session's number. Because the table is opened before a transaction starts, the tests
// that write in one register it by hand first, or the insert would be refused with 10830. Refusals
// and failures are switched on in the fakes and switched off again before later steps.
class TransactionTest : public ::testing::Test {
protected:
    TransactionTest()
    {
        std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&first, "People");
        table = CreatePeopleTable(database, cursor.get());
        table->OpenTable(firstCursor.get());
        table->OpenTable(secondCursor.get());
    }

    ~TransactionTest() override
    {
        // The cursors are closed while the table and the sessions still exist, since the members
        // are destroyed after this body.
        table->CloseTable(firstCursor.get());
        table->CloseTable(secondCursor.get());
    }

    // Inserts a record of the given age through the session's open cursor.
    void Insert(FakeSession& session, int32_t age)
    {
        TRUVCursor* cursor = &session == &first ? firstCursor.get() : secondCursor.get();
        std::vector<uint8_t> record = NewRecord(*table);
        SetIntField(*table, record, "AGE", age);
        fakes::SetTestCursorBuffers(cursor, record.data(), nullptr);
        ASSERT_TRUE(table->InsertRecord(cursor));
        // The record is local to this call, so the cursor must not keep its address afterwards.
        fakes::SetTestCursorBuffers(cursor, nullptr, nullptr);
    }

    // The ages of the records the session sees, in natural order.
    std::vector<int32_t> Ages(FakeSession& session)
    {
        std::vector<int32_t> ages;
        std::vector<uint8_t> record = NewRecord(*table);
        TRUVNavigationRequest request;
        request.SessionID = session.SessionID;
        request.Mode = grmNext;
        // Bof with grmNext starts ahead of the first record. The same request goes into each call
        // and carries the position onward; any result other than nrRecordRead ends the walk, so an
        // empty table gives an empty list.
        request.Bof = true;
        request.RecordBuffer = record.data();
        for (;;) {
            table->RecordManager->NavigateRecordID(request);
            if (request.Result != nrRecordRead)
                return ages;
            // A null AGE shows up as -1 instead of dropping out of the list.
            ages.push_back(GetIntField(*table, record, "AGE").value_or(-1));
        }
    }

    bool HasPendingPages(const FakeSession& session)
    {
        TRUVSessionPages* pages = database.pages.FindSession(session.SessionID);
        return pages != nullptr && (!pages->DirtyPages.Empty() || pages->AddedPages.Count > 0 ||
                                    pages->RemovedPages.Count > 0);
    }

    bool HoldsLocks(const FakeSession& session, const std::string& tableName)
    {
        const TRUVTableLockCounters held = database.locks.Held(tableName, session.SessionID);
        return held.ISCount + held.SCount + held.IRWCount + held.RWCount + held.XCount != 0;
    }

    InMemoryIndexScope indexes;
    // Declared in order of need: the sessions take the database and the cursors take the sessions,
    // and destruction runs the other way round.
    FakeDatabase database;
    FakeSession first{database};
    FakeSession second{database};
    std::unique_ptr<TRUVCursor> firstCursor = MakeTestCursor(&first, "People");
    std::unique_ptr<TRUVCursor> secondCursor = MakeTestCursor(&second, "People");
    FakeTable* table = nullptr;
};

TEST_F(TransactionTest, DatabaseListsSessionsTablesAndHandsOutObjectIDs)
{
    EXPECT_EQ(database.Sessions.size(), 2u);
    EXPECT_EQ(first.SessionID, 1);
    EXPECT_EQ(second.SessionID, 2);
    std::vector<std::string> names;
    database.GetTableNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"People"});
    EXPECT_TRUE(database.TableExists("people"));
    EXPECT_FALSE(database.TableExists("orders"));
    std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&first, "PEOPLE");
    EXPECT_EQ(database.GetTableData(cursor.get()), table);  // found, not made again

    const int32_t a = database.NewObjectID();
    const int32_t b = database.NewObjectID();
    EXPECT_EQ(b, a + 1);

    TRUVDatabaseDataList::Add(&database);
    EXPECT_EQ(TRUVDatabaseDataList::Find("fake"), &database);
    {
        FakeDatabase other;
        other.DatabaseName = "OTHER";
        TRUVDatabaseDataList::Add(&other);
        // The name was set as 'OTHER', so this lookup also checks that case does not matter.
        EXPECT_EQ(TRUVDatabaseDataList::Find("Other"), &other);
    }
    EXPECT_EQ(TRUVDatabaseDataList::Find("OTHER"), nullptr);  // left the list when destroyed
    TRUVDatabaseDataList::Remove(&database);

    second.SetConnected(false);
    EXPECT_EQ(database.Sessions.size(), 1u);
}

TEST_F(TransactionTest, CommitOfOneSessionIsSeenByTheOther)
{
    first.StartTransaction();
    first.transaction->RegisterTable("People", false);
    Insert(first, 42);
    EXPECT_EQ(Ages(first), std::vector<int32_t>{42});
    EXPECT_TRUE(Ages(second).empty());  // still private to the first session
    EXPECT_TRUE(HasPendingPages(first));

    // Goes through the session, which also lets go of the finished transaction; that is why
    // InTransaction turns false.
    first.Commit(true);
    EXPECT_FALSE(first.InTransaction());
    EXPECT_EQ(Ages(second), std::vector<int32_t>{42});
    EXPECT_FALSE(HasPendingPages(first));
    EXPECT_FALSE(HoldsLocks(first, "PEOPLE"));
}

TEST_F(TransactionTest, RollbackLeavesNothing)
{
    Insert(second, 7);  // outside a transaction: applied at once
    first.StartTransaction();
    first.transaction->RegisterTable("People", false);
    Insert(first, 42);
    Insert(first, 43);
    first.Rollback();
    // The 7 was applied before the transaction began, so cancelling the pages of 42 and 43 leaves
    // it alone.
    EXPECT_EQ(Ages(first), std::vector<int32_t>{7});
    EXPECT_EQ(Ages(second), std::vector<int32_t>{7});
    EXPECT_FALSE(HasPendingPages(first));
    EXPECT_FALSE(HoldsLocks(first, "PEOPLE"));
    // The next write of the session publishes only itself.
    Insert(first, 8);
    // Had a page of 42 or 43 stayed pending, applying the insert of 8 would have published it too.
    EXPECT_EQ(Ages(second), (std::vector<int32_t>{7, 8}));
}

TEST_F(TransactionTest, CommitThatFailsHalfWayLeavesNoPendingPage)
{
    first.StartTransaction();
    first.transaction->RegisterTable("People", false);
    Insert(first, 42);
    // The table raises during CommitTransaction, after RW was granted and before ApplyChanges, so
    // the commit's cleanup has pages, table state and locks to undo.
    table->failCommit = true;
    ExpectEngineError([&] { first.Commit(false); }, 1, "Table commit failed - Native error: 00001");
    table->failCommit = false;
    EXPECT_FALSE(first.InTransaction());
    EXPECT_FALSE(HasPendingPages(first));
    EXPECT_FALSE(HoldsLocks(first, "PEOPLE"));

    // The session's next write outside a transaction applies its pages; the
    // failed transaction's record must not come with them.
    Insert(first, 9);
    EXPECT_EQ(Ages(second), std::vector<int32_t>{9});
}

TEST_F(TransactionTest, CommitBlockedByAnotherSessionsShareLockRollsBack)
{
    second.StartTransaction();
    second.transaction->RegisterTable("People", false);  // IS + S until it ends
    first.StartTransaction();
    first.transaction->RegisterTable("People", false);
    // The insert goes through because another session's S does not stand in the way of IRW; the
    // clash comes when Commit asks for RW.
    Insert(first, 42);
    // Called on the transaction and not on the session, so that the finished object can still be
    // looked at before Free.
    ExpectEngineError([&] { first.transaction->Commit(false); }, 10826,
                      "Commit operation failed - rollback called. Some of modified tables are locked by other "
                      "sessions - Native error: 10826");
    EXPECT_TRUE(first.transaction->Finished());
    TRUVTransaction::Free(first.transaction);
    EXPECT_FALSE(HasPendingPages(first));
    EXPECT_FALSE(HoldsLocks(first, "PEOPLE"));
    second.Commit(false);
    EXPECT_TRUE(Ages(second).empty());
}

TEST_F(TransactionTest, StartRefusesRemainingShareLocksAndTakesOverExclusiveOnes)
{
    TRUVTableLockCounters counters;
    // The lock is taken straight from the database, outside any transaction, which is the kind the
    // constructor finds left over. The error names 'PEOPLE' because held names come back in upper
    // case.
    ASSERT_TRUE(database.LockTable("People", first.SessionID, counters, TableLockS));
    ExpectEngineError([&] { first.StartTransaction(); }, 10824,
                      "Cannot start transaction due to remaining table locks in table 'PEOPLE' - Native error: 10824");
    database.UnlockTable("People", first.SessionID, counters);

    // No table called Orders exists; locks go by name alone. The X held here does not stop the
    // transaction from taking its own for the same session.
    ASSERT_TRUE(database.LockTable("Orders", first.SessionID, counters, TableLockX));
    first.StartTransaction();
    ASSERT_EQ(first.transaction->Tables().size(), 1u);
    EXPECT_EQ(first.transaction->Tables()[0]->TableName, "ORDERS");
    // The session's X is in its own counters, so the transaction's entry shows 1 and not 2.
    EXPECT_EQ(first.transaction->Tables()[0]->Counters.XCount, 1);
    first.Rollback();
    database.UnlockTable("Orders", first.SessionID, counters);
}

TEST_F(TransactionTest, StartThatFailsKeepsNoneOfItsOwnLocks)
{
    TRUVTableLockCounters alpha;
    TRUVTableLockCounters beta;
    ASSERT_TRUE(database.LockTable("Alpha", first.SessionID, alpha, TableLockX));
    ASSERT_TRUE(database.LockTable("Beta", first.SessionID, beta, TableLockX));
    database.locks.refuseTables = {"BETA"};
    ExpectEngineError([&] { first.StartTransaction(); }, 10827,
                      "Error - cannot lock table in 'X' mode, table name = 'BETA' - Native error: 10827");
    database.locks.refuseTables.clear();
    EXPECT_EQ(first.transaction, nullptr);
    // A count of 2 would mean that the X the start had taken on ALPHA was left behind.
    EXPECT_EQ(database.locks.Held("ALPHA", first.SessionID).XCount, 1);  // only the session's own
    database.UnlockTable("Alpha", first.SessionID, alpha);
    database.UnlockTable("Beta", first.SessionID, beta);
}

TEST_F(TransactionTest, TableOpenedTwiceHasOneEntryCountingBothLocks)
{
    first.StartTransaction();
    first.transaction->RegisterTable("People", false);
    // The other spelling must land in the same entry, where the counters then read IS 2 and S 2.
    first.transaction->RegisterTable("PEOPLE", false);
    ASSERT_EQ(first.transaction->Tables().size(), 1u);
    const TRUVTableLockCounters& counters = first.transaction->Tables()[0]->Counters;
    EXPECT_EQ(counters.ISCount, 2);
    EXPECT_EQ(counters.SCount, 2);
    first.transaction->LockTableForUpdate("people");
    first.transaction->LockTableForUpdate("people");  // once per table
    EXPECT_EQ(counters.IRWCount, 1);
    first.Commit(false);
    EXPECT_FALSE(HoldsLocks(first, "PEOPLE"));
}

TEST_F(TransactionTest, LockRefusalsNameTheModeAndTable)
{
    struct Case {
        uint8_t refused;
        bool exclusive;
        bool forUpdate;
        int32_t code;
        const char* mode;
    };
    // A shared registration asks for IS and then S, so the S row refuses with an IS already
    // granted. The check for leftover locks at the end of the round covers that IS.
    const Case cases[] = {
        {TableLockX, true, false, 10827, "X"},
        {TableLockIS, false, false, 10828, "IS"},
        {TableLockS, false, false, 10829, "S"},
        {TableLockIRW, false, true, 10831, "IRW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        first.StartTransaction();
        // IRW needs an entry, or the answer would be 10830; the registration comes before the
        // refusal is switched on.
        if (c.forUpdate)
            first.transaction->RegisterTable("People", false);
        database.locks.refuseModes = {c.refused};
        ExpectEngineError(
            [&] {
                if (c.forUpdate)
                    first.transaction->LockTableForUpdate("People");
                else
                    first.transaction->RegisterTable("People", c.exclusive);
            },
            c.code,
            std::string("Error - cannot lock table in '") + c.mode + "' mode, table name = 'PEOPLE' - Native error: " +
                std::to_string(c.code));
        database.locks.refuseModes.clear();
        // The rollback also clears the way for the next round, whose start would refuse a leftover
        // S with 10824.
        first.Rollback();
        EXPECT_FALSE(HoldsLocks(first, "PEOPLE"));
    }
}

TEST_F(TransactionTest, WriteToATableNeverOpenedIsRefused)
{
    first.StartTransaction();
    ExpectEngineError([&] { first.transaction->LockTableForUpdate("Orders"); }, 10830,
                      "Error - table 'ORDERS' is not opened - Native error: 10830");
    first.Rollback();
}

TEST_F(TransactionTest, EveryUnlockIsTriedBeforeTheFailureIsRaised)
{
    first.StartTransaction();
    first.transaction->RegisterTable("Alpha", false);
    first.transaction->RegisterTable("Beta", false);
    first.transaction->RegisterTable("Gamma", false);
    // BETA sits between two others: ALPHA shows that earlier locks are released, GAMMA that the
    // loop goes on after the refusal.
    database.locks.refuseUnlockOf = {"BETA"};
    ExpectEngineError([&] { first.transaction->Commit(false); }, 10825,
                      "Cannot unlock table 'BETA' in transaction - Native error: 10825");
    database.locks.refuseUnlockOf.clear();
    // The commit counts as finished although it raised, since that is set before the unlocking
    // starts; Free therefore accepts it.
    EXPECT_TRUE(first.transaction->Finished());
    EXPECT_TRUE(first.transaction->Tables().empty());
    TRUVTransaction::Free(first.transaction);
    EXPECT_FALSE(HoldsLocks(first, "ALPHA"));
    EXPECT_FALSE(HoldsLocks(first, "GAMMA"));  // after the refused one
}

TEST_F(TransactionTest, UnfinishedTransactionCannotBeFreed)
{
    first.StartTransaction();
    ExpectEngineError([&] { TRUVTransaction::Free(first.transaction); }, 10819,
                      "Transaction is not finished - Native error: 10819");
    EXPECT_NE(first.transaction, nullptr);
    // Ending through the session finishes the transaction and frees it, hence the null pointer
    // below.
    first.Rollback();
    EXPECT_EQ(first.transaction, nullptr);
}

TEST_F(TransactionTest, RollbackPutsTheSessionsCursorsBack)
{
    std::unique_ptr<TRUVCursor> mine = MakeTestCursor(&first, "People");
    std::unique_ptr<TRUVCursor> theirs = MakeTestCursor(&second, "People");
    std::vector<uint8_t> record = NewRecord(*table);
    SetIntField(*table, record, "AGE", 5);
    // The snapshot has to cover the bytes of this buffer as well as its address: AGE goes from 5
    // to 6 in place and must read 5 again after the rollback.
    mine->RecordBuffer = record.data();
    mine->RecordBufferSize = static_cast<int32_t>(record.size());
    // The table is empty and these positions point at no record; they are values to be saved and
    // compared.
    mine->CurrentRecordID = TRUVRecordID{12, 3};
    theirs->CurrentRecordID = TRUVRecordID{20, 0};
    // Opening attaches the cursors to the table, and the transaction finds the session's cursors
    // through that list.
    table->OpenTable(mine.get());
    table->OpenTable(theirs.get());

    first.StartTransaction();
    mine->CurrentRecordID = TRUVRecordID{99, 0};
    mine->Eof = true;
    SetIntField(*table, record, "AGE", 6);
    theirs->CurrentRecordID = TRUVRecordID{21, 0};
    first.Rollback();

    EXPECT_EQ(mine->CurrentRecordID, (TRUVRecordID{12, 3}));
    EXPECT_FALSE(mine->Eof);
    EXPECT_EQ(GetIntField(*table, record, "AGE"), 5);
    EXPECT_EQ(theirs->CurrentRecordID, (TRUVRecordID{21, 0}));  // another session's cursor
    EXPECT_FALSE(mine->HasSavedState());
    table->CloseTable(mine.get());
    table->CloseTable(theirs.get());
}

TEST_F(TransactionTest, EachCursorKeepsItsOwnSnapshotUntilTheTransactionEnds)
{
    std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&first, "People");
    std::vector<uint8_t> record = NewRecord(*table);
    table->OpenTable(cursor.get());

    // Without a record at the start, rollback leaves none behind.
    first.StartTransaction();
    EXPECT_TRUE(cursor->HasSavedState());
    // The buffer arrives after the snapshot was taken without one, so rollback sets the pointer
    // back to null.
    cursor->RecordBuffer = record.data();
    cursor->RecordBufferSize = static_cast<int32_t>(record.size());
    first.Rollback();
    EXPECT_EQ(cursor->RecordBuffer, nullptr);
    EXPECT_FALSE(cursor->HasSavedState());

    // Commit drops the snapshot; the position stays where the work left it.
    first.StartTransaction();
    cursor->CurrentRecordID = TRUVRecordID{7, 1};
    first.Commit(false);
    EXPECT_FALSE(cursor->HasSavedState());
    EXPECT_EQ(cursor->CurrentRecordID, (TRUVRecordID{7, 1}));

    // A cursor freed while its snapshot is held takes the snapshot with it.
    std::unique_ptr<TRUVCursor> brief = MakeTestCursor(&first, "People");
    table->OpenTable(brief.get());
    first.StartTransaction();
    EXPECT_TRUE(brief->HasSavedState());
    // Closing takes the cursor off the table's list, so the rollback below does not reach the
    // freed object.
    table->CloseTable(brief.get());
    brief.reset();
    first.Rollback();
    // The position {7, 1} was kept by the commit and saved again at this last start.
    EXPECT_EQ(cursor->CurrentRecordID, (TRUVRecordID{7, 1}));
    table->CloseTable(cursor.get());
}

TEST_F(TransactionTest, CriticalSectionsAreReentrantForTheirOwnThreadOnly)
{
    // The attempt runs on a new thread because the holder's own try_lock would succeed on a
    // reentrant lock. The join comes before got is read, so the result is settled.
    const auto otherThreadGets = [](auto& lock) {
        bool got = false;
        std::thread([&] {
            got = lock.try_lock();
            if (got)
                lock.unlock();
        }).join();
        return got;
    };
    database.EnterCriticalSection();
    table->EnterCriticalSection();
    // Operations that lock again from the same thread go through.
    std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&first, "People");
    EXPECT_EQ(database.GetTableData(cursor.get()), table);
    table->EmptyIndex(table->IndexManager->IndexDefs->GetIndexDef(0)->ObjectID, first.SessionID);
    const int32_t id = database.NewObjectID();
    EXPECT_EQ(database.NewObjectID(), id + 1);
    EXPECT_FALSE(otherThreadGets(database.Lock()));
    EXPECT_FALSE(otherThreadGets(table->Lock()));
    // The record manager's lock likewise, taken twice by its holder.
    TRUVBaseRecordManager& records = *table->RecordManager;
    // Two entries need two exits: after the first the other thread is still shut out, after the
    // second it gets the lock.
    records.EnterCriticalSection();
    records.EnterCriticalSection();
    EXPECT_FALSE(otherThreadGets(records.Lock()));
    records.LeaveCriticalSection();
    EXPECT_FALSE(otherThreadGets(records.Lock()));
    records.LeaveCriticalSection();
    EXPECT_TRUE(otherThreadGets(records.Lock()));
    table->LeaveCriticalSection();
    database.LeaveCriticalSection();
    EXPECT_TRUE(otherThreadGets(database.Lock()));
    EXPECT_TRUE(otherThreadGets(table->Lock()));
}

}  // namespace
}  // namespace ruv

// Tests of the index manager through the index interface, on an index kept
// in memory: keys follow inserts, updates and deletes; building, emptying
// and dropping indexes; object IDs; refusals.
#include "engine/core/index_manager.h"

#include "engine/core/core_fakes.h"
#include "engine/core/cursor.h"
#include "engine/core/index.h"

#include <gtest/gtest.h>

namespace ruv {
namespace {

using fakes::CreatePeopleTable;
using fakes::DefineOneColumnIndex;
using fakes::ExpectEngineError;
using fakes::FakeDatabase;
using fakes::FakeSession;
using fakes::FakeTable;
using fakes::InMemoryIndex;
using fakes::InMemoryIndexScope;
using fakes::MakeTestCursor;
using fakes::NewRecord;
using fakes::SetIntField;
using Values = std::vector<std::optional<int32_t>>;

// Gives each test a fresh People table in a fake database, with one plain index on AGE, so tests
// can compare the index's contents with exact lists. Changes go through the table rather than
// straight to the index manager, which shows that record and key changes stay in step.
class IndexManagerTest : public ::testing::Test {
protected:
    // The members below are initialised in declaration order before this body runs, so the cursor
    // already has its session. The ID of definition 0 is read once here; tests use byAge instead
    // of assuming a number.
    IndexManagerTest()
    {
        table = CreatePeopleTable(database, cursor.get());
        table->OpenTable(cursor.get());
        byAge = table->IndexManager->IndexDefs->GetIndexDef(0)->ObjectID;
    }
    // Closing happens in the body because it needs the cursor, and the members are destroyed only
    // after the body ends.
    ~IndexManagerTest() override { table->CloseTable(cursor.get()); }

    // Inserts a record and returns its ID.
    TRUVRecordID Insert(int32_t age)
    {
        std::vector<uint8_t> record = NewRecord(*table);
        table->SetDefaultValues(cursor.get(), record.data(), true);
        SetIntField(*table, record, "AGE", age);
        // The cursor points straight into the local vector, so the buffers are cleared again
        // before the function returns; otherwise the cursor would keep a dangling pointer.
        fakes::SetTestCursorBuffers(cursor.get(), record.data(), nullptr);
        EXPECT_TRUE(table->InsertRecord(cursor.get()));
        fakes::SetTestCursorBuffers(cursor.get(), nullptr, nullptr);
        return cursor->CurrentRecordID;
    }

    // The caller must pass the age that is really stored: the old key is taken from the old-record
    // buffer, not read back from the table. With ages 40 and 10 the index has to lose 40 and gain
    // 10.
    void Update(const TRUVRecordID& id, int32_t oldAge, int32_t newAge, int32_t newID = 0)
    {
        std::vector<uint8_t> before = NewRecord(*table);
        SetIntField(*table, before, "AGE", oldAge);
        std::vector<uint8_t> after = NewRecord(*table);
        SetIntField(*table, after, "AGE", newAge);
        SetIntField(*table, after, "ID", newID);
        fakes::SetTestCursorBuffers(cursor.get(), after.data(), before.data());
        cursor->CurrentRecordID = id;
        EXPECT_TRUE(table->UpdateRecord(cursor.get()));
        fakes::SetTestCursorBuffers(cursor.get(), nullptr, nullptr);
    }

    // Takes the cursor as a parameter so that a second session can delete too. The buffer starts
    // without the record's values because the stored record is read into it before its keys are
    // removed. The result isn't checked, so a record that is already gone can be passed.
    void Delete(TRUVCursor* through, const TRUVRecordID& id)
    {
        std::vector<uint8_t> buffer = NewRecord(*table);
        fakes::SetTestCursorBuffers(through, buffer.data(), nullptr);
        through->CurrentRecordID = id;
        table->DeleteRecord(through);
        fakes::SetTestCursorBuffers(through, nullptr, nullptr);
    }

    // Lists the values in index order, not in order of insertion.
    Values Read(int32_t indexID) { return table->ReadThroughIndex(indexID, session.SessionID); }

    // Declaration order matters here: the index scope is set up before the database and outlives
    // it, and the session outlives the cursor made from it.
    InMemoryIndexScope indexes;
    FakeDatabase database;
    FakeSession session{database};
    std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&session, "People");
    FakeTable* table = nullptr;
    int32_t byAge = 0;
};

// A root page of -1 marks an index that has no page yet, and reading it must give an empty list
// rather than fail. The first key creates the root, and the new number must reach the table's own
// definition.
TEST_F(IndexManagerTest, FirstKeyGivesTheIndexItsRootAndTheTableLearnsIt)
{
    EXPECT_EQ(table->IndexManager->IndexDefs->GetIndexDef(0)->RootPage, -1);
    EXPECT_EQ(Read(byAge), Values{});
    Insert(30);
    EXPECT_EQ(table->IndexManager->IndexDefs->GetIndexDef(0)->RootPage, 1);
}

TEST_F(IndexManagerTest, KeysFollowInsertsUpdatesAndDeletes)
{
    const TRUVRecordID forty = Insert(40);
    const TRUVRecordID thirty = Insert(30);
    Insert(50);
    EXPECT_EQ(Read(byAge), (Values{30, 40, 50}));

    Update(forty, 40, 10);
    EXPECT_EQ(Read(byAge), (Values{10, 30, 50}));

    // The counter is static and keeps counting across tests, so only the difference is meaningful.
    // An update from 10 to 10 that changes just ID must leave this index's key untouched.
    const int changesBefore = InMemoryIndex::updateKeyChanges;
    Update(forty, 10, 10, 77);  // another field only
    EXPECT_EQ(InMemoryIndex::updateKeyChanges, changesBefore);
    EXPECT_EQ(Read(byAge), (Values{10, 30, 50}));

    Delete(cursor.get(), thirty);
    EXPECT_EQ(Read(byAge), (Values{10, 50}));
}

TEST_F(IndexManagerTest, DeletingARecordAnotherSessionRemovedLeavesTheIndexes)
{
    FakeSession other(database);
    std::unique_ptr<TRUVCursor> otherCursor = MakeTestCursor(&other, "People");
    const TRUVRecordID id = Insert(20);
    Insert(25);
    Delete(otherCursor.get(), id);
    EXPECT_EQ(Read(byAge), (Values{25}));
    // The first cursor still stands on the removed record: deleting it
    // again must not reach the index (whose entry is gone: 20027).
    Delete(cursor.get(), id);
    EXPECT_EQ(Read(byAge), (Values{25}));
}

// Emptying must close the open index object as well as reset its root. GetIndex comes first so
// that the later null from FindOpenIndex proves the closing.
TEST_F(IndexManagerTest, EmptiedIndexReopensAndReadsNothing)
{
    Insert(1);
    Insert(2);
    ASSERT_NE(table->IndexManager->GetIndex(byAge), nullptr);
    table->EmptyIndex(byAge, session.SessionID);
    EXPECT_EQ(table->IndexManager->FindOpenIndex(byAge), nullptr);
    EXPECT_EQ(table->IndexManager->IndexDefs->GetIndexDef(0)->RootPage, -1);

    std::vector<uint8_t> buffer = NewRecord(*table);
    TRUVNavigationRequest request;
    request.SessionID = session.SessionID;
    request.IndexID = byAge;
    request.Mode = grmNext;
    // Bof starts the walk before the first entry, so no current record is needed, and the empty
    // index answers nrEOF, not nrNotFound.
    request.Bof = true;
    request.RecordBuffer = buffer.data();
    table->IndexManager->GetRecordByIndex(session.SessionID, request);
    EXPECT_EQ(request.Result, nrEOF);
    EXPECT_NE(table->IndexManager->FindOpenIndex(byAge), nullptr);  // opened again on use
}

TEST_F(IndexManagerTest, ReadingFromARecordThatIsGoneGivesNotFound)
{
    const TRUVRecordID id = Insert(5);
    Insert(6);
    Delete(cursor.get(), id);
    std::vector<uint8_t> buffer = NewRecord(*table);
    // The buffer still holds the removed record's key, and 6 would be the next entry after 5. The
    // request must still report nrNotFound, because the current record is looked up before the
    // index is asked.
    SetIntField(*table, buffer, "AGE", 5);
    TRUVNavigationRequest request;
    request.SessionID = session.SessionID;
    request.IndexID = byAge;
    request.Mode = grmNext;
    request.RecordID = id;
    request.RecordBuffer = buffer.data();
    table->IndexManager->GetRecordByIndex(session.SessionID, request);
    EXPECT_EQ(request.Result, nrNotFound);
}

// The ages are 3 and 1 while the record IDs run 1 and 2, so reading 1, 2 shows that the new index
// is ordered by ID. The dropped index had the highest ID, the case in which taking the highest
// remaining ID plus one would hand it out again.
TEST_F(IndexManagerTest, IndexesBuiltLaterAndDroppedNeverReuseTheirIDs)
{
    Insert(3);
    Insert(1);
    TRUVIndexDef byID;
    DefineOneColumnIndex(byID, "BY_ID", "ID");
    table->CreateIndex(byID, cursor.get());
    const int32_t firstID = byID.ObjectID;
    EXPECT_GT(firstID, byAge);
    EXPECT_EQ(Read(firstID), (Values{1, 2}));  // built from the records present
    EXPECT_EQ(table->IndexManager->IndexDefs->FindByID(firstID)->Name, "BY_ID");

    table->DropIndex(firstID, cursor.get());
    EXPECT_EQ(table->IndexManager->IndexDefs->FindByID(firstID), nullptr);
    TRUVIndexDef again;
    DefineOneColumnIndex(again, "BY_ID", "ID");
    table->CreateIndex(again, cursor.get());
    EXPECT_GT(again.ObjectID, firstID);
}

// The plain AGE index accepts both nines, so the duplicate is met only while the unique index is
// being built, after its definition was stored. The count of 1 afterwards is the original AGE
// index.
TEST_F(IndexManagerTest, FailedBuildRemovesTheDefinition)
{
    Insert(9);
    Insert(9);
    TRUVIndexDef unique;
    DefineOneColumnIndex(unique, "UNIQUE_AGE", "AGE");
    unique.Unique = true;
    const TRUVRecordID before = cursor->CurrentRecordID;
    ExpectEngineError([&] { table->CreateIndex(unique, cursor.get()); }, 2,
                      "Duplicate key in a unique index - Native error: 00002");
    EXPECT_EQ(table->IndexManager->IndexDefs->GetCount(), 1);
    EXPECT_EQ(table->IndexManager->IndexDefs->FindIndexDef("UNIQUE_AGE"), nullptr);
    EXPECT_EQ(cursor->CurrentRecordID, before);  // the cursor's position is kept
}

TEST_F(IndexManagerTest, DropAllIndexesEmptiesTheList)
{
    Insert(4);
    table->DropAllIndexes(cursor.get());
    EXPECT_EQ(table->IndexManager->IndexDefs->GetCount(), 0);
    EXPECT_TRUE(table->IndexManager->OpenIndexes.empty());
    // Insert itself checks for success, so this covers a record change with an empty list of
    // indexes.
    Insert(5);  // no index left to keep
}

TEST_F(IndexManagerTest, UnknownIndexesAndUnsupportedOperations)
{
    TRUVBaseIndexManager& manager = *table->IndexManager;
    ExpectEngineError([&] { manager.OpenIndex(4242); }, 20018, "Index not found - Native error: 20018");
    std::vector<uint8_t> a = NewRecord(*table);
    std::vector<uint8_t> b = NewRecord(*table);
    ExpectEngineError([&] { manager.CompareRecordWithKey(4242, a.data(), 0, b.data()); }, 11497,
                      "Cannot find index by ID = 4242 - Native error: 11497");
    ExpectEngineError([&] { manager.UnsupportedOperation1(); }, 11389,
                      "Error - operation is not supported - Native error: 11389");
    ExpectEngineError([&] { manager.UnsupportedOperation2(); }, 11390,
                      "Error - operation is not supported - Native error: 11390");

    // Neither record is stored: the comparison works on the two buffers alone. A field count of 0
    // compares all columns of the index, here just AGE, so 1 against 2 gives a negative result.
    SetIntField(*table, a, "AGE", 1);
    SetIntField(*table, b, "AGE", 2);
    EXPECT_LT(manager.CompareRecordWithKey(byAge, a.data(), 0, b.data()), 0);
    EXPECT_EQ(manager.FindOpenIndex(byAge), nullptr);  // closed again afterwards
}

// The first half uses an index object the manager doesn't list, since the choice of store depends
// on the definition it was opened with. The second half creates a temporary index through the
// table and checks that dropping temporary indexes takes the count from 2 to 1 and spares the
// permanent one.
TEST_F(IndexManagerTest, TemporaryIndexesLiveInTheirOwnStore)
{
    TRUVBaseIndexManager& manager = *table->IndexManager;
    InMemoryIndex index(&manager);
    TRUVIndexDef definition;
    DefineOneColumnIndex(definition, "TEMPORARY_TABLE_INDEX_1", "AGE");
    definition.Temporary = true;
    index.OpenIndex(definition);
    TRUVPageManager* temporary = manager.GetPageManagerForIndex(index);
    EXPECT_NE(temporary, manager.PageManager);
    EXPECT_EQ(temporary, manager.GetTemporaryPageManager());  // made once

    TRUVIndexDef kept;
    DefineOneColumnIndex(kept, "T1", "AGE");
    kept.Temporary = true;
    table->CreateIndex(kept, cursor.get());
    EXPECT_EQ(manager.IndexDefs->GetCount(), 2);
    manager.DropTemporaryIndexes(session.SessionID);
    EXPECT_EQ(manager.IndexDefs->GetCount(), 1);
    EXPECT_EQ(manager.IndexDefs->GetIndexDef(0)->ObjectID, byAge);
}

}  // namespace
}  // namespace ruv

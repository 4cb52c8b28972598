// Tests of the memory engine: the shared record-operation suite on memory
// tables, the slot store's edge cases, who owns BLOB blocks through insert,
// update, cancel and delete, failure injection at every step of insert,
// update and delete, and the table and database operations with their
// refusals.
#include "engine/core/memory_database.h"

#include "engine/core/core_fakes.h"
#include "engine/core/engine_databases.h"
#include "engine/core/field_manager.h"
#include "engine/core/local_blob_stream.h"
#include "engine/core/memory_record_manager.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/record_suite_support.h"
#include "engine/core/temporary_database.h"
#include "engine/base/variant.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ruv {
namespace {

using fakes::ExpectEngineErrorStart;
using fakes::InMemoryIndex;
using fakes::InMemoryIndexScope;
using recordsuite::SuiteCursor;
using recordsuite::SuiteDefinitions;

// Starts the process's databases for one test and stops them afterwards.
class EngineDatabasesScope {
public:
    // Ties start and stop to the object's lifetime, so the databases are stopped even when an
    // assertion ends the test early.
    EngineDatabasesScope() { StartEngineDatabases(); }
    ~EngineDatabasesScope() { StopEngineDatabases(); }
};



// ----- the slot store -----

class MemoryRecordsTest : public ::testing::Test {
public:
    // A table of one integer field ID growing by allocBy slots.
    TRUVMemoryTableData& MakeTable(int32_t allocBy)
    {
        // Name and growth step have to be on the cursor before GetTableData, because a memory
        // table that does not exist yet is made from these two cursor fields.
        cursor.TableName = "Slots";
        cursor.MemoryTableAllocBy = allocBy;
        auto* table = static_cast<TRUVMemoryTableData*>(MemoryDatabase->GetTableData(&cursor));
        TRUVFieldDefs fields;
        TRUVFieldDef* id = fields.AddFieldDef();
        id->Name = "ID";
        id->SetDataType(AdvancedType::Integer, 0);
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
        table->CreateTable(&cursor, fields, constraints, indexes);
        table->OpenTable(&cursor);
        cursor.Attach(*table);
        return *table;
    }

    // Inserts one record and returns the record ID that InsertRecord left on the cursor. The
    // buffer is zeroed first so nothing of the previous record remains; a zero null bit also means
    // the field is not null.
    TRUVRecordID Add(TRUVMemoryTableData& table, int32_t value)
    {
        std::fill(cursor.record.begin(), cursor.record.end(), 0);
        SetFieldDataToBuffer(0, *table.FieldManager->FieldDefs, &value, cursor.RecordBuffer);
        EXPECT_TRUE(table.InsertRecord(&cursor));
        return cursor.CurrentRecordID;
    }

    // Places the cursor on the slot by hand, without reading the record, and clears both end flags
    // so that it counts as standing on a record. ASSERT_TRUE leaves just this helper on failure;
    // the calling test goes on.
    void Delete(TRUVMemoryTableData& table, int32_t slot)
    {
        cursor.CurrentRecordID = TRUVRecordID{slot, 0};
        cursor.Bof = cursor.Eof = false;
        ASSERT_TRUE(table.DeleteRecord(&cursor));
    }

    // Members are destroyed in reverse order: the cursor goes first, then the databases stop, and
    // the index scope ends last. Keep this order, since the databases may still drop tables with
    // indexes while stopping.
    InMemoryIndexScope indexes;
    EngineDatabasesScope databases;
    SuiteCursor cursor;
};

TEST_F(MemoryRecordsTest, EdgeCasesOfSlotsAndRecordNumbers)
{
    // One scenario with the growth step its table is made with. The body gets the fixture for Add
    // and Delete, and a table that no other scenario has touched.
    struct Case {
        const char* label;
        int32_t allocBy;
        std::function<void(MemoryRecordsTest&, TRUVMemoryTableData&)> run;
    };
    const Case cases[] = {
        {"slots 0, 1, 2 with slot 1 deleted", 1000,
         [](MemoryRecordsTest& t, TRUVMemoryTableData& table) {
             for (int i = 0; i < 3; ++i)
                 EXPECT_EQ(t.Add(table, i), (TRUVRecordID{i, 0}));
             t.Delete(table, 1);
             TRUVMemoryRecordManager& records = table.Records();
             EXPECT_FALSE(records.NoDeletions);
             // The two directions count differently: SlotToRecNo answers from 1, RecNoToSlot takes
             // a number from 0. With slots 0 and 2 live, slot 2 is record 2, and number 1 leads
             // back to slot 2.
             EXPECT_EQ(records.SlotToRecNo(0), 1);
             EXPECT_EQ(records.SlotToRecNo(2), 2);
             EXPECT_EQ(records.RecNoToSlot(0), 0);
             EXPECT_EQ(records.RecNoToSlot(1), 2);
             EXPECT_EQ(records.RecNoToSlot(2), -1);  // r at the count
             EXPECT_EQ(records.RecNoToSlot(-1), -1);
             EXPECT_FALSE(records.RecordExists(TRUVRecordID{1, 0}, 0));
             EXPECT_EQ(t.Add(table, 3), (TRUVRecordID{3, 0}));  // deleted slots are not reused
         }},
        {"every record deleted, then an insert", 1000,
         [](MemoryRecordsTest& t, TRUVMemoryTableData& table) {
             for (int i = 0; i < 5; ++i)
                 t.Add(table, i);
             // Taken before the deletions, to show that emptying the table keeps the slot array.
             // The next insert lands in slot 0 and not in slot 5: slots are handed out from the
             // start again once no record is left, unlike in the case above.
             const int32_t capacity = table.Records().Capacity;
             for (int i = 0; i < 5; ++i)
                 t.Delete(table, i);
             EXPECT_EQ(table.GetTotalRecordCount(), 0);
             EXPECT_EQ(t.Add(table, 9), (TRUVRecordID{0, 0}));
             EXPECT_EQ(table.Records().Capacity, capacity);
             EXPECT_EQ(table.Records().FirstSlot, 0);
             EXPECT_EQ(table.Records().LastSlot, 0);
         }},
        {"AllocBy 10 grows to 20 slots at the 11th record", 10,
         [](MemoryRecordsTest& t, TRUVMemoryTableData& table) {
             for (int i = 0; i < 10; ++i)
                 t.Add(table, i);
             EXPECT_EQ(table.Records().Capacity, 10);
             t.Add(table, 10);
             EXPECT_EQ(table.Records().Capacity, 20);
             // Growing must keep the slots already filled. Nothing was deleted, so a record's
             // number is its slot plus 1, up to slot 10 with number 11.
             for (int i = 0; i <= 10; ++i)
                 EXPECT_EQ(table.Records().SlotToRecNo(i), i + 1);
         }},
        {"the record-number estimate lies between 1 and the count", 1000,
         [](MemoryRecordsTest& t, TRUVMemoryTableData& table) {
             for (int i = 0; i < 11; ++i)
                 t.Add(table, i);
             for (int slot : {1, 2, 3, 4, 6, 7, 8, 9})
                 t.Delete(table, slot);
             // Live slots 0, 5, 10; three records.
             TRUVMemoryRecordManager& records = table.Records();
             EXPECT_EQ(records.GetRecNoByRecordID(TRUVRecordID{0, 0}, 0), 1);
             EXPECT_EQ(records.GetRecNoByRecordID(TRUVRecordID{5, 0}, 0), 2);
             EXPECT_EQ(records.GetRecNoByRecordID(TRUVRecordID{10, 0}, 0), 3);
             // Slot 11 was never filled, so the answer is -1 and not an estimate.
             EXPECT_EQ(records.GetRecNoByRecordID(TRUVRecordID{11, 0}, 0), -1);
             // The loop passes over the eight deleted slots too. For these there is no exact
             // number, but the estimate still has to stay within 1 to 3, the range of the three
             // live records.
             for (int slot = 0; slot <= 10; ++slot) {
                 const int64_t estimate = records.GetRecNoByRecordID(TRUVRecordID{slot, 0}, 0);
                 EXPECT_GE(estimate, 1) << slot;
                 EXPECT_LE(estimate, 3) << slot;
             }
         }},
        {"record numbers across more than one bitmap byte", 4,
         [](MemoryRecordsTest& t, TRUVMemoryTableData& table) {
             // At one bit per slot, 21 slots take three bytes: 0 to 7, 8 to 15 and 16 to 20. The
             // step of 4 also makes the store grow several times on the way.
             for (int i = 0; i < 21; ++i)
                 t.Add(table, i);
             // The deleted slots sit where bit counting goes wrong most easily: the first bit (0),
             // the middle of a byte (3), the start of the second byte (8 and 9) and its last bit
             // (15).
             for (int slot : {0, 3, 8, 9, 15})
                 t.Delete(table, slot);
             std::vector<int32_t> live;
             for (int i = 0; i < 21; ++i)
                 if (i != 0 && i != 3 && i != 8 && i != 9 && i != 15)
                     live.push_back(i);
             // The expected list starts 1, 2, 4, 5, 6, 7, 10, so number 6 must lead to slot 10,
             // and slot 10 must answer 7. Checking both directions for each live slot shows that
             // they are inverses apart from the offset of 1.
             for (size_t r = 0; r < live.size(); ++r) {
                 EXPECT_EQ(table.Records().RecNoToSlot(int64_t(r)), live[r]);
                 EXPECT_EQ(table.Records().SlotToRecNo(live[r]), int64_t(r) + 1);
             }
             // Slot 0 was deleted, so the first live slot moved up to 1.
             EXPECT_EQ(table.Records().FirstSlot, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TRUVMemoryTableData& table = MakeTable(c.allocBy);
        c.run(*this, table);
        // The cursor is closed first because DeleteTable is told not to ignore open cursors. The
        // table frees itself in that call, so the reference is dead afterwards, and the next case
        // can make a new table under the same name.
        table.CloseTable(&cursor);
        table.DeleteTable(nullptr, false, false);
    }
}

TEST_F(MemoryRecordsTest, ATableThatCannotGrowRefusesInserts)
{
    // A step of 0 leaves no room for even the first record. The refusal comes as a false answer,
    // not as an exception, and the count stays 0.
    TRUVMemoryTableData& table = MakeTable(0);
    std::fill(cursor.record.begin(), cursor.record.end(), 0);
    EXPECT_FALSE(table.InsertRecord(&cursor));
    EXPECT_EQ(table.GetTotalRecordCount(), 0);
}

// ----- BLOB ownership -----

class MemoryBlobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Read before the databases start, so that the comparison in TearDown, made after they
        // have stopped, covers everything allocated in between, the databases' own memory
        // included.
        baseline = MemoryManager.Allocated();
        StartEngineDatabases();
        // Both cursors name the same table, so one can change a record while the other still
        // stands on it.
        for (SuiteCursor* c : {&cursor, &other}) {
            c->TableName = "Blobs";
            c->MemoryTableAllocBy = 100;
        }
        table = static_cast<TRUVMemoryTableData*>(MemoryDatabase->GetTableData(&cursor));
        TRUVFieldDefs fields;
        TRUVFieldDef* id = fields.AddFieldDef();
        id->Name = "ID";
        id->SetDataType(AdvancedType::Integer, 0);
        TRUVFieldDef* data = fields.AddFieldDef();
        data->Name = "DATA";
        data->SetDataType(AdvancedType::BLOB, 0);
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
        table->CreateTable(&cursor, fields, constraints, indexes);
        table->OpenTable(&cursor);
        table->OpenTable(&other);
        cursor.Attach(*table);
        other.Attach(*table);
    }

    // Both cursors must be closed before the delete, which does not ignore open ones. The
    // allocation check comes last, when the table and the databases are gone; whatever then
    // exceeds the baseline is a block that nobody freed.
    void TearDown() override
    {
        table->CloseTable(&cursor);
        table->CloseTable(&other);
        table->DeleteTable(nullptr, false, false);
        StopEngineDatabases();
        EXPECT_EQ(MemoryManager.Allocated(), baseline) << "engine memory left behind";
    }

    // Prepares a record whose DATA field is null. The bit has to be set explicitly: a zeroed
    // buffer would claim a non-null BLOB without a block behind it, which opening or freeing the
    // BLOB refuses with 10112 or 10118.
    void NewRecord(SuiteCursor& c, int32_t id)
    {
        std::fill(c.record.begin(), c.record.end(), 0);
        SetBufferBit(true, 1, c.RecordBuffer);
        SetFieldDataToBuffer(0, *table->FieldManager->FieldDefs, &id, c.RecordBuffer);
    }

    // Writes text as the BLOB value of the cursor's buffer (mode 0).
    void WriteBlob(SuiteCursor& c, const std::string& text, bool markModified = true)
    {
        TRUVStream* stream = table->OpenBlobStream(&c, false, 0, 1);
        // An empty text writes nothing, so the stream is closed with size 0, which makes the field
        // null.
        if (!text.empty()) {
            ASSERT_EQ(stream->Write(text.data(), int32_t(text.size())), int32_t(text.size()));
        }
        // CloseBlobStream goes by this flag: without it the written bytes never reach the record
        // buffer. Closing does not free the stream object, so it is deleted separately below.
        stream->Modified = markModified ? 1 : 0;
        table->CloseBlobStream(&c, 1, stream);
        delete stream;
    }

    // Returns the value the cursor's buffer refers to, through a mode 1 stream, or a marker for a
    // null field. The null bit is checked first, because a null field has no block to open.
    std::string ReadBlob(SuiteCursor& c)
    {
        if (GetBufferBit(1, c.RecordBuffer))
            return "<null>";
        std::unique_ptr<TRUVStream> stream(table->OpenBlobStream(&c, false, 1, 1));
        std::string text(size_t(stream->GetSize()), '\0');
        if (!text.empty()) {
            EXPECT_EQ(stream->Read(text.data(), int32_t(text.size())), int32_t(text.size()));
        }
        return text;
    }

    // Reads the record into the cursor's buffer and keeps a copy in old as the state before the
    // edit. Tests call it before each edit, and again afterwards to see what was really stored
    // instead of what the buffer still held.
    void StandOn(SuiteCursor& c, const TRUVRecordID& id)
    {
        c.CurrentRecordID = id;
        c.Bof = c.Eof = false;
        ASSERT_EQ(table->GetRecord(&c, grmCurrent), nrRecordRead);
        c.old = c.record;
    }

    // Stores a record with the given BLOB value and returns its ID. The second check is about
    // ownership: after a successful insert the block belongs to the stored record, and the
    // cursor's buffer must no longer count it as loaded, or a later cancel could free it.
    TRUVRecordID InsertWithBlob(const std::string& text)
    {
        NewRecord(cursor, 1);
        WriteBlob(cursor, text);
        EXPECT_TRUE(table->InsertRecord(&cursor));
        EXPECT_FALSE(TRUVTableData::IsBlobDataLoaded(cursor.RecordBuffer, *table->FieldManager->FieldDefs->GetFieldDef(1)));
        return cursor.CurrentRecordID;
    }

    int32_t baseline = 0;
    SuiteCursor cursor;
    SuiteCursor other;
    TRUVMemoryTableData* table = nullptr;
};

TEST_F(MemoryBlobTest, AReplacedBlobIsFreedExactlyOnce)
{
    const TRUVRecordID id = InsertWithBlob("first value");
    StandOn(cursor, id);
    const int32_t frees = MemoryManager.FreeAndNillMemCalls();
    // Three readings frame the update: the stored block alone, both blocks during the edit, and
    // the new block alone after it. The last must be lower than the second, or the replaced block
    // was left behind.
    const int32_t storedOnly = MemoryManager.Allocated();
    WriteBlob(cursor, "second, longer value");
    const int32_t withNewBlock = MemoryManager.Allocated();
    EXPECT_GT(withNewBlock, storedOnly);  // the stored block stays while the edit runs
    ASSERT_TRUE(table->UpdateRecord(&cursor));
    StandOn(cursor, id);
    EXPECT_EQ(ReadBlob(cursor), "second, longer value");
    EXPECT_LT(MemoryManager.Allocated(), withNewBlock);  // the replaced block went
    EXPECT_GE(MemoryManager.FreeAndNillMemCalls() - frees, 1);
}

TEST_F(MemoryBlobTest, ACancelledEditFreesTheNewBlockAndKeepsTheStoredOne)
{
    const TRUVRecordID id = InsertWithBlob("kept");
    StandOn(cursor, id);
    const int32_t before = MemoryManager.Allocated();
    WriteBlob(cursor, "thrown away");
    table->CancelRecordEdit(&cursor, false);
    // Equality checks two things at once: a higher figure would mean the new block was left
    // behind, a lower one that the stored block was freed along with it.
    EXPECT_EQ(MemoryManager.Allocated(), before);
    StandOn(cursor, id);
    EXPECT_EQ(ReadBlob(cursor), "kept");
}

TEST_F(MemoryBlobTest, AClearedStreamMakesTheFieldNull)
{
    const TRUVRecordID id = InsertWithBlob("to be cleared");
    StandOn(cursor, id);
    WriteBlob(cursor, "");
    // The null bit is set as soon as the stream closes, before UpdateRecord stores the record.
    EXPECT_TRUE(GetBufferBit(1, cursor.RecordBuffer));
    ASSERT_TRUE(table->UpdateRecord(&cursor));
    StandOn(cursor, id);
    EXPECT_EQ(ReadBlob(cursor), "<null>");
}

TEST_F(MemoryBlobTest, AnUnmodifiedStreamIsNotStoredBack)
{
    const TRUVRecordID id = InsertWithBlob("same");
    StandOn(cursor, id);
    // The buffer keeps pointing to the stored block, so the read below finds the old value
    // although other bytes were written to the stream.
    WriteBlob(cursor, "written but not marked", false);
    EXPECT_EQ(ReadBlob(cursor), "same");
}

TEST_F(MemoryBlobTest, AnUpdateThatLeavesTheBlobKeepsItsBlock)
{
    const TRUVRecordID id = InsertWithBlob("untouched");
    StandOn(cursor, id);
    const int32_t before = MemoryManager.Allocated();
    const int32_t newID = 42;
    SetFieldDataToBuffer(0, *table->FieldManager->FieldDefs, &newID, cursor.RecordBuffer);
    ASSERT_TRUE(table->UpdateRecord(&cursor));
    // The buffer and the stored record share one block here. The update must neither copy it nor
    // take it for a replaced one and free it, so the figure stays exactly the same.
    EXPECT_EQ(MemoryManager.Allocated(), before);
    StandOn(cursor, id);
    EXPECT_EQ(ReadBlob(cursor), "untouched");
}

TEST_F(MemoryBlobTest, UpdatingARecordAnotherCursorDeletedAnswersFalseAndFreesNothing)
{
    // The victim lies between two other records, so an update that went to a neighbour instead
    // would not be hidden by an empty table.
    InsertWithBlob("before");
    const TRUVRecordID id = InsertWithBlob("victim");
    InsertWithBlob("after");
    // Both cursors read the record while it still exists. The first one then edits a copy whose
    // stored record is gone, and whose old BLOB block was freed by the other cursor's delete.
    StandOn(cursor, id);
    StandOn(other, id);
    ASSERT_TRUE(table->DeleteRecord(&other));
    WriteBlob(cursor, "new value of a deleted record");
    // The readings are taken after WriteBlob, so they measure UpdateRecord alone. Any free in that
    // call would hit either the block already released by the delete or the new one that the
    // buffer still owns.
    const int32_t before = MemoryManager.Allocated();
    const int32_t frees = MemoryManager.FreeAndNillMemCalls();
    EXPECT_FALSE(table->UpdateRecord(&cursor));
    EXPECT_EQ(MemoryManager.Allocated(), before);
    EXPECT_EQ(MemoryManager.FreeAndNillMemCalls(), frees);
    table->CancelRecordEdit(&cursor, false);  // the buffer still owns its new block
    EXPECT_EQ(table->GetTotalRecordCount(), 2);
}

TEST_F(MemoryBlobTest, StreamModesAndRefusals)
{
    const TRUVRecordID id = InsertWithBlob("read only");
    StandOn(cursor, id);
    std::unique_ptr<TRUVStream> reader(table->OpenBlobStream(&cursor, false, 1, 1));
    auto& local = dynamic_cast<TRUVLocalBLOBStream&>(*reader);
    EXPECT_EQ(local.FieldNo, 1);
    EXPECT_EQ(local.Cursor, &cursor);
    EXPECT_FALSE(local.PlainStream);
    EXPECT_EQ(local.Owner, nullptr);
    char byte = 'x';
    ExpectEngineErrorStart([&] { reader->Write(&byte, 1); }, 10115, "Cannot write to read only stream");
    ExpectEngineErrorStart([&] { reader->SetSize(0); }, 10116, "Cannot write to read only stream");
    // The refused calls left the stream usable. Position 5 in \"read only\" is the start of
    // \"only\", which the four bytes read next confirm.
    EXPECT_EQ(reader->Seek(5, soFromBeginning), 5);
    char text[4] = {};
    EXPECT_EQ(reader->Read(text, 4), 4);
    EXPECT_EQ(std::string(text, 4), "only");

    // Mode 2 opens the stored value for reading and appending.
    std::unique_ptr<TRUVStream> appender(table->OpenBlobStream(&cursor, false, 2, 1));
    // The nine characters of \"read only\" are there from the start, while a mode 0 stream begins
    // without the stored value.
    EXPECT_EQ(appender->GetSize(), 9);

    table->FieldManager->FieldDefs->GetFieldDef(1)->BlobBlockSize = 0;
    ExpectEngineErrorStart([&] { table->OpenBlobStream(&cursor, false, 0, 1); }, 10420,
                      "Stream block size = 0 is not allowed");
    // The block size must be valid again before the checks below, which expect the missing block
    // to be reported and not the block size.
    table->FieldManager->FieldDefs->GetFieldDef(1)->BlobBlockSize = 102400;

    // A non-null field without block is a broken buffer, not a crash.
    NewRecord(cursor, 5);
    SetBufferBit(false, 1, cursor.RecordBuffer);
    ExpectEngineErrorStart([&] { table->OpenBlobStream(&cursor, false, 1, 1); }, 10112, "Nil pointer occured");
    ExpectEngineErrorStart([&] { table->FreeBlobData(cursor.RecordBuffer, 1); }, 10118, "Nil pointer occured");
}

TEST_F(MemoryBlobTest, DeletesAndClearingFreeEveryStoredBlock)
{
    for (int i = 0; i < 5; ++i)
        InsertWithBlob("value " + std::to_string(i));
    StandOn(cursor, TRUVRecordID{2, 0});
    ASSERT_TRUE(table->DeleteRecord(&cursor));
    // Half the table through a hand-built set, record by record.
    TRUVRecordBitmap set(table);
    // Slots 0, 1, 3 and 4 are live at this point. The set takes 0 and 4, so slots 1 and 3 must
    // survive, which gives the count of 2.
    set.AddRecordID(TRUVRecordID{0, 0});
    set.AddRecordID(TRUVRecordID{4, 0});
    set.SetReady(true);
    // The cursor only borrows the set, a local of this test. The pointer is taken back below,
    // because the cursor is used again, here and in TearDown, where the set no longer exists.
    cursor.RecordBitmap = &set;
    cursor.OnFilterRecord = [](TRUVCursor&) { return true; };
    table->DeleteAllRecords(&cursor);
    // Without set and filter the cursor sees the whole table again, so the next DeleteAllRecords
    // takes the path that clears everything at once.
    cursor.RecordBitmap = nullptr;
    cursor.OnFilterRecord = nullptr;
    EXPECT_TRUE(cursor.Bof);
    EXPECT_EQ(table->GetTotalRecordCount(), 2);
    // The rest at once. TearDown checks that no block is left.
    table->DeleteAllRecords(&cursor);
    EXPECT_EQ(table->GetTotalRecordCount(), 0);
    InsertWithBlob("left for the table's destructor");
}

// ----- failure injection -----

// A slot store that refuses or fails on demand.
class FailingRecords : public TRUVMemoryRecordManager {
public:
    using TRUVMemoryRecordManager::TRUVMemoryRecordManager;
    // Refuse makes a call answer false, Throw makes it raise error 99001. The two are kept apart
    // because the table may report them differently to its caller.
    enum class Mode { None, Refuse, Throw };
    // The fault strikes before the base method runs, so the slot store itself is unchanged, and
    // whatever has to be undone was done by the table around it. The update and delete overrides
    // work the same way.
    bool AddRecord(uint8_t* buffer, TRUVRecordID& id, int32_t session) override
    {
        if (Fail(addMode))
            return false;
        return TRUVMemoryRecordManager::AddRecord(buffer, id, session);
    }
    bool UpdateRecord(uint8_t* buffer, const TRUVRecordID& id, int32_t session) override
    {
        if (Fail(updateMode))
            return false;
        return TRUVMemoryRecordManager::UpdateRecord(buffer, id, session);
    }
    bool DeleteRecord(TRUVRecordID& id, int32_t session) override
    {
        if (Fail(deleteMode))
            return false;
        return TRUVMemoryRecordManager::DeleteRecord(id, session);
    }
    Mode addMode = Mode::None, updateMode = Mode::None, deleteMode = Mode::None;

private:
    // Takes the mode by reference and resets it before acting, so a fault strikes once. Calls the
    // table makes while undoing the operation, and the next test case, reach the real store again.
    static bool Fail(Mode& mode)
    {
        const Mode now = mode;
        mode = Mode::None;
        if (now == Mode::Throw)
            throw ERUVException(99001, "Injected record store failure");
        return now == Mode::Refuse;
    }
};

class FailingMemoryTable : public TRUVMemoryTableData {
public:
    using TRUVMemoryTableData::TRUVMemoryTableData;
    // Puts the failing store where the table would build its normal one. Failing() casts without a
    // check and relies on this override being the one that created the manager.
    void CreateRecordManager(int32_t) override
    {
        RecordManager.reset();
        RecordManager = std::make_unique<FailingRecords>(this, AllocBy, GetRecordBufferSize());
    }
    FailingRecords& Failing() { return static_cast<FailingRecords&>(*RecordManager); }
};

class FailureInjectionTest : public ::testing::Test {
public:
    void SetUp() override
    {
        StartEngineDatabases();
        cursor.TableName = "Faults";
        // The table is built here and handed to the database, because GetTableData would make a
        // plain memory table. The name is set by hand, as the constructor takes only the database
        // and the growth step. After the move the database owns the object.
        auto made = std::make_unique<FailingMemoryTable>(MemoryDatabase, 100);
        made->TableName = "Faults";
        table = static_cast<FailingMemoryTable*>(MemoryDatabase->AddTableData(std::move(made)));
        SuiteDefinitions definitions;
        // A second index beside BY_VAL gives the tests a failure halfway: when BY_ID fails, the
        // change already made to BY_VAL has to be undone.
        TRUVIndexDef* second = definitions.indexes.AddIndexDef();
        second->Name = "BY_ID";
        second->SetColumnCount(1);
        second->GetColumn(0).FieldName = "ID";
        table->CreateTable(&cursor, definitions.fields, definitions.constraints, definitions.indexes);
        table->OpenTable(&cursor);
        cursor.Attach(*table);
        // Fills slots 0 to 3 with (0,0), (1,10), (2,20) and (3,30), the state that each failed
        // operation must leave intact.
        for (int i = 0; i < 4; ++i)
            Insert(i, 10 * i);
    }
    void TearDown() override
    {
        // The hook is static and outlives the test, so it is cleared before the table is closed
        // and deleted.
        InMemoryIndex::faultHook = nullptr;
        table->CloseTable(&cursor);
        table->DeleteTable(nullptr, false, false);
        StopEngineDatabases();
    }

    bool Insert(int32_t id, int32_t value)
    {
        std::fill(cursor.record.begin(), cursor.record.end(), 0);
        SetFieldDataToBuffer(0, *table->FieldManager->FieldDefs, &id, cursor.RecordBuffer);
        SetFieldDataToBuffer(1, *table->FieldManager->FieldDefs, &value, cursor.RecordBuffer);
        return table->InsertRecord(&cursor);
    }

    // Records in natural order and each index's keys, as (ID, VAL) pairs.
    std::string Snapshot()
    {
        std::string out;
        const TRUVFieldDefs& fields = *table->FieldManager->FieldDefs;
        auto describe = [&](const uint8_t* buffer) {
            int32_t id = 0, value = 0;
            GetFieldDataFromBuffer(0, fields, &id, buffer);
            GetFieldDataFromBuffer(1, fields, &value, buffer);
            return "(" + std::to_string(id) + "," + std::to_string(value) + ")";
        };
        // Reading goes into a separate buffer and through a request of its own, so a snapshot
        // changes neither the cursor's position nor its record.
        std::vector<uint8_t> scratch(cursor.record.size());
        // Order -1 walks the records without an index, the following rounds walk one index each.
        // The first snapshot therefore starts \"records:(0,0)(1,10)(2,20)(3,30)\" and ends
        // \"count:4\".
        for (int32_t order = -1; order < table->IndexManager->IndexDefs->GetCount(); ++order) {
            TRUVNavigationRequest request;
            request.Mode = grmNext;
            request.Bof = true;
            request.IndexID = order < 0 ? -1 : table->IndexManager->IndexDefs->GetIndexDef(order)->ObjectID;
            request.RecordBuffer = scratch.data();
            out += order < 0 ? "records:" : " index:";
            for (;;) {
                table->NavigateRecord(0, request);
                if (request.Result != nrRecordRead)
                    break;
                out += describe(scratch.data());
            }
            // The number of keys is added to what the walk found, four per index at the start. A
            // leftover or missing key thus shows even if navigation happens to return the same
            // records.
            if (order >= 0)
                out += "#" + std::to_string(
                                 InMemoryIndex::KeysOf(table, request.IndexID).size());
        }
        return out + " count:" + std::to_string(table->GetTotalRecordCount());
    }

    // Makes the named index's next key change of the operation fail once.
    static void FailIndexOnce(const std::string& operation, const std::string& indexName)
    {
        // The flag is shared because std::function copies the lambda: every copy must see that the
        // fault has struck. It is cleared before the throw, so key changes made to undo the
        // operation get through.
        auto armed = std::make_shared<bool>(true);
        InMemoryIndex::faultHook = [=](const std::string& op, const std::string& name) {
            if (*armed && op == operation && name == indexName) {
                *armed = false;
                throw ERUVException(99002, "Injected index failure");
            }
        };
    }

    void StandOn(int32_t slot)
    {
        // Drops any index order, so the record is fetched by its slot alone.
        cursor.CurrentIndexID = -1;
        cursor.CurrentRecordID = TRUVRecordID{slot, 0};
        cursor.Bof = cursor.Eof = false;
        ASSERT_EQ(table->GetRecord(&cursor, grmCurrent), nrRecordRead);
        cursor.old = cursor.record;
    }

    SuiteCursor cursor;
    InMemoryIndexScope indexes;
    FailingMemoryTable* table = nullptr;
};

TEST_F(FailureInjectionTest, EveryFailedStepLeavesRecordsAndIndexesAsTheyWere)
{
    using Mode = FailingRecords::Mode;
    struct Case {
        const char* label;
        std::function<void(FailureInjectionTest&)> arm;
        std::function<bool(FailureInjectionTest&)> run;  // false: the call reported failure
        int32_t errorCode;                               // 0: answered false
    };
    auto insert = [](FailureInjectionTest& t) { return t.Insert(99, 55); };
    // Turns (2,20) into (77,5). Both fields change so that both indexes get a new key; with one
    // field unchanged, the fault set for its index might never be reached.
    auto update = [](FailureInjectionTest& t) {
        t.StandOn(2);
        const int32_t newID = 77, newValue = 5;
        SetFieldDataToBuffer(0, *t.table->FieldManager->FieldDefs, &newID, t.cursor.RecordBuffer);
        SetFieldDataToBuffer(1, *t.table->FieldManager->FieldDefs, &newValue, t.cursor.RecordBuffer);
        return t.table->UpdateRecord(&t.cursor);
    };
    auto remove = [](FailureInjectionTest& t) {
        t.StandOn(1);
        return t.table->DeleteRecord(&t.cursor);
    };
    // A store that throws is reported in two ways: an insert turns it into a false answer, hence
    // code 0, while update and delete let 99001 through. Index failures reach the caller as 99002
    // in all three operations.
    const Case cases[] = {
        {"insert: the store refuses", [](auto& t) { t.table->Failing().addMode = Mode::Refuse; }, insert, 0},
        {"insert: the store fails", [](auto& t) { t.table->Failing().addMode = Mode::Throw; }, insert, 0},
        {"insert: the first index fails", [](auto&) { FailIndexOnce("insert", "BY_VAL"); }, insert, 99002},
        {"insert: the second index fails", [](auto&) { FailIndexOnce("insert", "BY_ID"); }, insert, 99002},
        {"update: the first index fails", [](auto&) { FailIndexOnce("update", "BY_VAL"); }, update, 99002},
        {"update: the second index fails", [](auto&) { FailIndexOnce("update", "BY_ID"); }, update, 99002},
        {"update: the store refuses", [](auto& t) { t.table->Failing().updateMode = Mode::Refuse; }, update, 0},
        {"update: the store fails", [](auto& t) { t.table->Failing().updateMode = Mode::Throw; }, update, 99001},
        {"delete: the first index fails", [](auto&) { FailIndexOnce("delete", "BY_VAL"); }, remove, 99002},
        {"delete: the second index fails", [](auto&) { FailIndexOnce("delete", "BY_ID"); }, remove, 99002},
        {"delete: the store refuses", [](auto& t) { t.table->Failing().deleteMode = Mode::Refuse; }, remove, 0},
        {"delete: the store fails", [](auto& t) { t.table->Failing().deleteMode = Mode::Throw; }, remove, 99001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The cases share one table, so each starts from what the previous one left. Comparing
        // with a snapshot taken just before the call keeps a failure from being blamed on the
        // wrong case.
        const std::string before = Snapshot();
        c.arm(*this);
        int32_t code = 0;
        // Starts as true so that a case expecting a false answer also fails when the call throws
        // instead of returning.
        bool answered = true;
        try {
            answered = c.run(*this);
        } catch (const ERUVException& e) {
            code = e.NativeError();
        }
        InMemoryIndex::faultHook = nullptr;
        if (c.errorCode != 0)
            EXPECT_EQ(code, c.errorCode);
        else
            EXPECT_FALSE(answered);
        EXPECT_EQ(Snapshot(), before);
    }
    // And the table still works.
    EXPECT_TRUE(Insert(100, 1));
    // Proves that records and indexes still accept changes after twelve failures: four records,
    // one inserted, slot 0 deleted, four left.
    StandOn(0);
    EXPECT_TRUE(table->DeleteRecord(&cursor));
    EXPECT_EQ(table->GetTotalRecordCount(), 4);
}

// ----- table and database operations -----

class MemoryTableTest : public ::testing::Test {
protected:
    // Makes a table with the suite's definitions but does not open it, since several refusals
    // depend on whether a cursor has it open. Tests call OpenTable and CloseTable themselves.
    TRUVTableData* Create(SuiteCursor& c, const std::string& name)
    {
        c.TableName = name;
        c.MemoryTableAllocBy = 10;
        TRUVTableData* table = MemoryDatabase->GetTableData(&c);
        SuiteDefinitions definitions;
        table->CreateTable(&c, definitions.fields, definitions.constraints, definitions.indexes);
        c.Attach(*table);
        return table;
    }

    InMemoryIndexScope indexes;
    EngineDatabasesScope databases;
};

TEST_F(MemoryTableTest, DatabasesStartOnceAndAreListed)
{
    EXPECT_EQ(MemoryDatabase->DatabaseName, "MEMORY");
    EXPECT_EQ(TemporaryDatabase->DatabaseName, "TEMP");
    EXPECT_EQ(TRUVDatabaseDataList::Find("MEMORY"), MemoryDatabase);
    EXPECT_EQ(TRUVDatabaseDataList::Find("TEMP"), TemporaryDatabase);
    // A second start must keep the running instance; a new one would leave tables and cursors
    // pointing to the old.
    TRUVMemoryDatabaseData* first = MemoryDatabase;
    StartEngineDatabases();
    EXPECT_EQ(MemoryDatabase, first);
}

TEST_F(MemoryTableTest, EverySessionOfMemoryHasIDZero)
{
    fakes::FakeDatabase other;
    fakes::FakeSession session(other);
    // A number other than 0, so that the check proves ConnectSession overwrote it. The session is
    // a local and has to be disconnected before it goes, because the database lives on.
    session.SessionID = 17;
    MemoryDatabase->ConnectSession(&session);
    EXPECT_EQ(session.SessionID, 0);
    MemoryDatabase->DisconnectSession(&session);
}

TEST_F(MemoryTableTest, RefusalsAndTheirCodes)
{
    SuiteCursor a, b;
    TRUVTableData* table = Create(a, "Alpha");
    Create(b, "Beta");
    table->OpenTable(&a);
    // The cursor argument is null, so the refusal rests on the table being open, not on who asks.
    ExpectEngineErrorStart([&] { table->EmptyTable(nullptr); }, 10072,
                      "Cannot delete table 'Alpha'. Table is open by another dataset");
    table->CloseTable(&a);
    // The name differs from the existing \"Beta\" in letter case, so this also shows that names
    // are compared without regard to case.
    ExpectEngineErrorStart([&] { table->RenameTable(&a, "BETA"); }, 11491,
                      "Cannot rename table 'Alpha' to 'BETA' - table with such name already exists");
    table->RenameTable(&a, "ALPHA");  // its own name in other letters
    EXPECT_EQ(table->TableName, "ALPHA");
    ExpectEngineErrorStart([&] { table->GetLastAutoincValue(5, 0); }, 30335, "Field #5 not found");
    ExpectEngineErrorStart([&] { table->SetLastAutoincValue(5, &a, 1); }, 10575, "Field #5 not found");
    TRUVMemoryStream stream;
    table->OpenTable(&a);
    ExpectEngineErrorStart([&] { table->SaveToStream(stream, 0, 0, 0); }, 10153,
                           "Cannot save table 'Alpha'. Table is open by another dataset");
    ExpectEngineErrorStart([&] { table->LoadFromStream(&b, stream); }, 10152,
                           "Cannot load table 'Alpha'. Table is open by another dataset");
    // An open table would be refused with 10152. Closing it first lets the call get as far as the
    // check for the missing cursor.
    table->CloseTable(&a);
    ExpectEngineErrorStart([&] { table->LoadFromStream(nullptr, stream); }, 11607, "Nil pointer occured");
    // None of the refused calls wrote a byte, not even a stream header.
    EXPECT_EQ(stream.GetSize(), 0);

    TRUVFieldDefs none;
    TRUVIndexDefs noIndexes;
    TRUVConstraintDefs noConstraints;
    SuiteCursor c;
    c.TableName = "Empty";
    ExpectEngineErrorStart([&] { MemoryDatabase->GetTableData(&c)->CreateTable(&c, none, noConstraints, noIndexes); },
                      10025, "Error creating table - no fields were specified");

    ExpectEngineErrorStart([&] { table->LocateByExpression(&a, nullptr); }, 11375, "Nil pointer occured");
    std::vector<std::string> names{"VAL"};
    // The index of the last value counts from 0 and is inclusive, so 1 announces two values while
    // there is one field name. The message counts from 1 and therefore speaks of item 2.
    ExpectEngineErrorStart([&] { table->UpdateAllRecords(&a, names, false, 1, {}); }, 11448,
                      "Invalid item number - ItemNo = 2, ItemCount = 1");
}

TEST_F(MemoryTableTest, UpdateAllAndDeleteAllWorkOnEveryRecord)
{
    SuiteCursor c;
    TRUVTableData* table = Create(c, "Bulk");
    table->OpenTable(&c);
    // The bulk update works with field names, so the cursor gets its own copy of the table's
    // fields, with field i mapped to table field i.
    c.FieldDefs.Assign(*table->FieldManager->FieldDefs);
    c.TableFieldDefs.Assign(*table->FieldManager->FieldDefs);
    for (int32_t i = 0; i < c.FieldDefs.GetCount(); ++i)
        c.FieldDefs.GetFieldDef(i)->TableFieldNo = i;
    const TRUVFieldDefs& fields = *table->FieldManager->FieldDefs;
    for (int32_t i = 0; i < 5; ++i) {
        std::fill(c.record.begin(), c.record.end(), 0);
        SetFieldDataToBuffer(0, fields, &i, c.RecordBuffer);
        SetFieldDataToBuffer(1, fields, &i, c.RecordBuffer);
        ASSERT_TRUE(table->InsertRecord(&c));
    }
    TRUVVariant seven;
    seven.SetAsInteger(7);
    std::vector<std::string> names{"VAL"};
    ExpectEngineErrorStart([&] { table->UpdateAllRecords(&c, {"NOPE"}, false, 0, {&seven}); }, 11447,
                      "Cannot find field NOPE in table Bulk");
    // The values are passed as pointers, so the variant stays the test's own and must live until
    // the call returns.
    table->UpdateAllRecords(&c, names, false, 0, {&seven});
    // Reads back through the first index instead of slot order, so the keys must have followed the
    // update. All five records now hold 7, and the count below shows that none was lost among
    // equal values.
    c.CurrentIndexID = table->IndexManager->IndexDefs->GetIndexDef(0)->ObjectID;
    c.SetToBOF();
    int read = 0;
    while (table->GetRecord(&c, grmNext) == nrRecordRead) {
        int32_t value = 0;
        ASSERT_TRUE(GetFieldDataFromBuffer(1, fields, &value, c.RecordBuffer));
        EXPECT_EQ(value, 7);
        ++read;
    }
    EXPECT_EQ(read, 5);
    table->DeleteAllRecords(&c);
    EXPECT_EQ(table->GetTotalRecordCount(), 0);
    EXPECT_TRUE(c.Bof);
    // Clearing the table at once must empty the indexes as well, or they would hold keys of
    // records that no longer exist.
    EXPECT_TRUE(InMemoryIndex::KeysOf(table, c.CurrentIndexID).empty());
    table->CloseTable(&c);
}

}  // namespace
}  // namespace ruv

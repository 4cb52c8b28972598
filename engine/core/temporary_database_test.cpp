// Tests of the temporary engine: records in memory up to the limit and then
// in the overflow file, BLOB values in the BLOB file, emptying, dropping with
// the last cursor, the private temporary files, and the temporary table
// stream: a round trip, an independent Python reader of its record part, and
// damaged streams that must give engine errors only.
#include "engine/core/temporary_database.h"

#include "engine/core/core_fakes.h"
#include "engine/core/engine_databases.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/record_suite_support.h"
#include "engine/core/temporary_record_manager.h"
#include "engine/core/stream_mutations.h"
#include "engine/core/temporary_stream_damage.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace ruv {
namespace {

using fakes::InMemoryIndexScope;
using recordsuite::SuiteCursor;

// Takes the names of the folder's entries as a sorted set, so two snapshots compare equal whatever
// order the directory iterator yields them in.
std::set<std::string> PrivateFolderEntries()
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TemporaryPath()))
        names.insert(entry.path().filename().string());
    return names;
}

// Helpers share one fixed layout: field 0 is ID, field 1 is DATA and field 2, when asked for, is
// AUTO. WriteBlob, ReadBlob and IdOf use these numbers directly, so a field inserted before them
// in Create breaks all three. The usual path is Create, then Insert (NewRecord, WriteBlob,
// InsertRecord), then ReadAll, and CloseTable at the end of the test.
class TemporaryTableTest : public ::testing::Test {
protected:
    // TemporaryDatabase is used between these two calls only; a table must be closed or freed in
    // the test body, before TearDown stops the engine.
    void SetUp() override { StartEngineDatabases(); }
    void TearDown() override { StopEngineDatabases(); }

    // ID integer, DATA BLOB (and AUTO autoinc with withAutoinc), index BY_ID.
    TRUVTemporaryTableData& Create(SuiteCursor& c, const std::string& name, bool withAutoinc = false,
                                   bool withIndex = true)
    {
        // The name goes into the cursor first, because the database names a new table object after
        // the cursor's table.
        c.TableName = name;
        auto* table = static_cast<TRUVTemporaryTableData*>(TemporaryDatabase->GetTableData(&c));
        TRUVFieldDefs fields;
        TRUVFieldDef* id = fields.AddFieldDef();
        id->Name = "ID";
        id->SetDataType(AdvancedType::Integer, 0);
        TRUVFieldDef* data = fields.AddFieldDef();
        data->Name = "DATA";
        data->SetDataType(AdvancedType::Memo, 0);
        if (withAutoinc) {
            TRUVFieldDef* autoinc = fields.AddFieldDef();
            autoinc->Name = "AUTO";
            autoinc->SetDataType(AdvancedType::AutoInc, 0);
        }
        TRUVIndexDefs indexes;
        // A table without the index is what AppendRecord needs: with BY_ID present it declines
        // each record, since a key would have to be added.
        if (withIndex) {
            TRUVIndexDef* index = indexes.AddIndexDef();
            index->Name = "BY_ID";
            index->SetColumnCount(1);
            index->GetColumn(0).FieldName = "ID";
        }
        TRUVConstraintDefs constraints;
        // The table is created, then opened by the cursor, then attached to it. From here on the
        // cursor counts as an open one, so its CloseTable decides whether the table lives on.
        table->CreateTable(&c, fields, constraints, indexes);
        table->OpenTable(&c);
        c.Attach(*table);
        return *table;
    }

    // Builds a fresh record in the cursor's buffer, with bit i of the buffer marking field i as
    // null. Every field starts null and only ID is then given a value, so DATA and AUTO stay null
    // unless the test sets them before the insert.
    void NewRecord(TRUVTableData& table, SuiteCursor& c, int32_t id)
    {
        std::fill(c.record.begin(), c.record.end(), 0);
        for (int32_t i = 0; i < table.FieldManager->FieldDefs->GetCount(); ++i)
            SetBufferBit(true, i, c.RecordBuffer);
        SetFieldDataToBuffer(0, *table.FieldManager->FieldDefs, &id, c.RecordBuffer);
    }

    // Puts the text into the BLOB file and its position into the cursor's record buffer. It must
    // therefore run after NewRecord, which wipes the buffer, and before InsertRecord, which stores
    // it.
    void WriteBlob(TRUVTableData& table, SuiteCursor& c, const std::string& text)
    {
        // The stream stays owned here: CloseBlobStream gets a plain pointer, and the object is
        // deleted when this helper returns.
        std::unique_ptr<TRUVStream> stream(table.OpenBlobStream(&c, true, 0, 1));
        if (!text.empty()) {
            ASSERT_EQ(stream->Write(text.data(), int32_t(text.size())), int32_t(text.size()));
        }
        // CloseBlobStream appends modified values, so the mark is set by hand before the close,
        // also for an empty text.
        stream->Modified = 1;
        table.CloseBlobStream(&c, 1, stream.get());
    }

    // Reads DATA of the record now in the cursor's buffer. The null bit is tested before a stream
    // is opened, and null gives its own marker text, so that it cannot be mistaken for an empty
    // value.
    std::string ReadBlob(TRUVTableData& table, SuiteCursor& c)
    {
        if (GetBufferBit(1, c.RecordBuffer))
            return "<null>";
        std::unique_ptr<TRUVStream> stream(table.OpenBlobStream(&c, false, 1, 1));
        std::string text(size_t(stream->GetSize()), '\0');
        if (!text.empty()) {
            // EXPECT and not ASSERT, because the ASSERT macros return without a value and so only
            // compile in functions returning void.
            EXPECT_EQ(stream->Read(text.data(), int32_t(text.size())), int32_t(text.size()));
        }
        return text;
    }

    // An empty blob text means a null DATA: nothing is written to the BLOB file and the null bit
    // from NewRecord stays.
    void Insert(TRUVTableData& table, SuiteCursor& c, int32_t id, const std::string& blob)
    {
        NewRecord(table, c, id);
        if (!blob.empty())
            WriteBlob(table, c, blob);
        ASSERT_TRUE(table.InsertRecord(&c));
    }

    static int32_t IdOf(TRUVTableData& table, const SuiteCursor& c)
    {
        // Starts at -1, an ID that none of these tests inserts.
        int32_t id = -1;
        GetFieldDataFromBuffer(0, *table.FieldManager->FieldDefs, &id, c.RecordBuffer);
        return id;
    }

    // "id:blob" of every record in natural order.
    std::vector<std::string> ReadAll(TRUVTableData& table, SuiteCursor& c)
    {
        // Index ID -1 selects natural order, which is the order of appending. Any answer other
        // than nrRecordRead ends the loop, so a read that fails midway shows up as a list that is
        // too short. The cursor is left where the last read put it, not where it was before.
        std::vector<std::string> rows;
        c.CurrentIndexID = -1;
        c.SetToBOF();
        while (table.GetRecord(&c, grmNext) == nrRecordRead)
            rows.push_back(std::to_string(IdOf(table, c)) + ":" + ReadBlob(table, c));
        return rows;
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so it covers the
    // whole life of the engine databases in each test.
    InMemoryIndexScope indexes;
};

TEST_F(TemporaryTableTest, RecordsPastTheMemoryLimitGoToTheOverflowFileAndReadBackAtOnce)
{
    SuiteCursor c;
    TRUVTemporaryTableData& table = Create(c, "TEMPORARY_TABLE_1");
    TRUVTemporaryRecordManager& records = table.Records();
    // The limit counts records. With 2, records 0 and 1 stay in memory and each later one belongs
    // to the overflow file. It is set while the table is still empty.
    records.MemoryLimit = 2;
    Insert(table, c, 0, "zero");
    Insert(table, c, 1, "one");
    EXPECT_EQ(records.MemoryCount, 2);
    EXPECT_EQ(records.OverflowFile, nullptr);
    Insert(table, c, 2, "two");
    // Record numbers count from 0 and the low part comes first, so the third record is {2, 0}.
    EXPECT_EQ(c.CurrentRecordID, (TRUVRecordID{2, 0}));
    EXPECT_EQ(records.MemoryCount, 2);
    ASSERT_NE(records.OverflowFile, nullptr);
    // The overflow file exists already, but the record itself still waits in the write buffer; the
    // next read has to find it there or flush it.
    EXPECT_EQ(records.BufferedCount, 1);
    ASSERT_EQ(table.GetRecord(&c, grmCurrent), nrRecordRead);  // flushes the waiting record first
    EXPECT_EQ(IdOf(table, c), 2);
    EXPECT_EQ(records.BufferedCount, 0);
    EXPECT_EQ(ReadBlob(table, c), "two");
    for (int i = 3; i < 6; ++i)
        Insert(table, c, i, "value " + std::to_string(i));
    EXPECT_EQ(ReadAll(table, c),
              (std::vector<std::string>{"0:zero", "1:one", "2:two", "3:value 3", "4:value 4", "5:value 5"}));
    EXPECT_TRUE(records.RecordExists(TRUVRecordID{0, 0}, -1));
    // Six records have the numbers 0 to 5, so 6 is the first number that does not exist.
    EXPECT_FALSE(records.RecordExists(TRUVRecordID{6, 0}, -1));
    // SetRecNo counts from 1 while the IDs here count from 0: position 4 holds ID 3, which lies in
    // the overflow file.
    table.SetRecNo(&c, 4);
    EXPECT_EQ(table.GetRecNo(&c), 4);
    ASSERT_EQ(table.GetRecord(&c, grmCurrent), nrRecordRead);
    EXPECT_EQ(IdOf(table, c), 3);
    // Through the index too.
    c.CurrentIndexID = table.IndexManager->IndexDefs->GetIndexDef(0)->ObjectID;
    // Stepping back from the end of the index must give the highest key, 5, and fetch its record
    // from the overflow file.
    c.SetToEOF();
    ASSERT_EQ(table.GetRecord(&c, grmPrior), nrRecordRead);
    EXPECT_EQ(IdOf(table, c), 5);
    table.CloseTable(&c);
}

// A read in natural order without a filter takes the record store's step
// straight; every answer, position and record must be the general read's
// (TRUVTableData::GetRecord) from every place: before the first and after
// the last record, on the first, a middle and the last one, on a record
// number past the end; records in memory and in the overflow file.
TEST_F(TemporaryTableTest, PlainReadsMoveAsTheGeneralReadDoes)
{
    SuiteCursor plain;
    TRUVTemporaryTableData& table = Create(plain, "TEMPORARY_TABLE_1");
    SuiteCursor general;
    general.TableName = plain.TableName;
    // Both cursors open the same table, so the two ways of reading work on one record store and
    // can differ only through the cursor and the read itself.
    table.OpenTable(&general);
    general.Attach(table);
    struct Start {
        const char* name;
        TRUVRecordID recordID;
        bool bof, eof;
    };
    // Each place is a record ID with the two end flags. The last one has 1 in its high part,
    // record number 4294967296, so a step that looked at the low 32 bits alone would take it for
    // record 0.
    const Start starts[] = {{"before the first", {0, 0}, true, false}, {"after the last", {5, 0}, false, true},
                            {"first", {0, 0}, false, false},           {"middle", {2, 0}, false, false},
                            {"last", {5, 0}, false, false},            {"past the end", {9, 0}, false, false},
                            {"a number past 32 bits", {0, 1}, false, false}};
    // Eight steps are more than the six records, so a straight run passes the end from any start.
    // From before the first record, six steps read, the seventh meets the end and the eighth asks
    // again from there. The mixed paths turn round on the way.
    const std::vector<uint8_t> paths[] = {
        {grmNext, grmNext, grmNext, grmNext, grmNext, grmNext, grmNext, grmNext},
        {grmPrior, grmPrior, grmPrior, grmPrior, grmPrior, grmPrior, grmPrior, grmPrior},
        {grmCurrent, grmNext, grmCurrent, grmPrior, grmPrior, grmNext, grmCurrent},
        {grmPrior, grmNext, grmNext, grmPrior, grmCurrent},
    };
    auto compare = [&](const char* stage) {
        for (const Start& start : starts) {
            for (const std::vector<uint8_t>& path : paths) {
                SCOPED_TRACE(std::string(stage) + ", from " + start.name + ", first step " + std::to_string(path[0]));
                // Both cursors are put back to the same place before each path, so no path depends
                // on the one before. The fill byte makes a difference visible when one read writes
                // to the record buffer and the other leaves it alone.
                for (SuiteCursor* c : {&plain, &general}) {
                    c->CurrentIndexID = -1;
                    c->CurrentRecordID = start.recordID;
                    c->Bof = start.bof;
                    c->Eof = start.eof;
                    std::fill(c->record.begin(), c->record.end(), uint8_t(0xA5));
                }
                for (const uint8_t mode : path) {
                    // The answer, or the error raised (a step from a record
                    // number past the end reads what is not there).
                    auto answer = [&](const auto& read) {
                        // An exception becomes its message text, so both reads must raise the same
                        // error as well as give the same result. The word before a number keeps a
                        // result from looking like a message.
                        try {
                            return "result " + std::to_string(read());
                        } catch (const std::exception& e) {
                            return std::string(e.what());
                        }
                    };
                    const std::string plainAnswer = answer([&] { return table.GetRecord(&plain, mode); });
                    // The qualified name switches off virtual dispatch: the base class's read runs
                    // on the very object whose override was called just above.
                    const std::string generalAnswer =
                        answer([&] { return table.TRUVTableData::GetRecord(&general, mode); });
                    ASSERT_EQ(plainAnswer, generalAnswer) << "step " << int(mode);
                    EXPECT_EQ(plain.CurrentRecordID, general.CurrentRecordID);
                    EXPECT_EQ(plain.Bof, general.Bof);
                    EXPECT_EQ(plain.Eof, general.Eof);
                    EXPECT_EQ(plain.record, general.record);
                }
            }
        }
    };
    // With no records stored, all the starting places, the first one included, name records that
    // are not there.
    compare("empty");
    // Limit and chunk size are set before the first insert. A shift of 1 makes chunks of two
    // records, so records 0 and 1 fill one chunk, 2 opens the next, and 3 to 5 go to the overflow
    // file. The odd IDs carry BLOB values and the even ones null.
    table.Records().MemoryLimit = 3;
    table.Records().ChunkShift = 1;  // the records in memory over two chunks
    for (int32_t id = 0; id < 6; ++id)
        Insert(table, plain, id * 10, id % 2 == 0 ? "" : "blob " + std::to_string(id));
    ASSERT_NE(table.Records().OverflowFile, nullptr);
    compare("six records");
    table.CloseTable(&general);
    table.CloseTable(&plain);
}

// The append without the general insert steps stores what InsertRecord
// stores and leaves the cursor and the record store where it does (records
// copied within the stated capacity, at each step of it, into the overflow
// file); it declines (storing nothing) where a step has work: an index to
// take the key, a ready record set of the cursor to take the record.
TEST_F(TemporaryTableTest, AnAppendStoresWhatTheInsertStoresOrDeclines)
{
    SuiteCursor appended, inserted;
    TRUVTemporaryTableData& byAppend = Create(appended, "TEMPORARY_TABLE_1", false, false);
    TRUVTemporaryTableData& byInsert = Create(inserted, "TEMPORARY_TABLE_2", false, false);
    // Small numbers let ten records meet each case. Records 0 to 2 fit the first step of 3,
    // records 3 and 6 each find it used up, and from record 7 on the memory limit of 7 sends them
    // to the overflow file.
    for (TRUVTemporaryTableData* table : {&byAppend, &byInsert}) {
        table->Records().GrowthStep = 3;
        table->Records().MemoryLimit = 7;
    }
    const int32_t count = 10;
    for (int32_t id = 0; id < count; ++id) {
        SCOPED_TRACE(id);
        NewRecord(byAppend, appended, id * 3);
        NewRecord(byInsert, inserted, id * 3);
        // Two separate answers: the result says whether the append applied at all, while added is
        // what InsertRecord would have returned.
        bool added = false;
        ASSERT_TRUE(byAppend.AppendRecord(&appended, added));
        EXPECT_TRUE(added);
        EXPECT_TRUE(byInsert.InsertRecord(&inserted));
        EXPECT_EQ(appended.CurrentRecordID, inserted.CurrentRecordID);
        EXPECT_EQ(appended.Bof, inserted.Bof);
        EXPECT_EQ(appended.Eof, inserted.Eof);
        EXPECT_EQ(appended.record, inserted.record);
        const TRUVTemporaryRecordManager& a = byAppend.Records();
        const TRUVTemporaryRecordManager& b = byInsert.Records();
        EXPECT_EQ(a.RecordCount, b.RecordCount);
        EXPECT_EQ(a.MemoryCount, b.MemoryCount);
        EXPECT_EQ(a.MemoryCapacity, b.MemoryCapacity);
        EXPECT_EQ(a.BufferedCount, b.BufferedCount);
    }
    ASSERT_NE(byAppend.Records().OverflowFile, nullptr);
    EXPECT_EQ(ReadAll(byAppend, appended), ReadAll(byInsert, inserted));
    // Every stored byte reads back alike.
    appended.SetToBOF();
    inserted.SetToBOF();
    // One read more than there are records, so the answer at the end of the table and the buffer
    // it leaves are compared too.
    for (int32_t i = 0; i <= count; ++i) {
        EXPECT_EQ(byAppend.GetRecord(&appended, grmNext), byInsert.GetRecord(&inserted, grmNext));
        EXPECT_EQ(appended.record, inserted.record);
    }
    EXPECT_EQ(byAppend.GetTotalRecordCount(), count);
    // A cursor whose record set is ready: declined.
    TRUVRecordBitmap recordSet(&byAppend);
    // Only a ready record set makes the append decline, since only then would the new record have
    // to be entered in it.
    recordSet.SetReady(true);
    appended.RecordBitmap = &recordSet;
    NewRecord(byAppend, appended, 99);
    bool added = false;
    EXPECT_FALSE(byAppend.AppendRecord(&appended, added));
    // Taken off again before the table is closed; the set is also destroyed before the cursor,
    // which must not keep a pointer to it.
    appended.RecordBitmap = nullptr;
    // An index: declined.
    SuiteCursor indexed;
    TRUVTemporaryTableData& withIndex = Create(indexed, "TEMPORARY_TABLE_3");
    NewRecord(withIndex, indexed, 1);
    EXPECT_FALSE(withIndex.AppendRecord(&indexed, added));
    // The counts prove that a declined append stored nothing: still ten records here, and none in
    // the indexed table.
    EXPECT_EQ(byAppend.GetTotalRecordCount(), count);
    EXPECT_EQ(withIndex.GetTotalRecordCount(), 0);
    withIndex.CloseTable(&indexed);
    byAppend.CloseTable(&appended);
    byInsert.CloseTable(&inserted);
}

TEST_F(TemporaryTableTest, BlobValuesAreWrittenReplacedAndReadBack)
{
    SuiteCursor c;
    TRUVTemporaryTableData& table = Create(c, "TEMPORARY_TABLE_2");
    NewRecord(table, c, 1);
    // Both values go to the same record buffer before it is inserted. The second close overwrites
    // the position kept in the field, so the stored record knows the second value only.
    WriteBlob(table, c, "first");
    WriteBlob(table, c, "second value");
    ASSERT_TRUE(table.InsertRecord(&c));
    Insert(table, c, 2, "");
    EXPECT_EQ(ReadAll(table, c), (std::vector<std::string>{"1:second value", "2:<null>"}));
    // Entries are appended; the replaced one stays in the file unused.
    EXPECT_EQ(table.BlobFile->GetSize(), 20 + 5 + 20 + 12);
    table.CloseTable(&c);
}

TEST_F(TemporaryTableTest, EmptyTableLeavesAnEmptyUsableBlobFile)
{
    SuiteCursor c;
    TRUVTemporaryTableData& table = Create(c, "TEMPORARY_TABLE_3");
    Insert(table, c, 1, "gone soon");
    // EmptyTable refuses while a cursor has the table open, and the last close would drop the
    // table. Keeping it is the way to have a table that exists with no cursor on it.
    c.KeepTemporaryTable = true;
    table.CloseTable(&c);
    ASSERT_EQ(TemporaryDatabase->FindTableDataByName("TEMPORARY_TABLE_3"), &table);
    // No cursor is open at this point, so none is passed.
    table.EmptyTable(nullptr);
    EXPECT_EQ(table.GetTotalRecordCount(), 0);
    ASSERT_NE(table.BlobFile, nullptr);
    EXPECT_EQ(table.BlobFile->GetSize(), 0);
    table.OpenTable(&c);
    Insert(table, c, 2, "after emptying");
    EXPECT_EQ(ReadAll(table, c), (std::vector<std::string>{"2:after emptying"}));
    // With the flag cleared, the second close is an ordinary last close and drops the table.
    c.KeepTemporaryTable = false;
    table.CloseTable(&c);
    EXPECT_EQ(TemporaryDatabase->FindTableDataByName("TEMPORARY_TABLE_3"), nullptr);
}

TEST_F(TemporaryTableTest, AnAutoincrementFieldMakesNoSequence)
{
    SuiteCursor c;
    TRUVTemporaryTableData& table = Create(c, "TEMPORARY_TABLE_4", true);
    // With no sequence to draw from, the table does not supply a value for AUTO; the test writes
    // its own 12 into field 2.
    EXPECT_EQ(table.SequenceManager, nullptr);
    NewRecord(table, c, 1);
    const int32_t autoValue = 12;
    SetFieldDataToBuffer(2, *table.FieldManager->FieldDefs, &autoValue, c.RecordBuffer);
    ASSERT_TRUE(table.InsertRecord(&c));
    EXPECT_EQ(table.GetTotalRecordCount(), 1);
    table.CloseTable(&c);
}

TEST_F(TemporaryTableTest, TheTableGoesWithItsLastCursorUnlessThatCursorKeepsIt)
{
    SuiteCursor a, b;
    TRUVTemporaryTableData& table = Create(a, "TEMPORARY_TABLE_5");
    b.TableName = a.TableName;
    table.OpenTable(&b);
    // The cursor that created the table has no special standing: while b is still open, a's close
    // leaves the table in place.
    table.CloseTable(&a);
    EXPECT_EQ(TemporaryDatabase->FindTableDataByName(a.TableName), &table);
    // This close frees the object, so the reference is dead afterwards and the table is looked up
    // by name only.
    table.CloseTable(&b);
    EXPECT_EQ(TemporaryDatabase->FindTableDataByName(a.TableName), nullptr);

    TRUVTemporaryTableData& kept = Create(a, "TEMPORARY_TABLE_6");
    a.KeepTemporaryTable = true;
    kept.CloseTable(&a);
    EXPECT_EQ(TemporaryDatabase->FindTableDataByName("TEMPORARY_TABLE_6"), &kept);
    // No cursor holds the kept table, so the delete goes through without ignoreOpenCursors. The
    // object frees itself, and kept must not be used after this.
    kept.DeleteTable(nullptr, true, false);
    EXPECT_EQ(TemporaryDatabase->FindTableDataByName("TEMPORARY_TABLE_6"), nullptr);
}

TEST_F(TemporaryTableTest, NoFileOfTheseTablesIsReachableInThePrivateFolder)
{
    // Taken after the engine has started and before the table exists, so entries made by the start
    // do not count as differences.
    const std::set<std::string> before = PrivateFolderEntries();
    {
        SuiteCursor c;
        TRUVTemporaryTableData& table = Create(c, "TEMPORARY_TABLE_7");
        // With one record allowed in memory, three of the four go to the overflow file, and the
        // BLOB file takes 12000 bytes of text. Both kinds of file are therefore really in use when
        // the folder is listed.
        table.Records().MemoryLimit = 1;
        for (int i = 0; i < 4; ++i)
            Insert(table, c, i, std::string(3000, char('a' + i)));
        ASSERT_NE(table.Records().OverflowFile, nullptr);
        ASSERT_NE(table.BlobFile, nullptr);
        EXPECT_EQ(PrivateFolderEntries(), before);  // open, but already unlinked
        table.CloseTable(&c);
    }
    EXPECT_EQ(PrivateFolderEntries(), before);
}

TEST_F(TemporaryTableTest, RefusalsAndTheirCodes)
{
    SuiteCursor c;
    TRUVTemporaryTableData& table = Create(c, "TEMPORARY_TABLE_8");
    Insert(table, c, 1, "x");
    try {
        table.DeleteAllRecords(&c);
        // Reached only when nothing was raised. An exception of another type is not caught here
        // and fails the test by leaving it.
        ADD_FAILURE();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 11301);
    }
    // Changing or deleting one record is answered with false, unlike emptying by DeleteAllRecords,
    // which raises an error.
    EXPECT_FALSE(table.UpdateRecord(&c));
    EXPECT_FALSE(table.DeleteRecord(&c));
    table.CloseTable(&c);

    struct Case {
        const char* label;
        bool withField;
        bool withForeignKey;
        int32_t code;
    };
    for (const Case& k : {Case{"no fields", false, false, 10132}, Case{"foreign key", true, true, 11426}}) {
        SCOPED_TRACE(k.label);
        SuiteCursor d;
        d.TableName = "TEMPORARY_TABLE_9";
        TRUVTableData* refused = TemporaryDatabase->GetTableData(&d);
        TRUVFieldDefs fields;
        // The foreign key case gets a valid field, so that the refusal for missing fields cannot
        // come first and hide the code being tested.
        if (k.withField) {
            fields.AddFieldDef()->Name = "A";
            fields.GetFieldDef(0)->SetDataType(AdvancedType::Integer, 0);
        }
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
        if (k.withForeignKey)
            constraints.AddByKind(ckForeignKey);
        try {
            refused->CreateTable(&d, fields, constraints, indexes);
            ADD_FAILURE();
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), k.code);
        }
        // The refused table was never opened, so no cursor's close will free it; the test has to
        // do it.
        TemporaryDatabase->FreeTableData(refused);
    }
}

// ----- the temporary table stream -----

class TemporaryStreamTest : public TemporaryTableTest {
protected:
    // A table of five records (two in memory, three in the overflow file)
    // with BLOB values, saved to a stream.
    std::vector<uint8_t> SavedTable(std::vector<std::string>* rows = nullptr, int64_t* recordPartOffset = nullptr)
    {
        SuiteCursor c;
        TRUVTemporaryTableData& table = Create(c, "TEMPORARY_TABLE_10");
        table.Records().MemoryLimit = 2;
        for (int i = 0; i < 5; ++i)
            Insert(table, c, 100 + i, i == 3 ? "" : "blob of record " + std::to_string(i));
        // Reading is done only on request. Without it nothing has been read since the inserts, and
        // the overflow records may still wait in the write buffer, so the save itself must cope
        // with them.
        if (rows != nullptr)
            *rows = ReadAll(table, c);
        TRUVMemoryStream stream;
        table.SaveToStream(stream, 0, 0, 0);
        // The stream holds the field part, the index part and then the records. Saving the first
        // two alone into another stream gives their size, which is the place where the record part
        // starts.
        if (recordPartOffset != nullptr) {
            TRUVMemoryStream head;
            table.FieldManager->SaveToStream(head);
            table.IndexManager->SaveToStream(head);
            *recordPartOffset = head.GetSize();
        }
        std::vector<uint8_t> bytes(size_t(stream.GetSize()));
        // Writing left the position at the end, so it goes back to the start before the bytes are
        // copied out.
        stream.SetPosition(0);
        stream.Read(bytes.data(), int32_t(bytes.size()));
        table.CloseTable(&c);
        return bytes;
    }

    // Loads bytes into a new table object of "TEMP"; the caller frees it.
    TRUVTemporaryTableData* Load(const std::vector<uint8_t>& bytes, SuiteCursor& c)
    {
        // A passing name for the new object; a successful load replaces it with a fresh one.
        c.TableName = "LOADING";
        auto* table = static_cast<TRUVTemporaryTableData*>(TemporaryDatabase->GetTableData(&c));
        TRUVMemoryStream stream;
        if (!bytes.empty())
            stream.Write(bytes.data(), int32_t(bytes.size()));
        stream.SetPosition(0);
        // A failed load leaves an object in the database that no cursor has opened. It is freed
        // here and the error passed on, so a caller sees either a loaded table or just the
        // exception.
        try {
            table->LoadFromStream(&c, stream);
        } catch (...) {
            TemporaryDatabase->FreeTableData(table);
            throw;
        }
        return table;
    }
};

TEST_F(TemporaryStreamTest, ASavedTableLoadsUnderANewNameWithTheSameRecordsAndBlobs)
{
    std::vector<std::string> rows;
    const std::vector<uint8_t> bytes = SavedTable(&rows);
    ASSERT_EQ(rows.size(), 5u);
    SuiteCursor c;
    TRUVTemporaryTableData* table = Load(bytes, c);
    // rfind with position 0 looks at the start of the name only, so a result of 0 means that the
    // name begins with this prefix.
    EXPECT_EQ(table->TableName.rfind("TEMPORARY_TABLE_", 0), 0u);
    EXPECT_NE(table->TableName, "TEMPORARY_TABLE_10");
    // The memory limit travels in the stream: the loading side never set it to 2.
    EXPECT_EQ(table->Records().MemoryLimit, 2);
    // The cursor still carries the name used for loading, so it takes the table's new one before
    // it opens the table.
    c.TableName = table->TableName;
    table->OpenTable(&c);
    c.Attach(*table);
    EXPECT_EQ(ReadAll(*table, c), rows);
    // The loaded table takes more records.
    Insert(*table, c, 7, "added after loading");
    // Last in natural order although 7 is the lowest ID, because records are read in the order
    // they were appended.
    EXPECT_EQ(ReadAll(*table, c).back(), "7:added after loading");
    table->CloseTable(&c);
}

TEST_F(TemporaryStreamTest, APythonReaderDecodesTheRecordPartIntoTheSameRecords)
{
    int64_t offset = 0;
    const std::vector<uint8_t> bytes = SavedTable(nullptr, &offset);
    TestTempDir dir;
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the file before Python opens it.
    std::ofstream(dir.file("table.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ostringstream script;
    // Reads the layout without any engine code, so a mistake made alike in saving and loading
    // would still show. The numbers are little-endian without padding: 36 bytes of head, the
    // records in memory, an 8-byte length of the overflow part in bytes, then its records.
    // Dividing that length by the record size gives their number.
    script << "import struct, sys\n"
              "data = open(sys.argv[1] + '/table.bin', 'rb').read()\n"
              "pos = " << offset << "\n"
              "def take(fmt):\n"
              "    global pos\n"
              "    value = struct.unpack_from('<' + fmt, data, pos)[0]\n"
              "    pos += struct.calcsize(fmt)\n"
              "    return value\n"
              "size = take('i'); count = take('q'); buffered = take('i'); buffer_bytes = take('i')\n"
              "memory_count = take('i'); memory_capacity = take('i'); limit = take('i'); step = take('i')\n"
              "records = []\n"
              "if memory_capacity > 0:\n"
              "    for n in range(memory_count):\n"
              "        records.append(data[pos:pos + size]); pos += size\n"
              "overflow = take('q')\n"
              "for n in range(overflow // size):\n"
              "    records.append(data[pos:pos + size]); pos += size\n"
              "# ID is the first field, after the one-byte null bitmap\n"
              "ids = [struct.unpack_from('<i', r, 1)[0] for r in records]\n"
              "print(size, count, buffered, buffer_bytes, memory_count, limit, overflow // size,\n"
              "      ','.join(str(i) for i in ids))\n";
    const std::string output = RunPython(dir, script.str());
    ASSERT_FALSE(output.empty()) << "python3 missing";
    // Null bitmap, ID, the BLOB field's place; ten records of write buffer.
    const int32_t size = 1 + 4 + BlobBufferPlaceSize;
    // In the order printed: record size, 5 records, a write buffer of 10 records and its bytes, 2
    // records in memory, the limit of 2, 3 overflow records, then the IDs in order of appending.
    const std::string expected = std::to_string(size) + " 5 10 " + std::to_string(10 * size) +
                                 " 2 2 3 100,101,102,103,104\n";
    EXPECT_EQ(output, expected);
}

// The block behind the records grows by doubling while the capacity the
// table states (and saves) still moves by the growth step; when the engine's
// memory limit refuses the doubled block, the exact one is taken.
TEST(TemporaryRecordStore, TheMemoryBlockDoublesWhileTheStatedCapacityMovesByTheStep)
{
    constexpr int32_t RecordSize = 16;
    constexpr int32_t Step = 1000;
    // Byte i is one of the four bytes of n, plus i, so records differ from each other and a
    // shifted copy differs from the right one. For n = 1000 (hex 3E8), byte 0 is E8, byte 1 is 03
    // + 1 = 04 and byte 4 is E8 + 4 = EC.
    auto recordOf = [](int32_t n) {
        std::array<uint8_t, RecordSize> bytes{};
        for (int32_t i = 0; i < RecordSize; ++i)
            bytes[size_t(i)] = uint8_t((n >> (i % 4 * 8)) + i);
        return bytes;
    };
    // Gets the capacity from the saved bytes, at offset 24, and not from the field, because the
    // stream must state the stepwise number and not the size of the doubled block.
    auto statedCapacity = [](TRUVTemporaryRecordManager& records) {
        TRUVMemoryStream stream;
        records.SaveToStream(stream);
        int32_t value = 0;
        stream.SetPosition(4 + 8 + 4 + 4 + 4);  // record size, count, buffer records and bytes, memory count
        stream.Read(&value, 4);
        return value;
    };
    // chunkShift 0: the chunks' own size (far above these records). With
    // chunks of 2048 records the first grows once (1000, then whole: doubled
    // it would hold half a chunk) and every later one, made whole, is never
    // copied; with chunks of 64 no chunk is ever copied.
    struct Run {
        const char* label;
        bool limitRefusesTheDoubledBlock;
        int32_t records;
        int32_t maxReallocs;
        int32_t chunkShift;
    };
    // Doubling from 1000 passes 50000 at 64000 after six enlargements, within the eight allowed;
    // growing by the step would take 49. In the second run 2000, 4000 and 5000 make three, and the
    // bound of four leaves room for the refused attempt at 8000.
    for (const Run& run : {Run{"no limit", false, 50000, 8, 0}, Run{"limit after 4000", true, 5000, 4, 0},
                           Run{"chunks of 2048", false, 50000, 1, 11}, Run{"chunks of 64", false, 5000, 0, 6}}) {
        SCOPED_TRACE(run.label);
        TRUVTemporaryRecordManager records(RecordSize, Step, 10);
        // Makes sure that the store's own chunk size holds all 50000 records, so that the runs
        // with shift 0 test one growing block and not several chunks.
        ASSERT_GE(1 << records.ChunkShift, 50000);
        if (run.chunkShift > 0)
            records.ChunkShift = run.chunkShift;
        // The memory manager is shared by the whole process: its limit is kept to be put back, and
        // its calls are counted as a difference from here.
        const int32_t limitBefore = MemoryManager.MemoryLimit();
        const int32_t reallocsBefore = MemoryManager.ReallocMemCalls();
        for (int32_t n = 0; n < run.records; ++n) {
            // Records 0 to 3999 fill the block of 4000, so adding this one makes it grow. The
            // limit leaves 80064 bytes free: 5000 records need 80000, while the doubled block of
            // 8000 would need 128000.
            if (run.limitRefusesTheDoubledBlock && n == 4000) {
                // Room for a block of 5000 records beside the one of 4000, not for 8000.
                MemoryManager.SetMemoryLimit(int32_t(MemoryManager.Allocated() + 5000 * RecordSize + 64));
            }
            std::array<uint8_t, RecordSize> bytes = recordOf(n);
            TRUVRecordID id;
            ASSERT_TRUE(records.AddRecord(bytes.data(), id, -1)) << n;
            ASSERT_EQ(TRUVTemporaryRecordManager::RecordNumber(id), n);
            // Capacity is the number of steps begun: record 999 still states 1000, record 1000
            // states 2000.
            const int32_t stated = (n / Step + 1) * Step;
            // Checks the first and last record of each step, where the capacity could go wrong,
            // and a sample in between.
            if (n % 997 == 0 || n % Step == 0 || n % Step == Step - 1) {
                ASSERT_EQ(records.MemoryCapacity, stated) << n;
            }
        }
        MemoryManager.SetMemoryLimit(limitBefore);
        EXPECT_LE(MemoryManager.ReallocMemCalls() - reallocsBefore, run.maxReallocs);
        EXPECT_EQ(records.MemoryCount, run.records);
        // The capacity equals the record count only because each run's count is a multiple of the
        // step; a new run has to keep to that.
        EXPECT_EQ(statedCapacity(records), run.records);
        // A refused doubled block must lead to the smaller one and not push records out to the
        // file.
        EXPECT_EQ(records.OverflowFile, nullptr);
        std::array<uint8_t, RecordSize> read{};
        for (int32_t n = 0; n < run.records; ++n) {
            ASSERT_TRUE(records.ReadRecordNo(read.data(), n));
            ASSERT_EQ(read, recordOf(n)) << n;
        }
        // A loaded table holds exactly what it was given and grows again.
        TRUVMemoryStream stream;
        records.SaveToStream(stream);
        stream.SetPosition(0);
        TRUVTemporaryRecordManager loaded(RecordSize, Step, 10);
        // The chunk size is not part of the stream, so the loading store is given the same one by
        // hand.
        if (run.chunkShift > 0)
            loaded.ChunkShift = run.chunkShift;
        loaded.LoadFromStream(stream);
        TRUVMemoryStream again;
        loaded.SaveToStream(again);
        // Saving the loaded store again must give the same bytes, which covers the head fields and
        // the records in one comparison.
        EXPECT_EQ(again.GetSize(), stream.GetSize());
        EXPECT_EQ(std::memcmp(again.Memory(), stream.Memory(), size_t(stream.GetSize())), 0);
        EXPECT_EQ(loaded.MemoryCapacity, run.records);
        std::array<uint8_t, RecordSize> more = recordOf(run.records);
        TRUVRecordID id;
        ASSERT_TRUE(loaded.AddRecord(more.data(), id, -1));
        // The loaded store is exactly full, so one more record adds a whole step: 50000 becomes
        // 51000.
        EXPECT_EQ(loaded.MemoryCapacity, run.records + Step);
        for (int32_t n = 0; n <= run.records; ++n) {
            ASSERT_TRUE(loaded.ReadRecordNo(read.data(), n));
            ASSERT_EQ(read, recordOf(n)) << n;
        }
        // Emptied for a table filled again, the records keep no more than
        // their first chunk's memory, state no capacity, and take other
        // records as a new store does.
        const int64_t allocatedFull = MemoryManager.Allocated();
        records.EmptyRecordsKeepingFirstChunk();
        // With chunks of 2048 records at least 800000 - 32768 = 767232 bytes must be given back.
        // With one chunk for everything the difference is 0, and the check only says that emptying
        // took no extra memory.
        const int64_t firstChunk = int64_t(std::min(run.records, 1 << records.ChunkShift)) * RecordSize;
        EXPECT_GE(allocatedFull - MemoryManager.Allocated(), int64_t(run.records) * RecordSize - firstChunk);
        EXPECT_EQ(records.RecordCount, 0);
        EXPECT_EQ(records.MemoryCount, 0);
        EXPECT_EQ(statedCapacity(records), 0);
        // 25003 or 2503 records, on purpose no multiple of the step. Their contents are shifted by
        // 7, so a record left over from the first filling would not match.
        const int32_t refill = run.records / 2 + 3;
        for (int32_t n = 0; n < refill; ++n) {
            std::array<uint8_t, RecordSize> bytes = recordOf(n + 7);
            ASSERT_TRUE(records.AddRecord(bytes.data(), id, -1)) << n;
            ASSERT_EQ(TRUVTemporaryRecordManager::RecordNumber(id), n);
        }
        EXPECT_EQ(records.MemoryCount, refill);
        // Rounded up to whole steps: 25003 records state 26000 and 2503 state 3000, as if the
        // store were new and not one that kept a chunk.
        EXPECT_EQ(records.MemoryCapacity, (refill + Step - 1) / Step * Step);
        for (int32_t n = 0; n < refill; ++n) {
            ASSERT_TRUE(records.ReadRecordNo(read.data(), n));
            ASSERT_EQ(read, recordOf(n + 7)) << n;
        }
    }
}

TEST(TemporaryStreamDamage, DamagedStreamsGiveEngineErrorsOnly)
{
    // Declared before the damage helper and so destroyed after it, which keeps the scope in force
    // for the helper's whole life.
    InMemoryIndexScope indexes;
    testsupport::DamagedTemporaryStreams damage;
    const std::vector<uint8_t> original = damage.SampleStream();
    // The undamaged stream must load with code 0; otherwise a refusal in the rounds below would
    // say nothing about the damage.
    EXPECT_EQ(damage.Feed(original.data(), original.size()), 0);
    // A fixed seed gives the same numbers on each run, so the round named in a failure message can
    // be repeated.
    std::mt19937 random(58);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes = original;
        testsupport::MutateStream(bytes, random, round);
        try {
            if (damage.Feed(bytes.data(), bytes.size()) != 0)
                ++refused;
        } catch (const std::exception& e) {
            // An engine error comes back from Feed as a code other than 0, so an exception
            // arriving here is of another kind. It is recorded and the remaining rounds still run.
            ADD_FAILURE() << "round " << round << ": not an engine error: " << e.what();
        }
    }
    // Not every mutated stream has to be refused, as some changes still leave a loadable table.
    // The bound only shows that the mutations do reach the checks.
    EXPECT_GT(refused, 100);
    // The fuzz target's seeds, among them inputs it once found faults with.
    for (const auto& seed : std::filesystem::directory_iterator(ZT_SOURCE_DIR "/fuzz/corpus/temporary_table_stream")) {
        std::ifstream in(seed.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(seed.path().filename().string());
        // Loading or being refused with a code are both fine for a seed; only an exception counts
        // as a failure.
        EXPECT_NO_THROW(damage.Feed(bytes.data(), bytes.size()));
    }
}

}  // namespace
}  // namespace ruv

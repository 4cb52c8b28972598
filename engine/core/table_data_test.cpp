// Tests of the shared table object: a table built from definitions opens,
// empties, renames and drops; its refusals while open; validation of the
// definitions; field renames; autoincrement sequences and default values.
#include "engine/core/table_data.h"

#include "engine/base/byte_order.h"
#include "engine/base/streams.h"
#include "engine/core/core_fakes.h"
#include "engine/core/cursor.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/sequence_manager.h"

#include <gtest/gtest.h>

#include <set>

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
using fakes::PeopleDefinitions;
using fakes::SetIntField;

// Shared setup for the table tests. CreatePeople and Create both return a pointer to a table that
// the database hands out, so a test must not delete it; Insert then fills it one record at a time
// through a cursor of the fixture's session.
class TableDataTest : public ::testing::Test {
protected:
    // Creates table name from the people definitions through a cursor.
    FakeTable* CreatePeople(const std::string& name)
    {
        // This cursor lives only until the function returns, while the table stays with the
        // database. A test that needs a cursor on the table afterwards makes its own for the same
        // name.
        std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&session, name);
        return CreatePeopleTable(database, cursor.get());
    }

    // Adds an AutoIncSmallInt field NUMBER starting after initialValue.
    static TRUVFieldDef* AddNumber(PeopleDefinitions& definitions, int64_t initialValue)
    {
        // Call this before Create, which passes the definitions on to the table. The first value
        // drawn is the initial value plus the increment, not the initial value itself: 100 with an
        // increment of 10 gives 110.
        TRUVFieldDef* number = definitions.fields.AddFieldDef();
        number->Name = "NUMBER";
        number->SetDataType(AdvancedType::AutoIncSmallInt, 0);
        number->AutoincInitialValue = initialValue;
        return number;
    }

    // Creates the cursor's table from the definitions.
    FakeTable* Create(PeopleDefinitions& definitions, TRUVCursor* cursor)
    {
        // The static cast is unchecked and relies on the fake database producing FakeTable
        // objects.
        auto* table = static_cast<FakeTable*>(database.GetTableData(cursor));
        table->CreateTable(cursor, definitions.fields, definitions.constraints, definitions.indexes);
        return table;
    }

    // Stores one record with the given age. Passing true to SetDefaultValues draws ID from the
    // table's sequence, so three calls on a new table give IDs 1, 2 and 3. AGE is written after
    // the defaults so that they cannot overwrite it.
    void Insert(FakeTable* table, TRUVCursor* cursor, int32_t age)
    {
        std::vector<uint8_t> record = NewRecord(*table);
        table->SetDefaultValues(cursor, record.data(), true);
        SetIntField(*table, record, "AGE", age);
        fakes::SetTestCursorBuffers(cursor, record.data(), nullptr);
        ASSERT_TRUE(table->InsertRecord(cursor));
        // The cursor would otherwise keep pointing into record, which is destroyed when this
        // function returns.
        fakes::SetTestCursorBuffers(cursor, nullptr, nullptr);
    }

    // Members are built in this order and destroyed in reverse. The session takes the database in
    // its constructor, so it must come after it, and the index scope is in place before the
    // database exists and until after it is gone.
    InMemoryIndexScope indexes;
    FakeDatabase database;
    FakeSession session{database};
};

TEST_F(TableDataTest, CreatedTableHasItsLayoutObjectIDsAndSequence)
{
    std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&session, "People");
    FakeTable* table = CreatePeopleTable(database, cursor.get());

    EXPECT_EQ(table->TableName, "People");
    // Null bitmap (1 byte), ID int32, NAME varchar(20) + terminator, AGE int32.
    EXPECT_EQ(table->GetRecordBufferSize(), 1 + 4 + 21 + 4);
    // The first field starts right behind the one-byte null bitmap.
    EXPECT_EQ(fakes::TestCursorFirstFieldOffset(cursor.get()), 1);
    EXPECT_EQ(fakes::TestCursorRecordDataSize(cursor.get()), 30);

    // Every field, index and sequence has its own object ID of the database.
    std::set<int32_t> ids;
    // The set drops duplicates, so three fields, one index and one sequence give a size of 5 only
    // if all their IDs differ. A shared ID would make it smaller. The separate check on -1 rules
    // out an object left without a real ID.
    const TRUVFieldDefs& fields = *table->FieldManager->FieldDefs;
    for (int32_t i = 0; i < fields.GetCount(); ++i)
        ids.insert(fields.GetFieldDef(i)->ObjectID);
    ids.insert(table->IndexManager->IndexDefs->GetIndexDef(0)->ObjectID);
    const TRUVSequenceDef* sequence = table->SequenceManager->SequenceDefs->GetSequenceDef(0);
    ids.insert(sequence->ObjectID);
    EXPECT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids.count(-1), 0u);

    EXPECT_EQ(sequence->Name, "$S_Autoinc$People$ID");
    // The field finds its sequence by object ID, not by name, so the two must agree for
    // autoincrement draws to work.
    EXPECT_EQ(fields.FindFieldDef("ID")->SequenceID, sequence->ObjectID);
    // The table was created as "People", so this also shows that the lookup ignores case.
    EXPECT_TRUE(database.TableExists("PEOPLE"));
}

// Follows one table through its life. The order matters: the refusals need both cursors open,
// while the emptying, renaming and dropping further down succeed only because both have been
// closed by then.
TEST_F(TableDataTest, OpenEmptyRenameAndDrop)
{
    FakeTable* table = CreatePeople("People");
    std::unique_ptr<TRUVCursor> first = MakeTestCursor(&session, "People");
    std::unique_ptr<TRUVCursor> second = MakeTestCursor(&session, "People");
    for (int32_t age : {40, 30, 50})
        Insert(table, first.get(), age);

    table->OpenTable(first.get());
    uint8_t* shared = table->SharedRecordBuffer;
    ASSERT_NE(shared, nullptr);
    table->OpenTable(second.get());
    EXPECT_EQ(table->SharedRecordBuffer, shared);  // one buffer for all cursors

    const std::string open = "Table is open by another dataset";
    // Five operations are tried while both cursors are open. Each is refused with its own code, so
    // a caller can tell them apart although the reason in the text is the same.
    ExpectEngineError([&] { table->EmptyTable(first.get()); }, 10072,
                      "Cannot delete table 'People'. " + open + " - Native error: 10072");
    ExpectEngineError([&] { table->RenameTable(first.get(), "Folk"); }, 10150,
                      "Cannot rename table 'People'. " + open + " - Native error: 10150");
    ExpectEngineError([&] { table->DeleteTable(&session, false, false); }, 20017,
                      "Cannot delete table 'People'. " + open + " - Native error: 20017");
    // The stream holds nothing, yet the load below reports 10152 and not a read error. The open
    // check therefore comes before the first read.
    TRUVMemoryStream stream(nullptr, 0);
    ExpectEngineError([&] { table->LoadFromStream(first.get(), stream); }, 10152,
                      "Cannot load table 'People'. " + open + " - Native error: 10152");
    ExpectEngineError([&] { table->SaveToStream(stream, 0, 0, 0); }, 10153,
                      "Cannot save table 'People'. " + open + " - Native error: 10153");

    // The shared buffer must outlive the first close because the second cursor is still open.
    // Freeing it here would leave that cursor without a record buffer.
    table->CloseTable(first.get());
    EXPECT_EQ(table->SharedRecordBuffer, shared);
    table->CloseTable(second.get());
    EXPECT_EQ(table->SharedRecordBuffer, nullptr);  // freed with the last cursor

    // The ID is taken once and used before and after emptying: the index itself survives, and only
    // its entries go. It lists the 3 inserted records first and none afterwards, and its root page
    // returns to -1.
    const int32_t indexID = table->IndexManager->IndexDefs->GetIndexDef(0)->ObjectID;
    EXPECT_EQ(table->ReadThroughIndex(indexID, session.SessionID).size(), 3u);
    table->EmptyTable(first.get());
    EXPECT_EQ(table->GetTotalRecordCount(), 0);
    EXPECT_TRUE(table->ReadThroughIndex(indexID, session.SessionID).empty());
    EXPECT_EQ(table->IndexManager->IndexDefs->GetIndexDef(0)->RootPage, -1);

    // The rename keeps the same table object and changes the name it is found under, so the
    // pointer stays valid. "FOLK" finds it because the lookup ignores case.
    table->RenameTable(first.get(), "Folk");
    EXPECT_EQ(database.FindTableDataByName("FOLK"), table);
    EXPECT_FALSE(database.TableExists("People"));

    table->DeleteTable(&session, false, false);
    // DeleteTable is followed by a separate FreeTableData call that takes the object out of the
    // database. The pointer is not used after this, and the checks below go by name only.
    database.FreeTableData(table);
    EXPECT_FALSE(database.TableExists("Folk"));
    EXPECT_EQ(database.FindTableDataByName("Folk"), nullptr);
}

// Counterpart of the 20017 refusal: with the last argument true, the same call goes through
// although a cursor is open. There is no explicit expectation, so the test passes if neither the
// delete nor the late close raises an error.
TEST_F(TableDataTest, DeleteWithOpenCursorsWhenAsked)
{
    FakeTable* table = CreatePeople("People");
    std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&session, "People");
    table->OpenTable(cursor.get());
    table->DeleteTable(&session, false, true);  // ignore-open-cursors
    // The cursor is still open on the deleted table, so closing must work after the drop. The
    // table object still exists here because FreeTableData has not been called.
    table->CloseTable(cursor.get());
}

// Each case makes its change to a fresh copy of the people definitions, so the expected error can
// come only from that change and no case affects the next.
TEST_F(TableDataTest, DefinitionsAreValidatedBeforeCreation)
{
    // The message is kept without its ending. The loop appends " - Native error: " and the code,
    // so the number is written once per case and checked in both places.
    struct Case {
        const char* what;
        std::function<void(PeopleDefinitions&)> change;
        int32_t code;
        std::string message;
    };
    const std::string table = "Cannot create table 'T'. ";
    const Case cases[] = {
        {"duplicate field differing in case",
         [](PeopleDefinitions& d) {
             // The added field is "age", but the message names 'AGE', the spelling of the field
             // that was there first. The index and constraint cases below report the later
             // spelling instead, 'by_age' and 'nn'.
             TRUVFieldDef* f = d.fields.AddFieldDef();
             f->Name = "age";
             f->SetDataType(AdvancedType::Integer, 0);
         },
         11430, table + "Duplicate field name 'AGE'"},
        {"unnamed field", [](PeopleDefinitions& d) { d.fields.GetFieldDef(1)->Name.clear(); }, 11432,
         table + "Unnamed fields are not allowed"},
        {"unnamed index", [](PeopleDefinitions& d) { d.indexes.GetIndexDef(0)->Name.clear(); }, 11433,
         table + "Unnamed indexes are not allowed"},
        {"index without columns", [](PeopleDefinitions& d) { d.indexes.GetIndexDef(0)->SetColumnCount(0); }, 11434,
         table + "No fields defined in index 'BY_AGE'"},
        {"duplicate index differing in case",
         [](PeopleDefinitions& d) {
             // The second index gets a valid column, NAME, so the clash of names is the only thing
             // wrong with it. Without a column it could be refused with 11434 instead.
             TRUVIndexDef* i = d.indexes.AddIndexDef();
             i->Name = "by_age";
             i->SetColumnCount(1);
             i->GetColumn(0).FieldName = "NAME";
         },
         11428, table + "Duplicate index name 'by_age'"},
        {"two primary indexes",
         [](PeopleDefinitions& d) {
             // BY_AGE is turned into a primary index first, which makes PK2 the second one. PK2
             // alone would not break the rule.
             d.indexes.GetIndexDef(0)->Primary = true;
             TRUVIndexDef* i = d.indexes.AddIndexDef();
             i->Name = "PK2";
             i->Primary = true;
             i->SetColumnCount(1);
             i->GetColumn(0).FieldName = "ID";
         },
         11427, table + "Error in indexes definition - multiple primary indexes are not allowed"},
        {"duplicate constraint names",
         [](PeopleDefinitions& d) {
             // The constraints get names and nothing else, so the name check has to report before
             // anything that would need their columns.
             d.constraints.AddNotNull()->Name = "NN";
             d.constraints.AddNotNull()->Name = "nn";
         },
         11431, table + "Duplicate constraint name 'nn'"},
        {"no fields",
         [](PeopleDefinitions& d) { d.fields.Clear(); }, 10025,
         "Error creating table - no fields were specified"},
        {"BLOB without block size",
         [](PeopleDefinitions& d) {
             // The block size is cleared after SetDataType, so whatever that call sets for a BLOB
             // cannot replace the zero under test.
             TRUVFieldDef* f = d.fields.AddFieldDef();
             f->Name = "PHOTO";
             f->SetDataType(AdvancedType::BLOB, 0);
             f->BlobBlockSize = 0;
         },
         10421, "BLOB block size should be > 0 for field PHOTO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeopleDefinitions definitions;
        c.change(definitions);
        std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&session, "T");
        FakeTable table(&database, "T");
        ExpectEngineError(
            [&] {
                table.CreateTable(cursor.get(), definitions.fields, definitions.constraints, definitions.indexes);
            },
            c.code, c.message + " - Native error: " + std::to_string(c.code));
    }
    // CreateTable answers an empty field list with 10025, as the "no fields" case shows. The
    // checks for 11429 and 10131 are therefore reached by calling the two methods directly on a
    // table that was never given any fields.
    FakeTable empty(&database, "T");
    ExpectEngineError([&] { empty.ValidateFieldDefs(TRUVFieldDefs()); }, 11429,
                      table + "No fields were defined - Native error: 11429");
    ExpectEngineError([&] { empty.GetRecordBufferSize(); }, 10131,
                      "Error creating table - no fields were specified - Native error: 10131");
}

// A table whose foreign key names a table the database does not hold is
// refused: the key cannot be linked to its referenced table.
TEST_F(TableDataTest, TableWithForeignKeyToMissingTableIsRefused)
{
    PeopleDefinitions definitions;
    TRUVConstraintDefForeignKey* foreignKey = definitions.constraints.AddForeignKey();
    foreignKey->Name = "FK";
    foreignKey->References[0].Name = "OTHER";
    // ID is a real column of the table, which leaves the missing table OTHER as the reason for the
    // refusal.
    foreignKey->Columns.push_back({"ID", 0});
    std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&session, "T");
    FakeTable table(&database, "T");
    ExpectEngineError(
        [&] { table.CreateTable(cursor.get(), definitions.fields, definitions.constraints, definitions.indexes); },
        11435,
        "Invalid foreign key 'FK' definition in table 'T' - referenced table 'OTHER' does not exist - Native error: "
        "11435");
}

// Tries the refusals first and a successful rename last, so the failed attempts must have left
// NAME in place for the final one to find.
TEST_F(TableDataTest, FieldRenames)
{
    FakeTable* table = CreatePeople("People");
    const std::string prefix = "Cannot rename field ";
    ExpectEngineError([&] { table->RenameField(nullptr, "SURNAME", "X"); }, 30343,
                      "Field 'SURNAME' not found - Native error: 30343");
    ExpectEngineError([&] { table->RenameField(nullptr, "NAME", "id"); }, 30344,
                      prefix + "'NAME'. Field 'id' already exists - Native error: 30344");
    // A field counts as its own duplicate when the new name differs only in case, so changing NAME
    // to "Name" is refused like any other taken name.
    ExpectEngineError([&] { table->RenameField(nullptr, "NAME", "Name"); }, 30344,
                      prefix + "'NAME'. Field 'Name' already exists - Native error: 30344");
    // Finding the field ignores case, and the message repeats the caller's spelling 'age'. AGE
    // cannot be renamed while BY_AGE has it as a column; NAME, renamed below, is in no index.
    ExpectEngineError([&] { table->RenameField(nullptr, "age", "YEARS"); }, 11489,
                      prefix + "'age' in table 'People' - index 'BY_AGE' includes this field - Native error: 11489");
    table->RenameField(nullptr, "NAME", "FULL_NAME");
    EXPECT_NE(table->FieldManager->FieldDefs->FindFieldDef("FULL_NAME"), nullptr);
    EXPECT_EQ(table->FieldManager->FieldDefs->FindFieldDef("NAME"), nullptr);
}

// Compares the two modes of SetDefaultValues on a table where NUMBER has both a default value and
// a sequence. With false the default is stored, and with true the sequence value replaces it.
TEST_F(TableDataTest, TwoAutoincFieldsGetTwoSequencesAndDefaultsYieldToThem)
{
    PeopleDefinitions definitions;
    TRUVFieldDef* number = AddNumber(definitions, 100);
    number->AutoincIncrement = 10;
    number->DefaultValue.SetAsSmallInt(7);
    TRUVFieldDef* level = definitions.fields.AddFieldDef();
    level->Name = "LEVEL";
    level->SetDataType(AdvancedType::Integer, 0);
    level->DefaultValue.SetAsInteger(3);
    std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&session, "T");
    FakeTable* table = Create(definitions, cursor.get());

    TRUVSequenceDefs& sequences = *table->SequenceManager->SequenceDefs;
    ASSERT_EQ(sequences.GetCount(), 2);
    EXPECT_EQ(sequences.GetSequenceDef(0)->Name, "$S_Autoinc$T$ID");
    EXPECT_EQ(sequences.GetSequenceDef(1)->Name, "$S_Autoinc$T$NUMBER");
    // The sequence takes the width of its column, which is what lets a small column stop at its
    // own maximum.
    EXPECT_EQ(sequences.GetSequenceDef(1)->DataType, BaseType::Int16);

    // With false nothing is drawn: ID stays null, and NUMBER gets its default of 7. The second
    // pass then yields ID 1 and NUMBER 100 + 10 = 110, the first values of both sequences, so this
    // pass used none up.
    std::vector<uint8_t> record = NewRecord(*table);
    table->SetDefaultValues(cursor.get(), record.data(), false);
    EXPECT_EQ(GetIntField(*table, record, "ID"), std::nullopt);
    EXPECT_EQ(GetIntField(*table, record, "LEVEL"), 3);
    const TRUVFieldDef* numberField = table->FieldManager->FieldDefs->FindFieldDef("NUMBER");
    // NUMBER is a two-byte column, so it is read as an Int16 at its own offset and not through
    // GetIntField, which serves the integer columns.
    EXPECT_EQ(LoadInt16LE(record.data() + numberField->BufferOffset), 7);  // the default

    record = NewRecord(*table);
    table->SetDefaultValues(cursor.get(), record.data(), true);
    EXPECT_EQ(GetIntField(*table, record, "ID"), 1);
    EXPECT_EQ(LoadInt16LE(record.data() + numberField->BufferOffset), 110);  // the sequence wins
    EXPECT_EQ(GetIntField(*table, record, "LEVEL"), 3);
    // A set bit marks a null field, and the bit number is the field's index. Storing a drawn value
    // must also clear the bit, or the 110 would read as null.
    EXPECT_FALSE(GetBufferBit(table->FieldManager->FieldDefs->IndexOfName("NUMBER"), record.data()));
}

// A narrow autoincrement column stops at its own maximum: the draw past it
// raises instead of wrapping into values the column already holds.
TEST_F(TableDataTest, AutoincColumnStopsAtItsOwnMaximum)
{
    PeopleDefinitions definitions;
    // The increment is left at its default of 1, so the first draw gives 32767, the largest Int16,
    // and the second has no value left.
    AddNumber(definitions, 32766);
    std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&session, "T");
    FakeTable* table = Create(definitions, cursor.get());
    const TRUVFieldDef* numberField = table->FieldManager->FieldDefs->FindFieldDef("NUMBER");

    std::vector<uint8_t> record = NewRecord(*table);
    table->SetDefaultValues(cursor.get(), record.data(), true);
    EXPECT_EQ(LoadInt16LE(record.data() + numberField->BufferOffset), 32767);
    record = NewRecord(*table);
    ExpectEngineError([&] { table->SetDefaultValues(cursor.get(), record.data(), true); }, 30009,
                      "Sequence '$S_Autoinc$T$NUMBER' overflow - Native error: 30009");
}

TEST_F(TableDataTest, TableWithoutSequencesRefusesToDrawAutoincValues)
{
    // Temporary tables are built without sequences.
    PeopleDefinitions definitions;
    FakeTable table(&database, "TEMPORARY_TABLE_1");
    table.SetFieldDefs(definitions.fields);
    std::vector<uint8_t> record = NewRecord(table);
    // Plain defaults need neither a cursor nor a sequence, so a null cursor is accepted here. The
    // same call with true fails because the autoincrement field still has -1 as its sequence ID.
    table.SetDefaultValues(nullptr, record.data(), false);
    ExpectEngineError([&] { table.SetDefaultValues(nullptr, record.data(), true); }, 30010,
                      "Sequence #-1 not found - Native error: 30010");
}

// Three inserts use up IDs 1 to 3. The definitions and sequences then pass through a stream into a
// second table object, whose next draw must be 4; starting again at 1 would repeat stored IDs.
TEST_F(TableDataTest, AutoincSequencesContinueAfterReopeningTheDefinitions)
{
    FakeTable* table = CreatePeople("People");
    std::unique_ptr<TRUVCursor> cursor = MakeTestCursor(&session, "People");
    for (int32_t age : {1, 2, 3})
        Insert(table, cursor.get(), age);

    // What the disk engine keeps of a table: field definitions and sequences.
    TRUVMemoryStream stored(nullptr, 0);
    // Field definitions are written first and sequences second. The stream is read back in the
    // same order from its start, hence the seek to 0.
    table->FieldManager->SaveToStream(stored);
    table->SaveSequencesToStream(stored);
    stored.Seek(0, 0);

    FakeTable reopened(&database, "People");
    reopened.CreateSequenceManager();
    TRUVFieldDefs none;
    reopened.SetFieldDefs(none);  // an empty field manager bound to the sequences
    reopened.FieldManager->LoadFromStream(stored);
    // The layout is worked out once the fields are loaded and before NewRecord and
    // SetDefaultValues, which depend on the record size and field offsets.
    reopened.FieldManager->FieldDefs->CalcRecordLayout();
    reopened.LoadSequencesFromStream(stored);
    ASSERT_EQ(reopened.SequenceManager->SequenceDefs->GetCount(), 1);

    std::vector<uint8_t> record = NewRecord(reopened);
    reopened.SetDefaultValues(cursor.get(), record.data(), true);
    EXPECT_EQ(GetIntField(reopened, record, "ID"), 4);
    const int32_t sequenceID = reopened.FieldManager->FieldDefs->FindFieldDef("ID")->SequenceID;
    // The draw went through a cursor of this session, so the session's last value is 4 as well. It
    // also shows that the reloaded field still holds the ID of its reloaded sequence.
    EXPECT_EQ(reopened.SequenceManager->GetLastValue(&session, sequenceID), 4);
}

TEST_F(TableDataTest, SequencesStreamEachUsedSequenceOnce)
{
    FakeTable* table = CreatePeople("People");
    TRUVFieldDefs& fields = *table->FieldManager->FieldDefs;
    // A second autoincrement field that shares the first one's sequence.
    TRUVFieldDef* copy = fields.AddFieldDef();
    copy->Name = "ID2";
    copy->SetDataType(AdvancedType::AutoIncInteger, 0);
    // Two fields now point to one sequence. Writing one entry per autoincrement field would store
    // it twice, so the count at the head of the stream must be 1, not 2.
    copy->SequenceID = fields.FindFieldDef("ID")->SequenceID;
    TRUVMemoryStream stored(nullptr, 0);
    table->SaveSequencesToStream(stored);
    stored.Seek(0, 0);
    uint8_t count[4];
    ASSERT_EQ(stored.Read(count, 4), 4);
    EXPECT_EQ(LoadInt32LE(count), 1);

    // Loading begins with that four-byte count. An empty stream fails on it at once, and the error
    // gives the 4 bytes wanted and the 0 received.
    TRUVMemoryStream shortStream(nullptr, 0);
    ExpectEngineError([&] { table->LoadSequencesFromStream(shortStream); }, 10218,
                      "Cannot read from stream. Position = 0, Stream size = 0, Block size = 4, Bytes Read = 0 - "
                      "Native error: 10218");
}

// Sessions draw from one common sequence, but each remembers only its own last draw. The calls
// give 1, 2 and 3 in turn; afterwards the first session still reports 3 and the other 2.
TEST_F(TableDataTest, LastValuesArePerSessionAndNamedInTheError)
{
    FakeTable* table = CreatePeople("People");
    FakeSession other(database);
    TRUVBaseSequenceManager& sequences = *table->SequenceManager;
    const int32_t id = table->FieldManager->FieldDefs->FindFieldDef("ID")->SequenceID;

    // Asking for the last value before the session has drawn one is an error, not a zero or the
    // sequence's start value.
    ExpectEngineError([&] { sequences.GetLastValue(&session, id); }, 30012,
                      "No SequenceLastValue in session for sequence '$S_Autoinc$People$ID'. Call GetNextVal first - "
                      "Native error: 30012");
    EXPECT_EQ(sequences.NextValue(&session, id), 1);
    EXPECT_EQ(sequences.NextValue(&other, id), 2);
    EXPECT_EQ(sequences.NextValue(&session, id), 3);
    EXPECT_EQ(sequences.GetLastValue(&session, id), 3);
    EXPECT_EQ(sequences.GetLastValue(&other, id), 2);

    // The three calls give the same text for an unknown sequence, so only the code tells which of
    // them failed.
    ExpectEngineError([&] { sequences.GetSequenceDef(9999); }, 30013, "Sequence #9999 not found - Native error: 30013");
    ExpectEngineError([&] { sequences.NextValue(&session, 9999); }, 30010,
                      "Sequence #9999 not found - Native error: 30010");
    ExpectEngineError([&] { sequences.GetLastValue(&session, 9999); }, 30011,
                      "Sequence #9999 not found - Native error: 30011");
}

TEST_F(TableDataTest, ClashingSequenceNamesGetASuffixOnTheFullBaseName)
{
    TRUVBaseSequenceManager sequences(&database);
    std::string name;
    sequences.MakeSequenceName("ID", name, "T");
    EXPECT_EQ(name, "$S_Autoinc$T$ID");
    // MakeSequenceName only proposes a name and does not register it. The test adds each name
    // itself, so that the next call has to avoid it.
    sequences.SequenceDefs->AddSequenceDef()->Name = "$s_autoinc$t$id";  // case ignored
    for (int round = 0; round < 20; ++round) {
        sequences.MakeSequenceName("ID", name, "T");
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the whole base name is kept as a prefix and not shortened to make room for the
        // suffix.
        ASSERT_EQ(name.rfind("$S_Autoinc$T$ID", 0), 0u) << name;
        const std::string suffix = name.substr(std::string("$S_Autoinc$T$ID").size());
        ASSERT_FALSE(suffix.empty());
        // The suffix has to be a number, since stoi throws if it does not start with one.
        EXPECT_LT(std::stoi(suffix), 65535);
        sequences.SequenceDefs->AddSequenceDef()->Name = name;
    }
}

TEST_F(TableDataTest, FindIndexOfFieldsNamesTheIndex)
{
    FakeTable* table = CreatePeople("People");
    EXPECT_EQ(table->FindIndexOfFields(nullptr, {"age"}, {"ASC"}, {"CASE"}), "BY_AGE");
    // A field list that no index covers gives an empty name rather than an error, so callers must
    // test for it.
    EXPECT_EQ(table->FindIndexOfFields(nullptr, {"NAME"}, {""}, {""}), "");
    ExpectEngineError([&] { table->UnsupportedIndexOperation(); }, 11392,
                      "Error - operation is not supported - Native error: 11392");
}

}  // namespace
}  // namespace ruv

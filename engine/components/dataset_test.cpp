// Tests of the dataset and table components over real engine tables: a disk
// table and a MEMORY table filled through the local cursor and walked
// through TRUVTable in natural and index order, the client forms of every
// scalar type, bookmarks across inserts and deletes, binding and its
// errors, renaming and closing the database under its datasets.
#include "engine/components/table.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/components/component_test_support.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "base/dataset/database_error.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

namespace ruv {
namespace {

// Runs the action and returns the text of the std::exception it throws, or an empty string when it
// returns normally. Tests can therefore detect a refusal by comparing with "", or search the text
// for an error number. An exception of any other type passes through to the caller.
std::string EngineMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Serves both as the number of rows and as the modulus of the key formula in Fill. It must share
// no factor with 7919, or KEYV values would repeat and the BY_KEY order would no longer be
// unambiguous.
constexpr int32_t RowCount = 3000;

// ID integer, KEYV integer (a permutation of the IDs), NAME varchar(20);
// index BY_KEY on KEYV.
void TableDefinitions(TRUVFieldDefs& fields, TRUVIndexDefs& indexes)
{
    auto add = [&](const char* name, TRUVAdvancedFieldType type, int32_t size) {
        TRUVFieldDef* field = fields.AddFieldDef();
        field->Name = name;
        field->SetDataType(type, size);
    };
    // The order of these calls fixes the field numbers 0, 1 and 2 that Fill and RawOrder pass to
    // the cursor, so a new field belongs at the end.
    add("ID", AdvancedType::Integer, 0);
    add("KEYV", AdvancedType::Integer, 0);
    add("NAME", AdvancedType::Varchar, 20);
    TRUVIndexDef* index = indexes.AddIndexDef();
    index->Name = "BY_KEY";
    index->SetColumnCount(1);
    index->GetColumn(0).FieldName = "KEYV";
}

// Fixture that runs the engine around each test and gives it a private folder. Raw cursors kept in
// raw_ create and fill the tables, components taken from bench_ read them, and the raw results
// serve as the expected values for the components.
class DataSetComponent : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartDatabaseEngine();
        // mkdtemp writes the generated name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/zt-dataset-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    void TearDown() override
    {
        // The raw cursors go first because they use sessions of databases that came from the
        // bench. The engine stops after both are gone, and the folder is removed last, when the
        // database files are no longer in use.
        closeRaw();
        bench_.Clear();
        StopDatabaseEngine();
        std::filesystem::remove_all(folder_);
    }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }

    TRUVDatabase& DiskDatabase(const std::string& name) { return bench_.DiskDatabase(name, path(name + ".zt3")); }
    TRUVTable& Table(const std::string& databaseName, const std::string& tableName)
    {
        return bench_.Table(databaseName, tableName);
    }

    // A raw cursor on the table of the engine session, created first when
    // fields are given, with a record buffer of its own.
    TRUVLocalCursor& RawCursor(TRUVBaseSession* session, const std::string& tableName, bool inMemory,
                               TRUVFieldDefs* fields = nullptr, TRUVIndexDefs* indexes = nullptr)
    {
        // The cursor is held through a unique_ptr so that the returned reference stays valid when
        // later calls make raw_ grow. It ends with closeRaw.
        raw_.push_back(std::make_unique<TRUVLocalCursor>());
        TRUVLocalCursor& cursor = *raw_.back();
        cursor.Session = session;
        cursor.TableName = tableName;
        cursor.InMemory = inMemory;
        TRUVConstraintDefs constraints;
        // A disk table needs its own creation step. For a memory table the definitions go to Open
        // alone.
        if (fields != nullptr && !inMemory)
            cursor.CreateTable(*fields, *indexes, constraints);
        cursor.Open(fields, indexes, &constraints);
        cursor.InitFieldDefs();
        // The buffer is sized from RecordBufferSize after Open and InitFieldDefs, once the record
        // layout has been set up. The cursor gets a bare pointer, so rawBuffers_ must keep the
        // bytes for as long as the cursor uses them.
        rawBuffers_.emplace_back(size_t(cursor.RecordBufferSize), 0);
        cursor.RecordBuffer = rawBuffers_.back().data();
        return cursor;
    }

    // Posts rows 1 to RowCount through the raw cursor. It has to return void because ASSERT_EQ
    // leaves the function with a plain return, which also means that a failed post ends the
    // filling at that row.
    static void Fill(TRUVLocalCursor& cursor)
    {
        // One transaction on disk, so the file is written once.
        const bool transaction = !cursor.InMemory;
        if (transaction)
            cursor.Session->StartTransaction();
        for (int32_t id = 1; id <= RowCount; ++id) {
            // The same buffer serves for every row, so it is zeroed and initialised again before
            // the fields are set; otherwise bytes of the previous row, such as the tail of a
            // longer name, could remain.
            std::fill(cursor.RecordBuffer, cursor.RecordBuffer + cursor.RecordBufferSize, 0);
            cursor.InitRecord(cursor.RecordBuffer, true);
            // Scatters the keys over 0 to 2999 without repeats: ID 1 gives 7919 % 3000 = 1919, ID
            // 2 gives 838 and ID 3000 gives 0. The index order therefore differs clearly from the
            // natural order.
            const int32_t key = int32_t((int64_t(id) * 7919) % RowCount);
            const std::string name = "row " + std::to_string(id);
            cursor.SetFieldData(0, &id, cursor.RecordBuffer);
            cursor.SetFieldData(1, &key, cursor.RecordBuffer);
            cursor.SetFieldData(2, name.c_str(), cursor.RecordBuffer);
            cursor.PostRecord(true);
            ASSERT_EQ(cursor.ErrorCode, 0) << cursor.ErrorText;
        }
        if (transaction)
            cursor.Session->Commit(true);
    }

    // The IDs in the cursor's order (natural order for an empty index name).
    static std::vector<int32_t> RawOrder(TRUVLocalCursor& cursor, const std::string& index)
    {
        // The index is chosen before SetToBOF, so the walk starts at the beginning of that order.
        // The cursor is left past its last record, and a caller that wants to read again must
        // reposition it.
        cursor.SetIndexName(index);
        cursor.SetToBOF();
        std::vector<int32_t> ids;
        while (cursor.GetRecord(CursorGetNext) == CursorRecordOK) {
            int32_t id = 0;
            cursor.GetFieldData(0, &id, cursor.RecordBuffer);
            ids.push_back(id);
        }
        return ids;
    }

    // Collects the IDs from First until Eof, in whatever order the table's current index gives. An
    // empty table yields an empty vector, since Eof is tested before the first read.
    static std::vector<int32_t> ForwardWalk(TRUVTable& table)
    {
        std::vector<int32_t> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids.push_back(table.FieldByName("ID")->AsInteger());
        return ids;
    }

    // Walks from Last back to Bof and puts each ID at the front, so the result reads in forward
    // order and can be compared directly with ForwardWalk and the raw order.
    static std::vector<int32_t> BackwardWalk(TRUVTable& table)
    {
        std::vector<int32_t> ids;
        for (table.Last(); !table.Bof(); table.Prior())
            ids.insert(ids.begin(), table.FieldByName("ID")->AsInteger());
        return ids;
    }

    // Compares the table with the raw cursor in natural order and then by BY_KEY: full walks both
    // ways, the record count, relative moves and absolute positions. Both must already be open on
    // the same table filled by Fill, as the expected size is RowCount.
    void CheckWalks(TRUVTable& table, TRUVLocalCursor& raw)
    {
        for (const std::string index : {"", "BY_KEY"}) {
            const std::vector<int32_t> expected = RawOrder(raw, index);
            SCOPED_TRACE("index '" + index + "'");
            // An ASSERT and not an EXPECT, because the steps below index into expected with
            // positions up to RowCount - 1.
            ASSERT_EQ(expected.size(), size_t(RowCount));
            table.SetIndexName(index);
            EXPECT_EQ(table.IndexName(), index);
            EXPECT_EQ(ForwardWalk(table), expected);
            EXPECT_EQ(BackwardWalk(table), expected);
            EXPECT_EQ(table.RecordCount(), RowCount);
            // MoveBy and RecNo against the raw order.
            table.First();
            int position = 0;
            // Starting from position 0 the steps lead to 17, 267, 264, 1264, 265, 2265 and 2264.
            // These stay inside the 3000 rows, so no move is cut short. Adding the returned
            // distance rather than the step also checks the value MoveBy reports.
            for (int step : {17, 250, -3, 1000, -999, 2000, -1}) {
                const int moved = table.MoveBy(step);
                position += moved;
                ASSERT_EQ(table.FieldByName("ID")->AsInteger(), expected[size_t(position)]) << "step " << step;
                // RecNo counts from 1 while position counts from 0, so position 17 must report
                // record 18.
                EXPECT_EQ(table.RecNo(), position + 1);
            }
            for (int recNo : {1, 2, 1500, RowCount}) {
                table.SetRecNo(recNo);
                EXPECT_EQ(table.FieldByName("ID")->AsInteger(), expected[size_t(recNo - 1)]) << recNo;
                EXPECT_EQ(table.RecNo(), recNo);
            }
            // From the last row there is nowhere to go: MoveBy must report 0 rows moved and still
            // raise Eof.
            table.Last();
            EXPECT_EQ(table.MoveBy(5), 0);
            EXPECT_TRUE(table.Eof());
        }
    }

    // Closes and destroys the raw cursors, so references returned earlier by RawCursor must not be
    // used afterwards. Calling it twice does no harm, as the second call finds raw_ empty;
    // TearDown relies on that.
    void closeRaw()
    {
        for (auto& cursor : raw_)
            cursor->Close();
        raw_.clear();
    }

    std::string folder_;
    ComponentBench bench_;
    std::vector<std::unique_ptr<TRUVLocalCursor>> raw_;
    // When the outer vector grows, the inner vectors are moved and keep their heap blocks, so the
    // RecordBuffer pointers already given to cursors remain valid.
    std::vector<std::vector<uint8_t>> rawBuffers_;
};

// Fills a disk table through the engine session of the same database component that the table then
// binds by name, and leaves the raw cursor open beside it so that both can be walked in turn.
TEST_F(DataSetComponent, DiskTableWalksLikeTheRawCursor)
{
    TRUVDatabase& database = DiskDatabase("DISK");
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TableDefinitions(fields, indexes);
    TRUVLocalCursor& raw = RawCursor(database.EngineSession(), "ROWS", false, &fields, &indexes);
    Fill(raw);
    TRUVTable& table = Table("DISK", "ROWS");
    table.Open();
    EXPECT_EQ(table.FieldCount(), 3);
    EXPECT_EQ(table.FieldDefs()[2].DataType, ftString);
    ASSERT_EQ(table.IndexDefs().Count(), 1);
    EXPECT_EQ(table.IndexDefs()[0].Fields, "KEYV");
    CheckWalks(table, raw);
    // The order chosen by field list resolves to the same index.
    table.SetIndexFieldNames("KEYV");
    // Choosing the order by field list leaves IndexName empty, so the order itself has to be
    // checked through the data and the key fields.
    EXPECT_EQ(table.IndexName(), "");
    table.First();
    // The lowest key is 0, held by ID 3000, because 3000 * 7919 is a multiple of 3000. In natural
    // order the first row would show 1919 instead.
    EXPECT_EQ(table.FieldByName("KEYV")->AsInteger(), 0);
    EXPECT_EQ(table.KeyFieldCount(), 1);
    EXPECT_TRUE(table.GetIsIndexField(table.FieldByName("KEYV")));
    EXPECT_FALSE(table.GetIsIndexField(table.FieldByName("ID")));
    table.Close();
    // Closing the last dataset must take it off the database's list of open datasets.
    EXPECT_EQ(database.DataSets.size(), 0u);
}

// Runs the same checks on a memory table, with a local session connected under the name MEMORY
// instead of a database component. Table reaches the rows by the names MEMORY and MEMROWS.
TEST_F(DataSetComponent, MemoryTableWalksLikeTheRawCursor)
{
    TRUVLocalSession session;
    session.DatabaseName = "MEMORY";
    session.SetConnected(true);
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TableDefinitions(fields, indexes);
    TRUVLocalCursor& raw = RawCursor(&session, "MEMROWS", true, &fields, &indexes);
    Fill(raw);
    TRUVTable& table = Table("MEMORY", "MEMROWS");
    EXPECT_TRUE(table.InMemory());
    table.Open();
    CheckWalks(table, raw);
    table.Close();
    // The session is a local variable and is gone before TearDown runs, so the cursor that points
    // to it has to be closed here, ahead of the disconnect.
    closeRaw();
    session.SetConnected(false);
}

// A table with one column of every scalar type, written through the
// component's fields and read back in the client forms; the expected values
// come from Python's datetime and struct modules.
TEST_F(DataSetComponent, ClientFormsOfEveryScalarType)
{
    TRUVDatabase& database = DiskDatabase("TYPES");
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    // The type numbers run from 1 without gaps in this loop, so the column for type t is named F
    // followed by t and has the zero-based field number t - 1. The raw reads near the end of the
    // test depend on that.
    for (TRUVAdvancedFieldType type = 1; type <= AdvancedType::VarBytes; ++type) {
        TRUVFieldDef* field = fields.AddFieldDef();
        field->Name = "F" + std::to_string(type);
        // String and byte types get a length of 8, which is enough for the seven letters of
        // "varchar" and the eight test bytes. Other types are given size 0.
        const bool sized = IsStringAdvancedType(type) || IsBytesAdvancedType(type);
        field->SetDataType(type, sized ? 8 : 0);
    }
    RawCursor(database.EngineSession(), "TYPES", false, &fields, &indexes);
    closeRaw();
    TRUVTable& table = Table("TYPES", "TYPES");
    table.Open();
    // Looks the field up by name at each call, so no TField pointer is kept across the Close and
    // Open below.
    auto field = [&](TRUVAdvancedFieldType type) { return table.FieldByName("F" + std::to_string(type)); };

    // datetime.date(2024, 2, 29).toordinal() == 738945;
    // ms of datetime(2024, 2, 29, 13, 45, 30, 250000) as ordinal * 86400000 + time == 63844897530250;
    // struct.unpack('<f', struct.pack('<f', 0.1))[0] == 0.10000000149011612.
    constexpr int32_t dayNumber = 738945;
    constexpr double dateTimeMilliseconds = 63844897530250.0;
    constexpr double singleOfTenth = 0.10000000149011612;
    // Moves from day numbers that count from 1 January of year 1 to TDateTime, whose day 0 is 30
    // December 1899: 738945 - 693594 = 45351.
    const TDateTime day = dayNumber - 693594;
    // The time of day is a fraction of a day: 13:45:30.25 is 49530.25 seconds, or about 0.5733.
    const TDateTime moment = day + (13 * 3600 + 45 * 60 + 30.25) / 86400.0;
    TSQLTimeStamp stamp;
    stamp.Year = 2024;
    stamp.Month = 2;
    stamp.Day = 29;
    stamp.Hour = 13;
    stamp.Minute = 45;
    stamp.Second = 30;
    stamp.Fractions = 250;

    table.Append();
    field(AdvancedType::Char)->SetAsString("abc");
    field(AdvancedType::Varchar)->SetAsString("varchar");
    field(AdvancedType::WideChar)->SetAsWideString(u"\u00e9t\u00e9");
    field(AdvancedType::WideVarchar)->SetAsWideString(u"\u4e2d\u6587");
    field(AdvancedType::ShortInt)->SetAsInteger(-100);
    field(AdvancedType::SmallInt)->SetAsInteger(-30000);
    field(AdvancedType::Integer)->SetAsInteger(-2000000000);
    field(AdvancedType::LargeInt)->SetAsLargeInt(-9000000000000LL);
    field(AdvancedType::Byte)->SetAsInteger(200);
    field(AdvancedType::Word)->SetAsInteger(60000);
    field(AdvancedType::Cardinal)->SetAsLargeInt(4000000000LL);
    field(AdvancedType::Single)->SetAsFloat(0.1);
    field(AdvancedType::Double)->SetAsFloat(0.1);
    field(AdvancedType::Extended)->SetAsFloat(1.0 / 3.0);
    field(AdvancedType::Boolean)->SetAsBoolean(true);
    field(AdvancedType::Currency)->SetAsCurrency(12.34);
    field(AdvancedType::Date)->SetAsDateTime(moment);
    field(AdvancedType::Time)->SetAsDateTime(moment);
    field(AdvancedType::DateTime)->SetAsDateTime(moment);
    field(AdvancedType::TimeStamp)->SetAsSQLTimeStamp(stamp);
    field(AdvancedType::Bytes)->SetAsBytes({1, 2, 3, 4, 5, 6, 7, 8});
    // Out of the stored type's range: refused, not wrapped.
    EXPECT_THROW(field(AdvancedType::ShortInt)->SetAsInteger(200), EDatabaseError);
    table.Post();
    // Closing and reopening makes the checks below read the stored record and not the buffer that
    // was just edited.
    table.Close();
    table.Open();
    ASSERT_EQ(table.RecordCount(), 1);

    EXPECT_EQ(field(AdvancedType::Char)->AsString(), "abc");
    EXPECT_EQ(field(AdvancedType::Varchar)->AsString(), "varchar");
    EXPECT_EQ(field(AdvancedType::WideChar)->AsWideString(), u"\u00e9t\u00e9");
    EXPECT_EQ(field(AdvancedType::WideVarchar)->AsWideString(), u"\u4e2d\u6587");
    EXPECT_EQ(field(AdvancedType::ShortInt)->AsInteger(), -100);
    EXPECT_EQ(field(AdvancedType::SmallInt)->AsInteger(), -30000);
    EXPECT_EQ(field(AdvancedType::Integer)->AsInteger(), -2000000000);
    EXPECT_EQ(field(AdvancedType::LargeInt)->AsLargeInt(), -9000000000000LL);
    EXPECT_EQ(field(AdvancedType::Byte)->AsInteger(), 200);
    EXPECT_EQ(field(AdvancedType::Word)->AsInteger(), 60000);
    EXPECT_EQ(field(AdvancedType::Cardinal)->AsLargeInt(), 4000000000LL);
    // 0.1 has no exact binary form, and a four-byte float rounds it differently from a double. The
    // expected value is the float widened to double, while the Double column must return 0.1
    // unchanged.
    EXPECT_EQ(field(AdvancedType::Single)->AsFloat(), singleOfTenth);
    EXPECT_EQ(field(AdvancedType::Double)->AsFloat(), 0.1);
    EXPECT_EQ(field(AdvancedType::Extended)->AsFloat(), 1.0 / 3.0);
    EXPECT_TRUE(field(AdvancedType::Boolean)->AsBoolean());
    EXPECT_EQ(field(AdvancedType::Currency)->AsCurrency(), 12.34);
    // Client forms as the fields get them.
    int32_t clientDate = 0;
    ASSERT_TRUE(field(AdvancedType::Date)->GetData(&clientDate));
    EXPECT_EQ(clientDate, dayNumber);
    EXPECT_EQ(field(AdvancedType::Date)->AsDateTime(), day);  // midnight of its day
    int32_t clientTime = 0;
    ASSERT_TRUE(field(AdvancedType::Time)->GetData(&clientTime));
    // The time alone is held as milliseconds since midnight, 49530250 here. The date part of the
    // moment must have been dropped.
    EXPECT_EQ(clientTime, (13 * 3600 + 45 * 60 + 30) * 1000 + 250);
    double clientDateTime = 0;
    ASSERT_TRUE(field(AdvancedType::DateTime)->GetData(&clientDateTime));
    EXPECT_EQ(clientDateTime, dateTimeMilliseconds);
    const TSQLTimeStamp back = field(AdvancedType::TimeStamp)->AsSQLTimeStamp();
    EXPECT_EQ(back.Year, 2024);
    EXPECT_EQ(back.Month, 2);
    EXPECT_EQ(back.Day, 29);
    EXPECT_EQ(back.Hour, 13);
    EXPECT_EQ(back.Minute, 45);
    EXPECT_EQ(back.Second, 30);
    EXPECT_EQ(back.Fractions, 250u);
    EXPECT_EQ(field(AdvancedType::Bytes)->AsBytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));

    // The stored forms underneath: the day number and the single's bytes.
    TRUVLocalCursor& raw = RawCursor(database.EngineSession(), "TYPES", false);
    raw.SetToBOF();
    ASSERT_EQ(raw.GetRecord(CursorGetNext), CursorRecordOK);
    int32_t storedDate = 0;
    raw.GetFieldData(AdvancedType::Date - 1, &storedDate, raw.RecordBuffer);
    EXPECT_EQ(storedDate, dayNumber);
    float storedSingle = 0;
    raw.GetFieldData(AdvancedType::Single - 1, &storedSingle, raw.RecordBuffer);
    EXPECT_EQ(double(storedSingle), singleOfTenth);

    // Values are written only in the editing states.
    EXPECT_EQ(EngineErrorOf([&] { field(AdvancedType::Integer)->SetAsInteger(1); }), 10007);
}

// Takes bookmarks on three rows, then deletes and appends other rows and checks that validity,
// comparison and GotoBookmark still go by the marked rows. The table stays in natural order, so at
// first record number and ID agree.
TEST_F(DataSetComponent, BookmarksSurviveChangesElsewhere)
{
    TRUVDatabase& database = DiskDatabase("MARKS");
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TableDefinitions(fields, indexes);
    RawCursor(database.EngineSession(), "ROWS", false, &fields, &indexes);
    closeRaw();
    TRUVTable& table = Table("MARKS", "ROWS");
    table.Open();
    for (int32_t id = 1; id <= 50; ++id) {
        table.Append();
        table.FieldByName("ID")->SetAsInteger(id);
        table.FieldByName("KEYV")->SetAsInteger(100 - id);
        table.Post();
        // After a post the current read gives the posted record.
        EXPECT_EQ(table.FieldByName("ID")->AsInteger(), id);
    }
    table.SetRecNo(20);
    const TBookmark twenty = table.GetBookmark();
    ASSERT_EQ(twenty.size(), 7u);
    table.SetRecNo(30);
    const TBookmark thirty = table.GetBookmark();
    // Row 10 is marked last on purpose: the table then stands on it, and the Delete below removes
    // exactly that row.
    table.SetRecNo(10);
    const TBookmark ten = table.GetBookmark();
    // Delete row 10: its bookmark is no longer valid and, as record -1,
    // sorts before every valid one.
    table.Delete();
    EXPECT_FALSE(table.BookmarkValid(ten));
    EXPECT_TRUE(table.BookmarkValid(twenty));
    EXPECT_EQ(table.CompareBookmarks(ten, twenty), -1);
    EXPECT_EQ(table.CompareBookmarks(thirty, ten), 1);
    EXPECT_EQ(table.CompareBookmarks(twenty, thirty), -1);
    EXPECT_EQ(table.CompareBookmarks(thirty, twenty), 1);
    EXPECT_EQ(table.CompareBookmarks(twenty, twenty), 0);
    // An empty bookmark sorts after a valid one, the opposite side from a deleted row's bookmark,
    // and two empty ones are equal.
    EXPECT_EQ(table.CompareBookmarks(TBookmark{}, twenty), 1);
    EXPECT_EQ(table.CompareBookmarks(twenty, TBookmark{}), -1);
    EXPECT_EQ(table.CompareBookmarks(TBookmark{}, TBookmark{}), 0);
    // More changes elsewhere; the bookmarks still find their rows.
    for (int32_t id = 51; id <= 52; ++id) {
        table.Append();
        table.FieldByName("ID")->SetAsInteger(id);
        table.Post();
    }
    table.SetRecNo(40);
    table.Delete();
    table.GotoBookmark(thirty);
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 30);
    table.GotoBookmark(twenty);
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 20);
    EXPECT_EQ(table.CompareBookmarks(twenty, thirty), -1);
    // Comparing leaves the table where it was.
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), 20);
    // 50 rows, less the deleted row 10, plus the two appended ones, less the row at record number
    // 40, makes 50 again.
    EXPECT_EQ(table.RecordCount(), 50);
}

// Follows the link between tables and databases by name: failed opens, the special memory and
// temporary names, renaming, closing, definitions read while closed, a change of session and the
// read-only flag. Later blocks reuse the database and definitions made in earlier ones, so their
// order matters.
TEST_F(DataSetComponent, BindingNamesTheDatabaseAndFollowsIt)
{
    // A database whose file cannot be opened: 11245 with its name.
    TRUVDatabase missing;
    missing.SetDatabaseName("GONE");
    missing.SetDatabaseFileName(path("missing.zt3"));
    TRUVTable& table = Table("GONE", "ANY");
    const std::string message = EngineMessage([&] { table.Open(); });
    EXPECT_NE(message.find("Cannot open database 'GONE'"), std::string::npos) << message;
    EXPECT_NE(message.find("11245"), std::string::npos) << message;
    EXPECT_FALSE(table.Active());
    // Asking whether the table exists must answer false when the database cannot be opened,
    // without an exception reaching the caller.
    EXPECT_FALSE(table.Exists());

    // InMemory and DatabaseName follow each other.
    TRUVTable& other = Table("x", "T");
    other.SetInMemory(true);
    EXPECT_EQ(other.DatabaseName(), "MEMORY");
    other.SetDatabaseName("Other");
    EXPECT_FALSE(other.InMemory());
    // The special name is recognised whatever its case, so the lower-case form switches InMemory
    // on again.
    other.SetDatabaseName("memory");
    EXPECT_TRUE(other.InMemory());
    other.SetTemporary(true);
    EXPECT_EQ(other.DatabaseName(), "TEMP");

    // Missing TableName.
    TRUVTable& nameless = Table("MEMORY", "");
    EXPECT_NE(EngineMessage([&] { nameless.Open(); }).find("Missing TableName property"), std::string::npos);

    // Renaming the database renames it in its datasets; closing it closes them.
    TRUVDatabase& database = DiskDatabase("FIRST");
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TableDefinitions(fields, indexes);
    RawCursor(database.EngineSession(), "ROWS", false, &fields, &indexes);
    closeRaw();
    TRUVTable& a = Table("FIRST", "ROWS");
    TRUVTable& b = Table("FIRST", "ROWS");
    EXPECT_TRUE(a.Exists());
    a.Open();
    b.Open();
    EXPECT_EQ(database.DataSets.size(), 2u);
    // An open dataset refuses a new database name; a non-empty message shows that the call threw.
    EXPECT_NE(EngineMessage([&] { a.SetDatabaseName("ELSE"); }), "");
    database.Close();
    EXPECT_FALSE(a.Active());
    EXPECT_FALSE(b.Active());
    EXPECT_TRUE(database.DataSets.empty());
    // The tables are closed and off the DataSets list by now, yet the rename must still reach them
    // through their database name. Opening one afterwards proves that the new name resolves.
    database.SetDatabaseName("SECOND");
    EXPECT_EQ(a.DatabaseName(), "SECOND");
    EXPECT_EQ(b.DatabaseName(), "SECOND");
    a.Open();
    EXPECT_EQ(a.Database(), &database);
    a.Close();

    // A closed table reads its definitions through a cursor of its own and
    // lets the database go again.
    TRUVTable& closed = Table("SECOND", "ROWS");
    closed.FieldDefs().Update();
    ASSERT_EQ(closed.FieldDefs().Count(), 3);
    EXPECT_EQ(closed.FieldDefs()[1].Name, "KEYV");
    EXPECT_EQ(closed.AdvFieldDefs().GetItem(2)->DataType, AdvancedType::Varchar);
    closed.IndexDefs().Update();
    ASSERT_EQ(closed.IndexDefs().Count(), 1);
    EXPECT_EQ(closed.IndexDefs()[0].Name, "BY_KEY");
    // No usage flag and no bound database may remain after the two updates, so reading definitions
    // does not keep the database held.
    EXPECT_EQ(closed.UsageFlags(), 0);
    EXPECT_EQ(closed.Database(), nullptr);

    // A database left in the default session under another session's name
    // moves to that session when a dataset of that session binds it.
    TRUVDatabase& moving = DiskDatabase("MOVING");
    RawCursor(moving.EngineSession(), "ROWS", false, &fields, &indexes);
    closeRaw();
    moving.Close();
    moving.SetSessionName("Later");
    // No session called Later exists yet, so the database stays in the default one and merely
    // remembers the name.
    EXPECT_EQ(moving.Session(), DefaultSession);
    TRUVSession later;
    later.SetSessionName("Later");
    TRUVTable& inLater = Table("MOVING", "ROWS");
    inLater.SetSessionName("Later");
    inLater.Open();
    EXPECT_EQ(moving.Session(), &later);
    EXPECT_EQ(inLater.Database(), &moving);
    inLater.Close();

    // A read-only database makes its tables read-only.
    database.Close();
    database.ReadOnly = true;
    closed.Open();
    EXPECT_TRUE(closed.ReadOnly());
    EXPECT_FALSE(closed.CanModify());
    closed.Close();
}

// Needs neither engine nor fixture. It sets a locale whose decimal sign is a comma and checks that
// the version text keeps its point.
TEST(DataSetVersion, CurrentVersionIgnoresTheLocale)
{
    // A German locale (decimal comma) built for the test from the system's
    // definitions into a private folder.
    char pattern[] = "/tmp/zt-locale-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef could not build de_DE.UTF-8";
    ::setenv("LOCPATH", folder.c_str(), 1);
    // Copied into a string because the text setlocale returns may be overwritten by the next call.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 4.1);
    EXPECT_STREQ(text, "4,10");  // the locale is in force
    TRUVDataSet dataSet;
    EXPECT_EQ(dataSet.CurrentVersion(), "4.10 ");
    // The setter accepts a value but has no effect: the version reads the same afterwards.
    dataSet.SetCurrentVersion("9.99");
    EXPECT_EQ(dataSet.CurrentVersion(), "4.10 ");
    // The locale is process-wide, so it is put back before the folder that holds its definition is
    // removed and before other tests run.
    std::setlocale(LC_ALL, saved.c_str());
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace ruv

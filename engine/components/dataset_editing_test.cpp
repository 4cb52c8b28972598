// Tests of the dataset component's writing and searching over real disk
// tables: the database's record events around insert, update and delete;
// whole-row values of every value form; wide memo text; BLOB streams; bulk
// update and delete on a filtered dataset; filters, FindRecord, Locate and
// Lookup; a refused append; a temporary table; and two processes editing
// one file.
#include "engine/base/byte_order.h"
#include "engine/components/blob_stream.h"
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/cursor.h"
#include "engine/core/expression_services.h"
#include "engine/core/local_cursor.h"
#include "base/dataset/database_error.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv {
namespace {

using TFieldValues = TRUVDatabase::TFieldValues;

// Runs the action and returns the what() text of the std::exception it throws, or an empty string
// when it finishes. A test that expects "" therefore expects success, and one that compares with a
// text checks both that the action threw and what it said. Anything not derived from
// std::exception passes straight through.
std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// Records what reaches the application's exception handler.
class ExceptionRecorder {
public:
    // The installed handler captures this, so the recorder must stay at one address and alive
    // while it is installed. The destructor puts the previous handler back, so nested recorders
    // have to end in reverse order of their creation.
    ExceptionRecorder()
    {
        previous_ = SetApplicationExceptionHandler([this](std::exception_ptr error) {
            // An exception_ptr gives no direct access to its object, so it is thrown again here
            // just to read its text.
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Messages.push_back(e.what());
            }
        });
    }
    ~ExceptionRecorder() { SetApplicationExceptionHandler(previous_); }
    std::vector<std::string> Messages;

private:
    TExceptionHandler previous_;
};

// Adds one column to the definitions. The size goes in together with the type and stays 0 for
// types that take no declared length.
void AddField(TRUVFieldDefs& fields, const std::string& name, TRUVAdvancedFieldType type, int32_t size = 0)
{
    TRUVFieldDef* field = fields.AddFieldDef();
    field->Name = name;
    field->SetDataType(type, size);
}

// Adds an index over a single column. With unique set, a second row with the same value is
// refused, which the tests with a uniqueID table rely on.
void AddIndex(TRUVIndexDefs& indexes, const std::string& name, const std::string& column, bool unique)
{
    TRUVIndexDef* index = indexes.AddIndexDef();
    index->Name = name;
    index->Unique = unique;
    index->SetColumnCount(1);
    index->GetColumn(0).FieldName = column;
}

class DataSetEditing : public ::testing::Test {
protected:
    // The engine starts before any database or table component is made. Each test gets its own
    // folder, so the fixed file name edit.zt3 cannot collide between tests.
    void SetUp() override
    {
        StartDatabaseEngine();
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/zt-dataset-edit-XXXXXX";
        folder_ = ::mkdtemp(pattern);
    }
    // Tears down in reverse order of dependence: tables go before the database they name, the
    // database before the engine stops, and the folder last, when nothing of this fixture has the
    // file open.
    void TearDown() override
    {
        tables_.clear();
        database_.reset();
        StopDatabaseEngine();
        std::filesystem::remove_all(folder_);
    }
    std::string file() const { return folder_ + "/edit.zt3"; }

    // Opens the database on first use and returns the same one afterwards. After database_.reset()
    // the next call builds a new component on the file that is already there, which the
    // two-process test uses to close and reopen its data.
    TRUVDatabase& Database()
    {
        if (!database_) {
            database_ = std::make_unique<TRUVDatabase>();
            database_->SetDatabaseName("EDIT");
            database_->SetDatabaseFileName(file());
            // Few retries with a small delay, so that a test expecting a lock refusal gets it
            // soon.
            database_->LockParams.SetRetryCount(2);
            database_->LockParams.SetDelay(10);
            // Creating only when the file is missing keeps the tables written before a reset.
            if (!std::filesystem::exists(file()))
                database_->CreateDatabase();
            database_->Open();
        }
        return *database_;
    }

    // Creates the table through a bare cursor on the database's engine session, not through the
    // dataset component under test. The index definitions are also turned into constraints, which
    // have to be passed along with the fields and indexes.
    void CreateTable(const std::string& name, TRUVFieldDefs& fields, TRUVIndexDefs& indexes)
    {
        TRUVLocalCursor cursor;
        cursor.Session = Database().EngineSession();
        cursor.TableName = name;
        TRUVConstraintDefs constraints;
        for (int32_t i = 0; i < indexes.GetCount(); ++i)
            AddIndexConstraint(constraints, *indexes.GetIndexDef(i));
        cursor.CreateTable(fields, indexes, constraints);
    }

    TRUVTable& OpenTable(const std::string& name)
    {
        // Called for its side effect: the database named "EDIT" has to be open before a table that
        // refers to it by that name.
        Database();
        tables_.push_back(std::make_unique<TRUVTable>());
        // The vector holds pointers, so this reference stays valid when later tables are added. It
        // ends with tables_.clear().
        TRUVTable& table = *tables_.back();
        table.SetDatabaseName("EDIT");
        table.SetTableName(name);
        table.Open();
        return table;
    }

    // ROWS: ID integer (index BY_ID), NAME varchar(20) unindexed, rows 1..count
    // named "row <ID>".
    TRUVTable& Rows(int count, bool uniqueID = false)
    {
        TRUVFieldDefs fields;
        TRUVIndexDefs indexes;
        AddField(fields, "ID", AdvancedType::Integer);
        AddField(fields, "NAME", AdvancedType::Varchar, 20);
        AddIndex(indexes, "BY_ID", "ID", uniqueID);
        CreateTable("ROWS", fields, indexes);
        TRUVTable& table = OpenTable("ROWS");
        // The appends share one transaction and are committed together, before any test looks at
        // the rows.
        Database().StartTransaction();
        for (int id = 1; id <= count; ++id)
            table.AppendRecord({TVariant::FromInteger(id), TVariant::FromString("row " + std::to_string(id))});
        Database().Commit(true);
        // Appending leaves the dataset on the last row added; the tests count on starting at ID 1.
        table.First();
        return table;
    }

    // Takes the base dataset type so that filter handlers can use it on the dataset they are
    // handed.
    static int Id(TDataSet& table) { return table.FieldByName("ID")->AsInteger(); }

    // Collects the IDs in the dataset's current order and under its current filter. It moves the
    // dataset to the end, so a test that cares about the position must set it again.
    static std::vector<int> Ids(TDataSet& table)
    {
        std::vector<int> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids.push_back(Id(table));
        return ids;
    }

    std::string folder_;
    std::unique_ptr<TRUVDatabase> database_;
    std::vector<std::unique_ptr<TRUVTable>> tables_;
};

// --- record events ---

TEST_F(DataSetEditing, RecordEventsWrapInsertUpdateAndDelete)
{
    TRUVTable& table = Rows(3);
    TRUVDatabase& database = Database();
    // The cases share one table, so their order matters. Each aborted case comes before its
    // successful twin, which then still finds row 1 with its old name or row 2 undeleted. The
    // record count after each case runs 3, 4, 4, 4, 4, 3 once the first aborted insert has left it
    // at 3.
    enum class Op { Insert, Update, Delete };
    struct Case {
        const char* name;
        Op op;
        bool abort;
        // The exact event log expected: an aborted case ends after its Before event, and a
        // successful one adds one After event.
        std::vector<std::string> calls;
    };
    // In the successful insert and update the After text says "set before", not "new" or "edited",
    // because a change the Before handler makes through the sender must reach both the After
    // values and the stored record.
    const Case cases[] = {
        {"insert, aborted", Op::Insert, true, {"before insert new"}},
        {"insert", Op::Insert, false, {"before insert new", "after insert set before"}},
        {"update, aborted", Op::Update, true, {"before update row 1 -> edited"}},
        {"update", Op::Update, false, {"before update row 1 -> edited", "after update row 1 -> set before"}},
        {"delete, aborted", Op::Delete, true, {"before delete row 2"}},
        {"delete", Op::Delete, false, {"before delete row 2", "after delete row 2"}},
    };
    // Whole-row values follow the table's column order, so index 1 is NAME. An empty or short list
    // reads as "<null>" instead of being indexed past its end.
    auto name = [](const TFieldValues& values) {
        return values.size() < 2 || values[1].IsNull() ? std::string("<null>") : values[1].GetAsString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        std::vector<TComponent*> senders;
        std::vector<std::string> tableNames;
        auto seen = [&](TComponent* sender, const std::string& tableName, const std::string& call) {
            calls.push_back(call);
            senders.push_back(sender);
            tableNames.push_back(tableName);
        };
        // A Before handler either aborts or changes NAME through the sender.
        auto before = [&](TComponent* sender, bool& abort) {
            // A delete handler changes no field, since a delete does not put the record into edit.
            // The cast to a reference throws if the sender is not a dataset, so a wrong sender
            // cannot go on silently.
            if (c.abort)
                abort = true;
            else if (c.op != Op::Delete)
                dynamic_cast<TDataSet&>(*sender).FieldByName("NAME")->SetAsString("set before");
        };
        // The handlers capture this pass's locals by reference, so all six are assigned again in
        // each pass and never run with those of an earlier one.
        database.BeforeInsertRecord = [&](TComponent* s, const std::string& t, const TFieldValues& v, bool& abort) {
            seen(s, t, "before insert " + name(v));
            before(s, abort);
        };
        database.AfterInsertRecord = [&](TComponent* s, const std::string& t, const TFieldValues& v) {
            seen(s, t, "after insert " + name(v));
        };
        database.BeforeUpdateRecord = [&](TComponent* s, const std::string& t, const TFieldValues& o,
                                          const TFieldValues& n, bool& abort) {
            seen(s, t, "before update " + name(o) + " -> " + name(n));
            before(s, abort);
        };
        database.AfterUpdateRecord = [&](TComponent* s, const std::string& t, const TFieldValues& o,
                                         const TFieldValues& n) { seen(s, t, "after update " + name(o) + " -> " + name(n)); };
        database.BeforeDeleteRecord = [&](TComponent* s, const std::string& t, const TFieldValues& v, bool& abort) {
            seen(s, t, "before delete " + name(v));
            before(s, abort);
        };
        database.AfterDeleteRecord = [&](TComponent* s, const std::string& t, const TFieldValues& v) {
            seen(s, t, "after delete " + name(v));
        };

        // Taken anew for each case, because earlier successful cases have changed the count.
        const int before_count = table.RecordCount();
        std::string failure;
        switch (c.op) {
        // Each operation keeps its error text in failure, so the refused and the accepted run can
        // be judged by the same code below.
        case Op::Insert:
            table.Append();
            table.FieldByName("ID")->SetAsInteger(10);
            table.FieldByName("NAME")->SetAsString("new");
            failure = MessageOf([&] { table.Post(); });
            break;
        case Op::Update:
            ASSERT_TRUE(table.Locate("ID", TVariant::FromInteger(1), 0));
            table.Edit();
            table.FieldByName("NAME")->SetAsString("edited");
            failure = MessageOf([&] { table.Post(); });
            break;
        case Op::Delete:
            ASSERT_TRUE(table.Locate("ID", TVariant::FromInteger(2), 0));
            failure = MessageOf([&] { table.Delete(); });
            break;
        }
        EXPECT_EQ(calls, c.calls);
        // With no other sender set, the events must name the table's own RecordEventSender. The
        // handlers above also need that sender to be a dataset.
        for (TComponent* sender : senders)
            EXPECT_EQ(sender, table.RecordEventSender);
        for (const std::string& tableName : tableNames)
            EXPECT_EQ(tableName, "ROWS");
        if (c.abort) {
            const char* blocked = c.op == Op::Insert   ? "Insert record is blocked by database event"
                                  : c.op == Op::Update ? "Update record is blocked by database event"
                                                       : "Delete record is blocked by database event";
            EXPECT_EQ(failure, blocked);
            // A refused post leaves the dataset in the state it was posted from, insert or edit,
            // so the user can correct and retry. A refused delete was never in an editing state
            // and stays in browse.
            const TDataSetState state = c.op == Op::Insert   ? TDataSetState::dsInsert
                                        : c.op == Op::Update ? TDataSetState::dsEdit
                                                             : TDataSetState::dsBrowse;
            EXPECT_EQ(table.State(), state);
            // Ends the insert or edit that the refusal left open. Without it the next case would
            // begin in the middle of an edit.
            table.Cancel();
            EXPECT_EQ(table.RecordCount(), before_count);
            if (c.op != Op::Insert) {
                // The refused update worked on row 1 and the refused delete on row 2; either must
                // still carry its original name.
                const int id = c.op == Op::Update ? 1 : 2;
                ASSERT_TRUE(table.Locate("ID", TVariant::FromInteger(id), 0));
                EXPECT_EQ(table.FieldByName("NAME")->AsString(), "row " + std::to_string(id));
            }
        } else {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
            // An insert adds one, a delete takes one away and an update leaves the count alone,
            // for example 3 to 4 for the insert of ID 10.
            const int expected = c.op == Op::Insert ? before_count + 1 : c.op == Op::Delete ? before_count - 1 : before_count;
            EXPECT_EQ(table.RecordCount(), expected);
            if (c.op != Op::Delete) {
                ASSERT_TRUE(table.Locate("ID", TVariant::FromInteger(c.op == Op::Insert ? 10 : 1), 0));
                EXPECT_EQ(table.FieldByName("NAME")->AsString(), "set before");
            } else {
                EXPECT_FALSE(table.Locate("ID", TVariant::FromInteger(2), 0));
            }
        }
        // The old and new row values exist only while an operation is under way, so both lists
        // must be empty after a success as well as after a cancelled refusal.
        EXPECT_TRUE(table.OldFieldValues().empty());
        EXPECT_TRUE(table.NewFieldValues().empty());
    }
    // Another sender can stand in for the dataset.
    TComponent stand_in;
    table.RecordEventSender = &stand_in;
    TComponent* sender = nullptr;
    // The loop's insert handlers refer to locals that have ended by now, so both are replaced
    // before the next append can call them.
    database.BeforeInsertRecord = nullptr;
    database.AfterInsertRecord = [&](TComponent* s, const std::string&, const TFieldValues&) { sender = s; };
    table.AppendRecord({TVariant::FromInteger(11)});
    EXPECT_EQ(sender, &stand_in);
}

// A post the cursor refuses leaves the edit going with its old values, so
// that the next try reports them again.
TEST_F(DataSetEditing, AFailedPostKeepsTheOldValuesForTheNextTry)
{
    // The unique index on ID is what makes the first post below fail: changing ID 1 to 2 collides
    // with the existing row 2.
    TRUVTable& table = Rows(3, true);
    std::vector<std::string> olds;
    Database().BeforeUpdateRecord = [&](TComponent*, const std::string&, const TFieldValues& o, const TFieldValues&,
                                        bool&) { olds.push_back(o.empty() ? "<none>" : o[1].GetAsString()); };
    ASSERT_TRUE(table.Locate("ID", TVariant::FromInteger(1), 0));
    table.Edit();
    table.FieldByName("ID")->SetAsInteger(2);
    EXPECT_NE(MessageOf([&] { table.Post(); }).find("violated"), std::string::npos);
    EXPECT_EQ(table.State(), TDataSetState::dsEdit);
    // Two values, one for each column of the table.
    EXPECT_EQ(table.OldFieldValues().size(), 2u);
    table.FieldByName("ID")->SetAsInteger(20);
    table.Post();
    // One entry for the refused post and one for the accepted one, which also shows that the
    // Before event comes ahead of the cursor's constraint check.
    EXPECT_EQ(olds, (std::vector<std::string>{"row 1", "row 1"}));
    EXPECT_TRUE(table.OldFieldValues().empty());
    EXPECT_EQ(Ids(table), (std::vector<int>{20, 2, 3}));  // natural order: updated in place
}

// A temporary table's records are written once: editing and deleting are
// refused with their own texts.
TEST_F(DataSetEditing, ATemporaryTableRefusesEditsAndDeletes)
{
    // Built by hand, not with OpenTable, because this table belongs to no named database and must
    // be marked temporary before it is created.
    tables_.push_back(std::make_unique<TRUVTable>());
    TRUVTable& table = *tables_.back();
    table.SetTableName("SCRATCH");
    table.SetTemporary(true);
    table.FieldDefs().Add("A", ftInteger, 0, false);
    table.CreateTable();
    table.Open();
    table.AppendRecord({TVariant::FromInteger(7)});
    table.First();
    EXPECT_EQ(MessageOf([&] { table.Edit(); }), "Cannot update record in temporary mode");
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(MessageOf([&] { table.Delete(); }), "Cannot delete record in temporary mode");
    // The single appended row is still there after the refused delete.
    EXPECT_EQ(table.RecordCount(), 1);
    table.Close();
}

// --- whole-row values ---

// One column of every value form but the automatic numbers, written through
// WriteFieldVariant and read back through ReadFieldVariant after a reopen.
TEST_F(DataSetEditing, EveryValueFormRoundTripsAsAWholeRowValue)
{
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    std::vector<TRUVAdvancedFieldType> types;
    // Walks the type numbers from 1 to the last one, so a newly added type is covered without a
    // change here, as long as fill gives it a value.
    for (TRUVAdvancedFieldType type = 1; type <= AdvancedType::Last; ++type) {
        if (IsAutoIncAdvancedType(type))
            continue;
        // Skipped types leave gaps in the numbering, so types[i] is the type of column i, while
        // the column's name carries the type number itself.
        types.push_back(type);
        AddField(fields, "F" + std::to_string(type), type,
                 IsStringAdvancedType(type) || IsBytesAdvancedType(type) ? 8 : 0);
    }
    CreateTable("FORMS", fields, indexes);
    TRUVTable& table = OpenTable("FORMS");

    // The zero in second place would expose code that treats byte columns as text and stops there.
    // The length equals the declared column size of 8.
    const uint8_t bytes[8] = {1, 0, 255, 3, 4, 5, 6, 7};
    std::vector<uint8_t> large(2500 * 1024);
    // The product alone repeats every 256 bytes; mixing in i >> 9 makes later blocks differ. Byte
    // 0 is 0 and byte 512 is 1, so blocks stored in the wrong order show up, although the whole
    // pattern does repeat after 131072 bytes.
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<uint8_t>((i * 131) ^ (i >> 9));
    // The value each column gets, in the column's own base type.
    auto fill = [&](TRUVAdvancedFieldType type, TRUVVariant& value, size_t blobSize) {
        // Depends on nothing but the type and the size, so the same call builds the value to write
        // and, after the reopen, the value to expect.
        const TRUVBaseFieldType base = AdvancedTypeToBaseType(type);
        switch (base) {
        case BaseType::FixedAnsi:
        case BaseType::VarAnsi: value.SetAsString("abc"); break;
        case BaseType::FixedWide:
        case BaseType::VarWide: value.SetAsWideString(u"\u4e2d\u00e9"); break;
        // The signed cases are negative and the unsigned ones exceed the signed range of their
        // width: 200 is above 127, 60000 above 32767 and 4000000000 above 2147483647. A wrong sign
        // or width on the way to disk therefore changes the value.
        case BaseType::Int8: value.SetAsShortInt(-100); break;
        case BaseType::Int16: value.SetAsSmallInt(-30000); break;
        case BaseType::Int32: value.SetAsInteger(-2000000000); break;
        case BaseType::Int64: value.SetAsLargeInt(-9000000000000LL); break;
        case BaseType::UInt8: value.SetAsByte(200); break;
        case BaseType::UInt16: value.SetAsWord(60000); break;
        case BaseType::UInt32: value.SetAsCardinal(4000000000u); break;
        case BaseType::Single: value.SetAsSingle(0.1f); break;
        case BaseType::Double: value.SetAsDouble(0.1); break;
        case BaseType::Extended: value.SetAsExtended(1.0 / 3.0); break;
        case BaseType::Date: value.SetAsStoredDate(738945); break;
        case BaseType::Time: value.SetAsStoredTime(49530250); break;
        case BaseType::DateTime: value.SetAsStoredDateTime(TRUVStoredDateTime{738945, 49530250}); break;
        case BaseType::Boolean: value.SetAsBoolean(true); break;
        case BaseType::Currency: value.SetAsCurrency(12.34); break;
        case BaseType::Bytes:
        case BaseType::VarBytes: value.SetData(bytes, 8, true, base); break;  // both keep the declared size
        case BaseType::Memo: value.SetAsString("memo text"); break;
        case BaseType::WideMemo: value.SetAsWideString(u"\u05e2\u05d1\u05e8\u05d9\u05ea \u4e2d\u6587"); break;
        default:
            // With size 0 the value stays null, so the first row tests null BLOBs. The memo types
            // are handled above and hold text in all three rows.
            if (blobSize > 0)
                value.SetData(large.data(), int32_t(blobSize), true, base);
            break;
        }
    };
    // One row per size: null, a single byte, and 2560000 bytes.
    const size_t blobSizes[] = {0, 1, large.size()};
    for (size_t blobSize : blobSizes) {
        table.Append();
        for (size_t i = 0; i < types.size(); ++i) {
            TRUVVariant value;
            fill(types[i], value, blobSize);
            // The last argument false means that the number counts visible fields. Without a
            // projection that is the column's place in the table.
            table.WriteFieldVariant(value, int32_t(i), false);
        }
        table.Post();
    }
    // Closing and opening again makes the values come from the table and not from the buffer they
    // were written to.
    table.Close();
    table.Open();
    ASSERT_EQ(table.RecordCount(), 3);
    table.First();
    for (size_t blobSize : blobSizes) {
        SCOPED_TRACE("BLOB size " + std::to_string(blobSize));
        for (size_t i = 0; i < types.size(); ++i) {
            SCOPED_TRACE("type " + std::to_string(types[i]));
            TRUVVariant expected;
            fill(types[i], expected, blobSize);
            TRUVVariant read;
            // The rows come back in the order they were appended, so the same list of sizes tells
            // which values to expect in this one.
            table.ReadFieldVariant(read, int32_t(i), false, true);
            if (expected.IsNull()) {
                EXPECT_TRUE(read.IsNull());
                continue;
            }
            ASSERT_FALSE(read.IsNull());
            EXPECT_EQ(read.DataType, AdvancedTypeToBaseType(types[i]));
            // Raw data is compared by size first and then byte by byte; the size check has to be
            // fatal, since memcmp would otherwise read past the shorter value. Other types use the
            // variant's own comparison.
            if (IsBLOBAdvancedType(types[i]) || IsBytesAdvancedType(types[i])) {
                ASSERT_EQ(read.DataSize, expected.DataSize);
                EXPECT_EQ(std::memcmp(read.Data, expected.Data, size_t(read.DataSize)), 0);
            } else {
                EXPECT_EQ(read.Compare(expected, false, false, false), 0)
                    << read.GetAsString() << " / " << expected.GetAsString();
            }
        }
        table.Next();
    }
}

// The two Booleans reach the cursor's flags of the same meaning: by table
// number against the visible numbers of a projection, and copying against
// referring.
TEST_F(DataSetEditing, WholeRowFlagsFollowTheirMeaningUnderAProjection)
{
    TRUVTable& table = Rows(3);
    // Reverses the two columns, so the numberings disagree: visible 0 is NAME, while table field 0
    // is ID. With the columns in table order a mixed-up flag would go unnoticed.
    TRUVDataSet& projected = table.SetProjection({"NAME", "ID"}, {"", "IDENT"});
    EXPECT_EQ(&projected, &table);
    EXPECT_TRUE(table.ProjectionActive());
    EXPECT_EQ(table.KeptHandle, nullptr);
    ASSERT_EQ(table.FieldCount(), 2);
    EXPECT_EQ(table.Fields()[1]->FieldName(), "IDENT");
    table.First();
    TRUVVariant value;
    table.ReadFieldVariant(value, 0, false, true);  // visible 0: NAME
    EXPECT_EQ(value.GetAsString(), "row 1");
    EXPECT_FALSE(value.IsReference);
    table.ReadFieldVariant(value, 0, true, false);  // table field 0: ID
    EXPECT_EQ(value.GetAsInteger(), 1);
    EXPECT_TRUE(value.IsReference);
    table.Edit();
    TRUVVariant id;
    // Written by table number 0, the value must land in the visible field 1. If the flag were
    // misread, 77 would go to NAME and IDENT would stay 1.
    id.SetAsInteger(77);
    table.WriteFieldVariant(id, 0, true);
    table.Post();
    EXPECT_EQ(table.FieldByName("IDENT")->AsInteger(), 77);
    // Number 5 lies beyond the two visible fields and must be refused with an engine error.
    EXPECT_EQ(EngineErrorOf([&] { table.ReadFieldVariant(value, 5, false, true); }), 10737);
    // A projection the cursor refuses leaves the dataset open as it was.
    EXPECT_EQ(EngineErrorOf([&] { table.SetProjection({"NOPE"}, {""}); }), 10323);
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.KeptHandle, nullptr);
    EXPECT_EQ(table.FieldCount(), 2);
}

// The relational operators' extra filter and the current record ID.
TEST_F(DataSetEditing, AnExtraFilterExpressionAndTheCurrentRecordID)
{
    TRUVTable& table = Rows(10);
    TRUVExpressionServices& services = ExpressionServices();
    // The expression is parsed against this table's open cursor and stays the test's to free.
    TRUVExpression* expression = services.ParseFilter(table.Handle(), "ID > 7", false, true);
    table.SetFilterExpression(expression);
    EXPECT_EQ(Ids(table), (std::vector<int>{8, 9, 10}));
    // The filter is taken off before the expression is freed below, so that the table never keeps
    // a pointer to a freed one.
    table.SetFilterExpression(nullptr);
    EXPECT_EQ(Ids(table).size(), 10u);
    services.FreeExpression(expression);

    ASSERT_TRUE(table.Locate("ID", TVariant::FromInteger(4), 0));
    const TBookmark mark = table.GetBookmark();
    table.First();
    table.GotoBookmark(mark);
    const TRUVRecordID id = table.GetCurrentRecordID();
    // A bookmark begins with the record's address: four little-endian bytes of page number, then
    // two bytes of item number within the page. It must agree with the ID the dataset reports
    // after going back to it.
    EXPECT_EQ(id.PageNo, LoadInt32LE(mark.data()));
    EXPECT_EQ(id.PageItemNo, LoadUInt16LE(mark.data() + 4));
}

// --- wide memo text and BLOB streams ---

class DataSetBlobs : public DataSetEditing {
protected:
    TRUVTable& Memos()
    {
        TRUVFieldDefs fields;
        TRUVIndexDefs indexes;
        AddField(fields, "ID", AdvancedType::Integer);
        AddField(fields, "TXT", AdvancedType::WideMemo);
        AddField(fields, "M", AdvancedType::Memo);
        CreateTable("MEMOS", fields, indexes);
        TRUVTable& table = OpenTable("MEMOS");
        // TXT is not set, so the row starts with a null wide memo and a filled plain one.
        table.Append();
        table.FieldByName("ID")->SetAsInteger(1);
        table.FieldByName("M")->SetAsString("hello");
        table.Post();
        return table;
    }
};

TEST_F(DataSetBlobs, WideMemoTextRoundTripsExactly)
{
    TRUVTable& table = Memos();
    TField* text = table.FieldByName("TXT");
    // Mixes two scripts with a character beyond U+FFFF, which takes two UTF-16 units, so counting
    // characters instead of units would cut the text short.
    const std::u16string sample = u"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u4e2d\u6587 \U0001F600";
    EXPECT_EQ(table.GetWideMemoText(text), u"");  // null
    table.Edit();
    table.SetWideMemoText(text, sample);
    table.Post();
    table.Close();
    table.Open();
    // The field is looked up again after the reopen, so that no pointer from before the Close is
    // used.
    EXPECT_EQ(table.GetWideMemoText(text = table.FieldByName("TXT")), sample);

    // Stored without its terminator: read up to the end of the data.
    table.Edit();
    {
        // The enclosing block releases the stream before the post.
        std::unique_ptr<TStream> stream = table.CreateBlobStream(text, TBlobStreamMode::bmWrite);
        // Little-endian UTF-16: 'a' 0, 'b' 0, then 0x2d 0x4e for U+4E2D. The six bytes carry no
        // closing zero unit, so the reader must take the end from the data size.
        const uint8_t raw[] = {'a', 0, 'b', 0, 0x2d, 0x4e};
        stream->Write(raw, sizeof raw);
    }
    table.Post();
    EXPECT_EQ(table.GetWideMemoText(text), u"ab\u4e2d");

    // An empty text leaves the field null.
    table.Edit();
    table.SetWideMemoText(text, u"");
    table.Post();
    EXPECT_TRUE(text->IsNull());
    EXPECT_EQ(table.GetWideMemoText(text), u"");

    // Both calls are made in browse state, and the write still reports the field's type, so the
    // type is checked ahead of the dataset state.
    EXPECT_EQ(MessageOf([&] { table.GetWideMemoText(table.FieldByName("M")); }), "Field M is not a wide memo field");
    EXPECT_EQ(MessageOf([&] { table.SetWideMemoText(table.FieldByName("ID"), u"x"); }),
              "Field ID is not a wide memo field");
}

TEST_F(DataSetBlobs, StreamsMarkChangesAsTheyHappen)
{
    TRUVTable& table = Memos();
    TField* memo = table.FieldByName("M");
    EXPECT_EQ(memo->AsString(), "hello");

    // Write mode released without writing: empty and modified.
    table.Edit();
    EXPECT_FALSE(table.Modified());
    {
        // Opening in write mode discards the old content at once, so the stream counts as modified
        // before any write. The field reads as empty after the release, and Cancel brings "hello"
        // back.
        TRUVBlobStream stream(memo, TBlobStreamMode::bmWrite);
        EXPECT_TRUE(stream.Modified());
    }
    EXPECT_TRUE(table.Modified());
    EXPECT_EQ(memo->AsString(), "");
    table.Cancel();
    EXPECT_EQ(memo->AsString(), "hello");

    // A 0-byte write marks nothing.
    table.Edit();
    {
        // Read-write mode keeps the existing content, so unlike write mode it has nothing to
        // report until some bytes are really written.
        TRUVBlobStream stream(memo, TBlobStreamMode::bmReadWrite);
        EXPECT_EQ(stream.Write("x", 0), 0);
        EXPECT_FALSE(stream.Modified());
    }
    EXPECT_FALSE(table.Modified());
    table.Cancel();

    // A failing field-change event reaches the exception hook, not the caller.
    {
        // Lives only in this block, so the previous exception handler is back for the checks that
        // follow.
        ExceptionRecorder recorder;
        memo->OnChange = [](TField&) { throw std::runtime_error("change failed"); };
        table.Edit();
        {
            TRUVBlobStream stream(memo, TBlobStreamMode::bmReadWrite);
            stream.Write("more", 4);
        }
        // Removed before Cancel, so that the throwing handler cannot run again and add a second
        // message.
        memo->OnChange = nullptr;
        // Exactly one message: the write and the release of the stream together raise the change
        // event once. The change itself stands, as Modified shows.
        EXPECT_EQ(recorder.Messages, std::vector<std::string>{"change failed"});
        EXPECT_TRUE(table.Modified());
        table.Cancel();
    }

    // Writing modes outside the edit and insert states.
    EXPECT_EQ(EngineErrorOf([&] { TRUVBlobStream stream(memo, TBlobStreamMode::bmWrite); }), 10111);

    // A stream still open when the record is posted hands its value over
    // and is released with it.
    table.Edit();
    // Held on purpose beyond the post, unlike the scoped streams above.
    std::unique_ptr<TStream> open = table.CreateBlobStream(memo, TBlobStreamMode::bmWrite);
    open->Write("posted", 6);
    table.Post();
    // The stream object still exists but is detached from the record, so using it gives an engine
    // error while destroying it must still work.
    EXPECT_EQ(EngineErrorOf([&] { open->Size(); }), 10109);
    open.reset();
    EXPECT_EQ(memo->AsString(), "posted");

    // Read-only: reading works, writing modes are refused.
    table.Close();
    // Set between Close and Open, so the table is opened as read-only from the start.
    table.SetReadOnly(true);
    table.Open();
    memo = table.FieldByName("M");
    EXPECT_EQ(memo->AsString(), "posted");
    // Building a stream directly and asking the dataset for one are refused with different codes,
    // so both routes need their own check.
    EXPECT_EQ(EngineErrorOf([&] { TRUVBlobStream stream(memo, TBlobStreamMode::bmWrite); }), 10106);
    EXPECT_EQ(EngineErrorOf([&] { table.CreateBlobStream(memo, TBlobStreamMode::bmReadWrite); }), 10107);
}

// --- bulk work ---

TEST_F(DataSetEditing, BulkWorkTouchesOnlyTheFilteredRecords)
{
    TRUVTable& table = Rows(100);
    // IDs 1 to 20 pass, so the batch update below must change 20 of the 100 rows.
    table.SetFilterText("ID <= 20");
    table.SetFiltered(true);
    EXPECT_EQ(table.RecordCount(), 20);
    TRUVVariant name;
    name.SetAsString("batch");
    table.BeginBatchUpdate();
    table.BatchUpdate({"NAME"}, {&name});
    table.EndBatchUpdate();
    // The new text applies at once because the dataset is already filtered. It leaves IDs 91 to
    // 100, hence the ten deletions.
    table.SetFilterText("ID > 90");
    EXPECT_EQ(table.BatchDelete(), 10);
    table.SetFiltered(false);
    int changed = 0;
    std::vector<int> ids;
    for (table.First(); !table.Eof(); table.Next()) {
        const int id = Id(table);
        ids.push_back(id);
        const bool batch = table.FieldByName("NAME")->AsString() == "batch";
        // Checks each remaining row both ways: those up to 20 were changed and those above were
        // not.
        EXPECT_EQ(batch, id <= 20) << id;
        changed += batch ? 1 : 0;
    }
    EXPECT_EQ(changed, 20);
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_EQ(ids.size(), 90u);
    EXPECT_EQ(ids.back(), 90);

    table.Close();
    // A closed table and a read-only one are refused with separate codes, and each of the two bulk
    // calls has its own pair.
    EXPECT_EQ(EngineErrorOf([&] { table.BatchDelete(); }), 11304);
    EXPECT_EQ(EngineErrorOf([&] { table.BatchUpdate({"NAME"}, {&name}); }), 11463);
    table.SetReadOnly(true);
    table.Open();
    EXPECT_EQ(EngineErrorOf([&] { table.BatchDelete(); }), 11305);
    EXPECT_EQ(EngineErrorOf([&] { table.BatchUpdate({"NAME"}, {&name}); }), 11464);
}

// --- filters and searches ---

TEST_F(DataSetEditing, FiltersTakeEffectAtOnceAndMoveToTheFirstRecord)
{
    TRUVTable& table = Rows(100);
    table.SetFiltered(true);  // nothing to filter by yet
    EXPECT_EQ(table.RecordCount(), 100);
    // Four steps from ID 1 lead to ID 5, so the move to 10 below can only come from setting the
    // handler.
    table.MoveBy(4);
    EXPECT_EQ(Id(table), 5);
    table.SetOnFilterRecord([](TDataSet& dataSet, bool& accept) { accept = Id(dataSet) % 10 == 0; });
    EXPECT_EQ(Id(table), 10);
    EXPECT_EQ(table.RecordCount(), 10);
    // Three steps among the accepted records: 10, 20, 30, 40.
    table.MoveBy(3);
    EXPECT_EQ(Id(table), 40);
    table.SetFiltered(true);  // unchanged, still back to the first record
    EXPECT_EQ(Id(table), 10);

    // A raising handler reaches the exception hook and the scan goes on.
    ExceptionRecorder recorder;
    table.SetOnFilterRecord([](TDataSet& dataSet, bool& accept) {
        accept = Id(dataSet) % 10 == 0;
        if (Id(dataSet) == 30) {
            // Set before the throw, since 30 would otherwise have been accepted by the line above.
            // The record is then left out by the handler's own answer.
            accept = false;
            throw std::runtime_error("filter failed on 30");
        }
    });
    EXPECT_EQ(Ids(table), (std::vector<int>{10, 20, 40, 50, 60, 70, 80, 90, 100}));
    // Only the first text is checked, so the test does not fix how often the scan asks about
    // record 30.
    ASSERT_FALSE(recorder.Messages.empty());
    EXPECT_EQ(recorder.Messages[0], "filter failed on 30");

    // The text and the handler together; removing the handler keeps the text.
    table.SetFilterText("ID > 50");
    // A record must pass both: multiples of ten that are also above 50.
    EXPECT_EQ(Ids(table), (std::vector<int>{60, 70, 80, 90, 100}));
    table.SetOnFilterRecord(nullptr);
    // Only the text is left, so the first match is 51 and there are 50 matches. Removing the
    // handler also moves to the first record.
    EXPECT_EQ(Id(table), 51);
    EXPECT_EQ(table.RecordCount(), 50);
    table.SetFiltered(false);
    EXPECT_EQ(table.RecordCount(), 100);
    EXPECT_EQ(Id(table), 1);
    // A broken text is refused and the dataset stays as it was.
    table.SetFiltered(true);
    // Switching the filter back on brings in the kept text "ID > 50". The unfinished "ID >" must
    // not replace it, so the count stays 50.
    EXPECT_NE(MessageOf([&] { table.SetFilterText("ID >"); }), "");
    EXPECT_EQ(table.RecordCount(), 50);
}

TEST_F(DataSetEditing, FindRecordFiltersForTheSearchOnly)
{
    TRUVTable& table = Rows(100);
    // Matches 42, 43 and 44. The filter is never switched on, so the Find calls alone use this
    // text.
    table.SetFilterText("ID >= 42 AND ID < 45");
    EXPECT_FALSE(table.Filtered());
    EXPECT_TRUE(table.FindFirst());
    EXPECT_EQ(Id(table), 42);
    EXPECT_TRUE(table.FindNext());
    EXPECT_EQ(Id(table), 43);
    EXPECT_TRUE(table.FindLast());
    EXPECT_EQ(Id(table), 44);
    EXPECT_TRUE(table.FindPrior());
    EXPECT_EQ(Id(table), 43);
    EXPECT_FALSE(table.Filtered());
    EXPECT_EQ(table.RecordCount(), 100);
    table.Next();
    EXPECT_EQ(Id(table), 44);
    table.Next();
    EXPECT_EQ(Id(table), 45);  // the dataset itself is not filtered
    table.SetFilterText("ID > 1000");
    // A search without a match clears Found and leaves the dataset on 45, where the plain Next
    // calls had taken it.
    EXPECT_FALSE(table.FindFirst());
    EXPECT_FALSE(table.Found());
    EXPECT_EQ(Id(table), 45);
}

TEST_F(DataSetEditing, LocateMovesAndLookupStays)
{
    TRUVTable& table = Rows(100);
    EXPECT_TRUE(table.Locate("NAME", TVariant::FromString("row 77"), 0));  // unindexed
    EXPECT_EQ(Id(table), 77);
    EXPECT_TRUE(table.Locate("ID", TVariant::FromInteger(33), 0));  // indexed
    EXPECT_EQ(Id(table), 33);
    // Field names match without regard to case in any mode; the option is for the value. Without
    // the partial option "ROW 9" must match the whole text and not "row 90".
    EXPECT_TRUE(table.Locate("name", TVariant::FromString("ROW 9"), loCaseInsensitive));
    EXPECT_EQ(Id(table), 9);
    // "row 5" is also the beginning of "row 50" to "row 59"; the first match in record order wins,
    // which is ID 5.
    EXPECT_TRUE(table.Locate("NAME", TVariant::FromString("row 5"), loPartialKey));
    EXPECT_EQ(Id(table), 5);
    // Several fields take an array with one value for each name, in the same order.
    EXPECT_TRUE(table.Locate("ID;NAME", TVariant::FromArray({TVariant::FromInteger(60), TVariant::FromString("row 60")}), 0));
    EXPECT_EQ(Id(table), 60);
    EXPECT_FALSE(table.Locate("ID", TVariant::FromInteger(1000), 0));
    EXPECT_EQ(Id(table), 60);

    EXPECT_TRUE(table.Lookup("ID", TVariant::FromInteger(1000), "NAME").IsNull());
    EXPECT_EQ(Id(table), 60);
    // Finds row 5 while the dataset stands on 60. Had the cursor been left on the found row, the
    // Next below would give 6 and not 61.
    EXPECT_EQ(table.Lookup("ID", TVariant::FromInteger(5), "NAME").AsString(), "row 5");
    EXPECT_EQ(Id(table), 60);
    table.Next();
    EXPECT_EQ(Id(table), 61);  // the cursor went back to the dataset's record
}

// --- the refused append ---

TEST_F(DataSetEditing, AnAppendTheCursorRefusesIsReportedAndLeavesNoRecord)
{
    TRUVTable& table = Rows(5, true);
    // ID 3 exists already, so the unique index refuses the row.
    const std::string message = MessageOf([&] {
        table.AppendRecord({TVariant::FromInteger(3), TVariant::FromString("again")});
    });
    EXPECT_NE(message.find("Constraint unique 'BY_ID' violated"), std::string::npos) << message;
    // AppendRecord inserts and posts in one call and leaves no open insert behind when refused,
    // unlike a failed Post after Edit, which stays in the edit state.
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table.RecordCount(), 5);
    EXPECT_EQ(Ids(table), (std::vector<int>{1, 2, 3, 4, 5}));
    // Searches the unindexed NAME column, so a leftover row would be found even if the index did
    // not list it.
    EXPECT_FALSE(table.Locate("NAME", TVariant::FromString("again"), 0));
}

// --- two processes on one file ---

// A second process, forked while this one has no database open. On each
// byte from the parent it runs its next step and answers with a line:
// step 1 tries to edit record 1, step 2 refreshes and reads its NAME.
class EditingChild {
public:
    // The pipes are made before the fork, so both processes share them. The child stays inside
    // this constructor until its steps are done and leaves through _exit, which keeps it from
    // running the rest of the test and the parent's exit handlers.
    explicit EditingChild(const std::string& file)
    {
        if (::pipe(toChild_) != 0 || ::pipe(toParent_) != 0)
            throw std::runtime_error("pipe");
        child_ = ::fork();
        if (child_ == 0)
            ::_exit(RunChild(file));
    }
    ~EditingChild()
    {
        for (int fd : {toChild_[0], toChild_[1], toParent_[0], toParent_[1]})
            ::close(fd);
        if (child_ > 0) {
            int status = 0;
            ::waitpid(child_, &status, 0);
        }
    }
    // Lets the child run one step and blocks until its line has arrived, so the two processes take
    // turns. The value of the byte sent means nothing. Reading one character at a time takes
    // nothing beyond the newline.
    std::string Step()
    {
        const char go = 1;
        if (::write(toChild_[1], &go, 1) != 1)
            return "no child";
        std::string answer;
        char c = 0;
        while (::read(toParent_[0], &c, 1) == 1 && c != '\n')
            answer.push_back(c);
        return answer;
    }

private:
    // Runs in the child alone, and its result becomes the exit code. The engine started by SetUp
    // came over with the fork, so only a database and a table of its own are opened here.
    int RunChild(const std::string& file)
    {
        auto answer = [&](const std::string& text) {
            const std::string line = text + "\n";
            return ::write(toParent_[1], line.data(), line.size()) == ssize_t(line.size());
        };
        char go = 0;
        try {
            // Waits before opening anything, so that the parent can have its record in edit before
            // the child touches the file.
            if (::read(toChild_[0], &go, 1) != 1)
                return 1;
            TRUVDatabase database;
            database.SetDatabaseName("CHILD");
            database.SetDatabaseFileName(file);
            database.LockParams.SetRetryCount(2);
            database.LockParams.SetDelay(10);
            database.Open();
            TRUVTable table;
            table.SetDatabaseName("CHILD");
            table.SetTableName("ROWS");
            table.Open();
            table.First();
            // An empty text between "edit:" and "state" would mean that the child got its edit, so
            // the parent looks for the lock message and for the state number.
            answer("edit: " + MessageOf([&] { table.Edit(); }) + " state " +
                   std::to_string(static_cast<int>(table.State())));
            if (::read(toChild_[0], &go, 1) != 1)
                return 1;
            // The parent posts between the two steps; the refresh makes the child read that change
            // and not the row it had before.
            table.Refresh();
            table.First();
            answer(table.FieldByName("NAME")->AsString());
            table.Close();
            database.Close();
        } catch (const std::exception& e) {
            // Reported as an answer, so the parent's comparison shows the cause. Letting the
            // exception out would carry the child into the test runner's code.
            answer(std::string("failed: ") + e.what());
        }
        return 0;
    }

    // In each pair, index 0 is the end to read from and index 1 the end to write to.
    int toChild_[2] = {-1, -1};
    int toParent_[2] = {-1, -1};
    pid_t child_ = -1;
};

TEST_F(DataSetEditing, ARecordInEditIsLockedForAnotherProcess)
{
    // Fills the file; the table and the database are then closed, because a fork would copy open
    // descriptors and cached pages into the child.
    Rows(3);
    tables_.clear();
    database_.reset();  // no file open while forking
    EditingChild child(file());
    // Reopens the existing file in the parent after the fork, with the rows written above.
    TRUVTable& table = OpenTable("ROWS");
    table.First();
    // Has to come before the first Step, since it is this edit that holds the lock the child runs
    // into.
    table.Edit();
    const std::string edit = child.Step();
    EXPECT_NE(edit.find("cannot lock record"), std::string::npos) << edit;
    EXPECT_NE(edit.find("state 1"), std::string::npos) << edit;  // still browsing
    table.FieldByName("NAME")->SetAsString("posted by parent");
    table.Post();
    // The post has stored the name and ended the edit, so the child's second step reads the new
    // text.
    EXPECT_EQ(child.Step(), "posted by parent");
}

}  // namespace
}  // namespace ruv

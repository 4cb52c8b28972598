// The constraint suite (constraint_suite.h) and its run on memory tables,
// plus the constraint manager's own stream and the index-to-constraint rule.
#include "engine/core/constraint_suite.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/core_fakes.h"
#include "engine/core/engine_databases.h"
#include "engine/core/index.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_session.h"
#include "engine/core/memory_database.h"
#include "engine/core/table_data.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

namespace ruv::constraintsuite {

using fakes::ExpectEngineErrorStart;

// ----- the suite's helpers -----

void ConstraintSuite::SetUp() { database = GetParam().make(); }

// Ends every session and cursor of the database, so a cursor reference taken from it must not
// outlive the test.
void ConstraintSuite::TearDown() { database.reset(); }

// The order in which constraints are added matters to the tests: 0 is PK_CONS, 1 UQ_CODE, 2 the
// NOT NULL, 3 the CHECK on QTY and 4 the CHECK on GRADE. ConstraintWhoseFieldIsGone picks them by
// these positions, and NamesIndexesAndDroppedConstraints compares their names in this order.
ConstraintSuite::Definitions::Definitions()
{
    auto addField = [&](const char* name, TRUVAdvancedFieldType type, int32_t size) {
        TRUVFieldDef* field = fields.AddFieldDef();
        field->Name = name;
        field->SetDataType(type, size);
    };
    // The order of these calls gives the fields the numbers 0 to 4, which FieldID to FieldGrade
    // repeat; move one and the constants must move too.
    addField("ID", AdvancedType::Integer, 0);
    addField("CODE", AdvancedType::Varchar, 10);
    addField("NAME", AdvancedType::Varchar, 20);
    addField("QTY", AdvancedType::Integer, 0);
    addField("GRADE", AdvancedType::Varchar, 5);
    // Makes an index that is either primary or unique, never plain, and then its constraint. The
    // index is filled in first because the constraint is made from it.
    auto addIndex = [&](const char* name, const char* field, bool primary, bool caseInsensitive) {
        TRUVIndexDef* index = indexes.AddIndexDef();
        index->Name = name;
        index->Primary = primary;
        index->Unique = !primary;
        index->SetColumnCount(1);
        index->GetColumn(0).FieldName = field;
        index->GetColumn(0).CaseInsensitive = caseInsensitive;
        AddIndexConstraint(constraints, *index);
    };
    addIndex("PK_CONS", "ID", true, false);
    addIndex("UQ_CODE", "CODE", false, true);
    // Built by hand, since addIndex would make it unique and give it a constraint; BY_QTY must
    // allow equal quantities.
    TRUVIndexDef* byQty = indexes.AddIndexDef();
    byQty->Name = "BY_QTY";
    byQty->SetColumnCount(1);
    byQty->GetColumn(0).FieldName = "QTY";
    // References[2] names what a constraint is bound to: the field for NOT NULL and CHECK, the
    // index for a primary key or unique constraint.
    constraints.AddNotNull()->References[2].Name = "NAME";
    TRUVConstraintDefCheck* qty = constraints.AddCheck();
    qty->References[2].Name = "QTY";
    // Both bounds belong to the range: CheckCases has 0 and 101 refused and 100 accepted.
    qty->MinValue.SetAsInteger(1);
    qty->MaxValue.SetAsInteger(100);
    TRUVConstraintDefCheck* grade = constraints.AddCheck();
    grade->References[2].Name = "GRADE";
    grade->MinValue.SetAsString("B");
    grade->MaxValue.SetAsString("Y");
}

// The definitions end with this call; a test that wants to change them first calls the database's
// own CreateTable instead.
TRUVLocalCursor& ConstraintSuite::CreateTable()
{
    Definitions definitions;
    database->CreateTable(definitions.fields, definitions.indexes, definitions.constraints);
    return database->OpenCursor();
}

// Builds the whole record anew, so a field left out of row becomes null rather than keeping its
// former value.
void ConstraintSuite::Fill(TRUVLocalCursor& cursor, const Row& row)
{
    // This clears RecordBufferSize bytes, which includes the tail behind the record data. Update
    // therefore saves that tail before it calls Fill.
    std::fill(cursor.RecordBuffer, cursor.RecordBuffer + cursor.RecordBufferSize, 0);
    cursor.InitRecord(cursor.RecordBuffer, false);
    // A null pointer in place of the value stores a null; the same holds for the four fields
    // below.
    cursor.SetFieldData(FieldID, row.id ? &*row.id : nullptr, cursor.RecordBuffer);
    cursor.SetFieldData(FieldCode, row.code ? row.code->c_str() : nullptr, cursor.RecordBuffer);
    cursor.SetFieldData(FieldName, row.name ? row.name->c_str() : nullptr, cursor.RecordBuffer);
    cursor.SetFieldData(FieldQty, row.qty ? &*row.qty : nullptr, cursor.RecordBuffer);
    cursor.SetFieldData(FieldGrade, row.grade ? row.grade->c_str() : nullptr, cursor.RecordBuffer);
}

// Decodes what RecordBuffer holds at the moment, so a GetRecord or a Fill must have come first.
// GetFieldData returning false is taken as null.
Row ConstraintSuite::Read(TRUVLocalCursor& cursor)
{
    Row row;
    auto number = [&](int32_t fieldNo) -> std::optional<int32_t> {
        int32_t value = 0;
        if (!cursor.GetFieldData(fieldNo, &value, cursor.RecordBuffer))
            return std::nullopt;
        return value;
    };
    auto text = [&](int32_t fieldNo) -> std::optional<std::string> {
        // Room for the widest text field, varchar(20), and its end; the zeros keep the string
        // terminated.
        char value[64] = {};
        if (!cursor.GetFieldData(fieldNo, value, cursor.RecordBuffer))
            return std::nullopt;
        return std::string(value);
    };
    row.id = number(FieldID);
    row.code = text(FieldCode);
    row.name = text(FieldName);
    row.qty = number(FieldQty);
    row.grade = text(FieldGrade);
    return row;
}

// PostRecord(true) stores a new record. A result of 0 means stored; the tests expect -8 for a
// refused record, with the reason in ErrorText.
int32_t ConstraintSuite::Insert(TRUVLocalCursor& cursor, const Row& row)
{
    Fill(cursor, row);
    cursor.BeginInsert();
    cursor.PostRecord(true);
    return cursor.ErrorCode;
}

// Scans from the start and compares IDs, so it needs no index. BeginEdit may throw where the
// engine locks records, and that exception passes through to the caller. An unknown ID ends in
// FAIL, which returns from this function only; the calling test runs on.
void ConstraintSuite::Edit(TRUVLocalCursor& cursor, int32_t id)
{
    cursor.CurrentIndexID = -1;
    cursor.SetToBOF();
    while (cursor.GetRecord(CursorGetNext) == CursorRecordOK) {
        if (Read(cursor).id == id) {
            // The dataset keeps the record's ID after the record data.
            StoreInt32LE(cursor.RecordBuffer + cursor.RecordDataSize, cursor.CurrentRecordID.PageNo);
            // The ID takes six bytes after the data: four for the page number, then two for the
            // item number at offset 4.
            StoreUInt16LE(cursor.RecordBuffer + cursor.RecordDataSize + 4, cursor.CurrentRecordID.PageItemNo);
            // Copied only after the ID is in place, so the old record carries the ID as well. Once
            // another cursor changes the record, this copy is the stale one that
            // UpdateThroughAStaleCopyJudgesTheStoredRecord relies on.
            std::memcpy(cursor.OldRecordBuffer, cursor.RecordBuffer, size_t(cursor.RecordBufferSize));
            cursor.BeginEdit();
            return;
        }
    }
    FAIL() << "no record " << id;
}

// Needs an Edit on the same cursor first, and no walk of the cursor in between: the tail of
// RecordBuffer and OldRecordBuffer still have to describe the record being edited.
int32_t ConstraintSuite::Update(TRUVLocalCursor& cursor, const Row& row)
{
    // The record's ID and bookmark stay in the buffer's tail.
    std::vector<uint8_t> tail(cursor.RecordBuffer + cursor.RecordDataSize,
                              cursor.RecordBuffer + cursor.RecordBufferSize);
    // Fill zeroes the tail too, so the saved bytes go back before PostRecord; without them the
    // buffer would no longer carry the ID of the edited record.
    Fill(cursor, row);
    std::copy(tail.begin(), tail.end(), cursor.RecordBuffer + cursor.RecordDataSize);
    cursor.PostRecord(false);
    return cursor.ErrorCode;
}

namespace {

// Ends each value with a bar: First gives "1|abc|one|10|C|" and Second "2|xyz|two|20|null|". The
// bars let a test look for a whole value, such as "|jkl|".
std::string Describe(const Row& row)
{
    std::ostringstream out;
    auto put = [&](const auto& value) {
        if (value)
            out << *value;
        else
            out << "null";
        out << '|';
    };
    put(row.id);
    put(row.code);
    put(row.name);
    put(row.qty);
    put(row.grade);
    return out.str();
}

// Record IDs of the cursor's table in the order of index indexID (-1 natural).
std::vector<std::pair<int32_t, std::string>> Walk(TRUVLocalCursor& cursor, int32_t indexID,
                                                  const std::function<Row(TRUVLocalCursor&)>& read)
{
    std::vector<std::pair<int32_t, std::string>> seen;
    cursor.CurrentIndexID = indexID;
    // The order has just been switched, so the cursor's record set is dropped before the walk
    // starts. The same happens after the walk, which leaves the cursor in natural order.
    cursor.InvalidateRecordSet();
    cursor.SetToBOF();
    // Page and item number are packed into one number: page 2, item 3 gives 2 * 65536 + 3 =
    // 131075. Item numbers take two bytes, so two different IDs do not meet in one number. The
    // record's text goes with it, so comparing two walks compares contents as well as IDs.
    while (cursor.GetRecord(CursorGetNext) == CursorRecordOK)
        seen.emplace_back(cursor.CurrentRecordID.PageNo * 65536 + cursor.CurrentRecordID.PageItemNo,
                          Describe(read(cursor)));
    cursor.CurrentIndexID = -1;
    cursor.InvalidateRecordSet();
    return seen;
}

}  // namespace

// Two snapshots are equal only if the records, their IDs, their natural order and the order within
// each index are all equal. That makes one string comparison enough to show that a refused change
// left nothing behind.
std::string ConstraintSuite::Snapshot(TRUVLocalCursor& cursor)
{
    std::ostringstream out;
    // The walks read records into the same RecordBuffer, so its bytes are kept and put back at the
    // end. The cursor's position is not restored, so a cursor in the middle of an edit should not
    // be used here.
    std::vector<uint8_t> keep(cursor.RecordBuffer, cursor.RecordBuffer + cursor.RecordBufferSize);
    for (const auto& [id, values] : Walk(cursor, -1, Read))
        out << id << ':' << values << '\n';
    // These are the table's own index definitions, not the cursor's copy in IndexDefs, so the
    // walks follow the indexes the table really keeps.
    const TRUVIndexDefs& indexes = *cursor.TableData->IndexManager->IndexDefs;
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        out << indexes.GetIndexDef(i)->Name << ':';
        // Only the IDs are written, because the values already stand in the natural-order lines
        // above.
        for (const auto& entry : Walk(cursor, indexes.GetIndexDef(i)->ObjectID, Read))
            out << ' ' << entry.first;
        out << '\n';
    }
    std::copy(keep.begin(), keep.end(), cursor.RecordBuffer);
    return out.str();
}

// Makes two checks for each index. Its sorted walk must equal the sorted natural walk, which shows
// a missing, surplus or doubled entry. Then each record is looked up by its present values, which
// shows an entry still filed under an old key; the first check alone would miss that, since it
// ignores order.
void ConstraintSuite::ExpectIndexesAgreeWithRecords(TRUVLocalCursor& cursor)
{
    auto stored = Walk(cursor, -1, Read);
    std::sort(stored.begin(), stored.end());
    TRUVTableData& table = *cursor.TableData;
    const TRUVIndexDefs& indexes = *table.IndexManager->IndexDefs;
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        const TRUVIndexDef& def = *indexes.GetIndexDef(i);
        SCOPED_TRACE(def.Name);
        auto listed = Walk(cursor, def.ObjectID, Read);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, stored);
        // Each stored record is in the index under the key it holds now.
        cursor.CurrentIndexID = -1;
        // Back to the first record in natural order; the records read from here supply both the ID
        // and the key values for the lookup.
        cursor.SetToBOF();
        // The lookups go straight to the index and not through the cursor, so the table's lock is
        // taken by hand. It is released at the end of each turn, before the next index is walked.
        std::lock_guard guard(table.Lock());
        TRUVIndex& index = *table.IndexManager->GetIndex(def.ObjectID);
        // One position serves all lookups in this index and must be given back by hand. The loop
        // uses EXPECT and not ASSERT, so a failed lookup still reaches FreePosition.
        TRUVIndexPosition* position = index.CreatePosition();
        while (cursor.GetRecord(CursorGetNext) == CursorRecordOK)
            EXPECT_TRUE(index.FindPosition(cursor.Session->SessionID, cursor.CurrentRecordID, position,
                                           cursor.RecordBuffer))
                << Describe(Read(cursor));
        index.FreePosition(position);
    }
}

// ----- the suite -----

namespace {

const Row First{1, "abc", "one", 10, "C"};
const Row Second{2, "xyz", "two", 20, std::nullopt};
// Its null code takes the one null place in UQ_CODE; the case "null unique values collide" depends
// on this record.
const Row Third{3, std::nullopt, "three", std::nullopt, std::nullopt};

// One change tried on a table that holds First, Second and Third. For an update, row is the
// complete new record, so values that should stay must be repeated in it.
struct CheckCase {
    const char* label;
    std::optional<int32_t> editID;  // an update of this record; else an insert
    Row row;
    int32_t nativeError;  // 0: accepted
    const char* message;  // the start of the refusal's text
};

// Each refused row breaks a single rule and is valid otherwise, so the expected error can come
// from that rule alone. Keep this when adding a case: a new insert needs an ID other than 1 to 3
// and a code other than "abc", "xyz" and null, in any letter case, unless the clash is the point.
const CheckCase CheckCases[] = {
    {"insert: null primary key", {}, {std::nullopt, "new", "n", 5, {}}, 30330,
     "Constraint 'PK_CONS' violated. Value in field 'ID' cannot be null"},
    {"insert: duplicate primary key", {}, {1, "new", "n", 5, {}}, 30319,
     "Primary Key constraint 'PK_CONS' violated. Duplicate found."},
    {"insert: duplicate unique value", {}, {4, "xyz", "n", 5, {}}, 30320,
     "Constraint unique 'UQ_CODE' violated. Duplicate found."},
    {"insert: unique value in other letters", {}, {4, "ABC", "n", 5, {}}, 30320,
     "Constraint unique 'UQ_CODE' violated."},
    {"insert: null unique values collide", {}, {4, std::nullopt, "n", 5, {}}, 30320,
     "Constraint unique 'UQ_CODE' violated."},
    {"insert: not null", {}, {4, "new", std::nullopt, 5, {}}, 30026,
     "Constraint '$C_NotNull$CONS$NAME' violated. Value in field 'NAME' cannot be null"},
    {"insert: below the minimum", {}, {4, "new", "n", 0, {}}, 30029,
     "Constraint '$C_Check$CONS$QTY' violated. Value in field 'QTY' cannot be lower then '1'"},
    {"insert: above the maximum", {}, {4, "new", "n", 101, {}}, 30030,
     "Constraint '$C_Check$CONS$QTY' violated. Value in field 'QTY' cannot be greater then '100'"},
    // Text order, not byte order: "a" sorts before "B".
    {"insert: text below the minimum", {}, {4, "new", "n", 5, "a"}, 30029,
     "Constraint '$C_Check$CONS$GRADE' violated. Value in field 'GRADE' cannot be lower then 'B'"},
    {"insert: text above the maximum", {}, {4, "new", "n", 5, "z"}, 30030,
     "Constraint '$C_Check$CONS$GRADE' violated. Value in field 'GRADE' cannot be greater then 'Y'"},
    {"insert: bounds met exactly", {}, {4, "new", "n", 100, "Y"}, 0, ""},
    {"insert: nulls pass the ranges", {}, {4, "new", "n", std::nullopt, std::nullopt}, 0, ""},
    {"update: keeps its keys", 1, {1, "abc", "uno", 11, "D"}, 0, ""},
    {"update: unique key in other letters only", 1, {1, "ABC", "one", 10, "C"}, 0, ""},
    {"update: new keys", 1, {7, "new", "one", 10, "C"}, 0, ""},
    {"update: taken primary key", 1, {2, "abc", "one", 10, "C"}, 30319,
     "Primary Key constraint 'PK_CONS' violated."},
    {"update: taken unique value", 1, {1, "XYZ", "one", 10, "C"}, 30320, "Constraint unique 'UQ_CODE' violated."},
    {"update: null primary key", 1, {std::nullopt, "abc", "one", 10, "C"}, 30330, "Constraint 'PK_CONS' violated."},
    {"update: not null", 1, {1, "abc", std::nullopt, 10, "C"}, 30026, "Constraint '$C_NotNull$CONS$NAME'"},
    {"update: above the maximum", 1, {1, "abc", "one", 1000, "C"}, 30030, "Constraint '$C_Check$CONS$QTY'"},
    {"update: nulls pass the ranges", 2, {2, "xyz", "two", std::nullopt, std::nullopt}, 0, ""},
};

}  // namespace

TEST_P(ConstraintSuite, EveryCheckThroughPostRecord)
{
    for (const CheckCase& c : CheckCases) {
        SCOPED_TRACE(c.label);
        // The old database must be gone before the new one is made. A plain assignment would build
        // the new one first and destroy the old one after it, and for memory tables that would run
        // StopEngineDatabases after the new StartEngineDatabases.
        database.reset();
        database = GetParam().make();
        TRUVLocalCursor& cursor = CreateTable();
        for (const Row& row : {First, Second, Third})
            ASSERT_EQ(Insert(cursor, row), 0) << cursor.ErrorText;
        // Taken before Edit, since the walks would move the cursor off the record to be updated.
        const std::string before = Snapshot(cursor);
        int32_t code = 0;
        if (c.editID) {
            Edit(cursor, *c.editID);
            code = Update(cursor, c.row);
        } else {
            code = Insert(cursor, c.row);
        }
        if (c.nativeError == 0) {
            ASSERT_EQ(code, 0) << cursor.ErrorText;
            const std::string after = Snapshot(cursor);
            // The new record must be found with all its values, not just reported as stored.
            EXPECT_NE(after.find(Describe(c.row)), std::string::npos) << after;
        } else {
            EXPECT_EQ(code, -8);
            // A search with rfind from position 0 can only match at the start, so this tests that
            // the text begins with the message. The native error number stands elsewhere in the
            // text and is looked for separately below.
            EXPECT_EQ(cursor.ErrorText.rfind(c.message, 0), 0u) << cursor.ErrorText;
            EXPECT_NE(cursor.ErrorText.find(std::to_string(c.nativeError)), std::string::npos) << cursor.ErrorText;
            EXPECT_EQ(Snapshot(cursor), before);
        }
        ExpectIndexesAgreeWithRecords(cursor);
    }
}

// Both threads try the same 2000 entries, and the two records of an entry clash on exactly one
// key. Whichever thread comes second must be refused, so each entry ends with one stored record.
TEST_P(ConstraintSuite, TwoThreadsStoreEachKeyOnce)
{
    TRUVLocalCursor& first = CreateTable();
    TRUVLocalCursor& second = database->OpenCursor();
    // Even entries share the primary key, odd ones the unique value.
    constexpr int entries = 2000;
    // Entry 4 gives ID 4 in both threads with codes "T0_4" and "T1_4"; entry 5 gives IDs 100005
    // and 200005 with the code "U5" twice. The offsets keep odd entries' IDs away from the even
    // ones as long as there are fewer than 100000 entries. QTY and GRADE stay null, which the
    // ranges accept.
    auto rowOf = [](int entry, int thread) {
        const bool sharedKey = entry % 2 == 0;
        Row row;
        row.id = sharedKey ? entry : entry + 100000 * (thread + 1);
        row.code = sharedKey ? "T" + std::to_string(thread) + "_" + std::to_string(entry) : "U" + std::to_string(entry);
        row.name = "n";
        return row;
    };
    // Atomic because both threads may count the same entry; the results are only judged after the
    // joins.
    std::vector<std::atomic<int>> stored(entries);
    std::atomic<int> unexpected{0};
    auto work = [&](TRUVLocalCursor& cursor, int thread) {
        for (int entry = 0; entry < entries; ++entry) {
            // Losing the race is a normal outcome here: -8 with 30319 or 30320 in the text. Any
            // other failure counts as unexpected.
            const int32_t code = Insert(cursor, rowOf(entry, thread));
            if (code == 0)
                ++stored[size_t(entry)];
            else if (code != -8 || (cursor.ErrorText.find("30319") == std::string::npos &&
                                    cursor.ErrorText.find("30320") == std::string::npos))
                ++unexpected;
        }
    };
    // Each thread works with its own cursor, because the record buffer, ErrorCode and ErrorText
    // belong to the cursor.
    std::thread a([&] { work(first, 0); });
    std::thread b([&] { work(second, 1); });
    a.join();
    b.join();
    EXPECT_EQ(unexpected.load(), 0);
    // A count of 0 would mean that both threads were refused, a count of 2 that a duplicate got
    // in.
    for (int entry = 0; entry < entries; ++entry)
        EXPECT_EQ(stored[size_t(entry)].load(), 1) << "entry " << entry;
    EXPECT_EQ(first.GetRecordCount(), entries);
    ExpectIndexesAgreeWithRecords(first);
}

// PostRecord gets the new values and an old copy, but the stored record may have changed since
// that copy was made. Each part below makes the copy differ from the stored record in another way,
// and then checks that the keys and indexes follow the stored one.
TEST_P(ConstraintSuite, UpdateThroughAStaleCopyJudgesTheStoredRecord)
{
    TRUVLocalCursor& mine = CreateTable();
    TRUVLocalCursor& other = database->OpenCursor();
    for (const Row& row : {First, Second})
        ASSERT_EQ(Insert(mine, row), 0) << mine.ErrorText;

    if (GetParam().locksRecordsForEdit) {
        // The other cursor cannot edit the record this one edits: its copy
        // cannot go stale.
        Edit(mine, 1);
        // The exception comes out of Edit, so the line after it is reached only if the engine let
        // the second edit begin.
        try {
            Edit(other, 1);
            ADD_FAILURE() << "a second edit of a locked record";
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), 10583);
        }
        // Posting ends the first edit, and with it the lock, which is why the other cursor can
        // edit the record next.
        ASSERT_EQ(Update(mine, {1, "def", "one", 10, "C"}), 0) << mine.ErrorText;
        Edit(other, 1);
        ASSERT_EQ(Update(other, {1, "abc", "one", 10, "C"}), 0) << other.ErrorText;
        ExpectIndexesAgreeWithRecords(other);
        return;
    }
    // This cursor reads record 1; the other gives it a new code and hands its
    // old code to record 2. The stale copy still says "abc": writing it
    // back would store a second "abc".
    Edit(mine, 1);
    Edit(other, 1);
    ASSERT_EQ(Update(other, {1, "def", "one", 10, "C"}), 0) << other.ErrorText;
    Edit(other, 2);
    // Possible because the update before it freed "abc" by giving record 1 the code "def".
    ASSERT_EQ(Update(other, {2, "abc", "two", 20, {}}), 0) << other.ErrorText;
    // Taken through the other cursor, since walking with mine would spoil its pending edit.
    const std::string before = Snapshot(other);
    // Against its own old copy this update leaves the code alone, "abc" to "abc", so a check that
    // trusted the copy would find nothing to test. The stored code is "def", and "abc" now belongs
    // to record 2.
    EXPECT_EQ(Update(mine, {1, "abc", "renamed", 10, "C"}), -8);
    EXPECT_EQ(mine.ErrorText.rfind("Constraint unique 'UQ_CODE' violated.", 0), 0u) << mine.ErrorText;
    EXPECT_EQ(Snapshot(other), before);
    ExpectIndexesAgreeWithRecords(other);

    // A stale copy whose code differs from the stored one: the stored key
    // leaves the index, the new one enters it.
    Edit(mine, 1);
    Edit(other, 1);
    ASSERT_EQ(Update(other, {1, "ghi", "one", 10, "C"}), 0) << other.ErrorText;
    // The copy says "def", the table says "ghi" and the new value is "jkl". Removing the copy's
    // key would leave "ghi" behind in the index.
    ASSERT_EQ(Update(mine, {1, "jkl", "one", 10, "C"}), 0) << mine.ErrorText;
    ExpectIndexesAgreeWithRecords(other);
    const std::string after = Snapshot(other);
    EXPECT_NE(after.find("|jkl|"), std::string::npos) << after;
    EXPECT_EQ(after.find("|ghi|"), std::string::npos) << after;
    // And "ghi" is free again.
    EXPECT_EQ(Insert(other, {5, "GHI", "five", 5, {}}), 0) << other.ErrorText;
    ExpectIndexesAgreeWithRecords(other);

    // A stale copy that keeps a plain index's old value: the stored value's
    // entry moves back to it.
    Edit(mine, 2);
    Edit(other, 2);
    ASSERT_EQ(Update(other, {2, "abc", "two", 30, {}}), 0) << other.ErrorText;
    // Old copy and new row both say 20 while the table holds 30. Comparing only those two would
    // leave the BY_QTY entry under 30.
    ASSERT_EQ(Update(mine, {2, "abc", "deux", 20, {}}), 0) << mine.ErrorText;
    ExpectIndexesAgreeWithRecords(other);
}

TEST_P(ConstraintSuite, NamesIndexesAndDroppedConstraints)
{
    Definitions definitions;
    definitions.constraints.AddNotNull()->References[2].Name = "NAME";  // a second one: its name is taken
    // Called on the database directly, because the fixture's CreateTable would use unchanged
    // definitions.
    database->CreateTable(definitions.fields, definitions.indexes, definitions.constraints);
    TRUVLocalCursor& cursor = database->OpenCursor();
    // Index and constraint changes need the table open exclusively.
    cursor.Close();
    cursor.Exclusive = true;
    cursor.Open(nullptr, nullptr, nullptr);
    cursor.InitFieldDefs();
    auto names = [&] {
        std::vector<std::string> all;
        for (int32_t i = 0; i < cursor.ConstraintDefs.GetCount(); ++i)
            all.push_back(cursor.ConstraintDefs.GetConstraintDef(i)->Name);
        return all;
    };
    std::vector<std::string> named = names();
    // The five constraints of Definitions and the second NOT NULL.
    ASSERT_EQ(named.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(named.begin(), named.begin() + 5),
              (std::vector<std::string>{"PK_CONS", "UQ_CODE", "$C_NotNull$CONS$NAME", "$C_Check$CONS$QTY",
                                        "$C_Check$CONS$GRADE"}));
    // The generated name was already in use, so the sixth constraint keeps it as a beginning and
    // has something added to it.
    EXPECT_EQ(named[5].rfind("$C_NotNull$CONS$NAME", 0), 0u);
    EXPECT_GT(named[5].size(), std::string("$C_NotNull$CONS$NAME").size());
    for (int32_t i = 0; i < cursor.ConstraintDefs.GetCount(); ++i) {
        const TRUVConstraintDef& constraint = *cursor.ConstraintDefs.GetConstraintDef(i);
        // References[1] is the table the constraint belongs to; creating the table fills it in, as
        // well as the object IDs.
        EXPECT_EQ(constraint.References[1].Name, "CONS") << constraint.Name;
        EXPECT_GT(constraint.ObjectID, 0) << constraint.Name;
    }
    cursor.ConstraintDefs.Clear();
    cursor.RefreshMetadata();
    ASSERT_EQ(cursor.ConstraintDefs.GetCount(), 6);  // the table's, not the cursor's copy

    // A unique index adds its constraint, bound to the index and its field;
    // dropping the index takes the constraint with it.
    TRUVIndexDef byName;
    byName.Name = "UQ_NAME";
    byName.Unique = true;
    byName.SetColumnCount(1);
    // Written in small letters on purpose: the check of FieldID below shows that it is still bound
    // to NAME.
    byName.GetColumn(0).FieldName = "name";
    cursor.AddIndex(byName);
    // The cast gives null both when the name is absent and when the constraint is of another kind,
    // so one assertion covers both.
    const auto* added = dynamic_cast<const TRUVConstraintDefUnique*>(cursor.ConstraintDefs.FindByName("UQ_NAME"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Kind, ckUnique);
    EXPECT_EQ(added->References[2].ID, cursor.IndexDefs.FindIndexDef("UQ_NAME")->ObjectID);
    ASSERT_EQ(added->Columns.size(), 1u);
    EXPECT_EQ(added->Columns[0].FieldID, cursor.TableFieldDefs.GetFieldDef(FieldName)->ObjectID);
    ASSERT_EQ(Insert(cursor, {1, "a", "same", 5, {}}), 0);
    // The name "same" is refused only while UQ_NAME exists; the identical row is accepted once the
    // index is dropped.
    EXPECT_EQ(Insert(cursor, {2, "b", "same", 5, {}}), -8);
    cursor.DeleteIndex("UQ_NAME");
    EXPECT_EQ(cursor.ConstraintDefs.FindByName("UQ_NAME"), nullptr);
    EXPECT_EQ(Insert(cursor, {2, "b", "same", 5, {}}), 0) << cursor.ErrorText;
    // A plain index adds nothing.
    TRUVIndexDef byGrade;
    byGrade.Name = "BY_GRADE";
    byGrade.SetColumnCount(1);
    byGrade.GetColumn(0).FieldName = "GRADE";
    cursor.AddIndex(byGrade);
    EXPECT_EQ(cursor.ConstraintDefs.GetCount(), 6);

    // Dropping constraints: unknown names, CHECK and UNIQUE (the index
    // stays), then the primary key with its index.
    ExpectEngineErrorStart([&] { cursor.DropConstraint("NOPE", false, false); }, 11482,
                           "Error - constraint 'NOPE' does not exist in table 'CONS'");
    // 500 is above the maximum of 100. The same row goes in after the CHECK is dropped, under a
    // name in small letters, so constraint names are found regardless of case.
    EXPECT_EQ(Insert(cursor, {3, "c", "n", 500, {}}), -8);
    cursor.DropConstraint("$c_check$cons$qty", false, false);
    EXPECT_EQ(Insert(cursor, {3, "c", "n", 500, {}}), 0) << cursor.ErrorText;
    cursor.DropConstraint("UQ_CODE", false, false);
    EXPECT_NE(cursor.IndexDefs.FindIndexDef("UQ_CODE"), nullptr);
    // "C" equals the stored "c" in this index. It is accepted because the constraint is gone, and
    // the index now has to hold both entries, which the check at the end confirms.
    EXPECT_EQ(Insert(cursor, {4, "C", "n", 5, {}}), 0) << cursor.ErrorText;
    cursor.DropConstraint("PK_CONS", false, false);
    EXPECT_EQ(cursor.IndexDefs.FindIndexDef("PK_CONS"), nullptr);
    EXPECT_EQ(cursor.ConstraintDefs.FindByName("PK_CONS"), nullptr);
    // A second record with ID 4: with the primary key dropped, nothing refuses it.
    EXPECT_EQ(Insert(cursor, {4, "d", "n", 5, {}}), 0) << cursor.ErrorText;
    ExpectIndexesAgreeWithRecords(cursor);

    // The cursor's own refusals.
    cursor.Exclusive = false;
    // The GRADE constraint still exists, so the refusal can only come from the cursor's state.
    // Here the table is open but no longer marked exclusive; after Close the error is the one for
    // a table that is not open.
    ExpectEngineErrorStart([&] { cursor.DropConstraint("$C_Check$CONS$GRADE", false, false); }, 11486,
                           "Error - table 'CONS' is not opened in exclusive mode");
    cursor.Close();
    ExpectEngineErrorStart([&] { cursor.DropConstraint("$C_Check$CONS$GRADE", false, false); }, 11484,
                           "Table not found, table name = CONS");
}

// Creating the table has to turn the names in a constraint into object IDs. Each case gives one
// name that cannot be resolved, or leaves a unique constraint unnamed, and expects CreateTable to
// throw.
TEST_P(ConstraintSuite, DefinitionsThatCannotBeBound)
{
    // One constraint of kind, named name (may be empty), bound to target
    // (its index or field) and, for keys, the one column.
    struct Case {
        const char* label;
        uint8_t kind;
        const char* name;
        const char* target;
        const char* column;
        int32_t code;
        const char* message;
    };
    const Case cases[] = {
        {"not null on a missing field", ckNotNull, "", "NOPE", nullptr, 30027, "Field 'NOPE' not found"},
        {"check on a missing field", ckCheck, "", "NOPE", nullptr, 30027, "Field 'NOPE' not found"},
        {"primary key of a missing index", ckPrimaryKey, "PK", "NOPE", nullptr, 30325, "Index 'NOPE' not found"},
        {"unique of a missing index", ckUnique, "UQ", "NOPE", nullptr, 30326, "Index 'NOPE' not found"},
        {"primary key column of a missing field", ckPrimaryKey, "PK", "PK_CONS", "NOPE", 30331,
         "Field 'NOPE' not found"},
        {"unique column of a missing field", ckUnique, "UQ", "UQ_CODE", "NOPE", 30332, "Field 'NOPE' not found"},
        {"unnamed unique", ckUnique, "", "UQ_CODE", "CODE", 30038, "Not implemented yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Definitions definitions;
        // Only the constraints are removed; fields and indexes stay, so the targets PK_CONS and
        // UQ_CODE can be found and the case's own fault is the only one.
        definitions.constraints.Clear();
        TRUVConstraintDef* constraint = definitions.constraints.AddByKind(c.kind);
        constraint->Name = c.name;
        constraint->References[2].Name = c.target;
        // Only primary key and unique cases set a column, which is what makes the cast valid. The
        // ID -1 marks the column as not yet bound to a field.
        if (c.column != nullptr)
            static_cast<TRUVConstraintDefUnique*>(constraint)->Columns.push_back({c.column, -1});
        ExpectEngineErrorStart(
            [&] { database->CreateTable(definitions.fields, definitions.indexes, definitions.constraints); }, c.code,
            c.message);
    }
}

// Breaks the field ID inside a live constraint and expects the insert to report the missing field
// instead of storing an unchecked record.
TEST_P(ConstraintSuite, ConstraintWhoseFieldIsGone)
{
    TRUVLocalCursor& cursor = CreateTable();
    // The table's own definitions and not the cursor's copy, so that the change reaches the checks
    // made by PostRecord.
    TRUVConstraintDefs& kept = *cursor.TableData->ConstraintManager->ConstraintDefs;
    struct Case {
        int32_t at;
        int32_t code;
    };
    for (const Case c : {Case{0, 30329}, Case{2, 30024}, Case{3, 30028}}) {
        TRUVConstraintDef& constraint = *kept.GetConstraintDef(c.at);
        SCOPED_TRACE(constraint.Name);
        // A primary key keeps its field ID in its column list, because its References[2] is the
        // index; NOT NULL and CHECK keep it in References[2]. The reference lets the code below
        // change either place and restore it.
        int32_t& id = constraint.Kind == ckPrimaryKey
                          ? static_cast<TRUVConstraintDefUnique&>(constraint).Columns[0].FieldID
                          : constraint.References[2].ID;
        const int32_t kept = id;
        id = 999999;
        EXPECT_EQ(Insert(cursor, {1, "a", "n", 5, {}}), -8);
        EXPECT_EQ(cursor.ErrorText.rfind("Field #999999 not found - Native error: " + std::to_string(c.code), 0), 0u)
            << cursor.ErrorText;
        // Restored before the next turn, or this constraint could answer for the one tested next.
        // The row was refused each time, so its key is still free for the final insert.
        id = kept;
    }
    EXPECT_EQ(Insert(cursor, {1, "a", "n", 5, {}}), 0) << cursor.ErrorText;
}

namespace {

std::vector<uint8_t> SavedBytes(TRUVBaseConstraintManager& manager)
{
    TRUVMemoryStream stream;
    manager.SaveToStream(stream);
    std::vector<uint8_t> bytes(size_t(stream.GetSize()));
    // Saving leaves the stream at its end; reading has to start from the beginning.
    stream.SetPosition(0);
    EXPECT_EQ(stream.Read(bytes.data(), int32_t(bytes.size())), int32_t(bytes.size()));
    return bytes;
}

}  // namespace

TEST_P(ConstraintSuite, DefinitionsSurviveTheMetadataStream)
{
    TRUVLocalCursor& cursor = CreateTable();
    TRUVBaseConstraintManager& original = *cursor.TableData->ConstraintManager;
    const std::vector<uint8_t> bytes = SavedBytes(original);

    // A second manager on the same table that is used only here; the table keeps working with its
    // original one.
    TRUVBaseConstraintManager copy(cursor.TableData);
    TRUVMemoryStream stream;
    stream.Write(bytes.data(), int32_t(bytes.size()));
    stream.SetPosition(0);
    copy.LoadFromStream(stream);
    // The loop uses the same position in both lists, so a different count must end the test here.
    ASSERT_EQ(copy.ConstraintDefs->GetCount(), original.ConstraintDefs->GetCount());
    for (int32_t i = 0; i < copy.ConstraintDefs->GetCount(); ++i) {
        const TRUVConstraintDef& a = *original.ConstraintDefs->GetConstraintDef(i);
        const TRUVConstraintDef& b = *copy.ConstraintDefs->GetConstraintDef(i);
        SCOPED_TRACE(a.Name);
        EXPECT_EQ(b.Kind, a.Kind);
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.ObjectID, a.ObjectID);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(b.References[r].Name, a.References[r].Name);
            EXPECT_EQ(b.References[r].ID, a.References[r].ID);
        }
        if (a.Kind == ckPrimaryKey || a.Kind == ckUnique) {
            const auto& ua = static_cast<const TRUVConstraintDefUnique&>(a);
            const auto& ub = static_cast<const TRUVConstraintDefUnique&>(b);
            ASSERT_EQ(ub.Columns.size(), ua.Columns.size());
            for (size_t c = 0; c < ua.Columns.size(); ++c) {
                EXPECT_EQ(ub.Columns[c].FieldName, ua.Columns[c].FieldName);
                EXPECT_EQ(ub.Columns[c].FieldID, ua.Columns[c].FieldID);
            }
        }
        if (a.Kind == ckCheck) {
            const auto& ca = static_cast<const TRUVConstraintDefCheck&>(a);
            const auto& cb = static_cast<const TRUVConstraintDefCheck&>(b);
            EXPECT_EQ(cb.MinValue.DataType, ca.MinValue.DataType);
            EXPECT_EQ(cb.MinValue.GetAsString(), ca.MinValue.GetAsString());
            EXPECT_EQ(cb.MaxValue.GetAsString(), ca.MaxValue.GetAsString());
        }
    }
    // Saving the loaded copy must give the same bytes again, which also covers stored values that
    // the loop does not compare.
    EXPECT_EQ(SavedBytes(copy), bytes);
}

// ----- memory tables -----

namespace {

// Runs the suite on memory tables. It owns the sessions, cursors and record buffers it hands out
// until it is destroyed, and the engine databases are started and stopped with it, so two of these
// should not overlap in time.
class MemorySuiteDatabase : public SuiteDatabase {
public:
    MemorySuiteDatabase() { StartEngineDatabases(); }
    // Goes from user to used: cursors are closed and freed while their sessions still exist,
    // sessions are disconnected next, and the engine databases stop last. The record buffers are
    // freed after this body, when no cursor points to them any more.
    ~MemorySuiteDatabase() override
    {
        for (auto& cursor : cursors_)
            cursor->Close();
        cursors_.clear();
        for (auto& session : sessions_)
            session->SetConnected(false);
        sessions_.clear();
        StopEngineDatabases();
    }

    void CreateTable(TRUVFieldDefs& fields, TRUVIndexDefs& indexes, TRUVConstraintDefs& constraints) override
    {
        // The cursor that creates the table is separate from those OpenCursor returns. It stays in
        // the list even if creation throws, and is closed with the others.
        TRUVLocalCursor& cursor = NewCursor();
        cursor.CreateTable(fields, indexes, constraints);
    }

    TRUVLocalCursor& OpenCursor() override
    {
        TRUVLocalCursor& cursor = NewCursor();
        cursor.Open(nullptr, nullptr, nullptr);
        cursor.InitFieldDefs();
        // The size is read after Open, once the cursor knows the table's record layout. Growing
        // buffers_ moves the inner vectors but not their bytes, so pointers given to earlier
        // cursors stay valid.
        buffers_.emplace_back(size_t(cursor.RecordBufferSize), 0);
        cursor.RecordBuffer = buffers_.back().data();
        buffers_.emplace_back(size_t(cursor.RecordBufferSize), 0);
        cursor.OldRecordBuffer = buffers_.back().data();
        return cursor;
    }

private:
    // Each cursor gets a session of its own, so two cursors act as two separate users of the
    // table. Sessions and cursors are held by pointer, which keeps their addresses fixed while the
    // lists grow; cursor.Session and the returned references depend on that.
    TRUVLocalCursor& NewCursor()
    {
        sessions_.push_back(std::make_unique<TRUVLocalSession>());
        TRUVLocalSession& session = *sessions_.back();
        session.DatabaseName = "MEMORY";
        session.SetConnected(true);
        cursors_.push_back(std::make_unique<TRUVLocalCursor>());
        TRUVLocalCursor& cursor = *cursors_.back();
        cursor.Session = &session;
        cursor.TableName = "CONS";
        cursor.InMemory = true;
        return cursor;
    }

    std::vector<std::unique_ptr<TRUVLocalSession>> sessions_;
    std::vector<std::unique_ptr<TRUVLocalCursor>> cursors_;
    std::vector<std::vector<uint8_t>> buffers_;
};

// locksRecordsForEdit stays false, so the stale-copy test takes its long path with two edits of
// one record open at once.
const ConstraintSuiteEngine MemoryEngine{"Memory", [] { return std::make_unique<MemorySuiteDatabase>(); }};

}  // namespace

INSTANTIATE_TEST_SUITE_P(MemoryTables, ConstraintSuite, ::testing::Values(MemoryEngine), ConstraintSuiteEngineName);

}  // namespace ruv::constraintsuite

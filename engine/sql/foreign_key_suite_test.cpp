// Foreign keys on memory and disk tables: the edge cases of keys and their
// action entries as one table of cases, both sides of a key kept in step
// through renames, drops and (disk) reopening the file, and cascades over
// cycles that delete each record once and end.
#include "engine/sql/foreign_key_suite.h"

#include "base/errors/errors.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/engine_databases.h"
#include "engine/core/temporary_database.h"
#include "engine/core/table_data.h"

#include <gtest/gtest.h>

#include <set>

namespace ruv::fksuite {
namespace {

// The engine error number an action raises; 0 when it raises none.
int32_t ErrorOf(const std::function<void()>& action)
{
    // Only ERUVException is turned into a number; anything else thrown passes through and fails
    // the running test. An action that raises nothing gives 0, so a comparison with a nonzero
    // number also fails when the engine accepts what it had to refuse.
    try {
        action();
    } catch (const ERUVException& e) {
        return e.NativeError();
    }
    return 0;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs each test once for every engine of FkEngines, on a database built by SetUp. Tests that loop
// over cases call TearDown and SetUp themselves, so that no table or constraint name of one case
// reaches the next.
class ForeignKeySuite : public ::testing::TestWithParam<FkEngine> {
public:
    void SetUp() override { db = GetParam().make(); }
    // The old database has to go before make runs again. The memory database starts the engine
    // databases in its constructor and stops them in its destructor, so assigning a new one over a
    // live one would start first and stop afterwards.
    void TearDown() override { db.reset(); }

    // P (A, B, V) with primary key A (width 1) or A, B (width 2); C (ID, X,
    // Y) with primary key ID, X and Y defaulting to 0, and a key over X (and
    // Y) with the given actions and match type.
    void CreatePair(int width, uint8_t onDelete, uint8_t onUpdate, uint8_t match = fmNone, const std::string& key = "FK")
    {
        // P comes first because the key of C names it. Any width other than 1 gives the two-column
        // key.
        db->Create({"P", {"A", "B", "V"}, width == 1 ? std::vector<std::string>{"A"} : std::vector<std::string>{"A", "B"}});
        std::vector<std::string> columns = width == 1 ? std::vector<std::string>{"X"} : std::vector<std::string>{"X", "Y"};
        // The defaults are listed by column: none for ID, 0 for X and 0 for Y. The set default
        // cases rely on that 0, which names parent 0 when there is one.
        db->Create({"C", {"ID", "X", "Y"}, {"ID"}, {std::nullopt, 0, 0}},
                   {{key, columns, "P", onDelete, onUpdate, match}});
    }

    // Replaced in the middle of a test by TearDown and SetUp, so a reference to the database or to
    // one of its cursors is good only until the next TearDown.
    std::unique_ptr<FkDatabase> db;
};

// Each case is a lambda run on its own empty database. An ASSERT that fails inside a lambda leaves
// only that lambda, so the remaining cases still run.
TEST_P(ForeignKeySuite, EdgeCases)
{
    struct Case {
        const char* name;
        std::function<void(ForeignKeySuite&, FkDatabase&)> run;
    };
    const std::vector<Case> cases = {
        {"all-null keys pass under every match type; a mixed key fails under match type 1 only",
         [](ForeignKeySuite& t, FkDatabase& d) {
             // Each match type gets a new database, because CreatePair makes the same table names
             // every time. The first TearDown destroys the database that d refers to, so this case
             // works through t.db and leaves d alone.
             for (uint8_t match : {fmNone, fmFull, fmPartial}) {
                 SCOPED_TRACE(int(match));
                 t.TearDown();
                 t.SetUp();
                 FkDatabase& db = *t.db;
                 t.CreatePair(2, faNone, faNone, match);
                 TRUVLocalCursor& parent = db.Open("P");
                 TRUVLocalCursor& child = db.Open("C");
                 ASSERT_EQ(FkDatabase::Insert(parent, {1, 1, 0}), 0);
                 EXPECT_EQ(FkDatabase::Insert(child, {1, std::nullopt, std::nullopt}), 0);
                 std::string error;
                 // X is 1 and Y is null: half a key. Match type fmFull refuses the mixture, while
                 // the other two let it pass although the filled half is not complete.
                 const int32_t mixed = FkDatabase::Insert(child, {2, 1, std::nullopt}, &error);
                 if (match == fmFull) {
                     EXPECT_EQ(mixed, -8);
                     EXPECT_TRUE(Contains(error, "Constraint foreign key 'FK' violated in table 'C'")) << error;
                 } else {
                     EXPECT_EQ(mixed, 0) << error;
                 }
                 // Both columns are filled, so the match type no longer matters: the only parent
                 // is (1, 1), and (2, 1) is not found.
                 EXPECT_EQ(FkDatabase::Insert(child, {3, 2, 1}), -8);  // references nothing
                 EXPECT_EQ(FkDatabase::Insert(child, {4, 1, 1}), 0);
             }
             (void)d;
         }},
        {"creating a key over records that reference nothing is refused with 11586",
         [](ForeignKeySuite&, FkDatabase& db) {
             db.Create({"P", {"A", "V"}, {"A"}});
             // C starts without a key, so that record 2 can hold X = 7, which no parent has,
             // before the key is made.
             db.Create({"C", {"ID", "X"}, {"ID"}});
             TRUVLocalCursor& parent = db.Open("P");
             TRUVLocalCursor& child = db.Open("C");
             ASSERT_EQ(FkDatabase::Insert(parent, {1, 0}), 0);
             ASSERT_EQ(FkDatabase::Insert(child, {1, 1}), 0);
             ASSERT_EQ(FkDatabase::Insert(child, {2, 7}), 0);
             // AddKey opens the table exclusively, so the shared cursors are closed first. This
             // also ends the parent and child references.
             db.CloseAll();
             EXPECT_EQ(ErrorOf([&] { db.AddKey("C", {"FK", {"X"}, "P"}); }), 11586);
             // The refused key must leave nothing behind on the referenced side either: P has no
             // action entry.
             EXPECT_EQ(db.ConstraintNames("P"), std::vector<std::string>{"PK_P"});
             TRUVLocalCursor& again = db.Open("C");
             // With record 2 gone, only X = 1 is left, which parent 1 satisfies, so the same key
             // can now be made.
             ASSERT_EQ(FkDatabase::Delete(again, 2), 0);
             db.CloseAll();
             db.AddKey("C", {"FK", {"X"}, "P"});
             EXPECT_EQ(db.ConstraintNames("P"), (std::vector<std::string>{"PK_P", "FK_Action"}));
             // The four refusals differ in cause: a constraint name already used in C, a column C
             // does not have, two columns against a one-column primary key, and a referenced table
             // that does not exist.
             EXPECT_EQ(ErrorOf([&] { db.AddKey("C", {"FK", {"X"}, "P"}); }), 11588);
             EXPECT_EQ(ErrorOf([&] { db.AddKey("C", {"FK2", {"NOPE"}, "P"}); }), 11587);
             EXPECT_EQ(ErrorOf([&] { db.AddKey("C", {"FK3", {"ID", "X"}, "P"}); }), 11443);
             EXPECT_EQ(ErrorOf([&] { db.AddKey("C", {"FK4", {"X"}, "MISSING"}); }), 11435);
         }},
        {"a referenced primary key drops only with force, taking the referencing keys and its index",
         [](ForeignKeySuite& t, FkDatabase& db) {
             t.CreatePair(1, faCascade, faCascade);
             // The refusal must come before anything is changed, which the unchanged list of C
             // shows.
             EXPECT_EQ(ErrorOf([&] { db.DropConstraint("P", "PK_P", false); }), 11483);
             EXPECT_EQ(db.ConstraintNames("C"), (std::vector<std::string>{"PK_C", "FK"}));
             db.DropConstraint("P", "PK_P", true);
             // The list is empty because the FK_Action entry of the referencing key went together
             // with the primary key.
             EXPECT_EQ(db.ConstraintNames("P"), std::vector<std::string>{});
             EXPECT_EQ(db.ConstraintNames("C"), std::vector<std::string>{"PK_C"});
             db.WithCursor("P", [](TRUVLocalCursor& c) { EXPECT_EQ(c.IndexDefs.GetCount(), 0); });
             TRUVLocalCursor& child = db.Open("C");
             EXPECT_EQ(FkDatabase::Insert(child, {1, 42, 0}), 0);  // no key any more
         }},
        {"deleting a referenced record with action 0 is refused only while referencing records exist",
         [](ForeignKeySuite& t, FkDatabase& db) {
             t.CreatePair(1, faNone, faNone);
             TRUVLocalCursor& parent = db.Open("P");
             TRUVLocalCursor& child = db.Open("C");
             ASSERT_EQ(FkDatabase::Insert(parent, {1, 0, 0}), 0);
             // Parent 2 has no children. It shows that the refusal depends on referencing records
             // and not on the mere presence of the key.
             ASSERT_EQ(FkDatabase::Insert(parent, {2, 0, 0}), 0);
             ASSERT_EQ(FkDatabase::Insert(child, {1, 1, 0}), 0);
             std::string error;
             // The cursor reports a refused delete as -3 and a refused update as -2; the engine's
             // own number, 11455 or 11454, appears in the text.
             EXPECT_EQ(FkDatabase::Delete(parent, 1, &error), -3);
             EXPECT_TRUE(Contains(error, "Cannot delete record(s) in table 'P' - constraint foreign key 'FK' in "
                                         "table 'C' violated - Native error: 11455"))
                 << error;
             EXPECT_EQ(FkDatabase::Delete(parent, 2), 0);
             // A refusing key leaves an edit alone that keeps the key.
             EXPECT_EQ(FkDatabase::Update(parent, 1, {1, 5, 5}), 0);
             // Changing A from 1 to 9 would leave child 1 without its parent. The update before it
             // changed B and V only and passed.
             EXPECT_EQ(FkDatabase::Update(parent, 1, {9, 5, 5}, &error), -2);
             EXPECT_TRUE(Contains(error, "11454")) << error;
             ASSERT_EQ(FkDatabase::Delete(child, 1), 0);
             EXPECT_EQ(FkDatabase::Delete(parent, 1), 0);
             EXPECT_TRUE(FkDatabase::Rows(parent).empty());
         }},
        {"two unnamed keys get different names; an action entry whose name is taken gets a suffix",
         [](ForeignKeySuite&, FkDatabase& db) {
             SeedConstraintNames(89);
             db.Create({"P", {"A"}, {"A"}});
             db.Create({"C", {"ID", "X", "Y"}, {"ID"}}, {{"", {"X"}, "P"}, {"", {"Y"}, "P"}});
             const std::vector<std::string> names = db.ConstraintNames("C");
             // The primary key comes first, then the two keys in the order of their description.
             // The size is asserted because the lines below index into the list.
             ASSERT_EQ(names.size(), 3u);
             // rfind with position 0 can match only at the start, so this checks the prefix.
             EXPECT_EQ(names[1].rfind("FOREIGN_KEY_", 0), 0u);
             EXPECT_EQ(names[2].rfind("FOREIGN_KEY_", 0), 0u);
             EXPECT_NE(names[1], names[2]);
             // D and E may both call their key K, since names are kept per table. Both keys put
             // their action entry into P, though, where the second K_Action would clash.
             db.Create({"D", {"ID", "X"}, {"ID"}}, {{"K", {"X"}, "P"}});
             db.Create({"E", {"ID", "X"}, {"ID"}}, {{"K", {"X"}, "P"}});
             const std::vector<std::string> entries = db.ConstraintNames("P");
             // PK_P, the entries of the two unnamed keys of C, then those of D and E.
             ASSERT_EQ(entries.size(), 5u);
             EXPECT_EQ(entries[3], "K_Action");
             EXPECT_EQ(entries[4].rfind("K_Action_", 0), 0u);
             EXPECT_GT(entries[4].size(), std::string("K_Action_").size());
         }},
        {"a temporary table refuses a foreign key (11426)",
         [](ForeignKeySuite&, FkDatabase& db) {
             db.Create({"P", {"A"}, {"A"}});
             TRUVFieldDefs fields;
             TRUVFieldDef* field = fields.AddFieldDef();
             field->Name = "X";
             field->SetDataType(AdvancedType::Integer, 0);
             TRUVIndexDefs indexes;
             TRUVConstraintDefs constraints;
             AddKey(constraints, {"FK", {"X"}, "P"});
             TRUVLocalCursor cursor;
             db.Prepare(cursor, "TEMPORARY_T", false);
             cursor.Temporary = true;
             // The table data is taken from the temporary database directly and given back by hand
             // at the end, so that CreateTable and AddForeignKey can be called on it without
             // opening a cursor.
             TRUVTableData* table = TemporaryDatabase->GetTableData(&cursor);
             EXPECT_EQ(ErrorOf([&] { table->CreateTable(&cursor, fields, constraints, indexes); }), 11426);
             TRUVConstraintDefs none;
             // The refused creation must not spoil the table data: the same object then creates
             // the table without keys, and adding the key afterwards is refused as well.
             table->CreateTable(&cursor, fields, none, indexes);
             EXPECT_EQ(ErrorOf([&] { table->AddForeignKey(&cursor, *constraints.GetConstraintDef(0)); }), 11426);
             TemporaryDatabase->FreeTableData(table);
         }},
        {"a table that keys involve is dropped only when forced, and its counterparts go with it",
         [](ForeignKeySuite& t, FkDatabase& db) {
             t.CreatePair(1, faNone, faNone);
             // Both sides count as involved: P is referenced and C holds the key.
             EXPECT_EQ(ErrorOf([&] { db.Command("P", [](TRUVLocalCursor& c) { c.DeleteTable(false); }); }), 11481);
             EXPECT_EQ(ErrorOf([&] { db.Command("C", [](TRUVLocalCursor& c) { c.DeleteTable(false); }); }), 11481);
             db.Command("C", [](TRUVLocalCursor& c) { c.DeleteTable(true); });
             EXPECT_EQ(db.ConstraintNames("P"), std::vector<std::string>{"PK_P"});
             // No force is needed now, since dropping C took the last entry that tied P to a key.
             // An exception here would fail the test.
             db.Command("P", [](TRUVLocalCursor& c) { c.DeleteTable(false); });
         }},
        {"set default refuses a delete that would leave the referencing records naming the deleted record",
         [](ForeignKeySuite& t, FkDatabase& db) {
             t.CreatePair(1, faSetDefault, faSetDefault);
             TRUVLocalCursor& parent = db.Open("P");
             TRUVLocalCursor& child = db.Open("C");
             // Parent 0 is the record that the default of X names, so children sent to the default
             // still have a parent.
             ASSERT_EQ(FkDatabase::Insert(parent, {0, 0, 0}), 0);
             ASSERT_EQ(FkDatabase::Insert(parent, {1, 0, 0}), 0);
             ASSERT_EQ(FkDatabase::Insert(child, {1, 0, 0}), 0);
             ASSERT_EQ(FkDatabase::Insert(child, {2, 1, 0}), 0);
             // Child 2 moves from 1 to the default 0, where child 1 already stands.
             EXPECT_EQ(FkDatabase::Delete(parent, 1), 0);
             EXPECT_EQ(FkDatabase::Rows(child), (std::vector<Row>{{1, 0, 0}, {2, 0, 0}}));
             // Here the default is the very key being removed: the children would be set to 0
             // again and name a record that is gone. Changing key 0 to 5 meets the same obstacle.
             EXPECT_EQ(FkDatabase::Delete(parent, 0), -3);
             EXPECT_EQ(FkDatabase::Update(parent, 0, {5, 0, 0}), -2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Taken after SetUp, because the database from before the TearDown no longer exists.
        FkDatabase& current = *db;
        c.run(*this, current);
    }
}

// Uses one action for both delete and update, and runs both on the same data. The rows expected
// after the update therefore still carry the effect of the delete.
TEST_P(ForeignKeySuite, ActionsReachTheReferencingRecords)
{
    struct Case {
        uint8_t action;
        std::vector<Row> afterDelete;  // children after deleting parent 1
        std::vector<Row> afterUpdate;  // children after re-keying parent 2 to 7
    };
    // Under faCascade, deleting parent 1 removes children 1 and 2, and changing parent 2 to 7
    // turns child 3 into (3, 7, 0). Under faNoAction both changes succeed and the children keep 1
    // and 2, which then name no parent; faNone in the edge cases refuses instead.
    const std::vector<Case> cases = {
        {faCascade, {{3, 2, 0}}, {{3, 7, 0}}},
        {faSetNull, {{1, std::nullopt, 0}, {2, std::nullopt, 0}, {3, 2, 0}},
         {{1, std::nullopt, 0}, {2, std::nullopt, 0}, {3, std::nullopt, 0}}},
        {faSetDefault, {{1, 0, 0}, {2, 0, 0}, {3, 2, 0}}, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
        {faNoAction, {{1, 1, 0}, {2, 1, 0}, {3, 2, 0}}, {{1, 1, 0}, {2, 1, 0}, {3, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action));
        TearDown();
        SetUp();
        CreatePair(1, c.action, c.action);
        TRUVLocalCursor& parent = db->Open("P");
        TRUVLocalCursor& child = db->Open("C");
        // Parent 0 is there for faSetDefault, whose children fall back to X = 0.
        for (int32_t key : {0, 1, 2})
            ASSERT_EQ(FkDatabase::Insert(parent, {key, 0, 0}), 0);
        ASSERT_EQ(FkDatabase::Insert(child, {1, 1, 0}), 0);
        ASSERT_EQ(FkDatabase::Insert(child, {2, 1, 0}), 0);
        ASSERT_EQ(FkDatabase::Insert(child, {3, 2, 0}), 0);
        // An edit that keeps the key changes no referencing record.
        ASSERT_EQ(FkDatabase::Update(parent, 2, {2, 9, 9}), 0);
        // Rows sorts what it reads, so the comparison does not depend on the order in which the
        // engine stores records.
        EXPECT_EQ(FkDatabase::Rows(child), (std::vector<Row>{{1, 1, 0}, {2, 1, 0}, {3, 2, 0}}));
        std::string error;
        ASSERT_EQ(FkDatabase::Delete(parent, 1, &error), 0) << error;
        EXPECT_EQ(FkDatabase::Rows(child), c.afterDelete);
        ASSERT_EQ(FkDatabase::Update(parent, 2, {7, 9, 9}, &error), 0) << error;
        EXPECT_EQ(FkDatabase::Rows(child), c.afterUpdate);
    }
}

TEST_P(ForeignKeySuite, BothSidesStayInStep)
{
    CreatePair(1, faCascade, faNone);
    db->Command("P", [](TRUVLocalCursor& c) { c.RenameTable("PARENT"); });
    db->Command("C", [](TRUVLocalCursor& c) { c.RenameTable("CHILD"); });
    // Gives the names each side holds of the other: the key's referenced table and action entry,
    // then the entry's referencing table and key. A missing constraint leaves only the inner
    // lambda, so the part stays empty and the comparison fails too.
    auto sides = [&] {
        std::string key;
        std::string entry;
        db->WithCursor("CHILD", [&](TRUVLocalCursor& c) {
            auto* fk = static_cast<TRUVConstraintDefForeignKey*>(c.ConstraintDefs.FindByName("FK"));
            ASSERT_NE(fk, nullptr);
            key = fk->References[0].Name + "/" + fk->References[1].Name;
        });
        db->WithCursor("PARENT", [&](TRUVLocalCursor& c) {
            auto* action = static_cast<TRUVConstraintDef*>(c.ConstraintDefs.FindByName("FK_Action"));
            ASSERT_NE(action, nullptr);
            entry = action->References[0].Name + "/" + action->References[1].Name;
        });
        return key + " " + entry;
    };
    EXPECT_EQ(sides(), "PARENT/FK_Action CHILD/FK");
    // Reopen returns false for memory tables, so this runs on disk only and shows that the new
    // names were written to the file.
    if (db->Reopen()) {
        EXPECT_EQ(sides(), "PARENT/FK_Action CHILD/FK");
    }
    {
        TRUVLocalCursor& parent = db->Open("PARENT");
        TRUVLocalCursor& child = db->Open("CHILD");
        ASSERT_EQ(FkDatabase::Insert(parent, {1, 0, 0}), 0);
        ASSERT_EQ(FkDatabase::Insert(child, {1, 1, 0}), 0);
        EXPECT_EQ(FkDatabase::Insert(child, {2, 5, 0}), -8);
        // The cascade finds its records through the renamed tables, so the names are not merely
        // displayed correctly.
        ASSERT_EQ(FkDatabase::Delete(parent, 1), 0);
        EXPECT_TRUE(FkDatabase::Rows(child).empty());
        // DropConstraint below needs the table exclusively.
        db->CloseAll();
    }
    // Dropping the key from the referencing side takes the entry along.
    db->DropConstraint("CHILD", "FK", false);
    // PK_P keeps its name although the table is now called PARENT.
    EXPECT_EQ(db->ConstraintNames("PARENT"), std::vector<std::string>{"PK_P"});
    // Dropping the entry from the referenced side takes the key along.
    db->AddKey("CHILD", {"FK2", {"X"}, "PARENT", faNone, faNone});
    EXPECT_EQ(db->ConstraintNames("PARENT"), (std::vector<std::string>{"PK_P", "FK2_Action"}));
    if (db->Reopen()) {
        EXPECT_EQ(db->ConstraintNames("CHILD"), (std::vector<std::string>{"PK_C", "FK2"}));
    }
    // No force is needed from this side: an action entry can be dropped like the key itself,
    // unlike a referenced primary key.
    db->DropConstraint("PARENT", "FK2_Action", false);
    EXPECT_EQ(db->ConstraintNames("CHILD"), std::vector<std::string>{"PK_C"});
    if (db->Reopen()) {
        EXPECT_EQ(db->ConstraintNames("CHILD"), std::vector<std::string>{"PK_C"});
        EXPECT_EQ(db->ConstraintNames("PARENT"), std::vector<std::string>{"PK_P"});
    }
}

TEST_P(ForeignKeySuite, CascadeCyclesDeleteEachRecordOnceAndEnd)
{
    // Two tables that reference each other ON DELETE CASCADE.
    db->Create({"T1", {"ID", "R"}, {"ID"}});
    // A key needs its referenced table to exist, so T1 is made without one and gets its key only
    // after T2 is there.
    db->Create({"T2", {"ID", "R"}, {"ID"}}, {{"T2_T1", {"R"}, "T1", faCascade, faNone}});
    db->AddKey("T1", {"T1_T2", {"R"}, "T2", faCascade, faNone});
    {
        TRUVLocalCursor& one = db->Open("T1");
        TRUVLocalCursor& two = db->Open("T2");
        ASSERT_EQ(FkDatabase::Insert(one, {1, std::nullopt}), 0);
        ASSERT_EQ(FkDatabase::Insert(one, {2, std::nullopt}), 0);
        ASSERT_EQ(FkDatabase::Insert(two, {1, 1}), 0);
        // Closes the cycle. Record 1 of T1 could not name record 1 of T2 when it was inserted,
        // because that record did not exist yet.
        ASSERT_EQ(FkDatabase::Update(one, 1, {1, 1}), 0);
        std::string error;
        // The delete goes from T1 record 1 to T2 record 1 and from there back to T1 record 1,
        // which is already being deleted. Record 2, with a null R, must survive.
        ASSERT_EQ(FkDatabase::Delete(one, 1, &error), 0) << error;
        EXPECT_EQ(FkDatabase::Rows(one), (std::vector<Row>{{2, std::nullopt}}));
        EXPECT_TRUE(FkDatabase::Rows(two).empty());
        db->CloseAll();
    }
    // A table that references itself, its records in a cycle 1 -> 3 -> 2 -> 1
    // with 4 hanging off 2, and 5 apart.
    db->Create({"S", {"ID", "PARENT"}, {"ID"}}, {{"S_S", {"PARENT"}, "S", faCascade, faNone}});
    TRUVLocalCursor& self = db->Open("S");
    ASSERT_EQ(FkDatabase::Insert(self, {1, std::nullopt}), 0);
    ASSERT_EQ(FkDatabase::Insert(self, {2, 1}), 0);
    ASSERT_EQ(FkDatabase::Insert(self, {3, 2}), 0);
    ASSERT_EQ(FkDatabase::Insert(self, {4, 2}), 0);
    ASSERT_EQ(FkDatabase::Insert(self, {5, std::nullopt}), 0);
    // Record 1 went in with a null parent and is pointed at 3 only now, which makes the cycle
    // complete.
    ASSERT_EQ(FkDatabase::Update(self, 1, {1, 3}), 0);
    EXPECT_EQ(FkDatabase::Insert(self, {6, 9}), -8);
    ASSERT_EQ(FkDatabase::Insert(self, {7, 7}), 0);  // a record may name itself
    ASSERT_EQ(FkDatabase::Delete(self, 7), 0);
    std::string error;
    // Deleting 2 takes 3 and 4, which name it; 3 takes 1; and 1 is named by 2, where the delete
    // began. Only 5 is left.
    ASSERT_EQ(FkDatabase::Delete(self, 2, &error), 0) << error;
    EXPECT_EQ(FkDatabase::Rows(self), (std::vector<Row>{{5, std::nullopt}}));
}

TEST_P(ForeignKeySuite, TableWideOperationsHonourTheKeys)
{
    CreatePair(1, faCascade, faCascade);
    {
        TRUVLocalCursor& parent = db->Open("P");
        TRUVLocalCursor& child = db->Open("C");
        for (int32_t key : {0, 1, 2})
            ASSERT_EQ(FkDatabase::Insert(parent, {key, 0, 0}), 0);
        // Child id names parent id - 1: child 1 has X = 0, child 2 has X = 1 and child 3 has X =
        // 2.
        for (int32_t id : {1, 2, 3})
            ASSERT_EQ(FkDatabase::Insert(child, {id, id - 1, 0}), 0);
        // Every child at once to a key that names nothing: refused.
        TRUVVariant missing;
        missing.SetAsInteger(9);
        // The rows read afterwards are all unchanged, so the refusal leaves no part of the update
        // behind.
        EXPECT_EQ(ErrorOf([&] { child.UpdateAllRecords({"X"}, {&missing}, false); }), 11420);
        EXPECT_EQ(FkDatabase::Rows(child), (std::vector<Row>{{1, 0, 0}, {2, 1, 0}, {3, 2, 0}}));
        // Every parent's value at once: no key changes, no child changes.
        TRUVVariant value;
        value.SetAsInteger(4);
        child.InvalidateRecordSet();
        // V is not part of the primary key, so the update action of the key has nothing to carry
        // over.
        parent.UpdateAllRecords({"V"}, {&value}, false);
        EXPECT_EQ(FkDatabase::Rows(child), (std::vector<Row>{{1, 0, 0}, {2, 1, 0}, {3, 2, 0}}));
        db->CloseAll();
    }
    // Emptying a table that delete actions reference is refused.
    const int32_t emptyCode = GetParam().name == "Memory" ? 11494 : 11493;
    // The expected number depends on the engine: 11494 for memory tables and 11493 for disk
    // tables.
    EXPECT_EQ(ErrorOf([&] { db->Command("P", [](TRUVLocalCursor& c) { c.EmptyTable(); }); }), emptyCode);
    EXPECT_EQ(db->Rows("P").size(), 3u);
    // Renaming a field a key uses is refused on both sides.
    EXPECT_EQ(ErrorOf([&] { db->Command("C", [](TRUVLocalCursor& c) { c.RenameField("X", "X2"); }); }), 11488);
    // Y can be renamed because the key made with width 1 covers X only.
    db->Command("C", [](TRUVLocalCursor& c) { c.RenameField("Y", "Y2"); });
    // Deleting every parent takes every child along.
    {
        TRUVLocalCursor& parent = db->Open("P");
        // Unlike EmptyTable above, deleting all records runs the delete action, so the children go
        // as well.
        parent.DeleteAllRecords();
        db->CloseAll();
    }
    EXPECT_TRUE(db->Rows("P").empty());
    EXPECT_TRUE(db->Rows("C").empty());
    // C only holds the key and no delete action refers to it, so emptying it is allowed.
    db->Command("C", [](TRUVLocalCursor& c) { c.EmptyTable(); });
}

// Calls RenameReferencedTable on P's table data directly, without renaming a real table, and looks
// at the constraint list in place. The prefix must vanish from the entry's own name and from the
// key name it refers to.
TEST_P(ForeignKeySuite, TemporaryKeyNamesLoseTheirPrefix)
{
    CreatePair(1, faNone, faNone, fmNone, "RUVFKTNP_FK");
    db->WithExclusive("P", [](TRUVLocalCursor& cursor) {
        TRUVConstraintDefs& list = *cursor.TableData->ConstraintManager->ConstraintDefs;
        ASSERT_NE(list.FindByName("RUVFKTNP_FK_Action"), nullptr);
        cursor.TableData->RenameReferencedTable(&cursor, "C", "C2");
        // The entry has to be looked up by its new name: RUVFKTNP_FK_Action became FK_Action.
        const auto* entry = static_cast<const TRUVConstraintDef*>(list.FindByName("FK_Action"));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->References[0].Name, "C2");
        EXPECT_EQ(entry->References[1].Name, "FK");
        // The name is now the bare prefix, in lower case, so taking the prefix off would leave no
        // name at all; this is reported as 11585.
        list.GetConstraintDef(list.IndexOfName("FK_Action"))->Name = "ruvfktnp_";
        EXPECT_EQ(ErrorOf([&] { cursor.TableData->RenameReferencedTable(&cursor, "C2", "C"); }), 11585);
    });
}

TEST_P(ForeignKeySuite, UnknownMatchTypeIsReported)
{
    // Match type 7 is accepted when the key is created and comes to light only when a record is
    // checked against it.
    CreatePair(1, faNone, faNone, 7);
    TRUVLocalCursor& child = db->Open("C");
    std::string error;
    EXPECT_EQ(FkDatabase::Insert(child, {1, 1, 0}, &error), -8);
    // P is empty, so -8 alone could also mean a missing parent. Only the text shows that the match
    // type was the cause.
    EXPECT_TRUE(Contains(error, "invalid match type = 7 - Native error: 11421")) << error;
}

// FkEngineName puts the engine into the test name, as in Engines/ForeignKeySuite.EdgeCases/Memory,
// so one engine can be run by filter.
INSTANTIATE_TEST_SUITE_P(Engines, ForeignKeySuite, ::testing::ValuesIn(FkEngines()), FkEngineName);

}  // namespace
}  // namespace ruv::fksuite

// Tests of the table component's structure operations on disk tables:
// definitions written by CreateTable read back through a fresh component
// and through the engine's own cursor, renaming tables and fields, emptying
// and dropping, the read-only refusals, adding and dropping indexes on open
// and closed tables, temporary tables, and a table held open by another
// process.
#include "engine/components/table.h"

#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/base/variant.h"
#include "engine/components/component_defs.h"
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/components/stand_in_session.h"
#include "engine/core/local_cursor.h"
#include "base/dataset/database_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv {
namespace {

using testsupport::NativeErrorOf;


// Drives the table component through structure changes on disk and checks the result from outside
// the object that made them. A test typically names a database, builds a table under that name,
// runs one operation at a time and reads the outcome back through a second component, a row count
// or a table lookup. Row helpers leave their table closed, because a structure operation such as
// DeleteTable is refused on an open one. UsageFlags() is expected to be 0 after operations, failed
// ones included, so a hold that was not released shows up where it arose.
class TableStructure : public DiskTableTest {
protected:
    // ID autoincrement integer (primary key), NAME varchar(20), QTY integer.
    TRUVTable& SmallTable(const std::string& databaseName, const std::string& tableName, int rows)
    {
        // The tests set up the named database first, since the table refers to it just by name.
        TRUVTable& table = Table(databaseName, tableName);
        table.FieldDefs().Add("ID", ftAutoInc, 0, true);
        table.FieldDefs().Add("NAME", ftString, 20, false);
        table.FieldDefs().Add("QTY", ftInteger, 0, false);
        table.IndexDefs().Add("PK", "ID", ixPrimary);
        table.CreateTable();
        table.Open();
        // ID is left unset for the autoincrement to fill, and QTY is ten times the row number, so
        // 4 rows hold 10, 20, 30 and 40. Passing 0 gives an empty table. Other tests depend on
        // these values, so change them together.
        for (int i = 1; i <= rows; ++i) {
            table.Append();
            table.FieldByName("NAME")->SetAsString("row " + std::to_string(i));
            table.FieldByName("QTY")->SetAsInteger(i * 10);
            table.Post();
        }
        table.Close();
        return table;
    }

    // Counts by walking from the first row to Eof, so the number reflects rows that can really be
    // read. Callers hand in a closed table and get it back closed, ready for the next structure
    // operation.
    static int RowCount(TRUVTable& table)
    {
        table.Open();
        int count = 0;
        for (table.First(); !table.Eof(); table.Next())
            ++count;
        table.Close();
        return count;
    }

};

// What a column should read back as.
struct ColumnCase {
    // The position in the vector matters too: types start at 1, so entry i describes type i + 1
    // and column "F" followed by that number.
    TRUVAdvancedFieldType type;
    int32_t size;
};

// Builds one table with a column for each type number, then compares three views of it: the
// creating component, a second component, and the engine's cursor opened directly. A setting lost
// in writing fails both later views, while one lost in the component's reading fails just the
// second.
TEST_F(TableStructure, CreateTableReadsBackIdenticalDefinitions)
{
    TRUVDatabase& database = DiskDatabase("DEFS");
    TRUVTable& table = Table("DEFS", "ALLTYPES");
    std::vector<ColumnCase> columns;
    for (TRUVAdvancedFieldType type = 1; type <= AdvancedType::Last; ++type) {
        // String and byte types get a size of 12 and the others 0, so the read-back can demand
        // exact equality for each column.
        const bool sized = IsStringAdvancedType(type) || IsBytesAdvancedType(type);
        columns.push_back({type, sized ? 12 : 0});
        TRUVAdvFieldDef* def = table.AdvFieldDefs().Add();
        // The name carries the type number, which lets the lookups below pick a type by name:
        // "F15" is the column of type 15.
        def->Name = "F" + std::to_string(type);
        def->DataType = type;
        def->Size = columns.back().size;
    }
    TRUVAdvFieldDef* autoinc = table.AdvFieldDefs().Find("F15");  // AutoIncInteger
    // The three values differ from each other, so two settings swapped on the way to disk would be
    // noticed.
    autoinc->AutoincInitialValue = 1000;
    autoinc->AutoincIncrement = 5;
    autoinc->AutoincMaxValue = 1000000;
    TRUVAdvFieldDef* blob = table.AdvFieldDefs().Find("F31");
    blob->BlobBlockSize = 4096;
    blob->BlobCompressionAlgorithm = TCompressionAlgorithm::caZLIB;
    blob->BlobCompressionMode = 3;
    TRUVAdvFieldDef* memo = table.AdvFieldDefs().Find("F35");
    // Block size, algorithm and mode all differ from those of F31, which proves that they are kept
    // for each column and not once for the table.
    memo->BlobBlockSize = 2048;
    memo->BlobCompressionAlgorithm = TCompressionAlgorithm::caBZIP;
    memo->BlobCompressionMode = 1;
    // Set on a single column: the read-back expects the flag on F2 and nowhere else, so a lost
    // flag and a leaked one both fail. The primary key column F15 is expected to read back as not
    // required.
    table.AdvFieldDefs().Find("F2")->Required = true;
    table.IndexDefs().Add("PK_ALL", "F15", ixPrimary);
    // Two columns with the options on the first alone, so the cursor checks can tell options held
    // by column from options held by index.
    TIndexDef& byName = table.IndexDefs().Add("BY_NAME", "F2;F7", 0);
    byName.DescFields = "F2";
    byName.CaseInsFields = "F2";
    table.IndexDefs().Add("UQ_INT", "F7", ixUnique);
    table.CreateTable();
    EXPECT_EQ(table.UsageFlags(), 0);
    // CreateTable has to let go of the database it worked through, leaving the component
    // unattached as well as closed.
    EXPECT_EQ(table.Database(), nullptr);
    // FieldDefs follow the advanced definitions.
    ASSERT_EQ(table.FieldDefs().Count(), int(columns.size()));
    EXPECT_EQ(table.FieldDefs()[1].Name, "F2");

    // Through a fresh component.
    TRUVTable& fresh = Table("DEFS", "ALLTYPES");
    // Updating FieldDefs has to make the advanced definitions available too, as the checks below
    // read AdvFieldDefs without a separate update.
    fresh.FieldDefs().Update();
    ASSERT_EQ(fresh.AdvFieldDefs().GetCount(), int32_t(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        const TRUVAdvFieldDef& def = *fresh.AdvFieldDefs().GetItem(int32_t(i));
        SCOPED_TRACE(def.Name);
        EXPECT_EQ(def.Name, "F" + std::to_string(columns[i].type));
        EXPECT_EQ(def.DataType, columns[i].type);
        EXPECT_EQ(def.Size, columns[i].size);
        EXPECT_EQ(def.Required, def.Name == "F2");
    }
    const TRUVAdvFieldDef& readAutoinc = *fresh.AdvFieldDefs().Find("F15");
    EXPECT_EQ(readAutoinc.AutoincInitialValue, 1000);
    EXPECT_EQ(readAutoinc.AutoincIncrement, 5);
    EXPECT_EQ(readAutoinc.AutoincMaxValue, 1000000);
    const TRUVAdvFieldDef& readBlob = *fresh.AdvFieldDefs().Find("F31");
    EXPECT_EQ(readBlob.BlobBlockSize, 4096);
    EXPECT_EQ(readBlob.BlobCompressionAlgorithm, TCompressionAlgorithm::caZLIB);
    EXPECT_EQ(readBlob.BlobCompressionMode, 3);
    const TRUVAdvFieldDef& readMemo = *fresh.AdvFieldDefs().Find("F35");
    EXPECT_EQ(readMemo.BlobBlockSize, 2048);
    EXPECT_EQ(readMemo.BlobCompressionAlgorithm, TCompressionAlgorithm::caBZIP);
    EXPECT_EQ(readMemo.BlobCompressionMode, 1);
    fresh.IndexDefs().Update();
    ASSERT_EQ(fresh.IndexDefs().Count(), 3);
    struct IndexCase {
        const char* name;
        const char* fields;
        TIndexOptions options;
        const char* desc;
        const char* caseIns;
    };
    for (const IndexCase expected : {IndexCase{"PK_ALL", "F15", ixPrimary, "", ""},
                                     IndexCase{"BY_NAME", "F2;F7", 0, "F2", "F2"},
                                     IndexCase{"UQ_INT", "F7", ixUnique, "", ""}}) {
        SCOPED_TRACE(expected.name);
        // Find returns a reference and cannot report a missing index as null, so presence is
        // asserted first.
        ASSERT_GE(fresh.IndexDefs().IndexOf(expected.name), 0);
        const TIndexDef* index = &fresh.IndexDefs().Find(expected.name);
        EXPECT_EQ(index->Fields, expected.fields);
        // Just the primary and unique bits are compared. BY_NAME was created with options 0 but
        // has a descending field, and that part is checked through the field lists below instead.
        EXPECT_EQ(index->Options & (ixPrimary | ixUnique), expected.options & (ixPrimary | ixUnique));
        EXPECT_EQ(index->DescFields, expected.desc);
        EXPECT_EQ(index->CaseInsFields, expected.caseIns);
    }

    // Through the engine's cursor.
    TRUVLocalCursor cursor;
    // The cursor takes its session from the open database and must have both session and table
    // name before Open.
    cursor.Session = database.EngineSession();
    cursor.TableName = "ALLTYPES";
    cursor.Open(nullptr, nullptr, nullptr);
    // The field definitions are filled from the opened table here, before the count and the
    // entries are read.
    cursor.InitFieldDefs();
    ASSERT_EQ(cursor.FieldDefs.GetCount(), int32_t(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        const TRUVFieldDef& def = *cursor.FieldDefs.GetFieldDef(int32_t(i));
        EXPECT_EQ(def.AdvancedType, columns[i].type) << def.Name;
        EXPECT_EQ(def.Size, columns[i].size) << def.Name;
    }
    // Positions count from 0 while types count from 1, so index 14 is F15, and index 30 further
    // down is F31. The loop above has already confirmed that order.
    const TRUVFieldDef& engineAutoinc = *cursor.FieldDefs.GetFieldDef(14);
    EXPECT_EQ(engineAutoinc.AutoincInitialValue, 1000);
    EXPECT_EQ(engineAutoinc.AutoincIncrement, 5);
    const TRUVFieldDef& engineBlob = *cursor.FieldDefs.GetFieldDef(30);
    EXPECT_EQ(engineBlob.BlobBlockSize, 4096);
    // The cursor holds the algorithm as a number: what the component wrote as caZLIB arrives here
    // as 1.
    EXPECT_EQ(engineBlob.BlobCompressionAlgorithm, 1);
    EXPECT_EQ(engineBlob.BlobCompressionMode, 3);
    const TRUVIndexDef* primary = cursor.IndexDefs.FindIndexDef("PK_ALL");
    ASSERT_NE(primary, nullptr);
    EXPECT_TRUE(primary->Primary);
    const TRUVIndexDef* named = cursor.IndexDefs.FindIndexDef("BY_NAME");
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(named->GetColumnCount(), 2);
    // F2 carries both options and F7 neither, matching DescFields and CaseInsFields as set on the
    // component.
    EXPECT_TRUE(named->GetColumn(0).Descending);
    EXPECT_TRUE(named->GetColumn(0).CaseInsensitive);
    EXPECT_FALSE(named->GetColumn(1).Descending);
    EXPECT_FALSE(named->GetColumn(1).CaseInsensitive);
    const TRUVIndexDef* unique = cursor.IndexDefs.FindIndexDef("UQ_INT");
    ASSERT_NE(unique, nullptr);
    EXPECT_TRUE(unique->Unique);
    EXPECT_FALSE(unique->Primary);
    cursor.Close();
}

// No field definitions are added here, so CreateTable has to derive the columns from the field
// objects attached to the table, in the order they were attached.
TEST_F(TableStructure, PersistentFieldsWithoutDefinitionsBecomeColumns)
{
    DiskDatabase("PERSIST");
    TRUVTable& table = Table("PERSIST", "FROMFIELDS");
    // The table is passed as the owner of both field objects, and the test does not delete them
    // itself.
    auto* code = new TIntegerField(&table);
    code->SetFieldName("CODE");
    code->SetDataSet(&table);
    auto* label = new TStringField(&table);
    label->SetFieldName("LABEL");
    // The length must travel from the field object into the column: 30 is what the fresh component
    // is expected to report.
    label->SetSize(30);
    label->SetDataSet(&table);
    table.CreateTable();
    TRUVTable& fresh = Table("PERSIST", "FROMFIELDS");
    fresh.FieldDefs().Update();
    ASSERT_EQ(fresh.FieldDefs().Count(), 2);
    EXPECT_EQ(fresh.FieldDefs()[0].Name, "CODE");
    EXPECT_EQ(fresh.FieldDefs()[0].DataType, ftInteger);
    EXPECT_EQ(fresh.FieldDefs()[1].Name, "LABEL");
    EXPECT_EQ(fresh.FieldDefs()[1].Size, 30);
}

// One table goes through the steps in sequence, and each step relies on the names left by the one
// before: ITEMS becomes GOODS, then QTY becomes AMOUNT.
TEST_F(TableStructure, RenameEmptyAndDelete)
{
    TRUVDatabase& database = DiskDatabase("OPS");
    TRUVTable& table = SmallTable("OPS", "ITEMS", 5);

    // The component must take over the new name itself, or the later calls on the same object
    // would look for a table that is gone.
    table.RenameTable("GOODS");
    EXPECT_EQ(table.TableName(), "GOODS");
    EXPECT_FALSE(database.TableExists("ITEMS"));
    EXPECT_TRUE(database.TableExists("GOODS"));
    EXPECT_EQ(RowCount(table), 5);

    table.RenameField("QTY", "AMOUNT");
    struct Refusal {
        const char* from;
        const char* to;
        const char* message;
    };
    // Both refusals follow from the rename just made: QTY no longer exists as a source, and AMOUNT
    // is now taken as a target.
    for (const Refusal r : {Refusal{"QTY", "OTHER", "Field 'QTY' not found"},
                            Refusal{"NAME", "AMOUNT", "Cannot rename field 'NAME'. Field 'AMOUNT' already exists"}}) {
        std::string message;
        EXPECT_NE(NativeErrorOf([&] { table.RenameField(r.from, r.to); }, &message), 0);
        EXPECT_TRUE(Contains(message, r.message)) << message;
        EXPECT_EQ(table.UsageFlags(), 0);
    }
    // Read through a second component so that the check sees what is stored, not what the renaming
    // component remembers.
    TRUVTable& renamed = Table("OPS", "GOODS");
    renamed.FieldDefs().Update();
    EXPECT_GE(renamed.FieldDefs().IndexOf("AMOUNT"), 0);
    EXPECT_LT(renamed.FieldDefs().IndexOf("QTY"), 0);

    // Emptying removes the rows but keeps the table, which is why it can still be opened and
    // counted before it is deleted.
    table.EmptyTable();
    EXPECT_EQ(RowCount(table), 0);
    table.DeleteTable();
    EXPECT_FALSE(database.TableExists("GOODS"));
    EXPECT_EQ(table.UsageFlags(), 0);

    // A table operation on an open table is refused by the component.
    TRUVTable& open = SmallTable("OPS", "OPENED", 1);
    open.Open();
    EXPECT_FALSE(DatabaseErrorOf([&] { open.DeleteTable(); }).empty());
    open.Close();
    // Deleting a table that is not there is the engine's refusal.
    TRUVTable& missing = Table("OPS", "NOWHERE");
    EXPECT_NE(NativeErrorOf([&] { missing.DeleteTable(); }), 0);
    EXPECT_EQ(missing.UsageFlags(), 0);
}

// Tries the operations first with the database closed, so that each has to open it itself, and
// then a rename with it already open. At the end the database is made writable again to show that
// nothing changed on disk.
TEST_F(TableStructure, ReadOnlyDatabaseRefusesStructureChanges)
{
    TRUVDatabase& database = DiskDatabase("RO");
    TRUVTable& table = SmallTable("RO", "KEPT", 3);
    database.Close();
    database.ReadOnly = true;
    const std::string refusal = "Error - database is in read only mode";
    struct Case {
        const char* name;
        std::function<void()> operation;
    };
    TRUVTable& other = Table("RO", "NEWONE");
    // Gives the new table a column, so that the refusal can come from read-only mode and not from
    // an empty definition.
    other.FieldDefs().Add("A", ftInteger, 0, false);
    for (const Case& c : {Case{"create", [&] { other.CreateTable(); }}, Case{"delete", [&] { table.DeleteTable(); }},
                          Case{"empty", [&] { table.EmptyTable(); }},
                          Case{"rename", [&] { table.RenameTable("MOVED"); }}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Contains(DatabaseErrorOf(c.operation), refusal));
        // Both components are checked after each case, because the create acts on one and the
        // other operations on the other.
        EXPECT_EQ(table.UsageFlags(), 0);
        EXPECT_EQ(other.UsageFlags(), 0);
    }
    // Also with the database held open by the table's own binding.
    database.Open();
    EXPECT_TRUE(Contains(DatabaseErrorOf([&] { table.RenameTable("MOVED"); }), refusal));
    // A refused rename must leave the component's name alone, otherwise it would point at a table
    // that does not exist.
    EXPECT_EQ(table.TableName(), "KEPT");
    database.Close();
    database.ReadOnly = false;
    EXPECT_EQ(RowCount(table), 3);
    EXPECT_FALSE(database.TableExists("NEWONE"));
}

TEST_F(TableStructure, AddAndDeleteIndexes)
{
    DiskDatabase("IDX");
    TRUVTable& table = SmallTable("IDX", "STOCK", 4);

    // On a closed table: the table's Exclusive comes back as it was.
    table.AddIndex("BY_QTY", "QTY", ixDescending);
    EXPECT_FALSE(table.Exclusive());
    EXPECT_EQ(table.UsageFlags(), 0);
    table.IndexDefs().Update();
    ASSERT_GE(table.IndexDefs().IndexOf("BY_QTY"), 0);
    EXPECT_EQ(table.IndexDefs().Find("BY_QTY").DescFields, "QTY");
    // On an open table through its own cursor; the engine changes indexes
    // only of a table opened exclusively.
    table.SetIndexName("BY_QTY");
    table.SetExclusive(true);
    table.Open();
    table.First();
    // The four rows hold 10 to 40, so the descending index puts 40 first; without it the row
    // entered first would give 10.
    EXPECT_EQ(table.FieldByName("QTY")->AsInteger(), 40);
    // The last argument names the fields compared without regard to case, and the empty one before
    // it the descending fields.
    table.AddIndex("BY_NAME", "NAME", 0, "", "NAME");
    table.IndexDefs().Update();
    ASSERT_GE(table.IndexDefs().IndexOf("BY_NAME"), 0);
    EXPECT_EQ(table.IndexDefs().Find("BY_NAME").CaseInsFields, "NAME");
    // The change must leave the table open and browsing, not closed or in an edit state.
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    // BY_NAME is dropped while BY_QTY is the index in use; BY_QTY itself is dropped at the end,
    // once the table is closed.
    table.DeleteIndex("BY_NAME");
    table.IndexDefs().Update();
    EXPECT_LT(table.IndexDefs().IndexOf("BY_NAME"), 0);
    table.Close();
    // Back to false, so that the checks after the failed calls below show that AddIndex restores
    // the setting on failure as well.
    table.SetExclusive(false);

    struct Refusal {
        const char* name;
        const char* fields;
        int32_t code;
    };
    // An empty index name and an empty field list have error codes of their own, so the exact code
    // is compared and not just that the call failed.
    for (const Refusal r : {Refusal{"", "QTY", 20046}, Refusal{"BY_NOTHING", "", 20047}}) {
        std::string message;
        EXPECT_EQ(NativeErrorOf([&] { table.AddIndex(r.name, r.fields); }, &message), r.code) << message;
        EXPECT_FALSE(table.Exclusive());
        EXPECT_EQ(table.UsageFlags(), 0);
    }
    std::string message;
    EXPECT_NE(NativeErrorOf([&] { table.DeleteIndex("NO_SUCH"); }, &message), 0);
    EXPECT_TRUE(Contains(message, "Cannot delete index 'NO_SUCH'. Index not found")) << message;
    EXPECT_EQ(table.UsageFlags(), 0);
    table.DeleteIndex("BY_QTY");
    table.IndexDefs().Update();
    EXPECT_LT(table.IndexDefs().IndexOf("BY_QTY"), 0);
}

// Creating and opening are separate calls here, so the table has to survive between them without
// an open cursor of this component.
TEST_F(TableStructure, TemporaryTableOutlivesItsCreatingCursor)
{
    TRUVTable& table = Table("", "SCRATCH");
    table.SetTemporary(true);
    // The table was given no database name; turning it temporary supplies this one.
    EXPECT_EQ(table.DatabaseName(), "TEMP");
    table.FieldDefs().Add("A", ftInteger, 0, false);
    table.CreateTable();
    table.Open();
    table.Append();
    table.FieldByName("A")->SetAsInteger(7);
    table.Post();
    table.First();
    EXPECT_EQ(table.FieldByName("A")->AsInteger(), 7);
    table.Close();
}

// Foreign keys added and dropped through the component: the key reads back
// through a fresh component, the engine enforces it while it is there, and
// a missing table is refused before any cursor is made.
TEST_F(TableStructure, ForeignKeysThroughTheComponent)
{
    DiskDatabase("FK");
    // The parents receive IDs 1 to 3, so a child pointing at 2 is valid and one pointing at 99 is
    // not.
    SmallTable("FK", "PARENTS", 3);
    TRUVTable& children = Table("FK", "CHILDREN");
    children.FieldDefs().Add("ID", ftInteger, 0, true);
    children.FieldDefs().Add("PARENT", ftInteger, 0, false);
    children.CreateTable();
    TRUVForeignKeyDef definition;
    definition.Name = "FK_PARENT";
    definition.ReferencedTableName = "PARENTS";
    definition.Columns = "PARENT";
    // The two actions differ so that a swap between delete and update would show when the key is
    // read back.
    definition.OnDeleteAction = faCascade;
    definition.OnUpdateAction = faSetNull;
    children.AddForeignKey(definition);
    EXPECT_EQ(children.UsageFlags(), 0);

    TRUVTable& reread = Table("FK", "CHILDREN");
    reread.FieldDefs().Update();
    ASSERT_EQ(reread.ForeignKeyDefs().GetCount(), 1);
    const TRUVForeignKeyDef& key = *reread.ForeignKeyDefs().GetItem(0);
    EXPECT_EQ(key.Name, "FK_PARENT");
    EXPECT_EQ(key.ReferencedTableName, "PARENTS");
    EXPECT_EQ(key.Columns, "PARENT");
    EXPECT_EQ(key.OnDeleteAction, faCascade);
    EXPECT_EQ(key.OnUpdateAction, faSetNull);

    // Adds one child row and leaves the table closed on both paths, as RowCount and DropForeignKey
    // are called on it afterwards.
    auto addChild = [&](int id, int parent) {
        children.Open();
        children.Append();
        children.FieldByName("ID")->SetAsInteger(id);
        children.FieldByName("PARENT")->SetAsInteger(parent);
        try {
            children.Post();
        } catch (...) {
            // The rejected row is discarded before closing, and the exception goes on to the
            // caller, which expects it.
            children.Cancel();
            children.Close();
            throw;
        }
        children.Close();
    };
    addChild(1, 2);
    EXPECT_ANY_THROW(addChild(2, 99));
    EXPECT_EQ(RowCount(children), 1);

    children.DropForeignKey("FK_PARENT", false);
    TRUVTable& after = Table("FK", "CHILDREN");
    after.FieldDefs().Update();
    EXPECT_EQ(after.ForeignKeyDefs().GetCount(), 0);
    // The same parent value 99 that was refused earlier must now be accepted, leaving two rows:
    // IDs 1 and 3.
    addChild(3, 99);
    EXPECT_EQ(RowCount(children), 2);

    TRUVTable& missing = Table("FK", "NOWHERE");
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { missing.AddForeignKey(definition); }, [&] { missing.DropForeignKey("FK_PARENT", false); }}) {
        EXPECT_TRUE(Contains(DatabaseErrorOf(operation), "Table 'NOWHERE' does not exist"));
        EXPECT_EQ(missing.UsageFlags(), 0);
    }
}

// Deleting a parent row cascades into the child table, also when no one has
// the child table open.
TEST_F(TableStructure, ADeleteCascadesIntoAClosedReferencingTable)
{
    DiskDatabase("CASCADE");
    SmallTable("CASCADE", "PARENTS", 3);
    TRUVTable& children = Table("CASCADE", "CHILDREN");
    children.FieldDefs().Add("ID", ftInteger, 0, true);
    children.FieldDefs().Add("PARENT", ftInteger, 0, false);
    // Here the key is part of the definitions that CreateTable writes, whereas the previous test
    // adds it to an existing table.
    TRUVForeignKeyDef& key = *children.ForeignKeyDefs().Add();
    key.Name = "FK_PARENT";
    key.ReferencedTableName = "PARENTS";
    key.Columns = "PARENT";
    key.OnDeleteAction = faCascade;
    children.CreateTable();
    children.Open();
    children.Append();
    children.FieldByName("ID")->SetAsInteger(1);
    children.FieldByName("PARENT")->SetAsInteger(2);
    children.Post();
    children.Close();
    TRUVTable& parents = Table("CASCADE", "PARENTS");
    parents.Open();
    // Stops on the parent with ID 2, the one the child refers to. The check inside ends the test
    // at the end of the table, where the loop would otherwise never finish if that row were
    // missing.
    for (parents.First(); parents.FieldByName("ID")->AsInteger() != 2; parents.Next())
        ASSERT_FALSE(parents.Eof());
    // The child table is closed at this point, so the engine has to reach it on its own to remove
    // the row.
    parents.Delete();
    parents.Close();
    EXPECT_EQ(RowCount(children), 0);
}

// A networked database's tables take the networked cursor: over a session
// that is no client session each operation reaches it and is refused
// (10915), and the database is let go again.
TEST_F(TableStructure, ANetworkedDatabaseTakesTheNetworkedCursor)
{
    StandInNetworkedDatabase database;
    database.SetDatabaseName("NET");
    database.Open();
    TRUVTable& table = Table("NET", "REMOTE");
    // Gives CreateTable a column to work with, so that the refusal comes from the session and not
    // from missing definitions.
    table.FieldDefs().Add("A", ftInteger, 0, false);
    TRUVForeignKeyDef definition;
    struct Case {
        int32_t code;
        std::function<void()> operation;
    };
    for (const Case& c : {Case{10915, [&] { table.CreateTable(); }}, Case{10915, [&] { table.DeleteTable(); }},
                          Case{10915, [&] { table.EmptyTable(); }}, Case{10915, [&] { table.RenameTable("B"); }},
                          Case{10915, [&] { table.RenameField("A", "B"); }},
                          Case{10915, [&] { table.AddIndex("I", "A"); }}}) {
        std::string message;
        EXPECT_EQ(testsupport::NativeErrorOf(c.operation, &message), c.code) << message;
        EXPECT_EQ(table.UsageFlags(), 0) << c.code;
    }
    // The refused RenameTable must not have changed the component's name to "B".
    EXPECT_EQ(table.TableName(), "REMOTE");
    database.Close();
}

// While another process has the table open, DeleteTable fails with the
// engine's lock error and the table keeps its rows.
TEST_F(TableStructure, DeleteTableRefusedWhileAnotherProcessHasItOpen)
{
    TRUVDatabase& database = DiskDatabase("SHARED");
    SmallTable("SHARED", "HELD", 6);
    // Closed before the child starts, so that during the delete the table is held open by the
    // child alone.
    database.Close();
    // One quick try for the lock instead of the default ten half-second ones.
    database.LockParams.SetRetryCount(1);
    database.LockParams.SetDelay(0);
    // The child opens the same file under a database name of its own, so it needs the path.
    const std::string file = database.DatabaseFileName();

    // The two signals fix the order: the parent waits until the child has the table open, and the
    // child keeps it open until the delete attempt has returned.
    testsupport::Signal opened;
    testsupport::Signal release;
    const pid_t child = testsupport::StartChild([&] {
        TRUVDatabase own;
        own.SetDatabaseName("CHILD");
        own.SetDatabaseFileName(file);
        own.Open();
        TRUVTable held;
        held.SetDatabaseName("CHILD");
        held.SetTableName("HELD");
        held.Open();
        opened.Send();
        release.Wait();
        held.Close();
        own.Close();
        // This becomes the exit status that the parent compares with 0.
        return 0;
    });
    opened.Wait();
    TRUVTable& table = Table("SHARED", "HELD");
    std::string message;
    const int32_t code = NativeErrorOf([&] { table.DeleteTable(); }, &message);
    // Sent before any check, because the child waits for it, and WaitChild would wait for the
    // child in turn.
    release.Send();
    EXPECT_EQ(testsupport::WaitChild(child), 0);
    EXPECT_NE(code, 0) << "the delete went through while the table was open elsewhere";
    EXPECT_TRUE(Contains(message, "cannot lock table")) << message;
    EXPECT_EQ(table.UsageFlags(), 0);
    // Counted after the child has ended, so its hold no longer matters and the count shows just
    // what the failed delete left behind.
    EXPECT_EQ(RowCount(table), 6);
}

}  // namespace
}  // namespace ruv

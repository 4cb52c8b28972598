// Tests of copying records into engine tables: CopyTableRecords from engine
// tables and from the dataset layer's in-memory dataset (refused records,
// field conversions, autoincrement continuation, progress, abort, the
// source's position), and ImportTable, RestructureTable and RepairTable of
// the table component.
#include "engine/components/table_copy.h"

#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/components/component_defs.h"
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/table.h"
#include "engine/components/varied_rows_test_support.h"
#include "engine/core/disk_table.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_cursor.h"
#include "base/dataset/fields.h"
#include "base/dataset/test_dataset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ruv {
namespace {

// The in-memory dataset with a record count it may hide.
class CountingDataSet : public TTestDataSet {
public:
    bool HideCount = false;

protected:
    int GetRecordCount() override { return HideCount ? 0 : TTestDataSet::GetRecordCount(); }
};

class TableCopy : public DiskTableTest {
protected:
    void SetUp() override
    {
        DiskTableTest::SetUp();
        database_ = &DiskDatabase("DB");
    }

    // A source dataset with the given columns and rows (null: an empty
    // variant).
    void Fill(TTestDataSet& source, const std::vector<TTestDataSet::Column>& columns,
              const std::vector<std::vector<TVariant>>& rows)
    {
        source.Columns = columns;
        source.Open();
        for (const auto& row : rows) {
            source.Append();
            for (size_t i = 0; i < row.size(); ++i)
                source.Fields()[static_cast<int>(i)]->SetAsVariant(row[i]);
            source.Post();
        }
        source.First();
    }

    // An open destination table made from the given field definitions.
    TRUVTable& Destination(const std::string& name,
                           const std::function<void(TRUVAdvFieldDefs&)>& define)
    {
        TRUVTable& table = Table("DB", name);
        define(table.AdvFieldDefs());
        table.CreateTable();
        table.Open();
        return table;
    }

    TRUVDatabase* database_ = nullptr;
    std::vector<std::unique_ptr<TRUVDatabase>> databases_;

    static std::vector<std::string> Column(TRUVTable& table, const std::string& field)
    {
        std::vector<std::string> values;
        for (table.First(); !table.Eof(); table.Next())
            values.push_back(table.FieldByName(field)->IsNull() ? "<null>" : table.FieldByName(field)->AsString());
        return values;
    }
};

TEST_F(TableCopy, ARefusedRecordIsLoggedAndTheCopyGoesOn)
{
    CountingDataSet source;
    Fill(source, {{"ID", ftInteger}, {"NAME", ftString, 20}},
         {{TVariant::FromInteger(1), TVariant::FromString("one")}, {TVariant::FromInteger(2), TVariant::Null()}, {TVariant::FromInteger(3), TVariant::FromString("three")}});
    TRUVTable& target = Destination("T", [](TRUVAdvFieldDefs& defs) {
        AddDef(defs, "ID", AdvancedType::Integer);
        AddDef(defs, "NAME", AdvancedType::Char, 20, true);  // required: record 2 is refused
    });
    std::string log;
    CopyTableRecords(source, target, log, TRUVTableOperation::tbopImport);
    EXPECT_EQ(Column(target, "ID"), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(CountOf(log, "\r\n"), 1) << log;
    EXPECT_TRUE(Contains(log, "Error copying table. Record #2 was not imported due to error: ")) << log;
    EXPECT_EQ(target.State(), TDataSetState::dsBrowse);
}

TEST_F(TableCopy, AutoincrementFieldsEndAtTheirOwnExtremes)
{
    struct Case {
        const char* title;
        TRUVTableOperation operation;
        int64_t increment;
        int64_t nextA, nextB;  // the values a new record takes afterwards
    };
    const Case cases[] = {
        {"import continues after the highest", TRUVTableOperation::tbopImport, 1, 10, 301},
        {"a negative increment continues below the lowest", TRUVTableOperation::tbopRestructure, -1, 4, 99},
        // A plain copy leaves the numbering where the three inserts took it.
        {"a plain copy leaves the numbering", TRUVTableOperation::tbopCopy, 1, 4, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        CountingDataSet source;
        Fill(source, {{"A", ftInteger}, {"B", ftLargeint}},
             {{TVariant::FromInteger(5), TVariant::FromInt64(100)}, {TVariant::FromInteger(9), TVariant::FromInt64(300)},
              {TVariant::FromInteger(7), TVariant::FromInt64(200)}});
        TRUVTable& target = Destination("AUTO" + std::to_string(n++), [&](TRUVAdvFieldDefs& defs) {
            AddDef(defs, "A", AdvancedType::AutoIncInteger).AutoincIncrement = c.increment;  // autoincrement integer
            AddDef(defs, "B", AdvancedType::AutoIncLargeInt).AutoincIncrement = c.increment;  // autoincrement large integer
        });
        std::string log;
        CopyTableRecords(source, target, log, c.operation);
        EXPECT_EQ(log, "");
        EXPECT_EQ(Column(target, "A"), (std::vector<std::string>{"5", "9", "7"}));
        EXPECT_EQ(Column(target, "B"), (std::vector<std::string>{"100", "300", "200"}));
        target.Append();
        target.Post();
        target.Last();
        EXPECT_EQ(target.FieldByName("A")->AsLargeInt(), c.nextA);
        EXPECT_EQ(target.FieldByName("B")->AsLargeInt(), c.nextB);
        target.Close();
    }
}

TEST_F(TableCopy, ProgressAbortAndTheSourcePosition)
{
    CountingDataSet source;
    std::vector<std::vector<TVariant>> rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back({TVariant::FromInteger(i)});
    Fill(source, {{"ID", ftInteger}}, rows);
    TRUVTable& target = Destination("P", [](TRUVAdvFieldDefs& defs) { AddDef(defs, "ID", AdvancedType::Integer); });
    std::vector<int> reported;
    int abortAt = -1;
    target.OnProgress = [&](TComponent&, int32_t progress, TRUVTableOperation operation, bool& abort) {
        EXPECT_EQ(operation, TRUVTableOperation::tbopImport);
        reported.push_back(progress);
        abort = progress == abortAt;
    };
    source.MoveBy(3);
    std::string log;

    CopyTableRecords(source, target, log, TRUVTableOperation::tbopImport);
    EXPECT_EQ(log, "");
    EXPECT_EQ(source.FieldByName("ID")->AsInteger(), 4);  // back where it was
    EXPECT_EQ(reported.front(), 0);
    EXPECT_EQ(reported.back(), 100);
    EXPECT_EQ(Column(target, "ID").size(), 10u);

    reported.clear();
    source.HideCount = true;  // records but no count: no percentage, no division by zero
    CopyTableRecords(source, target, log, TRUVTableOperation::tbopImport);
    EXPECT_EQ(reported, (std::vector<int>{0, 100}));
    EXPECT_EQ(Column(target, "ID").size(), 20u);

    source.HideCount = false;
    abortAt = 0;
    CopyTableRecords(source, target, log, TRUVTableOperation::tbopImport);
    EXPECT_EQ(log, "Operation aborted");
    abortAt = 30;
    CopyTableRecords(source, target, log, TRUVTableOperation::tbopImport);
    EXPECT_EQ(log, "\r\nOperation aborted");
    EXPECT_EQ(Column(target, "ID").size(), 22u);  // two records before 30 per cent
    EXPECT_EQ(source.FieldByName("ID")->AsInteger(), 4);
}

TEST_F(TableCopy, FieldsMatchByNameAndConvert)
{
    TRUVTable& from = Destination("FROM", [](TRUVAdvFieldDefs& defs) {
        AddDef(defs, "ID", AdvancedType::Integer);
        AddDef(defs, "TEXT", AdvancedType::Varchar, 30);
        AddDef(defs, "WIDE", AdvancedType::WideMemo);   // wide memo
        AddDef(defs, "BIG", AdvancedType::LargeInt);     // large integer
        AddDef(defs, "ONLYHERE", AdvancedType::Integer);
    });
    from.Append();
    from.FieldByName("ID")->SetAsInteger(1);
    from.FieldByName("TEXT")->SetAsString("42");
    from.SetWideMemoText(from.FieldByName("WIDE"), u"\u4e2d\u6587 text");
    from.FieldByName("BIG")->SetAsLargeInt(int64_t(1) << 40);
    from.Post();
    TRUVTable& to = Destination("TO", [](TRUVAdvFieldDefs& defs) {
        AddDef(defs, "TEXT", AdvancedType::Integer);    // integer from text
        AddDef(defs, "WIDE", AdvancedType::WideMemo);
        AddDef(defs, "BIG", AdvancedType::LargeInt);
        AddDef(defs, "ID", AdvancedType::Varchar, 10);  // text from integer
    });
    std::string log;
    CopyTableRecords(from, to, log, TRUVTableOperation::tbopCopy);
    EXPECT_EQ(log, "");
    to.First();
    EXPECT_EQ(to.FieldByName("TEXT")->AsInteger(), 42);
    EXPECT_EQ(to.GetWideMemoText(to.FieldByName("WIDE")), u"\u4e2d\u6587 text");
    EXPECT_EQ(to.FieldByName("BIG")->AsLargeInt(), int64_t(1) << 40);
    EXPECT_EQ(to.FieldByName("ID")->AsString(), "1");
}

TEST_F(TableCopy, ImportFromTheInMemoryDataSet)
{
    CountingDataSet source;
    Fill(source, {{"NAME", ftString, 10}, {"WIDE", ftWideString, 10}, {"N", ftInteger}},
         {{TVariant::FromString("one"), TVariant::FromUtf8("\u4e2d"), TVariant::FromInteger(1)},
          {TVariant::FromString("two"), TVariant::Null(), TVariant::FromInteger(2)}});
    TRUVTable& imported = Table("DB", "IMPORTED");
    std::string log = "before\r\n";
    EXPECT_TRUE(imported.ImportTable(source, log)) << log;
    EXPECT_EQ(log, "before\r\n");
    EXPECT_FALSE(imported.Active());

    TRUVTable& reread = Table("DB", "IMPORTED");
    reread.Open();
    const TRUVAdvFieldDef& name = *reread.AdvFieldDefs().Find("NAME");
    EXPECT_EQ(name.DataType, AdvancedType::Char);  // fixed, not variable
    EXPECT_EQ(name.Size, 10);
    EXPECT_EQ(reread.AdvFieldDefs().Find("WIDE")->Size, 20);  // doubled
    EXPECT_EQ(Column(reread, "NAME"), (std::vector<std::string>{"one", "two"}));
    reread.First();
    EXPECT_EQ(reread.FieldByName("WIDE")->AsWideString(), u"\u4e2d");
    reread.Close();

}

// An engine table imported into a new one: its plain indexes are built
// after the records are in, its primary and unique ones as the records come.
// Every index of the copy reads the records in the source's order, runs of
// equal keys included, takes new records alike and still refuses a
// duplicate; the catalog names the indexes as the source does.
TEST_F(TableCopy, AnImportedTableReadsEveryIndexAsItsSourceDoes)
{
    TRUVTable& source = Table("DB", "SOURCE");
    source.FieldDefs().Add("ID", ftAutoInc, 0, true);
    source.FieldDefs().Add("FOLDER", ftInteger, 0, false);
    source.FieldDefs().Add("NAME", ftString, 30, false);
    source.FieldDefs().Add("TITLE", ftString, 30, false);
    source.IndexDefs().Add("PK_SOURCE", "ID", ixPrimary);
    source.IndexDefs().Add("BY_NAME", "NAME", ixUnique);
    source.IndexDefs().Add("BY_FOLDER", "FOLDER", 0);
    source.IndexDefs().Add("BY_TITLE", "TITLE", ixCaseInsensitive | ixDescending);
    source.IndexDefs().Add("BY_FOLDER_TITLE", "FOLDER;TITLE", 0);
    source.CreateTable();
    source.Open();
    const auto add = [](TRUVTable& table, int i) {
        table.Append();
        table.FieldByName("FOLDER")->SetAsInteger(i % 9 == 0 ? 4 : i % 3);  // long and short runs
        table.FieldByName("NAME")->SetAsString("name " + std::to_string(i));
        if (i % 11 != 0)  // some NULL titles
            table.FieldByName("TITLE")->SetAsString(std::string(i % 2 == 0 ? "Title " : "title ") +
                                                    std::to_string(i % 40));
        table.Post();
    };
    database_->StartTransaction();
    for (int i = 0; i < 3000; ++i)
        add(source, i);
    database_->Commit(true);
    const char* const indexes[] = {"PK_SOURCE", "BY_NAME", "BY_FOLDER", "BY_TITLE", "BY_FOLDER_TITLE"};
    // The NAME of every record, in the index's order.
    const auto read = [](TRUVTable& table, const char* index) {
        table.SetIndexName(index);
        std::vector<std::string> names;
        for (table.First(); !table.Eof(); table.Next())
            names.push_back(table.FieldByName("NAME")->AsString());
        return names;
    };
    // Into another file, as the backup copy does.
    DiskDatabase("COPIES");
    TRUVTable& copy = Table("COPIES", "COPY");
    std::string log;
    ASSERT_TRUE(copy.ImportTable(source, log)) << log;
    copy.Open();
    copy.IndexDefs().Update();
    ASSERT_EQ(copy.IndexDefs().Count(), 5);
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(copy.IndexDefs()[n].Name, indexes[n]);
    for (const char* index : indexes)
        EXPECT_EQ(read(copy, index), read(source, index)) << index;
    for (int i = 3000; i < 3100; ++i) {
        add(source, i);
        add(copy, i);
    }
    for (const char* index : indexes)
        EXPECT_EQ(read(copy, index), read(source, index)) << index << " after appends";
    copy.Append();
    copy.FieldByName("NAME")->SetAsString("name 7");
    EXPECT_THROW(copy.Post(), std::exception);
    copy.Cancel();
    copy.Close();
    source.Close();
}

// An engine table imported into a new database file moves its records as
// they are stored; a source read through a filter takes the record-by-record
// copy. Both copies, plain and enciphered under keys unlike the source's,
// give the same rows (texts, compressed memos, wide memos, BLOBs over
// several pages, NULLs, records left after deletes) in the same order, the
// same order through every index, the same index names and the same next
// autoincrement value; a duplicate stays refused in both.
TEST_F(TableCopy, AStoredCopyGivesWhatTheRecordByRecordCopyGives)
{
    struct Case {
        const char* title;
        TRUVCryptoAlgorithm sourceCipher;
        TRUVCryptoAlgorithm copyCipher;
    };
    const Case cases[] = {
        {"plain", craNone, craNone},
        {"enciphered under other keys", craRijndael_256, craTwofish_128},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string tag = std::to_string(n++);
        const auto open = [&](const std::string& name, TRUVCryptoAlgorithm cipher, const std::string& password) {
            auto& database = databases_.emplace_back(std::make_unique<TRUVDatabase>());
            database->SetDatabaseName(name + tag);
            database->SetDatabaseFileName(folder_.File(name + tag + ".zt3"));
            if (cipher != craNone) {
                database->CryptoParams.SetCryptoAlgorithm(cipher);
                database->CryptoParams.SetPassword(password);
            }
            database->CreateDatabase();
            database->Open();
            return database.get();
        };
        TRUVDatabase* from = open("FROM", c.sourceCipher, "source words");
        open("BULK", c.copyCipher, "other words");
        open("ROWS", c.copyCipher, "other words");
        TRUVTable& source = Table("FROM" + tag, "SOURCE");
        DefineVariedTable(source);
        source.CreateTable();
        source.Open();
        from->StartTransaction();
        AppendVariedRows(source);
        from->Commit(true);
        DeleteEveryTenth(source);

        TRUVTable& bulk = Table("BULK" + tag, "SOURCE");
        std::string log;
        ASSERT_TRUE(bulk.ImportTable(source, log)) << log;
        source.SetOnFilterRecord([](TDataSet&, bool& accept) { accept = true; });
        source.SetFiltered(true);
        TRUVTable& rows = Table("ROWS" + tag, "SOURCE");
        ASSERT_TRUE(rows.ImportTable(source, log)) << log;
        source.SetFiltered(false);

        bulk.Open();
        rows.Open();
        ExpectSameVariedRecords(bulk, rows, source);
        for (TRUVTable* table : {&bulk, &rows})
            ExpectVariedTableGoesOn(*table);
        source.Close();
        // A table without records, keys and all, takes no more room either
        // way; nor does the whole stored copy.
        TRUVTable& empty = Table("FROM" + tag, "EMPTY");
        AddDef(empty.AdvFieldDefs(), "ID", AdvancedType::AutoIncInteger);
        AddDef(empty.AdvFieldDefs(), "NAME", AdvancedType::Varchar, 40);
        empty.IndexDefs().Add("PK_EMPTY", "ID", ixPrimary);
        empty.IndexDefs().Add("BY_EMPTY_NAME", "NAME", ixUnique);
        empty.IndexDefs().Add("BY_EMPTY_NAME_ID", "NAME;ID", 0);
        empty.CreateTable();
        empty.Open();
        ASSERT_TRUE(Table("BULK" + tag, "EMPTY").ImportTable(empty, log)) << log;
        empty.SetOnFilterRecord([](TDataSet&, bool& accept) { accept = true; });
        empty.SetFiltered(true);
        ASSERT_TRUE(Table("ROWS" + tag, "EMPTY").ImportTable(empty, log)) << log;
        empty.Close();
        const auto bytes = [&](const std::string& name) {
            return std::filesystem::file_size(folder_.File(name + tag + ".zt3"));
        };
        EXPECT_LE(bytes("BULK"), bytes("ROWS"));
    }
}

// A destination whose unique index refuses records its source holds (its
// definitions differ from the source's): the build of that index after the
// stored copy refuses the duplicate as the insert of the second record
// would, and nothing of the copy stays after the rollback.
TEST_F(TableCopy, AStoredCopyRefusesADuplicateTheDestinationsUniqueIndexRefuses)
{
    const auto define = [](TRUVTable& table, bool unique) {
        AddDef(table.AdvFieldDefs(), "ID", AdvancedType::Integer);
        AddDef(table.AdvFieldDefs(), "NAME", AdvancedType::Varchar, 20);
        if (unique)
            table.IndexDefs().Add("BY_NAME", "NAME", ixUnique);
        table.CreateTable();
        table.Open();
    };
    TRUVTable& source = Table("DB", "DUPS");
    define(source, false);
    int id = 0;
    for (const char* name : {"a", "b", "a", "c"}) {
        source.Append();
        source.FieldByName("ID")->SetAsInteger(++id);
        source.FieldByName("NAME")->SetAsString(name);
        source.Post();
    }
    TRUVDatabase& copies = DiskDatabase("DUPCOPY");
    TRUVTable& copy = Table("DUPCOPY", "DUPS");
    define(copy, true);
    auto* sourceCursor = dynamic_cast<TRUVLocalCursor*>(source.Handle());
    auto* copyCursor = dynamic_cast<TRUVLocalCursor*>(copy.Handle());
    ASSERT_NE(sourceCursor, nullptr);
    ASSERT_NE(copyCursor, nullptr);
    auto* from = dynamic_cast<TRUVDiskTableData*>(sourceCursor->TableData);
    auto* to = dynamic_cast<TRUVDiskTableData*>(copyCursor->TableData);
    ASSERT_NE(from, nullptr);
    ASSERT_NE(to, nullptr);
    ASSERT_TRUE(to->CanCopyStoredRecords(*from));
    copies.StartTransaction();
    to->IndexManager->DeferEveryIndex(-1);
    std::vector<std::pair<int32_t, int64_t>> lastAutoinc;
    EXPECT_EQ(to->CopyStoredRecords(copyCursor, *from, sourceCursor, {}, lastAutoinc), 4);
    EXPECT_EQ(EngineErrorOf([&] { to->IndexManager->BuildDeferredIndexes(copyCursor); }), 30320);
    to->IndexManager->DropDeferral();
    copies.Rollback();
    EXPECT_EQ(copy.RecordCount(), 0);
    // The record-by-record copy refuses the same record and keeps the rest.
    std::string log;
    CopyTableRecords(source, copy, log, TRUVTableOperation::tbopImport);
    EXPECT_TRUE(Contains(log, "Record #3 was not imported")) << log;
    EXPECT_EQ(Column(copy, "NAME"), (std::vector<std::string>{"a", "b", "c"}));
    copy.Close();
    source.Close();
}

TEST_F(TableCopy, ARestructureThatLosesRecordsLeavesTheTableAsItWas)
{
    TRUVTable& table = Destination("T", [](TRUVAdvFieldDefs& defs) {
        AddDef(defs, "ID", AdvancedType::Integer);
        AddDef(defs, "NAME", AdvancedType::Varchar, 20);
    });
    for (int i = 1; i <= 3; ++i) {
        table.Append();
        table.FieldByName("ID")->SetAsInteger(i);
        if (i != 2)
            table.FieldByName("NAME")->SetAsString("name " + std::to_string(i));
        table.Post();
    }
    table.Close();
    table.FieldDefs().Update();
    table.RestructureAdvFieldDefs().Find("NAME")->Required = true;  // record 2 cannot follow
    AddDef(table.RestructureAdvFieldDefs(), "EXTRA", AdvancedType::Integer);
    std::string log;
    EXPECT_FALSE(table.RestructureTable(log));
    EXPECT_EQ(CountOf(log, "Error - restructure table 'T' failed. Cannot copy data due to error: \r\n"), 1) << log;
    EXPECT_TRUE(Contains(log, "Record #2 was not imported")) << log;
    table.Open();
    EXPECT_EQ(Column(table, "NAME"), (std::vector<std::string>{"name 1", "<null>", "name 3"}));
    EXPECT_EQ(table.FindField("EXTRA"), nullptr);
    table.Close();

    // Without the loss the same restructure goes through.
    table.FieldDefs().Update();
    AddDef(table.RestructureAdvFieldDefs(), "EXTRA", AdvancedType::Integer);
    log.clear();
    EXPECT_TRUE(table.Restructure());
    table.Open();
    EXPECT_NE(table.FindField("EXTRA"), nullptr);
    EXPECT_EQ(Column(table, "ID"), (std::vector<std::string>{"1", "2", "3"}));
    table.Close();
}

// PARENTS (ID, primary key) with three records; CHILDREN (ID, PARENT) with
// one child of each, its key FK_PARENT referencing PARENTS, deletes
// cascading. Both closed.
void MakeParentsAndChildren(TRUVTable& parents, TRUVTable& children)
{
    for (int i = 1; i <= 3; ++i) {
        parents.Append();
        parents.FieldByName("ID")->SetAsInteger(i);
        parents.Post();
    }
    parents.Close();
    parents.AddIndex("PK_PARENTS", "ID", ixPrimary);
    for (int i = 1; i <= 3; ++i) {
        children.Append();
        children.FieldByName("ID")->SetAsInteger(i);
        children.FieldByName("PARENT")->SetAsInteger(i);
        children.Post();
    }
    children.Close();
    TRUVForeignKeyDef key;
    key.Name = "FK_PARENT";
    key.Columns = "PARENT";
    key.ReferencedTableName = "PARENTS";
    key.OnDeleteAction = faCascade;
    children.AddForeignKey(key);
}

class ReferencedRestructure : public TableCopy {
protected:
    void SetUp() override
    {
        TableCopy::SetUp();
        parents_ = &Destination("PARENTS", [](TRUVAdvFieldDefs& defs) { AddDef(defs, "ID", AdvancedType::Integer, 0, true); });
        children_ = &Destination("CHILDREN", [](TRUVAdvFieldDefs& defs) {
            AddDef(defs, "ID", AdvancedType::Integer);
            AddDef(defs, "PARENT", AdvancedType::Integer);
        });
        MakeParentsAndChildren(*parents_, *children_);
    }

    // Restructures PARENTS with one more field NOTE.
    bool RestructureParents(std::string& log)
    {
        parents_->FieldDefs().Update();
        parents_->IndexDefs().Update();
        CopyIndexDefs(parents_->IndexDefs(), parents_->RestructureIndexDefs);
        AddDef(parents_->RestructureAdvFieldDefs(), "NOTE", AdvancedType::Varchar, 10);
        return parents_->RestructureTable(log);
    }

    // The database holds PARENTS and CHILDREN only; CHILDREN holds one key,
    // FK_PARENT referencing PARENTS, which refuses a child of a missing
    // parent and cascades the delete of parent deleted; CHILDREN ends with
    // childrenLeft.
    void ExpectOneValidReference(int deleted, const std::vector<std::string>& childrenLeft)
    {
        std::vector<std::string> names;
        database_->GetTableNames(&names);
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"CHILDREN", "PARENTS"}));
        TRUVTable& reread = Table("DB", "CHILDREN");
        reread.FieldDefs().Update();
        ASSERT_EQ(reread.ForeignKeyDefs().GetCount(), 1);
        EXPECT_EQ(reread.ForeignKeyDefs().GetItem(0)->Name, "FK_PARENT");
        EXPECT_EQ(reread.ForeignKeyDefs().GetItem(0)->ReferencedTableName, "PARENTS");

        children_->Open();
        children_->Append();
        children_->FieldByName("ID")->SetAsInteger(9);
        children_->FieldByName("PARENT")->SetAsInteger(99);
        EXPECT_ANY_THROW(children_->Post());  // still checked against PARENTS
        children_->Cancel();
        children_->Close();
        parents_->Open();
        ASSERT_TRUE(parents_->Locate("ID", TVariant::FromInteger(deleted), 0));
        parents_->Delete();  // cascades into CHILDREN
        parents_->Close();
        children_->Open();
        EXPECT_EQ(Column(*children_, "ID"), childrenLeft);
        children_->Close();
    }

    TRUVTable* parents_ = nullptr;
    TRUVTable* children_ = nullptr;
};

TEST_F(ReferencedRestructure, RestructuringAReferencedTableKeepsTheReference)
{
    std::string log;
    ASSERT_TRUE(RestructureParents(log)) << log;
    ExpectOneValidReference(2, {"1", "3"});
}

// A failure of either rename in the last step, or of making a referencing
// key again against the copy (the second of two, the first already made),
// leaves PARENTS as it was under its name, no other table, and each
// referencing table with its one key referencing PARENTS (the keys made
// again against the copy go with the copy).
TEST_F(ReferencedRestructure, AFailedRenameKeepsTheTableAndTheReference)
{
    TRUVTable& others = Destination("OTHERS", [](TRUVAdvFieldDefs& defs) {
        AddDef(defs, "ID", AdvancedType::Integer);
        AddDef(defs, "PARENT", AdvancedType::Integer);
    });
    others.Close();
    TRUVForeignKeyDef key;
    key.Name = "FK_OTHER_PARENT";
    key.Columns = "PARENT";
    key.ReferencedTableName = "PARENTS";
    others.AddForeignKey(key);
    for (const std::string failing : {"rename aside", "remake key FK_OTHER_PARENT", "rename copy"}) {
        SCOPED_TRACE(failing);
        std::vector<std::string> seen;
        TRUVTable::RebuildStepHook = [&](const std::string& step) {
            seen.push_back(step);
            if (step == failing)
                throw ERUVException(30000, "injected at " + step);
        };
        std::string log;
        EXPECT_FALSE(RestructureParents(log));
        TRUVTable::RebuildStepHook = nullptr;
        if (failing != "rename aside") {  // the key of CHILDREN was made again first
            EXPECT_EQ(seen[1], "remake key FK_PARENT"); }
        EXPECT_TRUE(Contains(log, "injected at " + failing)) << log;
        parents_->Open();
        EXPECT_EQ(parents_->FindField("NOTE"), nullptr);
        EXPECT_EQ(Column(*parents_, "ID"), (std::vector<std::string>{"1", "2", "3"}));
        parents_->Close();
        TRUVTable& reread = Table("DB", "OTHERS");
        reread.FieldDefs().Update();
        ASSERT_EQ(reread.ForeignKeyDefs().GetCount(), 1);
        EXPECT_EQ(reread.ForeignKeyDefs().GetItem(0)->Name, "FK_OTHER_PARENT");
        EXPECT_EQ(reread.ForeignKeyDefs().GetItem(0)->ReferencedTableName, "PARENTS");
    }
    others.DeleteTable(true);
    ExpectOneValidReference(2, {"1", "3"});
    // The next restructure goes through with the one key.
    std::string log;
    ASSERT_TRUE(RestructureParents(log)) << log;
    ExpectOneValidReference(3, {"1"});
}

}  // namespace
}  // namespace ruv

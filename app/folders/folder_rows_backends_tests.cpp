// The folder operations on both back ends: a new ".zt3" file of the engine
// (instance Local) and the shared MariaDB test server (instance MySQL), on
// tables made from the schema's description. What the operations wrote is
// read back by a client of the other side: ztsql on the closed file, the
// mariadb command-line client on the server.
#include "app/folders/folder_rows.h"

#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "data/schema/schema_test_tables.h"
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "base/datetime/datetime.h"
#include "testing/support/python_reference.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The test parameter. Each test body runs once per value, and Server_ turns it into the branches
// that differ: how the tables come into being, how results are read back, and how a failed write
// shows itself (False with LastError on the server, an exception on the engine).
enum class BackEnd { Local, MySQL };

using mariadb_test::Server;

// SetUp creates every table listed here on either back end but opens only the six that
// TFolderTables holds. Contacts, TaskEvents and Links are opened by the tests that use them, so a
// test that asks Table() for another name needs that name added here first.
const std::vector<const char*> kTables = {"Folders",           "NoteProperties", "DiaryProperties",
                                          "PlannerProperties", "MindMapProperties", "SpreadSheets",
                                          "Contacts",          "TaskEvents",        "Links"};

// Gives each test its own database object and open tables. A test writes through the functions
// under test, with tables_, style_, planner_ and now_ as their input, and then checks the result
// with Rows or Value, which read through another client. Such a check therefore sees what really
// reached the file or server, not what the table objects still hold in memory.
class FolderRows : public ::testing::TestWithParam<BackEnd> {
protected:
    // A failed ASSERT leaves SetUp early. The test body is then skipped but TearDown still runs,
    // so TearDown has to cope with a fixture that is only partly built.
    void SetUp() override
    {
        db_ = std::make_unique<TVelmDB>("Zentv");
        if (Server_()) {
            REQUIRE_MARIADB_SERVER();
            ASSERT_EQ(schema_test::CreateServerTables(kTables), "");
            mariadb_test::ConnectAsTestUser(*db_);
            ASSERT_TRUE(db_->GetConnected()) << db_->MySQLClient()->ErrorText();
        } else {
            ruv::StartDatabaseEngine();
            // Set only once the engine has started, so that TearDown stops it in that case alone;
            // the server branch never starts it.
            engineStarted_ = true;
            file_ = folder_.File("folders.zt3");
            schema_test::CreateLocalTables(*db_, file_, kTables);
        }
        tables_.Database = db_.get();
        // These raw pointers stay good while objects_ grows, because the vector holds unique_ptrs:
        // growing it moves the pointers, not the tables they own.
        tables_.Folders = &Table("Folders");
        tables_.NoteProperties = &Table("NoteProperties");
        tables_.DiaryProperties = &Table("DiaryProperties");
        tables_.PlannerProperties = &Table("PlannerProperties");
        tables_.MindMapProperties = &Table("MindMapProperties");
        tables_.SpreadSheets = &Table("SpreadSheets");
    }
    void TearDown() override
    {
        // The order matters. The table objects were built on db_ and must go before it, and both
        // must be gone before the engine is stopped.
        objects_.clear();
        db_.reset();
        if (engineStarted_)
            ruv::StopDatabaseEngine();
    }

    bool Server_() const { return GetParam() == BackEnd::MySQL; }

    // Opens a further table object and keeps it in objects_, which does two things: the object
    // lives until TearDown, and on the local engine Rows can close and reopen it. A table object
    // made outside this list would stay open while ztsql reads the file.
    TVelmDBTable& Table(const std::string& name)
    {
        objects_.push_back(std::make_unique<TVelmDBTable>(db_.get(), false, name));
        TVelmDBTable& table = *objects_.back();
        if (Server_()) {
            EXPECT_TRUE(table.ReadServerStructure()) << db_->LastError;
        } else {
            EXPECT_TRUE(table.CreateLocalTable());
            table.SetActive(true);
        }
        return table;
    }

    // The rows of a SELECT as the other side's client prints them, tab
    // separated, without the header line. On a local file the tables and
    // the database are closed first (ztsql opens the file itself).
    std::vector<std::string> Rows(const std::string& sql)
    {
        std::string output;
        if (Server_()) {
            const ProgramResult result = Server().Sql(sql);
            EXPECT_EQ(result.exitCode, 0) << result.output;
            output = result.output;
        } else {
            // Each table in objects_ is closed before the database, and reopened after it in the
            // reverse manner. Code that runs after Rows or Value must locate its row again, as the
            // current row from before does not count any more. The checks in between are EXPECTs,
            // so a failing query still gets to the reopening.
            for (auto& table : objects_)
                table->SetActive(false);
            db_->SetConnected(false);
            const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", sql, file_});
            EXPECT_EQ(result.exitCode, 0) << result.output;
            output = result.output;
            db_->SetConnected(true);
            for (auto& table : objects_)
                table->SetActive(true);
        }
        std::vector<std::string> lines;
        std::istringstream stream(output);
        for (std::string line; std::getline(stream, line);)
            if (!line.empty())
                lines.push_back(line);
        // Only the ztsql output starts with a header line. It is dropped after empty lines were
        // skipped, so a result without rows comes out as an empty list on both back ends.
        if (!Server_() && !lines.empty())
            lines.erase(lines.begin());
        return lines;
    }
    // For queries that should give exactly one row. Any other number becomes a text such as "<0
    // rows>" or "<3 rows>", which matches no expected value and shows the count in the failure
    // message.
    std::string Value(const std::string& sql)
    {
        const std::vector<std::string> rows = Rows(sql);
        return rows.size() == 1 ? rows.front() : "<" + std::to_string(rows.size()) + " rows>";
    }

    // Style and planner defaults come from the fixture, so a test sets style_ and planner_ before
    // calling this. With created left at 0 the row gets now_ as its creation date, and the order
    // is the default -1000.
    int NewFolder(TFolderType type, int parent = 0, const QString& name = "F", double created = 0,
                  const QString& body = {})
    {
        return AddFolderRow(tables_,
                            {.ParentId = parent, .FolderType = type, .Body = body, .CreationDate = created,
                             .ImageIndex = FolderTypeImageIndex(type), .Name = name, .StoredBody = std::nullopt},
                            style_, planner_, now_);
    }
    // Appends an item row of an item table in a folder; its id.
    int NewItem(TVelmDBTable& items, int folderId)
    {
        items.Append();
        items.SetAsInteger(FolderColumnOf(items.GetTableName()), folderId);
        EXPECT_TRUE(items.Post()) << db_->LastError;
        return int(items.GetLastAutoIncValue("id"));
    }

    ruv::testsupport::ScratchFolder folder_;
    std::string file_;
    std::unique_ptr<TVelmDB> db_;
    std::vector<std::unique_ptr<TVelmDBTable>> objects_;
    TFolderTables tables_;
    TFolderStyle style_;
    TPlannerDefaults planner_;
    // A fixed moment keeps the expected dates the same on every run. It has a time of day on
    // purpose: DateOf(now_) differs from now_, so a journal date that kept its time would be
    // noticed.
    double now_ = EncodeDateTime({2026, 5, 17}, {15, 45, 30, 0});
    bool engineStarted_ = false;
};

// Supplies the last part of the test name, after the instance name, as in
// Local/FolderRows.LookupsOverTheFolderRows/Engine.
std::string BackEndName(const ::testing::TestParamInfo<BackEnd>& info)
{
    return info.param == BackEnd::Local ? "Engine" : "Server";
}

TEST_P(FolderRows, AddFolderWritesTheRowAndTheDocumentsPropertiesRow)
{
    // The numbers differ from one another so that a value written to the wrong style column shows
    // up in the comparison below.
    style_.UseCustomFont = true;
    style_.FontName = "Serif";
    style_.FontColor = 255;
    style_.FontSize = 11;
    style_.Bold = true;
    style_.BackColor = 0x00FF00;
    style_.DividerStyle = 30;
    style_.DividerColor = 0x123456;
    style_.DividerHeight = 2;
    // Event types get numbered values: n = 0 gives "Type 1", 1000, 2000 and n = 14 gives "Type
    // 15", 1014, 2014. The check on et01 and et15 further down thus catches a shift by one.
    for (int n = 0; n < kPlannerEventTypeCount; ++n)
        planner_.EventTypes[size_t(n)] = {QString("Type %1").arg(n + 1), 1000 + n, 2000 + n};
    planner_.GridColor = 11;
    planner_.HeadingColor = 17;
    planner_.MonthHeadingColor = 18;

    const int top = NewFolder(100);
    ASSERT_GT(top, 0);
    const int journal = NewFolder(102, top, "Day one");
    const int note = NewFolder(202, top, QString::fromUtf8("Zettel \xd0\x96"), 0, "<rvxml>body</rvxml>");
    const int map = NewFolder(402, top);
    const int planner = NewFolder(502, top);
    const int sheet = NewFolder(1740, top);
    // Also catches the -1 of a failed write, since top is known to be above 0.
    for (int id : {journal, note, map, planner, sheet})
        EXPECT_GT(id, top);

    const std::string ids = std::to_string(journal) + "," + std::to_string(note) + "," + std::to_string(map) + "," +
                            std::to_string(planner) + "," + std::to_string(sheet);
    // The rows come back in the order of creation, as the ids rise. The last four columns hold the
    // divider style 30, the divider colour 0x123456 = 1193046, the divider height 2 and the back
    // colour 0x00FF00 = 65280.
    EXPECT_EQ(Rows("SELECT `order`, ParentId, FolderType, ImageIndex, fldrfontcolor, fldrfontsize, flag2, flag3, "
                   "flag4, flag5 FROM Folders WHERE id IN (" + ids + ") ORDER BY id"),
              (std::vector<std::string>{
                  "-1000\t" + std::to_string(top) + "\t102\t1\t255\t11\t30\t1193046\t2\t65280",
                  "-1000\t" + std::to_string(top) + "\t202\t5\t255\t11\t30\t1193046\t2\t65280",
                  "-1000\t" + std::to_string(top) + "\t402\t3\t255\t11\t30\t1193046\t2\t65280",
                  "-1000\t" + std::to_string(top) + "\t502\t7\t255\t11\t30\t1193046\t2\t65280",
                  "-1000\t" + std::to_string(top) + "\t1740\t43\t255\t11\t30\t1193046\t2\t65280"}));
    EXPECT_EQ(Value("SELECT Name FROM Folders WHERE id = " + std::to_string(note)), "Zettel \xd0\x96");
    EXPECT_EQ(Value("SELECT fldrfontname FROM Folders WHERE id = " + std::to_string(note)), "Serif");
    // 19 is the length of the note's document: 7 for the opening tag, 4 for the word, 8 for the
    // closing tag. The journal entry below was made without a body and has 0.
    EXPECT_EQ(Value("SELECT FolderId, DocumentSize FROM NoteProperties WHERE NoteId = " + std::to_string(note)),
              std::to_string(top) + "\t19");
    EXPECT_EQ(Value("SELECT FolderId, DocumentSize FROM DiaryProperties WHERE DiaryId = " + std::to_string(journal)),
              std::to_string(top) + "\t0");
    EXPECT_EQ(Value("SELECT FolderId, fCanvasBackColor, fCanvasBackDrawMode FROM MindMapProperties WHERE MindMapId = " +
                    std::to_string(map)),
              std::to_string(top) + "\t16777215\t0");
    EXPECT_EQ(Value("SELECT FolderId FROM SpreadSheets WHERE SpreadSheetId = " + std::to_string(sheet)),
              std::to_string(top));
    // GridColor 11 lands in PlannerBackColor, HeadingColor 17 in HeadingBackColor and
    // MonthHeadingColor 18 in HeadingFontColor. The year 2026 is that of now_.
    EXPECT_EQ(Value("SELECT FolderId, PlannerBackColor, HeadingBackColor, HeadingFontColor, PlannerYear, PlannerView, "
                    "et01Name, et01BackColor, et01FontColor, et15Name, et15BackColor, et15FontColor "
                    "FROM PlannerProperties WHERE PlannerId = " + std::to_string(planner)),
              std::to_string(top) + "\t11\t17\t18\t2026\t6\tType 1\t1000\t2000\tType 15\t1014\t2014");

    // The data front reads what the other client saw, and the dates: a
    // creation date of 0 is the moment of creation, the journal's day that
    // day without its time.
    TVelmDBTable& folders = *tables_.Folders;
    // Located only now, after the last Value call, because on the local engine that call closed
    // and reopened the table.
    ASSERT_TRUE(folders.Locate("id", TVariant::FromInteger(journal)));
    // Dates are doubles counted in days, so 1.0 / 86400 allows a difference of one second.
    // DiaryDate below is a whole day without a fraction and is compared exactly.
    EXPECT_NEAR(folders.GetAsDateTime("CreationDate"), now_, 1.0 / 86400);
    EXPECT_EQ(folders.GetAsDateTime("ModifiedDate"), 0);
    EXPECT_TRUE(folders.GetAsBoolean("fldrusecustomfont"));
    EXPECT_TRUE(folders.GetAsBoolean("fldrfontbold"));
    EXPECT_FALSE(folders.GetAsBoolean("fldrfontitalic"));
    ASSERT_TRUE(tables_.DiaryProperties->Locate("DiaryId", TVariant::FromInteger(journal)));
    EXPECT_EQ(tables_.DiaryProperties->GetAsDateTime("DiaryDate"), DateOf(now_));
    ASSERT_TRUE(tables_.NoteProperties->Locate("NoteId", TVariant::FromInteger(note)));
    std::unique_ptr<TStream> body = tables_.NoteProperties->CreateBlobStream("DocumentBody", TBlobStreamMode::bmRead);
    const std::vector<uint8_t> bytes = body->ReadAll();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<rvxml>body</rvxml>");

    // A given creation date is kept, also as the journal's date.
    const double given = EncodeDateTime({2020, 2, 29}, {0, 0, 0, 0});
    // The given date is a midnight, so DiaryDate can be compared with it directly.
    const int dated = NewFolder(102, top, "dated", given);
    ASSERT_TRUE(tables_.DiaryProperties->Locate("DiaryId", TVariant::FromInteger(dated)));
    EXPECT_EQ(tables_.DiaryProperties->GetAsDateTime("DiaryDate"), given);

    // A closed properties table: the row comes without its properties.
    tables_.SpreadSheets = nullptr;
    // The count of 1 is the row of the spreadsheet made earlier: the new folder got its id but
    // added no properties row. The table object itself is still in objects_; only the pointer
    // handed to AddFolderRow is null.
    const int bare = NewFolder(1740, top);
    EXPECT_GT(bare, 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM SpreadSheets"), "1");
}

TEST_P(FolderRows, CountsMovesCountingAndDeletingItems)
{
    TVelmDBTable& contacts = Table("Contacts");
    TVelmDBTable& tasks = Table("TaskEvents");
    const int a = NewFolder(601);
    const int b = NewFolder(601);
    const int taskFolder = NewFolder(301);
    // Set by hand to match the two contacts added to this folder next. The count of b stays 0
    // although it gets a contact too.
    ASSERT_TRUE(WriteFolderItemCount(tables_, a, 2));
    const int first = NewItem(contacts, a);
    NewItem(contacts, a);
    NewItem(contacts, b);
    const int task = NewItem(tasks, taskFolder);
    NewItem(tasks, taskFolder);

    // A count of 0 less one is -1, not clamped.
    EXPECT_TRUE(AddToFolderItemCountRow(tables_, b, -1));
    EXPECT_EQ(Value("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(b)), "-1");
    EXPECT_FALSE(WriteFolderItemCount(tables_, 9999, 3));

    // A contact moves by its column Folder, a task by FolderId; both counts follow.
    int oldFolder = 0;
    ASSERT_TRUE(MoveItemRow(tables_, contacts, first, b, oldFolder));
    EXPECT_EQ(oldFolder, a);
    ASSERT_TRUE(MoveItemRow(tables_, tasks, task, a, oldFolder));
    EXPECT_EQ(oldFolder, taskFolder);
    EXPECT_FALSE(MoveItemRow(tables_, contacts, 9999, a, oldFolder));
    // Traced through the moves: a starts at 2, gives up a contact (1) and receives the task (2); b
    // goes from -1 to 0; the task folder goes from 0 to -1. The refused move of item 9999 into a
    // changed nothing, or a would show 3.
    EXPECT_EQ(Rows("SELECT id, NumOfItems FROM Folders ORDER BY id"),
              (std::vector<std::string>{std::to_string(a) + "\t2", std::to_string(b) + "\t0",
                                        std::to_string(taskFolder) + "\t-1"}));
    EXPECT_EQ(Value("SELECT Folder FROM Contacts WHERE id = " + std::to_string(first)), std::to_string(b));
    EXPECT_EQ(Value("SELECT FolderId FROM TaskEvents WHERE id = " + std::to_string(task)), std::to_string(a));

    // After the move a keeps its second contact, while b has its own and the one that arrived. A
    // folder id without items answers 0, which keeps it apart from the -1 of a refused table.
    EXPECT_EQ(CountFolderItemRows(*db_, "Contacts", a), 1);
    EXPECT_EQ(CountFolderItemRows(*db_, "Contacts", b), 2);
    EXPECT_EQ(CountFolderItemRows(*db_, "TaskEvents", taskFolder), 1);
    EXPECT_EQ(CountFolderItemRows(*db_, "TaskEvents", 777), 0);
    EXPECT_TRUE(DeleteFolderItemRows(*db_, "Contacts", b));
    EXPECT_TRUE(DeleteFolderItemRows(*db_, "TaskEvents", taskFolder));
    EXPECT_EQ(Rows("SELECT Folder FROM Contacts"), std::vector<std::string>{std::to_string(a)});
    EXPECT_EQ(Rows("SELECT FolderId FROM TaskEvents"), std::vector<std::string>{std::to_string(a)});

    // A name outside the program's item tables never reaches SQL.
    for (const char* name : {"Folders", "Contacts; DROP TABLE Folders", "contacts", ""}) {
        SCOPED_TRACE(name);
        // "Folders" is a real table but holds no items, and lower-case "contacts" shows that the
        // name must match exactly.
        EXPECT_EQ(CountFolderItemRows(*db_, name, a), -1);
        EXPECT_FALSE(DeleteFolderItemRows(*db_, name, a));
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Folders"), "3");
}

TEST_P(FolderRows, DeletingAFolderTakesItsItemsAndPropertiesOrNothing)
{
    TVelmDBTable& tasks = Table("TaskEvents");
    const int notes = NewFolder(201);
    const int note = NewFolder(202, notes, "doomed", 0, "text");
    const int kept = NewFolder(202, notes, "kept", 0, "other");
    const int taskFolder = NewFolder(301);
    const int doomedTask = NewItem(tasks, taskFolder);
    NewItem(tasks, taskFolder);
    // This task sits in the notes folder, so deleting the task folder must leave it alone.
    const int otherTask = NewItem(tasks, notes);
    // Links of the doomed task and note from either end, and links that stay.
    TVelmDBTable& links = Table("Links");
    // Adds one link row; each end is a pair of link type and id. Here 4000 stands with task ids
    // and 1000 with note ids.
    auto link = [&](int fromType, int fromId, int toType, int toId) {
        links.Append();
        links.SetAsInteger("FromIdType", fromType);
        links.SetAsInteger("FromId", fromId);
        links.SetAsInteger("ToIdType", toType);
        links.SetAsInteger("ToId", toId);
        EXPECT_TRUE(links.Post()) << db_->LastError;
    };
    link(4000, doomedTask, 1000, kept);
    link(2000, 7, 4000, doomedTask);
    link(1000, note, 4000, otherTask);
    link(4000, otherTask, 1000, kept);
    // Guards against matching by id alone. It stays only while note and doomedTask have different
    // ids, since deleting the note removes links of type 1000 with its id; note is the second
    // folder made and doomedTask the first task.
    link(1000, doomedTask, 2000, 7);  // another kind with the task's id

    // A failure after the items went: every row is still there.
    int writes = 0;
    // The hook lets a write through by answering true. The first write passes and the second is
    // refused, so the failure comes when there is already something to roll back.
    db_->WriteFailureHook = [&](const std::string&) { return ++writes != 2; };
    if (Server_()) {
        EXPECT_FALSE(DeleteFolderWithItems(tables_, taskFolder, "TaskEvents"));
        EXPECT_NE(db_->LastError.find("injected"), std::string::npos);
    } else {
        EXPECT_THROW(DeleteFolderWithItems(tables_, taskFolder, "TaskEvents"), ruv::ERUVException);
    }
    // Exactly two writes were tried, so the delete stopped at the refused one.
    EXPECT_EQ(writes, 2);
    // The hook refers to the local variable writes, while db_ lives on until TearDown, so it must
    // be cleared before this test body ends.
    db_->WriteFailureHook = nullptr;
    // A transaction left open here would take in the later deletes as nested ones, and they would
    // not be committed on their own.
    EXPECT_EQ(db_->TransactionDepth(), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TaskEvents"), "3");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Folders WHERE id = " + std::to_string(taskFolder)), "1");

    // The same with a note: its properties row stays too.
    writes = 0;
    db_->WriteFailureHook = [&](const std::string&) { return ++writes != 2; };
    if (Server_())
        EXPECT_FALSE(DeleteFolderWithItems(tables_, note, ""));
    else
        EXPECT_THROW(DeleteFolderWithItems(tables_, note, ""), ruv::ERUVException);
    db_->WriteFailureHook = nullptr;
    // Both notes, all four folders and all five links are still there, so the two failed deletes
    // together removed nothing.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM NoteProperties"), "2");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Folders"), "4");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Links"), "5");

    // Without a failure: items, properties row and folder go, nothing else.
    EXPECT_TRUE(DeleteFolderWithItems(tables_, taskFolder, "TaskEvents"));
    EXPECT_TRUE(DeleteFolderWithItems(tables_, note, ""));
    EXPECT_EQ(Rows("SELECT id FROM TaskEvents"), std::vector<std::string>{std::to_string(otherTask)});
    EXPECT_EQ(Rows("SELECT NoteId FROM NoteProperties"), std::vector<std::string>{std::to_string(kept)});
    // The first two links went with the doomed task, one naming it at the start and one at the
    // end, and the third went with the note. The fourth and fifth remain.
    EXPECT_EQ(Rows("SELECT FromIdType, FromId, ToIdType, ToId FROM Links ORDER BY id"),
              (std::vector<std::string>{"4000\t" + std::to_string(otherTask) + "\t1000\t" + std::to_string(kept),
                                        "1000\t" + std::to_string(doomedTask) + "\t2000\t7"}));
    EXPECT_EQ(Rows("SELECT id FROM Folders ORDER BY id"),
              (std::vector<std::string>{std::to_string(notes), std::to_string(kept)}));
    EXPECT_FALSE(DeleteFolderWithItems(tables_, 9999, ""));
    // The folder exists, so it is the table name that causes the refusal; the count below shows
    // that the folder row was not deleted either.
    EXPECT_FALSE(DeleteFolderWithItems(tables_, notes, "Folders"));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM Folders"), "2");
}

TEST_P(FolderRows, LookupsOverTheFolderRows)
{
    // Two folders of type 200 are made, so that the lookup by type has a choice to make.
    const int top = NewFolder(200);
    const int book = NewFolder(201, top, "Book");
    const int note = NewFolder(202, book, "Leaf");
    const int secondTop = NewFolder(200);
    EXPECT_EQ(FolderIdByType(*tables_.Folders, 200), top);  // the first the locate finds
    EXPECT_EQ(FolderIdByType(*tables_.Folders, 1310), 0);
    EXPECT_EQ(FolderDepth(*tables_.Folders, top), 1);
    // Counted as leaf, book and top: 3 rows.
    EXPECT_EQ(FolderDepth(*tables_.Folders, note), 3);
    EXPECT_EQ(FolderDepth(*tables_.Folders, 9999), 0);
    EXPECT_EQ(FolderParentId(*tables_.Folders, note), book);
    EXPECT_EQ(FolderParentId(*tables_.Folders, 9999), 0);
    EXPECT_EQ(FolderName(*tables_.Folders, book), "Book");
    EXPECT_TRUE(FolderHasChildRows(*tables_.Folders, book));
    EXPECT_FALSE(FolderHasChildRows(*tables_.Folders, note));
    // A loop of parents stops at 100.
    ASSERT_TRUE(SetFolderParentRow(*tables_.Folders, top, note));
    EXPECT_EQ(FolderDepth(*tables_.Folders, note), 100);
    EXPECT_FALSE(SetFolderParentRow(*tables_.Folders, 9999, 1));
    // Order and level still have the values they were created with, so the edit changed ParentId
    // alone.
    EXPECT_EQ(Value("SELECT ParentId, `order`, `Level` FROM Folders WHERE id = " + std::to_string(top)),
              std::to_string(note) + "\t-1000\t0");

    TNavNodeData data;
    // Set to true beforehand, so that the False checked below can only come from
    // ReadFolderNodeData.
    data.OpenInEditor = true;
    ASSERT_TRUE(ReadFolderNodeData(*tables_.Folders, note, data));
    EXPECT_EQ(data.Id, note);
    EXPECT_EQ(data.Order, -1000);
    EXPECT_FALSE(data.OpenInEditor);
    EXPECT_EQ(data.FolderType, 202);
    EXPECT_EQ(data.Name, "Leaf");
    EXPECT_EQ(data.ImageIndex, 5);
    EXPECT_NEAR(data.CreationDate, now_, 1.0 / 86400);
    EXPECT_FALSE(ReadFolderNodeData(*tables_.Folders, 9999, data));
    // Confirms that the second folder of type 200 has the higher id, so the lookup above answered
    // the lower of the two.
    EXPECT_GT(secondTop, top);
}

// Two separate instances rather than one with both values, so that each back end has its own name
// prefix and can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Local, FolderRows, ::testing::Values(BackEnd::Local), BackEndName);
INSTANTIATE_TEST_SUITE_P(MySQL, FolderRows, ::testing::Values(BackEnd::MySQL), BackEndName);

}  // namespace

int main(int argc, char** argv)
{
    // The helper runs the tests of both instances, so this program brings its own main instead of
    // linking the one from gtest_main.
    return mariadb_test::RunTestsWithMariaDbServer(argc, argv);
}

// The data module's folder services on a copy of the installation template:
// names, default styles, the special folders found at open, item counts held
// back while mail is received, the transaction wrappers, the lookup caches,
// the flag pictures and the custom folder icons.
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/settings/app_options.h"

#include "app/folders/folder_rows.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "base/errors/errors.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"
#include "foundation/launch/launch_switches.h"
#include "testing/support/scoped_environment.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A 16 x 16 icon file of one colour.
QByteArray IconFile(QRgb colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The ICO encoder writes a complete icon file into memory, the form in which the custom icon
    // columns are filled below.
    EXPECT_TRUE(image.save(&buffer, "ICO"));
    return bytes;
}

// The table must already be in edit or append state, and the caller posts afterwards. The stream
// is filled first and then stored in the field.
void WriteBlob(TVelmDBTable& table, const char* field, const QByteArray& bytes)
{
    std::unique_ptr<TStream> stream = table.CreateBlobStream(field, TBlobStreamMode::bmWrite);
    stream->Write(bytes.constData(), bytes.size());
    table.StoreBlobStream(field, stream.get());
}

class TdmFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Both paths point into the temporary directory before the engine and the module start, so
        // that a test run stays away from the user's own settings and data.
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        environment_.Set("XDG_CONFIG_HOME", (dir_.path() + "/config").toStdString());
        ruv::StartDatabaseEngine();
        file_ = (dir_.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(file_);
        // The module is made but its database stays closed; tests that need rows call Open
        // themselves.
        module_ = std::make_unique<Tdm>();
    }
    void TearDown() override
    {
        // The reverse of the setup: the database closes first, then the module goes, and the
        // engine its tables depend on stops last.
        Close();
        module_.reset();
        ruv::StopDatabaseEngine();
        ResetLaunchSwitches();
    }

    void Open()
    {
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_);
        db.SetConnected(true);
        // A failed assertion here leaves this helper but not the test that called it, which runs
        // on.
        ASSERT_TRUE(module_->OpenTables());
    }
    void Close()
    {
        // Does nothing when no database is open, so TearDown can call it after a test that has
        // already closed or did not open one.
        if (module_ && module_->Connected())
            module_->CloseDatabase();
        ASSERT_FALSE(module_ && module_->Connected());
    }
    void Exec(const std::string& sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(sql);
        query.ExecSQL();
    }
    int Count(TVelmDBTable& table, int id)
    {
        // A missing row gives -999, which cannot be confused with the counts used in these tests.
        return table.Locate("id", TVariant::FromInteger(id)) ? table.GetAsInteger("NumOfItems") : -999;
    }
    // Adds a row to a lookup table; its id.
    int AddNamed(TVelmDBTable& table, const QString& name, int color = 0)
    {
        table.Append();
        table.SetAsWideString("Name", name);
        // The field is checked so that the helper also serves a lookup table without colours.
        if (table.FieldExists("Color"))
            table.SetAsInteger("Color", color);
        table.Post();
        // The new id is read after the post, when the row has been stored.
        return int(table.GetLastAutoIncValue("id"));
    }

    // Declared first, so destroyed last: the module and the environment settings are gone before
    // the directory is removed.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    std::unique_ptr<Tdm> module_;
};

TEST_F(TdmFolders, NewFolderNames)
{
    // No database is opened in this test; the names come from the options, the run's templates and
    // the defaults alone.
    Tdm& m = *module_;
    const QString year = QString::number(DecodeDate(Now()).year);
    QString name;
    m.MakeNewFolderName(202, 3, name);
    EXPECT_EQ(name, "Note 3");
    m.MakeNewFolderName(101, 7, name);
    EXPECT_EQ(name, "New Folder 7");
    // 1765 goes through the shared finance key 1730, whose default is used here with the number 2.
    m.MakeNewFolderName(1765, 2, name);
    EXPECT_EQ(name, "New Folder 2");

    // The settings' template of a kept type, and a run's own template; the
    // five finance folders share theirs, 901 is fixed.
    m.Options.DefNavName_Journals_DOC = "\"Journal\" yyyy";
    m.MakeNewFolderName(102, 1, name);
    EXPECT_EQ(name, "Journal " + year);
    // A kept type again, now through the setter, with non-ASCII text. Here ii stands inside the
    // quotes and is still replaced by the number.
    m.SetNewFolderNameTemplate(1101, QString::fromUtf8("\"\xc3\x84 \xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0 ii\""));
    m.MakeNewFolderName(1101, 4, name);
    EXPECT_EQ(name, QString::fromUtf8("\xc3\x84 \xd0\x9a\xd0\xbd\xd0\xb8\xd0\xb3\xd0\xb0 4"));
    // Set through one finance type and read through another, which works because both map to key
    // 1730.
    m.SetNewFolderNameTemplate(1790, "\"Ledger ii\"");
    m.MakeNewFolderName(1730, 8, name);
    EXPECT_EQ(name, "Ledger 8");
    // The setter drops this template silently, so the default name remains.
    m.SetNewFolderNameTemplate(901, "\"Other ii\"");
    m.MakeNewFolderName(901, 1, name);
    EXPECT_EQ(name, "New Folder 1");
    // The setter must reach the option itself, and the first ii becomes the number while the
    // second stays as text.
    m.SetNewFolderNameTemplate(202, "\"Page ii, not ii\"");
    EXPECT_EQ(m.Options.DefNavName_NOTES_DOC, "\"Page ii, not ii\"");
    m.MakeNewFolderName(202, 5, name);
    EXPECT_EQ(name, "Page 5, not ii");

    // A type without a template: the current date and time.
    const double before = Now();
    // The clock may move on between making the name and checking it, so the time before and the
    // time after are both accepted.
    m.MakeNewFolderName(1310, 1, name);
    const QString earlier = QString::fromStdString(FormatDateTime("", before));
    const QString later = QString::fromStdString(FormatDateTime("", Now()));
    EXPECT_TRUE(name == earlier || name == later) << name.toStdString();
}

TEST_F(TdmFolders, DefaultStylesComeFromTheTypesSlot)
{
    Tdm& m = *module_;
    TFolderStyle& slot = m.Options.FolderStyles[6];  // notes (202)
    // The neighbouring style switches alternate and the numbers differ, so a getter that reads the
    // wrong field gives a wrong answer.
    slot = {true, true, "Mono", 0x112233, 13, true, false, true, false, 0x445566, 21, 0x778899, 3};
    // Slot 71 is the one that type 1790 maps to, as the font name check below shows.
    m.Options.FolderStyles[71].FontName = "Ledger";
    EXPECT_TRUE(m.GetTypeStyleUseCustomColor(202));
    EXPECT_TRUE(m.GetTypeStyleUseCustomFont(202));
    EXPECT_EQ(m.GetTypeStyleFontName(202), "Mono");
    EXPECT_EQ(m.GetTypeStyleFontColor(202), 0x112233);
    EXPECT_EQ(m.GetTypeStyleFontSize(202), 13);
    EXPECT_TRUE(m.GetTypeStyleBold(202));
    EXPECT_FALSE(m.GetTypeStyleItalic(202));
    EXPECT_TRUE(m.GetTypeStyleUnderline(202));
    EXPECT_FALSE(m.GetTypeStyleStrikeout(202));
    EXPECT_EQ(m.GetTypeStyleBackColor(202), 0x445566);
    EXPECT_EQ(m.GetTypeStyleDividerType(202), 21);
    EXPECT_EQ(m.GetTypeStyleDividerColor(202), 0x778899);
    EXPECT_EQ(m.GetTypeStyleDividerHeight(202), 3);
    EXPECT_EQ(m.GetTypeStyleFontName(1790), "Ledger");
    // Comparing addresses shows that an unknown type gets slot 0 itself and not a copy of it.
    EXPECT_EQ(&m.GetTypeStyle(99999), &m.Options.FolderStyles[0]);
    EXPECT_EQ(m.GetFolderStyleSlot(1370), 61);

    // A new note takes them, and a planner the settings' colours and types.
    Open();
    // The options are set before the planner is added, because AddFolder reads the planner
    // defaults at that moment and stores them in the new row.
    m.Options.defPlanGrid_WeekEndColor = 0x0A0B0C;
    // The array counts from 0 and the columns from 1, so index 14 turns up in the et15 fields.
    m.Options.PlannerEventTypes[14] = {"Holiday", 0x0000FF, 0xFFFFFF};
    const int note = m.AddFolder(0, 202, "", 0, 0, 5, "N");
    const int planner = m.AddFolder(0, 502, "", 0, 0, 7, "P");
    ASSERT_TRUE(m.Folders->Locate("id", TVariant::FromInteger(note)));
    EXPECT_EQ(m.Folders->GetAsWideString("fldrfontname"), "Mono");
    // The note's divider type, 21 in the slot above, is stored in flag2.
    EXPECT_EQ(m.Folders->GetAsInteger("flag2"), 21);
    EXPECT_EQ(m.Folders->GetAsInteger("order"), -1000);
    ASSERT_TRUE(m.PlannerProperties->Locate("PlannerId", TVariant::FromInteger(planner)));
    EXPECT_EQ(m.PlannerProperties->GetAsInteger("WeekEndColor"), 0x0A0B0C);
    EXPECT_EQ(m.PlannerProperties->GetAsWideString("et15Name"), "Holiday");
    EXPECT_EQ(m.PlannerProperties->GetAsInteger("et15BackColor"), 0x0000FF);
    EXPECT_EQ(m.PlannerProperties->GetAsInteger("PlannerYear"), DecodeDate(Now()).year);
}

TEST_F(TdmFolders, TheClosedTablesAnswerEmpty)
{
    Tdm& m = *module_;
    // The table objects exist but are closed. An add reports -1, while the lookups below answer 0,
    // false or an empty text.
    EXPECT_EQ(m.AddFolder(0, 202, "", 0, 0, 5, "N"), -1);
    EXPECT_EQ(m.GetFolderIdByType(200), 0);
    EXPECT_EQ(m.GetFolderDepth(1), 0);
    EXPECT_EQ(m.GetFolderParentId(1), 0);
    // Starts with text in it, to show that the call overwrites the name even when no folder is
    // found.
    QString name = "x";
    m.GetFolderName(1, name);
    EXPECT_EQ(name, "");
    EXPECT_FALSE(m.SetFolderParent(1, 2));
    EXPECT_FALSE(m.FolderHasChildren(1));
    TNavNodeData data;
    EXPECT_FALSE(m.LoadFolderNodeData(1, data));
    // Both writes return at the closed-table check, which comes before the check for mail being
    // received, so they are neither written nor held.
    m.SetFolderItemCount(1, 3);
    m.AddToFolderItemCount(1, 3);
    EXPECT_FALSE(m.MoveItemToFolder("Contacts", 1, 2));
    EXPECT_FALSE(m.DeleteFolderAndItems(1, "Contacts"));
    // The wrappers do nothing without a database.
    m.StartTransaction();
    m.CommitTransaction();
    m.RollbackTransaction();
    EXPECT_EQ(m.Zentv->TransactionDepth(), 0);
    // No reminder window has been made, so the cast gives null and the call returns quietly.
    m.RemoveDeletedReminders();
    QString quote;
    m.GetRandomQuotation(true, quote);
    // The placeholder set at the start of the call is still there, as no phrase could be read.
    EXPECT_EQ(quote, "??");
}

TEST_F(TdmFolders, SpecialFoldersAreFoundAtOpenAndClearedAtClose)
{
    {
        // Two inboxes: the first the locate finds is kept.
        TVelmDB db("Seed");
        // The rows go in through a separate connection before the module opens the file, because
        // the module looks for its special folders during the open.
        db.UseLocalEngine("Seed");
        db.SetDatabaseFileName(file_);
        db.SetConnected(true);
        for (const char* row : {"(1300, 'Mailer')", "(1310, 'Inbox')", "(1360, 'Spam')", "(1310, 'Second inbox')",
                                "(1760, 'Sales')", "(1770, 'Purchases')", "(1780, 'Banking')", "(1790, 'General')"}) {
            TVelmDBQuery query(&db);
            query.GetSQL()->SetText(std::string("INSERT INTO Folders (FolderType, Name) VALUES ") + row);
            query.ExecSQL();
        }
        // The seeding connection is closed before the module opens the same file.
        db.SetConnected(false);
    }
    Open();
    Tdm& m = *module_;
    // Finds ids by name with a query of its own, so the expected values do not depend on the
    // lookup by type being tested.
    const auto idOf = [&](const char* name) {
        TVelmDBQuery query(m.Zentv.get());
        query.GetSQL()->SetText("SELECT id FROM Folders WHERE Name = :Name");
        query.ParamByName("Name").SetAsWideString(QString(name).toStdU16String());
        query.Open();
        return query.GetAsInteger("id");
    };
    EXPECT_EQ(m.SpecialFolderId(1310), idOf("Inbox"));
    EXPECT_EQ(m.SpecialFolderId(1360), idOf("Spam"));
    EXPECT_EQ(m.SpecialFolderId(1760), idOf("Sales"));
    EXPECT_EQ(m.SpecialFolderId(1770), idOf("Purchases"));
    EXPECT_EQ(m.SpecialFolderId(1780), idOf("Banking"));
    EXPECT_EQ(m.SpecialFolderId(1790), idOf("General"));
    // No folder of this type was seeded, so its id is 0 until one is set by hand below.
    EXPECT_EQ(m.SpecialFolderId(1320), 0);
    EXPECT_EQ(m.GetFolderIdByType(1310), idOf("Inbox"));
    m.SetSpecialFolderId(1320, 44);
    EXPECT_EQ(m.SpecialFolderId(1320), 44);

    // Depth: a top folder 1, a missing id 0, a loop 100.
    const int top = idOf("Mailer");
    EXPECT_EQ(m.GetFolderDepth(top), 1);
    EXPECT_EQ(m.GetFolderDepth(9999), 0);
    // Inbox now hangs under Mailer, which itself has depth 1, so Inbox gets 2.
    ASSERT_TRUE(m.SetFolderParent(idOf("Inbox"), top));
    EXPECT_EQ(m.GetFolderDepth(idOf("Inbox")), 2);
    EXPECT_TRUE(m.FolderHasChildren(top));
    // Mailer under Inbox closes a ring. The walk up the parents would not end by itself, so the
    // depth stops at 100.
    ASSERT_TRUE(m.SetFolderParent(top, idOf("Inbox")));
    EXPECT_EQ(m.GetFolderDepth(top), 100);

    Close();
    // Closing puts back the starting list, one zero entry for each special type, so the 44 set
    // above is gone too.
    for (const auto& [type, id] : m.SpecialFolderIds)
        EXPECT_EQ(id, 0) << type;
    EXPECT_EQ(m.SpecialFolderIds.size(), Tdm::SpecialFolderTypes.size());
}

TEST_F(TdmFolders, CountWritesWaitWhileMailIsReceived)
{
    Open();
    Tdm& m = *module_;
    const int inbox = m.AddFolder(0, 1310, "", 0, 0, 28, "Inbox");
    const int other = m.AddFolder(0, 1301, "", 0, 0, 27, "Other");
    // Mail is not being received yet, so this write reaches the row at once.
    m.SetFolderItemCount(other, 10);
    EXPECT_EQ(Count(*m.Folders, other), 10);

    m.SetMailReceiving(true);
    EXPECT_TRUE(m.MailReceiving());
    // These writes are held in order and replayed together: inbox is set to 5, then 5 + 1 - 3 = 3,
    // and other goes from 10 to 12. Until then the rows keep their old counts.
    m.SetFolderItemCount(inbox, 5);
    m.AddToFolderItemCount(inbox, +1);
    m.AddToFolderItemCount(inbox, -3);
    m.AddToFolderItemCount(other, +2);
    EXPECT_EQ(Count(*m.Folders, inbox), 0);
    EXPECT_EQ(Count(*m.Folders, other), 10);
    m.SetMailReceiving(false);
    EXPECT_EQ(Count(*m.Folders, inbox), 3);
    EXPECT_EQ(Count(*m.Folders, other), 12);

    // A later set replaces what was held before it; nothing is written twice.
    m.SetMailReceiving(true);
    // Inbox stands at 3. The replay takes it to 10 and then sets it to 1, so the order of the two
    // writes decides the result.
    m.AddToFolderItemCount(inbox, 7);
    m.SetFolderItemCount(inbox, 1);
    m.SetMailReceiving(false);
    // The second call finds an empty list and changes nothing.
    m.SetMailReceiving(false);
    EXPECT_EQ(Count(*m.Folders, inbox), 1);

    // Moving an item while receiving moves it at once; its counts wait.
    m.Contacts->Append();
    m.Contacts->SetAsInteger("Folder", inbox);
    m.Contacts->Post();
    const int contact = int(m.Contacts->GetLastAutoIncValue("id"));
    m.SetMailReceiving(true);
    // The move and the item query answer at once, while the stored count stays at 12. After the
    // release other is 12 + 1 = 13 and inbox 1 - 1 = 0.
    ASSERT_TRUE(m.MoveItemToFolder("Contacts", contact, other));
    EXPECT_EQ(m.CountFolderItems("Contacts", other), 1);
    EXPECT_EQ(Count(*m.Folders, other), 12);
    m.SetMailReceiving(false);
    EXPECT_EQ(Count(*m.Folders, other), 13);
    EXPECT_EQ(Count(*m.Folders, inbox), 0);
    // Folders is not an item table, so the move is refused before any row is touched.
    EXPECT_FALSE(m.MoveItemToFolder("Folders", inbox, other));

    // Counts held when the database closes are not written into the next.
    m.SetMailReceiving(true);
    // This write is still waiting when the database closes, and the close drops it. After the next
    // open inbox therefore keeps 0 and does not become 50.
    m.SetFolderItemCount(inbox, 50);
    Close();
    Open();
    m.SetMailReceiving(false);
    EXPECT_EQ(Count(*m.Folders, inbox), 0);
}

// A folder found by its type, now through the type index, is the row a
// walk of the table in its own order finds first, also when rows went and
// new ones took their places and types were changed.
TEST_F(TdmFolders, AFolderFoundByTypeIsTheFirstOfAWalkOfTheTable)
{
    Open();
    Tdm& m = *module_;
    // The eight types repeat over 40 rows, so 201 and 1101 come several times in each round and a
    // search has many candidates to choose from.
    const int types[] = {201, 1101, 201, 301, 1101, 201, 1310, 301};
    std::vector<int> ids;
    for (int n = 0; n < 40; ++n)
        ids.push_back(m.AddFolder(0, types[n % 8], "", 0, 0, 9, QStringLiteral("F%1").arg(n)));
    TVelmDBTable& folders = *m.Folders;
    // Rows 0 and 2 are the first two of type 201 and row 1 is the first of 1101, so the earliest
    // match moves for both types. Rows 9 and 17 are also of type 1101.
    for (int n : {0, 1, 2, 9, 17})
        ASSERT_TRUE(folders.LocateAndDelete("id", TVariant::FromInteger(ids[size_t(n)])));
    // The step of 3 gives the new rows the types 201, 301, 1310, 1101, 1101 and 301, in another
    // order than the first round.
    for (int n = 0; n < 6; ++n)
        m.AddFolder(0, types[(n * 3) % 8], "", 0, 0, 9, QStringLiteral("G%1").arg(n));
    // Row 5 changes from 201 to 1310, which takes away the earliest remaining 201. Row 30 is
    // already of type 1310 (30 % 8 = 6), so it is posted with an unchanged type.
    for (int n : {30, 5}) {
        ASSERT_TRUE(folders.Locate("id", TVariant::FromInteger(ids[size_t(n)])));
        folders.Edit();
        folders.SetAsInteger("FolderType", 1310);
        folders.Post();
    }
    // The table's own cursor, walked as the search without an index did.
    ruv::TRUVTable& table = *folders.EngineTable();
    const auto firstOfWalk = [&](int Type) {
        // Stops at the first match in the table's order and gives 0 when there is none, the same
        // answer as the method under test.
        for (table.First(); !table.Eof(); table.Next())
            if (table.FieldByName("FolderType")->AsInteger() == Type)
                return int(table.FieldByName("id")->AsInteger());
        return 0;
    };
    // Four types that have rows and two that were not added above.
    for (int type : {201, 1101, 301, 1310, 200, 5900}) {
        SCOPED_TRACE(type);
        const int expected = firstOfWalk(type);
        EXPECT_EQ(m.GetFolderIdByType(type), expected);
    }
    EXPECT_EQ(m.GetFolderIdByType(200), 0);
}

TEST_F(TdmFolders, TheWrappersNestAndADeleteFailsWhole)
{
    Open();
    Tdm& m = *module_;
    const int tasks = m.AddFolder(0, 301, "", 0, 0, 9, "Tasks");
    m.StartTransaction();
    // A second start nests inside the first. Its commit ends the inner level alone and leaves the
    // depth at 1, so the outer rollback still removes the folder added in between.
    m.StartTransaction();
    m.AddFolder(0, 301, "", 0, 0, 9, "Inner");
    m.CommitTransaction();
    EXPECT_EQ(m.Zentv->TransactionDepth(), 1);
    m.RollbackTransaction();
    EXPECT_EQ(m.Zentv->TransactionDepth(), 0);
    // The folder added before the transaction is still the first of its type.
    EXPECT_EQ(m.GetFolderIdByType(301), tasks);
    EXPECT_FALSE(m.Folders->Locate("Name", TVariant::FromWideString(u"Inner")));
    m.CommitTransaction();  // without a start: nothing
    EXPECT_EQ(m.Zentv->TransactionDepth(), 0);

    for (int n = 0; n < 3; ++n) {
        m.TaskEvents->Append();
        m.TaskEvents->SetAsInteger("FolderId", tasks);
        m.TaskEvents->Post();
    }
    int writes = 0;
    // The hook lets the first write through and fails the second. The delete thus breaks off with
    // work already done, and that work has to be undone.
    m.Zentv->WriteFailureHook = [&](const std::string&) { return ++writes != 2; };
    EXPECT_THROW(m.DeleteFolderAndItems(tasks, "TaskEvents"), ruv::ERUVException);
    // The hook refers to the local counter and is taken off before the delete is tried again.
    m.Zentv->WriteFailureHook = nullptr;
    // All three items and the folder are back, which shows that the failed delete left nothing
    // half done.
    EXPECT_EQ(m.CountFolderItems("TaskEvents", tasks), 3);
    EXPECT_TRUE(m.Folders->Locate("id", TVariant::FromInteger(tasks)));
    EXPECT_TRUE(m.DeleteFolderAndItems(tasks, "TaskEvents"));
    EXPECT_EQ(m.CountFolderItems("TaskEvents", tasks), 0);
    EXPECT_FALSE(m.Folders->Locate("id", TVariant::FromInteger(tasks)));
    // An unknown table gives -1, which keeps it apart from a known table with no items, where the
    // count is 0.
    EXPECT_EQ(m.CountFolderItems("Nonsense", tasks), -1);
    EXPECT_FALSE(m.DeleteFolderItems("Nonsense", tasks));
}

TEST_F(TdmFolders, TypeNamesComeFromTheCachesThenFromTheSourceTables)
{
    Open();
    Tdm& m = *module_;
    const QString cyrillic = QString::fromUtf8("\xd0\x92\xd1\x81\xd1\x82\xd1\x80\xd0\xb5\xd1\x87\xd0\xb0");
    // 90 accented letters and 3 plain ones make 93 characters; the ending shows whether a name was
    // cut short.
    const QString longName = QString(90, QChar(u'\u00e9')) + "end";  // past 60, within 100
    struct Source {
        TVelmDBTable* table;
        QString name;
        int id = 0;
    };
    // One row for each of the eight lookup tables that are tested through a cache, with names
    // covering ampersands, non-ASCII text and length.
    std::vector<Source> sources = {
        {m.AppTypes.get(), "Meeting & lunch"}, {m.AppCategories.get(), cyrillic},
        {m.TaskTypes.get(), "Call"},           {m.TaskCategories.get(), longName},
        {m.ResourceTypes.get(), "Room"},       {m.ResourceCategories.get(), "Staff"},
        {m.FinanceTransTypes.get(), "Invoice"}, {m.FinanceTransCategories.get(), "Rent && heat"},
    };
    // The rows are added after the open and before the first name is asked for, so the caches that
    // are filled by that request contain them.
    for (Source& source : sources)
        source.id = AddNamed(*source.table, source.name, 0x00ABCDEF);
    const QString escapedFirst = "Meeting && lunch";

    for (const Source& source : sources) {
        SCOPED_TRACE(source.table->GetTableName());
        QString name;
        m.GetTypeName(source.table, source.id, name, false);
        EXPECT_EQ(name, source.name);
        // The name still holds the previous answer, so an empty result shows that a miss clears
        // it.
        m.GetTypeName(source.table, source.id + 1000, name, false);
        EXPECT_EQ(name, "");
        m.GetTypeName(source.table, 0, name, false);
        EXPECT_EQ(name, "");
        EXPECT_EQ(m.GetTypeColor(source.table, source.id), 0x00ABCDEF);
    }
    // Id 0 and an id without a row both give the window colour.
    EXPECT_EQ(m.GetTypeColor(m.AppTypes.get(), 0), int32_t(clWindow));
    EXPECT_EQ(m.GetTypeColor(m.AppTypes.get(), 999), int32_t(clWindow));
    QString name;
    m.GetTypeName(m.AppTypes.get(), sources[0].id, name, true);
    // The escaped form doubles the ampersand, so that a menu or label shows it and does not take
    // it as a shortcut mark.
    EXPECT_EQ(name, escapedFirst);
    m.GetTypeName(m.PlannerCategories.get(), 1, name, false);  // no cache, no name
    EXPECT_EQ(name, "");
    // Filled once: a row added afterwards is not in the cache yet.
    EXPECT_TRUE(m.CacheAppTypes->GetActive());
    const int later = AddNamed(*m.AppTypes, "Later");
    m.GetTypeName(m.AppTypes.get(), later, name, false);
    EXPECT_EQ(name, "");

    // After the caches are freed the source tables answer, and they are not
    // made again.
    m.FreeTypeCaches();
    // Freeing the type caches leaves the flag cache in place.
    EXPECT_TRUE(m.CacheFlagMarkers);
    // With the cache gone the source table is read, so the row missed above is found now.
    m.GetTypeName(m.AppTypes.get(), later, name, false);
    EXPECT_EQ(name, "Later");
    for (const Source& source : sources) {
        m.GetTypeName(source.table, source.id, name, false);
        EXPECT_EQ(name, source.name);
    }
    EXPECT_FALSE(m.CacheAppTypes);

    // After a close and another open the names still come, from the tables.
    Close();
    Open();
    EXPECT_FALSE(m.CacheTaskCategories);
    for (const Source& source : sources) {
        m.GetTypeName(source.table, source.id, name, true);
        // Builds the expected text from a copy. A pair is doubled as well: the two ampersands in
        // "Rent && heat" become four.
        EXPECT_EQ(name, QString(source.name).replace("&", "&&"));
    }
    // A cache object made again without a name still fills under its own.
    m.CacheTaskCategories = std::make_unique<TVelmDBTable>(nullptr, true, "");
    m.GetTypeName(m.TaskCategories.get(), sources[3].id, name, false);
    EXPECT_EQ(name, longName);
    EXPECT_EQ(m.CacheTaskCategories->GetTableName(), "CacheTaskCategories");
    // A name is only asked of known tables.
    m.FillTypeCache(m.CacheFlagMarkers.get(), "Folders");
    // The flag cache is still open after a call that named a table outside the known ones.
    EXPECT_TRUE(m.CacheFlagMarkers->GetActive());
}

TEST_F(TdmFolders, FlagPicturesLoadOncePerOpenDatabase)
{
    Tdm& m = *module_;
    Open();
    const auto addFlag = [&](const QString& name, int position, const QByteArray& icon) {
        m.FlagMarkers->Append();
        m.FlagMarkers->SetAsWideString("Name", name);
        m.FlagMarkers->SetAsInteger("Position", position);
        // Without an icon the field is not written, which is a different case from the unreadable
        // bytes given to the broken flag.
        if (!icon.isEmpty())
            WriteBlob(*m.FlagMarkers, "customicon", icon);
        m.FlagMarkers->Post();
        return int(m.FlagMarkers->GetLastAutoIncValue("id"));
    };
    // Red is added before blue but has the higher Position, so picture numbers that follow
    // Position differ from the order of adding.
    const int red = addFlag("Red & urgent", 2, IconFile(qRgb(255, 0, 0)));
    const int blue = addFlag(QString::fromUtf8("\xd0\xa1\xd0\xb8\xd0\xbd\xd0\xb8\xd0\xb9"), 1, IconFile(qRgb(0, 0, 255)));
    const int broken = addFlag("Broken", 3, "not an icon");
    const int bare = addFlag("Bare", 4, {});
    EXPECT_EQ(m.ImageListFlagMarkers->Count(), 1);  // the empty flag alone

    m.FillFlagCache();
    // The empty flag plus two readable icons make 3. The broken and the bare flag add no picture.
    EXPECT_EQ(m.ImageListFlagMarkers->Count(), 3);
    const int redImage = m.GetFlagImageIndex(red);
    const int blueImage = m.GetFlagImageIndex(blue);
    EXPECT_EQ(blueImage, 1);  // menu order: Position
    EXPECT_EQ(redImage, 2);
    // The map leads back from a picture number to the flag that owns it.
    EXPECT_EQ(m.FlagImageMap[1], blue);
    EXPECT_EQ(m.FlagImageMap[2], red);
    // Asking again returns the stored picture, so the list stays at 3.
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(m.GetFlagImageIndex(red), redImage);
    EXPECT_EQ(m.ImageListFlagMarkers->Count(), 3);
    // The picture is the icon's, 16 x 16 with its colour.
    const QImage* picture = m.ImageListFlagMarkers->DecodedPicture(redImage);
    // Must hold before the pointer is used below, so a missing picture ends the test here.
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(16, 16));
    EXPECT_EQ(QColor(picture->pixel(8, 8)), QColor(255, 0, 0));

    // A flag without a readable icon: the empty flag, or none.
    EXPECT_EQ(m.GetFlagImageIndex(broken), 0);
    EXPECT_EQ(m.GetFlagImageIndex(bare), 0);
    EXPECT_EQ(m.GetFlagImageIndex(0), 0);
    // Without the empty flag the same misses give -1, while a flag that has its own picture is not
    // affected.
    m.Options.ShowEmptyFlagMarkerInTree = false;
    EXPECT_EQ(m.GetFlagImageIndex(broken), -1);
    EXPECT_EQ(m.GetFlagImageIndex(9999), -1);
    EXPECT_EQ(m.GetFlagImageIndex(red), redImage);
    EXPECT_EQ(m.ImageListFlagMarkers->Count(), 3);

    // Names from the flag cache, with "&" doubled when asked.
    QString name;
    m.GetFlagName(red, true, name);
    EXPECT_EQ(name, "Red && urgent");
    m.GetFlagName(blue, false, name);
    EXPECT_EQ(name, QString::fromUtf8("\xd0\xa1\xd0\xb8\xd0\xbd\xd0\xb8\xd0\xb9"));
    ASSERT_TRUE(m.CacheFlagMarkers->Locate("FlagId", TVariant::FromInteger(red)));
    // The picture number is kept in the flag cache's row as well.
    EXPECT_EQ(m.CacheFlagMarkers->GetAsInteger("IconId"), redImage);
    // A flag added after the cache was filled is not in it; without the
    // cache the table answers.
    const int late = addFlag("Late", 5, {});
    m.GetFlagName(late, false, name);
    EXPECT_EQ(name, "");
    m.FreeCacheTables();
    m.GetFlagName(late, false, name);
    EXPECT_EQ(name, "Late");
    m.GetFlagName(red, false, name);
    EXPECT_EQ(name, "Red & urgent");

    // Closing resets the pictures; the next open loads each icon again and
    // rebuilds the flag cache.
    Close();
    // After the close the empty flag is the one picture left, the owner map is all zero again and
    // the cache object is gone.
    EXPECT_EQ(m.ImageListFlagMarkers->Count(), 1);
    EXPECT_EQ(m.FlagImageMap, std::vector<int>(kFlagImageMapSize, 0));
    EXPECT_FALSE(m.CacheFlagMarkers);
    Open();
    // Again 1 + 2: the flag added late has no icon and so adds no picture, but the rebuilt cache
    // does know its name.
    EXPECT_EQ(m.ImageListFlagMarkers->Count(), 3);
    ASSERT_TRUE(m.CacheFlagMarkers);
    m.GetFlagName(late, false, name);
    EXPECT_EQ(name, "Late");
}

TEST_F(TdmFolders, TheFlagOwnerTableGrowsWithItsPictures)
{
    Tdm& m = *module_;
    Open();
    // Pictures standing in for 10 000 flags loaded before.
    const QImage grey = [] {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(qRgb(90, 90, 90));
        return image;
    }();
    // The list is filled two places past the owner table's starting size, so the next picture gets
    // a number for which that table has no entry yet.
    while (m.ImageListFlagMarkers->Count() < kFlagImageMapSize + 2)
        m.ImageListFlagMarkers->AddIcon(&grey, true, true);
    m.FlagMarkers->Append();
    m.FlagMarkers->SetAsWideString("Name", "Many");
    WriteBlob(*m.FlagMarkers, "customicon", IconFile(qRgb(0, 255, 0)));
    m.FlagMarkers->Post();
    const int flag = int(m.FlagMarkers->GetLastAutoIncValue("id"));
    const int image = m.GetFlagImageIndex(flag);
    EXPECT_EQ(image, kFlagImageMapSize + 2);
    // The size is checked before the entry is read, as the index lies beyond the table's starting
    // length.
    ASSERT_GT(m.FlagImageMap.size(), size_t(image));
    EXPECT_EQ(m.FlagImageMap[size_t(image)], flag);
    EXPECT_EQ(m.GetFlagImageIndex(flag), image);
}

TEST_F(TdmFolders, CustomFolderIconsLoadOnceAndNodeRecordsFill)
{
    Tdm& m = *module_;
    Open();
    const int plain = m.AddFolder(0, 201, "", 0, 0, 6, "Plain");
    // Picture 61 is above the built-in range and marks a folder with its own icon. The third
    // folder has the same mark but gets no icon data.
    const int custom = m.AddFolder(0, 201, "", 0, 0, 61, "Custom");
    const int emptyIcon = m.AddFolder(0, 202, "", 0, 0, 61, "No icon");
    ASSERT_TRUE(m.Folders->Locate("id", TVariant::FromInteger(custom)));
    m.Folders->Edit();
    // Written between Edit and Post, so the icon is saved together with the flag and the count.
    WriteBlob(*m.Folders, "customfoldericon", IconFile(qRgb(0, 128, 0)));
    m.Folders->SetAsInteger("flag1", 4);
    m.Folders->SetAsInteger("NumOfItems", 12);
    m.Folders->Post();
    // The built-in pictures take 0 to 60, so the first custom icon will get 61.
    EXPECT_EQ(m.ImageListFolders->Count(), 61);

    TNavNodeData data;
    ASSERT_TRUE(m.LoadFolderNodeData(plain, data));
    EXPECT_EQ(data.ImageIndex, 6);
    ASSERT_TRUE(m.LoadFolderNodeData(custom, data));
    EXPECT_EQ(data.ImageIndex, 61);
    EXPECT_EQ(data.Name, "Custom");
    EXPECT_EQ(data.Flag1, 4);
    EXPECT_EQ(data.NumOfItems, 12);
    EXPECT_EQ(m.FindCustomFolderIcon(custom), 61);
    // The second load finds the registered icon, and the list stays at 62 pictures.
    ASSERT_TRUE(m.LoadFolderNodeData(custom, data));
    EXPECT_EQ(data.ImageIndex, 61);
    EXPECT_EQ(m.ImageListFolders->Count(), 62);
    ASSERT_TRUE(m.LoadFolderNodeData(emptyIcon, data));
    EXPECT_EQ(data.ImageIndex, 5);  // the note's default picture
    EXPECT_EQ(m.ImageListFolders->Count(), 62);

    // Id 0 stands for no folder: it is not registered and is not found either.
    EXPECT_EQ(m.RegisterCustomFolderIcon(0), -1);
    EXPECT_EQ(m.FindCustomFolderIcon(0), -1);
    EXPECT_EQ(m.FindCustomFolderIcon(plain), -1);
    // The owner table grows past its first 200 entries.
    const QImage grey(16, 16, QImage::Format_ARGB32);
    // With 260 pictures the last one has index 259, which is past the first 200 entries, and
    // registering ties the folder to that last picture.
    while (m.ImageListFolders->Count() < 260)
        m.ImageListFolders->AddIcon(&grey, true, true);
    EXPECT_EQ(m.RegisterCustomFolderIcon(plain), 259);
    EXPECT_EQ(m.FindCustomFolderIcon(plain), 259);
    EXPECT_GE(m.CustomFolderIcons.size(), 260u);

    // Takes the list back to the built-in pictures and the owner table to 200 entries of -1, so
    // the custom folder's icon is no longer known.
    m.ResetFolderAndFlagImages();
    EXPECT_EQ(m.ImageListFolders->Count(), 61);
    EXPECT_EQ(m.CustomFolderIcons.size(), 200u);
    EXPECT_EQ(m.CustomFolderIcons[0], -1);
    EXPECT_EQ(m.CustomFolderIconCount, 0);
    EXPECT_EQ(m.FindCustomFolderIcon(custom), -1);
}

TEST_F(TdmFolders, CalendarResourcesAreFoundFromTheLast)
{
    Tdm& m = *module_;
    EXPECT_EQ(m.FindResourceData("R1"), nullptr);
    // R1 stands in the list twice with different captions, so the caption shows which of the two
    // was found.
    m.CalendarResources = {{.ResourceID = "R1", .Caption = "First", .Notes = {}, .ImageIndex = 1},
                           {.ResourceID = "R2", .Caption = "Room", .Notes = {}, .ImageIndex = 2},
                           {.ResourceID = "R1", .Caption = "Second", .Notes = {}, .ImageIndex = 3}};
    ASSERT_NE(m.FindResourceData("R1"), nullptr);
    EXPECT_EQ(m.FindResourceData("R1")->Caption, "Second");
    EXPECT_EQ(m.FindResourceData("R2")->ImageIndex, 2);
    // Ids are compared with case, so the lower-case form finds nothing.
    EXPECT_EQ(m.FindResourceData("r2"), nullptr);
}

}  // namespace

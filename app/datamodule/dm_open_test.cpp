// Opening the main database's tables through the data module on a local
// file: the progress of opening the template, the sign-in settle, a failing
// upgrade text, and the module freed after a database was opened and closed.
#include "app/datamodule/dm.h"

#include "app/splash/splash_form.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "base/errors/errors.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "foundation/controls/palette.h"
#include "base/datetime/datetime_format.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/progress_forms.h"
#include "foundation/launch/launch_switches.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"

namespace {

// The program's pictures are registered once for this test program (dm_test.cpp).

class TdmOpen : public ::testing::Test {
protected:
    // The order counts: the home directory is set and the engine started before the template is
    // written and the module is made.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        // The configuration directory is moved as well, so settings kept there do not mix with the
        // user's own.
        environment_.Set("XDG_CONFIG_HOME", (dir_.path() + "/config").toStdString());
        ruv::StartDatabaseEngine();
        file_ = (dir_.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(file_);
        module_ = std::make_unique<Tdm>();
        // The progress window records each step: the text it was given, or
        // an empty text for a step that only moved the bar.
        module_->ShowOpenProgress(QStringLiteral("Opening"), 1000, 0);
        QProgressBar* bar = DBopenProgressForm->ProgressBar;
        QLabel* label = DBopenProgressForm->Label2;
        QObject::connect(bar, &QProgressBar::valueChanged, [this, label] {
            const QString text = label->text();
            // A text equal to the last one shown counts as a step that only moved the bar. Two
            // steps captioned "Opening tables..." and nothing would be recorded as that text
            // followed by an empty one.
            progress_ << (text == shownText_ ? QString() : text);
            shownText_ = text;
        });
        // The splash is closed by the open; it stays up no time at all here.
        (new TSplashForm())->MinimumShowMs = 0;
        SplashForm()->show();
        // This makes a callback that writes down the given name, so a test can see whether the
        // module called it.
        const auto record = [this](const char* name) { return [this, name] { calls_ << name; }; };
        // The theme reaches the MiniBar first of all windows.
        module_->MiniBarApplyTheme = record("ApplyThemeToAllWindows");
    }
    void TearDown() override
    {
        // Some cases free the module themselves; the windows are the program's.
        delete DBopenProgressForm;
        // The splash is still there in a case that did not reach the open, so it is closed here
        // too.
        CloseSplashForm();
        // The module goes before the engine is stopped, since its tables and connection work
        // through the engine.
        module_.reset();
        ruv::StopDatabaseEngine();
        ResetLaunchSwitches();
    }

    // The kind of database and the file are chosen first, as connecting opens what they name.
    // OpenTables is left to the test, which can change the file in between.
    void Connect()
    {
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_);
        db.SetConnected(true);
    }
    // The statement runs on the module's own connection, so a test must have called Connect first.
    void Exec(const std::string& sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(sql);
        query.ExecSQL();
    }
    QString Value(const char* key)
    {
        QString value;
        module_->ReadDBValue(1, key, value);
        return value;
    }

    // Members are destroyed in reverse order, so the directory is removed after everything
    // declared below it.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    std::unique_ptr<Tdm> module_;
    QStringList progress_;
    QString shownText_;
    QStringList calls_;
};

// OpenTables gives up before its first step, so the splash and the progress window both stay as
// SetUp left them.
TEST_F(TdmOpen, NotConnectedDoesNothing)
{
    EXPECT_FALSE(module_->OpenTables());
    EXPECT_TRUE(progress_.isEmpty());
    EXPECT_TRUE(calls_.isEmpty());
    EXPECT_NE(DBopenProgressForm, nullptr);
    EXPECT_NE(SplashForm(), nullptr);
    EXPECT_FALSE(module_->VyrFT->GetConnected());
}

TEST_F(TdmOpen, TheTemplateOpensWithTheWholeProgressAndNoStep)
{
    Connect();
    // A flag marker of the file reaches the flag cache.
    Exec("INSERT INTO FlagMarkers (Name, Position) VALUES ('Urgent', 1)");
    // The marker was entered before this call because the flag cache is filled during the open.
    ASSERT_TRUE(module_->OpenTables());
    QStringList golden;
    golden << "Opening tables...";
    // PrepareTables moves the bar once for each of the 34 tables, without a text of its own when
    // there is nothing to convert.
    for (int i = 0; i < 34; ++i)
        golden << "";
    golden << "Activating Tables data...";
    for (int i = 0; i < 33; ++i)
        golden << "";
    golden << "Preloading data cache...";
    // Twelve of these steps are the special folder types, which move the bar whether a folder was
    // found or not. The last one follows the loading of the database's state.
    for (int i = 0; i < 12 + 1; ++i)
        golden << "";
    // Closing the window fills its bar.
    golden << "Opening Full Text Index..."
           << "Final Stage of opening database..." << "";
    // Joined into one string, a mismatch prints both whole sequences and so shows where they part.
    EXPECT_EQ(progress_.join('|').toStdString(), golden.join('|').toStdString());
    // The splash and the progress window are gone, the index beside the
    // file is open and the flag cache holds the file's flag markers.
    EXPECT_EQ(SplashForm(), nullptr);
    EXPECT_EQ(DBopenProgressForm, nullptr);
    EXPECT_TRUE(module_->VyrFT->GetConnected());
    // The index file's name is the database's with "si" added: office.zt3 has office.zt3si beside
    // it.
    EXPECT_TRUE(std::filesystem::exists(file_ + "si"));
    ASSERT_NE(module_->CacheFlagMarkers, nullptr);
    EXPECT_TRUE(module_->CacheFlagMarkers->Locate("Name", TVariant::FromWideString(u"Urgent")));
    // The option for a colour per database is off here, so the open must leave the theme alone.
    EXPECT_TRUE(calls_.isEmpty());
    // Without sign-in every session is an administrator's.
    EXPECT_TRUE(module_->SignedIn());
    EXPECT_EQ(module_->UserCaption(), "Administrator");
    for (TVelmDBTable* table : module_->ZentvTables())
        EXPECT_TRUE(table->GetActive()) << table->GetTableName();
    EXPECT_TRUE(module_->DatabaseOpen);
    EXPECT_TRUE(module_->SessionActive);
    // A type keeps its entry, with id 0, even when the file has no such folder. The list therefore
    // has twelve entries in the order of SpecialFolderTypes.
    ASSERT_EQ(module_->SpecialFolderIds.size(), 12u);
    EXPECT_EQ(module_->SpecialFolderIds.front(), (std::pair<int, int>{1370, 0}));
    EXPECT_EQ(module_->SpecialFolderIds.back(), (std::pair<int, int>{1790, 0}));
}

// The colour goes to the saved state and is then overwritten in memory, so the open can find the
// right one only by loading that state.
TEST_F(TdmOpen, TheThemeFollowsTheDatabaseWhenItKeepsItsOwn)
{
    module_->Options.SaveThemeColorPerDatabase = true;
    module_->DatabaseState.SaveThemeColorPerDatabase = true;
    // The database's state holds a colour of its own.
    module_->SetMainDatabase(QString::fromStdString(file_), QString());
    module_->DatabaseState.MainThemeColor = 0x00C8D0E0;
    module_->SaveDatabaseState(QString::fromStdString(file_));
    // A different colour in memory makes sure that the palette check below cannot pass on the
    // value left from saving.
    module_->DatabaseState.MainThemeColor = 0xFF00000F;
    Connect();
    // Type 1300 is not among the special types. Its folder is there to catch a lookup that takes
    // the first folder it meets.
    Exec("INSERT INTO Folders (FolderType, Name) VALUES (1300, 'Mailer')");
    Exec("INSERT INTO Folders (FolderType, Name) VALUES (1310, 'Inbox')");
    ASSERT_TRUE(module_->OpenTables());
    EXPECT_TRUE(calls_.contains("ApplyThemeToAllWindows"));
    EXPECT_EQ(ThemePalette.BtnFace, TColor(0x00C8D0E0));
    // The palette is shared by the whole program, so the colour is taken back before another test
    // runs.
    ResetThemePalette();
    // Type 1310 stands second in SpecialFolderTypes, so it is entry 1.
    EXPECT_EQ(module_->SpecialFolderIds[1].first, 1310);
    EXPECT_EQ(module_->SpecialFolderIds[1].second, module_->GetFolderIdByType(1310));
    // The inbox was inserted after the 1300 folder and has the higher id, so the two cannot be
    // mixed up.
    EXPECT_GT(module_->SpecialFolderIds[1].second, module_->GetFolderIdByType(1300));
}

// Each case opens its own copy of the template, with its rows entered before the open, and then
// compares the mode, the session and the dialogs.
TEST_F(TdmOpen, SignInSettles)
{
    struct Case {
        const char* name;
        std::vector<std::string> sql;
        QString mode;  // "dbmode" afterwards
        bool administratorSession;
        bool warned;  // sign-in was switched off, and the user is told
    };
    const Case cases[] = {
        {"sign-in without an administrator is switched off",
         {"INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin')",
          "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbau', 'boss')",
          "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbap', 'cipher')",
          "INSERT INTO Resources (Caption, Status) VALUES ('clerk', 3)"},
         "", true, true},
        {"sign-in with an administrator waits for one",
         {"INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin')",
          "INSERT INTO Resources (Caption, Status) VALUES ('clerk', 3)",
          "INSERT INTO Resources (Caption, Status) VALUES ('boss', 1)"},
         "signin", false, false},
        {"no dbmode", {}, "", true, false},
        {"another dbmode", {"INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'open')"}, "open", true,
         false},
    };
    // The template written by SetUp stays unopened and serves as the source of the copies.
    const std::string clean = file_;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        file_ = (dir_.path() + QString("/signin%1.zt3").arg(++n)).toStdString();
        std::filesystem::copy_file(clean, file_);
        // The connection to the last case's file is dropped before Connect names the next one.
        module_->Zentv->SetConnected(false);
        Connect();
        for (const std::string& sql : c.sql)
            Exec(sql);
        calls_.clear();
        // The module is shared by the cases, so a session left from the one before would hide
        // whether this open starts its own.
        module_->EndUserSession();
        QStringList dialogs;
        TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
            dialogs << dialog.LargeLabel->text() + "|" + dialog.MessageLabel->text();
            return 6;
        });
        ASSERT_TRUE(module_->OpenTables());
        EXPECT_EQ(Value("dbmode"), c.mode);
        EXPECT_EQ(module_->SignedIn(), c.administratorSession);
        if (c.administratorSession) {
            EXPECT_EQ(module_->UserCaption(), "Administrator");
            EXPECT_EQ(module_->UserResourceId(), "Administrator");
            // The administrator's session belongs to no row of Resources, so its id is 0.
            EXPECT_EQ(module_->CurrentUserId(), 0);
        }
        EXPECT_EQ(dialogs, c.warned ? QStringList{"Warning|This database required signing in, but none of "
                                                  "its users is an administrator. Signing in has been switched off."}
                                    : QStringList{});
        // Only the first case has rows and ends with an empty mode. There the two stored sign-in
        // values must have been cleared together with the mode.
        if (c.mode.isEmpty() && !c.sql.empty()) {
            EXPECT_EQ(Value("dbau"), "");
            EXPECT_EQ(Value("dbap"), "");
        }
        // The same table objects are used for the next file, so they are closed before the
        // connection changes.
        for (TVelmDBTable* table : module_->ZentvTables())
            table->SetActive(false);
    }
}

// The table loses its FolderId column while the index name ByFolderId is taken by another column.
// The upgrade that restores the column and its index then runs into the existing name.
TEST_F(TdmOpen, AFailingUpgradeTextLeavesWithTheEnginesError)
{
    Connect();
    // The index goes first, as it is built on the column that the next statement drops.
    Exec("DROP INDEX Resources.ByFolderId");
    Exec("ALTER TABLE Resources DROP FolderId");
    Exec("CREATE INDEX ByFolderId ON Resources(Caption)");
    EXPECT_THROW(module_->OpenTables(), ruv::ERUVException);
    // The step's caption is shown before the step runs, so the last text names the table that
    // failed.
    EXPECT_EQ(progress_.last(), "Converting Resources...");
    // The splash went first; nothing after the failing step ran.
    EXPECT_EQ(SplashForm(), nullptr);
    // The exception leaves OpenTables before its closing call, so the progress window is still
    // there for the caller to deal with.
    EXPECT_NE(DBopenProgressForm, nullptr);
    EXPECT_FALSE(module_->VyrFT->GetConnected());
    EXPECT_FALSE(module_->DatabaseOpen);
    EXPECT_FALSE(module_->SessionActive);
}

TEST_F(TdmOpen, TheModuleIsFreedAfterADatabaseWasOpenedAndClosed)
{
    Connect();
    ASSERT_TRUE(module_->OpenTables());
    EXPECT_TRUE(module_->WriteDBValue("vltps", "x"));
    // Tables are closed first, then the connection, then the module. Each of them depends on the
    // one released after it.
    for (TVelmDBTable* table : module_->ZentvTables())
        table->SetActive(false);
    module_->Zentv->SetConnected(false);
    module_.reset();
    // Reaching this line is the result: the module was freed without a crash.
    SUCCEED();
}

TEST_F(TdmOpen, TheSectionWindowsSeeTheDatabaseAndTheSignedInUser)
{
    EXPECT_FALSE(module_->Connected());
    EXPECT_FALSE(module_->SignedIn());
    Connect();
    ASSERT_TRUE(module_->OpenTables());
    EXPECT_TRUE(module_->Connected());
    module_->EndUserSession();
    EXPECT_FALSE(module_->SignedIn());
    // The user is filled in by hand, without a sign-in, to check what the module answers from
    // these fields alone.
    module_->UserSignedIn = true;
    module_->CurrentUser.Caption = "Ann";
    module_->CurrentUser.ResourceID = "R-7";
    module_->CurrentUser.ImageIndex = 4;
    // Permission n lies at offset 3 + n, so these are permissions 19 and 14. They are what lets
    // Print and Export pass below while Import is refused.
    module_->CurrentUser.Permissions[3 + 19] = 1;
    module_->CurrentUser.Permissions[3 + 14] = 1;
    EXPECT_TRUE(module_->SignedIn());
    EXPECT_EQ(module_->UserCaption(), "Ann");
    EXPECT_EQ(module_->UserResourceId(), "R-7");
    EXPECT_EQ(module_->UserImageIndex(), 4);
    EXPECT_TRUE(module_->HasRight("Print"));
    EXPECT_FALSE(module_->HasRight("Import"));
    EXPECT_TRUE(module_->HasRight("Export"));
    // Names of rights are compared with their case, and an unknown name is refused.
    EXPECT_FALSE(module_->HasRight("print"));
    EXPECT_TRUE(module_->HasPermission(19));
    // Permission numbers run from 1 to 113, so 0 and 114 lie just outside at either end and are
    // refused.
    EXPECT_FALSE(module_->HasPermission(0));
    EXPECT_FALSE(module_->HasPermission(114));
    module_->CurrentUser.Permissions.resize(300);  // a block of another length refuses all
    EXPECT_FALSE(module_->HasRight("Print"));
    for (TVelmDBTable* table : module_->ZentvTables())
        table->SetActive(false);
    module_->Zentv->SetConnected(false);
    // UserSignedIn was not reset. The answer changes because a user counts as signed in only while
    // the database is connected.
    EXPECT_FALSE(module_->SignedIn());
    EXPECT_EQ(module_->UserCaption(), "");
}

// Adds one row through the table object and answers its id.
int AddTableRow(TVelmDBTable& table, const std::function<void(TVelmDBTable&)>& fill)
{
    table.Append();
    fill(table);
    table.Post();
    // The id is given out when the row is posted, so it is asked for afterwards.
    return int(table.GetLastAutoIncValue("id"));
}

// A row filed under a folder with its title.
int AddFiledRow(TVelmDBTable& table, const char* folderField, int folder, const char* titleField, const QString& title)
{
    return AddTableRow(table, [&](TVelmDBTable& t) {
        t.SetAsInteger(folderField, folder);
        t.SetAsWideString(titleField, title);
    });
}

// One row is made for each kind of item and entered as the current one. The links are then
// compared section by section, including items whose row is gone and a closed connection.
TEST_F(TdmOpen, TheCurrentItemsLinkComesFromItsRow)
{
    Tdm& m = *module_;
    Connect();
    ASSERT_TRUE(m.OpenTables());
    // The fraction .75 is six in the evening. A link that carried the time or rounded up to the
    // next day would differ.
    const TDateTime when = 46008.75;  // the link takes the day only
    const QString day = QStringLiteral("17-12-2025");  // day 46008, whatever the locale
    TDatabaseStateOptions& s = m.DatabaseState;
    // The folder numbers 41 to 48 differ from one another, so a link built from the wrong row or
    // field shows up. No folder rows are needed for them.
    s.CurrentTaskID = AddFiledRow(*m.TaskEvents, "FolderId", 41, "Subject", "Pay rent");
    s.CurrentContactID = AddFiledRow(*m.Contacts, "Folder", 42, "FileAs", "Doe, Jane");
    m.CurrentAppointmentID = AddTableRow(*m.DayViewEvents, [when](TVelmDBTable& t) {
        t.SetAsDateTime("StartDate", when);
        t.SetAsWideString("ResourceID", "R-7");
        t.SetAsWideString("Subject", "Dentist");
    });
    s.CurrentBookmarkID = AddFiledRow(*m.Bookmarks, "FolderId", 43, "Title", "News");
    s.CurrentResID = AddFiledRow(*m.Resources, "FolderId", 44, "Caption", "Beamer");
    s.CurrentMailID = AddFiledRow(*m.EmailList, "FolderId", 45, "Subject", "Hello");
    // Notes, journals and spreadsheets are rows of Folders themselves, so their title is the
    // folder's name.
    s.CurrentNoteID = AddTableRow(*m.Folders, [](TVelmDBTable& t) { t.SetAsWideString("Name", "Ideas"); });
    m.CurrentJournalID = AddTableRow(*m.Folders, [when](TVelmDBTable& t) {
        t.SetAsWideString("Name", "Monday");
        t.SetAsDateTime("CreationDate", when);
    });
    s.CurrentMindscapeCellDBId = AddFiledRow(*m.MindMapRecs, "MindMapId", 46, "TitleText", "Plan \u00c5");
    s.CurrentPlannerEventDBId = AddFiledRow(*m.PlannerRecs, "PlannerId", 47, "Description", "Trip");
    s.CurrentFinanceTransID = AddFiledRow(*m.FinanceTrans, "FolderId", 48, "TransactionRef", "INV-9");
    s.CurrentSpreadSheetID = AddTableRow(*m.Folders, [](TVelmDBTable& t) { t.SetAsWideString("Name", "Budget"); });

    auto id = [](int value) { return QString::number(value); };
    const struct {
        int section;
        QString url;
        QString title;
    } cases[] = {
        {0, "", ""},
        {1, "calendar://" + day + "@" + id(m.CurrentAppointmentID) + "^R-7", "Dentist"},
        {2, "contact://42/" + id(s.CurrentContactID), "Doe, Jane"},
        {3, "task://41/" + id(s.CurrentTaskID), "Pay rent"},
        {4, "plennick://id." + id(s.CurrentNoteID), "Ideas"},
        {5, "journal://" + day + "@" + id(m.CurrentJournalID), "Monday"},
        {6, "mindscapeblock://46/" + id(s.CurrentMindscapeCellDBId), "Plan \u00c5"},
        {7, "planner://47/" + id(s.CurrentPlannerEventDBId), "Trip"},
        {8, "", ""},
        {9, "emailer://45/" + id(s.CurrentMailID), "Hello"},
        {10, "urlbookmark://43/" + id(s.CurrentBookmarkID), "News"},
        {11, "", ""},
        {12, "financetrans://48/" + id(s.CurrentFinanceTransID), "INV-9"},
        {13, "resource://44/" + id(s.CurrentResID), "Beamer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        m.SetCurrentSection(c.section);
        EXPECT_EQ(m.GetCurrentItemURL(false), c.url);
        // With true, a space and the title follow the link. Where there is no link, the title is
        // left out as well.
        EXPECT_EQ(m.GetCurrentItemURL(true), c.url.isEmpty() ? QString() : c.url + " " + c.title);
        EXPECT_EQ(m.CurrentItemId(c.section) > 0, !c.url.isEmpty());
    }
    // A spreadsheet folder shown in finance: the spreadsheet's link.
    m.SetCurrentFolder(12, 1740, 5, "Sheets");
    m.SetCurrentSection(12);
    // The folder's type, 1740, makes finance answer with the spreadsheet and not with the
    // transaction, although both are set.
    EXPECT_EQ(m.CurrentItemId(12), s.CurrentSpreadSheetID);
    EXPECT_EQ(m.GetCurrentItemURL(true), "financesheet://" + id(s.CurrentSpreadSheetID) + " Budget");
    m.SetCurrentFolder(12, 1700, 0, "");
    // An item whose row has gone: a template link is not made; a note's
    // link is its id alone, with an empty title.
    s.CurrentTaskID = 99999;
    // A note's link needs nothing from its row, while a task's link takes the folder number from
    // there. This is why the two behave differently once the rows are gone.
    s.CurrentNoteID = 99998;
    m.SetCurrentSection(3);
    EXPECT_EQ(m.GetCurrentItemURL(true), "");
    m.SetCurrentSection(4);
    EXPECT_EQ(m.GetCurrentItemURL(false), "plennick://id.99998");
    // The space before the title stays even though the title is empty.
    EXPECT_EQ(m.GetCurrentItemURL(true), "plennick://id.99998 ");
    // No current item, or no connection: nothing.
    s.CurrentNoteID = 0;
    EXPECT_EQ(m.GetCurrentItemURL(false), "");
    s.CurrentContactID = -1;
    m.SetCurrentSection(2);
    EXPECT_EQ(m.GetCurrentItemURL(false), "");
    // This bookmark gives a link while connected, so the empty answer at the end comes from the
    // closed connection and not from a missing item.
    s.CurrentBookmarkID = AddTableRow(*m.Bookmarks, [](TVelmDBTable& t) { t.SetAsWideString("Title", "x"); });
    m.SetCurrentSection(10);
    EXPECT_FALSE(m.GetCurrentItemURL(false).isEmpty());
    for (TVelmDBTable* table : m.ZentvTables())
        table->SetActive(false);
    m.Zentv->SetConnected(false);
    EXPECT_EQ(m.GetCurrentItemURL(false), "");
}

// The test needs no database, because the module keeps the shown folders in memory.
TEST_F(TdmOpen, EachSectionKeepsTheFolderItShows)
{
    Tdm& m = *module_;
    for (int section = 0; section < 14; ++section)
        EXPECT_EQ(m.FolderCaption(section), "");
    m.SetCurrentFolder(2, 205, 17, "Friends");
    m.SetCurrentFolder(4, 300, 0, "");  // the top folder: no caption
    EXPECT_EQ(m.FolderCaption(2), "Friends");
    EXPECT_EQ(m.CurrentFolders[2].Type, 205);
    EXPECT_EQ(m.CurrentFolders[2].Id, 17);
    EXPECT_EQ(m.FolderCaption(4), "");
    // Sections run from 0 to 13. A number outside is ignored when setting, and reading it gives an
    // empty caption.
    m.SetCurrentFolder(14, 1, 1, "out of range");
    m.SetCurrentFolder(-1, 1, 1, "out of range");
    EXPECT_EQ(m.FolderCaption(14), "");
    EXPECT_EQ(m.FolderCaption(-1), "");
    // Home, reports and the vault have no current item.
    for (int section : {0, 8, 11, 14, -1})
        EXPECT_EQ(m.CurrentItemId(section), -1) << section;
}

} // namespace

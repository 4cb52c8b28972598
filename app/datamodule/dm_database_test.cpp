// Opening, creating and closing databases through the data module.
#include "app/datamodule/dm_test_support.h"

#include "app/splash/splash_form.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/appstate/app_state.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/progress_forms.h"
#include "testing/support/python_reference.h"
#include "foundation/folders/folders.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>

#include <sys/stat.h>

namespace {

// A section window that records when it is asked and may refuse to close.
class TRecordingWindow : public QWidget {
public:
    TRecordingWindow(int code, QList<int>& asked, bool refuse) : code_(code), asked_(asked), refuse_(refuse) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The code is noted before the answer is given, so a window that refuses is still in the
        // list; that is why the third case below ends with 4.
        asked_ << code_;
        // Accepting does not by itself delete the widget, and nothing here sets delete-on-close,
        // so a section pointer that turns null after a close is the module's doing.
        event->setAccepted(!refuse_);
    }

private:
    int code_;
    // Held by reference, so the list has to outlive the window; tests delete windows that stayed
    // open before their list goes out of scope.
    QList<int>& asked_;
    bool refuse_;
};

using TdmSectionWindows = TdmTestBase;

TEST_F(TdmSectionWindows, AreAskedInTheirOrderAndTheFirstRefusalStops)
{
    // The expected order is not numeric: 9 comes before 3 and 7 before 6. Code 0 is the home
    // window, asked first and only when includeHome is set. In the last case 4 refuses, so 5 and
    // those after it are never asked.
    struct Case {
        bool includeHome;
        int refusing;  // -1: none
        QList<int> asked;
        bool result;
    } cases[] = {
        {false, -1, {9, 3, 2, 1, 4, 5, 7, 6, 8, 10, 11, 13, 12}, true},
        {true, -1, {0, 9, 3, 2, 1, 4, 5, 7, 6, 8, 10, 11, 13, 12}, true},
        {false, 4, {9, 3, 2, 1, 4}, false},
    };
    for (const Case& c : cases) {
        QList<int> asked;
        // Every slot gets a fresh window per case, since accepted closes emptied some slots in the
        // case before.
        for (int code = 0; code < 14; ++code)
            module->SectionWindows[code] = new TRecordingWindow(code, asked, code == c.refusing);
        EXPECT_EQ(module->CloseSectionWindows(c.includeHome), c.result);
        EXPECT_EQ(asked, c.asked);
        for (int code = 0; code < 14; ++code) {
            // A window is gone only if it was asked and agreed. With 4 refusing, 9, 3, 2 and 1 are
            // gone, 4 was asked but stays, and 0 and 5 to 13 stay untouched.
            const bool gone = c.asked.contains(code) && code != c.refusing;
            EXPECT_EQ(module->SectionWindows[code].isNull(), gone) << code;
            // Frees the windows that stayed open, which still refer to this round's list; for
            // those already gone this deletes a null pointer, which does nothing.
            delete module->SectionWindows[code].data();
        }
    }
}

TEST_F(TdmSectionWindows, MissingWindowsAreSkipped)
{
    QList<int> asked;
    // Only one slot is filled, so the walk has to pass empty slots both before and after it
    // without stopping or reporting a refusal.
    module->SectionWindows[7] = new TRecordingWindow(7, asked, false);
    EXPECT_TRUE(module->CloseSectionWindows(true));
    EXPECT_EQ(asked, QList<int>{7});
    EXPECT_TRUE(module->SectionWindows[7].isNull());
}

// A data module with the engine running, the template as two local
// files, every message dialog recorded and the MiniBar's repaints counted.
class TdmDatabase : public TdmTestBase {
protected:
    void SetUp() override
    {
        // The engine runs before the base class sets up the module, and TearDown takes them down
        // in the opposite order.
        ruv::StartDatabaseEngine();
        TdmTestBase::SetUp();
        office = dir.path() + "/office.zt3";
        family = dir.path() + "/family.zt3";
        // Written once and then copied, so both files start with the same tables and differ only
        // by path; a test can tell which one is open by name alone.
        schema::WriteTemplate(office.toStdString());
        ASSERT_TRUE(QFile::copy(office, family));
        // Each file has its empty index beside it, as a new database gets.
        for (const QString& file : {office, family})
            ASSERT_TRUE(QFile::copy(ZT_BINARY_DIR "/bin/System/Defaults.ds3si", file + "si"));
        module->DatabaseHooks.RepaintMiniBar = [this] { ++repaints; };
    }
    void TearDown() override
    {
        // The module goes first, so that its connections never outlive the engine they work
        // through.
        module.reset();
        ruv::StopDatabaseEngine();
    }
    // Opens FileName as the recent list does.
    void openThroughRecentList(const QString& FileName) { module->mruDatabasesClick(FileName); }

    QString office, family;
    int repaints = 0;
    QStringList dialogs;
    // Every message is answered with yes instead of being shown, so no test waits for a user.
    // Declared after the list it fills, it is destroyed before that list.
    TScopedDynaMessPresenter presenter{[this](TteDynaMess& d) {
        dialogs << d.MessageLabel->text();
        return int(mrYesSlot);
    }};
};

TEST_F(TdmDatabase, OpeningSetsTheCurrentFileAndTheRecentListAndClosingSavesTheState)
{
    openThroughRecentList(office);
    EXPECT_TRUE(module->DatabaseOpen);
    EXPECT_EQ(module->DatabaseFileName(), office);
    EXPECT_EQ(module->Options.mruDatabases.Items(), QStringList{office});
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(module->VyrFT->GetConnected());
    // A value set only in memory; finding 41 in the file afterwards shows that closing wrote it,
    // and the -1 shows that the state was reset after the saving, not before.
    module->DatabaseState.CurrentTaskID = 41;
    module->CloseDatabase();
    EXPECT_FALSE(module->Connected());
    EXPECT_FALSE(module->VyrFT->GetConnected());
    EXPECT_TRUE(module->DatabaseFileName().isEmpty());
    EXPECT_EQ(module->DatabaseState.CurrentTaskID, -1);
    QFile states(dir.path() + "/DatabaseStates.ini");
    ASSERT_TRUE(states.open(QIODevice::ReadOnly));
    const QByteArray text = states.readAll();
    EXPECT_TRUE(text.contains("[office0]"));
    EXPECT_TRUE(text.contains("CurrentTaskID=41"));
}

TEST_F(TdmDatabase, AFileOpenedAfterAReadOnlyOneCanBeChanged)
{
    // The write permission has to be gone before the opening, because the connection is expected
    // to come up read-only from the file's own mode.
    ASSERT_TRUE(QFile::setPermissions(office, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    openThroughRecentList(office);
    ASSERT_TRUE(module->DatabaseOpen);
    EXPECT_TRUE(module->Zentv->EngineDatabase()->ReadOnly);
    EXPECT_ANY_THROW({
        module->Contacts->Append();
        module->Contacts->Post();
    });
    // Drops the row that could not be posted, so the next opening does not start with an
    // unfinished insert.
    module->Contacts->Cancel();

    // The same module and connection are used again, so the read-only flag has to be worked out
    // anew for the second file instead of staying set.
    openThroughRecentList(family);
    ASSERT_TRUE(module->DatabaseOpen);
    EXPECT_EQ(module->EngineDatabaseFileName(), family);
    EXPECT_FALSE(module->Zentv->EngineDatabase()->ReadOnly);
    module->Contacts->Append();
    module->Contacts->SetAsString("FirstName", "Ada");
    EXPECT_NO_THROW(module->Contacts->Post());
    // Closed first, so the separate program below reads what reached the file. The exact output, a
    // heading and one name, also shows that the refused row left no trace.
    module->CloseDatabase();
    EXPECT_EQ(RunProgram({ZT_ZTSQL, "-c", "SELECT FirstName FROM Contacts",
                          family.toStdString()})
                  .output,
              "FirstName\nAda\n");
}

TEST_F(TdmDatabase, TheOpenFileChosenAgainIsNotEvenClosed)
{
    openThroughRecentList(office);
    // Counted after the first opening, so a later difference could come only from the two repeated
    // choices.
    const int before = repaints;
    openThroughRecentList(office);
    // The path differs from the open one only in case, so it is expected to be taken as the same
    // file.
    module->mruDatabasesClick(QString(office).replace("office", "OFFICE"));
    EXPECT_EQ(repaints, before);
    EXPECT_TRUE(module->DatabaseOpen);
}

TEST_F(TdmDatabase, ASectionWindowThatStaysOpenKeepsTheOldDatabaseWithoutAMessage)
{
    openThroughRecentList(office);
    QList<int> asked;
    module->SectionWindows[2] = new TRecordingWindow(2, asked, true);
    openThroughRecentList(family);
    EXPECT_TRUE(module->DatabaseOpen);
    EXPECT_EQ(module->EngineDatabaseFileName(), office);
    EXPECT_EQ(module->DatabaseFileName(), office);
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join("|").toStdString();
    // Shows that the old file stayed because a window was asked and refused, not because the
    // opening ended earlier for some other reason.
    EXPECT_FALSE(asked.isEmpty());
    // With the refusing window gone the same choice goes through, so the refusal left nothing
    // behind that blocks a later opening.
    delete module->SectionWindows[2].data();
    openThroughRecentList(family);
    EXPECT_EQ(module->EngineDatabaseFileName(), family);
}

TEST_F(TdmDatabase, AnEngineErrorWhileTheTablesOpenLeavesNoDatabaseAndIsShown)
{
    {
        // A connection of its own damages the file and is closed again before the module opens it.
        TVelmDB db("Broken");
        db.UseLocalEngine("Broken");
        db.SetDatabaseFileName(family.toStdString());
        db.SetConnected(true);
        // The index goes before the column it covers, then its name returns over Caption. The file
        // remains a readable database, so the failure comes only when the tables are opened, after
        // the connection is up.
        for (const char* sql : {"DROP INDEX Resources.ByFolderId", "ALTER TABLE Resources DROP FolderId",
                                "CREATE INDEX ByFolderId ON Resources(Caption)"}) {
            TVelmDBQuery query(&db);
            query.GetSQL()->SetText(sql);
            query.ExecSQL();
        }
        db.SetConnected(false);
    }
    openThroughRecentList(family);
    EXPECT_FALSE(module->Connected());
    EXPECT_FALSE(module->DatabaseOpen);
    EXPECT_TRUE(module->DatabaseFileName().isEmpty());
    // A name enters the recent list only after a successful opening.
    EXPECT_FALSE(module->Options.mruDatabases.Items().contains(family));
    // The progress window has to be closed on the error path too, not just at the normal end.
    EXPECT_EQ(DBopenProgressForm, nullptr);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith("Unable to access the database.\n\n"));
    EXPECT_TRUE(dialogs[0].contains("Native error")) << dialogs[0].toStdString();
    // The module is usable again.
    openThroughRecentList(office);
    EXPECT_TRUE(module->DatabaseOpen);
}

// A private program folder with the template (and, when asked, the index
// template) for the create command, whose save dialog answers FileName.
class TdmCreate : public TdmDatabase {
protected:
    // A failed assertion in here leaves only this helper, not the test that called it.
    void install(bool withIndexTemplate)
    {
        QDir().mkpath(dir.path() + "/prog/System");
        ASSERT_TRUE(QFile::copy(office, dir.path() + "/prog/System/Defaults.ds3"));
        if (withIndexTemplate) {
            ASSERT_TRUE(QFile::copy(ZT_BINARY_DIR "/bin/System/Defaults.ds3si", dir.path() + "/prog/System/Defaults.ds3si"));
        }
        SetProgramFolder(dir.path() + "/prog");
    }
    void TearDown() override
    {
        // The program folder is set outside the fixture and would otherwise carry over into later
        // tests.
        SetProgramFolder({});
        TdmDatabase::TearDown();
    }
    void create(const QString& FileName)
    {
        // The answer refers to this call's FileName, so the former presenter is put back before
        // returning.
        const TFileDialogPresenter old = SetFileDialogPresenter([&](TFileDialog& d) {
            d.FileName = FileName;
            return true;
        });
        module->actCreateDatabaseExecute();
        SetFileDialogPresenter(old);
    }
    static void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

TEST_F(TdmCreate, OverAnExistingNameTheStaleIndexGoesWithOrWithoutATemplate)
{
    for (bool withIndexTemplate : {false, true}) {
        SCOPED_TRACE(withIndexTemplate);
        install(withIndexTemplate);
        const QString target = dir.path() + "/fresh.zt3";
        // Plain text instead of a database, so the opening can succeed only if the file was really
        // replaced.
        writeFile(target, "an older file under that name");
        writeFile(dir.path() + "/fresh.zt3si", "the old database's index");
        // Given without an extension; the target checked below shows that .zt3 is added.
        create(dir.path() + "/fresh");
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join("|").toStdString();
        EXPECT_TRUE(module->DatabaseOpen);
        EXPECT_EQ(module->DatabaseFileName(), target);
        EXPECT_TRUE(module->VyrFT->GetConnected());
        module->CloseDatabase();
        // QFile::copy does not overwrite, so the templates are removed before the second round
        // installs them again.
        QFile::remove(dir.path() + "/prog/System/Defaults.ds3");
        QFile::remove(dir.path() + "/prog/System/Defaults.ds3si");
    }
}

TEST_F(TdmCreate, ANewDatabaseItsIndexItsJournalAndItsBackupAreTheOwnersAlone)
{
    // Under this mask a new file normally gets 0644, so 0600 has to be the module's doing whatever
    // mask the test was started with.
    const mode_t previous = ::umask(022);
    install(true);
    // The hex digits stand for owner, user, group and others, so the template is readable by
    // everyone. QFile::copy carries permissions over, so a plain copy would be 0644.
    QFile::setPermissions(dir.path() + "/prog/System/Defaults.ds3", QFileDevice::Permissions(0x6644));
    const QString target = dir.path() + "/fresh.zt3";
    create(dir.path() + "/fresh");
    ASSERT_TRUE(module->DatabaseOpen) << dialogs.join("|").toStdString();
    EXPECT_EQ(FileModeOf(target), "0o600");
    EXPECT_EQ(FileModeOf(dir.path() + "/fresh.zt3si"), "0o600");
    // A change inside a transaction brings the journal file into being; it is expected to be there
    // still after the commit, when its mode is read.
    module->StartTransaction();
    TVelmDBQuery insert(module->Zentv.get());
    insert.GetSQL()->SetText("INSERT INTO Links (FromId) VALUES (1)");
    insert.ExecSQL();
    EXPECT_TRUE(module->CommitTransaction());
    EXPECT_EQ(FileModeOf(target + "-journal"), "0o600");
    module->CopyDatabaseTo(dir.path() + "/backup.zt3");
    EXPECT_EQ(FileModeOf(dir.path() + "/backup.zt3"), "0o600");
    module->CloseDatabase();
    ::umask(previous);
}

TEST_F(TdmCreate, AFailedCopyLeavesNothingUnderTheChosenName)
{
    install(false);
    // The folder does not exist, so the copy cannot succeed.
    const QString target = dir.path() + "/missing folder/new.zt3";
    create(target);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0], target + "\n\nUnable to create this database. Make sure you have enough disk space and you "
                                   "have appropriate write permissions.");
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(module->Connected());
}

TEST_F(TdmCreate, TheOpenDatabaseCannotBeCreatedAgain)
{
    install(false);
    openThroughRecentList(office);
    // The refusal comes before any copying, so the open file is neither overwritten nor closed.
    create(office);
    EXPECT_EQ(dialogs, QStringList{office + "\n\nThis database you have chosen is already loaded and open and cannot "
                                            "be created."});
    EXPECT_TRUE(module->DatabaseOpen);
}

TEST_F(TdmDatabase, ProgressWindowsStandBelowTheSplashAndAreCentredWithout)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (bool splash : {false, true}) {
        SCOPED_TRACE(splash);
        std::unique_ptr<TSplashForm> form;
        if (splash) {
            form = std::make_unique<TSplashForm>();
            form->MinimumShowMs = 0;
        }
        ASSERT_EQ(SplashVisible, splash);
        module->ShowOpenProgress("Opening ... office.zt3", 78, 0);
        ASSERT_NE(DBopenProgressForm, nullptr);
        const QPoint open = DBopenProgressForm->pos();
        module->ShowProgress("Working", 10, 0);
        ASSERT_NE(DBProgressForm, nullptr);
        const QPoint general = DBProgressForm->pos();
        // The window is taken as 378 by 141. On a 1920 by 1080 screen x is 771 and y is 469, or
        // 729 with the splash; on a very small screen negative results are raised to 0.
        const int x = (screen.width() - 378) / 2;
        const int y = (screen.height() - 141) / 2 + (splash ? 260 : 0);
        EXPECT_EQ(open, QPoint(std::max(0, x), std::max(0, y)));
        EXPECT_EQ(general, open);
        EXPECT_TRUE(module->CloseOpenProgress());
        EXPECT_TRUE(module->CloseProgress());
        // Once the windows are gone, closing or updating reports false instead of failing.
        EXPECT_FALSE(module->CloseOpenProgress());
        EXPECT_FALSE(module->UpdateProgress("x", 1));
        form.reset();
        // The flag is shared by the whole program, and the last round raised it, so it is lowered
        // for the tests that follow.
        SplashVisible = false;
    }
}

TEST_F(TdmDatabase, TheOpenProgressMidwayScreenshot)
{
    module->ShowOpenProgress("Opening ... office.zt3", 78, 0);
    // Each step moves the bar by one, so thirty steps out of 78 leave it at 30; the last one
    // brings the text that Label2 must show.
    for (int i = 0; i < 30; ++i)
        module->StepOpenProgress(i == 29 ? "Activating Tables data..." : "");
    ASSERT_NE(DBopenProgressForm, nullptr);
    EXPECT_EQ(DBopenProgressForm->ProgressBar->value(), 30);
    EXPECT_EQ(DBopenProgressForm->Label2->text(), "Activating Tables data...");
    EXPECT_EQ(DBopenProgressForm->Label3->text(), "Opening ... office.zt3");
    // Saving an image does not create folders, so the folder is made first.
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    EXPECT_TRUE(DBopenProgressForm->grab().save(ZT_BINARY_DIR "/screenshots/open-progress.png"));
    module->CloseOpenProgress();
}

} // namespace

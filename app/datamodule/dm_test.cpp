// The data module's life cycle and its start-up settings.
#include "app/datamodule/dm.h"
#include "app/settings/app_options.h"

#include "app/settings/app_settings.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/base/constants.h"
#include "foundation/launch/launch_switches.h"
#include "foundation/desktop/autostart.h"
#include "foundation/appstate/app_state.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"

namespace {

// The data module loads its pictures from the program's set, as in Zentavo;
// this registers them for every test of this program.
[[maybe_unused]] const bool zentavoPictures = (UseProgramResources(ZentavoArtwork()), true);

TEST(Tdm, RaisesThePageCacheBeforeAnyDatabaseOpens)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    // Starting from a low value shows that creating the module changes this global, and that it
    // was not at 4096 already.
    ruv::DefaultPageCacheSize = 30;
    Tdm module;
    EXPECT_EQ(ruv::DefaultPageCacheSize, 4096);
}

// Follows two global options through a whole cycle: read from the file when the module is created,
// changed in memory, written by SaveSettings and read back as text. The global dm pointer must
// name the module while it lives and be null afterwards.
TEST(Tdm, LoadsAtCreationSavesOnRequestAndUnregistersOnDestruction)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    {
        // The inner block closes the file, which flushes it, before the module reads it.
        QFile settings(dir.path() + "/ZentavoSettings.ini");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[App]\r\nWantGecko=1\r\n");
    }
    CheckDefaultMailClient = true;  // absent from the file: stays
    // The opposite of the file's value, so a true after creation can only have come from the file.
    WantGecko = false;
    {
        Tdm module;
        EXPECT_EQ(dm, &module);
        EXPECT_TRUE(WantGecko);
        EXPECT_TRUE(CheckDefaultMailClient);
        // Changes memory only; the 0 expected in the file below has to come from the SaveSettings
        // call.
        CheckDefaultMailClient = false;
        module.SaveSettings();
    }
    EXPECT_EQ(dm, nullptr);
    QFile settings(dir.path() + "/ZentavoSettings.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    EXPECT_TRUE(text.contains("CheckDefaultMailClient=0")) << text.constData();
    EXPECT_TRUE(text.contains("WantGecko=1")) << text.constData();
    // This global outlives the test, so it is put back for the tests that run later in the same
    // process.
    WantGecko = false;
}

// Both options are set to true beforehand and must still be true after a load that fails: creation
// neither throws nor resets them.
TEST(Tdm, AnUnreadableSettingsFileLeavesTheStartValues)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir(dir.path()).mkdir("ZentavoSettings.ini"));
    CheckDefaultMailClient = true;
    WantGecko = true;
    Tdm module;
    EXPECT_TRUE(CheckDefaultMailClient);
    EXPECT_TRUE(WantGecko);
    WantGecko = false;
}

// Checks the number and size of the pictures in each shared list, then loads again to show that a
// second call adds nothing.
TEST(Tdm, FillsTheSharedPictureListsOnceAtCreation)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    const struct {
        TVelmPngImageList* list;
        int count;
        int size;
    } expected[] = {
        {module.ImageListSmall, 558, 16},          {module.ImageListSectionsSmall, 16, 16},
        {module.ImageListSectionsMedium, 16, 24},  {module.ImageListSectionsLarge, 16, 32},
        {module.ImageListUsers, 200, 16},          {module.ImageListBrowser, 14, 16},
        {module.ImageListMain32, 44, 32},          {module.ImageListMain24, 44, 24},
        {module.ImageListMain16, 44, 16},          {module.ImageListFolders, 61, 16},
        {module.ImageListFlagMarkers, 1, 16},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(e.list->Count(), e.count);
        QSize size;
        // The last index, such as 557 in a list of 558, is read because it exists only if the list
        // was filled to its end.
        e.list->GetImageSize(e.list->Count() - 1, size);
        EXPECT_EQ(size, QSize(e.size, e.size)) << e.count;
    }
    // If this appended instead of returning early, the small list would grow from 558 pictures to
    // 1116.
    module.LoadImageLists();
    for (const auto& e : expected)
        EXPECT_EQ(e.list->Count(), e.count);
}

// Creates missing parent folders and replaces existing content. A failed ASSERT leaves only this
// helper, so the calling test is marked as failed but carries on.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A data module in a private program home, with the launching switches put
// back afterwards.
class TdmCreation : public ::testing::Test {
protected:
    // Runs before the test body, so a module created there already sees the private folders. The
    // launching switches are process-wide and are reset on both sides of each test, so that no
    // value passes from one test to the next.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        environment_.Set("XDG_CONFIG_HOME", (dir_.path() + "/config").toStdString());
        ResetLaunchSwitches();
    }
    void TearDown() override { ResetLaunchSwitches(); }
    QString dataFiles() const { return dir_.path() + "/Data Files"; }
    QTemporaryDir dir_;
    // Declared after dir_ and therefore destroyed before it, while the folder the variables point
    // to still exists.
    ScopedEnvironment environment_;
};

// Covers what a new module holds before any database is open or user signed in: its tables and
// their order, the timers, the empty state and the default options.
TEST_F(TdmCreation, OwnsItsDatabaseObjectsTimersAndStateAtCreation)
{
    Tdm module;
    ASSERT_TRUE(module.Zentv);
    EXPECT_EQ(module.Zentv->DatabaseName(), "Zentv");
    const char* const names[] = {"Contacts", "FlagMarkers", "PlannerRecs", "Folders", "PlannerProperties",
                                 "NoteProperties", "MindMapProperties", "DiaryProperties", "Links", "Resources",
                                 "DayViewEvents", "CellLinks", "MindMapRecs", "AppCategories", "TaskCategories",
                                 "AppTypes", "TaskTypes", "PlannerCategories", "TaskEvents", "Vault", "Bookmarks",
                                 "EmailList", "EmailBody", "EmailAccounts", "EMailRules", "pop3UIDL",
                                 "FileLinkProperties", "ResourceCategories", "ResourceTypes", "SpreadSheets",
                                 "FinanceTrans", "FinanceTransTypes", "FinanceTransCategories"};
    const auto tables = module.ZentvTables();
    // Position matters as much as name: tables[i] must carry names[i]. The loop is bounded by the
    // module's list, so a table added there needs its name at the same place above, or the read
    // runs past the array.
    for (size_t i = 0; i < tables.size(); ++i) {
        ASSERT_NE(tables[i], nullptr) << i;
        EXPECT_EQ(tables[i]->GetTableName(), names[i]);
    }
    // Index 24 is "EMailRules" in the list above, which ties the named member to its slot.
    EXPECT_EQ(module.EmailRules.get(), tables[24]);
    EXPECT_EQ(module.CommonStuff->DatabaseName(), "CommonStuff");
    EXPECT_EQ(module.PhraseProperties->GetTableName(), "PhraseProperties");
    EXPECT_TRUE(module.IndexObjectsMade);
    EXPECT_EQ(module.VyrFT->DatabaseName(), "VyrFT");
    EXPECT_EQ(module.FTLexicon->GetTableName(), "FTLexicon");
    for (TVelmDBTable* cache : module.CacheTables())
        EXPECT_NE(cache, nullptr);

    // Intervals are in milliseconds: ten seconds here and thirty minutes for the mail check. The
    // reminder timer has its interval at creation but must not be running yet.
    EXPECT_EQ(module.ReminderTimer->interval(), 10000);
    EXPECT_FALSE(module.ReminderTimer->isActive());
    EXPECT_EQ(module.MailCheckerTimer->interval(), 1800000);
    EXPECT_FALSE(module.DatabaseOpen);
    EXPECT_FALSE(module.SessionActive);
    EXPECT_FALSE(module.UserSignedIn);
    EXPECT_EQ(module.CurrentUser.Permissions.size(), 308);
    EXPECT_EQ(module.FlagImageMap.size(), 10001u);
    ASSERT_EQ(module.CustomFolderIcons.size(), 200u);
    EXPECT_EQ(module.CustomFolderIcons[0], -1);
    EXPECT_EQ(module.CustomFolderIconCount, 0);

    // Without a settings file every option has the catalogue's default,
    // the launching switches included.
    for (const TOptionEntry& entry : AppOptionCatalogue())
        if (entry.Owner == ooDataModule && entry.Key != "LastParams") {
            // Each option is compared with its own catalogue entry, so a newly added one is
            // covered without editing the test, and the key in the message tells which one failed.
            EXPECT_EQ(entry.Get(module.Options), OptionDefault(entry)) << entry.Key.toStdString();
        }
    EXPECT_TRUE(LaunchURLsInOwnBrowser());
    EXPECT_EQ(module.ReportSettingsFileName(), dataFiles() + "/Reports/ReportSettings.ztr");
}

// The first module finds no lists, so it uses the built-in formats and writes them out. The second
// finds a replaced date list and must take its formats from that file.
TEST_F(TdmCreation, StampFormatsComeFromTheDefaultsFolderOrAreWrittenThere)
{
    {
        Tdm module;
        EXPECT_EQ(module.DateStampFormats.size(), 11);
        EXPECT_EQ(module.DateStampFormats.first(), "dddddd");
        EXPECT_EQ(module.DateStampFormats.last(), "dddd d mmm yy");
        EXPECT_EQ(module.TimeStampFormats,
                  (QStringList{"hh:nn", "h:nn am/pm", "h:nn a/p", "hh:nn:ss", "h:nn:ss AM/PM", "h:nn:ss am/pm"}));
    }
    QFile written(dataFiles() + "/Defaults/DateStampFormats.txt");
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The saved list has one format to a line, in the same order as in memory, with CR LF line
    // ends.
    EXPECT_TRUE(written.readAll().startsWith("dddddd\r\nddddd\r\ndddd\r\n"));
    EXPECT_TRUE(QFile::exists(dataFiles() + "/Defaults/TimeStampFormats.txt"));

    // The older lists were UTF-16 with a byte-order mark.
    WriteBytes(dataFiles() + "/Defaults/DateStampFormats.txt",
               QByteArray("\xFF\xFE" "d\0d\0 \0\xE9\0\r\0\n\0y\0y\0\r\0\n\0", 22));
    // Created only after the file was replaced, because the lists are read at creation.
    Tdm module;
    // The 22 bytes are 11 UTF-16 units: the mark, four for the first format, a line end, two for
    // "yy" and a last line end. The mark must not end up in the first format, nor the last line
    // end add an empty third one. The length is passed explicitly because the data contains zero
    // bytes.
    EXPECT_EQ(module.DateStampFormats, (QStringList{QStringLiteral("dd \u00e9"), "yy"}));
}

// The settings name a database and a reports file that do not exist at first. The database name is
// then emptied, while the reports name falls back to the default file.
TEST_F(TdmCreation, FilesThatHaveGoneAreNotOpenedAtStart)
{
    const QString database = dir_.path() + "/office.zt3";
    const QString reports = dir_.path() + "/mine.ztr";
    WriteBytes(dir_.path() + "/ZentavoSettings.ini",
               ("[App]\nCurrentDatabaseFileName=" + database + "\nCurrentReportsFileName=" + reports + "\n").toUtf8());
    {
        Tdm module;
        EXPECT_EQ(module.Options.CurrentDatabaseFileName, "");
        EXPECT_EQ(module.DatabaseFileName(), "");
        EXPECT_EQ(module.Options.CurrentReportsFileName, dataFiles() + "/Reports/ReportSettings.ztr");
    }
    // One byte is enough, since creation checks that the files are there and does not open the
    // database.
    WriteBytes(database, "x");
    WriteBytes(reports, "x");
    // Both names come back because the first module never called SaveSettings, so the settings
    // file still holds them.
    Tdm module;
    EXPECT_EQ(module.Options.CurrentDatabaseFileName, database);
    EXPECT_EQ(module.Options.CurrentReportsFileName, reports);
}

TEST_F(TdmCreation, SavesEveryOptionAndLoadsItIntoTheNextModule)
{
    {
        Tdm module;
        // The quotes at the start, the comma and the apostrophe check that whatever quoting is
        // used on saving is undone exactly on loading.
        module.Options.DefaultSubject = "\"Quarterly\" figures, isn't it";
        module.Options.ConfirmDeleteItem = false;
        module.Options.FolderStyles[12].UseCustomFont = true;
        // Only the timer is changed, not the option. Saving has to take the interval from the
        // timer, as the next module shows 600000 in both AutoCheckMailDurationMS and its own
        // timer.
        module.MailCheckerTimer->setInterval(600000);
        module.OpenZtNotes = [] { return std::vector<TOpenZtNote>{}; };
        SetAskBeforeStartingDialer(false);
        module.SaveSettings();
    }
    // Clears the switch set above, so the false expected at the end must come from the settings
    // file and not from what is left in the process.
    ResetLaunchSwitches();
    Tdm module;
    EXPECT_EQ(module.Options.DefaultSubject, "\"Quarterly\" figures, isn't it");
    EXPECT_FALSE(module.Options.ConfirmDeleteItem);
    EXPECT_TRUE(module.Options.FolderStyles[12].UseCustomFont);
    EXPECT_EQ(module.Options.AutoCheckMailDurationMS, 600000);
    EXPECT_EQ(module.MailCheckerTimer->interval(), 600000);
    EXPECT_FALSE(AskBeforeStartingDialer());
}

// Saves with the option on, off and on again with the folder blocked, and looks at the entry file
// after the first two.
TEST_F(TdmCreation, TheAutostartEntryFollowsRunAtStartup)
{
    Tdm module;
    // The private home holds the entry, not the desktop's autostart folder.
    const QString entry = dir_.path() + "/autostart/zentavo.desktop";
    EXPECT_EQ(AutostartEntryPath(), entry);
    module.Options.RunAtStartup = true;
    module.SaveSettings();
    ASSERT_TRUE(QFile::exists(entry));
    // XDG_CONFIG_HOME also points into the private home, so an entry written to the desktop's
    // usual place would show up here.
    EXPECT_FALSE(QFile::exists(dir_.path() + "/config/autostart/zentavo.desktop"));
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The quotes around the program's path keep a path with spaces together as one argument.
    EXPECT_TRUE(file.readAll().contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\""));
    // The validator is optional; where it is not installed, only the checks on the file itself are
    // made.
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        QProcess validate;
        validate.start("desktop-file-validate", {entry});
        // The exit code has a meaning only once the process has ended.
        ASSERT_TRUE(validate.waitForFinished());
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().constData();
    }
    // Saving with the option off must delete the entry, not just stop writing it.
    module.Options.RunAtStartup = false;
    module.SaveSettings();
    EXPECT_FALSE(QFile::exists(entry));
    // A failure to write the entry does not stop the settings.
    ASSERT_TRUE(QDir(dir_.path() + "/autostart").removeRecursively());
    // With a plain file where the folder belongs, the entry cannot be created.
    WriteBytes(dir_.path() + "/autostart", "file in the way");
    module.Options.RunAtStartup = true;
    // Serves as the witness: the next module reads false only if the rest of the settings were
    // saved although the entry failed.
    module.Options.ConfirmSignOut = false;
    module.SaveSettings();
    Tdm next;
    EXPECT_FALSE(next.Options.ConfirmSignOut);
}

} // namespace

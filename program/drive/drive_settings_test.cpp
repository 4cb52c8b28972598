// The settings window in the running program: opened on a page from the
// driver with nobody signed in and with a database open, a hot key and an
// option changed, OK, the settings file read back by Python's configparser,
// and the values still there after the next start has loaded and saved them.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns one line of KEY=value pairs in the order of Keys, joined by single spaces and ended by
// the newline of Python's print, so an expected text needs the same order. A key the section lacks
// reads as "-". A file that is missing or has no [App] section makes Python raise before it prints
// anything.
std::string appKeys(const QString& Home, const std::string& Keys)
{
    // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
    // turn to lower case. Without interpolation a percent sign in a value stays plain text, and
    // strict=False lets a repeated key through with its last value. Double quotes around a value
    // are stripped, so quoted and bare values compare equal.
    return RunProgram({"/usr/bin/python3", "-c",
                       "import configparser, sys\n"
                       "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                       "c.optionxform = str\n"
                       "c.read(sys.argv[1], encoding='utf-8')\n"
                       "print(' '.join(k + '=' + c['App'].get(k, '-').strip('\"') for k in sys.argv[2].split()))\n",
                       (Home + "/ZentavoSettings.ini").toStdString(), Keys})
        .output;
}

// A home whose settings open a copy of the shipped database at start, with
// nobody to sign in, so every page is listed.
void MakeOfficeHome(const QString& Folder, const QString& Home)
{
    // QFile creates the file but not its folders, so the home has to exist before the settings are
    // opened for writing.
    QDir().mkpath(Home);
    const QString office = Folder + "/office.zt3";
    // ASSERT_TRUE leaves only this helper, which is why it returns void and why its callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(CopyDriveTemplate(office));
    QFile settings(Home + "/ZentavoSettings.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The database path lies inside Folder, so the caller's temporary folder must outlive each run
    // that uses this home. The local QFile closes on return, which puts the text on disk before
    // the program starts.
    settings.write(("[App]\nConfirmZentvExit=0\nOpenLastDatabase=1\nCurrentDatabaseFileName=" + office + "\n").toUtf8());
}

TEST(DriveSettings, WithoutADatabaseOnlyThePagesOfEveryoneAreListed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // The lines between "settings" and "settings-ok" run while the window is open. "settings-set"
    // looks a control up by object name in the whole form, so it need not be on the page shown.
    const TDriveRun run = RunDrive(home,
                                   "settings 0\n"
                                   "screenshot drive-settings-general\n"
                                   "settings-set rbSectionPlanner 1\n"
                                   "settings-set cbAlarmOnTop 0\n"
                                   "settings-ok\n"
                                   "quit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    // The space ending the prefix keeps the "SETTINGS-SET" replies out of this list. The captions
    // are compared whole, so a page listed too many fails here as well as a missing one.
    EXPECT_EQ(run.LinesStartingWith("SETTINGS "),
              (QStringList{"SETTINGS 0| General Settings |General,HotKeys,Browser,Note Editors,Note Hyperlinks",
                           "SETTINGS ok"}))
        << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT ").size(), 1);
    // The start section is everyone's; the reminder window's is the user's.
    EXPECT_EQ(appKeys(home, "StartInSection AlarmOnTop"), "StartInSection=8 AlarmOnTop=1\n");
}

TEST(DriveSettings, ChangesMadeOnThePagesAreInTheFileAndSurviveTheNextStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_NO_FATAL_FAILURE(MakeOfficeHome(dir.path(), home));
    // The window is opened twice, and the first is closed before the second opens because the
    // driver remembers one open window. "settings-cancel" then ends a window in which nothing was
    // set, so the values checked below come from the first one.
    const TDriveRun run = RunDrive(home,
                                   "settings 13\n"
                                   "settings-set cbHKActive1 1\n"
                                   "settings-set HotKey1 Ctrl+Alt+K\n"
                                   "settings-set smHKAction1 2\n"
                                   "screenshot drive-settings-hotkeys\n"
                                   "settings-set cbAlarmOnTop 0\n"
                                   "settings-set rbIndexingAuto 1\n"
                                   "settings-set spAlertWindowDisplayTime 12\n"
                                   "settings-ok\n"
                                   "settings 19\n"
                                   "settings-cancel\n"
                                   "quit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QStringList shown = run.LinesStartingWith("SETTINGS ");
    // Each opening and each closing prints one line, two windows making four. The check has to
    // stop the test, since the lines below index up to shown[3].
    ASSERT_EQ(shown.size(), 4) << run.Lines.join('\n').toStdString();
    // The text ends in a comma, so at least one more page has to follow HotKeys.
    EXPECT_TRUE(shown[0].startsWith("SETTINGS 13| HotKeys Settings |General,Alert Message,Confirmations,HotKeys,"))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(",Mailer,Mail Message,")) << shown[0].toStdString();
    EXPECT_EQ(shown[1], "SETTINGS ok");
    EXPECT_TRUE(shown[2].startsWith("SETTINGS 19| Search Indexing Settings |")) << shown[2].toStdString();
    EXPECT_EQ(shown[3], "SETTINGS cancel");
    const std::string keys = "Use_hotkey1 _hotkeytext1 _hotkey1action AlarmOnTop IndexBuildMode";
    const std::string written = "Use_hotkey1=1 _hotkeytext1=Ctrl+Alt+K _hotkey1action=2 AlarmOnTop=0 IndexBuildMode=1\n";
    EXPECT_EQ(appKeys(home, keys), written);
    // The alert window's time is the MiniBar's, saved in its section.
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c",
                          "import configparser, sys\n"
                          "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                          "c.optionxform = str\n"
                          "c.read(sys.argv[1], encoding='utf-8')\n"
                          "print(c['MiniBar']['AlertWindow.DisplayTime'])\n",
                          (home + "/ZentavoSettings.ini").toStdString()})
                  .output,
              "12000\n");

    // The next start reads them and writes them again at its end.
    const TDriveRun again = RunDrive(home, "state\nquit\n", {"-nosplash"});
    ASSERT_EQ(again.ExitCode, 0) << again.ErrorOutput.toStdString();
    // Comparing with the same text as after the first run shows a value that was lost or changed
    // either in loading or in saving.
    EXPECT_EQ(appKeys(home, keys), written);
}

TEST(DriveSettings, TheSectionPagesReachTheFileAndTheFolderTemplatesOutlastTheRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_NO_FATAL_FAILURE(MakeOfficeHome(dir.path(), home));
    // "settings-set" splits at the first space only, so the value is the rest of the line, with
    // its inner space and both double quotes. The quotes are there on purpose, to see how they are
    // stored and read back.
    const TDriveRun run = RunDrive(home,
                                   "settings 5\n"
                                   "settings-set TeSEdit3 \"Jobs ii\"\n"
                                   "settings-set cbOnlyShowOpenTasks 1\n"
                                   "settings-set teTaskReminderTime 18:15\n"
                                   "screenshot drive-settings-tasks\n"
                                   "settings-ok\n"
                                   "settings 11\n"
                                   "settings-set spPOP3ConnectTimeout 42\n"
                                   "settings-set velmEdit3 \"Post ii\"\n"
                                   "settings-set rbGetMailerImagesIfContact 1\n"
                                   "settings-ok\n"
                                   "quit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QStringList shown = run.LinesStartingWith("SETTINGS ");
    ASSERT_EQ(shown.size(), 4) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith("SETTINGS 5| Tasks Settings |")) << shown[0].toStdString();
    EXPECT_TRUE(shown[2].startsWith("SETTINGS 11| Mailer Settings |")) << shown[2].toStdString();
    // The two literals join into one list, so the space ending the first is needed to keep the key
    // names apart.
    const std::string keys = "DefNavName_TASKS_FOLDER OverlayTasksOnCalendarType POP3ConnectTimeout "
                             "SMTPConnectTimeout DefNavName_MAILER_FOLDER GetMailerImagesIfContact";
    // Each quote typed is expected as |~quote~| in the file, which appKeys leaves alone because it
    // strips plain double quotes only. The single 42 entered is expected as 42000 under both
    // timeout keys.
    const std::string written = "DefNavName_TASKS_FOLDER=|~quote~|Jobs ii|~quote~| OverlayTasksOnCalendarType=2 "
                                "POP3ConnectTimeout=42000 SMTPConnectTimeout=42000 "
                                "DefNavName_MAILER_FOLDER=|~quote~|Post ii|~quote~| GetMailerImagesIfContact=1\n";
    EXPECT_EQ(appKeys(home, keys), written);

    // The next start reads them and writes them again at its end.
    const TDriveRun again = RunDrive(home, "state\nquit\n", {"-nosplash"});
    ASSERT_EQ(again.ExitCode, 0) << again.ErrorOutput.toStdString();
    // A quote token turned back wrongly, or a timeout scaled a second time, would differ from the
    // first run's text here.
    EXPECT_EQ(appKeys(home, keys), written);
}

}  // namespace

// The Tools menu through the program: its entries in order, launchers with
// recording windows made once, "Archive Files..." ending the program, the
// other installed programs from a key-store fixture, the Pocket PC commands
// and "Run Report..." from a report settings fixture, and the menu as a
// picture over the tasks window.
#include "program/drive/drive_test_support.h"


#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QProcessEnvironment>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The base class supplies home, file and dir. The tests write their fixtures under home or dir
// before calling RunDrive, then judge the program by the prefixed lines it printed and by the
// files it left behind.
class DriveTools : public TDriveOfficeTest {
protected:
    // Replaces the whole content of Path, which a later test relies on to overwrite a report file.
    // The folder must exist already, since QFile does not create it. A failed assertion leaves
    // this helper but not the calling test, which runs on without the file.
    void writeFile(const QString& Path, const QByteArray& Bytes)
    {
        QFile out(Path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Bytes);
    }
    // Joins the printed lines and the error output, so that a failed check shows the whole run.
    QString all(const TDriveRun& Run) const { return Run.Lines.join('\n') + "\n" + Run.ErrorOutput; }
    // A recording xdg-open, first on the run's PATH, stands for the desktop's
    // programs: each file it is given is a line of the file "opened".
    QProcessEnvironment recordingDesktop()
    {
        const QString bin = dir.path() + "/bin";
        QDir().mkpath(bin);
        // The script appends, so a second opened file adds a line instead of replacing the first.
        // It notes its first argument alone, and the quotes around the target keep a folder name
        // with blanks in one piece.
        writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + dir.path().toUtf8() + "/opened\"\n");
        // Without the execute right the PATH search would pass over this script and could reach a
        // real xdg-open further along.
        QFile::setPermissions(bin + "/xdg-open",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment;
        // The recorder's folder comes first so that it wins the lookup. The system's own PATH
        // follows, which keeps other programs reachable.
        environment.insert("PATH", bin + ":" + QProcessEnvironment::systemEnvironment().value("PATH"));
        return environment;
    }
};

TEST_F(DriveTools, TheMenuListsItsEntriesAndTheLaunchersMakeTheirWindowsOnce)
{
    // The two record commands must come before the actions that open those windows. Both launchers
    // are then triggered twice, which is what lets the MADE lines below show whether a second
    // window was created.
    const TDriveRun run = RunDrive(home,
                                   "tools menu\n"
                                   "tools record TIconLibForm\ntools record TQuickCalcForm\n"
                                   "action actLaunchIconLibrary\naction actLaunchIconLibrary\n"
                                   "action actShowCalculator\naction actShowCalculator\n"
                                   "action actPasswordGenerator\n"
                                   "section 3\ntools shot tools-menu\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    QStringList visible;
    // From "TOOLS Admin enabled=1 visible=1", mid(6) drops "TOOLS " and section() keeps what
    // stands before " enabled=", which leaves "Admin". Hidden entries are skipped, so their
    // enabled state is not checked.
    for (const QString& line : run.LinesStartingWith("TOOLS "))
        if (line.endsWith(" visible=1")) {
            visible << line.mid(6).section(" enabled=", 0, 0);
            // No entry of the menu is dead: everything shown can be chosen.
            EXPECT_TRUE(line.endsWith(" enabled=1 visible=1")) << line.toStdString();
        }
    // The administrator's session of a database without sign-in sees them
    // all but the never-shown commands.
    EXPECT_EQ(visible, (QStringList{"Do Not Disturb", "Settings and Preferences", "Edit Mailer Message Defaults",
                                    "Edit Contact Defaults", "Edit Note Editor Defaults", "Edit Mailer White List",
                                    "Edit Black List", "Windows Internet Settings", "Clear Download Cache",
                                    "Run Report...", "Admin", "Database Search", "Manage Quotes and Phrases",
                                    "Manage Icon Library", "zt-Browser", "Files Explorer", "Encrypt Files...",
                                    "Decrypt Files...", "Archive Files...", "Password Generator",
                                    "Expression Calculator", "Manage Types, Categories, Flags"}))
        << all(run).toStdString();
    EXPECT_TRUE(run.Lines.contains("TOOLS Run Report... enabled=1 visible=1"));
    EXPECT_TRUE(run.Lines.contains("TOOLS Admin enabled=1 visible=1"));
    // Four triggers give two lines: the second trigger of a launcher makes no new window. The
    // comparison also fixes the order in which the two were made.
    EXPECT_EQ(run.LinesStartingWith("MADE "), (QStringList{"MADE TIconLibForm", "MADE TQuickCalcForm"}));
    // The password generator is the program's own window now: no "not
    // available" message.
    EXPECT_EQ(run.LinesStartingWith("DIALOG: "), QStringList{}) << all(run).toStdString();

    const QStringList shots = run.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1) << all(run).toStdString();
    // "SCREENSHOT " is 11 characters long; what follows is the path of the picture file. A missing
    // or unreadable file gives a null image, which the next check reports before the width is
    // looked at.
    const QImage picture(shots[0].mid(11));
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 400);
}

TEST_F(DriveTools, ArchivingThatClosesWithYesEndsTheProgram)
{
    // 6 is the result the recorded window closes with, the Yes of the test's name. The script has
    // no quit because the program must end by itself, and the state command after the action must
    // never get its turn.
    const TDriveRun run = RunDrive(home, "tools record TBackupForm 6\naction actBackupFiles\nstate\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    EXPECT_EQ(run.LinesStartingWith("RUN "), QStringList{"RUN TBackupForm modal=1"});
    EXPECT_EQ(run.Lines.last(), "EXIT") << all(run).toStdString();
    EXPECT_TRUE(run.LinesStartingWith("STATE ").isEmpty());
    // Ending this way still has to store the open database's name in the settings file.
    QFile settings(home + "/ZentavoSettings.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("CurrentDatabaseFileName=" + file.toUtf8()));

    // The same home with the result 2: the program goes on, so state is answered once and the
    // script needs its own quit.
    const TDriveRun kept = RunDrive(home, "tools record TBackupForm 2\naction actBackupFiles\nstate\nquit\n",
                                    {file, "-nosplash"});
    EXPECT_EQ(kept.LinesStartingWith("STATE ").size(), 1) << all(kept).toStdString();
    EXPECT_FALSE(kept.Lines.contains("EXIT"));
}

TEST_F(DriveTools, OtherInstalledProgramsStartWithoutArguments)
{
    // The file is left without the execute right, and the menu is still expected to offer it as
    // enabled.
    const QString barwright = dir.path() + "/barwright";
    writeFile(barwright, "#!/bin/sh\n");
    // Three entries, of which one may be listed. Barwright's file exists; the Zentavo entry is the
    // program itself; Old points to a file that was never written. The menu text "Barwright 2.1"
    // is DisplayName and AppVersion joined by a blank.
    writeFile(home + "/Registry.ini",
              ("[HKEY_CURRENT_USER\\Software\\Velm\\Barwright]\nExecutable=" + barwright +
               "\nDisplayName=Barwright\nAppVersion=2.1\n"
               "[HKEY_CURRENT_USER\\Software\\Velm\\Zentavo]\nExecutable=" ZT_BINARY_DIR "/devtools/zentavo_drive"
               "\nDisplayName=Zentavo\n"
               "[HKEY_CURRENT_USER\\Software\\Velm\\Old]\nExecutable=" + dir.path() + "/gone\nDisplayName=Old\n")
                  .toUtf8());
    const TDriveRun run = RunDrive(home, "tools menu\ntools starter\ntools app Barwright 2.1\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    const QStringList menu = run.LinesStartingWith("TOOLS ");
    // Guards the index size() - 2 below, which would be negative for a shorter list.
    ASSERT_GE(menu.size(), 2);
    // The disabled heading stands directly before Barwright, and Barwright is last. Together the
    // two checks prove that neither Zentavo nor Old is listed under the heading.
    EXPECT_EQ(menu[menu.size() - 2], "TOOLS Other installed Velm apps enabled=0 visible=1");
    EXPECT_EQ(menu.last(), "TOOLS Barwright 2.1 enabled=1 visible=1");
    EXPECT_EQ(run.LinesStartingWith("STARTED "), QStringList{"STARTED " + barwright + " args=0"});
}

// No device layer here: each Pocket PC command says so as Information and
// never makes the wizard.
TEST_F(DriveTools, PocketPCCommandsSaySoAndOpenNoWizard)
{
    // The wizard's class is recorded with the result 2, so opening it would leave a RUN line.
    // Import is tried from two different sections.
    const TDriveRun run = RunDrive(home,
                                   "tools record TImportExportForm 2\n"
                                   "section 1\naction actPDAimport\naction actPDAexport\n"
                                   "section 9\naction actPDAimport\n"
                                   "action actPDAinfo\naction actPPCsync\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    EXPECT_TRUE(run.LinesStartingWith("STEP ").isEmpty()) << all(run).toStdString();
    EXPECT_TRUE(run.LinesStartingWith("RUN ").isEmpty()) << all(run).toStdString();
    // The four equal messages come from import and export in section 1, import in section 9, and
    // actPDAinfo. The filter leaves out dialogs that do not mention Pocket PC.
    EXPECT_EQ(run.LinesStartingWith("DIALOG: ").filter("Pocket PC"),
              QStringList(4, "DIALOG: Velm Zentavo  - Information|Pocket PC devices are not available on this system."))
        << all(run).toStdString();
    // The fifth command adds no message because it is disabled and so is not triggered.
    EXPECT_TRUE(run.Lines.contains("ACTION actPPCsync disabled"));
}

TEST_F(DriveTools, RunReportListsTheFilesReportsAndRunsTheChosenOne)
{
    const QString reports = dir.path() + "/Office Reports.ztr";
    // Five definitions with a count of 4, of which two may be offered. Number 2 is marked deleted,
    // number 4 names the table Vault, and number 5 lies beyond the count, which leaves 1 and 3.
    writeFile(reports, "[ReportsConfig]\nNumOfReports=4\n"
                       "[ReportsDefs_1]\nReportName=Phone list\nReportTable=Contacts\nReportTitle=Phones\n"
                       "[ReportsDefs_2]\nState=Deleted\nReportName=Old list\nReportTable=Contacts\n"
                       "[ReportsDefs_3]\nReportName=Open tasks\nReportTable=Tasks\n"
                       "[ReportsDefs_4]\nReportName=Secrets\nReportTable=Vault\n"
                       "[ReportsDefs_5]\nReportName=Beyond the count\nReportTable=Tasks\n");
    // This must be written before the start, and it replaces the whole settings file, so any
    // settings already there are gone for this run.
    writeFile(home + "/ZentavoSettings.ini",
              ("[App]\nConfirmZentvExit=0\nCurrentReportsFileName=" + reports + "\n").toUtf8());
    const TDriveRun run = RunDrive(home,
                                   "tools reports\ntools reportswindow\ntools report Open tasks\nstate\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    EXPECT_EQ(run.LinesStartingWith("REPORTS "),
              (QStringList{"REPORTS Contacts: Phone list", "REPORTS Tasks: Open tasks"}))
        << all(run).toStdString();
    // 3 is the number in [ReportsDefs_3], not the place in the list, where "Open tasks" is second.
    // Numbers therefore stay as in the file when other definitions are left out.
    EXPECT_EQ(run.LinesStartingWith("COMPILE "), QStringList{"COMPILE 3"}) << all(run).toStdString();
    const QStringList state = run.LinesStartingWith("STATE ");
    ASSERT_EQ(state.size(), 1);
    // Running the report has made section 8 the current one. The blanks around the text keep it
    // from matching a longer number such as 80.
    EXPECT_TRUE(state[0].contains(" section=8 ")) << state[0].toStdString();
}

// A fresh install offers the program folder's default reports, one of every
// kind, from the user's own copy; a copy the user changed is never replaced.
TEST_F(DriveTools, AFreshInstallRunsTheDefaultReports)
{
    const TDriveRun first = RunDrive(home, "tools reports\nquit\n", {file, "-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << all(first).toStdString();
    // The list is compared in order, and that order follows neither the alphabet nor the numbers
    // at the end of the names.
    EXPECT_EQ(first.LinesStartingWith("REPORTS "),
              (QStringList{"REPORTS Calendar Appointments: Appointments Report 3", "REPORTS Contacts: Contacts Report 1",
                           "REPORTS Finance Transactions: Finance Report 10", "REPORTS Journals: Journals Report 5",
                           "REPORTS Zire Bookmarks: Bookmarks Report 6", "REPORTS Mailer: Mailer Report 8",
                           "REPORTS Planner: Planner Report 7", "REPORTS Resources: Resources Report 9",
                           "REPORTS Vuzezu Notes: Vuzezu Notes 4", "REPORTS Tasks: Tasks Report 2"}))
        << all(first).toStdString();
    const QString own = home + "/Data Files/Reports/ReportSettings.ztr";
    QFile copy(own);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QFile shipped(QStringLiteral(ZT_BINARY_DIR "/bin/Reports/ReportSettings.ztr"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), shipped.readAll());
    // The same QFile object is opened again after the second run. Opening fails while it is still
    // open, and the fresh open reads from the start.
    copy.close();

    // Stands for a user's change: one report where the defaults had ten. If the second start
    // restored the defaults, "Mine" would be missing from the file.
    writeFile(own, "[ReportsConfig]\nNumOfReports=1\n[ReportsDefs_1]\nReportName=Mine\nReportTable=Tasks\n");
    const TDriveRun second = RunDrive(home, "tools reportswindow\ntools report Mine\nquit\n", {file, "-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << all(second).toStdString();
    EXPECT_EQ(second.LinesStartingWith("COMPILE "), QStringList{"COMPILE 1"}) << all(second).toStdString();
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll().contains("ReportName=Mine"));
}

TEST_F(DriveTools, TheDefaultsSubmenusMakeTheirFilesAndOpenThem)
{
    // The recording xdg-open stands for the desktop's text editor.
    const QProcessEnvironment environment = recordingDesktop();
    // The argument of "tools defaults" is the rest of the line, blanks included. The windows are
    // listed last, once both files have been asked for.
    const TDriveRun run = RunDrive(home,
                                   "tools defaults Telephone Labels\n"
                                   "tools defaults Reply to Rich Text Template\n"
                                   "ztnote windows\n"
                                   "quit\n",
                                   {file, "-nosplash"}, environment);
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    EXPECT_EQ(run.LinesStartingWith("DEFAULTS "),
              (QStringList{"DEFAULTS Contacts Telephone Labels.txt exists=1", "DEFAULTS MailReplyHeaderRich.ztn exists=1"}))
        << all(run).toStdString();
    const QString defaults = home + "/Data Files/Defaults";
    QFile labels(defaults + "/Contacts Telephone Labels.txt");
    ASSERT_TRUE(labels.open(QIODevice::ReadOnly));
    // Compared byte for byte, including the CR LF line ends and the one after the last label.
    EXPECT_EQ(labels.readAll(),
              "Business\r\nBusiness Fax\r\nBusiness Mobile\r\nHome\r\nHome Fax\r\nPrivate\r\nPrivate Mobile\r\n");
    QFile opened(dir.path() + "/opened");
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // trimmed() removes the line end the recorder adds. A single path must remain, so this also
    // shows that the rich template was not handed to the desktop.
    EXPECT_EQ(QString::fromUtf8(opened.readAll()).trimmed(), labels.fileName());
    // The rich template is the program's own, copied as it was shipped, and
    // opens in a single-note window.
    EXPECT_TRUE(run.Lines.contains("ZTNOTE ZtNote - MailReplyHeaderRich.ztn|" + defaults +
                                   "/MailReplyHeaderRich.ztn|modified=0|mode=file|id=-1"))
        << all(run).toStdString();
    // The shipped file has another name and ending than the user's copy, but the content must be
    // identical.
    QFile shipped(ZT_BINARY_DIR "/bin/System/defaults.mrhr"), copy(defaults + "/MailReplyHeaderRich.ztn");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), shipped.readAll());
}

// "Edit Mailer White List" opens the list file in the desktop's text editor
// (written first when missing) and Help > "Rough Guide to Zentavo" opens the
// guide the build made.
TEST_F(DriveTools, TheSenderListAndTheRoughGuideOpenTheirFiles)
{
    const QProcessEnvironment environment = recordingDesktop();
    // The desktop has a reader for PDF files.
    QDir().mkpath(home + "/data/applications");
    QDir().mkpath(home + "/config");
    // The reader's command is true, which ends at once, so no real viewer starts even if this
    // entry is run.
    writeFile(home + "/data/applications/reader.desktop",
              "[Desktop Entry]\nType=Application\nName=Reader\nExec=true %f\nMimeType=application/pdf;\n");
    writeFile(home + "/config/mimeapps.list", "[Default Applications]\napplication/pdf=reader.desktop\n");
    const TDriveRun run = RunDrive(home, "action actEditWhiteList\naction actRoughGuide\nquit\n", {file, "-nosplash"},
                                   environment);
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    // The guide is a file, so the user is asked before it opens; nothing fails.
    EXPECT_EQ(run.LinesStartingWith("DIALOG: "),
              QStringList{"DIALOG: Velm Zentavo  - Confirmation|" ZT_BINARY_DIR
                          "/bin/Help/Rough Guide to Zentavo.pdf\\n\\nAre you sure you want to open this file/folder?"})
        << all(run).toStdString();
    const QString whitelist = home + "/Data Files/whitelist.txt";
    EXPECT_TRUE(QFileInfo::exists(whitelist));
    QStringList opened;
    QElapsedTimer waited;
    waited.start();
    // The recorder is a separate process and may write after the run has ended, so the file is
    // read again every 50 ms until it holds two lines. After 10 seconds the loop gives up, and the
    // comparison below then fails with what was found. While the file does not exist yet, the list
    // stays empty.
    while (opened.size() < 2 && waited.elapsed() < 10000) {
        QThread::msleep(50);
        QFile list(dir.path() + "/opened");
        if (list.open(QIODevice::ReadOnly))
            opened = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The two open one after the other; where the build and the temporary
    // folder lie decides how their paths sort.
    QStringList expected{whitelist, QStringLiteral(ZT_BINARY_DIR "/bin/Help/Rough Guide to Zentavo.pdf")};
    opened.sort();
    expected.sort();
    EXPECT_EQ(opened, expected) << all(run).toStdString();
}

}  // namespace

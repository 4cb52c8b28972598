// The MiniBar as a user meets it in the running program: the last database
// open again at the start, a second start handing over a database whose path
// holds blanks and a command link it refuses, and the alert window with a
// received note and a mail summary.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveMiniBar, TheLastDatabaseSecondStartsAndAlerts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    QDir().mkpath(home);
    QDir().mkpath(dir.path() + "/My Files");
    const QString office = dir.path() + "/office.zt3";
    const QString other = dir.path() + "/My Files/other office.zt3";
    for (const QString& file : {office, other})
        ASSERT_TRUE(CopyDriveTemplate(file));
    QFile settings(home + "/ZentavoSettings.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write(("[App]\nConfirmZentvExit=0\nOpenLastDatabase=1\nShowRecdNoteMode=1\nCurrentDatabaseFileName=" +
                    office + "\n")
                       .toUtf8());
    settings.close();
    const QString note = dir.path() + "/ZtNotes/Plans for May.ztn";
    const TDriveRun run = RunDrive(home,
                                   "state\n"
                                   "restart \"" + other + "\"\n"
                                   "state\n"
                                   "restart -go ztsys://BuildFTindex\n"
                                   "notereceived Ann <a href=\"ztsys://x\">|" + note + "\n"
                                   "alert 27 You have <b>2</b> new messages. <A href=\"emailer://0/1\">Show</A>\n"
                                   "alertshot drive-minibar-alert\n"
                                   "alertclick\n"
                                   "quit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    const QString open = " connected=1 open=1 signedin=1 section=0 user=Administrator";
    EXPECT_EQ(run.LinesStartingWith("STATE "),
              (QStringList{"STATE database=" + office + open, "STATE database=" + other + open}))
        << run.Lines.join('\n').toStdString();
    // The database a second start hands over is asked about, by name.
    const QStringList dialogs = run.LinesStartingWith("DIALOG: ");
    ASSERT_EQ(dialogs.size(), 2) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(dialogs[0].startsWith("DIALOG: Velm Zentavo  - Confirmation|A link asks Zentavo to open the "
                                      "database:\\n\\n" + other + "\\n\\nThe open database will be closed first:"
                                      "\\n\\n" + office))
        << dialogs[0].toStdString();
    EXPECT_EQ(dialogs[1], "DIALOG: Velm Zentavo  - Information|This link cannot be opened from the command line.");
    const QStringList alerts = run.LinesStartingWith("ALERT ");
    ASSERT_EQ(alerts.size(), 3) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(alerts[0].startsWith("ALERT 1 1 of 1|Zentavo Alert Message\\n")) << alerts[0].toStdString();
    EXPECT_TRUE(alerts[0].contains("You have received a new ZtNote from Ann <a href=\"ztsys://x\">:\\n\\nPlans for May"))
        << alerts[0].toStdString();
    EXPECT_TRUE(alerts[1].startsWith("ALERT 1 2 of 2|")) << alerts[1].toStdString();
    EXPECT_TRUE(alerts[1].endsWith("You have 2 new messages. Show")) << alerts[1].toStdString();
    // A click on the summary's link takes every message away.
    EXPECT_EQ(alerts[2], "ALERT 0 |");
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT ").size(), 1);
}

} // namespace

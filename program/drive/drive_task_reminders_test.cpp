// Task reminders through the program on the test clock: tasks written by
// ztsql into a database made from the template, the program run several
// times (each run a home of its own, so the clock is set before the
// database opens), the alarms shown at the first tick, opened, located,
// dismissed, snoozed and closed away, and every row read back by ztsql; the
// chimes heard through the driver's recording sound player.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DriveTaskReminders : public TDriveTemplateTest {
protected:
    DriveTaskReminders() : TDriveTemplateTest(QStringLiteral("reminders.zt3"), QStringLiteral("taskreminders\n")) {}
    QString Sql(const QString& Statement) { return QString::fromStdString(DriveSql(file_, Statement.toStdString())); }
    // A task whose reminder is at Reminder ("YYYY-MM-DD HH:MM:SS"), due at Due
    // (empty: none).
    void AddTask(const QString& Subject, const QString& Reminder, const QString& Due = {}, int Folder = 0)
    {
        const QString due = Due.isEmpty() ? QStringLiteral("0") : "TODATE('" + Due + "', 'YYYY-MM-DD HH24:NN:SS')";
        Sql(QStringLiteral("INSERT INTO TaskEvents (Subject, Reminder, ReminderDate, DueDate, FolderId, Notes) VALUES "
                           "('%1', TRUE, TODATE('%2', 'YYYY-MM-DD HH24:NN:SS'), %3, %4, 'Notes of %1')")
                .arg(Subject, Reminder, due)
                .arg(Folder));
    }
    // "Reminder ReminderDate" of the task.
    QString Row(const QString& Subject)
    {
        const QString out = Sql("SELECT Reminder, ReminderDate FROM TaskEvents WHERE Subject = '" + Subject + "'");
        return out.section('\n', 1, 1).replace('\t', ' ');
    }
};

TEST_F(DriveTaskReminders, TheAlarmListAtTheFirstTickAndEachAlarmOnce)
{
    AddTask("Too old", "2026-01-01 09:00:00", "2026-01-02 09:00:00");   // 61 days back
    AddTask("Old", "2026-01-03 09:00:00", "2026-03-09 17:00:00");       // 59 days back
    AddTask("No due date", "2026-03-03 08:00:00");
    AddTask("Tomorrow", "2026-03-04 09:00:00");
    const TDriveRun run = Run("2026-03-03 09:30", "tick\ntick\ntaskreminders\n");
    EXPECT_EQ(run.LinesStartingWith("TASKREMINDER "),
              (QStringList{"TASKREMINDER \"No due date\" 1 hr 30 mins overdue", "TASKREMINDER Old 6 days",
                           // the listing after the ticks, "Due" descending
                           "TASKREMINDER Old 6 days", "TASKREMINDER \"No due date\" 1 hr 30 mins overdue"}))
        << run.Lines.join("\n").toStdString();
    // Showing wrote nothing; quitting closed the window, which snoozed what
    // it held by the chosen "5 minutes".
    EXPECT_EQ(Row("Old"), "True 3/3/2026 9:35:00 AM");
    EXPECT_EQ(Row("Too old"), "True 1/1/2026 9:00:00 AM");
}

TEST_F(DriveTaskReminders, DismissedStaysAwaySnoozedComesBackAfterItsLength)
{
    AddTask("Pay rent", "2026-03-03 09:00:00", "2026-03-03 18:00:00");
    AddTask("Call mum", "2026-03-03 09:10:00");
    const TDriveRun first = Run("2026-03-03 09:30", "tick\ntaskreminder dismiss \"Pay rent\"\n"
                                                    "taskreminder snooze \"Call mum\" \"1 week\"\ntaskreminders\n");
    EXPECT_EQ(first.LinesStartingWith("DISMISSED "), QStringList{"DISMISSED \"Pay rent\""});
    EXPECT_EQ(first.LinesStartingWith("SNOOZED "), QStringList{"SNOOZED \"Call mum\""});
    EXPECT_EQ(Row("Pay rent"), "False 12/30/1899");
    EXPECT_EQ(Row("Call mum"), "True 3/10/2026 9:30:00 AM");
    // The next run shows nothing; a week later the snoozed one is back.
    const TDriveRun second = Run("2026-03-03 10:00", "tick\ntaskreminders\n");
    EXPECT_TRUE(second.LinesStartingWith("TASKREMINDER ").isEmpty()) << second.Lines.join("\n").toStdString();
    const TDriveRun third = Run("2026-03-10 09:31", "tick\n");
    EXPECT_EQ(third.LinesStartingWith("TASKREMINDER "), QStringList{"TASKREMINDER \"Call mum\" 1 min overdue"});
}

TEST_F(DriveTaskReminders, ClosingTheWindowSnoozesOrDismissesTheRest)
{
    for (const char* subject : {"A", "B", "C"})
        AddTask(subject, "2026-03-03 09:00:00");
    // 0: the three snoozed by the chosen length ("5 minutes").
    Run("2026-03-03 09:30", "tick\ntaskreminder close\n", "AlarmActionOnClose=0");
    for (const char* subject : {"A", "B", "C"})
        EXPECT_EQ(Row(subject), "True 3/3/2026 9:35:00 AM") << subject;
    // After one dismissal closing only saves the settings.
    const TDriveRun second = Run("2026-03-03 09:40", "tick\ntaskreminder dismiss A\ntaskreminder close\n",
                                 "AlarmActionOnClose=0");
    EXPECT_EQ(second.LinesStartingWith("TASKREMINDER ").size(), 3);
    EXPECT_EQ(Row("A"), "False 12/30/1899");
    EXPECT_EQ(Row("B"), "True 3/3/2026 9:35:00 AM");
    // 1: closing dismisses all.
    Run("2026-03-03 09:45", "tick\ntaskreminder close\n", "AlarmActionOnClose=1");
    EXPECT_EQ(Row("B"), "False 12/30/1899");
    EXPECT_EQ(Row("C"), "False 12/30/1899");
    const TDriveRun last = Run("2026-03-03 10:00", "tick\n");
    EXPECT_TRUE(last.LinesStartingWith("TASKREMINDER ").isEmpty());
}

TEST_F(DriveTaskReminders, OpenEditsTheTaskAndLocateShowsItInItsFolder)
{
    Sql("INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 300, 'Tasks')");
    const QString top = Sql("SELECT id FROM Folders WHERE FolderType = 300").section('\n', 1, 1);
    Sql("INSERT INTO Folders (ParentId, FolderType, Name) VALUES (" + top + ", 301, 'Home')");
    const QString home = Sql("SELECT id FROM Folders WHERE Name = 'Home'").section('\n', 1, 1);
    AddTask("Fix the tap", "2026-03-03 09:00:00", {}, home.toInt());
    const QString id = Sql("SELECT id FROM TaskEvents").section('\n', 1, 1);
    const TDriveRun run = Run("2026-03-03 09:30", "tick\ntaskreminder open \"Fix the tap\"\ntask show\n"
                                                  "task cancel\ntaskreminder locate \"Fix the tap\"\n");
    EXPECT_EQ(run.LinesStartingWith("OPENED "), QStringList{"OPENED \"Fix the tap\" editor=open"})
        << run.Lines.join("\n").toStdString();
    EXPECT_EQ(run.LinesStartingWith("LOCATED "),
              QStringList{"LOCATED \"Fix the tap\" section=3 folder=" + home + " task=" + id});
}

TEST_F(DriveTaskReminders, ATaskEditorSaveUpdatesTheEntryWithoutASecond)
{
    Sql("INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 300, 'Tasks')");
    const QString top = Sql("SELECT id FROM Folders WHERE FolderType = 300").section('\n', 1, 1);
    AddTask("Fix tap", "2026-03-03 09:00:00", {}, top.toInt());
    const TDriveRun run = Run("2026-03-03 09:30", "tick\ntask edit \"Fix tap\"\ntask set Subject Fix the tap today\n"
                                                  "task set ReminderDate 2026-03-03T09:40\ntask save\ntick\n"
                                                  "clock 2026-03-03 09:41\ntick\ntick\ntaskreminders\n"
                                                  "taskreminder dismiss \"Fix the tap today\"\n");
    EXPECT_EQ(run.LinesStartingWith("TASK saved"), QStringList{"TASK saved 1"}) << run.Lines.join("\n").toStdString();
    // The first line as the alarm came; the listing after the save: the
    // same entry, now with the saved subject and reminder.
    EXPECT_EQ(run.LinesStartingWith("TASKREMINDER "),
              (QStringList{"TASKREMINDER \"Fix tap\" 30 mins overdue", "TASKREMINDER \"Fix the tap today\" 1 min overdue"}));
    EXPECT_EQ(Row("Fix the tap today"), "False 12/30/1899");
}

TEST_F(DriveTaskReminders, ChimesSoundOnceInTheirMinuteThroughTheSoundPlayer)
{
    QString script = "clock 2026-03-03 09:04:53\ntick\n";
    for (int second = 3; second < 60; second += 10)
        script += QStringLiteral("clock 2026-03-03 09:05:%1\ntick\n").arg(second, 2, 10, QLatin1Char('0'));
    script += "clock 2026-03-03 09:10:03\ntick\nclock 2026-03-03 10:00:03\ntick\nclock 2026-03-03 10:00:13\ntick\n"
              "sounds\n";
    const TDriveRun run = Run("2026-03-03 09:04:43", script,
                              "PlayChime_Custom=1\nPlayChime_Custom_intervalmins=5\nPlayChime_60=1\n"
                              "PlayChime_60_filename=" + dir_.path() + "/missing.wav");
    const QStringList sounds = run.LinesStartingWith("SOUND ");
    ASSERT_EQ(sounds.size(), 1) << run.Lines.join("\n").toStdString();
    EXPECT_TRUE(sounds[0].endsWith("/Sounds/Default.wav")) << sounds[0].toStdString();
}

}  // namespace

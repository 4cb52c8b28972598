// The task editor tried as a user would, through zentavo_drive on a new
// database: "Add New Task" filled in column by column and saved, the row
// read with ztsql beside "task dump" and compared column by column; the
// task opened again with "Edit Task" (twice: one editor), changed and
// saved; a reminder one minute in the past refused with the window kept;
// closing a changed editor asks.
#include "program/drive/drive_test_support.h"


#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The header and the first row of a ztsql query, column by column.
QMap<QString, QString> taskZtsqlRow(const QString& File, const QString& Sql)
{
    // Columns are split at tabs and rows at line feeds, so this works only while ztsql prints such
    // characters inside a cell as escapes, as the Attachments expectation below shows.
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void; after a timeout
    // the code goes on with whatever output has arrived.
    EXPECT_TRUE(process.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    QMap<QString, QString> row;
    // Empty output still splits into one empty string, so a size below two means that no line
    // followed the header and the caller gets an empty map.
    if (lines.size() < 2)
        return row;
    const QStringList names = lines[0].split(QLatin1Char('\t'));
    const QStringList values = lines[1].split(QLatin1Char('\t'));
    // value(i) gives an empty string past the end, so a row with fewer cells than the header still
    // gets an entry for each name.
    for (qsizetype i = 0; i < names.size(); ++i)
        row.insert(names[i], values.value(i));
    return row;
}

// The "COLUMN value" lines the dump printed.
QMap<QString, QString> dumpedColumns(const QStringList& Lines, qsizetype From)
{
    QMap<QString, QString> columns;
    // From is the line after the command's own "TASK saved" answer; starting on that line would
    // end the loop at once, since it begins with "TASK " itself.
    for (qsizetype i = From; i < Lines.size(); ++i) {
        const QString& line = Lines[i];
        if (line.startsWith(QLatin1String("DIALOG:")) || line.startsWith(QLatin1String("TASK ")))
            break;
        // Only the first blank separates name from value: "Subject Quarterly review" gives the key
        // Subject and the value "Quarterly review". A name printed twice keeps its last value.
        columns.insert(line.section(QLatin1Char(' '), 0, 0), line.section(QLatin1Char(' '), 1));
    }
    return columns;
}

// GoogleTest builds a new fixture for each test, so no test sees another's tasks, while successive
// runs inside one test share the database and the home directory.
class DriveTaskEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // database.
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + QStringLiteral("/new.zt3");
        ASSERT_TRUE(CopyDriveTemplate(file_));
    }
    TDriveRun run(const QString& Script)
    {
        // The clock line goes ahead of the script, so each date a test expects is reckoned from
        // 2027-01-05 10:00 and not from the day the test runs.
        return RunDrive(dir_.path() + QStringLiteral("/home"), QStringLiteral("clock 2027-01-05 10:00\n") + Script,
                        {file_, QStringLiteral("-nosplash")});
    }
    QTemporaryDir dir_;
    QString file_;
};

TEST_F(DriveTaskEditor, ANewTaskIsSavedColumnByColumnAndOpenedAgain)
{
    const QString attachment = dir_.path() + QStringLiteral("/agenda.txt");
    QFile file(attachment);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("agenda");
    file.close();
    // The script is one command per line, so the line break inside Notes is sent as a backslash
    // and an n; a real line feed would end the command there.
    const TDriveRun first = run(QStringLiteral(
        "section 3\nnewfolder Work\ntask new\n"
        "task set Subject Quarterly review\ntask set StartDate 2027-01-04T08:00\n"
        "task set DueDate 2027-01-12T17:30\ntask set LastActivityDate 2027-01-03T12:00\n"
        "task set ReviewDate 2027-01-10T09:00\ntask set TickleDate 2027-01-08T15:15\n"
        "task set Status Waiting for something\ntask set Priority Important\n"
        "task set Reminder on\ntask set ReminderDate 2027-01-11T08:30\n"
        "task set Contact Board\ntask set Private on\ntask set WorkTime 6 h\ntask set TimeSpent 2 h\n"
        "task set MileageRequired 40 km\ntask set MileageOccurred 12 km\ntask set Billing Internal\n"
        "task set Companies Acme\ntask set Individuals Ann, Bob\ntask set FontStyle BI\n"
        "task set Attachments ") + attachment + QStringLiteral("\n"
        "task set Notes Agenda first\\nMinutes after\n"
        "task show\ntask save\ntask dump \"Quarterly review\"\n"));
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join(QLatin1Char('\n')).toStdString();
    const QStringList& lines = first.Lines;
    // On a string list, contains compares whole lines. The 7 is the calendar distance from January
    // 5 to January 12; the later time of day, 17:30 against 10:00, does not raise it.
    EXPECT_TRUE(lines.contains(QStringLiteral("TASK modified=1 due=Due in 7 Days tab=2"))) << first.Lines.join(QLatin1Char('\n')).toStdString();
    // indexOf gives -1 when the save failed, and the dump would then be read from the top of the
    // output; the assertion stops that.
    const qsizetype saved = lines.indexOf(QStringLiteral("TASK saved 1"));
    ASSERT_GE(saved, 0) << first.Lines.join(QLatin1Char('\n')).toStdString();
    const QMap<QString, QString> dump = dumpedColumns(lines, saved + 1);
    const QMap<QString, QString> row = taskZtsqlRow(file_, QStringLiteral("SELECT * FROM TaskEvents"));
    ASSERT_FALSE(row.isEmpty());
    // Every text and number column the same in both readings.
    for (const char* column :
         {"FolderId", "flag1", "EventID", "ResourceID", "Subject", "Contact", "Private", "PercentComplete", "Status",
          "BackColor", "FontColor", "FontStyle", "Priority", "AlarmFileName", "Reminder", "Done", "EventKind",
          "OwnedBy", "WorkTime", "TimeSpent", "MileageRequired", "MileageOccurred", "Billing", "Companies",
          "Individuals", "GenericType", "GenericCategory", "ParentID", "id"})
        EXPECT_EQ(dump.value(QLatin1String(column)), row.value(QLatin1String(column))) << column;
    // The loop above would also pass if a column were missing from both readings, since both would
    // give empty text; the fixed values from here on rule that out for the columns that matter.
    EXPECT_EQ(row.value(QStringLiteral("Subject")), QStringLiteral("Quarterly review"));
    EXPECT_EQ(row.value(QStringLiteral("Status")), QStringLiteral("Waiting for something"));
    // The script sets no percentage; the saved row is expected to hold 20 beside the status
    // "Waiting for something".
    EXPECT_EQ(row.value(QStringLiteral("PercentComplete")), QStringLiteral("20"));
    EXPECT_EQ(row.value(QStringLiteral("Priority")), QStringLiteral("Important"));
    EXPECT_EQ(row.value(QStringLiteral("Reminder")), QStringLiteral("True"));
    EXPECT_EQ(row.value(QStringLiteral("Private")), QStringLiteral("True"));
    EXPECT_EQ(row.value(QStringLiteral("FontStyle")), QStringLiteral("BI"));
    EXPECT_EQ(row.value(QStringLiteral("Individuals")), QStringLiteral("Ann, Bob"));
    EXPECT_EQ(row.value(QStringLiteral("EventID")).size(), 36);
    // ztsql writes month/day/year with a 12-hour clock, so 2027-01-12T17:30 is read back as
    // 1/12/2027 5:30:00 PM.
    EXPECT_EQ(row.value(QStringLiteral("StartDate")), QStringLiteral("1/4/2027 8:00:00 AM"));
    EXPECT_EQ(row.value(QStringLiteral("DueDate")), QStringLiteral("1/12/2027 5:30:00 PM"));
    EXPECT_EQ(row.value(QStringLiteral("LastActivityDate")), QStringLiteral("1/3/2027 12:00:00 PM"));
    EXPECT_EQ(row.value(QStringLiteral("ReviewDate")), QStringLiteral("1/10/2027 9:00:00 AM"));
    EXPECT_EQ(row.value(QStringLiteral("TickleDate")), QStringLiteral("1/8/2027 3:15:00 PM"));
    EXPECT_EQ(row.value(QStringLiteral("ReminderDate")), QStringLiteral("1/11/2027 8:30:00 AM"));
    // Both stamps must equal the clock set by run(), which shows that saving takes its time from
    // there.
    EXPECT_EQ(row.value(QStringLiteral("CreatedOn")), QStringLiteral("1/5/2027 10:00:00 AM"));
    EXPECT_EQ(row.value(QStringLiteral("LastModificationTime")), QStringLiteral("1/5/2027 10:00:00 AM"));
    // The doubled backslashes stand for the visible characters \t\r\n, not for a real tab and line
    // end, which would have broken the splitting in taskZtsqlRow.
    EXPECT_EQ(row.value(QStringLiteral("Attachments")), attachment + QStringLiteral("\\t\\r\\n"));
    EXPECT_TRUE(row.value(QStringLiteral("Notes")).contains(QStringLiteral("Minutes after")));
    EXPECT_EQ(dump.value(QStringLiteral("Attachments")), attachment + QStringLiteral("\\t\\r\\n"));

    // Opened again (twice: the same editor), closed, unchecked and saved.
    const TDriveRun second = run(QStringLiteral(
        "section 3\ntask edit \"Quarterly review\"\ntask edit \"Quarterly review\"\ntask show\n"
        "task set Reminder off\ntask set PercentComplete 100\nanswer 7\ntask cancel\ntask save\n"));
    // Joined into one string so that an expectation can span two neighbouring lines, such as a
    // dialog and the answer printed right after it.
    const QString secondOutput = second.Lines.join(QLatin1Char('\n'));
    ASSERT_EQ(second.ExitCode, 0) << secondOutput.toStdString();
    EXPECT_EQ(secondOutput.count(QStringLiteral("TASK editor 1")), 2) << secondOutput.toStdString();
    // "task show" comes before the first "task set" of this run, so opening the task, even twice,
    // must not mark it as changed.
    EXPECT_TRUE(secondOutput.contains(QStringLiteral("TASK modified=0 due= tab=0")));
    // The answer is given ahead of the cancel that raises the question. "TASK open" directly after
    // the dialog shows that the editor stayed, which the following save depends on.
    EXPECT_TRUE(secondOutput.contains(
        QStringLiteral("DIALOG: Velm Zentavo  - Warning|This task hasn't been saved. Are you sure you want to cancel any "
                       "changes?\nTASK open")))
        << secondOutput.toStdString();
    EXPECT_TRUE(secondOutput.contains(QStringLiteral("TASK saved 1")));
    const QMap<QString, QString> after = taskZtsqlRow(
        file_, QStringLiteral("SELECT Reminder, ReminderDate, Status, PercentComplete, CompletedDate, Done FROM TaskEvents"));
    EXPECT_EQ(after.value(QStringLiteral("Reminder")), QStringLiteral("False"));
    // Switching the reminder off also clears its date: 12/30/1899 is day zero of the date count,
    // replacing the 1/11/2027 saved by the first run.
    EXPECT_EQ(after.value(QStringLiteral("ReminderDate")), QStringLiteral("12/30/1899"));
    // Only PercentComplete was set to 100; the status and the completion date, the clock's day
    // without a time, follow from it. Done is a separate column and stays False.
    EXPECT_EQ(after.value(QStringLiteral("Status")), QStringLiteral("Completed"));
    EXPECT_EQ(after.value(QStringLiteral("PercentComplete")), QStringLiteral("100"));
    EXPECT_EQ(after.value(QStringLiteral("CompletedDate")), QStringLiteral("1/5/2027"));
    EXPECT_EQ(after.value(QStringLiteral("Done")), QStringLiteral("False"));
}

TEST_F(DriveTaskEditor, AReminderInThePastIsRefusedAndTheWindowKept)
{
    // With the clock at 10:00, 09:59 is refused and 10:01 accepted. There is no second "task new",
    // so the later save can succeed only if the refused editor is still open.
    const TDriveRun result = run(QStringLiteral(
        "section 3\nnewfolder Work\ntask new\ntask set Subject Too late\ntask set Reminder on\n"
        "task set ReminderDate 2027-01-05T09:59\ntask save\ntask set ReminderDate 2027-01-05T10:01\ntask save\n"));
    const QString output = result.Lines.join(QLatin1Char('\n'));
    ASSERT_EQ(result.ExitCode, 0) << output.toStdString();
    EXPECT_TRUE(output.contains(
        QStringLiteral("DIALOG: Velm Zentavo  - Error|You cannot set a reminder that occurs in the past.\nTASK not-saved")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("TASK saved 1")));
}

} // namespace

namespace {

// A second session holding the tasks table: the user is told in words, not
// the engine's text, offered Retry and Cancel, and keeps what was typed; a
// Retry once the other session is done saves the task.
TEST_F(DriveTaskEditor, ALockOfAnotherSessionOffersRetryAndKeepsTheTask)
{
    // A run of its own creates the folder and ends, so that its "FOLDER " line can be read before
    // the two overlapping sessions start.
    const TDriveRun first = run("section 3\nnewfolder Work\nquit\n");
    ASSERT_EQ(first.ExitCode, 0) << first.ErrorOutput.toStdString();
    const QStringList folders = first.LinesStartingWith(QStringLiteral("FOLDER "));
    ASSERT_EQ(folders.size(), 1) << first.Lines.join('\n').toStdString();

    // The editor is open and typed into before the other session takes the
    // table; the saves come while it holds it. Cancel first: nothing saved,
    // the editor open with its subject; then the default answer (Retry)
    // until the other session commits.
    QProcess editing;
    StartDrive(editing, dir_.path() + QStringLiteral("/home"), {file_, QStringLiteral("-nosplash")});
    ASSERT_TRUE(editing.waitForStarted());
    // mid(7) cuts off the seven characters of "FOLDER ". The whole script is sent at once, so
    // "wait 6000" is the time the holder has to start and take the table before the first save.
    editing.write(("section 3\nselect " + folders[0].mid(7) +
                   "\ntask new\ntask set Subject Booked while held\ntask show\nwait 6000\n"
                   "answer 2\ntask save\ntask show\ntask save\nquit\n")
                      .toUtf8());
    editing.closeWriteChannel();
    QString output;
    // Reads until the answer to "task show" arrives, which means the subject is typed and the wait
    // is next. The loop also ends if the program exits or stays silent for 30 seconds.
    while (!output.contains(QLatin1String("TASK modified=")) && editing.state() == QProcess::Running &&
           editing.waitForReadyRead(30000))
        output += QString::fromUtf8(editing.readAllStandardOutput());
    ASSERT_TRUE(output.contains(QLatin1String("TASK modified=1"))) << output.toStdString();

    QProcess holder;
    StartDrive(holder, dir_.path() + QStringLiteral("/holder"), {file_, QStringLiteral("-nosplash")});
    ASSERT_TRUE(holder.waitForStarted());
    // The two waits belong together: if the hold begins 1 second into the editor's 6, the saves
    // start at 6 and the hold lasts until about 9, leaving some 3 seconds of retries. Change one
    // only with the other in mind.
    holder.write("holdtasks begin\nwait 8000\nholdtasks end\nquit\n");
    holder.closeWriteChannel();
    QString held;
    while (!held.contains(QLatin1String("HOLD begun")) && holder.state() == QProcess::Running &&
           holder.waitForReadyRead(30000))
        held += QString::fromUtf8(holder.readAllStandardOutput());
    ASSERT_TRUE(held.contains(QLatin1String("HOLD begun"))) << held.toStdString();

    ASSERT_TRUE(editing.waitForFinished(120000));
    // Appended to what was read before, because the indexes into tasks below count from the start
    // of the session.
    output += QString::fromUtf8(editing.readAllStandardOutput());
    holder.waitForFinished(60000);
    held += QString::fromUtf8(holder.readAllStandardOutput());
    EXPECT_TRUE(held.contains(QLatin1String("HOLD released"))) << held.toStdString();

    const QStringList lines = output.split(QLatin1Char('\n'));
    QStringList dialogs, tasks;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("DIALOG: ")))
            dialogs << line;
        if (line.startsWith(QLatin1String("TASK ")))
            tasks << line;
    }
    ASSERT_FALSE(dialogs.isEmpty()) << output.toStdString();
    EXPECT_TRUE(dialogs.first().contains(QLatin1String("Another user or another Zentavo window is changing")))
        << dialogs.first().toStdString();
    EXPECT_FALSE(output.contains(QLatin1String("Native error"))) << output.toStdString();
    ASSERT_GE(tasks.size(), 5) << output.toStdString();
    // Entries 0 and 1 come from the commands before the first save; 2 is the cancelled save, 3 the
    // "task show" after it and 4 the save that was retried.
    EXPECT_EQ(tasks[2], QStringLiteral("TASK not-saved")) << output.toStdString();
    EXPECT_TRUE(tasks[3].startsWith(QLatin1String("TASK modified=1"))) << output.toStdString();
    EXPECT_TRUE(tasks[4].startsWith(QLatin1String("TASK saved "))) << output.toStdString();
    // Reads the database itself, so the test does not rest on the editor's own report; without a
    // matching row the value is empty and the comparison fails.
    EXPECT_EQ(taskZtsqlRow(file_, "SELECT Subject FROM TaskEvents WHERE Subject = 'Booked while held'")
                  .value("Subject"),
              QStringLiteral("Booked while held"));
}

}  // namespace

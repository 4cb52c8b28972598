// The calendar through the program, as a new user would use it: a database
// made from the template in the administrator session, the calendar opened
// from its section, an appointment added through the editor and seen in the
// day and month views, its row read back by ztsql; then its reminder on the
// test clock across several runs of the program (each with a home of its
// own, so the database opens after the clock is set), dismissed, snoozed and
// held back by "DoNotDisturb".
#include "foundation/startup/drive/drive_test_support.h"

#include "foundation/testsupport/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kCalendarTemplate = QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3");

class DriveCalendar : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + "/calendar.zt3";
        ASSERT_TRUE(QFile::copy(kCalendarTemplate, file_));
        QFile::setPermissions(file_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // One run of the program at Clock with a fresh home; Settings go into
    // its section "App" first.
    TDriveRun Run(const QString& Clock, const QString& Script, const QString& Settings = {})
    {
        const QString home = dir_.path() + QStringLiteral("/home%1").arg(++runs_);
        QDir().mkpath(home);
        if (!Settings.isEmpty()) {
            QFile ini(home + "/ZentavoSettings.ini");
            EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(("[App]\n" + Settings + "\n").toUtf8());
        }
        const TDriveRun run = RunDrive(home, "clock " + Clock + "\nreminders\nfile " + file_ +
                                                 "\naction actOpenDatabase\n" + Script + "quit\n",
                                       {"-nosplash"});
        EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join("\n").toStdString();
        return run;
    }
    std::string Ztsql(const std::string& sql)
    {
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", sql, file_.toStdString()});
        EXPECT_EQ(result.exitCode, 0) << sql << result.output;
        return result.output;
    }
    static int Count(const TDriveRun& Run, const QString& Line)
    {
        return static_cast<int>(Run.Lines.count(Line));
    }
    QTemporaryDir dir_;
    QString file_;
    int runs_ = 0;
};

TEST_F(DriveCalendar, ANewUserAddsAnAppointmentAndSeesItInTheDayAndMonthViews)
{
    const TDriveRun run = Run("2026-02-10 08:00",
                              "section 1\ncalendar view\ncalendar add Dentist 2026-02-10 10:00 10:30 remind 15\n"
                              "calendar events\ncalendar view month 2026-02-10\ncalendar events\n");
    EXPECT_EQ(run.LinesStartingWith("SECTION "), QStringList{"SECTION current=1 window=TCalendarForm"});
    const QStringList views = run.LinesStartingWith("CALENDAR ");
    ASSERT_EQ(views.size(), 2) << run.Lines.join("\n").toStdString();
    EXPECT_EQ(views[0], "CALENDAR view=day first=2026-02-10 days=1");
    EXPECT_EQ(views[1], "CALENDAR view=month first=2026-02-01 days=28");
    EXPECT_EQ(run.LinesStartingWith("ADDED "), QStringList{"ADDED Dentist id=1"});
    const QStringList events = run.LinesStartingWith("EVENT ");
    ASSERT_EQ(events.size(), 2) << run.Lines.join("\n").toStdString();
    for (const QString& event : events)
        EXPECT_TRUE(event.startsWith("EVENT 2026-02-10T10:00 2026-02-10T10:30 Dentist \"\" ")) << event.toStdString();
    // The day view: 10:00 is the twentieth half-hour line; the month view:
    // the cell of Tuesday 10 February, second column, third row (weeks from Monday).
    const QStringList day = events[0].split(' '), month = events[1].split(' ');
    EXPECT_GT(day[6].toInt(), month[6].toInt());
    EXPECT_GT(month[5].toInt(), 0);

    const std::string row = Ztsql(
        "SELECT Subject, StartDate, EndDate, Options, Reminder, AlarmLeadIndex, ReminderDate, EventID, ResourceID, "
        "CreatedOn, LastModificationTime, LastIndexTime FROM DayViewEvents");
    const QStringList lines = QString::fromStdString(row).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << row;
    const QStringList values = lines[1].split('\t');
    ASSERT_EQ(values.size(), 12) << row;
    EXPECT_EQ(values[0], "Dentist");
    EXPECT_EQ(values[1], "2/10/2026 10:00:00 AM");
    EXPECT_EQ(values[2], "2/10/2026 10:30:00 AM");
    EXPECT_EQ(values[3], "6");
    EXPECT_EQ(values[4], "True");
    EXPECT_EQ(values[5], "15");
    EXPECT_EQ(values[6], "2/10/2026 9:45:00 AM");
    EXPECT_EQ(values[7].size(), 36);
    EXPECT_EQ(values[8], "");
    EXPECT_EQ(values[9], "2/10/2026 8:00:00 AM");
    EXPECT_EQ(values[10], "2/10/2026 8:00:00 AM");
    EXPECT_EQ(values[11], "12/30/1899");
}

TEST_F(DriveCalendar, RemindersOnTheTestClockAcrossRuns)
{
    Run("2026-02-10 08:00",
        "section 1\ncalendar add Dentist 2026-02-10 10:00 10:30 remind 15\n"
        "calendar add Checkup 2026-02-11 10:00 10:30 remind 15\ncalendar add Call 2026-02-12 10:00 10:30 remind 15\n");

    // Not before 09:45; then once, however many ticks follow.
    const TDriveRun first = Run("2026-02-10 09:44:50", "tick\nclock 2026-02-10 09:45\ntick\ntick\n");
    EXPECT_EQ(first.LinesStartingWith("REMINDER "), QStringList{"REMINDER Dentist 15 mins"})
        << first.Lines.join("\n").toStdString();
    const int shownAt = static_cast<int>(first.Lines.indexOf("REMINDER Dentist 15 mins"));
    EXPECT_GT(shownAt, static_cast<int>(first.Lines.indexOf("TICK 2026-02-10T09:45")));

    // Left alone, it shows again after the next start; dismissed, it is written at once.
    const TDriveRun second = Run("2026-02-10 09:50", "tick\nreminder dismiss Dentist\nreminders\n");
    EXPECT_EQ(Count(second, "REMINDER Dentist 10 mins"), 1) << second.Lines.join("\n").toStdString();
    EXPECT_EQ(Count(second, "DISMISSED Dentist"), 1);
    EXPECT_EQ(Ztsql("SELECT Options, Reminder FROM DayViewEvents WHERE Subject = 'Dentist'"), "Options\tReminder\n2\tFalse\n");
    const TDriveRun third = Run("2026-02-10 09:55", "tick\nreminders\n");
    EXPECT_TRUE(third.LinesStartingWith("REMINDER ").isEmpty()) << third.Lines.join("\n").toStdString();

    // A snooze of five minutes at 09:46 is due at 09:51, also after a restart.
    const TDriveRun fourth =
        Run("2026-02-11 09:46", "reminder snooze Checkup \"5 minutes\"\nclock 2026-02-11 09:50\ntick\n");
    EXPECT_EQ(fourth.LinesStartingWith("REMINDER "), QStringList{"REMINDER Checkup 14 mins"})
        << fourth.Lines.join("\n").toStdString();
    EXPECT_EQ(fourth.LinesStartingWith("SNOOZED "), QStringList{"SNOOZED Checkup 2026-02-11T09:51"});
    EXPECT_EQ(Ztsql("SELECT ReminderDate FROM DayViewEvents WHERE Subject = 'Checkup'"),
              "ReminderDate\n2/11/2026 9:51:00 AM\n");
    const TDriveRun fifth = Run("2026-02-11 09:50", "tick\nclock 2026-02-11 09:51\ntick\ntick\n");
    EXPECT_EQ(fifth.LinesStartingWith("REMINDER "), QStringList{"REMINDER Checkup 9 mins"})
        << fifth.Lines.join("\n").toStdString();

    // "DoNotDisturb" on at 09:45: nothing; off at 09:47: shown then.
    const TDriveRun sixth = Run("2026-02-12 09:45", "tick\nreminders\n", "DoNotDisturb=1");
    EXPECT_TRUE(sixth.LinesStartingWith("REMINDER ").isEmpty()) << sixth.Lines.join("\n").toStdString();
    const TDriveRun seventh = Run("2026-02-12 09:47", "tick\n", "DoNotDisturb=0");
    EXPECT_EQ(Count(seventh, "REMINDER Call 13 mins"), 1) << seventh.Lines.join("\n").toStdString();
}

}  // namespace

// The calendar through the program, as a new user would use it: a database
// made from the template in the administrator session, the calendar opened
// from its section, an appointment added through the editor and seen in the
// day and month views, its row read back by ztsql; then its reminder on the
// test clock across several runs of the program (each with a home of its
// own, so the database opens after the clock is set), dismissed, snoozed and
// held back by "DoNotDisturb". Series: a weekly one with a deleted and a
// moved occurrence across runs, its rows read by ztsql and its record's
// dismiss date decoded by Python's struct, the question before its days
// change, and the reminders of daily and weekly series on the test clock.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DriveCalendar : public TDriveTemplateTest {
protected:
    DriveCalendar() : TDriveTemplateTest(QStringLiteral("calendar.zt3"), QStringLiteral("reminders\n")) {}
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

// ---- Series.

// The length, dismiss date (as YYYY-MM-DD), kind and occur days of the
// recurrence record of the plain or pattern row with Subject, read by ztsql
// and decoded with Python's struct.
const char* const kRecordReader = R"(
import datetime, struct, subprocess, sys
ztsql, file, subject = sys.argv[1:4]
out = subprocess.run([ztsql, '-c', "SELECT RecurrenceInfo FROM DayViewEvents WHERE Subject = '%s' AND EventType <= 1" % subject, file],
                     capture_output=True, check=True).stdout
# ztsql writes a value's bytes as Windows-1252 text in UTF-8, with tab, line
# feed, carriage return and backslash escaped.
text = out.decode('utf-8').split('\n', 1)[1]
if text.endswith('\n'):
    text = text[:-1]
raw, i = bytearray(), 0
while i < len(text):
    if text[i] == '\\':
        raw.append({'t': 9, 'n': 10, 'r': 13, '\\': 0x5c}[text[i + 1]])
        i += 2
        continue
    try:
        raw += text[i].encode('cp1252')
    except UnicodeEncodeError:
        raw.append(ord(text[i]))
    i += 1
fields = struct.unpack('<iiBdBiBdiBi', bytes(raw))
day = (datetime.date(1899, 12, 30) + datetime.timedelta(days=fields[10])).isoformat()
print('%d %s kind=%d days=%d' % (len(raw), day, fields[6], fields[4]))
)";

class DriveSeries : public DriveCalendar {
protected:
    std::string Record(const std::string& Subject)
    {
        const ProgramResult result =
            RunProgram({"/usr/bin/python3", "-c", kRecordReader, ZT_ZTSQL, file_.toStdString(), Subject});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
    static std::string All(const TDriveRun& Run) { return Run.Lines.join("\n").toStdString(); }
};

TEST_F(DriveSeries, AWeeklySeriesWithADeletedAndAMovedOccurrenceAcrossRuns)
{
    const TDriveRun first = Run("2026-01-04 12:00",
                                "section 1\ncalendar add \"Team meeting\" 2026-01-05 09:00 10:00 remind 15\n"
                                "recurrence set \"Team meeting\" weekly Mon,Wed,Fri\n"
                                "occurrence delete \"Team meeting\" 2026-01-09\n"
                                "occurrence move \"Team meeting\" 2026-01-14 14:00\n"
                                "calendar view month 2026-01-05\nscreenshot calendar-month-recurring\n");
    EXPECT_EQ(first.LinesStartingWith("RECURRENCE "),
              QStringList{"RECURRENCE \"Team meeting\" every Monday, Wednesday and Friday"})
        << All(first);
    EXPECT_EQ(first.LinesStartingWith("DELETED "), QStringList{"DELETED \"Team meeting\" 2026-01-09"});
    EXPECT_EQ(first.LinesStartingWith("MOVED "), QStringList{"MOVED \"Team meeting\" 2026-01-14"});
    EXPECT_EQ(first.Lines.filter("This is one appointment of a series.").size(), 2) << All(first);
    EXPECT_EQ(Ztsql("SELECT EventType, ParentID, RecurrenceIdNum, StartDate FROM DayViewEvents ORDER BY id"),
              "EventType\tParentID\tRecurrenceIdNum\tStartDate\n1\t0\t0\t1/5/2026 9:00:00 AM\n"
              "3\t1\t2\t1/9/2026 9:00:00 AM\n4\t1\t4\t1/14/2026 2:00:00 PM\n");
    EXPECT_EQ(Record("Team meeting").substr(0, 2), "40");

    // A new run shows the same occurrences; the series opened shows its
    // pattern in place of the times, one occurrence alone its times.
    const TDriveRun second = Run("2026-01-04 13:00",
                                 "section 1\ncalendar view workweek 2026-01-05\ncalendar events\n"
                                 "calendar view workweek 2026-01-12\ncalendar events\n"
                                 "answer 7\noccurrence open \"Team meeting\" 2026-01-12\n"
                                 "answer 6\noccurrence open \"Team meeting\" 2026-01-16\n");
    QStringList starts;
    for (const QString& line : second.LinesStartingWith("EVENT "))
        starts << line.section(' ', 1, 1);
    EXPECT_EQ(starts, (QStringList{"2026-01-05T09:00", "2026-01-07T09:00", "2026-01-12T09:00", "2026-01-14T14:00",
                                   "2026-01-16T09:00"}))
        << All(second);
    EXPECT_EQ(second.LinesStartingWith("EDITOR "),
              (QStringList{"EDITOR \"Team meeting\" times=hidden series=1 text=Recurrence: occurs every Monday, "
                           "Wednesday and Friday from 09:00 to 10:00",
                           "EDITOR \"Team meeting\" times=shown series=0 text="}))
        << All(second);

    // The days changed: the question, then both rows are gone.
    const TDriveRun third = Run("2026-01-04 14:00", "section 1\nrecurrence set \"Team meeting\" weekly Mon,Thu\n");
    EXPECT_EQ(third.Lines.filter("Changing the recurrence removes the changed and deleted occurrences of this series.").size(), 1)
        << All(third);
    EXPECT_EQ(third.LinesStartingWith("RECURRENCE "), QStringList{"RECURRENCE \"Team meeting\" every Monday and Thursday"});
    EXPECT_EQ(Ztsql("SELECT EventType FROM DayViewEvents"), "EventType\n1\n");

    // Deleting the series removes every row.
    const TDriveRun fourth = Run("2026-01-04 15:00",
                                 "section 1\noccurrence delete \"Team meeting\" 2026-01-05\n"
                                 "answer 7\noccurrence delete \"Team meeting\" 2026-01-08\n");
    EXPECT_EQ(fourth.LinesStartingWith("DELETED ").size(), 2) << All(fourth);
    EXPECT_EQ(Ztsql("SELECT COUNT(*) AS N FROM DayViewEvents"), "N\n0\n");
}

TEST_F(DriveSeries, SetRecurrenceAndRemoveRecurrence)
{
    const TDriveRun run = Run("2026-01-04 12:00",
                              "section 1\ncalendar add Plain 2026-01-05 10:00 10:30\n"
                              "recurrence set Plain daily 2 count 5\n");
    EXPECT_EQ(run.LinesStartingWith("RECURRENCE "), QStringList{"RECURRENCE Plain every 2 days"}) << All(run);
    EXPECT_EQ(Ztsql("SELECT EventType FROM DayViewEvents"), "EventType\n1\n");
    EXPECT_EQ(Record("Plain"), "40 2026-01-04 kind=0 days=0\n");
    const TDriveRun again = Run("2026-01-04 12:10",
                                "section 1\noccurrence delete Plain 2026-01-07\nrecurrence remove Plain\n");
    EXPECT_EQ(again.LinesStartingWith("PLAIN "), QStringList{"PLAIN Plain"}) << All(again);
    EXPECT_EQ(Ztsql("SELECT EventType FROM DayViewEvents"), "EventType\n0\n");
}

TEST_F(DriveSeries, ADailySeriesRemindsEachMorningAndItsChangedOccurrenceForItself)
{
    Run("2026-01-04 12:00",
        "section 1\ncalendar add Standup 2026-01-05 09:00 09:30 remind 15\nrecurrence set Standup daily\n");
    // Monday: once at 08:45; dismissed, Monday is the dismiss date.
    const TDriveRun monday = Run("2026-01-05 08:44:50", "tick\nclock 2026-01-05 08:45\ntick\ntick\n"
                                                        "clock 2026-01-05 08:50\nreminder dismiss Standup\n");
    EXPECT_EQ(monday.LinesStartingWith("REMINDER "), QStringList{"REMINDER Standup 15 mins"}) << All(monday);
    EXPECT_EQ(Record("Standup"), "40 2026-01-05 kind=0 days=0\n");
    // Tuesday at 08:45; Wednesday's moved to 14:00, then Tuesday dismissed.
    const TDriveRun tuesday = Run("2026-01-06 08:44:50", "tick\nclock 2026-01-06 08:45\ntick\n"
                                                         "section 1\noccurrence move Standup 2026-01-07 14:00\n"
                                                         "reminder dismiss Standup\n");
    EXPECT_EQ(tuesday.LinesStartingWith("REMINDER "), QStringList{"REMINDER Standup 15 mins"}) << All(tuesday);
    // Wednesday: nothing at 08:45, the moved one at 13:45.
    const TDriveRun wednesday =
        Run("2026-01-07 08:44:50",
            "tick\nclock 2026-01-07 08:45\ntick\nclock 2026-01-07 13:45\ntick\nreminder dismiss Standup\n");
    EXPECT_EQ(wednesday.LinesStartingWith("REMINDER "), QStringList{"REMINDER Standup 15 mins"}) << All(wednesday);
    EXPECT_GT(wednesday.Lines.indexOf("REMINDER Standup 15 mins"), wednesday.Lines.indexOf("TICK 2026-01-07T13:45"));
    // Thursday: "10 minutes before start" sets the pattern's reminder to
    // 08:50 and the occurrence comes back then.
    const TDriveRun thursday = Run("2026-01-08 08:45", "tick\nreminder snooze Standup \"10 minutes before start\"\n"
                                                       "clock 2026-01-08 08:49\ntick\nclock 2026-01-08 08:50\ntick\n");
    EXPECT_EQ(thursday.LinesStartingWith("SNOOZED "), QStringList{"SNOOZED Standup 2026-01-08T08:50"}) << All(thursday);
    EXPECT_EQ(thursday.LinesStartingWith("REMINDER "),
              (QStringList{"REMINDER Standup 15 mins", "REMINDER Standup 10 mins"}))
        << All(thursday);
    EXPECT_EQ(Record("Standup"), "40 2026-01-07 kind=0 days=0\n");
}

TEST_F(DriveSeries, AProgramClosedForDaysAWeeklySeriesAndADismissDateNeverSet)
{
    Run("2026-01-04 12:00",
        "section 1\ncalendar add Sync 2026-01-05 09:00 09:30 remind 15\nrecurrence set Sync daily\n"
        "calendar add Review 2026-01-05 11:00 11:30 remind 15\nrecurrence set Review weekly Mon\n"
        "calendar add Legacy 2026-01-05 12:00 12:30 remind 15\nrecurrence set Legacy daily\n");
    // Legacy's record as another program writes it: the dismiss date 0.
    const ProgramResult hex = RunProgram(
        {"/usr/bin/python3", "-c",
         "import struct; print(struct.pack('<iiBdBiBdiBi', 0, 1, 0, -1.0, 127, 1, 0, 46027.0, 1, 0, 0).hex())"});
    ASSERT_EQ(hex.exitCode, 0);
    Ztsql("UPDATE DayViewEvents SET RecurrenceInfo = TOBLOB('" + hex.output.substr(0, 80)
          + "', HEX) WHERE Subject = 'Legacy'");
    EXPECT_EQ(Record("Legacy"), "40 1899-12-30 kind=0 days=127\n");

    const TDriveRun monday = Run("2026-01-05 10:45", "tick\nreminder dismiss Sync\nreminder dismiss Review\n"
                                                     "clock 2026-01-05 11:45\ntick\nreminder dismiss Legacy\n");
    EXPECT_EQ(monday.LinesStartingWith("REMINDER Review"), QStringList{"REMINDER Review 15 mins"}) << All(monday);
    EXPECT_EQ(monday.LinesStartingWith("REMINDER Legacy"), QStringList{"REMINDER Legacy 15 mins"}) << All(monday);
    EXPECT_EQ(Record("Sync"), "40 2026-01-05 kind=0 days=0\n");
    EXPECT_EQ(Record("Review"), "40 2026-01-11 kind=1 days=2\n");

    // Closed from Monday evening to Thursday 10:00: one reminder at start,
    // one dismissal clears Tuesday to Thursday, Friday reminds.
    const TDriveRun thursday = Run("2026-01-08 10:00", "tick\ntick\nreminder dismiss Sync\n");
    const QStringList sync = thursday.LinesStartingWith("REMINDER Sync");
    ASSERT_EQ(sync.size(), 1) << All(thursday);
    EXPECT_TRUE(sync[0].endsWith(" overdue")) << sync[0].toStdString();
    EXPECT_EQ(Record("Sync"), "40 2026-01-08 kind=0 days=0\n");
    const TDriveRun friday = Run("2026-01-09 08:44:50", "tick\nclock 2026-01-09 08:45\ntick\n");
    EXPECT_EQ(friday.LinesStartingWith("REMINDER Sync"), QStringList{"REMINDER Sync 15 mins"}) << All(friday);
    // The weekly series waited for the next Monday.
    EXPECT_TRUE(friday.LinesStartingWith("REMINDER Review").isEmpty()) << All(friday);
    const TDriveRun nextMonday = Run("2026-01-12 10:45", "tick\n");
    EXPECT_EQ(nextMonday.LinesStartingWith("REMINDER Review"), QStringList{"REMINDER Review 15 mins"}) << All(nextMonday);
}

}  // namespace

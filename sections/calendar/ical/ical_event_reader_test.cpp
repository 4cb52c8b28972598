// The iCalendar reader against files python3-icalendar writes in the shapes
// other calendar programs use, with Python's own reading (and
// python3-dateutil's occurrences) as the answer; vCalendar 1.0 files;
// damaged files; and the rule mapping case by case.
#include "sections/calendar/ical/ical_event_reader.h"
#include "sections/calendar/ical/ical_test_files.h"
#include "sections/calendar/ical/vcalendar_text.h"

#include "platform/scheduler/recurrence_rules.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>

namespace {

// Every reading below is in New York time, whatever the machine's zone.
struct TNewYorkTime {
    // The environment variable alone may not reach the C library's conversions: tzset makes it
    // read TZ again, so the call has to follow setenv. The 1 overwrites a TZ that the machine or
    // the test runner has already set.
    TNewYorkTime()
    {
        setenv("TZ", "America/New_York", 1);
        tzset();
    }
};
// A namespace-scope object, so its constructor runs during static initialisation, before the test
// runner starts a test. The local times expected below depend on it: 14:00 UTC in June reads as
// 10:00 here.
const TNewYorkTime newYorkTime;

// Writes a time to the minute, in the same text form as the expected values, so two times are
// compared as strings and a failure shows readable dates. Seconds are cut off, not rounded, and a
// difference smaller than a minute can go unseen.
QString moment(TDateTime Value)
{
    const DateParts d = DecodeDate(Value);
    const TimeParts t = DecodeTime(Value);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, t.hour, t.minute);
}

// Gives the first event with exactly this subject, or null when there is none. The pointer leads
// into Result.Events, so Result has to outlive it and its list must not change meanwhile.
const TICalEvent* eventNamed(const TICalReadResult& Result, const QString& Subject)
{
    for (const TICalEvent& event : Result.Events)
        if (event.Subject == Subject)
            return &event;
    return nullptr;
}

// WriteICalendarShapes writes meetings.ics into the folder and returns the expected reading as
// lines split by "|". A line starting with OCC holds a subject and one occurrence; the others hold
// subject, start, finish, the all-day flag and the reminder minutes from the second field on.
TEST(ICalendarReader, ReadsWhatOtherProgramsWriteAsPythonReadsIt)
{
    // The folder is deleted when this object goes out of scope, so it has to live until the file
    // has been read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList expected = WriteICalendarShapes(dir.path());
    ASSERT_FALSE(expected.isEmpty()) << "python3-icalendar did not write the file";
    QFile file(dir.path() + QStringLiteral("/meetings.ics"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TICalReadResult result = ReadICalendar(file.readAll());
    ASSERT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    ASSERT_EQ(result.Events.size(), 5u);

    // Occurrences are gathered by subject in the order of the lines. That order matters, because
    // the lists are compared as a whole further down.
    std::map<QString, QStringList> occurrences;
    for (const QString& line : expected) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts[0] == QLatin1String("OCC")) {
            occurrences[parts[1]] << parts[2];
            continue;
        }
        const TICalEvent* event = eventNamed(result, parts[1]);
        ASSERT_NE(event, nullptr) << parts[1].toStdString();
        SCOPED_TRACE(parts[1].toStdString());
        EXPECT_EQ(moment(event->Start), parts[2]);
        EXPECT_EQ(moment(event->Finish), parts[3]);
        EXPECT_EQ(event->AllDay, parts[4] == QLatin1String("1"));
        // -1 stands for no reminder, which keeps it apart from a reminder of 0 minutes, one that
        // rings at the start itself.
        EXPECT_EQ(event->Reminder ? event->ReminderMinutes : -1, parts[5].toInt());
    }
    // The series the record holds give Python's occurrences, EXDATE left out.
    for (const auto& [subject, dates] : occurrences) {
        SCOPED_TRACE(subject.toStdString());
        const TICalEvent* event = eventNamed(result, subject);
        ASSERT_TRUE(event->Recurring);
        // The cursor gets only the record and the first start and finish. It knows nothing of
        // ExceptionStarts, so the loop has to leave those dates out itself.
        TRecurrenceCursor cursor(event->Recurrence, event->Start, event->Finish);
        QStringList ours;
        TOccurrence occurrence;
        // A series may have no end, so the loop stops once it has as many dates as Python gave.
        // Left-out dates are not added to the list, so the cursor simply steps on to the next one
        // for them.
        while (ours.size() < dates.size() && cursor.Next(occurrence, 1e6)) {
            bool excluded = false;
            for (TDateTime gone : event->ExceptionStarts)
                excluded = excluded || std::abs(gone - occurrence.Start) < 1e-6;
            if (!excluded)
                ours << moment(occurrence.Start);
        }
        EXPECT_EQ(ours, dates);
    }
    const TICalEvent* sync = eventNamed(result, QStringLiteral("Team sync"));
    EXPECT_EQ(sync->Location, QStringLiteral("Room 4"));
    EXPECT_EQ(sync->Notes, QStringLiteral("Agenda first"));
    EXPECT_EQ(sync->Recurrence.OccurrenceCount, 8);
    ASSERT_EQ(sync->ExceptionStarts.size(), 1u);
    EXPECT_EQ(moment(sync->ExceptionStarts.front()), QStringLiteral("2026-05-11 03:00"));
    // Every two hours cannot be kept: a plain event, marked.
    const TICalEvent* sensor = eventNamed(result, QStringLiteral("Sensor check"));
    EXPECT_FALSE(sensor->Recurring);
    EXPECT_TRUE(sensor->RecurrenceDropped);
    EXPECT_FALSE(eventNamed(result, QStringLiteral("Company day"))->RecurrenceDropped);
}

TEST(ICalendarReader, ReadsAVCalendar10File)
{
    // "W1 TU #3" is the vCalendar 1.0 way of writing a weekly rule: every week, on Tuesday, three
    // times. It has to end in the same record fields as FREQ=WEEKLY;BYDAY=TU;COUNT=3. The times
    // are UTC, and New York is four hours behind in June, so 14:00 becomes 10:00.
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nPRODID:-//Old Organizer//EN\r\n"
                            "BEGIN:VEVENT\r\nSUMMARY:Dentist\r\nLOCATION:High Street\r\n"
                            "DESCRIPTION:Bring the card\r\nDTSTART:20260602T140000Z\r\nDTEND:20260602T143000Z\r\n"
                            "RRULE:W1 TU #3\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const TICalReadResult result = ReadICalendar(text);
    ASSERT_TRUE(result.Error.isEmpty()) << result.Error.toStdString();
    ASSERT_EQ(result.Events.size(), 1u);
    const TICalEvent& event = result.Events.front();
    EXPECT_EQ(event.Subject, QStringLiteral("Dentist"));
    EXPECT_EQ(event.Location, QStringLiteral("High Street"));
    EXPECT_EQ(event.Notes, QStringLiteral("Bring the card"));
    EXPECT_EQ(moment(event.Start), QStringLiteral("2026-06-02 10:00"));
    EXPECT_EQ(moment(event.Finish), QStringLiteral("2026-06-02 10:30"));
    ASSERT_TRUE(event.Recurring);
    EXPECT_EQ(event.Recurrence.Kind, rkWeekly);
    // OccurDays holds one bit for each weekday. Tuesday is bit 2, giving 4; the rule table further
    // down has Monday at bit 1 and Friday at bit 5.
    EXPECT_EQ(event.Recurrence.OccurDays, 1 << 2);  // Tuesday
    EXPECT_EQ(event.Recurrence.OccurrenceCount, 3);
}

TEST(ICalendarReader, AMovedOccurrenceLeavesItsSeriesAndComesInAlone)
{
    // Both events carry the same UID, and the RECURRENCE-ID of the second names the occurrence it
    // replaces. The file has no EXDATE, so the exception expected in the series can come only from
    // that RECURRENCE-ID.
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Web Calendar//EN\r\n"
                            "BEGIN:VEVENT\r\nUID:standup@web\r\nSUMMARY:Standup\r\n"
                            "DTSTART:20260601T130000Z\r\nDTEND:20260601T131500Z\r\nRRULE:FREQ=DAILY;COUNT=5\r\n"
                            "END:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:standup@web\r\nSUMMARY:Standup (moved)\r\n"
                            "RECURRENCE-ID:20260603T130000Z\r\nDTSTART:20260603T150000Z\r\nDTEND:20260603T151500Z\r\n"
                            "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const TICalReadResult result = ReadICalendar(text);
    ASSERT_EQ(result.Events.size(), 2u) << result.Error.toStdString();
    const TICalEvent* series = eventNamed(result, QStringLiteral("Standup"));
    ASSERT_EQ(series->ExceptionStarts.size(), 1u);
    // The exception is the original start, 13:00 UTC or 09:00 local, not the new one at 11:00.
    // Without it the calendar would show the meeting twice on 3 June, once at each time.
    EXPECT_EQ(moment(series->ExceptionStarts.front()), QStringLiteral("2026-06-03 09:00"));
    const TICalEvent* moved = eventNamed(result, QStringLiteral("Standup (moved)"));
    EXPECT_EQ(moment(moved->Start), QStringLiteral("2026-06-03 11:00"));
    EXPECT_FALSE(moved->Recurring);
}

TEST(ICalendarReader, AZoneTheFileDoesNotDescribeComesFromTheSystem)
{
    // None of these files has a VTIMEZONE, so the name alone must lead to the zone. 09:00 in
    // Berlin in June is 07:00 UTC, which is 03:00 in New York. The unknown name keeps 09:00 as if
    // the time were floating.
    const struct {
        const char* Tzid;
        const char* Local;
    } cases[] = {
        {"Europe/Berlin", "2026-06-02 03:00"},
        {"W. Europe Standard Time", "2026-06-02 03:00"},  // a Windows zone name, as Outlook writes it
        {"Mars/Olympus", "2026-06-02 09:00"},             // unknown: taken as written
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tzid);
        const QByteArray text = QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Call\r\n"
                                           "DTSTART;TZID=") + c.Tzid + ":20260602T090000\r\nDTEND;TZID=" + c.Tzid +
                                ":20260602T093000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const TICalReadResult result = ReadICalendar(text);
        ASSERT_EQ(result.Events.size(), 1u) << result.Error.toStdString();
        EXPECT_EQ(moment(result.Events.front().Start), QLatin1String(c.Local));
    }
}

TEST(ICalendarReader, ADamagedFileGivesNothingAndSaysWhy)
{
    // The date cases fail in different places: 30 February is no date at all, year 0 lies below
    // the range, and 31 December 9999 at 23:00 starts in range, but its two hours carry the end
    // into the year 10000. The same checks are asked of EXDATE and of a task's dates.
    const struct {
        const char* Name;
        QByteArray Text;
    } cases[] = {
        {"not a calendar", "Subject,Start\nLunch,2026-01-01\n"},
        {"empty", ""},
        {"an event without a start", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Lost\r\nEND:VEVENT\r\n"
                                     "END:VCALENDAR\r\n"},
        {"a broken line", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Half\r\n"
                          "DTSTART:20260101T100000Z\r\nDTEND;:\r\n;;;garbage\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        // Dates the calendar cannot hold once ended the program.
        {"a day its month does not have", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Thirtieth\r\n"
                                          "DTSTART:20270230T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"year zero", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Early\r\n"
                      "DTSTART:00000101T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"an end after 9999", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Late\r\n"
                              "DTSTART:99991231T230000\r\nDURATION:PT2H\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"},
        {"an excluded day in year zero", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Weekly\r\n"
                                         "DTSTART:20270105T100000\r\nRRULE:FREQ=WEEKLY\r\nEXDATE:00000105T100000\r\n"
                                         "END:VEVENT\r\nEND:VCALENDAR\r\n"},
        // A task's impossible dates ended the program as well.
        {"a task due on a day its month does not have",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Fine\r\nDTSTART:20270105T100000Z\r\n"
         "END:VEVENT\r\nBEGIN:VTODO\r\nSUMMARY:Thirtieth\r\nDUE:20270230T100000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"},
        {"a task started in year zero", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VTODO\r\nSUMMARY:Early\r\n"
                                        "DTSTART:00000101T100000\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TICalReadResult result = ReadICalendar(c.Text);
        // Reading is all or nothing. The case of the task due on 30 February also holds a sound
        // event, "Fine", and even that one must not come back, so an import never takes in half a
        // file.
        EXPECT_TRUE(result.Events.empty());
        EXPECT_TRUE(result.Tasks.empty());
        EXPECT_FALSE(result.Error.isEmpty());
    }
}

TEST(ICalendarReader, RulesMapOntoTheSeriesRecordOrAreRefused)
{
    // Tuesday 2 June 2026, 10:00.
    const TDateTime start = EncodeDate(2026, 6, 2) + EncodeTime(10, 0, 0, 0);
    const struct {
        const char* Rule;
        bool Held;
        // Periodicity is the interval, but in yearly rules it holds the month. DayType is 0 for a
        // plain day, 2 for Monday to Friday, and 4 plus the weekday for a single one, so Friday is
        // 9 and Thursday 8. DayNumber is then the day of the month or the position within it, with
        // 5 for the last: BYDAY=-1FR gives 9 and 5. Count is -1 when the rule has no COUNT.
        int Kind, Periodicity, OccurDays, DayType, DayNumber, Count;
    } cases[] = {
        {"FREQ=DAILY;INTERVAL=3", true, rkDaily, 3, kEveryDayOfWeek, 0, 1, -1},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", true, rkDaily, 1, kEveryDayOfWeek, 2, 1, -1},
        {"FREQ=WEEKLY", true, rkWeekly, 1, 1 << 2, 0, 1, -1},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;COUNT=6", true, rkWeekly, 2, (1 << 1) | (1 << 5), 0, 1, 6},
        {"FREQ=MONTHLY", true, rkMonthly, 1, kEveryDayOfWeek, 0, 2, -1},
        {"FREQ=MONTHLY;BYMONTHDAY=15", true, rkMonthly, 1, kEveryDayOfWeek, 0, 15, -1},
        {"FREQ=MONTHLY;BYDAY=-1FR", true, rkMonthly, 1, kEveryDayOfWeek, 4 + 5, 5, -1},
        {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1", true, rkMonthly, 1, kEveryDayOfWeek, 2, 1, -1},
        {"FREQ=YEARLY", true, rkYearly, 6, kEveryDayOfWeek, 0, 2, -1},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", true, rkYearly, 11, kEveryDayOfWeek, 4 + 4, 4, -1},
        {"FREQ=HOURLY;INTERVAL=2", false, 0, 0, 0, 0, 0, 0},
        {"FREQ=MONTHLY;BYDAY=1MO,3MO", false, 0, 0, 0, 0, 0, 0},
        {"FREQ=MONTHLY;BYMONTHDAY=1,15", false, 0, 0, 0, 0, 0, 0},
        {"FREQ=WEEKLY;BYDAY=1MO", false, 0, 0, 0, 0, 0, 0},
        {"FREQ=YEARLY;BYWEEKNO=20", false, 0, 0, 0, 0, 0, 0},
        {"FREQ=DAILY;BYHOUR=9,17", false, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rule);
        TRecurrenceInfo info;
        ASSERT_EQ(MapRecurrenceRule(QString::fromLatin1(c.Rule), start, info), c.Held);
        // For a refused rule the zeros in the table are only fillers; what the record holds after
        // a refusal is not checked.
        if (!c.Held)
            continue;
        EXPECT_EQ(info.Kind, c.Kind);
        EXPECT_EQ(info.Periodicity, c.Periodicity);
        EXPECT_EQ(info.OccurDays, c.OccurDays);
        EXPECT_EQ(info.DayType, c.DayType);
        EXPECT_EQ(info.DayNumber, c.DayNumber);
        EXPECT_EQ(info.OccurrenceCount, c.Count);
    }
    TRecurrenceInfo until;
    ASSERT_TRUE(MapRecurrenceRule(QStringLiteral("FREQ=WEEKLY;UNTIL=20260630"), start, until));
    // Finish holds the day of UNTIL at midnight. The series starts at 10:00 and 30 June is a
    // Tuesday too, so an occurrence on the last day lies later than Finish itself.
    EXPECT_EQ(until.Finish, EncodeDate(2026, 6, 30));
}

}  // namespace

namespace {


}  // namespace

// The rules are expanded twice, by python3-dateutil in a script and by MapRecurrenceRule with the
// cursor, and the two lists of dates must agree. This checks what the record means, where the
// table above checks only its fields.
TEST(ICalendarReader, ImportedRulesGiveTheOccurrencesDateutilGives)
{
    const auto& cases = kImportedRuleCases;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile table(dir.filePath(QStringLiteral("rules.txt")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // Each row starts with the index of its case, and the script puts the same index before each
    // date it prints. That is how the answers find their case again, whatever their order and even
    // if two cases share a rule.
    for (size_t i = 0; i < std::size(cases); ++i)
        table.write(QStringLiteral("%1|%2|%3\n").arg(i).arg(QLatin1String(cases[i].Rule), QLatin1String(cases[i].Start)).toUtf8());
    // Closing writes out what is still buffered; Python opens the file by name and would otherwise
    // miss rows.
    table.close();
    const std::string scriptPath = dir.filePath(QStringLiteral("occurrences.py")).toStdString();
    // The stream is a temporary, so it is closed at the end of this statement and the script is
    // complete before it is run.
    std::ofstream(scriptPath) << kDateutilOccurrencesScript;
    const ProgramResult python =
        RunProgram({"env", "LC_ALL=C", "/usr/bin/python3", scriptPath, table.fileName().toStdString()});
    ASSERT_EQ(python.exitCode, 0) << "python3-dateutil did not expand the rules";
    std::map<int, QStringList> expected;
    for (const QString& line : QString::fromStdString(python.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        expected[parts[0].toInt()] << parts[1];
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.Rule);
        const QString start = QLatin1String(c.Start);
        // The start is text such as 20260602T100000. Positions 0, 4 and 6 give 2026, 6 and 2,
        // position 8 is the T, and 9 and 11 give 10:00. Seconds are not read.
        const TDateTime first = EncodeDate(start.mid(0, 4).toInt(), start.mid(4, 2).toInt(), start.mid(6, 2).toInt())
                                + EncodeTime(start.mid(9, 2).toInt(), start.mid(11, 2).toInt(), 0, 0);
        TRecurrenceInfo info;
        ASSERT_EQ(MapRecurrenceRule(QLatin1String(c.Rule), first, info), c.Held);
        if (!c.Held)
            continue;
        // 1.0 / 24 of a day makes each occurrence an hour long. The length is arbitrary, as only
        // the starts are compared.
        TRecurrenceCursor cursor(info, first, first + 1.0 / 24);
        QStringList ours;
        TOccurrence occurrence;
        // Two limits end a rule that has no end of its own: 150 dates, or 3653 days, about ten
        // years, after the first start. The script has to stop at the same limits, or the lists
        // would differ in length.
        while (ours.size() < 150 && cursor.Next(occurrence, first + 3653))
            ours << moment(occurrence.Start);
        // A case for which Python printed nothing gets an empty list from the map here, so the
        // cursor must then give no dates either.
        EXPECT_EQ(ours, expected[static_cast<int>(i)]);
    }
}

TEST(ICalendarReader, StartsTheClocksSkipMoveForwardAndAlarmsOfVCalendarRing)
{
    // 02:30 on 14 March 2027 does not exist in New York: it is 03:30.
    const QByteArray gap = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nSUMMARY:Early\r\n"
                           "DTSTART;TZID=America/New_York:20270314T023000\r\n"
                           "DTEND;TZID=America/New_York:20270314T040000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const TICalReadResult skipped = ReadICalendar(gap);
    ASSERT_EQ(skipped.Events.size(), 1u) << skipped.Error.toStdString();
    EXPECT_EQ(moment(skipped.Events.front().Start), QStringLiteral("2027-03-14 03:30"));
    EXPECT_EQ(moment(skipped.Events.front().Finish), QStringLiteral("2027-03-14 04:00"));

    // vCalendar 1.0 gives an alarm as a moment, while the event keeps minutes before the start:
    // 09:45 before 10:00 gives 15, and 09:00 gives 60. In the last summary =E9 is é in ISO-8859-1,
    // =3D is an equals sign, and the = at the line's end joins "open" to it. Taken as a line of
    // its own, "open" would be no valid property.
    const QByteArray alarms = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\n"
                              "BEGIN:VEVENT\r\nSUMMARY:Audio\r\nDTSTART:20270105T100000\r\nDTEND:20270105T110000\r\n"
                              "AALARM;TYPE=WAVE:20270105T094500;PT5M;2;file:///chime.wav\r\nEND:VEVENT\r\n"
                              "BEGIN:VEVENT\r\nSUMMARY:Shown\r\nDTSTART:20270106T100000\r\nDTEND:20270106T110000\r\n"
                              "DALARM:20270106T090000\r\nEND:VEVENT\r\n"
                              "BEGIN:VEVENT\r\nSUMMARY;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Caf=E9 =3D =\r\n"
                              "open\r\nDTSTART:20270107T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    const TICalReadResult read = ReadICalendar(alarms);
    ASSERT_EQ(read.Events.size(), 3u) << read.Error.toStdString();
    // Events are picked by position here, so this part also relies on the reader keeping the order
    // of the file.
    EXPECT_TRUE(read.Events[0].Reminder);
    EXPECT_EQ(read.Events[0].ReminderMinutes, 15);
    EXPECT_TRUE(read.Events[1].Reminder);
    EXPECT_EQ(read.Events[1].ReminderMinutes, 60);
    EXPECT_FALSE(read.Events[2].Reminder);
    EXPECT_EQ(read.Events[2].Subject, QStringLiteral("Caf\u00e9 = open"));
}

TEST(ICalendarReader, HostileVCalendarValuesCostNoMoreThanTheirSize)
{
    // Each value is set between head and tail, inside one event that is otherwise complete. Tail
    // begins with the line break that ends the value's line.
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nBEGIN:VEVENT\r\nDTSTART:20270101T100000\r\n";
    const QByteArray tail = "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    // An equals sign without two hex digits after it is no escape and stays as written, so 2000 of
    // them come back unchanged. The soft breaks all vanish, leaving 1000 times "a" and one "b".
    // Base64 that decodes to nothing gives an empty subject. The summary inside the VALARM belongs
    // to the alarm and must not replace the event's own.
    const struct {
        const char* Name;
        QByteArray Value;
        QString Subject;
    } cases[] = {
        // libical's own decoder takes gigabytes for a run of "=" signs.
        {"a run of equals signs", "SUMMARY;ENCODING=QUOTED-PRINTABLE:" + QByteArray(2000, '=') + "b",
         QString(2000, QLatin1Char('=')) + QStringLiteral("b")},
        {"soft line breaks", "SUMMARY;ENCODING=QUOTED-PRINTABLE:" + QByteArray("a=\r\n").repeated(1000) + "b",
         QString(1000, QLatin1Char('a')) + QStringLiteral("b")},
        // and crashes on base64 of padding alone.
        {"base64 of padding", "SUMMARY;BASE64:" + QByteArray(4000, '=') + "\r\n", QString()},
        {"base64 of no alphabet", "SUMMARY;ENCODING=BASE64:" + QByteArray("!!*&^%").repeated(600) + "\r\n", QString()},
        {"base64 text", "SUMMARY;ENCODING=BASE64:" + QByteArray("Lunch at noon").toBase64(), QStringLiteral("Lunch at noon")},
        {"an unknown component", "BEGIN:VALARM\r\nSUMMARY:inner\r\nEND:VALARM\r\nSUMMARY:outer", QStringLiteral("outer")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TICalReadResult read = ReadICalendar(head + c.Value + tail);
        // A summary that cannot be decoded costs only its text: the event still comes in, and the
        // file is not refused.
        ASSERT_EQ(read.Events.size(), 1u) << read.Error.toStdString();
        EXPECT_EQ(read.Events.front().Subject, c.Subject);
    }
    EXPECT_FALSE(ReadICalendar(QByteArray(kMaxCalendarFileBytes + 1, ' ')).Error.isEmpty());
}

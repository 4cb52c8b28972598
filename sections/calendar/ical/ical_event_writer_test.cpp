// The iCalendar writer: a calendar of series of every kind (with left-out
// and changed occurrences), plain and all-day appointments, reminders and
// tasks, read by python3-icalendar with python3-dateutil's occurrences as
// the independent answer, and read back by our own reader to the same
// values.
#include "sections/calendar/ical/ical_event_writer.h"

#include "sections/calendar/ical/ical_event_reader.h"

#include "platform/scheduler/recurrence_rules.h"
#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>

namespace {

QString wall(TDateTime Value)
{
    const DateParts d = DecodeDate(Value);
    const TimeParts t = DecodeTime(Value + 0.5 / 86400);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, t.hour, t.minute);
}

// Each event's occurrences (ten years, at most 60), EXDATE left out, and
// each task's values, in the zone of the test (TZ).
const char* kReadBackScript = R"PY(
import sys, datetime, os
from zoneinfo import ZoneInfo
from icalendar import Calendar
from dateutil import rrule
zone = ZoneInfo(os.environ['TZ'])
def local(value):
    if isinstance(value, datetime.datetime):
        if value.tzinfo is not None:
            value = value.astimezone(zone).replace(tzinfo=None)
        return value.strftime('%Y-%m-%d %H:%M')
    return value.strftime('%Y-%m-%d 00:00')
cal = Calendar.from_ical(open(sys.argv[1], 'rb').read())
for event in cal.walk('VEVENT'):
    name = str(event['SUMMARY'])
    if 'RECURRENCE-ID' in event:
        print('MOVED|%s|%s|%s' % (name, local(event['RECURRENCE-ID'].dt), local(event['DTSTART'].dt)))
        continue
    start = event['DTSTART'].dt
    if 'RRULE' not in event:
        print('OCC|%s|%s' % (name, local(start)))
        continue
    left = set()
    for exdates in (event.get('EXDATE') if isinstance(event.get('EXDATE'), list) else [event.get('EXDATE')] if event.get('EXDATE') else []):
        for d in exdates.dts:
            left.add(local(d.dt))
    # The series repeats in the wall time of its zone: dateutil does that
    # with a zoneinfo zone (icalendar hands over fixed pytz offsets).
    if isinstance(start, datetime.datetime):
        first = start.replace(tzinfo=None)
        if start.tzinfo is not None:
            first = first.replace(tzinfo=ZoneInfo(str(event['DTSTART'].params['TZID'])))
    else:
        first = datetime.datetime(start.year, start.month, start.day)
    rule = rrule.rrulestr(event['RRULE'].to_ical().decode(), dtstart=first)
    for n, moment in enumerate(rule):
        if n >= 60 or moment >= first + datetime.timedelta(days=3653):
            break
        if local(moment) not in left:
            print('OCC|%s|%s' % (name, local(moment)))
    if 'VALARM' in [c.name for c in event.subcomponents]:
        print('ALARM|%s|%d' % (name, -event.subcomponents[0]['TRIGGER'].dt.total_seconds() // 60))
for task in cal.walk('VTODO'):
    print('TASK|%s|%s|%s|%s|%s' % (task['SUMMARY'], local(task['DUE'].dt) if 'DUE' in task else '', task['STATUS'],
                                  task['PRIORITY'], task['PERCENT-COMPLETE']))
)PY";

// What Script (python3, UTF-8 output) prints of Bytes written as FileName,
// both in a folder of their own (ZT_KEEP_ICS names a copy of the file to keep).
ProgramResult readWithPython(const QByteArray& Bytes, const char* FileName, const char* Script)
{
    // The folder and its files go when this object leaves scope, so Python has to run, and its
    // output be captured, before the return.
    QTemporaryDir dir;
    QFile file(dir.filePath(QString::fromLatin1(FileName)));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
        return {};
    // The file must be closed before it is copied or read by Python, since bytes still in QFile's
    // buffer would be missing from it.
    file.write(Bytes);
    file.close();
    // QFile::copy does not replace an existing file, so the name given must be free for a new copy
    // to appear.
    if (const char* keep = std::getenv("ZT_KEEP_ICS"))
        QFile::copy(file.fileName(), QString::fromLocal8Bit(keep));
    const std::string script = dir.filePath(QStringLiteral("read.py")).toStdString();
    // The stream is a temporary: it is destroyed at the end of this statement, which flushes and
    // closes the script before Python starts. A named stream would have to be closed first.
    std::ofstream(script) << Script;
    // The UTF-8 locale lets Python print subjects such as "Dentist é" in the encoding the tests
    // decode. env adds just this variable, and kReadBackScript also needs TZ in its environment,
    // where a missing one raises a KeyError.
    return RunProgram({"env", "LC_ALL=C.UTF-8", "/usr/bin/python3", script, file.fileName().toStdString()});
}

// Starts from the default record for Start and overrides two fields; callers then set the days,
// count or end on the result. For a yearly series Periodicity carries the month, not a step: the
// samples pass 11 for a November series and 2 for a February one, and the step in years is the
// separate YearPeriodicity.
TRecurrenceInfo series(TDateTime Start, uint8_t Kind, int Periodicity)
{
    TRecurrenceInfo info = TRecurrenceInfo::Default(Start);
    info.Kind = Kind;
    info.Periodicity = Periodicity;
    return info;
}

// Hours become a fraction of a day, so 0.5 is half an hour, 24 a whole day and 24 * 5 five days.
// Finish is exclusive: five days from 3 August finish at 8 August 00:00.
TICalExportEvent appointment(const char* Subject, TDateTime Start, double Hours)
{
    TICalExportEvent event;
    event.Subject = QString::fromUtf8(Subject);
    event.Start = Start;
    event.Finish = Start + Hours / 24;
    return event;
}

// The input shared by both tests, which depend on its details. Events are matched by Subject, so
// each needs its own, without a "|" because the Python output is split there. "Team sync" must
// stay first, since the vCalendar test takes the moved occurrence from events[0]. Several expected
// strings below repeat dates, counts and names from here.
std::vector<TICalExportEvent> sampleEvents()
{
    const TDateTime monday = EncodeDate(2026, 3, 2) + EncodeTime(9, 30, 0, 0);
    std::vector<TICalExportEvent> events;
    TICalExportEvent weekly = appointment("Team sync", monday, 1);
    weekly.Recurring = true;
    weekly.Recurrence = series(monday, rkWeekly, 2);
    // Bit 0 is Sunday, so the mask is 2 + 16 + 1 = 19.
    weekly.Recurrence.OccurDays = (1 << 1) | (1 << 4) | (1 << 0);  // Monday, Thursday, Sunday
    weekly.Recurrence.OccurrenceCount = 20;
    // Indexes count from 0 over the unbroken series. With weeks starting on Monday and a step of
    // two weeks the dates run 2, 5, 8, 16, 19, 22 March, so index 2 is Sunday 8 March.
    weekly.DeletedOccurrences = {2};
    // Index 4 is Thursday 19 March 09:30. It moves to 2 March 09:30 plus 15 days and 2 hours,
    // which is 17 March 11:30, and keeps its length of one hour.
    weekly.ChangedOccurrences = {{4, QStringLiteral("Team sync (moved)"), monday + 15 + 2.0 / 24, monday + 15 + 3.0 / 24}};
    weekly.Reminder = true;
    weekly.ReminderMinutes = 15;
    weekly.Category = QStringLiteral("Meeting");
    // The semicolon, line break and comma have a meaning of their own in iCalendar text, so these
    // notes come back unchanged only if writer and reader agree on the escaping.
    weekly.Notes = QStringLiteral("Agenda first;\nthen, the rest");
    weekly.Location = QStringLiteral("Room 4, upstairs");
    events.push_back(weekly);
    TICalExportEvent lastWeekday = appointment("Closing", EncodeDate(2026, 3, 31) + EncodeTime(17, 0, 0, 0), 0.5);
    lastWeekday.Recurring = true;
    lastWeekday.Recurrence = series(lastWeekday.Start, rkMonthly, 1);
    // DayType 2 stands for Monday to Friday, and DayNumber 5 asks for the last such day of the
    // month: 31 March 2026 is a Tuesday. This series ends by date instead of by count, and it is
    // the one the vCalendar grammar cannot state.
    lastWeekday.Recurrence.DayType = 2;
    lastWeekday.Recurrence.DayNumber = 5;
    lastWeekday.Recurrence.Finish = EncodeDate(2027, 6, 30);
    events.push_back(lastWeekday);
    TICalExportEvent monthDay = appointment("Rent", EncodeDate(2026, 1, 31) + EncodeTime(8, 0, 0, 0), 0.25);
    monthDay.Recurring = true;
    monthDay.Recurrence = series(monthDay.Start, rkMonthly, 1);
    // Shorter months have no 31st, so this series checks that the calendar's cursor and dateutil
    // treat those months alike.
    monthDay.Recurrence.DayNumber = 31;
    events.push_back(monthDay);
    TICalExportEvent thanksgiving = appointment("Dinner", EncodeDate(2026, 11, 26) + EncodeTime(18, 0, 0, 0), 3);
    thanksgiving.Recurring = true;
    thanksgiving.Recurrence = series(thanksgiving.Start, rkYearly, 11);
    // The sum 8 means Thursday, the second 4 being the same weekday number as the bit used for
    // Thursday in OccurDays. With DayNumber 4 it is the fourth Thursday, which the vCalendar test
    // expects as "4+ TH".
    thanksgiving.Recurrence.DayType = 4 + 4;
    thanksgiving.Recurrence.DayNumber = 4;
    events.push_back(thanksgiving);
    TICalExportEvent leap = appointment("Leap day", EncodeDate(2028, 2, 29), 24);
    leap.AllDay = true;
    leap.Recurring = true;
    leap.Recurrence = series(leap.Start, rkYearly, 2);
    // 29 February exists in leap years alone, so the years between test the yearly expansion;
    // being all-day, the series also takes the path for dates without a time.
    leap.Recurrence.DayNumber = 29;
    events.push_back(leap);
    TICalExportEvent weekdays = appointment("Standup", EncodeDate(2026, 3, 9) + EncodeTime(8, 45, 0, 0), 0.25);
    weekdays.Recurring = true;
    weekdays.Recurrence = series(weekdays.Start, rkDaily, 1);
    // On a daily series DayType 2 leaves out the weekends, so the 30 occurrences fill six working
    // weeks, from Monday 9 March to Friday 17 April.
    weekdays.Recurrence.DayType = 2;
    weekdays.Recurrence.OccurrenceCount = 30;
    events.push_back(weekdays);
    events.push_back(appointment("Dentist \u00e9", EncodeDate(2026, 6, 2) + EncodeTime(14, 0, 0, 0), 0.5));
    TICalExportEvent holiday = appointment("Holiday", EncodeDate(2026, 8, 3), 24 * 5);
    holiday.AllDay = true;
    events.push_back(holiday);
    return events;
}

// Checks the same bytes twice. First Python expands the written rules and the dates must equal
// those of TRecurrenceCursor, which shows that the rules mean the right thing to another program.
// Then ReadICalendar must give back the fields of each record, which shows that nothing is lost
// between our writer and reader.
TEST(ICalendarWriter, OtherReadersGiveTheCalendarsOccurrencesAndOursItsValues)
{
    const std::vector<TICalExportEvent> events = sampleEvents();
    TICalExportTask task;
    task.Subject = QStringLiteral("File taxes");
    // Midnight makes this a whole-day due date, written as a date; the script prints such a value
    // with 00:00. The second task is due at 12:00 and so covers the form with a time.
    task.Due = EncodeDate(2026, 4, 15);
    task.Status = QStringLiteral("In Progress");
    task.Priority = QStringLiteral("Urgent");
    task.PercentComplete = 40;
    TICalExportTask done = task;
    done.Subject = QStringLiteral("Book flights");
    done.Due = EncodeDate(2026, 4, 1) + EncodeTime(12, 0, 0, 0);
    done.Done = true;
    done.Status = QStringLiteral("Completed");
    done.Priority = QStringLiteral("Low");
    done.PercentComplete = 100;
    const QByteArray bytes = WriteICalendar(events, {task, done});

    const ProgramResult python = readWithPython(bytes, "out.ics", kReadBackScript);
    ASSERT_EQ(python.exitCode, 0) << "python3-icalendar could not read the file:\n" << bytes.toStdString();
    // Occurrences are grouped by subject in the order Python printed them, and that order is part
    // of the later comparison. MOVED, ALARM and TASK lines stay whole in the other list.
    std::map<QString, QStringList> theirs;
    QStringList other;
    for (const QString& line : QString::fromStdString(python.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char('|'));
        if (parts[0] == QLatin1String("OCC"))
            theirs[parts[1]] << parts[2];
        else
            other << line;
    }
    // Our occurrences of each event: the series' (without the left-out and
    // the changed ones), ten years, at most 60 counted.
    for (const TICalExportEvent& event : events) {
        SCOPED_TRACE(event.Subject.toStdString());
        QStringList ours;
        if (!event.Recurring) {
            ours << wall(event.Start);
        } else {
            TRecurrenceCursor cursor(event.Recurrence, event.Start, event.Finish);
            TOccurrence occurrence;
            // The limits must match those in kReadBackScript: 3653 days are ten years with three
            // leap days, and n also counts occurrences that are dropped afterwards, as the
            // script's enumerate does. Counting just the kept ones would end the two lists at
            // different dates.
            for (int n = 0; n < 60 && cursor.Next(occurrence, event.Start + 3653); ++n) {
                bool gone = false;
                // The cursor expands the bare record and knows nothing of exceptions, so they are
                // taken out here by index.
                for (int index : event.DeletedOccurrences)
                    gone = gone || index == occurrence.Index;
                for (const auto& changed : event.ChangedOccurrences)
                    gone = gone || changed.Index == occurrence.Index;
                if (!gone)
                    ours << wall(occurrence.Start);
            }
        }
        // A subject Python did not report gives an empty list here, which then fails the
        // comparison below.
        QStringList expected = theirs[event.Subject];
        // The changed occurrence stays in dateutil's expansion: its
        // RECURRENCE-ID replaces it.
        for (const auto& changed : event.ChangedOccurrences) {
            // The date is fixed text for index 4 of "Team sync", the one changed occurrence in the
            // samples. Another changed occurrence, or a new start or rule for that series, needs a
            // different date here and in the removal below.
            ASSERT_TRUE(other.contains(QStringLiteral("MOVED|%1|2026-03-19 09:30|%2").arg(changed.Subject, wall(changed.Start))))
                << other.join(QLatin1Char('\n')).toStdString();
            expected.removeAll(QStringLiteral("2026-03-19 09:30"));
        }
        // Joined into plain strings so that a failure prints both lists of dates readably.
        EXPECT_EQ(ours.join(QLatin1Char(',')).toStdString(), expected.join(QLatin1Char(',')).toStdString());
    }
    EXPECT_TRUE(other.contains(QStringLiteral("ALARM|Team sync|15"))) << other.join(QLatin1Char('\n')).toStdString();
    // Fixes the translation of the task's own words: "In Progress" becomes IN-PROCESS and "Urgent"
    // priority 1, while "Low" in the next line becomes 9, as iCalendar counts 1 as the highest.
    EXPECT_TRUE(other.contains(QStringLiteral("TASK|File taxes|2026-04-15 00:00|IN-PROCESS|1|40")));
    EXPECT_TRUE(other.contains(QStringLiteral("TASK|Book flights|2026-04-01 12:00|COMPLETED|9|100")));

    // Our own reader gives the same values back.
    const TICalReadResult read = ReadICalendar(bytes);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString();
    ASSERT_EQ(read.Events.size(), events.size() + 1);  // and the changed occurrence
    for (size_t i = 0; i < events.size(); ++i) {
        const TICalExportEvent& written = events[i];
        // Points into read.Events, which stays unchanged while it is used. The changed occurrence
        // has a subject of its own, "Team sync (moved)", so it cannot be taken for its series.
        const TICalEvent* back = nullptr;
        for (const TICalEvent& candidate : read.Events)
            if (candidate.Subject == written.Subject)
                back = &candidate;
        SCOPED_TRACE(written.Subject.toStdString());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Location, written.Location);
        EXPECT_EQ(back->Notes, written.Notes);
        EXPECT_EQ(back->AllDay, written.AllDay);
        EXPECT_EQ(back->Reminder, written.Reminder);
        EXPECT_EQ(back->ReminderMinutes, written.ReminderMinutes);
        EXPECT_EQ(back->Recurring, written.Recurring);
        EXPECT_FALSE(back->RecurrenceDropped);
        // Lengths are compared to the minute because the difference of two floating-point times
        // may carry a tiny remainder.
        EXPECT_EQ(wall(back->Finish - back->Start), wall(written.Finish - written.Start));
        if (!written.Recurring) {
            EXPECT_EQ(wall(back->Start), wall(written.Start));
            continue;
        }
        const TRecurrenceInfo& info = back->Recurrence;
        EXPECT_EQ(info.Kind, written.Recurrence.Kind);
        EXPECT_EQ(info.Periodicity, written.Recurrence.Periodicity);
        EXPECT_EQ(info.YearPeriodicity, written.Recurrence.YearPeriodicity);
        // The weekday mask has a meaning for weekly series alone, so a difference in it is ignored
        // for the other kinds. DayNumber below is likewise compared from rkMonthly up, which
        // relies on rkYearly having the higher value.
        if (info.Kind == rkWeekly) {
            EXPECT_EQ(info.OccurDays, written.Recurrence.OccurDays);
        }
        EXPECT_EQ(info.DayType, written.Recurrence.DayType);
        if (info.Kind >= rkMonthly) {
            EXPECT_EQ(info.DayNumber, written.Recurrence.DayNumber);
        }
        EXPECT_EQ(info.OccurrenceCount, written.Recurrence.OccurrenceCount);
        // Compared exactly, without rounding to the minute, so the end of "Closing" must return as
        // 30 June 2027 itself.
        EXPECT_EQ(info.Finish, written.Recurrence.Finish);
        // A moved occurrence is an exception of its series just as a deleted one is, so "Team
        // sync" must come back with two.
        EXPECT_EQ(back->ExceptionStarts.size(), written.DeletedOccurrences.size() + written.ChangedOccurrences.size());
    }
}

// The occurrences of a series (ten years, at most 60 counted), leaving out
// those at the given starts or of the given indexes.
QStringList occurrencesOf(const TRecurrenceInfo& Info, TDateTime Start, TDateTime Finish,
                          const std::vector<int>& LeftIndexes, const std::vector<TDateTime>& LeftStarts)
{
    QStringList walls;
    TRecurrenceCursor cursor(Info, Start, Finish);
    TOccurrence occurrence;
    // n also counts the occurrences left out, so two calls for the same series cover the same span
    // whichever way their exceptions are given.
    for (int n = 0; n < 60 && cursor.Next(occurrence, Start + 3653); ++n) {
        bool gone = std::find(LeftIndexes.begin(), LeftIndexes.end(), occurrence.Index) != LeftIndexes.end();
        // Starts read from a file may differ from computed ones in the last digits, so they match
        // within 0.5 / 1440 of a day, which is 30 seconds. That is far less than the day or more
        // between occurrences, so no neighbour is dropped by mistake.
        for (TDateTime left : LeftStarts)
            gone = gone || std::abs(left - occurrence.Start) < 0.5 / 1440;
        if (!gone)
            walls << wall(occurrence.Start);
    }
    return walls;
}

// Works in three steps: exact lines of the file, then the texts, starts and rules as vobject sees
// them, then the file read back by ReadICalendar. Unlike the iCalendar test, the last step expands
// the record it got back and compares dates instead of fields, so a rule may return in another
// form as long as it gives the same occurrences.
TEST(VCalendarWriter, LibicalsVCalendarReaderGivesTheCalendarsOccurrencesBack)
{
    const std::vector<TICalExportEvent> events = sampleEvents();
    TICalExportTask task;
    task.Subject = QStringLiteral("File taxes \u00fc");
    task.Due = EncodeDate(2026, 4, 15) + EncodeTime(12, 0, 0, 0);
    task.Status = QStringLiteral("In Progress");
    task.Priority = QStringLiteral("Urgent");
    QStringList without;
    const QByteArray bytes = WriteVCalendar(events, {task}, &without);
    const QString text = QString::fromUtf8(bytes);
    // The n-th weekday of a month has no vCalendar rule: said, not hidden.
    EXPECT_EQ(without, QStringList{QStringLiteral("Closing")});
    EXPECT_TRUE(text.startsWith(QStringLiteral("BEGIN:VCALENDAR\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("VERSION:1.0\r\n")));
    // W2 is every second week, followed by its weekdays and, after #, the number of occurrences.
    EXPECT_TRUE(text.contains(QStringLiteral("RRULE:W2 MO TH SU #20\r\n"))) << text.toStdString();
    // The yearly series is stated as a monthly one with a step of 12, and #0 means that it has no
    // end.
    EXPECT_TRUE(text.contains(QStringLiteral("RRULE:MP12 4+ TH #0\r\n"))) << text.toStdString();
    // The alarm is an absolute local time, not an offset: 09:30 less 15 minutes is 09:15.
    EXPECT_TRUE(text.contains(QStringLiteral("AALARM:20260302T091500\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SUMMARY;QUOTED-PRINTABLE;CHARSET=UTF-8:Dentist =C3=A9\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("BEGIN:VTODO\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("DUE:20260415T120000\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("STATUS:IN-PROCESS\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("PRIORITY:1\r\n")));

    // python3-vobject reads the file's texts (quoted-printable decoded),
    // starts and rules as written.
    const ProgramResult python = readWithPython(bytes, "out.vcs", R"PY(
import sys, vobject
cal = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())
for e in cal.vevent_list:
    rule = e.rrule.value if hasattr(e, 'rrule') else '-'
    notes = e.description.value.replace('\n', '|') if hasattr(e, 'description') else '-'
    print('EVENT|%s|%s|%s|%s' % (e.summary.value, e.dtstart.value.strftime('%Y-%m-%d %H:%M'), rule, notes))
for t in cal.vtodo_list:
    print('TODO|%s|%s|%s' % (t.summary.value, t.due.value.strftime('%Y-%m-%d %H:%M'), t.status.value))
)PY");
    ASSERT_EQ(python.exitCode, 0) << "python3-vobject could not read the file:\n" << text.toStdString();
    const QStringList seen = QString::fromStdString(python.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // (vobject takes a comma in a text for a list separator, as iCalendar
    // does: it shows the note up to it.)
    EXPECT_TRUE(seen.contains(QStringLiteral("EVENT|Team sync|2026-03-02 09:30|W2 MO TH SU #20|Agenda first;|then")))
        << python.output;
    EXPECT_TRUE(seen.contains(QStringLiteral("EVENT|Dentist \u00e9|2026-06-02 14:00|-|-"))) << python.output;
    EXPECT_TRUE(seen.contains(QStringLiteral("EVENT|Closing|2026-03-31 17:00|-|-"))) << python.output;
    EXPECT_TRUE(seen.contains(QStringLiteral("TODO|File taxes \u00fc|2026-04-15 12:00|IN-PROCESS"))) << python.output;
    // One line for each of the eight events, one for the moved occurrence and one for the task
    // make ten. The count holds because the script turns line breaks in the notes into "|", which
    // keeps each event on one line.
    EXPECT_EQ(seen.size(), static_cast<qsizetype>(events.size() + 2)) << python.output;

    // libical's vCalendar reader, through ours: the same occurrences.
    const TICalReadResult read = ReadICalendar(bytes);
    ASSERT_TRUE(read.Error.isEmpty()) << read.Error.toStdString() << "\n" << text.toStdString();
    // Every event, and the moved occurrence as an event of its own.
    ASSERT_EQ(read.Events.size(), events.size() + 1) << text.toStdString();
    for (const TICalExportEvent& written : events) {
        SCOPED_TRACE(written.Subject.toStdString());
        const TICalEvent* back = nullptr;
        for (const TICalEvent& candidate : read.Events)
            if (candidate.Subject == written.Subject)
                back = &candidate;
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Location, written.Location);
        EXPECT_EQ(back->Notes, written.Notes);
        EXPECT_EQ(back->Reminder, written.Reminder);
        EXPECT_EQ(back->ReminderMinutes, written.ReminderMinutes);
        EXPECT_FALSE(back->RecurrenceDropped);
        // AllDay is not compared in this test, since the file holds a whole day as times from
        // midnight to midnight; the length and the start must still agree.
        EXPECT_EQ(wall(back->Finish - back->Start), wall(written.Finish - written.Start));
        QStringList ours;
        // What to expect depends on how the event was written. A series with a rule gives its
        // occurrences without the deleted and moved ones, a series whose rule was left out gives
        // its first occurrence alone, and a single appointment gives its start.
        if (written.Recurring && !without.contains(written.Subject)) {
            std::vector<int> left = written.DeletedOccurrences;
            for (const auto& changed : written.ChangedOccurrences)
                left.push_back(changed.Index);
            ours = occurrencesOf(written.Recurrence, written.Start, written.Finish, left, {});
        } else if (written.Recurring) {
            // value(0) yields an empty string for an empty list, so a series without occurrences
            // fails the comparison instead of stopping the program.
            ours << occurrencesOf(written.Recurrence, written.Start, written.Finish, {}, {}).value(0);
        } else {
            ours << wall(written.Start);
        }
        ASSERT_EQ(back->Recurring, written.Recurring && !without.contains(written.Subject));
        // The reader gives exceptions as start times and not as indexes, so they go in as the last
        // argument, where the written series above passes its indexes.
        const QStringList theirs = back->Recurring ? occurrencesOf(back->Recurrence, back->Start, back->Finish, {},
                                                                   back->ExceptionStarts)
                                                   : QStringList{wall(back->Start)};
        EXPECT_EQ(theirs.join(QLatin1Char(',')).toStdString(), ours.join(QLatin1Char(',')).toStdString());
    }
    // The series comparison shows just that 19 March is gone. This shows that the occurrence
    // itself survived as a single appointment at its new time, 17 March 11:30.
    bool moved = false;
    for (const TICalEvent& candidate : read.Events)
        moved = moved || (candidate.Subject == QStringLiteral("Team sync (moved)") &&
                          wall(candidate.Start) == wall(events[0].ChangedOccurrences[0].Start) && !candidate.Recurring);
    EXPECT_TRUE(moved);
}

}  // namespace

// For the iCalendar tests: calendar files written by python3-icalendar in
// the shapes other calendar programs write (a TZID with its VTIMEZONE, UTC
// times, all-day DATE values, weekly and monthly rules with BYDAY, EXDATE,
// VALARM), and Python's own reading of them (the local start and finish of
// each event and the first dates of each series, by python3-dateutil) as the
// independent answer. The times are read in the test's own zone: the tests
// set TZ before anything reads the clock.
#pragma once

#include "testing/support/python_reference.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <string>

// The generator: writes FOLDER/meetings.ics and prints, one line each,
// "EVENT|summary|start|finish|allday|alarm|recurring" (local times
// "YYYY-MM-DD HH:MM", alarm minutes or -1) and "OCC|summary|YYYY-MM-DD HH:MM"
// for the first six occurrences of every series with its EXDATEs left out.
inline const char* kICalendarShapesScript = R"PY(
import sys, datetime, pytz
from icalendar import Calendar, Event, Alarm, Timezone, TimezoneStandard, TimezoneDaylight
from dateutil import rrule

folder = sys.argv[1]
berlin = pytz.timezone('Europe/Berlin')
cal = Calendar()
cal.add('prodid', '-//Other Calendar//EN')
cal.add('version', '2.0')

tz = Timezone()
tz.add('tzid', 'Europe/Berlin')
daylight = TimezoneDaylight()
daylight.add('dtstart', datetime.datetime(1970, 3, 29, 2, 0, 0))
daylight.add('tzoffsetfrom', datetime.timedelta(hours=1))
daylight.add('tzoffsetto', datetime.timedelta(hours=2))
daylight.add('rrule', {'freq': 'yearly', 'bymonth': 3, 'byday': '-1su'})
standard = TimezoneStandard()
standard.add('dtstart', datetime.datetime(1970, 10, 25, 3, 0, 0))
standard.add('tzoffsetfrom', datetime.timedelta(hours=2))
standard.add('tzoffsetto', datetime.timedelta(hours=1))
standard.add('rrule', {'freq': 'yearly', 'bymonth': 10, 'byday': '-1su'})
tz.add_component(daylight)
tz.add_component(standard)
cal.add_component(tz)

def local(value):
    if isinstance(value, datetime.datetime):
        if value.tzinfo is None:
            return value
        return value.astimezone().replace(tzinfo=None)
    return datetime.datetime(value.year, value.month, value.day)

def text(value):
    return value.strftime('%Y-%m-%d %H:%M')

lines = []
def add(summary, start, end, rule=None, exdates=(), alarm=None, location=None, description=None, uid=None):
    event = Event()
    event.add('uid', uid or (summary.encode('utf-8').hex() + '@other.example'))
    event.add('summary', summary)
    event.add('dtstamp', datetime.datetime(2026, 1, 1, tzinfo=pytz.utc))
    event.add('dtstart', start)
    event.add('dtend', end)
    if location: event.add('location', location)
    if description: event.add('description', description)
    if rule: event.add('rrule', rule)
    if exdates: event.add('exdate', list(exdates))
    if alarm is not None:
        a = Alarm()
        a.add('action', 'DISPLAY')
        a.add('description', 'Reminder')
        a.add('trigger', datetime.timedelta(minutes=-alarm))
        event.add_component(a)
    cal.add_component(event)
    allday = not isinstance(start, datetime.datetime)
    lines.append('EVENT|%s|%s|%s|%d|%d|%d' % (summary, text(local(start)), text(local(end)), allday,
                                             -1 if alarm is None else alarm, rule is not None))
    if rule and rule.get('freq') in ('weekly', 'monthly', 'daily', 'yearly'):
        first = local(start)
        parts = ['FREQ=' + rule['freq'].upper()]
        for key in ('interval', 'byday', 'count'):
            if key in rule:
                v = rule[key]
                parts.append(key.upper() + '=' + (','.join(v) if isinstance(v, list) else str(v)).upper())
        rs = rrule.rruleset()
        rs.rrule(rrule.rrulestr(';'.join(parts), dtstart=first))
        for ex in exdates:
            rs.exdate(local(ex))
        for occ in list(rs)[:6]:
            lines.append('OCC|%s|%s' % (summary, text(occ)))

# A weekly meeting in Berlin time, two days a week, one week left out.
add('Team sync', berlin.localize(datetime.datetime(2026, 5, 4, 9, 0)), berlin.localize(datetime.datetime(2026, 5, 4, 9, 45)),
    rule={'freq': 'weekly', 'byday': ['mo', 'we'], 'count': 8},
    exdates=[berlin.localize(datetime.datetime(2026, 5, 11, 9, 0))], alarm=15, location='Room 4',
    description='Agenda first')
# A monthly review on the second Tuesday, in UTC.
add('Monthly review', datetime.datetime(2026, 5, 12, 13, 30, tzinfo=pytz.utc),
    datetime.datetime(2026, 5, 12, 14, 30, tzinfo=pytz.utc), rule={'freq': 'monthly', 'byday': '2tu'})
# An all-day day out and a one-off call with a non-Latin subject.
add('Company day', datetime.date(2026, 6, 5), datetime.date(2026, 6, 6))
add('Звонок 東京', datetime.datetime(2026, 5, 20, 7, 15, tzinfo=pytz.utc), datetime.datetime(2026, 5, 20, 8, 0, tzinfo=pytz.utc),
    alarm=30)
# Every two hours: a rule the calendar cannot keep.
add('Sensor check', datetime.datetime(2026, 5, 21, 8, 0, tzinfo=pytz.utc), datetime.datetime(2026, 5, 21, 8, 10, tzinfo=pytz.utc),
    rule={'freq': 'hourly', 'interval': 2, 'count': 5})

with open(folder + '/meetings.ics', 'wb') as out:
    out.write(cal.to_ical())
print('\n'.join(lines))
)PY";

// Runs the generator in Folder: Python's lines (empty when it failed).
inline QStringList WriteICalendarShapes(const QString& Folder)
{
    const QString script = Folder + QStringLiteral("/make_ics.py");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(kICalendarShapesScript);
    file.close();
    const ProgramResult run = RunProgram({"/usr/bin/python3", script.toStdString(), Folder.toStdString()});
    if (run.exitCode != 0)
        return {};
    return QString::fromStdString(run.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Rules as other programs write them, each with its series' first start
// (New York wall time) and whether the calendar's series record holds it
// exactly (else the import refuses the rule and names the event): month
// ends, leap days, last weekdays, both week starts, counts against end
// instants, and rules the record has no room for.
struct TImportedRuleCase {
    const char* Rule;
    const char* Start;  // New York wall time
    bool Held;
};
inline constexpr TImportedRuleCase kImportedRuleCases[] = {
    {"FREQ=DAILY", "20260602T100000", true},
    {"FREQ=DAILY;INTERVAL=3;COUNT=20", "20260602T100000", true},
    {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", "20260602T100000", true},
    {"FREQ=DAILY;BYDAY=SA,SU", "20260606T100000", true},
    {"FREQ=WEEKLY", "20260602T100000", true},
    {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;COUNT=6", "20260602T100000", true},
    {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=MO", "20260607T100000", true},
    {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;WKST=SU", "20260602T100000", true},
    {"FREQ=WEEKLY;INTERVAL=3;BYDAY=SA;WKST=SU", "20260602T100000", true},
    {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SA,SU;WKST=TH", "20260606T100000", true},
    {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=SU", "20260607T100000", false},
    {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;WKST=SU", "20260602T100000", false},
    {"FREQ=WEEKLY;UNTIL=20260630T130000Z", "20260602T100000", true},
    {"FREQ=WEEKLY;UNTIL=20260630T140000Z", "20260602T100000", true},
    {"FREQ=DAILY;UNTIL=20260610T135959Z", "20260602T100000", true},
    {"FREQ=MONTHLY", "20260602T100000", true},
    {"FREQ=MONTHLY;BYMONTHDAY=31", "20260131T080000", true},
    {"FREQ=MONTHLY;BYMONTHDAY=15;INTERVAL=2", "20260615T100000", true},
    {"FREQ=MONTHLY;BYDAY=-1FR", "20260626T100000", true},
    {"FREQ=MONTHLY;BYDAY=2TU;COUNT=10", "20260609T100000", true},
    {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "20260630T100000", true},
    {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=1", "20260701T100000", true},
    {"FREQ=MONTHLY;BYDAY=SA,SU;BYSETPOS=2", "20260607T100000", true},
    {"FREQ=MONTHLY;BYDAY=SU,MO,TU,WE,TH,FR,SA;BYSETPOS=-1", "20260630T100000", true},
    {"FREQ=YEARLY", "20260602T100000", true},
    {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "20280229T100000", true},
    {"FREQ=YEARLY;INTERVAL=4", "20280229T100000", true},
    {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", "20261126T100000", true},
    {"FREQ=YEARLY;BYDAY=1MO", "20260602T100000", true},
    {"FREQ=YEARLY;BYDAY=-1FR", "20260602T100000", true},
    {"FREQ=YEARLY;INTERVAL=2;BYMONTH=3;BYDAY=-1SU", "20260329T100000", true},
    {"FREQ=YEARLY;BYMONTHDAY=15", "20260615T100000", true},
    {"FREQ=YEARLY;BYMONTHDAY=15;INTERVAL=2", "20260615T100000", false},
    {"FREQ=HOURLY;INTERVAL=2", "20260602T100000", false},
    {"FREQ=MONTHLY;BYDAY=1MO,3MO", "20260602T100000", false},
    {"FREQ=MONTHLY;BYMONTHDAY=-1", "20260630T100000", false},
    {"FREQ=YEARLY;BYWEEKNO=20", "20260602T100000", false},
    {"FREQ=YEARLY;BYMONTH=1,7", "20260602T100000", false},
    {"FREQ=DAILY;BYHOUR=9,17", "20260602T100000", false},
    {"FREQ=DAILY;INTERVAL=2;BYDAY=MO", "20260602T100000", false},
};

// python3-dateutil's occurrences of each "index|rule|start" line (start in
// New York wall time), ten years of them at most 150, as "index|YYYY-MM-DD
// HH:MM" lines in New York wall time.
inline const char* kDateutilOccurrencesScript = R"PY(
import sys, datetime
from zoneinfo import ZoneInfo
from dateutil import rrule
zone = ZoneInfo('America/New_York')
for line in open(sys.argv[1]):
    index, rule, start = line.strip().split('|')
    first = datetime.datetime.strptime(start, '%Y%m%dT%H%M%S').replace(tzinfo=zone)
    last = first + datetime.timedelta(days=3653)
    for n, moment in enumerate(rrule.rrulestr(rule, dtstart=first)):
        if moment >= last or n >= 150:
            break
        print('%s|%s' % (index, moment.strftime('%Y-%m-%d %H:%M')))
)PY";

// The iCalendar writer (see ical_event_writer.h).
#include "sections/calendar/ical/ical_event_writer.h"

#include "platform/scheduler/recurrence_rules.h"

#include <libical/ical.h>
#include <libical/vcc.h>
#include <libical/vobject.h>

#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// Freeing a component also frees the properties and components added to it, so only the root
// calendar needs this owner. Parts built by the functions below are plain pointers until they are
// added to a parent, and must not be freed on their own after that.
struct TWrittenComponentFree {
    void operator()(icalcomponent* Component) const { icalcomponent_free(Component); }
};
using TWrittenComponent = std::unique_ptr<icalcomponent, TWrittenComponentFree>;

// Indexed by weekday with Sunday as 0, the same numbering as the bits of a day mask: bit 0 is SU,
// bit 6 is SA.
const char* const kRuleDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// The days of Bits, Monday first as the week of the rule runs: "MO,FR"
// (iCalendar), or with a blank between them (vCalendar).
QString dayList(uint8_t Bits, QChar Separator = QLatin1Char(','))
{
    QStringList days;
    // Counting 1 to 7 and taking the remainder puts Sunday last: i = 7 gives day 0. A mask of 0x22
    // has bits 1 and 5 set and gives "MO,FR".
    for (int i = 1; i <= 7; ++i) {
        const int day = i % 7;
        if ((Bits & (1u << day)) != 0)
            days << QLatin1String(kRuleDays[day]);
    }
    return days.join(Separator);
}

// The record stores "last" as 5, while iCalendar counts from the end with negative numbers, so 5
// becomes -1 and other values pass through.
int position(int32_t DayNumber)
{
    return DayNumber == 5 ? -1 : DayNumber;
}

// BYMONTHDAY, or BYDAY (with BYSETPOS) for the record's day choice.
QString dayChoice(const TRecurrenceInfo& Info)
{
    // Types 1 to 3 name a set of days, so BYSETPOS has to pick one from the whole set. 0x3E is
    // bits 1 to 5, Monday to Friday; 0x41 is bits 6 and 0, Saturday and Sunday. With type 2 and
    // number 5 the result is ";BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", the last weekday of the month.
    switch (Info.DayType) {
    case kRecurrenceDayTypeDay:
        return QStringLiteral(";BYMONTHDAY=%1").arg(Info.DayNumber);
    case 1:
        return QStringLiteral(";BYDAY=%1;BYSETPOS=%2").arg(dayList(kEveryDayOfWeek)).arg(position(Info.DayNumber));
    case 2:
        return QStringLiteral(";BYDAY=%1;BYSETPOS=%2").arg(dayList(0x3E)).arg(position(Info.DayNumber));
    case 3:
        return QStringLiteral(";BYDAY=%1;BYSETPOS=%2").arg(dayList(0x41)).arg(position(Info.DayNumber));
    default:
        // From 4 on the type is a single weekday, 4 being Sunday, and the position goes straight
        // before the day: type 6 with number 2 gives ";BYDAY=2TU".
        return QStringLiteral(";BYDAY=%1%2").arg(position(Info.DayNumber)).arg(QLatin1String(kRuleDays[(Info.DayType - 4) % 7]));
    }
}

// The system's zone as libical knows it; null for UTC or a zone it lacks,
// in which case times are written floating.
icaltimezone* systemZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (id.isEmpty() || id == "UTC" || id == "Etc/UTC")
        return nullptr;
    // The zone belongs to libical's own table, so callers use it without freeing it.
    return icaltimezone_get_builtin_timezone(id.constData());
}

icaltimetype wallTime(TDateTime Moment, bool DateOnly)
{
    // Starting from the null time leaves the clock at zero and the zone unset, so the value prints
    // without a UTC mark; a caller that wants UTC goes through utcTime.
    icaltimetype time = icaltime_null_time();
    const DateParts date = DecodeDate(Moment);
    time.year = date.year;
    time.month = date.month;
    time.day = date.day;
    if (DateOnly) {
        time.is_date = 1;
        return time;
    }
    // Moments are counted in days, so 0.5 / 86400 is half a second. It keeps a binary fraction
    // that falls a hair short of a full second from showing the second before.
    const TimeParts clock = DecodeTime(Moment + 0.5 / 86400.0);
    time.hour = clock.hour;
    time.minute = clock.minute;
    time.second = clock.second;
    return time;
}

// A date-time property of Moment (local wall time) in Zone (or floating).
icalproperty* timeProperty(icalproperty* (*Make)(icaltimetype), TDateTime Moment, bool DateOnly, icaltimezone* Zone)
{
    icalproperty* property = Make(wallTime(Moment, DateOnly));
    // A date-only value takes no TZID. For a timed one the name must be the same string that
    // zoneDefinition puts into the VTIMEZONE, or a reader cannot connect the two.
    if (!DateOnly && Zone)
        icalproperty_add_parameter(property, icalparameter_new_tzid(QTimeZone::systemTimeZoneId().constData()));
    return property;
}

// The UTC form of Moment in Zone (floating without a zone).
icaltimetype utcTime(TDateTime Moment, icaltimezone* Zone)
{
    icaltimetype time = wallTime(Moment, false);
    if (!Zone)
        return time;
    // The wall time has to be tagged with its zone first, since the conversion takes the offset
    // from it. 09:30 in a zone one hour ahead of UTC becomes 08:30 UTC.
    time.zone = Zone;
    return icaltime_convert_to_zone(time, icaltimezone_get_utc_timezone());
}

// The start of occurrence Index of a series, or -1 when it has none.
TDateTime occurrenceStart(const TICalExportEvent& Event, int Index)
{
    // The cursor runs over the original pattern start, not the shifted DTSTART, because the
    // indices of deleted and changed occurrences refer to that numbering. Each call walks the
    // series again from its beginning.
    TRecurrenceCursor cursor(Event.Recurrence, Event.Start, Event.Finish);
    TOccurrence occurrence;
    while (cursor.Next(occurrence, 2958466.0))
        if (occurrence.Index == Index)
            return occurrence.Start;
        else if (occurrence.Index > Index)
            break;
    return -1;
}

QString uidOf(const QString& Uid)
{
    // An empty Uid gives a new random one on each call, so a caller that needs the same identifier
    // twice must keep the first result.
    return Uid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : Uid;
}

void addText(icalcomponent* Component, icalproperty* (*Make)(const char*), const QString& Text)
{
    // The temporary UTF-8 bytes live until the end of this statement, which is enough because
    // libical copies the string into the property. Empty texts leave the property out altogether.
    if (!Text.isEmpty())
        icalcomponent_add_property(Component, Make(Text.toUtf8().constData()));
}

// Builds one VEVENT, which the caller owns until it adds it to the calendar. The recurrence
// properties depend on Event.Recurring alone, so a copy with that flag off comes out as a plain
// event. Changed occurrences are not handled here but in WriteICalendar.
icalcomponent* eventComponent(const TICalExportEvent& Event, icaltimezone* Zone)
{
    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    const QString uid = uidOf(Event.Uid);
    icalcomponent_add_property(event, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(icaltime_current_time_with_zone(icaltimezone_get_utc_timezone())));
    addText(event, icalproperty_new_summary, Event.Subject);
    addText(event, icalproperty_new_location, Event.Location);
    addText(event, icalproperty_new_description, Event.Notes);
    addText(event, icalproperty_new_categories, Event.Category);
    // A series starts at its first occurrence, so every reader counts alike.
    TDateTime start = Event.Start;
    if (Event.Recurring) {
        TRecurrenceCursor cursor(Event.Recurrence, Event.Start, Event.Finish);
        TOccurrence first;
        if (cursor.Next(first, 2958466.0))
            start = first.Start;
    }
    // The length is carried over to the shifted start. A pattern starting Tuesday 09:00 to 10:00
    // that repeats on Mondays is written as the first Monday, 09:00 to 10:00.
    const TDateTime finish = start + (Event.Finish - Event.Start);
    icalcomponent_add_property(event, timeProperty(icalproperty_new_dtstart, start, Event.AllDay, Zone));
    icalcomponent_add_property(event, timeProperty(icalproperty_new_dtend, finish, Event.AllDay, Zone));
    if (Event.Recurring) {
        const QString rule = RecurrenceRuleOf(Event.Recurrence, Event.Start);
        if (!rule.isEmpty()) {
            QString text = rule;
            // A rule may carry COUNT or UNTIL but not both. RecurrenceRuleOf has already added
            // COUNT where there is one, so the end date is used only without it.
            if (Event.Recurrence.OccurrenceCount <= 0 && Event.Recurrence.Finish > 0) {
                // UNTIL is inclusive, so it must reach the start time of an occurrence on the last
                // day; bare midnight would drop that one. A series at 09:30 ending on 15 January,
                // one hour ahead of UTC, ends with 0115T083000Z. All-day series use a plain date,
                // to match their DTSTART.
                const TDateTime last = std::floor(Event.Recurrence.Finish) + (Event.AllDay ? 0 : TimeOf(Event.Start));
                const icaltimetype until = Event.AllDay ? wallTime(last, true) : utcTime(last, Zone);
                text += QStringLiteral(";UNTIL=") + QString::fromLatin1(icaltime_as_ical_string(until));
            }
            icalcomponent_add_property(event, icalproperty_new_rrule(icalrecurrencetype_from_string(text.toLatin1().constData())));
        }
        // An EXDATE removes an occurrence only when it equals its start exactly, so it is built
        // with the same value type and zone as DTSTART. An index the series never reaches is
        // passed over.
        for (int index : Event.DeletedOccurrences) {
            const TDateTime left = occurrenceStart(Event, index);
            if (left >= 0)
                icalcomponent_add_property(event, timeProperty(icalproperty_new_exdate, left, Event.AllDay, Zone));
        }
    }
    if (Event.Reminder) {
        icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        // A display alarm must have a description, so it is written even when the subject is
        // empty, unlike the texts that go through addText.
        icalcomponent_add_property(alarm, icalproperty_new_description(Event.Subject.toUtf8().constData()));
        // The trigger is in seconds relative to the start, negative meaning before it: 15 minutes
        // gives -900. A negative setting is raised to 0, which fires at the start.
        icaltriggertype trigger = icaltriggertype_from_int(-60 * std::max(0, Event.ReminderMinutes));
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_component(event, alarm);
    }
    return event;
}

// Used by both formats. The Done flag wins over the status text, and a text that is not
// recognised, an empty one included, counts as needing action.
icalproperty_status taskStatus(const TICalExportTask& Task)
{
    if (Task.Done || Task.Status.compare(QLatin1String("Completed"), Qt::CaseInsensitive) == 0)
        return ICAL_STATUS_COMPLETED;
    if (Task.Status.compare(QLatin1String("In Progress"), Qt::CaseInsensitive) == 0)
        return ICAL_STATUS_INPROCESS;
    return ICAL_STATUS_NEEDSACTION;
}

// iCalendar ranks from 1, the highest, to 9, the lowest. Anything but the three names, an empty
// text included, gets the middle value 5.
int taskPriority(const QString& Priority)
{
    if (Priority.compare(QLatin1String("Urgent"), Qt::CaseInsensitive) == 0)
        return 1;
    if (Priority.compare(QLatin1String("Important"), Qt::CaseInsensitive) == 0)
        return 3;
    if (Priority.compare(QLatin1String("Low"), Qt::CaseInsensitive) == 0)
        return 9;
    return 5;
}

// Midnight is a whole number of days; the tolerance of half a second absorbs rounding in the
// fraction.
bool isWholeDay(TDateTime Moment)
{
    return std::abs(Moment - std::round(Moment)) < 0.5 / 86400.0;
}

// Dates of 1 or less mean "not set": they are left out and have no say in the value type. A start
// at midnight with a due time of 14:00 makes both timed, while a midnight start with no due date
// is written as a plain date.
icalcomponent* taskComponent(const TICalExportTask& Task, icaltimezone* Zone)
{
    icalcomponent* task = icalcomponent_new(ICAL_VTODO_COMPONENT);
    icalcomponent_add_property(task, icalproperty_new_uid(uidOf(Task.Uid).toUtf8().constData()));
    icalcomponent_add_property(task, icalproperty_new_dtstamp(icaltime_current_time_with_zone(icaltimezone_get_utc_timezone())));
    addText(task, icalproperty_new_summary, Task.Subject);
    addText(task, icalproperty_new_description, Task.Notes);
    // DTSTART and DUE share one value type, as RFC 5545 asks.
    const bool dates = (Task.Start <= 1 || isWholeDay(Task.Start)) && (Task.Due <= 1 || isWholeDay(Task.Due));
    if (Task.Start > 1)
        icalcomponent_add_property(task, timeProperty(icalproperty_new_dtstart, Task.Start, dates, Zone));
    if (Task.Due > 1)
        icalcomponent_add_property(task, timeProperty(icalproperty_new_due, Task.Due, dates, Zone));
    icalcomponent_add_property(task, icalproperty_new_status(taskStatus(Task)));
    icalcomponent_add_property(task, icalproperty_new_priority(taskPriority(Task.Priority)));
    icalcomponent_add_property(task, icalproperty_new_percentcomplete(std::clamp(Task.PercentComplete, 0, 100)));
    if (Task.Completed > 1) {
        // COMPLETED is defined as a UTC time, so it is converted, whereas start and due keep the
        // wall time with a TZID.
        icaltimetype completed = utcTime(Task.Completed, Zone);
        if (!Zone)
            completed.zone = nullptr;
        icalcomponent_add_property(task, icalproperty_new_completed(completed));
    }
    return task;
}

TDateTime earliestOf(const std::vector<TICalExportEvent>& Events, const std::vector<TICalExportTask>& Tasks)
{
    // Begins at a very late day so that any real date replaces it. Unset task dates must be kept
    // out below, or their tiny values would win and pull in the zone's old rules.
    TDateTime earliest = 2958465;
    for (const TICalExportEvent& event : Events)
        earliest = std::min(earliest, event.Start);
    for (const TICalExportTask& task : Tasks)
        for (TDateTime moment : {task.Start, task.Due})
            if (moment > 1)
                earliest = std::min(earliest, moment);
    return earliest;
}

// The zone's VTIMEZONE from the year before Earliest on (the zone
// database's whole history is long, and some readers stumble over its old
// rules), under the zone's plain name, the one the times name.
icalcomponent* zoneDefinition(icalcomponent* Definition, TDateTime Earliest, icaltimezone* Zone)
{
    // Truncation edits the component in place, and Definition belongs to libical's shared zone, so
    // the work is done on a clone. The caller owns the result.
    icalcomponent* copy = icalcomponent_new_clone(Definition);
    const TDateTime from = std::max<TDateTime>(Earliest - 366, EncodeDate(1900, 1, 1));
    // The cut is given in UTC, and the null end time leaves the later rules untouched.
    icaltimezone_truncate_vtimezone(copy, utcTime(from, Zone), icaltime_null_time(), 0);
    if (icalproperty* id = icalcomponent_get_first_property(copy, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(id, QTimeZone::systemTimeZoneId().constData());
    return copy;
}

// ---- vCalendar 1.0

struct TVObjectFree {
    // Cleans the whole tree, so only the root is held. Objects returned by addProp and
    // addPropValue belong to their parent.
    void operator()(VObject* Object) const { cleanVObject(Object); }
};
using TVObjectHolder = std::unique_ptr<VObject, TVObjectFree>;

// A vCalendar date-time: local wall time without a zone, as the calendar
// keeps it.
QByteArray vcalTime(TDateTime Moment)
{
    const DateParts date = DecodeDate(Moment);
    const TimeParts clock = DecodeTime(Moment + 0.5 / 86400.0);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", date.year, date.month, date.day, clock.hour,
                  clock.minute, clock.second);
    return QByteArray(text);
}

// A text property; anything beyond printable ASCII on one line goes out
// quoted-printable in UTF-8, which the writer folds.
void addVcalText(VObject* Component, const char* Name, const QString& Text)
{
    if (Text.isEmpty())
        return;
    const QByteArray bytes = Text.toUtf8();
    VObject* property = addPropValue(Component, Name, bytes.constData());
    // The test holds whether char is signed or not: a UTF-8 byte above 0x7F is either negative or
    // too large. Line breaks and tabs fail it as well.
    const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    if (!plain) {
        // The value stays unencoded in the tree; this mark makes the writer encode it on output.
        addProp(property, VCQuotedPrintableProp);
        addPropValue(property, "CHARSET", "UTF-8");
    }
}

// The vCalendar 1.0 rule of a series record ("W2 MO FR #10"), without its
// end; empty when the grammar has no form for it (the second weekday or
// weekend day of a month).
QString vcalRuleBody(const TRecurrenceInfo& Info)
{
    // Months is the step between occurrences. The third weekday type up to 10 maps to kRuleDays,
    // so one month, type 6 and number 2 give "MP1 2+ TU", and number 5 gives "MP1 1- TU", the last
    // Tuesday. "LD" is the last day of the month. The empty result tells addVcalEvent to write a
    // single event.
    const auto byDay = [&](int Months) -> QString {
        const QString ordinal = Info.DayNumber == 5 ? QStringLiteral("1-") : QStringLiteral("%1+").arg(Info.DayNumber);
        if (Info.DayType == kRecurrenceDayTypeDay)
            return QStringLiteral("MD%1 %2").arg(Months).arg(Info.DayNumber);
        if (Info.DayType >= 4 && Info.DayType <= 10)
            return QStringLiteral("MP%1 %2 %3").arg(Months).arg(ordinal, QLatin1String(kRuleDays[Info.DayType - 4]));
        if (Info.DayType == 1 && Info.DayNumber == 5)
            return QStringLiteral("MD%1 LD").arg(Months);
        return QString();
    };
    switch (Info.Kind) {
    case rkDaily:
        // Type 2 in a daily record means weekdays only, which is expressed as a weekly rule naming
        // five days; the period is not used then.
        return Info.DayType == 2 ? QStringLiteral("W1 MO TU WE TH FR") : QStringLiteral("D%1").arg(Info.Periodicity);
    case rkWeekly:
        return QStringLiteral("W%1 %2").arg(Info.Periodicity).arg(dayList(Info.OccurDays, QLatin1Char(' ')));
    case rkMonthly:
        return byDay(Info.Periodicity);
    // In a yearly record Periodicity holds the month and YearPeriodicity the step in years. The
    // first Monday every two years becomes "MP24 1+ MO". The YM form names only the month, so the
    // day comes from DTSTART.
    case rkYearly:
        // In one month every so many years: the month rule with twelve
        // times the period, which the start's month anchors.
        if (Info.DayType == kRecurrenceDayTypeDay)
            return QStringLiteral("YM%1 %2").arg(Info.YearPeriodicity).arg(Info.Periodicity);
        return byDay(12 * Info.YearPeriodicity);
    default:
        return QString();
    }
}

// Writes the event and then, for a series with a rule, one more event for each changed occurrence
// by calling itself. An empty body stands for "no rule" throughout and also ends that recursion.
void addVcalEvent(VObject* Calendar, const TICalExportEvent& Event, QStringList& Unexpressed)
{
    VObject* event = addProp(Calendar, VCEventProp);
    addPropValue(event, VCUniqueStringProp, uidOf(Event.Uid).toUtf8().constData());
    addVcalText(event, VCSummaryProp, Event.Subject);
    addVcalText(event, VCLocationProp, Event.Location);
    addVcalText(event, VCDescriptionProp, Event.Notes);
    addVcalText(event, VCCategoriesProp, Event.Category);
    TDateTime start = Event.Start;
    QString body;
    if (Event.Recurring && RecurrenceDescribesSomething(Event.Recurrence)) {
        TRecurrenceCursor cursor(Event.Recurrence, Event.Start, Event.Finish);
        TOccurrence first;
        if (cursor.Next(first, 2958466.0))
            start = first.Start;
        body = vcalRuleBody(Event.Recurrence);
        // The event is still written, once, at its first occurrence; the subject is noted so that
        // the user can be told.
        if (body.isEmpty())
            Unexpressed << Event.Subject;
    }
    // A whole day runs from midnight to the next midnight: vCalendar has no
    // date-only value.
    addPropValue(event, VCDTstartProp, vcalTime(start).constData());
    addPropValue(event, VCDTendProp, vcalTime(start + (Event.Finish - Event.Start)).constData());
    if (!body.isEmpty()) {
        // "#0" means without end. A count takes precedence over an end date, and the end date
        // carries the start's time of day so that the last day's occurrence is still inside.
        QString end = QStringLiteral(" #0");
        if (Event.Recurrence.OccurrenceCount > 0)
            end = QStringLiteral(" #%1").arg(Event.Recurrence.OccurrenceCount);
        else if (Event.Recurrence.Finish > 0)
            end = QLatin1Char(' ') + QString::fromLatin1(vcalTime(std::floor(Event.Recurrence.Finish) + TimeOf(start)));
        addPropValue(event, VCRRuleProp, (body + end).toLatin1().constData());
        // The occurrences left out, and those with times of their own
        // (written as events of their own: vCalendar has no RECURRENCE-ID).
        QStringList left;
        for (int index : Event.DeletedOccurrences)
            if (const TDateTime at = occurrenceStart(Event, index); at >= 0)
                left << QString::fromLatin1(vcalTime(at));
        // The same index test guards the loop that writes the replacements, so an occurrence is
        // excluded here exactly when its own event follows.
        for (const TICalExportEvent::TChanged& changed : Event.ChangedOccurrences)
            if (const TDateTime at = occurrenceStart(Event, changed.Index); at >= 0)
                left << QString::fromLatin1(vcalTime(at));
        // One property a date: libical's vCalendar reader takes one date
        // from each.
        for (const QString& at : left)
            addPropValue(event, VCExpDateProp, at.toLatin1().constData());
    }
    if (Event.Reminder) {
        VObject* alarm = addProp(event, VCAAlarmProp);
        // RUNTIME is an absolute time, not an offset. With 1440 minutes to the day, 15 minutes
        // before 09:00 gives 08:45 on the day of the first occurrence.
        addPropValue(alarm, "RUNTIME", vcalTime(start - std::max(0, Event.ReminderMinutes) / 1440.0).constData());
    }
    if (body.isEmpty())
        return;
    for (const TICalExportEvent::TChanged& changed : Event.ChangedOccurrences) {
        if (occurrenceStart(Event, changed.Index) < 0)
            continue;
        TICalExportEvent single = Event;
        // With no Uid the copy gets a fresh one; keeping the series' identifier would make two
        // separate events look like the same one.
        single.Uid.clear();
        single.Subject = changed.Subject;
        single.Start = changed.Start;
        single.Finish = changed.Finish;
        // Turning this off leaves the copy without a rule, so the nested call returns before it
        // reaches this loop.
        single.Recurring = false;
        single.Reminder = false;
        single.DeletedOccurrences.clear();
        single.ChangedOccurrences.clear();
        addVcalEvent(Calendar, single, Unexpressed);
    }
}

// Start, due and completion are all written as local date-times, since there is neither a
// date-only form nor a zone here. Unset dates, 1 or less, are left out.
void addVcalTask(VObject* Calendar, const TICalExportTask& Task)
{
    VObject* task = addProp(Calendar, VCTodoProp);
    addPropValue(task, VCUniqueStringProp, uidOf(Task.Uid).toUtf8().constData());
    addVcalText(task, VCSummaryProp, Task.Subject);
    addVcalText(task, VCDescriptionProp, Task.Notes);
    if (Task.Start > 1)
        addPropValue(task, VCDTstartProp, vcalTime(Task.Start).constData());
    if (Task.Due > 1)
        addPropValue(task, VCDueProp, vcalTime(Task.Due).constData());
    if (Task.Completed > 1)
        addPropValue(task, VCCompletedProp, vcalTime(Task.Completed).constData());
    const icalproperty_status status = taskStatus(Task);
    addPropValue(task, VCStatusProp,
                 status == ICAL_STATUS_COMPLETED ? "COMPLETED"
                 : status == ICAL_STATUS_INPROCESS ? "IN-PROCESS"
                                                   : "NEEDS ACTION");
    addPropValue(task, VCPriorityProp, QByteArray::number(taskPriority(Task.Priority)).constData());
}

}  // namespace

// Gives the rule without an end date, which eventComponent appends because it depends on the zone
// and on whether the event is all-day. Every second week with day mask 0x22 and ten occurrences
// gives "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;WKST=MO;COUNT=10". An empty result means there is no
// rule to write.
QString RecurrenceRuleOf(const TRecurrenceInfo& Info, TDateTime PatternStart)
{
    (void)PatternStart;
    if (!RecurrenceDescribesSomething(Info))
        return {};
    QString rule;
    switch (Info.Kind) {
    case rkDaily:
        rule = Info.DayType == 2 ? QStringLiteral("FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR")
                                 : QStringLiteral("FREQ=DAILY;INTERVAL=%1").arg(Info.Periodicity);
        break;
    case rkWeekly:
        // With an interval above 1 the first day of the week decides which days fall into the same
        // counted week, so it is stated outright.
        rule = QStringLiteral("FREQ=WEEKLY;INTERVAL=%1;BYDAY=%2;WKST=MO").arg(Info.Periodicity).arg(dayList(Info.OccurDays));
        break;
    case rkMonthly:
        rule = QStringLiteral("FREQ=MONTHLY;INTERVAL=%1").arg(Info.Periodicity) + dayChoice(Info);
        break;
    case rkYearly:
        rule = QStringLiteral("FREQ=YEARLY;INTERVAL=%1;BYMONTH=%2").arg(Info.YearPeriodicity).arg(Info.Periodicity)
               + dayChoice(Info);
        break;
    default:
        return {};
    }
    // Readers count from DTSTART and include dates removed by EXDATE, which is why eventComponent
    // moves DTSTART to the first real occurrence.
    if (Info.OccurrenceCount > 0)
        rule += QStringLiteral(";COUNT=%1").arg(Info.OccurrenceCount);
    return rule;
}

// One zone is looked up and handed to every part, so the times and the VTIMEZONE agree. The
// definition goes in first, then each event followed by its changed occurrences, then the tasks.
QByteArray WriteICalendar(const std::vector<TICalExportEvent>& Events, const std::vector<TICalExportTask>& Tasks)
{
    TWrittenComponent calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Velm//Zentavo//EN"));
    icaltimezone* zone = systemZone();
    if (zone && (!Events.empty() || !Tasks.empty()))
        if (icalcomponent* definition = icaltimezone_get_component(zone))
            icalcomponent_add_component(calendar.get(), zoneDefinition(definition, earliestOf(Events, Tasks), zone));
    for (const TICalExportEvent& event : Events) {
        icalcomponent* component = eventComponent(event, zone);
        // The calendar owns the component from here on, but the pointer stays valid, as does the
        // identifier read from it below.
        icalcomponent_add_component(calendar.get(), component);
        if (!event.Recurring)
            continue;
        // The UID of the series ties each changed occurrence to it.
        const char* uid = icalcomponent_get_uid(component);
        for (const TICalExportEvent::TChanged& changed : event.ChangedOccurrences) {
            // RECURRENCE-ID names the start the occurrence had in the series, not the new one in
            // changed.Start; that is how a reader knows which one is replaced.
            const TDateTime original = occurrenceStart(event, changed.Index);
            if (original < 0)
                continue;
            TICalExportEvent single = event;
            // Taken from the written component because event.Uid may be empty, in which case
            // eventComponent made up a random one.
            single.Uid = QString::fromUtf8(uid);
            single.Subject = changed.Subject;
            single.Start = changed.Start;
            single.Finish = changed.Finish;
            // Also keeps the copied list of deleted occurrences from being written as EXDATEs on
            // the single instance.
            single.Recurring = false;
            single.Reminder = false;
            icalcomponent* instance = eventComponent(single, zone);
            icalcomponent_add_property(instance, timeProperty(icalproperty_new_recurrenceid, original, event.AllDay, zone));
            icalcomponent_add_component(calendar.get(), instance);
        }
    }
    for (const TICalExportTask& task : Tasks)
        icalcomponent_add_component(calendar.get(), taskComponent(task, zone));
    // This variant returns a buffer the caller owns, so the text is copied and then freed.
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    QByteArray bytes(text);
    free(text);
    return bytes;
}

QByteArray WriteVCalendar(const std::vector<TICalExportEvent>& Events, const std::vector<TICalExportTask>& Tasks,
                          QStringList* WithoutRecurrence)
{
    TVObjectHolder calendar(newVObject(VCCalProp));
    addPropValue(calendar.get(), VCProdIdProp, "-//Velm//Zentavo//EN");
    addPropValue(calendar.get(), VCVersionProp, "1.0");
    QStringList unexpressed;
    for (const TICalExportEvent& event : Events)
        addVcalEvent(calendar.get(), event, unexpressed);
    for (const TICalExportTask& task : Tasks)
        addVcalTask(calendar.get(), task);
    // The caller's list is replaced, not extended, and may be null when the subjects are not
    // wanted.
    if (WithoutRecurrence)
        *WithoutRecurrence = unexpressed;
    int length = 0;
    // Given no buffer, the writer allocates one and reports its length. A null result yields an
    // empty array.
    char* text = writeMemVObject(nullptr, &length, calendar.get());
    QByteArray bytes(text, text ? length : 0);
    free(text);
    return bytes;
}

// Takes the subjects collected by WriteVCalendar. The list is not checked for being empty, in
// which case only the introduction comes back.
QString VCalendarWithoutRecurrenceNote(const QStringList& WithoutRecurrence)
{
    return QStringLiteral("A vCalendar file cannot state the recurrence of these, written as single "
                          "appointments (an iCalendar file keeps it): ") +
           WithoutRecurrence.join(QStringLiteral(", "));
}

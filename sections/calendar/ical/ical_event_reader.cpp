// The iCalendar and vCalendar reader (see ical_event_reader.h).
#include "sections/calendar/ical/ical_event_reader.h"

#include "sections/calendar/ical/vcalendar_text.h"

#include "platform/scheduler/recurrence_rules.h"

#include <libical/ical.h>
// The vCalendar part of libical declares its functions without C linkage.
extern "C" {
#include <libical/icalvcal.h>
#include <libical/vcc.h>
#include <libical/vobject.h>
}

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kHalfSecond = 0.5 / kSecondsPerDay;

struct TComponentFree {
    void operator()(icalcomponent* Component) const { icalcomponent_free(Component); }
};
using TComponent = std::unique_ptr<icalcomponent, TComponentFree>;

QString utf8(const char* Text)
{
    return Text ? QString::fromUtf8(Text) : QString();
}

TDateTime fromQDateTime(const QDateTime& Moment)
{
    const QDate date = Moment.date();
    const QTime time = Moment.time();
    return EncodeDate(date.year(), date.month(), date.day()) + EncodeTime(time.hour(), time.minute(), time.second(), 0);
}

// 1 Sunday .. 7 Saturday, as the series record counts days (day 1 of the
// day count, 31 December 1899, was a Sunday).
int dayOfWeek(TDateTime Date)
{
    const long long day = static_cast<long long>(std::floor(Date));
    return static_cast<int>(((day - 1) % 7 + 7) % 7) + 1;
}

int dayOfMonth(TDateTime Date)
{
    return DecodeDate(Date).day;
}

int monthOf(TDateTime Date)
{
    return DecodeDate(Date).month;
}

const char* tzidOf(icalproperty* Property)
{
    icalparameter* parameter = Property ? icalproperty_get_first_parameter(Property, ICAL_TZID_PARAMETER) : nullptr;
    return parameter ? icalparameter_get_tzid(parameter) : nullptr;
}

// The zone a TZID names: the file's own VTIMEZONE, else the system's zone
// database through libical.
icaltimezone* zoneOf(icalcomponent* Calendar, const char* Tzid)
{
    if (!Tzid || !*Tzid)
        return nullptr;
    if (icaltimezone* own = Calendar ? icalcomponent_get_timezone(Calendar, Tzid) : nullptr)
        return own;
    return icaltimezone_get_builtin_timezone(Tzid);
}

// The instant of the wall time Time in Zone. A time the zone skips (the
// hour the clocks spring forward) is read with the offset before the gap,
// so it moves forward by the gap as RFC 5545 says.
qint64 instantOf(icaltimetype Time, const icaltimezone* Zone)
{
    auto* zone = const_cast<icaltimezone*>(Zone);
    const qint64 seconds = icaltime_as_timet_with_zone(Time, zone);
    const icaltimetype back = icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, zone);
    if (back.hour == Time.hour && back.minute == Time.minute && back.day == Time.day)
        return seconds;
    icaltimetype asUtc = Time;
    asUtc.zone = icaltimezone_get_utc_timezone();
    const qint64 wallSeconds = icaltime_as_timet(asUtc);
    icaltimetype dayBefore = icaltime_from_timet_with_zone(static_cast<time_t>(wallSeconds - 86400), 0,
                                                           icaltimezone_get_utc_timezone());
    int daylight = 0;
    const int offsetBefore = icaltimezone_get_utc_offset_of_utc_time(zone, &dayBefore, &daylight);
    return wallSeconds - offsetBefore;
}

// The local time of Time, written with TZID Tzid (or none) in Calendar.
TDateTime localTime(icaltimetype Time, const char* Tzid, icalcomponent* Calendar)
{
    if (Time.is_date)
        return EncodeDate(Time.year, Time.month, Time.day);
    const TDateTime floating = EncodeDate(Time.year, Time.month, Time.day)
                               + EncodeTime(Time.hour, Time.minute, Time.second, 0);
    const icaltimezone* zone = icaltime_is_utc(Time) ? icaltimezone_get_utc_timezone() : Time.zone;
    if (!zone && Tzid)
        zone = zoneOf(Calendar, Tzid);
    if (zone) {
        icaltimetype plain = Time;
        plain.zone = nullptr;
        return fromQDateTime(QDateTime::fromSecsSinceEpoch(instantOf(plain, zone)).toLocalTime());
    }
    if (Tzid) {
        // A zone neither the file nor libical knows: Qt's database, which
        // also reads Windows zone names.
        QTimeZone named{QByteArray(Tzid)};
        if (!named.isValid())
            named = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(QByteArray(Tzid)));
        if (named.isValid()) {
            const QDateTime there(QDate(Time.year, Time.month, Time.day), QTime(Time.hour, Time.minute, Time.second), named);
            return fromQDateTime(there.toLocalTime());
        }
    }
    return floating;
}

// The first X-LIC-ERROR text libical left in Component or below it.
QString firstParseError(icalcomponent* Component)
{
    for (icalproperty* p = icalcomponent_get_first_property(Component, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(Component, ICAL_XLICERROR_PROPERTY))
        return utf8(icalproperty_get_xlicerror(p));
    for (icalcomponent* c = icalcomponent_get_first_component(Component, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(Component, ICAL_ANY_COMPONENT)) {
        const QString inner = firstParseError(c);
        if (!inner.isEmpty())
            return inner;
    }
    return {};
}

bool isVCalendar10(const QByteArray& Text)
{
    static const QRegularExpression version(QStringLiteral("^VERSION\\s*:\\s*1\\.0\\s*$"),
                                            QRegularExpression::MultilineOption
                                                | QRegularExpression::CaseInsensitiveOption);
    return version.match(QString::fromUtf8(Text)).hasMatch();
}

// libical's vCalendar conversion marks each property it has no iCalendar
// counterpart for (an ENCODING or CHARSET parameter among them) as a parse
// error; those are not damage and are dropped.
void dropUnsupportedVCalendarMarks(icalcomponent* Component)
{
    std::vector<icalproperty*> marks;
    for (icalproperty* p = icalcomponent_get_first_property(Component, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(Component, ICAL_XLICERROR_PROPERTY)) {
        icalparameter* type = icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER);
        if (type && icalparameter_get_xlicerrortype(type) == ICAL_XLICERRORTYPE_UNKNOWNVCALPROPERROR)
            marks.push_back(p);
    }
    for (icalproperty* p : marks) {
        icalcomponent_remove_property(Component, p);
        icalproperty_free(p);
    }
    for (icalcomponent* c = icalcomponent_get_first_component(Component, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(Component, ICAL_ANY_COMPONENT))
        dropUnsupportedVCalendarMarks(c);
}

TComponent parseText(const QByteArray& Text)
{
    if (isVCalendar10(Text)) {
        // libical's own vCalendar decoding of values is not safe on hostile
        // files (vcalendar_text.h): it only ever sees the normalised text.
        const QByteArray normal = NormaliseVCalendar(Text);
        VObject* object = Parse_MIME(normal.constData(), static_cast<unsigned long>(normal.size()));
        if (!object)
            return nullptr;
        TComponent converted(icalvcal_convert(object));
        cleanVObjects(object);
        if (converted)
            dropUnsupportedVCalendarMarks(converted.get());
        return converted;
    }
    return TComponent(icalparser_parse_string(Text.constData()));
}

// The calendars of a parsed file: the component itself, or the calendars
// of an XROOT that holds several.
std::vector<icalcomponent*> calendarsOf(icalcomponent* Root)
{
    std::vector<icalcomponent*> calendars;
    if (icalcomponent_isa(Root) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(Root);
    } else if (icalcomponent_isa(Root) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* c = icalcomponent_get_first_component(Root, ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(Root, ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
    }
    return calendars;
}

// The short array of a rule part up to its end mark.
std::vector<short> partOf(const short* Values, int Size)
{
    std::vector<short> values;
    for (int i = 0; i < Size && Values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        values.push_back(Values[i]);
    return values;
}

uint8_t weekdayBit(int Weekday)
{
    return static_cast<uint8_t>(1u << (Weekday - 1));
}

// A BYDAY list with no positions as the record's day bits; 0 when any day
// carries a position.
uint8_t plainDays(const std::vector<short>& Days)
{
    uint8_t bits = 0;
    for (short day : Days) {
        if (icalrecurrencetype_day_position(day) != 0)
            return 0;
        bits |= weekdayBit(static_cast<int>(icalrecurrencetype_day_day_of_week(day)));
    }
    return bits;
}

constexpr uint8_t kWeekdayBits = 0x3E;  // Monday .. Friday
constexpr uint8_t kWeekendBits = 0x41;  // Sunday and Saturday

// The record's day type and ordinal of a monthly or yearly rule's BYDAY
// (with BYSETPOS): one positioned day ("2TU", "-1FR"), or a set of days with
// one position (every day, weekdays, weekend days, or one day). False when
// the record has no such day.
bool ordinalDay(const std::vector<short>& Days, const std::vector<short>& SetPos, uint8_t& DayType, int32_t& Number)
{
    int position = 0;
    uint8_t bits = 0;
    if (Days.size() == 1 && SetPos.empty()) {
        position = icalrecurrencetype_day_position(Days.front());
        bits = weekdayBit(static_cast<int>(icalrecurrencetype_day_day_of_week(Days.front())));
    } else if (SetPos.size() == 1) {
        position = SetPos.front();
        bits = plainDays(Days);
    }
    if (bits == 0 || position == 0 || position < -1 || position > 4)
        return false;
    Number = position == -1 ? 5 : position;
    if (bits == kEveryDayOfWeek)
        DayType = 1;
    else if (bits == kWeekdayBits)
        DayType = 2;
    else if (bits == kWeekendBits)
        DayType = 3;
    else if ((bits & (bits - 1)) == 0)
        DayType = static_cast<uint8_t>(4 + std::log2(bits));
    else
        return false;
    return true;
}

// Whether a weekly rule of every few weeks on Days (the record's bits),
// whose weeks start on WeekStart, falls on the same days when its weeks
// start on the record's Monday: when the days, and the start's weekday
// StartDay, all lie on one side of the Monday within the rule's week.
bool weeksAgree(icalrecurrencetype_weekday WeekStart, uint8_t Days, int StartDay)
{
    const int first = WeekStart == ICAL_NO_WEEKDAY ? ICAL_MONDAY_WEEKDAY : static_cast<int>(WeekStart);
    const int monday = (kRecurrenceWeekStart - first + 7) % 7;  // the Monday's place in the rule's week
    if (monday == 0)
        return true;
    auto beforeMonday = [&](int Weekday) { return (Weekday - first + 7) % 7 < monday; };
    const bool startBefore = beforeMonday(StartDay);
    for (int weekday = 1; weekday <= 7; ++weekday)
        if ((Days & weekdayBit(weekday)) != 0 && beforeMonday(weekday) != startBefore)
            return false;
    return true;
}

bool mapRule(const icalrecurrencetype& Rule, TDateTime Start, const char* UntilTzid, icalcomponent* Calendar,
             TRecurrenceInfo& Info)
{
    Info = TRecurrenceInfo::Default(Start);
    const std::vector<short> days = partOf(Rule.by_day, ICAL_BY_DAY_SIZE);
    const std::vector<short> monthDays = partOf(Rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const std::vector<short> months = partOf(Rule.by_month, ICAL_BY_MONTH_SIZE);
    const std::vector<short> setPos = partOf(Rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    // Parts the record has no place for.
    if (!partOf(Rule.by_second, ICAL_BY_SECOND_SIZE).empty() || !partOf(Rule.by_minute, ICAL_BY_MINUTE_SIZE).empty()
        || !partOf(Rule.by_hour, ICAL_BY_HOUR_SIZE).empty() || !partOf(Rule.by_year_day, ICAL_BY_YEARDAY_SIZE).empty()
        || !partOf(Rule.by_week_no, ICAL_BY_WEEKNO_SIZE).empty())
        return false;
    const int interval = Rule.interval > 0 ? Rule.interval : 1;
    switch (Rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (!monthDays.empty() || !months.empty() || !setPos.empty())
            return false;
        if (days.empty()) {
            Info.Kind = rkDaily;
            Info.Periodicity = interval;
        } else if (interval == 1 && plainDays(days) == kWeekdayBits) {
            Info.Kind = rkDaily;
            Info.DayType = 2;
        } else if (interval == 1 && plainDays(days) != 0) {
            Info.Kind = rkWeekly;
            Info.OccurDays = plainDays(days);
        } else {
            return false;
        }
        break;
    case ICAL_WEEKLY_RECURRENCE:
        if (!monthDays.empty() || !months.empty() || !setPos.empty())
            return false;
        Info.Kind = rkWeekly;
        Info.Periodicity = interval;
        Info.OccurDays = days.empty() ? weekdayBit(dayOfWeek(Start)) : plainDays(days);
        if (Info.OccurDays == 0)
            return false;
        if (interval > 1 && !weeksAgree(Rule.week_start, Info.OccurDays, dayOfWeek(Start)))
            return false;
        break;
    case ICAL_MONTHLY_RECURRENCE:
    case ICAL_YEARLY_RECURRENCE: {
        const bool yearly = Rule.freq == ICAL_YEARLY_RECURRENCE;
        if (!yearly && !months.empty())
            return false;
        if (months.size() > 1)
            return false;
        Info.Kind = yearly ? rkYearly : rkMonthly;
        if (yearly && months.empty() && !monthDays.empty()) {
            // A day of every month, each year: monthly, where the years
            // follow one another.
            if (interval != 1)
                return false;
            Info.Kind = rkMonthly;
            Info.Periodicity = 1;
        } else if (yearly && months.empty() && !days.empty()) {
            // The year's first (second, ...) weekday lies in January, its
            // last in December.
            const int position = setPos.size() == 1 ? setPos.front()
                           : days.size() == 1 ? icalrecurrencetype_day_position(days.front())
                                              : 0;
            Info.Periodicity = position == -1 ? 12 : 1;
            Info.YearPeriodicity = interval;
        } else if (yearly) {
            Info.Periodicity = months.empty() ? monthOf(Start) : months.front();
            Info.YearPeriodicity = interval;
        } else {
            Info.Periodicity = interval;
        }
        if (!days.empty()) {
            if (!monthDays.empty() || !ordinalDay(days, setPos, Info.DayType, Info.DayNumber))
                return false;
        } else {
            if (!setPos.empty() || monthDays.size() > 1)
                return false;
            const int day = monthDays.empty() ? dayOfMonth(Start) : monthDays.front();
            if (day < 1 || day > 31)
                return false;
            Info.DayType = kRecurrenceDayTypeDay;
            Info.DayNumber = day;
        }
        break;
    }
    default:
        return false;
    }
    if (Rule.count > 0) {
        Info.OccurrenceCount = Rule.count;
    } else if (!icaltime_is_null_time(Rule.until)) {
        // The last day whose occurrence starts no later than UNTIL.
        const TDateTime until = localTime(Rule.until, UntilTzid, Calendar);
        Info.Finish = std::floor(until);
        if (!Rule.until.is_date && TimeOf(Start) > until - std::floor(until) + kHalfSecond)
            Info.Finish -= 1;
    }
    return true;
}

// Minutes before Start of a vCalendar AALARM or DALARM (vcalendar_text.h);
// -1 without one.
int vCalendarAlarmMinutes(icalcomponent* Event, TDateTime Start, icalcomponent* Calendar)
{
    for (icalproperty* p = icalcomponent_get_first_property(Event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(Event, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        if (!name || qstrcmp(name, kVCalendarAlarmProperty) != 0)
            continue;
        const icaltimetype runTime = icaltime_from_string(icalproperty_get_x(p));
        if (icaltime_is_null_time(runTime) || !icaltime_is_valid_time(runTime))
            return -1;
        return std::max(0, static_cast<int>(std::lround((Start - localTime(runTime, nullptr, Calendar)) * 1440.0)));
    }
    return -1;
}

// Minutes before Start of the event's first alarm; -1 without one.
int alarmMinutes(icalcomponent* Event, TDateTime Start, TDateTime Finish, icalcomponent* Calendar)
{
    icalcomponent* alarm = icalcomponent_get_first_component(Event, ICAL_VALARM_COMPONENT);
    icalproperty* trigger = alarm ? icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY) : nullptr;
    if (!trigger)
        return vCalendarAlarmMinutes(Event, Start, Calendar);
    const icaltriggertype value = icalproperty_get_trigger(trigger);
    double minutes = 0;
    if (!icaltime_is_null_time(value.time)) {
        minutes = (Start - localTime(value.time, tzidOf(trigger), Calendar)) * 1440.0;
    } else {
        icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
        const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
        minutes = -icaldurationtype_as_int(value.duration) / 60.0 - (fromEnd ? (Finish - Start) * 1440.0 : 0.0);
    }
    return std::max(0, static_cast<int>(std::lround(minutes)));
}

// The first name of the component's CATEGORIES ("Business,Phone" gives
// "Business").
QString firstCategory(icalcomponent* Component)
{
    icalproperty* property = icalcomponent_get_first_property(Component, ICAL_CATEGORIES_PROPERTY);
    const char* value = property ? icalproperty_get_categories(property) : nullptr;
    return utf8(value).section(QLatin1Char(','), 0, 0).trimmed();
}

// A VTODO's values; its dates as the events' are read.
TICalTask readTask(icalcomponent* Component, icalcomponent* Calendar)
{
    TICalTask task;
    task.Subject = utf8(icalcomponent_get_summary(Component));
    task.Notes = utf8(icalcomponent_get_description(Component));
    task.Category = firstCategory(Component);
    const auto moment = [&](icalproperty_kind Kind) -> TDateTime {
        icalproperty* property = icalcomponent_get_first_property(Component, Kind);
        if (!property)
            return 0;
        const icaltimetype value = icalvalue_get_datetime(icalproperty_get_value(property));
        if (icaltime_is_null_time(value) || !icaltime_is_valid_time(value))
            return 0;
        return localTime(value, tzidOf(property), Calendar);
    };
    task.Start = moment(ICAL_DTSTART_PROPERTY);
    task.Due = moment(ICAL_DUE_PROPERTY);
    task.Completed = moment(ICAL_COMPLETED_PROPERTY);
    const icalproperty_status status = icalcomponent_get_status(Component);
    task.Done = status == ICAL_STATUS_COMPLETED || task.Completed > 0;
    task.Status = task.Done                          ? QStringLiteral("Completed")
                  : status == ICAL_STATUS_INPROCESS ? QStringLiteral("In Progress")
                                                    : QStringLiteral("Not Started");
    int priority = 0;
    if (icalproperty* property = icalcomponent_get_first_property(Component, ICAL_PRIORITY_PROPERTY))
        priority = icalproperty_get_priority(property);
    task.Priority = priority >= 1 && priority <= 2   ? QStringLiteral("Urgent")
                    : priority >= 3 && priority <= 4 ? QStringLiteral("Important")
                    : priority >= 6 && priority <= 9 ? QStringLiteral("Low")
                                                     : QStringLiteral("Normal");
    if (icalproperty* property = icalcomponent_get_first_property(Component, ICAL_PERCENTCOMPLETE_PROPERTY))
        task.PercentComplete = std::clamp(icalproperty_get_percentcomplete(property), 0, 100);
    else if (task.Done)
        task.PercentComplete = 100;
    return task;
}

struct TReadEvent {
    TICalEvent Event;
    QString Uid;
    // Set for an instance that replaces one occurrence of the series Uid.
    bool Override = false;
    TDateTime OverriddenStart = 0;
};

// One VEVENT; False with Error set when it lacks what every event needs.
bool readEvent(icalcomponent* Component, icalcomponent* Calendar, TReadEvent& Read, QString& Error)
{
    TICalEvent& event = Read.Event;
    icalproperty* start = icalcomponent_get_first_property(Component, ICAL_DTSTART_PROPERTY);
    if (!start) {
        Error = QStringLiteral("An event of the file has no start (DTSTART).");
        return false;
    }
    const icaltimetype startTime = icalproperty_get_dtstart(start);
    if (icaltime_is_null_time(startTime)) {
        Error = QStringLiteral("An event of the file has a start that cannot be read.");
        return false;
    }
    event.Subject = utf8(icalcomponent_get_summary(Component));
    event.Location = utf8(icalcomponent_get_location(Component));
    event.Notes = utf8(icalcomponent_get_description(Component));
    event.Category = firstCategory(Component);
    Read.Uid = utf8(icalcomponent_get_uid(Component));
    event.AllDay = startTime.is_date != 0;
    event.Start = localTime(startTime, tzidOf(start), Calendar);
    if (icalproperty* end = icalcomponent_get_first_property(Component, ICAL_DTEND_PROPERTY)) {
        event.Finish = localTime(icalproperty_get_dtend(end), tzidOf(end), Calendar);
    } else if (icalproperty* duration = icalcomponent_get_first_property(Component, ICAL_DURATION_PROPERTY)) {
        event.Finish = event.Start + icaldurationtype_as_int(icalproperty_get_duration(duration)) / kSecondsPerDay;
    } else {
        event.Finish = event.AllDay ? event.Start + 1 : event.Start;
    }
    if (event.Finish < event.Start)
        event.Finish = event.AllDay ? event.Start + 1 : event.Start;
    if (event.AllDay && event.Finish <= event.Start)
        event.Finish = event.Start + 1;
    const int minutes = alarmMinutes(Component, event.Start, event.Finish, Calendar);
    event.Reminder = minutes >= 0;
    event.ReminderMinutes = std::max(0, minutes);

    if (icalproperty* instance = icalcomponent_get_first_property(Component, ICAL_RECURRENCEID_PROPERTY)) {
        Read.Override = true;
        Read.OverriddenStart = localTime(icalproperty_get_recurrenceid(instance), tzidOf(instance), Calendar);
        return true;
    }
    const int rules = icalcomponent_count_properties(Component, ICAL_RRULE_PROPERTY);
    const int extraDates = icalcomponent_count_properties(Component, ICAL_RDATE_PROPERTY);
    if (rules == 0) {
        event.RecurrenceDropped = extraDates > 0;
        return true;
    }
    icalproperty* rule = icalcomponent_get_first_property(Component, ICAL_RRULE_PROPERTY);
    const icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
    if (rules > 1 || extraDates > 0 || !mapRule(recurrence, event.Start, tzidOf(start), Calendar, event.Recurrence)) {
        event.RecurrenceDropped = true;
        return true;
    }
    event.Recurring = true;
    for (icalproperty* p = icalcomponent_get_first_property(Component, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(Component, ICAL_EXDATE_PROPERTY))
        event.ExceptionStarts.push_back(localTime(icalproperty_get_exdate(p), tzidOf(p), Calendar));
    return true;
}

// readEvent, with the dates the calendar cannot hold refused: a day its
// month does not have (libical keeps "20270230" as it stands) and times
// before year 1 or after 9999.
const QString kOutside =
    QStringLiteral("An event of the file has a date the calendar cannot hold (a day its month does not have, "
                   "or a year before 1 or after 9999).");

bool readDatedEvent(icalcomponent* Component, icalcomponent* Calendar, TReadEvent& Read, QString& Error)
{
    try {
        if (!readEvent(Component, Calendar, Read, Error))
            return false;
    } catch (const EConvertError&) {
        Error = kOutside;
        return false;
    }
    const TDateTime last = EncodeDate(9999, 12, 31) + 1;
    if (Read.Event.Finish >= last || Read.Event.Start >= last) {
        Error = kOutside;
        return false;
    }
    return true;
}

}  // namespace

bool MapRecurrenceRule(const QString& Rule, TDateTime Start, TRecurrenceInfo& Info)
{
    const QByteArray text = Rule.toUtf8();
    icalerror_clear_errno();
    const icalrecurrencetype parsed = icalrecurrencetype_from_string(text.constData());
    if (parsed.freq == ICAL_NO_RECURRENCE)
        return false;
    return mapRule(parsed, Start, nullptr, nullptr, Info);
}

TICalReadResult ReadICalendar(const QByteArray& Text)
{
    TICalReadResult result;
    if (Text.size() > kMaxCalendarFileBytes) {
        result.Error = QStringLiteral("The file is larger than %1 MB, more than a calendar file holds.")
                           .arg(kMaxCalendarFileBytes / (1024 * 1024));
        return result;
    }
    // libical keeps its error state per thread; a failed parse elsewhere
    // must not count here.
    icalerror_clear_errno();
    const TComponent root = parseText(Text);
    const std::vector<icalcomponent*> calendars = root ? calendarsOf(root.get()) : std::vector<icalcomponent*>{};
    if (calendars.empty()) {
        result.Error = QStringLiteral("The file is not an iCalendar or vCalendar file, or it is damaged.");
        return result;
    }
    const QString damage = firstParseError(root.get());
    if (!damage.isEmpty()) {
        result.Error = QStringLiteral("The file is damaged: %1").arg(damage);
        return result;
    }
    std::vector<TReadEvent> read;
    for (icalcomponent* calendar : calendars)
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            TReadEvent event;
            if (!readDatedEvent(c, calendar, event, result.Error))
                return {{}, {}, result.Error};
            read.push_back(std::move(event));
        }
    // A task's dates are held to the events' bounds.
    const TDateTime last = EncodeDate(9999, 12, 31) + 1;
    for (icalcomponent* calendar : calendars)
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTODO_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VTODO_COMPONENT)) {
            TICalTask task;
            try {
                task = readTask(c, calendar);
            } catch (const EConvertError&) {
                return {{}, {}, kOutside};
            }
            if (task.Start >= last || task.Due >= last || task.Completed >= last)
                return {{}, {}, kOutside};
            result.Tasks.push_back(std::move(task));
        }
    // An instance that replaces one occurrence of a series: the occurrence
    // leaves the series, the instance comes in as an event of its own.
    std::map<QString, size_t> seriesByUid;
    for (size_t i = 0; i < read.size(); ++i)
        if (!read[i].Override && read[i].Event.Recurring && !read[i].Uid.isEmpty())
            seriesByUid[read[i].Uid] = i;
    for (const TReadEvent& event : read)
        if (event.Override)
            if (auto series = seriesByUid.find(event.Uid); series != seriesByUid.end())
                read[series->second].Event.ExceptionStarts.push_back(event.OverriddenStart);
    for (TReadEvent& event : read)
        result.Events.push_back(std::move(event.Event));
    return result;
}

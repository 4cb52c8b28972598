// The task alarms and the reminder timer's plain steps (see task_alarms.h).
#include "sections/calendar/data/task_alarms.h"

#include "foundation/utils/date_texts.h"
#include "platform/scheduler/reminder_leads.h"

#include <algorithm>
#include <cmath>

// Works out which task alarms are due, which chimes play, when a refresh is due and which snooze
// choices are offered. A row that passes Listed becomes a TCalalarms through FromRow and waits in
// the list until TakeDue copies it out. Add does not call Listed, so the caller has to filter rows
// first. TTaskAlarms and TChimeClock carry state from one call to the next, so each needs one
// lasting object. Times count days, with the time of day as the fraction.
TTaskAlarmSpan TaskAlarmSpan(TDateTime Now)
{
    return {std::floor(Now) - 60, Now + 1};
}

bool TaskAlarmVisibleTo(bool IsAdministrator, const QString& UserResourceID, const QString& RowResourceID)
{
    return IsAdministrator || RowResourceID == UserResourceID;
}

bool TTaskAlarms::Listed(const TTaskAlarmRow& Row, bool IsAdministrator, const QString& UserResourceID)
{
    // A reminder of 0.5 has a time but no day: its floor is 0, so it is refused for an
    // administrator too.
    return std::floor(Row.ReminderDate) > 0 && TaskAlarmVisibleTo(IsAdministrator, UserResourceID, Row.ResourceID);
}

TCalalarms TTaskAlarms::FromRow(const TTaskAlarmRow& Row)
{
    TCalalarms alarm;
    alarm.ItemId = alarm.ItemId2 = Row.Id;
    alarm.Kind = 1;
    alarm.Subject = Row.Subject;
    alarm.Notes = Row.Notes;
    alarm.AlarmFileName = Row.AlarmFileName;
    alarm.Due = Row.DueDate > 0 ? Row.DueDate : Row.ReminderDate;
    alarm.Reminder = Row.ReminderDate;
    return alarm;
}

// Not handed over yet, with a reminder above 0 and before Now.
static bool taskAlarmDueAt(const TCalalarms& Alarm, TDateTime Now)
{
    return !Alarm.Shown && Alarm.Reminder > 0 && Alarm.Reminder < Now;
}

std::vector<TCalalarms> TTaskAlarms::TakeDue(TDateTime Now)
{
    std::vector<TCalalarms> due;
    for (auto alarm = FItems.rbegin(); alarm != FItems.rend(); ++alarm) {
        if (!taskAlarmDueAt(*alarm, Now))
            continue;
        // Marked in the list itself and before the copy, so the next tick skips the alarm and the
        // copy handed out also says Shown.
        alarm->Shown = true;
        due.push_back(*alarm);
    }
    return due;
}

bool TTaskAlarms::AnyDue(TDateTime Now) const
{
    return std::any_of(FItems.begin(), FItems.end(), [Now](const TCalalarms& Alarm) { return taskAlarmDueAt(Alarm, Now); });
}

// ---- Chimes.

std::vector<QString> TChimeClock::Due(TDateTime Now, const TChimeSettings& Settings)
{
    if (!Settings.AnyOn())
        return {};
    // The minute Now lies in, counted from day 0 (to the millisecond, so a
    // tick at hh:nn:00 is inside minute nn).
    const long long milliseconds = std::llround(Now * 86400000.0);
    const long long minute = milliseconds / 60000;
    if (minute == FLastMinute)
        return {};
    const int minuteOfHour = static_cast<int>(minute % 60);
    std::vector<QString> files;
    if (Settings.Custom && minuteOfHour == Settings.CustomMinute)
        files.push_back(Settings.CustomFile);
    if (Settings.Hour && minuteOfHour == 0)
        files.push_back(Settings.HourFile);
    if (Settings.Quarter && minuteOfHour == 15)
        files.push_back(Settings.QuarterFile);
    if (Settings.Half && minuteOfHour == 30)
        files.push_back(Settings.HalfFile);
    if (Settings.ThreeQuarters && minuteOfHour == 45)
        files.push_back(Settings.ThreeQuartersFile);
    // Only a minute that gave a file is remembered. A chime switched on partway through a silent
    // minute can therefore still sound in it.
    if (!files.empty())
        FLastMinute = minute;
    return files;
}

// ---- The automatic refresh.

int WholeMinutesBetween(TDateTime Earlier, TDateTime Later)
{
    // The difference of two day counts can fall a hair short of a whole minute. Rounding to
    // milliseconds first keeps 31 minutes from being cut to 30.
    const long long milliseconds = std::llround((Later - Earlier) * 86400000.0);
    return milliseconds <= 0 ? 0 : static_cast<int>(milliseconds / 60000);
}

bool AutoRefreshDue(TDateTime LastRefresh, TDateTime Now, int Minutes)
{
    // The comparison is strict: with Minutes at 5, a gap of 5:59 counts as 5 and waits, while 6:00
    // is due.
    return WholeMinutesBetween(LastRefresh, Now) > Minutes;
}

// ---- Snooze lengths.

const std::vector<TSnoozeChoice>& TaskSnoozeLengths()
{
    static const std::vector<TSnoozeChoice> lengths = {
        {QStringLiteral("5 minutes"), 5},   {QStringLiteral("10 minutes"), 10}, {QStringLiteral("15 minutes"), 15},
        {QStringLiteral("30 minutes"), 30}, {QStringLiteral("45 minutes"), 45}, {QStringLiteral("1 hour"), 60},
        {QStringLiteral("2 hours"), 120},   {QStringLiteral("4 hours"), 240},   {QStringLiteral("6 hours"), 360},
        {QStringLiteral("8 hours"), 480},   {QStringLiteral("1 day"), 1440},    {QStringLiteral("2 days"), 2880},
        {QStringLiteral("3 days"), 4320},   {QStringLiteral("4 days"), 5760},   {QStringLiteral("5 days"), 7200},
        {QStringLiteral("6 days"), 8640},   {QStringLiteral("1 week"), 10080},
    };
    return lengths;
}

int TaskSnoozeMinutes(int Index)
{
    const std::vector<TSnoozeChoice>& lengths = TaskSnoozeLengths();
    return Index >= 0 && Index < static_cast<int>(lengths.size()) ? lengths[static_cast<size_t>(Index)].Minutes : 0;
}

TDateTime SnoozeTime(TDateTime Now, int Minutes)
{
    return Now + Minutes / 1440.0;
}

TSchedulerSnoozeChoices SchedulerSnoozeChoices(int SelectedCount, int MinutesToStart)
{
    TSchedulerSnoozeChoices choices;
    choices.Chosen = -1;
    if (SelectedCount == 1) {
        for (int before : {15, 10, 5, 0}) {
            if (MinutesToStart <= before)
                continue;
            // The size before the push is the index this entry will get. With 12 minutes left, 15
            // is skipped and 10 takes index 0, so Chosen becomes 1.
            if (before == 5)
                choices.Chosen = static_cast<int>(choices.Entries.size());
            choices.Entries.push_back({before == 0 ? QStringLiteral("0 hours before start")
                                                   : QStringLiteral("%1 minutes before start").arg(before),
                                       before, true});
        }
    }
    for (const TSnoozeLength& length : SchedulerSnoozeLengths())
        choices.Entries.push_back({length.Caption, length.Minutes, false});
    // Still -1 when "5 minutes before start" was not offered. Index 1 counts over the whole list:
    // with 3 minutes left, "0 hours before start" is entry 0 and the first fixed length is chosen.
    if (choices.Chosen < 0)
        choices.Chosen = 1;
    return choices;
}

QString ReminderDueText(TDateTime Due, TDateTime Now)
{
    if (Due <= 0)
        return {};
    QString text = DueText(false, Now, Due).trimmed().toLower();
    if (Due < Now)
        text += QStringLiteral(" overdue");
    return text;
}

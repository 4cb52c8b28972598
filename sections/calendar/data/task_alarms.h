// The task alarms and the reminder timer's plain steps, without a window or a
// database: the list of pending task alarms (TCalalarms) the data module
// keeps, which TaskEvents rows it takes, which alarms a tick hands to the
// task reminder window, when the chimes sound, when the calendar refreshes
// itself, and the snooze lengths of both reminder windows. Everything reads
// the time it is given, so tests run it on the test clock.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <vector>

// One pending task alarm.
struct TCalalarms {
    bool Shown = false;  // handed to the reminder window
    int ItemId = 0;      // TaskEvents.id
    int ItemId2 = 0;     // the same id
    int Kind = 1;        // 1 = task
    QString Subject;
    QString Notes;  // rich-text XML or plain text
    QString AlarmFileName;
    TDateTime Due = 0;       // DueDate, or ReminderDate without one
    TDateTime Reminder = 0;  // ReminderDate
};

// What LoadTaskReminders reads of a TaskEvents row.
struct TTaskAlarmRow {
    int Id = 0;
    QString ResourceID;
    QString Subject;
    QString Notes;
    QString AlarmFileName;
    TDateTime DueDate = 0;
    TDateTime ReminderDate = 0;
};

// The query's two bounds: from midnight of today - 60 days to Now + 1 day.
struct TTaskAlarmSpan {
    TDateTime From = 0;
    TDateTime To = 0;
};
TTaskAlarmSpan TaskAlarmSpan(TDateTime Now);

// The owner rule of the calendar's task overlay: a task is the signed-in
// user's when its ResourceID is theirs; an administrator's are all tasks.
bool TaskAlarmVisibleTo(bool IsAdministrator, const QString& UserResourceID, const QString& RowResourceID);

// The alarm list. Rows are added in the query's order (ReminderDate).
class TTaskAlarms {
public:
    // A row is listed when its ReminderDate has a whole day above 0 and the
    // user may see it (TaskAlarmVisibleTo).
    static bool Listed(const TTaskAlarmRow& Row, bool IsAdministrator, const QString& UserResourceID);
    static TCalalarms FromRow(const TTaskAlarmRow& Row);

    void Clear() { FItems.clear(); }
    void Add(const TTaskAlarmRow& Row) { FItems.push_back(FromRow(Row)); }
    const std::vector<TCalalarms>& Items() const { return FItems; }
    bool Empty() const { return FItems.empty(); }

    // The alarms a tick at Now hands over, walked from the last to the
    // first: not shown yet, with a reminder above 0 and before Now. Each is
    // marked shown, so it comes once per build of the list.
    std::vector<TCalalarms> TakeDue(TDateTime Now);
    // Whether TakeDue would hand anything over.
    bool AnyDue(TDateTime Now) const;

    // Set while the list is rebuilt and while a tick walks it.
    bool Loading = false;
    bool Scanning = false;

private:
    std::vector<TCalalarms> FItems;
};

// ---- Chimes.

struct TChimeSettings {
    bool Hour = false;     // "PlayChime_60": minute 0
    bool Quarter = false;  // "PlayChime_15"
    bool Half = false;     // "PlayChime_30"
    bool ThreeQuarters = false;  // "PlayChime_45"
    bool Custom = false;   // "PlayChime_Custom"
    int CustomMinute = 5;  // "PlayChime_Custom_intervalmins", 0..59
    QString HourFile, QuarterFile, HalfFile, ThreeQuartersFile, CustomFile;
    bool AnyOn() const { return Hour || Quarter || Half || ThreeQuarters || Custom; }
};

// The chimes of the hour. The timer ticks every 10 seconds, never on a
// given second, so a chime sounds on the first tick inside its minute and
// the clock remembers the minute it chimed: a second tick in that minute
// stays quiet, and a late tick (second 53) still chimes.
class TChimeClock {
public:
    // The files of the chimes due at Now, in the order they play: the
    // custom chime, then the hour (minute 0), then minutes 15, 30 and 45.
    // Empty when nothing is on, nothing matches or this minute chimed.
    std::vector<QString> Due(TDateTime Now, const TChimeSettings& Settings);

private:
    long long FLastMinute = -1;
};

// ---- The automatic refresh.

// The whole minutes from Earlier to Later (0 for a reversed pair).
int WholeMinutesBetween(TDateTime Earlier, TDateTime Later);
// The calendar refreshes itself once more than Minutes whole minutes passed
// since the last refresh.
bool AutoRefreshDue(TDateTime LastRefresh, TDateTime Now, int Minutes);

// ---- Snooze lengths.

struct TSnoozeChoice {
    QString Caption;
    int Minutes = 0;
    bool BeforeStart = false;  // minutes before the event's start
};

// The task reminder window's 17 lengths, "5 minutes" to "1 week".
const std::vector<TSnoozeChoice>& TaskSnoozeLengths();
// The minutes of an index of that list; 0 for any other index.
int TaskSnoozeMinutes(int Index);
// Now + Minutes / 1440 days.
TDateTime SnoozeTime(TDateTime Now, int Minutes);

// The scheduler reminder window's choices. With one reminder selected and
// MinutesToStart whole minutes to the latest start: "15 minutes before
// start" when above 15, "10 ..." above 10, "5 ..." above 5 (then chosen),
// "0 hours before start" above 0; then always the 20 lengths. Chosen is the
// entry chosen: "5 minutes before start" when offered, else the second.
struct TSchedulerSnoozeChoices {
    std::vector<TSnoozeChoice> Entries;
    int Chosen = 1;
};
TSchedulerSnoozeChoices SchedulerSnoozeChoices(int SelectedCount, int MinutesToStart);

// The "Due" text of a reminder entry at Now: nothing when Due is not above
// 0, else the lower-cased span between Now and Due, with " overdue" once
// Due has passed.
QString ReminderDueText(TDateTime Due, TDateTime Now);

// Reading appointments out of an iCalendar (RFC 5545) or vCalendar 1.0 file
// through libical. Each VEVENT becomes the values of one calendar event:
// summary, location, description, start and finish in local time (times in
// UTC, with a TZID of the file's own VTIMEZONE or of the system's zone
// database, or floating), all-day for DATE values, the first VALARM as the
// reminder, and RRULE with EXDATE as the series record the calendar keeps
// (recurrence_info.h). A rule the record cannot hold (hourly rules, several
// rules or RDATEs, BYDAY lists in monthly rules, ...) leaves the event plain
// and marks it, so the import can say how many lost their recurrence.
// The first CATEGORIES name of an event comes with it, and every VTODO is
// read as a task.
//
// The reader knows nothing of the database: ical_appointment_import.h writes
// what it reads. Plain code, tested with files written by python3-icalendar.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/scheduler/recurrence_info.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct TICalEvent {
    QString Subject;
    QString Location;
    QString Notes;
    QString Category;  // the first of CATEGORIES, empty for none
    TDateTime Start = 0;
    TDateTime Finish = 0;  // exclusive; an all-day event ends at a midnight
    bool AllDay = false;
    // A reminder this many minutes before the start (VALARM), when Reminder.
    bool Reminder = false;
    int ReminderMinutes = 0;
    // The series, when Recurring; the starts of the occurrences left out
    // (EXDATE), in local time.
    bool Recurring = false;
    TRecurrenceInfo Recurrence;
    std::vector<TDateTime> ExceptionStarts;
    // The file gave a rule the series record cannot hold: imported plain.
    bool RecurrenceDropped = false;
};

// One VTODO: its texts, dates in local time (0 for none), its status as the
// task list words it ("Not Started", "In Progress", "Completed"), its
// priority as the list's words (1-2 "Urgent", 3-4 "Important", 6-9 "Low",
// else "Normal") and its percentage.
struct TICalTask {
    QString Subject;
    QString Notes;
    QString Category;
    TDateTime Start = 0;
    TDateTime Due = 0;
    TDateTime Completed = 0;
    QString Status;
    QString Priority;
    int PercentComplete = 0;
    bool Done = false;
};

struct TICalReadResult {
    std::vector<TICalEvent> Events;
    std::vector<TICalTask> Tasks;
    // Why nothing could be read (a damaged or foreign file); empty on success.
    QString Error;
};

// The events of Text, an iCalendar or vCalendar file's bytes (UTF-8). A file
// libical cannot parse, or whose events carry parse errors or lack a start,
// gives no events and the reason in Error. A file without events gives an
// empty list and no error.
TICalReadResult ReadICalendar(const QByteArray& Text);

// Maps an RRULE value (the text after "RRULE:", e.g. "FREQ=WEEKLY;BYDAY=MO,WE")
// onto the series record of an event starting at Start (local time): True
// with the record filled, False when the record cannot hold the rule.
bool MapRecurrenceRule(const QString& Rule, TDateTime Start, TRecurrenceInfo& Info);

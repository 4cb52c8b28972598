// Writing appointments and tasks as an iCalendar (RFC 5545) file through
// libical: each appointment a VEVENT with its times (in the system's zone
// with that zone's VTIMEZONE where libical knows it, else floating local
// times, which is what the calendar itself keeps), its series record as an
// RRULE, the occurrences the series left out as EXDATE, each changed
// occurrence a VEVENT of its own with RECURRENCE-ID, the reminder as a
// VALARM, the category and the notes; each task a VTODO with its dates,
// status, priority and percentage. ical_event_reader.h reads the file back
// to the same values.
//
// Plain code: the callers gather the values (the calendar's store, the
// TaskEvents rows) and write the bytes to the file.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/scheduler/recurrence_info.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

struct TICalExportEvent {
    QString Uid;  // stable across exports (the row's EventID); made up when empty
    QString Subject;
    QString Location;
    QString Notes;     // plain text
    QString Category;  // the category's name, empty for none
    TDateTime Start = 0;
    TDateTime Finish = 0;  // exclusive
    bool AllDay = false;
    bool Reminder = false;
    int ReminderMinutes = 0;
    bool Recurring = false;
    TRecurrenceInfo Recurrence;
    // The occurrences of the series left out (their recurrence indexes).
    std::vector<int> DeletedOccurrences;
    // Occurrences of the series with times of their own.
    struct TChanged {
        int Index = 0;
        QString Subject;
        TDateTime Start = 0, Finish = 0;
    };
    std::vector<TChanged> ChangedOccurrences;
};

struct TICalExportTask {
    QString Uid;
    QString Subject;
    QString Notes;
    TDateTime Start = 0;      // 0: none
    TDateTime Due = 0;        // 0: none; a whole day is written as a date
    TDateTime Completed = 0;  // 0: none
    QString Status;           // the task's own words ("In Progress", "Completed", ...)
    QString Priority;         // "Urgent", "Important", "Normal", "Low"
    int PercentComplete = 0;
    bool Done = false;
};

// The RRULE value of a series record of a series whose occurrences start at
// the time of day of PatternStart ("FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;
// WKST=MO"); empty when the record describes nothing.
QString RecurrenceRuleOf(const TRecurrenceInfo& Info, TDateTime PatternStart);

// The file's bytes (UTF-8, CRLF line ends).
QByteArray WriteICalendar(const std::vector<TICalExportEvent>& Events, const std::vector<TICalExportTask>& Tasks);

// The same as a vCalendar 1.0 file through libical's vCalendar writer:
// local times without a zone (a whole day from midnight to midnight), the
// series as a vCalendar rule with its count or end, the occurrences left out
// or moved as EXDATE (a moved one also as an event of its own), the
// reminder as AALARM, texts beyond plain ASCII quoted-printable in UTF-8;
// tasks as VTODO. A series the vCalendar rule grammar cannot state (the
// n-th weekday or weekend day of a month) is written without its rule and
// its subject added to *WithoutRecurrence.
QByteArray WriteVCalendar(const std::vector<TICalExportEvent>& Events, const std::vector<TICalExportTask>& Tasks,
                          QStringList* WithoutRecurrence = nullptr);

// The sentence that names the series a vCalendar file wrote as single
// appointments (the subjects WriteVCalendar gave).
QString VCalendarWithoutRecurrenceNote(const QStringList& WithoutRecurrence);

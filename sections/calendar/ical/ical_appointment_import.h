// Posting the events read from an iCalendar or vCalendar file
// (ical_event_reader.h) into the scheduler store as appointments. The store's
// insert notification (the calendar slice) writes each one to DayViewEvents
// and gives it its row id, so an imported series is a pattern row with its
// series record and each EXDATE a deleted-occurrence row under it, exactly
// as the calendar's own editor leaves them. The whole import is one update
// of the store, so the views repaint once at the end.
#pragma once

#include "sections/calendar/ical/ical_event_reader.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TSchedulerStorage;

struct TICalImportSummary {
    int Imported = 0;
    // Imported without their series: the calendar cannot hold their rule.
    int WithoutRecurrence = 0;
    // Their subjects, in file order ("(no subject)" for none).
    QStringList WithoutRecurrenceNames;
    bool Cancelled = false;
    // The store refused an event (the slice told the user why); the import
    // stopped there.
    bool Failed = false;
};

// Called before each event with the count done and the total; False cancels
// (the events posted so far stay).
using TICalImportProgress = std::function<bool(int Done, int Total)>;

// Posts Events into Storage, each an appointment of ResourceID.
// The id of the appointment category of a name (0: none of that name).
using TICalCategoryId = std::function<int(const QString& Name)>;
TICalImportSummary ImportICalEvents(TSchedulerStorage& Storage, const std::vector<TICalEvent>& Events,
                                    const QString& ResourceID, const TICalImportProgress& Progress = {},
                                    const TICalCategoryId& CategoryId = {});

// The closing message of an import of FileName ("Imported 3 appointments
// from ...", with the events that lost their series and a cancel told).
QString ICalImportReport(const TICalImportSummary& Summary, const QString& FileName);

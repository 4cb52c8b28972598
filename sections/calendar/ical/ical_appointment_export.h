// The appointments of the scheduler store as the iCalendar writer takes
// them (ical_event_writer.h): every appointment (kind 3000) that is not a
// row standing in for an occurrence, each series with the recurrence
// indexes of its deleted occurrences and its occurrences with times of
// their own gathered from the rows under it. The inverse of
// ical_appointment_import.h.
#pragma once

#include "sections/calendar/ical/ical_event_writer.h"

#include <functional>
#include <vector>

class TSchedulerStorage;

// The names of a category id and the plain text of a stored message (rich
// text or plain); either may be empty, then the category is left out and
// the message taken as it stands.
struct TICalExportNames {
    std::function<QString(int CategoryId)> Category;
    std::function<QString(const QString& Message)> PlainNotes;
};

std::vector<TICalExportEvent> AppointmentsForExport(const TSchedulerStorage& Storage, const TICalExportNames& Names);

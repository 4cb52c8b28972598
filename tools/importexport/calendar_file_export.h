// The wizard's calendar-file export: the appointments (DayViewEvents) or
// tasks (TaskEvents) of an export range written as one iCalendar file
// through the calendar's writer (sections/calendar/ical/ical_event_writer.h).
// A series goes with the rows under it (its deleted and changed
// occurrences) even when only the series was chosen.
#pragma once

#include <QByteArray>

#include <vector>

class TVelmDB;

// The iCalendar file of the appointments whose ids are Ids; Count gets the
// number of appointments written.
QByteArray AppointmentsCalendarFile(TVelmDB& Database, const std::vector<int>& Ids, int& Count);

// The iCalendar file of the tasks whose ids are Ids; Count as above.
QByteArray TasksCalendarFile(TVelmDB& Database, const std::vector<int>& Ids, int& Count);

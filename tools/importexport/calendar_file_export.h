// The wizard's calendar-file export: the appointments (DayViewEvents) or
// tasks (TaskEvents) of an export range written as one iCalendar file, or
// one vCalendar 1.0 file, through the calendar's writers
// (sections/calendar/ical/ical_event_writer.h).
// A series goes with the rows under it (its deleted and changed
// occurrences) even when only the series was chosen.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <vector>

class TVelmDB;

// The file's format.
enum class TCalendarFileFormat { ICalendar, VCalendar };

// The format a file name asks for: vCalendar for a ".vcs" name (any case),
// else iCalendar.
TCalendarFileFormat CalendarFileFormatOf(const QString& FileName);

// The calendar file of the appointments whose ids are Ids; Count gets the
// number of appointments written. In a vCalendar file the subjects of the
// series whose rule it cannot state (written as single appointments) go to
// *WithoutRecurrence.
QByteArray AppointmentsCalendarFile(TVelmDB& Database, const std::vector<int>& Ids, int& Count,
                                    TCalendarFileFormat Format = TCalendarFileFormat::ICalendar,
                                    QStringList* WithoutRecurrence = nullptr);

// The calendar file of the tasks whose ids are Ids; Count as above.
QByteArray TasksCalendarFile(TVelmDB& Database, const std::vector<int>& Ids, int& Count,
                             TCalendarFileFormat Format = TCalendarFileFormat::ICalendar);

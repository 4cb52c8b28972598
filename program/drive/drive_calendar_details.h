// The driver's commands on the calendar's detail pane (drive_calendar.cpp
// hands them over; see drive_calendar_details.cpp for the list).
#pragma once

#include <QStringList>

class TDriveContext;

// True when Words (after "calendar") is one of the detail pane's commands,
// which then ran.
bool DriveCalendarDetails(TDriveContext& Context, const QStringList& Words);

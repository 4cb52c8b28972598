// The driver's gestures on calendar events: dragging and resizing with the
// mouse, cut, copy and paste, finding and the balloon over an event
// (drive_calendar.cpp hands them over; see drive_calendar_edit.cpp).
#pragma once

#include <QStringList>

class TDriveContext;

// True when Words (after "calendar") is one of these commands, which then ran.
bool DriveCalendarEdit(TDriveContext& Context, const QStringList& Words);

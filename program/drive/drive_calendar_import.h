// The driver's calendar commands for importing appointments from files,
// previewing and printing, and linking the current item (drive_calendar.cpp
// hands them over; see drive_calendar_import.cpp for the list).
#pragma once

#include <QStringList>

class TDriveContext;

// True when Words (after "calendar") is one of these commands, which then ran.
bool DriveCalendarImport(TDriveContext& Context, const QStringList& Words);

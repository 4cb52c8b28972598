// The calendar's rules of who sees what, as plain functions: which
// resources a signed-in user may see and whose appointment reminders reach
// them. TimeBlockLinks holds one resource key a line (lines end with CR LF),
// and a key counts only as a whole line, exactly: a user allowed "Bob" does
// not see "Bobby".
#pragma once

#include <QString>

// The key of the administrator session.
inline constexpr const char* kAdministratorKey = "Administrator";

// The signed-in user as these rules see it.
struct TCalendarViewer {
    bool SignedIn = false;
    bool CalendarRight = false;  // permission 1
    bool AdministratorOrManager = false;
    QString ResourceID;
    QString TimeBlockLinks;
};

// TimeBlockLinks names ResourceID on a line of its own.
bool TimeBlockLinksHold(const QString& TimeBlockLinks, const QString& ResourceID);
// The resource loader keeps a Resources row: administrators and managers
// every row; anyone else their own and those TimeBlockLinks names.
bool ResourceVisibleTo(const TCalendarViewer& Viewer, const QString& ResourceID);
// An appointment reminder is shown: a user signed in with the calendar
// right, and then the administrator session's key, an event without a
// resource, the user's own resource or one TimeBlockLinks names.
bool AppointmentReminderShownTo(const TCalendarViewer& Viewer, const QString& EventResourceID);

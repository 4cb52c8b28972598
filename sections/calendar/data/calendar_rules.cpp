// The calendar's visibility rules (see calendar_rules.h).
#include "sections/calendar/data/calendar_rules.h"

#include <QStringList>

// Matches resource keys line by line for two separate questions: which resources a viewer sees,
// and whose reminders reach them. Both end in this search, so a change to the matching affects
// both.
bool TimeBlockLinksHold(const QString& TimeBlockLinks, const QString& ResourceID)
{
    // Text ending in a line break splits into an empty last line, which an empty ResourceID would
    // match.
    if (ResourceID.isEmpty())
        return false;
    const QStringList lines = QString(TimeBlockLinks).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line == ResourceID)
            return true;
    }
    return false;
}

bool ResourceVisibleTo(const TCalendarViewer& Viewer, const QString& ResourceID)
{
    if (Viewer.AdministratorOrManager)
        return true;
    return (!ResourceID.isEmpty() && ResourceID == Viewer.ResourceID) || TimeBlockLinksHold(Viewer.TimeBlockLinks, ResourceID);
}

bool AppointmentReminderShownTo(const TCalendarViewer& Viewer, const QString& EventResourceID)
{
    if (!Viewer.SignedIn || !Viewer.CalendarRight)
        return false;
    // AdministratorOrManager has no say here, so a manager gets reminders by key like anyone else.
    return Viewer.ResourceID == QLatin1String(kAdministratorKey) || EventResourceID.isEmpty()
           || EventResourceID == Viewer.ResourceID || TimeBlockLinksHold(Viewer.TimeBlockLinks, EventResourceID);
}

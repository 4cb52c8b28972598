// The rules of the calendar commands that leave the scheduler itself: the
// resource commands, the three link commands, the import file's kind and the
// resource imported appointments go to. The window (calendar_form_exchange.cpp)
// asks them with the data module's state; tests ask them with tables.
#pragma once

#include "sections/calendar/window/calendar_commands.h"

#include <QString>

// The rights these commands ask beyond TCalendarRights.
struct TResourceRights {
    bool AddResources = false;   // "Add Resources"
    bool EditResources = false;  // "Edit Resources"
};

// "Add a New Resource": Folders open and "Add Resources"; shown when enabled.
TCommandState AddResourceCommand(const TCalendarRights& Rights, const TResourceRights& Resources);
// "Edit Resource Details": connected, a current resource (>= 0) and "Edit
// Resources"; shown with the right alone.
TCommandState EditResourceCommand(const TCalendarRights& Rights, const TResourceRights& Resources, int ResourceId);
// "Delete Selected Resource": never; resources are deleted in their own section.
TCommandState DeleteResourceCommand();
// "Link Appointment to a Database Item": a current appointment (not -1), an
// event selected, Folders open, connected and "Add Related Links"; shown
// when enabled.
TCommandState LinkAppointmentCommand(const TCalendarRights& Rights, int CurrentAppointmentId, int SelectedEvents);
// "Link Resource to a Database Item": a current resource (not -1), Folders
// open, connected and "Add Related Links"; shown when enabled.
TCommandState LinkResourceCommand(const TCalendarRights& Rights, int ResourceId);
// "Link Contact to...": a contact's date current (> 0) and "Add Related
// Links"; shown when enabled.
TCommandState LinkContactCommand(const TCalendarRights& Rights, int ContactId);

// What "Import Appointments from File..." does with the open dialog's filter
// (1 comma-separated, 2 tab-delimited, 3 vCalendar, 4 iCalendar).
enum class TAppointmentFileKind { Comma, Tab, Calendar, None };
TAppointmentFileKind AppointmentFileKind(int FilterIndex);
// The open dialog's title and filter.
QString AppointmentImportTitle();
QString AppointmentImportFilter();

// "Export Appointments to File...": the save dialog's title and filter
// (1 comma-separated, 2 tab-delimited, 3 note document, 4 vCalendar,
// 5 iCalendar, 6 XML), and the filters the calendar writes (vCalendar and
// iCalendar; the others say so and write nothing).
QString AppointmentExportTitle();
QString AppointmentExportFilter();
constexpr int kAppointmentExportVCalendar = 4;
constexpr int kAppointmentExportICalendar = 5;

// The resource imported appointments belong to: the calendar's current one,
// else the scheduler's selected resource.
QString ImportResourceId(const QString& CurrentResourceId, const QString& SchedulerSelectedResourceId);

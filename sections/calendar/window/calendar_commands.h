// The calendar window's command rules as plain functions: when the
// appointment commands are enabled and shown, the before-editing and
// before-deleting gates, the view mode kept as "CalendarViewMode", and the
// moves of "Go to Today" and "Next/Previous Period/Day". The window asks
// them with the data module's state; tests ask them with tables.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <vector>

struct TCalendarRights {
    bool Connected = false;
    bool FoldersOpen = false;
    bool Add = false;     // "Add Appointments"
    bool Edit = false;    // "Edit Appointments"
    bool Delete = false;  // "Delete Appointments"
    bool Tasks = false;         // "Access Tasks"
    bool EditTasks = false;     // "Edit Tasks"
    bool DeleteTasks = false;   // "Delete Tasks"
    bool EditContacts = false;  // "Edit Contacts"
    bool Journal = false;       // "Access Journal"
    bool EditJournal = false;   // "Edit Journal"
    bool AddLinks = false;      // "Add Related Links"
};

struct TCommandState {
    bool Enabled = false;
    bool Visible = false;
    bool operator==(const TCommandState&) const = default;
};

// "Add a New Appointment" and "Add an All Day Appointment".
TCommandState AddAppointmentCommand(const TCalendarRights& Rights);
// "Edit Selected Appointment" and "Delete Selected Appointment": a current
// appointment, an event selected and the right; shown when enabled.
TCommandState EditAppointmentCommand(const TCalendarRights& Rights, int CurrentAppointmentId, int SelectedEvents);
TCommandState DeleteAppointmentCommand(const TCalendarRights& Rights, int CurrentAppointmentId, int SelectedEvents);

// The before-editing gate: a new event (ItemId -1) needs "Add Appointments",
// an appointment "Edit Appointments"; anything else is refused here.
bool EditingAllowed(const TCalendarRights& Rights, int ItemId, int ItemKind);
// The before-deleting gate's right: appointments need "Delete Appointments",
// tasks "Delete Tasks"; other kinds are never deleted.
bool DeletingAllowed(const TCalendarRights& Rights, int ItemKind);

// What the before-editing gate does with an event: the appointment editor
// (a new event or an appointment), or the event's own place instead (a
// journal page's link, the task editor, the contact editor), or nothing.
enum class TEditAnswer { Refuse, Edit, OpenJournal, OpenTask, EditContact };
TEditAnswer EditingAnswer(const TCalendarRights& Rights, int ItemId, int ItemKind, bool InPlace);
// Dragging: an appointment with "Edit Appointments", a task with "Edit
// Tasks", a journal page with "Edit Journal"; nothing else. Resizing looks
// at "Edit Appointments" alone, whatever the kind.
bool DraggingAllowed(const TCalendarRights& Rights, int ItemKind);
bool SizingAllowed(const TCalendarRights& Rights);

// ---- The task overlay and the commands on a task or contact event.

// The overlay menu's items: "Show Tasks On Calendar" with the tasks right,
// the visual options and "Use Custom Color..." only while the overlay is on.
struct TOverlayMenuState {
    TCommandState ShowTasks;
    TCommandState VisualOptions;
};
TOverlayMenuState OverlayMenuState(const TCalendarRights& Rights, bool OverlayOn);
// "Edit Task" and "Locate Task Item": a task event current (FOverlayTaskId
// > 0) and the tasks right; shown when enabled.
TCommandState TaskEventCommand(const TCalendarRights& Rights, int OverlayTaskId);
// "Link Task to a Database Item": FOverlayTaskId not -1 and "Add Related
// Links".
TCommandState LinkTaskCommand(const TCalendarRights& Rights, int OverlayTaskId);
// "Edit Contact": a contact's date current (FContactId > 0) and "Edit
// Contacts"; shown when enabled.
TCommandState EditContactCommand(const TCalendarRights& Rights, int ContactId);

// Whether "Choose a flag" changes a selected event: appointments with "Edit
// Appointments"; tasks and other kinds never.
bool FlagChangeAllowed(const TCalendarRights& Rights, int ItemKind);

// The views of this window.
enum class TCalendarView { OneDay, WorkWeek, Month, OtherDays, Week, TimeGrid, Year };
// The mode stored as "CalendarViewMode": 0 one day (and any other number
// of days), 1 five days, 2 week, 3 month, 5 time grid, 6 year.
int CalendarViewMode(TCalendarView View);
// The day view by its number of days, or the month view.
TCalendarView ViewOf(bool MonthView, int DayCount);

// What a move asks of the scheduler: the days to show, or a date to go to
// in the month view.
struct TCalendarMove {
    bool Month = false;
    bool WorkWeek = false;  // the work week holding First
    TDateTime First = 0;  // the first day to show (or go to, in the month view)
    int DayCount = 1;
    // The week, time grid or year view on First; OneDay for the day view's
    // days (or the month, above).
    TCalendarView Other = TCalendarView::OneDay;
    // Nothing moves (the year view's next and previous period, a move out
    // of the years 1 to 9999).
    bool None = false;
};
// "Go to Today": the year view, the time grid, the month, the week and the
// work week keep their view, any other day view goes to today in the
// one-day view.
TCalendarMove GoToTodayMove(TCalendarView View, TDateTime Today);
// "Next/Previous Period/Day": the day view's days move by one day; the week
// view by seven; the month view goes a calendar month on from the selection
// start (when above 1.0, else the first selected day) or back from the
// first selected day, the day number clamped to the month's last day; the
// time grid's day by one; the year view does not move, nor does any view
// whose move would leave the years 1 to 9999.
TCalendarMove PeriodMove(TCalendarView View, bool Next, TDateTime FirstSelectedDay, int DayCount,
                         TDateTime SelectionStart);
// A calendar month on or back, the day number clamped; Date itself when
// that month lies before year 1 or after 9999.
TDateTime AddCalendarMonths(TDateTime Date, int Months);

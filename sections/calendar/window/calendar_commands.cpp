// The calendar window's command rules (see calendar_commands.h).
#include "sections/calendar/window/calendar_commands.h"

#include "sections/calendar/data/calendar_data.h"

#include <algorithm>
#include <cmath>

// Visibility depends on the right alone: with the right but no connection or open folders the
// command stays in view, greyed.
TCommandState AddAppointmentCommand(const TCalendarRights& Rights)
{
    return {Rights.FoldersOpen && Rights.Connected && Rights.Add, Rights.Add};
}

TCommandState EditAppointmentCommand(const TCalendarRights& Rights, int CurrentAppointmentId, int SelectedEvents)
{
    // -1 stands for no current appointment. The selection is checked as well, so a remembered id
    // is not enough once nothing is selected.
    const bool enabled =
        CurrentAppointmentId != -1 && Rights.FoldersOpen && Rights.Connected && SelectedEvents > 0 && Rights.Edit;
    return {enabled, enabled};
}

TCommandState DeleteAppointmentCommand(const TCalendarRights& Rights, int CurrentAppointmentId, int SelectedEvents)
{
    const bool enabled =
        CurrentAppointmentId != -1 && Rights.FoldersOpen && Rights.Connected && SelectedEvents > 0 && Rights.Delete;
    return {enabled, enabled};
}

bool EditingAllowed(const TCalendarRights& Rights, int ItemId, int ItemKind)
{
    // A new event has no stored item behind it, so its kind is not looked at.
    if (ItemId == -1)
        return Rights.Add;
    return ItemKind == ekAppointment && Rights.Edit;
}

bool DeletingAllowed(const TCalendarRights& Rights, int ItemKind)
{
    if (ItemKind == ekTask)
        return Rights.DeleteTasks;
    return ItemKind == ekAppointment && Rights.Delete;
}

// Gives Edit in just the cases where EditingAllowed gives true, so a change to either rule belongs
// in both.
TEditAnswer EditingAnswer(const TCalendarRights& Rights, int ItemId, int ItemKind, bool InPlace)
{
    if (ItemId == -1)
        return Rights.Add ? TEditAnswer::Edit : TEditAnswer::Refuse;
    if (ItemKind == ekAppointment)
        return Rights.Edit ? TEditAnswer::Edit : TEditAnswer::Refuse;
    // Tested after new events and appointments, so only the other kinds are refused in place;
    // those can be opened elsewhere but not typed into on the calendar.
    if (InPlace)
        return TEditAnswer::Refuse;
    if (ItemKind == ekJournal && Rights.Journal)
        return TEditAnswer::OpenJournal;
    if (ItemKind == ekTask && Rights.EditTasks)
        return TEditAnswer::OpenTask;
    if (ItemKind == ekContact && Rights.EditContacts)
        return TEditAnswer::EditContact;
    // A kind whose right is missing fails its test above and ends here too.
    return TEditAnswer::Refuse;
}

bool DraggingAllowed(const TCalendarRights& Rights, int ItemKind)
{
    switch (ItemKind) {
    case ekAppointment:
        return Rights.Edit;
    case ekTask:
        return Rights.EditTasks;
    case ekJournal:
        return Rights.EditJournal;
    // Contact dates land here, so they cannot be dragged even with the right to edit contacts.
    default:
        return false;
    }
}

bool SizingAllowed(const TCalendarRights& Rights)
{
    return Rights.Edit;
}

TOverlayMenuState OverlayMenuState(const TCalendarRights& Rights, bool OverlayOn)
{
    TOverlayMenuState state;
    state.ShowTasks = {Rights.Tasks, true};
    // The visual options need the overlay as well as the right; both items stay visible and are
    // only greyed.
    state.VisualOptions = {Rights.Tasks && OverlayOn, true};
    return state;
}

TCommandState TaskEventCommand(const TCalendarRights& Rights, int OverlayTaskId)
{
    const bool enabled = OverlayTaskId > 0 && Rights.Tasks;
    return {enabled, enabled};
}

TCommandState LinkTaskCommand(const TCalendarRights& Rights, int OverlayTaskId)
{
    const bool enabled = OverlayTaskId != -1 && Rights.AddLinks;
    return {enabled, enabled};
}

TCommandState EditContactCommand(const TCalendarRights& Rights, int ContactId)
{
    const bool enabled = ContactId > 0 && Rights.EditContacts;
    return {enabled, enabled};
}

bool FlagChangeAllowed(const TCalendarRights& Rights, int ItemKind)
{
    return ItemKind == ekAppointment && Rights.Edit;
}

// These numbers are stored, so a view must keep its number or saved settings would open another
// view. 4 is not given out.
int CalendarViewMode(TCalendarView View)
{
    switch (View) {
    case TCalendarView::WorkWeek:
        return 1;
    case TCalendarView::Week:
        return 2;
    case TCalendarView::Month:
        return 3;
    case TCalendarView::TimeGrid:
        return 5;
    case TCalendarView::Year:
        return 6;
    default:
        return 0;
    }
}

// Tells apart only the day views and the month; Week, TimeGrid and Year never come from here. Five
// days count as the work week, and three as OtherDays.
TCalendarView ViewOf(bool MonthView, int DayCount)
{
    if (MonthView)
        return TCalendarView::Month;
    if (DayCount == 5)
        return TCalendarView::WorkWeek;
    return DayCount == 1 ? TCalendarView::OneDay : TCalendarView::OtherDays;
}

TCalendarMove GoToTodayMove(TCalendarView View, TDateTime Today)
{
    TCalendarMove move;
    // The time of day is dropped so that First is a whole day.
    move.First = std::floor(Today);
    switch (View) {
    case TCalendarView::Month:
        move.Month = true;
        break;
    case TCalendarView::WorkWeek:
        move.WorkWeek = true;
        move.DayCount = 5;
        break;
    case TCalendarView::Week:
    case TCalendarView::TimeGrid:
    case TCalendarView::Year:
        // Month and WorkWeek leave Other at OneDay, so whoever carries out the move must look at
        // those two flags before trusting Other.
        move.Other = View;
        break;
    default:
        move.DayCount = 1;
    }
    return move;
}

TDateTime AddCalendarMonths(TDateTime Date, int Months)
{
    const DateParts parts = DecodeDate(Date);
    // Months are counted from 0 here so that division and remainder work; the 1 is added back
    // below.
    int month = parts.month - 1 + Months;
    // Integer division rounds towards zero, so 11 is taken off first for negative months. One
    // month back from January 2026 gives -1, then -12 / 12 = -1, so the year is 2025 and the month
    // below becomes 12.
    int year = parts.year + (month >= 0 ? month / 12 : (month - 11) / 12);
    // Checked before the month's length and the new date are worked out, which need a valid year.
    if (year < 1 || year > 9999)
        return Date;
    month = ((month % 12) + 12) % 12 + 1;
    // 31 January 2026 plus one month becomes 28 February. The time of day is added back
    // afterwards.
    const int day = std::min(parts.day, DaysInMonth(year, month));
    return EncodeDate(year, month, day) + (Date - std::floor(Date));
}

namespace {

// Whether Day lies within the days dates are made for (years 1 to 9999).
bool withinCalendar(TDateTime Day)
{
    // The upper bound is the day after the last one, excluded, so any time on 31 December 9999
    // still counts.
    return Day >= EncodeDate(1, 1, 1) && Day < EncodeDate(9999, 12, 31) + 1;
}

// Move, or no move at all when it would leave the days of the calendar.
TCalendarMove keptWithinCalendar(TCalendarMove Move)
{
    // First keeps its value outside the calendar, so None must be checked before First is used.
    if (!withinCalendar(Move.First))
        Move.None = true;
    return Move;
}

}  // namespace

// The month is handled first because it alone steps by calendar month; the other moves add whole
// days and pass the calendar check, except the year view, which stays put.
TCalendarMove PeriodMove(TCalendarView View, bool Next, TDateTime FirstSelectedDay, int DayCount,
                         TDateTime SelectionStart)
{
    TCalendarMove move;
    if (View == TCalendarView::Month) {
        move.Month = true;
        // Only a step forward starts from the selection; a start of 1.0 or less counts as no
        // selection.
        const TDateTime from = Next && SelectionStart > 1.0 ? std::floor(SelectionStart) : std::floor(FirstSelectedDay);
        move.First = AddCalendarMonths(from, Next ? 1 : -1);
        // AddCalendarMonths returns its date unchanged when it cannot move, and a real step of one
        // month never gives the same day, so equality means no move.
        move.None = move.First == from;
        return move;
    }
    switch (View) {
    case TCalendarView::Year:
        move.Other = View;
        move.None = true;
        move.First = std::floor(FirstSelectedDay);
        return move;
    case TCalendarView::Week:
        move.Other = View;
        move.First = std::floor(FirstSelectedDay) + (Next ? 7 : -7);
        return keptWithinCalendar(move);
    case TCalendarView::TimeGrid:
        move.Other = View;
        move.First = std::floor(FirstSelectedDay) + (Next ? 1 : -1);
        return keptWithinCalendar(move);
    default:
        break;
    }
    move.DayCount = std::max(1, DayCount);
    // The step is one day however many are shown: five days from 2 March become five days from 3
    // March. DayCount is kept at 1 or more so the view never has zero days.
    move.First = std::floor(FirstSelectedDay) + (Next ? 1 : -1);
    return keptWithinCalendar(move);
}

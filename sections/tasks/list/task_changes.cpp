// The change kinds of the task commands (see task_changes.h).
#include "sections/tasks/list/task_changes.h"

#include "foundation/utils/text_utils.h"

#include <cmath>

namespace {

// Turns a change kind into new task values: progress fields, style letters, or a start or due
// date. The predicates tell which family a kind belongs to. ApplyTaskChange writes the progress in
// place through complete(), which keeps a completion date already set, and reopen(), which clears
// it. ChangedTaskStyle and ChangedTaskDate return a value and leave storing it to the caller. The
// current day comes in as an argument; the clock is not read here.
void complete(TTaskProgress& Task, TDateTime Today)
{
    Task.Status = QStringLiteral("Completed");
    Task.PercentComplete = 100;
    if (Task.CompletedDate < 1)
        Task.CompletedDate = Today;
}

// Reopened in a status: the completion date no longer holds.
void reopen(TTaskProgress& Task, const char* Status)
{
    Task.Done = false;
    Task.Status = QString::fromLatin1(Status);
    if (Task.CompletedDate > 1)
        Task.CompletedDate = 0;
}

}  // namespace

bool IsTaskProgressChange(int Kind) { return (Kind >= 0 && Kind <= 5) || Kind == 100 || Kind == 101; }

bool IsTaskColorChange(int Kind) { return Kind == tckBackColor || Kind == tckTextColor || Kind == tckResetColors; }

bool IsTaskStyleChange(int Kind) { return (Kind >= tckBold && Kind <= tckStrikeOut) || Kind == tckResetStyle; }

bool IsTaskDateChange(int Kind) { return Kind >= tckStartFromPalette && Kind <= tckStartFromToday; }

const char* TaskDateColumn(int Kind)
{
    return Kind == tckStartFromPalette || Kind == tckStartFromToday ? "StartDate" : "DueDate";
}

QString ChangedTaskStyle(int Kind, const QString& Style)
{
    // Bold 1, italic 2, strike-out 8, as the letters code them.
    uint8_t flags = FontStyleLettersToFlags(Style);
    // Setting a bit that is already set leaves flags equal, which is what the comparison after the
    // switch relies on.
    switch (Kind) {
    case tckBold: flags |= 1; break;
    case tckItalic: flags |= 2; break;
    case tckStrikeOut: flags |= 8; break;
    case tckResetStyle: return QString();
    default: return Style;
    }
    // A style that had the letter already stays as it was written.
    return flags == FontStyleLettersToFlags(Style) ? Style : FontStyleFlagsToLetters(flags);
}

TDateTime ChangedTaskDate(int Kind, TDateTime Stored, int Days, TDateTime Today)
{
    // The upper bound is the midnight after the last day, exclusive, so 31 December 9999 at 09:00
    // still passes.
    const TDateTime changed = (Kind == tckDueFromToday || Kind == tckStartFromToday ? Today : (Stored > 1 ? Stored : Today)) + Days;
    // A day after 9999 could be stored but never shown or read back.
    return changed < EncodeDate(9999, 12, 31) + 1 ? changed : Stored;
}

TDateTime TaskPaletteBase(TDateTime Stored, TDateTime Today) { return Stored > 1 ? std::floor(Stored) : Today; }

int TaskPaletteCellDays(int Row, int Column) { return Row * 7 + Column + 1; }

bool ApplyTaskChange(int Kind, TTaskProgress& Task, bool AutoClose, TDateTime Today)
{
    switch (Kind) {
    case tckCompleted:
        if (AutoClose)
            Task.Done = true;
        complete(Task, Today);
        return true;
    case tckNotStarted:
        reopen(Task, "Not Started");
        Task.PercentComplete = 0;
        return true;
    case tckInProgress:
        reopen(Task, "In Progress");
        // Just an exact 0 is raised: 40 stays 40, and a task reopened from 100 stays at 100.
        if (Task.PercentComplete == 0)
            Task.PercentComplete = 25;
        return true;
    case tckWaitingOnSomeone:
        reopen(Task, "Waiting on someone");
        return true;
    case tckWaitingForSomething:
        reopen(Task, "Waiting for something");
        return true;
    case tckDeferred:
        reopen(Task, "Deferred");
        return true;
    case tckMarkAsClosed:
        Task.Done = true;
        // Without AutoClose a task in progress at 30 becomes closed but still reads "In Progress"
        // and 30.
        if (AutoClose)
            complete(Task, Today);
        return true;
    case tckMarkAsOpen:
        // The other three fields stay, so a completed task marked open still reads "Completed" at
        // 100.
        Task.Done = false;
        return true;
    default:
        return false;
    }
}

// The change kinds of the task commands (see task_changes.h).
#include "sections/tasks/list/task_changes.h"

namespace {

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
        if (AutoClose)
            complete(Task, Today);
        return true;
    case tckMarkAsOpen:
        Task.Done = false;
        return true;
    default:
        return false;
    }
}

// The change kinds of "Set Selected Tasks...", "Mark as Closed" and "Mark as
// Open" applied to a task's progress: Done, Status, PercentComplete and
// CompletedDate, the four columns the commands write and copy back into the
// list's rows. Plain rules; today is given.
#pragma once

#include "foundation/datetime/datetime.h"

#include <QString>

// The kinds of change this window sends, by their documented numbers.
enum TTaskChangeKind {
    tckCompleted = 0,
    tckNotStarted = 1,
    tckInProgress = 2,
    tckWaitingOnSomeone = 3,
    tckWaitingForSomething = 4,
    tckDeferred = 5,
    tckMarkAsClosed = 100,
    tckMarkAsOpen = 101,
};

struct TTaskProgress {
    bool Done = false;
    QString Status;
    double PercentComplete = 0;
    TDateTime CompletedDate = 0;
};

// Whether Kind is one of the kinds above.
bool IsTaskProgressChange(int Kind);
// Applies Kind to Task. AutoClose is "TaskAutoClosedOnComplete"; Today is
// midnight. False, and Task unchanged, for another kind.
bool ApplyTaskChange(int Kind, TTaskProgress& Task, bool AutoClose, TDateTime Today);

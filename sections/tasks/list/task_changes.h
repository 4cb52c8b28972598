// The change kinds of "Set Selected Tasks...", "Mark as Closed" and "Mark as
// Open" applied to a task's progress: Done, Status, PercentComplete and
// CompletedDate, the four columns the commands write and copy back into the
// list's rows. Plain rules; today is given.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

// The kinds of change this window sends, by their documented numbers.
enum TTaskChangeKind {
    tckCompleted = 0,
    tckNotStarted = 1,
    tckInProgress = 2,
    tckWaitingOnSomeone = 3,
    tckWaitingForSomething = 4,
    tckDeferred = 5,
    tckBackColor = 10,
    tckTextColor = 11,
    tckBold = 12,
    tckItalic = 13,
    tckStrikeOut = 14,
    tckResetColors = 16,
    tckResetStyle = 17,
    tckMarkAsClosed = 100,
    tckMarkAsOpen = 101,
    tckStartFromPalette = 200,
    tckDueFromPalette = 201,
    tckDueFromToday = 202,
    tckStartFromToday = 203,
};

// The automatic colour: the theme's.
inline constexpr int kTaskAutomaticColor = 0x1FFFFFFF;

struct TTaskProgress {
    bool Done = false;
    QString Status;
    double PercentComplete = 0;
    TDateTime CompletedDate = 0;
};

// Whether Kind is one of the kinds above.
bool IsTaskProgressChange(int Kind);
// Kinds 10, 11 and 16 (the colours), 12 to 14 and 17 (the style letters),
// 200 to 203 (the start or due date).
bool IsTaskColorChange(int Kind);
bool IsTaskStyleChange(int Kind);
bool IsTaskDateChange(int Kind);
// The date column a date kind writes: "StartDate" for 200 and 203,
// "DueDate" for 201 and 202.
const char* TaskDateColumn(int Kind);

// The style letters after kinds 12 to 14 (the letter added only when the
// style lacks it) and 17 (none), written in the order B, U, I, S; other
// kinds give Style as it is.
QString ChangedTaskStyle(int Kind, const QString& Style);
// The date after a date kind: for 200 and 201 the stored date when it is
// set (above 1, its time of day kept), else Today, plus Days; for 202 and
// 203 Today plus Days. Today is midnight. A date that would fall after
// 31 December 9999 leaves Stored as it is.
TDateTime ChangedTaskDate(int Kind, TDateTime Stored, int Days, TDateTime Today);
// The day a palette counts from: the stored date's day when it is set,
// else Today.
TDateTime TaskPaletteBase(TDateTime Stored, TDateTime Today);
// The days of the palette's cell in Row and Column (from 0; seven columns):
// 1 to 28.
int TaskPaletteCellDays(int Row, int Column);

// Applies Kind to Task. AutoClose is "TaskAutoClosedOnComplete"; Today is
// midnight. False, and Task unchanged, for another kind.
bool ApplyTaskChange(int Kind, TTaskProgress& Task, bool AutoClose, TDateTime Today);

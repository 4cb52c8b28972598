// Moving a journal page to another day: its Folders row's CreationDate
// (which decides the range it is listed in) and its DiaryProperties row's
// DiaryDate (which marks the day) change together, inside one transaction
// of the caller's wrappers. When either write fails, the transaction is
// rolled back, so the two dates never part; the caller shows the error and
// leaves the marks as they were. The journals window calls it for a tree
// node dropped on a day of its date navigator.
#pragma once

#include "sections/notes/window/note_body_store.h"

#include <QString>

class TVelmDBTable;

struct TJournalRedate {
    bool Moved = false;        // both rows were written and committed
    bool FolderFound = false;  // the Folders row exists
    QString Error;             // why nothing moved (empty when it did, or no row)
};

// Sets the CreationDate of Folders row Id and the DiaryDate of its
// DiaryProperties row (when it has one) to Day (a whole day). Diary must be
// open: a row that cannot be looked at cannot be kept in step, so the move
// fails then. Calls gives the transaction wrappers (BodyWritten unused).
TJournalRedate RedateJournalPage(TVelmDBTable& Folders, TVelmDBTable& Diary, int Id, double Day,
                                 const TNoteStoreCalls& Calls);

// Reading and writing one task through the data module's shared TaskEvents
// table object. Each call positions the object itself (locate by id, or
// append) and finishes before it returns, so task editors open side by side
// never rely on where another one left it. The columns of the table's shared
// event layout (recurrence, location, end date, ...) are neither read nor
// written: a new row leaves them empty and a save keeps what they hold.
//
// A write runs inside the data module's transaction. When the data front
// fails (an engine error, a server that answers no more) the row is
// cancelled, the transaction rolled back and the failure's text handed back:
// the table object is browsing again and nothing was written.
#pragma once

#include "app/sections/item_editor.h"
#include "sections/tasks/editor/task_record.h"

#include <QString>

class Tdm;

// The theme colours the subject's look is read and stored against.
struct TTaskThemeColors {
    TColor Window = 0xFFFFFF;
    TColor Text = 0;
};

// The row of TaskId exists (the table object is left on it). False too
// while the table object cannot be used.
bool TaskRowExists(Tdm& Module, int TaskId);
// The Subject of TaskId; empty when the row is gone.
QString TaskSubjectOf(Tdm& Module, int TaskId);
// Reads the row of TaskId into Record; False when it is gone. Empty Status
// and Priority read as "Not Started" and "Normal"; a stored text that is
// none of the known ones is kept as it is.
bool LoadTaskRecord(Tdm& Module, int TaskId, TaskRecord& Record, const TTaskThemeColors& Theme);
// True when Candidate is TaskId's own sub-task at any depth (so choosing it
// as TaskId's parent would make a cycle). A cycle already stored in the
// table ends the walk.
bool IsTaskDescendant(Tdm& Module, int TaskId, int Candidate);

enum class TTaskSaveResult { Saved, NotConnected, RowGone, Failed };

// Writes Record (its texts cut to their columns first) as a new row
// (Record.Id below 0: a new EventID and CreatedOn; Id := the row's id
// afterwards) or into the row of Record.Id. Saved: the full-text change of
// "TaskEvents" is marked; for a new row with a link request the link is
// written once and the related-links lists refreshed; with "IndexBuildMode"
// 1 the row is indexed (forced for an existing row). RowGone: the existing
// row was not found, nothing written. Failed: Error holds the engine's or
// the server's text, nothing written.
TTaskSaveResult SaveTaskRecord(Tdm& Module, TaskRecord& Record, const TItemLinkRequest& Link,
                               const TTaskThemeColors& Theme, QString& Error);

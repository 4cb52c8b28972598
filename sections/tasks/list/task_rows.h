// The task list's side of TaskEvents: reading the list (the statement run,
// each row read into TTaskNodeData, the row tests and the counters), and
// the few writes the list itself makes: a quick todo, a subject typed in
// place, a new parent from a drop and the progress change kinds. Each write
// finds its row by id on the table object given (the data module's) and
// posts it; a row that is gone writes nothing. The data layer's errors reach
// the caller.
#pragma once

#include "sections/tasks/list/task_changes.h"
#include "sections/tasks/list/task_filter.h"
#include "sections/tasks/list/task_list_statement.h"
#include "sections/tasks/list/task_node_data.h"

#include <QString>

#include <functional>
#include <vector>

class TVelmDBQuery;
class TVelmDBTable;

// The current row of Query as the list keeps it; ResourceName, FolderName
// and FlagName are left empty.
TTaskNodeData ReadTaskNodeData(const TVelmDBQuery& Query);

struct TTaskListRead {
    // The rows that passed the filters, in the order read.
    std::vector<TTaskNodeData> Rows;
    TTaskCounters Counters;
};

struct TTaskListReadOptions {
    TTaskFilter Filter;
    TDateTime Today = 0;
    // The caption of a calendar resource by its ResourceID (empty: none).
    std::function<QString(const QString&)> ResourceName;
    // A single task folder shown: its rows take its caption at once.
    int SingleFolderId = 0;
    QString SingleFolderName;
};

// Runs Statement on Query, binding :Status.
void OpenTaskListQuery(TVelmDBQuery& Query, const TTaskListStatement& Statement);
// A row read: its resource's caption and the single folder's caption set.
void CompleteTaskNodeData(TTaskNodeData& Data, const TTaskListReadOptions& Options);

// Runs Statement on Query (binding :Status), keeps the rows that pass and
// counts them.
TTaskListRead ReadTaskList(TVelmDBQuery& Query, const TTaskListStatement& Statement,
                           const TTaskListReadOptions& Options);

// A quick todo: every column the tasks window writes for one (a new EventID,
// today's start and due dates, "Not Started", "Normal", open, EventKind 1).
struct TQuickTodo {
    int FolderId = 0;
    int ParentId = 0;
    QString Subject;
    QString ResourceId;
    QString EventId;  // a new GUID text
    TDateTime Today = 0;
    TDateTime Now = 0;
};
// Appends and posts the row; its new id.
int AppendQuickTodo(TVelmDBTable& Tasks, const TQuickTodo& Todo);

// Subject alone, ParentID alone; False when the row is gone.
bool WriteTaskSubject(TVelmDBTable& Tasks, int TaskId, const QString& Subject);
bool WriteTaskParent(TVelmDBTable& Tasks, int TaskId, int ParentId);
// Applies change Kind to the row's Done, Status, PercentComplete and
// CompletedDate and posts it; Progress receives the values written. False,
// with nothing written, for a row that is gone or another kind.
bool WriteTaskProgress(TVelmDBTable& Tasks, int TaskId, int Kind, bool AutoClose, TDateTime Today,
                       TTaskProgress& Progress);

// The columns the colour, style and date kinds change, as the row holds
// them after the change.
struct TTaskLook {
    int BackColor = 0;
    int FontColor = 0;
    QString FontStyle;
    TDateTime StartDate = 0;
    TDateTime DueDate = 0;
};
// Applies kind 10, 11 or 16 (Color: the colour chosen for 10 and 11), 12 to
// 14 or 17, or 200 to 203 (Days; Today is midnight) to the row and posts
// the one column it changes (nothing when the value stays); Look receives
// the row's values afterwards. False, with nothing written, for a row that
// is gone or another kind.
bool WriteTaskLook(TVelmDBTable& Tasks, int TaskId, int Kind, int Color, int Days, TDateTime Today, TTaskLook& Look);

// Reading and writing the task list's rows (see task_rows.h).
#include "sections/tasks/list/task_rows.h"

#include "data/front/query_columns.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"

namespace {

// Leaves the table standing on the row it found, and the writes below read and edit that row. An
// id of 0 or less is turned down before the table is touched, which covers a group row
// (kGroupRowId is -2) and a record whose Id was never set.
bool locateTask(TVelmDBTable& Tasks, int TaskId)
{
    // GetActive comes before Locate, so a table that is not open gives False here and no search is
    // made.
    return TaskId > 0 && Tasks.GetActive() && Tasks.Locate("id", TVariant::FromInteger(TaskId));
}

}  // namespace

namespace {

// The columns of a list row, found once in an open query.
struct TTaskColumns {
    // The names are those of kRowColumns in task_list_statement.cpp. A new field of the list needs
    // its column there, an entry here and a line in readRow.
    explicit TTaskColumns(const TVelmDBQuery& Query)
        : Id(Query, "id"), ParentId(Query, "ParentID"), FolderId(Query, "FolderId"), TypeId(Query, "GenericType"),
          CategoryId(Query, "GenericCategory"), ResourceID(Query, "ResourceID"), EventID(Query, "EventID"),
          Subject(Query, "Subject"), Status(Query, "Status"), Priority(Query, "Priority"),
          StartDate(Query, "StartDate"), DueDate(Query, "DueDate"), PercentComplete(Query, "PercentComplete"),
          ReminderDate(Query, "ReminderDate"), FlagId(Query, "flag1"), CompletedDate(Query, "CompletedDate"),
          LastActivityDate(Query, "LastActivityDate"), ReviewDate(Query, "ReviewDate"),
          TickleDate(Query, "TickleDate"), WorkTime(Query, "WorkTime"), TimeSpent(Query, "TimeSpent"),
          BackColor(Query, "BackColor"), FontColor(Query, "FontColor"), FontStyle(Query, "FontStyle"),
          FontSize(Query, "FontSize"), Done(Query, "Done"), Attachments(Query, "Attachments")
    {
    }
    TQueryColumn Id, ParentId, FolderId, TypeId, CategoryId, ResourceID, EventID, Subject, Status, Priority,
        StartDate, DueDate, PercentComplete, ReminderDate, FlagId, CompletedDate, LastActivityDate, ReviewDate,
        TickleDate, WorkTime, TimeSpent, BackColor, FontColor, FontStyle, FontSize, Done, Attachments;
};

// Reads whatever row the query behind C stands on. C holds no row of its own, so one TTaskColumns
// serves a whole loop.
TTaskNodeData readRow(const TTaskColumns& C)
{
    TTaskNodeData data;
    data.Id = C.Id.AsInteger();
    data.ParentId = C.ParentId.AsInteger();
    data.FolderId = C.FolderId.AsInteger();
    // Three fields go by another name than their column: TypeId is GenericType, CategoryId is
    // GenericCategory and FlagId is flag1.
    data.TypeId = C.TypeId.AsInteger();
    data.CategoryId = C.CategoryId.AsInteger();
    data.ResourceID = C.ResourceID.AsWideString();
    data.EventID = C.EventID.AsWideString();
    data.Subject = C.Subject.AsWideString();
    data.Status = C.Status.AsWideString();
    data.Priority = C.Priority.AsWideString();
    data.StartDate = C.StartDate.AsDateTime();
    data.DueDate = C.DueDate.AsDateTime();
    data.PercentComplete = C.PercentComplete.AsFloat();
    data.ReminderDate = C.ReminderDate.AsDateTime();
    data.FlagId = C.FlagId.AsInteger();
    data.CompletedDate = C.CompletedDate.AsDateTime();
    data.LastActivityDate = C.LastActivityDate.AsDateTime();
    data.ReviewDate = C.ReviewDate.AsDateTime();
    data.TickleDate = C.TickleDate.AsDateTime();
    data.WorkTime = C.WorkTime.AsWideString();
    data.TimeSpent = C.TimeSpent.AsWideString();
    // BackColor is stored as a float holding a colour value.
    data.BackColor = int(int64_t(C.BackColor.AsFloat()));
    data.FontColor = C.FontColor.AsInteger();
    data.FontStyle = C.FontStyle.AsWideString();
    data.FontSize = C.FontSize.AsInteger();
    data.Done = C.Done.AsBoolean();
    data.Attachments = C.Attachments.AsWideString();
    // Judged by length alone: a text of two characters or fewer counts as no attachment, one of
    // three counts as some.
    data.HasAttachments = data.Attachments.size() > 2;
    return data;
}

}  // namespace

// Finds all the columns again on each call, which suits a single row; ReadTaskList finds them once
// for its whole loop.
TTaskNodeData ReadTaskNodeData(const TVelmDBQuery& Query) { return readRow(TTaskColumns(Query)); }

void OpenTaskListQuery(TVelmDBQuery& Query, const TTaskListStatement& Statement)
{
    // The query object may still be open from an earlier read, so it is closed before its text is
    // replaced.
    Query.Close();
    Query.GetSQL()->SetText(Statement.Sql);
    // The parameter exists only in the text of tab 2, so it is looked up only then, and after the
    // text is set and before the query opens.
    if (Statement.BindsStatus)
        Query.ParamByName("Status").SetAsWideString(u"Completed");
    Query.Open();
}

void CompleteTaskNodeData(TTaskNodeData& Data, const TTaskListReadOptions& Options)
{
    // ResourceName may be an empty std::function, and calling an empty one throws, hence the test
    // before the call.
    if (Options.ResourceName && !Data.ResourceID.isEmpty())
        Data.ResourceName = Options.ResourceName(Data.ResourceID);
    // A SingleFolderId of 0 means that no single folder is shown; without the first test a row
    // with FolderId 0 would match it and take the caption.
    if (Options.SingleFolderId > 0 && Data.FolderId == Options.SingleFolderId)
        Data.FolderName = Options.SingleFolderName;
}

// Each row goes through the filter, then gets its captions, then is counted and kept. A row that
// fails the filter is in neither Rows nor Counters, so the counters describe exactly the rows
// returned.
TTaskListRead ReadTaskList(TVelmDBQuery& Query, const TTaskListStatement& Statement,
                           const TTaskListReadOptions& Options)
{
    TTaskListRead read;
    OpenTaskListQuery(Query, Statement);
    const TTaskDateBounds bounds = TaskDateBounds(Options.Today);
    // Made after the query is open, because the columns are looked up in the open query, and
    // before the loop, so that the names are searched once and not for every row.
    const TTaskColumns columns(Query);
    for (Query.First(); !Query.GetEof(); Query.Next()) {
        TTaskNodeData data = readRow(columns);
        // Tested before the captions are set: the filter sees an empty ResourceName and
        // FolderName, and no caption is looked up for a dropped row.
        if (!TaskPassesFilter(data, Options.Filter, bounds))
            continue;
        CompleteTaskNodeData(data, Options);
        // Counting has to come before the push_back, which moves the strings out of data.
        read.Counters.Count(data, bounds.Today);
        read.Rows.push_back(std::move(data));
    }
    Query.Close();
    return read;
}

int AppendQuickTodo(TVelmDBTable& Tasks, const TQuickTodo& Todo)
{
    Tasks.Append();
    Tasks.SetAsInteger("FolderId", Todo.FolderId);
    Tasks.SetAsWideString("EventID", Todo.EventId);
    Tasks.SetAsWideString("ResourceID", Todo.ResourceId);
    Tasks.SetAsInteger("flag1", 0);
    Tasks.SetAsInteger("ParentID", Todo.ParentId);
    Tasks.SetAsDateTime("StartDate", Todo.Today);
    Tasks.SetAsDateTime("DueDate", Todo.Today);
    Tasks.SetAsDateTime("CompletedDate", 0);
    Tasks.SetAsWideString("AlarmFileName", QString());
    Tasks.SetAsBoolean("Reminder", false);
    Tasks.SetAsDateTime("ReminderDate", 0);
    Tasks.SetAsWideString("Subject", Todo.Subject);
    Tasks.SetAsWideString("Contact", QString());
    Tasks.SetAsBoolean("Private", false);
    Tasks.SetAsFloat("PercentComplete", 0);
    Tasks.SetAsWideString("Status", QStringLiteral("Not Started"));
    // Written as a float like the stored column, although the list keeps the colour as an int.
    Tasks.SetAsFloat("BackColor", 0);
    Tasks.SetAsInteger("FontColor", 0);
    Tasks.SetAsWideString("FontStyle", QString());
    Tasks.SetAsInteger("FontSize", 0);
    Tasks.SetAsWideString("Priority", QStringLiteral("Normal"));
    Tasks.SetAsBoolean("Done", false);
    Tasks.SetAsInteger("EventKind", 1);
    Tasks.SetAsDateTime("CreatedOn", Todo.Now);
    Tasks.SetAsWideString("OwnedBy", QString());
    Tasks.SetAsInteger("GenericType", 0);
    Tasks.SetAsInteger("GenericCategory", 0);
    Tasks.Post();
    // Asked for after Post, since before it the last value given out could not be this row's.
    return int(Tasks.GetLastAutoIncValue("id"));
}

// The result is Post's own, so False can also mean that the row was found but not posted.
bool WriteTaskSubject(TVelmDBTable& Tasks, int TaskId, const QString& Subject)
{
    if (!locateTask(Tasks, TaskId))
        return false;
    Tasks.Edit();
    Tasks.SetAsWideString("Subject", Subject);
    return Tasks.Post();
}

// ParentId is written as given. Whether the new parent lies below the task is tested in
// TTaskTree::MoveBelow, not here.
bool WriteTaskParent(TVelmDBTable& Tasks, int TaskId, int ParentId)
{
    if (!locateTask(Tasks, TaskId))
        return false;
    Tasks.Edit();
    Tasks.SetAsInteger("ParentID", ParentId);
    return Tasks.Post();
}

bool WriteTaskProgress(TVelmDBTable& Tasks, int TaskId, int Kind, bool AutoClose, TDateTime Today,
                       TTaskProgress& Progress)
{
    // The kind is tested first, so a kind that is not a progress change leaves the table on the
    // row it was on.
    if (!IsTaskProgressChange(Kind) || !locateTask(Tasks, TaskId))
        return false;
    TTaskProgress task;
    task.Done = Tasks.GetAsBoolean("Done");
    task.Status = Tasks.GetAsWideString("Status");
    task.PercentComplete = Tasks.GetAsFloat("PercentComplete");
    task.CompletedDate = Tasks.GetAsDateTime("CompletedDate");
    // The copy is what the comparisons below measure against. A value the change leaves alone
    // stays bit for bit the same, so even the double PercentComplete can be compared exactly.
    const TTaskProgress before = task;
    ApplyTaskChange(Kind, task, AutoClose, Today);
    // Only what the kind changed is written ("Mark as Open" touches Done alone).
    Tasks.Edit();
    if (task.Done != before.Done)
        Tasks.SetAsBoolean("Done", task.Done);
    if (task.Status != before.Status)
        Tasks.SetAsWideString("Status", task.Status);
    if (task.PercentComplete != before.PercentComplete)
        Tasks.SetAsFloat("PercentComplete", task.PercentComplete);
    if (task.CompletedDate != before.CompletedDate)
        Tasks.SetAsDateTime("CompletedDate", task.CompletedDate);
    if (!Tasks.Post())
        return false;
    // Set only after Post succeeded; on each False the caller's Progress keeps its old values.
    Progress = task;
    return true;
}

// Works like WriteTaskProgress: read the columns, change a copy, write the differences. It differs
// when nothing changed: no Edit or Post is made, yet the answer is True and Look is filled.
bool WriteTaskLook(TVelmDBTable& Tasks, int TaskId, int Kind, int Color, int Days, TDateTime Today, TTaskLook& Look)
{
    if (!(IsTaskColorChange(Kind) || IsTaskStyleChange(Kind) || IsTaskDateChange(Kind)) || !locateTask(Tasks, TaskId))
        return false;
    TTaskLook look;
    // Goes through int64_t because a float value beyond the range of int must not be converted to
    // int directly. For example 4278190080 fits int64_t and then wraps to -16777216.
    look.BackColor = int(int64_t(Tasks.GetAsFloat("BackColor")));
    look.FontColor = Tasks.GetAsInteger("FontColor");
    look.FontStyle = Tasks.GetAsWideString("FontStyle");
    look.StartDate = Tasks.GetAsDateTime("StartDate");
    look.DueDate = Tasks.GetAsDateTime("DueDate");
    const TTaskLook before = look;
    switch (Kind) {
    case tckBackColor: look.BackColor = Color; break;
    case tckTextColor: look.FontColor = Color; break;
    // The one kind that sets two columns; each is written only if it was not automatic already.
    case tckResetColors: look.BackColor = look.FontColor = kTaskAutomaticColor; break;
    case tckStartFromPalette:
    case tckStartFromToday: look.StartDate = ChangedTaskDate(Kind, look.StartDate, Days, Today); break;
    case tckDueFromPalette:
    case tckDueFromToday: look.DueDate = ChangedTaskDate(Kind, look.DueDate, Days, Today); break;
    // The style kinds end up here. A new colour or date kind accepted by the test at the top needs
    // its own case, or it would be handed to ChangedTaskStyle.
    default: look.FontStyle = ChangedTaskStyle(Kind, look.FontStyle); break;
    }
    const bool changed = look.BackColor != before.BackColor || look.FontColor != before.FontColor ||
                         look.FontStyle != before.FontStyle || look.StartDate != before.StartDate ||
                         look.DueDate != before.DueDate;
    if (changed) {
        Tasks.Edit();
        if (look.BackColor != before.BackColor)
            Tasks.SetAsFloat("BackColor", look.BackColor);
        if (look.FontColor != before.FontColor)
            Tasks.SetAsInteger("FontColor", look.FontColor);
        if (look.FontStyle != before.FontStyle)
            Tasks.SetAsWideString("FontStyle", look.FontStyle);
        if (look.StartDate != before.StartDate)
            Tasks.SetAsDateTime("StartDate", look.StartDate);
        if (look.DueDate != before.DueDate)
            Tasks.SetAsDateTime("DueDate", look.DueDate);
        if (!Tasks.Post())
            return false;
    }
    Look = look;
    return true;
}

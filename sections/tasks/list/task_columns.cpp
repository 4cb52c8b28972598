// The task list's columns (see task_columns.h).
#include "sections/tasks/list/task_columns.h"

#include "foundation/utils/date_texts.h"

#include <climits>
#include <cmath>

namespace {

// Holds the column table and derives from a task row what each column shows, groups by and sorts
// by. Cell texts come from bareText, to which TaskCellText adds the trailing blank;
// CompareTaskColumn uses typed keys for dates, numbers and priorities and the bare text for the
// rest. Flag and folder names are cached in the row on first use, which is why many functions take
// the task by non-const reference. A table row's position is its column number, so the order must
// match TTaskColumn; a missing row would leave null captions.
constexpr TTaskColumnInfo kColumns[kTaskColumnCount] = {
    {"Mode", "Open or Closed", 50, true, -1, false},
    {"Type", "", 50, true, -1, false},
    {"Category", "", 50, true, -1, false},
    {"Flag", "", 20, true, 446, false},
    {"Status", "", 20, true, 89, false},
    {"Subject", "", 153, true, -1, false},
    {"Due Date", "", 95, true, -1, false},
    {"Start Date", "", 95, true, -1, false},
    {"Resource", "", 75, true, -1, false},
    {"Percentage", "", 50, true, -1, true},
    {"Priority", "", 50, true, -1, false},
    {"Completed On", "", 50, true, -1, false},
    {"Work Time", "", 50, true, -1, false},
    {"Time Spent", "", 50, true, -1, false},
    {"Due Duration", "", 120, true, -1, false},
    {"Reminder Time", "", 50, true, -1, false},
    {"Folder", "", 50, false, -1, false},
    {"Last Activity Date", "", 75, true, -1, false},
    {"Review Date", "", 65, true, -1, false},
    {"Tickle Date", "", 65, true, -1, false},
    {"Complete Duration", "", 120, true, -1, false},
};

// Ids of 0 or less mean no entry, and an unset std::function would throw when called, so both
// cases answer empty before the call.
QString lookup(const std::function<QString(int)>& Function, int Id)
{
    return Function && Id > 0 ? Function(Id) : QString();
}

// Values up to and including 1 count as no date, the same limit the sort key and the due texts
// use.
QString dateText(TDateTime Value) { return Value > 1 ? DateTimeToDisplayText(Value) : QString(); }

// The fraction is cut, not rounded: 99.9 shows as "99%", so "100%" appears only once the value
// reaches 100.
QString percentText(double Percent) { return QString::number(qint64(std::trunc(Percent))) + QLatin1Char('%'); }

// "Urgent" first, then "Important", "Normal", "Low"; any other text ranks
// before them all (an empty key).
QString priorityRank(const QString& Priority)
{
    if (Priority == QLatin1String("Urgent"))
        return QStringLiteral("A");
    if (Priority == QLatin1String("Important"))
        return QStringLiteral("B");
    if (Priority == QLatin1String("Normal"))
        return QStringLiteral("C");
    if (Priority == QLatin1String("Low"))
        return QStringLiteral("D");
    return QString();
}

QString flagName(TTaskNodeData& Task, const TTaskTextContext& Context)
{
    // An empty name doubles as the mark for not looked up yet, so a flag without a name is looked
    // up again on each call. A caller that changes FlagId must clear FlagName too, or the old name
    // stays.
    if (Task.FlagName.isEmpty())
        Task.FlagName = lookup(Context.Lookups.FlagName, Task.FlagId);
    return Task.FlagName;
}

// The text of a column without its trailing blank.
QString bareText(TTaskNodeData& Task, int Column, const TTaskTextContext& Context)
{
    switch (Column) {
    case tcMode:
        return Task.Done ? QStringLiteral("Closed") : QStringLiteral("Open");
    case tcType:
        return lookup(Context.Lookups.TypeName, Task.TypeId);
    case tcCategory:
        return lookup(Context.Lookups.CategoryName, Task.CategoryId);
    case tcFlag:
        return flagName(Task, Context);
    case tcStatus:
        return Task.Status;
    case tcSubject:
        return Task.Subject;
    case tcDueDate:
        return dateText(Task.DueDate);
    case tcStartDate:
        return dateText(Task.StartDate);
    case tcResource:
        return Task.ResourceName;
    case tcPercentage:
        return percentText(Task.PercentComplete);
    case tcPriority:
        return Task.Priority;
    case tcCompletedOn:
        return dateText(Task.CompletedDate);
    case tcWorkTime:
        return Task.WorkTime;
    case tcTimeSpent:
        return Task.TimeSpent;
    case tcDueDuration:
        return TaskDueText(Task, Context.Today);
    case tcReminderTime:
        return dateText(Task.ReminderDate);
    case tcFolder:
        return TaskFolderCaption(Task, Context);
    case tcLastActivityDate:
        return dateText(Task.LastActivityDate);
    case tcReviewDate:
        return dateText(Task.ReviewDate);
    case tcTickleDate:
        return dateText(Task.TickleDate);
    case tcCompleteDuration:
        return TaskDurationText(Task);
    default:
        return QString();
    }
}

int compareNumbers(double A, double B) { return A < B ? -1 : (A > B ? 1 : 0); }

double dateKey(TDateTime Value) { return TaskDateSortKey(Value); }

// Column 14's key: the days to the due date of an open task with one, else
// the largest integer (such tasks last in ascending order).
int dueKey(const TTaskNodeData& Task, TDateTime Today)
{
    // Overdue tasks have negative keys and so come first in ascending order: three days late is
    // -3, due tomorrow is 1.
    return Task.DueDate > 1 && !Task.Done ? TaskDueDays(Task.DueDate, Today) : INT_MAX;
}

}  // namespace

const TTaskColumnInfo& TaskColumnInfo(int Column) { return kColumns[Column]; }

QString TaskColumnMenuCaption(int Column)
{
    const TTaskColumnInfo& info = TaskColumnInfo(Column);
    return QString::fromLatin1(*info.Caption ? info.Caption : info.Hint);
}

const std::array<QString, kTaskStatusCount>& TaskStatusTexts()
{
    // Built once on the first call and then shared by reference. The order is also the index into
    // the pictures of TaskStatusImage, and the spelling must match the statuses that
    // ApplyTaskChange writes, or those tasks get index -1.
    static const std::array<QString, kTaskStatusCount> texts = {
        QStringLiteral("Not Started"),        QStringLiteral("In Progress"),
        QStringLiteral("Completed"),          QStringLiteral("Waiting on someone"),
        QStringLiteral("Waiting for something"), QStringLiteral("Deferred"),
    };
    return texts;
}

int TaskStatusIndex(const QString& Status)
{
    const auto& texts = TaskStatusTexts();
    for (int i = 0; i < kTaskStatusCount; ++i)
        if (texts[size_t(i)] == Status)
            return i;
    return -1;
}

int TaskStatusImage(const QString& Status)
{
    // Parallel to TaskStatusTexts: "Completed" has index 2 and so picture 88. A status added or
    // moved there must be added or moved here.
    constexpr int images[kTaskStatusCount] = {93, 91, 88, 94, 95, 86};
    const int index = TaskStatusIndex(Status);
    return index < 0 ? 0 : images[index];
}

int TaskPriorityImage(const QString& Priority)
{
    if (Priority == QLatin1String("Important"))
        return 486;
    if (Priority == QLatin1String("Low"))
        return 487;
    if (Priority == QLatin1String("Urgent"))
        return 488;
    return -1;
}

int TaskModeImage(bool Done) { return Done ? 88 : 92; }

int TaskDueDays(TDateTime DueDate, TDateTime Today)
{
    // Both sides are cut to their day before subtracting. Yesterday at 10:00 minus today's
    // midnight is about -0.58, which a plain conversion to int would turn into 0, that is, today.
    return int(std::floor(DueDate) - std::floor(Today));
}

bool TaskIsOverdue(const TTaskNodeData& Task, TDateTime Today)
{
    // The date check must stay: an unset date of 0 lies far before today and would otherwise make
    // each undated open task overdue.
    return Task.DueDate > 1 && !Task.Done && TaskDueDays(Task.DueDate, Today) < 0;
}

QString TaskDueText(const TTaskNodeData& Task, TDateTime Today)
{
    if (Task.DueDate <= 1 || Task.Done)
        return QString();
    const int days = TaskDueDays(Task.DueDate, Today);
    if (days == 0)
        return QStringLiteral("Due today.");
    if (days == 1)
        return QStringLiteral("Due tomorrow.");
    if (days >= 2)
        return QStringLiteral("Due in %1 days.").arg(days);
    if (days == -1)
        return QStringLiteral("Due yesterday.");
    // Just -2 and below get here, so the negated count is at least 2 and the plural always fits.
    return QStringLiteral("Overdue by %1 days.").arg(-days);
}

QString TaskDurationText(const TTaskNodeData& Task)
{
    const bool started = Task.StartDate > 1;
    const bool completed = Task.CompletedDate > 1;
    if (!started && !completed)
        return QStringLiteral("Not Started");
    if (started && !completed)
        return QStringLiteral("Not Completed");
    if (!started)
        return QStringLiteral("Need Start Date");
    // Reached only when both dates are set; the tests above have dealt with the other three
    // combinations.
    return ElapsedTimeText(Task.StartDate, Task.CompletedDate);
}

QString TaskFolderCaption(TTaskNodeData& Task, const TTaskTextContext& Context)
{
    // FolderNameLoaded lets an empty lookup result count as an answer, so a folder without a name
    // is not looked up again for each repaint or comparison. A row moved to another folder needs
    // both fields reset.
    if (!Task.FolderName.isEmpty() || Task.FolderNameLoaded)
        return Task.FolderName;
    // The shown folder's name is already in the context, which saves a lookup for its own tasks.
    // With folder type 300 the lookup is used even when the ids match.
    if (Context.CurrentFolderType != 300 && Task.FolderId == Context.CurrentFolderId)
        Task.FolderName = Context.CurrentFolderName;
    else
        Task.FolderName = lookup(Context.Lookups.FolderName, Task.FolderId);
    Task.FolderNameLoaded = true;
    return Task.FolderName;
}

QString TaskCellText(TTaskNodeData& Task, int Column, const TTaskTextContext& Context)
{
    return bareText(Task, Column, Context) + QLatin1Char(' ');
}

QString TaskGroupText(TTaskNodeData& Task, int Column, const TTaskTextContext& Context)
{
    switch (Column) {
    case tcFlag:
        // The id is tested before the name, so a row without a flag joins the blank group even if
        // a name is still cached in it.
        return (Task.FlagId >= 1 ? flagName(Task, Context) : QString()) + QLatin1Char(' ');
    case tcFolder:
        // Goes straight to the lookup, past the row's cached caption and the current folder's
        // name, and leaves the cache as it is.
        return lookup(Context.Lookups.FolderName, Task.FolderId) + QLatin1Char(' ');
    default:
        return TaskCellText(Task, Column, Context);
    }
}

QString TaskGroupCountText(int Count)
{
    return QString::number(Count) + (Count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

int CompareTaskText(const QString& A, const QString& B)
{
    const qsizetype length = std::min(A.size(), B.size());
    for (qsizetype i = 0; i < length; ++i) {
        char16_t a = A[i].unicode(), b = B[i].unicode();
        // Lower case is folded to upper, so "_" (95) sorts after the letters (65 to 90). Other
        // letters, such as accented ones, compare by their code unit.
        if (a >= u'a' && a <= u'z')
            a = char16_t(a - 32);
        if (b >= u'a' && b <= u'z')
            b = char16_t(b - 32);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // The common part is equal here, so the shorter text comes first: "Paint" before "Paint
    // fence".
    return A.size() < B.size() ? -1 : (A.size() > B.size() ? 1 : 0);
}

int CompareTaskColumn(TTaskNodeData& A, TTaskNodeData& B, int Column, const TTaskTextContext& Context)
{
    switch (Column) {
    case tcDueDate:
        return compareNumbers(dateKey(A.DueDate), dateKey(B.DueDate));
    case tcStartDate:
        return compareNumbers(dateKey(A.StartDate), dateKey(B.StartDate));
    case tcCompletedOn:
        return compareNumbers(dateKey(A.CompletedDate), dateKey(B.CompletedDate));
    case tcReminderTime:
        return compareNumbers(dateKey(A.ReminderDate), dateKey(B.ReminderDate));
    case tcLastActivityDate:
        return compareNumbers(dateKey(A.LastActivityDate), dateKey(B.LastActivityDate));
    case tcReviewDate:
        return compareNumbers(dateKey(A.ReviewDate), dateKey(B.ReviewDate));
    case tcTickleDate:
        return compareNumbers(dateKey(A.TickleDate), dateKey(B.TickleDate));
    case tcPercentage:
        // Compares the full value, so 40.2 sorts before 40.7 although both cells show "40%".
        return compareNumbers(A.PercentComplete, B.PercentComplete);
    case tcPriority:
        return CompareTaskText(priorityRank(A.Priority), priorityRank(B.Priority));
    case tcDueDuration: {
        const int a = dueKey(A, Context.Today), b = dueKey(B, Context.Today);
        // Compared rather than subtracted, because INT_MAX minus a negative key would overflow.
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    case tcCompleteDuration:
        return compareNumbers(A.CompletedDate - A.StartDate, B.CompletedDate - B.StartDate);
    case tcFolder:
        // Fills the folder caption of both rows if needed, so a sort looks up each row's folder at
        // most once.
        return CompareTaskText(TaskFolderCaption(A, Context), TaskFolderCaption(B, Context));
    default:
        // Equal texts give 0, so rows with the same status or type are left in whatever order the
        // caller's sort gives them.
        return CompareTaskText(bareText(A, Column, Context), bareText(B, Column, Context));
    }
}

// Maps every unset value to the same key, so a stored 0 and a stored 1 tie instead of sorting
// apart.
double TaskDateSortKey(TDateTime Value) { return Value > 1 ? Value : 0; }

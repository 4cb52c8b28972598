// The 21 columns of the task list: their captions, widths and visibility as
// built, what a task row and a group row show in each (every text ends in
// one blank), the pictures of the status, priority and mode, and the keys
// the list sorts by. Plain rules over TTaskNodeData; the names of types,
// categories, flags, folders and resources come through TTaskLookups, so the
// rules run without a data module.
//
// "Due" counts whole days everywhere: the due date's day minus today, so a
// task due yesterday at 10:00 is due yesterday and overdue, never "today".
#pragma once

#include "sections/tasks/list/task_node_data.h"

#include <QString>

#include <array>
#include <functional>

enum TTaskColumn {
    tcMode = 0,
    tcType,
    tcCategory,
    tcFlag,
    tcStatus,
    tcSubject,
    tcDueDate,
    tcStartDate,
    tcResource,
    tcPercentage,
    tcPriority,
    tcCompletedOn,
    tcWorkTime,
    tcTimeSpent,
    tcDueDuration,
    tcReminderTime,
    tcFolder,
    tcLastActivityDate,
    tcReviewDate,
    tcTickleDate,
    tcCompleteDuration,
};
inline constexpr int kTaskColumnCount = 21;

struct TTaskColumnInfo {
    const char* Caption;
    const char* Hint;  // empty for none
    int Width;
    bool Visible;
    int HeaderImage;  // -1 none
    bool RightAligned;
};
// The column table; REQUIRES 0 <= Column < kTaskColumnCount.
const TTaskColumnInfo& TaskColumnInfo(int Column);
// The caption a menu shows for the column: its caption, else its hint.
QString TaskColumnMenuCaption(int Column);

// The six status texts in the order of the counters ("Not Started",
// "In Progress", "Completed", "Waiting on someone", "Waiting for
// something", "Deferred"), and the index of a text among them (-1 for any
// other text, compared case-sensitively).
inline constexpr int kTaskStatusCount = 6;
const std::array<QString, kTaskStatusCount>& TaskStatusTexts();
int TaskStatusIndex(const QString& Status);
// The pictures of the shared small image list: the status's (0 for another
// text), the priority's (-1 for "Normal" and other texts), the mode's.
int TaskStatusImage(const QString& Status);
int TaskPriorityImage(const QString& Priority);
int TaskModeImage(bool Done);
inline constexpr int kAttachmentImage = 234;

// The names the columns look up; each answers empty when unset.
struct TTaskLookups {
    std::function<QString(int)> TypeName;
    std::function<QString(int)> CategoryName;
    std::function<QString(int)> FlagName;
    std::function<QString(int)> FolderName;
};

// What a row's texts depend on beyond the row: today (midnight), the
// lookups and the folder the navigator shows.
struct TTaskTextContext {
    TDateTime Today = 0;
    TTaskLookups Lookups;
    int CurrentFolderType = 0;
    int CurrentFolderId = 0;
    QString CurrentFolderName;
};

// Whole days from today to the due date's day (negative when past).
int TaskDueDays(TDateTime DueDate, TDateTime Today);
// An open task with a due date whose day lies before today.
bool TaskIsOverdue(const TTaskNodeData& Task, TDateTime Today);
// Column 14's text without the trailing blank: empty for a done task or no
// due date, else "Due today.", "Due tomorrow.", "Due in n days.", "Due
// yesterday." or "Overdue by n days.".
QString TaskDueText(const TTaskNodeData& Task, TDateTime Today);
// Column 20's text without the trailing blank.
QString TaskDurationText(const TTaskNodeData& Task);
// Column 16's caption, looked up once and cached in the row.
QString TaskFolderCaption(TTaskNodeData& Task, const TTaskTextContext& Context);

// What a task row shows in Column, with its trailing blank. Flag names are
// looked up while empty and cached.
QString TaskCellText(TTaskNodeData& Task, int Column, const TTaskTextContext& Context);
// The text by which a row joins a group of Column, with its trailing blank
// (what the group row shows in that column).
QString TaskGroupText(TTaskNodeData& Task, int Column, const TTaskTextContext& Context);
// The count a group row shows after its text: "1 item", "n items".
QString TaskGroupCountText(int Count);

// The text comparison of the list: case ignored for the letters A to Z only.
int CompareTaskText(const QString& A, const QString& B);
// The sort keys of Column compared for A and B: negative when A comes first
// in ascending order, 0 for equal keys.
int CompareTaskColumn(TTaskNodeData& A, TTaskNodeData& B, int Column, const TTaskTextContext& Context);
// The key a date column sorts by: the date, or 0 for none (1 or less).
double TaskDateSortKey(TDateTime Value);

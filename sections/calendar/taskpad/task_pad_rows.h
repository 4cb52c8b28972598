// The task pad's rows: the record behind each (the tasks list's own record,
// one TaskEvents row), the 20 columns with their headers and defaults, what
// a row shows in each, its pictures, the order of two rows by a column and
// the hover balloon's text. Plain rules; the names of types, categories,
// flags and folders come through TTaskLookups, so they run without a data
// module. "Due" counts whole days, as in the tasks list (task_columns.h).
#pragma once

#include "sections/tasks/list/task_columns.h"
#include "sections/tasks/list/task_node_data.h"

#include <QString>

// One listed task; ResourceName holds the caption of its resource.
using TTaskPadItem = TTaskNodeData;

inline constexpr int kTaskPadColumnCount = 20;
// The default sort: Subject, descending.
inline constexpr int kTaskPadSortColumn = 5;

// REQUIRES 0 <= Column < kTaskPadColumnCount.
const TTaskColumnInfo& TaskPadColumnInfo(int Column);

// What Column shows for Item (no trailing blank); the flag and folder names
// are looked up once and kept in the item.
QString TaskPadCellText(TTaskPadItem& Item, int Column, const TTaskTextContext& Context);
// The picture of Column from the shared small image list (-1 none):
// column 0 by the mode, 4 by the status, 10 by the priority.
int TaskPadCellImage(const TTaskPadItem& Item, int Column);
// Negative when A comes before B in ascending order of Column.
int CompareTaskPadItems(TTaskPadItem& A, TTaskPadItem& B, int Column, const TTaskTextContext& Context);

// Whether the row is painted as overdue (the palette's red) or due today
// (navy) while "Highlight Overdue Tasks In Red" is ticked: an open task
// with a due date before today, or on today.
enum class TTaskPadDueMark { None, Overdue, Today };
TTaskPadDueMark TaskPadDueMark(const TTaskPadItem& Item, TDateTime Today);

// The hover balloon of a row: the title (the subject) and the text lines,
// each ending in CR LF; Notes is the task's stored Notes (rich-text XML or
// plain text), of which the first 1,024 characters count.
struct TTaskPadBalloon {
    QString Title;
    QString Text;
};
TTaskPadBalloon TaskPadBalloonText(const TTaskPadItem& Item, const QString& Notes, TDateTime Today);

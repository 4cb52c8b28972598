// The statement the calendar's task pad lists a resource's tasks with, and
// the row tests it makes while reading. One statement per fill: the
// resource's rows (all of them under "All Tasks"), else those whose dates
// lie in the filter's ranges, of its folder, open or closed state, type and
// category, or ("Always Include Overdue Tasks") open ones due before today;
// the status and priority tests follow row by row.
//
// Every value goes in as a bound parameter or a number the program made:
// the ResourceID (":ResourceID") can hold any character, quotes and
// backslashes among them, and changes nothing of what the statement means,
// on the local engine and on a MariaDB server in any quoting mode.
#pragma once

#include "app/settings/database_state.h"
#include "base/datetime/datetime.h"
#include "sections/tasks/list/task_node_data.h"

#include <QString>

#include <functional>
#include <vector>

class TVelmDB;
class TVelmDBQuery;

// The days the filter's calendar kinds (1 and 2) read from the window.
struct TTaskPadDays {
    TDateTime Today = 0;  // midnight
    // The scheduler's selected days (kind 1); none selected: both bounds 1.0.
    bool HasSelection = false;
    TDateTime FirstSelected = 0, LastSelected = 0;
    // The first and last day of the date navigator (kind 2).
    TDateTime FirstShown = 0, LastShown = 0;
};

// The range of a date kind 1 .. 17 as the statement binds it: its two
// parameter names ("sow", "eow"; "soc6", "eoc6"; ...) and values, from the
// start of the first day to 23:59:59.999 of the last. The week runs Monday
// to Sunday. Kinds 15 to 17 run from n days ago to the end of n days ahead.
struct TTaskPadRange {
    QString StartName, EndName;
    TDateTime Start = 0, End = 0;
};
// False for kind 0 and kinds outside 1 .. 17 (no condition).
bool TaskPadDateRange(int Kind, const TTaskPadDays& Days, TTaskPadRange& Range);

struct TTaskPadQueryOptions {
    QString ResourceID;
    // The database has no calendar resource (a new one): the tasks saved
    // without a resource are listed, which are all the signed-in user's.
    bool WithoutResource = false;
    bool AllTasks = false;
    bool IncludeOverdue = false;
    TTaskFilterProps Filter;
    // The folder chosen in the pad's Folder menu, -1 for all.
    int Folder = -1;
    TTaskPadDays Days;
};

struct TTaskPadParam {
    enum TKind { Text, Date, Integer };
    QString Name;
    TKind Kind = Text;
    QString TextValue;
    TDateTime DateValue = 0;
    int IntegerValue = 0;
};

struct TTaskPadStatement {
    QString Sql;  // ends in ";"
    std::vector<TTaskPadParam> Params;
    // The statement and one line "name=value" per parameter (dates as
    // "yyyy-mm-dd hh:nn:ss.zzz"), for the record and the tests.
    QString Describe() const;
};

TTaskPadStatement BuildTaskPadStatement(const TTaskPadQueryOptions& Options);

// Whether a row read by the statement is listed: always under "All Tasks",
// else when its Status and then its Priority pass the filter.
bool TaskPadRowPasses(const TTaskPadQueryOptions& Options, const QString& Status, const QString& Priority);

struct TTaskPadRead {
    std::vector<TTaskNodeData> Rows;  // in the order read
    // Empty when the whole statement was read; else what failed (the rows
    // read before it stay).
    QString Error;
};
// Runs the statement on Query (over Database) and keeps the rows that pass;
// ResourceName gives the caption of a row's resource (may be empty). A
// failure ends the reading, the rows read so far kept. The query is left
// open after a complete read, closed after a failure.
TTaskPadRead ReadTaskPad(TVelmDB& Database, TVelmDBQuery& Query, const TTaskPadStatement& Statement,
                         const TTaskPadQueryOptions& Options,
                         const std::function<QString(const QString&)>& ResourceName = {});

// The caption of the pad's "Show Tasks" button for a filter's name: the
// first 20 characters and "..." when longer, "Filtered" when empty.
QString TaskPadFilterCaption(const QString& Name);

// The task list read a page at a time, for a list of many tasks. First the
// keys of every listed task are read: id, parent, status, due date and done,
// a few bytes a task instead of its whole record. They give the row tests,
// the counters, the hierarchy and the order on the due date. The whole rows
// are then read by id: the top level a page at a time, and a task's children
// when it is opened. The rows, their order and the counters are those the
// whole read gives (ReadTaskList, TTaskTree::Build, then the sort on the due
// date): equal due dates by parent (NULL first), then by id.
//
// The rows are read as they are when a page is read; a task deleted since
// the keys were read is left out.
#pragma once

#include "sections/tasks/list/task_columns.h"
#include "sections/tasks/list/task_filter.h"
#include "sections/tasks/list/task_list_statement.h"
#include "sections/tasks/list/task_node_data.h"
#include "sections/tasks/list/task_rows.h"

#include <QHash>

#include <memory>
#include <vector>

class TVelmDB;
class TVelmDBQuery;

// Rows of the list and, for each, whether it has children not read yet.
struct TTaskPage {
    std::vector<TTaskNodeData> Rows;
    std::vector<bool> Unread;
};

class TTaskListPages {
public:
    // The rows of BuildTaskListStatement(TopFolder, Tab, FolderIds) that
    // pass Options' filter, in the due date's order, ascending or
    // descending.
    TTaskListPages(TVelmDB& Database, bool TopFolder, int Tab, std::vector<int> FolderIds,
                   TTaskListReadOptions Options, bool Ascending);
    ~TTaskListPages();
    TTaskListPages(const TTaskListPages&) = delete;
    TTaskListPages& operator=(const TTaskListPages&) = delete;

    // Whether a list sorted on Column and grouped by GroupColumn (-1 the
    // hierarchy) can be read in pages from Database.
    static bool Available(TVelmDB& Database, int Column, int GroupColumn);

    // Reads the keys. The engine's errors reach the caller.
    void Open();
    const TTaskCounters& Counters() const { return FCounters; }
    // Every task listed, at any level.
    size_t Listed() const { return FKeys.size(); }

    // Reads every listed row in one pass, for the pages read after it
    // (work on every row): cheaper than reading them one by one. Done by
    // itself once kRowsByIdBeforeAll rows were read by id.
    void ReadAll();
    static constexpr size_t kRowsByIdBeforeAll = 2000;

    // At most Rows further top-level rows.
    TTaskPage ReadTop(int Rows);
    bool AtEnd() const { return FTopRead >= FTop.size(); }
    // Every child of the listed task TaskId, in order (none for another).
    TTaskPage ReadChildren(int TaskId);

private:
    struct TKey {
        int Id = 0;
        int ParentId = 0;
        bool NoParent = false;  // ParentID NULL: first in the whole read's order
        double Due = 0;         // the sort key of the due date
    };
    TTaskPage readRows(const std::vector<int>& Indexes);
    bool before(int A, int B) const;

    TVelmDB& FDatabase;
    bool FTopFolder;
    int FTab;
    std::vector<int> FFolderIds;
    TTaskListReadOptions FOptions;
    bool FAscending;
    std::unique_ptr<TVelmDBQuery> FRowQuery;
    TTaskCounters FCounters;
    std::vector<TKey> FKeys;
    QHash<int, int> FIndexOfId;
    std::vector<int> FParent;        // index of the parent key, -1 top level
    std::vector<int> FTop;           // top-level key indexes in order
    std::vector<int> FChildStart;    // FChildren[FChildStart[i] .. FChildStart[i + 1]) are i's
    std::vector<int> FChildren;      // children key indexes in order
    size_t FTopRead = 0;
    // ReadAll's rows by id, taken out as they are placed.
    QHash<int, TTaskNodeData> FAll;
    bool FReadAll = false;
    size_t FReadById = 0;
};

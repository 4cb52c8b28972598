// TTaskTree: the rows of the task list as a tree, built from the rows that
// passed the filters in the order they were read. Without grouping it is
// the task hierarchy: a task goes below its parent when the parent is
// listed, attached after every row is read (so a sub-task read before its
// parent still lands below it); a task whose parent is not listed, or whose
// parents name each other in a cycle, stays at the top level. With a
// grouping column every task goes below the group row of its group text
// and ParentId is not used.
//
// The tree owns its rows; pointers to rows stay valid until the tree is
// cleared or a row is removed. The Qt model of the window (task_list_model.h)
// shows it.
#pragma once

#include "sections/tasks/list/task_columns.h"
#include "sections/tasks/list/task_node_data.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct TTaskRow {
    TTaskNodeData Data;
    TTaskRow* Parent = nullptr;
    std::vector<std::unique_ptr<TTaskRow>> Children;
    // Position among its parent's children (or the top level), kept by the
    // tree's operations.
    int Index = 0;
    // A list read a page at a time: the row has children not read yet.
    bool ChildrenUnread = false;
};

// The hierarchy of rows given by their ids and parent ids, in read order:
// for each row the index of the row it goes below, or -1 for the top level
// (no parent id, its parent not among the rows, or parents that name each
// other in a cycle). The first row of an id is the one found.
std::vector<int> TaskTreeParents(const std::vector<int>& Ids, const std::vector<int>& ParentIds);

class TTaskTree {
public:
    TTaskTree() = default;
    TTaskTree(const TTaskTree&) = delete;
    TTaskTree& operator=(const TTaskTree&) = delete;

    const std::vector<std::unique_ptr<TTaskRow>>& TopLevel() const { return FTop; }
    std::vector<std::unique_ptr<TTaskRow>>& Siblings(TTaskRow* Row);
    void Clear() { FTop.clear(); }
    // Rebuilds the tree from Rows (read order). GroupColumn -1: the task
    // hierarchy; 0 or more: group rows by TaskGroupText of that column.
    void Build(std::vector<TTaskNodeData> Rows, int GroupColumn, const TTaskTextContext& Context);

    // A list read a page at a time: Rows, in their order, after the top
    // level's last row; Rows as Parent's children (replacing the unread
    // ones). Each row with Unread[i] has children not read yet.
    void AppendTop(std::vector<TTaskNodeData> Rows, const std::vector<bool>& Unread);
    void SetChildren(TTaskRow* Parent, std::vector<TTaskNodeData> Rows, const std::vector<bool>& Unread);

    // The first row in tree order whose Id is TaskId, or null.
    TTaskRow* FindTaskNode(int TaskId) const;
    // The first top-level row whose group text in Column equals Text.
    TTaskRow* FindGroupNode(int Column, const QString& Text, const TTaskTextContext& Context) const;
    // Every row in tree order until Visit answers true; that row, or null.
    TTaskRow* Walk(const std::function<bool(TTaskRow*)>& Visit) const;

    // Sorts every level by Column (stable; equal keys keep their order).
    // Tasks follow Ascending; group rows compare by GroupColumn's key and
    // stay ascending whatever the direction.
    void Sort(int Column, bool Ascending, int GroupColumn, const TTaskTextContext& Context);

    // Moves Row to be the last child of Target. False, and nothing moves,
    // when Target is Row or lies below it.
    bool MoveBelow(TTaskRow* Row, TTaskRow* Target);
    // Removes Row and its children.
    void Remove(TTaskRow* Row);
    // Whether Row lies below Ancestor (at any depth).
    static bool IsBelow(const TTaskRow* Row, const TTaskRow* Ancestor);

private:
    std::vector<std::unique_ptr<TTaskRow>> FTop;
};

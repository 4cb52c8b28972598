// The task list's tree (see task_tree.h).
#include "sections/tasks/list/task_tree.h"

#include <QHash>

#include <algorithm>

namespace {

// Where a row stands in the walk of rowsInCycles. Unknown is not reached yet and OnPath belongs to
// the path being followed now; InCycle and Free are final. Keeping OnPath apart from the final
// states is what tells a path that closes on itself from one that runs into rows settled earlier.
enum class TCycleState : unsigned char { Unknown, OnPath, InCycle, Free };

// For each row whether following its parents through the listed rows comes
// back to it. Each row is walked once.
std::vector<bool> rowsInCycles(const std::vector<int>& ParentIndex)
{
    // With parents {1, 2, 1} the walk from row 0 goes 0, 1, 2 and comes back to 1, which is still
    // OnPath. Row 0 only leads into the cycle and becomes Free; rows 1 and 2 become InCycle. A row
    // that is its own parent is a cycle of one.
    std::vector<TCycleState> state(ParentIndex.size(), TCycleState::Unknown);
    std::vector<size_t> path;
    for (size_t start = 0; start < ParentIndex.size(); ++start) {
        if (state[start] != TCycleState::Unknown)
            continue;
        path.clear();
        int current = int(start);
        // Stops at a top row (-1) or at any row already reached, so the whole pass takes time in
        // proportion to the number of rows.
        while (current >= 0 && state[size_t(current)] == TCycleState::Unknown) {
            state[size_t(current)] = TCycleState::OnPath;
            path.push_back(size_t(current));
            current = ParentIndex[size_t(current)];
        }
        if (current >= 0 && state[size_t(current)] == TCycleState::OnPath) {
            // The path closed on itself: the rows from there on form the cycle.
            bool inCycle = false;
            for (size_t index : path) {
                if (int(index) == current)
                    inCycle = true;
                state[index] = inCycle ? TCycleState::InCycle : TCycleState::Free;
            }
        } else {
            for (size_t index : path)
                state[index] = TCycleState::Free;
        }
    }
    std::vector<bool> result(ParentIndex.size());
    for (size_t i = 0; i < state.size(); ++i)
        result[i] = state[i] == TCycleState::InCycle;
    return result;
}

// Restores the rule that Index is a row's position in its level. Deep goes through the levels
// below too; without it only this level is numbered.
void renumber(std::vector<std::unique_ptr<TTaskRow>>& Level, bool Deep)
{
    for (size_t i = 0; i < Level.size(); ++i) {
        Level[i]->Index = int(i);
        if (Deep)
            renumber(Level[i]->Children, true);
    }
}

// Sorts one level, numbers it and goes on to the children, which is why the renumbering here need
// not be deep.
void sortLevel(std::vector<std::unique_ptr<TTaskRow>>& Level, int Column, bool Ascending, int GroupColumn,
               const TTaskTextContext& Context)
{
    std::stable_sort(Level.begin(), Level.end(),
                     [&](const std::unique_ptr<TTaskRow>& A, const std::unique_ptr<TTaskRow>& B) {
                         // Group rows follow the group column, ascending whatever Ascending says;
                         // with no group column they compare as equal and the stable sort keeps
                         // their order.
                         if (A->Data.IsGroup() || B->Data.IsGroup())
                             return GroupColumn >= 0 &&
                                    CompareTaskColumn(A->Data, B->Data, GroupColumn, Context) < 0;
                         const int result = CompareTaskColumn(A->Data, B->Data, Column, Context);
                         // Descending order turns the comparison round and does not reverse the
                         // result, so equal rows keep their earlier order both ways.
                         return Ascending ? result < 0 : result > 0;
                     });
    renumber(Level, false);
    for (auto& row : Level)
        sortLevel(row->Children, Column, Ascending, GroupColumn, Context);
}

// Visits a row before its children and stops at the first True. Visit must not add or remove rows
// in the levels being walked, as that would invalidate the loops.
TTaskRow* walkLevel(const std::vector<std::unique_ptr<TTaskRow>>& Level, const std::function<bool(TTaskRow*)>& Visit)
{
    for (const auto& row : Level) {
        if (Visit(row.get()))
            return row.get();
        if (TTaskRow* found = walkLevel(row->Children, Visit))
            return found;
    }
    return nullptr;
}

}  // namespace

// Gives each row the index of its parent row, or -1 for the top level. A parent id of 0 or less,
// or one that is not listed, gives -1. ParentIds must be as long as Ids.
std::vector<int> TaskTreeParents(const std::vector<int>& Ids, const std::vector<int>& ParentIds)
{
    // Parents are found among all rows, first row of an id winning, so the
    // order of reading does not matter.
    QHash<int, int> indexOfId;
    indexOfId.reserve(qsizetype(Ids.size()));
    for (size_t i = 0; i < Ids.size(); ++i)
        if (!indexOfId.contains(Ids[i]))
            indexOfId.insert(Ids[i], int(i));
    std::vector<int> parentIndex(Ids.size(), -1);
    for (size_t i = 0; i < Ids.size(); ++i)
        if (ParentIds[i] > 0)
            if (auto found = indexOfId.constFind(ParentIds[i]); found != indexOfId.constEnd())
                parentIndex[i] = found.value();
    const std::vector<bool> inCycle = rowsInCycles(parentIndex);
    // All rows of a cycle move to the top level, as otherwise none of them could be reached from
    // the top. Rows that merely hang below a cycle keep their parent.
    for (size_t i = 0; i < parentIndex.size(); ++i)
        if (inCycle[i])
            parentIndex[i] = -1;
    return parentIndex;
}

// The level that owns Row: its parent's children, or the top level for a row without a parent and
// for null.
std::vector<std::unique_ptr<TTaskRow>>& TTaskTree::Siblings(TTaskRow* Row)
{
    return Row && Row->Parent ? Row->Parent->Children : FTop;
}

void TTaskTree::Build(std::vector<TTaskNodeData> Rows, int GroupColumn, const TTaskTextContext& Context)
{
    // Destroys all earlier rows, so TTaskRow pointers kept from before no longer hold.
    FTop.clear();
    // Grouped lists have two levels: groups in the order of their first task, and the tasks below
    // them. ParentId plays no part.
    if (GroupColumn >= 0) {
        QHash<QString, TTaskRow*> groups;
        for (TTaskNodeData& data : Rows) {
            const QString text = TaskGroupText(data, GroupColumn, Context);
            // A text not met before is inserted with a null pointer, and the reference lets the
            // new group be stored in that same entry.
            TTaskRow*& group = groups[text];
            if (!group) {
                auto row = std::make_unique<TTaskRow>();
                // A copy, because the task itself still needs data, which is moved into its own
                // row below.
                row->Data = data;
                row->Data.Id = kGroupRowId;
                group = row.get();
                FTop.push_back(std::move(row));
            }
            auto task = std::make_unique<TTaskRow>();
            task->Data = std::move(data);
            task->Parent = group;
            group->Children.push_back(std::move(task));
        }
        renumber(FTop, true);
        return;
    }

    std::vector<int> ids(Rows.size()), parentIds(Rows.size());
    for (size_t i = 0; i < Rows.size(); ++i) {
        ids[i] = Rows[i].Id;
        parentIds[i] = Rows[i].ParentId;
    }
    const std::vector<int> parentIndex = TaskTreeParents(ids, parentIds);
    std::vector<std::unique_ptr<TTaskRow>> made(Rows.size());
    for (size_t i = 0; i < Rows.size(); ++i) {
        made[i] = std::make_unique<TTaskRow>();
        made[i]->Data = std::move(Rows[i]);
    }
    // Plain pointers are kept apart because made[i] is empty once its row has been handed over,
    // and a parent may be handed over before its children. The rows themselves stay where they are
    // in memory.
    std::vector<TTaskRow*> rows(made.size());
    for (size_t i = 0; i < made.size(); ++i)
        rows[i] = made[i].get();
    for (size_t i = 0; i < made.size(); ++i) {
        const int parent = parentIndex[i];
        if (parent >= 0) {
            made[i]->Parent = rows[size_t(parent)];
            rows[size_t(parent)]->Children.push_back(std::move(made[i]));
        } else {
            FTop.push_back(std::move(made[i]));
        }
    }
    renumber(FTop, true);
}

namespace {

// Adds to the end of Level and goes on with its numbering: with three rows there, the next gets
// Index 3. An Unread shorter than Rows counts as false for the rest.
void appendRows(std::vector<std::unique_ptr<TTaskRow>>& Level, TTaskRow* Parent, std::vector<TTaskNodeData> Rows,
                const std::vector<bool>& Unread)
{
    Level.reserve(Level.size() + Rows.size());
    for (size_t i = 0; i < Rows.size(); ++i) {
        auto row = std::make_unique<TTaskRow>();
        row->Data = std::move(Rows[i]);
        row->Parent = Parent;
        row->Index = int(Level.size());
        row->ChildrenUnread = i < Unread.size() && Unread[i];
        Level.push_back(std::move(row));
    }
}

}  // namespace

void TTaskTree::AppendTop(std::vector<TTaskNodeData> Rows, const std::vector<bool>& Unread)
{
    appendRows(FTop, nullptr, std::move(Rows), Unread);
}

// Replaces the children, so the old ones and everything below them are destroyed. Parent then
// counts as read, even if Rows is empty.
void TTaskTree::SetChildren(TTaskRow* Parent, std::vector<TTaskNodeData> Rows, const std::vector<bool>& Unread)
{
    Parent->Children.clear();
    Parent->ChildrenUnread = false;
    appendRows(Parent->Children, Parent, std::move(Rows), Unread);
}

TTaskRow* TTaskTree::FindTaskNode(int TaskId) const
{
    return Walk([TaskId](TTaskRow* Row) { return Row->Data.Id == TaskId; });
}

// Works on the top level only. A group carries the data of its first task, so TaskGroupText gives
// the text it was opened with, provided Column is the one the tree was built with.
TTaskRow* TTaskTree::FindGroupNode(int Column, const QString& Text, const TTaskTextContext& Context) const
{
    for (const auto& row : FTop)
        if (TaskGroupText(row->Data, Column, Context) == Text)
            return row.get();
    return nullptr;
}

TTaskRow* TTaskTree::Walk(const std::function<bool(TTaskRow*)>& Visit) const { return walkLevel(FTop, Visit); }

void TTaskTree::Sort(int Column, bool Ascending, int GroupColumn, const TTaskTextContext& Context)
{
    sortLevel(FTop, Column, Ascending, GroupColumn, Context);
}

// A row is not below itself, and a null Row is below nothing.
bool TTaskTree::IsBelow(const TTaskRow* Row, const TTaskRow* Ancestor)
{
    for (const TTaskRow* up = Row ? Row->Parent : nullptr; up; up = up->Parent)
        if (up == Ancestor)
            return true;
    return false;
}

bool TTaskTree::MoveBelow(TTaskRow* Row, TTaskRow* Target)
{
    // A row moved onto itself or below one of its own descendants would own itself and be cut off
    // from the top level.
    if (!Row || !Target || Row == Target || IsBelow(Target, Row))
        return false;
    auto& from = Siblings(Row);
    auto it = std::find_if(from.begin(), from.end(), [Row](const auto& Item) { return Item.get() == Row; });
    if (it == from.end())
        return false;
    // Taken out before the erase, which would otherwise destroy the row and its children.
    std::unique_ptr<TTaskRow> owned = std::move(*it);
    from.erase(it);
    owned->Parent = Target;
    // If Target is already the parent, both levels are the same vector and the row goes to its
    // end: A, B, C becomes B, C, A.
    Target->Children.push_back(std::move(owned));
    renumber(from, false);
    renumber(Target->Children, false);
    return true;
}

// Destroys the row with everything below it. The level is fetched first because it is found
// through Row->Parent; afterwards Row is only compared as a pointer.
void TTaskTree::Remove(TTaskRow* Row)
{
    auto& from = Siblings(Row);
    from.erase(std::remove_if(from.begin(), from.end(), [Row](const auto& Item) { return Item.get() == Row; }),
               from.end());
    renumber(from, false);
}

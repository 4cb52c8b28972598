// The task list's tree: the hierarchy attached after reading (sub-tasks
// read before their parents, missing parents, cycles), grouping with its
// group rows, sorting and moving rows below others.
#include "sections/tasks/list/task_tree.h"

#include "sections/tasks/list/task_list_test_support.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Builds small trees from hand-made rows and checks their shape as indented text, so one
// comparison covers order, nesting and captions together. child and TestTask make the rows, Build
// attaches them, and outline walks the result. The finders then give single rows whose Parent and
// Index are checked on their own. context hands the tree its Today from TestToday.
TTaskNodeData child(int Id, const char* Subject, int Parent)
{
    TTaskNodeData task = TestTask(Id, Subject);
    task.ParentId = Parent;
    return task;
}

// "subject" per row in tree order, indented two blanks a level.
QStringList outline(const TTaskTree& Tree)
{
    QStringList lines;
    Tree.Walk([&lines](TTaskRow* Row) {
        int depth = 0;
        // The depth is counted over the Parent links, so a wrong Parent shows as a wrong indent
        // even when the row stands in the right Children list.
        for (TTaskRow* up = Row->Parent; up; up = up->Parent)
            ++depth;
        lines << QString(depth * 2, QLatin1Char(' ')) + Row->Data.Subject;
        // False keeps Walk going; true would stop it here and cut the outline short.
        return false;
    });
    return lines;
}

TTaskTextContext context()
{
    TTaskTextContext c;
    c.Today = TestToday();
    return c;
}

TEST(TaskTree, SubTasksGoBelowTheirParentWhateverTheReadingOrder)
{
    TTaskTree tree;
    // Rows come ordered by ParentID: the sub-task of 9 is read before 9,
    // whose own parent (12) has a larger id.
    tree.Build({child(5, "top", 0), child(7, "under nine", 9), child(9, "nine", 12), child(12, "twelve", 0),
                child(20, "orphan", 99), child(30, "a", 31), child(31, "b", 30), child(32, "under a", 30)},
               -1, context());
    // 7 goes below 9 and 9 below 12, though they were read in the order 7, 9, 12. 30 and 31 name
    // each other, so both stay at the top, yet 32 still goes below 30 because it is not part of
    // the cycle itself.
    EXPECT_EQ(outline(tree),
              QStringList({"top", "twelve", "  nine", "    under nine", "orphan", "a", "  under a", "b"}));
    EXPECT_EQ(tree.FindTaskNode(7)->Parent->Data.Id, 9);
    // Index counts among the siblings, not in read order: 7 was read second but is the only child
    // of 9.
    EXPECT_EQ(tree.FindTaskNode(7)->Index, 0);
    // 99 occurs only as a parent id, and that creates no row.
    EXPECT_EQ(tree.FindTaskNode(99), nullptr);
}

TEST(TaskTree, GroupRowsCollectTheirTasksAndSortAscendingWhileTasksReverse)
{
    const TTaskTextContext c = context();
    TTaskTree tree;
    tree.Build({TestTask(1, "b1", "Not Started"), TestTask(2, "c1", "Completed"), TestTask(3, "b2", "Not Started"),
                TestTask(4, "a1", "Deferred"), TestTask(5, "c2", "Completed")},
               tcStatus, c);
    // Five tasks with three different statuses give three group rows.
    ASSERT_EQ(tree.TopLevel().size(), 3u);
    TTaskRow* group = tree.FindGroupNode(tcStatus, QStringLiteral("Not Started "), c);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->Data.IsGroup());
    EXPECT_EQ(group->Children.size(), 2u);
    EXPECT_EQ(group->Data.Subject, QStringLiteral("b1"));  // copied from the first task
    EXPECT_EQ(tree.FindTaskNode(3)->Parent, group);

    tree.Sort(tcSubject, false, tcStatus, c);
    // A group keeps the subject copied when it was made, so c1, a1 and b1 stand for Completed,
    // Deferred and Not Started, ascending by status. Completed still reads c1 although c2 is now
    // its first child.
    EXPECT_EQ(outline(tree), QStringList({"c1", "  c2", "  c1", "a1", "  a1", "b1", "  b2", "  b1"}));
    tree.Sort(tcSubject, true, tcStatus, c);
    EXPECT_EQ(outline(tree), QStringList({"c1", "  c1", "  c2", "a1", "  a1", "b1", "  b1", "  b2"}));
}

TEST(TaskTree, SortsByPriorityAndDueDurationStably)
{
    const TTaskTextContext c = context();
    auto priority = [](int Id, const char* Subject, const char* Priority) {
        TTaskNodeData task = TestTask(Id, Subject);
        task.Priority = QString::fromLatin1(Priority);
        return task;
    };
    TTaskTree tree;
    tree.Build({priority(1, "low", "Low"), priority(2, "normal", "Normal"), priority(3, "other", "Whenever"),
                priority(4, "urgent", "Urgent"), priority(5, "important", "Important"),
                priority(6, "normal 2", "Normal")},
               -1, c);
    tree.Sort(tcPriority, true, -1, c);
    // The unknown priority Whenever comes before Urgent. The two Normal rows have equal keys and
    // keep their read order, which is the check for stability.
    EXPECT_EQ(outline(tree), QStringList({"other", "urgent", "important", "normal", "normal 2", "low"}));

    tree.Build({TestTask(1, "done", "", TestDay(2026, 12, 10), true), TestTask(2, "undated", ""),
                TestTask(3, "in two", "", TestDay(2026, 12, 18)), TestTask(4, "overdue", "", TestDay(2026, 12, 1))},
               -1, c);
    tree.Sort(tcDueDuration, true, -1, c);
    // The row done is due on the 10th, between the 1st and the 18th, yet follows both, so the
    // order is not by date alone. The undated row comes last.
    EXPECT_EQ(outline(tree), QStringList({"overdue", "in two", "done", "undated"}));
}

TEST(TaskTree, MovingBelowRefusesATargetBelowTheMovedRow)
{
    TTaskTree tree;
    tree.Build({child(1, "one", 0), child(2, "two", 0), child(3, "three", 0), child(4, "under one", 1)}, -1,
               context());
    TTaskRow* one = tree.FindTaskNode(1);
    // Row 4 lies below row 1, so this move would make a loop cut off from the top level.
    EXPECT_FALSE(tree.MoveBelow(one, tree.FindTaskNode(4)));
    EXPECT_FALSE(tree.MoveBelow(one, one));
    EXPECT_TRUE(tree.MoveBelow(tree.FindTaskNode(2), tree.FindTaskNode(3)));
    EXPECT_TRUE(tree.MoveBelow(one, tree.FindTaskNode(3)));
    EXPECT_EQ(outline(tree), QStringList({"three", "  two", "  one", "    under one"}));
    EXPECT_EQ(tree.FindTaskNode(1)->Index, 1);
    // three was read third; with one and two gone from the top level it has moved up from 2 to 0.
    EXPECT_EQ(tree.FindTaskNode(3)->Index, 0);
    tree.Remove(tree.FindTaskNode(2));
    EXPECT_EQ(outline(tree), QStringList({"three", "  one", "    under one"}));
    EXPECT_EQ(tree.FindTaskNode(1)->Index, 0);
}

}  // namespace

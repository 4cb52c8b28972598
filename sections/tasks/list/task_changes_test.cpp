// The progress change kinds as one table.
#include "sections/tasks/list/task_changes.h"

#include "sections/tasks/list/task_list_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(TaskChanges, TableOfKinds)
{
    const TDateTime today = TestToday();
    const TDateTime earlier = TestDay(2026, 12, 1, 14, 0);
    struct Case {
        const char* Name;
        int Kind;
        bool AutoClose;
        TTaskProgress Before, After;
    } cases[] = {
        {"completed, auto close", 0, true, {false, "Not Started", 0, 0}, {true, "Completed", 100, today}},
        {"completed keeps its date", 0, true, {false, "In Progress", 50, earlier}, {true, "Completed", 100, earlier}},
        {"completed, no auto close", 0, false, {false, "Not Started", 0, 0}, {false, "Completed", 100, today}},
        {"not started", 1, true, {true, "Completed", 100, earlier}, {false, "Not Started", 0, 0}},
        {"in progress on 0", 2, true, {false, "Not Started", 0, 0}, {false, "In Progress", 25, 0}},
        {"in progress on 40", 2, true, {true, "Completed", 40, earlier}, {false, "In Progress", 40, 0}},
        {"waiting on someone", 3, true, {true, "Completed", 100, earlier}, {false, "Waiting on someone", 100, 0}},
        {"waiting for something", 4, true, {false, "", 10, 0}, {false, "Waiting for something", 10, 0}},
        {"deferred", 5, true, {false, "In Progress", 10, earlier}, {false, "Deferred", 10, 0}},
        {"closed, auto close", 100, true, {false, "In Progress", 30, 0}, {true, "Completed", 100, today}},
        {"closed alone", 100, false, {false, "In Progress", 30, 0}, {true, "In Progress", 30, 0}},
        {"open alone", 101, true, {true, "Completed", 100, earlier}, {false, "Completed", 100, earlier}},
    };
    for (const Case& c : cases) {
        TTaskProgress task = c.Before;
        ASSERT_TRUE(ApplyTaskChange(c.Kind, task, c.AutoClose, today)) << c.Name;
        EXPECT_EQ(task.Done, c.After.Done) << c.Name;
        EXPECT_EQ(task.Status, c.After.Status) << c.Name;
        EXPECT_EQ(task.PercentComplete, c.After.PercentComplete) << c.Name;
        EXPECT_EQ(task.CompletedDate, c.After.CompletedDate) << c.Name;
    }
    TTaskProgress untouched{false, QStringLiteral("Deferred"), 5, 0};
    EXPECT_FALSE(ApplyTaskChange(12, untouched, true, today));
    EXPECT_EQ(untouched.Status, QStringLiteral("Deferred"));
    EXPECT_FALSE(IsTaskProgressChange(6));
    EXPECT_TRUE(IsTaskProgressChange(101));
}

}  // namespace

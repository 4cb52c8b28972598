// The progress change kinds as one table.
#include "sections/tasks/list/task_changes.h"

#include "sections/tasks/list/task_list_test_support.h"

#include <gtest/gtest.h>

namespace {

// Pins the change rules with fixed days, so the results do not depend on the clock. The first test
// runs before and after states of a task through ApplyTaskChange, the second does the same for
// style letters, and the third checks date arithmetic, the palette's day counts and the kind
// predicates. Kinds are partly written as plain numbers, which also ties the enum's values to the
// expected behaviour.
TEST(TaskChanges, TableOfKinds)
{
    const TDateTime today = TestToday();
    const TDateTime earlier = TestDay(2026, 12, 1, 14, 0);
    // Before and After are filled in the field order of TTaskProgress: Done, Status,
    // PercentComplete, CompletedDate. Reordering that struct would silently change what these rows
    // mean.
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
        // The change is made in place, so each case works on its own copy.
        TTaskProgress task = c.Before;
        // ASSERT ends the test at the first kind that is refused, since comparing the fields of an
        // unapplied change would tell nothing.
        ASSERT_TRUE(ApplyTaskChange(c.Kind, task, c.AutoClose, today)) << c.Name;
        EXPECT_EQ(task.Done, c.After.Done) << c.Name;
        EXPECT_EQ(task.Status, c.After.Status) << c.Name;
        EXPECT_EQ(task.PercentComplete, c.After.PercentComplete) << c.Name;
        EXPECT_EQ(task.CompletedDate, c.After.CompletedDate) << c.Name;
    }
    TTaskProgress untouched{false, QStringLiteral("Deferred"), 5, 0};
    // Kind 12 is a style kind, so the progress function must refuse it and leave the task alone.
    EXPECT_FALSE(ApplyTaskChange(12, untouched, true, today));
    EXPECT_EQ(untouched.Status, QStringLiteral("Deferred"));
    // 6 lies just past the status kinds 0 to 5, and 101 is the last progress kind.
    EXPECT_FALSE(IsTaskProgressChange(6));
    EXPECT_TRUE(IsTaskProgressChange(101));
}

TEST(TaskChanges, StyleLettersAreAddedOnlyWhenMissingAndWrittenBUIS)
{
    // "SI" with italic stays "SI" because nothing is added, while "IU" with strike-out is
    // rewritten as "UIS". A colour kind must hand the style back unchanged.
    const struct {
        int Kind;
        const char* Before;
        const char* After;
    } cases[] = {
        {tckBold, "", "B"},         {tckBold, "B", "B"},          {tckItalic, "SI", "SI"},
        {tckItalic, "B", "BI"},     {tckStrikeOut, "IU", "UIS"},  {tckBold, "IS", "BIS"},
        {tckResetStyle, "BUIS", ""}, {tckResetColors, "B", "B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChangedTaskStyle(c.Kind, QString::fromLatin1(c.Before)), QString::fromLatin1(c.After))
            << c.Kind << " on " << c.Before;
}

TEST(TaskChanges, DatesMoveFromTheirOwnDayWithTheTimeKeptOrFromToday)
{
    const TDateTime today = TestToday();
    const TDateTime mayThird = TestDay(2026, 5, 3, 9, 30);
    EXPECT_EQ(ChangedTaskDate(tckDueFromPalette, mayThird, 7, today), TestDay(2026, 5, 10, 9, 30));
    EXPECT_EQ(ChangedTaskDate(tckStartFromPalette, 0, 7, today), today + 7);
    // A stored value of exactly 1 still counts as unset, so the days run from today.
    EXPECT_EQ(ChangedTaskDate(tckStartFromPalette, 1, 3, today), today + 3);
    EXPECT_EQ(ChangedTaskDate(tckStartFromToday, mayThird, 28, today), today + 28);
    EXPECT_EQ(ChangedTaskDate(tckDueFromToday, mayThird, 0, today), today);
    // Past the last day dates are made for, the date stays (the list once
    // showed such a due date as "0  0000").
    const TDateTime lastDay = TestDay(9999, 12, 31, 9, 0);
    EXPECT_EQ(ChangedTaskDate(tckDueFromPalette, lastDay, 1, today), lastDay);
    // 27 days before the last day plus 28 lands one day past it, so the stored date comes back;
    // the next case lands exactly on the last day and is accepted.
    EXPECT_EQ(ChangedTaskDate(tckStartFromPalette, lastDay - 27, 28, today), lastDay - 27);
    EXPECT_EQ(ChangedTaskDate(tckDueFromPalette, lastDay - 28, 28, today), lastDay);
    EXPECT_EQ(TaskPaletteBase(mayThird, today), TestDay(2026, 5, 3));
    // Half a day is below the limit for a set date, so the base is today and not day 0.
    EXPECT_EQ(TaskPaletteBase(0.5, today), today);
    EXPECT_EQ(TaskPaletteCellDays(0, 0), 1);
    EXPECT_EQ(TaskPaletteCellDays(0, 6), 7);
    // The last cell of the fourth row: 3 * 7 + 6 + 1 = 28.
    EXPECT_EQ(TaskPaletteCellDays(3, 6), 28);
    EXPECT_STREQ(TaskDateColumn(tckStartFromToday), "StartDate");
    EXPECT_STREQ(TaskDateColumn(tckDueFromPalette), "DueDate");
    EXPECT_TRUE(IsTaskDateChange(202));
    // 15 is a gap in the enum between 14 and 16 and must belong to no family.
    EXPECT_FALSE(IsTaskDateChange(15));
    EXPECT_FALSE(IsTaskColorChange(15));
    EXPECT_TRUE(IsTaskStyleChange(17));
}

}  // namespace

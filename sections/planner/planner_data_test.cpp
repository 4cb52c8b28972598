// The planner's plain rules: the period steps of every view, the legend's
// cells filled column by column, an event's item (the one-day rule and the
// type fallback), the categories collected once and shown as typed.
#include "sections/planner/planner_data.h"

#include <gtest/gtest.h>

namespace {

TEST(PlannerRules, ThePeriodCommandsStepQuartersHalvesAndMonths)
{
    struct TCase {
        int View, Previous, Next;
    };
    const TCase cases[] = {
        {0, 0, 1},  {1, 0, 2},  {2, 1, 3},   {3, 2, 3},   {4, 4, 5},   {5, 4, 5},   {6, 6, 6},
        {7, 7, 8},  {8, 7, 9},  {12, 11, 13}, {17, 16, 18}, {18, 17, 18}, {19, 19, 19}, {134, 134, 134},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(PreviousPeriodView(c.View), c.Previous) << c.View;
        EXPECT_EQ(NextPeriodView(c.View), c.Next) << c.View;
        EXPECT_EQ(HasPreviousPeriod(c.View), c.Previous != c.View) << c.View;
        EXPECT_EQ(HasNextPeriod(c.View), c.Next != c.View) << c.View;
    }
}

TEST(PlannerRules, TheLegendFillsItsCellsColumnByColumn)
{
    // A box 600 by 80: the band from y 5, 3 .. 598 across; cells 19 high and
    // (595 - 18) / 5 = 115 wide.
    EXPECT_EQ(PlannerLegendCell(600, 80, 0), QRect(6, 8, 115, 19));
    EXPECT_EQ(PlannerLegendCell(600, 80, 1), QRect(6, 30, 115, 19));
    EXPECT_EQ(PlannerLegendCell(600, 80, 2), QRect(6, 52, 115, 19));
    EXPECT_EQ(PlannerLegendCell(600, 80, 3), QRect(124, 8, 115, 19));
    EXPECT_EQ(PlannerLegendCell(600, 80, 14), QRect(6 + 4 * 118, 52, 115, 19));
    // A box lower than the band centres it above the top.
    EXPECT_EQ(PlannerLegendCell(600, 61, 0).top(), -4 + 3);
    EXPECT_EQ(PlannerLegendTypeAt(600, 80, QPoint(130, 35)), 4);
    EXPECT_EQ(PlannerLegendTypeAt(600, 80, QPoint(122, 35)), -1);  // between the cells
    EXPECT_EQ(PlannerLegendTypeAt(600, 80, QPoint(300, 2)), -1);
}

TEST(PlannerRules, AnEventShowsAtLeastOneDayInAKnownType)
{
    const TDateTime day = EncodeDate(2026, 3, 2);
    struct TCase {
        TDateTime End;
        int Type;
        TDateTime ShownEnd;
        int ShownType;
    };
    const TCase cases[] = {
        {day, 3, day + 1, 3}, {day + 0.5, 14, day + 1, 14}, {day + 5, 15, day + 5, 0}, {day - 2, -1, day + 1, 0},
    };
    for (const TCase& c : cases) {
        TPlannerEventRow row;
        row.Id = 42;
        row.Description = QStringLiteral("Fair");
        row.StartDate = day;
        row.EndDate = c.End;
        row.EventTypeIndex = c.Type;
        const TYearPlannerItem item = PlannerEventItem(row);
        EXPECT_EQ(item.Link, QStringLiteral("zentv"));
        EXPECT_EQ(item.Caption, QStringLiteral("Fair"));
        EXPECT_EQ(item.Tag, 42);
        EXPECT_EQ(item.Start, day);
        EXPECT_EQ(item.End, c.ShownEnd) << c.Type;
        EXPECT_EQ(item.Type, c.ShownType) << c.Type;
    }
}

TEST(PlannerRules, CategoriesAreCollectedOnceAndShownAsTyped)
{
    QStringList categories;
    for (const char* name : {"Travel", "None", "travel", "R&D", "TRAVEL", "none"})
        AddCategoryOnce(categories, QString::fromLatin1(name));
    EXPECT_EQ(categories, (QStringList{QStringLiteral("Travel"), QStringLiteral("None"), QStringLiteral("R&D")}));
    EXPECT_EQ(CategoryCaption(QStringLiteral("R&D & Co")), QStringLiteral("R&&D && Co"));
}

}  // namespace

// The week, time grid and year layouts, the day view of any days grouped by
// resource or date, the resource navigator and the second time ruler,
// headless, as tables.
#include "platform/scheduler/day_view_layout.h"
#include "platform/scheduler/resource_grouping.h"
#include "platform/scheduler/time_grid_layout.h"
#include "platform/scheduler/time_zones.h"
#include "platform/scheduler/week_view_layout.h"
#include "platform/scheduler/year_view_layout.h"

#include "platform/scheduler/scheduler_test_support.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

// The pointers come out in storage index order and still belong to the storage, so the storage has
// to outlive each layout calculated from them. That is why the tests declare it before the layout.
std::vector<const TSchedulerEvent*> eventsOf(const TSchedulerStorage& storage)
{
    std::vector<const TSchedulerEvent*> events;
    for (int i = 0; i < storage.EventCount(); ++i)
        events.push_back(storage.Event(i));
    return events;
}

// An event may be laid out as several pieces, so the result is a list, in the order the layout
// keeps them; tests rely on that order when they take element 0 as the first group's piece. The
// pointers lead into the vector passed in: a temporary vector, or a new Calculate before they are
// read, would leave them dangling.
std::vector<const TLaidOutEvent*> piecesOf(const std::vector<TLaidOutEvent>& pieces, const QString& caption)
{
    std::vector<const TLaidOutEvent*> found;
    for (const TLaidOutEvent& piece : pieces)
        if (piece.Event->Caption() == caption)
            found.push_back(&piece);
    return found;
}

// AddEvent has no parameter for a resource, so the event is added first, then its values are
// copied, given the resource and written back through ModifyEvent. An empty resource makes an
// event that belongs to no one and is therefore expected in every group.
TSchedulerEvent* addFor(TSchedulerStorage& storage, const QString& caption, TDateTime start, TDateTime finish,
                        const QString& resource, bool allDay = false)
{
    TSchedulerEvent* event = AddEvent(storage, caption, start, finish, allDay);
    TSchedulerEventData values = event->Data();
    values.ResourceID = resource;
    storage.ModifyEvent(event, values);
    return event;
}

// Builds the groups in the order of the ids, which is the order in which the tests expect rows and
// columns. The caption differs from the id ("ann" becomes "Name ann"), so a layout that answered
// the caption for the id would be noticed.
std::vector<TGroupResource> resources(std::initializer_list<const char*> ids)
{
    std::vector<TGroupResource> list;
    for (const char* id : ids)
        list.push_back({QString::fromLatin1(id), QStringLiteral("Name ") + QString::fromLatin1(id), 0, -1});
    return list;
}

// Monday 9 February 2026.
const TDateTime kGroupMonday = At(2026, 2, 9);

// ---- The week view.

TEST(WeekViewLayout, SevenCellsFromTheStartOfTheWeekOrSixWithCompressedWeekends)
{
    // Compressing changes the slots, not the cells: there are still 7 days, but Saturday and
    // Sunday share a slot, which leaves 6. From Monday that shared slot is 5; uncompressed from
    // Sunday, Sunday takes slot 0 and Saturday slot 6.
    struct Case {
        int startOfWeek;
        bool compress;
        int cells, slotCount;
        TDateTime first;
        int saturdaySlot, sundaySlot;
        bool sundayBelowSaturday;
    } cases[] = {
        {2, false, 7, 7, kGroupMonday, 5, 6, false},
        {2, true, 7, 6, kGroupMonday, 5, 5, true},
        {1, false, 7, 7, At(2026, 2, 8), 6, 0, false},
        // A week from Sunday: its Sunday joins the Saturday at the end.
        {1, true, 7, 6, At(2026, 2, 8), 5, 5, true},
    };
    for (const Case& c : cases) {
        TWeekViewLayout layout;
        TWeekViewParams params;
        // A Wednesday, so the layout has to go back to the start of the week by itself: 2 days to
        // Monday 9 or 3 days to Sunday 8 February.
        params.Date = At(2026, 2, 11);
        params.StartOfWeek = c.startOfWeek;
        params.CompressWeekends = c.compress;
        layout.Calculate(params, {});
        SCOPED_TRACE(testing::Message() << "start " << c.startOfWeek << " compress " << c.compress);
        EXPECT_EQ(layout.FirstDay(), c.first);
        ASSERT_EQ(static_cast<int>(layout.Cells().size()), c.cells);
        EXPECT_EQ(layout.SlotCount(), c.slotCount);
        const TWeekCell* saturday = nullptr;
        const TWeekCell* sunday = nullptr;
        // The weekend cells are looked up by weekday (1 Sunday, 7 Saturday) and not by position,
        // since the place of Sunday's cell depends on the case. Each day must also lie within the
        // seven days from the first.
        for (const TWeekCell& cell : layout.Cells()) {
            EXPECT_GE(cell.Day, c.first);
            EXPECT_LT(cell.Day, c.first + 7);
            if (DayOfWeek(cell.Day) == 7)
                saturday = &cell;
            if (DayOfWeek(cell.Day) == 1)
                sunday = &cell;
        }
        // Both pointers are read below, so the test has to stop here if a weekend day has no cell.
        ASSERT_TRUE(saturday && sunday);
        EXPECT_EQ(saturday->Slot, c.saturdaySlot);
        EXPECT_EQ(sunday->Slot, c.sundaySlot);
        EXPECT_EQ(sunday->Rect.top() > saturday->Rect.top(), c.sundayBelowSaturday);
        if (c.sundayBelowSaturday) {
            EXPECT_EQ(sunday->Rect.left(), saturday->Rect.left());
            EXPECT_EQ(sunday->Rect.height(), saturday->Rect.height());
        }
    }
}

TEST(WeekViewLayout, ABarAcrossNeighbouringDaysBreaksAtTheSharedWeekendCell)
{
    TSchedulerStorage storage;
    // The finish of an all-day event is exclusive: a finish at the start of Saturday 14 makes
    // Friday 13 the last day.
    AddEvent(storage, "Trip", At(2026, 2, 11), At(2026, 2, 14), true);     // Wed .. Fri
    AddEvent(storage, "Weekend", At(2026, 2, 13), At(2026, 2, 16), true);  // Fri .. Sun
    AddEvent(storage, "Lunch", At(2026, 2, 12, 12), At(2026, 2, 12, 13));
    // "Weekend" covers Friday, Saturday and Sunday. With seven separate slots it is one bar; with
    // Saturday above Sunday in one slot it comes out as three pieces, one for each day.
    struct Case {
        bool compress;
        int weekendPieces;
    } cases[] = {{false, 1}, {true, 3}};
    for (const Case& c : cases) {
        TWeekViewLayout layout;
        TWeekViewParams params;
        params.Date = kGroupMonday;
        params.CompressWeekends = c.compress;
        layout.Calculate(params, eventsOf(storage));
        const auto trip = piecesOf(layout.Events(), "Trip");
        ASSERT_EQ(trip.size(), 1u);
        // FirstDay and LastDay are both inclusive, so a difference of 2 means the three days
        // Wednesday to Friday. "Trip" stays whole in both cases because it ends before the
        // weekend.
        EXPECT_EQ(trip[0]->LastDay - trip[0]->FirstDay, 2);
        EXPECT_EQ(static_cast<int>(piecesOf(layout.Events(), "Weekend").size()), c.weekendPieces) << c.compress;
        const auto lunch = piecesOf(layout.Events(), "Lunch");
        ASSERT_EQ(lunch.size(), 1u);
        EXPECT_FALSE(lunch[0]->InAllDayBand);
        // The hit test answers the day under the point.
        const THitInfo hit = layout.HitTest(lunch[0]->Rect.center());
        EXPECT_EQ(hit.Part, THitPart::EventBody);
        EXPECT_EQ(hit.Day, At(2026, 2, 12));
    }
}

// Both events are on the same Tuesday at different hours, so the tests can tell apart the choice
// of the group and the choice of the line within the cell.
TEST(WeekViewLayout, GroupedEventsStandInTheirResourcesGroupsAndOnesWithoutInEvery)
{
    TSchedulerStorage storage;
    addFor(storage, "Ann's", At(2026, 2, 10, 9), At(2026, 2, 10, 10), "ann");
    addFor(storage, "Everyone's", At(2026, 2, 10, 11), At(2026, 2, 10, 12), "");
    for (TSchedulerGrouping grouping : {TSchedulerGrouping::Resource, TSchedulerGrouping::Date}) {
        TWeekViewLayout layout;
        TWeekViewParams params;
        params.Date = kGroupMonday;
        params.Grouping = grouping;
        params.Resources = resources({"ann", "bob"});
        layout.Calculate(params, eventsOf(storage));
        // Seven days for each of two resources, whichever grouping is used.
        EXPECT_EQ(layout.Cells().size(), 14u);
        const auto anns = piecesOf(layout.Events(), "Ann's");
        ASSERT_EQ(anns.size(), 1u);
        EXPECT_EQ(layout.HitTest(anns[0]->Rect.center()).ResourceID, "ann");
        const auto everyone = piecesOf(layout.Events(), "Everyone's");
        // One piece for each resource, in the order of the resources: the first lies in Ann's
        // group and the second in Bob's, as the two hit tests confirm.
        ASSERT_EQ(everyone.size(), 2u);
        EXPECT_EQ(layout.HitTest(everyone[0]->Rect.center()).ResourceID, "ann");
        EXPECT_EQ(layout.HitTest(everyone[1]->Rect.center()).ResourceID, "bob");
        // By resource the groups stand one above the other, by date side by side.
        if (grouping == TSchedulerGrouping::Resource)
            EXPECT_GT(everyone[1]->Rect.top(), everyone[0]->Rect.bottom());
        else {
            // Ann's cell has her own event on its first line, Bob's not.
            EXPECT_GT(everyone[1]->Rect.left(), everyone[0]->Rect.right());
            // The two events do not overlap (9 to 10 and 11 to 12), yet the later one stands in
            // lane 1: in this view a lane is a line of the cell, not a column for clashing times.
            EXPECT_EQ(everyone[0]->Lane, 1);
            EXPECT_EQ(everyone[1]->Lane, 0);
        }
    }
}

// ---- The time grid.

TEST(TimeGridLayout, EachMajorUnitHasItsMinorUnitThirtyFivePixelsWide)
{
    // A day in the middle of its week, month, quarter and year, so the larger units have to step
    // back to their own start instead of beginning at the selected day.
    const TDateTime wednesday = At(2026, 2, 11);
    // Each case gives the starts of the first two columns and the first two major cells. For
    // Quarter these differ: the week of 29 December 2025 has three days in the old year and four
    // in the new, so it is the first column of the quarter that starts on 1 January.
    struct Case {
        TTimeGridUnit major;
        TTimeGridUnit minor;
        TDateTime firstColumn, secondColumn;
        TDateTime firstMajor, secondMajor;
    } cases[] = {
        {TTimeGridUnit::Hour, TTimeGridUnit::Hour, wednesday, At(2026, 2, 11, 1), wednesday, At(2026, 2, 11, 1)},
        {TTimeGridUnit::Day, TTimeGridUnit::Hour, wednesday, At(2026, 2, 11, 1), wednesday, At(2026, 2, 12)},
        {TTimeGridUnit::Week, TTimeGridUnit::Day, kGroupMonday, At(2026, 2, 10), kGroupMonday, At(2026, 2, 16)},
        {TTimeGridUnit::Month, TTimeGridUnit::Day, At(2026, 2, 1), At(2026, 2, 2), At(2026, 2, 1), At(2026, 3, 1)},
        // Weeks from the week holding 1 January; that week counts to the quarter it mostly falls in.
        {TTimeGridUnit::Quarter, TTimeGridUnit::Week, At(2025, 12, 29), At(2026, 1, 5), At(2026, 1, 1), At(2026, 4, 1)},
        {TTimeGridUnit::Year, TTimeGridUnit::Month, At(2026, 1, 1), At(2026, 2, 1), At(2026, 1, 1), At(2027, 1, 1)},
    };
    for (const Case& c : cases) {
        TTimeGridLayout layout;
        TTimeGridParams params;
        params.Date = wednesday;
        params.MajorUnit = c.major;
        // Wide enough for more than one major unit of each.
        params.Width = params.ResourceHeaderWidth + 35 * 70;
        layout.Calculate(params, {});
        SCOPED_TRACE(static_cast<int>(c.major));
        EXPECT_EQ(layout.MinorUnit(), c.minor);
        ASSERT_EQ(layout.Columns().size(), 70u);
        // Moments are days held as floating-point numbers, and an hour is 1/24, which has no exact
        // binary value. The tolerance of 1e-9 day is less than a tenth of a millisecond.
        EXPECT_NEAR(layout.Columns()[0].Start, c.firstColumn, 1e-9);
        EXPECT_NEAR(layout.Columns()[1].Start, c.secondColumn, 1e-9);
        EXPECT_EQ(layout.Columns()[1].Left - layout.Columns()[0].Left, 35);
        ASSERT_GE(layout.MajorCells().size(), 2u);
        EXPECT_NEAR(layout.MajorCells()[0].Start, c.firstMajor, 1e-9);
        EXPECT_NEAR(layout.MajorCells()[1].Start, c.secondMajor, 1e-9);
        EXPECT_EQ(layout.MajorCells()[0].Rect.left(), params.ResourceHeaderWidth);
        // A major cell has to begin on a column's border. The borders lie at 100 + 35n, so the
        // remainder by 35 is 30 for each of them; the second week, for example, begins at 100 + 7
        // * 35 = 345.
        EXPECT_EQ(layout.MajorCells()[1].Rect.left() % 35, params.ResourceHeaderWidth % 35);
    }
}

TEST(TimeGridLayout, WorkDaysOnlyAndWorkTimeOnlyLeaveOutTheirColumns)
{
    // The counts follow from the default work time of 8:00 to 17:00, which is nine hourly columns
    // a day, and the default work days Monday to Friday (0x3E sets bits 1 to 5). Both limits
    // together leave 5 * 9 = 45 columns.
    struct Case {
        TTimeGridUnit major;
        bool workDays, workTime;
        int columnsOfFirstWeek;  // of Monday 9 .. Sunday 15 February
        TDateTime firstColumn;
    } cases[] = {
        {TTimeGridUnit::Week, false, false, 7, kGroupMonday},
        {TTimeGridUnit::Week, true, false, 5, kGroupMonday},
        {TTimeGridUnit::Day, false, false, 7 * 24, kGroupMonday},
        {TTimeGridUnit::Day, false, true, 7 * 9, At(2026, 2, 9, 8)},
        {TTimeGridUnit::Day, true, true, 5 * 9, At(2026, 2, 9, 8)},
    };
    for (const Case& c : cases) {
        TTimeGridLayout layout;
        TTimeGridParams params;
        params.Date = kGroupMonday;
        params.MajorUnit = c.major;
        params.WorkDaysOnly = c.workDays;
        params.WorkTimeOnly = c.workTime;
        // The whole first week has to fit for its columns to be counted. The largest case needs 7
        // * 24 = 168 of them, and 400 leaves room to check later weeks too.
        params.Width = params.ResourceHeaderWidth + 35 * 400;
        layout.Calculate(params, {});
        int inWeek = 0;
        for (const TTimeGridColumn& column : layout.Columns()) {
            // Dates count in days, so adding 7 gives the Monday after; columns from there on are
            // checked below but not counted.
            if (column.Start < kGroupMonday + 7)
                ++inWeek;
            // The loop looks for Sundays alone. A Saturday column in the first week would show in
            // the count after the loop, 6 instead of 5.
            if (c.workDays) {
                EXPECT_NE(DayOfWeek(column.Start), 1);
            }
            if (c.workTime) {
                // The fraction of the day times 24 is the hour at which the column starts. The
                // last column allowed starts at 16:00, since one starting at 17:00 would lie
                // outside the work time. The small margin keeps a rounded 8:00 from failing and a
                // rounded 17:00 from passing.
                const double hour = (column.Start - std::floor(column.Start)) * 24;
                EXPECT_GE(hour, 8 - 1e-6);
                EXPECT_LT(hour, 17 - 1e-6);
            }
        }
        EXPECT_EQ(inWeek, c.columnsOfFirstWeek) << static_cast<int>(c.major) << c.workDays << c.workTime;
        EXPECT_NEAR(layout.Columns().front().Start, c.firstColumn, 1e-9);
    }
}

// One event for each resource and one without any, so rows, box heights and the repeated event are
// all checked on the same layout.
TEST(TimeGridLayout, ResourcesAreRowsAndAnEventHasAtMostThreeTextLinesAndItsDetailLine)
{
    TSchedulerStorage storage;
    addFor(storage, "Short", At(2026, 2, 10, 9), At(2026, 2, 10, 10), "ann");
    addFor(storage, "Long", At(2026, 2, 11), At(2026, 2, 13), "bob");
    addFor(storage, "Shared", At(2026, 2, 12, 9), At(2026, 2, 12, 10), "");
    TTimeGridLayout layout;
    TTimeGridParams params;
    params.Date = kGroupMonday;
    params.Resources = resources({"ann", "bob"});
    // Stands in for measuring real text and ignores the width. "Long" asks for 7 lines, more than
    // MaxTextLines, so the layout has to cut it to 3.
    params.TextLines = [](const TSchedulerEvent& Event, int) { return Event.Caption() == QLatin1String("Long") ? 7 : 1; };
    layout.Calculate(params, eventsOf(storage));
    ASSERT_EQ(layout.RowCount(), 2);
    const auto lng = piecesOf(layout.Events(), "Long");
    ASSERT_EQ(lng.size(), 1u);
    // Three text lines and the detail line take 4 * 16 = 64 pixels, less one that the box leaves
    // free: 63. "Short" has one text line and its detail line, which gives 31.
    EXPECT_EQ(lng[0]->Rect.height(), 4 * params.LineHeight - 1);
    EXPECT_EQ(piecesOf(layout.Events(), "Short")[0]->Rect.height(), 2 * params.LineHeight - 1);
    // Two days of a week of days: 70 pixels from Wednesday's column.
    EXPECT_EQ(lng[0]->Rect.left() - 1, params.ResourceHeaderWidth + 2 * 35);
    EXPECT_EQ(lng[0]->Rect.width() + 1, 70);
    EXPECT_TRUE(layout.RowRect(1).contains(lng[0]->Rect));
    EXPECT_EQ(piecesOf(layout.Events(), "Shared").size(), 2u);
    EXPECT_EQ(layout.HitTest(lng[0]->Rect.center()).ResourceID, "bob");
    // An x of 10 lies in the captions left of the timeline, which are 100 pixels wide, so a click
    // on a row's caption has to answer its resource as well.
    EXPECT_EQ(layout.HitTest(QPoint(10, layout.RowRect(0).center().y())).ResourceID, "ann");
}

// ---- The year view.

TEST(YearViewLayout, MonthsAreRowsAlignedOnTheWeekdaysOfTheStartOfTheWeek)
{
    // The first columns count from 0 for Monday to 6 for Sunday. A leap year and a common year are
    // both listed, so the length of February shifts the months after it differently.
    struct Case {
        int year;
        int firstColumns[12];
        int february;
    } cases[] = {
        // Python: date(y, m, 1).weekday() for weeks from Monday.
        {2024, {0, 3, 4, 0, 2, 5, 0, 3, 6, 1, 4, 6}, 29},
        {2026, {3, 6, 6, 2, 4, 0, 2, 5, 1, 3, 6, 1}, 28},
    };
    for (const Case& c : cases) {
        TYearViewLayout layout;
        TYearViewParams params;
        params.Year = c.year;
        // A month needs at most 37 columns: one of 31 days that starts in column 6 ends in column
        // 36. At 20 pixels each, a day's x can be turned back into its column by dividing by 20.
        params.Width = params.MonthCaptionWidth + 37 * 20;
        layout.Calculate(params, {});
        for (int month = 1; month <= 12; ++month) {
            EXPECT_EQ(layout.FirstColumn(month), c.firstColumns[month - 1]) << c.year << "-" << month;
            const QRect last = layout.DayRect(month, layout.DaysIn(month));
            EXPECT_LT(last.right(), params.MonthCaptionWidth + 37 * 20);
            // Checks the alignment from the other end: the column of the month's last day must
            // carry the weekday the calendar gives for that date.
            EXPECT_EQ(layout.WeekDayOfColumn((last.left() - params.MonthCaptionWidth) / 20),
                      DayOfWeek(EncodeDate(c.year, month, layout.DaysIn(month))));
        }
        EXPECT_EQ(layout.DaysIn(2), c.february);
        // A day the month does not have answers an empty rectangle; 30 February is missing in both
        // years.
        EXPECT_TRUE(layout.DayRect(2, 30).isEmpty());
        EXPECT_EQ(layout.HitTest(layout.DayRect(2, c.february).center()).Day, EncodeDate(c.year, 2, c.february));
    }
    // From Sunday, 1 January 2026 (a Thursday) moves one column on.
    TYearViewLayout sunday;
    // Only the start of the week is set, so the expected column depends on the default year of the
    // params. Counting from Sunday as 0, a Thursday is column 4.
    TYearViewParams params;
    params.StartOfWeek = 1;
    sunday.Calculate(params, {});
    EXPECT_EQ(sunday.FirstColumn(1), 4);
    EXPECT_EQ(sunday.WeekDayOfColumn(0), 1);
}

// An event over the end of a month is split, because each month is a row of its own. February 2024
// has 29 days, so the split also shows that the leap day is covered.
TEST(YearViewLayout, EventsAreBarsWithinTheMonthsTheyTouch)
{
    TSchedulerStorage storage;
    AddEvent(storage, "Holiday", At(2024, 2, 27), At(2024, 3, 3), true);
    AddEvent(storage, "Leap day", At(2024, 2, 29, 9), At(2024, 2, 29, 10));
    TYearViewLayout layout;
    TYearViewParams params;
    params.Year = 2024;
    layout.Calculate(params, eventsOf(storage));
    const auto holiday = piecesOf(layout.Events(), "Holiday");
    ASSERT_EQ(holiday.size(), 2u);
    // In this view a day is numbered month * 100 + day: 27 February is 227 and 2 March is 302. The
    // finish of 3 March is exclusive, so the second piece ends on the 2nd.
    EXPECT_EQ(holiday[0]->FirstDay, 227);
    EXPECT_EQ(holiday[0]->LastDay, 229);
    EXPECT_EQ(holiday[1]->FirstDay, 301);
    EXPECT_EQ(holiday[1]->LastDay, 302);
    EXPECT_EQ(holiday[1]->Occurrence, 1);
    const auto leap = piecesOf(layout.Events(), "Leap day");
    ASSERT_EQ(leap.size(), 1u);
    // The bar of "Holiday" already covers 29 February, so the event of that day has to take the
    // next lane.
    EXPECT_EQ(leap[0]->Lane, 1);
    EXPECT_TRUE(layout.DayRect(2, 29).contains(leap[0]->Rect));
    EXPECT_EQ(layout.HitTest(leap[0]->Rect.center()).Event->Caption(), "Leap day");
}

// ---- The day view grouped, of any days.

TEST(DayViewGrouping, ColumnsByResourceOrByDateWithEventsWithoutAResourceInEveryGroup)
{
    TSchedulerStorage storage;
    addFor(storage, "Ann's", At(2026, 2, 9, 9), At(2026, 2, 9, 10), "ann");
    addFor(storage, "Bob's", At(2026, 2, 10, 9), At(2026, 2, 10, 10), "bob");
    addFor(storage, "Everyone's", At(2026, 2, 10, 11), At(2026, 2, 10, 12), "");
    addFor(storage, "Away", At(2026, 2, 9), At(2026, 2, 11), "ann", true);
    // "Away" is Ann's for both days. By resource her two columns are neighbours and one bar covers
    // them; by date Bob's Monday column stands between them, so the bar breaks into two pieces.
    // Without grouping the resource plays no part and the bar is whole again.
    struct Case {
        TSchedulerGrouping grouping;
        // The columns' day and resource, left to right.
        std::vector<std::pair<TDateTime, QString>> columns;
        int awayPieces;
    } cases[] = {
        {TSchedulerGrouping::Resource,
         {{kGroupMonday, "ann"}, {kGroupMonday + 1, "ann"}, {kGroupMonday, "bob"}, {kGroupMonday + 1, "bob"}},
         1},
        {TSchedulerGrouping::Date,
         {{kGroupMonday, "ann"}, {kGroupMonday, "bob"}, {kGroupMonday + 1, "ann"}, {kGroupMonday + 1, "bob"}},
         2},
        {TSchedulerGrouping::None, {{kGroupMonday, ""}, {kGroupMonday + 1, ""}}, 1},
    };
    for (const Case& c : cases) {
        TDayViewLayout layout;
        TDayViewParams params;
        params.FirstDay = kGroupMonday;
        params.DayCount = 2;
        params.Width = 800;
        params.Grouping = c.grouping;
        params.Resources = resources({"ann", "bob"});
        layout.Calculate(params, eventsOf(storage));
        SCOPED_TRACE(static_cast<int>(c.grouping));
        // The loop indexes the expected columns by the layout's column number, so a different
        // count has to stop the test first.
        ASSERT_EQ(layout.ColumnCount(), static_cast<int>(c.columns.size()));
        for (int column = 0; column < layout.ColumnCount(); ++column) {
            EXPECT_EQ(layout.Day(column), c.columns[static_cast<size_t>(column)].first);
            EXPECT_EQ(layout.ColumnResourceID(column), c.columns[static_cast<size_t>(column)].second);
            // A click in a column answers its resource.
            const THitInfo hit = layout.HitTest(layout.CellRect(column, 4).center());
            EXPECT_EQ(hit.Part, THitPart::Cell);
            EXPECT_EQ(hit.ResourceID, c.columns[static_cast<size_t>(column)].second);
        }
        // "Everyone's" lies on one day only, so it has one piece for each resource, or a single
        // one when there are no groups.
        const int groups = c.grouping == TSchedulerGrouping::None ? 1 : 2;
        EXPECT_EQ(static_cast<int>(piecesOf(layout.Events(), "Everyone's").size()), groups);
        EXPECT_EQ(static_cast<int>(piecesOf(layout.Events(), "Away").size()), c.awayPieces);
        // Both groupings make two groups of two columns (two days for each resource or two
        // resources for each day), so the border lies between columns 1 and 2 either way.
        if (c.grouping != TSchedulerGrouping::None) {
            // The group separator of 5 pixels stands between the groups.
            EXPECT_EQ(layout.ColumnLeft(2) - (layout.ColumnLeft(1) + layout.ColumnWidth()), 5);
            // Two pixels left of column 2 is inside the gap of 5, which belongs to no cell; a
            // click there must not pick the resource on either side.
            EXPECT_EQ(layout.HitTest(QPoint(layout.ColumnLeft(2) - 2, layout.TimeTop() + 10)).Part, THitPart::None);
            EXPECT_FALSE(layout.GroupHeaderRect(1).isEmpty());
            for (const TLaidOutEvent* piece : piecesOf(layout.Events(), "Ann's"))
                EXPECT_EQ(layout.HitTest(piece->Rect.center()).ResourceID, "ann");
        }
    }
}

// Columns come from a list of chosen days with gaps in it, so the number of a column no longer
// follows from the distance between dates.
TEST(DayViewGrouping, AnyDaysOfTheSelectionStandSideBySideInDateOrder)
{
    TSchedulerStorage storage;
    AddEvent(storage, "Span", At(2026, 2, 9), At(2026, 2, 13), true);
    TDayViewLayout layout;
    TDayViewParams params;
    // Given out of order on purpose: the columns must come out as 9, 10, 12 and 20 February.
    params.Days = {At(2026, 2, 12), kGroupMonday, At(2026, 2, 10), At(2026, 2, 20)};
    layout.Calculate(params, eventsOf(storage));
    ASSERT_EQ(layout.ColumnCount(), 4);
    EXPECT_EQ(layout.Day(0), kGroupMonday);
    EXPECT_EQ(layout.Day(3), At(2026, 2, 20));
    // The bar covers the three selected days it spans, side by side.
    const auto span = piecesOf(layout.Events(), "Span");
    // The event also covers 11 February, which is not shown. The bar stays in one piece since the
    // columns of the 9th, 10th and 12th are neighbours.
    ASSERT_EQ(span.size(), 1u);
    EXPECT_EQ(span[0]->FirstDay, 0);
    EXPECT_EQ(span[0]->LastDay, 2);
}

TEST(DayViewGrouping, FourResourcesThreePerPageWithTheNavigatorPaging)
{
    TResourceNavigatorModel navigator;
    navigator.SetPerPage(3);
    navigator.SetCount(4);
    // Under Auto the navigator shows because 4 resources do not fit on a page of 3; Never hides it
    // all the same.
    EXPECT_TRUE(navigator.Visible());
    navigator.Visibility = TResourceNavigatorVisibility::Never;
    EXPECT_FALSE(navigator.Visible());
    navigator.Visibility = TResourceNavigatorVisibility::Auto;
    // The steps run on one navigator, so each starts from the state the one before left, and their
    // order matters. The first resource shown can be at most count less page size, here 4 - 3 = 1,
    // which is why NextPage goes to 1 and not 3. ShowMore makes the page 4, which pulls the first
    // back to 0.
    struct Step {
        TResourceNavigatorButton button;
        int first, perPage;
        bool changed;
    } steps[] = {
        {TResourceNavigatorButton::Previous, 0, 3, false},
        {TResourceNavigatorButton::Next, 1, 3, true},
        {TResourceNavigatorButton::Next, 1, 3, false},
        {TResourceNavigatorButton::First, 0, 3, true},
        {TResourceNavigatorButton::NextPage, 1, 3, true},
        {TResourceNavigatorButton::PreviousPage, 0, 3, true},
        {TResourceNavigatorButton::Last, 1, 3, true},
        {TResourceNavigatorButton::ShowMore, 0, 4, true},
        {TResourceNavigatorButton::ShowMore, 0, 4, false},
        {TResourceNavigatorButton::ShowFewer, 0, 3, true},
    };
    for (const Step& step : steps) {
        // Click answers whether anything changed, so a button already at its limit, such as
        // Previous at the first resource, gives false.
        EXPECT_EQ(navigator.Click(step.button), step.changed) << ResourceNavigatorHint(step.button).toStdString();
        EXPECT_EQ(navigator.First(), step.first);
        EXPECT_EQ(navigator.PerPage(), step.perPage);
    }
    // The page gives the day view its three groups.
    const auto all = resources({"a", "b", "c", "d"});
    navigator.Click(TResourceNavigatorButton::Last);
    // The caller cuts the page out of the full list and the layout sees only those groups. After
    // Last this is elements 1 to 3, "b" to "d"; First plus Shown must not pass the end of the
    // list.
    const std::vector<TGroupResource> page(all.begin() + navigator.First(), all.begin() + navigator.First() + navigator.Shown());
    TDayViewLayout layout;
    TDayViewParams params;
    params.Grouping = TSchedulerGrouping::Resource;
    params.Resources = page;
    layout.Calculate(params, {});
    ASSERT_EQ(layout.ColumnCount(), 3);
    EXPECT_EQ(layout.ColumnResourceID(0), "b");
    EXPECT_EQ(layout.ColumnResourceID(2), "d");
    // Listed in the order of the button enum, since the loop turns the index into a button. A
    // button added or moved there needs the same change here.
    const char* hints[] = {"First Resource", "Previous Page of Resources", "Previous", "Next Resource",
                           "Next Page of Resources", "Last Resource", "Show Fewer Resources", "Show More Resources"};
    for (int i = 0; i < kResourceNavigatorButtonCount; ++i)
        EXPECT_EQ(ResourceNavigatorHint(static_cast<TResourceNavigatorButton>(i)), QLatin1String(hints[i]));
}

// ---- The second time ruler.

TEST(SecondTimeRuler, AZoneFiveHoursThirtyMinutesAwayShowsItsOwnHoursAndMinutes)
{
    // The first argument is the step in minutes and the second the minutes by which the zone is
    // ahead. A step of 30 gives 24 * 60 / 30 = 48 texts, one for each local step from midnight.
    const auto local = TimeRulerTexts(30, 0);
    const auto india = TimeRulerTexts(30, 5 * 60 + 30);
    ASSERT_EQ(india.size(), 48u);
    EXPECT_EQ(local[0], "00:00");
    EXPECT_EQ(india[0], "05:30");
    EXPECT_EQ(india[1], "06:00");
    // Step 37 is 37 * 30 = 1110 minutes, or 18:30; with 5:30 added it reaches 24:00 and has to
    // wrap to 00:00.
    EXPECT_EQ(india[37], "00:00");  // 18:30 here
    // The wrap the other way: 2:00 less 3:30 is 90 minutes before midnight, so 22:30 of the day
    // before.
    EXPECT_EQ(TimeRulerTexts(60, -(3 * 60 + 30))[2], "22:30");
    // The finer steps write the hours only.
    const auto fine = TimeRulerTexts(15, 5 * 60 + 30);
    EXPECT_EQ(fine[0], "05:30");
    EXPECT_TRUE(fine[1].isEmpty());

    // The table's zone of Kolkata stands 5:30 ahead of UTC all year.
    int kolkata = -1;
    // Looked up by its id, so the check does not depend on the zone's place in the table; -1
    // remains if it is missing.
    for (int i = 0; i < AdditionalTimeZoneCount(); ++i)
        if (AdditionalTimeZoneId(i) == "Asia/Kolkata")
            kolkata = i;
    ASSERT_GE(kolkata, 0);
    EXPECT_EQ(AdditionalTimeZoneId(30), "Europe/London");
    // The two indexes just outside the table, one below and one above, both fall back to UTC.
    EXPECT_EQ(AdditionalTimeZoneId(-1), "UTC");
    EXPECT_EQ(AdditionalTimeZoneId(AdditionalTimeZoneCount()), "UTC");
    const TDateTime at = At(2026, 1, 15, 12);
    // Each offset is measured against the zone of the machine that runs the test, so taking one
    // from the other cancels it: (330 - here) - (0 - here) = 330 wherever it runs.
    EXPECT_EQ(AdditionalTimeZoneOffsetMinutes(kolkata, at) - TimeZoneOffsetMinutes("UTC", at), 330);
    // TimeZoneOffsetMinutes quietly uses UTC for an id the system does not know, so a misspelt
    // entry would only show as a wrong ruler. This loop makes it fail by name; it needs a system
    // time-zone database that holds each of the ids.
    for (int i = 0; i < AdditionalTimeZoneCount(); ++i)
        EXPECT_TRUE(QTimeZone(AdditionalTimeZoneId(i)).isValid()) << AdditionalTimeZoneId(i).toStdString();
    // The layout makes room for both rulers.
    TDayViewLayout layout;
    TDayViewParams params;
    params.SecondRuler = true;
    layout.Calculate(params, {});
    // The first day column starts where the second ruler ends, both rulers having the same width.
    EXPECT_EQ(layout.ColumnLeft(0), 2 * params.RulerWidth);
}

}  // namespace

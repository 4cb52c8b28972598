// The day and month layouts and their hit tests, headless, as tables.
#include "platform/scheduler/day_view_layout.h"
#include "platform/scheduler/month_view_layout.h"

#include "testing/support/python_reference.h"
#include "platform/scheduler/scheduler_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Collects the storage's own event pointers in index order. They are raw pointers, so the storage
// has to outlive any layout calculated from them.
std::vector<const TSchedulerEvent*> allEvents(const TSchedulerStorage& storage)
{
    std::vector<const TSchedulerEvent*> events;
    for (int i = 0; i < storage.EventCount(); ++i)
        events.push_back(storage.Event(i));
    return events;
}

// Finds one piece of an event by caption and Occurrence, where 0 is the first piece of an event
// that was cut up. The result points into the given vector, so it goes stale when the layout is
// calculated again, and it is null when nothing matches.
const TLaidOutEvent* pieceOf(const std::vector<TLaidOutEvent>& pieces, const QString& caption, int occurrence = 0)
{
    for (const TLaidOutEvent& piece : pieces)
        if (piece.Event->Caption() == caption && piece.Occurrence == occurrence)
            return &piece;
    return nullptr;
}

// Monday 9 February 2026.
const TDateTime kMonday = At(2026, 2, 9);

// The three morning events form a chain: B overlaps both A and C, so all three share a lane count
// of 2 although A and C never meet. D stands apart and has a lane count of 1.
TEST(DayViewLayout, OverlappingEventsTakeTheFirstLaneFreeAtTheirStart)
{
    TSchedulerStorage storage;
    AddEvent(storage, "A", At(2026, 2, 9, 10), At(2026, 2, 9, 11));
    AddEvent(storage, "B", At(2026, 2, 9, 10, 30), At(2026, 2, 9, 11, 30));
    // C starts at the minute A finishes. Touching is not overlapping, so lane 0 is free again and
    // no third lane is opened.
    AddEvent(storage, "C", At(2026, 2, 9, 11), At(2026, 2, 9, 12));
    AddEvent(storage, "D", At(2026, 2, 9, 14), At(2026, 2, 9, 15));
    TDayViewLayout layout;
    TDayViewParams params;
    params.FirstDay = kMonday;
    layout.Calculate(params, allEvents(storage));
    struct Case {
        const char* caption;
        int lane, lanes;
    } cases[] = {{"A", 0, 2}, {"B", 1, 2}, {"C", 0, 2}, {"D", 0, 1}};
    for (const Case& c : cases) {
        const TLaidOutEvent* piece = pieceOf(layout.Events(), c.caption);
        // An assertion rather than an expectation, because the piece is dereferenced next.
        ASSERT_NE(piece, nullptr) << c.caption;
        EXPECT_EQ(piece->Lane, c.lane) << c.caption;
        EXPECT_EQ(piece->LaneCount, c.lanes) << c.caption;
    }
    // Placed by their times: 10:00 is line 20 of the half-hour ruler.
    const TLaidOutEvent* a = pieceOf(layout.Events(), "A");
    EXPECT_EQ(a->Rect.top(), layout.TimeTop() + 20 * params.LineHeight);
    // One hour is two lines of the half-hour ruler.
    EXPECT_EQ(a->Rect.height(), 2 * params.LineHeight);
    // Lanes lie side by side without sharing a pixel column: A ends strictly left of where B
    // begins.
    EXPECT_LT(a->Rect.right(), pieceOf(layout.Events(), "B")->Rect.left());
}

// Day numbers count from FirstDay, so with Monday as 0 the event of Tuesday 23:00 to Wednesday
// 01:00 gives piece 0 on day 1 and piece 1 on day 2.
TEST(DayViewLayout, AnEventAcrossMidnightShowsInEveryDayItTouches)
{
    TSchedulerStorage storage;
    AddEvent(storage, "Night", At(2026, 2, 10, 23), At(2026, 2, 11, 1));
    TDayViewLayout layout;
    TDayViewParams params;
    params.FirstDay = kMonday;
    params.DayCount = 5;
    layout.Calculate(params, allEvents(storage));
    // The exact count also shows that none of the other three days received a piece.
    ASSERT_EQ(layout.Events().size(), 2u);
    const TLaidOutEvent* first = pieceOf(layout.Events(), "Night", 0);
    const TLaidOutEvent* second = pieceOf(layout.Events(), "Night", 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->FirstDay, 1);
    EXPECT_EQ(second->FirstDay, 2);
    // QRect's bottom() is top + height - 1, so one is added to compare it with a height: the first
    // piece runs down to the end of its day.
    EXPECT_EQ(first->Rect.bottom() + 1, layout.ContentHeight());
    EXPECT_EQ(second->Rect.top(), layout.TimeTop());
    EXPECT_EQ(second->Rect.height(), 2 * params.LineHeight);  // its hour after midnight
}

TEST(DayViewLayout, AllDayAndLongEventsGoToTheBand)
{
    TSchedulerStorage storage;
    AddEvent(storage, "Holiday", At(2026, 2, 10), At(2026, 2, 11), true);
    // Trip carries no all-day flag. It reaches the band by its length of three days, and noon to
    // noon it touches four days, 0 to 3.
    AddEvent(storage, "Trip", At(2026, 2, 9, 12), At(2026, 2, 12, 12));
    AddEvent(storage, "Short", At(2026, 2, 10, 9), At(2026, 2, 10, 10));
    TDayViewLayout layout;
    TDayViewParams params;
    params.FirstDay = kMonday;
    params.DayCount = 5;
    layout.Calculate(params, allEvents(storage));
    const TLaidOutEvent* trip = pieceOf(layout.Events(), "Trip");
    const TLaidOutEvent* holiday = pieceOf(layout.Events(), "Holiday");
    ASSERT_TRUE(trip && holiday);
    EXPECT_TRUE(trip->InAllDayBand);
    EXPECT_EQ(trip->FirstDay, 0);
    EXPECT_EQ(trip->LastDay, 3);
    // Trip was added after Holiday but starts a day earlier, so it gets the upper row. Holiday
    // meets it on day 1 and moves to row 1.
    EXPECT_EQ(trip->Lane, 0);
    EXPECT_TRUE(holiday->InAllDayBand);
    EXPECT_EQ(holiday->FirstDay, 1);
    EXPECT_EQ(holiday->LastDay, 1);  // its finish, midnight, is not a day of it
    EXPECT_EQ(holiday->Lane, 1);
    EXPECT_EQ(layout.AllDayRowCount(), 2);
    // The timed part begins below the header and the band, which is two rows high here, so band
    // events push the ruler down.
    EXPECT_EQ(layout.TimeTop(), params.HeaderHeight + 2 * params.LineHeight);
    EXPECT_FALSE(pieceOf(layout.Events(), "Short")->InAllDayBand);
}

// The line count is the 1440 minutes of a day divided by the scale: 1440 / 20 = 72. The scale of
// 45 is the exception: it would give 32 lines, but the layout answers with the 48 of the half-hour
// scale.
TEST(DayViewLayout, TheTimeScaleGivesTheLineCountAndTheHeight)
{
    struct Case {
        int scale, lines;
    } cases[] = {{60, 24}, {30, 48}, {20, 72}, {15, 96}, {10, 144}, {6, 240}, {5, 288}, {45, 48}};
    for (const Case& c : cases) {
        TDayViewLayout layout;
        TDayViewParams params;
        params.TimeScale = c.scale;
        layout.Calculate(params, {});
        EXPECT_EQ(layout.LineCount(), c.lines) << c.scale;
        // The extra line is the all-day band, which keeps one row even when there are no events.
        EXPECT_EQ(layout.ContentHeight(), params.HeaderHeight + params.LineHeight * (1 + c.lines)) << c.scale;
    }
}

TEST(DayViewLayout, HitTestsGiveDayTimeAndPart)
{
    TSchedulerStorage storage;
    TSchedulerEvent* event = AddEvent(storage, "A", At(2026, 2, 10, 10), At(2026, 2, 10, 11));
    TDayViewLayout layout;
    TDayViewParams params;
    params.FirstDay = kMonday;
    params.DayCount = 5;
    // A ruler of 52 pixels and five days of 100 make the columns easy to work out: day d begins at
    // x = 52 + 100 * d.
    params.Width = 52 + 5 * 100;
    layout.Calculate(params, allEvents(storage));
    const QRect rect = pieceOf(layout.Events(), "A")->Rect;
    const int top = layout.TimeTop();
    struct Case {
        const char* name;
        QPoint point;
        THitPart part;
        TDateTime day, time;
    } cases[] = {
        {"first cell's corner", {52, top}, THitPart::Cell, kMonday, kMonday},
        {"last pixel of the first line", {151, top + 19}, THitPart::Cell, kMonday, kMonday},
        {"border to the second line and day", {152, top + 20}, THitPart::Cell, kMonday + 1, At(2026, 2, 10, 0, 30)},
        {"noon of Friday", {52 + 4 * 100 + 50, top + 24 * 20}, THitPart::Cell, kMonday + 4, At(2026, 2, 13, 12)},
        {"the header", {60, 5}, THitPart::Header, kMonday, kMonday},
        {"the all-day band", {260, params.HeaderHeight}, THitPart::AllDayCell, kMonday + 2, kMonday + 2},
        {"the event's top edge", {rect.center().x(), rect.top()}, THitPart::EventTop, kMonday + 1, kMonday + 1},
        {"just below the top edge", {rect.center().x(), rect.top() + 4}, THitPart::EventBody, kMonday + 1, kMonday + 1},
        {"the event's body", rect.center(), THitPart::EventBody, kMonday + 1, kMonday + 1},
        {"the event's bottom edge", {rect.center().x(), rect.bottom()}, THitPart::EventBottom, kMonday + 1, kMonday + 1},
        {"the last pixel above the bottom edge", {rect.center().x(), rect.bottom() - 4}, THitPart::EventBody, kMonday + 1, kMonday + 1},
        {"the ruler", {10, top + 50}, THitPart::None, 0, 0},
        {"below the last line", {60, layout.ContentHeight()}, THitPart::None, 0, 0},
    };
    for (const Case& c : cases) {
        const THitInfo hit = layout.HitTest(c.point);
        EXPECT_EQ(hit.Part, c.part) << c.name;
        EXPECT_EQ(hit.Day, c.day) << c.name;
        // Times are fractions of a day in floating point, so they are compared with a tolerance;
        // 1e-9 of a day is less than a tenth of a millisecond.
        EXPECT_NEAR(hit.Time, c.time, 1e-9) << c.name;
        // A hit that is not on an event must report the storage id 0, so one check serves all the
        // cases.
        EXPECT_EQ(hit.StorageId, hit.OnEvent() ? event->StorageId() : 0) << c.name;
        // The params name no resources, so no hit may carry a resource id.
        EXPECT_TRUE(hit.ResourceID.isEmpty()) << c.name;
    }
}

// ---- The month view.

// Python's calendar module's grid of a month, as "YYYY-MM-DD" lines, six weeks.
std::vector<std::string> pythonMonthGrid(int firstWeekday)
{
    // Python returns whole weeks but just as many as the month needs: five for February 2026 from
    // Monday, four from Sunday. The script therefore takes the first date and counts 42 days on
    // from it, to match the six rows of the layout.
    const std::string output = RunPython(
        "import calendar,datetime\n"
        "weeks=calendar.Calendar(" + std::to_string(firstWeekday) + ").monthdatescalendar(2026,2)\n"
        "d=weeks[0][0]\n"
        "for i in range(42): print((d+datetime.timedelta(days=i)).isoformat())\n");
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Pads the year to four digits and month and day to two, so the text can be compared directly with
// Python's isoformat. The ten characters and the terminator fit the buffer.
std::string isoDate(TDateTime day)
{
    const DateParts parts = DecodeDate(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    return text;
}

TEST(MonthViewLayout, TheFebruary2026GridForBothWeekStarts)
{
    // The two sides number weekdays differently, so each case holds both: Monday is 2 here and 0
    // in Python, Sunday is 1 here and 6 in Python.
    struct Case {
        int startOfWeek;  // 1 Sunday .. 7 Saturday
        int pythonFirstWeekday;  // 0 Monday .. 6 Sunday
        const char* firstCell;
    } cases[] = {{2, 0, "2026-01-26"}, {1, 6, "2026-02-01"}};
    for (const Case& c : cases) {
        TMonthViewLayout layout;
        TMonthViewParams params;
        // A day in the middle of the month, to show that the grid depends on the month and not on
        // the day passed in.
        params.Month = At(2026, 2, 17);
        params.StartOfWeek = c.startOfWeek;
        layout.Calculate(params, {});
        const std::vector<std::string> expected = pythonMonthGrid(c.pythonFirstWeekday);
        // Stops the test before the loop below indexes 42 entries.
        ASSERT_EQ(expected.size(), 42u);
        EXPECT_EQ(isoDate(layout.FirstDate()), c.firstCell);
        for (int i = 0; i < 42; ++i)
            EXPECT_EQ(isoDate(layout.Day(i)), expected[static_cast<size_t>(i)]) << c.startOfWeek << " cell " << i;
    }
}

TEST(MonthViewLayout, WeekNumbersFollowTheFirstWeekRule)
{
    // Monday weeks with four days in the new year are ISO weeks: Python's isocalendar.
    const std::string output = RunPython(
        "import datetime\n"
        "d=datetime.date(2020,12,21)\n"
        "print(' '.join(str((d+datetime.timedelta(days=7*i)).isocalendar()[1]) for i in range(60)))\n");
    // Sixty Mondays from 21 December 2020 reach into February 2022. They cross two turns of the
    // year, one of them after a year with 53 ISO weeks.
    std::string ours;
    for (int i = 0; i < 60; ++i)
        ours += (i ? " " : "") + std::to_string(WeekOfYear(At(2020, 12, 21) + 7 * i, 2, 3));
    // Python's print ends its line with a newline, so one is added to our text.
    EXPECT_EQ(ours + "\n", output);
    // 1 January 2021 is a Friday: its week is week 1 by the first rule, the
    // last week of 2020 by the other two.
    struct Case {
        int rule;
        TDateTime day;
        int week;
    } cases[] = {{1, At(2021, 1, 1), 1}, {0, At(2021, 1, 1), 1}, {2, At(2021, 1, 1), 52}, {3, At(2021, 1, 1), 53},
                 {2, At(2021, 1, 4), 1}, {1, At(2021, 1, 4), 2}};
    // Rule 0 is expected to act like rule 1. Under rule 2 the first full week starts on Monday 4
    // January 2021, so that day is week 1, while rule 1 has already counted the week of 1 January
    // and gives 2.
    for (const Case& c : cases)
        EXPECT_EQ(WeekOfYear(c.day, 2, c.rule), c.week) << c.rule;
    TMonthViewLayout layout;
    TMonthViewParams params;
    params.Month = At(2026, 2, 1);
    params.FirstWeekOfYear = 3;
    layout.Calculate(params, {});
    // Row 0 starts on 26 January 2026, ISO week 5; row 5 starts five weeks later on 2 March, week
    // 10.
    EXPECT_EQ(layout.WeekNumber(0), 5);
    EXPECT_EQ(layout.WeekNumber(5), 10);
}

TEST(MonthViewLayout, EventsOfSeveralDaysAreBarsAcrossTheirDaysInEachWeekRow)
{
    TSchedulerStorage storage;
    // Friday 6 to Tuesday 10 February (finish Wednesday 00:00).
    AddEvent(storage, "Trip", At(2026, 2, 6), At(2026, 2, 11), true);
    AddEvent(storage, "Dentist", At(2026, 2, 10, 10), At(2026, 2, 10, 10, 30));
    TMonthViewLayout layout;
    TMonthViewParams params;
    params.Month = At(2026, 2, 1);
    layout.Calculate(params, allEvents(storage));
    // Monday start: the grid starts 26 January; 6 February is cell 11.
    const TLaidOutEvent* first = pieceOf(layout.Events(), "Trip", 0);
    const TLaidOutEvent* second = pieceOf(layout.Events(), "Trip", 1);
    ASSERT_TRUE(first && second);
    // FirstDay and LastDay are cell numbers of the grid here. Friday to Sunday are cells 11 to 13,
    // and the row ends there, so Monday and Tuesday become a second piece in cells 14 and 15.
    EXPECT_EQ(first->FirstDay, 11);
    EXPECT_EQ(first->LastDay, 13);
    EXPECT_EQ(second->FirstDay, 14);
    EXPECT_EQ(second->LastDay, 15);
    // The bar covers three cells less one pixel at either end.
    EXPECT_EQ(first->Rect.width(), 3 * layout.CellRect(0).width() - 2);
    const TLaidOutEvent* dentist = pieceOf(layout.Events(), "Dentist");
    ASSERT_NE(dentist, nullptr);
    EXPECT_EQ(dentist->FirstDay, 15);
    EXPECT_EQ(dentist->Lane, 1);  // below the bar
    const THitInfo hit = layout.HitTest(dentist->Rect.center());
    EXPECT_EQ(hit.Part, THitPart::EventBody);
    EXPECT_EQ(hit.Day, At(2026, 2, 10));
    // Cell 16 is Wednesday 11 February, the day at whose midnight Trip finishes. The bar must not
    // reach it, so the hit is a plain cell.
    const THitInfo cell = layout.HitTest(layout.CellRect(16).topLeft());
    EXPECT_EQ(cell.Part, THitPart::Cell);
    EXPECT_EQ(cell.Day, At(2026, 2, 11));
}

TEST(MonthViewLayout, ACellWithMoreEventsThanLinesGetsTheMark)
{
    TSchedulerStorage storage;
    // The eight events follow each other hour by hour without overlapping, yet each needs a line
    // of its own in the month cell.
    for (int i = 0; i < 8; ++i)
        AddEvent(storage, QString("E%1").arg(i), At(2026, 2, 10, 8 + i), At(2026, 2, 10, 9 + i));
    TMonthViewLayout layout;
    TMonthViewParams params;
    params.Month = At(2026, 2, 1);
    // Six week rows of four lines each: one line is left for the head of the cell and three for
    // events.
    params.Height = params.HeaderHeight + 6 * 4 * params.LineHeight;  // three event lines a cell
    layout.Calculate(params, allEvents(storage));
    EXPECT_EQ(layout.LinesPerCell(), 3);
    // Events that find no line produce no piece, so three of the eight remain and the mark on cell
    // 15 stands for the other five.
    EXPECT_EQ(layout.Events().size(), 3u);
    EXPECT_TRUE(layout.HasMore(15));
    EXPECT_FALSE(layout.HasMore(14));
    EXPECT_EQ(layout.HitTest(layout.MoreRect(15).center()).Part, THitPart::More);
}

}  // namespace

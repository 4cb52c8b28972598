// The year planner's layout read through its probe, as a table over every
// view of a leap year and a common year: which months show, that every day
// of each shown month has a cell in the column of its weekday (checked
// against QDate, not our own calendar code), the year strips, the day and
// next day a point hits, and the item bars: one bar per month row an item
// touches and overlapping items in lanes of their own.
#include "platform/yearplanner/yearplanner_layout.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

QStringList runProbe(const QStringList& Arguments, int* ExitCode = nullptr)
{
    QProcess probe;
    probe.start(QStringLiteral(YEARPLANNER_PROBE), Arguments);
    EXPECT_TRUE(probe.waitForFinished(30000));
    if (ExitCode)
        *ExitCode = probe.exitCode();
    return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString itemsFile(const QTemporaryDir& Dir, const QString& Lines)
{
    const QString path = Dir.filePath(QStringLiteral("items.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Lines.toUtf8());
    return path;
}

struct TViewCase {
    int View;
    int FirstMonth;
    int MonthCount;
};

const TViewCase kViews[] = {
    {0, 1, 3},  {1, 4, 3},  {2, 7, 3},  {3, 10, 3},  {4, 1, 6},   {5, 7, 6},   {6, 1, 12},
    {7, 1, 1},  {8, 2, 1},  {9, 3, 1},  {10, 4, 1},  {11, 5, 1},  {12, 6, 1},  {13, 7, 1},
    {14, 8, 1}, {15, 9, 1}, {16, 10, 1}, {17, 11, 1}, {18, 12, 1}, {128 + 6, 1, 12},
};

TEST(YearPlannerLayout, EveryViewShowsItsMonthsWithTheWeekdaysInColumns)
{
    for (int year : {2024, 2026})
        for (int weekStart : {2, 1})
            for (const TViewCase& view : kViews) {
                SCOPED_TRACE(QStringLiteral("year %1 view %2 week start %3").arg(year).arg(view.View).arg(weekStart).toStdString());
                const QStringList lines = runProbe({QStringLiteral("--week-start"), QString::number(weekStart),
                                                    QStringLiteral("layout"), QString::number(year),
                                                    QString::number(view.View), QStringLiteral("1000"),
                                                    QStringLiteral("700")});
                std::map<int, int> daysOfMonth;
                std::map<int, std::set<int>> weekdayOfColumn;  // x -> weekdays seen there
                int previousTop = -1;
                for (const QString& line : lines) {
                    const QStringList f = line.split(QLatin1Char(' '));
                    ASSERT_EQ(f[0], QStringLiteral("CELL"));
                    const int month = f[1].toInt(), day = f[2].toInt(), x = f[3].toInt(), y = f[4].toInt();
                    ++daysOfMonth[month];
                    weekdayOfColumn[x].insert(QDate(year, month, day).dayOfWeek());
                    EXPECT_GE(x, TYearPlannerLayout::kMonthNameWidth);
                    EXPECT_GE(y, TYearPlannerLayout::kHeadingBottom);
                    if (day == 1) {
                        EXPECT_GT(y, previousTop);
                        previousTop = y;
                    }
                }
                ASSERT_EQ(int(daysOfMonth.size()), view.MonthCount);
                EXPECT_EQ(daysOfMonth.begin()->first, view.FirstMonth);
                for (const auto& [month, days] : daysOfMonth)
                    EXPECT_EQ(days, QDate(year, month, 1).daysInMonth()) << month;
                // One weekday per column, down all the rows, the first column
                // being the start of the week (QDate: 1 Monday .. 7 Sunday).
                for (const auto& [x, weekdays] : weekdayOfColumn) {
                    ASSERT_EQ(weekdays.size(), 1u) << x;
                    const int column = (x - TYearPlannerLayout::kMonthNameWidth) / 25;
                    const int expected = weekStart == 2 ? column % 7 + 1 : (column + 6) % 7 + 1;
                    EXPECT_EQ(*weekdays.begin(), expected) << x;
                }
            }
}

TEST(YearPlannerLayout, PointsHitTheYearStripsTheDaysAndNothingOutsideThem)
{
    // 2026, full year, 37 columns of (1000 - 40) / 37 = 25 pixels. 1 January
    // 2026 is a Thursday: column 3 when weeks start on Monday.
    struct TCase {
        int X, Y;
        const char* Expected;
    };
    const TCase cases[] = {
        {0, 0, "HIT -1 -1 -1 none previous"},
        {10, 12, "HIT -1 -1 -1 none previous"},
        {11, 5, "HIT -1 -1 -1 none none"},
        {30, 6, "HIT -1 -1 -1 none next"},
        {40, 12, "HIT -1 -1 -1 none next"},
        {41, 6, "HIT -1 -1 -1 none none"},
        {40 + 3 * 25 + 2, 30, "HIT 2026-01-01 2026-01-02 -1 none none"},
        {40 + 2 * 25 + 2, 30, "HIT -1 -1 -1 none none"},           // before the 1st
        {20, 30, "HIT -1 -1 -1 none none"},                         // the month's name
        {40 + 3 * 25 + 2, 15, "HIT -1 -1 -1 none none"},           // the day headings
        {40 + 36 * 25 + 2, 30, "HIT -1 -1 -1 none none"},          // after the 31st
        {40 + 37 * 25 + 2, 30, "HIT -1 -1 -1 none none"},          // right of the grid
    };
    for (const TCase& c : cases) {
        const QStringList lines = runProbe({QStringLiteral("hit"), QStringLiteral("2026"), QStringLiteral("6"),
                                            QStringLiteral("1000"), QStringLiteral("700"), QString::number(c.X),
                                            QString::number(c.Y)});
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0], QString::fromLatin1(c.Expected)) << c.X << "," << c.Y;
    }
    // The last day of a row: 31 December 2026, a Thursday; December starts on a Tuesday (column 1).
    const QStringList last = runProbe({QStringLiteral("hit"), QStringLiteral("2026"), QStringLiteral("18"),
                                       QStringLiteral("1000"), QStringLiteral("700"),
                                       QString::number(40 + 31 * 25 + 1), QStringLiteral("100")});
    ASSERT_EQ(last.size(), 1);
    EXPECT_EQ(last[0], QStringLiteral("HIT 2026-12-31 2027-01-01 -1 none none"));
}

TEST(YearPlannerLayout, ItemsAcrossAMonthEndAndOverlappingItemsGetBarsAndLanes)
{
    QTemporaryDir dir;
    const QString file = itemsFile(dir, QStringLiteral("7 2026-01-29 2026-02-03\n"   // 29 Jan .. 2 Feb
                                                       "1 2026-03-02 2026-03-07\n"
                                                       "2 2026-03-04 2026-03-10\n"
                                                       "3 2026-03-06 2026-03-07\n"
                                                       "4 2026-03-20 2026-03-20\n"   // a one-day event
                                                       "5 2026-04-01 2026-04-01T12:00\n"));
    const QStringList lines = runProbe({QStringLiteral("layout"), QStringLiteral("2026"), QStringLiteral("6"),
                                        QStringLiteral("1000"), QStringLiteral("700"), file});
    std::map<int, std::vector<QStringList>> bars;
    std::map<std::pair<int, int>, std::pair<int, int>> cells;  // (month, day) -> (x, y)
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f[0] == QLatin1String("ITEM"))
            bars[f[1].toInt()].push_back(f);
        else
            cells[{f[1].toInt(), f[2].toInt()}] = {f[3].toInt(), f[4].toInt()};
    }
    // Two bars, in the January and the February rows, from the 29th to the
    // 31st and from the 1st to the 2nd.
    ASSERT_EQ(bars[7].size(), 2u);
    EXPECT_EQ(bars[7][0][2].toInt(), cells[std::make_pair(1, 29)].first);
    EXPECT_EQ(bars[7][0][4].toInt(), 3 * 25);
    EXPECT_EQ(bars[7][1][2].toInt(), cells[std::make_pair(2, 1)].first);
    EXPECT_EQ(bars[7][1][4].toInt(), 2 * 25);
    EXPECT_LT(bars[7][0][3].toInt(), bars[7][1][3].toInt());
    // Three overlapping items in three lanes.
    ASSERT_EQ(bars[1].size(), 1u);
    ASSERT_EQ(bars[2].size(), 1u);
    ASSERT_EQ(bars[3].size(), 1u);
    EXPECT_EQ(bars[1][0][6], QStringLiteral("0"));
    EXPECT_EQ(bars[2][0][6], QStringLiteral("1"));
    EXPECT_EQ(bars[3][0][6], QStringLiteral("2"));
    EXPECT_EQ(bars[1][0][4].toInt(), 5 * 25);
    // A start equal to its end, and an end within the start's day: one day.
    EXPECT_EQ(bars[4][0][4].toInt(), 25);
    EXPECT_EQ(bars[5][0][4].toInt(), 25);
    // The March row grew to hold three lanes.
    EXPECT_GE(cells[std::make_pair(4, 1)].second - cells[std::make_pair(3, 1)].second,
              TYearPlannerLayout::kDayNumberHeight + 3 * TYearPlannerLayout::kLaneHeight);

    // The point on an item's bar: its tag and part.
    const int x = cells[std::make_pair(3, 3)].first + 12;
    const int y = bars[1][0][3].toInt() + 5;
    const QStringList hit = runProbe({QStringLiteral("hit"), QStringLiteral("2026"), QStringLiteral("6"),
                                      QStringLiteral("1000"), QStringLiteral("700"), QString::number(x),
                                      QString::number(y), file});
    ASSERT_EQ(hit.size(), 1);
    EXPECT_EQ(hit[0], QStringLiteral("HIT 2026-03-03 2026-03-04 1 body none"));
    const QStringList start = runProbe({QStringLiteral("hit"), QStringLiteral("2026"), QStringLiteral("6"),
                                        QStringLiteral("1000"), QStringLiteral("700"),
                                        QString::number(cells[std::make_pair(3, 2)].first + 1), QString::number(y), file});
    EXPECT_EQ(start.value(0), QStringLiteral("HIT 2026-03-02 2026-03-03 1 start none"));
    const QStringList finish = runProbe({QStringLiteral("hit"), QStringLiteral("2026"), QStringLiteral("6"),
                                         QStringLiteral("1000"), QStringLiteral("700"),
                                         QString::number(cells[std::make_pair(3, 6)].first + 23), QString::number(y), file});
    EXPECT_EQ(finish.value(0), QStringLiteral("HIT 2026-03-06 2026-03-07 1 finish none"));
}

TEST(YearPlannerLayout, BadArgumentsAreRefused)
{
    int code = 0;
    runProbe({QStringLiteral("layout"), QStringLiteral("1899"), QStringLiteral("6"), QStringLiteral("800"),
              QStringLiteral("600")},
             &code);
    EXPECT_EQ(code, 2);
    runProbe({QStringLiteral("layout"), QStringLiteral("2026"), QStringLiteral("19"), QStringLiteral("800"),
              QStringLiteral("600")},
             &code);
    EXPECT_EQ(code, 2);
    runProbe({QStringLiteral("walk")}, &code);
    EXPECT_EQ(code, 2);
}

TEST(YearPlannerLayout, TheViewTableTakesViewsModulo128AndLeavesOthers)
{
    int first = 5, count = 5;
    EXPECT_FALSE(PlannerViewMonths(19, first, count));
    EXPECT_FALSE(PlannerViewMonths(-1, first, count));
    EXPECT_EQ(first, 5);
    EXPECT_EQ(count, 5);
    EXPECT_TRUE(PlannerViewMonths(128 + 3, first, count));
    EXPECT_EQ(first, 10);
    EXPECT_EQ(count, 3);
}

}  // namespace

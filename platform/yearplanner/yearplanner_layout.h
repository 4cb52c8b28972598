// TYearPlannerLayout: where the year planner control draws everything, as a
// plain class the tests and the probe use without a window. From the top: a
// year strip 12 pixels high ("previous year" at x <= 10, "next year" at
// 30 <= x <= 40), the day headings down to y 18, then one row per month shown.
// A row starts with the month's name in its first 40 pixels; its day cells
// stand in 37 weekday columns, weeks starting on the day the start-of-week
// setting names, so a weekday has the same column in every row. Items are
// bars across their days, one bar per month row they touch, stacked in
// lanes; a row grows to hold its lanes.
//
// Days are TDateTime whole days. An item covers the days from its start's
// day to its end's day, an end at midnight being exclusive (an end one day
// after the start is one day); an item shorter than that still covers its
// start's day.
#pragma once

#include "base/datetime/datetime.h"

#include <QPoint>
#include <QRect>

#include <vector>

// The months a view number shows: views 0 to 3 the quarters, 4 and 5 the
// halves, 6 the year, 7 to 18 the months, all taken modulo 128. False, and
// nothing changed, for any other number.
bool PlannerViewMonths(int View, int& FirstMonth, int& MonthCount);

struct TYearPlannerParams {
    int Year = 2026;
    int FirstMonth = 1;   // 1 .. 12
    int MonthCount = 12;  // 1 .. 12, cut at December
    int Width = 800;
    int Height = 600;
    int StartOfWeek = 2;  // 1 Sunday .. 7 Saturday; 0 (the system's) counts as Monday
};

// What the layout needs of an item.
struct TYearPlannerSpan {
    TDateTime Start = 0;
    TDateTime End = 0;
};

enum class TYearPlannerPart { None, Body, StartEnd, FinishEnd };

// One bar of item Item (its index in the spans given) in month row Row.
struct TYearPlannerBar {
    int Item = -1;
    int Row = 0;
    QRect Rect;
    int Lane = 0;
    bool HasStart = false;   // the bar begins at the item's first day
    bool HasFinish = false;  // the bar ends at the item's last day
};

class TYearPlannerLayout {
public:
    static constexpr int kYearStripHeight = 12;
    static constexpr int kHeadingBottom = 18;
    static constexpr int kMonthNameWidth = 40;
    static constexpr int kColumns = 37;
    static constexpr int kDayNumberHeight = 11;
    static constexpr int kLaneHeight = 14;
    static constexpr int kMinRowHeight = 16;
    // How near a bar's end a point grabs that end.
    static constexpr int kEndGrip = 4;

    void Calculate(const TYearPlannerParams& Params, const std::vector<TYearPlannerSpan>& Items);

    const TYearPlannerParams& Params() const { return FParams; }
    int RowCount() const { return int(FRows.size()); }
    int RowMonth(int Row) const { return FRows[size_t(Row)].Month; }
    QRect RowRect(int Row) const;
    // The month's name cell at the start of a row.
    QRect MonthNameRect(int Row) const;
    int ColumnWidth() const { return FColumnWidth; }
    int ColumnX(int Column) const { return kMonthNameWidth + Column * FColumnWidth; }
    // 1 Sunday .. 7 Saturday.
    int ColumnWeekday(int Column) const;
    QRect CellRect(int Row, int Column) const;
    // The day of a cell, -1 for a cell that holds no day of the row's month.
    TDateTime CellDay(int Row, int Column) const;
    // The row and column of the cell holding Day; False when it is not shown.
    bool CellOfDay(TDateTime Day, int& Row, int& Column) const;
    // The cell under Point; False above the cells, in the month names or
    // past the last row or column.
    bool CellAt(const QPoint& Point, int& Row, int& Column) const;
    // The day under Point and the day after it; -1 for both where no day is.
    void DaysAt(const QPoint& Point, TDateTime& Day, TDateTime& Next) const;
    // The bar under Point (the topmost when bars touch) and the part of it.
    const TYearPlannerBar* BarAt(const QPoint& Point, TYearPlannerPart& Part) const;
    const std::vector<TYearPlannerBar>& Bars() const { return FBars; }
    // The bottom of the last row.
    int ContentHeight() const;
    // The year strip's two click areas.
    static QRect PreviousYearRect() { return QRect(0, 0, 11, kYearStripHeight + 1); }
    static QRect NextYearRect() { return QRect(30, 0, 11, kYearStripHeight + 1); }

    // The first and the last day an item covers (see the file comment).
    static void ItemDays(const TYearPlannerSpan& Item, TDateTime& First, TDateTime& Last);

private:
    struct TRow {
        int Month = 1;
        int Offset = 0;  // the column of the 1st
        int Days = 31;
        int Top = 0;
        int Height = 0;
        int Lanes = 0;
    };
    TYearPlannerParams FParams;
    int FColumnWidth = 1;
    std::vector<TRow> FRows;
    std::vector<TYearPlannerBar> FBars;
};

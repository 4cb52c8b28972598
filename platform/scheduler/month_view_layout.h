// TMonthViewLayout: the month view's grid and events. Six week rows from
// the week holding the first of the month, weeks starting on the day
// "dnStartOfWeek" names (1 Sunday .. 7 Saturday; 0, the system's, counts as
// Monday), week numbers by "dnFirstWeekOfYear" in a column of their own
// while "dnShowWeekNumbers" is on. Each day cell has its day number on its
// first line and one event a line below it; an event of several days is one
// bar across its days within a week row; a cell with more events than lines
// gets a "more" mark.
#pragma once

#include "platform/scheduler/view_layout.h"

#include <vector>

struct TMonthViewParams {
    TDateTime Month = 0;  // any day of the month shown
    int StartOfWeek = 2;
    int FirstWeekOfYear = 0;
    bool ShowWeekNumbers = true;
    int Width = 700;
    int Height = 520;
    int HeaderHeight = 20;  // the weekday captions
    int WeekNumberWidth = 24;
    int LineHeight = 18;
};

class TMonthViewLayout {
public:
    static constexpr int kRows = 6;
    static constexpr int kCells = kRows * 7;

    void Calculate(const TMonthViewParams& Params, const std::vector<const TSchedulerEvent*>& Events);

    const TMonthViewParams& Params() const { return FParams; }
    // The first day of the grid and the day of cell Index (0 .. 41).
    TDateTime FirstDate() const { return FFirstDate; }
    TDateTime Day(int Index) const { return FFirstDate + Index; }
    TDateTime MonthStart() const { return FMonthStart; }
    int WeekNumber(int Row) const { return FWeekNumbers[static_cast<size_t>(Row)]; }
    QRect CellRect(int Index) const;
    QRect WeekNumberRect(int Row) const;
    // Event lines below a cell's day number.
    int LinesPerCell() const;
    bool HasMore(int Index) const { return FMore[static_cast<size_t>(Index)]; }
    QRect MoreRect(int Index) const;
    const std::vector<TLaidOutEvent>& Events() const { return FEvents; }
    THitInfo HitTest(const QPoint& Point) const;

private:
    int left() const { return FParams.ShowWeekNumbers ? FParams.WeekNumberWidth : 0; }
    int columnWidth() const;
    int rowHeight() const;
    TMonthViewParams FParams;
    TDateTime FFirstDate = 0;
    TDateTime FMonthStart = 0;
    std::vector<int> FWeekNumbers = std::vector<int>(kRows, 0);
    std::vector<bool> FMore = std::vector<bool>(kCells, false);
    std::vector<TLaidOutEvent> FEvents;
};

// The first day of the week holding Date, weeks starting on StartOfWeek
// (1 Sunday .. 7 Saturday; 0 counts as Monday).
TDateTime StartOfWeekHolding(TDateTime Date, int StartOfWeek);
// The week number of Date: FirstWeekOfYear 0 or 1 the week holding
// 1 January is week 1, 2 the first full week, 3 the first week with four
// days of the new year.
int WeekOfYear(TDateTime Date, int StartOfWeek, int FirstWeekOfYear);

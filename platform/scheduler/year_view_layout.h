// TYearViewLayout: the year view, the twelve months of a year as rows and
// the days as columns aligned on the weekdays: column 0 is the first day of
// the week ("dnStartOfWeek"), and a month's first day stands in the column
// of its weekday, so the columns number 37 (a month starting on the week's
// last day with 31 days reaches column 36). Events are bars within a month
// row across the days they cover, stacked in lanes below the day numbers;
// an event over the end of a month has a bar in each month it touches.
#pragma once

#include "platform/scheduler/view_layout.h"

#include <vector>

struct TYearViewParams {
    int Year = 2026;
    int StartOfWeek = 2;
    int Width = 900;
    int Height = 520;
    int HeaderHeight = 20;        // the weekday letters
    int MonthCaptionWidth = 40;   // the months' names on the left
    int LineHeight = 14;          // the day numbers' line
    int BarHeight = 6;
};

class TYearViewLayout {
public:
    static constexpr int kColumns = 37;

    void Calculate(const TYearViewParams& Params, const std::vector<const TSchedulerEvent*>& Events);

    const TYearViewParams& Params() const { return FParams; }
    // The column of the first day of Month (1 .. 12).
    int FirstColumn(int Month) const;
    int DaysIn(int Month) const;
    // The weekday (1 Sunday .. 7 Saturday) of a column.
    int WeekDayOfColumn(int Column) const;
    // The cell of a day of a month; empty when the month has no such day.
    QRect DayRect(int Month, int Day) const;
    QRect MonthCaptionRect(int Month) const;
    QRect HeaderRect(int Column) const;
    // Bars a month row has room for.
    int LanesPerRow() const;
    const std::vector<TLaidOutEvent>& Events() const { return FEvents; }
    THitInfo HitTest(const QPoint& Point) const;

private:
    int columnWidth() const;
    int rowHeight() const;
    TYearViewParams FParams;
    std::vector<TLaidOutEvent> FEvents;
};

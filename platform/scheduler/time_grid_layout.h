// TTimeGridLayout: the time grid, a timeline with the resources as rows.
// The major unit ("TG.MajorUnit": 0 hour, 1 day, 2 week, 3 month, 4 quarter,
// 5 year) heads the columns' upper row and fixes the minor unit below it:
// the time step (60 minutes) for hour and day, a day for week and month, a
// week for quarter, a month for year. Each minor unit is 35 pixels wide;
// the timeline starts at the major unit holding the first selected day and
// runs for as many minor units as fill the width. "Work Days Only" leaves
// out the minor units of days that are not work days (for units of a day
// or less) and "Work Time Only" the hours outside the work time.
//
// Each row stacks its events in lanes by their times; an event's box is as
// tall as its text needs, at most 3 lines, and one line more for its
// detail line (its times). An event without a resource stands in every row;
// without resources the grid has one row for every event.
#pragma once

#include "platform/scheduler/resource_grouping.h"
#include "platform/scheduler/view_layout.h"

#include <functional>
#include <vector>

enum class TTimeGridUnit { Hour = 0, Day = 1, Week = 2, Month = 3, Quarter = 4, Year = 5 };
// A stored major unit (0 .. 5); anything else is Week.
TTimeGridUnit TimeGridUnitFromInt(int Value);

struct TTimeGridParams {
    TDateTime Date = 0;  // the first selected day
    TTimeGridUnit MajorUnit = TTimeGridUnit::Week;
    int TimeStep = 60;   // minutes of the minor unit under hour and day
    int MinorWidth = 35;
    int StartOfWeek = 2;
    bool WorkDaysOnly = false;
    bool WorkTimeOnly = false;
    int WorkDays = 0x3E;  // bit 0 Sunday .. bit 6 Saturday
    TDateTime WorkStart = 8.0 / 24;
    TDateTime WorkFinish = 17.0 / 24;
    std::vector<TGroupResource> Resources;
    int Width = 900;
    int HeaderHeight = 20;         // each of the two header rows
    int ResourceHeaderWidth = 100; // the rows' captions on the left
    int LineHeight = 16;
    int MaxTextLines = 3;
    int MinRowHeight = 40;
    // The text lines an event's caption needs in a box of that width
    // (1 when unset); the layout keeps at most MaxTextLines.
    std::function<int(const TSchedulerEvent& Event, int Width)> TextLines;
};

struct TTimeGridColumn {
    TDateTime Start = 0;
    TDateTime Finish = 0;
    int Left = 0;
    int Major = 0;  // the index of its major cell
};

struct TTimeGridMajorCell {
    TDateTime Start = 0;
    QRect Rect;
};

class TTimeGridLayout {
public:
    void Calculate(const TTimeGridParams& Params, const std::vector<const TSchedulerEvent*>& Events);

    const TTimeGridParams& Params() const { return FParams; }
    TTimeGridUnit MinorUnit() const;
    const std::vector<TTimeGridColumn>& Columns() const { return FColumns; }
    const std::vector<TTimeGridMajorCell>& MajorCells() const { return FMajor; }
    // The timeline's first and last moments.
    TDateTime RangeStart() const { return FColumns.empty() ? 0 : FColumns.front().Start; }
    TDateTime RangeFinish() const { return FColumns.empty() ? 0 : FColumns.back().Finish; }
    int RowCount() const { return static_cast<int>(FRows.size()); }
    QRect RowRect(int Row) const { return FRows.at(static_cast<size_t>(Row)); }
    QRect RowHeaderRect(int Row) const;
    QString RowResourceID(int Row) const;
    int ContentHeight() const;
    // The x of a moment (a moment in a gap left out lies at the next column).
    int TimeToX(TDateTime Moment) const;
    const std::vector<TLaidOutEvent>& Events() const { return FEvents; }
    THitInfo HitTest(const QPoint& Point) const;

private:
    bool included(TDateTime Start, TDateTime Finish) const;
    TTimeGridParams FParams;
    std::vector<TTimeGridColumn> FColumns;
    std::vector<TTimeGridMajorCell> FMajor;
    std::vector<QRect> FRows;
    std::vector<TLaidOutEvent> FEvents;
};

// The start of the unit holding Moment (weeks from StartOfWeek, quarters
// from January, April, July, October).
TDateTime TimeGridUnitStart(TTimeGridUnit Unit, TDateTime Moment, int StartOfWeek);
// The start of the next unit after one starting at Start; Minutes is the
// length of an hour unit.
TDateTime TimeGridNextUnit(TTimeGridUnit Unit, TDateTime Start, int Minutes = 60);

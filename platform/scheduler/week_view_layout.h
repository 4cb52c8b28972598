// TWeekViewLayout: the week view's cells and events. Seven day cells from
// the start of the week ("dnStartOfWeek") stand side by side; with
// "Compress Weekends" Saturday and Sunday share one cell, Saturday above
// Sunday, so the week has six. Each cell has its day caption on its first
// line and one event a line below it; an event of several days is one bar
// across the neighbouring cells it covers; times show the start only (the
// week view shows no end times).
//
// Grouped by resource, each resource has a row of the week's cells, one
// above the other, under its header; grouped by date, each day's cell is
// split into one column per resource under the resources' captions. Events
// without a resource stand in every group.
#pragma once

#include "platform/scheduler/resource_grouping.h"
#include "platform/scheduler/view_layout.h"

#include <vector>

struct TWeekViewParams {
    TDateTime Date = 0;  // any day of the week shown
    int StartOfWeek = 2;
    bool CompressWeekends = false;
    TSchedulerGrouping Grouping = TSchedulerGrouping::None;
    std::vector<TGroupResource> Resources;
    int Width = 700;
    int Height = 520;
    int LineHeight = 18;
    int ResourceHeaderHeight = 20;
    int GroupSeparator = 5;
};

// One day cell of the view.
struct TWeekCell {
    TDateTime Day = 0;
    int Resource = -1;  // index in Params.Resources, -1 ungrouped
    int Group = 0;
    int Slot = 0;        // the column of the week (0 .. 5 or 6)
    QRect Rect;
};

class TWeekViewLayout {
public:
    void Calculate(const TWeekViewParams& Params, const std::vector<const TSchedulerEvent*>& Events);

    const TWeekViewParams& Params() const { return FParams; }
    // The first day of the week and the number of day columns (6 or 7).
    TDateTime FirstDay() const { return FFirstDay; }
    int SlotCount() const { return FParams.CompressWeekends ? 6 : 7; }
    const std::vector<TWeekCell>& Cells() const { return FCells; }
    // The resources' headers (empty while ungrouped), one per resource.
    const std::vector<QRect>& ResourceHeaders() const { return FHeaders; }
    QString CellResourceID(const TWeekCell& Cell) const;
    const std::vector<TLaidOutEvent>& Events() const { return FEvents; }
    // Cells with more events than lines.
    bool HasMore(int CellIndex) const { return FMore.at(static_cast<size_t>(CellIndex)); }
    THitInfo HitTest(const QPoint& Point) const;

private:
    bool neighbours(int A, int B) const;
    TWeekViewParams FParams;
    TDateTime FFirstDay = 0;
    std::vector<TWeekCell> FCells;
    std::vector<QRect> FHeaders;
    std::vector<bool> FMore;
    std::vector<TLaidOutEvent> FEvents;
};

// TDayViewLayout: where the day view puts its cells and events. Days stand
// side by side in columns (one day, or the five work days of a week); the
// time ruler has one line per time-scale step ("TimeBarIntervals": 60, 30,
// 20, 15, 10, 6 or 5 minutes) and the content height follows the line count.
// Above the time lines, the all-day band holds all-day events and events of
// a whole day or more, one row each, across the columns they touch. Timed
// events stand in their day's column by their times (finish exclusive); a
// cluster of overlapping events splits the column into as many lanes as it
// needs, each event taking the first lane free at its start. An event across
// midnight has a piece in each day it touches.
//
// The days need not follow each other (the date navigator may select any
// days). Grouped by resource or by date, each day column is one column per
// day and resource, groups apart by the group separator, with a header row
// for the groups above the columns' own; an event without a resource stands
// in every resource's columns. A second time ruler (another time zone)
// doubles the ruler's width.
#pragma once

#include "platform/scheduler/resource_grouping.h"
#include "platform/scheduler/view_layout.h"

#include <vector>

struct TSchedulerEventData;

struct TDayViewParams {
    TDateTime FirstDay = 0;
    int DayCount = 1;
    int TimeScale = 30;        // minutes per ruler line
    int Width = 600;           // the view's width; columns share what the ruler leaves
    int RulerWidth = 52;
    int HeaderHeight = 20;     // the day captions
    int LineHeight = 20;       // one ruler line, one all-day row
    TDateTime WorkStart = 8.0 / 24;
    TDateTime WorkFinish = 17.0 / 24;
    // The days shown, in date order; empty: DayCount days from FirstDay.
    std::vector<TDateTime> Days;
    // The groups: None shows no resources; Date and Resource these.
    TSchedulerGrouping Grouping = TSchedulerGrouping::None;
    std::vector<TGroupResource> Resources;
    int GroupSeparator = 5;
    int ResourceHeaderHeight = 20;  // the resources' header row while grouped
    bool SecondRuler = false;       // a ruler of another time zone beside the first
    // Only the lines of the work time (WorkStart to WorkFinish) are shown;
    // what lies outside them is cut off.
    bool WorkTimeOnly = false;
};

class TDayViewLayout {
public:
    // Lays out Events (in store order) for Params. TimeScale must be one of
    // the seven steps; another value counts as 30.
    void Calculate(const TDayViewParams& Params, const std::vector<const TSchedulerEvent*>& Events);

    const TDayViewParams& Params() const { return FParams; }
    int LineCount() const { return FLineCount; }
    int AllDayRowCount() const { return FAllDayRows; }
    // The band's height: at least one row.
    int AllDayBandHeight() const;
    // The y of the first time line and the height of the whole content.
    int TimeTop() const { return HeaderBlockHeight() + AllDayBandHeight(); }
    int ContentHeight() const { return TimeTop() + FLineCount * FParams.LineHeight; }
    // Columns: one per day, times the resources while grouped (a group's
    // columns side by side).
    int ColumnCount() const { return static_cast<int>(FColumns.size()); }
    int ColumnLeft(int Column) const;
    int ColumnWidth() const;
    TDateTime Day(int Column) const { return FColumns.at(static_cast<size_t>(Column)).Day; }
    // The column's resource (empty while ungrouped) and its index in Resources.
    QString ColumnResourceID(int Column) const;
    int ColumnResource(int Column) const { return FColumns.at(static_cast<size_t>(Column)).Resource; }
    int ColumnGroup(int Column) const { return FColumns.at(static_cast<size_t>(Column)).Group; }
    bool Grouped() const { return FParams.Grouping == TSchedulerGrouping::Date || FParams.Grouping == TSchedulerGrouping::Resource; }
    // The days shown, in date order.
    const std::vector<TDateTime>& Days() const { return FDays; }
    int GroupCount() const;
    // A group's header above its columns (a resource's, or a day's when
    // grouped by date); empty while ungrouped.
    QRect GroupHeaderRect(int Group) const;
    // The width of the ruler (both rulers when the second one is on).
    int RulerTotalWidth() const { return FParams.SecondRuler ? 2 * FParams.RulerWidth : FParams.RulerWidth; }
    // The header rows' height.
    int HeaderBlockHeight() const;
    // The rectangle of time line Line of a column, and of its header (the
    // day's caption, or the resource's when grouped by date) and band cell.
    QRect CellRect(int Column, int Line) const;
    QRect HeaderRect(int Column) const;
    QRect AllDayCellRect(int Column) const;
    // The y of a time of day.
    int TimeToY(TDateTime TimeOfDay) const;
    // The minutes from midnight at which line Line starts (the first line
    // is the work time's while only that is shown).
    int LineMinutes(int Line) const { return (FFirstLine + Line) * FParams.TimeScale; }
    bool IsWorkLine(int Line) const;

    const std::vector<TLaidOutEvent>& Events() const { return FEvents; }
    // The event under Point (the last laid out wins), else the cell.
    THitInfo HitTest(const QPoint& Point) const;

private:
    struct TColumn {
        TDateTime Day;
        int Resource;  // index in Params.Resources, -1 ungrouped
        int Group;
    };
    bool inColumn(const TSchedulerEvent& Event, int Column) const;
    int columnAt(int X) const;
    void placeAllDay(const std::vector<const TSchedulerEvent*>& Events);
    void placeTimed(const std::vector<const TSchedulerEvent*>& Events);
    TDayViewParams FParams;
    int FLineCount = 48;
    int FFirstLine = 0;
    int FAllDayRows = 0;
    std::vector<TLaidOutEvent> FEvents;
    std::vector<TDateTime> FDays;
    std::vector<TColumn> FColumns;
};

// Whether the day view puts an event in its all-day band.
bool InAllDayBand(const TSchedulerEventData& Event);
// Whether a minute count is one of the seven time-scale steps.
bool IsTimeScaleStep(int Minutes);
// The texts of the time ruler's lines, one per line of a day at TimeScale
// minutes, for a ruler OffsetMinutes away from the times of the view (the
// second ruler's zone): "HH:MM" of the line's time there; the lines that
// carry no text (the quarter hours of the finer steps) are empty.
std::vector<QString> TimeRulerTexts(int TimeScale, int OffsetMinutes);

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
#pragma once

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
    int TimeTop() const { return FParams.HeaderHeight + AllDayBandHeight(); }
    int ContentHeight() const { return TimeTop() + FLineCount * FParams.LineHeight; }
    int ColumnLeft(int Day) const;
    int ColumnWidth() const;
    TDateTime Day(int Column) const { return FParams.FirstDay + Column; }
    // The rectangle of time line Line of column Day, and of its header and band cell.
    QRect CellRect(int Day, int Line) const;
    QRect HeaderRect(int Day) const;
    QRect AllDayCellRect(int Day) const;
    // The y of a time of day.
    int TimeToY(TDateTime TimeOfDay) const;
    bool IsWorkLine(int Line) const;

    const std::vector<TLaidOutEvent>& Events() const { return FEvents; }
    // The event under Point (the last laid out wins), else the cell.
    THitInfo HitTest(const QPoint& Point) const;

private:
    void placeAllDay(const std::vector<const TSchedulerEvent*>& Events);
    void placeTimed(const std::vector<const TSchedulerEvent*>& Events);
    TDayViewParams FParams;
    int FLineCount = 48;
    int FAllDayRows = 0;
    std::vector<TLaidOutEvent> FEvents;
};

// Whether the day view puts an event in its all-day band.
bool InAllDayBand(const TSchedulerEventData& Event);
// Whether a minute count is one of the seven time-scale steps.
bool IsTimeScaleStep(int Minutes);

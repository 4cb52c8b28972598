// TDateNavigatorModel: what a month calendar shows, apart from its widget:
// the months laid out in rows and columns, the first and last dates shown,
// the current date, the selected days (any number, kept in date order) and
// the marked days, the week settings, and where each month and day lies so
// that a point can be turned into a day. TDateNavigator (date_navigator.h)
// paints it and feeds it the mouse; the journals window and the calendar's
// views read and set it. Plain values only, so the rules are tested without
// a screen.
//
// Every date here is a whole day (TDateTime without its time). A month's
// grid is six weeks from the start of the week holding its first day; the
// first month also shows the days of the month before it, the last month
// the days after it, as a user expects of such a calendar, so the first and
// last dates shown are those two corners.
#pragma once

#include "base/datetime/datetime.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// The sizes of one month's block, in pixels.
struct TDateNavigatorMetrics {
    int DayWidth = 22;
    int DayHeight = 16;
    int CaptionHeight = 20;   // the month's name
    int WeekDayHeight = 16;   // the weekday letters
    int WeekNumberWidth = 20; // while week numbers are shown
    int Gap = 8;              // between months and round the whole
};

// How a click changes the selection.
enum class TDateSelectMode {
    Replace,  // the day alone (a plain click)
    Toggle,   // the day added or taken away (Ctrl)
    Range,    // the days from the anchor to the day (Shift, or a drag)
    AddRange, // that range added to what was selected before (Ctrl with a drag)
};

class TDateNavigatorModel {
public:
    static constexpr int kWeeks = 6;

    TDateNavigatorModel();

    // ---- The months shown.
    // The first month shown (any day of it).
    void SetFirstMonth(TDateTime AnyDay);
    TDateTime FirstMonth() const { return FFirstMonth; }
    // Rows and columns of months (each at least 1).
    void SetGrid(int Rows, int Columns);
    int Rows() const { return FRows; }
    int Columns() const { return FColumns; }
    int MonthCount() const { return FRows * FColumns; }
    // The first day of month Index (0 .. MonthCount-1, row by row).
    TDateTime MonthStart(int Index) const;
    // The first and last dates shown (see above).
    TDateTime FirstDate() const;
    TDateTime LastDate() const;
    // The first day of the grid of month Index.
    TDateTime GridStart(int Index) const;
    // Whether month Index shows Day in its grid: its own days always, the
    // days before it in the first month, the days after it in the last.
    bool ShowsDay(int Index, TDateTime Day) const;
    // Moves the months by Count (negative: back).
    void Scroll(int Count);

    // ---- Week settings: the first day of the week (1 Sunday .. 7 Saturday;
    // 0, the system's, counts as Monday), the first week of the year (0 or 1
    // the week holding 1 January, 2 the first full week, 3 the first with
    // four days) and the week-number column.
    void SetStartOfWeek(int Value) { FStartOfWeek = Value; }
    int StartOfWeek() const { return FStartOfWeek; }
    void SetFirstWeekOfYear(int Value) { FFirstWeekOfYear = Value; }
    int FirstWeekOfYear() const { return FFirstWeekOfYear; }
    void SetShowWeekNumbers(bool Value) { FShowWeekNumbers = Value; }
    bool ShowWeekNumbers() const { return FShowWeekNumbers; }
    // The week number of the grid row Row (0 .. 5) of month Index.
    int WeekNumber(int Index, int Row) const;
    // The weekday (1 Sunday .. 7 Saturday) of column Column (0 .. 6).
    int WeekDayOfColumn(int Column) const;

    // ---- The current date: set, it becomes the only selected day and the
    // months move so that it is shown (the first month becomes its month
    // when it lies before them, the last when after). True when the months
    // shown changed.
    bool SetDate(TDateTime Day);
    // The current date moved to Day with the days from the anchor to it
    // selected (the anchor stays); True when the months shown changed.
    bool ExtendTo(TDateTime Day);
    TDateTime Date() const { return FDate; }

    // ---- The selection, in date order, each day once.
    const std::vector<TDateTime>& Selection() const { return FSelection; }
    bool IsSelected(TDateTime Day) const;
    // Applies a click on Day (see TDateSelectMode); a Replace or Toggle
    // click also makes Day the anchor of the next range and the current
    // date. True when the selection changed.
    bool Select(TDateTime Day, TDateSelectMode Mode);
    void SetSelection(std::vector<TDateTime> Days);
    TDateTime Anchor() const { return FAnchor; }
    // The selection before a drag began; AddRange adds to it.
    void KeepSelectionForRange() { FBaseSelection = FSelection; }

    // ---- The marked days, in the order they were added, each once.
    const std::vector<TDateTime>& Marked() const { return FMarked; }
    bool IsMarked(TDateTime Day) const;
    // False (and nothing changes) when Day is marked already.
    bool AddMark(TDateTime Day);
    void ClearMarks() { FMarked.clear(); }

    // ---- Where things lie.
    void SetMetrics(const TDateNavigatorMetrics& Metrics) { FMetrics = Metrics; }
    const TDateNavigatorMetrics& Metrics() const { return FMetrics; }
    // One month's block (caption, weekdays, weeks, week numbers).
    QSize MonthSize() const;
    // As many months as fit Size (at least one); True when the grid changed.
    bool FitGrid(const QSize& Size);
    // The size the grid of months needs.
    QSize GridSize() const;
    QRect MonthRect(int Index) const;
    QRect CaptionRect(int Index) const;
    // The days area of month Index (six weeks of seven days).
    QRect ContentRect(int Index) const;
    QRect WeekNumberRect(int Index, int Row) const;
    QRect WeekDayRect(int Index, int Column) const;
    // The cell of grid day Cell (0 .. 41) of month Index.
    QRect DayRect(int Index, int Cell) const;
    // The day under Point, when a month shows one there.
    std::optional<TDateTime> HitTest(const QPoint& Point) const;
    // The cell of Day in the first month that shows it; an empty rectangle
    // when none does.
    QRect DayRectOf(TDateTime Day) const;

private:
    bool bringIntoView(TDateTime Day);

    int FRows = 1;
    int FColumns = 1;
    TDateTime FFirstMonth = 0;
    int FStartOfWeek = 2;
    int FFirstWeekOfYear = 0;
    bool FShowWeekNumbers = true;
    TDateTime FDate = 0;
    TDateTime FAnchor = 0;
    std::vector<TDateTime> FSelection;
    std::vector<TDateTime> FBaseSelection;
    std::vector<TDateTime> FMarked;
    TDateNavigatorMetrics FMetrics;
};

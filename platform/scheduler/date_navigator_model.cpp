// The month calendar's model (see date_navigator_model.h).
#include "platform/scheduler/date_navigator_model.h"
#include "platform/scheduler/week_days.h"

#include "platform/scheduler/month_view_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCells = TDateNavigatorModel::kWeeks * 7;

// Drops the time of day, so 45000.75 becomes 45000. The model compares days with ==, which works
// only on whole values.
TDateTime wholeDay(TDateTime Value)
{
    return std::floor(Value);
}

TDateTime monthOf(TDateTime Day)
{
    const DateParts parts = DecodeDate(wholeDay(Day));
    return EncodeDate(parts.year, parts.month, 1);
}

// The first day of the month Count months after the one starting at Month.
TDateTime addMonths(TDateTime Month, int Count)
{
    const DateParts parts = DecodeDate(Month);
    // Counts months from zero across years so that carrying is plain division: November 2024 plus
    // 3 is 2024 * 12 + 10 + 3 = 24301, which gives year 2025, remainder 1, so February. The clamp
    // keeps the result between January of year 1 and December 9999.
    int index = parts.year * 12 + (parts.month - 1) + Count;
    index = std::clamp(index, 1 * 12, 9999 * 12 + 11);
    return EncodeDate(index / 12, index % 12 + 1, 1);
}

// Ignores the day of the month; negative when To lies in an earlier month.
int monthsBetween(TDateTime From, TDateTime To)
{
    const DateParts a = DecodeDate(From);
    const DateParts b = DecodeDate(To);
    return (b.year - a.year) * 12 + (b.month - a.month);
}

// The binary search needs sorted days, which is why changes to the selection end in normalise.
bool contains(const std::vector<TDateTime>& Days, TDateTime Day)
{
    return std::binary_search(Days.begin(), Days.end(), Day);
}

// Rounding comes first so that two times on one day become equal, and sorting comes before unique,
// which removes only neighbouring duplicates.
void normalise(std::vector<TDateTime>& Days)
{
    for (TDateTime& day : Days)
        day = wholeDay(day);
    std::sort(Days.begin(), Days.end());
    Days.erase(std::unique(Days.begin(), Days.end()), Days.end());
}

}  // namespace

TDateNavigatorModel::TDateNavigatorModel()
{
    FDate = wholeDay(Today());
    FFirstMonth = monthOf(FDate);
    FAnchor = FDate;
    FSelection = {FDate};
}

void TDateNavigatorModel::SetFirstMonth(TDateTime AnyDay)
{
    FFirstMonth = monthOf(AnyDay);
}

void TDateNavigatorModel::SetGrid(int Rows, int Columns)
{
    // At least one row and column: MonthRect divides by FColumns.
    FRows = std::max(1, Rows);
    FColumns = std::max(1, Columns);
}

TDateTime TDateNavigatorModel::MonthStart(int Index) const
{
    return addMonths(FFirstMonth, Index);
}

// The grid starts with the week that holds the 1st, so its first cells may belong to the month
// before.
TDateTime TDateNavigatorModel::GridStart(int Index) const
{
    return StartOfWeekHolding(MonthStart(Index), FStartOfWeek);
}

TDateTime TDateNavigatorModel::FirstDate() const
{
    return GridStart(0);
}

TDateTime TDateNavigatorModel::LastDate() const
{
    return GridStart(MonthCount() - 1) + kCells - 1;
}

// Days outside a month appear only before the first month and after the last one. Between
// neighbouring months those cells stay blank, so a day is shown at most once, and HitTest and
// DayRectOf can stop at the first match.
bool TDateNavigatorModel::ShowsDay(int Index, TDateTime Day) const
{
    if (Index < 0 || Index >= MonthCount())
        return false;
    const TDateTime day = wholeDay(Day);
    const TDateTime first = GridStart(Index);
    if (day < first || day >= first + kCells)
        return false;
    const TDateTime start = MonthStart(Index);
    const TDateTime next = addMonths(start, 1);
    if (day >= start && day < next)
        return true;
    return (day < start && Index == 0) || (day >= next && Index == MonthCount() - 1);
}

void TDateNavigatorModel::Scroll(int Count)
{
    FFirstMonth = addMonths(FFirstMonth, Count);
}

int TDateNavigatorModel::WeekNumber(int Index, int Row) const
{
    return WeekOfYear(GridStart(Index) + Row * 7, FStartOfWeek, FFirstWeekOfYear);
}

int TDateNavigatorModel::WeekDayOfColumn(int Column) const
{
    // The columns carry the same weekdays in every month, so the first grid answers for all.
    return WeekDayOf(GridStart(0) + Column);
}

// Starts afresh from Day: it becomes the current date, the anchor and the whole selection. The
// result tells whether the shown months moved, not whether the date changed.
bool TDateNavigatorModel::SetDate(TDateTime Day)
{
    const TDateTime day = wholeDay(Day);
    FDate = day;
    FAnchor = day;
    FSelection = {day};
    return bringIntoView(day);
}

bool TDateNavigatorModel::ExtendTo(TDateTime Day)
{
    const TDateTime day = wholeDay(Day);
    KeepSelectionForRange();
    Select(day, TDateSelectMode::Range);
    // Select leaves the current date alone in Range mode, so it is set here; the next key step
    // then continues from the new end.
    FDate = day;
    return bringIntoView(day);
}

// Moves the months as little as needed: an earlier month becomes the first shown, a later one the
// last. With January to March shown, May is 4 months off, so the first becomes May - 2 = March.
bool TDateNavigatorModel::bringIntoView(TDateTime Day)
{
    const TDateTime month = monthOf(Day);
    const TDateTime before = FFirstMonth;
    if (month < FFirstMonth)
        FFirstMonth = month;
    else if (monthsBetween(FFirstMonth, month) >= MonthCount())
        FFirstMonth = addMonths(month, 1 - MonthCount());
    return FFirstMonth != before;
}

bool TDateNavigatorModel::IsSelected(TDateTime Day) const
{
    return contains(FSelection, wholeDay(Day));
}

// Returns whether the selection changed. Replace and Toggle also move the anchor and the current
// date, even when Toggle takes the day away.
bool TDateNavigatorModel::Select(TDateTime Day, TDateSelectMode Mode)
{
    const TDateTime day = wholeDay(Day);
    const std::vector<TDateTime> before = FSelection;
    switch (Mode) {
    case TDateSelectMode::Replace:
        FSelection = {day};
        break;
    case TDateSelectMode::Toggle:
        if (contains(FSelection, day))
            std::erase(FSelection, day);
        else
            FSelection.push_back(day);
        break;
    case TDateSelectMode::Range:
    case TDateSelectMode::AddRange: {
        // AddRange starts from the base selection, not the current one, so days that a shrinking
        // drag has left are given up again.
        FSelection = Mode == TDateSelectMode::AddRange ? FBaseSelection : std::vector<TDateTime>{};
        // The range may run backwards: anchor 15 and day 12 select 12 to 15.
        const TDateTime from = std::min(FAnchor, day);
        const TDateTime to = std::max(FAnchor, day);
        for (TDateTime d = from; d <= to; d += 1)
            FSelection.push_back(d);
        break;
    }
    }
    // Toggle appends out of order and AddRange can repeat days of the base selection; sorting also
    // makes the comparison below independent of order.
    normalise(FSelection);
    if (Mode == TDateSelectMode::Replace || Mode == TDateSelectMode::Toggle) {
        FAnchor = day;
        FDate = day;
    }
    return FSelection != before;
}

// The current date and the anchor stay, and an empty list leaves nothing selected.
void TDateNavigatorModel::SetSelection(std::vector<TDateTime> Days)
{
    normalise(Days);
    FSelection = std::move(Days);
}

bool TDateNavigatorModel::IsMarked(TDateTime Day) const
{
    // Marks are kept in the order they were added, so this is a linear search.
    return std::find(FMarked.begin(), FMarked.end(), wholeDay(Day)) != FMarked.end();
}

bool TDateNavigatorModel::AddMark(TDateTime Day)
{
    // Refusing a known day keeps repeats out of the list; the result tells whether a mark was
    // added.
    if (IsMarked(Day))
        return false;
    FMarked.push_back(wholeDay(Day));
    return true;
}

// ---- Where things lie

QSize TDateNavigatorModel::MonthSize() const
{
    const int weekNumbers = FShowWeekNumbers ? FMetrics.WeekNumberWidth : 0;
    return QSize(weekNumbers + 7 * FMetrics.DayWidth,
                 FMetrics.CaptionHeight + FMetrics.WeekDayHeight + kWeeks * FMetrics.DayHeight);
}

bool TDateNavigatorModel::FitGrid(const QSize& Size)
{
    const QSize month = MonthSize();
    // Each month takes its width plus one gap, after one leading gap: at width 400 with months of
    // 174 and gaps of 6, (400 - 6) / 180 gives 2 columns. A widget too small for one month still
    // shows one.
    const int columns = std::max(1, (Size.width() - FMetrics.Gap) / (month.width() + FMetrics.Gap));
    const int rows = std::max(1, (Size.height() - FMetrics.Gap) / (month.height() + FMetrics.Gap));
    if (rows == FRows && columns == FColumns)
        return false;
    SetGrid(rows, columns);
    return true;
}

QSize TDateNavigatorModel::GridSize() const
{
    const QSize month = MonthSize();
    // The inverse of FitGrid: 2 columns of 174 need 6 + 2 * 180 = 366, which fits 2 again.
    return QSize(FMetrics.Gap + FColumns * (month.width() + FMetrics.Gap),
                 FMetrics.Gap + FRows * (month.height() + FMetrics.Gap));
}

QRect TDateNavigatorModel::MonthRect(int Index) const
{
    const QSize month = MonthSize();
    // Months run left to right, then down: in 3 columns, index 4 is column 1 of row 1.
    const int column = Index % FColumns;
    const int row = Index / FColumns;
    return QRect(FMetrics.Gap + column * (month.width() + FMetrics.Gap),
                 FMetrics.Gap + row * (month.height() + FMetrics.Gap), month.width(), month.height());
}

QRect TDateNavigatorModel::CaptionRect(int Index) const
{
    const QRect month = MonthRect(Index);
    return QRect(month.left(), month.top(), month.width(), FMetrics.CaptionHeight);
}

QRect TDateNavigatorModel::ContentRect(int Index) const
{
    const QRect month = MonthRect(Index);
    const int left = month.left() + (FShowWeekNumbers ? FMetrics.WeekNumberWidth : 0);
    const int top = month.top() + FMetrics.CaptionHeight + FMetrics.WeekDayHeight;
    return QRect(left, top, 7 * FMetrics.DayWidth, kWeeks * FMetrics.DayHeight);
}

QRect TDateNavigatorModel::WeekNumberRect(int Index, int Row) const
{
    // Meaningful only while week numbers are shown; otherwise ContentRect leaves no room for them
    // and this box falls left of the month.
    const QRect content = ContentRect(Index);
    return QRect(content.left() - FMetrics.WeekNumberWidth, content.top() + Row * FMetrics.DayHeight,
                 FMetrics.WeekNumberWidth, FMetrics.DayHeight);
}

QRect TDateNavigatorModel::WeekDayRect(int Index, int Column) const
{
    const QRect content = ContentRect(Index);
    return QRect(content.left() + Column * FMetrics.DayWidth, content.top() - FMetrics.WeekDayHeight,
                 FMetrics.DayWidth, FMetrics.WeekDayHeight);
}

QRect TDateNavigatorModel::DayRect(int Index, int Cell) const
{
    const QRect content = ContentRect(Index);
    // Cells run row by row, so cell 16 is column 2 of row 2.
    return QRect(content.left() + (Cell % 7) * FMetrics.DayWidth, content.top() + (Cell / 7) * FMetrics.DayHeight,
                 FMetrics.DayWidth, FMetrics.DayHeight);
}

std::optional<TDateTime> TDateNavigatorModel::HitTest(const QPoint& Point) const
{
    for (int index = 0; index < MonthCount(); ++index) {
        const QRect content = ContentRect(index);
        if (!content.contains(Point))
            continue;
        // The inverse of DayRect: with days of 22 x 18, a point 50 right and 40 down in the area
        // is column 2, row 2, so 16 days after the grid's start.
        const int column = (Point.x() - content.left()) / FMetrics.DayWidth;
        const int row = (Point.y() - content.top()) / FMetrics.DayHeight;
        const TDateTime day = GridStart(index) + row * 7 + column;
        if (ShowsDay(index, day))
            return day;
        // Month areas do not overlap, so a blank cell here ends the search.
        return std::nullopt;
    }
    return std::nullopt;
}

QRect TDateNavigatorModel::DayRectOf(TDateTime Day) const
{
    const TDateTime day = wholeDay(Day);
    for (int index = 0; index < MonthCount(); ++index)
        if (ShowsDay(index, day))
            return DayRect(index, int(day - GridStart(index)));
    // A day that is not shown gives a null rectangle.
    return {};
}

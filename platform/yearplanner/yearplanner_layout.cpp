// The year planner's geometry (see yearplanner_layout.h).
#include "platform/yearplanner/yearplanner_layout.h"

#include <algorithm>
#include <cmath>

// Turns a year, a range of months and a list of item spans into rows of day cells and bars, and
// maps points back to days and bars. Calculate fills FRows and FBars, and the lookups only read
// them, so it has to run first and again whenever the size, months or items change. Days are whole
// TDateTime values, with -1 for no day. PlannerViewMonths stands apart and translates a view
// number into the month range.
bool PlannerViewMonths(int View, int& FirstMonth, int& MonthCount)
{
    // Only the remainder counts: 134 gives 6, the whole year. On False the output arguments are
    // left untouched.
    const int view = View % 128;
    if (view < 0 || view > 18)
        return false;
    if (view <= 3) {
        // View 2 gives 1 + 2 * 3 = 7, so July to September.
        FirstMonth = 1 + view * 3;
        MonthCount = 3;
    } else if (view <= 5) {
        FirstMonth = view == 4 ? 1 : 7;
        MonthCount = 6;
    } else if (view == 6) {
        FirstMonth = 1;
        MonthCount = 12;
    } else {
        // Views 7 to 18 are the single months January to December.
        FirstMonth = view - 6;
        MonthCount = 1;
    }
    return true;
}

namespace {

int startOfWeek(int Setting)
{
    return Setting >= 1 && Setting <= 7 ? Setting : 2;
}

}  // namespace

void TYearPlannerLayout::ItemDays(const TYearPlannerSpan& Item, TDateTime& First, TDateTime& Last)
{
    // The tolerance below is one millisecond: a span from 100.5 to 103.0 covers days 100 to 102,
    // one to 103.25 also covers 103.
    First = std::floor(Item.Start);
    const double endDay = std::floor(Item.End);
    // An end at midnight belongs to the day before it.
    Last = Item.End - endDay < 1.0 / 86400000.0 ? endDay - 1 : endDay;
    // An item that starts and ends at the same midnight would otherwise end the day before it
    // starts; it gets one day.
    if (Last < First)
        Last = First;
}

void TYearPlannerLayout::Calculate(const TYearPlannerParams& Params, const std::vector<TYearPlannerSpan>& Items)
{
    FParams = Params;
    FParams.FirstMonth = std::clamp(Params.FirstMonth, 1, 12);
    // The range may not run past December: from month 10 at most 3 months remain. The lower bound
    // of 1 also keeps FRows non-empty and the row height division below valid.
    FParams.MonthCount = std::clamp(Params.MonthCount, 1, 13 - FParams.FirstMonth);
    // The minimum keeps CellAt from dividing by zero; in a very narrow control the columns then
    // run past Width.
    FColumnWidth = std::max(4, (FParams.Width - kMonthNameWidth) / kColumns);
    FRows.clear();
    FBars.clear();
    const int weekStart = startOfWeek(FParams.StartOfWeek);
    for (int n = 0; n < FParams.MonthCount; ++n) {
        TRow row;
        row.Month = FParams.FirstMonth + n;
        row.Days = DaysInMonth(FParams.Year, row.Month);
        // The number of blank cells before the 1st. With weeks starting on Monday (2), a month
        // starting on Sunday (1) gives (1 - 2 + 7) % 7 = 6; adding 7 keeps the remainder from
        // going negative.
        row.Offset = (DayOfWeek(EncodeDate(FParams.Year, row.Month, 1)) - weekStart + 7) % 7;
        FRows.push_back(row);
    }

    // The bars, row by row, each in the lowest lane free across its columns.
    const TDateTime firstShown = EncodeDate(FParams.Year, FParams.FirstMonth, 1);
    const TDateTime lastShown = EncodeDate(FParams.Year, FRows.back().Month, FRows.back().Days);
    for (int r = 0; r < RowCount(); ++r) {
        TRow& row = FRows[size_t(r)];
        const TDateTime monthStart = EncodeDate(FParams.Year, row.Month, 1);
        const TDateTime monthEnd = monthStart + row.Days - 1;
        struct TPiece {
            int Item, From, To;
            bool HasStart, HasFinish;
        };
        std::vector<TPiece> pieces;
        for (size_t i = 0; i < Items.size(); ++i) {
            TDateTime first = 0, last = 0;
            ItemDays(Items[i], first, last);
            if (last < firstShown || first > lastShown || last < monthStart || first > monthEnd)
                continue;
            // An item is cut at the month's edges: 30 January to 2 February becomes one piece per
            // row, the first with only HasStart, the second with only HasFinish.
            const TDateTime from = std::max(first, monthStart), to = std::min(last, monthEnd);
            pieces.push_back({int(i), row.Offset + int(from - monthStart), row.Offset + int(to - monthStart),
                              from == first, to == last});
        }
        // Left to right, the longer piece first on a tie; the stable sort keeps equal pieces in
        // source order, so lanes don't swap between calculations.
        std::stable_sort(pieces.begin(), pieces.end(), [](const TPiece& A, const TPiece& B) {
            return A.From != B.From ? A.From < B.From : A.To - A.From > B.To - B.From;
        });
        std::vector<std::vector<std::pair<int, int>>> lanes;
        for (const TPiece& piece : pieces) {
            size_t lane = 0;
            for (; lane < lanes.size(); ++lane) {
                // Both ends are inclusive: columns 3 to 5 clash with 5 to 7 but share a lane with
                // 6 to 8.
                const bool clash = std::any_of(lanes[lane].begin(), lanes[lane].end(), [&](const auto& Used) {
                    return piece.From <= Used.second && Used.first <= piece.To;
                });
                if (!clash)
                    break;
            }
            if (lane == lanes.size())
                lanes.emplace_back();
            lanes[lane].emplace_back(piece.From, piece.To);
            TYearPlannerBar bar;
            bar.Item = piece.Item;
            bar.Row = r;
            bar.Lane = int(lane);
            bar.HasStart = piece.HasStart;
            bar.HasFinish = piece.HasFinish;
            // The columns for now; the rows' tops come below.
            bar.Rect = QRect(ColumnX(piece.From), 0, (piece.To - piece.From + 1) * FColumnWidth, kLaneHeight - 2);
            FBars.push_back(bar);
        }
        row.Lanes = int(lanes.size());
    }

    // Rows share the height evenly, but one with many lanes grows beyond its share, so the content
    // can become taller than Height.
    const int base = std::max(kMinRowHeight, (FParams.Height - kHeadingBottom) / FParams.MonthCount);
    int top = kHeadingBottom;
    for (TRow& row : FRows) {
        row.Top = top;
        row.Height = std::max(base, kDayNumberHeight + row.Lanes * kLaneHeight + 2);
        top += row.Height;
    }
    // Has to wait until here, because a row's top depends on the lane counts of the rows above it.
    for (TYearPlannerBar& bar : FBars)
        bar.Rect.moveTop(FRows[size_t(bar.Row)].Top + kDayNumberHeight + bar.Lane * kLaneHeight);
}

QRect TYearPlannerLayout::RowRect(int Row) const
{
    const TRow& row = FRows[size_t(Row)];
    return QRect(0, row.Top, kMonthNameWidth + kColumns * FColumnWidth, row.Height);
}

QRect TYearPlannerLayout::MonthNameRect(int Row) const
{
    const TRow& row = FRows[size_t(Row)];
    return QRect(0, row.Top, kMonthNameWidth, row.Height);
}

int TYearPlannerLayout::ColumnWeekday(int Column) const
{
    // With weeks starting on Monday (2), column 0 gives 2 and column 6 gives 7 % 7 + 1 = 1,
    // Sunday.
    return (startOfWeek(FParams.StartOfWeek) - 1 + Column) % 7 + 1;
}

QRect TYearPlannerLayout::CellRect(int Row, int Column) const
{
    const TRow& row = FRows[size_t(Row)];
    return QRect(ColumnX(Column), row.Top, FColumnWidth, row.Height);
}

TDateTime TYearPlannerLayout::CellDay(int Row, int Column) const
{
    if (Row < 0 || Row >= RowCount() || Column < 0 || Column >= kColumns)
        return -1;
    const TRow& row = FRows[size_t(Row)];
    // The reverse of the sum in CellOfDay: with Offset 6, column 6 is day 1 and the columns before
    // it are blank.
    const int day = Column - row.Offset + 1;
    if (day < 1 || day > row.Days)
        return -1;
    return EncodeDate(FParams.Year, row.Month, day);
}

bool TYearPlannerLayout::CellOfDay(TDateTime Day, int& Row, int& Column) const
{
    const DateParts parts = DecodeDate(Day);
    if (parts.year != FParams.Year)
        return false;
    for (int r = 0; r < RowCount(); ++r)
        if (FRows[size_t(r)].Month == parts.month) {
            Row = r;
            Column = FRows[size_t(r)].Offset + parts.day - 1;
            return true;
        }
    return false;
}

bool TYearPlannerLayout::CellAt(const QPoint& Point, int& Row, int& Column) const
{
    // Points left of the cells must be refused before the division, which rounds toward zero and
    // would put those just outside into column 0.
    if (Point.y() < kHeadingBottom || Point.x() < kMonthNameWidth)
        return false;
    const int column = (Point.x() - kMonthNameWidth) / FColumnWidth;
    if (column >= kColumns)
        return false;
    for (int r = 0; r < RowCount(); ++r) {
        const TRow& row = FRows[size_t(r)];
        if (Point.y() >= row.Top && Point.y() < row.Top + row.Height) {
            // A blank cell counts as a hit too; CellDay tells whether it holds a day.
            Row = r;
            Column = column;
            return true;
        }
    }
    return false;
}

void TYearPlannerLayout::DaysAt(const QPoint& Point, TDateTime& Day, TDateTime& Next) const
{
    Day = Next = -1;
    int row = 0, column = 0;
    if (!CellAt(Point, row, column))
        return;
    const TDateTime day = CellDay(row, column);
    if (day < 0)
        return;
    Day = day;
    Next = day + 1;
}

const TYearPlannerBar* TYearPlannerLayout::BarAt(const QPoint& Point, TYearPlannerPart& Part) const
{
    Part = TYearPlannerPart::None;
    for (auto bar = FBars.rbegin(); bar != FBars.rend(); ++bar) {
        if (!bar->Rect.contains(Point))
            continue;
        // Limiting the grip to a third leaves a narrow bar some body to take hold of: 9 pixels
        // wide, it has grips of at most 3.
        const int grip = std::min(kEndGrip, bar->Rect.width() / 3);
        // An end cut off at a month's edge offers no grip, as the item doesn't really start or
        // finish there.
        if (bar->HasStart && Point.x() < bar->Rect.left() + grip)
            Part = TYearPlannerPart::StartEnd;
        else if (bar->HasFinish && Point.x() > bar->Rect.right() - grip)
            Part = TYearPlannerPart::FinishEnd;
        else
            Part = TYearPlannerPart::Body;
        // Points into FBars, so it is valid only until the next Calculate.
        return &*bar;
    }
    return nullptr;
}

int TYearPlannerLayout::ContentHeight() const
{
    if (FRows.empty())
        return kHeadingBottom;
    return FRows.back().Top + FRows.back().Height;
}

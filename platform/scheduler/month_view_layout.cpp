// The month view's layout (see month_view_layout.h).
#include "platform/scheduler/month_view_layout.h"
#include "platform/scheduler/week_days.h"

#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>
#include <cmath>

namespace {


// 1 January of Year. The grids of January of year 1 and December of 9999
// show days of the years on either side, which dates cannot be made for, so
// those two come from their neighbours (year 0 is a leap year).
TDateTime januaryFirst(int Year)
{
    if (Year < 1)
        return EncodeDate(1, 1, 1) - 366;
    if (Year > 9999)
        return EncodeDate(9999, 12, 31) + 1;
    return EncodeDate(Year, 1, 1);
}

// The year of Day, counting the days before year 1 as year 0 and those
// after 9999 as year 10000, which dates do not decode.
int yearOf(TDateTime Day)
{
    // Needs a whole day, as WeekOfYear passes it: a time of day on 31 December 9999 would compare
    // as later than that day.
    if (Day < EncodeDate(1, 1, 1))
        return 0;
    if (Day > EncodeDate(9999, 12, 31))
        return 10000;
    return DecodeDate(Day).year;
}

// Takes the week holding 1 January, then keeps it or moves on a week by the numbering rule. With 1
// January on a Wednesday and weeks from Monday, that week starts on 30 December and has 7 - 2 = 5
// days in the new year: rule 3 keeps it, rule 2 moves to 6 January.
TDateTime firstWeekStart(int Year, int StartOfWeek, int FirstWeekOfYear)
{
    const TDateTime january1 = januaryFirst(Year);
    const TDateTime weekStart = StartOfWeekHolding(january1, StartOfWeek);
    const int daysInNewYear = 7 - static_cast<int>(january1 - weekStart);
    switch (FirstWeekOfYear) {
    case 2:
        return weekStart == january1 ? weekStart : weekStart + 7;
    case 3:
        return daysInNewYear >= 4 ? weekStart : weekStart + 7;
    default:
        return weekStart;
    }
}

}  // namespace

TDateTime StartOfWeekHolding(TDateTime Date, int StartOfWeek)
{
    // The time of day is cut off first, so that the result is midnight of the week's first day.
    const TDateTime day = std::floor(Date);
    return day - WeekColumnOf(day, StartOfWeek);
}

// A day near the turn of the year may belong to the numbering of the year before or after, so the
// neighbours' first weeks are tried too. A Tuesday 31 December, with weeks from Monday and rule 0,
// lies in the week that starts the next year's count on 30 December: (31 - 30) / 7 gives 0, so it
// is week 1.
int WeekOfYear(TDateTime Date, int StartOfWeek, int FirstWeekOfYear)
{
    const TDateTime day = std::floor(Date);
    const int year = yearOf(day);
    TDateTime first = firstWeekStart(year, StartOfWeek, FirstWeekOfYear);
    if (day < first)
        first = firstWeekStart(year - 1, StartOfWeek, FirstWeekOfYear);
    else if (day >= firstWeekStart(year + 1, StartOfWeek, FirstWeekOfYear))
        first = firstWeekStart(year + 1, StartOfWeek, FirstWeekOfYear);
    return static_cast<int>((day - first) / 7) + 1;
}

int TMonthViewLayout::columnWidth() const
{
    // At least 1, since HitTest divides by it. The division leaves pixels over at the right: (700
    // - 24) / 7 is 96, so 4 pixels belong to no column.
    return std::max(1, (FParams.Width - left()) / 7);
}

int TMonthViewLayout::rowHeight() const
{
    return std::max(1, (FParams.Height - FParams.HeaderHeight) / kRows);
}

QRect TMonthViewLayout::CellRect(int Index) const
{
    return QRect(left() + (Index % 7) * columnWidth(), FParams.HeaderHeight + (Index / 7) * rowHeight(), columnWidth(),
                 rowHeight());
}

QRect TMonthViewLayout::WeekNumberRect(int Row) const
{
    return QRect(0, FParams.HeaderHeight + Row * rowHeight(), left(), rowHeight());
}

int TMonthViewLayout::LinesPerCell() const
{
    // One line is taken off for the day number. A height of 520 gives rows of (520 - 20) / 6 = 83,
    // and (83 - 18) / 18 leaves 3 event lines.
    return std::max(0, (rowHeight() - FParams.LineHeight) / FParams.LineHeight);
}

QRect TMonthViewLayout::MoreRect(int Index) const
{
    const QRect cell = CellRect(Index);
    return QRect(cell.right() - 14, cell.bottom() - 8, 12, 7);
}

// Lays out each week row on its own, so an event that runs over several weeks gives one entry in
// FEvents per row that has room for it.
void TMonthViewLayout::Calculate(const TMonthViewParams& Params, const std::vector<const TSchedulerEvent*>& Events)
{
    // Comes first: the geometry methods called below read their sizes from FParams.
    FParams = Params;
    const DateParts month = DecodeDate(Params.Month);
    FMonthStart = EncodeDate(month.year, month.month, 1);
    FFirstDate = StartOfWeekHolding(FMonthStart, Params.StartOfWeek);
    for (int row = 0; row < kRows; ++row)
        FWeekNumbers[static_cast<size_t>(row)] = WeekOfYear(FFirstDate + 7 * row, Params.StartOfWeek, Params.FirstWeekOfYear);
    std::fill(FMore.begin(), FMore.end(), false);
    FEvents.clear();
    const int lines = LinesPerCell();
    for (int row = 0; row < kRows; ++row) {
        const TDateTime rowStart = FFirstDate + 7 * row;
        // An event's part in this row: First and Last are columns 0 to 6, both included, and
        // Occurrence counts the week rows the event has passed through before this one.
        struct TSpan {
            const TSchedulerEvent* Event;
            int First;
            int Last;
            int Occurrence;
        };
        std::vector<TSpan> spans;
        for (const TSchedulerEvent* event : Events) {
            if (!EventOverlaps(event->Data(), rowStart, rowStart + 7))
                continue;
            TDateTime first = 0, last = 0;
            EventDaySpan(event->Start(), event->Finish(), first, last);
            // Cuts the event to this week. With weeks from Monday, an event from Friday to the
            // next Tuesday takes columns 4 to 6 in one row and 0 to 1 in the next.
            const int c0 = static_cast<int>(std::max(first, rowStart) - rowStart);
            const int c1 = static_cast<int>(std::min(last, rowStart + 6) - rowStart);
            if (c1 < c0)
                continue;
            // The event's bars before this row.
            const int occurrence = first < rowStart ? static_cast<int>((rowStart - StartOfWeekHolding(first, Params.StartOfWeek)) / 7) : 0;
            spans.push_back({event, c0, c1, occurrence});
        }
        // Within a column the longer bars go first and so get the upper lines. The sort is stable,
        // so events equal in all three keys stay in the order of Events.
        std::stable_sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) {
            if (a.First != b.First)
                return a.First < b.First;
            if (a.Last - a.First != b.Last - b.First)
                return a.Last - a.First > b.Last - b.First;
            return a.Event->Start() < b.Event->Start();
        });
        // Per column, which lines are taken. The lists grow as needed, and a line past a list's
        // end counts as free.
        std::vector<std::vector<bool>> used(7);
        for (const TSpan& span : spans) {
            int line = 0;
            // Looks for the first line free in all the bar's columns, as a bar cannot change lines
            // midway. The search ends at the latest just past the longest list.
            for (;; ++line) {
                bool free = true;
                for (int c = span.First; c <= span.Last && free; ++c)
                    free = static_cast<int>(used[static_cast<size_t>(c)].size()) <= line || !used[static_cast<size_t>(c)][static_cast<size_t>(line)];
                if (free)
                    break;
            }
            for (int c = span.First; c <= span.Last; ++c) {
                auto& cellLines = used[static_cast<size_t>(c)];
                if (static_cast<int>(cellLines.size()) <= line)
                    cellLines.resize(static_cast<size_t>(line) + 1, false);
                cellLines[static_cast<size_t>(line)] = true;
            }
            // The bar is left out of the whole row, and each day it touches gets the mark, even a
            // day with free lines of its own.
            if (line >= lines) {
                for (int c = span.First; c <= span.Last; ++c)
                    FMore[static_cast<size_t>(row * 7 + c)] = true;
                continue;
            }
            const QRect firstCell = CellRect(row * 7 + span.First);
            TLaidOutEvent laid;
            laid.Event = span.Event;
            laid.StorageId = span.Event->StorageId();
            laid.Occurrence = span.Occurrence;
            laid.Start = span.Event->Start();
            laid.Finish = span.Event->Finish();
            // FirstDay and LastDay are cell indexes in the grid (0 to 41), not dates.
            laid.FirstDay = row * 7 + span.First;
            laid.LastDay = row * 7 + span.Last;
            laid.Lane = line;
            laid.InAllDayBand = span.Last > span.First || span.Event->Data().AllDay();
            laid.Rect = QRect(firstCell.left() + 1, firstCell.top() + FParams.LineHeight * (1 + line) + 1,
                              (span.Last - span.First + 1) * columnWidth() - 2, FParams.LineHeight - 2);
            FEvents.push_back(laid);
        }
    }
}

THitInfo TMonthViewLayout::HitTest(const QPoint& Point) const
{
    THitInfo hit;
    if (Point.x() < left() || Point.y() < FParams.HeaderHeight)
        return hit;
    const int column = (Point.x() - left()) / columnWidth();
    const int row = (Point.y() - FParams.HeaderHeight) / rowHeight();
    // Catches the pixels left over at the right and bottom, which would otherwise index past the
    // grid.
    if (column >= 7 || row >= kRows)
        return hit;
    const int index = row * 7 + column;
    // Set before the part is known, so the mark, an event and an empty cell alike report the
    // cell's day, with Time at its midnight.
    hit.Day = Day(index);
    hit.Time = hit.Day;
    // The mark sits over the cell's last line.
    if (HasMore(index) && MoreRect(index).contains(Point)) {
        hit.Part = THitPart::More;
        return hit;
    }
    for (auto it = FEvents.rbegin(); it != FEvents.rend(); ++it) {
        if (!it->Rect.contains(Point))
            continue;
        hit.Event = it->Event;
        hit.StorageId = it->StorageId;
        hit.Occurrence = it->Occurrence;
        hit.Part = THitPart::EventBody;
        return hit;
    }
    hit.Part = THitPart::Cell;
    return hit;
}

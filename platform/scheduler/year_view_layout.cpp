// The year view's layout (see year_view_layout.h).
#include "platform/scheduler/year_view_layout.h"
#include "platform/scheduler/week_days.h"

#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>
#include <cmath>

namespace {


}  // namespace

// Lays out a year as twelve rows of day cells and finds what lies under a point. Calculate takes
// over the parameters first, because each measure here is worked out from them on demand, then
// walks the months and gives each event one bar per month it touches, in the lowest lane free on
// all its days there. HitTest turns the same arithmetic round, from pixel to month and day, then
// searches the bars. The bars keep plain pointers to the events, so the events must outlive the
// layout's use or the next Calculate.
int TYearViewLayout::columnWidth() const
{
    // Rounded down: with the defaults (900 - 40) / 37 gives 23, and the 9 pixels left over stay
    // empty at the right. The minimum of 1 keeps HitTest from dividing by zero in a very narrow
    // view.
    return std::max(1, (FParams.Width - FParams.MonthCaptionWidth) / kColumns);
}

int TYearViewLayout::rowHeight() const
{
    return std::max(1, (FParams.Height - FParams.HeaderHeight) / 12);
}

int TYearViewLayout::FirstColumn(int Month) const
{
    return WeekColumnOf(EncodeDate(FParams.Year, Month, 1), FParams.StartOfWeek);
}

int TYearViewLayout::DaysIn(int Month) const
{
    return DaysInMonth(FParams.Year, Month);
}

int TYearViewLayout::WeekDayOfColumn(int Column) const
{
    // The leading :: picks the free function; the plain name would find this one-argument member
    // and not compile.
    return ::WeekDayOfColumn(Column, FParams.StartOfWeek);
}

QRect TYearViewLayout::DayRect(int Month, int Day) const
{
    if (Month < 1 || Month > 12 || Day < 1 || Day > DaysIn(Month))
        return {};
    // The column runs on from the first day's: a month starting in column 3 has its 10th in column
    // 12.
    const int column = FirstColumn(Month) + Day - 1;
    return QRect(FParams.MonthCaptionWidth + column * columnWidth(), FParams.HeaderHeight + (Month - 1) * rowHeight(),
                 columnWidth(), rowHeight());
}

QRect TYearViewLayout::MonthCaptionRect(int Month) const
{
    return QRect(0, FParams.HeaderHeight + (Month - 1) * rowHeight(), FParams.MonthCaptionWidth, rowHeight());
}

QRect TYearViewLayout::HeaderRect(int Column) const
{
    return QRect(FParams.MonthCaptionWidth + Column * columnWidth(), 0, columnWidth(), FParams.HeaderHeight);
}

int TYearViewLayout::LanesPerRow() const
{
    // With the defaults a row is 41 high, so (41 - 14) / 7 gives 3 lanes, each a bar and a one
    // pixel gap. A row lower than the day numbers' line gives 0, and no bars are laid.
    return std::max(0, (rowHeight() - FParams.LineHeight) / std::max(1, FParams.BarHeight + 1));
}

void TYearViewLayout::Calculate(const TYearViewParams& Params, const std::vector<const TSchedulerEvent*>& Events)
{
    FParams = Params;
    FEvents.clear();
    const int lanes = LanesPerRow();
    std::vector<const TSchedulerEvent*> sorted(Events.begin(), Events.end());
    // Lanes are handed out in this order, so earlier events get the upper ones; events with equal
    // starts keep the caller's order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TSchedulerEvent* a, const TSchedulerEvent* b) { return a->Start() < b->Start(); });
    for (int month = 1; month <= 12; ++month) {
        const TDateTime first = EncodeDate(FParams.Year, month, 1);
        const TDateTime last = first + DaysIn(month) - 1;
        // For each day of the month, which lanes are taken; a day's list grows only as far as its
        // highest lane in use.
        std::vector<std::vector<bool>> used(static_cast<size_t>(DaysIn(month)));
        for (const TSchedulerEvent* event : sorted) {
            TDateTime from = 0, to = 0;
            EventDaySpan(event->Start(), event->Finish(), from, to);
            if (to < first || from > last)
                continue;
            // Offsets from the 1st, cut to this month: an event from 30 January to 2 February
            // gives 29 and 30 in January, then 0 and 1 in February.
            const int d0 = static_cast<int>(std::max(from, first) - first);
            const int d1 = static_cast<int>(std::min(to, last) - first);
            int lane = 0;
            // Ends at the latest one past the longest list, since a lane beyond a day's list
            // counts as free.
            for (;; ++lane) {
                bool free = true;
                for (int d = d0; d <= d1 && free; ++d)
                    free = static_cast<int>(used[static_cast<size_t>(d)].size()) <= lane || !used[static_cast<size_t>(d)][static_cast<size_t>(lane)];
                if (free)
                    break;
            }
            for (int d = d0; d <= d1; ++d) {
                auto& cell = used[static_cast<size_t>(d)];
                if (static_cast<int>(cell.size()) <= lane)
                    cell.resize(static_cast<size_t>(lane) + 1, false);
                cell[static_cast<size_t>(lane)] = true;
            }
            // An event without room has no bar in this month, so HitTest cannot find it there; its
            // other months are tried separately.
            if (lane >= lanes)
                continue;
            const QRect a = DayRect(month, d0 + 1);
            const QRect b = DayRect(month, d1 + 1);
            TLaidOutEvent laid;
            laid.Event = event;
            laid.StorageId = event->StorageId();
            // Numbers the bars of one event: the count of those already laid, so January to March
            // gives 0, 1, 2 when all three fit.
            laid.Occurrence = from < first ? static_cast<int>(std::count_if(FEvents.begin(), FEvents.end(),
                                                                            [event](const TLaidOutEvent& e) { return e.Event == event; }))
                                           : 0;
            laid.Start = event->Start();
            laid.Finish = event->Finish();
            // Month and day in one number: 5 March is 305.
            laid.FirstDay = month * 100 + d0 + 1;
            laid.LastDay = month * 100 + d1 + 1;
            laid.Lane = lane;
            laid.InAllDayBand = true;
            // Leaves one pixel free at each side: a one-day bar in a 23 pixel column is 21 wide.
            laid.Rect = QRect(a.left() + 1, a.top() + FParams.LineHeight + lane * (FParams.BarHeight + 1),
                              b.right() - a.left() - 1, FParams.BarHeight);
            FEvents.push_back(laid);
        }
    }
}

THitInfo TYearViewLayout::HitTest(const QPoint& Point) const
{
    THitInfo hit;
    // Must come before the divisions, which round towards zero and would take a point just above
    // the rows for January.
    if (Point.x() < FParams.MonthCaptionWidth || Point.y() < FParams.HeaderHeight)
        return hit;
    const int month = (Point.y() - FParams.HeaderHeight) / rowHeight() + 1;
    const int column = (Point.x() - FParams.MonthCaptionWidth) / columnWidth();
    // The pixels left over by the rounded cell sizes, at the right and the bottom, belong to no
    // day.
    if (month > 12 || column >= kColumns)
        return hit;
    // Columns before the month's first day give 0 or less: with the 1st in column 3, column 5 is
    // day 3 and column 2 is day 0.
    const int day = column - FirstColumn(month) + 1;
    if (day < 1 || day > DaysIn(month))
        return hit;
    hit.Day = EncodeDate(FParams.Year, month, day);
    hit.Time = hit.Day;
    hit.Part = THitPart::Cell;
    for (auto it = FEvents.rbegin(); it != FEvents.rend(); ++it)
        if (it->Rect.contains(Point)) {
            hit.Event = it->Event;
            hit.StorageId = it->StorageId;
            hit.Occurrence = it->Occurrence;
            hit.Part = THitPart::EventBody;
            break;
        }
    return hit;
}

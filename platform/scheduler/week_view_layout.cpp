// The week view's layout (see week_view_layout.h).
#include "platform/scheduler/week_view_layout.h"
#include "platform/scheduler/week_days.h"

#include "platform/scheduler/month_view_layout.h"
#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>
#include <cmath>

// A cell's Resource is an index into the params kept by Calculate, or -1 when the view is not
// grouped, which gives an empty id.
QString TWeekViewLayout::CellResourceID(const TWeekCell& Cell) const
{
    return Cell.Resource < 0 ? QString() : FParams.Resources[static_cast<size_t>(Cell.Resource)].ResourceID;
}

// Decides where a bar may run on. Equal top and height keep it from entering a compressed weekend,
// whose two cells are stacked at half height. Grouped by date, each slot is a group of its own, so
// bars there stay within one cell.
bool TWeekViewLayout::neighbours(int A, int B) const
{
    const TWeekCell& a = FCells[static_cast<size_t>(A)];
    const TWeekCell& b = FCells[static_cast<size_t>(B)];
    // Side by side in one row, the second the day after the first.
    return a.Group == b.Group && a.Resource == b.Resource && b.Day == a.Day + 1 && a.Rect.top() == b.Rect.top()
           && a.Rect.height() == b.Rect.height() && b.Rect.left() > a.Rect.left();
}

// Works in a fixed order: days into slots, slots into cells, cells sorted, then events given
// lines. The event part refers to cells by index, so the cells must be final before it starts.
void TWeekViewLayout::Calculate(const TWeekViewParams& Params, const std::vector<const TSchedulerEvent*>& Events)
{
    FParams = Params;
    // Settles the grouping for the rest of the method. Without resources it becomes None, so a
    // band count of zero can never be divided by; Default with resources means Date.
    if (FParams.Resources.empty() || FParams.Grouping == TSchedulerGrouping::Default)
        FParams.Grouping = FParams.Resources.empty() ? TSchedulerGrouping::None : TSchedulerGrouping::Date;
    FFirstDay = StartOfWeekHolding(Params.Date, Params.StartOfWeek);
    FCells.clear();
    FHeaders.clear();
    FEvents.clear();

    // The week's weekSlots: the day of each, Sunday joining Saturday's when compressed.
    std::vector<std::vector<TDateTime>> weekSlots;
    int saturdaySlot = -1;
    TDateTime pendingSunday = -1;
    for (int i = 0; i < 7; ++i) {
        const TDateTime day = FFirstDay + i;
        const int weekday = WeekDayOf(day);
        // A compressed Sunday never gets a slot of its own, so the week has six. In a week from
        // Monday, Saturday's slot 5 already exists and Sunday joins it; in a week from Sunday, the
        // day waits until Saturday comes.
        if (FParams.CompressWeekends && weekday == 1) {
            if (saturdaySlot >= 0)
                weekSlots[static_cast<size_t>(saturdaySlot)].push_back(day);
            else
                pendingSunday = day;
            continue;
        }
        weekSlots.push_back({day});
        if (FParams.CompressWeekends && weekday == 7) {
            saturdaySlot = static_cast<int>(weekSlots.size()) - 1;
            // A week from Sunday: its first Sunday goes below its Saturday.
            if (pendingSunday >= 0)
                weekSlots.back().push_back(pendingSunday);
        }
    }

    const bool byResource = FParams.Grouping == TSchedulerGrouping::Resource;
    const bool byDate = FParams.Grouping == TSchedulerGrouping::Date;
    const int resources = static_cast<int>(FParams.Resources.size());
    const int bands = byResource ? resources : 1;
    const int subColumns = byDate ? resources : 1;
    const int slotCount = static_cast<int>(weekSlots.size());
    const int separators = byDate ? (slotCount - 1) * FParams.GroupSeparator : 0;
    const int slotWidth = std::max(1, (FParams.Width - separators) / slotCount);
    const int header = (byResource || byDate) ? FParams.ResourceHeaderHeight : 0;
    const int bandGap = byResource ? FParams.GroupSeparator : 0;
    // With two resources, height 600, headers of 20 and a gap of 4, each band gets (600 - 40 - 4)
    // / 2 = 278. The second then starts at 278 + 4 + 20 + 20 = 322 and ends at 600.
    const int bandHeight = std::max(1, (FParams.Height - bands * (byResource ? header : 0) - (bands - 1) * bandGap) / bands);
    const int top = byDate ? header : 0;
    for (int band = 0; band < bands; ++band) {
        const int bandTop = band * (bandHeight + bandGap + (byResource ? header : 0)) + (byResource ? header : 0);
        if (byResource)
            FHeaders.push_back(QRect(0, bandTop - header, slotCount * slotWidth, header));
        for (int s = 0; s < slotCount; ++s) {
            const auto& days = weekSlots[static_cast<size_t>(s)];
            const int slotLeft = s * (slotWidth + (byDate ? FParams.GroupSeparator : 0));
            const int cellHeight = (bandHeight - (byDate ? top : 0)) / static_cast<int>(days.size());
            for (int sub = 0; sub < subColumns; ++sub) {
                // Both edges are computed from the slot's full width, so rounding leaves no gaps:
                // 100 pixels for three resources split at 33 and 66, giving widths of 33, 33 and
                // 34.
                const int left = slotLeft + sub * slotWidth / subColumns;
                const int right = slotLeft + (sub + 1) * slotWidth / subColumns;
                // Headers are added slot by slot with the resources in order inside each slot.
                // HitTest relies on this order to find the resource from the header's index.
                if (byDate && band == 0)
                    FHeaders.push_back(QRect(left, 0, right - left, header));
                for (size_t d = 0; d < days.size(); ++d) {
                    TWeekCell cell;
                    cell.Day = days[d];
                    cell.Resource = byResource ? band : byDate ? sub : -1;
                    cell.Group = byResource ? band : byDate ? s : 0;
                    cell.Slot = s;
                    cell.Rect = QRect(left, bandTop + top + static_cast<int>(d) * cellHeight, right - left, cellHeight);
                    FCells.push_back(cell);
                }
            }
        }
    }
    // Week order within each band and resource, so neighbours follow each other.
    std::stable_sort(FCells.begin(), FCells.end(), [](const TWeekCell& a, const TWeekCell& b) {
        // Sorting by day also moves the Sunday of a week from Sunday, which was added below
        // Saturday, back to the front.
        if (a.Group != b.Group)
            return a.Group < b.Group;
        if (a.Resource != b.Resource)
            return a.Resource < b.Resource;
        return a.Day < b.Day;
    });
    if (byDate)
        // Grouped by date, the resources' columns of a day follow each other.
        std::stable_sort(FCells.begin(), FCells.end(), [](const TWeekCell& a, const TWeekCell& b) {
            // The resource comes first and the day second, so all the days of one resource lie
            // together before those of the next.
            if (a.Resource != b.Resource)
                return a.Resource < b.Resource;
            return a.Day < b.Day;
        });
    // Marks and used lines are parallel to FCells by index, so they are set up after the last
    // sort.
    FMore.assign(FCells.size(), false);

    std::vector<std::vector<bool>> used(FCells.size());
    std::vector<const TSchedulerEvent*> sorted(Events.begin(), Events.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const TSchedulerEvent* a, const TSchedulerEvent* b) {
        // Events of a day or longer go first and so get the upper lines; after that the earlier
        // start wins, and equal ones keep the order they came in.
        const bool longA = a->Finish() - a->Start() >= 1, longB = b->Finish() - b->Start() >= 1;
        if (longA != longB)
            return longA;
        return a->Start() < b->Start();
    });
    for (const TSchedulerEvent* event : sorted) {
        TDateTime first = 0, last = 0;
        EventDaySpan(event->Start(), event->Finish(), first, last);
        auto holds = [&](int Index) {
            const TWeekCell& cell = FCells[static_cast<size_t>(Index)];
            return cell.Day >= first && cell.Day <= last && EventInGroup(event->Data().ResourceID, CellResourceID(cell));
        };
        // Counts the pieces that are really laid out; a run that finds no room takes no number.
        int occurrence = 0;
        for (int c = 0; c < static_cast<int>(FCells.size()); ++c) {
            if (!holds(c))
                continue;
            const int c0 = c;
            // Extends the run while the next cell also holds the event and adjoins this one.
            // Moving c itself makes the outer loop go on after the run.
            while (c + 1 < static_cast<int>(FCells.size()) && holds(c + 1) && neighbours(c, c + 1))
                ++c;
            const int c1 = c;
            // One line is kept for the head of the cell: a height of 100 with lines of 18 gives 5
            // - 1 = 4. The first cell can speak for the run because neighbours have equal heights.
            const int lines = std::max(0, FCells[static_cast<size_t>(c0)].Rect.height() / FParams.LineHeight - 1);
            int line = 0;
            // Looks for the lowest line free in every cell of the run, so that a bar stays level.
            // It ends because a line past a cell's list counts as free.
            for (;; ++line) {
                bool free = true;
                for (int k = c0; k <= c1 && free; ++k)
                    free = static_cast<int>(used[static_cast<size_t>(k)].size()) <= line || !used[static_cast<size_t>(k)][static_cast<size_t>(line)];
                if (free)
                    break;
            }
            for (int k = c0; k <= c1; ++k) {
                auto& cellLines = used[static_cast<size_t>(k)];
                if (static_cast<int>(cellLines.size()) <= line)
                    cellLines.resize(static_cast<size_t>(line) + 1, false);
                cellLines[static_cast<size_t>(line)] = true;
            }
            // No room: every cell of the run gets the mark, even one that had a free line itself,
            // and the piece is left out, so it cannot be hit.
            if (line >= lines) {
                for (int k = c0; k <= c1; ++k)
                    FMore[static_cast<size_t>(k)] = true;
                continue;
            }
            const QRect& a = FCells[static_cast<size_t>(c0)].Rect;
            const QRect& b = FCells[static_cast<size_t>(c1)].Rect;
            TLaidOutEvent laid;
            laid.Event = event;
            laid.StorageId = event->StorageId();
            laid.Occurrence = occurrence++;
            laid.Start = event->Start();
            laid.Finish = event->Finish();
            // These are indexes into FCells, not days counted from FFirstDay; the two differ once
            // there are several resources.
            laid.FirstDay = c0;
            laid.LastDay = c1;
            laid.Lane = line;
            // A short event across midnight, such as 23:00 to 01:00, also counts as a band piece
            // when its two cells adjoin.
            laid.InAllDayBand = c1 > c0 || event->Data().AllDay() || event->Finish() - event->Start() >= 1;
            laid.Rect = QRect(a.left() + 1, a.top() + FParams.LineHeight * (1 + line) + 1, b.right() - a.left() - 1,
                              FParams.LineHeight - 2);
            FEvents.push_back(laid);
        }
    }
}

// Looks at cells before headers. A point in neither, such as one in a separator, returns the hit
// as it was first constructed.
THitInfo TWeekViewLayout::HitTest(const QPoint& Point) const
{
    THitInfo hit;
    for (const TWeekCell& cell : FCells) {
        if (!cell.Rect.contains(Point))
            continue;
        // Set from the cell even when an event is hit, so a point on the second day of a bar
        // reports that day and not the event's start. The time is just the day, as the cells have
        // no hours.
        hit.Day = cell.Day;
        hit.Time = cell.Day;
        hit.ResourceID = CellResourceID(cell);
        hit.Part = THitPart::Cell;
        // Searches backwards, so the piece laid out last would win if two covered the point.
        for (auto it = FEvents.rbegin(); it != FEvents.rend(); ++it) {
            if (!it->Rect.contains(Point))
                continue;
            hit.Event = it->Event;
            hit.StorageId = it->StorageId;
            hit.Occurrence = it->Occurrence;
            hit.Part = THitPart::EventBody;
            break;
        }
        return hit;
    }
    for (size_t i = 0; i < FHeaders.size(); ++i)
        if (FHeaders[i].contains(Point) && !FParams.Resources.empty()) {
            hit.Part = THitPart::Header;
            // By date the headers repeat the resources for each slot: with two resources, header 5
            // belongs to resource 1. By resource there is one header each and the remainder is the
            // index itself.
            hit.ResourceID = FParams.Resources[i % FParams.Resources.size()].ResourceID;
            return hit;
        }
    return hit;
}

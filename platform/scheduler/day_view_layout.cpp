// The day view's layout (see day_view_layout.h). Times are compared in whole
// seconds from the piece's day, so a finish at 11:00 and a start at 11:00
// meet exactly.
#include "platform/scheduler/day_view_layout.h"

#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns events into rectangles for a view of day columns beside a time ruler, and turns points
// back into days, times and events. Calculate must run before the geometry is asked for: it
// normalises the parameters, builds the columns and the range of time lines, then places the long
// events as bars above the lines and the rest as blocks in lanes among them. The rectangle methods
// and HitTest read the state it leaves, chiefly FParams, FDays, FColumns, FAllDayRows and FEvents.
// Column positions all come from ColumnLeft and ColumnWidth, so drawing positions and hits agree.
constexpr long long kDaySeconds = 24 * 60 * 60;

long long secondsFrom(TDateTime Day, TDateTime Value)
{
    // Rounding matters because most clock times have no exact fraction of a day: 11:00 is
    // 0.458333..., which must become 39600 whichever day it is measured from.
    return std::llround((Value - Day) * kDaySeconds);
}

// One event's share of one column while lanes are being found. Start is cut to the day, so an
// event begun the evening before has 0 here.
struct TPiece {
    const TSchedulerEvent* Event;
    long long Start;   // seconds from the day
    long long Finish;  // as laid out: an event of no length takes one line
    // The finish without the padding given to short events. It becomes the laid-out event's
    // Finish, while the padded one decides the lanes and the height.
    long long RealFinish;
    // Whole days from the event's first day to this column's: for an event from 22:00 to 02:00 it
    // is 0 in the first day and 1 in the next.
    int Occurrence;
};

}  // namespace

// Both results are whole days and inclusive. An event finishing at midnight does not reach into
// the day that begins then: Monday 10:00 to Tuesday 00:00 spans Monday alone.
void EventDaySpan(TDateTime Start, TDateTime Finish, TDateTime& FirstDay, TDateTime& LastDay)
{
    FirstDay = std::floor(Start);
    if (Finish <= Start) {
        LastDay = FirstDay;
        return;
    }
    // The day holding the last moment before the finish.
    const TDateTime lastMoment = Finish - 0.5 / kDaySeconds;
    // The max serves an event shorter than half a second that starts at midnight, whose last
    // moment would otherwise fall in the day before its start.
    LastDay = std::max(FirstDay, std::floor(lastMoment));
}

bool IsTimeScaleStep(int Minutes)
{
    return Minutes == 60 || Minutes == 30 || Minutes == 20 || Minutes == 15 || Minutes == 10 || Minutes == 6
           || Minutes == 5;
}

bool InAllDayBand(const TSchedulerEventData& Event)
{
    // The half second of slack lets an event of exactly 24 hours qualify even when the subtraction
    // of its times comes out slightly below 1.0.
    return Event.AllDay() || Event.Finish - Event.Start >= 1.0 - 0.5 / kDaySeconds;
}

// One text for each line of the whole day, not just of the work time. Steps below 30 minutes label
// the full hours and leave the other lines empty; a step of 30 labels both 10:00 and 10:30.
std::vector<QString> TimeRulerTexts(int TimeScale, int OffsetMinutes)
{
    if (!IsTimeScaleStep(TimeScale))
        TimeScale = 30;
    std::vector<QString> texts;
    for (int minutes = 0; minutes < 24 * 60; minutes += TimeScale) {
        if (minutes % 60 != 0 && TimeScale < 30) {
            texts.emplace_back();
            continue;
        }
        // The remainder is taken twice because % keeps the sign in C++: midnight with an offset of
        // -60 gives -60, then 1380, which reads 23:00.
        const int there = ((minutes + OffsetMinutes) % (24 * 60) + 24 * 60) % (24 * 60);
        texts.push_back(QStringLiteral("%1:%2").arg(there / 60, 2, 10, QLatin1Char('0')).arg(there % 60, 2, 10, QLatin1Char('0')));
    }
    return texts;
}

int TDayViewLayout::AllDayBandHeight() const
{
    // One row is kept even when no event lies in the band, so there is still an all-day cell to
    // hit.
    return std::max(1, FAllDayRows) * FParams.LineHeight;
}

int TDayViewLayout::HeaderBlockHeight() const
{
    return FParams.HeaderHeight + (Grouped() ? FParams.ResourceHeaderHeight : 0);
}

int TDayViewLayout::GroupCount() const
{
    if (!Grouped())
        return 0;
    return FParams.Grouping == TSchedulerGrouping::Resource ? static_cast<int>(FParams.Resources.size())
                                                            : static_cast<int>(FDays.size());
}

int TDayViewLayout::ColumnWidth() const
{
    const int separators = std::max(0, GroupCount() - 1) * FParams.GroupSeparator;
    // Separators stand between groups, hence one fewer than the groups. The division rounds down,
    // so a few pixels may stay unused right of the last column.
    return std::max(1, (FParams.Width - RulerTotalWidth() - separators) / std::max(1, ColumnCount()));
}

int TDayViewLayout::ColumnLeft(int Column) const
{
    return RulerTotalWidth() + Column * ColumnWidth() + ColumnGroup(Column) * FParams.GroupSeparator;
}

QString TDayViewLayout::ColumnResourceID(int Column) const
{
    const int resource = ColumnResource(Column);
    // Columns built without grouping carry resource -1 and give an empty ID.
    return resource < 0 ? QString() : FParams.Resources[static_cast<size_t>(resource)].ResourceID;
}

QRect TDayViewLayout::GroupHeaderRect(int Group) const
{
    if (!Grouped() || Group < 0 || Group >= GroupCount())
        return {};
    // Calculate adds the columns group by group, so a group's columns are neighbours and its first
    // and last bound the whole header.
    int first = -1, last = -1;
    for (int c = 0; c < ColumnCount(); ++c)
        if (ColumnGroup(c) == Group) {
            if (first < 0)
                first = c;
            last = c;
        }
    const int height = FParams.Grouping == TSchedulerGrouping::Resource ? FParams.ResourceHeaderHeight : FParams.HeaderHeight;
    return QRect(ColumnLeft(first), 0, ColumnLeft(last) + ColumnWidth() - ColumnLeft(first), height);
}

QRect TDayViewLayout::CellRect(int Column, int Line) const
{
    return QRect(ColumnLeft(Column), TimeTop() + Line * FParams.LineHeight, ColumnWidth(), FParams.LineHeight);
}

QRect TDayViewLayout::HeaderRect(int Column) const
{
    if (!Grouped())
        return QRect(ColumnLeft(Column), 0, ColumnWidth(), FParams.HeaderHeight);
    // The group row stands above the column's own caption.
    const bool byResource = FParams.Grouping == TSchedulerGrouping::Resource;
    const int top = byResource ? FParams.ResourceHeaderHeight : FParams.HeaderHeight;
    // The two header heights swap places with the grouping, so the two rows add up to
    // HeaderBlockHeight either way.
    return QRect(ColumnLeft(Column), top, ColumnWidth(), byResource ? FParams.HeaderHeight : FParams.ResourceHeaderHeight);
}

QRect TDayViewLayout::AllDayCellRect(int Column) const
{
    return QRect(ColumnLeft(Column), HeaderBlockHeight(), ColumnWidth(), AllDayBandHeight());
}

int TDayViewLayout::TimeToY(TDateTime TimeOfDay) const
{
    const long long seconds = std::llround(TimeOfDay * kDaySeconds);
    return TimeTop() + static_cast<int>((seconds - FFirstLine * FParams.TimeScale * 60LL) * FParams.LineHeight / (FParams.TimeScale * 60LL));
}

bool TDayViewLayout::IsWorkLine(int Line) const
{
    // The line's start decides: with work from 08:15, the half-hour line of 08:00 does not count,
    // nor does a line starting exactly at the finish.
    const long long start = LineMinutes(Line) * 60LL;
    return start >= std::llround(FParams.WorkStart * kDaySeconds)
           && start < std::llround(FParams.WorkFinish * kDaySeconds);
}

bool TDayViewLayout::inColumn(const TSchedulerEvent& Event, int Column) const
{
    // Compares resources alone; callers check the dates themselves.
    return EventInGroup(Event.Data().ResourceID, ColumnResourceID(Column));
}

int TDayViewLayout::columnAt(int X) const
{
    for (int c = 0; c < ColumnCount(); ++c)
        if (X >= ColumnLeft(c) && X < ColumnLeft(c) + ColumnWidth())
            return c;
    // Reached for the ruler, a separator between groups and the pixels left over at the right.
    return -1;
}

void TDayViewLayout::Calculate(const TDayViewParams& Params, const std::vector<const TSchedulerEvent*>& Events)
{
    FParams = Params;
    if (!IsTimeScaleStep(FParams.TimeScale))
        FParams.TimeScale = 30;
    FDays.clear();
    // The chosen days are cut to whole days, sorted and made unique, so each day gets one column
    // per resource whatever the caller's order. Without any, DayCount days in a row from FirstDay
    // are used, at least one.
    for (TDateTime day : FParams.Days)
        FDays.push_back(std::floor(day));
    std::sort(FDays.begin(), FDays.end());
    FDays.erase(std::unique(FDays.begin(), FDays.end()), FDays.end());
    if (FDays.empty())
        for (int i = 0; i < std::max(1, FParams.DayCount); ++i)
            FDays.push_back(std::floor(FParams.FirstDay) + i);
    FParams.FirstDay = FDays.front();
    FParams.DayCount = static_cast<int>(FDays.size());
    // Grouping with no resources would build no columns at all, so it falls back to plain days.
    if (FParams.Resources.empty())
        FParams.Grouping = TSchedulerGrouping::None;
    FColumns.clear();
    const int days = static_cast<int>(FDays.size());
    const int resources = static_cast<int>(FParams.Resources.size());
    // The outer loop is the group, which keeps each group's columns together; GroupHeaderRect and
    // the runs in placeAllDay rely on that.
    switch (FParams.Grouping) {
    case TSchedulerGrouping::Resource:
        for (int r = 0; r < resources; ++r)
            for (int d = 0; d < days; ++d)
                FColumns.push_back({FDays[static_cast<size_t>(d)], r, r});
        break;
    case TSchedulerGrouping::Date:
        for (int d = 0; d < days; ++d)
            for (int r = 0; r < resources; ++r)
                FColumns.push_back({FDays[static_cast<size_t>(d)], r, d});
        break;
    default:
        FParams.Grouping = TSchedulerGrouping::None;
        for (int d = 0; d < days; ++d)
            FColumns.push_back({FDays[static_cast<size_t>(d)], -1, 0});
    }
    FLineCount = 24 * 60 / FParams.TimeScale;
    FFirstLine = 0;
    if (FParams.WorkTimeOnly) {
        const long long scale = FParams.TimeScale * 60LL;
        const long long from = std::clamp<long long>(std::llround(FParams.WorkStart * kDaySeconds), 0, kDaySeconds);
        const long long to = std::clamp<long long>(std::llround(FParams.WorkFinish * kDaySeconds), from, kDaySeconds);
        FFirstLine = static_cast<int>(from / scale);
        FLineCount = std::max(1, static_cast<int>((to + scale - 1) / scale) - FFirstLine);
    }
    FEvents.clear();
    FAllDayRows = 0;
    // The bars go first: they settle FAllDayRows, and with it the height of the band above the
    // time lines, before timed events get their pixels.
    placeAllDay(Events);
    placeTimed(Events);
}

void TDayViewLayout::placeAllDay(const std::vector<const TSchedulerEvent*>& Events)
{
    // Rows in use per column.
    std::vector<std::vector<bool>> used(FColumns.size());
    std::vector<const TSchedulerEvent*> band;
    for (const TSchedulerEvent* event : Events)
        if (InAllDayBand(event->Data()))
            band.push_back(event);
    // Earlier starts take the upper rows, and of equal starts the longer event does; the stable
    // sort leaves full ties in the caller's order.
    std::stable_sort(band.begin(), band.end(), [](const TSchedulerEvent* a, const TSchedulerEvent* b) {
        if (a->Start() != b->Start())
            return a->Start() < b->Start();
        return a->Finish() - a->Start() > b->Finish() - b->Start();
    });
    for (const TSchedulerEvent* event : band) {
        TDateTime first = 0, last = 0;
        EventDaySpan(event->Start(), event->Finish(), first, last);
        // One bar per run of neighbouring columns of one group that hold it.
        int c = 0;
        int occurrence = 0;
        while (c < ColumnCount()) {
            auto holds = [&](int Column) {
                return Day(Column) >= first && Day(Column) <= last && inColumn(*event, Column);
            };
            if (!holds(c)) {
                ++c;
                continue;
            }
            const int c0 = c;
            // Neighbouring columns need not be consecutive dates: with Monday and Wednesday shown
            // side by side, an event over both gets one bar. A change of group ends the bar, so
            // grouping by date splits it at each day.
            while (c + 1 < ColumnCount() && holds(c + 1) && ColumnGroup(c + 1) == ColumnGroup(c0))
                ++c;
            const int c1 = c++;
            int row = 0;
            // Finds the lowest row free in every column of the run. It ends because a row beyond
            // all the lists counts as free.
            for (;; ++row) {
                bool free = true;
                for (int k = c0; k <= c1 && free; ++k)
                    free = static_cast<int>(used[static_cast<size_t>(k)].size()) <= row || !used[static_cast<size_t>(k)][static_cast<size_t>(row)];
                if (free)
                    break;
            }
            for (int k = c0; k <= c1; ++k) {
                auto& rows = used[static_cast<size_t>(k)];
                if (static_cast<int>(rows.size()) <= row)
                    rows.resize(static_cast<size_t>(row) + 1, false);
                rows[static_cast<size_t>(row)] = true;
            }
            FAllDayRows = std::max(FAllDayRows, row + 1);
            TLaidOutEvent piece;
            piece.Event = event;
            piece.StorageId = event->StorageId();
            // Counts the event's bars from the left, unlike the timed pieces, which count days
            // from the event's start.
            piece.Occurrence = occurrence++;
            piece.Start = event->Start();
            piece.Finish = event->Finish();
            piece.FirstDay = c0;
            piece.LastDay = c1;
            piece.Lane = row;
            piece.InAllDayBand = true;
            FEvents.push_back(piece);
        }
    }
    // FEvents holds just the bars at this point, as Calculate cleared it and placeTimed has yet to
    // run. After placeTimed, this loop would overwrite the timed rectangles too.
    for (TLaidOutEvent& piece : FEvents)
        piece.Rect = QRect(ColumnLeft(piece.FirstDay) + 1, HeaderBlockHeight() + piece.Lane * FParams.LineHeight + 1,
                           ColumnLeft(piece.LastDay) + ColumnWidth() - ColumnLeft(piece.FirstDay) - 2, FParams.LineHeight - 2);
}

void TDayViewLayout::placeTimed(const std::vector<const TSchedulerEvent*>& Events)
{
    const long long lineSeconds = FParams.TimeScale * 60LL;
    const long long shownFrom = FFirstLine * lineSeconds;
    const long long shownTo = (FFirstLine + FLineCount) * lineSeconds;
    for (int column = 0; column < ColumnCount(); ++column) {
        const TDateTime day = Day(column);
        std::vector<TPiece> pieces;
        for (const TSchedulerEvent* event : Events) {
            const TSchedulerEventData& data = event->Data();
            if (InAllDayBand(data) || !EventOverlaps(data, day, day + 1) || !inColumn(*event, column))
                continue;
            const long long start = std::max(0LL, secondsFrom(day, data.Start));
            const long long finish = std::min<long long>(kDaySeconds, secondsFrom(day, data.Finish));
            TDateTime firstDay = 0, lastDay = 0;
            EventDaySpan(data.Start, data.Finish, firstDay, lastDay);
            // A short event is stretched to half a line so that it can be seen and hit: 10:00 to
            // 10:05 on half-hour lines occupies 10:00 to 10:15, though never past midnight.
            const long long shown = std::min<long long>(kDaySeconds, std::max(finish, start + lineSeconds / 2));
            // Outside the lines shown (the work time only) nothing is left of it.
            if (start >= shownTo || std::max(shown, start + 1) <= shownFrom)
                continue;
            pieces.push_back({event, start, finish > start ? shown : std::min<long long>(kDaySeconds, start + lineSeconds),
                              std::max(start, finish), static_cast<int>(day - firstDay)});
        }
        // Lanes are filled in order of start, which the cluster test below needs; of equal starts
        // the longer goes further left.
        std::stable_sort(pieces.begin(), pieces.end(), [](const TPiece& a, const TPiece& b) {
            if (a.Start != b.Start)
                return a.Start < b.Start;
            return a.Finish > b.Finish;
        });
        // A cluster is a chain of pieces linked by overlaps, and its pieces share one lane count.
        // For 10:00-12:00, 11:00-13:00 and 12:30-14:00, the third reuses lane 0, free since 12:00,
        // so all three are half a column wide although the first and third never meet.
        size_t clusterBegin = 0;
        long long clusterEnd = -1;
        std::vector<long long> laneEnds;
        std::vector<int> lanes(pieces.size(), 0);
        auto closeCluster = [&](size_t end) {
            for (size_t i = clusterBegin; i < end; ++i) {
                const TPiece& piece = pieces[i];
                const int laneCount = static_cast<int>(laneEnds.size());
                const int width = ColumnWidth();
                // Both edges come from the same formula, so neighbouring lanes meet without gaps:
                // three lanes in 100 pixels are 0-33, 33-66 and 66-100.
                const int left = ColumnLeft(column) + lanes[i] * width / laneCount;
                const int right = ColumnLeft(column) + (lanes[i] + 1) * width / laneCount;
                // Cuts the block to the lines shown; the times stored below keep the part of the
                // event outside them.
                const long long shownStart = std::clamp(piece.Start, shownFrom, shownTo);
                const long long shownFinish = std::clamp(piece.Finish, shownFrom, shownTo);
                const int top = TimeTop() + static_cast<int>((shownStart - shownFrom) * FParams.LineHeight / lineSeconds);
                const int bottom = TimeTop() + static_cast<int>((shownFinish - shownFrom) * FParams.LineHeight / lineSeconds);
                TLaidOutEvent laid;
                laid.Event = piece.Event;
                laid.StorageId = piece.Event->StorageId();
                laid.Occurrence = piece.Occurrence;
                laid.Start = day + piece.Start / static_cast<double>(kDaySeconds);
                laid.Finish = day + piece.RealFinish / static_cast<double>(kDaySeconds);
                laid.FirstDay = laid.LastDay = column;
                laid.Lane = lanes[i];
                laid.LaneCount = laneCount;
                laid.Rect = QRect(left + 1, top, std::max(1, right - left - 2), std::max(1, bottom - top));
                FEvents.push_back(laid);
            }
            laneEnds.clear();
            clusterBegin = end;
        };
        for (size_t i = 0; i < pieces.size(); ++i) {
            // A start equal to the cluster's end opens a new cluster, so events that merely touch
            // keep the full width. The first test prevents closing an empty cluster.
            if (i > clusterBegin && pieces[i].Start >= clusterEnd)
                closeCluster(i);
            if (i == clusterBegin)
                clusterEnd = pieces[i].Finish;
            clusterEnd = std::max(clusterEnd, pieces[i].Finish);
            size_t lane = 0;
            // Takes the leftmost lane whose last piece has finished by this start; a finish at
            // that very second counts as free.
            while (lane < laneEnds.size() && laneEnds[lane] > pieces[i].Start)
                ++lane;
            if (lane == laneEnds.size())
                laneEnds.push_back(pieces[i].Finish);
            else
                laneEnds[lane] = pieces[i].Finish;
            lanes[i] = static_cast<int>(lane);
        }
        // The last cluster has no later piece to close it.
        closeCluster(pieces.size());
    }
}

// Pieces are searched from the last laid out to the first and win over the cells beneath them.
// Over a piece, Time is the start of the column's day, not the time under the point.
THitInfo TDayViewLayout::HitTest(const QPoint& Point) const
{
    THitInfo hit;
    for (auto it = FEvents.rbegin(); it != FEvents.rend(); ++it) {
        if (!it->Rect.contains(Point))
            continue;
        // A bar can cover several columns, so the day is the one under the point; the clamp keeps
        // it within the piece's own columns.
        const int column = std::clamp(columnAt(Point.x()), it->FirstDay, it->LastDay);
        hit.Event = it->Event;
        hit.StorageId = it->StorageId;
        hit.Occurrence = it->Occurrence;
        hit.Day = Day(column);
        hit.Time = hit.Day;
        hit.ResourceID = ColumnResourceID(column);
        hit.Part = THitPart::EventBody;
        if (!it->InAllDayBand) {
            // The top edge is tested first, so a block too low for both edges answers with its
            // top. Bars in the band have no edges and report their body.
            if (Point.y() < it->Rect.top() + kEventEdgeSize)
                hit.Part = THitPart::EventTop;
            else if (Point.y() >= it->Rect.top() + it->Rect.height() - kEventEdgeSize)
                hit.Part = THitPart::EventBottom;
        }
        return hit;
    }
    if (Point.x() < RulerTotalWidth() || Point.y() < 0)
        return hit;
    const int column = columnAt(Point.x());
    if (column < 0) {
        // A group separator: the group header above it still names nothing.
        return hit;
    }
    hit.Day = Day(column);
    hit.Time = hit.Day;
    hit.ResourceID = ColumnResourceID(column);
    if (Point.y() < HeaderBlockHeight()) {
        hit.Part = THitPart::Header;
        return hit;
    }
    if (Point.y() < TimeTop()) {
        hit.Part = THitPart::AllDayCell;
        return hit;
    }
    const int line = (Point.y() - TimeTop()) / FParams.LineHeight;
    // A fresh result is returned because hit already carries the column's day and resource, which
    // a point below the last line must not report.
    if (line >= FLineCount)
        return THitInfo();
    hit.Part = THitPart::Cell;
    hit.Time = hit.Day + LineMinutes(line) / kMinutesPerDay;
    return hit;
}

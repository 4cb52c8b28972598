// The day view's layout (see day_view_layout.h). Times are compared in whole
// seconds from the piece's day, so a finish at 11:00 and a start at 11:00
// meet exactly.
#include "platform/scheduler/day_view_layout.h"

#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr long long kDaySeconds = 24 * 60 * 60;

long long secondsFrom(TDateTime Day, TDateTime Value)
{
    return std::llround((Value - Day) * kDaySeconds);
}

struct TPiece {
    const TSchedulerEvent* Event;
    long long Start;   // seconds from the day
    long long Finish;  // as laid out: an event of no length takes one line
    long long RealFinish;
    int Occurrence;
};

}  // namespace

void EventDaySpan(TDateTime Start, TDateTime Finish, TDateTime& FirstDay, TDateTime& LastDay)
{
    FirstDay = std::floor(Start);
    if (Finish <= Start) {
        LastDay = FirstDay;
        return;
    }
    // The day holding the last moment before the finish.
    const TDateTime lastMoment = Finish - 0.5 / kDaySeconds;
    LastDay = std::max(FirstDay, std::floor(lastMoment));
}

bool IsTimeScaleStep(int Minutes)
{
    return Minutes == 60 || Minutes == 30 || Minutes == 20 || Minutes == 15 || Minutes == 10 || Minutes == 6
           || Minutes == 5;
}

bool InAllDayBand(const TSchedulerEventData& Event)
{
    return Event.AllDay() || Event.Finish - Event.Start >= 1.0 - 0.5 / kDaySeconds;
}

int TDayViewLayout::AllDayBandHeight() const
{
    return std::max(1, FAllDayRows) * FParams.LineHeight;
}

int TDayViewLayout::ColumnWidth() const
{
    return std::max(1, (FParams.Width - FParams.RulerWidth) / std::max(1, FParams.DayCount));
}

int TDayViewLayout::ColumnLeft(int Day) const
{
    return FParams.RulerWidth + Day * ColumnWidth();
}

QRect TDayViewLayout::CellRect(int Day, int Line) const
{
    return QRect(ColumnLeft(Day), TimeTop() + Line * FParams.LineHeight, ColumnWidth(), FParams.LineHeight);
}

QRect TDayViewLayout::HeaderRect(int Day) const
{
    return QRect(ColumnLeft(Day), 0, ColumnWidth(), FParams.HeaderHeight);
}

QRect TDayViewLayout::AllDayCellRect(int Day) const
{
    return QRect(ColumnLeft(Day), FParams.HeaderHeight, ColumnWidth(), AllDayBandHeight());
}

int TDayViewLayout::TimeToY(TDateTime TimeOfDay) const
{
    const long long seconds = std::llround(TimeOfDay * kDaySeconds);
    return TimeTop() + static_cast<int>(seconds * FParams.LineHeight / (FParams.TimeScale * 60LL));
}

bool TDayViewLayout::IsWorkLine(int Line) const
{
    const long long start = Line * FParams.TimeScale * 60LL;
    return start >= std::llround(FParams.WorkStart * kDaySeconds)
           && start < std::llround(FParams.WorkFinish * kDaySeconds);
}

void TDayViewLayout::Calculate(const TDayViewParams& Params, const std::vector<const TSchedulerEvent*>& Events)
{
    FParams = Params;
    if (!IsTimeScaleStep(FParams.TimeScale))
        FParams.TimeScale = 30;
    FParams.DayCount = std::max(1, FParams.DayCount);
    FParams.FirstDay = std::floor(FParams.FirstDay);
    FLineCount = 24 * 60 / FParams.TimeScale;
    FEvents.clear();
    FAllDayRows = 0;
    placeAllDay(Events);
    placeTimed(Events);
}

void TDayViewLayout::placeAllDay(const std::vector<const TSchedulerEvent*>& Events)
{
    const TDateTime viewFirst = FParams.FirstDay;
    const TDateTime viewLast = FParams.FirstDay + FParams.DayCount - 1;
    // Rows in use per column.
    std::vector<std::vector<bool>> used(static_cast<size_t>(FParams.DayCount));
    std::vector<const TSchedulerEvent*> band;
    for (const TSchedulerEvent* event : Events)
        if (InAllDayBand(event->Data()))
            band.push_back(event);
    std::stable_sort(band.begin(), band.end(), [](const TSchedulerEvent* a, const TSchedulerEvent* b) {
        if (a->Start() != b->Start())
            return a->Start() < b->Start();
        return a->Finish() - a->Start() > b->Finish() - b->Start();
    });
    for (const TSchedulerEvent* event : band) {
        TDateTime first = 0, last = 0;
        EventDaySpan(event->Start(), event->Finish(), first, last);
        if (last < viewFirst || first > viewLast)
            continue;
        const int c0 = static_cast<int>(std::max(first, viewFirst) - viewFirst);
        const int c1 = static_cast<int>(std::min(last, viewLast) - viewFirst);
        int row = 0;
        for (;; ++row) {
            bool free = true;
            for (int c = c0; c <= c1 && free; ++c)
                free = static_cast<int>(used[static_cast<size_t>(c)].size()) <= row || !used[static_cast<size_t>(c)][static_cast<size_t>(row)];
            if (free)
                break;
        }
        for (int c = c0; c <= c1; ++c) {
            auto& rows = used[static_cast<size_t>(c)];
            if (static_cast<int>(rows.size()) <= row)
                rows.resize(static_cast<size_t>(row) + 1, false);
            rows[static_cast<size_t>(row)] = true;
        }
        FAllDayRows = std::max(FAllDayRows, row + 1);
        TLaidOutEvent piece;
        piece.Event = event;
        piece.StorageId = event->StorageId();
        piece.Start = event->Start();
        piece.Finish = event->Finish();
        piece.FirstDay = c0;
        piece.LastDay = c1;
        piece.Lane = row;
        piece.InAllDayBand = true;
        FEvents.push_back(piece);
    }
    // The rectangles need the band's final height only for the time part,
    // so they can be set now.
    for (TLaidOutEvent& piece : FEvents)
        piece.Rect = QRect(ColumnLeft(piece.FirstDay) + 1, FParams.HeaderHeight + piece.Lane * FParams.LineHeight + 1,
                           (piece.LastDay - piece.FirstDay + 1) * ColumnWidth() - 2, FParams.LineHeight - 2);
}

void TDayViewLayout::placeTimed(const std::vector<const TSchedulerEvent*>& Events)
{
    const long long lineSeconds = FParams.TimeScale * 60LL;
    for (int column = 0; column < FParams.DayCount; ++column) {
        const TDateTime day = FParams.FirstDay + column;
        std::vector<TPiece> pieces;
        for (const TSchedulerEvent* event : Events) {
            const TSchedulerEventData& data = event->Data();
            if (InAllDayBand(data) || !EventOverlaps(data, day, day + 1))
                continue;
            const long long start = std::max(0LL, secondsFrom(day, data.Start));
            const long long finish = std::min<long long>(kDaySeconds, secondsFrom(day, data.Finish));
            TDateTime firstDay = 0, lastDay = 0;
            EventDaySpan(data.Start, data.Finish, firstDay, lastDay);
            const long long shown = std::min<long long>(kDaySeconds, std::max(finish, start + lineSeconds / 2));
            pieces.push_back({event, start, finish > start ? shown : std::min<long long>(kDaySeconds, start + lineSeconds),
                              std::max(start, finish), static_cast<int>(day - firstDay)});
        }
        std::stable_sort(pieces.begin(), pieces.end(), [](const TPiece& a, const TPiece& b) {
            if (a.Start != b.Start)
                return a.Start < b.Start;
            return a.Finish > b.Finish;
        });
        size_t clusterBegin = 0;
        long long clusterEnd = -1;
        std::vector<long long> laneEnds;
        std::vector<int> lanes(pieces.size(), 0);
        auto closeCluster = [&](size_t end) {
            for (size_t i = clusterBegin; i < end; ++i) {
                const TPiece& piece = pieces[i];
                const int laneCount = static_cast<int>(laneEnds.size());
                const int width = ColumnWidth();
                const int left = ColumnLeft(column) + lanes[i] * width / laneCount;
                const int right = ColumnLeft(column) + (lanes[i] + 1) * width / laneCount;
                const int top = TimeTop() + static_cast<int>(piece.Start * FParams.LineHeight / lineSeconds);
                const int bottom = TimeTop() + static_cast<int>(piece.Finish * FParams.LineHeight / lineSeconds);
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
            if (i > clusterBegin && pieces[i].Start >= clusterEnd)
                closeCluster(i);
            if (i == clusterBegin)
                clusterEnd = pieces[i].Finish;
            clusterEnd = std::max(clusterEnd, pieces[i].Finish);
            size_t lane = 0;
            while (lane < laneEnds.size() && laneEnds[lane] > pieces[i].Start)
                ++lane;
            if (lane == laneEnds.size())
                laneEnds.push_back(pieces[i].Finish);
            else
                laneEnds[lane] = pieces[i].Finish;
            lanes[i] = static_cast<int>(lane);
        }
        closeCluster(pieces.size());
    }
}

THitInfo TDayViewLayout::HitTest(const QPoint& Point) const
{
    THitInfo hit;
    for (auto it = FEvents.rbegin(); it != FEvents.rend(); ++it) {
        if (!it->Rect.contains(Point))
            continue;
        hit.Event = it->Event;
        hit.StorageId = it->StorageId;
        hit.Occurrence = it->Occurrence;
        hit.Day = FParams.FirstDay + std::clamp((Point.x() - FParams.RulerWidth) / ColumnWidth(), 0, FParams.DayCount - 1);
        hit.Time = hit.Day;
        hit.Part = THitPart::EventBody;
        if (!it->InAllDayBand) {
            if (Point.y() < it->Rect.top() + kEventEdgeSize)
                hit.Part = THitPart::EventTop;
            else if (Point.y() >= it->Rect.top() + it->Rect.height() - kEventEdgeSize)
                hit.Part = THitPart::EventBottom;
        }
        return hit;
    }
    if (Point.x() < FParams.RulerWidth || Point.y() < 0)
        return hit;
    const int column = (Point.x() - FParams.RulerWidth) / ColumnWidth();
    if (column >= FParams.DayCount)
        return hit;
    hit.Day = FParams.FirstDay + column;
    hit.Time = hit.Day;
    if (Point.y() < FParams.HeaderHeight) {
        hit.Part = THitPart::Header;
        return hit;
    }
    if (Point.y() < TimeTop()) {
        hit.Part = THitPart::AllDayCell;
        return hit;
    }
    const int line = (Point.y() - TimeTop()) / FParams.LineHeight;
    if (line >= FLineCount)
        return THitInfo();
    hit.Part = THitPart::Cell;
    hit.Time = hit.Day + line * FParams.TimeScale / kMinutesPerDay;
    return hit;
}

// The time grid's layout (see time_grid_layout.h). Moments are compared in
// whole seconds so that an hour's columns meet exactly.
#include "platform/scheduler/time_grid_layout.h"
#include "platform/scheduler/week_days.h"

#include "platform/scheduler/month_view_layout.h"
#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDaySeconds = 24 * 60 * 60;

// A TDateTime counts days, so steps such as 20 minutes are fractions a double cannot hold exactly.
// Rounding each step keeps the error from adding up along the columns.
TDateTime roundToSecond(TDateTime Value)
{
    return std::round(Value * kDaySeconds) / kDaySeconds;
}

}  // namespace

// A number outside 0 to 5, such as -1 or 6, gives the week.
TTimeGridUnit TimeGridUnitFromInt(int Value)
{
    return Value >= 0 && Value <= 5 ? static_cast<TTimeGridUnit>(Value) : TTimeGridUnit::Week;
}

TDateTime TimeGridUnitStart(TTimeGridUnit Unit, TDateTime Moment, int StartOfWeek)
{
    // Half a second is added before the cut, so a midnight that arithmetic left a hair short
    // counts as the new day and not the one before.
    const TDateTime day = std::floor(Moment + 0.5 / kDaySeconds);
    const DateParts parts = DecodeDate(day);
    switch (Unit) {
    case TTimeGridUnit::Hour:
        return day + std::floor((Moment - day) * 24 + 1e-7) / 24;
    case TTimeGridUnit::Day:
        return day;
    case TTimeGridUnit::Week:
        return StartOfWeekHolding(day, StartOfWeek);
    case TTimeGridUnit::Month:
        return EncodeDate(parts.year, parts.month, 1);
    case TTimeGridUnit::Quarter:
        // Whole-number division finds the quarter's first month: August gives 7 / 3 = 2, and 2 * 3
        // + 1 = 7 is July.
        return EncodeDate(parts.year, (parts.month - 1) / 3 * 3 + 1, 1);
    case TTimeGridUnit::Year:
        return EncodeDate(parts.year, 1, 1);
    }
    return day;
}

// Minutes counts only for hour units. For months, quarters and years the answer is the first day
// of a month, and a quarter's Start has to lie in its first month: August would give November.
TDateTime TimeGridNextUnit(TTimeGridUnit Unit, TDateTime Start, int Minutes)
{
    const DateParts parts = DecodeDate(std::floor(Start + 0.5 / kDaySeconds));
    switch (Unit) {
    case TTimeGridUnit::Hour:
        return roundToSecond(Start + Minutes / kMinutesPerDay);
    case TTimeGridUnit::Day:
        return Start + 1;
    case TTimeGridUnit::Week:
        return Start + 7;
    case TTimeGridUnit::Month:
        return parts.month == 12 ? EncodeDate(parts.year + 1, 1, 1) : EncodeDate(parts.year, parts.month + 1, 1);
    case TTimeGridUnit::Quarter:
        return parts.month >= 10 ? EncodeDate(parts.year + 1, 1, 1) : EncodeDate(parts.year, parts.month + 3, 1);
    case TTimeGridUnit::Year:
        return EncodeDate(parts.year + 1, 1, 1);
    }
    return Start + 1;
}

TTimeGridUnit TTimeGridLayout::MinorUnit() const
{
    switch (FParams.MajorUnit) {
    case TTimeGridUnit::Hour:
    case TTimeGridUnit::Day:
        return TTimeGridUnit::Hour;
    case TTimeGridUnit::Week:
    case TTimeGridUnit::Month:
        return TTimeGridUnit::Day;
    case TTimeGridUnit::Quarter:
        return TTimeGridUnit::Week;
    case TTimeGridUnit::Year:
        return TTimeGridUnit::Month;
    }
    return TTimeGridUnit::Day;
}

// The work filters bear on hour and day columns alone, since a week or month holds work days and
// free ones together.
bool TTimeGridLayout::included(TDateTime Start, TDateTime Finish) const
{
    const TTimeGridUnit minor = MinorUnit();
    if (minor != TTimeGridUnit::Hour && minor != TTimeGridUnit::Day)
        return true;
    const TDateTime day = std::floor(Start + 0.5 / kDaySeconds);
    if (FParams.WorkDaysOnly && (FParams.WorkDays & (1 << WeekDayIndexOf(day))) == 0)
        return false;
    if (FParams.WorkTimeOnly && minor == TTimeGridUnit::Hour) {
        const double from = std::round((Start - day) * kDaySeconds);
        const double to = std::round((Finish - day) * kDaySeconds);
        // A column stays if part of it lies in the work time. With work from 8:30 to 17:00, the
        // column from 8:00 to 9:00 stays and the one from 17:00 goes. Whole seconds make touching
        // ends compare exactly.
        return to > std::round(FParams.WorkStart * kDaySeconds) && from < std::round(FParams.WorkFinish * kDaySeconds);
    }
    return true;
}

QRect TTimeGridLayout::RowHeaderRect(int Row) const
{
    const QRect row = RowRect(Row);
    return QRect(0, row.top(), FParams.ResourceHeaderWidth, row.height());
}

QString TTimeGridLayout::RowResourceID(int Row) const
{
    return FParams.Resources.empty() ? QString() : FParams.Resources.at(static_cast<size_t>(Row)).ResourceID;
}

int TTimeGridLayout::ContentHeight() const
{
    // QRect's bottom is the last pixel inside, hence the + 1.
    return FRows.empty() ? 2 * FParams.HeaderHeight : FRows.back().bottom() + 1;
}

// The first column that finishes after the moment decides. A moment in time left out of the grid
// falls on the left edge of the next column: with columns from 8:00 to 17:00, 20:00 lands on the
// next day's 8:00. Inside a column the place is proportional, so 10:15 lies 10 pixels into an hour
// of 40.
int TTimeGridLayout::TimeToX(TDateTime Moment) const
{
    if (FColumns.empty())
        return FParams.ResourceHeaderWidth;
    for (const TTimeGridColumn& column : FColumns) {
        if (Moment >= column.Finish - 0.5 / kDaySeconds)
            continue;
        if (Moment <= column.Start)
            return column.Left;
        return column.Left + static_cast<int>(std::lround((Moment - column.Start) / (column.Finish - column.Start) * FParams.MinorWidth));
    }
    return FColumns.back().Left + FParams.MinorWidth;
}

void TTimeGridLayout::Calculate(const TTimeGridParams& Params, const std::vector<const TSchedulerEvent*>& Events)
{
    FParams = Params;
    FParams.MinorWidth = std::max(1, FParams.MinorWidth);
    FColumns.clear();
    FMajor.clear();
    FRows.clear();
    FEvents.clear();
    const TTimeGridUnit minor = MinorUnit();
    // Rounds up so that a partly visible last column is made too: 400 pixels at 60 each give 459 /
    // 60 = 7.
    const int wanted = std::max(1, (FParams.Width - FParams.ResourceHeaderWidth + FParams.MinorWidth - 1) / FParams.MinorWidth);
    TDateTime unit = TimeGridUnitStart(FParams.MajorUnit, FParams.Date, FParams.StartOfWeek);
    // A grid by hours starts at midnight of the date and not at the hour the date holds.
    if (FParams.MajorUnit == TTimeGridUnit::Hour || FParams.MajorUnit == TTimeGridUnit::Day)
        unit = std::floor(FParams.Date + 0.5 / kDaySeconds);
    // Units of a week start on the week's first day even under a quarter.
    if (minor == TTimeGridUnit::Week)
        unit = StartOfWeekHolding(unit, FParams.StartOfWeek);
    // A step of 0 would never move on, so it is at least one minute. The longer units ignore the
    // 60.
    const int step = minor == TTimeGridUnit::Hour ? std::max(1, FParams.TimeStep) : 60;
    // A guard for settings that leave out every unit (no work day at all).
    for (int guard = 0; static_cast<int>(FColumns.size()) < wanted && guard < 20000; ++guard) {
        const TDateTime next = TimeGridNextUnit(minor, unit, step);
        if (included(unit, next)) {
            TTimeGridColumn column;
            column.Start = unit;
            column.Finish = next;
            // The place comes from the count of columns kept, so Friday and Monday stand side by
            // side when the weekend is left out.
            column.Left = FParams.ResourceHeaderWidth + static_cast<int>(FColumns.size()) * FParams.MinorWidth;
            // A column belongs to the major unit holding its middle (a week
            // across New Year to the year it mostly falls in).
            const TDateTime major = TimeGridUnitStart(FParams.MajorUnit, (unit + next) / 2, FParams.StartOfWeek);
            if (FMajor.empty() || std::abs(FMajor.back().Start - major) > 0.5 / kDaySeconds)
                FMajor.push_back({major, QRect(column.Left, 0, 0, FParams.HeaderHeight)});
            column.Major = static_cast<int>(FMajor.size()) - 1;
            FMajor.back().Rect.setRight(column.Left + FParams.MinorWidth - 1);
            FColumns.push_back(column);
        }
        unit = next;
    }

    const int rows = std::max<int>(1, static_cast<int>(FParams.Resources.size()));
    const int right = FColumns.empty() ? FParams.ResourceHeaderWidth : FColumns.back().Left + FParams.MinorWidth;
    int top = 2 * FParams.HeaderHeight;
    const TDateTime from = RangeStart(), to = RangeFinish();
    for (int row = 0; row < rows; ++row) {
        const QString resource = RowResourceID(row);
        struct TBox {
            const TSchedulerEvent* Event;
            int Left, Right, Height;
        };
        std::vector<TBox> boxes;
        for (const TSchedulerEvent* event : Events) {
            if (!EventOverlaps(event->Data(), from, to) || !EventInGroup(event->Data().ResourceID, resource))
                continue;
            const int left = TimeToX(event->Start());
            // At least 4 pixels wide, so an event of no length or one wholly in hidden time can
            // still be seen and clicked.
            const int boxRight = std::max(left + 4, TimeToX(event->Finish()));
            const int width = boxRight - left;
            // std::clamp needs MaxTextLines to be at least 1.
            const int lines = std::clamp(FParams.TextLines ? FParams.TextLines(*event, width) : 1, 1, FParams.MaxTextLines);
            boxes.push_back({event, left, boxRight, (lines + 1) * FParams.LineHeight});
        }
        std::stable_sort(boxes.begin(), boxes.end(), [](const TBox& a, const TBox& b) { return a.Left < b.Left; });
        // Each box goes to the lowest place free over its span.
        struct TPlaced {
            int Left, Right, Top, Bottom;
        };
        std::vector<TPlaced> placed;
        int height = FParams.MinRowHeight;
        for (const TBox& box : boxes) {
            int y = 2;
            // Moving below one box can run into another already passed, so the search repeats
            // until a full pass moves nothing; y only grows, so it ends. With boxes 32 high the
            // first lies at 2 to 34, one that overlaps it starts at 35, and the row needs 35 + 32
            // + 2 = 69.
            for (bool moved = true; moved;) {
                moved = false;
                for (const TPlaced& other : placed)
                    if (other.Left < box.Right && box.Left < other.Right && other.Top < y + box.Height && y < other.Bottom) {
                        y = other.Bottom + 1;
                        moved = true;
                    }
            }
            placed.push_back({box.Left, box.Right, y, y + box.Height});
            height = std::max(height, y + box.Height + 2);
            TLaidOutEvent laid;
            laid.Event = box.Event;
            laid.StorageId = box.Event->StorageId();
            laid.Start = box.Event->Start();
            laid.Finish = box.Event->Finish();
            // The grid's rows are resources, so both day fields carry the row.
            laid.FirstDay = laid.LastDay = row;
            laid.Lane = static_cast<int>(placed.size()) - 1;
            // y counts from the top of the row, so top is added here. The box gives up a pixel on
            // the left and at the bottom, which keeps neighbours apart.
            laid.Rect = QRect(box.Left + 1, top + y, box.Right - box.Left - 1, box.Height - 1);
            FEvents.push_back(laid);
        }
        FRows.push_back(QRect(0, top, right, height));
        top += height;
    }
}

THitInfo TTimeGridLayout::HitTest(const QPoint& Point) const
{
    THitInfo hit;
    for (int row = 0; row < RowCount(); ++row) {
        if (!RowRect(row).contains(Point))
            continue;
        hit.ResourceID = RowResourceID(row);
        if (Point.x() < FParams.ResourceHeaderWidth) {
            hit.Part = THitPart::Header;
            return hit;
        }
        // Goes backwards, so where two rectangles share a point the one laid out last wins.
        for (auto it = FEvents.rbegin(); it != FEvents.rend(); ++it)
            if (it->Rect.contains(Point)) {
                hit.Event = it->Event;
                hit.StorageId = it->StorageId;
                hit.Part = THitPart::EventBody;
                break;
            }
        // Runs for a hit on an event too, so that hit also carries the time of the column under
        // the point; Part then stays EventBody.
        for (const TTimeGridColumn& column : FColumns)
            if (Point.x() >= column.Left && Point.x() < column.Left + FParams.MinorWidth) {
                hit.Time = column.Start;
                hit.Day = std::floor(column.Start + 0.5 / kDaySeconds);
                if (hit.Part == THitPart::None)
                    hit.Part = THitPart::Cell;
            }
        return hit;
    }
    return hit;
}

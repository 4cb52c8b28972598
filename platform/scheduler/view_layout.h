// What the day and month layouts share: an event as a layout places it and
// the answer of a hit test. Both layouts are plain classes over a list of
// event values, so they are tested without a screen; the scheduler control
// paints what they computed.
#pragma once

#include "base/datetime/datetime.h"

#include <QRect>
#include <QString>

#include <vector>

class TSchedulerEvent;

// One piece of an event as a view shows it: an event across midnight has a
// piece in every day column it touches, a bar of several days one piece
// per week row.
struct TLaidOutEvent {
    const TSchedulerEvent* Event = nullptr;
    int StorageId = 0;
    int Occurrence = 0;  // the piece's number within its event, from 0
    TDateTime Start = 0;
    TDateTime Finish = 0;
    int FirstDay = 0;  // column (day view) or day cell (month view) of the piece's start
    int LastDay = 0;
    int Lane = 0;
    int LaneCount = 1;
    bool InAllDayBand = false;
    QRect Rect;
};

enum class THitPart { None, Cell, AllDayCell, Header, EventBody, EventTop, EventBottom, More };

struct THitInfo {
    THitPart Part = THitPart::None;
    TDateTime Day = 0;   // the day under the point
    TDateTime Time = 0;  // the cell's start (to the time scale) in the day view; the day in the month view
    QString ResourceID;  // the cell's resource (empty: no grouping)
    int StorageId = 0;   // the event under the point (Part is one of the Event parts)
    int Occurrence = 0;
    const TSchedulerEvent* Event = nullptr;

    bool OnEvent() const
    {
        return Part == THitPart::EventBody || Part == THitPart::EventTop || Part == THitPart::EventBottom;
    }
};

// The pixels of an event's top and bottom edges that resize it.
constexpr int kEventEdgeSize = 4;

// The days an event covers: from its start day to the day holding its last
// moment (finish exclusive); an event of no length its start day only.
void EventDaySpan(TDateTime Start, TDateTime Finish, TDateTime& FirstDay, TDateTime& LastDay);

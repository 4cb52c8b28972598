// Small helpers the scheduler tests share: moments by their parts and a
// timed event put into a store.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/scheduler/scheduler_storage.h"

inline TDateTime At(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0)
{
    return EncodeDateTime({Year, Month, Day}, {Hour, Minute, Second, 0});
}

inline TSchedulerEvent* AddEvent(TSchedulerStorage& Storage, const QString& Caption, TDateTime Start, TDateTime Finish,
                                 bool AllDay = false)
{
    auto event = Storage.CreateEvent();
    TSchedulerEventData& data = event->NewData();
    data.Caption = Caption;
    data.Start = Start;
    data.Finish = Finish;
    data.SetAllDay(AllDay);
    data.SetEnabled(true);
    return Storage.PostEvent(std::move(event));
}

// The event values' reminder rule (see scheduler_event.h).
#include "platform/scheduler/scheduler_event.h"

// Both setters store their value and then work ReminderDate out afresh, so a 10:00 start with 15
// minutes gives 09:45, whatever date stood there before.
void TSchedulerEventData::SetStart(TDateTime Value)
{
    Start = Value;
    ReminderDate = ReminderDateForStart();
}

void TSchedulerEventData::SetReminderMinutesBeforeStart(int Minutes)
{
    ReminderMinutesBeforeStart = Minutes;
    ReminderDate = ReminderDateForStart();
}

TDateTime TSchedulerEventData::ReminderDateForStart() const
{
    return Start - ReminderMinutesBeforeStart / kMinutesPerDay;
}

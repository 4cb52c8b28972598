// Gathering the store's appointments for the iCalendar writer (see
// ical_appointment_export.h).
#include "sections/calendar/ical/ical_appointment_export.h"

#include "platform/scheduler/scheduler_storage.h"

#include <map>

namespace {

constexpr int kAppointmentKind = 3000;

// Copies one store row's own values; the deleted and changed occurrences come from other rows, so
// AppointmentsForExport adds them afterwards.
TICalExportEvent exportedOf(const TSchedulerEventData& Data, const TICalExportNames& Names)
{
    TICalExportEvent event;
    event.Uid = Data.Extension.EventId;
    event.Subject = Data.Caption;
    event.Location = Data.Location;
    event.Notes = Names.PlainNotes ? Names.PlainNotes(Data.Message) : Data.Message;
    // Category 0 means none, as the import stores it for an unknown name, so it is not looked up.
    if (Names.Category && Data.Extension.Category > 0)
        event.Category = Names.Category(Data.Extension.Category);
    event.Start = Data.Start;
    event.Finish = Data.Finish;
    event.AllDay = Data.AllDay();
    event.Reminder = Data.Reminder();
    event.ReminderMinutes = Data.ReminderMinutesBeforeStart;
    event.Recurring = Data.EventType == etPattern;
    if (event.Recurring)
        event.Recurrence = Data.Recurrence;
    return event;
}

}  // namespace

// Works in two passes: the first gives each kept row its event and notes where the patterns
// landed, the second hangs the child rows on them. A child row may therefore come before its
// pattern in the store.
std::vector<TICalExportEvent> AppointmentsForExport(const TSchedulerStorage& Storage, const TICalExportNames& Names)
{
    std::vector<TICalExportEvent> events;
    // Places rather than pointers, because push_back may move the events when the vector grows.
    std::map<int, size_t> seriesById;  // the pattern row's id -> its place in events
    for (int i = 0; i < Storage.EventCount(); ++i) {
        const TSchedulerEventData& data = Storage.Event(i)->Data();
        // A changed occurrence with a parent belongs to its series; one without a parent is kept
        // as an event of its own.
        if (data.Extension.ItemKind != kAppointmentKind || data.EventType == etException
            || (data.EventType == etCustom && data.ParentID > 0))
            continue;
        if (data.EventType == etPattern)
            seriesById[data.Extension.ItemId] = events.size();
        events.push_back(exportedOf(data, Names));
    }
    for (int i = 0; i < Storage.EventCount(); ++i) {
        const TSchedulerEventData& data = Storage.Event(i)->Data();
        if (data.Extension.ItemKind != kAppointmentKind || data.ParentID <= 0)
            continue;
        const auto series = seriesById.find(data.ParentID);
        // A row whose pattern was not collected has no event to attach to.
        if (series == seriesById.end())
            continue;
        TICalExportEvent& pattern = events[series->second];
        if (data.EventType == etException)
            pattern.DeletedOccurrences.push_back(data.RecurrenceIndex);
        else if (data.EventType == etCustom)
            pattern.ChangedOccurrences.push_back({data.RecurrenceIndex, data.Caption, data.Start, data.Finish});
    }
    return events;
}

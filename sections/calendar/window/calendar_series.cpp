// The calendar's questions about series (see calendar_series.h).
#include "sections/calendar/window/calendar_series.h"

#include "foundation/dialogs/dyna_mess.h"
#include "platform/scheduler/recurrence_dialog.h"
#include "platform/scheduler/scheduler_storage.h"

// Decides whether a command on an event concerns one occurrence or its series. Both other
// functions rely on this lookup: it returns an occurrence's pattern if the storage still holds it,
// searches by ParentID for a changed occurrence, and gives null for anything else.
TSchedulerEvent* SeriesPatternOf(TSchedulerStorage& Storage, TSchedulerEvent& Event)
{
    if (Event.IsOccurrence())
        return Storage.Holds(Event.Pattern()) ? Event.Pattern() : nullptr;
    const TSchedulerEventData& data = Event.Data();
    if (data.EventType != etCustom || data.ParentID <= 0)
        return nullptr;
    for (int i = 0; i < Storage.EventCount(); ++i) {
        TSchedulerEvent* candidate = Storage.Event(i);
        if (candidate->Data().EventType == etPattern && candidate->ItemId() == data.ParentID)
            return candidate;
    }
    return nullptr;
}

TSeriesChoice AskOccurrenceOrSeries(TSchedulerStorage& Storage, TSchedulerEvent& Event)
{
    // Without a pattern there is nothing to choose, so a plain event is handled alone and no
    // question appears.
    if (!SeriesPatternOf(Storage, Event))
        return TSeriesChoice::Occurrence;
    switch (DynaMessThreeButtons(mkConfirmation, QString::fromLatin1(kOccurrenceQuestion), {},
                                 QStringLiteral("&This Occurrence"), QStringLiteral("The &Series"),
                                 QStringLiteral("&Cancel"))) {
    case mrYesSlot:
        return TSeriesChoice::Occurrence;
    case mrNoSlot:
        return TSeriesChoice::Series;
    // Any other way out of the question counts as Cancel, so nothing is changed by accident.
    default:
        return TSeriesChoice::Cancel;
    }
}

bool SetEventRecurrence(TSchedulerStorage& Storage, TSchedulerEvent& Event, QWidget* Owner)
{
    TSchedulerEvent* target = SeriesPatternOf(Storage, Event);
    if (!target)
        target = &Event;
    // The dialog works on a copy, so cancelling leaves the stored event untouched.
    TSchedulerEventData values = target->Data();
    const TRecurrenceDialogResult result = EditRecurrence(values, Storage.StartOfWeek(), Owner);
    if (result == TRecurrenceDialogResult::Cancelled)
        return false;
    return Storage.ModifyEvent(target, values);
}

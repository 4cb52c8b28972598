// The scheduler control's clipboard, its owner's questions about texts and
// work time, and the mouse reports its owner's hints follow (see
// scheduler_control.h).
#include "platform/scheduler/scheduler_control.h"

#include "platform/scheduler/scheduler_clipboard.h"
#include "platform/scheduler/scheduler_storage.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QMimeData>

#include <cmath>

// The owner's function gets the caption as a proposal, and its answer is shown even when it is
// empty.
QString TSchedulerControl::EventDisplayText(const TSchedulerEvent& Event) const
{
    return OnGetEventDisplayText ? OnGetEventDisplayText(Event, Event.Caption()) : Event.Caption();
}

// The owner's return value says whether it answered at all, and the answer itself comes back in
// work. If it returns false, the control's own days and hours decide.
bool TSchedulerControl::IsWorkTime(const QString& ResourceID, TDateTime Time) const
{
    bool work = false;
    if (OnIsWorkTime && OnIsWorkTime(ResourceID, Time, work))
        return work;
    // The fraction of a TDateTime is the time of day, so 09:00 is 0.375. The 1e-9 of a day absorbs
    // rounding: a time computed a hair below the start still counts as work, and one a hair below
    // the finish does not.
    const TDateTime timeOfDay = Time - std::floor(Time);
    return isWorkDay(Time) && timeOfDay >= FWorkStart - 1e-9 && timeOfDay < FWorkFinish - 1e-9;
}

bool TSchedulerControl::CopyEvents(const std::vector<TSchedulerEvent*>& Events)
{
    // Null pointers and events the storage does not hold are left out. Without a storage the list
    // stays empty, so the clipboard keeps what it had.
    std::vector<const TSchedulerEvent*> copied;
    for (TSchedulerEvent* event : Events)
        if (event && FStorage && FStorage->Holds(event))
            copied.push_back(event);
    if (copied.empty())
        return false;
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kSchedulerEventsMimeType), SchedulerEventsToJson(copied));
    // The clipboard takes ownership of mime, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    return true;
}

bool TSchedulerControl::CutEvents(const std::vector<TSchedulerEvent*>& Events)
{
    // A successful copy also proves that FStorage is set, which the lines below rely on.
    if (!CopyEvents(Events))
        return false;
    FStorage->BeginUpdate();
    for (TSchedulerEvent* event : Events)
        if (FStorage->Holds(event))
            FStorage->DeleteEvent(event);
    FStorage->EndUpdate();
    return true;
}

bool TSchedulerControl::CanPaste()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(QLatin1String(kSchedulerEventsMimeType));
}

std::vector<TSchedulerEvent*> TSchedulerControl::PasteEvents()
{
    std::vector<TSchedulerEvent*> posted;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!FStorage || !mime || !mime->hasFormat(QLatin1String(kSchedulerEventsMimeType)))
        return posted;
    const std::vector<TSchedulerEventData> events =
        SchedulerEventsFromJson(mime->data(QLatin1String(kSchedulerEventsMimeType)));
    if (events.empty())
        return posted;
    // The first event fixes the shift and the others keep their distance from it. Copied from 22
    // December 10:00 to a selection at 29 December 14:00, everything moves by 7 days and 4 hours.
    const TSchedulerEventData& first = events.front();
    TDateTime anchor = FSelStart;
    // On a whole-day selection a timed event keeps its time of day; an all-day event starts at
    // midnight even when a timed slot is selected.
    if (FSelAllDay && !first.AllDay())
        anchor = std::floor(FSelStart) + (first.Start - std::floor(first.Start));
    else if (first.AllDay())
        anchor = std::floor(FSelStart);
    const TDateTime shift = anchor - first.Start;
    FStorage->BeginUpdate();
    for (TSchedulerEventData values : events) {
        values.Start += shift;
        values.Finish += shift;
        // Set again after the shift, because the reminder's date depends on Start.
        values.SetReminderMinutesBeforeStart(values.ReminderMinutesBeforeStart);
        values.ResourceID = FSelResource;
        // The copy stands alone: it belongs to no series and carries no id of the original item.
        values.EventType = etNone;
        values.ParentID = 0;
        values.RecurrenceIndex = 0;
        values.Extension.ItemId = -1;
        values.Extension.EventId.clear();
        // The owner sees the shifted values and may change them; refusing drops this event and
        // goes on with the next.
        if (OnPasteEvent && !OnPasteEvent(values))
            continue;
        std::unique_ptr<TSchedulerEvent> event = FStorage->CreateEvent();
        event->NewData() = values;
        posted.push_back(FStorage->PostEvent(std::move(event)));
    }
    FStorage->EndUpdate();
    // A store whose write failed may have reloaded.
    std::erase_if(posted, [this](TSchedulerEvent* Event) { return !FStorage->Holds(Event); });
    if (!posted.empty()) {
        FSelectedEvents.clear();
        for (TSchedulerEvent* event : posted)
            FSelectedEvents.push_back(event);
        viewport()->update();
        if (OnEventSelectionChanged)
            OnEventSelectionChanged();
    }
    return posted;
}

bool TSchedulerControl::viewportEvent(QEvent* Event)
{
    if (Event->type() == QEvent::Leave && OnMouseLeave)
        OnMouseLeave();
    return QAbstractScrollArea::viewportEvent(Event);
}

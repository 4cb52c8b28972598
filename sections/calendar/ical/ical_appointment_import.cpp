// Posting read iCalendar events into the store (see ical_appointment_import.h).
#include "sections/calendar/ical/ical_appointment_import.h"

#include "platform/scheduler/recurrence_rules.h"
#include "platform/scheduler/scheduler_event.h"
#include "platform/scheduler/scheduler_storage.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

namespace {

constexpr double kOneMinute = 1.0 / 1440;
// The last day the series walk looks at (31 December 9999).
constexpr double kLastDay = 2958465.0;

// For each of Starts, the first occurrence of a series that starts at it
// (an all-day series: on its day), by the store's own reading of the
// record; none where none does. One walk of the series serves them all, in
// the order of their times (a series may leave out thousands).
std::vector<std::optional<TOccurrence>> occurrencesAt(const TSchedulerEventData& Pattern,
                                                      const std::vector<TDateTime>& Starts)
{
    std::vector<std::optional<TOccurrence>> found(Starts.size());
    std::vector<size_t> order(Starts.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Only the indexes are sorted: the cursor can then move forward once, while found stays in the
    // order of Starts.
    std::stable_sort(order.begin(), order.end(), [&](size_t A, size_t B) { return Starts[A] < Starts[B]; });
    const bool allDay = Pattern.AllDay();
    const auto same = [&](const TOccurrence& Occurrence, TDateTime Start) {
        // Half a minute either way counts as the same time: 9:00:25 matches a 9:00 occurrence,
        // 9:02 does not.
        return allDay ? std::floor(Occurrence.Start) == std::floor(Start)
                      : std::fabs(Occurrence.Start - Start) < kOneMinute / 2;
    };
    // An occurrence before this start that is not at it is at none of the
    // later ones either.
    const auto before = [&](const TOccurrence& Occurrence, TDateTime Start) {
        return allDay ? std::floor(Occurrence.Start) < std::floor(Start) : Occurrence.Start < Start;
    };
    TRecurrenceCursor cursor(Pattern.Recurrence, Pattern.Start, Pattern.Finish);
    std::optional<TOccurrence> current;  // walked to, not passed yet
    for (const size_t i : order) {
        const TDateTime start = Starts[i];
        for (;;) {
            if (!current) {
                TOccurrence next;
                // The limit lies beyond the half minute that same allows, so an occurrence
                // slightly after start is still fetched. Later starts ask the same cursor again,
                // so a refused Next must leave it able to go on.
                if (!cursor.Next(next, start + kOneMinute))
                    break;
                current = next;
            }
            if (same(*current, start)) {
                // current is kept, so a start given twice finds the same occurrence twice.
                found[i] = current;
                break;
            }
            // The occurrence lies after this start, which therefore has none; it stays in current
            // because a later start may be at it.
            if (!before(*current, start))
                break;
            current.reset();
        }
    }
    return found;
}

// The first occurrence that starts at or after From.
std::optional<TOccurrence> firstFrom(const TSchedulerEventData& Pattern, TDateTime From)
{
    // Each call walks from the first occurrence on; kLastDay bounds a series without an end.
    TRecurrenceCursor cursor(Pattern.Recurrence, Pattern.Start, Pattern.Finish);
    TOccurrence occurrence;
    while (cursor.Next(occurrence, kLastDay))
        if (occurrence.Start >= From)
            return occurrence;
    return std::nullopt;
}

// The values all rows of an event share: the pattern or single appointment is posted from them,
// and exception rows start from a copy. The caller adds category and reminder.
TSchedulerEventData valuesOf(const TICalEvent& Event, const QString& ResourceID)
{
    TSchedulerEventData data;
    data.Caption = Event.Subject;
    data.Location = Event.Location;
    data.Message = Event.Notes;
    data.Start = Event.Start;
    data.Finish = Event.Finish;
    data.ResourceID = ResourceID;
    data.SetEnabled(true);
    data.SetAllDay(Event.AllDay);
    data.State = Event.AllDay ? tlsFree : tlsBusy;
    data.Extension.ItemKind = 3000;
    if (Event.Recurring) {
        data.EventType = etPattern;
        data.Recurrence = Event.Recurrence;
    }
    return data;
}

// The reminder of an imported event rings for what is still to come: a
// year of past appointments must not ring all at once after the import.
void setReminder(const TICalEvent& Event, TSchedulerEventData& Data)
{
    if (!Event.Reminder)
        return;
    const TDateTime now = Now();
    Data.ReminderMinutesBeforeStart = Event.ReminderMinutes;
    if (!Event.Recurring) {
        // The start decides, not the reminder time: at 12:00 an event at 12:05 with a 15 minute
        // reminder still gets one.
        Data.SetReminder(Data.Start > now);
        Data.ReminderDate = Data.Reminder() ? Data.ReminderDateForStart() : 0;
        return;
    }
    // Needs Start, Finish and Recurrence already set, so valuesOf has to run first. A series that
    // is over gives none and its reminder stays off.
    const std::optional<TOccurrence> next = firstFrom(Data, now);
    Data.SetReminder(next.has_value());
    if (!next)
        return;
    // The dismiss date is the day before the next occurrence. With that occurrence on 4 May 2026
    // at 9:00 (46146.375) and 15 minutes, DismissDate is 46145 (3 May) and ReminderDate is 4 May
    // at 8:45.
    Data.Recurrence.DismissDate = static_cast<int32_t>(std::floor(next->Start)) - 1;
    Data.ReminderDate = next->Start - Event.ReminderMinutes * kOneMinute;
}

}  // namespace

// Each event is posted first and its left-out occurrences after it, because their rows need the id
// the pattern got from the store. Nothing is rolled back: a cancel or failure keeps the rows
// posted before it.
TICalImportSummary ImportICalEvents(TSchedulerStorage& Storage, const std::vector<TICalEvent>& Events,
                                    const QString& ResourceID, const TICalImportProgress& Progress,
                                    const TICalCategoryId& CategoryId)
{
    TICalImportSummary summary;
    Storage.BeginUpdate();
    // Ends the update on every way out, including the return inside the exception loop.
    struct TEnd {
        TSchedulerStorage& Storage;
        ~TEnd() { Storage.EndUpdate(); }
    } end{Storage};
    const int total = static_cast<int>(Events.size());
    for (int i = 0; i < total; ++i) {
        if (Progress && !Progress(i, total)) {
            summary.Cancelled = true;
            break;
        }
        const TICalEvent& event = Events[static_cast<size_t>(i)];
        TSchedulerEventData values = valuesOf(event, ResourceID);
        if (CategoryId && !event.Category.isEmpty())
            values.Extension.Category = std::max(0, CategoryId(event.Category));
        setReminder(event, values);
        std::unique_ptr<TSchedulerEvent> made = Storage.CreateEvent();
        made->NewData() = values;
        TSchedulerEvent* posted = Storage.PostEvent(std::move(made));
        // The store's insert handler sets the id; without a positive one the exception rows would
        // have no parent, so that counts as a failure.
        const int patternId = posted ? posted->ItemId() : -1;
        if (!posted || patternId <= 0) {
            summary.Failed = true;
            break;
        }
        ++summary.Imported;
        if (event.RecurrenceDropped) {
            ++summary.WithoutRecurrence;
            summary.WithoutRecurrenceNames << (event.Subject.isEmpty() ? QStringLiteral("(no subject)") : event.Subject);
        }
        // The reader fills ExceptionStarts for recurring events only, so a single appointment gets
        // an empty list here. In a Monday and Wednesday series from 4 May, a left-out 11 May gives
        // index 2.
        const std::vector<std::optional<TOccurrence>> leftOut = occurrencesAt(values, event.ExceptionStarts);
        for (const std::optional<TOccurrence>& occurrence : leftOut) {
            if (!occurrence)
                continue;
            std::unique_ptr<TSchedulerEvent> exception = Storage.CreateEvent();
            TSchedulerEventData& data = exception->NewData();
            // The copy has to come first: the lines below replace the pattern's type, times and
            // reminder in it.
            data = values;
            data.EventType = etException;
            data.ParentID = patternId;
            data.RecurrenceIndex = occurrence->Index;
            data.Start = occurrence->Start;
            data.Finish = occurrence->Finish;
            data.ReminderDate = 0;
            data.SetReminder(false);
            data.Extension.ItemId = -1;
            if (!Storage.PostEvent(std::move(exception))) {
                summary.Failed = true;
                return summary;
            }
        }
    }
    // The loop reports before each event, so the full count is told only here, and the answer no
    // longer matters.
    if (Progress && !summary.Cancelled && !summary.Failed)
        Progress(total, total);
    return summary;
}

QString ICalImportReport(const TICalImportSummary& Summary, const QString& FileName)
{
    const QString name = QFileInfo(FileName).fileName();
    // The file name is filled in last, so a %1 inside it is not taken for a placeholder.
    QString text = Summary.Imported == 1
                       ? QStringLiteral("Imported 1 appointment from \"%1\".").arg(name)
                       : QStringLiteral("Imported %1 appointments from \"%2\".").arg(Summary.Imported).arg(name);
    if (Summary.WithoutRecurrence > 0)
        text += QStringLiteral(" %1 of them came in without their recurrence, since the calendar cannot keep "
                               "their repeating rule.")
                    .arg(Summary.WithoutRecurrence);
    if (!Summary.WithoutRecurrenceNames.isEmpty()) {
        constexpr int kNamesShown = 10;
        // Shortened and quoted on a copy: of 13 names ten are shown, followed by "and 3 more."
        QStringList shown = Summary.WithoutRecurrenceNames.mid(0, kNamesShown);
        for (QString& shownName : shown)
            shownName = QStringLiteral("\"%1\"").arg(shownName);
        text += QStringLiteral(" Each is now a single appointment: %1").arg(shown.join(QStringLiteral(", ")));
        const qsizetype more = Summary.WithoutRecurrenceNames.size() - shown.size();
        text += more > 0 ? QStringLiteral(" and %1 more.").arg(more) : QStringLiteral(".");
    }
    // The import loop stops at whichever comes first, so it sets at most one of the two.
    if (Summary.Cancelled)
        text += QStringLiteral(" The import was cancelled; the rest of the file was not imported.");
    else if (Summary.Failed)
        text += QStringLiteral(" The import stopped because an appointment could not be saved.");
    return text;
}

// TSchedulerEvent: one event of the scheduler store, with the standard
// values every calendar view and reminder reads and the added values the
// calendar keeps per event (TSchedulerEventExtension). The values live in a
// plain record, TSchedulerEventData, so a change can be made on a copy and
// handed to the store, whose modify notification then sees the old values
// and the new (scheduler_storage.h).
//
// A value never set reads as the calendar's readers expect of an unreadable
// one: ItemId and ItemKind -1, numbers 0, texts empty.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/scheduler/recurrence_info.h"

#include <QString>

// The option bits (stored as one integer).
enum : int { eoAllDay = 1, eoEnabled = 2, eoReminder = 4 };

// Event types: 0 a plain event, 1 a recurrence pattern, 2 an occurrence,
// 3 an exception, 4 a custom occurrence.
enum : int { etNone = 0, etPattern = 1, etOccurrence = 2, etException = 3, etCustom = 4 };

// "Show As" states.
enum : int { tlsFree = 0, tlsTentative = 1, tlsBusy = 2, tlsOutOfOffice = 3 };

// The label colour (and font colour) value that means "no colour of its own".
constexpr int kSchedulerDefaultColor = 536870911;

// The values the calendar adds to each event.
struct TSchedulerEventExtension {
    int ItemId = -1;    // id of the row the event stands for
    int ItemKind = -1;  // 2000 contact, 3000 appointment, 4000 task, 6000 journal page
    int Flag = 0;
    int Type = 0;
    int Category = 0;
    QString AlarmFile;
    QString Attachments;
    int FontColor = 0;
    QString FontStyle;
    QString Contact;
    QString EventId;
    TDateTime CreatedOn = 0;
    int Folder = 0;
    QString TaskStatus;
    QString TaskPriority;
    int PercentComplete = 0;
    TDateTime CompletedDate = 0;
    bool Done = false;

    bool operator==(const TSchedulerEventExtension&) const = default;
};

struct TSchedulerEventData {
    QString Caption;
    QString Location;
    QString Message;
    TDateTime Start = 0;
    TDateTime Finish = 0;  // exclusive
    int EventType = etNone;
    int State = tlsFree;
    int LabelColor = 0;
    QString ResourceID;
    TDateTime ReminderDate = 0;
    int ReminderMinutesBeforeStart = 0;
    int Options = 0;
    int ParentID = 0;
    int RecurrenceIndex = 0;
    TRecurrenceInfo Recurrence;
    TSchedulerEventExtension Extension;

    bool AllDay() const { return (Options & eoAllDay) != 0; }
    bool Enabled() const { return (Options & eoEnabled) != 0; }
    bool Reminder() const { return (Options & eoReminder) != 0; }
    void SetOption(int Bit, bool On) { Options = On ? (Options | Bit) : (Options & ~Bit); }
    void SetAllDay(bool On) { SetOption(eoAllDay, On); }
    void SetEnabled(bool On) { SetOption(eoEnabled, On); }
    void SetReminder(bool On) { SetOption(eoReminder, On); }

    // A new start moves the reminder date with it: start minus the minutes
    // before start. Loaders that copy a stored reminder date assign the
    // fields directly instead.
    void SetStart(TDateTime Value);
    void SetReminderMinutesBeforeStart(int Minutes);
    // The reminder date the two values above give.
    TDateTime ReminderDateForStart() const;

    // The event belongs to a recurrence series (neither plain nor custom).
    bool InSeries() const { return EventType != etNone && EventType != etCustom; }

    bool operator==(const TSchedulerEventData&) const = default;
};

class TSchedulerStorage;

// An event of a store (or made by it and not posted yet). Its values change
// only through the store (TSchedulerStorage::ModifyEvent) once posted.
class TSchedulerEvent {
public:
    TSchedulerEvent(const TSchedulerEvent&) = delete;
    TSchedulerEvent& operator=(const TSchedulerEvent&) = delete;

    const TSchedulerEventData& Data() const { return FData; }
    // Before the event is posted its values are the maker's to fill.
    TSchedulerEventData& NewData() { return FData; }
    // The store's key of the event: a loaded appointment's is its row id;
    // a new event's is negative until its insert handler gives it the row's.
    int StorageId() const { return FStorageId; }
    bool Posted() const { return FPosted; }

    // Shorthands for the values read most.
    const QString& Caption() const { return FData.Caption; }
    TDateTime Start() const { return FData.Start; }
    TDateTime Finish() const { return FData.Finish; }
    int ItemId() const { return FData.Extension.ItemId; }
    int ItemKind() const { return FData.Extension.ItemKind; }

    // An occurrence the store made from a recurrence pattern (event type 2):
    // it is not in the store's list, shares its pattern's storage id and
    // lives while its pattern and the pattern's exceptions stay unchanged.
    bool IsOccurrence() const { return FPattern != nullptr; }
    TSchedulerEvent* Pattern() const { return FPattern; }

private:
    friend class TSchedulerStorage;
    explicit TSchedulerEvent(int StorageId) : FStorageId(StorageId) {}
    TSchedulerEventData FData;
    int FStorageId;
    bool FPosted = false;
    TSchedulerEvent* FPattern = nullptr;
};

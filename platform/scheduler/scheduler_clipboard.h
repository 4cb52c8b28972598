// The clipboard form of scheduler events: what "Cut" and "Copy" put on the
// clipboard and "Paste" reads back. It is JSON under a MIME type of our own,
// so no other program's data is ever taken for events:
//
//   {"Format": "zentavo-scheduler-events", "Version": 1,
//    "Events": [{"Caption": ..., "Location": ..., "Message": ...,
//                "Start": "2026-12-24T10:00:00", "Finish": "...",
//                "AllDay": false, "State": 2, "LabelColor": 0,
//                "ResourceID": "...", "Reminder": true,
//                "ReminderMinutesBeforeStart": 15, "ItemKind": 3000,
//                "Type": 0, "Category": 0, "Flag": 0, "FontColor": 0,
//                "FontStyle": "", "Contact": "", "EventID": "..."}, ...]}
//
// Times are local, written "yyyy-mm-ddThh:nn:ss". A copied occurrence is
// written as the plain event it shows; reading gives plain events (no
// series). Plain functions, no clipboard access of their own.
#pragma once

#include "platform/scheduler/scheduler_event.h"

#include <QByteArray>

#include <vector>

inline constexpr const char* kSchedulerEventsMimeType = "application/x-zentavo-scheduler-events";

// The JSON of Events (in the order given).
QByteArray SchedulerEventsToJson(const std::vector<const TSchedulerEvent*>& Events);
// The events' values of such a JSON, in its order; empty for anything else
// (another format, broken JSON, events without a readable start).
std::vector<TSchedulerEventData> SchedulerEventsFromJson(const QByteArray& Json);

// The clipboard form of scheduler events (see scheduler_clipboard.h).
#include "platform/scheduler/scheduler_clipboard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace {

// Writes scheduler events as a compact JSON document and reads such a document back into event
// values. The writer and the reader share this format name, which the reader checks before it
// looks at any event, and they must agree on each key: one renamed on a single side would silently
// read back as its default. Times pass through momentText and readMoment, which have to keep the
// same fixed layout. Reading yields detached values, leaving it to the caller to add them to a
// store.
constexpr const char* kFormatName = "zentavo-scheduler-events";

// Zero padding matters here: readMoment insists on four digits for the year and two for each other
// part, so 7 February must give "02-07". Nothing finer than a second is written.
QString momentText(TDateTime Value)
{
    DateParts date;
    TimeParts time;
    DecodeDateTime(Value, date, time);
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(date.year, 4, 10, QLatin1Char('0'))
        .arg(date.month, 2, 10, QLatin1Char('0'))
        .arg(date.day, 2, 10, QLatin1Char('0'))
        .arg(time.hour, 2, 10, QLatin1Char('0'))
        .arg(time.minute, 2, 10, QLatin1Char('0'))
        .arg(time.second, 2, 10, QLatin1Char('0'));
}

std::optional<TDateTime> readMoment(const QString& Text)
{
    // The pattern checks only the shape; the encoding calls below turn down values such as month
    // 13. A missing key arrives as an empty text, fails the match and so counts as unreadable.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = pattern.match(Text);
    TDateTime date = 0, time = 0;
    if (!m.hasMatch() || !TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), date)
        || !TryEncodeTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), 0, time))
        return std::nullopt;
    // Days are whole numbers and the time is a fraction of a day, so the sum is the full moment:
    // 18:00 adds 0.75.
    return date + time;
}

}  // namespace

QByteArray SchedulerEventsToJson(const std::vector<const TSchedulerEvent*>& Events)
{
    QJsonArray list;
    for (const TSchedulerEvent* event : Events) {
        // Null entries are left out, so the list written can be shorter than the one passed in.
        if (!event)
            continue;
        const TSchedulerEventData& data = event->Data();
        const TSchedulerEventExtension& more = data.Extension;
        QJsonObject item;
        item[QStringLiteral("Caption")] = data.Caption;
        item[QStringLiteral("Location")] = data.Location;
        item[QStringLiteral("Message")] = data.Message;
        item[QStringLiteral("Start")] = momentText(data.Start);
        item[QStringLiteral("Finish")] = momentText(data.Finish);
        // All-day and reminder are read through methods and restored through the matching setters
        // in SchedulerEventsFromJson, unlike the plain fields around them.
        item[QStringLiteral("AllDay")] = data.AllDay();
        item[QStringLiteral("State")] = data.State;
        item[QStringLiteral("LabelColor")] = data.LabelColor;
        item[QStringLiteral("ResourceID")] = data.ResourceID;
        item[QStringLiteral("Reminder")] = data.Reminder();
        item[QStringLiteral("ReminderMinutesBeforeStart")] = data.ReminderMinutesBeforeStart;
        item[QStringLiteral("ItemKind")] = more.ItemKind;
        item[QStringLiteral("Type")] = more.Type;
        item[QStringLiteral("Category")] = more.Category;
        item[QStringLiteral("Flag")] = more.Flag;
        item[QStringLiteral("FontColor")] = more.FontColor;
        item[QStringLiteral("FontStyle")] = more.FontStyle;
        item[QStringLiteral("Contact")] = more.Contact;
        item[QStringLiteral("EventID")] = more.EventId;
        list.append(item);
    }
    QJsonObject root;
    root[QStringLiteral("Format")] = QLatin1String(kFormatName);
    root[QStringLiteral("Version")] = 1;
    root[QStringLiteral("Events")] = list;
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::vector<TSchedulerEventData> SchedulerEventsFromJson(const QByteArray& Json)
{
    std::vector<TSchedulerEventData> events;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(Json, &error);
    // Valid JSON whose top level is an array is turned away too, as the format name can only sit
    // in an object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return events;
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("Format")).toString() != QLatin1String(kFormatName))
        return events;
    // A missing "Events" key, or one that is not an array, gives an empty array and thus an empty
    // result.
    for (const QJsonValue& value : root.value(QStringLiteral("Events")).toArray()) {
        // An entry that is not an object becomes an empty one, which has no start and is caught
        // below.
        const QJsonObject item = value.toObject();
        const auto start = readMoment(item.value(QStringLiteral("Start")).toString());
        const auto finish = readMoment(item.value(QStringLiteral("Finish")).toString());
        // One unreadable start drops the whole result, including events already read, so a caller
        // gets all the events or none.
        if (!start)
            return {};
        TSchedulerEventData data;
        data.Caption = item.value(QStringLiteral("Caption")).toString();
        data.Location = item.value(QStringLiteral("Location")).toString();
        data.Message = item.value(QStringLiteral("Message")).toString();
        data.Start = *start;
        // A finish that is missing, unreadable or before the start falls back to the start: 10:00
        // to 09:00 becomes an event of no length at 10:00. The values returned therefore never
        // finish before they start.
        data.Finish = finish && *finish >= *start ? *finish : *start;
        data.SetAllDay(item.value(QStringLiteral("AllDay")).toBool());
        // The enabled state is not part of the JSON, so it is set here for each event.
        data.SetEnabled(true);
        // The default applies when the key is absent or holds something other than a whole number;
        // a state written as text reads as busy.
        data.State = item.value(QStringLiteral("State")).toInt(tlsBusy);
        data.LabelColor = item.value(QStringLiteral("LabelColor")).toInt();
        data.ResourceID = item.value(QStringLiteral("ResourceID")).toString();
        data.SetReminder(item.value(QStringLiteral("Reminder")).toBool());
        data.SetReminderMinutesBeforeStart(item.value(QStringLiteral("ReminderMinutesBeforeStart")).toInt());
        TSchedulerEventExtension& more = data.Extension;
        // Falls back to -1 rather than 0, so an entry without a kind stays distinct from one that
        // stores 0.
        more.ItemKind = item.value(QStringLiteral("ItemKind")).toInt(-1);
        more.Type = item.value(QStringLiteral("Type")).toInt();
        more.Category = item.value(QStringLiteral("Category")).toInt();
        more.Flag = item.value(QStringLiteral("Flag")).toInt();
        more.FontColor = item.value(QStringLiteral("FontColor")).toInt();
        more.FontStyle = item.value(QStringLiteral("FontStyle")).toString();
        more.Contact = item.value(QStringLiteral("Contact")).toString();
        // The ID is carried over unchanged, so pasting the same text twice gives two sets of
        // values with equal IDs.
        more.EventId = item.value(QStringLiteral("EventID")).toString();
        events.push_back(data);
    }
    return events;
}

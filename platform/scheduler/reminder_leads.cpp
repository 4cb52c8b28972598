// Reminder lead texts (see reminder_leads.h).
#include "platform/scheduler/reminder_leads.h"

#include <QRegularExpression>

namespace {

// Turns minute counts into English phrases, reads such phrases back, and builds the two fixed
// lists on offer. Whole minutes are the common unit, so the constants here serve both directions.
// The snooze captions come from ReminderMinutesText, which keeps their wording within what
// ReminderMinutesFromText accepts.
constexpr int kHour = 60;
constexpr int kDay = 24 * kHour;
constexpr int kWeek = 7 * kDay;

QString counted(int Count, const char* Unit)
{
    return QStringLiteral("%1 %2%3").arg(Count).arg(QLatin1String(Unit)).arg(Count == 1 ? "" : "s");
}

}  // namespace

const std::vector<int>& StandardReminderLeads()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<int> leads = [] {
        std::vector<int> list{0, 5, 10, 15, 30};
        for (int hours = 1; hours <= 12; ++hours)
            list.push_back(hours * kHour);
        for (int days = 1; days <= 4; ++days)
            list.push_back(days * kDay);
        list.push_back(kWeek);
        list.push_back(2 * kWeek);
        return list;
    }();
    return leads;
}

QString ReminderMinutesText(int Minutes)
{
    // The largest unit must be tried first: 10080 gives "1 week", not "7 days", while 90 divides
    // by none and stays "90 minutes". Zero divides by every unit, so the test for a positive value
    // is what keeps it "0 minutes".
    if (Minutes > 0 && Minutes % kWeek == 0)
        return counted(Minutes / kWeek, "week");
    if (Minutes > 0 && Minutes % kDay == 0)
        return counted(Minutes / kDay, "day");
    if (Minutes > 0 && Minutes % kHour == 0)
        return counted(Minutes / kHour, "hour");
    return counted(Minutes, "minute");
}

std::optional<int> ReminderMinutesFromText(const QString& Text)
{
    // The blank before the unit is optional, so "2hours" matches; a sign or a decimal point does
    // not.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,7})\\s*(minutes?|hours?|days?|weeks?)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(Text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const int count = match.captured(1).toInt();
    const QString unit = match.captured(2).toLower();
    // Testing the start of the word covers singular and plural alike. A bare number leaves the
    // unit empty and falls through to minutes.
    if (unit.startsWith(QLatin1String("week")))
        return count * kWeek;
    if (unit.startsWith(QLatin1String("day")))
        return count * kDay;
    if (unit.startsWith(QLatin1String("hour")))
        return count * kHour;
    return count;
}

const std::vector<TSnoozeLength>& SchedulerSnoozeLengths()
{
    static const std::vector<TSnoozeLength> lengths = [] {
        std::vector<TSnoozeLength> list;
        for (int minutes : {5, 10, 15, 30, kHour, 2 * kHour, 4 * kHour, 8 * kHour, 12 * kHour, kDay, 2 * kDay,
                            3 * kDay, 4 * kDay, kWeek, 2 * kWeek, 3 * kWeek, 4 * kWeek, 8 * kWeek, 12 * kWeek,
                            16 * kWeek})
            list.push_back({ReminderMinutesText(minutes), minutes});
        return list;
    }();
    return lengths;
}

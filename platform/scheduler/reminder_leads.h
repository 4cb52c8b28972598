// The texts of reminder leads (minutes before an event's start) and of
// snooze lengths: the standard list the editor's combo offers, the wording
// of any number of minutes, and reading a typed text back.
#pragma once

#include <QString>

#include <optional>
#include <vector>

// 0, 5, 10, 15, 30 minutes, 1 to 12 hours, 1 to 4 days, 1 and 2 weeks.
const std::vector<int>& StandardReminderLeads();
// "0 minutes", "1 hour", "2 hours", "1 day", "1 week", "45 minutes"...: the
// largest of weeks, days, hours that divides the minutes, else minutes.
QString ReminderMinutesText(int Minutes);
// The minutes of a text in those words (case and surrounding blanks
// ignored, singular or plural) or a bare number of minutes; nothing for any
// other text or a negative number.
std::optional<int> ReminderMinutesFromText(const QString& Text);

struct TSnoozeLength {
    QString Caption;
    int Minutes;
};
// The twenty snooze lengths of the scheduler reminder window, "5 minutes"
// to "16 weeks".
const std::vector<TSnoozeLength>& SchedulerSnoozeLengths();

// The English wording of a recurrence pattern, as the appointment editor
// shows it in place of the times and the appointment card in its
// "Recurrence" field: "every 3 days", "every weekday", "every 2 weeks on
// Monday, Wednesday and Friday", "the last weekday of every month", "every
// February 14" and so on. Day and month names are the program locale's long
// names. A kind the record does not know gives an empty text.
#pragma once

#include <QString>

struct TRecurrenceInfo;

QString RecurrencePatternText(const TRecurrenceInfo& Info);

// The texts a report run writes besides the values: the placeholders of the
// start and end texts, the recurrence sentence of an appointment and the
// "Due Duration" words of a task.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

struct TRecurrenceInfo;

// Replaces, in this order, every "[cr]", "[tab]", "[count]", "[reporttitle]",
// "[currenttime]", "[time]", "[currentdate]" and "[date]" (case ignored) by a
// carriage return, a tab, Count, Title, the time of Now as "hh:nn:ss" and
// today as the locale's long date.
QString ExpandReportText(const QString& Text, int Count, const QString& Title, TDateTime Now);

// The recurrence sentence of a decoded pattern ("every weekday", "the
// second Tuesday of every month", "every July 4", ...), day and month names
// by the locale.
QString RecurrenceDescription(const TRecurrenceInfo& Pattern);

// "Due today.", "Due in 3 days.", "Overdue by 2 days." ... for a task due on
// Due (whole days from Today); empty when Due is not after day 1 or the task
// is done.
QString DueDurationText(TDateTime Due, bool Done, TDateTime Today);

// The short English texts for dates and spans shown in lists, editors,
// reminders and the home page: display dates, ages, anniversaries, zodiac
// signs, due/ago/elapsed texts and the names of the date-range filters.
//
// Dates are TDateTime day counts (base/datetime/datetime.h); a value of
// 1 or less means "no date" to the display functions. All formatting goes
// through FormatDateTime with the installed locale settings.
#pragma once

#include <QString>

#include "base/datetime/datetime.h"

// Short date and, when the value has a time of day, short time ("ddddd t"
// or "ddddd"); empty for values <= 1.
QString DateTimeToDisplayText(TDateTime value);
// The short time ("t"); empty for values <= 1 (so a bare time of day too).
QString TimeToDisplayText(TDateTime value);
// "t, dddddd" with a time of day, else "dddddd"; empty for values <= 1.
QString DateTimeToLongText(TDateTime value);

// Value moved into year (month, day and time kept). 29 February in a year
// without one becomes 1 March. 0 for values <= 1 or when no such day exists.
TDateTime SetDateYear(int year, TDateTime value);

// The file's last-write time on the local clock, to two seconds (the packed
// file dates of the original program); 0 when the file does not exist or the
// name holds two backslashes in a row (network paths are not probed).
TDateTime FileDateTime(const QString& fileName);

// Whole years, months and weeks from earlier to later; -1 when later < earlier.
int YearsBetween(TDateTime later, TDateTime earlier);
int MonthsBetween(TDateTime later, TDateTime earlier);
int WeeksBetween(TDateTime later, TDateTime earlier);
// The same from since to today (no time part).
int YearsSince(TDateTime since);
int MonthsSince(TDateTime since);
int WeeksSince(TDateTime since);

// "1 year", "N years"; under a year "N months" for two or more months; else
// "1 week" or "N weeks". Empty when since lies after today.
QString AgeText(TDateTime since);
// The same for the span from earlier to later; empty when later < earlier.
QString PeriodText(TDateTime later, TDateTime earlier);
// AgeText with the traditional anniversary name appended from one year on.
QString AnniversaryText(TDateTime since);
// The appended name for a number of years (" - Paper anniversary"), or empty.
QString AnniversaryName(int years);

// The western zodiac sign of the day and month.
QString ZodiacSign(TDateTime date);

// "D days  H hrs  N mins" for a span of a day or more (D signed), else
// "[-]H hours  N minutes" (one of a unit in the singular: "1 day", "1 hour",
// "1 minute").
QString ElapsedTimeText(TDateTime from, TDateTime to);
// "N day(s) N hour(s) N min(s) " for a - b, each part only when at least 1.
QString DurationText(TDateTime a, TDateTime b);
// The span from earlier to later: "N day(s)" when a day or more apart, else
// "N hr(s) N min(s)", "now" when under a minute. With showOverdue and later
// after earlier the trimmed text gets " OVERDUE". A reversed pair names the
// size of the span all the same.
QString DueText(bool showOverdue, TDateTime earlier, TDateTime later);
// As DueText, then " ago" ("now" alone when under a minute).
QString AgoText(bool showOverdue, TDateTime earlier, TDateTime later);

// The display name of a date-range filter kind 0..17, else "Unknown".
QString DateFilterName(int kind);

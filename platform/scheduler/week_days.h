// The days of the week of the calendar's grids, worked out in one place.
// Views number them as the stored settings do, 1 = Sunday .. 7 = Saturday,
// and index their name tables 0 .. 6. The grids of the first and last months
// the calendar allows show days of the years before 1 and after 9999, for
// which the date functions know no weekday, so these work on the day count
// alone and answer for any day.
#pragma once

#include "base/datetime/datetime.h"

// 1 Sunday .. 7 Saturday (Sunday for a value that is no day at all).
int WeekDayOf(TDateTime Day);
// 0 Sunday .. 6 Saturday: the index into a table of day names.
int WeekDayIndexOf(TDateTime Day);
// A start-of-week setting as 1 .. 7; anything else is Monday (2).
int NormalisedStartOfWeek(int StartOfWeek);
// 0 .. 6: the column of Day in a week that begins on StartOfWeek.
int WeekColumnOf(TDateTime Day, int StartOfWeek);
// 1 .. 7: the day of the week shown in Column (0 .. 6) of such a week.
int WeekDayOfColumn(int Column, int StartOfWeek);

/*
 * Reduces a day to a weekday number, with Sunday for results below 1, then derives name index,
 * week column and the column's weekday from it by arithmetic modulo 7.
 */
#include "platform/scheduler/week_days.h"

int WeekDayOf(TDateTime Day)
{
    const int weekDay = AnyDayOfWeek(Day);
    return weekDay >= 1 ? weekDay : 1;
}

int WeekDayIndexOf(TDateTime Day)
{
    return WeekDayOf(Day) - 1;
}

int NormalisedStartOfWeek(int StartOfWeek)
{
    return StartOfWeek >= 1 && StartOfWeek <= 7 ? StartOfWeek : 2;
}

int WeekColumnOf(TDateTime Day, int StartOfWeek)
{
    return (WeekDayOf(Day) - NormalisedStartOfWeek(StartOfWeek) + 7) % 7;
}

int WeekDayOfColumn(int Column, int StartOfWeek)
{
    return ((NormalisedStartOfWeek(StartOfWeek) - 1 + Column) % 7 + 7) % 7 + 1;
}

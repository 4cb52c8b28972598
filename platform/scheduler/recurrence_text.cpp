// The wording of a recurrence pattern (see recurrence_text.h).
#include "platform/scheduler/recurrence_text.h"

#include "platform/scheduler/recurrence_info.h"

#include <QLocale>
#include <QStringList>

namespace {

QString ordinal(int DayNumber)
{
    static const char* const words[] = {"first", "second", "third", "fourth", "last"};
    // The range test guards the array index; 5 picks words[4], \"last\". Other numbers give an
    // empty string.
    return DayNumber >= 1 && DayNumber <= 5 ? QString::fromLatin1(words[DayNumber - 1]) : QString();
}

// Bit 0 Sunday .. bit 6 Saturday; Qt counts Monday 1 .. Sunday 7.
QString dayName(int SundayBased)
{
    // Only Sunday needs moving, from 0 to 7; Monday to Saturday are 1 to 6 in both counts.
    return QLocale().dayName(SundayBased == 0 ? 7 : SundayBased, QLocale::LongFormat);
}

QString dayTypeWord(int DayType)
{
    switch (DayType) {
    case 1:
        return QStringLiteral("day");
    case 2:
        return QStringLiteral("weekday");
    case 3:
        return QStringLiteral("weekend day");
    default:
        // Subtracting 4 turns types 4 to 10 into 0 to 6 from Sunday, as dayName expects. Unknown
        // types give an empty word.
        return DayType >= 4 && DayType <= 10 ? dayName(DayType - 4) : QString();
    }
}

QString weekdayList(uint8_t OccurDays)
{
    QStringList names;
    // Bit order puts Sunday first in the text, although the weeks of a series start on Monday.
    for (int day = 0; day < 7; ++day)
        if ((OccurDays & (1 << day)) != 0)
            names << dayName(day);
    // Returning here for an empty list matters, because takeLast needs at least one name. No days
    // give an empty string.
    if (names.size() <= 1)
        return names.join(QString());
    // Taking the last name off leaves the rest for commas: Monday, Wednesday and Friday become
    // \"Monday, Wednesday\" plus \" and Friday\".
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString monthName(int Month)
{
    return Month >= 1 && Month <= 12 ? QLocale().monthName(Month, QLocale::LongFormat) : QString();
}

}  // namespace

// Words the pattern alone: the start, finish and count are not read, and the record is not checked
// for validity. Values out of range leave empty words in the sentence.
QString RecurrencePatternText(const TRecurrenceInfo& Info)
{
    switch (Info.Kind) {
    case rkDaily:
        if (Info.DayType == 2)
            return QStringLiteral("every weekday");
        return Info.Periodicity == 1 ? QStringLiteral("every day") : QStringLiteral("every %1 days").arg(Info.Periodicity);
    case rkWeekly:
        if (Info.Periodicity == 1)
            return QStringLiteral("every ") + weekdayList(Info.OccurDays);
        return QStringLiteral("every %1 weeks on %2").arg(Info.Periodicity).arg(weekdayList(Info.OccurDays));
    case rkMonthly:
        if (Info.DayType == kRecurrenceDayTypeDay)
            return Info.Periodicity == 1
                       ? QStringLiteral("day %1 of every month").arg(Info.DayNumber)
                       : QStringLiteral("day %1 of every %2 months").arg(Info.DayNumber).arg(Info.Periodicity);
        if (Info.Periodicity == 1)
            return QStringLiteral("the %1 %2 of every month").arg(ordinal(Info.DayNumber), dayTypeWord(Info.DayType));
        // The two strings fill %1 and %2 in one pass; the number then takes the remaining marker,
        // %3.
        return QStringLiteral("the %1 %2 of every %3 months")
            .arg(ordinal(Info.DayNumber), dayTypeWord(Info.DayType))
            .arg(Info.Periodicity);
    case rkYearly:
        // Periodicity is the month in a yearly record, so it goes to monthName rather than into a
        // count.
        if (Info.DayType == kRecurrenceDayTypeDay)
            return QStringLiteral("every %1 %2").arg(monthName(Info.Periodicity)).arg(Info.DayNumber);
        return QStringLiteral("the %1 %2 of %3")
            .arg(ordinal(Info.DayNumber), dayTypeWord(Info.DayType), monthName(Info.Periodicity));
    default:
        return QString();
    }
}

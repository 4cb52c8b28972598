// Date, age and span texts. Spans are worked out on whole milliseconds so
// that 61 minutes do not come out as 1 hour 0.99999 minutes.

#include "foundation/utils/date_texts.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

#include "base/datetime/datetime_format.h"
#include "foundation/utils/locale_dates.h"

namespace {

// Turns TDateTime day counts into short English texts and whole-unit spans. Ages go through
// YearsBetween, MonthsBetween and WeeksBetween, whose three results ageText reduces to one unit;
// due, elapsed and duration texts go through spanMilliseconds and integer division by these
// constants. The Since functions and AgeText put Today() in as the later date. Nothing here keeps
// state, but the display texts follow the installed format settings and the ages follow the
// current day.
constexpr long long kMsPerMinute = 60 * 1000;
constexpr long long kMsPerHour = 60 * kMsPerMinute;
constexpr long long kMsPerDay = 24 * kMsPerHour;

bool hasTimeOfDay(TDateTime value) { return value != std::trunc(value); }

// Rounds to the nearest millisecond, because an hour added as 1.0 / 24 can come back from a
// subtraction slightly short and would then divide down to 59 minutes.
long long spanMilliseconds(TDateTime span) { return std::llround(span * kMSecsPerDay); }

QString count(long long n) { return QString::number(n); }

// The age text over whole years, months and weeks; empty for a negative span.
QString ageText(int years, int months, int weeks) {
  // Testing the years is enough: all three counts are -1 under the same condition, later <
  // earlier.
  if (years < 0) return {};
  if (years == 1) return QStringLiteral("1 year");
  if (years > 1) return count(years) + QStringLiteral(" years");
  // A single whole month falls through to weeks, so 12 January to 1 March 2024 (one month, 49
  // days) reads "7 weeks".
  if (months >= 2) return count(months) + QStringLiteral(" months");
  if (weeks == 1) return QStringLiteral("1 week");
  return count(weeks) + QStringLiteral(" weeks");
}

// The shared body of DueText and AgoText; empty when under a minute.
QString dueBody(TDateTime earlier, TDateTime later) {
  // The signed span: a reversed pair names its size instead of wrapping.
  const long long span = std::llabs(spanMilliseconds(later - earlier));
  const long long days = span / kMsPerDay;
  // From one day up the hours are dropped: 2 days 5 hours reads "2 days".
  if (days >= 1) return count(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
  QString text;
  const long long hours = span / kMsPerHour;
  // Evaluated left to right: 61 minutes is 3,660,000 ms, the remainder after the hour is 60,000,
  // and that gives 1.
  const long long minutes = span % kMsPerHour / kMsPerMinute;
  // The blank after the hours stays when no minutes follow, so exactly two hours yields "2 hrs "
  // and callers trim it where it matters.
  if (hours >= 1) text += count(hours) + (hours == 1 ? QStringLiteral(" hr ") : QStringLiteral(" hrs "));
  if (minutes >= 1) text += count(minutes) + (minutes == 1 ? QStringLiteral(" min") : QStringLiteral(" mins"));
  return text;
}

}  // namespace

QString DateTimeToDisplayText(TDateTime value) {
  if (value <= 1) return {};
  return FormatDateTimeText(hasTimeOfDay(value) ? QStringLiteral("ddddd t") : QStringLiteral("ddddd"), value);
}

QString TimeToDisplayText(TDateTime value) {
  if (value <= 1) return {};
  return FormatDateTimeText(QStringLiteral("t"), value);
}

QString DateTimeToLongText(TDateTime value) {
  if (value <= 1) return {};
  return FormatDateTimeText(hasTimeOfDay(value) ? QStringLiteral("t, dddddd") : QStringLiteral("dddddd"), value);
}

TDateTime SetDateYear(int year, TDateTime value) {
  if (value <= 1) return 0;
  const DateParts date = DecodeDate(value);
  // The time of day is the fraction; it is set aside here and added back to whichever date is
  // found.
  const TDateTime time = value - std::trunc(value);
  TDateTime moved;
  if (TryEncodeDate(year, date.month, date.day, moved)) return moved + time;
  // Only 29 February can be missing; the next day stands in for it.
  if (date.month == 2 && date.day == 29 && TryEncodeDate(year, 3, 1, moved)) return moved + time;
  // Reached when the year itself cannot be encoded, such as 10000.
  return 0;
}

TDateTime FileDateTime(const QString& fileName) {
  if (fileName.contains(QStringLiteral("\\\\"))) return 0;
  struct stat info;
  if (stat(fileName.toLocal8Bit().constData(), &info) != 0) return 0;
  // The integer division drops an odd second: 1623752431 becomes 1623752430.
  return DateTimeFromLocalUnixTime(static_cast<long long>(info.st_mtime) / 2 * 2);
}

int YearsBetween(TDateTime later, TDateTime earlier) {
  // Compares the full values, time of day included, so an earlier hour on the same day already
  // counts as reversed.
  if (later < earlier) return -1;
  const DateParts a = DecodeDate(later);
  const DateParts b = DecodeDate(earlier);
  int years = a.year - b.year;
  // A year counts once its month and day are reached: 11 January 2026 from 12 January 2024 is 2 -
  // 1 = 1. Someone born on 29 February therefore completes a year on 1 March in a common year.
  if (a.month < b.month || (a.month == b.month && a.day < b.day)) --years;
  return years;
}

int MonthsBetween(TDateTime later, TDateTime earlier) {
  if (later < earlier) return -1;
  const DateParts a = DecodeDate(later);
  const DateParts b = DecodeDate(earlier);
  int months;
  if (a.year == b.year) {
    months = a.month - b.month;
  } else {
    months = 12 * YearsBetween(later, earlier) + a.month - b.month;
    if (months < 0) months += 12;
    // In the same month with the day not yet reached, YearsBetween has already taken the
    // unfinished year off, so its twelve months are put back before the day check removes one. 10
    // January 2024 from 17 January 2023 goes 0, 12, 11.
    if (a.month == b.month && a.day < b.day) months += 12;
  }
  if (a.day < b.day) --months;
  return months;
}

int WeeksBetween(TDateTime later, TDateTime earlier) {
  if (later < earlier) return -1;
  // Part days are cut off before dividing: 14.9 days become 14, which is 2 weeks.
  return static_cast<int>(std::trunc(later - earlier)) / 7;
}

// Today() carries no time, so a moment later on the current day lies after it and gives -1.
int YearsSince(TDateTime since) { return YearsBetween(Today(), since); }
int MonthsSince(TDateTime since) { return MonthsBetween(Today(), since); }
int WeeksSince(TDateTime since) { return WeeksBetween(Today(), since); }

QString AgeText(TDateTime since) { return PeriodText(Today(), since); }

QString PeriodText(TDateTime later, TDateTime earlier) {
  return ageText(YearsBetween(later, earlier), MonthsBetween(later, earlier), WeeksBetween(later, earlier));
}

QString AnniversaryText(TDateTime since) {
  const QString text = AgeText(since);
  const int years = YearsSince(since);
  // For a future date AgeText is already empty and years is -1, so nothing is appended.
  return years >= 1 ? text + AnniversaryName(years) : text;
}

QString AnniversaryName(int years) {
  struct Anniversary {
    int years;
    const char* name;
  };
  // Years without an entry, such as 16, get an empty name, which leaves the plain age text.
  static constexpr Anniversary kAnniversaries[] = {
      {1, " - Paper anniversary"},
      {2, " - Cotton anniversary"},
      {3, " - Leather anniversary"},
      {4, " - Linen anniversary"},
      {5, " - Wood anniversary"},
      {6, " - Iron anniversary"},
      {7, " - Wool anniversary"},
      {8, " - Bronze anniversary"},
      {9, " - Copper anniversary"},
      {10, " - Tin (or aluminium) anniversary"},
      {11, " - Steel anniversary"},
      {12, " - Silk anniversary"},
      {13, " - Lace anniversary"},
      {14, " - Ivory anniversary"},
      {15, " - Crystal anniversary"},
      {17, " - Turquoise anniversary"},
      {20, " - China (porcelain) anniversary"},
      {25, " - Silver Jubilee anniversary"},
      {30, " - Pearl anniversary"},
      {35, " - Coral (or jade) anniversary"},
      {40, " - Ruby anniversary"},
      {45, " - Sapphire anniversary"},
      {50, " - Golden Jubilee"},
      {55, " - Emerald anniversary"},
      {60, " - Diamond Jubilee"},
      {65, " - Blue Sapphire anniversary"},
      {70, " - Platinum Jubilee"},
      {75, " - Diamond wedding anniversary"},
      {80, " - Oak wedding anniversary"},
  };
  for (const Anniversary& a : kAnniversaries)
    if (a.years == years) return QString::fromLatin1(a.name);
  return {};
}

QString ZodiacSign(TDateTime date) {
  struct Sign {
    int from, to;
    const char* name;
  };
  // Bounds are month * 100 + day, both inclusive, and each range must start on the day after the
  // previous one ends. Capricorn has two rows because it runs across the new year.
  static constexpr Sign kSigns[] = {
      {101, 119, "Capricorn"},    {120, 218, "Aquarius"}, {219, 320, "Pisces"},  {321, 419, "Aries"},
      {420, 520, "Taurus"},       {521, 621, "Gemini"},   {622, 722, "Cancer"},  {723, 821, "Leo"},
      {822, 922, "Virgo"},        {923, 1023, "Libra"},   {1024, 1122, "Scorpio"}, {1123, 1221, "Sagittarius"},
      {1222, 1231, "Capricorn"},
  };
  const DateParts parts = DecodeDate(date);
  // 22 June becomes 622, the first value of the Cancer row.
  const int monthDay = parts.month * 100 + parts.day;
  for (const Sign& sign : kSigns)
    if (monthDay >= sign.from && monthDay <= sign.to) return QString::fromLatin1(sign.name);
  return {};
}

QString ElapsedTimeText(TDateTime from, TDateTime to) {
  const long long span = spanMilliseconds(to - from);
  const long long days = span / kMsPerDay;  // truncated towards zero, signed
  // The remainder is taken from the span's size, so the sign shows once, on the days: "-2 days  3
  // hrs  4 mins".
  const long long rest = std::llabs(span) % kMsPerDay;
  const long long hours = rest / kMsPerHour;
  const long long minutes = rest % kMsPerHour / kMsPerMinute;
  // One of a unit is written in the singular ("1 hour", not "1 hours").
  if (days != 0)
    return count(days) + (std::llabs(days) == 1 ? QStringLiteral(" day  ") : QStringLiteral(" days  ")) +
           count(hours) + QStringLiteral(" hrs  ") + count(minutes) + QStringLiteral(" mins");
  // Under a day the zero day count cannot carry the sign, so it is written in front: 90 minutes
  // backwards gives "-1 hour  30 minutes".
  return (span < 0 ? QStringLiteral("-") : QString()) + count(hours) +
         (hours == 1 ? QStringLiteral(" hour  ") : QStringLiteral(" hours  ")) + count(minutes) +
         (minutes == 1 ? QStringLiteral(" minute") : QStringLiteral(" minutes"));
}

QString DurationText(TDateTime a, TDateTime b) {
  // When a lies before b, every part is zero or negative and the text stays empty.
  const long long span = spanMilliseconds(a - b);
  const long long days = span / kMsPerDay;
  const long long hours = span % kMsPerDay / kMsPerHour;
  const long long minutes = span % kMsPerHour / kMsPerMinute;
  QString text;
  if (days >= 1) text += count(days) + (days == 1 ? QStringLiteral(" day ") : QStringLiteral(" days "));
  if (hours >= 1) text += count(hours) + (hours == 1 ? QStringLiteral(" hour ") : QStringLiteral(" hours "));
  if (minutes >= 1) text += count(minutes) + (minutes == 1 ? QStringLiteral(" min ") : QStringLiteral(" mins "));
  // Each part brings its own trailing blank, so a text that isn't empty ends in one.
  return text;
}

QString DueText(bool showOverdue, TDateTime earlier, TDateTime later) {
  const QString text = dueBody(earlier, later);
  // Tested before the overdue mark, so 30 seconds past still reads "now".
  if (text.isEmpty()) return QStringLiteral("now");
  if (showOverdue && later > earlier) return text.trimmed() + QStringLiteral(" OVERDUE");
  return text;
}

QString AgoText(bool showOverdue, TDateTime earlier, TDateTime later) {
  QString text = dueBody(earlier, later);
  if (text.isEmpty()) return QStringLiteral("now");
  if (showOverdue && later > earlier) text = text.trimmed() + QStringLiteral(" OVERDUE");
  // Without the overdue mark the text is not trimmed, so exactly two hours gives "2 hrs  ago" with
  // two blanks.
  return text + QStringLiteral(" ago");
}

QString DateFilterName(int kind) {
  // The position in this array is the filter kind, so inserting or reordering names changes what
  // existing numbers mean.
  static constexpr const char* kNames[] = {
      "Any, including blank dates",
      "Matches Current Calendar Date",
      "Within Calendar Date Range",
      "Within This Month",
      "Within This Week",
      "Today",
      "Today and Yesterday",
      "Today and Tomorrow",
      "Today, Yesterday and Tomorrow",
      "Today +7 days",
      "Today +14 days",
      "Today +21 days",
      "Today +7 days, include Yesterday",
      "Today +14 days, include Yesterday",
      "Today +21 days, include Yesterday",
      "Today Plus or Minus 7 days",
      "Today Plus or Minus 14 days",
      "Today Plus or Minus 21 days",
  };
  if (kind < 0 || kind >= static_cast<int>(std::size(kNames))) return QStringLiteral("Unknown");
  return QString::fromLatin1(kNames[kind]);
}

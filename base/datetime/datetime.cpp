// Calendar arithmetic for TDateTime: civil dates to day counts and back by the
// usual era-based Gregorian algorithm, times as whole milliseconds.

#include "base/datetime/datetime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace {

// Day counts of the first and last supported dates (0001-01-01, 9999-12-31).
constexpr long long kMinDay = -693593;
constexpr long long kMaxDay = 2958465;
// Days from 0000-03-01 (the algorithm's origin) to 1899-12-30.
constexpr long long kDayZeroOffset = 693899;

// Counts years from 1 March, which puts the leap day at the end of the year, and groups them in
// eras of 400 years or 146097 days. For 1899-12-30: era 4, year 299 of it, day 304 of that year,
// so day 109511 of the era; 4 * 146097 + 109511 - 693899 = 0.
long long daysFromCivil(long long year, unsigned month, unsigned day) {
  // January and February belong to the March year before: 2008-02-01 is reckoned in 2007.
  year -= month <= 2;
  // Division truncates toward zero, so negative years are shifted first to get the floor: year -1
  // falls in era -1 as its year 399.
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
  // The formula gives the days before a month counted from March: 0 for March, 31 for April, 61
  // for May. Adding -3 to an unsigned month wraps around and still ends at the right small number.
  const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - kDayZeroOffset;
}

// Inverse of daysFromCivil; the two must keep the same origin and the same March year.
DateParts civilFromDays(long long days) {
  days += kDayZeroOffset;
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Takes out the leap days passed so far, so that dividing by 365 gives the year. For day 109511:
  // (109511 - 75 + 2 - 0) / 365 = 299.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
  DateParts parts;
  parts.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  parts.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  // Month indexes 10 and 11 are January and February, which lie in the calendar year after the one
  // their March year began in.
  parts.year = static_cast<int>(yearOfEra + era * 400 + (parts.month <= 2));
  return parts;
}

// Splits a value into its day and its time in milliseconds, with the
// rounding carry described in the header. False outside the supported range.
// The same split for any finite value, whatever its year.
bool splitAnyValue(TDateTime value, long long& day, long long& msec) {
  // Infinities and NaN must be refused before the cast below, which is undefined for them; the
  // bound keeps the day within a long long.
  if (!std::isfinite(value) || std::fabs(value) > 1e15) return false;
  const double whole = std::trunc(value);
  day = static_cast<long long>(whole);
  msec = std::llround(std::fabs(value - whole) * kMSecsPerDay);
  if (msec >= 86400000) {
    msec -= 86400000;
    day += value < 0 ? -1 : 1;
  }
  return true;
}

bool splitValue(TDateTime value, long long& day, long long& msec) {
  // One day of slack at both ends lets the last day keep its time: 2958465.5 is noon on
  // 9999-12-31. The exact limits are tested on the day itself at the end.
  if (!std::isfinite(value) || value < kMinDay - 1 || value > kMaxDay + 1) return false;
  const double whole = std::trunc(value);
  day = static_cast<long long>(whole);
  // The absolute value follows the sign convention: -1.25 splits into day -1 and 21600000 ms,
  // which is 06:00.
  msec = std::llround(std::fabs(value - whole) * kMSecsPerDay);
  // Rounding can reach a full day: 1.9999999999 gives 86400000 ms, which becomes 0 ms on day 2.
  if (msec >= 86400000) {
    msec -= 86400000;
    day += value < 0 ? -1 : 1;
  }
  return day >= kMinDay && day <= kMaxDay;
}

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Must come before the table is indexed. TryEncodeDate also relies on the 0.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
  // A bad month needs no test of its own: DaysInMonth returns 0 for it, and a day of at least 1 is
  // greater than that.
  if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return false;
  date = static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime date;
  if (!TryEncodeDate(year, month, day, date)) throw EConvertError("Invalid argument to date encode");
  return date;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time) {
  if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || msec < 0 ||
      msec >= 1000)
    return false;
  time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime time;
  if (!TryEncodeTime(hour, minute, second, msec, time)) throw EConvertError("Invalid argument to time encode");
  return time;
}

TDateTime EncodeDateTime(const DateParts& date, const TimeParts& time) {
  const TDateTime day = EncodeDate(date.year, date.month, date.day);
  const TDateTime fraction = EncodeTime(time.hour, time.minute, time.second, time.msec);
  // Days before day 0 are -1 or less, so no result lies strictly between -1 and 0.
  return day >= 0 ? day + fraction : day - fraction;
}

void DecodeDateTime(TDateTime value, DateParts& date, TimeParts& time) {
  long long day;
  long long msec;
  if (!splitValue(value, day, msec)) {
    // Year 0 marks a value that could not be decoded; Formatter tests for it.
    date = DateParts{};
    time = TimeParts{};
    return;
  }
  date = civilFromDays(day);
  time.hour = static_cast<int>(msec / 3600000);
  time.minute = static_cast<int>(msec / 60000 % 60);
  time.second = static_cast<int>(msec / 1000 % 60);
  time.msec = static_cast<int>(msec % 1000);
}

DateParts DecodeDate(TDateTime value) {
  DateParts date;
  TimeParts time;
  DecodeDateTime(value, date, time);
  return date;
}

TimeParts DecodeTime(TDateTime value) {
  DateParts date;
  TimeParts time;
  DecodeDateTime(value, date, time);
  return time;
}

int DayOfWeek(TDateTime value) {
  long long day;
  long long msec;
  if (!splitValue(value, day, msec)) return 0;
  // Day 0 was a Saturday.
  return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

DateParts DecodeAnyDate(TDateTime value) {
  long long day;
  long long msec;
  if (!splitAnyValue(value, day, msec)) return DateParts{};
  return civilFromDays(day);
}

int AnyDayOfWeek(TDateTime value) {
  long long day;
  long long msec;
  if (!splitAnyValue(value, day, msec)) return 0;
  // C++ remainders keep the sign, hence the second step: day -8 gives -2, then 5, and the result
  // is 6, a Friday.
  return static_cast<int>(((day + 6) % 7 + 7) % 7) + 1;
}

// Truncation, not floor: -1.25 belongs to day -1, where floor would give -2.
TDateTime DateOf(TDateTime value) { return std::trunc(value); }

TDateTime TimeOf(TDateTime value) { return std::fabs(value - std::trunc(value)); }

TDateTime DateTimeFromLocalUnixTime(long long seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return 0;
  DateParts date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  // A tm may carry second 60 for a leap second, which EncodeTime would refuse with an exception.
  TimeParts time{local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 0};
  TDateTime result;
  // Only a check that the year is in range; the value is built below, where a bad date would
  // throw.
  if (!TryEncodeDate(date.year, date.month, date.day, result)) return 0;
  return EncodeDateTime(date, time);
}

namespace {

// Read from the timers' threads as well as the main one.
std::atomic<bool> testClockSet{false};
std::atomic<double> testClockValue{0};

}  // namespace

void SetTestClock(TDateTime value) {
  // The value is stored before the flag, so a thread that sees the flag set also sees the new
  // value.
  testClockValue.store(value);
  testClockSet.store(true);
}

void ClearTestClock() { testClockSet.store(false); }

bool TestClockSet() { return testClockSet.load(); }

TDateTime Now() {
  if (testClockSet.load()) return testClockValue.load();
  using namespace std::chrono;
  const auto now = system_clock::now();
  const long long seconds = duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  const long long millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // The conversion works in whole seconds, so the milliseconds are added afterwards as a fraction
  // of a day.
  return DateTimeFromLocalUnixTime(seconds) + millis / kMSecsPerDay;
}

TDateTime Today() { return DateOf(Now()); }

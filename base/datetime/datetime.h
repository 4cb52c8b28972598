// TDateTime, the day count every stored date of the program uses, and the
// calendar arithmetic on it.
//
// A TDateTime is a double: the whole part counts days from 30 December 1899
// (day 0), the fraction is the time of day. For values below zero the whole
// part is still the day and the fraction's absolute value is the time, so
// -1.25 is 29 December 1899 06:00. Dates run from 1 January 0001 to
// 31 December 9999 in the proleptic Gregorian calendar.
//
// Plain standard C++ (no Qt) so that the database engine can use it as well as
// the program; datetime_format.h builds the text forms on top of it.
#pragma once

#include <stdexcept>
#include <string>

using TDateTime = double;

// The conversion error of the date routines (bad text, out-of-range parts).
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr double kHoursPerDay = 24;
constexpr double kMinutesPerDay = 24 * 60;
constexpr double kSecondsPerDay = 24 * 60 * 60;
constexpr double kMSecsPerDay = 24 * 60 * 60 * 1000.0;

struct DateParts {
  int year = 0;   // 1..9999
  int month = 0;  // 1..12
  int day = 0;    // 1..31
};

struct TimeParts {
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int msec = 0;    // 0..999
};

bool IsLeapYear(int year);
// Days in the month, 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// The day count of a date; false (and date untouched) when the parts do not
// name a day between 1 January 0001 and 31 December 9999.
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
// Throws EConvertError "Invalid argument to date encode" for a bad date.
TDateTime EncodeDate(int year, int month, int day);

// The fraction of a day; false for hours >= 24, minutes or seconds >= 60 or
// milliseconds >= 1000.
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time);
// Throws EConvertError "Invalid argument to time encode" for a bad time.
TDateTime EncodeTime(int hour, int minute, int second, int msec);

// Date and time at once: date + time for dates from 30 December 1899 on,
// date - time before it (the sign convention above). Throws EConvertError
// for bad parts.
TDateTime EncodeDateTime(const DateParts& date, const TimeParts& time);

// The parts of a value, its time rounded to the millisecond (a time that
// rounds up to midnight counts as the start of the following day). Values
// outside the supported range decode as 0 parts.
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);
void DecodeDateTime(TDateTime value, DateParts& date, TimeParts& time);

// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// DecodeDate and DayOfWeek for any finite value, also outside the supported
// years (the proleptic Gregorian calendar, year 0 before year 1): the
// calendar's grids show days of the years on either side of those. Values
// that are not finite decode as 0 parts and weekday 0.
DateParts DecodeAnyDate(TDateTime value);
int AnyDayOfWeek(TDateTime value);

// The whole day of a value (its date without time) and its time of day.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

// The program's clock: the local clock, or the test clock while one is set.
// Every rule that asks "now" (reminders, due dates, the planner) asks these.
TDateTime Now();
TDateTime Today();

// The test clock, set only by tests and the scripted driver: while set, Now()
// answers exactly Value (it does not run on) and Today() its day.
void SetTestClock(TDateTime value);
// Back to the local clock.
void ClearTestClock();
bool TestClockSet();

// A moment in seconds since 1970-01-01 00:00 UTC (a time_t, as file times
// come) as the local clock shows it; 0 when it cannot be shown.
TDateTime DateTimeFromLocalUnixTime(long long seconds);

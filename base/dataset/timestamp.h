// The client forms of dates and times that fields and datasets exchange, and
// their conversions to and from TDateTime:
//  - a date is an int32 day number, 1 = 0001-01-01 (TDateTime day + 693594);
//  - a time is an int32 count of milliseconds since midnight;
//  - a date-time is a double count of milliseconds since 0001-01-01 00:00
//    (day number x 86400000 + milliseconds of the day);
//  - a time stamp is the 16-byte TSQLTimeStamp.
// For days before 30 December 1899 a TDateTime's fraction still counts
// forward from midnight of its day (-1.25 is 29 December 1899 06:00), and the
// conversions keep that meaning.
#pragma once

#include <cstdint>

#include "base/datetime/datetime.h"

constexpr int32_t kDateDelta = 693594;  // day number of 30 December 1899
constexpr int32_t kMSecsPerDayInt = 86400000;

struct TTimeStamp {
  int32_t Time = 0;  // milliseconds since midnight
  int32_t Date = 0;  // day number, 1 = 0001-01-01
};

// The 16-byte time stamp: int16 year, uint16 month, day, hour, minute,
// second, uint32 milliseconds (stored little-endian, field by field).
struct TSQLTimeStamp {
  int16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
  uint32_t Fractions = 0;  // milliseconds
};
constexpr int kSQLTimeStampSize = 16;

// Milliseconds rounded to the nearest; a time that rounds to 24:00 moves to
// the next day.
TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& value);
double TimeStampToMSecs(const TTimeStamp& value);
TTimeStamp MSecsToTimeStamp(double msecs);

// A time stamp of zero year, month and day reads as the time alone. Parts out
// of range raise EConvertError.
TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value);
TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& value);

void StoreSQLTimeStamp(uint8_t* bytes, const TSQLTimeStamp& value);
TSQLTimeStamp LoadSQLTimeStamp(const uint8_t* bytes);

// Client date and time forms; see timestamp.h.
#include "base/dataset/timestamp.h"

#include <cmath>

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  const double day = std::trunc(value);
  int64_t msecs = std::llround(std::fabs(value - day) * kMSecsPerDayInt);
  int64_t date = int64_t(day) + kDateDelta;
  // A fraction just under a full day can round up to 86400000, which is no valid time of day; it
  // becomes 0 on the following day.
  if (msecs >= kMSecsPerDayInt) {
    msecs -= kMSecsPerDayInt;
    ++date;
  }
  return TTimeStamp{int32_t(msecs), int32_t(date)};
}

TDateTime TimeStampToDateTime(const TTimeStamp& value) {
  const double day = double(value.Date) - kDateDelta;
  const double time = double(value.Time) / kMSecsPerDayInt;
  return day >= 0 ? day + time : day - time;
}

double TimeStampToMSecs(const TTimeStamp& value) {
  return double(value.Date) * kMSecsPerDayInt + double(value.Time);
}

TTimeStamp MSecsToTimeStamp(double msecs) {
  // Floor, not truncation, keeps the remainder from going negative for counts below zero: -1 ms is
  // day -1 with 86399999 ms.
  const double date = std::floor(msecs / kMSecsPerDayInt);
  return TTimeStamp{int32_t(std::llround(msecs - date * kMSecsPerDayInt)), int32_t(date)};
}

TSQLTimeStamp DateTimeToSQLTimeStamp(TDateTime value) {
  DateParts date;
  TimeParts time;
  DecodeDateTime(value, date, time);
  TSQLTimeStamp result;
  result.Year = int16_t(date.year);
  result.Month = uint16_t(date.month);
  result.Day = uint16_t(date.day);
  result.Hour = uint16_t(time.hour);
  result.Minute = uint16_t(time.minute);
  result.Second = uint16_t(time.second);
  result.Fractions = uint32_t(time.msec);
  return result;
}

TDateTime SQLTimeStampToDateTime(const TSQLTimeStamp& value) {
  // Tested while still unsigned, since a huge count could turn negative in the int conversion
  // below.
  if (value.Fractions > 999) throw EConvertError("Invalid argument to time encode");
  const TimeParts time{value.Hour, value.Minute, value.Second, int(value.Fractions)};
  if (value.Year == 0 && value.Month == 0 && value.Day == 0)
    return EncodeTime(time.hour, time.minute, time.second, time.msec);
  return EncodeDateTime(DateParts{value.Year, value.Month, value.Day}, time);
}

namespace {

void Store16(uint8_t* bytes, uint16_t value) {
  bytes[0] = uint8_t(value);
  bytes[1] = uint8_t(value >> 8);
}

uint16_t Load16(const uint8_t* bytes) { return uint16_t(bytes[0] | (bytes[1] << 8)); }

}  // namespace

// Writes 16 bytes one at a time, so the layout depends on neither host byte order nor alignment;
// the caller provides the room.
void StoreSQLTimeStamp(uint8_t* bytes, const TSQLTimeStamp& value) {
  Store16(bytes, uint16_t(value.Year));
  Store16(bytes + 2, value.Month);
  Store16(bytes + 4, value.Day);
  Store16(bytes + 6, value.Hour);
  Store16(bytes + 8, value.Minute);
  Store16(bytes + 10, value.Second);
  Store16(bytes + 12, uint16_t(value.Fractions));
  Store16(bytes + 14, uint16_t(value.Fractions >> 16));
}

TSQLTimeStamp LoadSQLTimeStamp(const uint8_t* bytes) {
  TSQLTimeStamp value;
  value.Year = int16_t(Load16(bytes));
  value.Month = Load16(bytes + 2);
  value.Day = Load16(bytes + 4);
  value.Hour = Load16(bytes + 6);
  value.Minute = Load16(bytes + 8);
  value.Second = Load16(bytes + 10);
  // The high half is widened before the shift, because a promoted int would overflow from 0x8000
  // up.
  value.Fractions = uint32_t(Load16(bytes + 12)) | (uint32_t(Load16(bytes + 14)) << 16);
  return value;
}

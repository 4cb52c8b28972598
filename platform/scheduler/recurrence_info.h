// TRecurrenceInfo: the recurrence settings of one event and their stored
// form, the 40-byte record a calendar row keeps (little-endian, packed):
//
//   0 occurrence count (int32)   4 day number (int32)   8 day type (byte)
//   9 finish (double)           17 occur days (byte)   18 periodicity (int32)
//  22 recurrence kind (byte)    23 start (double)      31 year periodicity (int32)
//  35 reserved (0 when made here) 36 dismiss date (int32, a whole day number)
//
// What the fields mean (the days a series falls on) is recurrence_rules.h's.
// Plain value type, no Qt widgets.
#pragma once

#include "base/datetime/datetime.h"

#include <QByteArray>

#include <cstdint>

// The recurrence kinds, as the record stores them.
enum TRecurrenceKind : uint8_t { rkDaily = 0, rkWeekly = 1, rkMonthly = 2, rkYearly = 3 };

// The day types of a monthly or yearly pattern (0 a day number; the rest name a day kind).
constexpr uint8_t kRecurrenceDayTypeDay = 0;

// Every weekday, one bit a day (Sunday = 1 .. Saturday = 64).
constexpr uint8_t kEveryDayOfWeek = 0x7F;

struct TRecurrenceInfo {
    int32_t OccurrenceCount = -1;  // -1: no end by count
    int32_t DayNumber = 1;
    uint8_t DayType = kRecurrenceDayTypeDay;
    TDateTime Finish = -1;  // -1: no end date
    uint8_t OccurDays = kEveryDayOfWeek;
    int32_t Periodicity = 1;
    uint8_t Kind = rkDaily;
    TDateTime Start = 0;
    int32_t YearPeriodicity = 1;
    // Kept as read, so the bytes written back are the bytes read.
    uint8_t Reserved = 0;
    int32_t DismissDate = 0;

    bool operator==(const TRecurrenceInfo&) const = default;

    // The default record of an event starting at EventStart: daily, every
    // day, from the event's start day, no end, dismissed up to the day before.
    static TRecurrenceInfo Default(TDateTime EventStart);
    // The 40 stored bytes of a record.
    QByteArray Encode() const;
    // The record of stored bytes; any length but 40 gives Default(EventStart).
    static TRecurrenceInfo Decode(const QByteArray& Bytes, TDateTime EventStart);
};

constexpr int kRecurrenceInfoSize = 40;

// The engine's type numbers and what hangs on them: the advanced type a
// column is declared with (35 kinds), the base type its value is stored as
// (24 kinds), the SQL type table that ties names, both numbers and the
// data-set field kinds together, the stored size of each base type, the
// stored form of dates and times, and the type predicates. Field
// definitions, record managers, keys, values and the SQL layer all ask here.
#pragma once

#include "engine/base/field_type.h"

#include <array>
#include <cstdint>
#include <string>

namespace ruv {

using TRUVAdvancedFieldType = uint8_t;  // 1-35, 0 = unknown
using TRUVBaseFieldType = uint8_t;      // 1-24, 0 = unknown

namespace AdvancedType {
constexpr TRUVAdvancedFieldType Unknown = 0, Char = 1, Varchar = 2, WideChar = 3, WideVarchar = 4, ShortInt = 5,
                                SmallInt = 6, Integer = 7, LargeInt = 8, Byte = 9, Word = 10, Cardinal = 11,
                                AutoInc = 12, AutoIncShortInt = 13, AutoIncSmallInt = 14, AutoIncInteger = 15,
                                AutoIncLargeInt = 16, AutoIncByte = 17, AutoIncWord = 18, AutoIncCardinal = 19,
                                Single = 20, Double = 21, Extended = 22, Boolean = 23, Currency = 24, Date = 25,
                                Time = 26, DateTime = 27, TimeStamp = 28, Bytes = 29, VarBytes = 30, BLOB = 31,
                                Graphic = 32, Memo = 33, FormattedMemo = 34, WideMemo = 35;
constexpr TRUVAdvancedFieldType Last = 35;
}  // namespace AdvancedType

// Currency (22) is held in record buffers and keys as the IEEE double the
// engine core's values write (the amount itself), not as a scaled integer.
namespace BaseType {
constexpr TRUVBaseFieldType Unknown = 0, FixedAnsi = 1, FixedWide = 2, VarAnsi = 3, VarWide = 4, Int8 = 5,
                            Int16 = 6, Int32 = 7, Int64 = 8, UInt8 = 9, UInt16 = 10, UInt32 = 11, Single = 12,
                            Double = 13, Extended = 14, Date = 15, Time = 16, DateTime = 17, Blob = 18, Memo = 19,
                            WideMemo = 20, Boolean = 21, Currency = 22, Bytes = 23, VarBytes = 24;
constexpr TRUVBaseFieldType Last = 24;
}  // namespace BaseType

// One row of the SQL type table.
struct TSQLFieldType {
    const char* Name;
    TRUVAdvancedFieldType AdvancedType;
    TRUVBaseFieldType BaseType;
    TFieldType FieldType;
};

constexpr int SQLFieldTypeCount = 58;
// The table, row 1 first. Every search takes the first row from the top.
extern const std::array<TSQLFieldType, SQLFieldTypeCount> SQLFieldTypes;

// Type mapping. All are total except where an error is named.
TRUVBaseFieldType AdvancedTypeToBaseType(TRUVAdvancedFieldType type);     // 0 when no row
TRUVAdvancedFieldType BaseTypeToAdvancedType(TRUVBaseFieldType type);     // 0 when no row
TRUVAdvancedFieldType FieldTypeToAdvancedType(TFieldType fieldType);      // 30289 when no row
TFieldType AdvancedTypeToFieldType(TRUVAdvancedFieldType type);           // ftUnknown when no row
std::string AdvancedTypeToSQLName(TRUVAdvancedFieldType type);            // "Unknown" when no row
std::string BaseTypeToSQLName(TRUVBaseFieldType type);                    // "Unknown" when no row
// The advanced type of the first row whose name equals the upper-cased name;
// 0 when none.
TRUVAdvancedFieldType SQLNameToAdvancedType(const std::string& name);

// Bytes a value of the base type takes in a record buffer for a declared
// size (characters or bytes). Base type 0 or above 24 raises 30050.
int32_t GetBaseTypeDataSize(TRUVBaseFieldType type, int32_t declaredSize);

// Type predicates.
bool IsStringAdvancedType(TRUVAdvancedFieldType type);     // 1-4
bool IsVarStringAdvancedType(TRUVAdvancedFieldType type);  // 2, 4
bool IsWideAdvancedType(TRUVAdvancedFieldType type);       // 3, 4, 35
bool IsAutoIncAdvancedType(TRUVAdvancedFieldType type);    // 12-19
bool IsBytesAdvancedType(TRUVAdvancedFieldType type);      // 29, 30
bool IsBLOBAdvancedType(TRUVAdvancedFieldType type);       // 31-35
bool IsScalarAdvancedType(TRUVAdvancedFieldType type);     // 1-28
bool IsTextBaseType(TRUVBaseFieldType type);               // 1-4, 19, 20
// Inline: record loads ask them for every field of every row.
inline bool IsVarStringBaseType(TRUVBaseFieldType type) { return type == 3 || type == 4; }
inline bool IsWideBaseType(TRUVBaseFieldType type) { return type == 2 || type == 4 || type == 20; }
bool IsNumericBaseType(TRUVBaseFieldType type);            // 5-14, 22
bool IsDateTimeBaseType(TRUVBaseFieldType type);           // 15-17
inline bool IsBLOBBaseType(TRUVBaseFieldType type) { return type >= 18 && type <= 20; }

// Stored dates and times. The platform date-time is a double day count from
// 30 December 1899 whose whole part is the day and whose fraction, taken
// without its sign, is the time of day (so -1.25 is 29 December 1899, 06:00).
// A stored day number counts from 1 = 1 January 0001 (proleptic Gregorian),
// the same as Python's date.toordinal().
constexpr int32_t StoredDateOffset = 693594;  // day number of 30 December 1899
constexpr int32_t MillisecondsPerDay = 86400000;
constexpr int32_t NoStoredTime = -1;

struct TRUVStoredDateTime {
    int32_t Date = 0;  // day number; EmptyStoredDate = no date
    int32_t Time = 0;  // milliseconds since midnight; NoStoredTime = no time part
};
constexpr int32_t StoredDateTimeSize = 8;
TRUVStoredDateTime LoadStoredDateTime(const uint8_t* bytes);  // day number, then milliseconds
void StoreStoredDateTime(uint8_t* bytes, const TRUVStoredDateTime& value);

// Trunc(dateTime) + 693594; a day outside int32 (or NaN) raises
// std::out_of_range.
int32_t DateTimeToStoredDate(double dateTime);
// EmptyStoredDate gives 0, else the day count from 30 December 1899.
double StoredDateToDateTime(int32_t storedDate);
// The time of day in milliseconds, rounded to nearest (ties to even), never
// negative and never past 86,399,999 (a time that rounds up to midnight keeps
// the last millisecond of its own day).
int32_t DateTimeToStoredTime(double dateTime);
// NoStoredTime gives 0, else the fraction of a day.
double StoredTimeToDateTime(int32_t storedTime);
TRUVStoredDateTime DateTimeToStoredDateTime(double dateTime);
// The date alone when there is no time part; else the date with the time of
// day (subtracted for days before 30 December 1899, the platform's rule).
double StoredDateTimeToDateTime(const TRUVStoredDateTime& value);

// Bytes before the terminator of a zero-terminated text: for the wide types
// 3, 4 and 35 the offset of the first zero code unit at an even offset, for
// every other type the length of the ANSI text. 0 for nullptr.
int32_t GetTextBufferLength(const void* buffer, TRUVAdvancedFieldType type);

// SQL reserved word n (0-271); another n raises std::out_of_range.
std::string GetReservedWord(int n);

// A new MemoryManager block holding a value in its stored form, for a value
// given as: zero-terminated ANSI text (base types 1, 3), zero-terminated
// UTF-16 text (2, 4; unaligned allowed) or the stored bytes of any other
// type (GetBaseTypeDataSize(type, 0) bytes are copied). Empty text, an
// unknown type, or a type of size 0 (bytes, variable bytes) give buffer
// nullptr and size 0 without an error.
void CopyValueToNewBuffer(TRUVBaseFieldType type, const void* value, void*& buffer, int32_t& size);

}  // namespace ruv

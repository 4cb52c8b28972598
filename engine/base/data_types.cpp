// The SQL type table, the base-type sizes, the type predicates and the stored
// date and time conversions.
#include "engine/base/data_types.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace ruv {

// Translates field types between SQL name, advanced type, base type and TFieldType, and sizes,
// copies and converts values by those codes. Each row joins the four, and lookups scan from the
// top and take the first match, so row order decides between synonyms: advanced type 21 is named
// FLOAT, not DOUBLE, because FLOAT stands first. Copying a value relies on the base type's size,
// or on the measured length for text. Dates and times are stored as a day number plus
// milliseconds, converted separately and joined again on the way back.
const std::array<TSQLFieldType, SQLFieldTypeCount> SQLFieldTypes = {{
    {"CHAR", 1, 1, ftFixedChar},
    {"FIXEDCHAR", 1, 1, ftFixedChar},
    {"STRING", 2, 3, ftString},
    {"VARCHAR", 2, 3, ftString},
    {"VARCHAR2", 2, 3, ftString},
    {"WIDECHAR", 3, 2, ftWideString},
    {"FIXEDWIDECHAR", 3, 2, ftWideString},
    {"WIDESTRING", 4, 4, ftWideString},
    {"WIDEVARCHAR", 4, 4, ftWideString},
    {"SIGNEDINT16", 6, 6, ftSmallint},
    {"SMALLINT", 6, 6, ftSmallint},
    {"SIGNEDINT8", 5, 5, ftSmallint},
    {"SHORTINT", 5, 5, ftSmallint},
    {"SIGNEDINT32", 7, 7, ftInteger},
    {"INTEGER", 7, 7, ftInteger},
    {"SIGNEDINT64", 8, 8, ftLargeint},
    {"LARGEINT", 8, 8, ftLargeint},
    {"INT64", 8, 8, ftLargeint},
    {"UNSIGNEDINT16", 10, 10, ftWord},
    {"WORD", 10, 10, ftWord},
    {"UNSIGNEDINT8", 9, 9, ftWord},
    {"BYTE", 9, 9, ftWord},
    {"UNSIGNEDINT32", 11, 11, ftLargeint},
    {"CARDINAL", 11, 11, ftLargeint},
    {"AUTOINC", 12, 7, ftAutoInc},
    {"AUTOINCSHORTINT", 13, 5, ftAutoInc},
    {"AUTOINCSMALLINT", 14, 6, ftAutoInc},
    {"AUTOINCINTEGER", 15, 7, ftAutoInc},
    {"AUTOINCLARGEINT", 16, 8, ftLargeint},
    {"AUTOINCBYTE", 17, 9, ftAutoInc},
    {"AUTOINCWORD", 18, 10, ftAutoInc},
    {"AUTOINCCARDINAL", 19, 11, ftAutoInc},
    {"FLOAT", 21, 13, ftFloat},
    {"SINGLE", 20, 12, ftFloat},
    {"DOUBLE", 21, 13, ftFloat},
    {"EXTENDED", 22, 14, ftFloat},
    {"LOGICAL", 23, 21, ftBoolean},
    {"BOOLEAN", 23, 21, ftBoolean},
    {"BOOL", 23, 21, ftBoolean},
    {"BIT", 23, 21, ftBoolean},
    {"CURRENCY", 24, 22, ftCurrency},
    {"MONEY", 24, 22, ftCurrency},
    {"DATE", 25, 15, ftDate},
    {"TIME", 26, 16, ftTime},
    {"DATETIME", 27, 17, ftDateTime},
    {"TIMESTAMP", 28, 17, ftTimeStamp},
    {"BYTES", 29, 23, ftBytes},
    {"VARBYTES", 30, 24, ftVarBytes},
    {"BLOB", 31, 18, ftBlob},
    {"BLOB", 31, 18, ftParadoxOle},
    {"BLOB", 31, 18, ftTypedBinary},
    {"BLOB", 31, 18, ftDBaseOle},
    {"GRAPHIC", 32, 18, ftGraphic},
    {"MEMO", 33, 19, ftMemo},
    {"CLOB", 33, 19, ftMemo},
    {"FORMATTEDMEMO", 34, 19, ftFmtMemo},
    {"WIDEMEMO", 35, 20, ftMemo},
    {"WIDECLOB", 35, 20, ftMemo},
}};

namespace {

// Returns null when no row matches, and each caller chooses its own answer to that: 0, ftUnknown,
// "Unknown" or an exception. The pointer leads into SQLFieldTypes, so there is nothing to free.
template <typename Match>
const TSQLFieldType* FindRow(Match match)
{
    for (const TSQLFieldType& row : SQLFieldTypes)
        if (match(row))
            return &row;
    return nullptr;
}

bool InRange(uint8_t value, uint8_t low, uint8_t high)
{
    return value >= low && value <= high;
}

}  // namespace

// Several advanced types share a base type, so detail is lost: AUTOINC (12) and INTEGER (7) both
// give 7.
TRUVBaseFieldType AdvancedTypeToBaseType(TRUVAdvancedFieldType type)
{
    const TSQLFieldType* row = FindRow([type](const TSQLFieldType& r) { return r.AdvancedType == type; });
    return row ? row->BaseType : 0;
}

// Not a full inverse of AdvancedTypeToBaseType: base type 7 gives 7, never AUTOINC (12), and 17
// gives DATETIME (27), never TIMESTAMP (28).
TRUVAdvancedFieldType BaseTypeToAdvancedType(TRUVBaseFieldType type)
{
    const TSQLFieldType* row = FindRow([type](const TSQLFieldType& r) { return r.BaseType == type; });
    return row ? row->AdvancedType : 0;
}

// Throws for a field type without a row, where the other lookups return a neutral value. The
// topmost row decides between candidates: ftSmallint gives 6 because SIGNEDINT16 stands above
// SIGNEDINT8.
TRUVAdvancedFieldType FieldTypeToAdvancedType(TFieldType fieldType)
{
    const TSQLFieldType* row = FindRow([fieldType](const TSQLFieldType& r) { return r.FieldType == fieldType; });
    if (!row)
        throw ERUVException::Fmt(30289, "Unknown DataType: '%s'", std::to_string(fieldType).c_str());
    return row->AdvancedType;
}

// Code 31 has four rows and ftBlob is the first, so a type that came from ftParadoxOle returns as
// ftBlob.
TFieldType AdvancedTypeToFieldType(TRUVAdvancedFieldType type)
{
    const TSQLFieldType* row = FindRow([type](const TSQLFieldType& r) { return r.AdvancedType == type; });
    return row ? row->FieldType : ftUnknown;
}

std::string AdvancedTypeToSQLName(TRUVAdvancedFieldType type)
{
    const TSQLFieldType* row = FindRow([type](const TSQLFieldType& r) { return r.AdvancedType == type; });
    return row ? row->Name : "Unknown";
}

std::string BaseTypeToSQLName(TRUVBaseFieldType type)
{
    const TSQLFieldType* row = FindRow([type](const TSQLFieldType& r) { return r.BaseType == type; });
    return row ? row->Name : "Unknown";
}

// Raises a copy of the name to ASCII capitals to match the table's spelling, so "varchar2" gives
// 2. The whole name must match: "VARCHAR(20)" gives 0.
TRUVAdvancedFieldType SQLNameToAdvancedType(const std::string& name)
{
    std::string upper = name;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    const TSQLFieldType* row = FindRow([&upper](const TSQLFieldType& r) { return upper == r.Name; });
    return row ? row->AdvancedType : 0;
}

// For text, declaredSize counts characters and room for the terminator is added: 10 gives 11 bytes
// in the 8-bit types and 22 in the wide ones. Byte types use it unchanged, and the fixed-size
// types ignore it.
int32_t GetBaseTypeDataSize(TRUVBaseFieldType type, int32_t declaredSize)
{
    switch (type) {
    case BaseType::FixedAnsi:
    case BaseType::VarAnsi:
        return declaredSize + 1;
    case BaseType::FixedWide:
    case BaseType::VarWide:
        return 2 * declaredSize + 2;
    case BaseType::Int8:
    case BaseType::UInt8:
        return 1;
    case BaseType::Int16:
    case BaseType::UInt16:
    case BaseType::Boolean:
        return 2;
    case BaseType::Int32:
    case BaseType::UInt32:
    case BaseType::Single:
    case BaseType::Date:
    case BaseType::Time:
        return 4;
    case BaseType::Int64:
    case BaseType::Double:
    case BaseType::DateTime:
    case BaseType::Blob:
    case BaseType::Memo:
    case BaseType::WideMemo:
    case BaseType::Currency:
        return 8;
    case BaseType::Extended:
        return 10;
    case BaseType::Bytes:
    case BaseType::VarBytes:
        return declaredSize;
    default:
        throw ERUVException::Fmt(30050, "Unknown DataType: '%s'", BaseTypeToSQLName(type).c_str());
    }
}

// These predicates test bare code numbers, so renumbering a type in SQLFieldTypes means changing
// them as well.
bool IsStringAdvancedType(TRUVAdvancedFieldType type) { return InRange(type, 1, 4); }
bool IsVarStringAdvancedType(TRUVAdvancedFieldType type) { return type == 2 || type == 4; }
// Type 35, the wide memo, is wide without being a string type, so IsStringAdvancedType is false
// for it.
bool IsWideAdvancedType(TRUVAdvancedFieldType type) { return type == 3 || type == 4 || type == 35; }
bool IsAutoIncAdvancedType(TRUVAdvancedFieldType type) { return InRange(type, 12, 19); }
bool IsBytesAdvancedType(TRUVAdvancedFieldType type) { return type == 29 || type == 30; }
bool IsBLOBAdvancedType(TRUVAdvancedFieldType type) { return InRange(type, 31, 35); }
bool IsScalarAdvancedType(TRUVAdvancedFieldType type) { return InRange(type, 1, 28); }
// From here on the codes are base types, a separate numbering: 12 is AUTOINC as an advanced type
// but SINGLE as a base type.
bool IsTextBaseType(TRUVBaseFieldType type) { return InRange(type, 1, 4) || type == 19 || type == 20; }
bool IsNumericBaseType(TRUVBaseFieldType type) { return InRange(type, 5, 14) || type == 22; }
bool IsDateTimeBaseType(TRUVBaseFieldType type) { return InRange(type, 15, 17); }

// The date takes bytes 0 to 3 and the time bytes 4 to 7; StoreStoredDateTime has to keep the same
// layout.
TRUVStoredDateTime LoadStoredDateTime(const uint8_t* bytes)
{
    return TRUVStoredDateTime{LoadInt32LE(bytes), LoadInt32LE(bytes + 4)};
}

void StoreStoredDateTime(uint8_t* bytes, const TRUVStoredDateTime& value)
{
    StoreInt32LE(bytes, value.Date);
    StoreInt32LE(bytes + 4, value.Time);
}

int32_t DateTimeToStoredDate(double dateTime)
{
    // Truncation goes toward zero, so -1.25 belongs to day -1 and its 0.25 is left to
    // DateTimeToStoredTime.
    const double day = std::trunc(dateTime) + StoredDateOffset;
    // The negated form also catches NaN, for which both comparisons are false. The check must
    // precede the cast, which is undefined for a double outside the int32_t range.
    if (!(day >= static_cast<double>(INT32_MIN) && day <= static_cast<double>(INT32_MAX)))
        throw std::out_of_range("Range check error");
    return static_cast<int32_t>(day);
}

double StoredDateToDateTime(int32_t storedDate)
{
    // An empty date becomes 0.0, the same result as the stored day equal to StoredDateOffset, so
    // the two cannot be told apart afterwards.
    if (storedDate == EmptyStoredDate)
        return 0.0;
    return static_cast<double>(storedDate) - StoredDateOffset;
}

int32_t DateTimeToStoredTime(double dateTime)
{
    // The time of day is the fraction without its sign: before 30 December
    // 1899 the value runs backwards from the day but the clock does not.
    const double fraction = std::fabs(dateTime - std::trunc(dateTime));
    if (!(fraction >= 0.0))  // NaN
        throw std::out_of_range("Range check error");
    const double milliseconds = std::nearbyint(fraction * MillisecondsPerDay);  // ties to even
    // For example, 0.999999999 of a day is 86399999.91 ms, which rounds to 86400000 and is held at
    // 86399999.
    if (milliseconds >= MillisecondsPerDay)
        return MillisecondsPerDay - 1;  // rounding up must not wrap to midnight of the same day
    return static_cast<int32_t>(milliseconds);
}

double StoredTimeToDateTime(int32_t storedTime)
{
    if (storedTime == NoStoredTime)
        return 0.0;
    const double days = static_cast<double>(storedTime) / MillisecondsPerDay;
    // Drops whole days, so 129600000 ms, or 1.5 days, gives 0.5.
    return days - std::trunc(days);
}

TRUVStoredDateTime DateTimeToStoredDateTime(double dateTime)
{
    return TRUVStoredDateTime{DateTimeToStoredDate(dateTime), DateTimeToStoredTime(dateTime)};
}

double StoredDateTimeToDateTime(const TRUVStoredDateTime& value)
{
    const double date = StoredDateToDateTime(value.Date);
    if (value.Time == NoStoredTime)
        return date;
    const double time = StoredTimeToDateTime(value.Time);
    // Before day zero the time is subtracted, to match the sign-free fraction in
    // DateTimeToStoredTime: day -1 at 06:00 is -1 - 0.25 = -1.25. Adding would give -0.75, which
    // reads as 18:00 on day 0.
    return date < 0 ? date - time : date + time;
}

// The result is in bytes, without the terminator, and the type only selects 8-bit or wide
// scanning. The buffer must be terminated, because nothing else stops the scan.
int32_t GetTextBufferLength(const void* buffer, TRUVAdvancedFieldType type)
{
    if (buffer == nullptr)
        return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    if (IsWideAdvancedType(type)) {
        int32_t offset = 0;
        // Both bytes of a unit must be zero, since a single zero byte is ordinary in wide text:
        // "AB" is 41 00 42 00 00 00 and gives 4.
        while (bytes[offset] != 0 || bytes[offset + 1] != 0)
            offset += 2;
        return offset;
    }
    return static_cast<int32_t>(std::strlen(static_cast<const char*>(buffer)));
}

std::string GetReservedWord(int n)
{
    // ReservedWordCount itself, the "not reserved" token, is out of range here and throws.
    if (n < 0 || n >= ReservedWordCount)
        throw std::out_of_range("Range check error");
    return ReservedWords[static_cast<size_t>(n)];
}

namespace {

// Bytes the stored form of a value takes; 0 when it has none.
int32_t StoredValueSize(TRUVBaseFieldType type, const uint8_t* value)
{
    // Text is measured up to its terminator, not by a declared size, and empty text counts as no
    // value: "AB" takes 3 bytes here and 6 in the wide branch.
    if (type == BaseType::FixedAnsi || type == BaseType::VarAnsi) {
        const int32_t length = GetTextBufferLength(value, AdvancedType::Varchar);
        return length == 0 ? 0 : length + 1;
    }
    if (type == BaseType::FixedWide || type == BaseType::VarWide) {
        const int32_t length = GetTextBufferLength(value, AdvancedType::WideVarchar);
        return length == 0 ? 0 : length + 2;
    }
    // Sorted out first because GetBaseTypeDataSize throws for a type it does not know, while here
    // such a type just has no stored form.
    if (type == 0 || type > BaseType::Last)
        return 0;
    return GetBaseTypeDataSize(type, 0);
}

}  // namespace

// Overwrites buffer without releasing what it pointed to, so the caller must have dealt with any
// earlier block. A null value, empty text or a type without a stored form leaves a null buffer and
// size 0. Otherwise the caller receives a new block from MemoryManager, and size includes the
// terminator of text.
void CopyValueToNewBuffer(TRUVBaseFieldType type, const void* value, void*& buffer, int32_t& size)
{
    buffer = nullptr;
    size = value == nullptr ? 0 : StoredValueSize(type, static_cast<const uint8_t*>(value));
    if (size == 0)
        return;
    // Copying plain bytes cannot fail here, so the "cannot copy" error (30054)
    // has no way to arise.
    buffer = MemoryManager.GetMem(size);
    std::memcpy(buffer, value, static_cast<size_t>(size));
}

}  // namespace ruv

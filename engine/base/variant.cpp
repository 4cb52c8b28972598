// The typed value: life, raw access, typed access, the stream form and the
// conversion matrix between base types. Comparison and arithmetic live in
// value_ops.cpp.
//
// Number texts are read and written with std::from_chars / std::to_chars so
// that no process-wide locale switch is ever needed; date and time texts use
// the program's one date formatter with the current format settings.
#include "engine/base/variant.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/extended_float.h"
#include "engine/base/memory.h"
#include "engine/base/stored_integers.h"
#include "engine/base/streams.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime_format.h"
#include "base/dataset/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace ruv {

namespace {

using Bytes = std::vector<uint8_t>;

// A conversion step that failed (parse or range); reported as 30051.
struct ConversionFailed {};

// Holds one typed value as a block of bytes and converts it between base types. A typed accessor
// passes a small stored-form buffer to GetValue or SetValue, which copy directly when the types
// agree and otherwise go through ConvertBuffer, where Convert picks a routine by source type to
// build the target bytes. A step that cannot parse or fit throws and ends as error 30051; an empty
// result ends as 30052. IsReference decides whether a variant frees its block, so the old block
// must be released before that flag changes.
bool IsAnsiTextSource(TRUVBaseFieldType type)
{
    return type == BaseType::FixedAnsi || type == BaseType::VarAnsi || type == BaseType::Memo ||
           type == BaseType::Blob;
}

bool IsWideTextSource(TRUVBaseFieldType type)
{
    return type == BaseType::FixedWide || type == BaseType::VarWide || type == BaseType::WideMemo;
}

bool IsTextSource(TRUVBaseFieldType type) { return IsAnsiTextSource(type) || IsWideTextSource(type); }

// Wide text needs both bytes tested: U+0100 is stored as 00 01, and a look at the first byte alone
// would take it for empty. Other source types are never empty text.
bool IsEmptyText(const void* source, TRUVBaseFieldType type)
{
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (IsWideTextSource(type))
        return bytes[0] == 0 && bytes[1] == 0;
    return IsAnsiTextSource(type) && bytes[0] == 0;
}

// This and the float test below rely on the numeric order of the base types, so a type added
// inside either range joins it without further changes.
bool IsIntegerType(TRUVBaseFieldType type) { return type >= BaseType::Int8 && type <= BaseType::UInt32; }

bool IsFloatType(TRUVBaseFieldType type) { return type >= BaseType::Single && type <= BaseType::Extended; }

// Text bytes before the first zero, never past maxBytes (-1: no bound).
std::string ReadAnsi(const uint8_t* source, int32_t maxBytes)
{
    // Without a bound the source must be zero-terminated, since strlen looks for the end; with a
    // bound no byte past it is read, and a missing zero is accepted.
    const size_t limit = maxBytes < 0 ? std::strlen(reinterpret_cast<const char*>(source)) : size_t(maxBytes);
    const void* zero = std::memchr(source, 0, limit);
    const size_t length = zero ? size_t(static_cast<const uint8_t*>(zero) - source) : limit;
    return std::string(reinterpret_cast<const char*>(source), length);
}

std::u16string ReadWide(const uint8_t* source, int32_t maxBytes)
{
    std::u16string text;
    // Both bytes of a unit must lie inside the bound, so an odd last byte is ignored: with
    // maxBytes 5 the units at 0 and 2 are read and byte 4 is not.
    for (int32_t i = 0; maxBytes < 0 || 2 * i + 1 < maxBytes; ++i) {
        const char16_t unit = static_cast<char16_t>(LoadUInt16LE(source + 2 * i));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

std::string SourceAsAnsi(const uint8_t* source, TRUVBaseFieldType type, int32_t size)
{
    return IsWideTextSource(type) ? utf16ToAnsi(ReadWide(source, size)) : ReadAnsi(source, size);
}

std::u16string SourceAsWide(const uint8_t* source, TRUVBaseFieldType type, int32_t size)
{
    return IsWideTextSource(type) ? ReadWide(source, size) : ansiToUtf16(ReadAnsi(source, size));
}

// Empty text gives no bytes at all, not a lone terminator, because callers treat an empty result
// as nothing to store. "ab" gives 3 bytes.
Bytes AnsiBytes(const std::string& text)
{
    if (text.empty())
        return {};
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

Bytes WideBytes(const std::u16string& text)
{
    if (text.empty())
        return {};
    // Zero-filled with room for one more unit, so the terminator is already there once the text is
    // stored: "ab" takes 6 bytes.
    Bytes bytes(2 * text.size() + 2, 0);
    for (size_t i = 0; i < text.size(); ++i)
        StoreUInt16LE(bytes.data() + 2 * i, text[i]);
    return bytes;
}

Bytes TextBytes(const std::string& ansi, TRUVBaseFieldType target)
{
    return IsWideBaseType(target) ? WideBytes(ansiToUtf16(ansi)) : AnsiBytes(ansi);
}

// --- numbers as text ---------------------------------------------------

int64_t ParseInteger(const std::string& text)
{
    // The parser reports a bad text by an empty optional; throwing here lets the conversion
    // routines nest calls without testing each result.
    const std::optional<int64_t> value = TryParseInteger(text);
    if (!value)
        throw ConversionFailed{};
    return *value;
}

double ParseFloat(const std::string& text, char separator)
{
    const std::optional<double> value = TryParseFloat(text, separator);
    if (!value)
        throw ConversionFailed{};
    return *value;
}

// Asks for the settings on every call, so a changed separator applies from the next conversion on.
char DecimalSeparator() { return DefaultFormatSettings().decimalSeparator; }

// The leading :: is needed: inside this namespace the plain name finds this one-argument function
// and hides the global one.
std::string FloatToText(double value) { return ::FloatToText(value, DecimalSeparator()); }

std::string CurrencyToText(double value) { return ::CurrencyToText(value, DecimalSeparator()); }

// Rounds to four decimals, halves away from zero: 1.23456 becomes 12345.6, then 12346, then
// 1.2346.
double RoundTo4(double value) { return std::round(value * 10000.0) / 10000.0; }

// --- dates as text -----------------------------------------------------

std::string FormatDate(const char* format, double dateTime)
{
    // The formatter works in UTF-8 while converted texts travel as ANSI, so the result is recoded
    // here and ParseDate recodes the other way.
    return utf8ToAnsi(FormatDateTime(format, dateTime, DefaultFormatSettings()));
}

double ParseDate(const std::string& ansi, TRUVBaseFieldType target)
{
    const std::string text = ansiToUtf8(ansi);
    const TFormatSettings settings = DefaultFormatSettings();
    std::optional<TDateTime> value;
    // The target type selects the parser, so a text meant for a Time is read as a time only; any
    // target other than Date or Time uses the combined parser.
    if (target == BaseType::Date)
        value = TryStrToDate(text, settings);
    else if (target == BaseType::Time)
        value = TryStrToTime(text, settings);
    else
        value = TryStrToDateTime(text, settings);
    if (!value)
        throw ConversionFailed{};
    return *value;
}

// --- writing target forms ----------------------------------------------

void CheckRange(int64_t value, int64_t low, int64_t high)
{
    // Both limits are allowed values.
    if (value < low || value > high)
        throw ConversionFailed{};
}

// Returns the value still as 64 bits; callers narrow it themselves once the check has passed.
int64_t ToInt32Checked(int64_t value)
{
    CheckRange(value, INT32_MIN, INT32_MAX);
    return value;
}

Bytes Int32Bytes(int32_t value)
{
    Bytes bytes(4);
    StoreInt32LE(bytes.data(), value);
    return bytes;
}

Bytes IntegerBytes(int64_t value, TRUVBaseFieldType target)
{
    const TRUVIntegerRange range = IntegerTypeRange(target);
    // Must come before the store, which writes only the target's width: 300 for a UInt8 has to
    // fail here instead of losing its high bits.
    CheckRange(value, range.Low, range.High);
    Bytes bytes(size_t(GetBaseTypeDataSize(target, 0)));
    StoreStoredInteger(bytes.data(), target, value);
    return bytes;
}

// Truncated toward zero; NaN, infinities and values outside int64 fail.
int64_t TruncateFloat(double value)
{
    const double whole = std::trunc(value);
    // The limits are -2^63, which is allowed, and 2^63, which is not. The upper test uses >=
    // because 2^63-1 has no exact double, and casting an out-of-range double to int64 is
    // undefined.
    if (!std::isfinite(whole) || whole < -9223372036854775808.0 || whole >= 9223372036854775808.0)
        throw ConversionFailed{};
    return int64_t(whole);
}

Bytes FloatBytes(double value, TRUVBaseFieldType target)
{
    Bytes bytes(size_t(GetBaseTypeDataSize(target, 0)));
    switch (target) {
    case BaseType::Single:
        // Only finite values too large for a float fail. NaN and infinities pass, as a float can
        // hold them, and an excess of decimal digits is simply rounded.
        if (std::isfinite(value) && std::fabs(value) > double(std::numeric_limits<float>::max()))
            throw ConversionFailed{};
        StoreFloatLE(bytes.data(), float(value));
        break;
    case BaseType::Extended:
        DoubleToExtended(value, bytes.data());
        break;
    default:  // Double, Currency
        StoreDoubleLE(bytes.data(), value);
        break;
    }
    return bytes;
}

Bytes BooleanBytes(bool value)
{
    Bytes bytes(2);
    // True is stored as -1, both bytes FF, while readers accept any nonzero value as true.
    StoreInt16LE(bytes.data(), value ? -1 : 0);
    return bytes;
}

// The day fills bytes 0 to 3 and the milliseconds bytes 4 to 7; each part is checked separately
// against the 32-bit range.
Bytes DateTimeBytes(int64_t day, int64_t milliseconds)
{
    Bytes bytes(8);
    StoreInt32LE(bytes.data(), int32_t(ToInt32Checked(day)));
    StoreInt32LE(bytes.data() + 4, int32_t(ToInt32Checked(milliseconds)));
    return bytes;
}

// A number (integer or date part) into any target that takes numbers.
Bytes NumberToNumeric(int64_t value, TRUVBaseFieldType target)
{
    if (IsIntegerType(target))
        return IntegerBytes(value, target);
    // A double holds whole numbers exactly only up to 2^53, so larger 64-bit values may be rounded
    // here without an error.
    return FloatBytes(double(value), target);
}

// --- conversions by source kind ---------------------------------------

Bytes FromText(const uint8_t* source, TRUVBaseFieldType sourceType, TRUVBaseFieldType target, int32_t size)
{
    // A Blob takes the text in the width it already has, with no code page conversion, so this
    // test comes before those for wide and narrow targets.
    if (target == BaseType::Blob)
        return IsWideTextSource(sourceType) ? WideBytes(ReadWide(source, size)) : AnsiBytes(ReadAnsi(source, size));
    // Handled before the text is narrowed below, so wide text going to a wide type never passes
    // through the ANSI code page and keeps characters that page lacks.
    if (IsWideBaseType(target))
        return WideBytes(SourceAsWide(source, sourceType, size));
    const std::string text = SourceAsAnsi(source, sourceType, size);
    if (IsTextBaseType(target))
        return AnsiBytes(text);
    if (IsIntegerType(target))
        return IntegerBytes(ParseInteger(text), target);
    if (IsFloatType(target))
        return FloatBytes(ParseFloat(text, '.'), target);
    switch (target) {
    case BaseType::Currency:
        return FloatBytes(ParseFloat(text, DecimalSeparator()), target);
    case BaseType::Date:
        return Int32Bytes(DateTimeToStoredDate(ParseDate(text, target)));
    case BaseType::Time:
        return Int32Bytes(DateTimeToStoredTime(ParseDate(text, target)));
    case BaseType::DateTime: {
        const TRUVStoredDateTime value = DateTimeToStoredDateTime(ParseDate(text, target));
        return DateTimeBytes(value.Date, value.Time);
    }
    // Only "1" and "true" in any letter case count as true. Every other text, including "yes" or "
    // 1" with a blank, gives false and raises nothing.
    case BaseType::Boolean: {
        std::string upper = text;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        return BooleanBytes(upper == "1" || upper == "TRUE");
    }
    default:
        return {};
    }
}

Bytes FromInteger(int64_t value, TRUVBaseFieldType target)
{
    // BLOB text types are left out, so a number aimed at one falls to the default below and is
    // reported as an impossible cast.
    if (IsTextBaseType(target) && !IsBLOBBaseType(target))
        return TextBytes(std::to_string(value), target);
    if (IsIntegerType(target) || IsFloatType(target) || target == BaseType::Currency)
        return NumberToNumeric(value, target);
    switch (target) {
    case BaseType::Date:
    case BaseType::Time:
        return Int32Bytes(int32_t(ToInt32Checked(value)));
    case BaseType::DateTime:
        // A whole number becomes the day part, with the time marked as absent instead of set to
        // midnight.
        return DateTimeBytes(value, NoStoredTime);
    case BaseType::Boolean:
        return BooleanBytes(value != 0);
    default:
        return {};
    }
}

double LoadFloat(const uint8_t* source, TRUVBaseFieldType type)
{
    switch (type) {
    case BaseType::Single:
        return LoadFloatLE(source);
    case BaseType::Extended:
        return ExtendedToDouble(source);
    default:
        return LoadDoubleLE(source);
    }
}

Bytes FromFloat(double value, TRUVBaseFieldType target, bool isCurrency)
{
    if (IsTextBaseType(target) && !IsBLOBBaseType(target))
        return TextBytes(isCurrency ? CurrencyToText(value) : FloatToText(value), target);
    // The fraction is cut, not rounded: 2.9 becomes 2 and -2.9 becomes -2. The target's range is
    // checked after that.
    if (IsIntegerType(target))
        return IntegerBytes(TruncateFloat(value), target);
    if (IsFloatType(target) || target == BaseType::Currency)
        return FloatBytes(value, target);
    if (target == BaseType::Boolean)
        return BooleanBytes(value != 0);
    // Currency stops here: it converts to texts, numbers and Boolean, and the empty result makes
    // the caller raise 30052 for date and time targets.
    if (isCurrency)
        return {};
    switch (target) {
    case BaseType::Date:
        return Int32Bytes(int32_t(ToInt32Checked(TruncateFloat(value))));
    case BaseType::Time:
        // The number is read as milliseconds, and only what exceeds whole days is kept: 86400005
        // becomes 5.
        return Int32Bytes(int32_t(ToInt32Checked(TruncateFloat(value)) % MillisecondsPerDay));
    case BaseType::DateTime: {
        const int64_t day = ToInt32Checked(TruncateFloat(value));
        // The fraction is a share of a day: 2.25 gives day 2 and 0.25 * 86400000 = 21600000
        // milliseconds, which is 6:00.
        return DateTimeBytes(day, TruncateFloat((value - std::trunc(value)) * MillisecondsPerDay));
    }
    default:
        return {};
    }
}

Bytes FromDate(int32_t day, TRUVBaseFieldType target)
{
    if (IsTextBaseType(target) && !IsBLOBBaseType(target))
        return day == EmptyStoredDate ? Bytes{} : TextBytes(FormatDate("ddddd", StoredDateToDateTime(day)), target);
    // No test for an empty date here: its marker goes out as an ordinary number, subject to the
    // target's range.
    if (IsIntegerType(target) || IsFloatType(target) || target == BaseType::Currency)
        return NumberToNumeric(day, target);
    switch (target) {
    case BaseType::Date:
        return Int32Bytes(day);
    case BaseType::Time:
        return Int32Bytes(day % MillisecondsPerDay);
    case BaseType::DateTime:
        return DateTimeBytes(day, NoStoredTime);
    case BaseType::Boolean:
        return BooleanBytes(day != EmptyStoredDate);
    default:
        return {};
    }
}

Bytes FromTime(int32_t milliseconds, TRUVBaseFieldType target)
{
    if (IsTextBaseType(target) && !IsBLOBBaseType(target))
        return milliseconds == NoStoredTime ? Bytes{}
                                            : TextBytes(FormatDate("tt", StoredTimeToDateTime(milliseconds)), target);
    if (IsIntegerType(target) || IsFloatType(target) || target == BaseType::Currency)
        return NumberToNumeric(milliseconds, target);
    switch (target) {
    case BaseType::Date:
    case BaseType::Time:
        return Int32Bytes(milliseconds);
    case BaseType::DateTime:
        // The mirror of a date going to DateTime: the time is kept and the day gets the marker for
        // no date, so a later conversion can still tell that it is missing.
        return DateTimeBytes(EmptyStoredDate, milliseconds);
    case BaseType::Boolean:
        return BooleanBytes(milliseconds != NoStoredTime);
    default:
        return {};
    }
}

Bytes FromDateTime(const TRUVStoredDateTime& value, TRUVBaseFieldType target)
{
    // Each half can be missing on its own. Text and Boolean targets treat the value as empty only
    // when both are.
    const bool noDate = value.Date == EmptyStoredDate;
    const bool noTime = value.Time == NoStoredTime;
    if (IsTextBaseType(target) && !IsBLOBBaseType(target))
        return noDate && noTime ? Bytes{} : TextBytes(FormatDate("c", StoredDateTimeToDateTime(value)), target);
    // Integers receive the day alone; the time of day is dropped.
    if (IsIntegerType(target))
        return IntegerBytes(value.Date, target);
    if (IsFloatType(target) || target == BaseType::Currency) {
        // A missing half counts as 0 so that its marker does not enter the sum. Day 10 with
        // 43200000 milliseconds gives 10.5.
        const double days = (noDate ? 0.0 : double(value.Date)) + (noTime ? 0.0 : value.Time / double(MillisecondsPerDay));
        return FloatBytes(target == BaseType::Currency ? RoundTo4(days) : days, target);
    }
    switch (target) {
    case BaseType::Date:
        return Int32Bytes(value.Date);
    case BaseType::Time:
        return Int32Bytes(value.Time);
    case BaseType::DateTime:
        return DateTimeBytes(value.Date, value.Time);
    case BaseType::Boolean:
        return BooleanBytes(!(noDate && noTime));
    default:
        return {};
    }
}

Bytes FromBoolean(bool value, TRUVBaseFieldType target)
{
    if (IsTextBaseType(target) && !IsBLOBBaseType(target))
        return TextBytes(value ? "True" : "False", target);
    if (IsIntegerType(target))
        return IntegerBytes(value ? 1 : 0, target);
    if (IsFloatType(target))
        return FloatBytes(value ? 1.0 : 0.0, target);
    if (target == BaseType::Boolean)
        return BooleanBytes(value);
    // Reached for dates, times, Currency and BLOB targets, none of which take a Boolean.
    return {};
}

Bytes Convert(const uint8_t* source, TRUVBaseFieldType sourceType, TRUVBaseFieldType target, int32_t size)
{
    // The bound relies on Currency having the highest number among the types that can be a target.
    if (target == 0 || target > BaseType::Currency)  // type 0, Bytes, VarBytes, unknown
        return {};
    // Texts come first because they alone need the size as a bound; the other sources are read at
    // the fixed width of their type.
    if (IsTextSource(sourceType))
        return FromText(source, sourceType, target, size);
    if (IsIntegerType(sourceType))
        return FromInteger(LoadStoredInteger(source, sourceType), target);
    if (IsFloatType(sourceType))
        return FromFloat(LoadFloat(source, sourceType), target, false);
    switch (sourceType) {
    case BaseType::Currency:
        return FromFloat(LoadDoubleLE(source), target, true);
    case BaseType::Date:
        return FromDate(LoadInt32LE(source), target);
    case BaseType::Time:
        return FromTime(LoadInt32LE(source), target);
    case BaseType::DateTime:
        return FromDateTime(LoadStoredDateTime(source), target);
    case BaseType::Boolean:
        return FromBoolean(LoadInt16LE(source) != 0, target);
    default:
        return {};
    }
}

[[noreturn]] void RaiseCast(int32_t code, TRUVBaseFieldType from, TRUVBaseFieldType to)
{
    throw ERUVException::Fmt(code, "Cannot cast from '%s' to '%s'", BaseTypeToSQLName(from).c_str(),
                             BaseTypeToSQLName(to).c_str());
}

void* NewBlock(const Bytes& bytes)
{
    // Must not be given an empty vector: both callers deal with that case first, one by raising an
    // error, the other by returning nullptr.
    void* block = MemoryManager.GetMem(int32_t(bytes.size()));
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

// Fixed size of a base type's stored form, 0 for texts, BLOBs and bytes.
int32_t FixedSize(TRUVBaseFieldType type)
{
    if (type == 0 || type > BaseType::VarBytes || IsTextBaseType(type) || IsBLOBBaseType(type) ||
        type == BaseType::Bytes || type == BaseType::VarBytes)
        return 0;
    return GetBaseTypeDataSize(type, 0);
}

// A new owned block holding a value given in the stored form of its own
// type (texts zero-terminated); nullptr for empty text or sizeless types.
void* CopySourceToNewBlock(const void* source, TRUVBaseFieldType type, int32_t& size)
{
    const auto* bytes = static_cast<const uint8_t*>(source);
    Bytes copy;
    // Wide types are tested first, since ReadAnsi would stop at the zero high byte of the first
    // ASCII letter. The -1 means no bound, so a text source must carry its terminator.
    if (IsWideBaseType(type))
        copy = WideBytes(ReadWide(bytes, -1));
    else if (IsTextBaseType(type) || type == BaseType::Blob)
        copy = AnsiBytes(ReadAnsi(bytes, -1));
    else if (FixedSize(type) > 0)
        copy.assign(bytes, bytes + FixedSize(type));
    size = int32_t(copy.size());
    return copy.empty() ? nullptr : NewBlock(copy);
}

}  // namespace

// Returns a new block from MemoryManager that the caller must free, and sets size to its length,
// terminator included. It does not return nullptr for an impossible conversion but raises, so size
// is at least 1 on return.
void* ConvertBuffer(const void* source, TRUVBaseFieldType sourceType, TRUVBaseFieldType targetType, int32_t& size,
                    int32_t sourceSize)
{
    Bytes result;
    // ConversionFailed does not derive from std::exception, so it needs its own handler. Both
    // handlers give the caller the same error with the two type names.
    try {
        result = Convert(static_cast<const uint8_t*>(source), sourceType, targetType, sourceSize);
    } catch (const std::exception&) {
        RaiseCast(30051, sourceType, targetType);
    } catch (const ConversionFailed&) {
        RaiseCast(30051, sourceType, targetType);
    }
    // Empty text also ends here, not just an unsupported pair of types. SetValue therefore filters
    // out empty text before it calls this function.
    if (result.empty())
        RaiseCast(30052, sourceType, targetType);
    size = int32_t(result.size());
    return NewBlock(result);
}

void* ConvertToNewBuffer(const void* source, TRUVBaseFieldType sourceType, TRUVBaseFieldType targetType,
                         int32_t sourceSize)
{
    int32_t size = 0;
    return ConvertBuffer(source, sourceType, targetType, size, sourceSize);
}

// --- TRUVVariant --------------------------------------------------------

namespace {

// Releases a temporary conversion block on every path out of a scope.
struct BlockReleaser {
    uint8_t* block;
    ~BlockReleaser()
    {
        try {
            MemoryManager.FreeAndNillMem(block);
        } catch (...) {
            // Only a guard failure can land here; nothing useful to report.
        }
    }
};

}  // namespace

TRUVVariant::TRUVVariant(TRUVBaseFieldType dataType) : DataType(dataType) {}

TRUVVariant::~TRUVVariant()
{
    // Borrowed bytes belong to someone else and are left alone. The try is needed because an
    // exception leaving a destructor would end the program.
    if (Data != nullptr && !IsReference) {
        try {
            MemoryManager.FreeAndNillMem(Data);
        } catch (...) {
            // A guard failure found here cannot be reported from a destructor.
        }
    }
}

void TRUVVariant::ReleaseData()
{
    // Sets Data to null in either case but leaves size, flags and type as they were, so callers
    // have to bring those up to date themselves.
    if (Data != nullptr && !IsReference)
        MemoryManager.FreeAndNillMem(Data);
    Data = nullptr;
}

// Overwrites Data without freeing it, so the old block must already be released. The null flag is
// left to the caller.
void TRUVVariant::InstallOwned(void* block, int32_t size)
{
    Data = static_cast<uint8_t*>(block);
    DataSize = block ? size : 0;
    IsReference = false;
}

// Pointer and ownership flag move together, so each block is still freed once, by whichever
// variant holds it afterwards.
void TRUVVariant::Swap(TRUVVariant& other) noexcept
{
    std::swap(DataType, other.DataType);
    std::swap(DataSize, other.DataSize);
    std::swap(Data, other.Data);
    std::swap(IsReference, other.IsReference);
    std::swap(NullFlag, other.NullFlag);
}

void TRUVVariant::Clear(TRUVBaseFieldType newType)
{
    // Has to run before IsReference is reset below: with the flag already false, a borrowed block
    // would be freed.
    ReleaseData();
    DataSize = 0;
    IsReference = false;
    NullFlag = VariantNullFlag;
    DataType = newType;
}

void TRUVVariant::CheckNotNull() const
{
    if (IsNull())
        throw ERUVException(30016, "Value is Null");
}

void TRUVVariant::SetSize(int32_t n)
{
    // Size 0 makes the value null but keeps its type.
    if (n == 0) {
        Clear(DataType);
        return;
    }
    if (Data != nullptr && !IsReference) {
        if (DataSize != n)
            MemoryManager.ReallocMem(Data, n, false);
    } else {
        // Also taken when the data is borrowed: the variant gets a block of its own and the
        // borrowed bytes are neither copied nor freed. The content is for the caller to fill,
        // though the value already counts as not null.
        Data = static_cast<uint8_t*>(MemoryManager.GetMem(n));
    }
    DataSize = n;
    IsReference = false;
    NullFlag = 0;
}

void TRUVVariant::SetData(const void* buffer, int32_t size, bool copy, TRUVBaseFieldType dataType)
{
    // Without copying, the variant only points at the buffer, which must outlive it or the next
    // change of its data. IsReference is set after Clear because Clear resets it.
    if (!copy) {
        Clear(dataType);
        Data = static_cast<uint8_t*>(const_cast<void*>(buffer));
        IsReference = true;
    } else if (Data == nullptr || IsReference || DataSize != size) {
        Clear(dataType);
        if (size > 0) {
            Data = static_cast<uint8_t*>(MemoryManager.GetMem(size));
            std::memcpy(Data, buffer, size_t(size));
        }
    } else {
        // An owned block of the right size is reused without a new allocation; memmove permits a
        // buffer that overlaps it.
        std::memmove(Data, buffer, size_t(size));
    }
    DataSize = size;
    DataType = dataType;
    NullFlag = Data != nullptr ? 0 : VariantNullFlag;
}

bool TRUVVariant::CopyDataTo(void* buffer, int32_t bufferSize) const
{
    if (IsNull())
        return false;
    // A bufferSize of -1 switches the check off, and then the caller must know that DataSize bytes
    // fit.
    if (bufferSize != -1 && bufferSize < DataSize)
        throw ERUVException(20056, "Buffer size exceeded");
    std::memcpy(buffer, Data, size_t(DataSize));
    return true;
}

void TRUVVariant::Assign(const TRUVVariant& source, bool copy)
{
    // Needed because Clear below would release the very bytes that are about to be copied.
    if (&source == this)
        return;
    Clear(0);
    DataType = source.DataType;
    DataSize = source.DataSize;
    NullFlag = source.NullFlag;
    // A null source still passes on its type and its null flag, just no data.
    if (source.IsNull())
        return;
    if (copy) {
        Data = static_cast<uint8_t*>(MemoryManager.GetMem(source.DataSize));
        std::memcpy(Data, source.Data, size_t(source.DataSize));
    } else {
        // Shares the source's block without owning it, so this variant must not be read once the
        // source has freed or replaced its data.
        Data = source.Data;
        IsReference = true;
    }
}

int32_t TRUVVariant::GetTextLength() const
{
    if (IsNull() || !IsText())
        return -1;
    // Counts units without the terminator: "ab" is 3 bytes narrow or 6 bytes wide, and both give
    // 2. Null and non-text values give -1.
    return IsWide() ? DataSize / 2 - 1 : DataSize - 1;
}

// The variant keeps its declared type and the incoming value is converted to it: setting the Int32
// 42 on a VarAnsi variant stores "42" with its terminator, 3 bytes. Only an untyped variant, type
// 0, takes over the type of the source.
void TRUVVariant::SetValue(const void* source, TRUVBaseFieldType sourceType)
{
    // Overwriting needs an owned block of exactly the fixed size. Texts are excluded since their
    // length varies, and a borrowed block because writing to it would change someone else's bytes.
    const bool inPlace = sourceType == DataType && Data != nullptr && !IsText() && !IsReference &&
                         FixedSize(DataType) > 0 && DataSize == FixedSize(DataType);
    if (inPlace) {
        std::memcpy(Data, source, size_t(DataSize));
    } else {
        // Clearing before the conversion means that a failed one leaves the variant null, with its
        // type kept, instead of holding the old value.
        Clear(DataType);
        if (DataType == 0)
            DataType = sourceType;
        int32_t size = 0;
        void* block = nullptr;
        if (sourceType == DataType)
            block = CopySourceToNewBlock(source, sourceType, size);
        else if (!(IsTextBaseType(DataType) && IsEmptyText(source, sourceType)))
            // An empty text stays null in every text type, as it does in its
            // own: a parameter typed for a column may be set from "".
            block = ConvertBuffer(source, sourceType, DataType, size);
        InstallOwned(block, size);
    }
    NullFlag = Data != nullptr ? 0 : VariantNullFlag;
    IsReference = false;
}

// What target must point to depends on targetType: a std::string for narrow texts, Memo and Blob,
// a std::u16string for wide texts, and otherwise a raw buffer large enough for the stored form.
void TRUVVariant::GetValue(void* target, TRUVBaseFieldType targetType) const
{
    if (IsNull())
        throw ERUVException(30016, "Value is Null");
    const bool ansiTarget = IsAnsiTextSource(targetType);
    const bool wideTarget = IsWideTextSource(targetType);
    // Text types of the same character width differ only in name here, so FixedAnsi to VarAnsi is
    // read directly without a conversion.
    const bool direct = targetType == DataType ||
                        (IsTextBaseType(targetType) && IsText() && IsWideBaseType(targetType) == IsWide());
    if (direct) {
        // The last byte is the terminator, so "abc" with DataSize 4 is read with a bound of 3. The
        // max keeps an empty block at 0, because -1 would mean no bound.
        if (ansiTarget)
            *static_cast<std::string*>(target) = ReadAnsi(Data, std::max(DataSize - 1, 0));
        else if (wideTarget)
            *static_cast<std::u16string*>(target) = ReadWide(Data, DataSize);
        else
            std::memcpy(target, Data, size_t(DataSize));
        return;
    }
    int32_t size = 0;
    uint8_t* bytes = static_cast<uint8_t*>(ConvertBuffer(Data, DataType, targetType, size, DataSize));
    // Declared right after the block is obtained, so the block is freed even when building the
    // string below throws.
    const BlockReleaser releaser{bytes};
    // The size includes the terminator, which must not become part of the string; it cannot be 0,
    // as ConvertBuffer raises on an empty result.
    if (ansiTarget)
        *static_cast<std::string*>(target) = std::string(reinterpret_cast<const char*>(bytes), size_t(size - 1));
    else if (wideTarget)
        *static_cast<std::u16string*>(target) = ReadWide(bytes, size);
    else
        std::memcpy(target, bytes, size_t(size));
}

void TRUVVariant::ConvertTo(TRUVBaseFieldType newType)
{
    if (DataType == newType)
        return;
    // There is nothing to convert in a null value, so any type change is accepted, even between
    // types that have no conversion.
    if (IsNull()) {
        Clear(newType);
        return;
    }
    int32_t size = 0;
    void* block = ConvertBuffer(Data, DataType, newType, size, DataSize);
    // Released only after the conversion succeeded: if ConvertBuffer raises, the variant still
    // holds its old value and type.
    ReleaseData();
    InstallOwned(block, size);
    DataType = newType;
    NullFlag = 0;
}

// Unlike ConvertTo, this does not pass a failed conversion on: the variant takes the new type and
// becomes null, so the old value is lost.
void TRUVVariant::SetDataType(TRUVBaseFieldType newType)
{
    if (IsNull()) {
        if (Data != nullptr)
            Clear(newType);
        else
            DataType = newType;
        return;
    }
    try {
        ConvertTo(newType);
    } catch (const ERUVException&) {
        Clear(newType);
    }
}

// --- typed access ---------------------------------------------------------
//
// Every typed accessor is the same two steps around GetValue / SetValue: the
// value travels in the stored form of one base type, read or written with
// that type's byte helper.

namespace {

// Large enough for the widest fixed stored form (Extended, 10 bytes).
using StoredBytes = uint8_t[16];

template <typename Load>
auto ReadAs(const TRUVVariant& value, TRUVBaseFieldType type, Load load)
{
    // Zeroed and wider than any fixed form. Text types must not be passed here, because GetValue
    // would treat the buffer as a string object.
    StoredBytes bytes = {};
    value.GetValue(bytes, type);
    return load(bytes);
}

// Goes through SetValue, so the type given describes the incoming bytes, and the variant changes
// its own type only when it had none.
template <typename T, typename Store>
void WriteAs(TRUVVariant& value, TRUVBaseFieldType type, Store store, const T& number)
{
    StoredBytes bytes = {};
    store(bytes, number);
    value.SetValue(bytes, type);
}

int8_t LoadInt8(const uint8_t* p) { return int8_t(p[0]); }
void StoreInt8(uint8_t* p, int8_t v) { p[0] = uint8_t(v); }
uint8_t LoadUInt8(const uint8_t* p) { return p[0]; }
void StoreUInt8(uint8_t* p, uint8_t v) { p[0] = v; }
void StoreExtended(uint8_t* p, double v) { DoubleToExtended(v, p); }
bool LoadBoolean(const uint8_t* p) { return LoadInt16LE(p) != 0; }
void StoreBoolean(uint8_t* p, bool v) { StoreInt16LE(p, v ? -1 : 0); }

}  // namespace

int8_t TRUVVariant::GetAsShortInt() const { return ReadAs(*this, BaseType::Int8, LoadInt8); }
void TRUVVariant::SetAsShortInt(int8_t value) { WriteAs(*this, BaseType::Int8, StoreInt8, value); }
int16_t TRUVVariant::GetAsSmallInt() const { return ReadAs(*this, BaseType::Int16, LoadInt16LE); }
void TRUVVariant::SetAsSmallInt(int16_t value) { WriteAs(*this, BaseType::Int16, StoreInt16LE, value); }
int32_t TRUVVariant::GetAsInteger() const { return ReadAs(*this, BaseType::Int32, LoadInt32LE); }
void TRUVVariant::SetAsInteger(int32_t value) { WriteAs(*this, BaseType::Int32, StoreInt32LE, value); }
int64_t TRUVVariant::GetAsLargeInt() const { return ReadAs(*this, BaseType::Int64, LoadInt64LE); }
void TRUVVariant::SetAsLargeInt(int64_t value) { WriteAs(*this, BaseType::Int64, StoreInt64LE, value); }
// As with the other narrow getters, the range is enforced by the conversion: an Int32 variant
// holding 300 raises 30051 here instead of returning 44.
uint8_t TRUVVariant::GetAsByte() const { return ReadAs(*this, BaseType::UInt8, LoadUInt8); }
void TRUVVariant::SetAsByte(uint8_t value) { WriteAs(*this, BaseType::UInt8, StoreUInt8, value); }
uint16_t TRUVVariant::GetAsWord() const { return ReadAs(*this, BaseType::UInt16, LoadUInt16LE); }
void TRUVVariant::SetAsWord(uint16_t value) { WriteAs(*this, BaseType::UInt16, StoreUInt16LE, value); }
uint32_t TRUVVariant::GetAsCardinal() const { return ReadAs(*this, BaseType::UInt32, LoadUInt32LE); }
void TRUVVariant::SetAsCardinal(uint32_t value) { WriteAs(*this, BaseType::UInt32, StoreUInt32LE, value); }
float TRUVVariant::GetAsSingle() const { return ReadAs(*this, BaseType::Single, LoadFloatLE); }
void TRUVVariant::SetAsSingle(float value) { WriteAs(*this, BaseType::Single, StoreFloatLE, value); }
double TRUVVariant::GetAsDouble() const { return ReadAs(*this, BaseType::Double, LoadDoubleLE); }
void TRUVVariant::SetAsDouble(double value) { WriteAs(*this, BaseType::Double, StoreDoubleLE, value); }
double TRUVVariant::GetAsExtended() const { return ReadAs(*this, BaseType::Extended, ExtendedToDouble); }
void TRUVVariant::SetAsExtended(double value) { WriteAs(*this, BaseType::Extended, StoreExtended, value); }
int32_t TRUVVariant::GetAsStoredDate() const { return ReadAs(*this, BaseType::Date, LoadInt32LE); }
void TRUVVariant::SetAsStoredDate(int32_t value) { WriteAs(*this, BaseType::Date, StoreInt32LE, value); }
int32_t TRUVVariant::GetAsStoredTime() const { return ReadAs(*this, BaseType::Time, LoadInt32LE); }
void TRUVVariant::SetAsStoredTime(int32_t value) { WriteAs(*this, BaseType::Time, StoreInt32LE, value); }
TRUVStoredDateTime TRUVVariant::GetAsStoredDateTime() const
{
    return ReadAs(*this, BaseType::DateTime, LoadStoredDateTime);
}
void TRUVVariant::SetAsStoredDateTime(const TRUVStoredDateTime& value)
{
    WriteAs(*this, BaseType::DateTime, StoreStoredDateTime, value);
}
bool TRUVVariant::GetAsBoolean() const { return ReadAs(*this, BaseType::Boolean, LoadBoolean); }
void TRUVVariant::SetAsBoolean(bool value) { WriteAs(*this, BaseType::Boolean, StoreBoolean, value); }
// Currency keeps its amount as a double.
double TRUVVariant::GetAsCurrency() const { return ReadAs(*this, BaseType::Currency, LoadDoubleLE); }
void TRUVVariant::SetAsCurrency(double value) { WriteAs(*this, BaseType::Currency, StoreDoubleLE, value); }

// The double forms are thin layers over the stored forms, so a variant of another type is first
// converted to a stored date and only then to a double.
double TRUVVariant::GetAsDate() const { return StoredDateToDateTime(GetAsStoredDate()); }
void TRUVVariant::SetAsDate(double value) { SetAsStoredDate(DateTimeToStoredDate(value)); }
double TRUVVariant::GetAsTime() const { return StoredTimeToDateTime(GetAsStoredTime()); }
void TRUVVariant::SetAsTime(double value) { SetAsStoredTime(DateTimeToStoredTime(value)); }
double TRUVVariant::GetAsDateTime() const { return StoredDateTimeToDateTime(GetAsStoredDateTime()); }
void TRUVVariant::SetAsDateTime(double value) { SetAsStoredDateTime(DateTimeToStoredDateTime(value)); }

std::string TRUVVariant::GetAsString() const
{
    std::string text;
    GetValue(&text, BaseType::VarAnsi);
    return text;
}
// Passed as a zero-terminated text, so anything after an embedded zero is dropped, and "" leaves a
// text variant null.
void TRUVVariant::SetAsString(const std::string& value) { SetValue(value.c_str(), BaseType::VarAnsi); }
std::u16string TRUVVariant::GetAsWideString() const
{
    std::u16string text;
    GetValue(&text, BaseType::VarWide);
    return text;
}
void TRUVVariant::SetAsWideString(const std::u16string& value)
{
    const Bytes bytes = WideBytes(value);
    // WideBytes returns no bytes for empty text and its data() may then be null, while SetValue
    // reads at least one unit, so a real terminator is supplied.
    const uint8_t zero[2] = {0, 0};
    SetValue(bytes.empty() ? zero : bytes.data(), BaseType::VarWide);
}

// --- stream form ----------------------------------------------------------

void TRUVVariant::SaveToStream(TRUVStream& stream) const
{
    const uint8_t type = DataType;
    // A null variant always writes a nonzero flag, falling back to the standard one, because the
    // reader takes 0 to mean that size and data follow.
    const uint8_t nullFlag = IsNull() ? (NullFlag != 0 ? NullFlag : VariantNullFlag) : 0;
    WriteBufferToStream(&type, 1, stream, 10179);
    WriteBufferToStream(&nullFlag, 1, stream, 10180);
    // A null value therefore takes 2 bytes. An Int32 takes 10: type, flag, 4 bytes of size and 4
    // of data.
    if (nullFlag != 0)
        return;
    uint8_t size[4];
    StoreInt32LE(size, DataSize);
    WriteBufferToStream(size, 4, stream, 10181);
    WriteBufferToStream(Data, DataSize, stream, 10182);
}

void TRUVVariant::LoadFromStream(TRUVStream& stream)
{
    // The old value is gone before the first read, so a stream that ends early does not leave it
    // in place.
    Clear(0);
    uint8_t type = 0;
    uint8_t nullFlag = 0;
    ReadBufferFromStream(&type, 1, stream, 10183);
    ReadBufferFromStream(&nullFlag, 1, stream, 10184);
    DataType = type;
    NullFlag = nullFlag;
    if (nullFlag != 0)
        return;
    uint8_t sizeBytes[4];
    ReadBufferFromStream(sizeBytes, 4, stream, 10185);
    const int32_t size = LoadInt32LE(sizeBytes);
    // A size the stream cannot hold is refused before anything is allocated.
    const int64_t position = stream.GetPosition();
    // Counts only what lies after the current position, since the variant may be one of several
    // items in the stream.
    const int64_t available = stream.GetSize() - position;
    if (size < 0 || size > available)
        throw ERUVException::Fmt(10186,
                                 "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, "
                                 "Bytes Read = %d",
                                 int32_t(position), int32_t(stream.GetSize()), size, 0);
    // A stored size of 0 loads as null with the type from the stream, in line with SetSize and
    // SetValue, which keep no empty values.
    if (size == 0) {
        NullFlag = VariantNullFlag;
        return;
    }
    // Allocates the block and clears the null flag, so it must come before the read that fills
    // Data.
    SetSize(size);
    ReadBufferFromStream(Data, size, stream, 10186);
}

}  // namespace ruv

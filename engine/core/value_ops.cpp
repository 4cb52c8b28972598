// Common types, comparison of stored values of any two types, and the
// arithmetic of TRUVVariant. Text order comes from the engine collation
// service through CompareStoredValues, the same routine index keys use, so a
// comparison here and the order of an index never disagree.
#include "engine/core/value_ops.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/stored_integers.h"
#include "engine/base/variant.h"
#include "engine/storage/value_compare.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace ruv {

namespace {

// Left type down, right type across (base types 1-24); 0 = no common type.
constexpr uint8_t CommonTypes[24][24] = {
    { 1,  2,  3,  4,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1, 15, 16, 17,  0,  1,  2,  1,  1,  0,  0},  // 1
    { 2,  2,  2,  4,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2, 15, 16, 17,  0,  1,  2,  2,  2,  0,  0},  // 2
    { 3,  2,  3,  4,  3,  3,  3,  3,  3,  3,  3,  3,  3,  3, 15, 16, 17,  0,  1,  2,  3,  3,  0,  0},  // 3
    { 4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4, 15, 16, 17,  0,  1,  2,  4,  4,  0,  0},  // 4
    { 1,  2,  3,  4,  5,  6,  7,  8,  6, 10, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0,  5, 22,  0,  0},  // 5
    { 1,  2,  3,  4,  6,  6,  7,  8,  6, 10, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0,  6, 22,  0,  0},  // 6
    { 1,  2,  3,  4,  7,  7,  7,  8,  7,  7,  8, 12, 13, 14, 15, 16, 17,  0,  0,  0,  7, 22,  0,  0},  // 7
    { 1,  2,  3,  4,  8,  8,  8,  8,  8,  8,  8, 12, 13, 14, 15, 16, 17,  0,  0,  0,  8, 22,  0,  0},  // 8
    { 1,  2,  3,  4,  6,  6,  7,  8,  9, 10, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0,  9, 22,  0,  0},  // 9
    { 1,  2,  3,  4,  7,  7,  7,  8, 10, 10, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0, 10, 22,  0,  0},  // 10
    { 1,  2,  3,  4,  8,  8,  8,  8, 11, 11, 11, 12, 13, 14, 15, 16, 17,  0,  0,  0, 11, 22,  0,  0},  // 11
    { 1,  2,  3,  4, 12, 12, 12, 12, 12, 12, 12, 12, 13, 14, 15, 16, 17,  0,  0,  0, 12, 22,  0,  0},  // 12
    { 1,  2,  3,  4, 13, 13, 13, 13, 13, 13, 13, 13, 13, 14, 15, 16, 17,  0,  0,  0, 13, 22,  0,  0},  // 13
    { 1,  2,  3,  4, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 15, 16, 17,  0,  0,  0, 14, 22,  0,  0},  // 14
    {15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 17, 15,  0,  0,  0,  0,  0,  0,  0},  // 15
    {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 17, 16, 16,  0,  0,  0,  0,  0,  0,  0},  // 16
    {17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 15, 16, 17,  0,  0,  0,  0,  0,  0,  0},  // 17
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // 18
    { 1,  2,  3,  4,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 19, 20,  0,  0,  0,  0},  // 19
    { 2,  2,  4,  4,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 20, 20,  0,  0,  0,  0},  // 20
    { 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14,  0,  0,  0,  0,  0,  0, 21,  0,  0,  0},  // 21
    { 1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14,  0,  0,  0,  0,  0,  0,  0, 22,  0,  0},  // 22
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // 23
    { 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0},  // 24
};

// A converted copy of one side of a comparison, released on every path.
class ConvertedSide {
public:
    // Borrows the caller's pointer when no conversion is needed, so that buffer must outlive this
    // object. A null pointer is passed through as null instead of being converted, which lets
    // CompareBuffers report it as 30140.
    ConvertedSide(const void* data, TRUVBaseFieldType type, TRUVBaseFieldType target)
    {
        if (data == nullptr || type == target)
            data_ = static_cast<const uint8_t*>(data);
        else
            data_ = owned_ = static_cast<uint8_t*>(ConvertToNewBuffer(data, type, target));
    }
    ~ConvertedSide()
    {
        try {
            // owned_ stays null while the side only borrows its data, so the caller's buffer is
            // never handed to the release.
            MemoryManager.FreeAndNillMem(owned_);
        } catch (...) {
            // A guard failure cannot be reported while unwinding.
        }
    }
    // A copy would hold the same owned_ pointer and release the buffer a second time.
    ConvertedSide(const ConvertedSide&) = delete;
    ConvertedSide& operator=(const ConvertedSide&) = delete;
    const uint8_t* Data() const { return data_; }

private:
    const uint8_t* data_ = nullptr;
    // Set only when a conversion allocated a buffer; data_ then points to the same memory.
    uint8_t* owned_ = nullptr;
};

// Only the sign of the order counts, so a comparison may return any magnitude: -7 gives
// CompareLess just as -1 does.
uint8_t OrderToCode(int32_t order) { return order < 0 ? CompareLess : (order > 0 ? CompareGreater : CompareEqual); }

}  // namespace

TRUVBaseFieldType CommonBaseType(TRUVBaseFieldType left, TRUVBaseFieldType right)
{
    // The table is indexed by type - 1, so 0 or a number past the last type would read outside its
    // 24 rows. Such types get 0, the same answer as a pair that cannot meet.
    if (left < 1 || left > BaseType::Last || right < 1 || right > BaseType::Last)
        return 0;
    return CommonTypes[left - 1][right - 1];
}

TRUVAdvancedFieldType CommonAdvancedType(TRUVAdvancedFieldType left, TRUVAdvancedFieldType right)
{
    const TRUVBaseFieldType leftBase = AdvancedTypeToBaseType(left);
    const TRUVBaseFieldType rightBase = AdvancedTypeToBaseType(right);
    const TRUVBaseFieldType common = CommonBaseType(leftBase, rightBase);
    // The left side is tried first, so when both declared types share one base type the left
    // declaration survives: AutoInc with Integer stays AutoInc, and Integer with AutoInc stays
    // Integer.
    if (common != 0 && common == leftBase)
        return left;
    if (common != 0 && common == rightBase)
        return right;
    // Reached when the common type belongs to neither side, as for Byte with ShortInt, which meet
    // in SmallInt, and also when there is no common type at all.
    return BaseTypeToAdvancedType(common);
}

uint8_t WithoutNullCodes(uint8_t code)
{
    // Null codes fold so that a null sorts before every value and two nulls are equal; codes 0 to
    // 2 pass through unchanged.
    switch (code) {
    case CompareLeftNull:
        return CompareLess;
    case CompareRightNull:
        return CompareGreater;
    case CompareBothNull:
        return CompareEqual;
    default:
        return code;
    }
}

uint8_t CompareBuffers(const void* data1, const void* data2, TRUVBaseFieldType type1, TRUVBaseFieldType type2,
                       bool null1, bool null2, int32_t length, bool caseInsensitive, int32_t /*locale*/)
{
    // Nulls are settled before types and buffers are looked at. A null side may therefore come
    // with a null pointer, or with a type that could never meet the other one.
    if (null1 && null2)
        return CompareBothNull;
    if (null1)
        return CompareLeftNull;
    if (null2)
        return CompareRightNull;
    TRUVBaseFieldType type = type1;
    // Equal types skip the table. This matters for the types whose own diagonal cell is 0: they go
    // on to CompareStoredValues instead of being refused here with 30044.
    if (type1 != type2) {
        type = CommonBaseType(type1, type2);
        if (type == 0)
            throw ERUVException::Fmt(30044, "Cannot compare Incompatible DataTypes: '%s' and '%s'",
                                     BaseTypeToSQLName(type1).c_str(), BaseTypeToSQLName(type2).c_str());
    }
    // Each side is converted only if its type differs from the common one. Integer 10 against text
    // '9' turns the left side into '10' and borrows the right, and as text '10' comes before '9'.
    // If converting the right side throws, the left copy is still released by its destructor.
    const ConvertedSide left(data1, type1, type);
    const ConvertedSide right(data2, type2, type);
    // Both null flags are false at this point, so a missing buffer is a caller's error and not an
    // SQL null.
    if (left.Data() == nullptr || right.Data() == nullptr)
        throw ERUVException(30140, "Value is Null");
    return OrderToCode(CompareStoredValues(left.Data(), right.Data(), type, caseInsensitive, length));
}

int32_t CompareValueBuffers(const void* data1, const void* data2, TRUVBaseFieldType type1, TRUVBaseFieldType type2,
                            bool null1, bool null2, int32_t length, bool caseInsensitive, int32_t locale)
{
    // A null side gives the same result as a smaller value, and two nulls fall into the default as
    // equal.
    switch (CompareBuffers(data1, data2, type1, type2, null1, null2, length, caseInsensitive, locale)) {
    case CompareLess:
    case CompareLeftNull:
        return -1;
    case CompareGreater:
    case CompareRightNull:
        return 1;
    default:
        return 0;
    }
}

// --- TRUVVariant comparison -----------------------------------------------

namespace {

// Relies on the four text types being numbered without a gap from FixedAnsi to VarWide.
bool IsPlainText(TRUVBaseFieldType type) { return type >= BaseType::FixedAnsi && type <= BaseType::VarWide; }

}  // namespace

uint8_t TRUVVariant::Compare(const TRUVVariant& other, bool nullCodes, bool caseInsensitive, bool partial) const
{
    uint8_t code;
    const bool bothValues = !IsNull() && !other.IsNull();
    // Two whole numbers of one type (the keys of a grouping or a join by an
    // integer column, mostly): their stored values in the order the general
    // comparison gives them, without its conversions.
    if (bothValues && DataType == other.DataType && DataType >= BaseType::Int8 && DataType <= BaseType::UInt32) {
        // Every type admitted here, UInt32 included, fits in int64_t. The values are compared and
        // not subtracted, because the difference of INT64_MIN and INT64_MAX would overflow.
        // Neither side is null, so nullCodes has no effect on this result.
        const int64_t left = LoadStoredInteger(Data, DataType);
        const int64_t right = LoadStoredInteger(other.Data, DataType);
        return left < right ? CompareLess : (left > right ? CompareGreater : CompareEqual);
    }
    // A BLOB paired with plain text is handled before CompareBuffers, which would look for a
    // common type of the two. The BLOB's own method does the work, and the flag tells it which
    // side it stands on. If either side is null the pair goes to the general branch, where the
    // null codes are decided first.
    if (bothValues && other.IsBLOB() && IsPlainText(DataType)) {
        code = other.CompareBLOBWithText(*this, false, partial, caseInsensitive);
    } else if (bothValues && IsBLOB() && IsPlainText(other.DataType)) {
        code = CompareBLOBWithText(other, true, partial, caseInsensitive);
    } else {
        // -1 compares up to the terminator. A partial comparison is limited to the shorter text,
        // so 'abc' equals 'abcdef' over three characters; if either side reports a negative text
        // length, the limit is not applied.
        int32_t length = -1;
        if (partial && GetTextLength() >= 0 && other.GetTextLength() >= 0)
            length = std::min(GetTextLength(), other.GetTextLength());
        code = CompareBuffers(Data, other.Data, DataType, other.DataType, IsNull(), other.IsNull(), length,
                              caseInsensitive);
    }
    return nullCodes ? code : WithoutNullCodes(code);
}

uint8_t TRUVVariant::CompareBLOBWithText(const TRUVVariant& text, bool blobOnLeft, bool partial,
                                         bool caseInsensitive) const
{
    // This value is the BLOB: its bytes get a terminator of the text's width
    // and are compared as the text's type.
    const int32_t terminator = text.IsWide() ? 2 : 1;
    // The vector is zero-filled, so the bytes left after the copy form the terminator: five bytes
    // of 'hello' against narrow text take six, against wide text seven.
    std::vector<uint8_t> copy(size_t(DataSize) + size_t(terminator), 0);
    // An empty BLOB skips the copy and leaves only the terminator, so it compares as empty text.
    if (DataSize > 0)
        std::memcpy(copy.data(), Data, size_t(DataSize));
    int32_t length = -1;
    if (partial) {
        // Lengths count characters while DataSize counts bytes: ten bytes against wide text are
        // five characters.
        const int32_t blobLength = text.IsWide() ? DataSize / 2 : DataSize;
        length = std::min(blobLength, text.GetTextLength());
    }
    // Both sides are declared as the text's type, so nothing is converted. The arguments follow
    // the original order, which keeps less and greater correct for the caller. The null flags can
    // be false because Compare calls this only when both values are present.
    const uint8_t code =
        blobOnLeft ? CompareBuffers(copy.data(), text.Data, text.DataType, text.DataType, false, false, length,
                                    caseInsensitive)
                   : CompareBuffers(text.Data, copy.data(), text.DataType, text.DataType, false, false, length,
                                    caseInsensitive);
    return code;
}

// --- arithmetic -----------------------------------------------------------

namespace {

// There is no subtraction; negating the right operand with Negate and then adding gives the same
// result.
enum class Operation { Add, Multiply, Divide };

const char* OperatorText(Operation op)
{
    return op == Operation::Add ? "+" : (op == Operation::Multiply ? "*" : "/");
}

[[noreturn]] void RaiseNotNumeric(Operation op)
{
    // Each operator has its own error number: 30124 for +, 30126 for * and 30127 for /.
    const int32_t code = op == Operation::Add ? 30124 : (op == Operation::Multiply ? 30126 : 30127);
    throw ERUVException::Fmt(code, "Not numeric argument in numeric operator '%s'", OperatorText(op));
}

// These three raise standard exceptions, not engine errors. Add, Multiply and Negate let them
// through as they are; Divide turns them into 30128.
[[noreturn]] void RaiseRange() { throw std::range_error("Range check error"); }
[[noreturn]] void RaiseIntegerOverflow() { throw std::overflow_error("Integer overflow"); }
[[noreturn]] void RaiseDivisionByZero() { throw std::domain_error("Division by zero"); }

// Zeroed scratch space for one fixed-size value in stored form. It must stay at least as large as
// the widest type read through it; text never goes through it.
struct Stored {
    uint8_t b[16] = {};
};

int64_t ReadInteger(const TRUVVariant& value, TRUVBaseFieldType type)
{
    Stored s;
    // The value is asked for in the given type, so an operand of another type arrives already
    // converted to the common one.
    value.GetValue(s.b, type);
    return LoadStoredInteger(s.b, type);
}

// Stores an integer already inside the type's range (or wrapped to it).
void WriteInteger(TRUVVariant& value, TRUVBaseFieldType type, int64_t number)
{
    Stored s;
    StoreStoredInteger(s.b, type, number);
    value.SetValue(s.b, type);
}

void CheckIntegerRange(TRUVBaseFieldType type, int64_t number)
{
    const TRUVIntegerRange range = IntegerTypeRange(type);
    if (number < range.Low || number > range.High)
        RaiseRange();
}

// ShortInt, SmallInt, Byte, Word: exact result with a range check.
int64_t SmallIntegerOperation(Operation op, int64_t a, int64_t b, TRUVBaseFieldType type)
{
    // Operands have at most 16 bits, so no sum or product can overflow here: even 65535 * 65535 =
    // 4294836225 fits easily. The range check can therefore wait until the exact result is known.
    int64_t result;
    if (op == Operation::Add)
        result = a + b;
    else if (op == Operation::Multiply)
        result = a * b;
    else if (b == 0)
        RaiseDivisionByZero();
    else
        result = a / b;
    // Catches quotients as well: ShortInt -128 / -1 gives 128, one above the type's maximum of
    // 127.
    CheckIntegerRange(type, result);
    return result;
}

// Integer, Cardinal, LargeInt: sums and products wrap at the type's width.
int64_t WideIntegerOperation(Operation op, int64_t a, int64_t b, TRUVBaseFieldType type)
{
    // Unsigned arithmetic is used because signed overflow is undefined in C++. The result is not
    // yet cut to 32 bits; that happens when WriteInteger stores it. Integer 2147483647 + 1 leaves
    // here as 2147483648 and reads back as -2147483648.
    if (op == Operation::Add)
        return int64_t(uint64_t(a) + uint64_t(b));
    if (op == Operation::Multiply)
        return int64_t(uint64_t(a) * uint64_t(b));
    if (b == 0)
        RaiseDivisionByZero();
    // The smallest value divided by -1 has no counterpart in its own type. For Int64 the division
    // itself would be undefined, so the test must come before it; for Int32 the quotient
    // 2147483648 would otherwise wrap silently when stored.
    if (b == -1 && ((type == BaseType::Int32 && a == INT32_MIN) || (type == BaseType::Int64 && a == INT64_MIN)))
        RaiseIntegerOverflow();
    return a / b;
}

double FloatOperation(Operation op, double a, double b)
{
    if (op == Operation::Add)
        return a + b;
    if (op == Operation::Multiply)
        return a * b;
    // Zero or NaN over zero has no meaningful quotient and is reported as invalid; any other
    // dividend is a division by zero.
    if (b == 0)
        throw std::domain_error(a == 0 || std::isnan(a) ? "Invalid floating point operation"
                                                        : "Floating point division by zero");
    const double result = a / b;
    // An infinite quotient of a finite dividend means overflow, as in 1e308 / 1e-10. An infinite
    // dividend gives infinity without an error.
    if (std::isinf(result) && std::isfinite(a))
        throw std::overflow_error("Floating point overflow");
    return result;
}

void WriteFloat(TRUVVariant& value, TRUVBaseFieldType type, double number)
{
    // The result was computed in double; for Single it is rounded to float only here.
    switch (type) {
    case BaseType::Single:
        value.SetAsSingle(float(number));
        break;
    case BaseType::Extended:
        value.SetAsExtended(number);
        break;
    case BaseType::Currency:
        value.SetAsCurrency(number);
        break;
    default:
        value.SetAsDouble(number);
        break;
    }
}

// Keeps the low 32 bits and reads them as signed: 2147483648 becomes -2147483648.
int32_t Wrap32(int64_t number) { return int32_t(uint32_t(uint64_t(number))); }

int32_t DatePartOperation(Operation op, int32_t a, int32_t b)
{
    // Widening the first operand makes the whole calculation 64-bit, so it cannot overflow before
    // Wrap32 cuts it. The same holds for the product and for INT32_MIN / -1 below, which wraps
    // back to INT32_MIN.
    if (op == Operation::Add)
        return Wrap32(int64_t(a) + b);
    if (op == Operation::Multiply)
        return Wrap32(int64_t(a) * b);
    if (b == 0)
        RaiseDivisionByZero();
    return Wrap32(int64_t(a) / b);
}

TRUVStoredDateTime DateTimeOperation(Operation op, TRUVStoredDateTime a, const TRUVStoredDateTime& b)
{
    TRUVStoredDateTime result;
    if (op == Operation::Add) {
        // A part holding its marker is absent: absent + x = x.
        const auto addPart = [](int32_t x, int32_t y, int32_t marker) {
            if (x == marker)
                return y;
            if (y == marker)
                return x;
            return Wrap32(int64_t(x) + y);
        };
        // Date and time are added separately. If both sides lack a part, the marker itself is
        // returned and the part stays absent.
        result.Date = addPart(a.Date, b.Date, EmptyStoredDate);
        result.Time = addPart(a.Time, b.Time, NoStoredTime);
    } else {
        result.Date = DatePartOperation(op, a.Date, b.Date);
        result.Time = DatePartOperation(op, a.Time, b.Time);
    }
    // Carries whole days from the time into the date: 80000000 + 10000000 = 90000000 ms is one day
    // and 3600000 ms. The date must be updated first, because the next line discards the days from
    // Time.
    if (result.Time > MillisecondsPerDay - 1) {
        result.Date = Wrap32(int64_t(result.Date) + result.Time / MillisecondsPerDay);
        result.Time %= MillisecondsPerDay;
    }
    return result;
}

void Calculate(TRUVVariant& self, const TRUVVariant& other, Operation op)
{
    // Null on either side makes the result null, before any type check, so even types that cannot
    // meet raise no error.
    if (self.IsNull() || other.IsNull()) {
        self.SetNull();
        return;
    }
    // self is the left operand, and the table is not symmetric, so swapping the operands can
    // change the type of the result.
    const TRUVBaseFieldType type = CommonBaseType(self.DataType, other.DataType);
    try {
        if (type == 0 && self.DataType == 0)
            throw ERUVException::Fmt(30052, "Cannot cast from '%s' to '%s'", "Unknown", "Unknown");
        // From here on self holds its value in the common type. If the arithmetic below raises an
        // error, self keeps that converted value.
        self.ConvertTo(type);
    } catch (...) {
        // A failed conversion leaves self null, and the error still reaches the caller.
        self.Clear(self.DataType);
        throw;
    }
    switch (type) {
    case BaseType::FixedAnsi:
    case BaseType::VarAnsi: {
        if (op != Operation::Add)
            RaiseNotNumeric(op);
        std::string right;
        other.GetValue(&right, type);
        // The joined text is complete before Clear drops the old value. Since right was also read
        // beforehand, adding a value to itself works.
        const std::string joined = self.GetAsString() + right;
        self.Clear(type);
        self.SetValue(joined.c_str(), type);
        return;
    }
    case BaseType::FixedWide:
    case BaseType::VarWide: {
        if (op != Operation::Add)
            RaiseNotNumeric(op);
        std::u16string right;
        other.GetValue(&right, type);
        const std::u16string joined = self.GetAsWideString() + right;
        self.Clear(type);
        self.SetAsWideString(joined);
        return;
    }
    case BaseType::Int8:
    case BaseType::Int16:
    case BaseType::UInt8:
    case BaseType::UInt16:
        // Both operands are read in the common type. An error leaves before WriteInteger runs, so
        // self is not overwritten by a rejected result.
        WriteInteger(self, type, SmallIntegerOperation(op, ReadInteger(self, type), ReadInteger(other, type), type));
        return;
    case BaseType::Int32:
    case BaseType::UInt32:
    case BaseType::Int64:
        WriteInteger(self, type, WideIntegerOperation(op, ReadInteger(self, type), ReadInteger(other, type), type));
        return;
    case BaseType::Single:
    case BaseType::Double:
    case BaseType::Extended:
    case BaseType::Currency: {
        // Single and Extended operands are read as Double for the calculation. Currency is read in
        // its own type, whose stored form is loaded as a double too.
        const TRUVBaseFieldType readAs = type == BaseType::Currency ? BaseType::Currency : BaseType::Double;
        Stored a;
        Stored b;
        self.GetValue(a.b, readAs);
        other.GetValue(b.b, readAs);
        WriteFloat(self, type, FloatOperation(op, LoadDoubleLE(a.b), LoadDoubleLE(b.b)));
        return;
    }
    case BaseType::Date:
    case BaseType::Time:
        WriteInteger(self, type,
                     DatePartOperation(op, int32_t(ReadInteger(self, type)), int32_t(ReadInteger(other, type))));
        return;
    case BaseType::DateTime:
        self.SetAsStoredDateTime(DateTimeOperation(op, self.GetAsStoredDateTime(), other.GetAsStoredDateTime()));
        return;
    case BaseType::Boolean:
        // The operator is ignored: adding, multiplying and dividing Booleans all give a logical
        // OR, so false * true is true.
        self.SetAsBoolean(self.GetAsBoolean() || other.GetAsBoolean());
        return;
    // Common types without arithmetic end here, for example two memos.
    default:
        RaiseNotNumeric(op);
    }
}

}  // namespace

void TRUVVariant::Add(const TRUVVariant& other) { Calculate(*this, other, Operation::Add); }

void TRUVVariant::Multiply(const TRUVVariant& other) { Calculate(*this, other, Operation::Multiply); }

void TRUVVariant::Divide(const TRUVVariant& other)
{
    // Engine errors such as 30127 or 30052 are rethrown first and keep their numbers. Only the
    // standard exceptions raised by the arithmetic, such as a zero divisor or a range error, are
    // wrapped as 30128.
    try {
        Calculate(*this, other, Operation::Divide);
    } catch (const ERUVException&) {
        throw;
    } catch (const std::exception& error) {
        throw ERUVException::Fmt(30128, "Division error: %s", error.what());
    }
}

void TRUVVariant::Negate()
{
    if (IsNull())
        return;
    switch (DataType) {
    case BaseType::Int8:
    case BaseType::Int16:
    case BaseType::Int32:
    case BaseType::Int64: {
        const int64_t value = ReadInteger(*this, DataType);
        // Only the Int64 minimum cannot be negated in 64 bits. The minimum of a narrower type
        // negates without overflow and is then refused by the range check: -128 becomes 128, above
        // 127.
        if (value == INT64_MIN)
            RaiseIntegerOverflow();
        CheckIntegerRange(DataType, -value);
        WriteInteger(*this, DataType, -value);
        return;
    }
    case BaseType::UInt8:
    case BaseType::UInt16:
    case BaseType::UInt32: {
        const int64_t value = ReadInteger(*this, DataType);
        // An unsigned value moves to the signed type of the same width: Byte 5 becomes ShortInt
        // -5, while Byte 200 would be -200, below -128. Cardinal 2147483648 just fits as
        // -2147483648.
        const TRUVBaseFieldType signedType =
            DataType == BaseType::UInt8 ? BaseType::Int8 : (DataType == BaseType::UInt16 ? BaseType::Int16 : BaseType::Int32);
        // Checked before Clear, so a value out of range keeps its old type and content.
        CheckIntegerRange(signedType, -value);
        Clear(signedType);
        WriteInteger(*this, signedType, -value);
        return;
    }
    case BaseType::Single:
    case BaseType::Double:
    case BaseType::Extended:
    case BaseType::Currency: {
        const TRUVBaseFieldType type = DataType;
        WriteFloat(*this, type, -(type == BaseType::Currency ? GetAsCurrency() : GetAsDouble()));
        return;
    }
    case BaseType::Date: {
        const int32_t day = GetAsStoredDate();
        // INT32_MIN has no positive counterpart in 32 bits, and negating it would be undefined.
        if (day == INT32_MIN)
            RaiseIntegerOverflow();
        SetAsStoredDate(-day);
        return;
    }
    case BaseType::Boolean:
        // For a Boolean, negation is logical NOT.
        SetAsBoolean(!GetAsBoolean());
        return;
    // Time and DateTime end here together with text and BLOBs; of the date kinds only Date can be
    // negated.
    default:
        throw ERUVException::Fmt(30123, "Cannot invert value with not numeric type '%s'",
                                 BaseTypeToSQLName(DataType).c_str());
    }
}

}  // namespace ruv

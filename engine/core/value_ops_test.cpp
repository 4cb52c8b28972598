// Tests of the common type table, value comparison across types and with
// NULLs, and the arithmetic of TRUVVariant.
#include "engine/core/value_ops.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/base/variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ruv {
namespace {

using testsupport::NativeErrorOf;

// Spot checks of single cells, followed by two rules checked over the whole table. Several pairs
// appear in both orders because the table is not symmetric.
TEST(CommonType, TableFacts)
{
    struct Case {
        TRUVBaseFieldType left, right, common;
    };
    const Case cases[] = {
        {7, 3, 3},    // a number against text compares as text
        {3, 15, 15},  // text against a date kind is parsed as that kind
        {15, 16, 17}, {15, 17, 15}, {16, 17, 16},  // date kinds meet as stated
        {22, 5, 5},   // Currency on the left yields
        {5, 22, 22},  // and wins on the right
        {21, 13, 13}, {13, 21, 13},  // Boolean yields to the other number
        {9, 5, 6}, {11, 7, 8}, {7, 11, 8}, {10, 5, 7},
        {19, 3, 3}, {3, 19, 1}, {20, 19, 20}, {20, 3, 4},
        {18, 18, 0}, {23, 23, 0}, {24, 24, 0}, {18, 1, 0}, {19, 7, 0}, {21, 15, 0},
        {0, 7, 0}, {7, 25, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommonBaseType(c.left, c.right), c.common) << int(c.left) << " with " << int(c.right);
    // Every cell names a type that exists, and the diagonal keeps its type
    // except for the kinds that combine with nothing.
    for (TRUVBaseFieldType a = 1; a <= 24; ++a) {
        // 22 is the highest type any cell may name; 23 and 24 never come out as a common type.
        for (TRUVBaseFieldType b = 1; b <= 24; ++b)
            EXPECT_LE(CommonBaseType(a, b), 22);
        const bool none = a == 18 || a == 23 || a == 24;
        EXPECT_EQ(CommonBaseType(a, a), none ? 0 : a) << int(a);
    }
}

TEST(CommonType, AdvancedTypesPreferTheDeclaredSide)
{
    // Both types share one base type, so whichever stands on the left is returned; the next line
    // swaps them to show it.
    EXPECT_EQ(CommonAdvancedType(AdvancedType::AutoInc, AdvancedType::Integer), AdvancedType::AutoInc);
    EXPECT_EQ(CommonAdvancedType(AdvancedType::Integer, AdvancedType::AutoInc), AdvancedType::Integer);
    EXPECT_EQ(CommonAdvancedType(AdvancedType::Integer, AdvancedType::Double), AdvancedType::Double);
    // Byte with ShortInt meets in SmallInt, neither side's type.
    EXPECT_EQ(CommonAdvancedType(AdvancedType::Byte, AdvancedType::ShortInt), AdvancedType::SmallInt);
    // No common base type gives 0 for declared types as well, not an error.
    EXPECT_EQ(CommonAdvancedType(AdvancedType::BLOB, AdvancedType::Integer), 0);
}

TRUVVariant* Make(TRUVVariant& value, const std::function<void(TRUVVariant&)>& fill)
{
    fill(value);
    return &value;
}

// Builds both values afresh, so no case can affect another, and returns the raw result code. By
// default null codes are folded, case matters and whole texts are compared.
uint8_t CompareCode(const std::function<void(TRUVVariant&)>& left, const std::function<void(TRUVVariant&)>& right,
                    bool nullCodes = false, bool caseInsensitive = false, bool partial = false)
{
    TRUVVariant a;
    TRUVVariant b;
    Make(a, left);
    Make(b, right);
    return a.Compare(b, nullCodes, caseInsensitive, partial);
}

// Clear with a type leaves a null that still knows it is an Integer.
const auto Null = [](TRUVVariant& v) { v.Clear(BaseType::Int32); };
std::function<void(TRUVVariant&)> Int(int32_t n)
{
    // The number is captured by value, because the returned function runs later, when the argument
    // no longer exists. Text and Wide do the same with their strings.
    return [n](TRUVVariant& v) { v.SetAsInteger(n); };
}
std::function<void(TRUVVariant&)> Text(const std::string& s)
{
    return [s](TRUVVariant& v) { v.SetAsString(s); };
}
std::function<void(TRUVVariant&)> Wide(const std::u16string& s)
{
    return [s](TRUVVariant& v) { v.SetAsWideString(s); };
}

TEST(Compare, NullsOrderFirstAndReportTheirOwnCodesWhenAsked)
{
    // Without null codes a null is simply less than 5, and two nulls are equal.
    EXPECT_EQ(CompareCode(Null, Int(5)), CompareLess);
    EXPECT_EQ(CompareCode(Int(5), Null), CompareGreater);
    EXPECT_EQ(CompareCode(Null, Null), CompareEqual);
    // The same three pairs with null codes requested.
    EXPECT_EQ(CompareCode(Null, Int(5), true), CompareLeftNull);
    EXPECT_EQ(CompareCode(Int(5), Null, true), CompareRightNull);
    EXPECT_EQ(CompareCode(Null, Null, true), CompareBothNull);
    // Nulls compare even when the types could never meet.
    EXPECT_EQ(CompareCode([](TRUVVariant& v) { v.Clear(BaseType::Blob); }, Int(1), true), CompareLeftNull);
    // The buffers may be null pointers here, since the flags decide the result before any data is
    // read.
    EXPECT_EQ(CompareValueBuffers(nullptr, nullptr, 7, 7, true, false, -1, false), -1);
    EXPECT_EQ(CompareValueBuffers(nullptr, nullptr, 7, 7, false, true, -1, false), 1);
    EXPECT_EQ(CompareValueBuffers(nullptr, nullptr, 7, 7, true, true, -1, false), 0);
}

TEST(Compare, MixedTypes)
{
    struct Case {
        const char* label;
        std::function<void(TRUVVariant&)> left, right;
        uint8_t expected;
    };
    const auto date = [](int32_t day) { return [day](TRUVVariant& v) { v.SetAsStoredDate(day); }; };
    // Left and right are not interchangeable, because the order picks the common type. Currency
    // 2.5 on the left of an Integer is converted to Integer first and still comes below 3. A Date
    // on the left of a date-time compares as Date, so the 1000 ms do not count. Cardinal
    // 4000000000 and Integer -1 meet in a 64-bit type, where neither changes its value.
    const Case cases[] = {
        {"integer 10 against text 9 compares as text", Int(10), Text("9"), CompareLess},
        {"integer with double", Int(2), [](TRUVVariant& v) { v.SetAsDouble(2.5); }, CompareLess},
        {"double with integer", [](TRUVVariant& v) { v.SetAsDouble(2.0); }, Int(2), CompareEqual},
        {"byte with shortint", [](TRUVVariant& v) { v.SetAsByte(200); }, [](TRUVVariant& v) { v.SetAsShortInt(-1); },
         CompareGreater},
        {"cardinal with integer", [](TRUVVariant& v) { v.SetAsCardinal(4000000000u); }, Int(-1), CompareGreater},
        {"text date against date", Text("9/3/1999"), date(730000), CompareEqual},
        {"date against text date", date(730001), Text("9/3/1999"), CompareGreater},
        {"date against date-time", date(730000),
         [](TRUVVariant& v) { v.SetAsStoredDateTime({730000, 1000}); }, CompareEqual},
        {"negative currency amounts", [](TRUVVariant& v) { v.SetAsCurrency(-1.0); },
         [](TRUVVariant& v) { v.SetAsCurrency(-2.0); }, CompareGreater},
        {"currency with integer", [](TRUVVariant& v) { v.SetAsCurrency(2.5); }, Int(3), CompareLess},
        {"boolean with integer", [](TRUVVariant& v) { v.SetAsBoolean(true); }, Int(0), CompareGreater},
        {"ansi with wide text", Text("abc"), Wide(u"abd"), CompareLess},
        {"memo hello equals varchar hello",
         [](TRUVVariant& v) {
             // Clear sets the type first; the text is then stored in a memo and not in a varchar.
             // With the memo on the left, Compare takes the branch where this value is the BLOB.
             v.Clear(BaseType::Memo);
             v.SetAsString("hello");
         },
         Text("hello"), CompareEqual},
        {"varchar against BLOB text", Text("b"),
         [](TRUVVariant& v) { v.SetData("a", 1, true, BaseType::Blob); }, CompareGreater},
        {"wide text against wide memo",
         Wide(u"same"),
         [](TRUVVariant& v) {
             // The wide memo stands on the right, so here the other BLOB branch runs, with a
             // two-byte terminator.
             v.Clear(BaseType::WideMemo);
             v.SetAsWideString(u"same");
         },
         CompareEqual},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareCode(c.left, c.right), c.expected) << c.label;
}

// Whole numbers of one type are compared without the conversions: in the
// order the general comparison of their stored bytes gives.
TEST(Compare, WholeNumbersOfOneTypeCompareAsTheirStoredBytes)
{
    // Each list ascends and holds the limits of its type. Values around byte and sign borders,
    // such as 255 and 256 or 127 and 128, would expose a comparison that took the bytes in the
    // wrong order or misread the sign.
    const std::pair<TRUVBaseFieldType, std::vector<int64_t>> types[] = {
        {BaseType::Int8, {INT8_MIN, -1, 0, 1, INT8_MAX}},
        {BaseType::UInt8, {0, 1, 127, 128, UINT8_MAX}},
        {BaseType::Int16, {INT16_MIN, -300, 0, 300, INT16_MAX}},
        {BaseType::UInt16, {0, 255, 256, 32768, UINT16_MAX}},
        {BaseType::Int32, {INT32_MIN, -65536, -1, 0, 65536, INT32_MAX}},
        {BaseType::UInt32, {0, 65535, 2147483648ll, UINT32_MAX}},
        {BaseType::Int64, {INT64_MIN, -4294967296ll, 0, 4294967296ll, INT64_MAX}},
    };
    for (const auto& [type, values] : types)
        for (const int64_t x : values)
            for (const int64_t y : values) {
                // All eight bytes are written in little-endian order, so the first size bytes are
                // the value in the narrower type.
                uint8_t bytes[2][8];
                StoreInt64LE(bytes[0], x);
                StoreInt64LE(bytes[1], y);
                TRUVVariant a;
                TRUVVariant b;
                const int32_t size = GetBaseTypeDataSize(type, 0);
                a.SetData(bytes[0], size, true, type);
                b.SetData(bytes[1], size, true, type);
                // The same bytes go through CompareBuffers, which has no shortcut for whole
                // numbers, and serve as the reference for Compare.
                const uint8_t general = CompareBuffers(bytes[0], bytes[1], type, type, false, false, -1, false);
                EXPECT_EQ(a.Compare(b, false, false, false), general) << int(type) << ": " << x << " with " << y;
                // The reference is itself checked against plain integer order, so two paths
                // sharing one error would not pass.
                EXPECT_EQ(general, x < y ? CompareLess : (x > y ? CompareGreater : CompareEqual));
            }
}

TEST(Compare, TextRules)
{
    EXPECT_EQ(CompareCode(Text("abc"), Text("ABC")), CompareLess) << "case matters by default";
    EXPECT_EQ(CompareCode(Text("abc"), Text("ABC"), false, true), CompareEqual);
    // Ignoring case does not ignore length: the trailing blank makes the right text the greater
    // one.
    EXPECT_EQ(CompareCode(Text("abc"), Text("abc "), false, true), CompareLess) << "trailing blanks count";
    EXPECT_EQ(CompareCode(Text("abc"), Text("abcdef")), CompareLess);
    // Partial comparison stops at the shorter text, here after three characters, so the rest of
    // 'abcdef' is not seen.
    EXPECT_EQ(CompareCode(Text("abc"), Text("abcdef"), false, false, true), CompareEqual) << "partial";
    // Three characters are compared, 'abc' with 'abd', and c before d decides.
    EXPECT_EQ(CompareCode(Text("abcdef"), Text("abd"), false, false, true), CompareLess);
    // U+00E9 is a higher code unit than 'f' (U+0066), so a comparison by code units would give the
    // opposite result.
    EXPECT_EQ(CompareCode(Wide(u"\u00e9"), Wide(u"f")), CompareLess) << "collation, not code units";
}

TEST(Compare, Failures)
{
    TRUVVariant blob1;
    blob1.SetData("x", 1, true, BaseType::Blob);
    TRUVVariant blob2;
    blob2.SetData("x", 1, true, BaseType::Blob);
    TRUVVariant number;
    number.SetAsInteger(1);
    // Two values of one type skip the search for a common type, so the error comes from comparing
    // the stored values and is 30047, not 30044.
    EXPECT_EQ(NativeErrorOf([&] { blob1.Compare(blob2, false, false, false); }), 30047);
    try {
        // BLOB and Integer do not meet in any type. The error is caught by hand here because its
        // text is checked too, with both SQL type names in left-to-right order.
        blob1.Compare(number, false, false, false);
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_EQ(error.NativeError(), 30044);
        EXPECT_STREQ(error.what(), "Cannot compare Incompatible DataTypes: 'BLOB' and 'SIGNEDINT32' - Native error: 30044");
    }
    TRUVVariant text;
    text.SetAsString("x");
    TRUVVariant date;
    date.SetAsStoredDate(730000);
    // Text against a date is converted to a date, and 'x' cannot be read as one, so the conversion
    // fails before any comparison.
    EXPECT_EQ(NativeErrorOf([&] { text.Compare(date, false, false, false); }), 30051);
    // The left side is flagged as not null but has no buffer.
    EXPECT_EQ(NativeErrorOf([] { CompareBuffers(nullptr, "x", 7, 7, false, false, -1, false); }), 30140);
}

// -- arithmetic ------------------------------------------------------------

TEST(Arithmetic, NullPropagatesFromEitherSide)
{
    TRUVVariant three;
    three.SetAsInteger(3);
    // One loop covers all three operators, since their member functions have the same signature.
    for (auto op : {&TRUVVariant::Add, &TRUVVariant::Multiply, &TRUVVariant::Divide}) {
        // Constructed with a type only, the variant starts as a null Integer.
        TRUVVariant null(BaseType::Int32);
        (null.*op)(three);
        EXPECT_TRUE(null.IsNull()) << "NULL op 3";
        TRUVVariant value;
        value.SetAsInteger(3);
        TRUVVariant right(BaseType::Int32);
        (value.*op)(right);
        EXPECT_TRUE(value.IsNull()) << "3 op NULL";
        // The result is null but keeps its type.
        EXPECT_EQ(value.DataType, BaseType::Int32);
    }
}

TEST(Arithmetic, IntegerKinds)
{
    TRUVVariant a;
    TRUVVariant one;
    one.SetAsInteger(1);
    a.SetAsInteger(2147483647);
    a.Add(one);
    // Written as a subtraction because the literal 2147483648 does not fit in int.
    EXPECT_EQ(a.GetAsInteger(), -2147483647 - 1) << "Integer wraps";

    TRUVVariant big;
    big.SetAsCardinal(4294967295u);
    TRUVVariant oneCardinal;
    oneCardinal.SetAsCardinal(1);
    big.Add(oneCardinal);
    // Cardinal wraps at 32 bits: 4294967295 + 1 comes back as 0.
    EXPECT_EQ(big.GetAsCardinal(), 0u);

    TRUVVariant small;
    small.SetAsSmallInt(32767);
    TRUVVariant oneSmall;
    oneSmall.SetAsSmallInt(1);
    // SmallInt is range-checked and does not wrap: 32768 is one above its maximum.
    EXPECT_THROW(small.Add(oneSmall), std::range_error);

    TRUVVariant seven;
    seven.SetAsInteger(7);
    TRUVVariant two;
    two.SetAsInteger(2);
    seven.Divide(two);
    EXPECT_EQ(seven.GetAsInteger(), 3);
    TRUVVariant minusSeven;
    minusSeven.SetAsInteger(-7);
    minusSeven.Divide(two);
    EXPECT_EQ(minusSeven.GetAsInteger(), -3) << "truncated toward zero";

    TRUVVariant product;
    product.SetAsByte(20);
    TRUVVariant factor;
    factor.SetAsByte(12);
    // 20 * 12 = 240 still fits in a Byte. The product keeps that value, so multiplying again below
    // gives 2880 and raises a range error.
    product.Multiply(factor);
    EXPECT_EQ(product.GetAsByte(), 240);
    EXPECT_THROW(product.Multiply(factor), std::range_error);

    // Mixed: SmallInt + Double meets in Double.
    TRUVVariant mixed;
    mixed.SetAsSmallInt(1);
    TRUVVariant half;
    half.SetAsDouble(0.5);
    mixed.Add(half);
    EXPECT_EQ(mixed.DataType, BaseType::Double);
    EXPECT_EQ(mixed.GetAsDouble(), 1.5);
}

TEST(Arithmetic, DivisionFailuresAreEngineErrors)
{
    TRUVVariant one;
    one.SetAsInteger(1);
    TRUVVariant zero;
    zero.SetAsInteger(0);
    try {
        // The standard exception raised by the integer division reaches the caller as engine error
        // 30128, with its original text after the prefix.
        one.Divide(zero);
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_EQ(error.NativeError(), 30128);
        EXPECT_STREQ(error.what(), "Division error: Division by zero - Native error: 30128");
    }
    TRUVVariant seven;
    seven.SetAsDouble(7);
    TRUVVariant two;
    two.SetAsDouble(2);
    seven.Divide(two);
    EXPECT_EQ(seven.GetAsDouble(), 3.5);
    TRUVVariant zeroDouble;
    zeroDouble.SetAsDouble(0);
    // The floating-point path raises its own standard exception for a zero divisor, which is
    // wrapped in the same way.
    EXPECT_EQ(NativeErrorOf([&] { seven.Divide(zeroDouble); }), 30128);
    TRUVVariant smallest;
    smallest.SetAsShortInt(-128);
    TRUVVariant minusOne;
    minusOne.SetAsShortInt(-1);
    // -128 / -1 = 128 lies outside ShortInt, so dividing by something other than zero can also end
    // in 30128.
    EXPECT_EQ(NativeErrorOf([&] { smallest.Divide(minusOne); }), 30128);
}

TEST(Arithmetic, TextAndNonNumbers)
{
    TRUVVariant text;
    text.SetAsString("ab");
    TRUVVariant more;
    more.SetAsString("cd");
    text.Add(more);
    EXPECT_EQ(text.GetAsString(), "abcd");
    TRUVVariant number;
    number.SetAsInteger(5);
    // Text and Integer meet in text, so the number is appended as '5' instead of being added.
    text.Add(number);
    EXPECT_EQ(text.GetAsString(), "abcd5");

    TRUVVariant wide;
    wide.SetAsWideString(u"x\u0100");
    // Wide and narrow text meet in wide text, so the right side is widened before the join.
    wide.Add(more);
    EXPECT_EQ(wide.GetAsWideString(), u"x\u0100cd");

    TRUVVariant a;
    a.SetAsString("a");
    TRUVVariant two;
    two.SetAsInteger(2);
    try {
        // The pair meets in text, and text supports only addition, so the 2 does not make this
        // numeric.
        a.Multiply(two);
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_EQ(error.NativeError(), 30126);
        EXPECT_STREQ(error.what(), "Not numeric argument in numeric operator '*' - Native error: 30126");
    }
    TRUVVariant b;
    b.SetAsString("a");
    // 30127 and not 30128: Divide passes engine errors on without wrapping them.
    EXPECT_EQ(NativeErrorOf([&] { b.Divide(two); }), 30127);

    TRUVVariant memo;
    memo.Clear(BaseType::Memo);
    memo.SetAsString("m");
    TRUVVariant memo2;
    memo2.Clear(BaseType::Memo);
    memo2.SetAsString("n");
    // Memos do have a common type, but no arithmetic is defined for it, not even joining; hence
    // the operator's error and not a failed cast.
    EXPECT_EQ(NativeErrorOf([&] { memo.Add(memo2); }), 30124);

    TRUVVariant blob;
    blob.SetData("x", 1, true, BaseType::Blob);
    // A BLOB and an Integer have no common type, so the cast fails before any operator is tried.
    EXPECT_EQ(NativeErrorOf([&] { blob.Add(two); }), 30052);
    EXPECT_TRUE(blob.IsNull()) << "a failed conversion leaves null";
}

TEST(Arithmetic, DatesAndBooleans)
{
    TRUVVariant date;
    date.SetAsStoredDate(730000);
    TRUVVariant one;
    one.SetAsInteger(1);
    one.Negate();
    // The Integer -1 is converted to a Date and counts as days: 730000 - 1 = 729999.
    date.Add(one);
    EXPECT_EQ(date.DataType, BaseType::Date);
    EXPECT_EQ(date.GetAsStoredDate(), 729999) << "date minus one day";

    TRUVVariant stamp;
    stamp.SetAsStoredDateTime({730000, 43200000});
    TRUVVariant day;
    day.SetAsInteger(1);
    // An Integer added to a date-time changes only the date part, so noon stays noon.
    stamp.Add(day);
    EXPECT_EQ(stamp.GetAsStoredDateTime().Date, 730001);
    EXPECT_EQ(stamp.GetAsStoredDateTime().Time, 43200000);

    TRUVVariant carry;
    carry.SetAsStoredDateTime({730000, 80000000});
    TRUVVariant later;
    // EmptyStoredDate marks the date as absent, so this value is a time only and the sum keeps the
    // date of carry. The times add up to 90000000 ms, one day more than 3600000 ms, which moves
    // the date on by one.
    later.SetAsStoredDateTime({EmptyStoredDate, 10000000});
    carry.Add(later);
    EXPECT_EQ(carry.GetAsStoredDateTime().Date, 730001);
    EXPECT_EQ(carry.GetAsStoredDateTime().Time, 3600000);

    TRUVVariant yes;
    yes.SetAsBoolean(false);
    TRUVVariant no;
    no.SetAsBoolean(true);
    // yes holds false and no holds true. A logical AND would give false here, so the expected true
    // shows that multiplication acts as OR.
    yes.Multiply(no);
    EXPECT_TRUE(yes.GetAsBoolean()) << "Boolean operations are OR";
}

TEST(Arithmetic, Negate)
{
    TRUVVariant byte5;
    byte5.SetAsByte(5);
    // An unsigned Byte cannot hold -5, so the value changes its type to ShortInt.
    byte5.Negate();
    EXPECT_EQ(byte5.DataType, BaseType::Int8);
    EXPECT_EQ(byte5.GetAsShortInt(), -5);

    TRUVVariant byte200;
    byte200.SetAsByte(200);
    // -200 is below the ShortInt minimum of -128.
    EXPECT_THROW(byte200.Negate(), std::range_error);

    TRUVVariant cardinal;
    cardinal.SetAsCardinal(2147483648u);
    // The largest Cardinal that can be negated: the result is exactly the Integer minimum.
    cardinal.Negate();
    EXPECT_EQ(cardinal.DataType, BaseType::Int32);
    EXPECT_EQ(cardinal.GetAsInteger(), -2147483647 - 1);

    TRUVVariant smallest;
    smallest.SetAsInteger(-2147483647 - 1);
    // The counterpart, 2147483648, is one above the Integer maximum; the test accepts any kind of
    // exception.
    EXPECT_ANY_THROW(smallest.Negate());

    TRUVVariant money;
    money.SetAsCurrency(2.5);
    money.Negate();
    EXPECT_EQ(money.GetAsCurrency(), -2.5);

    TRUVVariant truth;
    truth.SetAsBoolean(true);
    truth.Negate();
    EXPECT_FALSE(truth.GetAsBoolean());

    TRUVVariant null(BaseType::Int32);
    // A null stays null and raises nothing.
    null.Negate();
    EXPECT_TRUE(null.IsNull());

    TRUVVariant text;
    text.SetAsString("a");
    try {
        // Unlike Add, Negate has no meaning for text, and the message names the value's SQL type.
        text.Negate();
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_STREQ(error.what(), "Cannot invert value with not numeric type 'STRING' - Native error: 30123");
    }
}

}  // namespace
}  // namespace ruv

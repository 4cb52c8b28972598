// The typed value's exchange with the dataset layer: variant round trips,
// the unsupported codes, and writing every field kind of a dataset.
#include "engine/base/variant.h"

#include "base/errors/errors.h"
#include "base/datetime/datetime.h"
#include "base/dataset/test_dataset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace ruv {
namespace {

// Runs the call and returns the native number of the ERUVException it raises, or 0 when it returns
// normally. Exceptions of other types pass through and fail the test, so a nonzero result stands
// for a library error with that number.
int32_t NativeErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ERUVException& error) {
        return error.NativeError();
    }
    return 0;
}

// Copies the stored bytes so two values can be compared by content, since their blocks lie at
// different addresses. A null value gives an empty vector without Data being touched.
std::vector<uint8_t> DataOf(const TRUVVariant& value)
{
    return value.IsNull() ? std::vector<uint8_t>() : std::vector<uint8_t>(value.Data, value.Data + value.DataSize);
}

}  // namespace

TEST(TRUVVariantExchange, EveryTypeRoundTripsThroughTheVariant)
{
    const TDateTime moment = EncodeDateTime({2008, 2, 1}, {13, 45, 10, 123});
    // One row per base type: the type the value is created with, the typed setter that fills it,
    // and the variant code GetAsVariant must then report.
    struct Case {
        TRUVBaseFieldType type;
        std::function<void(TRUVVariant&)> fill;
        uint16_t variantType;
    };
    // Several base types share a variant code: Single, Double, Extended, Date, Time and Currency
    // all travel as varDouble. The variant alone therefore cannot tell which base type it came
    // from. The blob and bytes rows hold a zero in the middle, so a conversion that stopped at the
    // first zero would lose the last byte.
    const std::vector<Case> cases = {
        {BaseType::FixedAnsi, [](TRUVVariant& v) { v.SetAsString("abc"); }, varString},
        {BaseType::VarAnsi, [](TRUVVariant& v) { v.SetAsString("x\xe9"); }, varString},
        {BaseType::FixedWide, [](TRUVVariant& v) { v.SetAsWideString(u"\u4e2d"); }, varOleStr},
        {BaseType::VarWide, [](TRUVVariant& v) { v.SetAsWideString(u"w\u00e9"); }, varOleStr},
        {BaseType::Int8, [](TRUVVariant& v) { v.SetAsShortInt(-100); }, varShortInt},
        {BaseType::Int16, [](TRUVVariant& v) { v.SetAsSmallInt(-30000); }, varSmallint},
        {BaseType::Int32, [](TRUVVariant& v) { v.SetAsInteger(-2000000000); }, varInteger},
        {BaseType::Int64, [](TRUVVariant& v) { v.SetAsLargeInt(-9000000000000LL); }, varInt64},
        {BaseType::UInt8, [](TRUVVariant& v) { v.SetAsByte(250); }, varByte},
        {BaseType::UInt16, [](TRUVVariant& v) { v.SetAsWord(65000); }, varWord},
        {BaseType::UInt32, [](TRUVVariant& v) { v.SetAsCardinal(4000000000u); }, varLongWord},
        {BaseType::Single, [](TRUVVariant& v) { v.SetAsSingle(0.1f); }, varDouble},
        {BaseType::Double, [](TRUVVariant& v) { v.SetAsDouble(1.0 / 3); }, varDouble},
        {BaseType::Extended, [](TRUVVariant& v) { v.SetAsExtended(2.5); }, varDouble},
        {BaseType::Date, [&](TRUVVariant& v) { v.SetAsDate(moment); }, varDouble},
        {BaseType::Time, [&](TRUVVariant& v) { v.SetAsTime(moment); }, varDouble},
        {BaseType::DateTime, [&](TRUVVariant& v) { v.SetAsDateTime(moment); }, varDate},
        {BaseType::Blob, [](TRUVVariant& v) { v.SetData("a\0b", 3, true, BaseType::Blob); }, varString},
        {BaseType::Boolean, [](TRUVVariant& v) { v.SetAsBoolean(true); }, varBoolean},
        {BaseType::Currency, [](TRUVVariant& v) { v.SetAsCurrency(12.3456); }, varDouble},
        {BaseType::Bytes, [](TRUVVariant& v) { v.SetData("\x01\x00\x02", 3, true, BaseType::Bytes); }, varByteArray},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(BaseTypeToSQLName(c.type));
        TRUVVariant original(c.type);
        c.fill(original);
        const ::TVariant variant = original.GetAsVariant();
        EXPECT_EQ(variant.VarType(), c.variantType);
        // The target is created with the row's type because SetAsVariant converts into the type
        // the value already has. Without it, a varDouble could not find its way back to Date or
        // Currency.
        TRUVVariant copy(c.type);
        copy.SetAsVariant(variant);
        EXPECT_EQ(copy.DataType, c.type);
        // The comparison is of raw bytes, with no tolerance. The single 0.1f must survive widening
        // to double and narrowing back, which is exact in IEEE arithmetic.
        EXPECT_EQ(DataOf(copy), DataOf(original));
    }
}

TEST(TRUVVariantExchange, UnsupportedCodesAndNulls)
{
    TRUVVariant value;
    // A default TVariant is empty, not null, and is refused; the Null() variant further down is
    // accepted and makes the value null.
    EXPECT_EQ(NativeErrorOf([&] { value.SetAsVariant(::TVariant()); }), 30113);
    EXPECT_EQ(NativeErrorOf([&] { value.SetAsVariant(::TVariant::FromArray({})); }), 30113);
    try {
        value.SetAsVariant(::TVariant());
    } catch (const ERUVException& error) {
        // rfind with start position 0 can match only at the beginning, so this is a prefix test
        // and the rest of the message stays free. The block needs no FAIL, because the check above
        // already proves that the same call raises.
        EXPECT_EQ(std::string(error.what()).rfind("Unsupported Variant Type 0", 0), 0u) << error.what();
    }
    TRUVVariant memo(BaseType::Memo);
    // The null test comes before the type test: a memo without data becomes a null variant, and
    // the same memo raises 30114 once it holds text.
    EXPECT_TRUE(memo.GetAsVariant().IsNull());
    memo.SetAsString("text");
    EXPECT_EQ(NativeErrorOf([&] { memo.GetAsVariant(); }), 30114);
    try {
        memo.GetAsVariant();
    } catch (const ERUVException& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Unsupported Variant Type MEMO", 0), 0u) << error.what();
    }
    // Null is treated by type: the null memo gave a null variant, a null integer raises 30016, and
    // null bytes give an empty variant.
    TRUVVariant nullInteger(BaseType::Int32);
    EXPECT_EQ(NativeErrorOf([&] { nullInteger.GetAsVariant(); }), 30016);
    TRUVVariant nullBytes(BaseType::Bytes);
    EXPECT_TRUE(nullBytes.GetAsVariant().IsEmpty());
    TRUVVariant typed(BaseType::Int32);
    typed.SetAsVariant(::TVariant::FromString("42"));  // converted into the value's own type
    EXPECT_EQ(typed.DataType, BaseType::Int32);
    EXPECT_EQ(typed.GetAsInteger(), 42);
    typed.SetAsVariant(::TVariant::Null());
    EXPECT_TRUE(typed.IsNull());
}

TEST(TRUVVariantExchange, AssignToFieldFillsEveryFieldKind)
{
    TTestDataSet dataSet;
    // The third number is the column size. BY has room for exactly the three bytes assigned to it
    // below.
    dataSet.Columns = {{"S", ftString, 10},  {"W", ftWideString, 10}, {"I", ftInteger}, {"L", ftLargeint},
                       {"F", ftFloat},       {"B", ftBoolean},        {"D", ftDate},    {"T", ftTime},
                       {"DT", ftDateTime},   {"TS", ftTimeStamp},     {"BY", ftBytes, 3}, {"BL", ftBlob},
                       {"G", ftGraphic},     {"M", ftMemo},           {"E", ftMemo}};
    dataSet.Open();
    dataSet.Append();
    // The day lies before 30 December 1899, the zero day of TDateTime, so the number is negative.
    // The 250 milliseconds show whether the time part survives too.
    const TDateTime moment = EncodeDateTime({1850, 7, 14}, {6, 30, 0, 250});
    // Builds a fresh value of the given type, fills it and writes it to the named field. The value
    // is destroyed when the lambda returns, so the field must hold its own copy of the data by the
    // time it is read after Post.
    auto assign = [&](const char* name, const std::function<void(TRUVVariant&)>& fill, TRUVBaseFieldType type) {
        TRUVVariant value(type);
        fill(value);
        value.AssignToField(*dataSet.FieldByName(name));
    };
    assign("S", [](TRUVVariant& v) { v.SetAsString("text"); }, BaseType::VarAnsi);
    assign("W", [](TRUVVariant& v) { v.SetAsWideString(u"\u4e2d"); }, BaseType::VarWide);
    // The source is a 16-bit value and the field an integer one, so the assignment has to convert
    // and keep the sign.
    assign("I", [](TRUVVariant& v) { v.SetAsSmallInt(-7); }, BaseType::Int16);
    // 1 shifted by 40 does not fit in 32 bits, so a cut to a plain integer would show as 0.
    assign("L", [](TRUVVariant& v) { v.SetAsLargeInt(1LL << 40); }, BaseType::Int64);
    assign("F", [](TRUVVariant& v) { v.SetAsDouble(2.25); }, BaseType::Double);
    assign("B", [](TRUVVariant& v) { v.SetAsBoolean(true); }, BaseType::Boolean);
    assign("D", [&](TRUVVariant& v) { v.SetAsDate(moment); }, BaseType::Date);
    assign("T", [&](TRUVVariant& v) { v.SetAsTime(moment); }, BaseType::Time);
    assign("DT", [&](TRUVVariant& v) { v.SetAsDateTime(moment); }, BaseType::DateTime);
    assign("TS", [&](TRUVVariant& v) { v.SetAsDateTime(moment); }, BaseType::DateTime);
    assign("BY", [](TRUVVariant& v) { v.SetData("\x01\x00\x02", 3, true, BaseType::Bytes); }, BaseType::Bytes);
    assign("BL", [](TRUVVariant& v) { v.SetData("\x00\xff\x00", 3, true, BaseType::Blob); }, BaseType::Blob);
    assign("G", [](TRUVVariant& v) { v.SetData("GIF", 3, true, BaseType::Blob); }, BaseType::Blob);
    assign("M", [](TRUVVariant& v) { v.SetAsString("memo"); }, BaseType::Memo);
    // The size 1 is valid for an empty literal, because its terminating zero is a readable byte.
    assign("E", [](TRUVVariant& v) { v.SetData("", 1, true, BaseType::Memo); }, BaseType::Memo);
    dataSet.Post();

    EXPECT_EQ(dataSet.FieldByName("S")->AsString(), "text");
    EXPECT_EQ(dataSet.FieldByName("W")->AsWideString(), u"\u4e2d");
    EXPECT_EQ(dataSet.FieldByName("I")->AsInteger(), -7);
    EXPECT_EQ(dataSet.FieldByName("L")->AsLargeInt(), 1LL << 40);
    EXPECT_EQ(dataSet.FieldByName("F")->AsFloat(), 2.25);
    EXPECT_TRUE(dataSet.FieldByName("B")->AsBoolean());
    // The value was set from the full moment, but only its day part reaches the date field.
    EXPECT_EQ(dataSet.FieldByName("D")->AsDateTime(), DateOf(moment));
    // Only the milliseconds are compared, so the check does not depend on which day the time field
    // carries.
    EXPECT_EQ(DecodeTime(dataSet.FieldByName("T")->AsDateTime()).msec, 250);
    EXPECT_EQ(dataSet.FieldByName("DT")->AsDateTime(), moment);
    EXPECT_EQ(dataSet.FieldByName("TS")->AsSQLTimeStamp().Year, 1850);
    EXPECT_EQ(dataSet.FieldByName("BY")->AsBytes(), (std::vector<uint8_t>{1, 0, 2}));
    EXPECT_EQ(dataSet.FieldByName("BL")->AsBytes(), (std::vector<uint8_t>{0, 0xff, 0}));
    EXPECT_EQ(dataSet.FieldByName("G")->AsString(), "GIF");
    EXPECT_EQ(dataSet.FieldByName("M")->AsString(), "memo");
    EXPECT_TRUE(dataSet.FieldByName("E")->IsNull());  // a memo of one byte (the terminator) clears the field

    dataSet.Edit();
    TRUVVariant nothing(BaseType::Int32);
    nothing.AssignToField(*dataSet.FieldByName("I"));
    EXPECT_TRUE(dataSet.FieldByName("I")->IsNull());
    // The free function takes a pointer to the value, and a null pointer is an error of its own,
    // 30359, unlike a value that is null, which clears the field.
    EXPECT_EQ(NativeErrorOf([&] { AssignToField(nullptr, *dataSet.FieldByName("I")); }), 30359);
    dataSet.Cancel();
    dataSet.Close();
}

}  // namespace ruv

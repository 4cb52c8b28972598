// TVariant: the conversions as one table of (value, target) -> text or error.
#include "base/dataset/variant.h"

#include <gtest/gtest.h>

#include "base/datetime/datetime_format.h"

namespace {

// Drives the conversions of TVariant through one table: a row gives a value, the type code it
// should carry, a target and the expected text. Convert runs the conversion for the target and
// folds both outcomes, a result or a raised EVariantError, into one string, so failing conversions
// are compared the same way as working ones. A second test covers arrays of values and equality.
// The rows for dates lean on the program's format settings, which must put the month first for
// them to hold.
enum class Target { String, Wide, Integer, Int64, Double, Boolean, Date };

const char* TargetName(Target target) {
  switch (target) {
    case Target::String: return "String";
    case Target::Wide: return "Wide";
    case Target::Integer: return "Integer";
    case Target::Int64: return "Int64";
    case Target::Double: return "Double";
    case Target::Boolean: return "Boolean";
    case Target::Date: return "Date";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler that
  // checks enum switches can point out a target added without a name.
  return "";
}

// The converted value as text, or "error: <message>".
std::string Convert(const TVariant& value, Target target) {
  // Only EVariantError becomes text. Another exception type leaves the function and fails the test
  // instead of passing for an expected message.
  try {
    switch (target) {
      case Target::String: return value.AsString();
      // UTF-8 lets wide text be compared as a std::string: U+4E2D is expected as the three bytes
      // e4 b8 ad.
      case Target::Wide: return value.AsUtf8();
      case Target::Integer: return std::to_string(value.AsInteger());
      case Target::Int64: return std::to_string(value.AsInt64());
      case Target::Double: {
        char text[64];
        // Seventeen significant digits tell apart two different doubles, and %g drops trailing
        // zeros, so 1.5 still prints as "1.5".
        std::snprintf(text, sizeof text, "%.17g", value.AsDouble());
        return text;
      }
      case Target::Boolean: return value.AsBoolean() ? "true" : "false";
      // The hyphens are copied as they stand, but the colons come out as the settings' time
      // separator. "nn" is the code for minutes.
      case Target::Date: return FormatDateTime("yyyy-mm-dd hh:nn:ss", value.AsDateTime());
    }
  } catch (const EVariantError& error) {
    return std::string("error: ") + error.what();
  }
  return "";
}

}  // namespace

TEST(TVariantConversion, TableOfTypeCodesAndTargets) {
  struct Case {
    TVariant value;
    uint16_t code;
    Target target;
    std::string expected;
  };
  // Noon is half a day, which a double holds exactly, so the row to Double can expect 39479.5
  // without rounding noise.
  const TDateTime day = EncodeDateTime({2008, 2, 1}, {12, 0, 0, 0});
  // The pairs 2.5 to "2" and 3.5 to "4" together pin half-to-even rounding; either one alone would
  // also fit another rule. 1e10 lies above the 32-bit maximum of 2147483647, so it must fail for
  // Integer yet pass for Int64. The byte array row gives its length of 3 explicitly, since a plain
  // literal would end at the zero byte.
  const std::vector<Case> cases = {
      {TVariant(), varEmpty, Target::String, ""},
      {TVariant(), varEmpty, Target::Integer, "0"},
      {TVariant(), varEmpty, Target::Boolean, "false"},
      {TVariant::Null(), varNull, Target::String,
       "error: Could not convert variant of type (Null) into type (String)"},
      {TVariant::Null(), varNull, Target::Integer,
       "error: Could not convert variant of type (Null) into type (Integer)"},
      {TVariant::FromSmallint(-5), varSmallint, Target::String, "-5"},
      {TVariant::FromInteger(123456), varInteger, Target::Double, "123456"},
      {TVariant::FromSingle(0.5f), varSingle, Target::String, "0.5"},
      {TVariant::FromDouble(2.5), varDouble, Target::Integer, "2"},  // half to even
      {TVariant::FromDouble(3.5), varDouble, Target::Integer, "4"},
      {TVariant::FromDouble(1e10), varDouble, Target::Integer,
       "error: Could not convert variant of type (Double) into type (Integer)"},
      {TVariant::FromDouble(1e10), varDouble, Target::Int64, "10000000000"},
      {TVariant::FromDouble(1234.5), varDouble, Target::String, "1234.5"},
      {TVariant::FromCurrency(1.23456), varCurrency, Target::String, "1.2346"},
      {TVariant::FromDate(day), varDate, Target::Double, "39479.5"},
      {TVariant::FromDate(day), varDate, Target::String, "2/1/2008 12:00:00 PM"},
      {TVariant::FromWideString(u"\u00e9t\u00e9"), varOleStr, Target::String, "\xe9t\xe9"},
      {TVariant::FromWideString(u"\u4e2d"), varOleStr, Target::Wide, "\xe4\xb8\xad"},
      {TVariant::FromWideString(u" 42 "), varOleStr, Target::Integer, "42"},
      {TVariant::FromString("1,5"), varString, Target::Double, "1.5"},
      {TVariant::FromString("1.5"), varString, Target::Double, "1.5"},
      {TVariant::FromString("abc"), varString, Target::Double,
       "error: Could not convert variant of type (String) into type (Double)"},
      {TVariant::FromString("abc"), varString, Target::Integer,
       "error: Could not convert variant of type (String) into type (Integer)"},
      {TVariant::FromString("TRUE"), varString, Target::Boolean, "true"},
      {TVariant::FromString("0"), varString, Target::Boolean, "false"},
      {TVariant::FromString("yes"), varString, Target::Boolean,
       "error: Could not convert variant of type (String) into type (Boolean)"},
      {TVariant::FromString("2/1/2008 12:00:00 PM"), varString, Target::Date, "2008-02-01 12:00:00"},
      {TVariant::FromString("never"), varString, Target::Date,
       "error: Could not convert variant of type (String) into type (Date)"},
      {TVariant::FromBoolean(true), varBoolean, Target::String, "True"},
      {TVariant::FromBoolean(true), varBoolean, Target::Integer, "-1"},
      {TVariant::FromShortInt(-128), varShortInt, Target::String, "-128"},
      {TVariant::FromByte(255), varByte, Target::Boolean, "true"},
      {TVariant::FromWord(65535), varWord, Target::Int64, "65535"},
      {TVariant::FromLongWord(4294967295u), varLongWord, Target::Integer,
       "error: Could not convert variant of type (LongWord) into type (Integer)"},
      {TVariant::FromInt64(-9000000000LL), varInt64, Target::String, "-9000000000"},
      {TVariant::FromInteger(39479), varInteger, Target::Date, "2008-02-01 00:00:00"},
      {TVariant::FromBytes({'h', 'i', 0}), varByteArray, Target::String, std::string("hi\0", 3)},
      {TVariant::FromBytes({1}), varByteArray, Target::Integer,
       "error: Could not convert variant of type (Array of Byte) into type (Integer)"},
      {TVariant::FromArray({TVariant::FromInteger(1)}), varVariantArray, Target::String,
       "error: Could not convert variant of type (Array of Variant) into type (String)"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message. The trace ends with each pass of the loop, so it must
    // stay inside the body.
    SCOPED_TRACE(TVariant::TypeName(c.code) + " -> " + TargetName(c.target));
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch.
    EXPECT_EQ(c.value.VarType(), c.code);
    EXPECT_EQ(Convert(c.value, c.target), c.expected);
  }
}

TEST(TVariantConversion, ArraysCarrySeveralKeyValues) {
  const TVariant keys = TVariant::FromArray({TVariant::FromInteger(1), TVariant::FromString("x")});
  // ASSERT ends the test here on a wrong size, before the next line indexes item 1.
  ASSERT_EQ(keys.Items().size(), 2u);
  EXPECT_EQ(keys.Items()[1], TVariant::FromString("x"));
  // A value that is no array counts as a list of one, so code that walks key values needs no
  // separate case for a single key.
  EXPECT_EQ(TVariant::FromInteger(3).Items().size(), 1u);
  EXPECT_NE(TVariant::FromInteger(1), TVariant::FromSmallint(1));  // the type code counts
}

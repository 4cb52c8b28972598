// Tests of the typed value: the conversion matrix between all base types,
// writing and reading through the typed properties, raw access and the
// stream form.
#include "engine/base/variant.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/extended_float.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"
#include "base/datetime/datetime_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ruv {
namespace {

using Bytes = std::vector<uint8_t>;

// Fifteen significant digits hide the last bits of a double but show the rounding of a single:
// 1.23456 stored as a single reads 1.23456001281738. The text comes from snprintf, so
// DefaultFormatSettings has no influence on it.
std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// A stored value as a short readable text, by its base type.
std::string Render(const uint8_t* data, int32_t size, TRUVBaseFieldType type)
{
    // The case numbers are the base types in the order listed at MatrixRow. Multi-byte numbers are
    // read as little-endian, the form in which values are stored.
    switch (type) {
    case 1:
    case 3:
    case 19:
        // The size counts the terminator, so it must be at least 1 here. A failed EXPECT only
        // records the failure, and the text is still returned without its last byte.
        EXPECT_EQ(data[size - 1], 0) << "ANSI text ends in a zero byte";
        return std::string(reinterpret_cast<const char*>(data), size_t(size - 1));
    case 2:
    case 4:
    case 20: {
        EXPECT_EQ(size % 2, 0);
        EXPECT_EQ(LoadUInt16LE(data + size - 2), 0) << "wide text ends in a two-byte zero";
        std::string text;
        // Stops before the two-byte terminator: for the wide text 12, size is 6 and i takes 0 and
        // 2. Each unit is cut to one char, which suits the plain ASCII texts of the matrix.
        for (int32_t i = 0; i + 2 < size; i += 2)
            text.push_back(char(LoadUInt16LE(data + i)));
        return text;
    }
    case 5:
        // The cast restores the sign: the byte 0xFB reads as -5, while type 9 prints the same byte
        // as 251.
        return std::to_string(int8_t(data[0]));
    case 6:
        return std::to_string(LoadInt16LE(data));
    case 7:
        return std::to_string(LoadInt32LE(data));
    case 8:
        return std::to_string(LoadInt64LE(data));
    case 9:
        return std::to_string(data[0]);
    case 10:
        return std::to_string(LoadUInt16LE(data));
    case 11:
        return std::to_string(LoadUInt32LE(data));
    case 12:
        return Number(LoadFloatLE(data));
    case 13:
    case 22:
        return Number(LoadDoubleLE(data));
    case 14:
        return Number(ExtendedToDouble(data));
    // The prefixes d:, t: and dt: keep dates and times apart from plain integers in the expected
    // texts, since a date and a time are both 32-bit numbers.
    case 15:
        return "d:" + std::to_string(LoadInt32LE(data));
    case 16:
        return "t:" + std::to_string(LoadInt32LE(data));
    case 17:
        // The day comes first and the milliseconds follow at offset 4, as Stamp writes them.
        return "dt:" + std::to_string(LoadInt32LE(data)) + "/" + std::to_string(LoadInt32LE(data + 4));
    // Prints every byte, terminators included, so the ANSI text 12 turned into a BLOB reads
    // b:313200.
    case 18: {
        std::string hex = "b:";
        char two[3];
        for (int32_t i = 0; i < size; ++i) {
            std::snprintf(two, sizeof two, "%02X", data[i]);
            hex += two;
        }
        return hex;
    }
    case 21:
        // A boolean takes two bytes, with -1 for true and 0 for false. Another number gives a text
        // that matches no expected entry, so a true stored as 1 would be noticed.
        return LoadInt16LE(data) == -1 ? "T" : (LoadInt16LE(data) == 0 ? "F" : "bad boolean");
    // Types 0, 23 and 24 end up here. The matrix expects an error for them, so a conversion that
    // wrongly succeeded would show as a question mark.
    default:
        return "?";
    }
}

// The outcome of one conversion: the rendered value or "E" + native error.
std::string Outcome(const Bytes& source, TRUVBaseFieldType from, TRUVBaseFieldType to)
{
    try {
        int32_t size = 0;
        // ConvertBuffer hands back a block the caller must free and reports its length through
        // size. The last argument is the length of the source, which also bounds texts that lack a
        // terminator.
        void* block = ConvertBuffer(source.data(), from, to, size, int32_t(source.size()));
        // The text is built before the block is released, since Render reads the block directly.
        const std::string text = Render(static_cast<uint8_t*>(block), size, to);
        MemoryManager.FreeAndNillMem(block);
        return text;
    } catch (const ERUVException& error) {
        // When ConvertBuffer raises, no block was returned, so there is nothing to free on this
        // path.
        return "E" + std::to_string(error.NativeError());
    }
}

// Adds the terminator that counts as part of a stored text: 12 becomes the three bytes 31 32 00.
Bytes Ansi(const std::string& text)
{
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// Widens by adding a zero high byte, which is right for ASCII only. The text 12 becomes 31 00 32
// 00 00 00.
Bytes Wide(const std::string& text)
{
    Bytes bytes;
    for (char c : text) {
        bytes.push_back(uint8_t(c));
        bytes.push_back(0);
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// Writes the low bytes first, in two's complement: 300 in four bytes is 2C 01 00 00, and -5 in one
// byte is FB. Higher bits that do not fit are dropped. The width must not exceed 8, because a
// 64-bit number cannot be shifted by 64 or more.
Bytes Int(int64_t value, int width)
{
    Bytes bytes(static_cast<size_t>(width), 0);
    for (int i = 0; i < width; ++i)
        bytes[size_t(i)] = uint8_t(uint64_t(value) >> (8 * i));
    return bytes;
}

Bytes Float32(float value)
{
    Bytes bytes(4);
    StoreFloatLE(bytes.data(), value);
    return bytes;
}

Bytes Float64(double value)
{
    Bytes bytes(8);
    StoreDoubleLE(bytes.data(), value);
    return bytes;
}

// The ten bytes are filled from a double, so the value carries no more than double precision.
Bytes Float80(double value)
{
    Bytes bytes(10);
    DoubleToExtended(value, bytes.data());
    return bytes;
}

// Builds a stored date-time: the day number in the first four bytes, then the milliseconds of the
// day.
Bytes Stamp(int32_t day, int32_t ms)
{
    Bytes bytes(8);
    StoreInt32LE(bytes.data(), day);
    StoreInt32LE(bytes.data() + 4, ms);
    return bytes;
}

// One source value with its outcome for each target type. The entry for a target stands at index
// target - 1, because type 0 has no column, and label names the row in failure messages.
struct MatrixRow {
    const char* label;
    TRUVBaseFieldType type;
    Bytes value;
    // Targets 1-24: Char WideChar Varchar WideVarchar ShortInt SmallInt
    // Integer LargeInt Byte Word Cardinal Single Double Extended Date Time
    // DateTime BLOB Memo WideMemo Boolean Currency Bytes VarBytes.
    std::vector<std::string> expected;
};

const char* const E1 = "E30051";  // a step failed
const char* const E2 = "E30052";  // no conversion, or an empty text

// An entry is either the text Render gives for the result or an error text, as Outcome returns it.
// Texts become false for the boolean target unless they read 1 or TRUE, so even x gives F and not
// an error.
std::vector<MatrixRow> MatrixRows()
{
    // A date without a day still converts as a plain number, so its text is needed for the numeric
    // targets as well as for the d: and dt: entries.
    const std::string noDay = std::to_string(EmptyStoredDate);
    // The text 12 is read as twelve o'clock: 12 * 3600000 = 43200000 milliseconds. The day 693594
    // is the stored form of TDateTime day 0, so a time text alone lands on that day.
    const std::string dt12 = "dt:693594/43200000";
    // A number out of the target's range gives E1, as 300 does for a byte. An integer turned into
    // a date-time becomes the day with time -1, while a float also fills the time: 2.75 gives day
    // 2 and 0.75 * 86400000 = 64800000. With -2.75 both parts are negative. Boolean true is stored
    // as -1 but converts to the number 1. Currency is rounded to four decimals only as text, so
    // 1.23456 reads 1.2346 there and stays 1.23456 as a double.
    return {
        {"ANSI text 12", 1, Ansi("12"),
         {"12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", E1, "t:43200000", dt12,
          "b:313200", "12", "12", "F", "12", E2, E2}},
        {"wide text 12", 2, Wide("12"),
         {"12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", E1, "t:43200000", dt12,
          "b:310032000000", "12", "12", "F", "12", E2, E2}},
        {"varchar x", 3, Ansi("x"),
         {"x", "x", "x", "x", E1, E1, E1, E1, E1, E1, E1, E1, E1, E1, E1, E1, E1, "b:7800", "x", "x", "F", E1, E2, E2}},
        {"wide varchar TRUE", 4, Wide("TRUE"),
         {"TRUE", "TRUE", "TRUE", "TRUE", E1, E1, E1, E1, E1, E1, E1, E1, E1, E1, E1, E1, E1, "b:54005200550045000000",
          "TRUE", "TRUE", "T", E1, E2, E2}},
        {"varchar date", 3, Ansi("9/3/1999"),
         {"9/3/1999", "9/3/1999", "9/3/1999", "9/3/1999", E1, E1, E1, E1, E1, E1, E1, E1, E1, E1, "d:730000", E1,
          "dt:730000/0", "b:392F332F3139393900", "9/3/1999", "9/3/1999", "F", E1, E2, E2}},
        {"varchar 1.5", 3, Ansi("1.5"),
         {"1.5", "1.5", "1.5", "1.5", E1, E1, E1, E1, E1, E1, E1, "1.5", "1.5", "1.5", E1, E1, E1, "b:312E3500",
          "1.5", "1.5", "F", "1.5", E2, E2}},
        {"shortint -5", 5, Int(-5, 1),
         {"-5", "-5", "-5", "-5", "-5", "-5", "-5", "-5", E1, E1, E1, "-5", "-5", "-5", "d:-5", "t:-5", "dt:-5/-1", E2,
          E2, E2, "T", "-5", E2, E2}},
        {"smallint 0", 6, Int(0, 2),
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "d:0", "t:0", "dt:0/-1", E2, E2, E2,
          "F", "0", E2, E2}},
        {"integer 300", 7, Int(300, 4),
         {"300", "300", "300", "300", E1, "300", "300", "300", E1, "300", "300", "300", "300", "300", "d:300", "t:300",
          "dt:300/-1", E2, E2, E2, "T", "300", E2, E2}},
        {"largeint 5000000000", 8, Int(5000000000LL, 8),
         {"5000000000", "5000000000", "5000000000", "5000000000", E1, E1, E1, "5000000000", E1, E1, E1, "5000000000",
          "5000000000", "5000000000", E1, E1, E1, E2, E2, E2, "T", "5000000000", E2, E2}},
        {"byte 200", 9, Int(200, 1),
         {"200", "200", "200", "200", E1, "200", "200", "200", "200", "200", "200", "200", "200", "200", "d:200",
          "t:200", "dt:200/-1", E2, E2, E2, "T", "200", E2, E2}},
        {"word 65535", 10, Int(65535, 2),
         {"65535", "65535", "65535", "65535", E1, E1, "65535", "65535", E1, "65535", "65535", "65535", "65535",
          "65535", "d:65535", "t:65535", "dt:65535/-1", E2, E2, E2, "T", "65535", E2, E2}},
        {"cardinal max", 11, Int(4294967295LL, 4),
         {"4294967295", "4294967295", "4294967295", "4294967295", E1, E1, E1, "4294967295", E1, E1, "4294967295",
          "4294967296", "4294967295", "4294967295", E1, E1, E1, E2, E2, E2, "T", "4294967295", E2, E2}},
        {"single 2.75", 12, Float32(2.75f),
         {"2.75", "2.75", "2.75", "2.75", "2", "2", "2", "2", "2", "2", "2", "2.75", "2.75", "2.75", "d:2", "t:2",
          "dt:2/64800000", E2, E2, E2, "T", "2.75", E2, E2}},
        {"double -2.75", 13, Float64(-2.75),
         {"-2.75", "-2.75", "-2.75", "-2.75", "-2", "-2", "-2", "-2", E1, E1, E1, "-2.75", "-2.75", "-2.75", "d:-2",
          "t:-2", "dt:-2/-64800000", E2, E2, E2, "T", "-2.75", E2, E2}},
        {"extended 1e10", 14, Float80(1e10),
         {"10000000000", "10000000000", "10000000000", "10000000000", E1, E1, E1, "10000000000", E1, E1, E1,
          "10000000000", "10000000000", "10000000000", E1, E1, E1, E2, E2, E2, "T", "10000000000", E2, E2}},
        {"date 1999-09-03", 15, Int(730000, 4),
         {"9/3/1999", "9/3/1999", "9/3/1999", "9/3/1999", E1, E1, "730000", "730000", E1, E1, "730000", "730000",
          "730000", "730000", "d:730000", "t:730000", "dt:730000/-1", E2, E2, E2, "T", "730000", E2, E2}},
        {"date without a day", 15, Int(EmptyStoredDate, 4),
         {E2, E2, E2, E2, E1, E1, noDay, noDay, E1, E1, E1, noDay, noDay, noDay, "d:" + noDay, "t:-73883648",
          "dt:" + noDay + "/-1", E2, E2, E2, "F", noDay, E2, E2}},
        {"time noon", 16, Int(43200000, 4),
         {"12:00:00 PM", "12:00:00 PM", "12:00:00 PM", "12:00:00 PM", E1, E1, "43200000", "43200000", E1, E1,
          "43200000", "43200000", "43200000", "43200000", "d:43200000", "t:43200000", "dt:" + noDay + "/43200000", E2,
          E2, E2, "T", "43200000", E2, E2}},
        {"time without a time", 16, Int(-1, 4),
         {E2, E2, E2, E2, "-1", "-1", "-1", "-1", E1, E1, E1, "-1", "-1", "-1", "d:-1", "t:-1", "dt:" + noDay + "/-1",
          E2, E2, E2, "F", "-1", E2, E2}},
        {"date-time", 17, Stamp(730000, 43200000),
         {"9/3/1999 12:00:00 PM", "9/3/1999 12:00:00 PM", "9/3/1999 12:00:00 PM", "9/3/1999 12:00:00 PM", E1, E1,
          "730000", "730000", E1, E1, "730000", "730000.5", "730000.5", "730000.5", "d:730000", "t:43200000",
          "dt:730000/43200000", E2, E2, E2, "T", "730000.5", E2, E2}},
        {"empty date-time", 17, Stamp(EmptyStoredDate, -1),
         {E2, E2, E2, E2, E1, E1, noDay, noDay, E1, E1, E1, "0", "0", "0", "d:" + noDay, "t:-1", "dt:" + noDay + "/-1",
          E2, E2, E2, "F", "0", E2, E2}},
        {"BLOB 12", 18, Ansi("12"),
         {"12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", E1, "t:43200000", dt12,
          "b:313200", "12", "12", "F", "12", E2, E2}},
        {"memo 1", 19, Ansi("1"),
         {"1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", E1, "t:3600000", "dt:693594/3600000",
          "b:3100", "1", "1", "T", "1", E2, E2}},
        {"wide memo 12", 20, Wide("12"),
         {"12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", "12", E1, "t:43200000", dt12,
          "b:310032000000", "12", "12", "F", "12", E2, E2}},
        {"boolean true", 21, Int(-1, 2),
         {"True", "True", "True", "True", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", E2, E2, E2, E2, E2, E2, "T",
          E2, E2, E2}},
        {"boolean false", 21, Int(0, 2),
         {"False", "False", "False", "False", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", E2, E2, E2, E2, E2, E2,
          "F", E2, E2, E2}},
        {"currency 1.23456", 22, Float64(1.23456),
         {"1.2346", "1.2346", "1.2346", "1.2346", "1", "1", "1", "1", "1", "1", "1", "1.23456001281738", "1.23456",
          "1.23456", E2, E2, E2, E2, E2, E2, "T", "1.23456", E2, E2}},
        {"bytes", 23, Bytes{1, 2, 3},
         {E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2}},
        {"varbytes", 24, Bytes{1, 2, 3},
         {E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2}},
        {"no type", 0, Int(7, 4),
         {E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2, E2}},
    };
}

TEST(ConvertBuffer, MatrixOfEveryPairOfTypes)
{
    // Every source base type appears at least once, every target in each row.
    bool sourceSeen[25] = {};
    for (const MatrixRow& row : MatrixRows()) {
        // This has to be an ASSERT: the loop below indexes expected up to 23, and a shorter row
        // would be read past its end.
        ASSERT_EQ(row.expected.size(), 24u) << row.label;
        sourceSeen[row.type] = true;
        for (TRUVBaseFieldType target = 1; target <= 24; ++target)
            EXPECT_EQ(Outcome(row.value, row.type, target), row.expected[size_t(target - 1)])
                << row.label << " -> " << BaseTypeToSQLName(target);
        // Type 0 is not a column of the matrix, so it is checked here; it gives E2 for every
        // source, even where other targets give E1.
        EXPECT_EQ(Outcome(row.value, row.type, 0), E2) << row.label << " -> no type";
    }
    // Starts at 0, so the row without a type is required too. A base type added to the range needs
    // a row of its own here and a longer sourceSeen.
    for (int type = 0; type <= 24; ++type)
        EXPECT_TRUE(sourceSeen[type]) << "no row for source type " << type;
}

TEST(ConvertBuffer, FailuresNameBothTypes)
{
    const Bytes source = Int(300, 4);
    int32_t size = 0;
    try {
        // 300 does not fit in a byte, whose limit is 255. The conversion exists but fails on this
        // value, hence 30051. No source size is passed here, so the parameter has a default.
        ConvertBuffer(source.data(), BaseType::Int32, BaseType::UInt8, size);
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_STREQ(error.what(), "Cannot cast from 'SIGNEDINT32' to 'UNSIGNEDINT8' - Native error: 30051");
    }
    try {
        // The temporary vector lives until the end of the full expression, so its data stays valid
        // during the call. Boolean to currency has no conversion at all, hence 30052 whatever the
        // value is.
        ConvertBuffer(Int(-1, 2).data(), BaseType::Boolean, BaseType::Currency, size);
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_STREQ(error.what(), "Cannot cast from 'LOGICAL' to 'CURRENCY' - Native error: 30052");
    }
}

TEST(ConvertBuffer, NumberTextsFollowTheDecimalSeparatorOnlyWhereTheyShould)
{
    // The format settings are shared by the whole process and must be put back before the test
    // ends. The checks in between are EXPECTs, because a failed ASSERT would return before the
    // restore.
    const TFormatSettings saved = DefaultFormatSettings();
    TFormatSettings german = saved;
    german.decimalSeparator = ',';
    SetDefaultFormatSettings(german);
    // Float reading always takes a point; writing and currency reading use
    // the current separator.
    EXPECT_EQ(Outcome(Ansi("1.5"), BaseType::VarAnsi, BaseType::Double), "1.5");
    // With the comma as current separator this text is still refused for a double, while the
    // currency line below accepts 2,25.
    EXPECT_EQ(Outcome(Ansi("1,5"), BaseType::VarAnsi, BaseType::Double), E1);
    EXPECT_EQ(Outcome(Float64(1.5), BaseType::Double, BaseType::VarAnsi), "1,5");
    EXPECT_EQ(Outcome(Ansi("2,25"), BaseType::VarAnsi, BaseType::Currency), "2.25");
    EXPECT_EQ(Outcome(Float64(2.25), BaseType::Currency, BaseType::VarAnsi), "2,25");
    SetDefaultFormatSettings(saved);

    EXPECT_EQ(Outcome(Float64(1e20), BaseType::Double, BaseType::VarAnsi), "1E20");
    EXPECT_EQ(Outcome(Float64(1.5e-7), BaseType::Double, BaseType::VarAnsi), "1.5E-7");
    // The sum is 0.30000000000000004 as a double; the written text is rounded and reads 0.3.
    EXPECT_EQ(Outcome(Float64(0.1 + 0.2), BaseType::Double, BaseType::VarAnsi), "0.3");
    // Blanks around the number are accepted, and a leading dollar sign marks hexadecimal, so $FF
    // is 255.
    EXPECT_EQ(Outcome(Ansi(" 42 "), BaseType::VarAnsi, BaseType::Int32), "42");
    EXPECT_EQ(Outcome(Ansi("$FF"), BaseType::VarAnsi, BaseType::Int32), "255");
    EXPECT_EQ(Outcome(Ansi("-9223372036854775808"), BaseType::VarAnsi, BaseType::Int64), "-9223372036854775808");
    // One above the largest 64-bit signed integer, so the overflow must raise and not wrap around
    // to the negative value of the line before.
    EXPECT_EQ(Outcome(Ansi("9223372036854775808"), BaseType::VarAnsi, BaseType::Int64), E1);
    EXPECT_EQ(Outcome(Ansi("inf"), BaseType::VarAnsi, BaseType::Double), E1);
    // A single reaches only about 3.4e38. The conversion raises here instead of storing an
    // infinity.
    EXPECT_EQ(Outcome(Float64(1e300), BaseType::Double, BaseType::Single), E1);
}

TEST(ConvertBuffer, TextSourceIsNotReadPastItsSize)
{
    // A BLOB without a zero byte ends at its size.
    const Bytes blob = {'4', '2'};
    // Outcome passes the vector's size, 2, and that is the only thing that ends this text.
    EXPECT_EQ(Outcome(blob, BaseType::Blob, BaseType::Int32), "42");
}

TEST(Variant, NewValueAndClear)
{
    TRUVVariant value(BaseType::Int32);
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(value.DataType, BaseType::Int32);
    // The flag is a whole byte, 255 for null, and the same byte appears second in the stream form.
    EXPECT_EQ(value.NullFlag, 255);
    EXPECT_FALSE(value.IsReference);
    value.SetAsInteger(5);
    EXPECT_FALSE(value.IsNull());
    value.SetNull();
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(value.DataSize, 4) << "SetNull keeps the data until the next write";
    // Clear goes further than SetNull: it drops the block and its size, and it also gives the
    // value a new type.
    value.Clear(BaseType::Double);
    EXPECT_EQ(value.Data, nullptr);
    EXPECT_EQ(value.DataSize, 0);
    EXPECT_EQ(value.DataType, BaseType::Double);
    try {
        value.GetAsDouble();
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_EQ(error.NativeError(), 30016);
    }
    EXPECT_THROW(value.CheckNotNull(), ERUVException);
}

TEST(Variant, TextWritesAndTheirSizes)
{
    TRUVVariant value;
    value.SetAsString("");
    EXPECT_TRUE(value.IsNull()) << "an empty text never becomes data";
    // The untyped value takes the type of the write even though the empty text leaves it null.
    EXPECT_EQ(value.DataType, BaseType::VarAnsi);
    value.SetAsString("abc");
    // Three characters and the terminator. GetTextLength leaves the terminator out, so the two
    // numbers differ by one.
    EXPECT_EQ(value.DataSize, 4);
    EXPECT_EQ(value.GetTextLength(), 3);
    EXPECT_EQ(value.GetAsWideString(), u"abc");

    TRUVVariant wide;
    wide.SetAsWideString(u"h\u00e9llo");
    EXPECT_EQ(wide.DataType, BaseType::VarWide);
    // Five two-byte units and a two-byte terminator: 5 * 2 + 2 = 12. The text length counts units,
    // not bytes.
    EXPECT_EQ(wide.DataSize, 12);
    EXPECT_EQ(wide.GetTextLength(), 5);
    EXPECT_EQ(wide.GetAsString(), "h\xe9llo") << "narrowed to Windows-1252";
}

TEST(Variant, WritesConvertIntoTheValuesOwnType)
{
    TRUVVariant value(BaseType::Int32);
    value.SetAsString("12");
    EXPECT_EQ(value.DataType, BaseType::Int32);
    EXPECT_EQ(value.GetAsInteger(), 12);
    try {
        value.SetAsString("x");
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_EQ(error.NativeError(), 30051);
    }
    // A failed write loses the old 12 and leaves null, but the value keeps its type. ConvertTo
    // behaves differently and keeps the old data when it fails.
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(value.DataType, BaseType::Int32);

    // A same-type write reuses the owned block in place.
    value.SetAsInteger(1);
    const uint8_t* block = value.Data;
    value.SetAsInteger(2);
    EXPECT_EQ(value.Data, block);
    EXPECT_EQ(value.GetAsInteger(), 2);
}

TEST(Variant, TypedGettersConvert)
{
    TRUVVariant value;
    value.SetAsDouble(2.75);
    EXPECT_EQ(value.GetAsInteger(), 2);
    const TRUVStoredDateTime stamp = value.GetAsStoredDateTime();
    // A double becomes a stored day as it stands, without the 693594 days that SetAsDate adds. The
    // fraction gives 0.75 * 86400000 = 64800000 milliseconds.
    EXPECT_EQ(stamp.Date, 2);
    EXPECT_EQ(stamp.Time, 64800000);
    EXPECT_EQ(value.GetAsString(), "2.75");

    TRUVVariant dateTime;
    dateTime.SetAsStoredDateTime({730000, 43200000});
    // The reverse of the split above: 43200000 / 86400000 = 0.5 is added to the day number.
    EXPECT_EQ(dateTime.GetAsDouble(), 730000.5);

    TRUVVariant boolean;
    for (const char* yes : {"1", "TRUE", "true", "TrUe"}) {
        // Type 0 removes the type, so each text is stored as text again and converted only by
        // GetAsBoolean. With a boolean type the write itself would convert.
        boolean.Clear(0);
        boolean.SetAsString(yes);
        EXPECT_TRUE(boolean.GetAsBoolean()) << yes;
    }
    // Other texts count as false and raise nothing, not even yes or a lone T.
    for (const char* no : {"yes", "0", "T"}) {
        boolean.Clear(0);
        boolean.SetAsString(no);
        EXPECT_FALSE(boolean.GetAsBoolean()) << no;
    }

    TRUVVariant date;
    date.SetAsDate(36406.0);
    // The stored day is the TDateTime day plus 693594: 36406 + 693594 = 730000, which is 3
    // September 1999.
    EXPECT_EQ(date.GetAsStoredDate(), 730000);
    EXPECT_EQ(date.GetAsDate(), 36406.0);
    TRUVVariant noDate;
    noDate.SetAsStoredDate(EmptyStoredDate);
    // The value is not null here: it holds the marker for a missing day, which has no text form,
    // so reading it as text raises.
    EXPECT_THROW(noDate.GetAsString(), ERUVException);

    TRUVVariant extended;
    extended.SetAsExtended(1.0 / 3.0);
    EXPECT_EQ(extended.DataSize, 10);
    // Exact equality is right, because the 64-bit significand of the ten-byte form holds every bit
    // of a double's 53.
    EXPECT_EQ(extended.GetAsExtended(), 1.0 / 3.0);
}

TEST(Variant, ConvertToAndSetDataType)
{
    TRUVVariant value;
    value.SetAsString("300");
    value.ConvertTo(BaseType::Int32);
    EXPECT_EQ(value.DataType, BaseType::Int32);
    EXPECT_EQ(value.GetAsInteger(), 300);
    EXPECT_THROW(value.ConvertTo(BaseType::UInt8), ERUVException);
    EXPECT_EQ(value.DataType, BaseType::Int32) << "a failed ConvertTo leaves the value as it was";
    EXPECT_EQ(value.GetAsInteger(), 300);

    // The same impossible step from 300 to a byte, but here the type changes and the data is lost
    // without an exception. Callers that need the old value must use ConvertTo.
    value.SetDataType(BaseType::UInt8);
    EXPECT_EQ(value.DataType, BaseType::UInt8);
    EXPECT_TRUE(value.IsNull()) << "SetDataType swallows the failure and leaves null";

    TRUVVariant empty;
    empty.SetDataType(BaseType::Double);
    EXPECT_EQ(empty.DataType, BaseType::Double);
    // A null value has no data that could fail to convert, so only its type changes.
    empty.ConvertTo(BaseType::Int16);
    EXPECT_EQ(empty.DataType, BaseType::Int16);
    EXPECT_TRUE(empty.IsNull());
}

TEST(Variant, RawAccessAssignAndReferences)
{
    uint8_t bytes[4];
    StoreInt32LE(bytes, 77);
    TRUVVariant reference;
    // The false asks for no copy: the value points straight at bytes, which must outlive it or its
    // next write.
    reference.SetData(bytes, 4, false, BaseType::Int32);
    EXPECT_TRUE(reference.IsReference);
    EXPECT_EQ(reference.Data, bytes);
    EXPECT_EQ(reference.GetAsInteger(), 77);
    // Writing a referenced value never writes into the referenced bytes.
    reference.SetAsInteger(5);
    EXPECT_FALSE(reference.IsReference);
    EXPECT_EQ(LoadInt32LE(bytes), 77);

    TRUVVariant copy;
    copy.SetData(bytes, 4, true, BaseType::Int32);
    EXPECT_FALSE(copy.IsReference);
    EXPECT_NE(copy.Data, bytes);

    TRUVVariant byReference;
    // Both values now share one block, which copy still owns. byReference is declared later and so
    // destroyed first, and it never outlives the block it points to.
    byReference.Assign(copy, false);
    EXPECT_EQ(byReference.Data, copy.Data);
    EXPECT_TRUE(byReference.IsReference);
    TRUVVariant byCopy;
    byCopy.Assign(copy, true);
    EXPECT_NE(byCopy.Data, copy.Data);
    EXPECT_EQ(byCopy.GetAsInteger(), 77);

    uint8_t out[4] = {};
    EXPECT_TRUE(copy.CopyDataTo(out, 4));
    EXPECT_EQ(LoadInt32LE(out), 77);
    try {
        // The second argument is the room in the target. Three bytes are too few for the four
        // stored, and this raises 20056 instead of copying a part.
        copy.CopyDataTo(out, 3);
        FAIL();
    } catch (const ERUVException& error) {
        EXPECT_EQ(error.NativeError(), 20056);
    }
    TRUVVariant null;
    // A null value copies nothing and reports that by returning false, not by raising.
    EXPECT_FALSE(null.CopyDataTo(out, -1));

    TRUVVariant sized;
    // Setting a size is enough to make the value non-null, before any content is written; size 0
    // makes it null again.
    sized.SetSize(3);
    EXPECT_FALSE(sized.IsNull());
    EXPECT_EQ(sized.DataSize, 3);
    sized.SetSize(0);
    EXPECT_TRUE(sized.IsNull());
}

// Returns the stream form as a plain vector. The bytes are copied out because the stream and its
// memory end with this function.
std::vector<uint8_t> SavedVariant(const TRUVVariant& value)
{
    TRUVMemoryStream stream;
    value.SaveToStream(stream);
    return std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.GetSize());
}

TEST(VariantStream, LayoutAndRoundTrip)
{
    TRUVVariant null(BaseType::Int32);
    // A null value takes two bytes, the type and the flag. No size follows, so a reader must look
    // at the flag before it reads on.
    EXPECT_EQ(SavedVariant(null), (Bytes{7, 255}));

    TRUVVariant text;
    text.SetAsString("ab");
    // The type 3, the flag 0, the size as four little-endian bytes, then the data with its
    // terminator, which the size of 3 includes.
    EXPECT_EQ(SavedVariant(text), (Bytes{3, 0, 3, 0, 0, 0, 'a', 'b', 0}));

    // Two values are written one after the other, nine bytes and then two. The second load
    // succeeds only if the first consumes exactly its own bytes.
    TRUVMemoryStream stream;
    text.SaveToStream(stream);
    null.SaveToStream(stream);
    stream.SetPosition(0);
    TRUVVariant loaded;
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.DataType, BaseType::VarAnsi);
    EXPECT_EQ(loaded.GetAsString(), "ab");
    EXPECT_FALSE(loaded.IsReference);
    // Loads over a value that holds text: both the old type and the old data must be replaced.
    loaded.LoadFromStream(stream);
    EXPECT_EQ(loaded.DataType, BaseType::Int32);
    EXPECT_TRUE(loaded.IsNull());
}

TEST(VariantStream, ShortReadsRaiseTheirOwnNumbers)
{
    const Bytes full = {7, 0, 4, 0, 0, 0, 1, 2, 3, 4};
    // Each pair is a length at which the record is cut and the error it must raise: 0 lacks the
    // type, 1 lacks the flag, 4 leaves two of the four size bytes, and 8 leaves two of the four
    // data bytes.
    const std::vector<std::pair<size_t, int32_t>> cuts = {{0, 10183}, {1, 10184}, {4, 10185}, {8, 10186}};
    for (const auto& [length, code] : cuts) {
        TRUVMemoryStream stream;
        stream.Write(full.data(), int32_t(length));
        stream.SetPosition(0);
        TRUVVariant value;
        try {
            value.LoadFromStream(stream);
            FAIL() << length;
        } catch (const ERUVException& error) {
            EXPECT_EQ(error.NativeError(), code) << length;
        }
    }
    // A huge size is refused before anything is allocated.
    const Bytes huge = {7, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1};
    TRUVMemoryStream stream;
    stream.Write(huge.data(), int32_t(huge.size()));
    stream.SetPosition(0);
    TRUVVariant value;
    try {
        value.LoadFromStream(stream);
        FAIL();
    } catch (const ERUVException& error) {
        // The size field reads 2147483647 with a single byte left behind it, and it raises the
        // same number as data that was cut short.
        EXPECT_EQ(error.NativeError(), 10186);
    }
}

}  // namespace
}  // namespace ruv

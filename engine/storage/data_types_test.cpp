// Type table, sizes, predicates, stored dates and the same-type value
// comparison. Day numbers and times are checked against Python's datetime.
#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/extended_float.h"
#include "engine/base/memory.h"
#include "engine/base/test_support.h"
#include "engine/base/test_support.h"
#include "engine/collation/collation.h"
#include "engine/storage/value_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

TEST(TypeTable, MapsNamesAndNumbersByTheFirstMatchingRow)
{
    EXPECT_EQ(FieldTypeToAdvancedType(ftString), AdvancedType::Varchar);
    EXPECT_EQ(FieldTypeToAdvancedType(ftFixedChar), AdvancedType::Char);
    EXPECT_EQ(FieldTypeToAdvancedType(ftParadoxOle), AdvancedType::BLOB);
    EXPECT_EQ(FieldTypeToAdvancedType(ftTimeStamp), AdvancedType::TimeStamp);
    EXPECT_EQ(FieldTypeToAdvancedType(ftDBaseOle), AdvancedType::BLOB);
    EXPECT_EQ(AdvancedTypeToSQLName(31), "BLOB");
    EXPECT_EQ(AdvancedTypeToFieldType(31), ftBlob);
    EXPECT_EQ(BaseTypeToSQLName(7), "SIGNEDINT32");
    EXPECT_EQ(AdvancedTypeToFieldType(35), ftMemo);
    EXPECT_EQ(AdvancedTypeToFieldType(11), ftLargeint);
    // Advanced types 27 and 28 both have base type 17, so the reverse lookup has to settle on one
    // of them.
    EXPECT_EQ(BaseTypeToAdvancedType(17), AdvancedType::DateTime);
    EXPECT_EQ(AdvancedTypeToBaseType(AdvancedType::AutoInc), BaseType::Int32);
    // Lookups by number answer 0 for numbers outside 1 to 35 instead of raising; the name lookups
    // answer "Unknown".
    EXPECT_EQ(AdvancedTypeToBaseType(0), 0);
    EXPECT_EQ(AdvancedTypeToBaseType(36), 0);
    EXPECT_EQ(BaseTypeToAdvancedType(25), 0);
    EXPECT_EQ(AdvancedTypeToFieldType(0), ftUnknown);
    EXPECT_EQ(AdvancedTypeToSQLName(99), "Unknown");
    EXPECT_EQ(SQLNameToAdvancedType("varchar2"), AdvancedType::Varchar);
    EXPECT_EQ(SQLNameToAdvancedType("Float"), AdvancedType::Double);
    // An SQL name without a row gives 0, which callers must treat as no type.
    EXPECT_EQ(SQLNameToAdvancedType("NUMBER"), 0);
    // Unlike the lookups by number, a field type without a row raises. The exception is caught by
    // hand because the message is checked as well as the number; it carries the field type's own
    // number, 8.
    try {
        FieldTypeToAdvancedType(ftBCD);
        FAIL() << "ftBCD has no row";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 30289);
        EXPECT_NE(std::string(e.what()).find("Unknown DataType: '8'"), std::string::npos) << e.what();
    }
}

TEST(TypeTable, EveryAdvancedTypeHasOneBaseTypeAsDeclared)
{
    // Indexed by advanced type; entry 0 stands for no type. Entries 2 and 3 cross over because the
    // advanced numbers put the variable ANSI type before the fixed wide one, while the base
    // numbers list both fixed types first. The auto-increment types 12 to 19 fall back on the
    // plain integers 5 to 11, with 7 used twice.
    const uint8_t expectedBase[36] = {0,  1,  3,  2,  4,  5,  6,  7,  8,  9,  10, 11, 7,  5,  6,  7,  8,  9,
                                      10, 11, 12, 13, 14, 21, 22, 15, 16, 17, 17, 23, 24, 18, 18, 19, 19, 20};
    for (int type = 0; type <= 35; ++type)
        EXPECT_EQ(AdvancedTypeToBaseType(static_cast<uint8_t>(type)), expectedBase[type]) << "advanced " << type;
    // Walks the table itself, so several rows for one advanced type cannot disagree about its base
    // type.
    for (const TSQLFieldType& row : SQLFieldTypes)
        EXPECT_EQ(AdvancedTypeToBaseType(row.AdvancedType), row.BaseType) << row.Name;
}

TEST(TypeTable, BaseTypeSizes)
{
    // Indexed by base type, for a declared length of 10. Types 1 and 3 add a one-byte terminator
    // (11), types 2 and 4 take two bytes a character plus a two-byte terminator (22), and 23 and
    // 24 take the 10 bytes with nothing added. The 10 at entry 14 is the width of an extended
    // float, and the BLOB types 18 to 20 take 8 bytes.
    const int32_t fixedSizes[25] = {0, 11, 22, 11, 22, 1, 2, 4, 8, 1, 2, 4, 4, 8, 10, 4, 4, 8, 8, 8, 8, 2, 8, 10, 10};
    for (int type = 1; type <= 24; ++type)
        EXPECT_EQ(GetBaseTypeDataSize(static_cast<uint8_t>(type), 10), fixedSizes[type]) << "base " << type;
    // A size has no harmless default, so numbers just outside 1 to 24 raise here, where the type
    // lookups return 0.
    EXPECT_EQ(NativeErrorOf([] { GetBaseTypeDataSize(0, 1); }), 30050);
    EXPECT_EQ(NativeErrorOf([] { GetBaseTypeDataSize(25, 1); }), 30050);
}

TEST(TypeTable, PredicatesHoldExactlyForTheirNumbers)
{
    // Each row pairs a predicate with the complete list of numbers it accepts; a number that is
    // not listed must be rejected.
    struct Predicate {
        const char* name;
        bool (*test)(uint8_t);
        std::vector<int> numbers;
    };
    const Predicate predicates[] = {
        {"IsStringAdvancedType", IsStringAdvancedType, {1, 2, 3, 4}},
        {"IsVarStringAdvancedType", IsVarStringAdvancedType, {2, 4}},
        {"IsWideAdvancedType", IsWideAdvancedType, {3, 4, 35}},
        {"IsAutoIncAdvancedType", IsAutoIncAdvancedType, {12, 13, 14, 15, 16, 17, 18, 19}},
        {"IsBytesAdvancedType", IsBytesAdvancedType, {29, 30}},
        {"IsBLOBAdvancedType", IsBLOBAdvancedType, {31, 32, 33, 34, 35}},
        {"IsScalarAdvancedType", IsScalarAdvancedType, {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                         15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28}},
        {"IsTextBaseType", IsTextBaseType, {1, 2, 3, 4, 19, 20}},
        {"IsVarStringBaseType", IsVarStringBaseType, {3, 4}},
        {"IsWideBaseType", IsWideBaseType, {2, 4, 20}},
        {"IsNumericBaseType", IsNumericBaseType, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 22}},
        {"IsDateTimeBaseType", IsDateTimeBaseType, {15, 16, 17}},
        {"IsBLOBBaseType", IsBLOBBaseType, {18, 19, 20}},
    };
    // Runs through all 256 byte values, so numbers beyond the last type are checked too and must
    // give false.
    for (const Predicate& p : predicates)
        for (int n = 0; n < 256; ++n) {
            const bool listed = std::find(p.numbers.begin(), p.numbers.end(), n) != p.numbers.end();
            EXPECT_EQ(p.test(static_cast<uint8_t>(n)), listed) << p.name << "(" << n << ")";
        }
}

// One row per base type: two values in stored form, low before high.
struct StoredPair {
    TRUVBaseFieldType type;
    // low must sort strictly before high with case taken into account, since the test compares the
    // pair in both directions.
    std::vector<uint8_t> low, high;
};

// Takes ints so that callers can write plain literals without narrowing errors; each is cut to its
// low byte.
std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

// size must equal the number of bytes that store writes, because store receives a bare pointer and
// cannot check the room.
template <typename Store, typename T>
std::vector<uint8_t> Stored(int32_t size, Store store, T value)
{
    std::vector<uint8_t> out(static_cast<size_t>(size));
    store(out.data(), value);
    return out;
}

// The text may have at most declared characters, as the copy has no bound of its own.
// Ansi("apple", 10) gives 11 bytes: five letters, then six zeros that serve as terminator and
// padding.
std::vector<uint8_t> Ansi(const std::string& text, int32_t declared)
{
    std::vector<uint8_t> out(static_cast<size_t>(declared + 1), 0);
    std::memcpy(out.data(), text.data(), text.size());
    return out;
}

// Builds little-endian code units whatever the host order, with two zero bytes reserved beyond the
// declared length for the terminator.
std::vector<uint8_t> Wide(const std::u16string& text, int32_t declared)
{
    std::vector<uint8_t> out(static_cast<size_t>(2 * declared + 2), 0);
    for (size_t i = 0; i < text.size(); ++i)
        StoreUInt16LE(out.data() + 2 * i, text[i]);
    return out;
}

// The value passes through a double first, so it carries only double precision.
std::vector<uint8_t> Extended(double value)
{
    std::vector<uint8_t> out(10);
    DoubleToExtended(value, out.data());
    return out;
}

std::vector<uint8_t> DateTime(int32_t day, int32_t ms)
{
    std::vector<uint8_t> out(8);
    StoreStoredDateTime(out.data(), TRUVStoredDateTime{day, ms});
    return out;
}

TEST(StoredValues, EveryBaseTypeStoresReadsBackAndCompares)
{
    // Several pairs are picked so that a wrong reading reverses them. 200, 65000 and 0xF0000000
    // would be negative if read as signed. For type 17 the last millisecond of day 693594 must
    // precede midnight of day 693595, so the date has to outweigh the time. "abc" before "abc "
    // shows that trailing spaces count, and "apple" before "Apple" that case decides between
    // otherwise equal texts.
    const std::vector<StoredPair> pairs = {
        {1, Ansi("apple", 10), Ansi("Apple", 10)},
        {2, Wide(u"straße", 10), Wide(u"strasse!", 10)},
        {3, Ansi("abc", 10), Ansi("abc ", 10)},
        {4, Wide(u"Müller", 10), Wide(u"Zoe", 10)},
        {5, Stored(1, [](uint8_t* p, int v) { p[0] = static_cast<uint8_t>(v); }, -100), Bytes({5})},
        {6, Stored(2, StoreInt16LE, int16_t{-300}), Stored(2, StoreInt16LE, int16_t{300})},
        {7, Stored(4, StoreInt32LE, INT32_MIN), Stored(4, StoreInt32LE, -1)},
        {8, Stored(8, StoreInt64LE, int64_t{-5}), Stored(8, StoreInt64LE, INT64_MAX)},
        {9, Bytes({5}), Bytes({200})},
        {10, Stored(2, StoreUInt16LE, uint16_t{300}), Stored(2, StoreUInt16LE, uint16_t{65000})},
        {11, Stored(4, StoreUInt32LE, 7u), Stored(4, StoreUInt32LE, 0xF0000000u)},
        {12, Stored(4, StoreFloatLE, -1.5f), Stored(4, StoreFloatLE, 0.25f)},
        {13, Stored(8, StoreDoubleLE, 1e-300), Stored(8, StoreDoubleLE, 2e-300)},
        {14, Extended(-1e300), Extended(1e-310)},
        {15, Stored(4, StoreInt32LE, EmptyStoredDate), Stored(4, StoreInt32LE, 693594)},
        {16, Stored(4, StoreInt32LE, -1), Stored(4, StoreInt32LE, 0)},
        {17, DateTime(693594, 86399999), DateTime(693595, 0)},
        {19, Ansi("memo a", 10), Ansi("memo b", 10)},
        {20, Wide(u"a", 4), Wide(u"b", 4)},
        {21, Stored(2, StoreUInt16LE, uint16_t{0}), Stored(2, StoreUInt16LE, uint16_t{0xFFFF})},
        {22, Stored(8, StoreDoubleLE, -2.0), Stored(8, StoreDoubleLE, -1.0)},
    };
    for (const StoredPair& pair : pairs) {
        SCOPED_TRACE("base type " + std::to_string(pair.type));
        const int32_t size = GetBaseTypeDataSize(pair.type, 10);
        // Store into a record-like buffer at an odd offset and read back.
        std::vector<uint8_t> record(static_cast<size_t>(size) + 3, 0xEE);
        // The memo types need this bound: their texts are built with 11 or 10 bytes, but the
        // type's size is 8. "memo a" with its terminator takes 7 bytes and still fits.
        const size_t copied = std::min(pair.low.size(), static_cast<size_t>(size));
        std::memcpy(record.data() + 1, pair.low.data(), copied);
        EXPECT_EQ(std::memcmp(record.data() + 1, pair.low.data(), copied), 0);
        // One side sits at an odd offset, so the comparison must not depend on aligned operands.
        EXPECT_EQ(CompareStoredValues(record.data() + 1, pair.low.data(), pair.type, false), 0);
        EXPECT_EQ(CompareStoredValues(pair.low.data(), pair.high.data(), pair.type, false), -1);
        EXPECT_EQ(CompareStoredValues(pair.high.data(), pair.low.data(), pair.type, false), 1);
        // The slot form takes its limit in bytes, hence the full stored size.
        EXPECT_EQ(CompareStoredValuesInSlot(pair.low.data(), pair.high.data(), pair.type, false, size), -1);
    }
    // These types have a size but no ordering, so comparing them raises even for two identical
    // values.
    for (TRUVBaseFieldType blobLike : {TRUVBaseFieldType{18}, TRUVBaseFieldType{23}, TRUVBaseFieldType{24}}) {
        const uint8_t a[8] = {}, b[8] = {};
        EXPECT_EQ(NativeErrorOf([&] { CompareStoredValues(a, b, blobLike, false); }), 30047);
    }
}

TEST(StoredValues, ValueSpecificRules)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto f = [](float v) { return Stored(4, StoreFloatLE, v); };
    // A result of 0 therefore does not prove that two floats are equal.
    EXPECT_EQ(CompareStoredValues(f(nan).data(), f(1).data(), 12, false), 0);  // neither less nor greater
    const auto b = [](uint16_t v) { return Stored(2, StoreUInt16LE, v); };
    EXPECT_EQ(CompareStoredValues(b(1).data(), b(0xFFFF).data(), 21, false), 0);  // both true
    EXPECT_EQ(CompareStoredValues(Ansi("ABC", 5).data(), Ansi("abc", 5).data(), 1, true), 0);
    EXPECT_NE(CompareStoredValues(Ansi("ABC", 5).data(), Ansi("abc", 5).data(), 1, false), 0);
    // The last argument counts characters. Within 3 both texts are "abc"; with 4 the second has a
    // "d" where the first has ended, so the first sorts lower. For wide text a count of 3 covers 6
    // bytes.
    EXPECT_EQ(CompareStoredValues(Ansi("abc", 8).data(), Ansi("abcdef", 8).data(), 3, false, 3), 0);
    EXPECT_LT(CompareStoredValues(Ansi("abc", 8).data(), Ansi("abcdef", 8).data(), 3, false, 4), 0);
    EXPECT_EQ(CompareStoredValues(Wide(u"abc", 8).data(), Wide(u"ABCdef", 8).data(), 4, true, 3), 0);
    // Past a text's terminator nothing counts, whatever the slot holds.
    std::vector<uint8_t> junk = Ansi("ab", 8);
    // The terminator is at index 2, so this byte lies behind it but still within the limit of 6:
    // the terminator has to end the comparison, not the limit.
    junk[4] = 'z';
    EXPECT_EQ(CompareStoredValues(junk.data(), Ansi("ab", 8).data(), 1, false, 6), 0);
    // A slot without a terminator is read only to its end.
    const uint8_t full[4] = {'a', 'b', 'c', 'd'};
    const uint8_t shorter[4] = {'a', 'b', 'c', 0};
    // All four bytes of full are text, so the limit alone keeps the read inside the array. Its
    // extra "d" makes it the greater one.
    EXPECT_EQ(CompareStoredValuesInSlot(full, shorter, 1, false, 4), 1);
}

// Wide texts in key slots sit at odd or even addresses and may fill their slot
// without a terminator: the text compared is the whole code units up to the
// terminator within maxBytes, whatever follows, at either alignment.
TEST(StoredValues, WideTextsAtEitherAddressCompareUpToTheirTerminatorOrSlotEnd)
{
    // A plain byte-by-byte decoder to compare against. It stops at a zero unit, at the end of the
    // vector or at maxBytes, and a negative maxBytes means no limit.
    const auto reference = [](const std::vector<uint8_t>& bytes, int32_t maxBytes) {
        std::u16string text;
        // Both bytes of a unit must lie within the limit. With maxBytes 3 the unit at 0 passes (1
        // < 3) and the one at 2 does not (3 < 3 is false), so half a unit is dropped.
        for (size_t i = 0; i + 1 < bytes.size() && (maxBytes < 0 || int32_t(i) + 1 < maxBytes); i += 2) {
            const char16_t unit = char16_t(bytes[i] | (bytes[i + 1] << 8));
            if (unit == 0)
                break;
            text.push_back(unit);
        }
        return text;
    };
    // Reduces results to -1, 0 or 1, so that only the direction of the comparison matters and not
    // its magnitude.
    const auto sign = [](int32_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(11);
    // (U+0100 has a zero low byte, U+FF21 the top bit of its unit set.)
    const char16_t alphabet[] = u"aAbB \u00e9\u00c9z0-\u0100\uff21";
    int32_t compared = 0;
    for (int32_t units : {0, 1, 2, 7, 254, 255, 256, 257, 300}) {
        for (int32_t round = 0; round < 12; ++round) {
            // The 8 spare zero bytes hold the terminator, one junk unit and another zero ending
            // behind it.
            std::vector<uint8_t> left(size_t(2 * units + 8), 0), right(left.size(), 0);
            for (int32_t i = 0; i < units; ++i) {
                // Taking the remainder by 12 picks among the twelve characters and leaves out the
                // literal's closing zero, which would end a text early. In every third round both
                // sides are identical, so equality is tested at every length too.
                const char16_t a = alphabet[random() % 12], b = round % 3 == 0 ? a : alphabet[random() % 12];
                StoreUInt16LE(left.data() + 2 * i, a);
                StoreUInt16LE(right.data() + 2 * i, b);
            }
            // The junk starts two bytes behind the terminator at 2 * units. The unlimited case and
            // the limit 2 * units + 4 both extend over it, so there only the terminator keeps it
            // out of the comparison.
            if (round % 4 == 1 && units > 0)  // junk after a terminator
                StoreUInt16LE(left.data() + 2 * units + 2, u'q');
            // Odd limits cut a unit in half. For units 0, 2 * units - 1 becomes -1 and simply
            // repeats the unlimited case.
            for (int32_t maxBytes : {-1, 0, 1, 2, 3, 2 * units - 1, 2 * units, 2 * units + 1, 2 * units + 4}) {
                for (bool caseInsensitive : {false, true}) {
                    for (int32_t shift : {0, 1}) {  // even and odd addresses
                        // The margin is filled with a nonzero byte, so reading beyond the copied
                        // text would pick up characters rather than a convenient zero.
                        std::vector<uint8_t> a(left.size() + 2, 0x7F), b(right.size() + 2, 0x7F);
                        std::memcpy(a.data() + shift, left.data(), left.size());
                        // The right side takes the opposite shift, so in each pass one text is at
                        // an even address and the other at an odd one.
                        std::memcpy(b.data() + 1 - shift, right.data(), right.size());
                        const std::u16string ra = reference(left, maxBytes), rb = reference(right, maxBytes);
                        const int32_t expected = sign(CompareTextW(ra.c_str(), int32_t(ra.size()), rb.c_str(),
                                                                   int32_t(rb.size()), caseInsensitive));
                        EXPECT_EQ(sign(CompareStoredValuesInSlot(a.data() + shift, b.data() + 1 - shift, 4,
                                                                 caseInsensitive, maxBytes)),
                                  expected)
                            << units << " " << maxBytes << " " << shift;
                        // CompareStoredValues counts characters while the slot form counts bytes,
                        // so only an even limit can be converted: 6 bytes become 3. An odd one has
                        // no equivalent. The call also uses type 2 instead of 4, and both wide
                        // types must agree.
                        if (maxBytes < 0 || maxBytes % 2 == 0) {
                            EXPECT_EQ(sign(CompareStoredValues(a.data() + shift, b.data() + 1 - shift, 2,
                                                               caseInsensitive, maxBytes < 0 ? -1 : maxBytes / 2)),
                                      expected)
                                << units << " " << maxBytes << " " << shift;
                        }
                        ++compared;
                    }
                }
            }
        }
    }
    // The loops make 9 * 12 * 9 * 2 * 2 = 3888 passes; this guards against a change that leaves
    // them nearly empty.
    EXPECT_GT(compared, 1000);
}

TEST(ExtendedFloat, MatchesTheX87FormatOfThisMachine)
{
    // The long double serves as the yardstick below, so on a platform without a 64-bit significand
    // the test must not compile.
    static_assert(std::numeric_limits<long double>::digits == 64, "reference needs x87 long double");
    std::mt19937_64 random(7);
    std::vector<double> values = {0.0, -0.0, 1.0, -2.5, 1e-310, 4.9e-324, 1.7976931348623157e308,
                                  std::numeric_limits<double>::infinity(), 3.141592653589793};
    for (int i = 0; i < 2000; ++i) {
        // Random bit patterns spread over the whole exponent range, subnormals included, which
        // random numeric values would hardly reach. NaNs are dropped because a conversion may
        // alter their bits.
        uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isnan(v))
            values.push_back(v);
    }
    for (double v : values) {
        uint8_t ours[10];
        DoubleToExtended(v, ours);
        const long double reference = v;
        // Only the first 10 bytes carry the value; the rest of a long double is padding with no
        // fixed content. Comparing bytes also tells -0.0 from 0.0, which == would not.
        EXPECT_EQ(std::memcmp(ours, &reference, 10), 0) << v;
        EXPECT_EQ(std::memcmp(&v, &v, 8), 0);
        const double back = ExtendedToDouble(ours);
        // Every finite double fits an extended exactly, so the way back must restore the same
        // bits.
        EXPECT_EQ(std::memcmp(&back, &v, 8), 0) << v;
    }
    // Extended values that need rounding: compare with the machine's own conversion.
    for (int i = 0; i < 5000; ++i) {
        uint8_t raw[10];
        // The x87 format stores the leading 1 of the significand explicitly. Setting the top bit
        // keeps the value a normal number.
        const uint64_t significand = random() | 0x8000000000000000ull;
        // 16383 is the exponent bias, so the true exponents run from -1150 to 1149. That goes past
        // both ends of the double range and brings in overflow to infinity, subnormals and
        // underflow to zero.
        const uint16_t exponent = static_cast<uint16_t>(16383 - 1150 + random() % 2300);
        StoreUInt64LE(raw, significand);
        StoreUInt16LE(raw + 8, static_cast<uint16_t>(exponent | ((random() & 1) << 15)));
        long double reference;
        std::memcpy(&reference, raw, 10);
        const double expected = static_cast<double>(reference);
        const double got = ExtendedToDouble(raw);
        EXPECT_EQ(std::memcmp(&got, &expected, 8), 0) << static_cast<double>(reference);
        uint8_t other[10];
        const uint64_t significand2 = random() | 0x8000000000000000ull;
        StoreUInt64LE(other, significand2);
        // No sign bit is set here, so other is positive: a negative raw must sort below it, and a
        // positive one is decided by magnitude.
        StoreUInt16LE(other + 8, static_cast<uint16_t>(16383 - 1150 + random() % 2300));
        long double reference2;
        std::memcpy(&reference2, other, 10);
        const int expectedOrder = reference < reference2 ? -1 : (reference2 < reference ? 1 : 0);
        EXPECT_EQ(CompareExtended(raw, other), expectedOrder);
    }
    // Significand 0x8000000000000000 with exponent 0x3FFF, the bias itself, is 1.0 spelled out by
    // hand, independent of the long double conversions.
    const uint8_t one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    EXPECT_EQ(ExtendedToDouble(one), 1.0);
}

TEST(StoredDates, PartValues)
{
    // Stored day numbers are the whole days of a date-time value plus 693594, so day 1 corresponds
    // to 1 - 693594 = -693593.
    EXPECT_EQ(DateTimeToStoredDate(0.0), 693594);
    EXPECT_EQ(StoredDateToDateTime(1), -693593.0);
    // An empty date reads back as 0.0, the same value as day 693594, so the difference is lost in
    // this direction.
    EXPECT_EQ(StoredDateToDateTime(EmptyStoredDate), 0.0);
    EXPECT_EQ(StoredDateTimeToDateTime({693595, 43200000}), 1.5);
    // A time of -1 adds nothing, leaving the bare date.
    EXPECT_EQ(StoredDateTimeToDateTime({693595, -1}), 1.0);
    EXPECT_EQ(StoredTimeToDateTime(-1), 0.0);
    EXPECT_EQ(DateTimeToStoredTime(0.5), 43200000);
    // The day number must fit an int32; 3e9 does not, and NaN has no day at all. Both raise
    // instead of wrapping.
    EXPECT_THROW(DateTimeToStoredDate(3e9), std::out_of_range);
    EXPECT_THROW(DateTimeToStoredDate(std::nan("")), std::out_of_range);
    uint8_t bytes[8];
    StoreStoredDateTime(bytes, {693595, 43200000});
    // Date first, then time, each little-endian: 693595 is 0x000A955B and 43200000 is 0x02932E00.
    const uint8_t expected[8] = {0x5B, 0x95, 0x0A, 0x00, 0x00, 0x2E, 0x93, 0x02};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    EXPECT_EQ(LoadStoredDateTime(bytes).Date, 693595);
    EXPECT_EQ(LoadStoredDateTime(bytes).Time, 43200000);
}

TEST(StoredDates, TimeRoundingUpToMidnightKeepsTheLastMillisecond)
{
    // The largest double below 2.0 rounds to 86400000 ms, one more than a day can hold. The time
    // is capped at 86399999 and the date stays at 1 + 693594, rather than moving on to the next
    // day.
    const double almostTwo = std::nextafter(2.0, 0.0);
    const TRUVStoredDateTime stored = DateTimeToStoredDateTime(almostTwo);
    EXPECT_EQ(stored.Date, 693595);
    EXPECT_EQ(stored.Time, 86399999);
    EXPECT_EQ(DateTimeToStoredTime(5.0 + 0.99999999999), 86399999);
    // The cap applies to the size of the fraction, so negative values reach the same limit.
    EXPECT_EQ(DateTimeToStoredTime(-3.0 - 0.9999999999999), 86399999);
    EXPECT_LT(StoredDateTimeToDateTime(stored), 2.0);
}

TEST(StoredDates, DaysBefore1899KeepAPositiveTimeOfDay)
{
    // -1.25 is 29 December 1899, 06:00.
    EXPECT_EQ(DateTimeToStoredDate(-1.25), 693593);
    // The day is cut toward zero, giving -1, and the fraction counts forward within that day: 0.25
    // * 86400000 = 21600000. Rounding the day down to -2 instead would leave a fraction of 0.75.
    EXPECT_EQ(DateTimeToStoredTime(-1.25), 21600000);
    EXPECT_EQ(StoredDateTimeToDateTime({693593, 21600000}), -1.25);
    for (double d : {-0.75, -1.5, -700000.999, -5.000001})
        EXPECT_GE(DateTimeToStoredTime(d), 0) << d;
}

// The fields stand in the order in which the script prints them, since the reading loop fills them
// by position.
struct PythonMoment {
    double dateTime;
    int32_t ordinal;
    int32_t milliseconds;
};

// Python computes the platform date-time value, date.toordinal() and the
// milliseconds of each moment on its own.
std::vector<PythonMoment> MomentsFromPython()
{
    // Before the epoch the script subtracts the time from the day count, so day -1 at 06:00
    // becomes -1.25. repr prints enough digits for the double to be read back exactly, and the
    // fixed seed keeps the dates the same from run to run.
    const char* script =
        "import datetime, random\n"
        "random.seed(11)\n"
        "epoch = datetime.date(1899, 12, 30)\n"
        "days = [datetime.date(1,1,1), datetime.date(1899,12,29), datetime.date(1899,12,30),\n"
        "        datetime.date(1899,12,31), datetime.date(1900,3,1), datetime.date(2000,2,29),\n"
        "        datetime.date(9999,12,31), datetime.date(1600,2,29)]\n"
        "days += [datetime.date.fromordinal(random.randint(1, 3652059)) for _ in range(3000)]\n"
        "for d in days:\n"
        "    ms = random.choice([0, 1, 43200000, 86399999, random.randint(0, 86399999)])\n"
        "    n = (d - epoch).days\n"
        "    value = n + ms / 86400000 if n >= 0 else n - ms / 86400000\n"
        "    print(repr(value), d.toordinal(), ms)\n";
    std::vector<PythonMoment> moments;
    std::istringstream lines(PythonRun(script));
    PythonMoment moment;
    // Stops at the first line that does not parse, so a failed script shows up as too few moments.
    while (lines >> moment.dateTime >> moment.ordinal >> moment.milliseconds)
        moments.push_back(moment);
    return moments;
}

TEST(StoredDates, DayNumbersAgreeWithPythonToOrdinal)
{
    const std::vector<PythonMoment> moments = MomentsFromPython();
    // Eight fixed days plus 3000 random ones make 3008; without this check an empty list would let
    // the test pass.
    ASSERT_GT(moments.size(), 3000u);
    for (const PythonMoment& m : moments) {
        const TRUVStoredDateTime stored = DateTimeToStoredDateTime(m.dateTime);
        ASSERT_EQ(stored.Date, m.ordinal) << m.dateTime;
        ASSERT_EQ(stored.Time, m.milliseconds) << m.dateTime;
        // Exact equality is intended: a stored pair must turn back into the very double it came
        // from.
        ASSERT_EQ(StoredDateTimeToDateTime(stored), m.dateTime) << m.ordinal << " " << m.milliseconds;
        // A stored date has no time of day, so it can equal the full value only at midnight.
        if (m.milliseconds == 0) {
            ASSERT_EQ(StoredDateToDateTime(m.ordinal), m.dateTime);
        }
    }
}

TEST(TextBuffers, LengthBeforeTheTerminator)
{
    const uint8_t wide[] = {'a', 0, 0, 'b', 0, 0, 0, 0};  // zero bytes 1-2 sit at an odd offset
    // Read in pairs, the units are 0x0061, 0x6200 and 0, so the length is two units or 4 bytes. A
    // search for any two adjacent zero bytes would stop at index 1.
    EXPECT_EQ(GetTextBufferLength(wide, AdvancedType::WideChar), 4);
    const uint8_t wide2[] = {'a', 0, 0x00, 0x01, 0, 0};  // U+0100 has a zero low byte
    EXPECT_EQ(GetTextBufferLength(wide2, AdvancedType::WideMemo), 4);
    EXPECT_EQ(GetTextBufferLength("hello", AdvancedType::Varchar), 5);
    EXPECT_EQ(GetTextBufferLength(nullptr, AdvancedType::Varchar), 0);
}

TEST(ValueCopy, NewBlocksHoldTheStoredForm)
{
    void* buffer = nullptr;
    // Starts at a value no copy produces, so a call that leaves size untouched is noticed.
    int32_t size = -1;
    CopyValueToNewBuffer(BaseType::VarAnsi, "hello", buffer, size);
    ASSERT_NE(buffer, nullptr);
    // Five letters plus the terminator; the block must be exactly that large, and the byte
    // comparison includes the final zero.
    EXPECT_EQ(size, 6);
    EXPECT_EQ(MemoryManager.GetMemSize(buffer), 6);
    EXPECT_EQ(std::memcmp(buffer, "hello", 6), 0);
    // The next call overwrites the pointer, so the block has to be released first.
    MemoryManager.FreeAndNillMem(buffer);

    const uint8_t wide[] = {'h', 0, 'i', 0, 0, 0};
    CopyValueToNewBuffer(BaseType::FixedWide, wide, buffer, size);
    EXPECT_EQ(size, 6);
    EXPECT_EQ(std::memcmp(buffer, wide, 6), 0);
    MemoryManager.FreeAndNillMem(buffer);

    const uint8_t extended[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CopyValueToNewBuffer(BaseType::Extended, extended, buffer, size);
    EXPECT_EQ(size, 10);
    EXPECT_EQ(std::memcmp(buffer, extended, 10), 0);
    MemoryManager.FreeAndNillMem(buffer);

    // Numbers 0 and 99 name no type. Types 23 and 24 do, but their size depends on a declared
    // length, which this call does not receive. In each case both outputs are reset.
    for (TRUVBaseFieldType none : {TRUVBaseFieldType{0}, TRUVBaseFieldType{23}, TRUVBaseFieldType{24},
                                   TRUVBaseFieldType{99}}) {
        CopyValueToNewBuffer(none, extended, buffer, size);
        EXPECT_EQ(buffer, nullptr);
        EXPECT_EQ(size, 0);
    }
    // Empty text gives no block at all, not one holding a lone terminator, so the result looks the
    // same as for a type that cannot be copied.
    CopyValueToNewBuffer(BaseType::VarAnsi, "", buffer, size);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0);
}

TEST(ReservedWords, ByNumber)
{
    // The first and last valid numbers pin the table at 272 words, so an added or removed word
    // changes what the numbers mean; 272 itself raises.
    EXPECT_EQ(GetReservedWord(0), "ABSOLUTE");
    EXPECT_EQ(GetReservedWord(126), "LIKE");
    EXPECT_EQ(GetReservedWord(271), "MSECOND");
    EXPECT_THROW(GetReservedWord(272), std::out_of_range);
}

}  // namespace
}  // namespace ruv

// Key building and comparison, and key paths.
#include "engine/storage/index_keys.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "engine/collation/collation.h"
#include "engine/storage/arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <stdexcept>
#include <vector>

namespace ruv {
namespace {

// A table (ID INTEGER, NAME VARCHAR(10), AMOUNT CURRENCY) and an index on
// (NAME case-insensitive, ID descending).
class KeyFixture : public ::testing::Test {
protected:
    // The order of the AddField calls fixes the field numbers the tests use: ID is 0, NAME is 1
    // and AMOUNT is 2.
    void SetUp() override
    {
        AddField("ID", AdvancedType::Integer, 0);
        AddField("NAME", AdvancedType::Varchar, 10);
        AddField("AMOUNT", AdvancedType::Currency, 0);
        // Has to run before Build, which copies each field's buffer offset and size into the key
        // columns.
        fields.CalcRecordLayout();
        index.SetColumnCount(2);
        // Spelled in other letter case than the field on purpose, here and for ID below: Build
        // must find the field all the same.
        index.GetColumn(0).FieldName = "name";
        index.GetColumn(0).CaseInsensitive = true;
        index.GetColumn(1).FieldName = "Id";
        index.GetColumn(1).Descending = true;
        keyRef.Build(index, &fields);
    }
    void AddField(const char* name, TRUVAdvancedFieldType type, int32_t size)
    {
        TRUVFieldDef* field = fields.AddFieldDef();
        field->Name = name;
        field->SetDataType(type, size);
    }
    // Goes the way a real key goes: a record buffer is filled by hand and FillKey cuts the key out
    // of it. The name may have at most 10 characters, the width of the field.
    std::vector<uint8_t> Key(const char* name, int32_t id, bool nullName = false, bool nullId = false)
    {
        // The filler stands in all bytes not set below, so a key column copied from a wrong offset
        // shows up as a wrong value.
        std::vector<uint8_t> record(64, 0xAB);
        // The filler has bits set that would mark fields as NULL, so the bitmap is cleared before
        // the two flags are stored.
        record[0] = 0;  // null bitmap
        // Ten characters and the closing zero. Cleared before the name is copied, so no filler is
        // left behind a short name.
        std::memset(record.data() + fields.GetFieldDef(1)->BufferOffset, 0, 11);
        std::memcpy(record.data() + fields.GetFieldDef(1)->BufferOffset, name, std::strlen(name));
        StoreInt32LE(record.data() + fields.GetFieldDef(0)->BufferOffset, id);
        // The values stay in the record under a set null bit, which lets the tests show that a
        // NULL field's bytes have no influence.
        SetBufferBit(nullName, 1, record.data());
        SetBufferBit(nullId, 0, record.data());
        std::vector<uint8_t> key(static_cast<size_t>(keyRef.KeySize));
        keyRef.FillKey(record.data(), key.data());
        return key;
    }
    // Uses the fixture's keyRef as it stands, so a test that changes CompareCount changes what
    // this looks at.
    int32_t Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        return keyRef.CompareKeys(a.data(), b.data());
    }

    TRUVFieldDefs fields;
    TRUVIndexDef index;
    TRUVBTreeKeyRef keyRef;
};

// The index order, NAME then ID, is the reverse of the field order, so key offsets and record
// offsets cannot be mixed up unnoticed.
TEST_F(KeyFixture, BuildLaysTheColumnsOutInIndexOrder)
{
    ASSERT_EQ(keyRef.Columns.size(), 2u);
    // NAME takes 10 characters, a closing zero and the null byte; ID takes 4 bytes and the null
    // byte.
    EXPECT_EQ(keyRef.KeySize, 12 + 5);
    EXPECT_EQ(keyRef.CompareCount, 2);
    EXPECT_EQ(keyRef.RefSize, 6);
    const TRUVBTreeKeyColumn& name = keyRef.Columns[0];
    EXPECT_EQ(name.KeyOffset, 0);
    EXPECT_EQ(name.FieldNo, 1);
    EXPECT_EQ(name.RecordOffset, 1 + 4);  // after the one-byte null bitmap and ID
    EXPECT_EQ(name.Size, 12);
    EXPECT_EQ(name.DataType, BaseType::VarAnsi);
    EXPECT_EQ(name.CaseInsensitive, 1);
    const TRUVBTreeKeyColumn& id = keyRef.Columns[1];
    EXPECT_EQ(id.KeyOffset, 12);
    EXPECT_EQ(id.RecordOffset, 1);
    EXPECT_EQ(id.Size, 5);
    EXPECT_EQ(id.Descending, 1);

    const std::vector<uint8_t> key = Key("Bob", 7);
    EXPECT_EQ(key[0], 0);
    // Four bytes, so that the zero after the name is compared too.
    EXPECT_EQ(std::memcmp(key.data() + 1, "Bob", 4), 0);
    EXPECT_EQ(key[12], 0);
    // The value starts one past the null byte at 12. It is stored as in the record although the
    // column is descending, since only the comparison turns the order round.
    EXPECT_EQ(LoadInt32LE(key.data() + 13), 7);
    EXPECT_EQ(Key("Bob", 7, true)[0], 1);
}

TEST_F(KeyFixture, BuildRefusesUnknownFieldsAndMissingDefinitions)
{
    // The fixture is set up anew for each test, so the changed name does not reach the others.
    index.GetColumn(1).FieldName = "NOPE";
    try {
        keyRef.Build(index, &fields);
        // Reached only when Build returns without an error.
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 20043);
        EXPECT_NE(std::string(e.what()).find("Cannot find index field 'NOPE'"), std::string::npos);
    }
    try {
        // The index still names the unknown field; 20045 instead of 20043 shows that the field
        // list is checked before any name is looked up.
        keyRef.Build(index, nullptr);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 20045);
    }
}

// Each line isolates one rule by keeping the other column equal or by letting the first column
// decide.
TEST_F(KeyFixture, ComparisonRules)
{
    EXPECT_EQ(Compare(Key("bob", 1), Key("BOB", 1)), 0);   // case-insensitive column
    // The names tie, 9 against 1 gives 1, and the descending column turns that into -1.
    EXPECT_LT(Compare(Key("bob", 9), Key("BOB", 1)), 0);   // descending second column
    EXPECT_LT(Compare(Key("alice", 1), Key("bob", 9)), 0);
    EXPECT_EQ(Compare(Key("x", 1, true, true), Key("y", 2, true, true)), 0);  // NULL equals NULL
    EXPECT_LT(Compare(Key("zzz", 1, true), Key("", 1)), 0);  // NULL before every value, ascending
    EXPECT_GT(Compare(Key("a", 1, false, true), Key("a", 5)), 0);  // ...and after every value, descending
    // With one column compared, ID no longer counts and the keys tie. Setting it back to 2 makes
    // the same pair differ again.
    keyRef.CompareCount = 1;
    EXPECT_EQ(Compare(Key("bob", 1), Key("bob", 2)), 0);
    keyRef.CompareCount = 2;
    EXPECT_NE(Compare(Key("bob", 1), Key("bob", 2)), 0);
}

// Amounts written into the record by the value type (the form every record
// buffer carries), keyed on AMOUNT alone, must order by amount: negative
// amounts included, in both directions.
TEST_F(KeyFixture, CurrencyKeysOrderByAmount)
{
    // Must stay in ascending order without duplicates: the loops below take a smaller position to
    // mean a smaller amount.
    const std::vector<double> amounts = {-1e12, -2.0, -1.0, -0.5, -0.0001, 0.0, 0.0001, 1.0, 2.5, 1e12};
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        TRUVIndexDef amountIndex;
        amountIndex.SetColumnCount(1);
        amountIndex.GetColumn(0).FieldName = "AMOUNT";
        amountIndex.GetColumn(0).Descending = descending;
        TRUVBTreeKeyRef amountKey;
        amountKey.Build(amountIndex, &fields);
        // The record is all zero, so the null bit is clear, and the amount is written at the
        // offset of field 2 in its stored form.
        const auto keyOf = [&](double amount) {
            std::vector<uint8_t> record(64, 0);
            TRUVVariant value;
            value.SetAsCurrency(amount);
            value.GetValue(record.data() + fields.GetFieldDef(2)->BufferOffset, BaseType::Currency);
            std::vector<uint8_t> key(static_cast<size_t>(amountKey.KeySize));
            amountKey.FillKey(record.data(), key.data());
            return key;
        };
        std::vector<std::vector<uint8_t>> keys;
        for (double amount : amounts)
            keys.push_back(keyOf(amount));
        const int32_t expectLess = descending ? 1 : -1;
        // Compares each amount with all ten, itself included, so both argument orders and equality
        // are covered.
        for (size_t i = 0; i < keys.size(); ++i)
            for (size_t j = 0; j < keys.size(); ++j) {
                const int32_t expected = i < j ? expectLess : (i > j ? -expectLess : 0);
                EXPECT_EQ(amountKey.CompareKeys(keys[i].data(), keys[j].data()), expected)
                    << amounts[i] << " against " << amounts[j];
            }
    }
}

TEST_F(KeyFixture, KeyBuffersComeFromTheMemoryManager)
{
    uint8_t* key = keyRef.AllocKeyBuffer();
    ASSERT_NE(key, nullptr);
    // The block is exactly one key long, 17 bytes in this fixture.
    EXPECT_EQ(MemoryManager.GetMemSize(key), keyRef.KeySize);
    keyRef.FreeKeyBuffer(key);
    EXPECT_EQ(key, nullptr);
    // The two differ only in their last byte: equal over 5 bytes, different over 6.
    const uint8_t a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {1, 2, 3, 4, 5, 7};
    EXPECT_TRUE(TRUVBTreeKeyRef::RefEquals(a, b, 5));
    EXPECT_FALSE(TRUVBTreeKeyRef::RefEquals(a, b, 6));
}

// Each column kind that keys compare directly, alone (its value at an odd
// address) and after another column, ascending and descending, with NULLs:
// the order is the one of the values themselves (text: the engine's text
// order of the decoded texts), NULL first and equal to NULL.
struct KeyColumnCase {
    // Shown in the failure messages to tell which row failed.
    const char* name;
    TRUVBaseFieldType type;
    // Without the null byte. For text it is the whole slot: 32 bytes hold 16 UTF-16 units.
    int32_t valueBytes;
    bool caseInsensitive;
};

// Draws from a small set of values, so equal pairs turn up often and the result 0 is tested as
// well as the two orders. Unused bytes of a text slot stay zero.
std::vector<uint8_t> KeyColumnValue(const KeyColumnCase& row, std::mt19937& random)
{
    std::vector<uint8_t> value(static_cast<size_t>(row.valueBytes), 0);
    static const int64_t edges[] = {INT64_MIN, INT32_MIN, -70000, -1, 0, 1, 65536, INT32_MAX, INT64_MAX};
    if (row.type == BaseType::FixedWide || row.type == BaseType::VarWide) {
        // The texts differ in letter case, in the last digit, in length or in accents. The longest
        // has 14 units, so a zero unit always follows the text in a slot of 16.
        static const std::u16string titles[] = {u"Note 00001234", u"note 00001234", u"NOTE 00001234", u"Note 0000123",
                                                u"Note 00001235", u"", u"\u00E9t\u00E9", u"ETE", u"Note 00001234x"};
        const std::u16string& text = titles[random() % 9];
        for (size_t i = 0; i < text.size(); ++i)
            StoreUInt16LE(value.data() + 2 * i, text[i]);
        return value;
    }
    // Half of the draws are edge values, the others lie in -3 to 3. The remainder is cast to a
    // signed type before 3 is taken off; unsigned, it would wrap instead of going below zero.
    const int64_t number = random() % 2 == 0 ? edges[random() % 9] : static_cast<int64_t>(random() % 7) - 3;
    if (row.valueBytes == 8)
        StoreInt64LE(value.data(), number);
    else
        StoreInt32LE(value.data(), static_cast<int32_t>(number));
    return value;
}

// The expected order, worked out from the values without the key code, so that a mistake in the
// key comparison cannot hide in both. NULL and descending are left to the caller.
int32_t KeyColumnValueOrder(const KeyColumnCase& row, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (row.type == BaseType::FixedWide || row.type == BaseType::VarWide) {
        const auto decode = [](const std::vector<uint8_t>& bytes) {
            std::u16string text;
            // Stops at the first zero unit or at the end of the slot. The low byte comes first,
            // matching how KeyColumnValue stores the units.
            for (size_t i = 0; i + 1 < bytes.size() && (bytes[i] | bytes[i + 1]) != 0; i += 2)
                text.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
            return text;
        };
        const std::u16string x = decode(a), y = decode(b);
        const int32_t result = CompareTextW(x.data(), static_cast<int32_t>(x.size()), y.data(),
                                            static_cast<int32_t>(y.size()), row.caseInsensitive);
        // Reduces the result to its sign, since the test checks for exactly -1, 0 or 1.
        return order(result, 0);
    }
    if (row.valueBytes == 8)
        return order(LoadInt64LE(a.data()), LoadInt64LE(b.data()));
    return order(LoadInt32LE(a.data()), LoadInt32LE(b.data()));
}

// Seven column kinds, alone or behind another column, in both directions, make 28 layouts with 400
// random pairs each. The key columns are put together by hand, without Build, so each layout is
// exactly the one named.
TEST(KeyColumns, EachKindOrdersByItsValuesWithNullsFirst)
{
    const KeyColumnCase rows[] = {
        {"integer", BaseType::Int32, 4, false},     {"date", BaseType::Date, 4, false},
        {"time", BaseType::Time, 4, false},         {"large integer", BaseType::Int64, 8, false},
        {"wide text", BaseType::VarWide, 32, false}, {"wide text without case", BaseType::VarWide, 32, true},
        {"fixed wide text without case", BaseType::FixedWide, 32, true},
    };
    // The text order uses its quick comparison only after its first comparisons.
    for (int i = 0; i < 10001; ++i)
        CompareTextW(u"a", 1, u"b", 1, false);
    // A fixed seed gives the same pairs on each run, so a failure can be repeated.
    std::mt19937 random(88);
    for (const KeyColumnCase& row : rows)
        for (const bool behindAnother : {false, true})
            for (const bool descending : {false, true}) {
                TRUVBTreeKeyRef keyRef;
                if (behindAnother)  // an Int16 column first: the tested value starts at byte 4
                    keyRef.Columns.push_back(TRUVBTreeKeyColumn{0, 0, 0, 3, BaseType::Int16, 0, 0});
                TRUVBTreeKeyColumn column;
                column.KeyOffset = behindAnother ? 3 : 0;
                column.Size = row.valueBytes + 1;
                column.DataType = row.type;
                column.Descending = descending ? 1 : 0;
                column.CaseInsensitive = row.caseInsensitive ? 1 : 0;
                keyRef.Columns.push_back(column);
                // Normally Build's work; the key buffers below are sized from it.
                keyRef.KeySize = column.KeyOffset + column.Size;
                keyRef.CompareCount = static_cast<int32_t>(keyRef.Columns.size());
                // The short road needs the tested column at the start of the key, so the layouts
                // behind another column must answer false even for integers.
                EXPECT_EQ(keyRef.IsSingleInt32Key(), !behindAnother && row.valueBytes == 4 &&
                                                         row.type != BaseType::VarWide &&
                                                         row.type != BaseType::FixedWide)
                    << row.name;
                for (int round = 0; round < 400; ++round) {
                    const std::vector<uint8_t> x = KeyColumnValue(row, random), y = KeyColumnValue(row, random);
                    // About one key in six is NULL, enough for pairs with one NULL and pairs with
                    // two.
                    const bool nullX = random() % 6 == 0, nullY = random() % 6 == 0;
                    std::vector<uint8_t> keyX(static_cast<size_t>(keyRef.KeySize), 0), keyY = keyX;
                    keyX[column.KeyOffset] = nullX ? 1 : 0;
                    keyY[column.KeyOffset] = nullY ? 2 : 0;  // any byte but 0 marks NULL
                    if (!nullX)
                        std::memcpy(&keyX[column.KeyOffset + 1], x.data(), x.size());
                    if (!nullY)
                        std::memcpy(&keyY[column.KeyOffset + 1], y.data(), y.size());
                    // Written for an ascending column; the turn below then covers NULL and values
                    // alike, as CompareKeys does it.
                    int32_t want = nullX || nullY ? (nullX && nullY ? 0 : (nullX ? -1 : 1))
                                                  : KeyColumnValueOrder(row, x, y);
                    if (descending)
                        want = -want;
                    ASSERT_EQ(keyRef.CompareKeys(keyX.data(), keyY.data()), want)
                        << row.name << (behindAnother ? " behind another" : "") << (descending ? " descending" : "");
                    // Swapping the keys must give the exact opposite, and 0 must stay 0.
                    ASSERT_EQ(keyRef.CompareKeys(keyY.data(), keyX.data()), -want) << row.name;
                    // The inline comparison is held to the same expected result, so the two roads
                    // cannot drift apart.
                    if (keyRef.IsSingleInt32Key()) {
                        ASSERT_EQ(TRUVBTreeKeyRef::CompareInt32Keys(keyX.data(), keyY.data(), descending), want)
                            << row.name;
                    }
                }
            }
}

// Only a comparison of one leading 32-bit integer column takes the inline road.
TEST_F(KeyFixture, TheInlineIntegerOrderServesOneLeadingIntegerColumnOnly)
{
    EXPECT_FALSE(keyRef.IsSingleInt32Key());  // NAME first
    TRUVIndexDef byID;
    byID.SetColumnCount(2);
    byID.GetColumn(0).FieldName = "ID";
    byID.GetColumn(1).FieldName = "NAME";
    TRUVBTreeKeyRef idKey;
    idKey.Build(byID, &fields);
    // ID comes first, but CompareCount is 2 and the name would still have to be compared.
    EXPECT_FALSE(idKey.IsSingleInt32Key());
    idKey.CompareCount = 1;
    EXPECT_TRUE(idKey.IsSingleInt32Key());
    // With nothing to compare, CompareKeys gives 0 for any pair, which the integer comparison
    // would not do.
    idKey.CompareCount = 0;
    EXPECT_FALSE(idKey.IsSingleInt32Key());
    byID.SetColumnCount(1);
    // Build also brings CompareCount back from 0, now to 1 for the single column.
    idKey.Build(byID, &fields);
    EXPECT_TRUE(idKey.IsSingleInt32Key());
    // A currency column is a single column at the key's start too, but its type is not one of the
    // three accepted.
    byID.GetColumn(0).FieldName = "AMOUNT";
    idKey.Build(byID, &fields);
    EXPECT_FALSE(idKey.IsSingleInt32Key());
}

TEST(KeyPath, RelativePosition)
{
    TRUVKeyPath path;
    path.Push(1, 1, 4);
    EXPECT_DOUBLE_EQ(path.RelativePosition(), 0.25);
    path.Clear();
    path.Push(1, 1, 2);
    path.Push(5, 2, 4);
    // Item 2 of 4 below item 1 of 2 is (1 * 4 + 2) / 8.
    EXPECT_DOUBLE_EQ(path.RelativePosition(), 0.75);
    EXPECT_EQ(path.Count, 2);
    EXPECT_TRUE(path.ContainsPage(5));
    EXPECT_FALSE(path.ContainsPage(6));
    // After two pushes Current is 2, a level not filled yet; one step up reaches page 5 and a
    // second one the root page. Count stays at 2 throughout.
    path.LevelUp();
    EXPECT_EQ(path.CurrentPageNo(), 5);
    path.LevelUp();
    EXPECT_EQ(path.CurrentPageNo(), 1);
}

// Two paths through the same pages: the root items tie, and 4 against 6 on page 3 decides.
TEST(KeyPath, ComparePaths)
{
    TRUVKeyPath a, b;
    a.Push(1, 0, 2);
    a.Push(3, 4, 9);
    b.Push(1, 0, 2);
    b.Push(3, 6, 9);
    EXPECT_EQ(TRUVKeyPath::ComparePaths(a, b), -1);
    EXPECT_EQ(TRUVKeyPath::ComparePaths(b, a), 1);
    EXPECT_EQ(TRUVKeyPath::ComparePaths(a, a), 0);
    // One level against two: the depth is checked first, so the equal root level does not matter.
    TRUVKeyPath shallow;
    shallow.Push(1, 0, 2);
    try {
        TRUVKeyPath::ComparePaths(a, shallow);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 20051);
    }
    TRUVKeyPath other;
    // The root item is the same as in a but the page is not, so the paths cannot belong to one
    // tree and 20052 comes before any item is compared.
    other.Push(2, 0, 2);
    other.Push(3, 4, 9);
    try {
        TRUVKeyPath::ComparePaths(a, other);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 20052);
    }
}

TEST(KeyPath, DeeperThan32LevelsIsADamagedIndex)
{
    TRUVKeyPath path;
    // Fills levels 0 to 31. Current is then 32, and the next Push is the first to be refused.
    for (int i = 0; i < TRUVKeyPath::MaxLevels; ++i)
        path.Push(i, 0, 1);
    try {
        path.Push(99, 0, 1);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 20029);
    }
}

}  // namespace
}  // namespace ruv

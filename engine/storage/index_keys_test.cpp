// Key building and comparison, and key paths.
#include "engine/storage/index_keys.h"

#include "engine/base/byte_order.h"
#include "engine/base/errors.h"
#include "engine/base/memory.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "engine/storage/arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace ruv {
namespace {

// A table (ID INTEGER, NAME VARCHAR(10), AMOUNT CURRENCY) and an index on
// (NAME case-insensitive, ID descending).
class KeyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddField("ID", AdvancedType::Integer, 0);
        AddField("NAME", AdvancedType::Varchar, 10);
        AddField("AMOUNT", AdvancedType::Currency, 0);
        fields.CalcRecordLayout();
        index.SetColumnCount(2);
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
    std::vector<uint8_t> Key(const char* name, int32_t id, bool nullName = false, bool nullId = false)
    {
        std::vector<uint8_t> record(64, 0xAB);
        record[0] = 0;  // null bitmap
        std::memset(record.data() + fields.GetFieldDef(1)->BufferOffset, 0, 11);
        std::memcpy(record.data() + fields.GetFieldDef(1)->BufferOffset, name, std::strlen(name));
        StoreInt32LE(record.data() + fields.GetFieldDef(0)->BufferOffset, id);
        SetBufferBit(nullName, 1, record.data());
        SetBufferBit(nullId, 0, record.data());
        std::vector<uint8_t> key(static_cast<size_t>(keyRef.KeySize));
        keyRef.FillKey(record.data(), key.data());
        return key;
    }
    int32_t Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
    {
        return keyRef.CompareKeys(a.data(), b.data());
    }

    TRUVFieldDefs fields;
    TRUVIndexDef index;
    TRUVBTreeKeyRef keyRef;
};

TEST_F(KeyFixture, BuildLaysTheColumnsOutInIndexOrder)
{
    ASSERT_EQ(keyRef.Columns.size(), 2u);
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
    EXPECT_EQ(std::memcmp(key.data() + 1, "Bob", 4), 0);
    EXPECT_EQ(key[12], 0);
    EXPECT_EQ(LoadInt32LE(key.data() + 13), 7);
    EXPECT_EQ(Key("Bob", 7, true)[0], 1);
}

TEST_F(KeyFixture, BuildRefusesUnknownFieldsAndMissingDefinitions)
{
    index.GetColumn(1).FieldName = "NOPE";
    try {
        keyRef.Build(index, &fields);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 20043);
        EXPECT_NE(std::string(e.what()).find("Cannot find index field 'NOPE'"), std::string::npos);
    }
    try {
        keyRef.Build(index, nullptr);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 20045);
    }
}

TEST_F(KeyFixture, ComparisonRules)
{
    EXPECT_EQ(Compare(Key("bob", 1), Key("BOB", 1)), 0);   // case-insensitive column
    EXPECT_LT(Compare(Key("bob", 9), Key("BOB", 1)), 0);   // descending second column
    EXPECT_LT(Compare(Key("alice", 1), Key("bob", 9)), 0);
    EXPECT_EQ(Compare(Key("x", 1, true, true), Key("y", 2, true, true)), 0);  // NULL equals NULL
    EXPECT_LT(Compare(Key("zzz", 1, true), Key("", 1)), 0);  // NULL before every value, ascending
    EXPECT_GT(Compare(Key("a", 1, false, true), Key("a", 5)), 0);  // ...and after every value, descending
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
    const std::vector<double> amounts = {-1e12, -2.0, -1.0, -0.5, -0.0001, 0.0, 0.0001, 1.0, 2.5, 1e12};
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        TRUVIndexDef amountIndex;
        amountIndex.SetColumnCount(1);
        amountIndex.GetColumn(0).FieldName = "AMOUNT";
        amountIndex.GetColumn(0).Descending = descending;
        TRUVBTreeKeyRef amountKey;
        amountKey.Build(amountIndex, &fields);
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
    EXPECT_EQ(MemoryManager.GetMemSize(key), keyRef.KeySize);
    keyRef.FreeKeyBuffer(key);
    EXPECT_EQ(key, nullptr);
    const uint8_t a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {1, 2, 3, 4, 5, 7};
    EXPECT_TRUE(TRUVBTreeKeyRef::RefEquals(a, b, 5));
    EXPECT_FALSE(TRUVBTreeKeyRef::RefEquals(a, b, 6));
}

TEST(KeyPath, RelativePosition)
{
    TRUVKeyPath path;
    path.Push(1, 1, 4);
    EXPECT_DOUBLE_EQ(path.RelativePosition(), 0.25);
    path.Clear();
    path.Push(1, 1, 2);
    path.Push(5, 2, 4);
    EXPECT_DOUBLE_EQ(path.RelativePosition(), 0.75);
    EXPECT_EQ(path.Count, 2);
    EXPECT_TRUE(path.ContainsPage(5));
    EXPECT_FALSE(path.ContainsPage(6));
    path.LevelUp();
    EXPECT_EQ(path.CurrentPageNo(), 5);
    path.LevelUp();
    EXPECT_EQ(path.CurrentPageNo(), 1);
}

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
    TRUVKeyPath shallow;
    shallow.Push(1, 0, 2);
    try {
        TRUVKeyPath::ComparePaths(a, shallow);
        FAIL();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 20051);
    }
    TRUVKeyPath other;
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

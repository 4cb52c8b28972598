// Aggregates over tables of values: 64-bit integer sums, AVG as Double,
// NULLs skipped by everything but COUNT(*), MIN and MAX without case, the
// declared types, and DISTINCT through the registered value set.
#include "engine/sql/aggregate.h"

#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/sql/expr_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace sqltest;
using testsupport::NativeErrorOf;

// A column of values fed through one constant node, one record at a time.
struct Column {
    // Both the type the constant node reports and the type each text is converted to before the
    // aggregate sees it.
    TRUVBaseFieldType type;
    std::vector<const char*> values;  // nullptr: NULL; else the text form, converted to type
};

// Runs one whole group: it resets the node, then accumulates once per entry. The node must have
// been built over source, since changing source->Value is how each new record reaches it. Calling
// it twice on one node gives two separate groups.
void Feed(TRUVExprNodeConst* source, TRUVExprNodeAggregated& node, const Column& column)
{
    node.ResetAggregate();
    for (const char* text : column.values) {
        // Leaves a null of the column's type, which is what a nullptr entry feeds to the
        // aggregate.
        source->Value.Clear(column.type);
        if (text != nullptr) {
            // The text is converted in a variant of its own, so the source receives a value
            // already in the column's stored form.
            TRUVVariant ansi;
            ansi.SetAsString(text);
            ansi.ConvertTo(column.type);
            source->Value.Assign(ansi, true);
        }
        node.AccumulateAggregate();
    }
}

// The result as text, "NULL" for null, with its base type.
std::string Aggregate(uint8_t op, const Column& column, TRUVBaseFieldType* resultType = nullptr)
{
    // The raw pointer is kept beside the node so that Feed can change the child's value between
    // records.
    auto* source = NullConst(column.type);
    TRUVExprNodeAggregated node(op, source, false);
    Feed(source, node, column);
    // The reference points into node, so the type and text are copied out before the node goes out
    // of scope.
    const TRUVVariant& value = node.GetValue();
    if (resultType != nullptr)
        *resultType = value.DataType;
    return value.IsNull() ? "NULL" : value.GetAsString();
}

// The two rules side by side: the + operator gives NULL when either side is
// NULL, and SUM over the same values ignores the NULLs instead of relying on
// "NULL + x gives x".
TEST(TRUVExprNodeAggregated, SumSkipsTheNullsThatPlusPropagates)
{
    TRUVVariant four;
    four.SetAsInteger(4);
    TRUVVariant null(BaseType::Int32);
    four.Add(null);
    EXPECT_TRUE(four.IsNull());
    EXPECT_EQ(Aggregate(ExprOp::Sum, {BaseType::Int32, {"4", nullptr, "1"}}), "5");
    // With the null first, the sum must still start at the first real value, 4.
    EXPECT_EQ(Aggregate(ExprOp::Sum, {BaseType::Int32, {nullptr, "4"}}), "4");
}

TEST(TRUVExprNodeAggregated, ValueTables)
{
    // The sum, 4000000000, is above the Int32 maximum of 2147483647, so it is right only if the
    // addition runs in 64 bits.
    const Column twoBillions = {BaseType::Int32, {"2000000000", "2000000000"}};
    const Column withNulls = {BaseType::Int32, {"4", nullptr, "1", "7", nullptr}};
    // Accumulates twice without taking a value, while the empty column below does not accumulate
    // at all. SUM must be NULL and COUNT 0 for both.
    const Column onlyNulls = {BaseType::Int32, {nullptr, nullptr}};
    const Column none = {BaseType::Int32, {}};
    const Column texts = {BaseType::VarAnsi, {"b", "A", nullptr, "c"}};
    const Column doubles = {BaseType::Double, {"1.5", nullptr, "2.25"}};
    const Column smalls = {BaseType::Int16, {"30000", "30000", "30000"}};
    const Column unsigneds = {BaseType::UInt32, {"4000000000", "4000000000"}};
    struct Row {
        uint8_t op;
        const Column& column;
        const char* expected;
        TRUVBaseFieldType type;
    };
    // A type of 0 means the result type is not checked, used where SUM took no value and so
    // nothing gave its result a type. For withNulls the values taken are 4, 1 and 7: the sum is
    // 12, the count 3 and the average 12 / 3 = 4. MIN over nulls alone still reports Int32,
    // because the typed null is stored.
    const Row rows[] = {
        {ExprOp::Sum, twoBillions, "4000000000", BaseType::Int64},
        {ExprOp::Sum, smalls, "90000", BaseType::Int64},
        {ExprOp::Sum, unsigneds, "8000000000", BaseType::Int64},
        {ExprOp::Sum, withNulls, "12", BaseType::Int64},
        {ExprOp::Sum, doubles, "3.75", BaseType::Double},
        {ExprOp::Sum, onlyNulls, "NULL", 0},
        {ExprOp::Sum, none, "NULL", 0},
        {ExprOp::Avg, twoBillions, "2000000000", BaseType::Double},
        {ExprOp::Avg, {BaseType::Int32, {"1", "2"}}, "1.5", BaseType::Double},
        {ExprOp::Avg, withNulls, "4", BaseType::Double},
        {ExprOp::Avg, onlyNulls, "NULL", BaseType::Double},
        {ExprOp::Min, withNulls, "1", BaseType::Int32},
        {ExprOp::Max, withNulls, "7", BaseType::Int32},
        {ExprOp::Min, texts, "A", BaseType::VarAnsi},
        {ExprOp::Max, texts, "c", BaseType::VarAnsi},
        {ExprOp::Min, onlyNulls, "NULL", BaseType::Int32},
        {ExprOp::Count, withNulls, "3", BaseType::Int32},
        {ExprOp::Count, texts, "3", BaseType::Int32},
        {ExprOp::Count, onlyNulls, "0", BaseType::Int32},
        {ExprOp::Count, none, "0", BaseType::Int32},
    };
    for (const Row& row : rows) {
        TRUVBaseFieldType type = 255;
        EXPECT_EQ(Aggregate(row.op, row.column, &type), row.expected) << GetOperatorName(row.op);
        if (row.type != 0) {
            EXPECT_EQ(type, row.type) << GetOperatorName(row.op) << " " << row.expected;
        }
    }
}

// SUM and AVG of every whole-number type give what adding the values one by
// one as LargeInt gives (the general addition: wrapping at 64 bits, NULLs
// skipped): the same value, type and size.
TEST(TRUVExprNodeAggregated, IntegerSumsAgreeWithTheGeneralAddition)
{
    // As Int8 these add up to 131, past the type's maximum of 127, so a sum kept in the column's
    // own type would differ.
    const std::vector<const char*> values = {"7", nullptr, "-3", "0", "127", "-128", "127", nullptr, "1"};
    // Wraps twice on the way: the maximum + 1 gives the minimum, and adding the minimum again
    // gives 0. Then -5 and twice 4611686018427387904 end at 9223372036854775803.
    const std::vector<const char*> large = {"9223372036854775807", "1", nullptr, "-9223372036854775808", "-5",
                                            "4611686018427387904", "4611686018427387904"};
    // The sum is 8590000125, beyond 32 bits. Reading 4294967295 as a signed number would add -1
    // instead.
    const std::vector<const char*> unsigneds = {"4294967295", "4294967295", nullptr, "65535", "0"};
    const Column columns[] = {
        {BaseType::Int8, values},    {BaseType::Int16, {"32767", "32767", nullptr, "-32768"}},
        {BaseType::Int32, {"2147483647", "2147483647", "-2147483648", nullptr, "-2147483648", "-2147483648"}},
        {BaseType::UInt8, {"255", "1", nullptr, "200"}},           {BaseType::UInt16, {"65535", "65535", nullptr}},
        {BaseType::UInt32, unsigneds}, {BaseType::Int64, large},  {BaseType::Int64, values},
    };
    for (const Column& column : columns) {
        SCOPED_TRACE(BaseTypeToSQLName(column.type));
        // The reference sum, built only with ConvertTo, Assign and Add, so that it does not pass
        // through the in-place reading and adding under test.
        TRUVVariant expected;
        for (const char* text : column.values) {
            if (text == nullptr)
                continue;
            TRUVVariant term;
            term.SetAsString(text);
            // Goes through the column's type before LargeInt, as the fed values do, so both sums
            // start from the same stored values.
            term.ConvertTo(column.type);
            term.ConvertTo(BaseType::Int64);
            // The first value is assigned rather than added, since adding to a null would give
            // null.
            if (expected.IsNull())
                expected.Assign(term, true);
            else
                expected.Add(term);
        }
        for (uint8_t op : {ExprOp::Sum, ExprOp::Avg}) {
            auto* source = NullConst(column.type);
            TRUVExprNodeAggregated node(op, source, false);
            Feed(source, node, column);
            // AVG is checked on its running sum, because GetValue returns a Double, which cannot
            // hold every 64-bit integer exactly.
            const TRUVVariant& sum = op == ExprOp::Sum ? node.GetValue() : node.Sum;
            EXPECT_EQ(sum.DataType, expected.DataType);
            // The size matters as well as the value: the in-place read is taken only when the size
            // fits the type.
            EXPECT_EQ(sum.DataSize, expected.DataSize);
            EXPECT_EQ(sum.GetAsString(), expected.GetAsString());
        }
    }
}

TEST(TRUVExprNodeAggregated, CountAllCountsEveryRecordAndGroupsStartAfresh)
{
    // Built without a child, so accumulating must not touch one.
    TRUVExprNodeAggregated countAll(ExprOp::CountAll);
    EXPECT_TRUE(countAll.IsCountAll());
    EXPECT_TRUE(countAll.IsAggregated());
    countAll.ResetAggregate();
    for (int i = 0; i < 3; ++i)
        countAll.AccumulateAggregate();
    EXPECT_EQ(countAll.GetValue().GetAsInteger(), 3);
    EXPECT_EQ(countAll.GetValue().GetAsInteger(), 3);  // reading twice changes nothing
    countAll.ResetAggregate();
    // A group without records counts 0, not NULL.
    EXPECT_EQ(countAll.GetValue().GetAsInteger(), 0);

    // Two groups through one node: the second does not see the first.
    auto* source = NullConst();
    TRUVExprNodeAggregated avg(ExprOp::Avg, source, false);
    Feed(source, avg, {BaseType::Int32, {"10", "20"}});
    EXPECT_DOUBLE_EQ(avg.GetValue().GetAsDouble(), 15);
    // The second read must not divide again: the average comes from Sum and Count, which reading
    // leaves alone. Here that is 30 / 2 = 15 both times.
    EXPECT_DOUBLE_EQ(avg.GetValue().GetAsDouble(), 15);
    Feed(source, avg, {BaseType::Int32, {"1"}});
    EXPECT_DOUBLE_EQ(avg.GetValue().GetAsDouble(), 1);
    // A group with only a null must clear the average of 1 left by the group before.
    Feed(source, avg, {BaseType::Int32, {nullptr}});
    EXPECT_TRUE(avg.GetValue().IsNull());

    // An aggregate inside an expression makes the expression aggregated.
    TRUVExprNodeArithmetic plusOne(ExprOp::Add, false, false, new TRUVExprNodeAggregated(ExprOp::CountAll),
                                   IntConst(1));
    EXPECT_TRUE(plusOne.IsAggregated());
    EXPECT_TRUE(plusOne.IsCountAll());
    // Reset and accumulate are called on the outer node and must reach the COUNT(*) below it: two
    // records counted, plus 1, gives 3.
    plusOne.ResetAggregate();
    plusOne.AccumulateAggregate();
    plusOne.AccumulateAggregate();
    EXPECT_EQ(plusOne.GetValue().GetAsInteger(), 3);
}

TEST(TRUVExprNodeAggregated, SumAndAvgRefuseTextEvenWhenEveryValueIsNull)
{
    // The second column holds "1", which would convert to a number, yet it is refused too: the
    // type decides, not the content.
    for (uint8_t op : {ExprOp::Sum, ExprOp::Avg}) {
        for (const Column& column : {Column{BaseType::VarAnsi, {nullptr, nullptr}}, Column{BaseType::VarAnsi, {"1"}}}) {
            std::string message;
            EXPECT_EQ(NativeErrorOf([&] { Aggregate(op, column); }, &message), op == ExprOp::Sum ? 30132 : 30133);
            EXPECT_NE(message.find(op == ExprOp::Sum ? "'SUM'" : "'AVG'"), std::string::npos) << message;
        }
    }
    // A null value of a field takes the field's declared type first.
    PeopleCursor cursor;
    TRUVExprNodeAggregated sum(ExprOp::Sum, new TRUVExprNodeField(&cursor, "", "Name"), false);
    sum.ResetAggregate();
    EXPECT_EQ(NativeErrorOf([&] { sum.AccumulateAggregate(); }), 30132);
    // Upper is not an aggregate operator. Building and resetting the node succeed, and only
    // accumulating raises the error.
    TRUVExprNodeAggregated unknown(ExprOp::Upper, IntConst(1), false);
    unknown.ResetAggregate();
    EXPECT_EQ(NativeErrorOf([&] { unknown.AccumulateAggregate(); }), 30134);
}

TEST(TRUVExprNodeAggregated, DeclaredTypes)
{
    PeopleCursor cursor;
    auto field = [&](const char* name) { return new TRUVExprNodeField(&cursor, "", name); };
    struct Row {
        uint8_t op;
        const char* field;
        TRUVAdvancedFieldType type;
    };
    // The type is worked out from the child's declared type alone, with no record read. That is
    // why SUM over the text field Name answers LargeInt here, although accumulating it raises
    // 30132.
    const Row rows[] = {
        {ExprOp::Sum, "ID", AdvancedType::LargeInt},     {ExprOp::Sum, "Score", AdvancedType::Double},
        {ExprOp::Sum, "Name", AdvancedType::LargeInt},   {ExprOp::Avg, "ID", AdvancedType::Double},
        {ExprOp::Min, "Name", AdvancedType::Varchar},    {ExprOp::Max, "Born", AdvancedType::Date},
        {ExprOp::Count, "Name", AdvancedType::Integer},
    };
    for (const Row& row : rows) {
        TRUVExprNodeAggregated node(row.op, field(row.field), false);
        EXPECT_EQ(node.GetDataType(), row.type) << GetOperatorName(row.op) << " " << row.field;
    }
    TRUVExprNodeAggregated maxName(ExprOp::Max, field("Name"), false);
    // The aggregate class does not override GetDataSize, so these sizes come from the inherited
    // rule.
    EXPECT_EQ(maxName.GetDataSize(), 10);
    TRUVExprNodeAggregated maxMemo(ExprOp::Max, field("Notes"), false);
    EXPECT_EQ(maxMemo.GetDataSize(), 255);
    // COUNT(*) has no child, so its type must be answered without asking one.
    EXPECT_EQ(TRUVExprNodeAggregated(ExprOp::CountAll).GetDataType(), AdvancedType::Integer);
}

// An exact in-memory stand-in for the temporary-table value set.
class ExactValueSet : public TRUVDistinctValueSet {
public:
    bool AddIfNew(const TRUVVariant& value) override
    {
        // The type number is part of the key, so equal texts of different types stay apart, and
        // "a" and "A" are two values. insert reports true in second only when the key was new.
        return seen_.insert(std::to_string(value.DataType) + ":" + value.GetAsString()).second;
    }

private:
    std::set<std::string> seen_;
};

TEST(TRUVExprNodeAggregated, DistinctGoesThroughTheRegisteredValueSet)
{
    auto* source = NullConst(BaseType::VarAnsi);
    TRUVExprNodeAggregated countDistinct(ExprOp::Count, source, true);
    // Must come before the registration below, and needs a process in which no factory is
    // installed at this point.
    EXPECT_THROW(countDistinct.ResetAggregate(), std::logic_error);

    RegisterDistinctValueSetFactory(
        [](TRUVAdvancedFieldType, int32_t) { return std::make_unique<ExactValueSet>(); });
    // "a" and "A" count, the second "a" is a repeat and the null is skipped: 2.
    Feed(source, countDistinct, {BaseType::VarAnsi, {"a", "A", "a", nullptr}});
    EXPECT_EQ(countDistinct.GetValue().GetAsInteger(), 2);
    // The reset makes a new set, so "a" is new again in the second group.
    Feed(source, countDistinct, {BaseType::VarAnsi, {"a"}});
    EXPECT_EQ(countDistinct.GetValue().GetAsInteger(), 1);

    auto* numbers = NullConst();
    TRUVExprNodeAggregated sumDistinct(ExprOp::Sum, numbers, true);
    // The repeated 1 is taken once, so the sum is 1 + 2 = 3, not 4.
    Feed(numbers, sumDistinct, {BaseType::Int32, {"1", "1", "2"}});
    EXPECT_EQ(sumDistinct.GetValue().GetAsLargeInt(), 3);
    auto* averaged = NullConst();
    TRUVExprNodeAggregated avgDistinct(ExprOp::Avg, averaged, true);
    // A repeat must be left out of the count as well as the sum: 3 / 2 = 1.5, where counting all
    // three records would give 1.
    Feed(averaged, avgDistinct, {BaseType::Int32, {"1", "1", "2"}});
    EXPECT_DOUBLE_EQ(avgDistinct.GetValue().GetAsDouble(), 1.5);
    auto* maxed = NullConst();
    TRUVExprNodeAggregated maxDistinct(ExprOp::Max, maxed, true);
    Feed(maxed, maxDistinct, {BaseType::Int32, {"1", "5", "5"}});
    EXPECT_EQ(maxDistinct.GetValue().GetAsInteger(), 5);

    // This constructor takes no distinct flag, so the field is set by hand to reach the check for
    // a missing child.
    TRUVExprNodeAggregated childless(ExprOp::Count);
    childless.Distinct = true;
    EXPECT_EQ(NativeErrorOf([&] { childless.ResetAggregate(); }), 11338);
    // The factory is shared by the whole process, so it is removed again and later tests start
    // without one.
    RegisterDistinctValueSetFactory({});
}

}  // namespace
}  // namespace ruv

// Aggregate functions as expression nodes: SUM, AVG, MIN, MAX, COUNT and
// COUNT(*). The grouping operator drives them per group: ResetAggregate at
// the start, AccumulateAggregate once per record, GetValue when the group
// ends (as often as it likes). Every aggregate but COUNT(*) skips NULL
// values.
//
// DISTINCT needs a set of the values seen in the group. That set lives in a
// temporary table, a service of the component layer above this library, so
// the component layer registers a factory for it at engine start
// (RegisterDistinctValueSetFactory).
#pragma once

#include "engine/sql/expr_node.h"

#include <functional>
#include <memory>

namespace ruv {

// The values one DISTINCT aggregate has seen in its current group.
class TRUVDistinctValueSet {
public:
    virtual ~TRUVDistinctValueSet() = default;
    // Remembers value and returns true when it was not seen before; values
    // are compared exactly (case-sensitive).
    virtual bool AddIfNew(const TRUVVariant& value) = 0;
};

// Makes an empty set for values of the given declared type and size.
using TRUVDistinctValueSetFactory =
    std::function<std::unique_ptr<TRUVDistinctValueSet>(TRUVAdvancedFieldType type, int32_t size)>;
// Installs the factory (an empty function removes it).
void RegisterDistinctValueSetFactory(TRUVDistinctValueSetFactory factory);

class TRUVExprNodeAggregated : public TRUVExprNode {
public:
    // COUNT(*).
    explicit TRUVExprNodeAggregated(uint8_t op);
    // SUM, AVG, MIN, MAX or COUNT over child.
    TRUVExprNodeAggregated(uint8_t op, TRUVExprNode* child, bool distinct);
    ~TRUVExprNodeAggregated() override;

    // AVG: the running sum over the count as Double; COUNT: Integer; SUM,
    // MIN, MAX: the accumulated value. NULL when no value was taken.
    TRUVVariant& GetValue() override;
    bool IsAggregated() override { return true; }
    bool IsCountAll() override { return Operator == ExprOp::CountAll; }
    // Starts a group. With DISTINCT: no child raises 11338; no registered
    // set factory raises std::logic_error.
    void ResetAggregate() override;
    // Takes the child's value of the current record. SUM and AVG over a
    // non-numeric type raise 30132 / 30133 (also for NULL values); an
    // unknown operator 30134. Integer sums are held as LargeInt.
    void AccumulateAggregate() override;
    // SUM: the child's type for Single, Double, Extended and Currency, else
    // LargeInt; AVG: Double; MIN, MAX: the child's; COUNT: Integer.
    TRUVAdvancedFieldType GetDataType() override;

    int32_t Count = 0;
    bool Distinct = false;
    TRUVVariant Sum;  // AVG's running sum
    std::unique_ptr<TRUVDistinctValueSet> DistinctValues;

private:
    // True when value counts for this record: always without DISTINCT,
    // else only the first time the group sees it.
    bool IsNewValue(const TRUVVariant& value);
};

}  // namespace ruv

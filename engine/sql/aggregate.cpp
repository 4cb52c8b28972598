/*
 * Folds the records of one group into a single SUM, AVG, MIN, MAX or COUNT result. ResetAggregate
 * must run first: it empties the running state and, for DISTINCT, gets a fresh value set from the
 * registered factory. AccumulateAggregate then looks at the first child's current value, if there
 * is a child, and updates Value, Sum or Count. GetValue derives the result from that state without
 * spoiling it, so a group can be read repeatedly. The factory is one process-wide object shared by
 * all nodes.
 */
#include "engine/sql/aggregate.h"

#include "base/errors/errors.h"
#include "engine/base/stored_integers.h"
#include "engine/core/value_ops.h"

#include <stdexcept>
#include <utility>

namespace ruv {

namespace {

// The function-local static is built on first use, so a factory can be registered even during
// static initialisation. It starts empty, which ResetAggregate tests for.
TRUVDistinctValueSetFactory& DistinctFactory()
{
    static TRUVDistinctValueSetFactory factory;
    return factory;
}

// A range check that relies on the order of the BaseType constants: a type placed between Int8 and
// UInt32 counts as an integer.
bool IsIntegerBaseType(TRUVBaseFieldType type) { return type >= BaseType::Int8 && type <= BaseType::UInt32; }

// The whole number a value of an integer type holds: read in place where it
// has its type's stored size (what the converting read gives, without its
// converted copy).
int64_t WholeNumberOf(const TRUVVariant& value)
{
    if (value.DataSize == GetBaseTypeDataSize(value.DataType, 0))
        return LoadStoredInteger(value.Data, value.DataType);
    return value.GetAsLargeInt();
}

// accumulator := accumulator + value, the first value starting it. Integers
// are added as LargeInt so that sums of Integer columns cannot wrap at 32 bits.
void AddTo(TRUVVariant& accumulator, const TRUVVariant& value)
{
    // A whole number added to a LargeInt sum: what the general addition
    // below does (the sum wraps at 64 bits), without the converted copy of
    // the value (every row of a SUM over an integer column comes here).
    if (!accumulator.IsNull() && accumulator.DataType == BaseType::Int64 && !value.IsNull() &&
        IsIntegerBaseType(value.DataType)) {
        // Adding as unsigned makes the wrap well defined, which signed overflow is not:
        // 9223372036854775807 + 1 gives -9223372036854775808.
        accumulator.SetAsLargeInt(static_cast<int64_t>(static_cast<uint64_t>(WholeNumberOf(accumulator)) +
                                                       static_cast<uint64_t>(WholeNumberOf(value))));
        return;
    }
    // The conversion works on a copy, because value belongs to the child node and must keep its
    // type.
    TRUVVariant term;
    term.Assign(value, false);
    if (IsIntegerBaseType(term.DataType))
        term.ConvertTo(BaseType::Int64);
    if (accumulator.IsNull())
        accumulator.Assign(term, true);
    else
        accumulator.Add(term);
}

}  // namespace

void RegisterDistinctValueSetFactory(TRUVDistinctValueSetFactory factory) { DistinctFactory() = std::move(factory); }

TRUVExprNodeAggregated::TRUVExprNodeAggregated(uint8_t op) : TRUVExprNode(op, false, false) {}

TRUVExprNodeAggregated::TRUVExprNodeAggregated(uint8_t op, TRUVExprNode* child, bool distinct)
    : TRUVExprNode(op, false, false, child), Distinct(distinct)
{
}

TRUVExprNodeAggregated::~TRUVExprNodeAggregated() = default;

void TRUVExprNodeAggregated::ResetAggregate()
{
    Count = 0;
    Value.SetNull();
    if (Operator == ExprOp::Avg)
        Sum.SetNull();
    if (!Distinct)
        return;
    if (Children.empty())
        throw ERUVException(11338, "Error - no children in expression node");
    // The old set goes first, so a reset that fails below leaves no values of the previous group
    // behind, and IsNewValue then throws.
    DistinctValues.reset();
    if (!DistinctFactory())
        throw std::logic_error("DISTINCT aggregates need the distinct value set of the component layer");
    DistinctValues = DistinctFactory()(Children[0]->GetDataType(), Children[0]->GetDataSize());
}

bool TRUVExprNodeAggregated::IsNewValue(const TRUVVariant& value)
{
    if (!Distinct)
        return true;
    if (DistinctValues == nullptr)
        throw std::logic_error("DISTINCT aggregate accumulated before its reset");
    return DistinctValues->AddIfNew(value);
}

void TRUVExprNodeAggregated::AccumulateAggregate()
{
    TRUVVariant* value = nullptr;
    if (!Children.empty()) {
        value = &Children[0]->GetValue();
        // A null takes the child's declared type, so the numeric check below also refuses nulls of
        // a text column, and MIN or MAX over nulls alone still has a type.
        if (value->IsNull())
            value->SetDataType(AdvancedTypeToBaseType(Children[0]->GetDataType()));
    }
    switch (Operator) {
    case ExprOp::Sum:
    case ExprOp::Avg: {
        if (!IsNumericBaseType(value->DataType))
            throw ERUVException::Fmt(Operator == ExprOp::Sum ? 30132 : 30133,
                                     "Not numeric argument in numeric operator '%s'",
                                     GetOperatorName(Operator).c_str());
        // Null is tested first, so nulls do not enter the distinct set.
        if (value->IsNull() || !IsNewValue(*value))
            return;
        if (Operator == ExprOp::Sum) {
            AddTo(Value, *value);
        } else {
            AddTo(Sum, *value);
            ++Count;
        }
        return;
    }
    case ExprOp::Min:
    case ExprOp::Max:
        // A null may be stored here too: it gives Value a type but leaves it null, so the next
        // record starts again here. The distinct set is not asked, as a repeat cannot move an
        // extreme.
        if (Value.IsNull()) {
            Value.Assign(*value, true);
        } else if (!value->IsNull()) {
            const uint8_t code = value->Compare(Value, true, true, false);
            if (code == (Operator == ExprOp::Min ? CompareLess : CompareGreater))
                Value.Assign(*value, true);
        }
        return;
    case ExprOp::Count:
        if (!value->IsNull() && IsNewValue(*value))
            ++Count;
        return;
    case ExprOp::CountAll:
        ++Count;
        return;
    default:
        throw ERUVException::Fmt(30134, "Unknown operator: '%s'", GetOperatorName(Operator).c_str());
    }
}

TRUVVariant& TRUVExprNodeAggregated::GetValue()
{
    switch (Operator) {
    case ExprOp::Avg:
        if (Sum.IsNull()) {
            Value.Clear(BaseType::Double);
        } else {
            // Sum is set only together with ++Count, so the divisor is at least 1 here. The
            // division is in double: 3 / 2 gives 1.5.
            const double average = Sum.GetAsDouble() / Count;
            Value.Clear(BaseType::Double);
            Value.SetAsDouble(average);
        }
        return Value;
    case ExprOp::Count:
    case ExprOp::CountAll:
        Value.Clear(BaseType::Int32);
        Value.SetAsInteger(Count);
        return Value;
    default:
        return Value;
    }
}

TRUVAdvancedFieldType TRUVExprNodeAggregated::GetDataType()
{
    switch (Operator) {
    case ExprOp::Sum: {
        const TRUVAdvancedFieldType type = Children[0]->GetDataType();
        const bool keep = type == AdvancedType::Single || type == AdvancedType::Double ||
                          type == AdvancedType::Extended || type == AdvancedType::Currency;
        return keep ? type : AdvancedType::LargeInt;
    }
    case ExprOp::Avg:
        return AdvancedType::Double;
    case ExprOp::Min:
    case ExprOp::Max:
        return Children[0]->GetDataType();
    default:
        return AdvancedType::Integer;
    }
}

}  // namespace ruv

// Expression trees. Every condition, computed column, dataset filter and
// CHECK constraint the engine evaluates is a tree of TRUVExprNode objects
// that the expression parser builds. A tree is bound to its data source (a
// cursor and its record buffer, or a bare record buffer; queries bind it to
// their operator tree) and then evaluated by calling GetValue on the root,
// which evaluates the children first.
//
// Ownership: a node owns its children and its result Value. A parent takes
// its children's results by reference and never frees them; a result stays
// valid until its node is evaluated again or destroyed.
//
// This file holds the base and the nodes of the core language: constants,
// field references, comparisons, the Boolean operators, ISNULL, arithmetic
// and CAST. Scalar functions are in scalar_functions.h, aggregates in
// aggregate.h. Errors are ERUVException with the numbers given below; the
// value errors of TRUVVariant pass through unchanged.
#pragma once

#include "engine/base/data_types.h"
#include "engine/base/variant.h"
#include "engine/storage/like_matcher.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVAO;
class TRUVCursor;
class TRUVExpression;
class TRUVFields;
class TRUVIndexDef;
class TRUVScanSearchConditionArray;
struct TRUVSelectListItem;

// Operator codes carried by the nodes.
namespace ExprOp {
constexpr uint8_t None = 0;  // constants, field references, subqueries
constexpr uint8_t Equal = 1, NotEqual = 2, Greater = 3, Less = 4, GreaterOrEqual = 5, LessOrEqual = 6;
constexpr uint8_t Not = 7, And = 8, Or = 9, In = 10, NotIn = 11, Between = 12, NotBetween = 13, Like = 14,
                  NotLike = 15, IsNullFunction = 16, IsNull = 17, IsNotNull = 18;
constexpr uint8_t Add = 21, Negate = 22, Multiply = 23, Divide = 24;
constexpr uint8_t Concat = 25, Upper = 26, Lower = 27, Trim = 28, LTrim = 29, RTrim = 30, Length = 31,
                  Position = 32, Substring = 33;
constexpr uint8_t Sum = 34, Avg = 35, Min = 36, Max = 37, Count = 38, CountAll = 39;
constexpr uint8_t Now = 40, CurrentDate = 41, CurrentTime = 42, ToDate = 43, ToString = 44;
constexpr uint8_t Year = 45, Quarter = 46, Month = 47, Day = 48, WeekDay = 49, DayOfWeek = 50, DayName = 51,
                  MonthName = 52, Hour = 53, Minute = 54, Second = 55, MSecond = 56;
constexpr uint8_t Cast = 57, LastAutoinc = 58, ToBlob = 59;
}  // namespace ExprOp

// The printable name of an operator code for messages; "unknown" for codes
// without one.
std::string GetOperatorName(uint8_t op);

class TRUVExprNode {
public:
    // The children (any may be null, then it is left out) become the node's
    // children in the order given.
    TRUVExprNode(uint8_t op, bool caseInsensitive, bool partialCompare, TRUVExprNode* child1 = nullptr,
                 TRUVExprNode* child2 = nullptr, TRUVExprNode* child3 = nullptr);
    virtual ~TRUVExprNode();
    TRUVExprNode(const TRUVExprNode&) = delete;
    TRUVExprNode& operator=(const TRUVExprNode&) = delete;

    // Fixes constant types once after parsing; the base asks the children.
    virtual void PrepareConstantTypes();
    // Computes and returns Value.
    virtual TRUVVariant& GetValue() = 0;
    // True when any child is (or contains) an aggregate.
    virtual bool IsAggregated();
    virtual bool IsCountAll();
    // Start of a group / one record of a group; the base passes them on.
    virtual void ResetAggregate();
    virtual void AccumulateAggregate();
    // Binding to a data source; the base passes it on to the children.
    virtual void BindToAO(TRUVAO* ao);
    virtual void BindToCursor(TRUVCursor* cursor);
    virtual void BindToRecordBuffer(uint8_t* buffer);
    // The declared advanced type: the children's types folded with
    // CommonAdvancedType from left to right. No children or no common type
    // raise 30283.
    virtual TRUVAdvancedFieldType GetDataType();
    // For a text result of "+", "||", MIN, MAX and CAST the sum of the
    // children's sizes (a child reporting 0 or less counts 255); else 0.
    virtual int32_t GetDataSize();
    virtual int32_t GetPrecision() { return 0; }
    // True when every child can be evaluated in the operator.
    virtual bool CanEvaluateIn(TRUVAO* ao);
    // True when the node can join the two operators on a pair of columns
    // (only an equality of two columns can).
    virtual bool IsJoinCondition(TRUVAO* /*ao1*/, TRUVAO* /*ao2*/) { return false; }
    // References to select-list aliases are turned into their columns.
    virtual void ResolveSelectListNames(TRUVFields& items);

    // Appends a child (owned from now on).
    void AddChild(TRUVExprNode* child);
    int32_t ChildCount() const { return static_cast<int32_t>(Children.size()); }
    TRUVExprNode* Child(int32_t index) const { return Children[static_cast<size_t>(index)]; }

    std::vector<TRUVExprNode*> Children;  // owned
    uint8_t Operator;
    TRUVVariant Value;
    bool CaseInsensitive;
    bool PartialCompare;
};

// A literal; the parser fills Value.
class TRUVExprNodeConst : public TRUVExprNode {
public:
    TRUVExprNodeConst() : TRUVExprNode(ExprOp::None, false, false) {}
    TRUVVariant& GetValue() override { return Value; }
    // The first advanced type of Value's base type.
    TRUVAdvancedFieldType GetDataType() override;
    // Bytes of text before the terminator; 0 for null and non-text values.
    int32_t GetDataSize() override;
    bool CanEvaluateIn(TRUVAO*) override { return true; }

    // The ":name" parameter whose value the parser put here, if any (a
    // prepared statement run again takes the parameter's new value).
    bool FromParameter = false;
    std::string ParameterName;
};

// A column reference, read from a record buffer of a cursor's table.
class TRUVExprNodeField : public TRUVExprNode {
public:
    // Binds to cursor at once when one is given (see BindToCursor).
    TRUVExprNodeField(TRUVCursor* cursor, const std::string& tableName, const std::string& fieldName);

    // Looks FieldName up among the cursor's table fields, then among its
    // visible (projected) fields, and binds to the cursor's current record
    // buffer. No cursor raises 30202, an unknown name 30115.
    void BindToCursor(TRUVCursor* cursor) override;
    void BindToRecordBuffer(uint8_t* buffer) override { RecordBuffer = buffer; }
    // Reads from the operator from now on (no cursor, no buffer): its field
    // lookup must find exactly one column (else 30197 naming
    // TableName.FieldName), whose number, type and size the node takes.
    void BindToAO(TRUVAO* ao) override;
    // True when the operator's field lookup finds exactly one column.
    bool CanEvaluateIn(TRUVAO* ao) override;
    // The field's value in the bound record buffer (null when its null flag
    // is set), or the operator's value of the column. A buffer without a
    // cursor raises 11300; neither buffer nor operator 30196.
    TRUVVariant& GetValue() override;
    // 30284 while the type is unknown.
    TRUVAdvancedFieldType GetDataType() override;
    int32_t GetDataSize() override { return Size; }
    void ResolveSelectListNames(TRUVFields& items) override;
    // Writes TableName and FieldName into item.
    void FillSelectListItem(TRUVSelectListItem& item) const;

    TRUVCursor* Cursor = nullptr;
    TRUVAO* AO = nullptr;
    uint8_t* RecordBuffer = nullptr;
    std::string TableName;
    std::string FieldName;
    int32_t FieldNo = -1;  // table field number; -1 while unbound
    int32_t BufferOffset = 0;
    TRUVAdvancedFieldType AdvancedType = 0;
    TRUVBaseFieldType BaseType = 0;
    int32_t Size = 0;  // the declared size (characters of text)
    int32_t Precision = 0;
};

// One record buffer an index scan condition was given, so its owner can free
// it when the scan is done.
struct TRUVScanConditionBuffer {
    uint8_t* Buffer = nullptr;  // a record buffer of the field's cursor
    TRUVExprNode* Node = nullptr;
    TRUVExpression* Owner = nullptr;
    int32_t Position = -1;  // the node's place under its root AND; -1: it was the root
    uint8_t* NullBoundBuffer = nullptr;  // the key of a "> NULL" bound that came with it, or none
};

class TRUVExprNodeComparison : public TRUVExprNode {
public:
    // nullCodes: a null operand makes "<>" true and every other operator
    // false; without it nulls order below every value (NULL = NULL is true).
    TRUVExprNodeComparison(uint8_t op, TRUVExprNode* left, TRUVExprNode* right, bool nullCodes,
                           bool caseInsensitive, bool partialCompare);

    // A wide text constant compared with an 8-bit text field becomes 8-bit
    // text when every character has a Windows-1252 byte.
    void PrepareConstantTypes() override;
    // A Boolean, never null. An operator outside 1-6 raises 30117.
    TRUVVariant& GetValue() override;

    // True for a field = / > / < / >= / <= constant comparison (either order)
    // on the index's first column, with the column's case rule and without
    // partial comparison.
    bool CanUseIndex(const TRUVIndexDef& indexDef) const;
    // Appends a scan condition over the index's first column holding the
    // constant in a new record buffer of the field's cursor, and records the
    // buffer in bufferList. A missing field or constant raises 20055, a field
    // without cursor 20054, an index without columns 20057.
    void AddScanCondition(TRUVScanSearchConditionArray& conditions, const TRUVIndexDef* indexDef,
                          TRUVExpression* owner, std::vector<TRUVScanConditionBuffer>& bufferList);
    // True for "=" between an 8-bit or wide string field and a non-null text
    // constant longer than the field's declared size (no value can match).
    bool IsConstLongerThanField() const;
    // True for "=" between two field references, each found exactly once
    // among the two operators, one in each (a case-insensitive or partial
    // comparison never: the join compares its columns exactly). A field
    // found more than once raises 10404 (left of the "=") or 10405 (right).
    bool IsJoinCondition(TRUVAO* ao1, TRUVAO* ao2) override;

    bool NullCodes;

private:
    // The field and constant children of a field-constant comparison, and
    // whether the constant stands on the left.
    bool FieldAndConst(TRUVExprNodeField*& field, TRUVExprNodeConst*& constant, bool& constOnLeft) const;
};

// NOT, AND, OR, IN list, BETWEEN, LIKE, IS [NOT] NULL in three-valued logic.
class TRUVExprNodeBoolean : public TRUVExprNode {
public:
    using TRUVExprNode::TRUVExprNode;
    // Unknown operators raise 30116; LIKE over a non-text common type 30120.
    TRUVVariant& GetValue() override;

    // LIKE whose pattern child's text is patternChars (ANSI, zero-ended):
    // the pattern prepared for the records to come when that child is a
    // constant short enough to prepare (made again when the constant's text
    // or the case rule changed), else nullptr.
    TRUVAnsiLikePattern* PreparedLikePattern(const char* patternChars);

    // For "field IN (constants)": the field when the index's first column is
    // that field and every constant that is not NULL goes into a key of the
    // field unchanged (text only under a case-insensitive column, as the list
    // compares text without case), else nullptr. The equal entries of those
    // keys then hold every record the list can be true of.
    TRUVExprNodeField* InListSeekField(const TRUVIndexDef& indexDef) const;
    // The list's constants that are not NULL, in list order.
    std::vector<const TRUVVariant*> InListValues() const;

    TRUVVariant Scratch{BaseType::Boolean};
    std::unique_ptr<TRUVAnsiLikePattern> LikePattern;
};

// ISNULL(x): whether x is null. ISNULL(x, y): x, or y in x's type when x is
// null.
class TRUVExprNodeIsNullFunction : public TRUVExprNode {
public:
    TRUVExprNodeIsNullFunction(TRUVExprNode* first, TRUVExprNode* second)
        : TRUVExprNode(ExprOp::IsNullFunction, false, false, first, second)
    {
    }
    // Two children whose types are neither equal nor both scalar, or a y that
    // cannot take x's type, raise 11600.
    TRUVVariant& GetValue() override;
    TRUVAdvancedFieldType GetDataType() override;
    int32_t GetDataSize() override;

    TRUVAdvancedFieldType FirstType = 0;
    TRUVAdvancedFieldType SecondType = 0;
};

// "+" over any number of terms, unary "-", "*" and "/" left to right over
// any number of factors. A chain that mixes "*" and "/" is one node whose
// ChildOperators say how each further child is combined, so a long chain
// never nests deeper than one level.
class TRUVExprNodeArithmetic : public TRUVExprNode {
public:
    using TRUVExprNode::TRUVExprNode;
    // Unknown operators raise 30121.
    TRUVVariant& GetValue() override;

    // Empty, or one operator (Multiply or Divide) for each child after the
    // first.
    std::vector<uint8_t> ChildOperators;
};

class TRUVExprNodeCast : public TRUVExprNode {
public:
    TRUVExprNodeCast(TRUVExprNode* child, TRUVAdvancedFieldType targetType)
        : TRUVExprNode(ExprOp::Cast, false, false, child), TargetType(targetType)
    {
    }
    // The child's value converted to the target's base type.
    TRUVVariant& GetValue() override;
    TRUVAdvancedFieldType GetDataType() override { return TargetType; }

    TRUVAdvancedFieldType TargetType;
};

// Splits a ";"-separated list into trimmed, upper-cased items; an empty item
// between two separators stays, a trailing separator adds nothing.
void SplitFieldList(std::vector<std::string>& strings, const std::string& text);

// Helpers the node kinds share.
// The characters of an ANSI text value in place, when a zero byte ends them
// within the value: exactly the text GetAsString would copy out.
bool ZeroEndedAnsi(const TRUVVariant& value, const char*& chars);
// Writes a Boolean into value (in place when it already holds one).
void SetBooleanValue(TRUVVariant& value, bool b);
// value := a not-null text of the given base type, or null for an empty text.
void SetAnsiText(TRUVVariant& value, TRUVBaseFieldType type, const std::string& text);
void SetWideText(TRUVVariant& value, TRUVBaseFieldType type, const std::u16string& text);

}  // namespace ruv

/*
 * Evaluates an SQL expression as a tree of nodes and tells the scan planner which parts an index
 * can answer. The tree is first bound, either to a cursor and a record buffer or to an AO, and
 * comparison constants may then be converted to the type of the field beside them. After that,
 * GetValue on the root pulls values up from the children, and a node hands back a reference to its
 * own Value member, which the next call overwrites. Comparisons against a constant and IN lists
 * can also be checked against an index, and a comparison can be turned into scan conditions built
 * on key buffers. NULL is carried through the Boolean operators as a third truth value.
 */
#include "engine/sql/expr_node.h"

#include "engine/sql/operator_tree.h"

#include "engine/base/ansi_case.h"
#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/cursor.h"
#include "engine/core/value_ops.h"
#include "engine/sql/operator_tree.h"
#include "engine/sql/select_list.h"
#include "engine/storage/arrays.h"
#include "engine/storage/like_matcher.h"
#include "base/codepage/codepage.h"

#include <cmath>
#include <cstring>
#include <typeinfo>

namespace ruv {

// Supplies operator names for error messages. Operators without a case here, such as In, Between
// and Cast, come out as "unknown".
std::string GetOperatorName(uint8_t op)
{
    switch (op) {
    case ExprOp::Equal: return "=";
    case ExprOp::NotEqual: return "<>";
    case ExprOp::Greater: return ">";
    case ExprOp::Less: return "<";
    case ExprOp::GreaterOrEqual: return ">=";
    case ExprOp::LessOrEqual: return "<=";
    case ExprOp::Not: return "NOT";
    case ExprOp::And: return "AND";
    case ExprOp::Or: return "OR";
    case ExprOp::Like: return "LIKE";
    case ExprOp::NotLike: return "NOT LIKE";
    case ExprOp::IsNullFunction: return "ISNULL";
    case ExprOp::IsNull: return "IS NULL";
    case ExprOp::IsNotNull: return "IS NOT NULL";
    case ExprOp::Add: return "+";
    case ExprOp::Negate: return "-";
    case ExprOp::Multiply: return "*";
    case ExprOp::Divide: return "/";
    case ExprOp::Concat: return "||";
    case ExprOp::Upper: return "UPPER";
    case ExprOp::Lower: return "LOWER";
    case ExprOp::Trim: return "TRIM";
    case ExprOp::LTrim: return "LTRIM";
    case ExprOp::RTrim: return "RTRIM";
    case ExprOp::Sum: return "SUM";
    case ExprOp::Avg: return "AVG";
    case ExprOp::Min: return "MIN";
    case ExprOp::Max: return "MAX";
    case ExprOp::Count: return "COUNT";
    case ExprOp::CountAll: return "COUNT(*)";
    default: return "unknown";
    }
}

void SetBooleanValue(TRUVVariant& value, bool b)
{
    // A result that already holds its own Boolean is overwritten in place,
    // as SetAsBoolean would do it, without the conversion machinery.
    if (value.DataType == BaseType::Boolean && value.Data != nullptr && !value.IsReference && value.DataSize == 2) {
        // True is stored as -1, which sets all sixteen bits, and false as 0.
        StoreInt16LE(value.Data, b ? -1 : 0);
        // The null flag is kept apart from the data bytes, so a value that was NULL for the
        // previous record would still read as NULL without this reset.
        value.NullFlag = 0;
        return;
    }
    if (value.DataType != BaseType::Boolean)
        value.Clear(BaseType::Boolean);
    value.SetAsBoolean(b);
}

void SetAnsiText(TRUVVariant& value, TRUVBaseFieldType type, const std::string& text)
{
    // Clear comes first because it gives the value the requested type, whatever type it held
    // before.
    value.Clear(type);
    value.SetAsString(text);
}

void SetWideText(TRUVVariant& value, TRUVBaseFieldType type, const std::u16string& text)
{
    value.Clear(type);
    value.SetAsWideString(text);
}

// --- base -------------------------------------------------------------------

TRUVExprNode::TRUVExprNode(uint8_t op, bool caseInsensitive, bool partialCompare, TRUVExprNode* child1,
                           TRUVExprNode* child2, TRUVExprNode* child3)
    : Operator(op), CaseInsensitive(caseInsensitive), PartialCompare(partialCompare)
{
    // Null arguments are skipped, so Children.size() is the true operand count. ISNULL relies on
    // this to tell its one-argument form from its two-argument form.
    for (TRUVExprNode* child : {child1, child2, child3})
        if (child != nullptr)
            Children.push_back(child);
}

// A node owns its children and deletes them recursively. A child must therefore come from new and
// belong to one parent only, or it would be deleted twice.
TRUVExprNode::~TRUVExprNode()
{
    for (TRUVExprNode* child : Children)
        delete child;
}

// Takes ownership of the child. The pointer must not be null, because the recursive methods call
// each child without a check.
void TRUVExprNode::AddChild(TRUVExprNode* child) { Children.push_back(child); }

// Only passes the call down; the conversion itself happens in the override of the comparison node,
// which knows both the field and the constant.
void TRUVExprNode::PrepareConstantTypes()
{
    for (TRUVExprNode* child : Children)
        child->PrepareConstantTypes();
}

// One aggregated descendant is enough to make the whole expression aggregated. A node without
// children answers false unless its class overrides this.
bool TRUVExprNode::IsAggregated()
{
    for (TRUVExprNode* child : Children)
        if (child->IsAggregated())
            return true;
    return false;
}

bool TRUVExprNode::IsCountAll()
{
    for (TRUVExprNode* child : Children)
        if (child->IsCountAll())
            return true;
    return false;
}

// The base node keeps no running total of its own, so resetting and accumulating are just
// forwarded until a node that overrides them is reached.
void TRUVExprNode::ResetAggregate()
{
    for (TRUVExprNode* child : Children)
        child->ResetAggregate();
}

void TRUVExprNode::AccumulateAggregate()
{
    for (TRUVExprNode* child : Children)
        child->AccumulateAggregate();
}

void TRUVExprNode::BindToAO(TRUVAO* ao)
{
    for (TRUVExprNode* child : Children)
        child->BindToAO(ao);
}

void TRUVExprNode::BindToCursor(TRUVCursor* cursor)
{
    for (TRUVExprNode* child : Children)
        child->BindToCursor(cursor);
}

// Moves the whole tree to another record buffer without looking up field names again.
void TRUVExprNode::BindToRecordBuffer(uint8_t* buffer)
{
    for (TRUVExprNode* child : Children)
        child->BindToRecordBuffer(buffer);
}

// Folds the children's types from left to right into one common type. Type 0 stands for "no type":
// a node without children ends with it and raises, so a leaf class has to override this method.
TRUVAdvancedFieldType TRUVExprNode::GetDataType()
{
    TRUVAdvancedFieldType type = 0;
    if (!Children.empty()) {
        type = Children[0]->GetDataType();
        for (size_t i = 1; i < Children.size(); ++i)
            type = CommonAdvancedType(type, Children[i]->GetDataType());
    }
    if (type == 0)
        throw ERUVException(30283, "Cannot determine expression type");
    return type;
}

// Gives the text length a result may need, or 0 when the operator or the type has no size. The
// operator is tested first, so GetDataType, which can raise, is not called for operators that have
// no size anyway.
int32_t TRUVExprNode::GetDataSize()
{
    const bool sizedOperator = Operator == ExprOp::Add || Operator == ExprOp::Concat || Operator == ExprOp::Min ||
                               Operator == ExprOp::Max || Operator == ExprOp::Cast;
    if (!sizedOperator || !IsTextBaseType(AdvancedTypeToBaseType(GetDataType())))
        return 0;
    int32_t size = 0;
    for (TRUVExprNode* child : Children) {
        const int32_t childSize = child->GetDataSize();
        // A text child that reports no size is counted as 255. Concatenating a 3-character
        // constant with a field of size 20 gives 23; with a child of unknown size it gives 3 + 255
        // = 258.
        size += childSize <= 0 ? 255 : childSize;
    }
    return size;
}

// A node without children, such as a constant, needs nothing from the AO and so answers true. The
// real test is made by the field nodes.
bool TRUVExprNode::CanEvaluateIn(TRUVAO* ao)
{
    for (TRUVExprNode* child : Children)
        if (!child->CanEvaluateIn(ao))
            return false;
    return true;
}

void TRUVExprNode::ResolveSelectListNames(TRUVFields& items)
{
    for (TRUVExprNode* child : Children)
        child->ResolveSelectListNames(items);
}

// --- constants --------------------------------------------------------------

TRUVAdvancedFieldType TRUVExprNodeConst::GetDataType() { return BaseTypeToAdvancedType(Value.DataType); }

// DataSize counts bytes including the terminator, which is two bytes for wide text and one
// otherwise. "abc" gives 4 - 1 = 3 as ANSI and 8 - 2 = 6 as wide text, so the wide result is in
// bytes, not characters.
int32_t TRUVExprNodeConst::GetDataSize()
{
    if (Value.IsNull() || !Value.IsText())
        return 0;
    return Value.DataSize - (Value.IsWide() ? 2 : 1);
}

// --- field references -------------------------------------------------------

TRUVExprNodeField::TRUVExprNodeField(TRUVCursor* cursor, const std::string& tableName, const std::string& fieldName)
    : TRUVExprNode(ExprOp::None, false, false), TableName(tableName), FieldName(fieldName)
{
    // Without a cursor the node only remembers its names and has to be bound later, before its
    // type or value is asked for.
    if (cursor != nullptr)
        BindToCursor(cursor);
}

// Looks the field up by name and copies its layout and type into the node. After this, values come
// from a record buffer instead of an AO.
void TRUVExprNodeField::BindToCursor(TRUVCursor* cursor)
{
    if (cursor == nullptr)
        throw ERUVException(30202, "Value is Null");
    AO = nullptr;
    // The table's own fields are searched first. Only if that fails is the name looked up among
    // the cursor's visible fields, whose definition leads back to the table field through
    // TableFieldNo.
    int32_t fieldNo = cursor->TableFieldDefs.IndexOfName(FieldName);
    if (fieldNo < 0) {
        if (const TRUVFieldDef* visible = cursor->FieldDefs.FindFieldDef(FieldName))
            fieldNo = visible->TableFieldNo;
    }
    // Catches a name found in neither list as well as a visible field whose TableFieldNo does not
    // point into the table.
    if (fieldNo < 0 || fieldNo >= cursor->TableFieldDefs.GetCount())
        throw ERUVException::Fmt(30115, "Field '%s' not found", FieldName.c_str());
    const TRUVFieldDef* def = cursor->TableFieldDefs.GetFieldDef(fieldNo);
    Cursor = cursor;
    FieldNo = fieldNo;
    BufferOffset = def->BufferOffset;
    AdvancedType = def->AdvancedType;
    BaseType = def->BaseType;
    Size = def->Size;
    // GetValue reads from the buffer bound here, not from whatever buffer the cursor uses later.
    // When records arrive in another buffer, the tree has to be bound to it again.
    BindToRecordBuffer(cursor->RecordBuffer);
}

// RecordBuffer decides the source: when it is null the AO supplies the value, otherwise the bytes
// of the buffer do.
TRUVVariant& TRUVExprNodeField::GetValue()
{
    // Starting from NULL lets the null-bit test below return at once, without leaving the previous
    // record's value behind.
    Value.SetNull();
    if (RecordBuffer == nullptr) {
        if (AO == nullptr || FieldNo == -1)
            throw ERUVException(30196, "Dataset and AO not assigned");
        AO->GetFieldValue(Value, FieldNo, false, true);
        return Value;
    }
    // A set bit under the field's number marks the field as NULL in this record.
    if (GetBufferBit(FieldNo, RecordBuffer))
        return Value;
    if (Cursor == nullptr)
        throw ERUVException(11300, "Nil pointer occured");
    // A field other than a BLOB is its bytes in the buffer, referred to as
    // the cursor would refer to them; a BLOB is read through the cursor.
    if (FieldNo >= 0 && FieldNo < Cursor->TableFieldDefs.GetCount()) {
        const TRUVFieldDef& field = *Cursor->TableFieldDefs.GetFieldDef(FieldNo);
        if (!IsBLOBBaseType(field.BaseType)) {
            // The value refers to the bytes inside the record buffer, so it holds only as long as
            // the buffer keeps this record. Code that needs it longer must take a copy.
            Value.SetData(RecordBuffer + field.BufferOffset, field.BufferDataSize, false, field.BaseType);
            return Value;
        }
    }
    // The cursor reads from its own RecordBuffer, so the bound buffer is swapped in for this one
    // call. Both the normal and the failing path put the old pointer back; otherwise the cursor
    // would go on working on a foreign record.
    uint8_t* saved = Cursor->RecordBuffer;
    Cursor->RecordBuffer = RecordBuffer;
    try {
        Cursor->GetFieldValue(Value, FieldNo, false, true);
    } catch (...) {
        Cursor->RecordBuffer = saved;
        throw;
    }
    Cursor->RecordBuffer = saved;
    return Value;
}

// Clearing the cursor and the buffer first is what makes GetValue take its AO branch. A null AO
// just unbinds the node, leaving the names and the last known type in place.
void TRUVExprNodeField::BindToAO(TRUVAO* ao)
{
    Cursor = nullptr;
    RecordBuffer = nullptr;
    AO = ao;
    if (ao == nullptr)
        return;
    std::vector<int32_t> found;
    // Exactly one match is required. A name that is missing and a name that fits several fields
    // are both refused.
    if (ao->FindFields(FieldName, TableName, false, &found, true) != 1 || found.size() != 1)
        throw ERUVException::Fmt(30197, "Field '%s' not found", (TableName + "." + FieldName).c_str());
    const TRUVFieldLink& link = ao->FieldLinks[static_cast<size_t>(found.front())];
    // From here FieldNo is an index into the AO's FieldLinks, whereas after BindToCursor it is a
    // table field number. The two must not be mixed up.
    FieldNo = found.front();
    AdvancedType = link.DataType;
    BaseType = AdvancedTypeToBaseType(link.DataType);
    Size = link.Size;
    Precision = link.Precision;
}

// Applies the same one-match rule as BindToAO, but returns false where that method raises, and
// leaves the node's binding untouched.
bool TRUVExprNodeField::CanEvaluateIn(TRUVAO* ao)
{
    if (ao == nullptr)
        return false;
    std::vector<int32_t> found;
    return ao->FindFields(FieldName, TableName, false, &found, false) == 1 && found.size() == 1;
}

TRUVAdvancedFieldType TRUVExprNodeField::GetDataType()
{
    // Type 0 means that no binding has supplied a type yet.
    if (AdvancedType == 0)
        throw ERUVException(30284, "Cannot determine expression type");
    return AdvancedType;
}

// Replaces a select-list alias by the field behind it. With "t.Price AS Cost" in the list, an
// unqualified reference to Cost becomes field Price of table t, which can then be bound like any
// other field.
void TRUVExprNodeField::ResolveSelectListNames(TRUVFields& items)
{
    for (const TRUVSelectListItem& item : items.Items) {
        if (!AnsiSameText(item.Alias, FieldName))
            continue;
        // A qualified name refers to a table's field and not to an alias, so it is left alone. An
        // alias of an expression has no single field behind it and is skipped too.
        if (TableName.empty() && !item.IsExpression) {
            FieldName = item.FieldName;
            TableName = item.TableName;
        }
    }
}

void TRUVExprNodeField::FillSelectListItem(TRUVSelectListItem& item) const
{
    item.TableName = TableName;
    item.FieldName = FieldName;
}

// --- comparisons ------------------------------------------------------------

TRUVExprNodeComparison::TRUVExprNodeComparison(uint8_t op, TRUVExprNode* left, TRUVExprNode* right, bool nullCodes,
                                               bool caseInsensitive, bool partialCompare)
    : TRUVExprNode(op, caseInsensitive, partialCompare, left, right), NullCodes(nullCodes)
{
}

// Recognises "field op constant" in either order. The output arguments are meaningful only when
// the result is true: on failure one pointer may still be set, and constOnLeft may be true.
bool TRUVExprNodeComparison::FieldAndConst(TRUVExprNodeField*& field, TRUVExprNodeConst*& constant,
                                           bool& constOnLeft) const
{
    field = nullptr;
    constant = nullptr;
    constOnLeft = false;
    if (Children.size() != 2)
        return false;
    field = dynamic_cast<TRUVExprNodeField*>(Children[0]);
    constant = dynamic_cast<TRUVExprNodeConst*>(Children[1]);
    if (field == nullptr || constant == nullptr) {
        field = dynamic_cast<TRUVExprNodeField*>(Children[1]);
        constant = dynamic_cast<TRUVExprNodeConst*>(Children[0]);
        constOnLeft = true;
    }
    return field != nullptr && constant != nullptr;
}

// Converts the constant once, before records are read, so that comparing needs less work and an
// index can serve more conditions. The field must already be bound, since its types drive the
// choice.
void TRUVExprNodeComparison::PrepareConstantTypes()
{
    TRUVExprNode::PrepareConstantTypes();
    TRUVExprNodeField* field;
    TRUVExprNodeConst* constant;
    bool constOnLeft;
    if (!FieldAndConst(field, constant, constOnLeft))
        return;
    // A text compared with a date or time field is read as the field's type
    // for every record; read once here, it is the same value, and an index
    // of the field can serve the comparison. A text that does not read
    // stays as it is and raises when the records are compared, as before.
    const TRUVBaseFieldType common = constOnLeft ? CommonBaseType(constant->Value.DataType, field->BaseType)
                                                 : CommonBaseType(field->BaseType, constant->Value.DataType);
    if (IsDateTimeBaseType(field->BaseType) && constant->Value.IsText() && constant->Value.GetTextLength() > 0 &&
        common == field->BaseType) {
        try {
            // The text is read into a separate variant, so a failed conversion leaves the constant
            // exactly as it was.
            TRUVVariant read(field->BaseType);
            read.SetValue(constant->Value.Data, constant->Value.DataType);
            if (!read.IsNull())
                constant->Value.Assign(read, true);
        } catch (const ERUVException&) {
        }
        return;
    }
    // Only CHAR and VARCHAR fields go further. Against them a wide constant is narrowed if
    // possible, because ConstantFitsField refuses wide text for a field that is not wide.
    const bool ansiField = field->AdvancedType == AdvancedType::Char || field->AdvancedType == AdvancedType::Varchar;
    if (!ansiField || !constant->Value.IsWide())
        return;
    // A NULL has no characters that could get lost, so only its type is changed.
    if (constant->Value.IsNull()) {
        constant->Value.ConvertTo(BaseType::VarAnsi);
        return;
    }
    // A text with characters outside Windows-1252 stays wide: narrowed, it
    // would turn into "?" and could match a stored "?".
    const std::u16string wide = constant->Value.GetAsWideString();
    if (ansiToUtf16(utf16ToAnsi(wide)) == wide)
        constant->Value.ConvertTo(BaseType::VarAnsi);
}

// Compares both operands and maps the comparison code to the operator. The result is true or false
// and never NULL, unlike that of the Boolean operators.
TRUVVariant& TRUVExprNodeComparison::GetValue()
{
    // Both references can be held at once because each child returns its own Value; evaluating the
    // right side does not overwrite the left, provided the two are separate nodes.
    TRUVVariant& left = Children[0]->GetValue();
    TRUVVariant& right = Children[1]->GetValue();
    const uint8_t code = left.Compare(right, NullCodes, CaseInsensitive, PartialCompare);
    bool result;
    switch (Operator) {
    case ExprOp::Equal: result = code == CompareEqual; break;
    case ExprOp::NotEqual: result = code != CompareEqual; break;
    case ExprOp::Greater: result = code == CompareGreater; break;
    case ExprOp::Less: result = code == CompareLess; break;
    case ExprOp::GreaterOrEqual: result = code == CompareEqual || code == CompareGreater; break;
    case ExprOp::LessOrEqual: result = code == CompareEqual || code == CompareLess; break;
    default: throw ERUVException::Fmt(30117, "Unknown operator: '%s'", GetOperatorName(Operator).c_str());
    }
    SetBooleanValue(Value, result);
    return Value;
}

namespace {

// Whether the constant goes into a key buffer of the field unchanged, so the
// index orders it exactly as the comparison does. Otherwise the comparison
// stays in its expression and is tested record by record.
bool ConstantFitsField(const TRUVExprNodeField& field, const TRUVVariant& value, bool nullCodes)
{
    if (value.IsNull())
        return !nullCodes;  // with null codes the comparison is never true
    const TRUVBaseFieldType type = field.BaseType;
    if (IsTextBaseType(type) && !IsBLOBBaseType(type)) {
        if (!value.IsText())
            return false;
        if (!IsWideBaseType(type) && value.IsWide())
            return false;  // characters outside Windows-1252 would turn into "?"
        // A longer text could not enter the key unchanged. For a field of size 10, a constant of
        // 12 characters keeps the comparison out of the index.
        return value.GetTextLength() <= field.Size;
    }
    if (IsNumericBaseType(type)) {
        if (!value.IsNumeric())
            return false;
        // The helper accepts whole numbers inside the type's range. For a UInt8 field, 200 passes,
        // while 300 and 5.5 are refused, so "x < 5.5" is tested record by record instead of
        // against a rounded key.
        const double number = value.GetAsDouble();
        const auto within = [number](double low, double high) {
            return number >= low && number <= high && number == std::trunc(number);
        };
        switch (type) {
        case BaseType::Int8: return within(-128.0, 127.0);
        case BaseType::Int16: return within(-32768.0, 32767.0);
        case BaseType::Int32: return within(-2147483648.0, 2147483647.0);
        case BaseType::UInt8: return within(0.0, 255.0);
        case BaseType::UInt16: return within(0.0, 65535.0);
        case BaseType::UInt32: return within(0.0, 4294967295.0);
        // The upper bound is the largest double below 2^63, since doubles are 1024 apart there.
        // The next one is 2^63 itself, which no longer fits into the type.
        case BaseType::Int64:
            // A 64-bit integer constant is exact; a float only when integral
            // and inside the range.
            return value.DataType == BaseType::Int64 || within(-9223372036854775808.0, 9223372036854774784.0);
        // The constant must survive the trip through single precision: 0.5 does, 0.1 does not.
        case BaseType::Single: return double(float(number)) == number;
        // Only whole amounts pass, so a constant such as 12.5 is left to the record-by-record
        // test.
        case BaseType::Currency: return within(-922337203685477.0, 922337203685477.0);
        default: return true;  // Double, Extended
        }
    }
    // A text that PrepareConstantTypes could not turn into a date or time is still text at this
    // point and is refused.
    if (IsDateTimeBaseType(type))
        return value.IsDateTime();
    return value.DataType == type;
}

}  // namespace

// Tells whether this is a plain equality linking a field of one operand to a field of the other,
// which is what a join needs. A field name that fits more than once raises an error instead of
// returning false.
bool TRUVExprNodeComparison::IsJoinCondition(TRUVAO* ao1, TRUVAO* ao2)
{
    // Equality that ignores case or compares only part of a text is not plain equality of the two
    // fields, so it does not qualify.
    if (Operator != ExprOp::Equal || ChildCount() != 2 || CaseInsensitive || PartialCompare || ao1 == nullptr ||
        ao2 == nullptr)
        return false;
    auto* first = dynamic_cast<TRUVExprNodeField*>(Child(0));
    auto* second = dynamic_cast<TRUVExprNodeField*>(Child(1));
    if (first == nullptr || second == nullptr)
        return false;
    // How often each operator has the field.
    const auto countIn = [](TRUVAO* ao, const TRUVExprNodeField& field) {
        std::vector<int32_t> found;
        return ao->FindFields(field.FieldName, field.TableName, true, &found, false);
    };
    const int32_t firstIn1 = countIn(ao1, *first);
    const int32_t firstCount = firstIn1 + countIn(ao2, *first);
    if (firstCount > 1)
        throw ERUVException::Fmt(10404, "Ambiguous field reference to '%s'", first->FieldName.c_str());
    const int32_t secondIn1 = countIn(ao1, *second);
    const int32_t secondCount = secondIn1 + countIn(ao2, *second);
    if (secondCount > 1)
        throw ERUVException::Fmt(10405, "Ambiguous field reference to '%s'", second->FieldName.c_str());
    // Each field must exist once, and on opposite sides. For a.id = b.id the counts in ao1 are 1
    // and 0, which differ; with both fields in ao1 they are 1 and 1, and the condition belongs to
    // that operand alone.
    return firstCount == 1 && secondCount == 1 && firstIn1 != secondIn1;
}

// Tells whether a scan on this index can replace the comparison. Only the first index column is
// looked at, since that is the one column AddScanCondition builds its key for.
bool TRUVExprNodeComparison::CanUseIndex(const TRUVIndexDef& indexDef) const
{
    TRUVExprNodeField* field;
    TRUVExprNodeConst* constant;
    bool constOnLeft;
    if (!FieldAndConst(field, constant, constOnLeft) || indexDef.GetColumnCount() == 0)
        return false;
    if (!ConstantFitsField(*field, constant->Value, NullCodes))
        return false;
    const TRUVIndexColumn& column = indexDef.GetColumn(0);
    if (!AnsiSameText(field->FieldName, column.FieldName))
        return false;
    // For text, the index must treat case as the comparison does; otherwise matching texts need
    // not lie next to each other in it.
    if (IsTextBaseType(field->BaseType) && column.CaseInsensitive != CaseInsensitive)
        return false;
    if (PartialCompare)
        return false;
    // Relies on ExprOp numbering the six comparison operators consecutively from Equal to
    // LessOrEqual. NotEqual is left out because its matches lie on both sides of the key and form
    // no single range.
    return Operator >= ExprOp::Equal && Operator <= ExprOp::LessOrEqual && Operator != ExprOp::NotEqual;
}

// Turns the comparison into one or two conditions for a scan of the given index. It expects a
// comparison that CanUseIndex accepted and a field bound to a cursor, whose record buffers serve
// as keys.
void TRUVExprNodeComparison::AddScanCondition(TRUVScanSearchConditionArray& conditions, const TRUVIndexDef* indexDef,
                                              TRUVExpression* owner, std::vector<TRUVScanConditionBuffer>& bufferList)
{
    TRUVExprNodeField* field;
    TRUVExprNodeConst* constant;
    bool constOnLeft;
    if (!FieldAndConst(field, constant, constOnLeft))
        throw ERUVException(20055, "Pointer is nil");
    if (field->Cursor == nullptr)
        throw ERUVException(20054, "Pointer is nil");
    if (indexDef == nullptr || indexDef->GetColumnCount() == 0)
        throw ERUVException(20057, "Invalid index for search");
    // "5 < x" asks the same as "x > 5".
    uint8_t op = Operator;
    if (constOnLeft) {
        switch (op) {
        case ExprOp::Greater: op = ExprOp::Less; break;
        case ExprOp::Less: op = ExprOp::Greater; break;
        case ExprOp::GreaterOrEqual: op = ExprOp::LessOrEqual; break;
        case ExprOp::LessOrEqual: op = ExprOp::GreaterOrEqual; break;
        default: break;
        }
    }
    const bool descending = indexDef->GetColumn(0).Descending;
    // Kind 1 is equality, 2 and 3 are the strict bounds, 4 and 5 the inclusive ones. A descending
    // column swaps each pair because larger values come first there: "x > 5" gives 3 on an
    // ascending column and 2 on a descending one.
    uint8_t kind = 1;
    switch (op) {
    case ExprOp::Greater: kind = descending ? 2 : 3; break;
    case ExprOp::Less: kind = descending ? 3 : 2; break;
    case ExprOp::GreaterOrEqual: kind = descending ? 4 : 5; break;
    case ExprOp::LessOrEqual: kind = descending ? 5 : 4; break;
    default: kind = 1; break;
    }
    TRUVCursor* cursor = field->Cursor;
    // NULL sorts first in an index (last on a descending column), so the
    // ranges "< c" and "<= c" take in the NULLs that the comparison with SQL
    // null codes refuses: a bound "> NULL" keeps them out.
    const bool excludeNulls =
        NullCodes && (op == ExprOp::Less || op == ExprOp::LessOrEqual) && !constant->Value.IsNull();
    uint8_t* buffer = cursor->AllocRecordBuffer();
    uint8_t* nullBound = nullptr;
    try {
        cursor->SetFieldValue(constant->Value, field->FieldNo, buffer, true);
        if (excludeNulls) {
            nullBound = cursor->AllocRecordBuffer();
            // The bound consists of nothing but the field's null bit, which makes this buffer the
            // key "NULL".
            SetBufferBit(true, field->FieldNo, nullBound);
        }
        TRUVScanSearchCondition condition;
        condition.Type = kind;
        condition.Value = buffer;
        condition.ColumnCount = 1;
        condition.IndexID = indexDef->ObjectID;
        condition.Expression = nullptr;
        conditions.Add(condition);
        if (excludeNulls) {
            // These are the kinds used above for "greater". So "x < 5" with null codes on an
            // ascending column adds kind 2 with key 5 and kind 3 with key NULL, leaving just the
            // values between them.
            condition.Type = descending ? 2 : 3;
            condition.Value = nullBound;
            conditions.Add(condition);
        }
        // The entry carries both key buffers, this node and the owning expression. After a normal
        // return this method no longer frees the buffers, so they must live as long as the
        // conditions that point to them. The second pointer is null when no NULL bound was needed.
        bufferList.push_back(TRUVScanConditionBuffer{buffer, this, owner, -1, nullBound});
    } catch (...) {
        cursor->FreeRecordBuffer(buffer);
        if (nullBound != nullptr)
            cursor->FreeRecordBuffer(nullBound);
        throw;
    }
}

// Returns the field if the IN list can be answered by seeking its values in the index, otherwise
// nullptr. NOT IN is refused, since it asks for the records outside the listed values. The exact
// class is tested, so a node derived from the field class does not qualify.
TRUVExprNodeField* TRUVExprNodeBoolean::InListSeekField(const TRUVIndexDef& indexDef) const
{
    if (Operator != ExprOp::In || Children.size() < 2 || indexDef.GetColumnCount() == 0 ||
        typeid(*Children[0]) != typeid(TRUVExprNodeField))
        return nullptr;
    auto* field = static_cast<TRUVExprNodeField*>(Children[0]);
    const TRUVIndexColumn& column = indexDef.GetColumn(0);
    if (field->Cursor == nullptr || field->FieldNo < 0 || !AnsiSameText(field->FieldName, column.FieldName))
        return nullptr;
    // GetValue compares IN lists without regard to case, so a text column must be indexed the same
    // way or a seek would miss matches.
    if (IsTextBaseType(field->BaseType) && !column.CaseInsensitive)
        return nullptr;
    // A single item that is not a constant, or does not fit the field, rules out the index for the
    // whole list, because its matches would be missing from the seeks.
    for (size_t i = 1; i < Children.size(); ++i) {
        const TRUVExprNode* child = Children[i];
        if (child == nullptr || typeid(*child) != typeid(TRUVExprNodeConst))
            return nullptr;
        // A NULL in the list never equals a value: it needs no key.
        if (!child->Value.IsNull() && !ConstantFitsField(*field, child->Value, true))
            return nullptr;
    }
    return field;
}

// Returns pointers into the child nodes, which stay valid only while the tree exists. Duplicates
// are kept: IN (3, NULL, 3) gives two pointers, both to a 3.
std::vector<const TRUVVariant*> TRUVExprNodeBoolean::InListValues() const
{
    std::vector<const TRUVVariant*> values;
    for (size_t i = 1; i < Children.size(); ++i)
        if (!Children[i]->Value.IsNull())
            values.push_back(&Children[i]->Value);
    return values;
}

// Detects an equality with a text that is longer than the field: for a field of size 5, 'abcdef'
// gives 6 > 5 and therefore true. Other operators answer false, since an overlong text can still
// be a useful bound for them.
bool TRUVExprNodeComparison::IsConstLongerThanField() const
{
    TRUVExprNodeField* field;
    TRUVExprNodeConst* constant;
    bool constOnLeft;
    if (Operator != ExprOp::Equal || !FieldAndConst(field, constant, constOnLeft))
        return false;
    if (!IsStringAdvancedType(field->AdvancedType) || constant->Value.IsNull() || !constant->Value.IsText())
        return false;
    return constant->Value.GetTextLength() > field->Size;
}

// --- Boolean operators ------------------------------------------------------

namespace {

// SQL logic needs the third state: NOT of an unknown value is again unknown, which a bool could
// not express.
enum class Truth { False, True, Null };

Truth Negated(Truth t) { return t == Truth::Null ? t : (t == Truth::True ? Truth::False : Truth::True); }

// Longer constant patterns are matched without preparing them (a prepared
// pattern keeps 256 bytes per character).
constexpr size_t MaxPreparedLikePattern = 256;

}  // namespace

// GetAsString reads up to the first zero, and never the last byte, which is
// the terminator.
bool ZeroEndedAnsi(const TRUVVariant& value, const char*& chars)
{
    // The search for the zero stays within DataSize. When one is found, the bytes can be used as a
    // C string in place; otherwise chars is left unset and the caller has to go through
    // GetAsString.
    if ((value.DataType != BaseType::FixedAnsi && value.DataType != BaseType::VarAnsi) || value.Data == nullptr ||
        value.DataSize < 1 || std::memchr(value.Data, 0, size_t(value.DataSize)) == nullptr)
        return false;
    chars = reinterpret_cast<const char*>(value.Data);
    return true;
}

// Returns the prepared form of a constant pattern, or nullptr if the caller should match directly.
// Preparation happens on first use and is kept for later records; at the limit of 256 characters
// it takes 256 * 256 = 65536 bytes.
TRUVAnsiLikePattern* TRUVExprNodeBoolean::PreparedLikePattern(const char* patternChars)
{
    // A kept pattern is dropped as soon as the text or the case rule differs, so a changed
    // constant is not matched against its old form.
    if (LikePattern && !LikePattern->Is(patternChars, CaseInsensitive))
        LikePattern.reset();
    if (!LikePattern && Children.size() > 1 && Children[1]->ChildCount() == 0 &&
        typeid(*Children[1]) == typeid(TRUVExprNodeConst) && std::strlen(patternChars) <= MaxPreparedLikePattern)
        LikePattern = std::make_unique<TRUVAnsiLikePattern>(patternChars, CaseInsensitive);
    return LikePattern.get();
}

// Computes a three-valued result and writes it to Value at the end, where unknown becomes a NULL
// of type Boolean.
TRUVVariant& TRUVExprNodeBoolean::GetValue()
{
    auto truthOf = [this](TRUVExprNode* child) {
        // Scratch is shared by all operands of this node, so each one is reduced to a Truth before
        // the next is read.
        Scratch.Assign(child->GetValue(), false);
        if (Scratch.IsNull())
            return Truth::Null;
        return Scratch.GetAsBoolean() ? Truth::True : Truth::False;
    };
    // Null is the starting point, so the IN, BETWEEN and LIKE branches can leave early on a NULL
    // operand and still give the right result.
    Truth result = Truth::Null;
    switch (Operator) {
    case ExprOp::Not:
        result = Negated(truthOf(Children[0]));
        break;
    case ExprOp::And:
        // One false operand decides the result and ends the loop, while a NULL is only remembered,
        // as a later false still outweighs it. NULL AND TRUE is NULL, but NULL AND FALSE is false.
        result = Truth::True;
        for (TRUVExprNode* child : Children) {
            const Truth t = truthOf(child);
            if (t == Truth::False) {
                result = Truth::False;
                break;
            }
            if (t == Truth::Null)
                result = Truth::Null;
        }
        break;
    case ExprOp::Or:
        // The mirror image of AND: one true operand decides, so NULL OR TRUE is true and NULL OR
        // FALSE stays NULL.
        result = Truth::False;
        for (TRUVExprNode* child : Children) {
            const Truth t = truthOf(child);
            if (t == Truth::True) {
                result = Truth::True;
                break;
            }
            if (t == Truth::Null)
                result = Truth::Null;
        }
        break;
    case ExprOp::In:
    case ExprOp::NotIn: {
        // A NULL on the left makes both IN and NOT IN unknown, and the list is then not evaluated.
        // Otherwise the search stops at the first equal item.
        TRUVVariant& tested = Children[0]->GetValue();
        if (!tested.IsNull()) {
            result = Truth::False;
            for (size_t i = 1; i < Children.size(); ++i)
                if (tested.Compare(Children[i]->GetValue(), true, true, false) == CompareEqual) {
                    result = Truth::True;
                    break;
                }
            if (Operator == ExprOp::NotIn)
                result = Negated(result);
        }
        break;
    }
    case ExprOp::Between:
    case ExprOp::NotBetween: {
        TRUVVariant& value = Children[0]->GetValue();
        TRUVVariant& low = Children[1]->GetValue();
        TRUVVariant& high = Children[2]->GetValue();
        // A single NULL among the three operands makes the result NULL, even where the other bound
        // alone would have decided it.
        if (!value.IsNull() && !low.IsNull() && !high.IsNull()) {
            const uint8_t fromLow = value.Compare(low, true, true, false);
            const uint8_t fromHigh = value.Compare(high, true, true, false);
            // Both bounds are inclusive: 5 BETWEEN 1 AND 5 is greater than the low bound and equal
            // to the high one, hence true. Bounds are not reordered, so 3 BETWEEN 5 AND 1 is
            // false.
            const bool inside = (fromLow == CompareEqual || fromLow == CompareGreater) &&
                                (fromHigh == CompareEqual || fromHigh == CompareLess);
            result = inside ? Truth::True : Truth::False;
            if (Operator == ExprOp::NotBetween)
                result = Negated(result);
        }
        break;
    }
    case ExprOp::Like:
    case ExprOp::NotLike: {
        TRUVVariant& text = Children[0]->GetValue();
        TRUVVariant& pattern = Children[1]->GetValue();
        if (text.IsNull() || pattern.IsNull())
            break;
        const TRUVBaseFieldType type = CommonBaseType(text.DataType, pattern.DataType);
        if (!IsTextBaseType(type))
            throw ERUVException::Fmt(30120, "Not string argument in function '%s'", "LIKE");
        bool match;
        const char* textChars = nullptr;
        const char* patternChars = nullptr;
        // The quickest path works directly on the bytes of both values without building strings,
        // which pays off because this runs for every record. Wide text and values without a
        // terminating zero take the branches below.
        if (!IsWideBaseType(type) && ZeroEndedAnsi(text, textChars) && ZeroEndedAnsi(pattern, patternChars)) {
            // A constant pattern is prepared once for all the records.
            TRUVAnsiLikePattern* prepared = PreparedLikePattern(patternChars);
            match = prepared != nullptr ? prepared->Matches(textChars)
                                        : MatchLikePattern(textChars, patternChars, CaseInsensitive);
        }
        else if (IsWideBaseType(type))
            match = MatchLikePatternW(text.GetAsWideString().c_str(), pattern.GetAsWideString().c_str(),
                                      CaseInsensitive);
        else
            match = MatchLikePattern(text.GetAsString().c_str(), pattern.GetAsString().c_str(), CaseInsensitive);
        result = match ? Truth::True : Truth::False;
        if (Operator == ExprOp::NotLike)
            result = Negated(result);
        break;
    }
    case ExprOp::IsNull:
        result = Children[0]->GetValue().IsNull() ? Truth::True : Truth::False;
        break;
    case ExprOp::IsNotNull:
        result = Children[0]->GetValue().IsNull() ? Truth::False : Truth::True;
        break;
    default:
        throw ERUVException::Fmt(30116, "Unknown operator: '%s'", GetOperatorName(Operator).c_str());
    }
    if (result == Truth::Null) {
        Value.Clear(BaseType::Boolean);
    } else {
        SetBooleanValue(Value, result == Truth::True);
    }
    return Value;
}

// --- ISNULL -----------------------------------------------------------------

TRUVVariant& TRUVExprNodeIsNullFunction::GetValue()
{
    // With one argument the function is a NULL test; with two it returns the first value, or the
    // second where the first is NULL.
    if (Children.size() < 2) {
        SetBooleanValue(Value, Children[0]->GetValue().IsNull());
        return Value;
    }
    Value.Assign(Children[0]->GetValue(), true);
    if (!Value.IsNull())
        return Value;
    // The types are determined when the first NULL turns up and kept for later records, as asking
    // the children each time would repeat the same work.
    if (FirstType == 0 || SecondType == 0) {
        FirstType = Children[0]->GetDataType();
        SecondType = Children[1]->GetDataType();
    }
    auto mismatch = [this] {
        return ERUVException::Fmt(11600, "Types mismatches in SQL function %s: %d, %d", "ISNULL", int(FirstType),
                                  int(SecondType));
    };
    // Different types are accepted as long as both are scalar; any other mixture is refused before
    // a conversion is tried.
    if (FirstType != SecondType && !(IsScalarAdvancedType(FirstType) && IsScalarAdvancedType(SecondType)))
        throw mismatch();
    Value.Assign(Children[1]->GetValue(), true);
    try {
        // The replacement takes the first argument's type, so the results have one type whether or
        // not the replacement was used.
        Value.ConvertTo(AdvancedTypeToBaseType(FirstType));
    } catch (const ERUVException& error) {
        // These two error codes are reported as a type mismatch naming both types; any other error
        // passes through unchanged.
        if (error.NativeError() != 30051 && error.NativeError() != 30052)
            throw;
        // Value held the second argument at this point; clearing it leaves a NULL of the first
        // argument's type behind before the error is raised.
        Value.Clear(AdvancedTypeToBaseType(FirstType));
        throw mismatch();
    }
    return Value;
}

TRUVAdvancedFieldType TRUVExprNodeIsNullFunction::GetDataType()
{
    if (Children.size() < 2)
        return AdvancedType::Boolean;
    return TRUVExprNode::GetDataType();
}

// Only one of the two arguments is returned, so the larger size is enough: sizes 20 and 5 give 20,
// not the sum the base class would form for a concatenation.
int32_t TRUVExprNodeIsNullFunction::GetDataSize()
{
    if (Children.size() < 2)
        return 0;
    return std::max(Children[0]->GetDataSize(), Children[1]->GetDataSize());
}

// --- arithmetic and CAST ----------------------------------------------------

TRUVVariant& TRUVExprNodeArithmetic::GetValue()
{
    // The first operand starts the running result in this node's Value, and the remaining operands
    // are applied to it from left to right.
    Value.Assign(Children[0]->GetValue(), false);
    if (!ChildOperators.empty()) {
        for (size_t i = 1; i < Children.size(); ++i) {
            // ChildOperators[i - 1] stands between operand i - 1 and operand i; where the list is
            // too short, the node's own operator applies. For 12 / 4 * 3 the list is Divide,
            // Multiply, giving 12 / 4 = 3 and then 3 * 3 = 9.
            const uint8_t op = i - 1 < ChildOperators.size() ? ChildOperators[i - 1] : Operator;
            if (op == ExprOp::Multiply)
                Value.Multiply(Children[i]->GetValue());
            else if (op == ExprOp::Divide)
                Value.Divide(Children[i]->GetValue());
            else
                throw ERUVException::Fmt(30121, "Unknown operator: '%s'", GetOperatorName(op).c_str());
        }
        return Value;
    }
    // No case subtracts, so a difference has to arrive as an Add with a Negate node among its
    // children.
    switch (Operator) {
    case ExprOp::Add:
        for (size_t i = 1; i < Children.size(); ++i)
            Value.Add(Children[i]->GetValue());
        break;
    case ExprOp::Negate:
        // Negation is unary: only the first child counts.
        Value.Negate();
        break;
    case ExprOp::Multiply:
        for (size_t i = 1; i < Children.size(); ++i)
            Value.Multiply(Children[i]->GetValue());
        break;
    case ExprOp::Divide:
        for (size_t i = 1; i < Children.size(); ++i)
            Value.Divide(Children[i]->GetValue());
        break;
    default:
        throw ERUVException::Fmt(30121, "Unknown operator: '%s'", GetOperatorName(Operator).c_str());
    }
    return Value;
}

TRUVVariant& TRUVExprNodeCast::GetValue()
{
    Value.Assign(Children[0]->GetValue(), false);
    // The conversion takes place in this node's own Value, and an error it raises is not caught
    // here but reaches the caller.
    Value.ConvertTo(AdvancedTypeToBaseType(TargetType));
    return Value;
}

// --- field lists ------------------------------------------------------------

void SplitFieldList(std::vector<std::string>& strings, const std::string& text)
{
    // The list is replaced, not extended, so an empty text yields an empty list.
    strings.clear();
    auto trimmed = [](const std::string& item) {
        size_t first = 0;
        size_t last = item.size();
        // Everything up to the blank is trimmed, tabs and line ends included. The cast matters:
        // where char is signed, letters above 127 would be negative and would be trimmed away as
        // if they were blanks.
        while (first < last && static_cast<unsigned char>(item[first]) <= ' ')
            ++first;
        while (last > first && static_cast<unsigned char>(item[last - 1]) <= ' ')
            --last;
        return item.substr(first, last - first);
    };
    size_t start = 0;
    // " id; Name " gives "ID" and "NAME". An empty item in the middle is kept as an empty string,
    // so "a;;b" gives three entries, but a trailing separator adds none: after "a;" the start
    // equals the text's size and the loop ends.
    while (start < text.size()) {
        const size_t separator = text.find(';', start);
        const size_t end = separator == std::string::npos ? text.size() : separator;
        strings.push_back(AnsiUpperCase(trimmed(text.substr(start, end - start))));
        if (separator == std::string::npos)
            break;
        start = separator + 1;
    }
}

}  // namespace ruv

// Subqueries and LASTAUTOINC.
#include "engine/sql/query_nodes.h"

#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/cursor.h"
#include "engine/sql/select_result.h"
#include "engine/sql/sql_command.h"
#include "engine/sql/sql_component_services.h"
#include "engine/sql/sql_params.h"
#include "engine/sql/value_key.h"

#include <utility>

namespace ruv {

namespace {

// Execute() takes no depth argument, so the depth travels beside the call in this variable. It is
// per thread, so parsing on one thread does not shift the depth seen on another.
thread_local int32_t subqueryDepthBase = 0;

// Sets the depth a subquery's text is parsed at for the scope.
class DepthScope {
public:
    explicit DepthScope(int32_t depth) : saved_(subqueryDepthBase) { subqueryDepthBase = depth; }
    // Puts back the previous value rather than 0, so that a subquery run within another leaves the
    // outer depth intact, also when the run throws.
    ~DepthScope() { subqueryDepthBase = saved_; }
    DepthScope(const DepthScope&) = delete;
    DepthScope& operator=(const DepthScope&) = delete;

private:
    int32_t saved_;
};

}  // namespace

int32_t SubqueryDepthBase() { return subqueryDepthBase; }

// --- TRUVExprNodeSubQuery ---------------------------------------------------------------

TRUVExprNodeSubQuery::TRUVExprNodeSubQuery(std::string sql, const TRUVSubqueryContext& context)
    : TRUVExprNode(ExprOp::None, false, false), SQL(std::move(sql)), Context(context)
{
}

TRUVExprNodeSubQuery::~TRUVExprNodeSubQuery() = default;

// The copy shares the pointers in Context but takes over neither the result nor the children.
TRUVExprNodeSubQuery* TRUVExprNodeSubQuery::CloneEmpty() const { return new TRUVExprNodeSubQuery(SQL, Context); }

void TRUVExprNodeSubQuery::Open()
{
    if (Opened)
        return;
    if (Context.Query == nullptr)
        throw ERUVException(30403, "Subqueries need an SQL statement of a query");
    TRUVLocalSQLProcessor processor(Context.Query);
    processor.SQLText = SQL;
    // The parameters have to be in place before Execute, since the text may refer to them.
    if (Context.Params != nullptr)
        for (int32_t i = 0; i < Context.Params->Count(); ++i)
            processor.Params.AddParam()->Assign(*Context.Params->Items(i), true);
    TRUVCursor* cursor = nullptr;
    {
        // The scope covers Execute only, where the text is parsed; the rows are read at the outer
        // depth again.
        DepthScope depth(Context.Depth);
        cursor = processor.Execute();
    }
    // A statement that yields no cursor or no columns gets the same error as a scalar subquery
    // without a row.
    if (cursor == nullptr || cursor->FieldDefs.GetCount() == 0)
        throw ERUVException(10848, "Subquery returns no rows");
    const TRUVFieldDef& column = *cursor->FieldDefs.GetFieldDef(0);
    // Copied into the node because the processor that ran the query is local to this method, while
    // the type is asked for later.
    columnType_ = column.AdvancedType;
    columnSize_ = column.Size;
    columnBaseType_ = column.BaseType;
    TRUVCursorRows rows(*cursor);
    TRUVVariant value;
    while (rows.Next()) {
        // Counted before TakeRow, which therefore sees 1 on the first row; for EXISTS, which stops
        // at once, the count is already 1.
        ++rows_;
        // The first result column is addressed by its table field number, which need not be 0.
        rows.ReadField(0, column.TableFieldNo, value);
        if (!TakeRow(value))
            break;
    }
    Opened = true;
    Finish();
}

// The first row arrives with rows_ at 1 and is kept. The second raises the error at once, without
// reading the rest.
bool TRUVExprNodeSubQuery::TakeRow(const TRUVVariant& firstColumn)
{
    if (rows_ > 1)
        throw ERUVException(10849, "Subquery returns multiple rows");
    Value.Assign(firstColumn, true);
    return true;
}

TRUVVariant& TRUVExprNodeSubQuery::GetValue()
{
    Open();
    // Checked here and not in Open, because IN and EXISTS share Open and take an empty result as
    // an ordinary answer.
    if (rows_ == 0)
        throw ERUVException(10848, "Subquery returns no rows");
    return Value;
}

TRUVAdvancedFieldType TRUVExprNodeSubQuery::GetDataType()
{
    // Calls GetValue rather than Open, so that asking for the type of an empty result raises 10848
    // as well.
    GetValue();
    return columnType_;
}

int32_t TRUVExprNodeSubQuery::GetDataSize()
{
    GetValue();
    return IsStringAdvancedType(columnType_) ? columnSize_ : 0;
}

// --- IN ------------------------------------------------------------------------------

TRUVExprNodeSubQueryIN::TRUVExprNodeSubQueryIN(std::string sql, const TRUVSubqueryContext& context,
                                               TRUVExprNode* operand, bool notFlag)
    : TRUVExprNodeSubQuery(std::move(sql), context)
{
    NotFlag = notFlag;
    if (operand != nullptr)
        AddChild(operand);
}

TRUVExprNodeSubQuery* TRUVExprNodeSubQueryIN::CloneEmpty() const
{
    // The operand is left out, so the caller has to add a child to the copy; until then its
    // GetValue raises 10850.
    return new TRUVExprNodeSubQueryIN(SQL, Context, nullptr, NotFlag);
}

bool TRUVExprNodeSubQueryIN::TakeRow(const TRUVVariant& firstColumn)
{
    // A NULL value never matches.
    if (!firstColumn.IsNull())
        {
        std::string key;
        // Keys are built with the column's base type here and for the operand in GetValue; both
        // must use the same type or equal values would not meet in the set. Duplicates collapse
        // into one entry.
        AppendValueKey(firstColumn, columnBaseType_, key);
        values_.insert(std::move(key));
    }
    return true;
}

TRUVVariant& TRUVExprNodeSubQueryIN::GetValue()
{
    Open();
    if (Children.empty())
        throw ERUVException(10850, "Error parsing subquery with IN - no argumnet passed");
    const TRUVVariant& operand = Children[0]->GetValue();
    if (operand.IsNull()) {
        // A Boolean that is cleared but given no value is the NULL result.
        Value.Clear(BaseType::Boolean);
        return Value;
    }
    std::string key;
    AppendValueKey(operand, columnBaseType_, key);
    const bool found = values_.count(key) != 0;
    // NotFlag inverts by inequality: 3 NOT IN (1, 2) has found = false and NotFlag = true, so the
    // result is true.
    SetBooleanValue(Value, found != NotFlag);
    return Value;
}

// --- EXISTS --------------------------------------------------------------------------

TRUVExprNodeSubQueryExists::TRUVExprNodeSubQueryExists(std::string sql, const TRUVSubqueryContext& context,
                                                       bool notFlag)
    : TRUVExprNodeSubQuery(std::move(sql), context)
{
    NotFlag = notFlag;
}

TRUVExprNodeSubQuery* TRUVExprNodeSubQueryExists::CloneEmpty() const
{
    return new TRUVExprNodeSubQueryExists(SQL, Context, NotFlag);
}

// One row settles the question, so reading stops there.
bool TRUVExprNodeSubQueryExists::TakeRow(const TRUVVariant&) { return false; }

TRUVVariant& TRUVExprNodeSubQueryExists::GetValue()
{
    Open();
    // With no row and NOT set this is false != true, which makes NOT EXISTS true.
    SetBooleanValue(Value, (rows_ > 0) != NotFlag);
    return Value;
}

void OpenSubqueries(TRUVExprNode* node)
{
    if (node == nullptr)
        return;
    if (auto* subquery = dynamic_cast<TRUVExprNodeSubQuery*>(node)) {
        subquery->Open();
        // A scalar subquery is also asked for its value, so that a missing row raises before the
        // outer tables are read. IN is only opened, as its operand may depend on a row that is not
        // there yet.
        if (dynamic_cast<TRUVExprNodeSubQueryIN*>(node) == nullptr &&
            dynamic_cast<TRUVExprNodeSubQueryExists*>(node) == nullptr)
            subquery->GetValue();
    }
    // Goes on below a subquery node too, since the operand of IN may itself contain subqueries.
    for (TRUVExprNode* child : node->Children)
        OpenSubqueries(child);
}

// --- LASTAUTOINC ---------------------------------------------------------------------

TRUVExprNodeSystem::TRUVExprNodeSystem(TRUVQuery* query, std::string tableName, std::string fieldName, bool inMemory)
    : TRUVExprNode(ExprOp::LastAutoinc, false, false),
      Query(query),
      TableName(std::move(tableName)),
      FieldName(std::move(fieldName)),
      InMemory(inMemory)
{
}

TRUVExprNodeSystem::~TRUVExprNodeSystem()
{
    if (cursor_ == nullptr)
        return;
    // An exception leaving a destructor would end the program, so errors from closing stop here.
    try {
        cursor_->Close();
    } catch (...) {
        // The node's table goes either way.
    }
}

// cursor_ is set last, so a failed attempt leaves it null and the next request tries again.
void TRUVExprNodeSystem::OpenTable()
{
    if (cursor_ != nullptr)
        return;
    if (Query == nullptr)
        throw ERUVException(30403, "LASTAUTOINC needs an SQL statement of a query");
    std::unique_ptr<TRUVSQLTableAccess> table = SQLComponentServices().MakeTable(Query, TableName, InMemory, false);
    if (!table->Exists())
        throw ERUVException::Fmt(10028, "Table not found, table name = %s", TableName.c_str());
    std::unique_ptr<TRUVCursor> cursor = table->OpenCursor();
    cursor->InitFieldDefs();
    const int32_t fieldNo = cursor->TableFieldDefs.IndexOfName(FieldName);
    if (fieldNo < 0) {
        // The cursor is not yet a member at this point, so the destructor would not close it.
        cursor->Close();
        throw ERUVException::Fmt(30337, "Field '%s' not found", FieldName.c_str());
    }
    fieldNo_ = fieldNo;
    fieldType_ = cursor->TableFieldDefs.GetFieldDef(fieldNo)->AdvancedType;
    cursor_ = std::move(cursor);
}

TRUVVariant& TRUVExprNodeSystem::GetValue()
{
    if (Operator != ExprOp::LastAutoinc)
        throw ERUVException::Fmt(30338, "Unknown operator: '%s'", GetOperatorName(Operator).c_str());
    OpenTable();
    Value.Clear(BaseType::Int64);
    // Only the cursor is kept; the value is asked for anew on every call.
    Value.SetAsLargeInt(cursor_->GetLastAutoincValue(fieldNo_));
    return Value;
}

// This is the field's own type, whereas GetValue delivers the number as Int64 whatever that type
// is.
TRUVAdvancedFieldType TRUVExprNodeSystem::GetDataType()
{
    OpenTable();
    return fieldType_;
}

}  // namespace ruv

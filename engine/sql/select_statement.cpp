// The SELECT statement's parser and its run over one table reference.
#include "engine/sql/select_statement.h"

#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/cursor.h"
#include "engine/storage/arrays.h"
#include "engine/sql/aggregate.h"
#include "engine/sql/expression.h"
#include "engine/sql/query_nodes.h"
#include "engine/sql/select_group.h"
#include "engine/sql/select_join.h"
#include "engine/sql/select_result.h"
#include "engine/sql/sql_component_services.h"
#include "engine/sql/sql_params.h"

#include <cstdlib>
#include <functional>

namespace ruv {

namespace {

constexpr const char* TableNameExpected = "Table name expected, but '%s' found at line %d, column %d";
constexpr const char* FieldNameExpected = "Field name expected, but '%s' found at line %d, column %d";
constexpr const char* PseudonymExpected = "Field pseudonym expected, but '%s' found at line %d, column %d";
constexpr const char* UnexpectedToken = "Unexpected token '%s' found at line %d, column %d";
constexpr const char* IntegerExpected = "Integer expected, but '%s' found at line %d, column %d";

// The largest TOP window (first row and count) taken from rows read in order
// with WHERE tested on each.
constexpr int64_t kWindowOnRowsLimit = 1000;
constexpr TTokenTypes ReservedWordToken = TokenTypeBit(tktReservedWord);
constexpr TTokenTypes TableStartTokens = NameOrWordTokens | TokenTypeBit(tktLeftParenthesis);

bool HasType(const TToken& token, TTokenTypes mask) { return (mask & TokenTypeBit(token.TokenType)) != 0; }

[[noreturn]] void RaiseNotAvailable(const char* what)
{
    throw ERUVException::Fmt(30420, "Error - the %s statement is not available yet", what);
}

// The name as the statement wrote it: the table or alias before the field.
std::string QualifiedName(const std::string& tableName, const std::string& fieldName)
{
    return tableName.empty() ? fieldName : tableName + "." + fieldName;
}

// A field item of the select list that no table of the FROM clause has,
// or whose table or alias the clause does not name.
[[noreturn]] void RaiseSelectFieldNotFound(const std::string& tableName, const std::string& fieldName)
{
    throw ERUVException::Fmt(10305, "Cannot find field %s", QualifiedName(tableName, fieldName).c_str());
}

[[noreturn]] void RaiseSortColumnNotFound(const TRUVSortSpecification& sortItem)
{
    throw ERUVException::Fmt(30195, "Column '%s' from ORDER BY clause not found",
                             QualifiedName(sortItem.TableName, sortItem.FieldName).c_str());
}

}  // namespace

// --- TRUVTableReference -------------------------------------------------------------

TRUVTableReference::TRUVTableReference() = default;
TRUVTableReference::~TRUVTableReference() = default;

bool TRUVTableReference::Names(const std::string& tableName) const
{
    return SameNameAscii(tableName, VisibleName()) || SameNameAscii(tableName, TableName);
}

// --- TRUVSQLSelect: parsing --------------------------------------------------------

TRUVSQLSelect::TRUVSQLSelect(TRUVLexer* lexer, TRUVQuery* query) : TRUVSQLCursorCommand(lexer, query) {}

TRUVSQLSelect::~TRUVSQLSelect() = default;

void TRUVSQLSelect::Parse()
{
    ReadCurrentToken();
    RequireNextToken(30161);
    if (IsWordToken(CurrentToken, "ALL")) {
        RequireNextToken(30161);
    } else if (IsWordToken(CurrentToken, "DISTINCT")) {
        Distinct = true;
        RequireNextToken(30161);
    }
    if (IsWordToken(CurrentToken, "TOP")) {
        ExpectNextToken(TokenTypeBit(tktInt), 30158, IntegerExpected);
        TopCount = static_cast<int32_t>(std::strtol(CurrentToken.Text.c_str(), nullptr, 10));
        RequireNextToken(30161);
        if (AtType(tktComma)) {
            ExpectNextToken(TokenTypeBit(tktInt), 30159, IntegerExpected);
            TopFirst = static_cast<int32_t>(std::strtol(CurrentToken.Text.c_str(), nullptr, 10));
            RequireNextToken(30161);
        }
    }
    ParseSelectList();
    ParseInto();
    if (!IsWordToken(CurrentToken, "FROM"))
        RaiseExpected(30184, TokenExpected, "FROM");
    int32_t nameError = 30180;
    do {
        ExpectNextToken(TableStartTokens, nameError, TableNameExpected);
        From.push_back(ParseTableReference(nameError));
        nameError = 30181;
    } while (AtType(tktComma));
    RaiseIfInto();
    if (IsWordToken(CurrentToken, "WHERE")) {
        Where = ParseSearchCondition();
        RaiseIfInto();
    }
    if (IsWordToken(CurrentToken, "GROUP")) {
        ExpectNextToken(0, 0, "");
        if (!IsWordToken(CurrentToken, "BY"))
            RaiseExpected(30185, TokenExpected, "BY");
        RequireNextToken(30161);
        ParseFieldList(GroupBy);
        ReadCurrentToken();
    }
    if (IsWordToken(CurrentToken, "HAVING"))
        Having = ParseSearchCondition();
    if (IsWordToken(CurrentToken, "ORDER"))
        ParseOrderBy();
    if (AtEnd() || (PartOfQueryExpression && AtType(tktRightParenthesis)))
        return;
    for (const char* word : {"UNION", "INTERSECT", "EXCEPT", "MINUS"})
        if (IsWordToken(CurrentToken, word) && PartOfQueryExpression)
            return;
    for (const char* word : {"UNION", "INTERSECT", "EXCEPT", "MINUS"})
        if (IsWordToken(CurrentToken, word))
            throw ERUVException::Fmt(30420, "Error - the %s statement is not available yet (at line %d, column %d)",
                                     word, CurrentToken.LineNo, CurrentToken.ColumnNo);
    RaiseAtToken(30428, "Unexpected token '%s' after the end of the query at line %d, column %d");
}

void TRUVSQLSelect::ParseSelectList()
{
    if (AtType(tktString) && CurrentToken.Text == "*") {
        AllFields = true;
        ReadNextToken();
        return;
    }
    for (;;) {
        if (HasType(CurrentToken, NameOrWordTokens)) {
            // table.* names every column of one table.
            const int32_t start = Lexer->GetTokenIndex();
            TToken dot, star;
            if (Lexer->GetNextToken(dot) && dot.TokenType == tktDot && Lexer->GetNextToken(star) &&
                star.TokenType == tktString && star.Text == "*") {
                TRUVSelectListItem item;
                item.TableName = CurrentToken.Text;
                item.FieldName = "*";
                item.AllFields = true;
                SelectList.Add(item);
                ReadNextToken();
                if (!AtType(tktComma))
                    return;
                RequireNextToken(30160);
                continue;
            }
            Lexer->SetTokenIndex(start, CurrentToken);
        }
        std::unique_ptr<TRUVExpression> expression = NewExpression();
        if (AtEnd() || expression->ParseValue(Lexer) == nullptr) {
            ReadCurrentToken();
            RaiseAtToken(30160, "Expression expected, but '%s' found at line %d, column %d");
        }
        ReadCurrentToken();
        TRUVSelectListItem item;
        if (expression->IsFieldReference()) {
            expression->GetFieldReference(item.TableName, item.FieldName);
            item.AllFields = item.FieldName == "*";
        } else {
            item.IsExpression = true;
            item.Expression = expression.get();
            SelectExpressions.push_back(std::move(expression));
        }
        if (IsWordToken(CurrentToken, "AS")) {
            ExpectNextToken(NameTokens, 30162, PseudonymExpected);
            item.Alias = CurrentToken.Text;
            ReadNextToken();
        } else if (HasType(CurrentToken, NameTokens)) {
            item.Alias = CurrentToken.Text;
            ReadNextToken();
        }
        SelectList.Add(item);
        if (!AtType(tktComma))
            return;
        RequireNextToken(30160);
    }
}

void TRUVSQLSelect::ParseInto()
{
    if (!IsWordToken(CurrentToken, "INTO"))
        return;
    ExpectNextToken(NameOrWordTokens, 30165, TableNameExpected);
    if (IsWordToken(CurrentToken, "MEMORY")) {
        IntoMemory = true;
        ExpectNextToken(NameOrWordTokens, 30165, TableNameExpected);
    }
    IntoTableName = CurrentToken.Text;
    ReadNextToken();
    if (AtType(tktDot)) {
        IntoDatabaseName = IntoTableName;
        ExpectNextToken(NameOrWordTokens, 30166, TableNameExpected);
        IntoTableName = CurrentToken.Text;
        ReadNextToken();
    }
}

void TRUVSQLSelect::RaiseIfInto() const
{
    if (IsWordToken(CurrentToken, "INTO"))
        throw ERUVException::Fmt(11337, "INTO clause should be before FROM, line %d, column %d", CurrentToken.LineNo,
                                 CurrentToken.ColumnNo);
}

std::unique_ptr<TRUVTableReference> TRUVSQLSelect::ParseTableReference(int32_t nameErrorCode)
{
    std::unique_ptr<TRUVTableReference> reference = ParseTablePrimary(nameErrorCode);
    ParseJoins(*reference);
    return reference;
}

std::unique_ptr<TRUVTableReference> TRUVSQLSelect::ParseTablePrimary(int32_t nameErrorCode)
{
    if (AtType(tktLeftParenthesis)) {
        ExpectNextToken(NameOrWordTokens, 30179, FieldNameExpected);
        std::unique_ptr<TRUVTableReference> inner = ParseTableReference(nameErrorCode);
        if (AtType(tktRightParenthesis))
            ReadNextToken();
        return inner;
    }
    auto reference = std::make_unique<TRUVTableReference>();
    reference->InMemory = SQLComponentServices().QueryContext(Query).InMemory;
    if (IsWordToken(CurrentToken, "MEMORY")) {
        reference->InMemory = true;
        ExpectNextToken(NameOrWordTokens, nameErrorCode, TableNameExpected);
    }
    reference->TableName = CurrentToken.Text;
    ReadNextToken();
    if (AtType(tktDot)) {
        reference->DatabaseName = reference->TableName;
        ExpectNextToken(NameOrWordTokens, nameErrorCode, TableNameExpected);
        reference->TableName = CurrentToken.Text;
        ReadNextToken();
    }
    if (IsWordToken(CurrentToken, "AS")) {
        ExpectNextToken(NameTokens, 30177, PseudonymExpected);
        reference->Alias = CurrentToken.Text;
        ReadNextToken();
    } else if (AtType(tktString) || AtType(tktBracketedString)) {
        reference->Alias = CurrentToken.Text;
        ReadNextToken();
    }
    if (IsWordToken(CurrentToken, "PASSWORD")) {
        // The password text is never kept, nor repeated in a message.
        RequireNextToken(30178);
        if (!AtType(tktQuotedString))
            throw ERUVException::Fmt(30178,
                                     "Quoted password expected (for PASSWORD \"passwordData\"), but (text not shown) "
                                     "found at line %d, column %d",
                                     CurrentToken.LineNo, CurrentToken.ColumnNo);
        ReadNextToken();
    }
    return reference;
}

void TRUVSQLSelect::ParseJoins(TRUVTableReference& reference)
{
    for (;;) {
        bool keyword = false;
        bool natural = false;
        uint8_t type = 1;
        if (IsWordToken(CurrentToken, "NATURAL")) {
            natural = keyword = true;
            ExpectNextToken(ReservedWordToken, 30169, UnexpectedToken);
        }
        struct Kind {
            const char* word;
            uint8_t type;
            int32_t code;
        };
        for (const Kind& kind : {Kind{"CROSS", 0, 30168}, Kind{"INNER", 1, 30170}, Kind{"LEFT", 2, 30171},
                                 Kind{"RIGHT", 3, 30172}, Kind{"FULL", 4, 30173}}) {
            if (!IsWordToken(CurrentToken, kind.word))
                continue;
            keyword = true;
            type = kind.type;
            ExpectNextToken(ReservedWordToken, kind.code, UnexpectedToken);
            if (type >= 2 && IsWordToken(CurrentToken, "OUTER"))
                ExpectNextToken(ReservedWordToken, 30174, UnexpectedToken);
            break;
        }
        if (!IsWordToken(CurrentToken, "JOIN")) {
            if (keyword)
                RaiseExpected(30175, TokenExpected, "JOIN");
            return;
        }
        ExpectNextToken(TableStartTokens, 30176, TableNameExpected);
        std::unique_ptr<TRUVTableReference> joined = ParseTablePrimary(30176);
        joined->JoinType = type;
        joined->Natural = natural;
        if (IsWordToken(CurrentToken, "ON")) {
            joined->OnCondition = ParseSearchCondition();
        } else if (IsWordToken(CurrentToken, "USING")) {
            RequireNextToken(30161);
            if (!AtType(tktLeftParenthesis))
                RaiseExpected(30167, TokenExpected, "(");
            RequireNextToken(30161);
            ParseNameList(joined->UsingNames);
            if (AtType(tktRightParenthesis))
                ReadNextToken();
        }
        reference.AddJoin(std::move(joined));
    }
}

std::unique_ptr<TRUVExpression> TRUVSQLSelect::ParseSearchCondition()
{
    std::unique_ptr<TRUVExpression> condition = NewExpression();
    ReadNextToken();
    condition->ParseCondition(Lexer);
    ReadCurrentToken();
    if (!AllFields)
        condition->ResolveSelectListNames(SelectList);
    return condition;
}

void TRUVSQLSelect::ParseOrderBy()
{
    ExpectNextToken(0, 0, "");
    if (!IsWordToken(CurrentToken, "BY"))
        RaiseExpected(30188, TokenExpected, "BY");
    RequireNextToken(30161);
    if (IsWordToken(CurrentToken, "INDEX")) {
        ExpectNextToken(NameTokens, 11244, UnexpectedToken);
        SortIndexName = CurrentToken.Text;
        ReadNextToken();
        return;
    }
    for (;;) {
        if (!HasType(CurrentToken, NameOrWordTokens | TokenTypeBit(tktInt)))
            RaiseAtToken(30187, FieldNameExpected);
        TRUVSortSpecification sortItem;
        if (AtType(tktInt)) {
            sortItem.ColumnNo = static_cast<int32_t>(std::strtol(CurrentToken.Text.c_str(), nullptr, 10));
            if (sortItem.ColumnNo <= 0)
                throw ERUVException::Fmt(11395, "Column number %d in ORDER BY is out of range", sortItem.ColumnNo);
        } else {
            sortItem.FieldName = CurrentToken.Text;
        }
        ReadNextToken();
        if (AtType(tktDot)) {
            ExpectNextToken(NameOrWordTokens, 30186, UnexpectedToken);
            sortItem.TableName = sortItem.FieldName;
            sortItem.FieldName = CurrentToken.Text;
            ReadNextToken();
        }
        if (IsWordToken(CurrentToken, "ASC")) {
            ReadNextToken();
        } else if (IsWordToken(CurrentToken, "DESC")) {
            sortItem.Descending = true;
            ReadNextToken();
        }
        if (IsWordToken(CurrentToken, "NOCASE")) {
            sortItem.CaseInsensitive = true;
            ReadNextToken();
        }
        OrderBy.push_back(sortItem);
        if (!AtType(tktComma))
            return;
        ExpectNextToken(NameOrWordTokens | TokenTypeBit(tktInt), 30189, UnexpectedToken);
    }
}

// --- TRUVSQLSelect: running --------------------------------------------------------

namespace {

// NAME, NAME_1, NAME_2, ...: the first of these no column has yet.
std::string UniqueColumnName(const std::vector<TRUVResultColumn>& columns, const std::string& name)
{
    std::string unique = name;
    for (int n = 1;; ++n) {
        bool taken = false;
        for (const TRUVResultColumn& column : columns)
            taken = taken || SameNameAscii(column.Name, unique);
        if (!taken)
            return unique;
        unique = name + "_" + std::to_string(n);
    }
}

// An ORDER BY column number among the visible columns (11395 outside).
int32_t ColumnByNumber(int32_t columnNo, int32_t visibleCount)
{
    if (columnNo > visibleCount)
        throw ERUVException::Fmt(11395, "Invalid column number in ORDER BY clause = %d", columnNo);
    return columnNo - 1;
}

// Appends the column of a (bound) select-list expression: its alias or
// "Expr<n>" as the name.
void AppendExpressionColumn(std::vector<TRUVResultColumn>& columns, const TRUVSelectListItem& item)
{
    TRUVResultColumn column;
    column.Name = UniqueColumnName(columns, item.Alias.empty() ? MakeUniqueName("Expr") : item.Alias);
    column.DisplayName = column.Name;
    column.Expression = item.Expression;
    column.DataType = item.Expression->GetDataType();
    column.Size = item.Expression->GetDataSize();
    columns.push_back(column);
}

// Appends a hidden result column for an ORDER BY column the select list
// leaves out; its number.
int32_t AppendHiddenColumn(std::vector<TRUVResultColumn>& columns, const TRUVFieldDef& def, int32_t table,
                           int32_t fieldNo)
{
    TRUVResultColumn column;
    column.Name = UniqueColumnName(columns, def.Name);
    column.DisplayName = column.Name;
    column.SourceTable = table;
    column.SourceFieldNo = fieldNo;
    column.DataType = def.AdvancedType;
    column.Size = def.Size;
    column.Hidden = true;
    columns.push_back(column);
    return static_cast<int32_t>(columns.size()) - 1;
}

// Finds the input table and field a column reference names; false when none.
using FieldResolver = std::function<bool(const std::string& tableName, const std::string& fieldName,
                                         TRUVGroupColumn& column)>;

bool SameColumn(const TRUVGroupColumn& a, const TRUVGroupColumn& b)
{
    return a.Table == b.Table && a.FieldNo == b.FieldNo;
}

bool IsGroupColumn(const std::vector<TRUVGroupColumn>& groupColumns, const TRUVGroupColumn& column)
{
    for (const TRUVGroupColumn& group : groupColumns)
        if (SameColumn(group, column))
            return true;
    return false;
}

// The GROUP BY columns; one the input lacks raises 10343.
std::vector<TRUVGroupColumn> ResolveGroupColumns(const TRUVFields& groupBy, const FieldResolver& resolve)
{
    std::vector<TRUVGroupColumn> columns;
    for (int32_t i = 0; i < groupBy.Count(); ++i) {
        const TRUVSelectListItem& item = groupBy.Items[static_cast<size_t>(i)];
        TRUVGroupColumn column;
        if (!resolve(item.TableName, item.FieldName, column))
            throw ERUVException::Fmt(10343,
                                     "Invalid field for join operation. Table name = '%s', FieldName = '%s', i = %d, "
                                     "FieldExists = %d",
                                     item.TableName.c_str(), item.FieldName.c_str(), i, 0);
        columns.push_back(column);
    }
    return columns;
}

// Every result column read from the input must be a GROUP BY column
// (10342); without GROUP BY none may be.
void CheckGroupedColumns(const std::vector<TRUVResultColumn>& columns, const std::vector<TRUVGroupColumn>& groupColumns,
                         const std::function<std::string(const TRUVResultColumn&)>& tableNameOf)
{
    for (const TRUVResultColumn& column : columns) {
        if (column.SourceFieldNo < 0 || IsGroupColumn(groupColumns, {column.SourceTable, column.SourceFieldNo}))
            continue;
        throw ERUVException::Fmt(10342,
                                 "Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', "
                                 "FieldNo = %d, Found field name = '%s'",
                                 tableNameOf(column).c_str(), column.DisplayName.c_str(), column.SourceFieldNo,
                                 column.Name.c_str());
    }
}

// HAVING may read the GROUP BY columns, and any column of the input inside
// an aggregate; anything else raises 30144.
void CheckHaving(TRUVExprNode* node, bool insideAggregate, const std::vector<TRUVGroupColumn>& groupColumns,
                 const FieldResolver& resolve)
{
    if (auto* field = dynamic_cast<TRUVExprNodeField*>(node)) {
        TRUVGroupColumn column;
        if (!resolve(field->TableName, field->FieldName, column) ||
            (!insideAggregate && !IsGroupColumn(groupColumns, column)))
            throw ERUVException(30144, "Search condition is not applicable");
        return;
    }
    const bool aggregate = insideAggregate || dynamic_cast<TRUVExprNodeAggregated*>(node) != nullptr;
    for (TRUVExprNode* child : node->Children)
        CheckHaving(child, aggregate, groupColumns, resolve);
}

// Whether node reads only GROUP BY columns outside its aggregates, and its
// aggregates are all COUNT(*) without DISTINCT: then the runs of equal keys
// of an index over those columns answer the grouping (key_run_rows.h).
bool CountsGroupColumnsOnly(TRUVExprNode* node, const std::vector<TRUVGroupColumn>& groupColumns,
                            const FieldResolver& resolve)
{
    if (node == nullptr)
        return true;
    if (auto* aggregate = dynamic_cast<TRUVExprNodeAggregated*>(node))
        return aggregate->IsCountAll() && !aggregate->Distinct;
    if (auto* field = dynamic_cast<TRUVExprNodeField*>(node)) {
        TRUVGroupColumn column;
        return resolve(field->TableName, field->FieldName, column) && IsGroupColumn(groupColumns, column);
    }
    for (TRUVExprNode* child : node->Children)
        if (!CountsGroupColumnsOnly(child, groupColumns, resolve))
            return false;
    return true;
}

// Whole numbers: equal values are equal key bytes.
bool IsWholeNumberType(TRUVBaseFieldType type) { return type >= BaseType::Int8 && type <= BaseType::UInt32; }

// A WHERE that is one comparison "field = constant" of a whole-number
// field with a whole-number constant that an index of the table can serve
// (or with NULL, equal to no key):
// the search would take it whole into that index's condition and read the
// index's entries of the key alone. The lookup reads those entries itself.
struct KeyLookupPlan {
    int32_t IndexID = -1;
    int32_t FieldNo = -1;
    const TRUVExprNodeConst* Constant = nullptr;
};

bool IsWholeNumberOrLarge(TRUVBaseFieldType type) { return IsWholeNumberType(type) || type == BaseType::Int64; }

bool PlanKeyLookup(TRUVExpression* where, TRUVCursor& cursor, const TRUVTableReference& reference,
                   KeyLookupPlan& plan)
{
    if (where == nullptr || where->IsEmpty())
        return false;
    auto* comparison = dynamic_cast<TRUVExprNodeComparison*>(where->Root);
    if (comparison == nullptr || comparison->Operator != ExprOp::Equal || comparison->ChildCount() != 2)
        return false;
    const TRUVExprNodeField* field = nullptr;
    const TRUVExprNodeConst* constant = nullptr;
    for (TRUVExprNode* child : comparison->Children) {
        if (const auto* isField = dynamic_cast<const TRUVExprNodeField*>(child))
            field = isField;
        else if (const auto* isConstant = dynamic_cast<const TRUVExprNodeConst*>(child))
            constant = isConstant;
    }
    // A NULL constant is equal to nothing: the lookup finds no rows.
    if (field == nullptr || constant == nullptr ||
        (!constant->Value.IsNull() && !IsWholeNumberOrLarge(constant->Value.DataType)) ||
        (!field->TableName.empty() && !reference.Names(field->TableName)))
        return false;
    const int32_t fieldNo = cursor.TableFieldDefs.IndexOfName(field->FieldName);
    if (fieldNo < 0 || !IsWholeNumberOrLarge(cursor.TableFieldDefs.GetFieldDef(fieldNo)->BaseType))
        return false;
    // No key is NULL: no index needs to be asked.
    if (constant->Value.IsNull()) {
        plan = {-1, fieldNo, constant};
        return true;
    }
    // (The index test reads the field's type from its binding.)
    where->BindToCursor(&cursor);
    for (int32_t i = 0; i < cursor.IndexDefs.GetCount(); ++i) {
        const TRUVIndexDef* index = cursor.IndexDefs.GetIndexDef(i);
        if (index != nullptr && comparison->CanUseIndex(*index)) {
            plan = {index->ObjectID, fieldNo, constant};
            return true;
        }
    }
    return false;
}

// The select list's expressions that hold aggregates.
std::vector<TRUVExpression*> AggregatedExpressions(const std::vector<std::unique_ptr<TRUVExpression>>& expressions)
{
    std::vector<TRUVExpression*> aggregated;
    for (const auto& expression : expressions)
        if (expression->IsAggregated())
            aggregated.push_back(expression.get());
    return aggregated;
}

// The table fields a select of one table reads from the rows: the GROUP
// BY columns, the result's table columns, and what the result's
// expressions (aggregates among them), the select list's and HAVING read
// from buffer. False when some expression could read more than its field
// references say; the rows are then read whole.
bool RowFieldsRead(const std::vector<TRUVResultColumn>& columns, const std::vector<TRUVGroupColumn>& groupColumns,
                       const std::vector<const TRUVExpression*>& expressions, const uint8_t* buffer,
                       int32_t fieldCount, std::vector<bool>& fields)
{
    fields.assign(size_t(fieldCount), false);
    const auto mark = [&](int32_t fieldNo) {
        if (fieldNo < 0 || fieldNo >= fieldCount)
            return false;
        fields[size_t(fieldNo)] = true;
        return true;
    };
    for (const TRUVGroupColumn& column : groupColumns)
        if (!mark(column.FieldNo))
            return false;
    std::vector<const TRUVExpression*> read = expressions;
    for (const TRUVResultColumn& column : columns) {
        if (column.Expression != nullptr)
            read.push_back(column.Expression);
        else if (!mark(column.SourceFieldNo))
            return false;
    }
    std::vector<int32_t> fieldNos;
    for (const TRUVExpression* expression : read) {
        if (!expression->FieldsReadFrom(buffer, fieldNos, true))
            return false;
        for (int32_t fieldNo : fieldNos)
            if (!mark(fieldNo))
                return false;
    }
    return true;
}

// Marks the table fields node names by name (WHERE's conjuncts on the
// cursor test the records with fields of their own; naming them too lets a
// read in an index's order over them leave the other fields out).
void MarkFieldsNamed(const TRUVExprNode* node, const TRUVFieldDefs& defs, std::vector<bool>& fields)
{
    if (node == nullptr)
        return;
    if (const auto* field = dynamic_cast<const TRUVExprNodeField*>(node)) {
        const int32_t fieldNo = defs.IndexOfName(field->FieldName);
        if (fieldNo >= 0 && size_t(fieldNo) < fields.size())
            fields[size_t(fieldNo)] = true;
    }
    for (const TRUVExprNode* child : node->Children)
        MarkFieldsNamed(child, defs, fields);
}

}  // namespace

void TRUVSQLSelect::RunSubqueries()
{
    auto run = [](TRUVExpression* expression) {
        if (expression != nullptr)
            OpenSubqueries(expression->Root);
    };
    run(Where.get());
    run(Having.get());
    for (const auto& expression : SelectExpressions)
        run(expression.get());
    std::function<void(const TRUVTableReference&)> runJoins = [&](const TRUVTableReference& reference) {
        run(reference.OnCondition.get());
        for (const auto& joined : reference.Joins)
            runJoins(*joined);
    };
    for (const auto& reference : From)
        runJoins(*reference);
}

void TRUVSQLSelect::RaiseIfGroupColumnMissing(
    const std::function<bool(const std::string& tableName, const std::string& fieldName)>& exists) const
{
    for (const TRUVSelectListItem& item : SelectList.Items)
        if (!item.IsExpression && !item.AllFields && !exists(item.TableName, item.FieldName))
            throw ERUVException::Fmt(10341, "Cannot find field %s in table %s", item.FieldName.c_str(),
                                     item.TableName.empty() ? From.front()->TableName.c_str()
                                                            : item.TableName.c_str());
}

bool TRUVSQLSelect::IsGrouped() const
{
    if (!GroupBy.Items.empty())
        return true;
    for (const auto& expression : SelectExpressions)
        if (expression->IsAggregated())
            return true;
    return false;
}

TRUVExprNodeAggregated* TRUVSQLSelect::CountAllOnly() const
{
    if (!GroupBy.Items.empty() || Having != nullptr || AllFields || SelectList.Items.size() != 1 ||
        !SelectList.Items.front().IsExpression)
        return nullptr;
    auto* node = dynamic_cast<TRUVExprNodeAggregated*>(SelectList.Items.front().Expression->Root);
    return node != nullptr && node->Operator == ExprOp::CountAll ? node : nullptr;
}

void TRUVSQLSelect::ResolveColumns(TRUVCursor& cursor, std::vector<TRUVResultColumn>& columns) const
{
    const TRUVFieldDefs& fields = cursor.TableFieldDefs;
    const TRUVTableReference& reference = *From.front();
    auto addField = [&](int32_t fieldNo, const std::string& alias) {
        const TRUVFieldDef* def = fields.GetFieldDef(fieldNo);
        TRUVResultColumn column;
        column.Name = UniqueColumnName(columns, alias.empty() ? def->Name : alias);
        column.DisplayName = column.Name;
        column.SourceFieldNo = fieldNo;
        column.DataType = def->AdvancedType;
        column.Size = def->Size;
        columns.push_back(column);
    };
    auto checkTable = [&](const TRUVSelectListItem& item) {
        if (!item.TableName.empty() && !reference.Names(item.TableName))
            RaiseSelectFieldNotFound(item.TableName, item.AllFields ? "*" : item.FieldName);
    };
    if (AllFields) {
        for (int32_t i = 0; i < fields.GetCount(); ++i)
            addField(i, "");
        return;
    }
    for (const TRUVSelectListItem& item : SelectList.Items) {
        if (item.IsExpression) {
            item.Expression->BindToCursor(&cursor);
            AppendExpressionColumn(columns, item);
            continue;
        }
        checkTable(item);
        if (item.AllFields) {
            for (int32_t i = 0; i < fields.GetCount(); ++i)
                addField(i, "");
            continue;
        }
        const int32_t fieldNo = fields.IndexOfName(item.FieldName);
        if (fieldNo < 0)
            RaiseSelectFieldNotFound(item.TableName, item.FieldName);
        addField(fieldNo, item.Alias);
    }
}

int32_t TRUVSQLSelect::ResolveSortColumn(const TRUVCursor& cursor, const TRUVSortSpecification& sortItem,
                                         std::vector<TRUVResultColumn>& columns, int32_t visibleCount) const
{
    if (sortItem.ColumnNo > 0)
        return ColumnByNumber(sortItem.ColumnNo, visibleCount);
    if (!sortItem.TableName.empty() && !From.front()->Names(sortItem.TableName))
        RaiseSortColumnNotFound(sortItem);
    for (int32_t i = 0; i < static_cast<int32_t>(columns.size()); ++i)
        if (SameNameAscii(columns[static_cast<size_t>(i)].Name, sortItem.FieldName))
            return i;
    const int32_t fieldNo = cursor.TableFieldDefs.IndexOfName(sortItem.FieldName);
    if (fieldNo < 0)
        RaiseSortColumnNotFound(sortItem);
    for (int32_t i = 0; i < static_cast<int32_t>(columns.size()); ++i)
        if (columns[static_cast<size_t>(i)].SourceFieldNo == fieldNo)
            return i;
    // A column of the table that the select list leaves out.
    return AppendHiddenColumn(columns, *cursor.TableFieldDefs.GetFieldDef(fieldNo), 0, fieldNo);
}

void TRUVSQLSelect::ReturnPlacedConditions()
{
    result_.reset();
    if (root_ != nullptr && Where != nullptr)
        root_->ReturnConditions(*Where);
    root_.reset();
}

std::vector<TRUVExprNodeConst*> TRUVSQLSelect::ParameterConstants() const
{
    std::vector<TRUVExprNodeConst*> found;
    const std::function<void(TRUVExprNode*)> visit = [&](TRUVExprNode* node) {
        if (node == nullptr)
            return;
        auto* constant = dynamic_cast<TRUVExprNodeConst*>(node);
        if (constant != nullptr && constant->FromParameter)
            found.push_back(constant);
        for (TRUVExprNode* child : node->Children)
            visit(child);
    };
    if (Where != nullptr)
        visit(Where->Root);
    if (Having != nullptr)
        visit(Having->Root);
    for (const auto& expression : SelectExpressions)
        visit(expression->Root);
    return found;
}

void TRUVSQLSelect::Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult)
{
    RowsAffected = 0;
    ReturnPlacedConditions();
    GroupRowsRead = -1;
    GroupedFromIndexKeys = false;
    ReadSomeFields = false;
    ReadByKeyLookup = false;
    WindowRowsTested = -1;
    RunSubqueries();
    const bool grouped = IsGrouped();
    if (Having != nullptr && !grouped)
        throw ERUVException(30144, "Search condition is not applicable");
    if (From.size() != 1 || !From.front()->Joins.empty()) {
        ExecuteJoin(query, readOnlyResult);
        return;
    }

    auto tableOwner = std::make_unique<TRUVAOTable>(query, *From.front(), requestLive);
    TRUVAOTable* table = tableOwner.get();
    std::unique_ptr<TRUVAO> root = std::move(tableOwner);
    // Whatever happens, the conjuncts placed on the tree go back to WHERE
    // when the tree goes, so a later run places them again.
    struct ConditionsBack {
        std::unique_ptr<TRUVAO>& tree;
        TRUVExpression* where;
        ~ConditionsBack()
        {
            if (tree != nullptr && where != nullptr)
                tree->ReturnConditions(*where);
        }
    } conditionsBack{root, Where.get()};
    table->Open();
    TRUVCursor& cursor = *table->Cursor();
    std::vector<TRUVResultColumn> columns;
    if (grouped)
        RaiseIfGroupColumnMissing([&](const std::string& tableName, const std::string& fieldName) {
            const TRUVTableReference& only = *From.front();
            return cursor.TableFieldDefs.IndexOfName(fieldName) >= 0 &&
                   (tableName.empty() || SameNameAscii(tableName, only.VisibleName()) ||
                    SameNameAscii(tableName, only.TableName));
        });
    ResolveColumns(cursor, columns);
    const auto visibleCount = static_cast<int32_t>(columns.size());

    // The order: an index of the table serves it, or the copy is sorted.
    TRUVResultSort sort;
    bool served = true;
    if (!SortIndexName.empty()) {
        if (grouped)
            RaiseNotAvailable("SELECT with ORDER BY INDEX and grouping");
        table->UseIndex(SortIndexName);
    } else if (!OrderBy.empty()) {
        for (const TRUVSortSpecification& sortItem : OrderBy) {
            sort.Columns.push_back(ResolveSortColumn(cursor, sortItem, columns, visibleCount));
            sort.Descending.push_back(sortItem.Descending);
            sort.CaseInsensitive.push_back(sortItem.CaseInsensitive);
        }
        std::vector<std::string> fields;
        for (int32_t column : sort.Columns) {
            const int32_t fieldNo = columns[static_cast<size_t>(column)].SourceFieldNo;
            if (fieldNo >= 0)
                fields.push_back(cursor.TableFieldDefs.GetFieldDef(fieldNo)->Name);
        }
        served = !grouped && fields.size() == sort.Columns.size() &&
                 table->UseIndexForOrder(fields, sort.Descending, sort.CaseInsensitive);
        // A TOP window in the order of an index the other way round reads
        // that index backwards and stops after the window (select_result.h).
        if (!served && !grouped && TopCount >= 0 && !Distinct && IntoTableName.empty() &&
            fields.size() == sort.Columns.size()) {
            const std::string unordered = cursor.IndexName;
            std::vector<bool> turned;
            for (const bool descending : sort.Descending)
                turned.push_back(!descending);
            if (table->UseIndexForOrder(fields, turned, sort.CaseInsensitive)) {
                table->CursorRows().SetBackwards(true);
                sort.UnorderSource = [table, unordered] { table->ReadInOrderOf(unordered); };
            }
        }
    }
    // A small TOP window of rows an index gives in the order asked tests
    // WHERE on the rows as they come and stops after the window, rather
    // than first finding every row WHERE is true of; if the window is not
    // full after a bounded number of rows, the run starts again the usual
    // way (the rows found through the conditions' own indexes).
    const int64_t topWindow = TopCount >= 0 ? std::max<int64_t>(TopFirst, 1) - 1 + TopCount : -1;
    const bool inIndexOrder = sort.UnorderSource != nullptr ||
                              (served && (!OrderBy.empty() || !SortIndexName.empty()));
    const bool windowOnRows = !windowTestRefused_ && inIndexOrder && topWindow >= 0 &&
                              topWindow <= kWindowOnRowsLimit && !grouped && !Distinct && IntoTableName.empty() &&
                              Where != nullptr && !Where->IsEmpty();
    if (windowOnRows)
        table->TestConditionsOnRows(64 + 8 * topWindow);
    // A copy of the rows of one key of an index reads the index's entries
    // of the key itself rather than searching through a filter.
    KeyLookupPlan keyLookup;
    const bool lookUp = !grouped && OrderBy.empty() && SortIndexName.empty() && !Distinct && TopCount < 0 &&
                        IntoTableName.empty() && !requestLive &&
                        PlanKeyLookup(Where.get(), cursor, *From.front(), keyLookup);
    // Grouping: the GROUP BY columns, the columns read from the table, HAVING.
    const TRUVTableReference& reference = *From.front();
    const FieldResolver resolve = [&](const std::string& tableName, const std::string& fieldName,
                                      TRUVGroupColumn& column) {
        column = {0, cursor.TableFieldDefs.IndexOfName(fieldName)};
        return column.FieldNo >= 0 && (tableName.empty() || SameNameAscii(tableName, reference.VisibleName()) ||
                                       SameNameAscii(tableName, reference.TableName));
    };
    std::vector<TRUVGroupColumn> groupColumns;
    bool inputSorted = false;
    if (grouped) {
        groupColumns = ResolveGroupColumns(GroupBy, resolve);
        CheckGroupedColumns(columns, groupColumns, [&](const TRUVResultColumn&) { return reference.TableName; });
        if (Having != nullptr)
            CheckHaving(Having->Root, false, groupColumns, resolve);
        std::vector<std::string> fields;
        for (const TRUVGroupColumn& column : groupColumns)
            fields.push_back(cursor.TableFieldDefs.GetFieldDef(column.FieldNo)->Name);
        inputSorted = !fields.empty() && table->UseIndexForOrder(fields, std::vector<bool>(fields.size(), false),
                                                                 std::vector<bool>(fields.size(), false));
    }

    // Counting groups of whole numbers an index orders needs its keys alone
    // when nothing else of the rows is read.
    bool keyRuns = inputSorted && !groupColumns.empty();
    std::vector<bool> whereFields;
    std::vector<int32_t> keyFieldNos;
    for (const TRUVGroupColumn& column : groupColumns) {
        keyRuns = keyRuns && IsWholeNumberType(cursor.TableFieldDefs.GetFieldDef(column.FieldNo)->BaseType);
        keyFieldNos.push_back(column.FieldNo);
    }
    for (const auto& expression : SelectExpressions)
        keyRuns = keyRuns && CountsGroupColumnsOnly(expression->Root, groupColumns, resolve);
    keyRuns = keyRuns && (Having == nullptr || CountsGroupColumnsOnly(Having->Root, groupColumns, resolve)) &&
              (Where == nullptr || CountsGroupColumnsOnly(Where->Root, groupColumns, resolve));
    if (keyRuns) {
        // WHERE is tested on each run's key (every other field NULL), so it
        // stays whole rather than going to the cursor.
        if (Where != nullptr && !Where->IsEmpty()) {
            Where->BindToCursor(&cursor);
            Where->BindToRecordBuffer(table->CursorRows().Buffer());
        }
        table->CountByKeyRuns(std::move(keyFieldNos), Where.get());
    } else if (Where != nullptr && !Where->IsEmpty()) {
        whereFields.assign(size_t(cursor.TableFieldDefs.GetCount()), false);
        MarkFieldsNamed(Where->Root, cursor.TableFieldDefs, whereFields);
        // The WHERE conjuncts on the table's columns go to the table
        // operator; those naming a select-list alias of a computed column
        // wait for the second placement, once the select list is bound
        // (OpenResultTree). A key lookup's WHERE stays whole: the lookup
        // reads the rows it is true of.
        if (lookUp)
            table->CursorRows().SetKeyLookup(keyLookup.IndexID, keyLookup.FieldNo, &keyLookup.Constant->Value);
        else
            Where->DistributeConditions(table, false);
        ReadByKeyLookup = lookUp;
    }

    // Computed columns read the table operator's rows.
    for (const TRUVResultColumn& column : columns)
        if (column.Expression != nullptr)
            column.Expression->BindToRecordBuffer(table->CursorRows().Buffer());
    TRUVAOGroupBy* grouping = nullptr;
    if (grouped) {
        if (Having != nullptr) {
            Having->BindToCursor(&cursor);
            Having->BindToRecordBuffer(table->CursorRows().Buffer());
        }
        // Only what the grouping reads is loaded of each row (a text the
        // select list leaves out costs nothing then).
        std::vector<const TRUVExpression*> expressions;
        for (const auto& expression : SelectExpressions)
            expressions.push_back(expression.get());
        if (Having != nullptr)
            expressions.push_back(Having.get());
        if (!keyRuns && !table->HasRowFilter() &&
            RowFieldsRead(columns, groupColumns, expressions, table->CursorRows().Buffer(),
                              cursor.TableFieldDefs.GetCount(), readFields_))
            cursor.ReadFields = &readFields_;
        auto groups = std::make_unique<TRUVAOGroupBy>(std::move(root), groupColumns,
                                                      AggregatedExpressions(SelectExpressions), Having.get(),
                                                      inputSorted);
        if (TRUVExprNodeAggregated* countAll = CountAllOnly())
            groups->SetCountAllShortcut(countAll);
        grouping = groups.get();
        root = std::move(groups);
    } else if (!requestLive && !AllFields && table->RowFilterReadsFieldsOnly() &&
               (Where == nullptr || Where->IsEmpty() || lookUp) &&
               RowFieldsRead(columns, {}, {}, table->CursorRows().Buffer(), cursor.TableFieldDefs.GetCount(),
                                 readFields_)) {
        // A copy of the rows reads what its columns (hidden ORDER BY columns
        // among them) and computed columns take from each row; the
        // conditions on the cursor test the records with fields of their
        // own. Conditions left for the rows read (on computed columns) may
        // read any field: the rows are then read whole.
        for (size_t fieldNo = 0; fieldNo < whereFields.size() && fieldNo < readFields_.size(); ++fieldNo)
            readFields_[fieldNo] = readFields_[fieldNo] || whereFields[fieldNo];
        cursor.ReadFields = &readFields_;
    }
    ReadSomeFields = cursor.ReadFields != nullptr;
    // Without RequestLive the result is a copy, read under the table's lock.
    OpenResultTree(root, grouping, std::move(columns), served ? TRUVResultSort{} : sort, !keyRuns && !lookUp);
    cursor.ReadFields = nullptr;
    if (windowOnRows) {
        if (table->RowTestGaveUp()) {
            root->ReleaseInputs(Where.get());
            root.reset();
            windowTestRefused_ = true;
            struct Refused {
                bool& flag;
                ~Refused() { flag = false; }
            } refused{windowTestRefused_};
            Execute(query, open, requestLive, readOnlyResult);
            return;
        }
        WindowRowsTested = table->RowsTested();
    }
    GroupedFromIndexKeys = table->CountedFromKeys();
    TRUVCursor* resultCursor = root->ResultCursor();
    if (resultCursor != &cursor) {
        // A copy: the table is no longer read; its conditions go back to
        // WHERE for the next run.
        root->ReleaseInputs(Where.get());
        readOnlyResult = true;
    } else {
        readOnlyResult = !requestLive;
    }
    root_ = std::move(root);
}

void TRUVSQLSelect::ResolveJoinColumns(const TRUVAOJoin& joinOperator, std::vector<TRUVResultColumn>& columns) const
{
    const TRUVJoinRows& join = joinOperator.JoinRows();
    std::vector<std::string> sourceNames;
    auto addField = [&](int32_t table, int32_t fieldNo, const std::string& alias) {
        const TRUVFieldDef* def = join.TableCursor(table).TableFieldDefs.GetFieldDef(fieldNo);
        TRUVResultColumn column;
        column.Name = UniqueColumnName(
            columns, alias.empty() ? joinOperator.Link(table, fieldNo).Name : alias);
        column.DisplayName = alias;
        column.SourceTable = table;
        column.SourceFieldNo = fieldNo;
        column.DataType = def->AdvancedType;
        column.Size = def->Size;
        columns.push_back(column);
        sourceNames.push_back(alias.empty() ? def->Name : std::string());
    };
    auto addTable = [&](int32_t table) {
        for (int32_t f = 0; f < join.TableCursor(table).TableFieldDefs.GetCount(); ++f)
            addField(table, f, "");
    };
    if (AllFields) {
        for (int32_t t = 0; t < join.TableCount(); ++t)
            addTable(t);
    }
    for (const TRUVSelectListItem& item : AllFields ? std::vector<TRUVSelectListItem>() : SelectList.Items) {
        if (item.IsExpression) {
            join.Bind(*item.Expression);
            AppendExpressionColumn(columns, item);
            sourceNames.emplace_back();
            continue;
        }
        if (item.AllFields) {
            if (item.TableName.empty()) {
                for (int32_t t = 0; t < join.TableCount(); ++t)
                    addTable(t);
            } else {
                int32_t table = 0;
                try {
                    table = join.FindTable(item.TableName);
                } catch (const ERUVException& e) {
                    if (e.NativeError() != 30115)
                        throw;
                    RaiseSelectFieldNotFound(item.TableName, "*");
                }
                addTable(table);
            }
            continue;
        }
        std::pair<int32_t, int32_t> field;
        try {
            field = join.FindField(item.TableName, item.FieldName);
        } catch (const ERUVException& e) {
            if (e.NativeError() != 30115)
                throw;
            RaiseSelectFieldNotFound(item.TableName, item.FieldName);
        }
        addField(field.first, field.second, item.Alias);
    }
    // A column shows its own name unless another shown column has it too.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].DisplayName.empty())
            continue;
        int32_t sharing = 0;
        for (const std::string& name : sourceNames)
            sharing += !name.empty() && SameNameAscii(name, sourceNames[i]) ? 1 : 0;
        columns[i].DisplayName = sharing == 1 ? sourceNames[i] : columns[i].Name;
    }
}

int32_t TRUVSQLSelect::ResolveJoinSortColumn(const TRUVJoinRows& join, const TRUVSortSpecification& sortItem,
                                             std::vector<TRUVResultColumn>& columns, int32_t visibleCount) const
{
    if (sortItem.ColumnNo > 0)
        return ColumnByNumber(sortItem.ColumnNo, visibleCount);
    if (sortItem.TableName.empty()) {
        for (int32_t i = 0; i < visibleCount; ++i) {
            const TRUVResultColumn& column = columns[static_cast<size_t>(i)];
            if (SameNameAscii(column.DisplayName, sortItem.FieldName) || SameNameAscii(column.Name, sortItem.FieldName))
                return i;
        }
    }
    std::pair<int32_t, int32_t> field;
    try {
        field = join.FindField(sortItem.TableName, sortItem.FieldName);
    } catch (const ERUVException&) {
        RaiseSortColumnNotFound(sortItem);
    }
    for (int32_t i = 0; i < static_cast<int32_t>(columns.size()); ++i) {
        const TRUVResultColumn& column = columns[static_cast<size_t>(i)];
        if (column.SourceFieldNo == field.second && column.SourceTable == field.first)
            return i;
    }
    return AppendHiddenColumn(columns, *join.TableCursor(field.first).TableFieldDefs.GetFieldDef(field.second),
                              field.first, field.second);
}

void TRUVSQLSelect::ExecuteJoin(TRUVQuery* query, bool& readOnlyResult)
{
    // The tree: join -> [grouping] -> [TOP wrapper]; the join places the
    // WHERE and ON conjuncts on its tables itself.
    auto joinOwner = std::make_unique<TRUVAOJoin>(query);
    TRUVAOJoin* joinOperator = joinOwner.get();
    std::unique_ptr<TRUVAO> root = std::move(joinOwner);
    joinOperator->Open(From, Where.get());
    const TRUVJoinRows& join = joinOperator->JoinRows();
    std::vector<TRUVResultColumn> columns;
    if (IsGrouped())
        RaiseIfGroupColumnMissing([&](const std::string& tableName, const std::string& fieldName) {
            try {
                join.FindField(tableName, fieldName);
                return true;
            } catch (const ERUVException&) {
                return false;
            }
        });
    ResolveJoinColumns(*joinOperator, columns);
    const auto visibleCount = static_cast<int32_t>(columns.size());
    TRUVResultSort sort;
    if (!SortIndexName.empty())
        RaiseNotAvailable("SELECT with ORDER BY INDEX over a join");
    for (const TRUVSortSpecification& sortItem : OrderBy) {
        sort.Columns.push_back(ResolveJoinSortColumn(join, sortItem, columns, visibleCount));
        sort.Descending.push_back(sortItem.Descending);
        sort.CaseInsensitive.push_back(sortItem.CaseInsensitive);
    }
    TRUVAOGroupBy* grouping = nullptr;
    if (IsGrouped()) {
        const FieldResolver resolve = [&](const std::string& tableName, const std::string& fieldName,
                                          TRUVGroupColumn& column) {
            try {
                const auto [table, fieldNo] = join.FindField(tableName, fieldName);
                column = {table, fieldNo};
                return true;
            } catch (const ERUVException&) {
                return false;
            }
        };
        std::vector<TRUVGroupColumn> groupColumns = ResolveGroupColumns(GroupBy, resolve);
        CheckGroupedColumns(columns, groupColumns,
                            [&](const TRUVResultColumn& column) { return join.TableName(column.SourceTable); });
        if (Having != nullptr) {
            CheckHaving(Having->Root, false, groupColumns, resolve);
            join.Bind(*Having);
        }
        auto groups = std::make_unique<TRUVAOGroupBy>(std::move(root), std::move(groupColumns),
                                                      AggregatedExpressions(SelectExpressions), Having.get(), false);
        grouping = groups.get();
        root = std::move(groups);
    }
    // The result is always a copy, read under the tables' locks; the probe
    // filters leave the cursors once it is made. (The join tests what is
    // left of WHERE above the joined rows itself; a conjunct naming a
    // computed column of the select list is placed by the second placement.)
    OpenResultTree(root, grouping, std::move(columns), std::move(sort), true);
    root->ReleaseInputs(Where.get());
    readOnlyResult = true;
    root_ = std::move(root);
}

void TRUVSQLSelect::OpenResultTree(std::unique_ptr<TRUVAO>& root, TRUVAOGroupBy* grouping,
                                   std::vector<TRUVResultColumn> columns, TRUVResultSort sort, bool placeWhereAgain)
{
    if (TopCount >= 0) {
        if (grouping == nullptr)
            root = std::make_unique<TRUVAOSQLTopRowCount>(std::move(root));
        root->SetRowLimit(TopFirst, TopCount);
    }
    root->SetResultColumns(std::move(columns), std::move(sort), Distinct);
    // Second placement of WHERE: the top operator now answers to the
    // computed columns' names too; a conjunct no operator takes (a column
    // neither the tables nor the select list have) is not applicable.
    if (placeWhereAgain && Where != nullptr && !Where->IsEmpty()) {
        Where->DistributeConditions(root.get(), false);
        if (!Where->IsEmpty())
            throw ERUVException(30144, "Search condition is not applicable");
    }
    root->SetResultTable(IntoMemory, IntoTableName, IntoDatabaseName);
    root->LockTables();
    root->Open(true);
    root->UnlockTables();
    if (grouping != nullptr)
        GroupRowsRead = grouping->RowsRead();
}

TRUVCursor* TRUVSQLSelect::GetResultCursor()
{
    if (result_ != nullptr)
        return result_->Cursor();
    return root_ != nullptr ? root_->ResultCursor() : nullptr;
}

}  // namespace ruv

// The SELECT statement: its parse tree (select list, table references with
// their joins, WHERE, GROUP BY, HAVING, ORDER BY, TOP and INTO) and its run
// over one table reference.
//
// Parsing follows the clauses in their fixed order and stops at the first
// token no clause takes; a token left over after a complete query raises
// 30428 quoting it, so a misspelt keyword can never turn into an alias that
// silently drops a condition.
//
// Running: a SELECT over one table builds an operator tree
// (operator_tree.h): the table operator, grouping above it when grouped,
// the TOP wrapper when TOP is given. The WHERE conjuncts are placed on the
// table operator (TRUVExpression::DistributeConditions; one it cannot
// evaluate raises 30144), which puts them on its cursor as a filter whose
// comparisons with constants become index scan conditions. A select list of
// plain columns without DISTINCT, TOP or INTO and with an ORDER BY that an
// index of the table serves is answered by that cursor itself. The cursor is editable when
// the query asked for a live result. Computed columns, DISTINCT, TOP, INTO
// and an ORDER BY that no index serves give a read-only copy instead
// (select_result.h), read from the same filtered cursor. A FROM clause of
// several tables is read as a join (select_join.h) and always copied.
// GROUP BY, or an aggregate in the select list, groups the rows
// (select_group.h); the result is then a copy too.
#pragma once

#include "engine/sql/operator_tree.h"
#include "engine/sql/select_list.h"
#include "engine/sql/sql_command.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVCursor;
class TRUVExpression;
class TRUVExprNode;
class TRUVExprNodeConst;
class TRUVExprNodeAggregated;
class TRUVAOJoin;
class TRUVJoinRows;
class TRUVSelectResult;
struct TRUVResultColumn;

// One ORDER BY item: a column by name (TableName may qualify it) or by its
// 1-based number in the select list (ColumnNo > 0).
struct TRUVSortSpecification {
    std::string TableName;
    std::string FieldName;
    int32_t ColumnNo = 0;
    bool Descending = false;
    bool CaseInsensitive = false;
};

// One table reference of FROM, with the joins written after it.
class TRUVTableReference {
public:
    TRUVTableReference();
    ~TRUVTableReference();
    TRUVTableReference(const TRUVTableReference&) = delete;
    TRUVTableReference& operator=(const TRUVTableReference&) = delete;

    // Appends a join to this reference.
    void AddJoin(std::unique_ptr<TRUVTableReference> joined) { Joins.push_back(std::move(joined)); }
    // The alias when one was written, else the table name.
    const std::string& VisibleName() const { return Alias.empty() ? TableName : Alias; }
    // Whether a table name written before a field (t.f) means this
    // reference: its visible name or its table name.
    bool Names(const std::string& tableName) const;

    std::string DatabaseName;  // empty: the query's database
    std::string TableName;
    std::string Alias;
    bool InMemory = false;
    // For a joined reference: 0 CROSS, 1 INNER, 2 LEFT, 3 RIGHT, 4 FULL.
    uint8_t JoinType = 1;
    bool Natural = false;
    std::unique_ptr<TRUVExpression> OnCondition;
    std::vector<std::string> UsingNames;
    std::vector<std::unique_ptr<TRUVTableReference>> Joins;
};

class TRUVSQLSelect : public TRUVSQLCursorCommand {
public:
    TRUVSQLSelect(TRUVLexer* lexer, TRUVQuery* query);
    ~TRUVSQLSelect() override;

    // Parses from the SELECT word to the end of the command; a token left
    // after the last clause raises 30428. Errors: see the clause parsers.
    void Parse() override;
    // Builds and opens the result. An ORDER BY column not in the result
    // raises 30195, a column number out of range 11395; a select-list column
    // the table lacks 30115 (10341 when grouped). Grouping: a GROUP BY
    // column the tables lack 10343, a column read from the tables that is no GROUP BY column 10342,
    // HAVING without grouping or reading such a column outside an aggregate
    // 30144.
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;
    TRUVCursor* GetResultCursor() override;
    // Takes back into WHERE the conditions the last run placed on its
    // operators (Execute does so first too).
    void ReturnPlacedConditions();
    // The constants of WHERE, HAVING and the select list that came from
    // parameters.
    std::vector<TRUVExprNodeConst*> ParameterConstants() const;

    bool Distinct = false;
    int32_t TopCount = -1;  // -1: no TOP
    int32_t TopFirst = 1;
    bool AllFields = false;  // the select list is "*"
    TRUVFields SelectList;
    std::vector<std::unique_ptr<TRUVExpression>> SelectExpressions;  // owners of the items' expressions
    bool IntoMemory = false;
    std::string IntoDatabaseName;
    std::string IntoTableName;
    std::vector<std::unique_ptr<TRUVTableReference>> From;
    std::unique_ptr<TRUVExpression> Where;
    TRUVFields GroupBy;
    std::unique_ptr<TRUVExpression> Having;
    std::vector<TRUVSortSpecification> OrderBy;
    std::string SortIndexName;
    // The input rows the grouping of the last run read; -1 without grouping.
    int64_t GroupRowsRead = -1;
    // Whether the last run's grouping counted the runs of an index's keys
    // and read no record.
    bool GroupedFromIndexKeys = false;
    // Whether the last run read only the table fields the statement names
    // (a select of one table); false: every field.
    bool ReadSomeFields = false;
    // Whether the last run read its rows through the entries of one key of
    // an index, its WHERE being one "field = constant" that index serves.
    bool ReadByKeyLookup = false;
    // The rows the last run read in its ORDER BY index to take its TOP
    // window, testing WHERE on each as it came, rather than finding every
    // row WHERE is true of first; -1: the window was not taken so.
    int64_t WindowRowsTested = -1;
    // Set by a query expression: parsing ends without an error at UNION,
    // EXCEPT, MINUS, INTERSECT and ")".
    bool PartOfQueryExpression = false;

private:
    // Set while a run that gave up taking its window from the rows read in
    // order runs again the usual way.
    bool windowTestRefused_ = false;
    // The table fields a select of one table reads (its cursor's
    // ReadFields while the rows are read or copied).
    std::vector<bool> readFields_;
    // Runs the subqueries of the statement's expressions before any table
    // of its own is read.
    void RunSubqueries();
    // In a grouped query a plain select-list column the tables lack raises
    // 10341.
    void RaiseIfGroupColumnMissing(
        const std::function<bool(const std::string& tableName, const std::string& fieldName)>& exists) const;
    // Grouping is needed for a GROUP BY list or an aggregate in the select
    // list.
    bool IsGrouped() const;
    // The COUNT(*) node of SELECT COUNT(*) alone (no GROUP BY, no HAVING).
    TRUVExprNodeAggregated* CountAllOnly() const;
    void ParseSelectList();
    void ParseInto();
    std::unique_ptr<TRUVTableReference> ParseTableReference(int32_t nameErrorCode);
    std::unique_ptr<TRUVTableReference> ParseTablePrimary(int32_t nameErrorCode);
    void ParseJoins(TRUVTableReference& reference);
    std::unique_ptr<TRUVExpression> ParseSearchCondition();
    void ParseOrderBy();
    void RaiseIfInto() const;

    // The result columns in select-list order (expressions bound to the
    // cursor), under unique names: NAME, NAME_1, NAME_2, ...
    void ResolveColumns(TRUVCursor& cursor, std::vector<TRUVResultColumn>& columns) const;
    // The result column an ORDER BY item names: by number among the visible
    // columns (11395 outside), by result name, or a table column; a table
    // column outside the select list is appended hidden. 30195 for a name
    // neither has.
    int32_t ResolveSortColumn(const TRUVCursor& cursor, const TRUVSortSpecification& sortItem,
                              std::vector<TRUVResultColumn>& columns, int32_t visibleCount) const;

    // A FROM clause of several tables: the rows of the join, always copied.
    void ExecuteJoin(TRUVQuery* query, bool& readOnlyResult);
    // The result columns over a join: "*" and "t.*" give every field of the
    // tables; a column shows its own name unless another shown column has
    // it too, then its unique name inside the join (ID, ID_1, ID_12).
    void ResolveJoinColumns(const TRUVAOJoin& joinOperator, std::vector<TRUVResultColumn>& columns) const;
    int32_t ResolveJoinSortColumn(const TRUVJoinRows& join, const TRUVSortSpecification& sortItem,
                                  std::vector<TRUVResultColumn>& columns, int32_t visibleCount) const;

    // TOP above the grouping or the input, the result's columns, order and
    // INTO table, then the tree opened under its tables' locks. With
    // placeWhereAgain, what is left of WHERE is placed once more after the
    // columns are bound (conjuncts on select-list aliases); a rest no
    // operator takes raises 30144.
    void OpenResultTree(std::unique_ptr<TRUVAO>& root, TRUVAOGroupBy* grouping, std::vector<TRUVResultColumn> columns,
                        TRUVResultSort sort, bool placeWhereAgain);

    std::unique_ptr<TRUVAO> root_;
    std::unique_ptr<TRUVSelectResult> result_;
};

}  // namespace ruv

// The operator tree of a SELECT: every operator (TRUVAO) describes its
// output as field links, delivers its rows as a row source (select_result.h)
// and can be materialized into a result table. The leaves are table
// operators (TRUVAOTable, one table reference of FROM); above them stand a
// grouping operator (TRUVAOGroupBy) and the TOP wrapper
// (TRUVAOSQLTopRowCount), whose materialization applies the row limit.
//
// The statement builds the tree bottom-up, places the WHERE conjuncts on
// the lowest operators that can evaluate them
// (TRUVExpression::DistributeConditions), wraps grouping and TOP, hands the
// top operator the result columns, sort and INTO target, and opens it with
// the result needed. A table operator keeps its conditions on its cursor
// (comparisons with constants become index scan conditions); another
// operator tests its own filter condition on each row it delivers.
//
// A table operator opened with the result needed stays a live cursor on its
// table when the statement asked for a live result and nothing needs a copy
// (no computed column, DISTINCT, row limit, INTO or unserved sort);
// otherwise, and for every other operator, the rows are copied into a
// read-only result table.
#pragma once

#include "engine/base/data_types.h"
#include "engine/sql/select_result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVAO;
class TRUVCursor;
class TRUVCursorRows;
class TRUVExpression;
class TRUVExprNode;
class TRUVExprNodeAggregated;
class TRUVFilteredRows;
class TRUVGroupRows;
class TRUVKeyRunRows;
class TRUVKeptTables;
class TRUVQuery;
class TRUVTableReference;
class TRUVVariant;
struct TRUVGroupColumn;

// One column of an operator.
struct TRUVFieldLink {
    std::string Name;  // unique among the operator's links (case-insensitive)
    std::string DisplayName;
    std::string TableName;  // the base table and alias the column comes from
    std::string TableAlias;
    TRUVAdvancedFieldType DataType = 0;
    int32_t Size = 0;
    int32_t Precision = 0;
    TRUVAO* SourceOperator = nullptr;  // the input read, or nullptr: a table field
    int32_t SourceFieldNo = -1;  // the input's link number, or the table field number
    bool Hidden = false;
    // A computed select-list column: its value is this expression's (bound
    // to the rows the operator reads; not owned).
    TRUVExpression* Expression = nullptr;
};

class TRUVAO {
public:
    explicit TRUVAO(std::unique_ptr<TRUVAO> left = nullptr, std::unique_ptr<TRUVAO> right = nullptr);
    virtual ~TRUVAO();
    TRUVAO(const TRUVAO&) = delete;
    TRUVAO& operator=(const TRUVAO&) = delete;

    TRUVAO* Left() const { return left_.get(); }
    TRUVAO* Right() const { return right_.get(); }

    // Resolves a column reference: the number of links that answer to it
    // (their numbers appended to found when given). A table name must be the
    // table's name or alias for a table operator; "*" names every column.
    // The base asks its inputs and maps their answers to its own links
    // (those reading the input's link), then looks at its own links' names.
    // Unhide (when keepHidden is false) clears the matched links' Hidden flag.
    virtual int32_t FindFields(const std::string& fieldName, const std::string& tableName, bool keepHidden,
                               std::vector<int32_t>* found, bool unhide);
    // Link fieldNo of the current row: 10307 outside the links, 10310 for a
    // hidden link unless ignoreHidden. The base reads the link's input.
    virtual void GetFieldValue(TRUVVariant& value, int32_t fieldNo, bool ignoreHidden, bool copyValue);
    // Whether WHERE conjuncts may move into the left (right) input.
    virtual bool ConditionsMayEnter(bool /*leftInput*/) const { return true; }

    // Holds condition as the operator's filter; conjuncts placed earlier
    // stay (the new ones are joined to them with AND).
    virtual void SetFilterCondition(std::unique_ptr<TRUVExpression> condition);
    TRUVExpression* FilterCondition() const { return filter_.get(); }
    // Gives the conjuncts of this operator's and its inputs' filters back to
    // into (the statement's WHERE, so that a second run places them again).
    virtual void ReturnConditions(TRUVExpression& into);

    // TOP: rowCount rows (negative: no limit) from the firstRow-th row on
    // (negative: the first).
    void SetRowLimit(int64_t firstRow, int64_t rowCount);
    // The result: its columns (expressions bound to the rows), the order the
    // result table must give (empty: the rows already come in it), DISTINCT
    // and the INTO target (an empty name: a temporary table). Each computed
    // column also becomes a link of this operator under its name, so that
    // a WHERE conjunct naming a select-list alias can be placed here (the
    // statement's second placement of WHERE).
    void SetResultColumns(std::vector<TRUVResultColumn> columns, TRUVResultSort sort, bool distinct);
    void SetResultTable(bool inMemory, const std::string& tableName, const std::string& databaseName);

    // The rows this operator delivers, its filter applied. The base reads
    // its left input's rows.
    virtual TRUVRowSource& Rows();
    // Opens the inputs (result not needed) and binds the filter condition to
    // this operator; with resultNeeded the rows are copied into the result
    // table (Materialize).
    virtual void Open(bool resultNeeded);
    // The result's cursor after Open(true): the result table's (read-only),
    // or a table operator's live cursor.
    virtual TRUVCursor* ResultCursor() const;
    // After a copy, the inputs are no longer needed: the conditions go back
    // to into and the inputs are freed.
    virtual void ReleaseInputs(TRUVExpression* into);

    // The tables' locks for the statement's reading; the base forwards them.
    virtual void LockTables();
    virtual void UnlockTables();

    bool IsTableOperator = false;
    std::string TableName;  // a table operator's table and alias
    std::string TableAlias;
    int64_t TopRowCount = -1;
    int64_t TopFirstRow = -1;
    std::vector<TRUVFieldLink> FieldLinks;
    // The query the operator's result tables are created for.
    TRUVQuery* Query = nullptr;

protected:
    // Replaces the inputs (the old ones are freed).
    void SetInputs(std::unique_ptr<TRUVAO> left, std::unique_ptr<TRUVAO> right);
    // Link fieldNo: 10307 outside the links, 10310 for a hidden link unless
    // ignoreHidden.
    const TRUVFieldLink& ReadableLink(int32_t fieldNo, bool ignoreHidden) const;
    // Copies Rows() into the result table.
    void Materialize();
    // One link per link of input, reading it (hidden as the input's).
    void MirrorLinks(TRUVAO& input);
    // input, or the rows of input that pass this operator's filter.
    TRUVRowSource& FilteredRows(TRUVRowSource& input);
    // Whether the condition names a computed column link of this operator.
    bool ReadsExpressionLink(TRUVExprNode* node);

    std::vector<TRUVResultColumn> columns_;
    TRUVResultSort sort_;
    bool distinct_ = false;
    TRUVResultTarget target_;

private:
    std::unique_ptr<TRUVAO> left_;
    std::unique_ptr<TRUVAO> right_;
    std::unique_ptr<TRUVExpression> filter_;
    std::unique_ptr<TRUVRowSource> filteredRows_;
    std::unique_ptr<TRUVSelectResult> result_;
};

// The operator of one table reference: a cursor on the table with the
// conditions placed on it.
class TRUVAOTable : public TRUVAO {
public:
    TRUVAOTable(TRUVQuery* query, const TRUVTableReference& reference, bool requestLive);
    ~TRUVAOTable() override;

    // Opens a cursor on the table (the table must exist: 10303 otherwise,
    // 11505 for a MEMORY table) and makes one link per table field. A
    // cursor the run's kept tables hold for the table is taken instead
    // (kept_tables.h).
    void Open();
    // Places the filter condition on the cursor; with resultNeeded the
    // result is the live cursor (see the file comment) or a copy.
    void Open(bool resultNeeded) override;
    // Shows only these table columns, under the new names (empty: the
    // column's own name).
    void SetProjection(const std::vector<std::string>& fieldNames, const std::vector<std::string>& newNames);
    // Places the condition on the cursor at once (not owned; it must outlive
    // the operator). Its comparisons with constants become index scan
    // conditions of the record search.
    void PlaceCondition(TRUVExpression* condition);
    // True when an index of the table orders the records by the fields
    // (";"-lists of table field names; descending and case-insensitive
    // ones named in the other two lists); then the cursor uses it.
    bool UseIndexForOrder(const std::vector<std::string>& fields, const std::vector<bool>& descending,
                          const std::vector<bool>& caseInsensitive);
    // Orders the cursor by the named index (11245 when the table has none
    // of that name).
    void UseIndex(const std::string& indexName);
    // From the start again, forwards in the order of the named index (empty:
    // the table's own order), the record set of the conditions found anew.
    void ReadInOrderOf(const std::string& indexName);

    int32_t FindFields(const std::string& fieldName, const std::string& tableName, bool keepHidden,
                       std::vector<int32_t>* found, bool unhide) override;
    void GetFieldValue(TRUVVariant& value, int32_t fieldNo, bool ignoreHidden, bool copyValue) override;
    TRUVRowSource& Rows() override;
    // The rows read into a record buffer of the operator's own.
    TRUVCursorRows& CursorRows();
    // From now on Rows() gives the runs of equal keys of the cursor's
    // index over the table fields fieldNos (key_run_rows.h), tested
    // against where (not owned; bound to CursorRows()' buffer, nothing of
    // it placed on the cursor).
    void CountByKeyRuns(std::vector<int32_t> fieldNos, TRUVExpression* where);
    // Whether the rows given came from the index's keys alone.
    bool CountedFromKeys() const;
    // Whether conjuncts on computed columns are tested on the rows read.
    bool HasRowFilter() const { return rowFilter_ != nullptr; }
    // From now on every condition placed here is tested on the rows as the
    // cursor gives them (none goes to the cursor), and the rows end after
    // `limit` rows were read (RowTestGaveUp then answers true).
    void TestConditionsOnRows(int64_t limit);
    bool RowTestGaveUp() const;
    // The rows read and tested so far.
    int64_t RowsTested() const;
    // Whether the conditions tested on the rows read name table fields
    // only (none a computed column), or there are none.
    bool RowFilterReadsFieldsOnly() const { return rowFilter_ == nullptr || !rowFilterComputed_; }
    TRUVCursor* ResultCursor() const override;
    // A condition naming a computed column of the select list cannot go to
    // the cursor: it is tested on the rows read, before they are copied.
    void SetFilterCondition(std::unique_ptr<TRUVExpression> condition) override;
    void ReturnConditions(TRUVExpression& into) override;
    // After a copy the table's cursor is closed too, or kept for the next
    // run when the run keeps its tables.
    void ReleaseInputs(TRUVExpression* into) override;

    // Holds the table's lock for the statement's reading (a batch update of
    // the table, which also lets it trust the pages it read) unless the
    // table is in memory or temporary; UnlockTables (and the destructor)
    // ends it.
    void LockTables() override;
    void UnlockTables() override;

    // The table's cursor (nullptr before Open); the operator keeps it.
    TRUVCursor* Cursor() const { return cursor_.get(); }
    // Whether the result may stay an editable cursor on the table.
    bool RequestLive;

private:
    // Closes the cursor, or hands it to the run's kept tables.
    void CloseOrKeepCursor();
    std::string databaseName_;  // empty: the query's
    bool inMemory_;
    bool tableLocked_ = false;
    bool live_ = false;
    std::unique_ptr<TRUVCursor> cursor_;
    // The set of the run that keeps the cursor after a copy (nullptr:
    // closed), and the cursor's index when it was opened.
    TRUVKeptTables* keptTables_ = nullptr;
    std::string openedIndex_;
    std::unique_ptr<TRUVCursorRows> rows_;
    // The conjuncts on computed columns and the rows that pass them.
    std::unique_ptr<TRUVExpression> rowFilter_;
    std::unique_ptr<TRUVFilteredRows> rowFilterRows_;
    // The bound of TestConditionsOnRows (-1: not asked).
    int64_t rowTestLimit_ = -1;
    // Whether a condition on a computed column went to rowFilter_.
    bool rowFilterComputed_ = false;
    std::unique_ptr<TRUVKeyRunRows> keyRuns_;
};

// GROUP BY and aggregates over the input's rows (select_group.h); HAVING
// is tested by the grouping itself.
class TRUVAOGroupBy : public TRUVAO {
public:
    // aggregated and having: bound to the input's rows, not owned.
    TRUVAOGroupBy(std::unique_ptr<TRUVAO> input, std::vector<TRUVGroupColumn> groupColumns,
                  std::vector<TRUVExpression*> aggregated, TRUVExpression* having, bool inputSorted);
    ~TRUVAOGroupBy() override;

    // SELECT COUNT(*) alone: the input table's record count, no row read.
    void SetCountAllShortcut(TRUVExprNodeAggregated* countAll);
    TRUVRowSource& Rows() override;
    void ReleaseInputs(TRUVExpression* into) override;
    // The input rows the grouping read.
    int64_t RowsRead() const;

private:
    std::unique_ptr<TRUVGroupRows> groups_;
    int64_t rowsRead_ = 0;
};

// TOP over a table operator: iterates the opened input, and its
// materialization takes the row window.
class TRUVAOSQLTopRowCount : public TRUVAO {
public:
    explicit TRUVAOSQLTopRowCount(std::unique_ptr<TRUVAO> input);
};

}  // namespace ruv

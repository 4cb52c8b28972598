// The rows of a FROM clause with several tables: a left-deep chain of nested
// loops. The first table drives (an inner or FULL join of the first two
// tables is read the other way round when only the first one has an index that can
// serve the probe, or, when both or neither have one, when the second one
// has fewer records, weighted five times for disk tables with
// variable-length text); every further table is probed once for each
// combination of the tables before it. A probed table with an index whose
// first column is one of its join keys (of the driving column's type) is
// probed by seeking the driving key in that index and reading the records
// while the key holds; the other conditions of the probe are tested on each
// of them. Other probed tables get the probe as a filter installed on their
// cursor (the join keys compared with the driving values as constants, and
// the WHERE and ON conjuncts that concern only them).
//
// A RIGHT join of the first two tables reads them the other way round, as
// a LEFT join. Any other FULL or RIGHT join joins the tables before it to
// its table (LEFT for FULL, inner for RIGHT), remembering the record IDs of
// its rows that matched; when every combination of the tables before it has
// been read, its rows that matched none follow, every table before it NULL,
// and go on through the joins after it. Several such joins deliver their
// unmatched rows in FROM order.
//
// A comma list joins on the WHERE equalities between a table and the tables
// before it (inner), or crosses; an explicit join on its ON equalities,
// USING names or (NATURAL) equal column names. What is left of an ON
// condition is tested on every candidate row of the probed table; what is
// left of WHERE on every whole row. A LEFT join takes WHERE conjuncts only
// into its left side, so they still remove its NULL-extended rows.
//
// A nested join "a JOIN (b JOIN c ON ...) ON ..." (one level, ON
// conditions) reads as the chain a, b, c: an inner or LEFT join of a group
// of inner joins, whose outer ON conjuncts that need a table after the
// group's first one are tested with the group's last table, and a LEFT
// joined group delivers all its tables NULL when no whole row of it
// matches; or an inner join of a group with LEFT joins, whose outer ON
// conjuncts beyond its first table are tested on whole rows (when the FROM
// clause has no RIGHT or FULL join). Every other nested group (RIGHT or
// FULL joined, LEFT joins inside a LEFT joined group, USING or NATURAL,
// groups within groups) is a two-input join: the group's own join rows are
// read once, when first needed, and kept; the group is then one step of
// the chain whose rows are those kept rows, each tested against the outer
// join's ON, USING or NATURAL condition (a RIGHT or FULL joined group's
// rows that matched none follow as a table's do).
//
// Join keys compare with SQL null semantics: a NULL key matches nothing (a
// LEFT join then delivers the row with the other side NULL), so rows never
// multiply over NULL keys. The probe filters are removed from the cursors
// when the rows have been read and when the object goes, also after an
// error.
#pragma once

#include "engine/sql/operator_tree.h"
#include "engine/sql/select_result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ruv {

class TRUVAOJoin;
class TRUVAOTable;
class TRUVExprNode;
class TRUVExprNodeConst;
class TRUVExprNodeField;
class TRUVExpression;
class TRUVQuery;
class TRUVTableReference;

// Join types of the chain.
namespace JoinKind {
constexpr uint8_t Cross = 0, Inner = 1, Left = 2, Right = 3, Full = 4;
}

class TRUVJoinRows : public TRUVRowSource {
public:
    TRUVJoinRows();
    // Removes the probe filters, then closes the tables.
    ~TRUVJoinRows() override;
    TRUVJoinRows(const TRUVJoinRows&) = delete;
    TRUVJoinRows& operator=(const TRUVJoinRows&) = delete;

    // Opens the tables of from (a comma list, each reference with its
    // joins) and places the conditions: join equalities of ON, USING,
    // NATURAL and (for comma lists and inner joins) WHERE become the keys,
    // and the conjuncts of where that concern one table only go to that
    // table where that keeps the result; the rest is tested on whole rows,
    // except the conjuncts that name no column of the tables (select-list
    // names), which stay in where. Errors: 10331
    // and 10332 for a USING name missing on the left or the right, 10334 for
    // an ON equality between two columns of one table, 30115 for an unknown
    // column or table, 10333 for an explicit join (not CROSS) without a
    // pair of columns to join on.
    void Open(TRUVQuery* query, const std::vector<std::unique_ptr<TRUVTableReference>>& from, TRUVExpression* where);
    void Open(TRUVQuery* query, const std::vector<const TRUVTableReference*>& from, TRUVExpression* where);
    // The same for the join operator root: it becomes the root of the
    // FROM clause's operator tree (its inputs the tree so far and the last
    // table), on which the WHERE conjuncts are placed.
    void Open(TRUVQuery* query, const std::vector<std::unique_ptr<TRUVTableReference>>& from, TRUVExpression* where,
              TRUVAOJoin& root);

    int32_t TableCount() const { return static_cast<int32_t>(tables_.size()); }
    TRUVCursor& TableCursor(int32_t table) const;
    const std::string& TableName(int32_t table) const;
    const std::string& TableAlias(int32_t table) const;
    // The table and field a column reference names (the first table that
    // has the field when tableName is empty); 30115 when none.
    std::pair<int32_t, int32_t> FindField(const std::string& tableName, const std::string& fieldName) const;
    // The tables tableName names (its alias or name); 30115 when none.
    int32_t FindTable(const std::string& tableName) const;
    // Binds every field reference of the expression to its table's cursor
    // and row.
    void Bind(TRUVExpression& expression) const;

    bool Next() override;
    void ReadField(int32_t table, int32_t fieldNo, TRUVVariant& value) override;
    // Every table's row buffer in turn.
    void SaveRow(std::string& bytes) const override;
    void RestoreRow(const std::string& bytes) override;
    void SetNullRow() override;
    // The row buffer of the table's own rows (what ReadField reads).
    const uint8_t* RowBuffer(int32_t table, const TRUVCursor*& cursor) const override;
    // Removes the probe filters from the cursors.
    void ClearProbeFilters();
    // The tables' locks for the reading (TRUVAOTable::LockTables).
    void LockTables();
    void UnlockTables();

private:
    struct Table;

    // Opens the tables, places the ON conditions and takes the join keys of
    // WHERE; the rest of WHERE stays there.
    void OpenChain(TRUVQuery* query, const std::vector<const TRUVTableReference*>& from, TRUVExpression* where);
    // Builds the operator tree of the FROM clause under root (the table
    // operators its leaves) and places the rest of WHERE on it
    // (TRUVExpression::DistributeConditions): a table's conjuncts go into
    // its probe when it is read on the inner side of its joins, the others
    // and the joins' are tested on whole rows; a select-list name stays in
    // WHERE.
    void PlaceWhere(TRUVAOJoin& root);
    // Chooses the driving side and the probes' indexes, installs the probes.
    void FinishOpen();
    // The table of the bits read last; -1 for none.
    int32_t HighestTable(uint64_t tables) const;
    // Whether no outer join can deliver the table's rows as NULL, so its
    // WHERE conjuncts can go into its probe.
    bool InnerSide(int32_t table) const;

    void AddTable(TRUVQuery* query, const TRUVTableReference& reference, uint8_t joinType);
    // Adds a nested group read by join rows of its own: its tables follow
    // as one step of the chain.
    void AddNestedGroup(TRUVQuery* query, const TRUVTableReference& join);
    // The condition a nested group's rows meet: the outer join's USING or
    // NATURAL equalities and its ON condition.
    void PlaceNestedCondition(int32_t head, const TRUVTableReference& join);
    // Chooses the equality by which the nested group's kept rows are found
    // for an outer row (see Table::NestedKeyMember), when it has one.
    void ChooseNestedKey(int32_t head);
    // Reads the nested group's rows once and keeps them.
    void ReadNestedRows(int32_t head);
    // Puts kept row `row` of the nested group into its tables' row buffers.
    void RestoreNestedRow(int32_t head, size_t row);
    void SetNestedNull(int32_t head);
    // Makes the table's step NULL (a nested group's every table).
    void SetStepNull(int32_t tableNo);
    // The next row of a nested group's step at level.
    bool NextNestedStep(int32_t head, int32_t level);
    // The number of steps of the chain (a nested group is one step).
    int32_t StepCount() const { return static_cast<int32_t>(order_.size()); }
    // The tables the field references under node name (a set of table
    // numbers as bits, first 64 tables).
    uint64_t TablesOf(TRUVExprNode* node) const;
    void BindNode(TRUVExprNode* node) const;
    // When node (a WHERE conjunct) is a join equality between the tables
    // read before table `table` and it (TRUVExprNode::IsJoinCondition),
    // adds the key pair and returns true. An unqualified column that more
    // than one table of the FROM clause has raises 10404 on the left of the
    // "=", 10405 on the right.
    bool TakeKey(TRUVExprNode* node, int32_t table);
    // 10334 for an equality of two columns of one table (left in an ON
    // condition once its join equalities are out).
    void RaiseIfSameTableEquality(TRUVExprNode* node) const;
    void CheckUnambiguous(const TRUVExprNodeField& field, int32_t tableCount, int32_t error) const;
    void AddKey(int32_t table, int32_t field, int32_t drivingTable, int32_t drivingField);
    void InstallProbe(int32_t table);
    // The pairs of columns the explicit join of tables [head, end) to the
    // tables before them joins on; cross joins count 1.
    int32_t JoinPairCount(const TRUVTableReference& join, int32_t head, int32_t end) const;
    // True when an index of the table has one of the fields as its first
    // column (a text column only when the index compares it with case).
    bool HasUsableIndex(int32_t table, const std::vector<int32_t>& fields) const;
    // The table's record count, five times for a disk table with
    // variable-length text fields.
    int64_t WeightedRecordCount(int32_t table) const;
    // Reads an inner or FULL join of the first two tables the other way
    // round when only the first one has an index for the probe, or, when
    // both or neither have one, when the second has the smaller weighted
    // count.
    void ChooseDrivingSide();
    // Makes the table's probe a seek in an index whose first column is one
    // of its keys, when it has one.
    void ChooseSeekIndex(int32_t table);
    // The next candidate of the table's probe (the probe's conditions hold).
    bool NextCandidate(int32_t table);
    // Remembers the records the table's probe recorded under its key.
    void KeepRecordedRows(int32_t table);
    // Starts the probe of table for the current row of the tables before it;
    // false when a key is NULL (nothing can match).
    bool StartProbe(int32_t table);
    // The next row of the table read at level (0: the driving table) for
    // the current rows before it.
    bool NextAt(int32_t level);
    // The next row of a RIGHT or FULL join's table that matched none.
    bool NextUnmatched(int32_t table);

    // The operator tree the conditions were placed on when no root was
    // given (it holds the table operators, so it goes after the tables).
    std::unique_ptr<TRUVAOJoin> ownRoot_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::vector<int32_t> order_;  // the tables in reading order
    std::vector<int32_t> position_;  // each table's place in order_
    // The statement's WHERE: the conjuncts no table of the join can evaluate
    // (select-list names) stay there for the statement's second placement.
    TRUVExpression* where_ = nullptr;
    // The WHERE conjuncts tested on whole rows.
    std::unique_ptr<TRUVExpression> rest_;
    // The outer ON conjuncts of nested groups with LEFT joins, tested on
    // whole rows.
    std::unique_ptr<TRUVExpression> groupFilter_;
    bool started_ = false;
    // The tables of RIGHT and FULL joins (other than a RIGHT join of the
    // first two tables), whose unmatched rows follow, in reading order.
    std::vector<int32_t> unmatchedTables_;
    int32_t phase_ = -1;  // -1: the joined rows, else the unmatchedTables_ entry being read
    int32_t base_ = 0;  // the level the current phase reads first
};

// A join of two operator inputs: the FROM clause's operator tree is
// left-deep in FROM order, each join joining the tree so far (left) and the
// next table operator or nested group (right) by the join as written
// (cross, inner, LEFT, RIGHT, FULL). Its links are the left input's then
// the right input's, a name that clashes with one before it getting "_1",
// then the clash number on each further clash (ID, ID_1, ID_12).
// ConditionsMayEnter follows its kind: a LEFT join lets conditions into
// its left input only, a RIGHT join into its right only, a FULL join into
// neither; so the WHERE conjuncts placed on the tree
// (TRUVExpression::DistributeConditions) settle where they keep the result.
//
// The root of the tree (made with the query) owns the join rows above, the
// nested loops that read the tree's tables: they drive one input and probe
// the other through the probed table's index or a filter on its cursor.
// Its links name every field of every table in order (read as table number
// and field number of the chain), and its rows are the join rows.
class TRUVAOJoin : public TRUVAO {
public:
    // The root of a FROM clause's tree.
    explicit TRUVAOJoin(TRUVQuery* query);
    // A join inside the tree.
    TRUVAOJoin(std::unique_ptr<TRUVAO> left, std::unique_ptr<TRUVAO> right, uint8_t kind);
    ~TRUVAOJoin() override;

    // The root: opens the tables of from, builds the tree under this
    // operator and places the ON and WHERE conditions (TRUVJoinRows::Open).
    void Open(const std::vector<std::unique_ptr<TRUVTableReference>>& from, TRUVExpression* where);
    // The inputs (owned from now on) and the kind; makes the links.
    void SetJoinInputs(std::unique_ptr<TRUVAO> left, std::unique_ptr<TRUVAO> right, uint8_t kind);
    // With resultNeeded the rows are copied, and the probe filters leave
    // the cursors. The inputs are read by the join rows, not opened.
    void Open(bool resultNeeded) override;

    uint8_t Kind() const { return kind_; }
    bool ConditionsMayEnter(bool leftInput) const override;
    // The root: every link that answers to the name (its name inside the
    // join or its field's own name) of the table named (name or alias;
    // empty: any): more than one is an ambiguous reference. "*": every link
    // of the table. A join inside the tree asks its inputs.
    int32_t FindFields(const std::string& fieldName, const std::string& tableName, bool keepHidden,
                       std::vector<int32_t>* found, bool unhide) override;
    void GetFieldValue(TRUVVariant& value, int32_t fieldNo, bool ignoreHidden, bool copyValue) override;
    TRUVRowSource& Rows() override;
    const TRUVJoinRows& JoinRows() const { return *rows_; }
    // The root's link of a table's field.
    const TRUVFieldLink& Link(int32_t table, int32_t fieldNo) const;
    // After a copy the join rows and the tables are closed too.
    void ReleaseInputs(TRUVExpression* into) override;
    void LockTables() override;
    void UnlockTables() override;

private:
    // The root's links: every field of every table of the join rows.
    void MakeTableLinks();

    std::unique_ptr<TRUVJoinRows> rows_;  // the root's
    uint8_t kind_ = JoinKind::Inner;
    std::vector<int32_t> firstLink_;  // each table's first link
    std::vector<int32_t> linkTable_;  // each link's table
};

}  // namespace ruv

// Grouping: the rows of a SELECT with GROUP BY or aggregates, one per group.
//
// The input rows (one table's filtered cursor or a join) are read once; for
// each the group key (the GROUP BY columns) is read and the row itself is
// kept as a copy of its record buffers. Unless the input already delivers
// them in key order (an index of the table serves the GROUP BY columns) the
// rows are put in key order as a stable sort would put them, so a group's
// rows stay in input order (each key is looked up among the distinct keys
// met so far, its group's rows then placed in turn). Keys compare as stored values with case, NULL keys forming
// one group. Each group then resets the aggregates of the select list and
// HAVING, accumulates them over its rows in turn (the row's buffers put
// back), and stands on its last row, from which the grouping columns and the
// non-aggregated parts of expressions are read. HAVING is tested on that
// row; a group that fails it is passed over.
//
// Empty input: with GROUP BY columns there is no group (no row); without,
// one row whose aggregates have their empty values (COUNT 0, the others
// NULL) and whose other columns are NULL. SELECT COUNT(*) alone, without
// GROUP BY and HAVING, takes the input's record count and reads no row.
#pragma once

#include "engine/sql/select_result.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace ruv {

class TRUVExpression;
class TRUVExprNodeAggregated;
class TRUVVariant;

// A GROUP BY column: the input table and its field number.
struct TRUVGroupColumn {
    int32_t Table = 0;
    int32_t FieldNo = -1;
};

class TRUVGroupRows : public TRUVRowSource {
public:
    // input: not owned. aggregated: the expressions to reset and accumulate
    // per group (not owned; bound to the input). having: nullptr or the
    // condition tested on each group. inputSorted: the input delivers its
    // rows in key order.
    TRUVGroupRows(TRUVRowSource& input, std::vector<TRUVGroupColumn> groupColumns,
                  std::vector<TRUVExpression*> aggregated, TRUVExpression* having, bool inputSorted);
    ~TRUVGroupRows() override;
    TRUVGroupRows(const TRUVGroupRows&) = delete;
    TRUVGroupRows& operator=(const TRUVGroupRows&) = delete;

    // SELECT COUNT(*) alone: countAll is the select list's COUNT(*) node,
    // recordCount gives the input's number of rows.
    void SetCountAllShortcut(TRUVExprNodeAggregated* countAll, std::function<int64_t()> recordCount);

    bool Next() override;
    // The field of the group's last row (the input's).
    void ReadField(int32_t table, int32_t fieldNo, TRUVVariant& value) override;
    void SaveRow(std::string& bytes) const override { input_.SaveRow(bytes); }
    void RestoreRow(const std::string& bytes) override { input_.RestoreRow(bytes); }
    void SetNullRow() override { input_.SetNullRow(); }

    // How many input rows were read (0 with the COUNT(*) shortcut).
    int64_t RowsRead() const { return rowsRead_; }

private:
    void ReadInput();
    void Reset();
    void Accumulate();
    // Whether rows a and b (numbers in reading order) have equal keys.
    bool SameKey(size_t a, size_t b) const;
    // The type of the keys when there is one group column and its values
    // are whole numbers of one type (or NULL); else 0.
    TRUVBaseFieldType WholeNumberKeyType() const;

    TRUVRowSource& input_;
    std::vector<TRUVGroupColumn> groupColumns_;
    std::vector<TRUVExpression*> aggregated_;
    TRUVExpression* having_;
    bool inputSorted_;
    TRUVExprNodeAggregated* countAll_ = nullptr;
    std::function<int64_t()> recordCount_;

    bool started_ = false;
    bool done_ = false;
    std::deque<TRUVVariant> keys_;  // row r's key column k at r * columns + k
    // The rows' buffers in reading order, back to back (row r from
    // rowStarts_[r] to rowStarts_[r + 1]): one block for them all rather
    // than one each. row_: the one being saved or restored.
    std::string rowBytes_;
    std::vector<size_t> rowStarts_{0};
    std::string row_;
    std::vector<uint32_t> order_;  // row numbers in key order
    size_t position_ = 0;  // next place in order_
    int64_t rowsRead_ = 0;
};

}  // namespace ruv

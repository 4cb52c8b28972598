// Grouping: the rows of a SELECT with GROUP BY or aggregates, one per group.
//
// The input rows (one table's filtered cursor or a join) are read once; for
// each the group key (the GROUP BY columns) is read and looked up among the
// groups met so far. Keys compare as stored values with case, NULL keys
// forming one group. Groups come out in key order (in reading order when
// the input already delivers its rows in key order, an index of the table
// serving the GROUP BY columns), each standing on its last row, from which
// the grouping columns and the non-aggregated parts of expressions are read.
// HAVING is tested on that row; a group that fails it is passed over.
//
// The aggregates of the select list and HAVING accumulate as the rows are
// read: every group keeps its own running state (count, value, sum), which
// is put into the aggregate nodes while one of its rows is accumulated and
// while it is shown, and parked otherwise; only the group's last row is
// kept. A DISTINCT aggregate keeps its values in a temporary table, and one
// per group at a time is all that is wise, so with one of those the rows are
// kept instead (a copy of their record buffers), put in key order as a
// stable sort would, and each group accumulated over its rows in turn.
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
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <string>
#include <utility>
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
    // --- accumulation as the rows are read ---
    void ReadGroups();
    // The group of the key in probe_, made when new; isNew tells which.
    uint32_t FindGroup(bool& isNew);
    // Whether group g's key equals probe_.
    bool ProbeIsKeyOf(uint32_t group) const;
    // Leaves the whole-number lookup for the general one (a key of another
    // type came).
    void UseGeneralLookup();
    // Exchanges the aggregate nodes' state with group g's parked state.
    void SwapState(uint32_t group);
    // --- keeping the rows (a DISTINCT aggregate) ---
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

    static constexpr uint32_t NoGroup = UINT32_MAX;
    static constexpr uint32_t ProbeGroup = UINT32_MAX - 1;

    std::vector<TRUVExprNodeAggregated*> nodes_;  // of aggregated_ and having_
    bool keepRows_ = false;  // a DISTINCT aggregate: the rows are kept

    bool started_ = false;
    bool done_ = false;

    // Accumulation as the rows are read. Group g's key column k at
    // groupKeys_[g * columns + k], its last row at groupRows_[g], the parked
    // state of node n at groupCounts_[g * nodes + n] and at 2n (value) and
    // 2n + 1 (sum) of groupValues_[g].
    std::deque<TRUVVariant> probe_;  // the key of the row just read
    std::deque<TRUVVariant> groupKeys_;
    std::vector<std::string> groupRows_;
    std::vector<int32_t> groupCounts_;
    std::vector<std::unique_ptr<TRUVVariant[]>> groupValues_;
    // Lookup: one column of whole numbers of one type (or NULL) by the
    // numbers themselves in a hash (NULL apart), put in order at the end,
    // NULL first as Compare orders them; else by Compare.
    TRUVBaseFieldType wholeType_ = 0;
    bool general_ = false;
    std::unordered_map<int64_t, uint32_t> wholeGroups_;
    uint32_t nullGroup_ = NoGroup;
    std::function<bool(uint32_t, uint32_t)> keyLess_;  // ProbeGroup: probe_
    std::set<uint32_t, std::function<bool(uint32_t, uint32_t)>> generalGroups_;
    std::vector<uint32_t> groupOrder_;  // the groups in key order
    uint32_t shown_ = NoGroup;  // the group whose state the nodes hold

    // Keeping the rows.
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

// The rows of a grouping that an index answers from its keys alone.
//
// A GROUP BY over whole-number columns that lead an index of the table, whose
// aggregates are all COUNT(*) and whose WHERE reads only those columns, needs
// no record: each run of equal keys in the index is one group and its length
// the count. TRUVKeyRunRows walks those runs (TRUVCursor::VisitIndexKeyRuns),
// tests WHERE once per run on a record buffer holding the run's key columns
// (every other field NULL), and hands each run that passes to the grouping as
// one row that weighs its length (RowWeight). WHERE's comparisons of the
// first column with constants bound the walk, as they bound an index scan.
// A cursor that cannot walk its index's keys gives its rows one by one
// instead, each tested against WHERE, each weighing one.
#pragma once

#include "engine/sql/select_result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ruv {

class TRUVExpression;

class TRUVKeyRunRows : public TRUVRowSource {
public:
    // rows: the table's rows (not owned), whose cursor's current index leads
    // with the table fields fieldNos, in that order, all of whole-number
    // types. where: nullptr or the WHERE (not owned), bound to the cursor and
    // to rows' buffer and left whole (no conjunct placed on the cursor).
    TRUVKeyRunRows(TRUVCursorRows& rows, std::vector<int32_t> fieldNos, TRUVExpression* where);
    ~TRUVKeyRunRows() override;
    TRUVKeyRunRows(const TRUVKeyRunRows&) = delete;
    TRUVKeyRunRows& operator=(const TRUVKeyRunRows&) = delete;

    // The first call walks the index; then one row per run that passed.
    bool Next() override;
    void ReadField(int32_t table, int32_t fieldNo, TRUVVariant& value) override;
    void SaveRow(std::string& bytes) const override { rows_.SaveRow(bytes); }
    void RestoreRow(const std::string& bytes) override { rows_.RestoreRow(bytes); }
    void SetNullRow() override { rows_.SetNullRow(); }
    const uint8_t* RowBuffer(int32_t table, const TRUVCursor*& cursor) const override;
    // The table rows the current row stands for.
    int64_t RowWeight() const override { return weight_; }
    // Whether the rows came from the index's keys (false: read one by one).
    bool FromKeys() const { return fromKeys_; }

private:
    class Collector;
    // Walks the runs into runKeys_ and runCounts_; false when the cursor
    // cannot.
    bool Walk();

    TRUVCursorRows& rows_;
    std::vector<int32_t> fieldNos_;
    TRUVExpression* where_;
    bool started_ = false;
    bool fromKeys_ = false;
    int64_t weight_ = 1;
    // Run r's column k: a null flag and up to 8 value bytes at
    // runKeys_[(r * columns + k) * KeySlot].
    static constexpr size_t KeySlot = 9;
    std::vector<uint8_t> runKeys_;
    std::vector<int64_t> runCounts_;
    size_t next_ = 0;
};

}  // namespace ruv

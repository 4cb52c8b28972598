// The copied result of a SELECT: the rows of a source cursor (already
// filtered by the conditions placed on it) copied into a result table, in
// the "TEMP" database or, for SELECT ... INTO, into the named table.
//
// Order of work, so that TOP takes the right rows: the conditions are tested
// first (by the source cursor), then the rows are sorted (by the source's
// index when one serves the ORDER BY, else by a sort index of the result
// table), then DISTINCT keeps the first of equal rows, and only then the
// first TopFirst - 1 rows are skipped and TopCount rows taken. When the sort
// needs the result table's index and TOP is given, the rows pass through a
// sorted work table first and the window is copied from it in sort order.
//
// DISTINCT compares the values as stored in the result record (so an empty
// text and NULL are the same value, and NULLs equal each other); equal rows
// are found through a set of the rows' stored bytes, one look-up per row.
#pragma once

#include "engine/base/data_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVCursor;
class TRUVExpression;
class TRUVQuery;
class TRUVSQLTableAccess;
class TRUVVariant;

// The rows a copy reads: those of one cursor, or of a join of several.
class TRUVRowSource {
public:
    virtual ~TRUVRowSource() = default;
    // Moves to the next row (the first one on the first call); false at the
    // end.
    virtual bool Next() = 0;
    // Field fieldNo (a table field number) of source table `table` in the
    // current row.
    virtual void ReadField(int32_t table, int32_t fieldNo, TRUVVariant& value) = 0;
    // A copy of the current row's record buffers, and putting one back
    // (grouping visits a group's rows again).
    virtual void SaveRow(std::string& bytes) const = 0;
    virtual void RestoreRow(const std::string& bytes) = 0;
    // Makes every field of the current row NULL.
    virtual void SetNullRow() = 0;
    // The record buffer source table `table` reads its current row into,
    // with the cursor whose table fields describe it; nullptr when the
    // source has none (its values are then read with ReadField only). A
    // copy moves the stored bytes of a field from there when the result
    // stores the field the same way.
    virtual const uint8_t* RowBuffer(int32_t table, const TRUVCursor*& cursor) const;
    // How many rows of the tables the current row stands for: 1 but for
    // the runs of equal keys an index hands a grouping (key_run_rows.h).
    virtual int64_t RowWeight() const { return 1; }
    // From before the first row: moves to each row in turn and calls visit
    // there, until visit answers false or the rows end, as a loop over
    // Next() would. visit reads the current row only (ReadField, SaveRow,
    // RowWeight). Base: that loop; a source may read its rows in one pass.
    virtual void ForEachRow(const std::function<bool()>& visit);
};

// The rows of one cursor in its order (its filters applied), read into a
// record buffer of this object's own.
class TRUVCursorRows : public TRUVRowSource {
public:
    explicit TRUVCursorRows(TRUVCursor& cursor);
    ~TRUVCursorRows() override;
    TRUVCursorRows(const TRUVCursorRows&) = delete;
    TRUVCursorRows& operator=(const TRUVCursorRows&) = delete;

    bool Next() override;
    void ReadField(int32_t table, int32_t fieldNo, TRUVVariant& value) override;
    void SaveRow(std::string& bytes) const override;
    void RestoreRow(const std::string& bytes) override;
    // Also the missing side of an outer join row.
    void SetNullRow() override;
    const uint8_t* RowBuffer(int32_t table, const TRUVCursor*& cursor) const override;
    // In one pass of the table's store where the cursor can (see
    // TRUVCursor::ScanRows), else row by row.
    void ForEachRow(const std::function<bool()>& visit) override;
    // Back to before the first row.
    void Restart();
    // From the next Restart on, the rows come in the cursor's order turned
    // round (from its last row back to its first).
    void SetBackwards(bool backwards) { backwards_ = backwards; }
    // From the next Restart on, the rows are those whose table field fieldNo
    // equals value (read when the first row is asked for) as the index
    // indexID finds them (TRUVCursor::FindKeyRecords), in the table's order:
    // the rows a filter "field = value" that the index serves alone gives.
    // The cursor must have no record filter; value is not owned.
    void SetKeyLookup(int32_t indexID, int32_t fieldNo, const TRUVVariant* value);

    // The buffer the rows are read into; expressions over the rows bind to it.
    uint8_t* Buffer() const { return buffer_; }
    TRUVCursor& Cursor() const { return cursor_; }

private:
    // The next row of a key lookup; false at its end.
    bool NextKeyRecord();

    TRUVCursor& cursor_;
    uint8_t* buffer_;
    bool backwards_ = false;
    // A key lookup (SetKeyLookup), when set.
    struct KeyLookup;
    std::unique_ptr<KeyLookup> keyLookup_;
};

// One column of the result.
struct TRUVResultColumn {
    std::string Name;  // the result table's field name, unique in the table
    std::string DisplayName;  // the name the result shows
    int32_t SourceTable = 0;  // the row source's table the field is read from
    int32_t SourceFieldNo = -1;  // that table's field, or -1: Expression gives the value
    TRUVExpression* Expression = nullptr;  // bound to the source cursor; not owned
    TRUVAdvancedFieldType DataType = 0;
    int32_t Size = 0;
    bool Hidden = false;  // an ORDER BY column the select list leaves out
};

// The ORDER BY of the copy: result column numbers with their directions.
struct TRUVResultSort {
    std::vector<int32_t> Columns;
    std::vector<bool> Descending;
    std::vector<bool> CaseInsensitive;
    // Set when the source gives its rows in this order already, read
    // through an index the other way round, which places rows of equal
    // keys as the result table's sort would not. A TOP window (of at most
    // 10,000 rows) then takes the rows as they come while every key of the
    // window, and the key of the row after it, differ from the one before;
    // otherwise this is called, to make the source give its rows from the
    // start in the order it has without the index, and they are sorted as
    // usual.
    std::function<void()> UnorderSource;
    bool Empty() const { return Columns.empty(); }
};

// Where the rows go: a temporary table (IntoTableName empty) or the INTO
// table, created here (its existing namesake raises the table's error).
struct TRUVResultTarget {
    std::string IntoTableName;
    std::string IntoDatabaseName;
    bool IntoMemory = false;
};

class TRUVSelectResult {
public:
    explicit TRUVSelectResult(TRUVQuery* query);
    // Closes the result cursor; a temporary result table goes with it,
    // unless the query runs again (kept_tables.h): an unsorted one without
    // a filter stays open and empties for that run.
    ~TRUVSelectResult();
    TRUVSelectResult(const TRUVSelectResult&) = delete;
    TRUVSelectResult& operator=(const TRUVSelectResult&) = delete;

    // Copies every row the source delivers (in its order) into the result.
    // sort: the order the result table must give (empty when the source
    // already delivers it or none is wanted). topCount < 0: no limit.
    void Build(TRUVRowSource& source, const std::vector<TRUVResultColumn>& columns, const TRUVResultSort& sort,
               bool distinct, int64_t topCount, int64_t topFirst, const TRUVResultTarget& target);

    // The result's cursor (read-only, the visible columns under their
    // display names); nullptr before Build.
    TRUVCursor* Cursor() const { return cursor_.get(); }

private:
    struct Table;
    // Creates and opens a result table of the columns, with a sort index
    // when sort is not empty.
    std::unique_ptr<Table> CreateTable(const std::vector<TRUVResultColumn>& columns, const TRUVResultSort& sort,
                                       const TRUVResultTarget* target);
    // The TOP window of a source whose rows come in sort order
    // (sort.UnorderSource set), copied into a new temporary result table
    // without index; nullptr when two keys of the window, or its last and
    // the next row's, are equal (the source has been read from then).
    std::unique_ptr<Table> CopyOrderedWindow(TRUVRowSource& source, const std::vector<TRUVResultColumn>& columns,
                                             const TRUVResultSort& sort, int64_t topCount, int64_t topFirst);
    // Makes work's table and cursor the result's.
    void TakeResult(std::unique_ptr<Table> work, bool projected, const std::vector<std::string>& names,
                    const std::vector<std::string>& displayNames);

    TRUVQuery* query_;
    std::unique_ptr<TRUVSQLTableAccess> access_;
    std::unique_ptr<TRUVCursor> cursor_;
    // The layout under which the table may serve the query's next run
    // (empty: it may not).
    std::string layout_;
};

}  // namespace ruv

// Grouping rows from an index's key runs; see key_run_rows.h.
#include "engine/sql/key_run_rows.h"

#include "engine/base/metadata_defs.h"
#include "engine/core/cursor.h"
#include "engine/core/index.h"
#include "engine/sql/expr_node.h"
#include "engine/sql/expression.h"
#include "engine/storage/arrays.h"
#include "engine/storage/btree_node.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace ruv {

namespace {

// The record buffers the bounds of a walk hold, freed however the walk ends.
class BoundBuffers {
public:
    explicit BoundBuffers(TRUVCursor& cursor) : cursor_(cursor) {}
    // Entries own their record buffers without freeing them themselves. NullBoundBuffer is
    // optional, Buffer is not.
    ~BoundBuffers()
    {
        for (TRUVScanConditionBuffer& entry : Entries) {
            cursor_.FreeRecordBuffer(entry.Buffer);
            if (entry.NullBoundBuffer != nullptr)
                cursor_.FreeRecordBuffer(entry.NullBoundBuffer);
        }
    }
    BoundBuffers(const BoundBuffers&) = delete;
    BoundBuffers& operator=(const BoundBuffers&) = delete;

    std::vector<TRUVScanConditionBuffer> Entries;

private:
    // Frees the buffers at the end, so the cursor has to outlive this object.
    TRUVCursor& cursor_;
};

// Looks the current index up by its ID; on nullptr Walk goes on without bounds.
const TRUVIndexDef* CurrentIndexDef(TRUVCursor& cursor)
{
    TRUVIndexDefs& defs = cursor.GetIndexDefs();
    for (int32_t i = 0; i < defs.GetCount(); ++i)
        if (defs.GetIndexDef(i)->ObjectID == cursor.CurrentIndexID)
            return defs.GetIndexDef(i);
    return nullptr;
}

}  // namespace

// Keeps the key and the count of every run WHERE lets through.
class TRUVKeyRunRows::Collector : public TRUVKeyRunVisitor {
public:
    explicit Collector(TRUVKeyRunRows& rows) : rows_(rows) {}

    // Called with the run's key columns already in the row buffer, which is also what WHERE reads.
    // The key is stored here and the count follows in RunCounted, so the two vectors stay in step
    // only if each run accepted here is counted.
    Decision RunStarts() override
    {
        if (rows_.where_ != nullptr && !rows_.where_->IsTrue())
            return Decision::PassOver;
        TRUVCursor& cursor = rows_.rows_.Cursor();
        const uint8_t* buffer = rows_.rows_.Buffer();
        for (int32_t fieldNo : rows_.fieldNos_) {
            uint8_t slot[KeySlot] = {};
            // Byte 0 is the null flag and the value starts at byte 1. The slot is zeroed first, so
            // bytes a short field does not fill are 0.
            slot[0] = GetFieldDataFromBuffer(fieldNo, cursor.TableFieldDefs, slot + 1, buffer) ? 0 : 1;
            rows_.runKeys_.insert(rows_.runKeys_.end(), slot, slot + KeySlot);
        }
        return Decision::Count;
    }

    void RunCounted(int64_t count) override { rows_.runCounts_.push_back(count); }

private:
    TRUVKeyRunRows& rows_;
};

// An empty WHERE is stored as nullptr, so a null test is enough everywhere else.
TRUVKeyRunRows::TRUVKeyRunRows(TRUVCursorRows& rows, std::vector<int32_t> fieldNos, TRUVExpression* where)
    : rows_(rows), fieldNos_(std::move(fieldNos)), where_(where != nullptr && !where->IsEmpty() ? where : nullptr)
{
    const TRUVFieldDefs& defs = rows_.Cursor().TableFieldDefs;
    for (int32_t fieldNo : fieldNos_) {
        const TRUVFieldDef* def = fieldNo >= 0 && fieldNo < defs.GetCount() ? defs.GetFieldDef(fieldNo) : nullptr;
        // One byte of the slot goes to the null flag, so with a KeySlot of 9 a field of 8 bytes
        // fits and one of 9 is refused.
        if (def == nullptr || def->BufferDataSize < 0 || size_t(def->BufferDataSize) >= KeySlot)
            throw std::logic_error("key runs need whole-number fields");
    }
}

TRUVKeyRunRows::~TRUVKeyRunRows() = default;

bool TRUVKeyRunRows::Walk()
{
    TRUVCursor& cursor = rows_.Cursor();
    uint8_t* buffer = rows_.Buffer();
    cursor.InitRecord(buffer, false);
    // WHERE's comparisons of the index's first column with constants: a
    // lower one is where the walk starts, an upper one where it ends.
    TRUVScanSearchConditionArray bounds;
    // Lives until Walk returns, because the bounds handed to VisitIndexKeyRuns are built with
    // these buffers.
    BoundBuffers boundBuffers(cursor);
    if (where_ != nullptr) {
        if (const TRUVIndexDef* indexDef = CurrentIndexDef(cursor)) {
            // A WHERE whose root is AND offers each of its children as a possible bound; any other
            // root is tried as a whole.
            std::vector<TRUVExprNode*> conjuncts{where_->Root};
            if (where_->Root->Operator == ExprOp::And)
                conjuncts = where_->Root->Children;
            for (TRUVExprNode* node : conjuncts) {
                auto* comparison = dynamic_cast<TRUVExprNodeComparison*>(node);
                if (comparison != nullptr && comparison->CanUseIndex(*indexDef))
                    comparison->AddScanCondition(bounds, indexDef, where_, boundBuffers.Entries);
            }
        }
    }
    const TRUVScanSearchCondition* start = nullptr;
    const TRUVScanSearchCondition* end = nullptr;
    // Any of them is sound (every run is tested against WHERE); an equality
    // is the narrowest.
    for (int32_t i = 0; i < bounds.Count(); ++i) {
        const TRUVScanSearchCondition* bound = bounds.Item(i);
        const uint8_t type = bound->Type;
        // The first usable bound stays unless an equality replaces it. For a >= 3 AND a < 10 AND a
        // = 5, start is first >= 3 and end < 10, then the equality takes both places.
        if ((start == nullptr || type == sctEqual) && (type == sctEqual || type == sctGreater || type == sctGreaterOrEqual))
            start = bound;
        if ((end == nullptr || type == sctEqual) && (type == sctEqual || type == sctLess || type == sctLessOrEqual))
            end = bound;
    }
    Collector collector(*this);
    cursor.RecordBuffer = buffer;
    if (!cursor.VisitIndexKeyRuns(int32_t(fieldNos_.size()), start, end, buffer, collector))
        return false;
    // Checks that keys and counts match: 3 runs of 2 columns must give 3 * 2 * 9 = 54 key bytes.
    if (runCounts_.size() * fieldNos_.size() * KeySlot != runKeys_.size())
        throw std::logic_error("a key run was not counted");
    return true;
}

// The first call decides between the two ways of reading, and later calls stay with that choice.
bool TRUVKeyRunRows::Next()
{
    if (!started_) {
        started_ = true;
        fromKeys_ = Walk();
        // The walk leaves its last key in the buffer. Only the key columns are written for each
        // row below, so the other fields have to be reset once here.
        if (fromKeys_)
            rows_.Cursor().InitRecord(rows_.Buffer(), false);
    }
    // Row by row, weight_ keeps its initial value of 1.
    if (!fromKeys_) {
        while (rows_.Next())
            if (where_ == nullptr || where_->IsTrue())
                return true;
        return false;
    }
    if (next_ >= runCounts_.size())
        return false;
    TRUVCursor& cursor = rows_.Cursor();
    // With 2 columns, run 2 starts at byte 2 * 2 * 9 = 36.
    const uint8_t* slot = runKeys_.data() + next_ * fieldNos_.size() * KeySlot;
    for (int32_t fieldNo : fieldNos_) {
        SetFieldDataToBuffer(fieldNo, cursor.TableFieldDefs, slot[0] != 0 ? nullptr : slot + 1, rows_.Buffer());
        slot += KeySlot;
    }
    weight_ = runCounts_[next_++];
    return true;
}

void TRUVKeyRunRows::ReadField(int32_t table, int32_t fieldNo, TRUVVariant& value)
{
    // The run's key was written into the buffer of rows_, so the table rows can answer for the
    // current run as for a record.
    rows_.ReadField(table, fieldNo, value);
}

const uint8_t* TRUVKeyRunRows::RowBuffer(int32_t table, const TRUVCursor*& cursor) const
{
    return rows_.RowBuffer(table, cursor);
}

}  // namespace ruv

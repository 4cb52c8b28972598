// The record search of the shared table object: it turns a cursor's key
// range, its filter expressions, a given expression and an extra key
// condition into scan conditions, moves the comparisons an index can serve
// out of the expressions, merges the conditions of each index (stopping at
// once when they contradict each other), chooses an index by rule or by
// estimated cost and runs one of four scans. Filtered record sets, Locate,
// key seeks and the foreign-key checks all go through SearchRecord. See
// table_data.h.
#include "engine/core/table_data.h"

#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/expression_services.h"
#include "engine/core/field_manager.h"
#include "engine/core/index.h"
#include "engine/core/index_manager.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/record_manager.h"
#include "engine/storage/btree_node.h"
#include "engine/storage/index_keys.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace ruv {

struct TRUVTableData::SearchRun {
    TRUVCursor* Cursor = nullptr;
    int32_t SessionID = -2;
    TRUVScanSearchConditionArray* Conditions = nullptr;
    TRUVScanChoice Choice;
    bool StopAtFirst = false;
    TRUVRecordBitmap* RecordSet = nullptr;
    TRUVRecordID* Found = nullptr;
    uint8_t* Buffer = nullptr;  // the record being tested
    // The fields the test of a record reads (empty: every field), for the
    // reads made only to test a record.
    std::vector<bool> TestedFields;
    // Per condition, its direct test on Buffer when it has one.
    std::vector<std::unique_ptr<TRUVRecordTest>> Tests;
    // The direct test of the one condition a record is tested against,
    // when that is all the test of a record is (no handler).
    TRUVRecordTest* OnlyTest = nullptr;
    // With no index condition chosen: an index read at each of these keys
    // in turn, in its order and each once, in place of a scan of the table.
    int32_t KeysIndexID = -1;
    std::vector<const uint8_t*> Keys;
};

namespace {

bool IsIndexCondition(const TRUVScanSearchCondition& condition) { return condition.Expression == nullptr; }

// Frees index positions when the scan ends, however it ends.
class PositionList {
public:
    explicit PositionList(TRUVIndex* index) : index_(index) {}
    ~PositionList()
    {
        for (TRUVIndexPosition*& position : Items)
            if (position != nullptr)
                index_->FreePosition(position);
    }
    PositionList(const PositionList&) = delete;
    PositionList& operator=(const PositionList&) = delete;

    std::vector<TRUVIndexPosition*> Items;

private:
    TRUVIndex* index_;
};

// Hands the record IDs of a forward scan of the index over first (and
// second) to visit until it answers false; true when it did.
bool ScanIndexEntries(TRUVIndex& index, int32_t sessionID, const TRUVScanSearchCondition& first,
                      const TRUVScanSearchCondition* second, uint8_t* work,
                      const std::function<bool(const TRUVRecordID&)>& visit)
{
    struct ScanState {
        TRUVIndex* index;
        TRUVIndexScanState* state;
        ~ScanState() { index->FreeScanState(state); }
    } scan{&index, index.CreateScanState()};
    bool firstCall = true;
    for (;;) {
        TRUVRecordID recordID;
        bool got = false;
        try {
            got = index.ScanNext(sessionID, firstCall, scan.state, recordID, work, second, first, true);
        } catch (const ERUVException& e) {
            // The index refuses an end bound that no entry meets; for the
            // search that only means that no record lies in the range.
            if (!firstCall || e.NativeError() != 20079)
                throw;
        }
        firstCall = false;
        if (!got)
            return false;
        if (!visit(recordID))
            return true;
    }
}

[[noreturn]] void ThrowUnplacedRecord(int32_t error, int32_t indexID, const TRUVRecordID& recordID)
{
    throw ERUVException::Fmt(error, "Cannot find record position in index %d, RecordID = %d %d",
                             static_cast<int>(indexID), static_cast<int>(recordID.PageNo),
                             static_cast<int>(recordID.PageItemNo));
}

}  // namespace

// ----- the search -----

bool TRUVTableData::SearchRecord(TRUVCursor* cursor, TRUVExpression* expression, bool stopAtFirst, bool,
                                 TRUVRecordBitmap* recordSet, TRUVRecordID& foundRecordID, bool, bool,
                                 const TRUVScanSearchCondition* extraCondition)
{
    std::lock_guard guard(Lock());
    if (GetTotalRecordCount() == 0)
        return false;
    if (expression == nullptr && recordSet == nullptr && extraCondition != nullptr &&
        IsLoneKeyEquality(cursor, *extraCondition)) {
        // The general road would keep this one condition, choose its index
        // (the cursor's) and take the first entry of a forward scan of it.
        TRUVIndex* index = IndexManager->GetIndex(extraCondition->IndexID);
        bool found = false;
        if (index != nullptr &&
            index->FindFirstEqual(CursorSessionID(cursor), *extraCondition, found, foundRecordID))
            return found;
    }

    TRUVScanSearchConditionArray conditions;
    BuildScanConditions(cursor, conditions, expression, extraCondition);
    std::vector<TRUVExpression*> expressions;
    for (int32_t i = 0; i < conditions.Count(); ++i)
        if (conditions.Item(i)->Expression != nullptr)
            expressions.push_back(conditions.Item(i)->Expression);

    std::vector<uint8_t> scratch(
        size_t(std::max(GetRecordBufferSize(), cursor->RecordBufferSize) + RecordBufferTailSize));
    TRUVExpressionServices* services = expressions.empty() ? nullptr : &ExpressionServices();
    struct Rebind {
        TRUVExpressionServices* services;
        const std::vector<TRUVExpression*>& expressions;
        TRUVCursor* cursor;
        ~Rebind()
        {
            if (services == nullptr)
                return;
            try {
                for (TRUVExpression* e : expressions)
                    services->BindToRecordBuffer(*e, cursor->RecordBuffer);
            } catch (...) {
                // Binding only fails for a broken tree, which the search reported already.
            }
        }
    } rebind{services, expressions, cursor};
    // The extracted comparisons go back into their expressions when this
    // object dies (before the rebinding above), also when the search fails
    // on the way.
    std::unique_ptr<TRUVExtractedConditions> extracted;
    if (services != nullptr)
        extracted = services->ExtractIndexConditions(conditions, *IndexManager->IndexDefs);

    bool result = false;
    std::unique_ptr<TRUVInListKeys> inListKeys;  // read by the run
    if (OptimizeScanConditions(conditions)) {
        SearchRun run;
        run.Cursor = cursor;
        run.SessionID = CursorSessionID(cursor);
        run.Conditions = &conditions;
        run.StopAtFirst = stopAtFirst;
        run.RecordSet = recordSet;
        run.Found = &foundRecordID;
        run.Buffer = scratch.data();
        run.Choice = ChooseScanIndex(run.SessionID, conditions, cursor->CurrentIndexID);
        if (run.Choice.First < 0)
            inListKeys = ChooseInListKeys(run, expressions);
        for (TRUVExpression* e : expressions)
            services->BindToRecordBuffer(*e, run.Buffer);
        // Made after the last change of the trees and dropped with the run,
        // before the extracted comparisons go back.
        run.Tests.resize(size_t(conditions.Count()));
        for (int32_t i = 0; i < conditions.Count(); ++i)
            if (TRUVExpression* e = conditions.Item(i)->Expression)
                run.Tests[size_t(i)] = services->MakeRecordTest(*e, run.Buffer);
        ChooseTestedFields(run);
        // The one condition a record is tested against, when that is all
        // of the test (no handler) and it has a direct test.
        if (!cursor->OnFilterRecord) {
            int32_t tested = 0;
            for (int32_t i = 0; i < conditions.Count(); ++i) {
                if (i == run.Choice.First || i == run.Choice.Second)
                    continue;
                ++tested;
                run.OnlyTest = run.Tests[size_t(i)].get();
            }
            if (tested != 1)
                run.OnlyTest = nullptr;
        }
        result = RunScan(run);
    }
    if (extracted)
        services->RestoreExtractedConditions(*extracted);  // on success its failure is reported
    return result;
}

std::unique_ptr<TRUVInListKeys> TRUVTableData::ChooseInListKeys(SearchRun& run,
                                                                const std::vector<TRUVExpression*>& expressions)
{
    // The list stays in its expression and is tested on every record read,
    // so the keys need only find each record it can be true of.
    for (TRUVExpression* e : expressions) {
        std::unique_ptr<TRUVInListKeys> keys = ExpressionServices().InListKeys(*e, *IndexManager->IndexDefs);
        if (!keys)
            continue;
        TRUVIndex* index = IndexManager->GetIndex(keys->IndexID);
        // A key costs about a record's read: a list as long as the table
        // is read no quicker through the index.
        if (index == nullptr || int64_t(keys->Keys.size()) >= GetTotalRecordCount())
            return nullptr;
        // In the index's order, each key once (keys equal in the index read
        // the same entries), so the entries come as one scan of it gives them.
        std::vector<const uint8_t*> ordered = keys->Keys;
        const auto compare = [index](const uint8_t* a, const uint8_t* b) { return index->CompareKeys(a, b, 1); };
        std::stable_sort(ordered.begin(), ordered.end(),
                         [&](const uint8_t* a, const uint8_t* b) { return compare(a, b) < 0; });
        ordered.erase(std::unique(ordered.begin(), ordered.end(),
                                  [&](const uint8_t* a, const uint8_t* b) { return compare(a, b) == 0; }),
                      ordered.end());
        run.KeysIndexID = keys->IndexID;
        run.Keys = std::move(ordered);
        return keys;
    }
    return nullptr;
}

bool TRUVTableData::VisitIndexKeyRuns(TRUVCursor* cursor, int32_t columnCount, const TRUVScanSearchCondition* start,
                                      const TRUVScanSearchCondition* end, uint8_t* recordBuffer,
                                      TRUVKeyRunVisitor& visitor)
{
    std::lock_guard guard(Lock());
    if (cursor == nullptr || !cursor->IsIndexed() || cursor->HasRecordFilter())
        return false;
    TRUVIndex* index = IndexManager->GetIndex(cursor->CurrentIndexID);
    if (index == nullptr)
        return false;
    if (GetTotalRecordCount() == 0)
        return true;
    return index->VisitKeyRuns(CursorSessionID(cursor), columnCount, start, end, recordBuffer, visitor);
}

void TRUVTableData::RebuildRecordSet(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    TRUVRecordBitmap* set = cursor->RecordBitmap;
    if (set == nullptr)
        throw ERUVException(10425, "Nil pointer occured");
    set->SetReady(false);
    set->IndexOrdered = cursor->IsIndexed();
    set->SetAllocation();
    if (GetTotalRecordCount() == 0)
        return;
    std::vector<uint8_t> scratch(
        size_t(std::max(GetRecordBufferSize(), cursor->RecordBufferSize) + RecordBufferTailSize));
    TRUVCursorPositionGuard position(cursor);
    TRUVBorrowedRecordBuffer lent(cursor, scratch.data());
    cursor->SetToBOF();
    // Rows the table can vouch for are kept for the reads through the set
    // that follow (GetRecord); the stamp is taken before the first read.
    TRUVRowKeepStamp stamp;
    if (RepairMode == 0 && RowKeepStamp(stamp))
        set->StartKeeping(stamp, GetRecordBufferSize());
    struct StopKeeping {
        TRUVRecordBitmap* set;
        ~StopKeeping() { set->StopKeeping(); }
    } stopKeeping{set};
    TRUVRecordID found;
    SearchRecord(cursor, nullptr, false, false, set, found, true, true, nullptr);
    set->SetReady(true);
}

bool TRUVTableData::FindKeyRecords(TRUVCursor* cursor, int32_t indexID, uint8_t* key,
                                   std::vector<TRUVRecordID>& found)
{
    std::lock_guard guard(Lock());
    found.clear();
    TRUVIndex* index = IndexManager->GetIndex(indexID);
    if (index == nullptr)
        return false;
    if (GetTotalRecordCount() == 0)
        return true;
    TRUVScanSearchCondition equal;
    equal.Type = sctEqual;
    equal.ColumnCount = 1;
    equal.IndexID = indexID;
    equal.Value = key;
    std::vector<uint8_t> work(size_t(GetRecordBufferSize() + RecordBufferTailSize));
    ScanIndexEntries(*index, CursorSessionID(cursor), equal, nullptr, work.data(), [&](const TRUVRecordID& recordID) {
        found.push_back(recordID);
        return true;
    });
    // The order a record set of the search takes (TRUVRecordIDArray::Sort).
    TRUVRecordIDArray order;
    order.CompareInt32Only = RecordIDCompareInt32Only;
    order.CompareInt16First = RecordIDCompareInt16First;
    std::sort(found.begin(), found.end(),
              [&order](const TRUVRecordID& a, const TRUVRecordID& b) { return order.Compare(a, b) < 0; });
    return true;
}

bool TRUVTableData::IsLoneKeyEquality(const TRUVCursor* cursor, const TRUVScanSearchCondition& condition)
{
    // No filter and no range add a condition; the cursor's own index keeps
    // the search in index order.
    return condition.Type == sctEqual && IsIndexCondition(condition) && cursor->IsIndexed() &&
           condition.IndexID == cursor->CurrentIndexID && !cursor->HasFilter() && !cursor->HasRange();
}

void TRUVTableData::BuildScanConditions(TRUVCursor* cursor, TRUVScanSearchConditionArray& conditions,
                                        TRUVExpression* expression, const TRUVScanSearchCondition* extraCondition)
{
    if (extraCondition != nullptr)
        conditions.Add(*extraCondition);
    for (TRUVExpression* e : {expression, cursor->FilterExpression, cursor->ExtraFilterExpression})
        if (e != nullptr)
            conditions.AddExpression(e);
    if (!cursor->HasRange() || !cursor->IsIndexed())
        return;
    TRUVScanSearchCondition bound;
    bound.IndexID = cursor->CurrentIndexID;
    if (cursor->RangeStartKey != nullptr) {
        bound.Type = cursor->RangeStartExclusive ? sctGreater : sctGreaterOrEqual;
        bound.Value = cursor->RangeStartKey;
        bound.ColumnCount = cursor->RangeStartFieldCount;
        conditions.Add(bound);
    }
    if (cursor->RangeEndKey != nullptr) {
        bound.Type = cursor->RangeEndExclusive ? sctLess : sctLessOrEqual;
        bound.Value = cursor->RangeEndKey;
        bound.ColumnCount = cursor->RangeEndFieldCount;
        conditions.Add(bound);
    }
}

// ----- merging the conditions of one index -----

bool TRUVTableData::OptimizeScanConditions(TRUVScanSearchConditionArray& conditions)
{
    std::vector<int32_t> indexIDs;
    for (int32_t i = 0; i < conditions.Count(); ++i) {
        const TRUVScanSearchCondition& condition = *conditions.Item(i);
        if (IsIndexCondition(condition)) {
            if (std::find(indexIDs.begin(), indexIDs.end(), condition.IndexID) == indexIDs.end())
                indexIDs.push_back(condition.IndexID);
        } else if (ExpressionServices().HasOverlongStringEquality(*condition.Expression)) {
            return false;
        }
    }
    TRUVScanSearchConditionArray optimized;
    for (int32_t indexID : indexIDs) {
        TRUVScanSearchConditionArray kept;
        for (int32_t i = 0; i < conditions.Count(); ++i) {
            const TRUVScanSearchCondition& added = *conditions.Item(i);
            if (!IsIndexCondition(added) || added.IndexID != indexID)
                continue;
            bool merged = false;
            for (int32_t k = 0; k < kept.Count() && !merged; ++k) {
                switch (MergeScanConditions(*kept.Item(k), added)) {
                case smNone: return false;
                case smBoth: break;
                default: merged = true; break;
                }
            }
            if (!merged)
                kept.Add(added);
        }
        RemoveDuplicateScanConditions(kept);
        for (int32_t k = 0; k < kept.Count(); ++k)
            optimized.Add(*kept.Item(k));
    }
    for (int32_t i = 0; i < conditions.Count(); ++i)
        if (!IsIndexCondition(*conditions.Item(i)))
            optimized.Add(*conditions.Item(i));
    while (conditions.Count() > 0)
        conditions.Delete(conditions.Count() - 1);
    for (int32_t i = 0; i < optimized.Count(); ++i)
        conditions.Add(*optimized.Item(i));
    return true;
}

TRUVTableData::TRUVScanMerge TRUVTableData::MergeOutcome(uint8_t p, int32_t pc, uint8_t q, int32_t qc, int f)
{
    // p is the kept condition, q the added one; "max" and "min" say that a
    // condition's field count is the larger or the smaller one (or equal).
    const bool pMax = pc >= qc, pMin = pc <= qc, qMax = qc >= pc, qMin = qc <= pc, equal = pc == qc;
    switch (p * 10 + q) {
    // An equality on fewer fields than a strict range over the same leading
    // values still leaves records on both sides (a = 5 and (a, b) < (5, 3)
    // keeps (5, 1)): with f = 0 and the equality shorter both conditions
    // stay, where "none" would lose those records.
    case 11: return f == 0 ? smMore : smNone;
    case 12: return f < 0 ? smKept : (f == 0 && pc < qc ? smBoth : smNone);
    case 13: return f > 0 ? smKept : (f == 0 && pc < qc ? smBoth : smNone);
    case 14: return f > 0 ? smNone : (f < 0 || (f == 0 && pMax)) ? smKept : smBoth;
    case 15: return f < 0 ? smNone : (f > 0 || (f == 0 && pMax)) ? smKept : smBoth;
    case 21: return f > 0 ? smAdded : (f == 0 && qc < pc ? smBoth : smNone);
    case 22: return f < 0 ? smKept : f == 0 ? smFewer : smAdded;
    case 23: return f <= 0 ? smNone : smBoth;
    case 24: return f <= 0 ? smKept : smAdded;
    case 25: return (f < 0 || (f == 0 && pMin)) ? smNone : smBoth;
    case 31: return f < 0 ? smAdded : (f == 0 && qc < pc ? smBoth : smNone);
    case 32: return f >= 0 ? smNone : smBoth;
    case 33: return f > 0 ? smKept : f == 0 ? smFewer : smAdded;
    case 34: return (f > 0 || (f == 0 && pMin)) ? smNone : smBoth;
    case 35: return f >= 0 ? smKept : smAdded;
    case 41: return f < 0 ? smNone : (f > 0 || (f == 0 && qMax)) ? smAdded : smBoth;
    case 42: return f < 0 ? smKept : f > 0 ? smAdded : smBoth;
    case 43: return (f < 0 || (f == 0 && qMin)) ? smNone : smBoth;
    case 44: return f < 0 ? smKept : f == 0 ? smMore : smAdded;
    case 45: return f < 0 ? smNone : (f == 0 && equal) ? smEqual : smBoth;
    case 51: return f > 0 ? smNone : (f < 0 || (f == 0 && qMax)) ? smAdded : smBoth;
    case 52: return (f > 0 || (f == 0 && qMin)) ? smNone : smBoth;
    case 53: return f <= 0 ? smAdded : smKept;
    case 54: return f > 0 ? smNone : (f == 0 && equal) ? smEqual : smBoth;
    case 55: return f > 0 ? smKept : f == 0 ? smMore : smAdded;
    default: return smBoth;  // a condition of no type merges with nothing
    }
}

namespace {

// A field count of 0 (or more than the index has) means every column.
int32_t EffectiveColumnCount(const TRUVIndex& index, int32_t count)
{
    const int32_t columns = index.IndexDef ? index.IndexDef->GetColumnCount() : count;
    return (count <= 0 || count > columns) ? columns : count;
}

}  // namespace

TRUVTableData::TRUVScanMerge TRUVTableData::MergeScanConditions(TRUVScanSearchCondition& kept,
                                                                const TRUVScanSearchCondition& added)
{
    TRUVIndex* index = IndexManager->GetIndex(kept.IndexID);
    if (index == nullptr)
        throw ERUVException(20058, "Pointer is nil");
    const int32_t pc = EffectiveColumnCount(*index, kept.ColumnCount);
    const int32_t qc = EffectiveColumnCount(*index, added.ColumnCount);
    const int f = index->CompareKeys(static_cast<const uint8_t*>(kept.Value),
                                     static_cast<const uint8_t*>(added.Value), std::min(pc, qc));
    const TRUVScanMerge outcome = MergeOutcome(kept.Type, pc, added.Type, qc, f);
    switch (outcome) {
    case smAdded: kept.Assign(added); break;
    case smFewer:
        if (qc < pc)
            kept.Assign(added);
        break;
    case smMore:
        if (qc > pc)
            kept.Assign(added);
        break;
    case smEqual:
        kept.Type = sctEqual;
        kept.ColumnCount = std::max(pc, qc);
        break;
    default: break;
    }
    return outcome;
}

bool TRUVTableData::IsSameScanCondition(const TRUVScanSearchCondition& a, const TRUVScanSearchCondition& b)
{
    if (a.IndexID != b.IndexID || a.Type == 0 || a.Type != b.Type)
        return false;
    TRUVIndex* index = IndexManager->GetIndex(a.IndexID);
    if (index == nullptr)
        throw ERUVException(20058, "Pointer is nil");
    const int32_t count = EffectiveColumnCount(*index, a.ColumnCount);
    if (count != EffectiveColumnCount(*index, b.ColumnCount))
        return false;
    return index->CompareKeys(static_cast<const uint8_t*>(a.Value), static_cast<const uint8_t*>(b.Value),
                              count) == 0;
}

void TRUVTableData::RemoveDuplicateScanConditions(TRUVScanSearchConditionArray& conditions)
{
    bool removed = true;
    while (removed && conditions.Count() > 1) {
        removed = false;
        for (int32_t i = 0; i < conditions.Count() && !removed; ++i)
            for (int32_t j = i + 1; j < conditions.Count() && !removed; ++j)
                if (IsSameScanCondition(*conditions.Item(i), *conditions.Item(j))) {
                    conditions.Delete(i);
                    removed = true;
                }
    }
}

// ----- choosing the index -----

bool TRUVTableData::IsUniqueSearchIndex(int32_t indexID)
{
    const auto* def = static_cast<const TRUVIndexDef*>(IndexManager->IndexDefs->FindByID(indexID));
    if (def == nullptr)
        return false;
    if (def->Unique || def->Primary)
        return true;
    if (def->GetColumnCount() == 0 || !FieldManager)
        return false;
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    const int32_t fieldNo = fields.IndexOfName(def->GetColumn(0).FieldName);
    return fieldNo >= 0 && IsAutoIncAdvancedType(fields.GetFieldDef(fieldNo)->AdvancedType);
}

int32_t TRUVTableData::ChooseIndexByRule(const TRUVScanSearchConditionArray& conditions, int32_t cursorIndexID)
{
    int32_t indexConditions = 0;
    int32_t only = -1;
    for (int32_t i = 0; i < conditions.Count(); ++i) {
        const TRUVScanSearchCondition& condition = *conditions.Item(i);
        if (!IsIndexCondition(condition))
            continue;
        if (condition.Type == sctEqual && IsUniqueSearchIndex(condition.IndexID))
            return i;
        ++indexConditions;
        only = i;
    }
    if (indexConditions == 1 && conditions.Item(only)->IndexID == cursorIndexID)
        return only;
    return -1;
}

// Of the index conditions (and pairs) the one whose index expects the fewest
// records. Every search with an index condition reads through an index, so
// the one that yields the fewest records to test is the cheapest; an index
// that expects no fewer than the table holds is no better than any other.
bool TRUVTableData::ChooseIndexByCost(int32_t sessionID, const TRUVScanSearchConditionArray& conditions,
                                      TRUVScanChoice& choice)
{
    const int64_t recordCount = GetTotalRecordCount();
    int64_t best = recordCount;
    TRUVScanChoice bestChoice;
    for (int32_t i = 0; i < conditions.Count(); ++i) {
        const TRUVScanSearchCondition& first = *conditions.Item(i);
        if (!IsIndexCondition(first))
            continue;
        TRUVIndex* index = IndexManager->GetIndex(first.IndexID);
        if (index == nullptr)
            throw ERUVException(20058, "Pointer is nil");
        // Only a lower and an upper bound make a pair: every entry between
        // them in index order then satisfies both. An equality beside a
        // range is not such a pair; the range is tested per record.
        int32_t second = -1;
        if (i + 1 < conditions.Count()) {
            const TRUVScanSearchCondition& next = *conditions.Item(i + 1);
            if (IsIndexCondition(next) && next.IndexID == first.IndexID &&
                index->GetConditionDirection(first, &next) * index->GetConditionDirection(next, &first) == -1)
                second = i + 1;
        }
        const TRUVScanSearchCondition& other = second >= 0 ? *conditions.Item(second) : first;
        const int64_t estimate = index->EstimateRecordCount(sessionID, first, other, recordCount);
        if (estimate < best) {
            best = estimate;
            bestChoice.First = i;
            bestChoice.Second = second;
        }
        if (second >= 0)
            ++i;  // the pair counts once
    }
    if (bestChoice.First < 0)
        return false;
    choice = bestChoice;
    return true;
}

int32_t TRUVTableData::ChooseFirstIndexCondition(const TRUVScanSearchConditionArray& conditions)
{
    for (int32_t i = 0; i < conditions.Count(); ++i) {
        const TRUVScanSearchCondition& condition = *conditions.Item(i);
        if (IsIndexCondition(condition) && condition.IndexID != -1)
            return i;
    }
    return -1;
}

TRUVTableData::TRUVScanChoice TRUVTableData::ChooseScanIndex(int32_t sessionID,
                                                             const TRUVScanSearchConditionArray& conditions,
                                                             int32_t cursorIndexID)
{
    TRUVScanChoice choice;
    choice.First = ChooseIndexByRule(conditions, cursorIndexID);
    if (choice.First < 0) {
        // One index condition alone is read through its index whatever its
        // estimate: no index walk to estimate it.
        int32_t indexConditions = 0;
        for (int32_t i = 0; i < conditions.Count(); ++i)
            indexConditions += IsIndexCondition(*conditions.Item(i)) ? 1 : 0;
        if (indexConditions == 1)
            choice.First = ChooseFirstIndexCondition(conditions);
        else if (!ChooseIndexByCost(sessionID, conditions, choice))
            choice.First = ChooseFirstIndexCondition(conditions);
    }
    if (choice.Second >= 0) {
        // A forward scan starts from the lower bound.
        const TRUVScanSearchCondition& first = *conditions.Item(choice.First);
        TRUVIndex* index = IndexManager->GetIndex(first.IndexID);
        if (index == nullptr)
            throw ERUVException(20059, "Pointer is nil");
        if (index->GetConditionDirection(first, conditions.Item(choice.Second)) == 1)
            std::swap(choice.First, choice.Second);
    }
    return choice;
}

// ----- testing records -----

bool TRUVTableData::EvaluateScanCondition(const uint8_t* recordBuffer, const TRUVScanSearchCondition& condition)
{
    TRUVIndex* index = IndexManager->GetIndex(condition.IndexID);
    if (index == nullptr)
        throw ERUVException(20058, "Pointer is nil");
    const int32_t f = index->CompareKeys(recordBuffer, static_cast<const uint8_t*>(condition.Value),
                                         EffectiveColumnCount(*index, condition.ColumnCount));
    switch (condition.Type) {
    case sctEqual: return f == 0;
    case sctLess: return f < 0;
    case sctGreater: return f > 0;
    case sctLessOrEqual: return f <= 0;
    case sctGreaterOrEqual: return f >= 0;
    default: return true;
    }
}

bool TRUVTableData::RecordMatchesConditions(SearchRun& run, const uint8_t* recordBuffer)
{
    bool isTrue = false;
    if (run.OnlyTest != nullptr && run.OnlyTest->Test(isTrue))
        return isTrue;
    const TRUVScanSearchConditionArray& conditions = *run.Conditions;
    for (int32_t i = 0; i < conditions.Count(); ++i) {
        if (i == run.Choice.First || i == run.Choice.Second)
            continue;
        const TRUVScanSearchCondition& condition = *conditions.Item(i);
        if (IsIndexCondition(condition)) {
            if (!EvaluateScanCondition(recordBuffer, condition))
                return false;
        } else {
            // The expression reads run.Buffer, as its direct test does.
            TRUVRecordTest* test = size_t(i) < run.Tests.size() ? run.Tests[size_t(i)].get() : nullptr;
            if (test != nullptr && test->Test(isTrue)) {
                if (!isTrue)
                    return false;
                continue;
            }
            TRUVExpressionServices& services = ExpressionServices();
            if (!services.IsEmpty(*condition.Expression) && !services.IsTrue(*condition.Expression))
                return false;
        }
    }
    if (!run.Cursor->OnFilterRecord)
        return true;
    TRUVBorrowedRecordBuffer lent(run.Cursor, const_cast<uint8_t*>(recordBuffer));
    return run.Cursor->OnFilterRecord(*run.Cursor);
}

void TRUVTableData::ChooseTestedFields(SearchRun& run)
{
    run.TestedFields.clear();
    if (run.Cursor->OnFilterRecord || !FieldManager)
        return;  // the handler may look at any field
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    std::vector<bool> tested(size_t(fields.GetCount()), false);
    const auto mark = [&](int32_t fieldNo) {
        if (fieldNo < 0 || fieldNo >= fields.GetCount())
            return false;
        tested[size_t(fieldNo)] = true;
        return true;
    };
    const TRUVScanSearchConditionArray& conditions = *run.Conditions;
    std::vector<int32_t> read;
    for (int32_t i = 0; i < conditions.Count(); ++i) {
        if (i == run.Choice.First || i == run.Choice.Second)
            continue;
        const TRUVScanSearchCondition& condition = *conditions.Item(i);
        if (IsIndexCondition(condition)) {
            // The key is built from every column of the index.
            TRUVIndex* index = IndexManager->GetIndex(condition.IndexID);
            if (index == nullptr || !index->IndexDef)
                return;
            for (int32_t c = 0; c < index->IndexDef->GetColumnCount(); ++c)
                if (!mark(fields.IndexOfName(index->IndexDef->GetColumn(c).FieldName)))
                    return;
            continue;
        }
        TRUVExpressionServices& services = ExpressionServices();
        if (services.IsEmpty(*condition.Expression))
            continue;
        if (!services.FieldsRead(*condition.Expression, run.Buffer, read))
            return;
        for (int32_t fieldNo : read)
            if (!mark(fieldNo))
                return;
    }
    run.TestedFields = std::move(tested);
}

bool TRUVTableData::NeedsRecordCheck(const SearchRun& run)
{
    if (run.Cursor->OnFilterRecord)
        return true;
    const TRUVScanSearchConditionArray& conditions = *run.Conditions;
    for (int32_t i = 0; i < conditions.Count(); ++i) {
        if (i == run.Choice.First || i == run.Choice.Second)
            continue;
        const TRUVScanSearchCondition& condition = *conditions.Item(i);
        if (IsIndexCondition(condition) || !ExpressionServices().IsEmpty(*condition.Expression))
            return true;
    }
    return false;
}

// ----- the scans -----

bool TRUVTableData::RunScan(SearchRun& run)
{
    const int32_t count = run.Conditions->Count();
    int32_t indexID = run.KeysIndexID;
    if (run.Choice.First < 0 && indexID < 0)
        return ScanInCursorOrder(run);
    if (run.Choice.First >= count)
        throw ERUVException::Fmt(10382, "Invalid condition number = %d, count = %d", static_cast<int>(run.Choice.First),
                                 static_cast<int>(count));
    if (run.Choice.First >= 0)
        indexID = run.Conditions->Item(run.Choice.First)->IndexID;
    if (!run.Cursor->IsIndexed())
        return ScanIndexForNaturalOrder(run);
    if (indexID == run.Cursor->CurrentIndexID)
        return ScanInIndexOrder(run);
    return ScanIndexForCursorOrder(run);
}

bool TRUVTableData::ScanInCursorOrder(SearchRun& run)
{
    TRUVNavigationRequest request;
    request.Mode = grmNext;
    request.IndexID = run.Cursor->CurrentIndexID;
    request.Bof = true;
    request.RecordBuffer = run.Buffer;
    // In an index's order the next record is found from this one's key, so
    // only a read in the table's own order may leave fields out.
    if (request.IndexID == -1 && !run.TestedFields.empty())
        request.LoadFields = &run.TestedFields;
    if (request.LoadFields != nullptr) {
        // The test reads the buffer alone (no handler, no node that reads
        // elsewhere), so nothing changes the table during the scan: the store
        // may read the records of a page together.
        CheckNavigation(run.SessionID, request);
        RecordManager->RepairMode = RepairMode;
        bool found = false;
        auto visit = [&] {
            // The one direct test first, here: most records are decided by it.
            bool isTrue = false;
            if (!(run.OnlyTest != nullptr && run.OnlyTest->Test(isTrue) ? isTrue
                                                                         : RecordMatchesConditions(run, run.Buffer)))
                return true;
            if (run.RecordSet == nullptr) {
                *run.Found = request.RecordID;
                found = true;
                return false;
            }
            // A set that keeps its rows gets the record whole.
            TRUVRecordBitmap& set = *run.RecordSet;
            if (set.Keeping() && !RecordManager->CompleteScannedRecord(run.Buffer))
                set.StopKeeping();
            AddFoundRecord(set, request.RecordID, run.Buffer);
            return true;
        };
        RecordManager->ScanRecords(request, MakeRecordVisit(visit));
        return found;
    }
    for (;;) {
        NavigateRecord(run.SessionID, request);
        if (request.Result != nrRecordRead)
            return false;
        request.Bof = request.Eof = false;
        if (!RecordMatchesConditions(run, run.Buffer))
            continue;
        if (run.RecordSet == nullptr) {
            *run.Found = request.RecordID;
            return true;
        }
        run.RecordSet->AddRecordID(request.RecordID);
    }
}

bool TRUVTableData::ForEachIndexMatch(SearchRun& run, bool readAlways,
                                      const std::function<bool(const TRUVRecordID&)>& visit, bool entriesOnly)
{
    const bool byKeys = run.Choice.First < 0;
    const TRUVScanSearchCondition* first = byKeys ? nullptr : run.Conditions->Item(run.Choice.First);
    const TRUVScanSearchCondition* second =
        run.Choice.Second >= 0 ? run.Conditions->Item(run.Choice.Second) : nullptr;
    TRUVIndex* index = IndexManager->GetIndex(byKeys ? run.KeysIndexID : first->IndexID);
    if (index == nullptr)
        throw ERUVException(20058, "Pointer is nil");
    const bool check = !entriesOnly && NeedsRecordCheck(run);
    std::vector<uint8_t> work(size_t(GetRecordBufferSize() + RecordBufferTailSize));
    const auto passOn = [&](const TRUVRecordID& recordID) {
        if (check || (readAlways && !entriesOnly)) {
            TRUVNavigationRequest read;
            read.Mode = grmCurrent;
            read.RecordID = recordID;
            read.RecordBuffer = run.Buffer;
            if (!readAlways && !run.TestedFields.empty())
                read.LoadFields = &run.TestedFields;  // read only to be tested
            NavigateRecord(run.SessionID, read);
            if (read.Result != nrRecordRead)
                return true;  // an entry whose record is gone
            if (check && !RecordMatchesConditions(run, run.Buffer))
                return true;
        }
        return visit(recordID);
    };
    if (!byKeys)
        return ScanIndexEntries(*index, run.SessionID, *first, second, work.data(), passOn);
    TRUVScanSearchCondition equal;
    equal.Type = sctEqual;
    equal.ColumnCount = 1;
    equal.IndexID = run.KeysIndexID;
    for (const uint8_t* key : run.Keys) {
        equal.Value = const_cast<uint8_t*>(key);
        if (ScanIndexEntries(*index, run.SessionID, equal, nullptr, work.data(), passOn))
            return true;
    }
    return false;
}

bool TRUVTableData::ScanInIndexOrder(SearchRun& run)
{
    bool found = false;
    ForEachIndexMatch(run, false, [&](const TRUVRecordID& recordID) {
        if (run.RecordSet != nullptr) {
            run.RecordSet->AddRecordID(recordID);
            return true;
        }
        *run.Found = recordID;
        found = true;
        return false;
    });
    return found;
}

bool TRUVTableData::ScanIndexForNaturalOrder(SearchRun& run)
{
    if (run.RecordSet != nullptr && !run.Cursor->KeepScanOrder && NeedsRecordCheck(run)) {
        CollectInNaturalOrder(run);
        return false;
    }
    bool found = false;
    TRUVRecordID smallest;
    ForEachIndexMatch(run, false, [&](const TRUVRecordID& recordID) {
        if (run.StopAtFirst && run.RecordSet == nullptr) {
            *run.Found = recordID;
            found = true;
            return false;
        }
        if (run.RecordSet != nullptr) {
            run.RecordSet->AddRecordID(recordID);
        } else if (!found || CompareRecordIDs(recordID, smallest) < 0) {
            smallest = recordID;
            found = true;
        }
        return true;
    });
    if (run.RecordSet != nullptr) {
        if (!run.Cursor->KeepScanOrder)
            run.RecordSet->Records.Sort();
        return false;
    }
    if (found && !run.StopAtFirst)
        *run.Found = smallest;
    return found;
}

void TRUVTableData::CollectInNaturalOrder(SearchRun& run)
{
    TRUVRecordBitmap& set = *run.RecordSet;
    TRUVRecordIDArray candidates;
    candidates.CompareInt32Only = set.Records.CompareInt32Only;
    candidates.CompareInt16First = set.Records.CompareInt16First;
    ForEachIndexMatch(
        run, false,
        [&](const TRUVRecordID& recordID) {
            candidates.Append(recordID);
            return true;
        },
        true);
    candidates.Sort();
    for (int32_t i = 0; i < candidates.Count; ++i) {
        TRUVNavigationRequest read;
        read.Mode = grmCurrent;
        read.RecordID = candidates.Items[size_t(i)];
        read.RecordBuffer = run.Buffer;
        // A set that keeps its rows gets each record whole.
        if (!set.Keeping() && !run.TestedFields.empty())
            read.LoadFields = &run.TestedFields;
        NavigateRecord(run.SessionID, read);
        if (read.Result != nrRecordRead || !RecordMatchesConditions(run, run.Buffer))
            continue;  // (an entry whose record is gone, or a record that does not pass)
        AddFoundRecord(set, read.RecordID, run.Buffer);
    }
}

bool TRUVTableData::ScanIndexForCursorOrder(SearchRun& run)
{
    const bool collecting = run.RecordSet != nullptr;
    TRUVIndex* cursorIndex = IndexManager->GetIndex(run.Cursor->CurrentIndexID);
    if (cursorIndex == nullptr)
        throw ERUVException(20058, "Pointer is nil");
    // A whole record set in a B-tree's order: its entries stand in key
    // order, so sorting the records by their keys gives that order without
    // finding every record's entry from the root.
    if (collecting && !run.Cursor->KeepScanOrder)
        if (const auto* tree = dynamic_cast<const TRUVBTreePageSource*>(cursorIndex)) {
            CollectInKeyOrder(run, *cursorIndex, tree->KeyRef());
            return false;
        }
    PositionList positions(cursorIndex);
    TRUVIndexPosition* best = nullptr;
    TRUVRecordID bestID;
    bool found = false;
    ForEachIndexMatch(run, true, [&](const TRUVRecordID& recordID) {
        if (run.StopAtFirst && !collecting) {
            *run.Found = recordID;
            found = true;
            return false;
        }
        positions.Items.push_back(cursorIndex->CreatePosition());
        TRUVIndexPosition* position = positions.Items.back();
        if (!cursorIndex->FindPosition(run.SessionID, recordID, position, run.Buffer))
            ThrowUnplacedRecord(collecting ? 11331 : 10432, run.Cursor->CurrentIndexID, recordID);
        if (collecting) {
            run.RecordSet->AddRecordID(recordID);
            return true;
        }
        if (best == nullptr || cursorIndex->ComparePositions(position, best) < 0) {
            best = position;
            bestID = recordID;
            found = true;
        } else {
            cursorIndex->FreePosition(positions.Items.back());
            positions.Items.pop_back();
        }
        return true;
    });
    if (collecting) {
        if (!run.Cursor->KeepScanOrder) {
            SortRecordSetByPositions(run.RecordSet->Records, positions.Items, run.Cursor->CurrentIndexID);
            run.RecordSet->Records.Sorted = 0;
        }
        return false;
    }
    if (found && !run.StopAtFirst)
        *run.Found = bestID;
    return found;
}

void TRUVTableData::CollectInKeyOrder(SearchRun& run, TRUVIndex& cursorIndex, const TRUVBTreeKeyRef& keyRef)
{
    TRUVBTreeKeyRef keys = keyRef;  // every column, as the entries are ordered
    keys.CompareCount = static_cast<int32_t>(keys.Columns.size());
    // Keys lie an even number of bytes apart, shifted so that the first
    // wide-text column (after its null byte) starts at an even address and
    // its comparisons need not copy it out.
    const size_t keySize = size_t(keys.KeySize + (keys.KeySize & 1));
    size_t shift = 0;
    for (const TRUVBTreeKeyColumn& column : keys.Columns)
        if (IsWideBaseType(column.DataType)) {
            shift = size_t(column.KeyOffset + 1) & 1;
            break;
        }
    TRUVRecordIDArray& records = run.RecordSet->Records;
    const int32_t start = records.Count;
    std::vector<uint8_t> keyBytes(shift);
    // Each match is read whole (readAlways): a set that keeps rows keeps it,
    // and the reads in key order that follow need not read it again.
    ForEachIndexMatch(run, true, [&](const TRUVRecordID& recordID) {
        AddFoundRecord(*run.RecordSet, recordID, run.Buffer);
        const size_t at = keyBytes.size();
        keyBytes.resize(at + keySize);
        keys.FillKey(run.Buffer, keyBytes.data() + at);
        return true;
    });
    const int32_t count = records.Count - start;
    const auto keyOf = [&](int32_t match) { return keyBytes.data() + shift + size_t(match) * keySize; };
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        order[size_t(i)] = i;
    // A comparison sort compares every two records that end up side by
    // side, so equal keys there cannot pass unseen.
    bool equalKeys = false;
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        const int32_t c = keys.CompareKeys(keyOf(a), keyOf(b));
        equalKeys = equalKeys || c == 0;
        return c < 0;
    });

    // Entries of equal keys stand in the index in the order they were put
    // there: such records are placed by their entries, found from the root.
    const auto recordOf = [&](int32_t match) { return records.Items[size_t(start + match)]; };
    for (int32_t first = 0; equalKeys && first < count;) {
        int32_t end = first + 1;
        while (end < count && keys.CompareKeys(keyOf(order[size_t(first)]), keyOf(order[size_t(end)])) == 0)
            ++end;
        if (end - first > 1) {
            PositionList positions(&cursorIndex);
            std::vector<std::pair<TRUVIndexPosition*, int32_t>> placed;
            for (int32_t k = first; k < end; ++k) {
                const int32_t match = order[size_t(k)];
                TRUVNavigationRequest read;
                read.Mode = grmCurrent;
                read.RecordID = recordOf(match);
                read.RecordBuffer = run.Buffer;
                NavigateRecord(run.SessionID, read);
                positions.Items.push_back(cursorIndex.CreatePosition());
                if (read.Result != nrRecordRead ||
                    !cursorIndex.FindPosition(run.SessionID, read.RecordID, positions.Items.back(), run.Buffer))
                    ThrowUnplacedRecord(11331, run.Cursor->CurrentIndexID, read.RecordID);
                placed.emplace_back(positions.Items.back(), match);
            }
            std::stable_sort(placed.begin(), placed.end(), [&](const auto& a, const auto& b) {
                return cursorIndex.ComparePositions(a.first, b.first) < 0;
            });
            for (int32_t k = first; k < end; ++k)
                order[size_t(k)] = placed[size_t(k - first)].second;
        }
        first = end;
    }

    std::vector<TRUVRecordID> sorted(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k)
        sorted[size_t(k)] = recordOf(order[size_t(k)]);
    std::copy(sorted.begin(), sorted.end(), records.Items.begin() + start);
    records.Sorted = 0;
    run.RecordSet->ReorderKeptRows(start, order);
}

void TRUVTableData::SortRecordSetByPositions(TRUVRecordIDArray& recordIDs, std::vector<TRUVIndexPosition*>& positions,
                                             int32_t indexID)
{
    const int32_t count = recordIDs.Count;
    if (count < 2)
        return;
    TRUVIndex* index = IndexManager->GetIndex(indexID);
    if (index == nullptr)
        throw ERUVException(20058, "Pointer is nil");
    // Hoare partitions around the middle element, the smaller side first
    // by recursion so the depth stays logarithmic.
    const std::function<void(int32_t, int32_t)> sort = [&](int32_t lo, int32_t hi) {
        while (lo < hi) {
            TRUVIndexPosition* pivot = positions[size_t(lo + (hi - lo) / 2)];
            int32_t i = lo;
            int32_t j = hi;
            while (i <= j) {
                while (index->ComparePositions(positions[size_t(i)], pivot) < 0)
                    ++i;
                while (index->ComparePositions(positions[size_t(j)], pivot) > 0)
                    --j;
                if (i <= j) {
                    std::swap(positions[size_t(i)], positions[size_t(j)]);
                    std::swap(recordIDs.Items[size_t(i)], recordIDs.Items[size_t(j)]);
                    ++i;
                    --j;
                }
            }
            if (i < lo || j > hi || i > hi + 1 || j < lo - 1)
                throw ERUVException::Fmt(11330,
                                         "Sorting error in TRUVRecordIDArray: Hi = %d, Lo = %d, iHi = %d, iLo = %d, "
                                         "ItemCount = %d",
                                         static_cast<int>(hi), static_cast<int>(lo), static_cast<int>(j),
                                         static_cast<int>(i), static_cast<int>(count));
            if (j - lo < hi - i) {
                sort(lo, j);
                lo = i;
            } else {
                sort(i, hi);
                hi = j;
            }
        }
    };
    sort(0, count - 1);
}

// ----- key seek -----

bool TRUVTableData::SeekKey(TRUVCursor* cursor, uint8_t conditionType)
{
    if (cursor->SearchKeyBuffer == nullptr)
        throw ERUVException(11375, "Nil pointer occured");
    std::lock_guard guard(Lock());
    TRUVScanSearchCondition key;
    key.Type = conditionType;
    key.Value = cursor->SearchKeyBuffer;
    key.ColumnCount = cursor->SearchKeyFieldCount;
    key.IndexID = cursor->CurrentIndexID;
    TRUVRecordID found;
    if (!SearchRecord(cursor, nullptr, false, false, nullptr, found, true, true, &key))
        return false;
    cursor->Bof = cursor->Eof = false;
    cursor->CurrentRecordID = found;
    return true;
}

}  // namespace ruv

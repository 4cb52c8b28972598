// One suite of the record operations every engine shares, checked against a
// plain model after every step: random inserts, updates and deletes, then
// reads both ways from BOF, from EOF and from every record in natural and
// index order, record counts and record numbers, where a cursor stands
// after a delete, and a cursor's hand-built record set kept in step with
// its own changes. Test code only.
//
// An engine runs it by giving a SuiteEngine (a maker of an empty table from
// SuiteDefinitions with one cursor open on it) to
//   INSTANTIATE_TEST_SUITE_P(Name, RecordOperationsSuite, ::testing::Values(engine), SuiteEngineName);
// in exactly one test file of its test program.
#pragma once

#include "engine/core/cursor.h"
#include "engine/core/field_manager.h"
#include "engine/core/record_suite_support.h"
#include "engine/core/index_manager.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/navigation.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/stub_cursor.h"
#include "engine/core/table_data.h"
#include "engine/storage/arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace ruv::recordsuite {

// An empty table made from SuiteDefinitions and one cursor open on it.
class SuiteTable {
public:
    virtual ~SuiteTable() = default;
    virtual TRUVTableData& Table() = 0;
    virtual SuiteCursor& Cursor() = 0;
};

struct SuiteEngine {
    std::string name;
    std::function<std::unique_ptr<SuiteTable>()> make;
    // How the engine's index orders records of equal keys: by record ID,
    // or as the index placed them (a B-tree puts a new key among its equals
    // where its descent lands): the model then takes that order of ties
    // from the index, after checking that the index holds the model's
    // records in key order.
    bool tiesInEngineOrder = false;
};

inline void PrintTo(const SuiteEngine& engine, std::ostream* out) { *out << engine.name; }

inline std::string SuiteEngineName(const ::testing::TestParamInfo<SuiteEngine>& info) { return info.param.name; }

// One record of the model.
struct ModelRow {
    TRUVRecordID id;
    int32_t key = 0;  // the ID field
    std::optional<int32_t> value;
};

class RecordOperationsSuite : public ::testing::TestWithParam<SuiteEngine> {
protected:
    void SetUp() override
    {
        harness.reset();
        harness = GetParam().make();
        table = &harness->Table();
        cursor = &harness->Cursor();
        indexID = table->IndexManager->IndexDefs->GetIndexDef(0)->ObjectID;
    }

    const TRUVFieldDefs& Fields() const { return *table->FieldManager->FieldDefs; }

    int32_t KeyOf(const uint8_t* buffer) const
    {
        int32_t key = 0;
        GetFieldDataFromBuffer(0, Fields(), &key, buffer);
        return key;
    }

    std::optional<int32_t> ValueOf(const uint8_t* buffer) const
    {
        int32_t value = 0;
        if (!GetFieldDataFromBuffer(1, Fields(), &value, buffer))
            return std::nullopt;
        return value;
    }

    void FillRecord(int32_t key, std::optional<int32_t> value)
    {
        std::fill(cursor->record.begin(), cursor->record.end(), 0);
        for (int32_t i = 0; i < Fields().GetCount(); ++i)
            SetBufferBit(true, i, cursor->RecordBuffer);
        SetFieldDataToBuffer(0, Fields(), &key, cursor->RecordBuffer);
        SetValue(value);
    }

    void SetValue(std::optional<int32_t> value)
    {
        SetFieldDataToBuffer(1, Fields(), value ? &*value : nullptr, cursor->RecordBuffer);
    }

    // The model's rows in the order of index orderID (-1 natural: record-ID
    // order, as stores reuse the places of deleted records).
    std::vector<ModelRow> Ordered(int32_t orderID) const
    {
        std::vector<ModelRow> rows = model;
        std::vector<TRUVRecordID> ranks;
        if (orderID != -1 && GetParam().tiesInEngineOrder)
            ranks = const_cast<RecordOperationsSuite*>(this)->IndexOrder();
        if (orderID == -1)
            std::stable_sort(rows.begin(), rows.end(), [&](const ModelRow& a, const ModelRow& b) {
                return table->CompareRecordIDs(a.id, b.id) < 0;
            });
        else
            std::stable_sort(rows.begin(), rows.end(), [&](const ModelRow& a, const ModelRow& b) {
                if (a.value != b.value)
                    return a.value < b.value;
                if (GetParam().tiesInEngineOrder)
                    return TieRank(ranks, a.id) < TieRank(ranks, b.id);
                return table->CompareRecordIDs(a.id, b.id) < 0;
            });
        return rows;
    }

    static std::vector<int32_t> Keys(const std::vector<ModelRow>& rows)
    {
        std::vector<int32_t> keys;
        for (const ModelRow& row : rows)
            keys.push_back(row.key);
        return keys;
    }

    // Where the index has the record among records of its key, read from the
    // index with the cursor's state kept; the index must hold exactly the
    // model's records in key order.
    static size_t TieRank(const std::vector<TRUVRecordID>& order, const TRUVRecordID& id)
    {
        const auto at = std::find(order.begin(), order.end(), id);
        EXPECT_NE(at, order.end()) << "record missing from the index";
        return size_t(at - order.begin());
    }

    std::vector<TRUVRecordID> IndexOrder()
    {
        const std::vector<uint8_t> record = cursor->record;
        const TRUVRecordID current = cursor->CurrentRecordID;
        const bool bof = cursor->Bof, eof = cursor->Eof;
        const int32_t order = cursor->CurrentIndexID;
        TRUVRecordBitmap* const set = cursor->RecordBitmap;
        const TRUVCursor::FilterCallback filter = cursor->OnFilterRecord;
        cursor->RecordBitmap = nullptr;
        cursor->OnFilterRecord = nullptr;
        cursor->CurrentIndexID = indexID;
        cursor->SetToBOF();
        std::vector<TRUVRecordID> ids;
        std::vector<std::optional<int32_t>> values;
        for (int guard = 0; guard < 100000; ++guard) {
            if (table->GetRecord(cursor, grmNext) != nrRecordRead)
                break;
            ids.push_back(cursor->CurrentRecordID);
            values.push_back(ValueOf(cursor->RecordBuffer));
        }
        cursor->RecordBitmap = set;
        cursor->OnFilterRecord = filter;
        cursor->CurrentIndexID = order;
        cursor->CurrentRecordID = current;
        cursor->Bof = bof;
        cursor->Eof = eof;
        cursor->record = record;
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "index out of key order";
        EXPECT_EQ(ids.size(), model.size()) << "index and table differ";
        return ids;
    }

    // Every record from BOF forwards or from EOF backwards.
    std::vector<int32_t> ReadAll(bool forward)
    {
        if (forward)
            cursor->SetToBOF();
        else
            cursor->SetToEOF();
        std::vector<int32_t> keys;
        for (int guard = 0; guard < 100000; ++guard) {
            if (table->GetRecord(cursor, forward ? grmNext : grmPrior) != nrRecordRead)
                break;
            keys.push_back(KeyOf(cursor->RecordBuffer));
        }
        if (!forward)
            std::reverse(keys.begin(), keys.end());
        return keys;
    }

    // Places the cursor on a record and reads it.
    void StandOn(const TRUVRecordID& id)
    {
        cursor->CurrentRecordID = id;
        cursor->Bof = cursor->Eof = false;
        ASSERT_EQ(table->GetRecord(cursor, grmCurrent), nrRecordRead);
    }

    // Reads in the cursor's order against expected: both ways, from every
    // record to its neighbours, counts and record numbers.
    void CheckReads(const std::vector<int32_t>& expected, const std::string& where)
    {
        SCOPED_TRACE(where);
        const auto n = static_cast<int64_t>(expected.size());
        ASSERT_EQ(table->GetRecordCount(cursor, false), n);
        ASSERT_EQ(ReadAll(true), expected);
        ASSERT_EQ(ReadAll(false), expected);
        for (int64_t i = 1; i <= n; ++i) {
            SCOPED_TRACE("record number " + std::to_string(i));
            table->SetRecNo(cursor, i);
            ASSERT_EQ(table->GetRecord(cursor, grmCurrent), nrRecordRead);
            ASSERT_EQ(KeyOf(cursor->RecordBuffer), expected[size_t(i - 1)]);
            ASSERT_EQ(table->GetRecNo(cursor), i);
            const uint8_t next = table->GetRecord(cursor, grmNext);
            if (i < n) {
                ASSERT_EQ(next, nrRecordRead);
                ASSERT_EQ(KeyOf(cursor->RecordBuffer), expected[size_t(i)]);
            } else {
                ASSERT_EQ(next, nrEOF);
            }
            table->SetRecNo(cursor, i);
            ASSERT_EQ(table->GetRecord(cursor, grmCurrent), nrRecordRead);
            const uint8_t prior = table->GetRecord(cursor, grmPrior);
            if (i > 1) {
                ASSERT_EQ(prior, nrRecordRead);
                ASSERT_EQ(KeyOf(cursor->RecordBuffer), expected[size_t(i - 2)]);
            } else {
                ASSERT_EQ(prior, nrBOF);
            }
        }
        if (n > 0) {
            table->SetRecNo(cursor, n + 3);  // past the count: the last record
            ASSERT_EQ(table->GetRecord(cursor, grmCurrent), nrRecordRead);
            ASSERT_EQ(KeyOf(cursor->RecordBuffer), expected.back());
        } else {
            cursor->SetToBOF();
            ASSERT_EQ(table->GetRecord(cursor, grmNext), nrEOF);
        }
        cursor->SetToBOF();
        ASSERT_EQ(table->GetRecNo(cursor), -1);
    }

    void CheckAgainstModel(const std::string& where)
    {
        for (const int32_t order : {-1, indexID}) {
            cursor->CurrentIndexID = order;
            CheckReads(Keys(Ordered(order)), where + (order == -1 ? " (natural order)" : " (index order)"));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }

    // The ID of the record whose ID field is key, found in natural order
    // without the cursor.
    TRUVRecordID FindByKey(int32_t key)
    {
        std::vector<uint8_t> scratch(cursor->record.size());
        TRUVNavigationRequest request;
        request.Mode = grmNext;
        request.Bof = true;
        request.RecordBuffer = scratch.data();
        for (;;) {
            table->NavigateRecord(-2, request);
            if (request.Result != nrRecordRead)
                break;
            if (KeyOf(scratch.data()) == key)
                return request.RecordID;
        }
        ADD_FAILURE() << "no record with ID " << key;
        return TRUVRecordID{};
    }

    // Inserts through the cursor; without a record set the cursor stands on
    // the new record afterwards.
    ModelRow Insert(std::optional<int32_t> value)
    {
        FillRecord(++lastKey, value);
        const bool throughSet = cursor->RecordBitmap != nullptr;
        EXPECT_TRUE(table->InsertRecord(cursor));
        if (!throughSet) {
            EXPECT_FALSE(cursor->Bof || cursor->Eof);
            EXPECT_EQ(KeyOf(cursor->RecordBuffer), lastKey);
        }
        ModelRow row{throughSet ? FindByKey(lastKey) : cursor->CurrentRecordID, lastKey, value};
        model.push_back(row);
        return row;
    }

    void Update(size_t index, std::optional<int32_t> value)
    {
        StandOn(model[index].id);
        cursor->old = cursor->record;
        SetValue(value);
        ASSERT_TRUE(table->UpdateRecord(cursor));
        model[index].value = value;
    }

    // Deletes model row index through the cursor in order orderID and
    // checks where the cursor stands afterwards: the next record in that
    // order, else the prior one, else BOF.
    void DeleteAndCheckPlace(size_t index, int32_t orderID)
    {
        const std::vector<ModelRow> ordered = Ordered(orderID);
        const auto at = std::find_if(ordered.begin(), ordered.end(),
                                     [&](const ModelRow& row) { return row.id == model[index].id; });
        std::optional<TRUVRecordID> expected;
        if (at + 1 != ordered.end())
            expected = (at + 1)->id;
        else if (at != ordered.begin())
            expected = (at - 1)->id;
        cursor->CurrentIndexID = orderID;
        StandOn(model[index].id);
        ASSERT_TRUE(table->DeleteRecord(cursor));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(index));
        if (expected) {
            EXPECT_FALSE(cursor->Bof || cursor->Eof);
            EXPECT_EQ(cursor->CurrentRecordID, *expected);
        } else {
            EXPECT_TRUE(cursor->Bof);
            EXPECT_FALSE(cursor->Eof);
        }
    }

    std::optional<int32_t> RandomValue()
    {
        std::uniform_int_distribution<int> pick(0, 10);
        const int v = pick(random);
        if (v == 10)
            return std::nullopt;
        return v;
    }

    std::unique_ptr<SuiteTable> harness;
    TRUVTableData* table = nullptr;
    SuiteCursor* cursor = nullptr;
    int32_t indexID = -1;
    std::vector<ModelRow> model;  // natural order
    int32_t lastKey = 0;
    std::mt19937 random{20261217};
};

TEST_P(RecordOperationsSuite, EmptyTableReadsGiveEOFAndLeaveThePosition)
{
    cursor->CurrentRecordID = TRUVRecordID{7, 0};
    cursor->Bof = true;
    EXPECT_EQ(table->GetRecord(cursor, grmNext), nrEOF);
    EXPECT_EQ(cursor->CurrentRecordID, (TRUVRecordID{7, 0}));
    EXPECT_TRUE(cursor->Bof);
    EXPECT_EQ(table->GetRecordCount(cursor, false), 0);
    table->SetRecNo(cursor, 1);
    EXPECT_EQ(table->GetRecNo(cursor), -1);
}

TEST_P(RecordOperationsSuite, RandomChangesMatchTheModelAfterEveryStep)
{
    for (int step = 0; step < 160; ++step) {
        std::uniform_int_distribution<int> pick(0, 99);
        const int roll = pick(random);
        const std::string where = "step " + std::to_string(step);
        if (model.empty() || roll < 45) {
            Insert(RandomValue());
        } else if (roll < 75) {
            std::uniform_int_distribution<size_t> row(0, model.size() - 1);
            Update(row(random), RandomValue());
        } else {
            std::uniform_int_distribution<size_t> row(0, model.size() - 1);
            DeleteAndCheckPlace(row(random), pick(random) % 2 == 0 ? -1 : indexID);
        }
        if (HasFatalFailure())
            FAIL() << where;
        CheckAgainstModel(where);
        if (HasFatalFailure())
            return;
    }
}

TEST_P(RecordOperationsSuite, CursorPlaceAfterDeletingFirstMiddleLastAndOnlyRecord)
{
    struct Case {
        const char* label;
        int records;   // values 30, 20, 10 in natural order (index order reversed)
        int position;  // of the deleted record in the cursor's order, 0-based
        bool byIndex;
    };
    const Case cases[] = {
        {"first, natural", 3, 0, false}, {"middle, natural", 3, 1, false}, {"last, natural", 3, 2, false},
        {"only, natural", 1, 0, false},  {"first, index", 3, 0, true},     {"middle, index", 3, 1, true},
        {"last, index", 3, 2, true},     {"only, index", 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        harness.reset();
        harness = GetParam().make();
        table = &harness->Table();
        cursor = &harness->Cursor();
        indexID = table->IndexManager->IndexDefs->GetIndexDef(0)->ObjectID;
        model.clear();
        for (int i = 0; i < c.records; ++i)
            Insert(30 - 10 * i);
        const int32_t order = c.byIndex ? indexID : -1;
        const ModelRow target = Ordered(order)[size_t(c.position)];
        const auto index = static_cast<size_t>(
            std::find_if(model.begin(), model.end(), [&](const ModelRow& r) { return r.id == target.id; }) -
            model.begin());
        DeleteAndCheckPlace(index, order);
        CheckAgainstModel(c.label);
        if (HasFatalFailure())
            return;
    }
}

// A cursor with a record filter reads through its record set; the record
// search builds it, here it is built by hand: the records whose VAL is even.
TEST_P(RecordOperationsSuite, HandBuiltRecordSetFollowsTheCursorsOwnChanges)
{
    for (const bool byIndex : {false, true}) {
        SCOPED_TRACE(byIndex ? "index order" : "natural order");
        harness.reset();
        harness = GetParam().make();
        table = &harness->Table();
        cursor = &harness->Cursor();
        indexID = table->IndexManager->IndexDefs->GetIndexDef(0)->ObjectID;
        model.clear();
        for (int i = 0; i < 12; ++i)
            Insert(RandomValue());
        const int32_t order = byIndex ? indexID : -1;
        auto matches = [](const std::optional<int32_t>& v) { return v && *v % 2 == 0; };

        TRUVRecordBitmap set(table);
        set.IndexOrdered = byIndex;
        std::vector<TRUVRecordID> members;  // the model of the set, in the cursor's order
        for (const ModelRow& row : Ordered(order))
            if (matches(row.value)) {
                set.AddRecordID(row.id);
                members.push_back(row.id);
            }
        set.SetReady(true);
        cursor->CurrentIndexID = order;
        cursor->RecordBitmap = &set;
        cursor->OnFilterRecord = [&](TRUVCursor& c) { return matches(ValueOf(c.RecordBuffer)); };

        auto expectedKeys = [&] {
            std::vector<int32_t> keys;
            for (const TRUVRecordID& id : members)
                for (const ModelRow& row : model)
                    if (row.id == id)
                        keys.push_back(row.key);
            return keys;
        };
        auto rowOf = [&](const TRUVRecordID& id) {
            return static_cast<size_t>(
                std::find_if(model.begin(), model.end(), [&](const ModelRow& r) { return r.id == id; }) -
                model.begin());
        };
        // Where an ID goes in the set's order, after the members before it.
        auto placeOf = [&](const TRUVRecordID& id) {
            const std::vector<ModelRow> ordered = Ordered(order);
            std::vector<TRUVRecordID> placed;
            for (const ModelRow& row : ordered)
                if (row.id == id || std::find(members.begin(), members.end(), row.id) != members.end())
                    placed.push_back(row.id);
            return placed;
        };

        for (int step = 0; step < 60; ++step) {
            const std::string where = "step " + std::to_string(step);
            std::uniform_int_distribution<int> pick(0, 99);
            const int roll = pick(random);
            if (members.empty() || roll < 40) {
                const std::optional<int32_t> value = RandomValue();
                // The cursor stands on a member (or BOF) before it inserts.
                if (!members.empty())
                    StandOn(members.front());
                const ModelRow row = Insert(value);
                if (matches(value)) {
                    if (byIndex)
                        members = placeOf(row.id);
                    else
                        members.push_back(row.id);
                    EXPECT_EQ(cursor->CurrentRecordID, row.id) << where;
                }
            } else if (roll < 75) {
                std::uniform_int_distribution<size_t> which(0, members.size() - 1);
                const TRUVRecordID id = members[which(random)];
                const std::optional<int32_t> value = RandomValue();
                Update(rowOf(id), value);
                if (!matches(value)) {
                    members.erase(std::find(members.begin(), members.end(), id));
                } else if (byIndex) {
                    members.erase(std::find(members.begin(), members.end(), id));
                    members = placeOf(id);
                }
            } else {
                std::uniform_int_distribution<size_t> which(0, members.size() - 1);
                const size_t at = which(random);
                const TRUVRecordID id = members[at];
                std::optional<TRUVRecordID> expected;
                if (at + 1 < members.size())
                    expected = members[at + 1];
                else if (at > 0)
                    expected = members[at - 1];
                StandOn(id);
                ASSERT_TRUE(table->DeleteRecord(cursor)) << where;
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(rowOf(id)));
                members.erase(members.begin() + static_cast<std::ptrdiff_t>(at));
                if (expected)
                    EXPECT_EQ(cursor->CurrentRecordID, *expected) << where;
                else
                    EXPECT_TRUE(cursor->Bof) << where;
            }
            ASSERT_FALSE(HasFatalFailure()) << where;
            ASSERT_TRUE(set.Ready) << where;
            CheckReads(expectedKeys(), where);
            ASSERT_FALSE(HasFatalFailure());
        }
        cursor->RecordBitmap = nullptr;
        cursor->OnFilterRecord = nullptr;
    }
}

}  // namespace ruv::recordsuite

// Tests of the record search that need no expression layer: the merge table
// of two index conditions cell by cell, merges, key seeks and key ranges on
// a memory table with a two-column B-tree index, the record set built in
// index order, and the clear refusal of an expression without expression
// services. The searches with filter texts are tested in engine/sql, which
// registers the services.
#include "engine/core/table_data.h"

#include "base/errors/errors.h"
#include "engine/core/cursor.h"
#include "engine/core/engine_databases.h"
#include "engine/core/expression_services.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/core/record_bitmap.h"
#include "engine/storage/btree_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruv {
namespace {

using Merge = TRUVTableData::TRUVScanMerge;

char Letter(Merge outcome)
{
    switch (outcome) {
    case TRUVTableData::smNone: return 'N';
    case TRUVTableData::smKept: return 'K';
    case TRUVTableData::smAdded: return 'A';
    case TRUVTableData::smFewer: return 'F';
    case TRUVTableData::smMore: return 'M';
    case TRUVTableData::smEqual: return 'E';
    default: return 'B';
    }
}

// The merge table of two conditions on one index, kept p (rows) and added q
// (columns): 1 =, 2 <, 3 >, 4 <=, 5 >=. Each cell gives the outcome for
// f < 0, f = 0 with equal field counts, f = 0 with p on more fields, f = 0
// with p on fewer fields, and f > 0: N none, K keep p, A keep q, F the one
// on fewer fields, M the one on more fields, E both become one equality,
// B both stay. Where the cells (1,2), (1,3), (2,1) and (3,1) would say N for
// an equality on fewer fields than the strict range, they say B: a = 5 and
// (a, b) < (5, 3) still share (5, 1).
struct MergeCell {
    uint8_t p;
    uint8_t q;
    const char* outcomes;
};

const MergeCell MergeTable[] = {
    {1, 1, "NMMMN"}, {1, 2, "KNNBN"}, {1, 3, "NNNBK"}, {1, 4, "KKKBN"}, {1, 5, "NKKBK"},
    {2, 1, "NNBNA"}, {2, 2, "KFFFA"}, {2, 3, "NNNNB"}, {2, 4, "KKKKA"}, {2, 5, "NNBNB"},
    {3, 1, "ANBNN"}, {3, 2, "BNNNN"}, {3, 3, "AFFFK"}, {3, 4, "BNBNN"}, {3, 5, "AKKKK"},
    {4, 1, "NABAA"}, {4, 2, "KBBBA"}, {4, 3, "NNNBB"}, {4, 4, "KMMMA"}, {4, 5, "NEBBB"},
    {5, 1, "AABAN"}, {5, 2, "BNNBN"}, {5, 3, "AAAAK"}, {5, 4, "BEBBN"}, {5, 5, "AMMMK"},
};

TEST(MergeScanConditions, EveryCellOfTheMergeTable)
{
    ASSERT_EQ(std::size(MergeTable), 25u);
    struct Case {
        int f;
        int32_t pCount;
        int32_t qCount;
        size_t column;
    };
    // f != 0 does not look at the field counts: each count relation is
    // checked against the same column.
    const Case cases[] = {{-1, 1, 1, 0}, {-1, 2, 1, 0}, {-1, 1, 2, 0}, {0, 2, 2, 1}, {0, 2, 1, 2},
                          {0, 1, 2, 3},  {1, 1, 1, 4},  {1, 2, 1, 4},  {1, 1, 2, 4}};
    for (const MergeCell& cell : MergeTable) {
        for (const Case& c : cases) {
            const char expected = cell.outcomes[c.column];
            EXPECT_EQ(Letter(TRUVTableData::MergeOutcome(cell.p, c.pCount, cell.q, c.qCount, c.f)), expected)
                << "p " << int(cell.p) << " q " << int(cell.q) << " f " << c.f << " counts " << c.pCount << "/"
                << c.qCount;
        }
    }
}

// A memory table T (A Integer, B Integer) with index IAB (A, B) holding
// (a, b) for a in 3..7 and b in 0..5, inserted in descending order, and a
// cursor on it.
class KeySearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        keys.reserve(64);  // Key hands out references into it
        StartEngineDatabases();
        for (const char* name : {"A", "B"}) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = name;
            field->SetDataType(AdvancedType::Integer, 0);
        }
        TRUVIndexDef* index = indexes.AddIndexDef();
        index->Name = "IAB";
        index->SetColumnCount(2);
        index->GetColumn(0).FieldName = "A";
        index->GetColumn(1).FieldName = "B";
        session.DatabaseName = "MEMORY";
        session.SetConnected(true);
        cursor.Session = &session;
        cursor.TableName = "T";
        cursor.InMemory = true;
        cursor.Open(&fields, &indexes, &constraints);
        cursor.InitFieldDefs();
        buffer.assign(size_t(cursor.RecordBufferSize), 0);
        cursor.RecordBuffer = buffer.data();
        for (int32_t a = 7; a >= 3; --a)
            for (int32_t b = 5; b >= 0; --b) {
                cursor.InitRecord(cursor.RecordBuffer, false);
                cursor.SetFieldData(0, &a, cursor.RecordBuffer);
                cursor.SetFieldData(1, &b, cursor.RecordBuffer);
                cursor.PostRecord(true);
                ASSERT_EQ(cursor.ErrorCode, 0);
            }
        cursor.SetIndexName("IAB");
        ASSERT_TRUE(cursor.IsIndexed());
    }
    void TearDown() override
    {
        cursor.Close();
        session.SetConnected(false);
        StopEngineDatabases();
    }

    // A key buffer holding a (and b when given).
    std::vector<uint8_t>& Key(int32_t a, int32_t b = -1)
    {
        keys.emplace_back(size_t(cursor.KeyBufferSize), 0);
        std::vector<uint8_t>& key = keys.back();
        cursor.InitKeyBuffer(key.data());
        cursor.SetFieldData(0, &a, key.data());
        if (b >= 0)
            cursor.SetFieldData(1, &b, key.data());
        return key;
    }

    std::pair<int32_t, int32_t> Current()
    {
        EXPECT_EQ(cursor.GetRecord(CursorGetCurrent), CursorRecordOK);
        int32_t a = -1, b = -1;
        cursor.GetFieldData(0, &a, cursor.RecordBuffer);
        cursor.GetFieldData(1, &b, cursor.RecordBuffer);
        return {a, b};
    }

    std::vector<std::pair<int32_t, int32_t>> All()
    {
        std::vector<std::pair<int32_t, int32_t>> rows;
        cursor.SetToBOF();
        while (cursor.GetRecord(CursorGetNext) == CursorRecordOK) {
            int32_t a = -1, b = -1;
            cursor.GetFieldData(0, &a, cursor.RecordBuffer);
            cursor.GetFieldData(1, &b, cursor.RecordBuffer);
            rows.emplace_back(a, b);
        }
        return rows;
    }

    bool Seek(uint8_t type, std::vector<uint8_t>& key, int32_t fieldCount)
    {
        cursor.SearchKeyBuffer = key.data();
        cursor.SearchKeyFieldCount = fieldCount;
        const bool found = cursor.SeekKey(type);
        cursor.SearchKeyBuffer = nullptr;
        return found;
    }

    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
    TRUVLocalSession session;
    TRUVLocalCursor cursor;
    std::vector<uint8_t> buffer;
    std::vector<std::vector<uint8_t>> keys;
};

TEST_F(KeySearch, SeekKeyOnFullAndPartialKeys)
{
    struct Row {
        uint8_t type;
        int32_t a, b;
        int32_t fieldCount;
        bool found;
        std::pair<int32_t, int32_t> at;
    };
    const Row rows[] = {
        {sctEqual, 5, 2, 2, true, {5, 2}},         {sctEqual, 5, -1, 1, true, {5, 0}},
        {sctEqual, 5, 9, 2, false, {}},            {sctGreater, 5, 2, 2, true, {5, 3}},
        {sctGreater, 5, -1, 1, true, {6, 0}},      {sctGreaterOrEqual, 5, 9, 2, true, {6, 0}},
        {sctLess, 5, 2, 2, true, {3, 0}},          {sctLessOrEqual, 2, -1, 1, false, {}},
        {sctGreater, 7, 5, 0, false, {}},          {sctGreaterOrEqual, 7, 5, 0, true, {7, 5}},
    };
    for (const Row& row : rows) {
        cursor.SetToBOF();
        const bool found = Seek(row.type, Key(row.a, row.b), row.fieldCount);
        EXPECT_EQ(found, row.found) << int(row.type) << " " << row.a << "," << row.b << " over " << row.fieldCount;
        if (found && row.found) {
            EXPECT_EQ(Current(), row.at) << int(row.type) << " " << row.a << "," << row.b;
        }
    }
}

TEST_F(KeySearch, KeyRangesWithASeekOnFewerFields)
{
    // The range ends before (5, 3); a seek for A = 5 on one field still
    // finds (5, 0): the equality on fewer fields and the range both stay.
    cursor.SetCursorKeyRange(nullptr, Key(5, 3).data(), 0, 2, false, true);
    EXPECT_TRUE(Seek(sctEqual, Key(5), 1));
    EXPECT_EQ(Current(), std::make_pair(5, 0));
    // Range from (4, 4) inclusive to A <= 5 on one field.
    cursor.SetCursorKeyRange(Key(4, 4).data(), Key(5).data(), 2, 1, false, false);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{4, 4}, {4, 5}, {5, 0}, {5, 1}, {5, 2},
                                                               {5, 3}, {5, 4}, {5, 5}};
    EXPECT_EQ(All(), expected);
    EXPECT_EQ(cursor.GetRecordCount(), 8);
    cursor.SetRecNo(3);
    EXPECT_EQ(Current(), std::make_pair(5, 0));
    EXPECT_EQ(cursor.GetRecNo(), 3);
    // Seeks inside the range: "A > 4" takes the place of the range's start.
    cursor.SetToBOF();
    EXPECT_TRUE(Seek(sctGreater, Key(4), 1));
    EXPECT_EQ(Current(), std::make_pair(5, 0));
    EXPECT_FALSE(Seek(sctGreater, Key(5), 1));
    // A range that contradicts itself is empty at once.
    cursor.SetCursorKeyRange(Key(6).data(), Key(5).data(), 1, 1, false, false);
    EXPECT_EQ(cursor.GetRecordCount(), 0);
    // A range whose end no entry meets (every A is above 2).
    cursor.SetCursorKeyRange(Key(1).data(), Key(2).data(), 1, 1, true, false);
    EXPECT_EQ(cursor.GetRecordCount(), 0);
    cursor.ClearCursorKeyRange();
    EXPECT_EQ(cursor.GetRecordCount(), 30);
}

TEST_F(KeySearch, MergesKeepTheConditionThatServesBoth)
{
    TRUVTableData& table = *cursor.TableData;
    const int32_t index = cursor.CurrentIndexID;
    auto condition = [&](uint8_t type, std::vector<uint8_t>& key, int32_t count) {
        TRUVScanSearchCondition c;
        c.Type = type;
        c.Value = key.data();
        c.ColumnCount = count;
        c.IndexID = index;
        return c;
    };
    // Equal values: "<= (5)" and ">= (5)" become "= (5)".
    TRUVScanSearchCondition kept = condition(sctLessOrEqual, Key(5), 1);
    EXPECT_EQ(table.MergeScanConditions(kept, condition(sctGreaterOrEqual, Key(5), 1)), TRUVTableData::smEqual);
    EXPECT_EQ(kept.Type, sctEqual);
    // "= (5)" and "= (5, 2)": the one on more fields.
    kept = condition(sctEqual, Key(5), 1);
    std::vector<uint8_t>& longer = Key(5, 2);
    EXPECT_EQ(table.MergeScanConditions(kept, condition(sctEqual, longer, 2)), TRUVTableData::smMore);
    EXPECT_EQ(kept.Value, longer.data());
    EXPECT_EQ(kept.ColumnCount, 2);
    // "< (5, 2)" and "< (5)": the one on fewer fields.
    std::vector<uint8_t>& shorter = Key(5);
    kept = condition(sctLess, Key(5, 2), 2);
    EXPECT_EQ(table.MergeScanConditions(kept, condition(sctLess, shorter, 1)), TRUVTableData::smFewer);
    EXPECT_EQ(kept.Value, shorter.data());
    EXPECT_EQ(kept.ColumnCount, 1);
    // "> (6)" then "> (4)": the kept one; "> (4)" then "> (6)": the new one.
    kept = condition(sctGreater, Key(6), 1);
    EXPECT_EQ(table.MergeScanConditions(kept, condition(sctGreater, Key(4), 1)), TRUVTableData::smKept);
    kept = condition(sctGreater, Key(4), 1);
    std::vector<uint8_t>& six = Key(6);
    EXPECT_EQ(table.MergeScanConditions(kept, condition(sctGreater, six, 1)), TRUVTableData::smAdded);
    EXPECT_EQ(kept.Value, six.data());
    EXPECT_TRUE(table.IsSameScanCondition(kept, condition(sctGreater, Key(6), 1)));
    EXPECT_FALSE(table.IsSameScanCondition(kept, condition(sctGreaterOrEqual, Key(6), 1)));

    TRUVScanSearchConditionArray list;
    list.Add(condition(sctGreater, Key(4), 1));
    list.Add(condition(sctLess, Key(7), 1));
    list.Add(condition(sctGreater, Key(4), 1));
    table.RemoveDuplicateScanConditions(list);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0)->Type, sctLess);  // the first of two equal ones went
}

TEST_F(KeySearch, AnExpressionWithoutExpressionServicesIsRefusedClearly)
{
    if (HasExpressionServices())
        GTEST_SKIP() << "this test program registers no services";
    TRUVRecordID found;
    auto* notAnExpression = reinterpret_cast<TRUVExpression*>(&found);  // never looked at
    try {
        cursor.TableData->SearchRecord(&cursor, notAnExpression, false, false, nullptr, found, true, true, nullptr);
        ADD_FAILURE() << "no refusal";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 30040);
    }
    try {
        cursor.SetFilter("A = 1", false, true);
        ADD_FAILURE() << "no refusal";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 30040);
    }
    EXPECT_EQ(cursor.FilterExpression, nullptr);
}

}  // namespace
}  // namespace ruv

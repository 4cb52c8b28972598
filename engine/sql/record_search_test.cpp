// The record search of engine/core driven through this library's expression
// services: the model suite on memory tables, index use shown by the number
// of records read (a counting record store) and of estimates asked (a
// counting B-tree), the expressions whole again after a search that raised,
// and the filter, Locate and expression-filter slots of the local cursor.
#include "engine/sql/record_search_suite.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/core/btree_index.h"
#include "engine/core/disk_table_test_support.h"
#include "engine/core/engine_databases.h"
#include "engine/core/expression_services.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/core/memory_record_manager.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/table_data.h"
#include "engine/sql/sql_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

namespace ruv {
namespace {

using namespace searchsuite;

// A memory table of a MEMORY session with one open cursor.
class MemoryTable {
public:
    MemoryTable(const std::string& name, TRUVFieldDefs& fields, TRUVIndexDefs& indexes,
                TRUVConstraintDefs& constraints)
    {
        RegisterSqlServices();
        StartEngineDatabases();
        session.DatabaseName = "MEMORY";
        session.SetConnected(true);
        cursor.Session = &session;
        cursor.TableName = name;
        cursor.InMemory = true;
        cursor.Open(&fields, &indexes, &constraints);
        cursor.InitFieldDefs();
        buffer.assign(size_t(cursor.RecordBufferSize), 0);
        old.assign(size_t(cursor.RecordBufferSize), 0);
        cursor.RecordBuffer = buffer.data();
        cursor.OldRecordBuffer = old.data();
    }
    ~MemoryTable()
    {
        cursor.Close();
        session.SetConnected(false);
        StopEngineDatabases();
    }

    TRUVLocalSession session;
    TRUVLocalCursor cursor;
    std::vector<uint8_t> buffer;
    std::vector<uint8_t> old;
};

class MemorySearchTable : public SearchTable {
public:
    explicit MemorySearchTable(SearchDefinitions& d) : table_("SEARCHED", d.fields, d.indexes, d.constraints) {}
    TRUVTableData& Table() override { return *table_.cursor.TableData; }
    TRUVCursor& Cursor() override { return table_.cursor; }

private:
    MemoryTable table_;
};

const SearchEngine MemoryEngine{"Memory", [](SearchDefinitions& d) -> std::unique_ptr<SearchTable> {
                                    return std::make_unique<MemorySearchTable>(d);
                                }};

// The same table in a database file, the cursor on a session of its own
// (shared, or with the file opened exclusively).
class DiskSearchTable : public SearchTable {
public:
    DiskSearchTable(SearchDefinitions& d, bool exclusive)
    {
        RegisterSqlServices();
        creator_.Session = &file_.Connect(exclusive);
        creator_.TableName = "SEARCHED";
        creator_.CreateTable(d.fields, d.indexes, d.constraints);
        cursor_.Session = creator_.Session;
        cursor_.TableName = "SEARCHED";
        disktest::OpenWithBuffers(cursor_, buffer_, old_);
    }
    ~DiskSearchTable() override
    {
        cursor_.Close();
        creator_.Close();
    }
    TRUVTableData& Table() override { return *cursor_.TableData; }
    TRUVCursor& Cursor() override { return cursor_; }

private:
    disktest::DiskFile file_;
    TRUVLocalCursor creator_;
    TRUVLocalCursor cursor_;
    std::vector<uint8_t> buffer_;
    std::vector<uint8_t> old_;
};

SearchEngine DiskEngine(const char* name, bool exclusive)
{
    return {name, [=](SearchDefinitions& d) -> std::unique_ptr<SearchTable> {
                return std::make_unique<DiskSearchTable>(d, exclusive);
            }};
}

INSTANTIATE_TEST_SUITE_P(MemoryTables, RecordSearchSuite, ::testing::Values(MemoryEngine), SearchEngineName);
INSTANTIATE_TEST_SUITE_P(DiskTables, RecordSearchSuite,
    ::testing::Values(DiskEngine("DiskShared", false), DiskEngine("DiskExclusive", true)), SearchEngineName);

// ----- index use, counted -----

// A memory record store that counts the records it reads.
class CountingRecords : public TRUVMemoryRecordManager {
public:
    using TRUVMemoryRecordManager::TRUVMemoryRecordManager;
    void NavigateRecordID(TRUVNavigationRequest& request) override
    {
        TRUVMemoryRecordManager::NavigateRecordID(request);
        if (request.Result == nrRecordRead)
            ++Reads;
    }
    inline static int64_t Reads = 0;
};

// A B-tree that counts the estimates asked of it and can be told what to
// answer.
class CountingBTree : public TRUVBTreeIndex {
public:
    using TRUVBTreeIndex::TRUVBTreeIndex;
    int64_t EstimateRecordCount(int32_t sessionID, const TRUVScanSearchCondition& condition,
                                const TRUVScanSearchCondition& secondCondition, int64_t tableRecordCount) override
    {
        ++Estimates;
        const auto forced = Forced.find(IndexDef->Name);
        if (forced != Forced.end())
            return forced->second;
        return TRUVBTreeIndex::EstimateRecordCount(sessionID, condition, secondCondition, tableRecordCount);
    }
    inline static int Estimates = 0;
    inline static std::map<std::string, int64_t> Forced;
};

// 100 records: ID i, A = i % 10 (NULL for record 0), B = i / 10, C = "K" + digit, D = i % 7,
// U = i; indexes IA, IB (descending), IU (unique), IC; D has none.
class CountedSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        TRUVBaseIndexManager::SetIndexFactory(
            [](TRUVBaseIndexManager& manager) { return std::make_unique<CountingBTree>(&manager); });
        for (const char* name : {"ID", "A", "B", "C", "D", "U"})
            AddField(fields, name, name[0] == 'C' ? AdvancedType::Varchar : AdvancedType::Integer,
                     name[0] == 'C' ? 4 : 0);
        auto index = [&](const char* name, const char* column, bool descending, bool unique) {
            TRUVIndexDef* def = indexes.AddIndexDef();
            def->Name = name;
            def->Unique = unique;
            def->SetColumnCount(1);
            def->GetColumn(0).FieldName = column;
            def->GetColumn(0).Descending = descending;
        };
        index("IA", "A", false, false);
        index("IB", "B", true, false);
        index("IU", "U", false, true);
        index("IC", "C", false, false);
        table = std::make_unique<MemoryTable>("COUNTED", fields, indexes, constraints);
        TRUVTableData& data = Table();
        data.RecordManager = std::make_unique<CountingRecords>(&data, 1000, data.GetRecordBufferSize());
        TRUVCursor& c = Cursor();
        for (int32_t i = 0; i < 100; ++i) {
            c.InitRecord(c.RecordBuffer, false);
            const int32_t values[] = {i, i % 10, i / 10, 0, i % 7, i};
            for (int32_t f : {0, 1, 2, 4, 5})
                c.SetFieldData(f, &values[f], c.RecordBuffer);
            if (i == 0)
                c.SetFieldData(1, nullptr, c.RecordBuffer);  // "A < n" must not take it: NULL sorts first
            const std::string text = "K" + std::to_string(i % 10);
            c.SetFieldData(3, text.c_str(), c.RecordBuffer);
            c.PostRecord(true);
            ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
        }
        CountingRecords::Reads = 0;
        CountingBTree::Estimates = 0;
        CountingBTree::Forced.clear();
    }
    void TearDown() override
    {
        table.reset();
        CountingBTree::Forced.clear();
        TRUVBTreeIndex::Register();
    }

    TRUVLocalCursor& Cursor() { return table->cursor; }
    TRUVTableData& Table() { return *table->cursor.TableData; }
    int32_t IndexID(const std::string& name) { return Cursor().IndexDefs.FindIndexDef(name)->ObjectID; }

    // The IDs the cursor shows, in its order.
    std::vector<int32_t> Ids()
    {
        std::vector<int32_t> ids;
        TRUVCursor& c = Cursor();
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK) {
            int32_t id = -1;
            c.GetFieldData(0, &id, c.RecordBuffer);
            ids.push_back(id);
        }
        return ids;
    }

    // The search's conditions for the cursor's filter after extraction and
    // merging (nullopt when no record can match), given back afterwards.
    struct Plan {
        std::vector<std::pair<int32_t, uint8_t>> indexConditions;  // index ID, type
        int32_t chosenIndex = -2;                                  // -1: none
        int32_t pairedIndex = -2;
    };
    std::optional<Plan> PlanFor()
    {
        TRUVTableData& data = Table();
        TRUVScanSearchConditionArray conditions;
        data.BuildScanConditions(&Cursor(), conditions, nullptr, nullptr);
        auto extracted = SqlExpressionServices().ExtractIndexConditions(conditions, *data.IndexManager->IndexDefs);
        std::optional<Plan> plan;
        if (data.OptimizeScanConditions(conditions)) {
            plan.emplace();
            for (int32_t i = 0; i < conditions.Count(); ++i)
                if (conditions.Item(i)->Expression == nullptr)
                    plan->indexConditions.emplace_back(conditions.Item(i)->IndexID, conditions.Item(i)->Type);
            const auto choice =
                data.ChooseScanIndex(-2, conditions, Cursor().CurrentIndexID);
            plan->chosenIndex = choice.First < 0 ? -1 : conditions.Item(choice.First)->IndexID;
            plan->pairedIndex = choice.Second < 0 ? -1 : conditions.Item(choice.Second)->IndexID;
        }
        SqlExpressionServices().RestoreExtractedConditions(*extracted);
        return plan;
    }

    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
    std::unique_ptr<MemoryTable> table;
};

TEST_F(CountedSearch, ContradictoryConditionsOnAnIndexReadNoRecord)
{
    Cursor().SetFilter("A = 5 AND A > 7", false, true);
    EXPECT_EQ(PlanFor(), std::nullopt);
    EXPECT_EQ(Cursor().GetRecordCount(), 0);
    EXPECT_EQ(CountingRecords::Reads, 0);
}

TEST_F(CountedSearch, TouchingBoundsRunAsOneEquality)
{
    Cursor().SetFilter("A >= 5 AND A <= 5", false, true);
    const auto plan = PlanFor();
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->indexConditions, (std::vector<std::pair<int32_t, uint8_t>>{{IndexID("IA"), sctEqual}}));
    EXPECT_EQ(plan->chosenIndex, IndexID("IA"));
    EXPECT_EQ(plan->pairedIndex, -1);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{5, 15, 25, 35, 45, 55, 65, 75, 85, 95}));
}

TEST_F(CountedSearch, AnEqualityOnAUniqueIndexIsChosenWithoutEstimates)
{
    Cursor().SetFilter("A = 2 AND U = 42", false, true);
    EXPECT_EQ(Cursor().GetRecordCount(), 1);
    EXPECT_EQ(CountingBTree::Estimates, 0);
    EXPECT_EQ(PlanFor()->chosenIndex, IndexID("IU"));
    EXPECT_EQ(CountingRecords::Reads, 1);  // the one record, checked against A = 2

    Cursor().SetFilter("A = 2 AND B = 4", false, true);
    EXPECT_EQ(Cursor().GetRecordCount(), 1);
    EXPECT_GT(CountingBTree::Estimates, 0);  // no unique index: the cost decides
}

TEST_F(CountedSearch, AFilterOnAnUnindexedFieldReadsTheTableInTheCursorsOrder)
{
    Cursor().SetIndexName("IB");
    Cursor().SetFilter("D = 3", false, true);
    EXPECT_EQ(PlanFor()->chosenIndex, -1);
    CountingRecords::Reads = 0;
    EXPECT_EQ(Cursor().GetRecordCount(), 14);
    EXPECT_GE(CountingRecords::Reads, 100);  // every record once at least
    std::vector<int32_t> expected;
    for (int32_t i = 99; i >= 0; --i)
        if (i % 7 == 3)
            expected.push_back(i);
    // B = i / 10 descending; equal B in any order.
    const std::vector<int32_t> ids = Ids();
    ASSERT_EQ(ids.size(), expected.size());
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i] / 10, expected[i] / 10) << i;
}

TEST_F(CountedSearch, TheCostRuleTakesTheIndexExpectingFewestRecords)
{
    // However large the smaller estimate, the index expecting fewer records
    // is taken over the first index condition.
    Cursor().SetIndexName("IC");
    Cursor().SetFilter("A = 3 AND B = 4", false, true);
    const struct {
        int64_t ia, ib;
        const char* chosen;
    } cases[] = {{50, 10, "IB"}, {50, 11, "IB"}, {100, 49, "IB"}, {11, 50, "IA"}, {10, 10, "IA"}};
    for (const auto& c : cases) {
        CountingBTree::Forced["IA"] = c.ia;
        CountingBTree::Forced["IB"] = c.ib;
        EXPECT_EQ(PlanFor()->chosenIndex, IndexID(c.chosen)) << c.ia << " " << c.ib;
    }
    CountingBTree::Forced["IB"] = 0;
    EXPECT_EQ(Ids(), std::vector<int32_t>{43});
}

// An equality whose index matches nearly every record beside a narrow range
// on another index: the range's index is read, and the records and their
// order are those of the equality's index and of the whole table read in
// the cursor's order, for a cursor in natural order, in the range's index
// order and in a third index's order.
TEST_F(CountedSearch, ANarrowRangeIsReadBesideAnEqualityMatchingNearlyEveryRecord)
{
    const char* const filter = "A = 3 AND B >= 2 AND B <= 5";
    for (const char* order : {"", "IB", "IC"}) {
        SCOPED_TRACE(order);
        Cursor().SetIndexName(order);
        // The whole table read in the cursor's order (D has no index), the
        // filter then applied here.
        Cursor().SetFilter("D >= 0", false, true);
        EXPECT_EQ(PlanFor()->chosenIndex, -1);
        std::vector<int32_t> expected;
        for (int32_t id : Ids())
            if (id % 10 == 3 && id / 10 >= 2 && id / 10 <= 5)
                expected.push_back(id);
        ASSERT_EQ(expected.size(), 4u);
        Cursor().SetFilter(filter, false, true);
        CountingBTree::Forced["IA"] = 100;  // as if every record had A = 3
        CountingBTree::Forced["IB"] = 40;
        const auto plan = PlanFor();
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->chosenIndex, IndexID("IB"));
        EXPECT_EQ(plan->pairedIndex, IndexID("IB"));
        EXPECT_EQ(Ids(), expected);
        CountingBTree::Forced["IA"] = 1;  // the equality's index read instead
        Cursor().SetFilter(filter, false, true);
        EXPECT_EQ(PlanFor()->chosenIndex, IndexID("IA"));
        EXPECT_EQ(Ids(), expected);
        CountingBTree::Forced.clear();
    }
}

// An IN list on the first column of an index, with no other condition an
// index serves, reads the records at the listed keys only, in every order of
// the cursor, and lists what a test of every record lists. Lists an index
// cannot seek (no index, a case-sensitive index where the list ignores case,
// a value the column cannot hold) are tested record by record.
TEST_F(CountedSearch, AnInListOnAnIndexedColumnReadsTheRecordsAtItsKeys)
{
    const struct {
        const char* filter;
        size_t count;
        bool seeks;
    } cases[] = {
        {"A IN (3, 5, 3, NULL, 42)", 20, true},
        {"U IN (42, 7, 1000, 7)", 2, true},
        {"B IN (9, 0)", 20, true},
        {"A IN (3, 5) AND D = 1", 3, true},
        {"A IN (NULL)", 0, true},
        {"D IN (1, 2)", 29, false},
        {"C IN ('k3', 'K5')", 20, false},
        {"A IN (2.5, 3)", 10, false},
    };
    for (const char* order : {"", "IA", "IB", "IC", "IU"}) {
        Cursor().SetIndexName(order);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(order) + ": " + c.filter);
            Cursor().SetFilter(std::string("(") + c.filter + ") OR D < 0", false, true);
            EXPECT_EQ(PlanFor()->chosenIndex, -1);
            const std::vector<int32_t> expected = Ids();
            ASSERT_EQ(expected.size(), c.count);
            Cursor().SetFilter(c.filter, false, true);
            CountingRecords::Reads = 0;
            EXPECT_EQ(Cursor().GetRecordCount(), int64_t(c.count));
            if (c.seeks) {
                // Each of the (at most 20) records at the keys read once,
                // those of equal keys in the cursor's other index once more
                // to place them.
                EXPECT_LE(CountingRecords::Reads, 40);
            }
            EXPECT_EQ(Ids(), expected);
        }
    }
}

TEST_F(CountedSearch, TextEqualToAConstantLongerThanTheFieldReadsNothing)
{
    Cursor().SetFilter("C = 'K12345'", false, true);
    EXPECT_EQ(PlanFor(), std::nullopt);
    EXPECT_EQ(Cursor().GetRecordCount(), 0);
    EXPECT_EQ(CountingRecords::Reads, 0);
    // Longer than the field but not an equality: tested record by record.
    Cursor().SetFilter("C < 'K12345'", false, true);
    EXPECT_EQ(Cursor().GetRecordCount(), 20);  // K0 and K1
}

TEST_F(CountedSearch, ACursorInOneIndexServedByAnotherListsItsOwnOrder)
{
    Cursor().SetIndexName("IB");
    Cursor().SetFilter("A = 3", false, true);
    EXPECT_EQ(PlanFor()->chosenIndex, IndexID("IA"));
    CountingRecords::Reads = 0;
    CountingBTree::Estimates = 0;
    EXPECT_EQ(Ids(), (std::vector<int32_t>{93, 83, 73, 63, 53, 43, 33, 23, 13, 3}));
    // One search: the one index condition read through its index without an
    // estimate; each of the ten records read by the search and by the list.
    EXPECT_EQ(CountingBTree::Estimates, 0);
    EXPECT_EQ(CountingRecords::Reads, 20);
}

TEST_F(CountedSearch, RangesOfOneIndexBecomeAPairAndLessExcludesNull)
{
    TRUVCursor& c = Cursor();
    c.SetFilter("A < 3 AND A > 0", false, true);
    CountingBTree::Forced["IA"] = 4;
    const auto plan = PlanFor();
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->chosenIndex, IndexID("IA"));
    EXPECT_EQ(plan->pairedIndex, IndexID("IA"));
    EXPECT_EQ(c.GetRecordCount(), 20);
    c.SetFilter("A < 1", false, true);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    c.SetFilter("A > 8 AND A <= 8", false, true);
    EXPECT_EQ(c.GetRecordCount(), 0);
}

// A LIKE the search tests straight on the record's bytes still leaves the
// cursor's handler its say, alone or beside another condition, and a handler
// removed leaves the LIKE alone again.
TEST_F(CountedSearch, AHandlerDecidesBesideALikeTestedOnTheBytes)
{
    TRUVCursor& c = Cursor();
    c.SetFilter("C LIKE '%3'", false, true);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 13, 23, 33, 43, 53, 63, 73, 83, 93}));
    c.OnFilterRecord = [](TRUVCursor& cursor) {
        int32_t id = -1;
        cursor.GetFieldData(0, &id, cursor.RecordBuffer);
        return id % 20 == 3;
    };
    c.InvalidateRecordSet();
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 23, 43, 63, 83}));
    c.SetFilter("C LIKE '%3' AND D <> 1", false, true);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 23, 63, 83}));
    c.OnFilterRecord = nullptr;
    c.SetFilter("C NOT LIKE 'K_' OR C LIKE 'K9'", false, true);
    EXPECT_EQ(Ids(), (std::vector<int32_t>{9, 19, 29, 39, 49, 59, 69, 79, 89, 99}));
}

TEST_F(CountedSearch, EveryComparisonIsBackAfterASearchThatRaised)
{
    TRUVCursor& c = Cursor();
    c.SetIndexName("IC");
    c.SetFilter("A > 2 AND D <> 1 AND B < 8", false, true);
    TRUVExpression extra;
    extra.ParseFilter(&c, "U >= 10 AND C <> 'K4'", false, false);
    c.SetExpressionFilter(&extra);
    const auto filterBefore = Nodes(*c.FilterExpression);
    const auto extraBefore = Nodes(extra);
    for (int failAt : {1, 5}) {
        int calls = 0;
        c.OnFilterRecord = [&](TRUVCursor&) {
            if (++calls == failAt)
                throw ERUVException(30999, "callback failed");
            return true;
        };
        c.InvalidateRecordSet();
        try {
            c.GetRecordCount();
            ADD_FAILURE() << "the callback did not raise";
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), 30999);
        }
        EXPECT_EQ(Nodes(*c.FilterExpression), filterBefore);
        EXPECT_EQ(Nodes(extra), extraBefore);
    }
    c.OnFilterRecord = nullptr;
    c.InvalidateRecordSet();
    int64_t expected = 0;
    for (int32_t i = 10; i < 100; ++i)
        expected += (i % 10 > 2 && i % 7 != 1 && i / 10 < 8 && i % 10 != 4) ? 1 : 0;
    EXPECT_EQ(c.GetRecordCount(), expected);
    c.SetExpressionFilter(nullptr);
}

TEST_F(CountedSearch, FilterLocateAndExpressionFilterSlots)
{
    TRUVCursor& c = Cursor();
    c.SetFilter("A = 4", false, true);
    EXPECT_EQ(c.GetRecordCount(), 10);
    // A text with a mistake keeps the filter the cursor had.
    try {
        c.SetFilter("A = = 4", false, true);
        ADD_FAILURE() << "no parse error";
    } catch (const ERUVException&) {
    }
    EXPECT_EQ(c.GetRecordCount(), 10);

    TRUVVariant four(BaseType::Int32), seven(BaseType::Int32);
    four.SetAsInteger(4);
    seven.SetAsInteger(7);
    c.SetToBOF();
    EXPECT_TRUE(c.Locate({"B"}, {&seven}, 0));
    int32_t id = -1;
    c.GetFieldData(0, &id, c.RecordBuffer);
    EXPECT_EQ(id, 74);
    const TRUVRecordID at = c.CurrentRecordID;
    EXPECT_FALSE(c.Locate({"A"}, {&seven}, 0));  // outside the filter
    EXPECT_EQ(c.CurrentRecordID, at);
    try {
        c.Locate({"A", "B"}, {&four}, 0);
        ADD_FAILURE() << "no count check";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 30112);
    }

    // An expression filter does not mark the record set for rebuilding.
    TRUVExpression extra;
    extra.ParseFilter(&c, "B > 5", false, false);
    c.SetExpressionFilter(&extra);
    EXPECT_EQ(c.GetRecordCount(), 10);
    c.InvalidateRecordSet();
    EXPECT_EQ(c.GetRecordCount(), 4);
    c.SetExpressionFilter(nullptr);
    c.ClearFilter();
    EXPECT_EQ(c.GetRecordCount(), 100);
}


// ----- a record set in the order of another index -----

// ID, F (folder, index IF), T (wide text, index IT without case).
void DefineListedTable(TRUVFieldDefs& fields, TRUVIndexDefs& indexes)
{
    AddField(fields, "ID", AdvancedType::Integer, 0);
    AddField(fields, "F", AdvancedType::Integer, 0);
    AddField(fields, "T", AdvancedType::WideVarchar, 20);
    for (const auto& [name, column] : {std::pair{"IF", "F"}, std::pair{"IT", "T"}}) {
        TRUVIndexDef* def = indexes.AddIndexDef();
        def->Name = name;
        def->SetColumnCount(1);
        def->GetColumn(0).FieldName = column;
        def->GetColumn(0).CaseInsensitive = column[0] == 'T';
    }
}

// A cursor open on a disk table of the session, with its record buffers.
struct OpenedTable {
    TRUVLocalCursor c;
    std::vector<uint8_t> record, old;

    void Open(TRUVBaseSession& session, const char* tableName)
    {
        c.Session = &session;
        c.TableName = tableName;
        disktest::OpenWithBuffers(c, record, old);
    }
    // Stands on the record whose first field (an integer) is id, walking
    // the cursor's order, with its ID in the buffer for an edit.
    void StandOn(int32_t id)
    {
        c.SetToBOF();
        int32_t seen = -1;
        while (seen != id && c.GetRecord(CursorGetNext) == CursorRecordOK)
            c.GetFieldData(0, &seen, c.RecordBuffer);
        ASSERT_EQ(seen, id);
        StoreInt32LE(c.RecordBuffer + c.RecordDataSize, c.CurrentRecordID.PageNo);
        StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, c.CurrentRecordID.PageItemNo);
    }
};

// edit runs in a forked process on a cursor of a session of its own over
// the file, open on the table; its changes are committed when it returns.
void EditInAnotherProcess(disktest::DiskFile& file, const char* tableName,
                          const std::function<void(OpenedTable&)>& edit)
{
    const pid_t child = fork();
    if (child == 0) {
        int status = 1;
        try {
            TRUVLocalSession session;
            file.Configure(session, false);
            session.SetConnected(true);
            OpenedTable table;
            table.Open(session, tableName);
            edit(table);
            table.c.Close();
            session.SetConnected(false);
            status = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (...) {
        }
        _exit(status);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A disk table LISTED of those columns with 120 records: record i in folder
// i % 4 titled "Note nn", nn = (i * 37) % 50 + 10, written "NOTE nn" from
// record 100 on, so that records i and i + 100 share folder and title
// (equal keys in IT).
class KeyOrderList : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSqlServices();
        DefineListedTable(fields, indexes);
        creator.Session = &file.Connect();
        creator.TableName = "LISTED";
        creator.CreateTable(fields, indexes, constraints);
        Open(lister, *creator.Session);
        for (int32_t i = 0; i < 120; ++i)
            Insert(lister, i, i % 4, TitleOf(i));
        lister.c.SetIndexName("IT");
    }
    void TearDown() override
    {
        lister.c.Close();
        creator.Close();
    }

    using Listing = OpenedTable;
    static void Open(Listing& l, TRUVBaseSession& session) { l.Open(session, "LISTED"); }
    static std::string TitleOf(int32_t i)
    {
        const std::string number = std::to_string((i * 37) % 50 + 10);
        return (i < 100 ? "Note " : "NOTE ") + number;
    }
    static void Insert(Listing& l, int32_t id, int32_t folder, const std::string& title)
    {
        TRUVCursor& c = l.c;
        std::fill(l.record.begin(), l.record.end(), 0);
        c.InitRecord(c.RecordBuffer, true);
        c.SetFieldData(0, &id, c.RecordBuffer);
        c.SetFieldData(1, &folder, c.RecordBuffer);
        const std::u16string wide(title.begin(), title.end());
        c.SetFieldData(2, wide.c_str(), c.RecordBuffer);
        c.PostRecord(true);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    }
    // Stands on the record of the ID (walking the cursor's order) and
    // rewrites its folder and title.
    static void Change(Listing& l, int32_t id, int32_t folder, const std::string& title)
    {
        TRUVCursor& c = l.c;
        l.StandOn(id);
        std::copy(l.record.begin(), l.record.end(), l.old.begin());
        c.BeginEdit();
        c.SetFieldData(1, &folder, c.RecordBuffer);
        const std::u16string wide(title.begin(), title.end());
        c.SetFieldData(2, wide.c_str(), c.RecordBuffer);
        c.PostRecord(false);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    }
    // (ID, folder, title) of every record the cursor shows, in its order.
    struct Row {
        int32_t id, folder;
        std::string title;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> Rows()
    {
        std::vector<Row> rows;
        TRUVCursor& c = lister.c;
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK) {
            Row row{};
            c.GetFieldData(0, &row.id, c.RecordBuffer);
            c.GetFieldData(1, &row.folder, c.RecordBuffer);
            const uint8_t* text = nullptr;  // UTF-16, not always on an even address
            if (c.GetFieldData(2, &text, c.RecordBuffer) && text != nullptr)
                for (; LoadUInt16LE(text) != 0; text += 2)
                    row.title.push_back(char(LoadUInt16LE(text)));
            rows.push_back(row);
        }
        return rows;
    }
    // The folder listed through its filter, and what the title index gives
    // unfiltered for that folder (the order of equal titles included).
    std::vector<Row> Listed(int32_t folder)
    {
        lister.c.SetFilter("F = " + std::to_string(folder), false, true);
        std::vector<Row> rows = Rows();
        lister.c.ClearFilter();
        return rows;
    }
    std::vector<Row> Expected(int32_t folder)
    {
        std::vector<Row> rows = Rows();
        std::erase_if(rows, [&](const Row& r) { return r.folder != folder; });
        return rows;
    }
    static std::string Folded(std::string text)
    {
        for (char& ch : text)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return text;
    }
    void ExpectEveryFolderAsTheIndexGivesIt()
    {
        for (int32_t folder : {0, 1, 2, 3, 9}) {
            const std::vector<Row> listed = Listed(folder);
            EXPECT_EQ(listed, Expected(folder)) << "folder " << folder;
            for (size_t k = 1; k < listed.size(); ++k)
                EXPECT_LE(Folded(listed[k - 1].title), Folded(listed[k].title)) << folder << " " << k;
        }
    }

    void EditInAnotherProcess(const std::function<void(Listing&)>& edit)
    {
        ruv::EditInAnotherProcess(file, "LISTED", edit);
    }

    disktest::DiskFile file;
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
    TRUVLocalCursor creator;
    Listing lister;
};

TEST_F(KeyOrderList, FoldersListInTitleOrderWithEqualTitlesAsTheIndexHoldsThem)
{
    TRUVScanSearchConditionArray conditions;
    lister.c.SetFilter("F = 1", false, true);
    TRUVTableData& data = *lister.c.TableData;
    data.BuildScanConditions(&lister.c, conditions, nullptr, nullptr);
    auto extracted = SqlExpressionServices().ExtractIndexConditions(conditions, *data.IndexManager->IndexDefs);
    ASSERT_TRUE(data.OptimizeScanConditions(conditions));
    const auto choice = data.ChooseScanIndex(-2, conditions, lister.c.CurrentIndexID);
    ASSERT_GE(choice.First, 0);
    EXPECT_EQ(conditions.Item(choice.First)->IndexID, lister.c.IndexDefs.FindIndexDef("IF")->ObjectID);
    SqlExpressionServices().RestoreExtractedConditions(*extracted);
    lister.c.ClearFilter();

    const std::vector<Row> folder1 = Listed(1);
    ASSERT_EQ(folder1.size(), 30u);
    int ties = 0;
    for (size_t k = 1; k < folder1.size(); ++k)
        ties += Folded(folder1[k - 1].title) == Folded(folder1[k].title) ? 1 : 0;
    EXPECT_EQ(ties, 5);  // records 101 .. 117 step 4 beside 1 .. 17
    ExpectEveryFolderAsTheIndexGivesIt();
    EXPECT_TRUE(Listed(9).empty());

    // Equal titles inserted in the other order stand in the index as put.
    Insert(lister, 200, 1, "note 11");
    Insert(lister, 201, 1, "Note 11");
    Insert(lister, 202, 1, "NOTE 11");
    ExpectEveryFolderAsTheIndexGivesIt();
}

TEST_F(KeyOrderList, EditsOfTheOwnSessionBetweenTwoListsShow)
{
    ExpectEveryFolderAsTheIndexGivesIt();
    Listing editor;
    Open(editor, *creator.Session);
    Change(editor, 5, 2, "A first one");  // out of folder 1 into 2, first there
    Change(editor, 9, 1, "note 43");      // stays, still beside 109's "NOTE 43"
    Change(editor, 10, 1, "Zz last");     // from folder 2 into 1
    Insert(editor, 300, 1, "Note 43");
    editor.c.Close();
    ExpectEveryFolderAsTheIndexGivesIt();
    const std::vector<Row> folder1 = Listed(1);
    ASSERT_FALSE(folder1.empty());
    EXPECT_EQ(folder1.back().id, 10);
    EXPECT_EQ(Listed(2).front().id, 5);
    EXPECT_EQ(std::count_if(folder1.begin(), folder1.end(), [](const Row& r) { return r.id == 300; }), 1);
}

TEST_F(KeyOrderList, EditsOfAnotherProcessBetweenTwoListsShow)
{
    ExpectEveryFolderAsTheIndexGivesIt();
    EditInAnotherProcess([](Listing& other) {
        Change(other, 13, 3, "A moved");
        Change(other, 21, 1, "Zz renamed");
        Insert(other, 400, 1, TitleOf(1));
    });
    ExpectEveryFolderAsTheIndexGivesIt();
    const std::vector<Row> folder1 = Listed(1);
    ASSERT_FALSE(folder1.empty());
    EXPECT_EQ(folder1.back().id, 21);
    EXPECT_EQ(Listed(3).front().id, 13);
    EXPECT_EQ(std::count_if(folder1.begin(), folder1.end(), [](const Row& r) { return r.id == 400; }), 1);
}

// A filter that no index serves, in the table's own order: it lists what the
// records read one by one show, after edits of the own session and of
// another process between two lists.
TEST_F(KeyOrderList, AFilterInTheTablesOrderFollowsTheEditsBetweenTwoLists)
{
    lister.c.SetIndexName("");
    const auto listed = [&] {
        lister.c.SetFilter("T LIKE '%3%'", false, true);
        std::vector<Row> rows = Rows();
        lister.c.ClearFilter();
        return rows;
    };
    const auto expected = [&] {
        std::vector<Row> rows = Rows();
        std::erase_if(rows, [](const Row& r) { return r.title.find('3') == std::string::npos; });
        return rows;
    };
    const auto has = [](const std::vector<Row>& rows, int32_t id) {
        return std::count_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == id; });
    };
    const std::vector<Row> before = listed();
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before, expected());
    ASSERT_EQ(has(before, 5), 0);

    Listing editor;
    Open(editor, *creator.Session);
    Change(editor, 5, 2, "A 33");  // now listed
    Change(editor, before.front().id, 1, "none");  // no longer
    Insert(editor, 300, 1, "Note 3");
    editor.c.Close();
    const std::vector<Row> own = listed();
    EXPECT_EQ(own, expected());
    EXPECT_EQ(has(own, 5), 1);
    EXPECT_EQ(has(own, before.front().id), 0);
    EXPECT_EQ(has(own, 300), 1);

    EditInAnotherProcess([](Listing& other) {
        Change(other, 5, 2, "gone");
        Change(other, 7, 0, "B 3");
        Insert(other, 400, 1, "X 3");
    });
    const std::vector<Row> after = listed();
    EXPECT_EQ(after, expected());
    EXPECT_EQ(has(after, 5), 0);
    EXPECT_EQ(has(after, 7), 1);
    EXPECT_EQ(has(after, 400), 1);
}

// ----- rows kept from a record set's rebuild -----

// A disk table KEPT of ID, N (integer, NULL every fifth record), T
// (Varchar 12, the tested text), C (Varchar 8, NULL every seventh, filling
// the column every third) and W (WideVarchar 6), listed through the filter
// T LIKE '%3%' in the table's order: inside a batch the rebuild keeps the
// matching rows and the reads through the set copy them. Every list is
// checked field by field (null flags, and the bytes of the fields that are
// not NULL) against the records read one by one through a cursor without a
// filter, after edits between the rebuild and the reads.
class KeptRowsList : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSqlServices();
        AddField(fields, "ID", AdvancedType::Integer, 0);
        AddField(fields, "N", AdvancedType::Integer, 0);
        AddField(fields, "T", AdvancedType::Varchar, 12);
        AddField(fields, "C", AdvancedType::Varchar, 8);
        AddField(fields, "W", AdvancedType::WideVarchar, 6);
        session = &file.Connect();
        creator.Session = session;
        creator.TableName = "KEPT";
        creator.CreateTable(fields, indexes, constraints);
        Open(lister, *session);
        Open(reader, *session);
        for (int32_t i = 0; i < 200; ++i)
            Insert(reader, i, "row " + std::to_string(i));
        lister.c.SetFilter("T LIKE '%3%'", false, true);
    }
    void TearDown() override
    {
        lister.c.Close();
        reader.c.Close();
        creator.Close();
    }

    using Table = OpenedTable;
    static void Open(Table& t, TRUVBaseSession& on) { t.Open(on, "KEPT"); }
    static void Fill(TRUVCursor& c, int32_t id, const std::string& title)
    {
        c.InitRecord(c.RecordBuffer, true);
        c.SetFieldData(0, &id, c.RecordBuffer);
        if (id % 5 != 0) {
            const int32_t n = id * 3;
            c.SetFieldData(1, &n, c.RecordBuffer);
        }
        c.SetFieldData(2, title.c_str(), c.RecordBuffer);
        if (id % 7 != 0) {
            const std::string code = id % 3 == 0 ? "ABCDEFGH" : "c" + std::to_string(id);
            c.SetFieldData(3, code.c_str(), c.RecordBuffer);
        }
        const std::u16string wide = u"w" + std::u16string(size_t(id % 6), u'x');
        c.SetFieldData(4, wide.c_str(), c.RecordBuffer);
    }
    static void Insert(Table& t, int32_t id, const std::string& title)
    {
        std::fill(t.record.begin(), t.record.end(), 0);
        Fill(t.c, id, title);
        t.c.PostRecord(true);
        ASSERT_EQ(t.c.ErrorCode, 0) << t.c.ErrorText;
    }
    // Rewrites every field of the record of the ID but the ID.
    static void Change(Table& t, int32_t id, int32_t newLook, const std::string& title)
    {
        t.StandOn(id);
        std::copy(t.record.begin(), t.record.end(), t.old.begin());
        t.c.BeginEdit();
        Fill(t.c, newLook, title);
        t.c.SetFieldData(0, &id, t.c.RecordBuffer);
        t.c.PostRecord(false);
        ASSERT_EQ(t.c.ErrorCode, 0) << t.c.ErrorText;
    }
    static void Remove(Table& t, int32_t id)
    {
        t.StandOn(id);
        t.c.DeleteRecord();
        ASSERT_EQ(t.c.ErrorCode, 0) << t.c.ErrorText;
    }

    // A record's fields by value: the null flag of each, and the buffer
    // bytes of those that are not NULL (what a read leaves in a NULL
    // field's place is not part of the record).
    static std::string ValueOf(const TRUVCursor& c)
    {
        std::string value;
        for (int32_t i = 0; i < c.TableFieldDefs.GetCount(); ++i) {
            const TRUVFieldDef* field = c.TableFieldDefs.GetFieldDef(i);
            if (GetBufferBit(i, c.RecordBuffer)) {
                value += "|null";
                continue;
            }
            value += "|";
            value.append(reinterpret_cast<const char*>(c.RecordBuffer + field->BufferOffset),
                         size_t(field->BufferDataSize));
        }
        return value;
    }
    static std::vector<std::string> Read(TRUVCursor& c, size_t limit = SIZE_MAX)
    {
        std::vector<std::string> rows;
        c.SetToBOF();
        while (rows.size() < limit && c.GetRecord(CursorGetNext) == CursorRecordOK)
            rows.push_back(ValueOf(c));
        return rows;
    }
    // What the reads through the lister's set must give: each record of the
    // set in its order read by its ID through a cursor without a filter (a
    // record that is gone ends the reads there).
    std::vector<std::string> Expected()
    {
        std::vector<std::string> rows;
        const TRUVRecordBitmap& set = *lister.c.RecordBitmap;
        TRUVCursor& c = reader.c;
        for (int32_t i = 0; i < set.Records.Count; ++i) {
            c.SetToBOF();
            c.CurrentRecordID = set.Records.Items[size_t(i)];
            c.Bof = c.Eof = false;
            if (c.GetRecord(CursorGetCurrent) != CursorRecordOK)
                break;
            rows.push_back(ValueOf(c));
        }
        return rows;
    }
    void ExpectListAsTheRecords()
    {
        const std::vector<std::string> listed = Read(lister.c);
        EXPECT_EQ(listed, Expected());
    }
    // The records of the table whose title holds a 3.
    std::vector<std::string> Matching()
    {
        std::vector<std::string> rows;
        TRUVCursor& c = reader.c;
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK)
            if (!GetBufferBit(2, c.RecordBuffer) &&
                std::strchr(reinterpret_cast<const char*>(
                                c.RecordBuffer + c.TableFieldDefs.GetFieldDef(2)->BufferOffset),
                            '3') != nullptr)
                rows.push_back(ValueOf(c));
        return rows;
    }
    int64_t KeptCount() const { return lister.c.RecordBitmap->KeptRowCount(); }


    disktest::DiskFile file;
    TRUVLocalSession* session = nullptr;
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
    TRUVLocalCursor creator;
    Table lister, reader;
};

TEST_F(KeptRowsList, KeptRowsReadAsTheRecordsDo)
{
    lister.c.BeginBatchUpdate();
    const std::vector<std::string> listed = Read(lister.c);
    EXPECT_GT(KeptCount(), 0);
    EXPECT_EQ(KeptCount(), int64_t(listed.size()));
    EXPECT_EQ(listed, Expected());
    EXPECT_EQ(listed, Matching());
    EXPECT_EQ(Read(lister.c), listed);  // again, from the kept rows
    lister.c.EndBatchUpdate();
    // Outside a batch the set keeps nothing, and reads the same.
    lister.c.InvalidateRecordSet();
    EXPECT_EQ(Read(lister.c), listed);
    EXPECT_EQ(KeptCount(), 0);
}

// Edits of the own session between the rebuild and the reads, each on its
// own and inside a transaction (committed, or rolled back), show in the
// reads through the set.
TEST_F(KeptRowsList, OwnEditsBetweenTheRebuildAndTheReadsShow)
{
    struct Step {
        const char* name;
        std::function<void(Table&)> edit;
    };
    int32_t next = 1000;
    const std::vector<Step> steps{
        {"change of a listed record", [](Table& t) { Change(t, 13, 7, "now 33"); }},
        {"change out of the list", [](Table& t) { Change(t, 23, 8, "gone"); }},
        {"change into the list", [](Table& t) { Change(t, 14, 21, "in 3"); }},
        {"delete", [&](Table& t) { Remove(t, next - 970); }},
        {"insert", [&](Table& t) { Insert(t, next++, "new 3"); }},
    };
    for (const char* mode : {"outside a transaction", "in a committed transaction", "in a rolled back one"}) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.name) + " " + mode);
            const bool transaction = mode[0] == 'i';
            if (transaction)
                session->StartTransaction();
            lister.c.BeginBatchUpdate();
            lister.c.InvalidateRecordSet();
            const std::vector<std::string> head = Read(lister.c, 3);
            ASSERT_EQ(head.size(), 3u);
            ASSERT_GT(KeptCount(), 0);
            step.edit(reader);
            ExpectListAsTheRecords();
            if (std::string(mode).find("rolled") != std::string::npos)
                session->Rollback();
            else if (transaction)
                session->Commit(true);
            ExpectListAsTheRecords();
            lister.c.EndBatchUpdate();
            ExpectListAsTheRecords();
        }
    }
}

// Changes made in a transaction before the rebuild, rolled back after it:
// the reads through the set show the records as they are again.
TEST_F(KeptRowsList, AChangeRolledBackAfterTheRebuildDoesNotShow)
{
    const std::vector<std::string> before = Matching();
    session->StartTransaction();
    Change(reader, 13, 9, "changed 3");
    Change(reader, 12, 4, "listed now 3");
    lister.c.BeginBatchUpdate();
    lister.c.InvalidateRecordSet();
    ExpectListAsTheRecords();
    ASSERT_GT(KeptCount(), 0);
    session->Rollback();
    EXPECT_EQ(Matching(), before);
    ExpectListAsTheRecords();  // 12 listed, as it read then; 13 as before
    lister.c.EndBatchUpdate();
}

// An edit begun and cancelled changes nothing: the kept rows stay good.
TEST_F(KeptRowsList, ACancelledEditLeavesTheKeptRows)
{
    lister.c.BeginBatchUpdate();
    const std::vector<std::string> listed = Read(lister.c);
    reader.StandOn(13);
    std::copy(reader.record.begin(), reader.record.end(), reader.old.begin());
    reader.c.BeginEdit();
    Fill(reader.c, 99, "cancelled 3");
    reader.c.CancelRecord(false);
    EXPECT_EQ(Read(lister.c), listed);
    EXPECT_EQ(listed, Matching());
    lister.c.EndBatchUpdate();
}

// Another session of the process and another process change records
// between two batches that read through the same set.
TEST_F(KeptRowsList, EditsOfOtherSessionsAndProcessesBetweenBatchesShow)
{
    lister.c.BeginBatchUpdate();
    ExpectListAsTheRecords();
    ASSERT_GT(KeptCount(), 0);
    lister.c.EndBatchUpdate();

    Table other;
    Open(other, file.Connect());
    Change(other, 13, 2, "other 3");
    Remove(other, 31);
    other.c.Close();
    lister.c.BeginBatchUpdate();
    ExpectListAsTheRecords();
    lister.c.EndBatchUpdate();

    // While the batch runs, its S keeps the other session's change away
    // (what the kept rows rely on), and the reads show the records.
    lister.c.BeginBatchUpdate();
    lister.c.InvalidateRecordSet();
    ExpectListAsTheRecords();
    ASSERT_GT(KeptCount(), 0);
    Open(other, *other.c.Session);
    other.StandOn(33);
    std::copy(other.record.begin(), other.record.end(), other.old.begin());
    try {
        other.c.BeginEdit();
        Fill(other.c, 5, "during 3");
        other.c.PostRecord(false);
        ADD_FAILURE() << "another session changed a record during the batch";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 10533);
    }
    other.c.Close();
    ExpectListAsTheRecords();
    lister.c.EndBatchUpdate();

    lister.c.BeginBatchUpdate();
    lister.c.InvalidateRecordSet();
    ExpectListAsTheRecords();
    ASSERT_GT(KeptCount(), 0);
    lister.c.EndBatchUpdate();
    EditInAnotherProcess(file, "KEPT", [](Table& t) {
        Change(t, 43, 11, "elsewhere 3");
        Change(t, 53, 12, "no longer");
        Insert(t, 500, "forked 3");
    });
    lister.c.BeginBatchUpdate();
    ExpectListAsTheRecords();
    lister.c.EndBatchUpdate();
}

// A disk table NOTED of ID, F (folder, index IF), T (wide text, index IT
// without case) and M (MEMO: NULL every ninth record, written empty every
// tenth, which reads as NULL too, else a text that grows with the ID), listed folder by folder in title
// order and through a filter in the table's order. Inside a batch the
// rebuild keeps the rows, MEMO places and all: every kept row handed out
// holds only the stored item's reference in its MEMO place (never a block
// of its own), and each memo read through it is the record's. A block the
// cursor loads into its own buffer and lets go never reaches a kept row;
// a memo written between the rebuild and the reads shows.
class KeptRowsWithMemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSqlServices();
        DefineListedTable(fields, indexes);
        AddField(fields, "M", AdvancedType::Memo, 0);
        session = &file.Connect();
        creator.Session = session;
        creator.TableName = "NOTED";
        creator.CreateTable(fields, indexes, constraints);
        lister.Open(*session, "NOTED");
        writer.Open(*session, "NOTED");
        for (int32_t i = 0; i < 160; ++i) {
            std::fill(writer.record.begin(), writer.record.end(), 0);
            TRUVLocalCursor& c = writer.c;
            c.InitRecord(c.RecordBuffer, true);
            const int32_t folder = i % 4;
            c.SetFieldData(0, &i, c.RecordBuffer);
            c.SetFieldData(1, &folder, c.RecordBuffer);
            const std::string title = "Note " + std::to_string((i * 37) % 50 + 10) + (i % 3 == 0 ? " 3" : "");
            const std::u16string wide(title.begin(), title.end());
            c.SetFieldData(2, wide.c_str(), c.RecordBuffer);
            if (i % 9 != 0)
                WriteMemo(c, MemoOf(i));
            c.PostRecord(true);
            ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
        }
    }
    void TearDown() override
    {
        lister.c.Close();
        writer.c.Close();
        creator.Close();
    }

    static std::string MemoOf(int32_t id)
    {
        if (id % 10 == 0)
            return "";
        std::string memo = "memo " + std::to_string(id) + ":";
        for (int32_t k = 0; k < id * 7; ++k)
            memo.push_back(char('a' + (id + k) % 26));
        return memo;
    }
    static void WriteMemo(TRUVCursor& c, const std::string& memo)
    {
        TRUVStream* stream = c.OpenBlob(true, 3, BlobModeWrite);
        stream->Write(memo.data(), int32_t(memo.size()));
        stream->Modified = 1;
        c.CloseBlob(3);
    }
    static std::string ReadMemo(TRUVCursor& c)
    {
        if (GetBufferBit(3, c.RecordBuffer))
            return "(null)";
        TRUVStream* stream = c.OpenBlob(false, 3, BlobModeRead);
        std::string memo(size_t(stream->GetSize()), '\0');
        const int32_t read = memo.empty() ? 0 : stream->Read(memo.data(), int32_t(memo.size()));
        c.CloseBlob(3);
        memo.resize(size_t(read));
        return memo;
    }
    static std::string Expected(int32_t id) { return id % 9 == 0 || id % 10 == 0 ? "(null)" : MemoOf(id); }

    // The IDs the lister shows, each memo checked against the record's and
    // each kept row handed out checked to own no block; kept counts the
    // reads a kept row served.
    std::vector<int32_t> List(int64_t& kept)
    {
        std::vector<int32_t> ids;
        TRUVLocalCursor& c = lister.c;
        const TRUVRecordBitmap& set = *c.RecordBitmap;
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK) {
            int32_t id = -1;
            c.GetFieldData(0, &id, c.RecordBuffer);
            ids.push_back(id);
            if (const uint8_t* row = set.KeptRowOfLastServed(c.CurrentRecordID)) {
                ++kept;
                EXPECT_FALSE(c.TableData->OwnsBlobBlock(row)) << id;
                EXPECT_FALSE(c.TableData->OwnsBlobBlock(c.RecordBuffer)) << id;
            }
            EXPECT_EQ(ReadMemo(c), memos.count(id) ? memos[id] : Expected(id)) << id;
        }
        return ids;
    }
    // What the lister must show: the table in the cursor's order, read
    // through a cursor without a filter, kept to what passes.
    std::vector<int32_t> Unfiltered(const std::function<bool(int32_t id)>& passes)
    {
        std::vector<int32_t> ids;
        TRUVLocalCursor& c = writer.c;
        c.SetIndexName(lister.c.CurrentIndexID >= 0 ? "IT" : "");
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK) {
            int32_t id = -1;
            c.GetFieldData(0, &id, c.RecordBuffer);
            if (passes(id))
                ids.push_back(id);
        }
        c.SetIndexName("");
        return ids;
    }

    disktest::DiskFile file;
    TRUVLocalSession* session = nullptr;
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
    TRUVLocalCursor creator;
    OpenedTable lister, writer;
    std::map<int32_t, std::string> memos;  // memos rewritten by a test
};

TEST_F(KeptRowsWithMemo, FoldersListedInTitleOrderReadTheirMemosFromKeptRows)
{
    lister.c.SetIndexName("IT");
    for (int32_t folder = 0; folder < 4; ++folder) {
        SCOPED_TRACE(folder);
        lister.c.SetFilter("F = " + std::to_string(folder), false, true);
        lister.c.BeginBatchUpdate();
        int64_t kept = 0;
        const std::vector<int32_t> listed = List(kept);
        EXPECT_EQ(listed, Unfiltered([&](int32_t id) { return id % 4 == folder; }));
        EXPECT_EQ(kept, int64_t(listed.size()));
        EXPECT_EQ(lister.c.RecordBitmap->KeptRowCount(), int64_t(listed.size()));
        lister.c.EndBatchUpdate();
    }
    lister.c.ClearFilter();
}

TEST_F(KeptRowsWithMemo, AFilterInTheTablesOrderReadsItsMemosFromKeptRows)
{
    lister.c.SetFilter("T LIKE '%3%'", false, true);
    lister.c.BeginBatchUpdate();
    int64_t kept = 0;
    const std::vector<int32_t> listed = List(kept);
    ASSERT_GT(listed.size(), 20u);
    EXPECT_EQ(kept, int64_t(listed.size()));
    lister.c.EndBatchUpdate();
    // Outside a batch nothing is kept, and the list reads the same.
    lister.c.InvalidateRecordSet();
    kept = 0;
    EXPECT_EQ(List(kept), listed);
    EXPECT_EQ(kept, 0);
}

// The lister loads a memo block of its own into its buffer (an edit it
// cancels) in the middle of the list: the next kept rows are copied over
// a buffer that owned a block, and still own none; a memo written by
// another cursor of the session drops the kept rows, and the new memo shows.
TEST_F(KeptRowsWithMemo, ABlockTheCursorLoadedNeverReachesAKeptRow)
{
    lister.c.SetIndexName("IT");
    lister.c.SetFilter("F = 1", false, true);
    lister.c.BeginBatchUpdate();
    TRUVLocalCursor& c = lister.c;
    c.SetToBOF();
    int64_t kept = 0;
    std::vector<int32_t> head;
    for (int k = 0; k < 5 && c.GetRecord(CursorGetNext) == CursorRecordOK; ++k) {
        int32_t id = -1;
        c.GetFieldData(0, &id, c.RecordBuffer);
        head.push_back(id);
        kept += c.RecordBitmap->KeptRowOfLastServed(c.CurrentRecordID) != nullptr ? 1 : 0;
    }
    ASSERT_EQ(kept, 5);
    StoreInt32LE(c.RecordBuffer + c.RecordDataSize, c.CurrentRecordID.PageNo);
    StoreUInt16LE(c.RecordBuffer + c.RecordDataSize + 4, c.CurrentRecordID.PageItemNo);
    std::copy(lister.record.begin(), lister.record.end(), lister.old.begin());
    c.BeginEdit();
    WriteMemo(c, "a memo never posted");
    EXPECT_TRUE(c.TableData->OwnsBlobBlock(c.RecordBuffer));
    c.CancelRecord(false);
    EXPECT_FALSE(c.TableData->OwnsBlobBlock(c.RecordBuffer));
    kept = 0;
    const std::vector<int32_t> listed = List(kept);
    EXPECT_EQ(listed, Unfiltered([](int32_t id) { return id % 4 == 1; }));
    EXPECT_EQ(kept, int64_t(listed.size()));

    // A memo of a listed record rewritten between the rebuild and the reads.
    const int32_t changed = listed[3];
    writer.StandOn(changed);
    std::copy(writer.record.begin(), writer.record.end(), writer.old.begin());
    writer.c.BeginEdit();
    memos[changed] = "rewritten memo of " + std::to_string(changed);
    WriteMemo(writer.c, memos[changed]);
    writer.c.PostRecord(false);
    ASSERT_EQ(writer.c.ErrorCode, 0) << writer.c.ErrorText;
    kept = 0;
    EXPECT_EQ(List(kept), listed);
    EXPECT_EQ(kept, 0);
    lister.c.EndBatchUpdate();
    lister.c.ClearFilter();
}

// A record whose entry is missing from the order index: among records of
// equal keys it cannot be placed (11331); a record of a key of its own is
// placed by that key and listed.
TEST(KeyOrderListDamage, ARecordMissingFromTheOrderIndexIsReportedWhereItMustBePlaced)
{
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
    DefineListedTable(fields, indexes);
    MemoryTable table("DAMAGED", fields, indexes, constraints);
    TRUVLocalCursor& c = table.cursor;
    const std::vector<std::u16string> titles{u"b", u"a", u"B", u"c", u"d"};
    for (int32_t i = 0; i < 5; ++i) {
        c.InitRecord(c.RecordBuffer, false);
        const int32_t folder = i < 4 ? 0 : 1;
        c.SetFieldData(0, &i, c.RecordBuffer);
        c.SetFieldData(1, &folder, c.RecordBuffer);
        c.SetFieldData(2, titles[size_t(i)].c_str(), c.RecordBuffer);
        c.PostRecord(true);
        ASSERT_EQ(c.ErrorCode, 0) << c.ErrorText;
    }
    c.SetIndexName("IT");
    const auto ids = [&] {
        std::vector<int32_t> seen;
        c.SetToBOF();
        while (c.GetRecord(CursorGetNext) == CursorRecordOK) {
            int32_t id = -1;
            c.GetFieldData(0, &id, c.RecordBuffer);
            seen.push_back(id);
        }
        return seen;
    };
    const std::vector<int32_t> whole = ids();
    ASSERT_EQ(whole.size(), 5u);
    const auto dropEntry = [&](int32_t id) {
        c.ClearFilter();
        c.SetToBOF();
        int32_t seen = -1;
        while (seen != id && c.GetRecord(CursorGetNext) == CursorRecordOK)
            c.GetFieldData(0, &seen, c.RecordBuffer);
        ASSERT_EQ(seen, id);
        c.TableData->IndexManager->GetIndex(c.CurrentIndexID)->DeleteKey(&c);
    };

    dropEntry(3);  // "c": a key of its own
    c.SetFilter("F = 0", false, true);
    EXPECT_EQ(ids(), (std::vector<int32_t>{whole[0], whole[1], whole[2], 3}));

    dropEntry(2);  // "B", equal to record 0's "b"
    c.SetFilter("F = 0", false, true);
    try {
        ids();
        ADD_FAILURE() << "the missing entry went unreported";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 11331);
    }
    c.SetFilter("F = 1", false, true);
    EXPECT_EQ(ids(), std::vector<int32_t>{4});
}

}  // namespace
}  // namespace ruv

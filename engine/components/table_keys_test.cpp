// Tests of the table component's index choice, key searches, key ranges,
// master-detail links and autoincrement values on disk tables. Key searches
// and ranges are checked against a std::multimap model of the index.
#include "engine/components/table.h"

#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/components/component_defs.h"
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "base/dataset/data_links.h"
#include "base/dataset/database_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace ruv {
namespace {


// Counts the notices a data source passes on.
class CountingLink : public TDataLink {
public:
    // The tests add both counters together, so either kind of notice counts as movement of the
    // data set.
    int changes = 0;
    int scrolls = 0;

protected:
    // Neither override passes the notice on to the base class.
    void DataSetChanged() override { ++changes; }
    void DataSetScrolled(int) override { ++scrolls; }
};

class TableKeys : public DiskTableTest {
protected:
    // Visits the rows the table shows at the moment, under its current index and range, and leaves
    // it at Eof. A test that cares about the position has to read it before the walk.
    static std::vector<int> Walk(TRUVTable& table)
    {
        std::vector<int> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids.push_back(table.FieldByName("ID")->AsInteger());
        return ids;
    }

    // For checks where several rows share a key and their order among themselves is not fixed.
    static std::vector<int> SortedWalk(TRUVTable& table)
    {
        std::vector<int> ids = Walk(table);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

};

// The key of index BY_KEY: K1 integer, K2 integer, K3 varchar.
using Key = std::tuple<int, int, std::string>;

// Runs on a disk database (true) and on the in-memory one (false).
class KeyModel : public TableKeys, public ::testing::WithParamInterface<bool> {
protected:
    bool OnDisk() const { return GetParam(); }
    // The disk name has to match the one Fill hands to DiskDatabase; the in-memory run creates no
    // database at all.
    const char* DatabaseName() const { return OnDisk() ? "KEYS" : "MEMORY"; }

    // Random rows with many duplicate keys; the model maps each key to its
    // IDs. Rows of equal keys follow the engine's record order, so the
    // checks compare keys in order and IDs per key.
    TRUVTable& Fill()
    {
        // A null pointer marks the in-memory run, which also skips the transaction around the
        // inserts.
        TRUVDatabase* database = OnDisk() ? &DiskDatabase("KEYS") : nullptr;
        TRUVTable& table = Table(DatabaseName(), "ROWS");
        table.FieldDefs().Add("ID", ftInteger, 0, true);
        table.FieldDefs().Add("K1", ftInteger, 0, true);
        table.FieldDefs().Add("K2", ftInteger, 0, true);
        table.FieldDefs().Add("K3", ftString, 4, true);
        // The index has to accept duplicates: 400 rows share at most 8 * 4 * 3 = 96 different
        // keys.
        table.IndexDefs().Add("BY_KEY", "K1;K2;K3", 0);
        table.CreateTable();
        table.Open();
        // One transaction, so the file is written once.
        if (database != nullptr)
            database->StartTransaction();
        // A fixed seed gives the same rows on every run, so a failing probe can be repeated.
        std::mt19937 random(20261217);
        for (int id = 1; id <= 400; ++id) {
            // K1 is 0 to 7, K2 0 to 3 and K3 "a" to "c". The braces fix the order of the three
            // draws from left to right, which keeps the rows the same with every compiler.
            const Key key{int(random() % 8), int(random() % 4), std::string(1, char('a' + random() % 3))};
            table.Append();
            table.FieldByName("ID")->SetAsInteger(id);
            table.FieldByName("K1")->SetAsInteger(std::get<0>(key));
            table.FieldByName("K2")->SetAsInteger(std::get<1>(key));
            table.FieldByName("K3")->SetAsString(std::get<2>(key));
            table.Post();
            // Entered after Post, so the model holds only rows that the table accepted.
            model_.emplace(key, id);
        }
        if (database != nullptr)
            database->Commit();
        // Seeks and ranges work on the active index, so it is chosen here for all tests of the
        // fixture.
        table.SetIndexName("BY_KEY");
        return table;
    }

    using Row = std::pair<Key, int>;

    // The model rows that pass, in key order.
    std::vector<Row> Select(const std::function<bool(const Key&)>& passes) const
    {
        // The multimap is walked in tuple order, K1 before K2 before K3, which is the field order
        // of BY_KEY. The result can therefore be compared with the table row by row.
        std::vector<Row> rows;
        for (const auto& [key, id] : model_)
            if (passes(key))
                rows.push_back({key, id});
        return rows;
    }

    // Reads the current row, so the table must be standing on one.
    static Key KeyOf(TRUVTable& table)
    {
        return Key{table.FieldByName("K1")->AsInteger(), table.FieldByName("K2")->AsInteger(),
                   table.FieldByName("K3")->AsString()};
    }

    static std::vector<Row> Rows(TRUVTable& table)
    {
        std::vector<Row> rows;
        for (table.First(); !table.Eof(); table.Next())
            rows.push_back({KeyOf(table), table.FieldByName("ID")->AsInteger()});
        return rows;
    }

    // The table shows exactly the expected rows with their keys in order
    // (rows of equal keys in any order).
    static void ExpectRows(std::vector<Row> shown, std::vector<Row> expected)
    {
        // A size mismatch ends this function at once, which keeps expected[i] below within bounds.
        // It does not end the calling test, which goes on with its next probe.
        ASSERT_EQ(shown.size(), expected.size());
        // Key order is checked first, because the sorting below destroys the order in which the
        // table showed the rows.
        for (size_t i = 0; i < shown.size(); ++i)
            ASSERT_EQ(shown[i].first, expected[i].first) << "row " << i << " out of key order";
        // Pairs sort by key and then by ID, so rows of equal keys line up on both sides whatever
        // order the engine gave them.
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
    }

    // Fills whichever key buffer is being edited: the lookup key after StartKeyEntry, a range
    // bound after BeginRangeLow or BeginRangeHigh.
    static void EnterKey(TRUVTable& table, const Key& key)
    {
        table.FieldByName("K1")->SetAsInteger(std::get<0>(key));
        table.FieldByName("K2")->SetAsInteger(std::get<1>(key));
        table.FieldByName("K3")->SetAsString(std::get<2>(key));
    }

    // Filled by Fill alone. The test framework builds a new fixture for each test, so it starts
    // empty every time.
    std::multimap<Key, int> model_;
};

// Each probe seeks with one, two and three leading key fields and compares the outcome with the
// model rows that match on those same fields.
TEST_P(KeyModel, SeekKeyValuesFindsTheFirstRowOfTheModel)
{
    TRUVTable& table = Fill();
    std::mt19937 random(7);
    for (int probe = 0; probe < 60; ++probe) {
        // Each part can go one step past what Fill stores: K1 can be 8, K2 can be 4 and K3 can be
        // "d". Such keys are bound to miss, so both outcomes can come up.
        const Key key{int(random() % 9), int(random() % 5), std::string(1, char('a' + random() % 4))};
        for (int used = 1; used <= 3; ++used) {
            std::vector<TVariant> values{TVariant::FromInteger(std::get<0>(key))};
            if (used >= 2)
                values.push_back(TVariant::FromInteger(std::get<1>(key)));
            if (used == 3)
                values.push_back(TVariant::FromString(std::get<2>(key)));
            // Fields beyond the used ones are ignored. With key (3, 1, "b") and two fields used, a
            // row (3, 1, "c") matches; with three used it does not.
            auto matches = [&](const Key& row) {
                return std::get<0>(row) == std::get<0>(key) && (used < 2 || std::get<1>(row) == std::get<1>(key)) &&
                       (used < 3 || std::get<2>(row) == std::get<2>(key));
            };
            const std::vector<Row> matching = Select(matches);
            // Starting from the first row gives a known position, which a failed seek must leave
            // unchanged.
            table.First();
            const int before = table.FieldByName("ID")->AsInteger();
            const bool found = table.SeekKeyValues(values);
            SCOPED_TRACE("probe " + std::to_string(probe) + " over " + std::to_string(used) + " fields");
            // A wrong result ends the test here, since the position checks below depend on it.
            ASSERT_EQ(found, !matching.empty());
            if (!found) {
                EXPECT_EQ(table.FieldByName("ID")->AsInteger(), before);
                continue;
            }
            // A matching row, and the first of them in index order.
            const Row at{KeyOf(table), table.FieldByName("ID")->AsInteger()};
            EXPECT_TRUE(matches(at.first));
            EXPECT_NE(std::find(matching.begin(), matching.end(), at), matching.end());
            // Stepping back proves that no earlier row matches. If the match is the very first
            // row, there is nothing before it and Bof is true; the row is then not compared, as it
            // would still be the match itself.
            table.Prior();
            EXPECT_TRUE(table.Bof() || !matches(KeyOf(table)));
        }
    }
    // The same through StartKeyEntry and SeekKey, all fields.
    const Key lastKey = model_.rbegin()->first;
    // Moves away from the largest key, so that reaching it below is the work of the seek.
    table.First();
    table.StartKeyEntry();
    EXPECT_EQ(table.State(), TDataSetState::dsSetKey);
    EnterKey(table, lastKey);
    // SeekKey itself ends key entry; no Post is needed before it, and the state is back to
    // browsing afterwards.
    EXPECT_TRUE(table.SeekKey());
    EXPECT_EQ(table.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(KeyOf(table), lastKey);
    // The last key can belong to several rows. A different key one step back shows that the seek
    // stopped at the first of them.
    table.Prior();
    EXPECT_NE(KeyOf(table), lastKey);
}

TEST_P(KeyModel, RangesShowExactlyTheModelRows)
{
    TRUVTable& table = Fill();
    std::mt19937 random(11);
    auto randomKey = [&] {
        // K1 up to 8 and K2 up to 4 go past the stored values, so bounds need not be keys that
        // exist.
        return Key{int(random() % 9), int(random() % 5), std::string(1, char('a' + random() % 3))};
    };
    for (int probe = 0; probe < 40; ++probe) {
        Key low = randomKey();
        // The bounds are put in order here; a reversed range is tried separately further down.
        Key high = randomKey();
        if (high < low)
            std::swap(low, high);
        // Four probes in a row cover all combinations: 0 includes both ends, 1 leaves out the low
        // end, 2 the high end and 3 both. The 40 probes give ten of each.
        const bool lowExclusive = probe % 2 == 1;
        const bool highExclusive = probe % 4 >= 2;
        // Each bound is a key edit of its own that Post completes, and its exclusive flag is set
        // while that edit is open. ApplyKeyRange then puts both into effect.
        table.BeginRangeLow();
        table.SetKeyExclusive(lowExclusive);
        EnterKey(table, low);
        table.Post();
        table.BeginRangeHigh();
        table.SetKeyExclusive(highExclusive);
        EnterKey(table, high);
        table.Post();
        table.ApplyKeyRange();
        SCOPED_TRACE("probe " + std::to_string(probe));
        // Tuples compare field by field, so the model's test treats a bound as one composite key,
        // not as three separate limits. Between (2, 3, "a") and (4, 0, "b"), a row (3, 1, "c")
        // passes although its K3 lies above both.
        ExpectRows(Rows(table), Select([&](const Key& key) {
                       return (lowExclusive ? key > low : key >= low) && (highExclusive ? key < high : key <= high);
                   }));
    }
    // Leading fields only: K1 between two values, both ends included.
    for (const auto& [low, high] : {std::pair{2, 4}, std::pair{0, 0}, std::pair{7, 9}, std::pair{5, 3}}) {
        table.CheckBrowseMode();
        // With K1 alone given, K2 and K3 do not limit the range: 2..4 shows every row whose K1 is
        // 2, 3 or 4. The other pairs try a single value, an upper end beyond the largest stored K1
        // of 7, and a reversed range 5..3, which must show nothing.
        table.FillKeyBuffer(TRUVDataSet::kiRangeStart, {TVariant::FromInteger(low)});
        table.FillKeyBuffer(TRUVDataSet::kiRangeEnd, {TVariant::FromInteger(high)});
        table.ApplyKeyRange();
        SCOPED_TRACE(std::to_string(low) + ".." + std::to_string(high));
        ExpectRows(Rows(table),
                   Select([&](const Key& key) { return std::get<0>(key) >= low && std::get<0>(key) <= high; }));
    }
    // The range before this one was the empty 5..3, so all 400 rows have to come back.
    table.ClearKeyRange();
    ExpectRows(Rows(table), Select([](const Key&) { return true; }));
}

TEST_P(KeyModel, TheSameRangeAgainDoesNotMoveTheTable)
{
    TRUVTable& table = Fill();
    TDataSource source;
    source.SetDataSet(&table);
    CountingLink link;
    link.SetDataSource(&source);
    // Only fills the two bounds; each caller applies them itself.
    auto enterRange = [&] {
        table.FillKeyBuffer(TRUVDataSet::kiRangeStart, {TVariant::FromInteger(2)});
        table.FillKeyBuffer(TRUVDataSet::kiRangeEnd, {TVariant::FromInteger(5)});
    };
    enterRange();
    table.ApplyKeyRange();
    // Moves off the first row of the range, since a needless return to the start would go
    // unnoticed from there.
    table.MoveBy(3);
    const int at = table.FieldByName("ID")->AsInteger();
    link.changes = link.scrolls = 0;
    enterRange();
    table.ApplyKeyRange();
    EXPECT_EQ(link.changes + link.scrolls, 0);
    EXPECT_EQ(table.FieldByName("ID")->AsInteger(), at);
    // False reports that the cursor already has this range.
    EXPECT_FALSE(table.PushRangeToCursor());
    // A different range is applied and starts at its first row.
    table.FillKeyBuffer(TRUVDataSet::kiRangeEnd, {TVariant::FromInteger(6)});
    // Only the upper bound was replaced. The lower one is still 2, so the range goes from 2..5 to
    // 2..6.
    table.ApplyKeyRange();
    EXPECT_GT(link.changes + link.scrolls, 0);
    EXPECT_TRUE(table.Bof());
    // Detached while the link and the source both still exist.
    link.SetDataSource(nullptr);
}

TEST_P(KeyModel, IndexFieldsAndKeyRefusals)
{
    TRUVTable& table = Fill();
    // Positions count the fields of the index, not those of the table: 0 is K1 although ID is the
    // table's first field.
    EXPECT_EQ(table.IndexFieldAt(0)->FieldName(), "K1");
    EXPECT_EQ(table.IndexFieldAt(2)->FieldName(), "K3");
    for (int outside : {-1, 3})
        EXPECT_TRUE(Contains(DatabaseErrorOf([&] { table.IndexFieldAt(outside); }), "Field index out of range"));
    // An index field without a field object cannot take a key value.
    TRUVTable& partial = Table(DatabaseName(), "ROWS");
    // A field object made before opening limits the table to that field, so BY_KEY is active while
    // K1 to K3 have no field objects.
    auto* id = new TIntegerField(&partial);
    id->SetFieldName("ID");
    id->SetDataSet(&partial);
    partial.SetIndexName("BY_KEY");
    partial.Open();
    EXPECT_TRUE(Contains(DatabaseErrorOf([&] { partial.IndexFieldAt(1); }), "Cannot access index field 'K2'"));
    partial.Close();
    // Leaving key entry without committing restores the buffer.
    table.FillKeyBuffer(TRUVDataSet::kiLookup, {TVariant::FromInteger(3)});
    table.StartKeyEntry();
    table.FieldByName("K1")->SetAsInteger(6);
    table.EndKeyEdit(false);
    // Entering and leaving key entry once more without a change must keep the stored key as well.
    table.StartKeyEntry();
    table.EndKeyEdit(false);
    EXPECT_TRUE(table.SeekKey());
    // A seek for the abandoned 6 could succeed too, so the K1 of the row found is what shows that
    // 3 was restored.
    EXPECT_EQ(table.FieldByName("K1")->AsInteger(), 3);
    // Natural order has no index to fill a key for.
    table.SetIndexName("");
    EXPECT_TRUE(Contains(DatabaseErrorOf([&] { table.SeekKeyValues({TVariant::FromInteger(1)}); }),
                         "No index currently active"));
    // On a closed table each of these operations raises an error code of its own, so the pairs
    // also tell the refusals apart.
    table.Close();
    for (const auto& [code, operation] : std::vector<std::pair<int, std::function<void()>>>{
             {10286, [&] { table.StartKeyEntry(); }},
             {10290, [&] { table.SeekKey(); }},
             {10296, [&] { table.PushRangeToCursor(); }},
             {11382, [&] { table.FindIndexOfFields({"K1"}, {"ASC"}, {""}); }}})
        EXPECT_EQ(EngineErrorOf(operation), code);
}

// The suffix replaces the default parameter index in the test names, so a failure shows which
// database it ran on.
INSTANTIATE_TEST_SUITE_P(DiskAndMemory, KeyModel, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Disk" : "Memory"; });

TEST_F(TableKeys, IndexChoiceByNameOrFieldList)
{
    DiskDatabase("CHOICE");
    TRUVTable& table = Table("CHOICE", "ITEMS");
    table.FieldDefs().Add("ID", ftInteger, 0, true);
    table.FieldDefs().Add("CODE", ftInteger, 0, false);
    table.FieldDefs().Add("NOTE", ftString, 10, false);
    table.IndexDefs().Add("BY_CODE", "CODE", 0);
    table.CreateTable();
    table.Open();
    for (int id = 1; id <= 5; ++id) {
        table.Append();
        table.FieldByName("ID")->SetAsInteger(id);
        // CODE falls as ID rises, from 9 for ID 1 to 5 for ID 5. The first row is therefore ID 5
        // by CODE and ID 1 in natural order, which shows the order in use.
        table.FieldByName("CODE")->SetAsInteger(10 - id);
        table.Post();
    }
    TDataSource source;
    source.SetDataSet(&table);
    CountingLink link;
    link.SetDataSource(&source);
    struct Step {
        bool byFieldList;
        const char* value;
        const char* name;        // what IndexName reads afterwards
        const char* fieldNames;  // what IndexFieldNames reads afterwards
        // True if the choice must send at least one notice to linked controls.
        bool resyncs;
        int firstID;
    };
    // The steps build on each other and their order matters. Repeating a choice must stay silent,
    // while going from the index name to the field list counts as a change although both lead to
    // BY_CODE. Setting one property clears the other.
    const Step steps[] = {
        {false, "BY_CODE", "BY_CODE", "", true, 5},
        {false, "BY_CODE", "BY_CODE", "", false, 5},
        {true, "CODE", "", "CODE", true, 5},
        {true, "CODE", "", "CODE", false, 5},
        {false, "", "", "", true, 1},
        {true, "CODE", "", "CODE", true, 5},
        {true, "", "", "", true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.byFieldList ? "field list " : "name ") + step.value);
        link.changes = link.scrolls = 0;
        if (step.byFieldList)
            table.SetIndexFieldNames(step.value);
        else
            table.SetIndexName(step.value);
        EXPECT_EQ(table.IndexName(), step.name);
        EXPECT_EQ(table.IndexFieldNames(), step.fieldNames);
        // Checked before First below, which moves the table and could send notices of its own.
        EXPECT_EQ(link.changes + link.scrolls > 0, step.resyncs);
        table.First();
        EXPECT_EQ(table.FieldByName("ID")->AsInteger(), step.firstID);
    }
    // No index covers NOTE, so the list is refused, and the property keeps what the last step left
    // in it.
    EXPECT_FALSE(DatabaseErrorOf([&] { table.SetIndexFieldNames("NOTE"); }).empty());
    EXPECT_EQ(table.IndexFieldNames(), "");
    EXPECT_EQ(table.FindIndexOfFields({"CODE"}, {"ASC"}, {""}), "BY_CODE");
    EXPECT_EQ(table.FindIndexOfFields({"NOTE"}, {"ASC"}, {""}), "");
    link.SetDataSource(nullptr);
}

// Builds both tables first, then opens them as a linked pair in which the detail shows only the
// rows whose MID equals the master's REF.
class MasterDetail : public TableKeys {
protected:
    // MASTERS: ID integer, REF largeint (null in row 4). DETAILS: ID
    // integer, MID largeint, indexed; rows for REF values 10, 20 and 0, a
    // null MID, none for 30.
    void SetUp() override
    {
        TableKeys::SetUp();
        DiskDatabase("MD");
        TRUVTable& masters = Table("MD", "MASTERS");
        masters.FieldDefs().Add("ID", ftInteger, 0, true);
        masters.FieldDefs().Add("REF", ftLargeint, 0, false);
        masters.CreateTable();
        masters.Open();
        // -1 stands for null: the check below leaves the field unset. Zero has to stay an ordinary
        // value, because the tests tell it from null.
        const int64_t refs[] = {10, 20, 30, -1};
        for (int i = 0; i < 4; ++i) {
            masters.Append();
            masters.FieldByName("ID")->SetAsInteger(i + 1);
            if (refs[i] >= 0)
                masters.FieldByName("REF")->SetAsLargeInt(refs[i]);
            masters.Post();
        }
        masters.Close();
        TRUVTable& details = Table("MD", "DETAILS");
        details.FieldDefs().Add("ID", ftInteger, 0, true);
        details.FieldDefs().Add("MID", ftLargeint, 0, false);
        details.IndexDefs().Add("BY_MID", "MID", 0);
        details.CreateTable();
        details.Open();
        // IDs count up from 101, so 10 belongs to 102 and 106, 20 to 101, 104 and 107, 0 to 103
        // and 108, and the null to 105.
        const int64_t mids[] = {20, 10, 0, 20, -1, 10, 20, 0};
        for (int i = 0; i < 8; ++i) {
            details.Append();
            details.FieldByName("ID")->SetAsInteger(101 + i);
            if (mids[i] >= 0)
                details.FieldByName("MID")->SetAsLargeInt(mids[i]);
            details.Post();
        }
        details.Close();
        master_ = &Table("MD", "MASTERS");
        detail_ = &Table("MD", "DETAILS");
        source_.SetDataSet(master_);
        // The master field REF is matched against the field of the active index, so BY_MID is what
        // ties it to MID.
        detail_->SetIndexName("BY_MID");
        detail_->SetMasterSource(&source_);
        detail_->SetMasterFields("REF");
        // The master opens first, so the detail has a current master row to follow when it opens.
        master_->Open();
        detail_->Open();
    }
    void TearDown() override
    {
        // The detail is closed and unlinked first, so it no longer refers to source_ when the
        // fixture is destroyed.
        detail_->Close();
        detail_->SetMasterSource(nullptr);
        master_->Close();
        TableKeys::TearDown();
    }

    TDataSource source_;
    TRUVTable* master_ = nullptr;
    TRUVTable* detail_ = nullptr;
};

TEST_F(MasterDetail, DetailFollowsItsMaster)
{
    struct Expect {
        int masterID;
        std::vector<int> details;
    };
    // A null large-integer REF selects the null MID row, not the zeros.
    // Rows of equal keys come in the engine's record order, so the rows are
    // compared as sets, and the detail stands on the first of them.
    for (const Expect& expect : {Expect{1, {102, 106}}, Expect{2, {101, 104, 107}}, Expect{3, {}},
                                 Expect{4, {105}}, Expect{2, {101, 104, 107}}}) {
        // Only the master is moved; the detail has to follow through the link without a call of
        // its own. Master 2 comes twice to show that its rows return after the empty and the null
        // selection.
        master_->First();
        master_->MoveBy(expect.masterID - 1);
        ASSERT_EQ(master_->FieldByName("ID")->AsInteger(), expect.masterID);
        SCOPED_TRACE("master " + std::to_string(expect.masterID));
        // Position and Bof are read before SortedWalk, which moves the detail to its end. Zero
        // stands for an empty detail, as the IDs start at 101.
        const int shownFirst = detail_->IsEmpty() ? 0 : detail_->FieldByName("ID")->AsInteger();
        const bool atFirst = detail_->Bof();
        const std::vector<int> shown = SortedWalk(*detail_);
        EXPECT_EQ(shown, expect.details);
        if (!expect.details.empty()) {
            EXPECT_TRUE(atFirst);
            detail_->First();
            EXPECT_EQ(shownFirst, detail_->FieldByName("ID")->AsInteger());
        }
    }
    // A new detail row takes the master's key.
    master_->First();
    detail_->Append();
    // MID is filled in as soon as the row is appended, before Post and without the test setting
    // it.
    EXPECT_EQ(detail_->FieldByName("MID")->AsLargeInt(), 10);
    detail_->FieldByName("ID")->SetAsInteger(109);
    detail_->Post();
    EXPECT_EQ(SortedWalk(*detail_), (std::vector<int>{102, 106, 109}));
    // A disabled master link drops the range.
    source_.SetEnabled(false);
    // All rows show: the eight from SetUp, including the one with a null MID, and the one just
    // added.
    EXPECT_EQ(SortedWalk(*detail_).size(), 9u);
    source_.SetEnabled(true);
    EXPECT_EQ(SortedWalk(*detail_), (std::vector<int>{102, 106, 109}));
}

TEST_F(MasterDetail, CircularLinksAreRefused)
{
    TDataSource detailSource;
    detailSource.SetDataSet(detail_);
    TDataSource ownSource;
    ownSource.SetDataSet(master_);
    // The detail already follows master_ through source_, so making the master follow the detail
    // would close the loop.
    EXPECT_TRUE(Contains(DatabaseErrorOf([&] { master_->SetMasterSource(&detailSource); }),
                         "Circular datalinks are not allowed"));
    // The refusal must leave both ends as they were: the master without a source and the detail
    // still linked.
    EXPECT_EQ(master_->MasterSource(), nullptr);
    EXPECT_EQ(detail_->MasterSource(), &source_);
    EXPECT_EQ(detail_->MasterFields(), "REF");
}

TEST(TableProgress, DoProgressReportsToOnProgress)
{
    TRUVTable table;
    bool abort = false;
    table.DoProgress(TRUVTableOperation::tbopImport, abort, 10);  // nothing assigned: nothing happens
    std::vector<int32_t> seen;
    // The handler receives the caller's abort flag by reference, so what it stores in stop is what
    // the caller reads after DoProgress.
    table.OnProgress = [&](TComponent& sender, int32_t progress, TRUVTableOperation operation, bool& stop) {
        EXPECT_EQ(&sender, &table);
        EXPECT_EQ(operation, TRUVTableOperation::tbopRepair);
        seen.push_back(progress);
        stop = progress >= 50;
    };
    // 49.9 arrives as 49: the fraction is cut off, not rounded, so the stop limit of 50 is reached
    // only by the last call.
    for (double progress : {0.0, 49.9, 50.0}) {
        table.DoProgress(TRUVTableOperation::tbopRepair, abort, progress);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 49, 50}));
    EXPECT_TRUE(abort);
}

TEST_F(TableKeys, LastAutoincValueFollowsAppendsAndSurvivesReopening)
{
    TRUVDatabase& database = DiskDatabase("AUTO");
    TRUVTable& table = Table("AUTO", "COUNTED");
    TRUVAdvFieldDef* id = table.AdvFieldDefs().Add();
    id->Name = "ID";
    id->DataType = AdvancedType::AutoIncInteger;
    id->AutoincInitialValue = 100;
    TRUVAdvFieldDef* note = table.AdvFieldDefs().Add();
    note->Name = "NOTE";
    note->DataType = AdvancedType::Varchar;
    note->Size = 10;
    table.CreateTable();
    table.Open();
    for (int i = 0; i < 3; ++i) {
        table.Append();
        table.FieldByName("NOTE")->SetAsString("n");
        table.Post();
    }
    // The last value is the one this session's appends drew.
    table.Last();
    // Read from the last row instead of being worked out from the initial value, so the check
    // compares the two ways of getting the same number.
    const int64_t afterAppends = table.FieldByName("ID")->AsLargeInt();
    EXPECT_EQ(table.GetLastAutoincValue("ID"), afterAppends);
    // The field can be given by name or by number; 0 is ID, the first field.
    EXPECT_EQ(table.GetLastAutoincValue(0), afterAppends);
    // Setting it moves the sequence: the next append continues from there.
    table.SetLastAutoincValue(0, 500);
    // Appends one row and returns its ID. Last goes to the new row, which comes at the end in
    // natural order.
    auto append = [&] {
        table.Append();
        table.FieldByName("NOTE")->SetAsString("more");
        table.Post();
        table.Last();
        return table.FieldByName("ID")->AsLargeInt();
    };
    // The value set counts as already used, so the next one is 500 + 1.
    EXPECT_EQ(append(), 501);
    EXPECT_EQ(table.GetLastAutoincValue("ID"), 501);
    table.Close();
    // A new session has drawn nothing yet (30012); the sequence carries on.
    database.Close();
    database.Open();
    table.Open();
    // This has to come before the next append, which would draw a value and give the session a
    // last one.
    EXPECT_EQ(EngineErrorOf([&] { table.GetLastAutoincValue("ID"); }), 30012);
    // The sequence continues from 501, drawn before the database was closed, and not from the
    // initial 100.
    EXPECT_EQ(append(), 502);
    EXPECT_EQ(table.GetLastAutoincValue("ID"), 502);
    table.Close();
    // A closed table is refused with a different code than an open one whose session has drawn no
    // value.
    EXPECT_EQ(EngineErrorOf([&] { table.GetLastAutoincValue(0); }), 10915);
}

}  // namespace
}  // namespace ruv

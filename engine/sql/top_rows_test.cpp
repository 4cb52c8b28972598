// Tests of the TOP window pick: against a stable sort of every row by the
// same keys, with and without equal keys, NULLs and case, and its row limit.
// Where the pick gives up, every row comes back as it was offered.
#include "engine/sql/top_rows.h"

#include "engine/base/byte_order.h"
#include "engine/base/metadata_defs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

// Rows (ID INTEGER, NAME VARCHAR(6)) ordered by NAME without case, then
// by ID descending; NAME is NULL where the text is "-".
class TopRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (auto [name, type, size] : {std::tuple{"ID", AdvancedType::Integer, 0},
                                        std::tuple{"NAME", AdvancedType::Varchar, 6}}) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = name;
            field->SetDataType(type, size);
        }
        fields.CalcRecordLayout();
        index.SetColumnCount(2);
        index.GetColumn(0).FieldName = "NAME";
        index.GetColumn(0).CaseInsensitive = true;
        index.GetColumn(1).FieldName = "ID";
        index.GetColumn(1).Descending = true;
        keys.Build(index, &fields);
    }
    std::vector<uint8_t> Row(int32_t id, const std::string& name) const
    {
        std::vector<uint8_t> row(RowSize, 0);
        StoreInt32LE(row.data() + fields.GetFieldDef(0)->BufferOffset, id);
        if (name == "-")
            SetBufferBit(true, 1, row.data());
        else
            std::memcpy(row.data() + fields.GetFieldDef(1)->BufferOffset, name.data(), name.size());
        return row;
    }
    std::vector<uint8_t> KeyOf(const std::vector<uint8_t>& row) const
    {
        std::vector<uint8_t> key(size_t(keys.KeySize));
        keys.FillKey(row.data(), key.data());
        return key;
    }
    int32_t IdOf(const uint8_t* row) const { return LoadInt32LE(row + fields.GetFieldDef(0)->BufferOffset); }

    static constexpr int32_t RowSize = 32;
    TRUVFieldDefs fields;
    TRUVIndexDef index;
    TRUVBTreeKeyRef keys;
};

TEST_F(TopRowsTest, TheWindowIsTheFirstRowsOfTheWholeOrderOrEveryRowIsGivenBack)
{
    const std::vector<std::string> small{"a", "B", "b", "c", "-", "d", "E"};
    const std::vector<std::string> many{"ab", "Ac", "b", "bd", "c", "cz", "d", "-", "Ee", "f", "gh", "h"};
    std::mt19937 random(7);
    int holds = 0, fallsBack = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const auto& words = trial % 2 == 0 ? small : many;
        const int rowCount = 1 + int(random() % 40);
        const int window = 1 + int(random() % 12);
        std::vector<std::vector<uint8_t>> rows;
        for (int i = 0; i < rowCount; ++i)
            rows.push_back(Row(int32_t(random() % (trial % 3 == 0 ? 4 : 1000)), words[random() % words.size()]));
        TRUVTopRows top(keys, RowSize, window, 1 << 20);
        for (const auto& row : rows)
            ASSERT_TRUE(top.Offer(row.data()));
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return keys.CompareKeys(KeyOf(rows[a]).data(), KeyOf(rows[b]).data()) < 0;
        });
        const size_t taken = std::min(order.size(), size_t(window));
        bool distinct = true;
        for (size_t k = 1; k < std::min(order.size(), taken + 1); ++k)
            distinct = distinct && keys.CompareKeys(KeyOf(rows[order[k - 1]]).data(), KeyOf(rows[order[k]]).data()) != 0;
        SCOPED_TRACE(trial);
        // The pick may give up on a tie that a later row pushes out of the
        // window; it never holds where equal keys decide the window.
        const bool held = top.WindowHolds();
        if (held) {
            ASSERT_TRUE(distinct);
        }
        if (!held) {
            ++fallsBack;
            const std::vector<const uint8_t*> all = top.AllRows();
            ASSERT_EQ(all.size(), rows.size());
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(std::memcmp(all[i], rows[i].data(), RowSize), 0);
            continue;
        }
        ++holds;
        std::vector<size_t> expected(order.begin(), order.begin() + long(taken));
        std::sort(expected.begin(), expected.end());  // stored in arrival order
        const std::vector<const uint8_t*> picked = top.WindowRows();
        ASSERT_EQ(picked.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(std::memcmp(picked[i], rows[expected[i]].data(), RowSize), 0) << i;
    }
    EXPECT_GT(holds, 50);
    EXPECT_GT(fallsBack, 50);
}

// Rows offered in an order where no tie is ever at the window's end while
// they come: the table's verdicts are exact.
TEST_F(TopRowsTest, EqualKeysWithoutCaseOrBothNullAtTheWindowsEndAreSeen)
{
    struct Case {
        std::vector<std::pair<int32_t, std::string>> rows;
        int window;
        bool holds;
    };
    // Ordered by NAME without case, then ID descending, NULL first.
    const std::vector<Case> cases{
        {{{1, "b"}, {2, "a"}, {3, "c"}}, 2, true},
        {{{1, "b"}, {1, "B"}, {3, "c"}}, 1, false},  // b and B of one ID come first
        {{{1, "b"}, {1, "B"}, {3, "a"}}, 2, false},  // the window's end ties with a row outside
        {{{4, "-"}, {4, "-"}, {3, "a"}}, 1, false},  // two NULL names of one ID
        {{{4, "-"}, {5, "-"}, {3, "a"}}, 2, true},   // NULLs first, ID descending
        {{{2, "x"}, {1, "y"}, {2, "X"}}, 3, false},  // equal keys inside the window
        {{{2, "x"}, {1, "x"}, {3, "y"}}, 2, true},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const Case& test = cases[c];
        TRUVTopRows top(keys, RowSize, test.window, 1 << 20);
        std::vector<std::vector<uint8_t>> rows;
        for (const auto& [id, name] : test.rows) {
            rows.push_back(Row(id, name));
            top.Offer(rows.back().data());
        }
        // A stable sort of every row agrees with the table.
        std::vector<std::vector<uint8_t>> sorted;
        for (const auto& row : rows)
            sorted.push_back(KeyOf(row));
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](const auto& a, const auto& b) { return keys.CompareKeys(a.data(), b.data()) < 0; });
        bool distinct = true;
        for (size_t k = 1; k < std::min(sorted.size(), size_t(test.window) + 1); ++k)
            distinct = distinct && keys.CompareKeys(sorted[k - 1].data(), sorted[k].data()) != 0;
        EXPECT_EQ(distinct, test.holds) << c;
        EXPECT_EQ(top.WindowHolds(), test.holds) << c;
    }
}

TEST_F(TopRowsTest, PastItsRowLimitThePickTakesNothingMore)
{
    TRUVTopRows top(keys, RowSize, 2, 3 * RowSize);
    const std::vector<uint8_t> rows[] = {Row(1, "a"), Row(2, "b"), Row(3, "c"), Row(4, "d")};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(top.Offer(rows[i].data()));
    EXPECT_FALSE(top.Offer(rows[3].data()));
    const std::vector<const uint8_t*> all = top.AllRows();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(IdOf(all[2]), 3);
}

}  // namespace
}  // namespace ruv

// Table structure changes on a table with merged cells: each case checked
// by the grid of cell owners it leaves, and random sequences of changes
// checked for a rectangular table after every step.
#include "platform/richtext/edit/table_operations.h"

#include "platform/richtext/probe/samples.h"

#include <QStringList>

#include <functional>
#include <random>

#include <gtest/gtest.h>

namespace {

// The "all" sample's 3 x 3 table: 0,0 spans two columns, 1,2 two rows.
RichTable sampleTable()
{
    const std::optional<RichDocument> doc = makeSample(QStringLiteral("all"));
    for (const RichItem& item : doc->items.items())
        if (item.kind == ItemKind::Table)
            return *item.table;
    // Reached when the sample holds no table; SampleGrid then fails, as it expects three rows.
    return RichTable(1, 1);
}

// Each slot shown by its owner's first text ("Cell 1,2" -> "12", empty "_"),
// rows separated by "/".
QString grid(const RichTable& table)
{
    QStringList rows;
    for (int r = 0; r < table.rows(); ++r) {
        QStringList line;
        for (int c = 0; c < table.cols(); ++c) {
            // The trailing underscore is needed because or is an operator token in C++.
            const auto [or_, oc] = cellOwning(table, r, c);
            const RichItems& items = table.cell(or_, oc).items;
            QString label = items.isEmpty() ? QString() : items[0].text;
            label.remove(QStringLiteral("Cell ")).remove(QLatin1Char(','));
            line << (label.isEmpty() ? QStringLiteral("_") : label);
        }
        rows << line.join(QLatin1Char(' '));
    }
    return rows.join(QLatin1Char('/'));
}

// Every slot belongs to exactly one cell; covered slots hold no items and
// only they are covered.
::testing::AssertionResult rectangular(const RichTable& table)
{
    if (table.rows() < 1 || table.cols() < 1)
        return ::testing::AssertionFailure() << "empty table";
    // Counts rather than flags, so that an overlap (2) shows up as well as a gap (0).
    std::vector<int> owners(static_cast<size_t>(table.rows() * table.cols()), 0);
    for (const PlacedCell& cell : placedCells(table)) {
        // Must come before the counting loop, whose index would otherwise run into the next row or
        // past the end of owners.
        if (cell.row + cell.cell.rowSpan > table.rows() || cell.col + cell.cell.colSpan > table.cols())
            return ::testing::AssertionFailure() << "span leaves the table at " << cell.row << "," << cell.col;
        if (cell.cell.items.isEmpty())
            return ::testing::AssertionFailure() << "cell without items at " << cell.row << "," << cell.col;
        for (int r = cell.row; r < cell.row + cell.cell.rowSpan; ++r)
            for (int c = cell.col; c < cell.col + cell.cell.colSpan; ++c) {
                ++owners[static_cast<size_t>(r * table.cols() + c)];
                if ((r != cell.row || c != cell.col) && !table.cell(r, c).covered)
                    return ::testing::AssertionFailure() << "uncovered slot inside a span at " << r << "," << c;
            }
    }
    for (int owner : owners)
        if (owner != 1)
            return ::testing::AssertionFailure() << "a slot owned " << owner << " times";
    return ::testing::AssertionSuccess();
}

struct StructureCase {
    const char* name;
    std::function<bool(RichTable&)> change;
    const char* grid;  // nullptr: refused, unchanged
};

}  // namespace

// The grid the expected results below start from; if this fails, their failures say little about
// the changes themselves.
TEST(TableOperations, SampleGrid)
{
    EXPECT_EQ(grid(sampleTable()), "00 00 02/10 11 12/20 21 12");
}

TEST(TableOperations, StructureChangesKeepMergedCells)
{
    // Some cases name a slot that is not the owner's place: splitting at 2,2 acts on the cell at
    // 1,2. The merge of 1,1 and 1,2 touches the span reaching row 2, so its rectangle becomes 2 x
    // 2 and takes in 2,1 too. The 2 x 2 split of 2,0 adds a row and a column, which is why 0,0
    // then spans three columns.
    const StructureCase cases[] = {
        {"row above row 1", [](RichTable& t) { return insertTableRows(t, 1, 1, 1); }, "00 00 02/_ _ _/10 11 12/20 21 12"},
        {"row inside a row span", [](RichTable& t) { return insertTableRows(t, 2, 1, 1); },
         "00 00 02/10 11 12/_ _ 12/20 21 12"},
        {"two rows at the end", [](RichTable& t) { return insertTableRows(t, 3, 2, 2); },
         "00 00 02/10 11 12/20 21 12/_ _ _/_ _ _"},
        {"column inside a column span", [](RichTable& t) { return insertTableColumns(t, 1, 1, 0); },
         "00 00 00 02/10 _ 11 12/20 _ 21 12"},
        {"column at the left", [](RichTable& t) { return insertTableColumns(t, 0, 1, 0); },
         "_ 00 00 02/_ 10 11 12/_ 20 21 12"},
        {"delete row 1: the row span shrinks", [](RichTable& t) { return deleteTableRows(t, 1, 1); },
         "00 00 02/20 21 12"},
        {"delete rows 0-1", [](RichTable& t) { return deleteTableRows(t, 0, 2); }, "20 21 12"},
        {"delete column 0: the column span shrinks", [](RichTable& t) { return deleteTableColumns(t, 0, 1); },
         "00 02/11 12/21 12"},
        {"delete every row is refused", [](RichTable& t) { return deleteTableRows(t, 0, 3); }, nullptr},
        {"merge two cells of row 1", [](RichTable& t) { return mergeTableCells(t, CellRect{1, 0, 1, 2}); },
         "00 00 02/10 10 12/20 21 12"},
        {"merge grows over a row span", [](RichTable& t) { return mergeTableCells(t, CellRect{1, 1, 1, 2}); },
         "00 00 02/10 11 11/20 11 11"},
        {"merge of a merged cell alone is refused", [](RichTable& t) { return mergeTableCells(t, CellRect{0, 0, 1, 1}); },
         nullptr},
        {"split a column span", [](RichTable& t) { return splitTableCell(t, 0, 1, 1, 2); }, "00 _ 02/10 11 12/20 21 12"},
        {"split a row span", [](RichTable& t) { return splitTableCell(t, 2, 2, 2, 1); }, "00 00 02/10 11 12/20 21 _"},
        {"split a single cell into two rows adds a row", [](RichTable& t) { return splitTableCell(t, 1, 1, 2, 1); },
         "00 00 02/10 11 12/10 _ 12/20 21 12"},
        {"split a single cell 2 x 2", [](RichTable& t) { return splitTableCell(t, 2, 0, 2, 2); },
         "00 00 00 02/10 10 11 12/20 _ 21 12/_ _ 21 12"},
        {"split into one cell is refused", [](RichTable& t) { return splitTableCell(t, 1, 1, 1, 1); }, nullptr},
    };
    for (const StructureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh table, so the cases do not depend on their order.
        RichTable table = sampleTable();
        const QString before = grid(table);
        const bool done = c.change(table);
        EXPECT_EQ(done, c.grid != nullptr);
        // A refused change must leave the grid as it was. The grid shows only first texts, so the
        // spans are checked separately below.
        EXPECT_EQ(grid(table), c.grid != nullptr ? QString::fromLatin1(c.grid) : before);
        EXPECT_TRUE(rectangular(table));
    }
}

// Merges four cells. The first holds three text items, which must stay together ahead of those
// from 1,1, 2,0 and 2,1, taken row by row.
TEST(TableOperations, MergeKeepsEveryCellsTextInReadingOrder)
{
    RichTable table = sampleTable();
    ASSERT_TRUE(mergeTableCells(table, CellRect{1, 0, 2, 2}));
    QStringList texts;
    const RichItems& items = table.cell(1, 0).items;
    for (const RichItem& item : items.items())
        if (item.kind == ItemKind::Text)
            texts << item.text;
    EXPECT_EQ(texts.join(QLatin1Char('|')),
              QStringLiteral("Cell 1,0| with more|Second paragraph \U0001D11E|Cell 1,1|Cell 2,0|Cell 2,1"));
    // The text list above skips items of other kinds, so this checks on its own that a nested
    // table moves along with its cell's text, and stays behind it.
    EXPECT_EQ(items[items.count() - 1].kind, ItemKind::Table);  // the table nested in cell 2,1
    EXPECT_TRUE(items[0].newParagraph);
    for (int i = 1; i < items.count(); ++i) {
        // Only the items opening a former cell must start a paragraph; a run such as " with more"
        // continues one and is passed over.
        if (items[i].text.startsWith(QLatin1String("Cell"))) {
            EXPECT_TRUE(items[i].newParagraph) << i;
        }
    }
}

TEST(TableOperations, RandomChangesKeepTheTableRectangular)
{
    // The fixed seed lets a failing run be repeated with the same build. Another compiler may
    // evaluate the pick calls among a function's arguments in another order and so walk a
    // different sequence.
    std::mt19937 random(74);
    for (int run = 0; run < 40; ++run) {
        RichTable table = sampleTable();
        for (int step = 0; step < 30; ++step) {
            // Gives 0 to n - 1; the max keeps the divisor from being 0.
            auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(std::max(n, 1))); };
            const int r = pick(table.rows()), c = pick(table.cols());
            // The results are ignored on purpose: a refused change is a valid step too, after
            // which the table must still be rectangular.
            switch (pick(6)) {
            // The place is picked from rows() + 1 values so that appending at the end, at ==
            // rows(), is covered as well.
            case 0: insertTableRows(table, pick(table.rows() + 1), 1 + pick(2), r); break;
            case 1: insertTableColumns(table, pick(table.cols() + 1), 1 + pick(2), c); break;
            // The range may run past the last row or take in the whole table; deleteLines then
            // refuses it.
            case 2: deleteTableRows(table, r, 1 + pick(2)); break;
            case 3: deleteTableColumns(table, c, 1 + pick(2)); break;
            // The rectangle may reach over the table's edge, where enclosingRect cuts it back.
            case 4: mergeTableCells(table, CellRect{r, c, 1 + pick(3), 1 + pick(3)}); break;
            case 5: splitTableCell(table, r, c, 1 + pick(3), 1 + pick(3)); break;
            }
            // ASSERT leaves the test at the first broken table, since later steps would only build
            // on the damage.
            ASSERT_TRUE(rectangular(table)) << "run " << run << " step " << step;
            // Inserts and splits can outpace deletions, so a run stops once a side passes 12. The
            // break leaves the step loop, and the next run starts again from the sample.
            if (table.rows() > 12 || table.cols() > 12)
                break;
        }
    }
}

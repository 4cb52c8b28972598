// The printed table of a list: visible columns in their order, every row in
// tree order whether expanded or not, the main column indented, the table's
// lines and widths, and the total line.
#include "app/printing/tree_table.h"

#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/view/rich_layout.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Joins the text of every item in the cell, so a comparison covers the whole cell however many
// items its text is split into.
QString cellText(const RichTable& table, int row, int col)
{
    const RichItems& items = table.cell(row, col).items;
    QString text;
    for (const RichItem& item : items.items())
        text += item.text;
    return text;
}

// Reads the first item only, so the cell must hold at least one; the styles of later items in the
// same cell are not checked.
int cellStyle(const RichTable& table, int row, int col)
{
    return table.cell(row, col).items[0].styleNo;
}

// The items are allocated with new and belong to nobody until appendRow gives them to a model or a
// parent item, so every list returned here has to be appended.
QList<QStandardItem*> row(std::initializer_list<const char*> texts)
{
    QList<QStandardItem*> items;
    for (const char* text : texts)
        items << new QStandardItem(QString::fromUtf8(text));
    return items;
}

// Three levels: two top rows, a child with a grandchild under the first.
void fillTree(QStandardItemModel& model)
{
    model.setHorizontalHeaderLabels({"Subject", "Hidden", "Due", "Owner"});
    QList<QStandardItem*> first = row({"Plan", "x", "Mon", "Ann"});
    QList<QStandardItem*> child = row({"Draft", "x", "Tue", "Bo"});
    // Children are hung on the first item of a row because a tree view shows only the children of
    // column 0.
    child.first()->appendRow(row({"Outline", "x", "Wed", "Cy"}));
    first.first()->appendRow(child);
    model.appendRow(first);
    model.appendRow(row({"Review", "x", "Fri", "Di"}));
}

TEST(TreeTable, VisibleColumnsEveryRowIndentedAndTheTotal)
{
    QStandardItemModel model;
    fillTree(model);
    QTreeView view;
    view.setModel(&model);
    // With everything collapsed only Plan and Review would be on screen, so the four rows expected
    // below prove that expansion plays no part.
    view.collapseAll();
    view.header()->setSectionHidden(1, true);
    view.header()->resizeSection(0, 150);
    // The 60 given here must not turn up in the table: Due is shown last, and the last column is
    // expected to have width 0.
    view.header()->resizeSection(2, 60);
    // Owner shown before Due.
    view.header()->moveSection(3, 2);

    RichDocument document;
    // Empties the item list so that the indexes used below count only what AppendTreeTable adds.
    document.items.clear();
    // The result counts the data rows at all levels, here Plan, Draft, Outline and Review; the
    // caption row makes the table itself one row longer.
    EXPECT_EQ(AppendTreeTable(document, view), 4);
    // One item for the table, one for the label of the total and one for its number.
    ASSERT_EQ(document.items.count(), 3);
    const RichItem& item = document.items[0];
    ASSERT_EQ(item.kind, ItemKind::Table);
    const RichTable& table = *item.table;
    ASSERT_EQ(table.rows(), 5);
    ASSERT_EQ(table.cols(), 3);
    // Each level adds two spaces to the main column: Draft at level 1 gets two, Outline at level 2
    // gets four. The "x" of the hidden column must appear nowhere.
    const char* const expected[5][3] = {
        {"Subject", "Owner", "Due"},
        {"Plan", "Ann", "Mon"},
        {"  Draft", "Bo", "Tue"},
        {"    Outline", "Cy", "Wed"},
        {"Review", "Di", "Fri"},
    };
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(cellText(table, r, c), QString::fromLatin1(expected[r][c])) << r << "," << c;
            EXPECT_EQ(cellStyle(table, r, c), r == 0 ? kTreeTableCaptionStyle : kTreeTableCellStyle);
            EXPECT_EQ(table.cell(r, c).color, RGBColor(255, 255, 255));
        }
    EXPECT_EQ(table.cell(1, 0).bestWidth, 150);
    // Table column 1 is Owner, which is logical section 3. moveSection works on visual positions
    // while sectionSize takes the logical index, so the move does not change the number used here.
    EXPECT_EQ(table.cell(1, 1).bestWidth, view.header()->sectionSize(3));
    EXPECT_EQ(table.cell(1, 2).bestWidth, 0);  // the last column: automatic
    EXPECT_EQ(table.bestWidth, -100);
    EXPECT_EQ(table.borderStyle, TableBorderStyle::Color);
    EXPECT_EQ(table.color, RGBColor(0, 0, 0));
    EXPECT_EQ(table.borderWidth, 0);
    EXPECT_EQ(table.cellBorderWidth, 0);
    EXPECT_EQ(table.cellPadding, 1);
    EXPECT_EQ(table.cellHSpacing, 1);
    EXPECT_EQ(table.borderVSpacing, 1);

    EXPECT_TRUE(document.items[1].newParagraph);
    EXPECT_EQ(document.items[1].text, "Total number of items: ");
    EXPECT_EQ(document.items[1].styleNo, kTreeTableTotalStyle);
    // The number continues the paragraph of its label, so the two read as one line.
    EXPECT_FALSE(document.items[2].newParagraph);
    EXPECT_EQ(document.items[2].text, "4");
    EXPECT_EQ(document.items[2].styleNo, kTreeTableCountStyle);
}

TEST(TreeTable, FlatListsAndAnEmptyView)
{
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"Name", "Size"});
    model.appendRow(row({"a.txt", "10"}));
    model.appendRow(row({"b.txt", "20"}));
    // A table view has no levels and is not a tree view, so this covers the same call for a flat
    // list, where no text is indented.
    QTableView view;
    view.setModel(&model);
    RichDocument document;
    document.items.clear();
    EXPECT_EQ(AppendTreeTable(document, view), 2);
    const RichTable& table = *document.items[0].table;
    // Row 0 holds the captions, so the second data row is table row 2.
    EXPECT_EQ(cellText(table, 2, 0), "b.txt");
    EXPECT_EQ(cellText(table, 0, 1), "Size");

    // This view has no model at all. No table is added then, but the total line still is, which
    // leaves two items with the number at index 1.
    QTreeView empty;
    RichDocument nothing;
    nothing.items.clear();
    EXPECT_EQ(AppendTreeTable(nothing, empty), 0);
    ASSERT_EQ(nothing.items.count(), 2);
    EXPECT_EQ(nothing.items[1].text, "0");
}

TEST(TreeTable, AListWiderThanTheWidthIsSetSmallerUntilItFits)
{
    QStandardItemModel model;
    QStringList captions;
    for (int c = 0; c < 12; ++c)
        captions << QStringLiteral("LongCaption%1").arg(c);
    model.setHorizontalHeaderLabels(captions);
    QTreeView view;
    view.setModel(&model);
    RichDocument document;
    document.items.clear();
    // Starts every text style at the same size, so that the size found after fitting can be
    // compared with one known value.
    document.style.textStyles.assign(4, TextStyle{});
    for (TextStyle& style : document.style.textStyles)
        style.size = 8;
    AppendTreeTable(document, view);
    // Laying out in a width of 1 makes the content, not the room given, decide the resulting
    // width. The widths tried below are all derived from this one.
    const int natural = RichLayout(document, 1).documentWidth();
    const int leftMargin = document.fields.leftMargin;

    // Room enough: nothing changes.
    EXPECT_FALSE(FitTreeTableToWidth(document, natural + 100).has_value());
    // For a natural width of 1200 the cases try 900, 600 and 24. The first two can be reached by
    // smaller text; the last is too narrow, so the shrinking has to stop at the least size.
    struct Case {
        int width;
        bool least;  // only the smallest size is left
    } const cases[] = {{natural * 3 / 4, false}, {natural / 2, false}, {natural / 50, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::optional<RichDocument> fitted = FitTreeTableToWidth(document, c.width);
        // A value means that a smaller copy was made; the empty result above means that the
        // document can be used as it is.
        ASSERT_TRUE(fitted.has_value());
        const int size = fitted->style.textStyles[kTreeTableCellStyle].size;
        EXPECT_LT(size, 8);
        // At the least size the table may still be wider than the page, so only the size is
        // checked and not the width.
        if (c.least) {
            EXPECT_EQ(size, kTreeTableLeastPoints);
        } else {
            EXPECT_LE(RichLayout(*fitted, c.width).documentWidth(), c.width);
            // One point larger would not have fitted.
            RichDocument larger = *fitted;
            // The styles all began at one size, so adding one to each rebuilds the step just above
            // the chosen size. If that step fitted too, the text would have been shrunk further
            // than needed.
            for (TextStyle& style : larger.style.textStyles)
                ++style.size;
            EXPECT_GT(RichLayout(larger, c.width).documentWidth(), c.width);
        }
        // The copy gives up its left margin to gain room, while the margin of the source document
        // is checked after the loop to be unchanged.
        EXPECT_EQ(fitted->fields.leftMargin, 0);
    }
    // The document itself keeps its sizes and margins.
    EXPECT_EQ(document.style.textStyles[kTreeTableCellStyle].size, 8);
    EXPECT_EQ(document.fields.leftMargin, leftMargin);
}

} // namespace

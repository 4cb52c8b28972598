// Layout and painting details the probe pictures do not show: list marker
// texts and counting, tab stops, justification, no wrapping, grid guides in
// both styles, the sheet's picture for one that cannot be drawn, the order in
// which checkpoints are found, and the "all" sample laid out without harm.
#include "platform/richtext/view/rich_painting.h"

#include "platform/richtext/probe/samples.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Gives the tests a document whose own back colour is set, so paintBackground does not fall back
// to the view's or the system's window colour and pixel checks meet a known white.
RichDocument whiteSheet()
{
    RichDocument document;
    document.fields.backColor = RGBColor(255, 255, 255);
    return document;
}

// Calls listMarkerText directly, without a layout, so each case supplies the counters that the
// layout would otherwise have counted.
TEST(RichLayout, ListMarkerTexts)
{
    auto level = [](ListKind kind, const char* text) {
        ListLevel l;
        l.kind = kind;
        l.text = QString::fromLatin1(text);
        return l;
    };
    ListStyle list;
    list.levels = {level(ListKind::Decimal, "%0:s."), level(ListKind::LowerAlpha, "%0:s.%1:s)"),
                   level(ListKind::UpperRoman, "(%2:s)")};
    // Wraps one level as a whole list, so that "%0:s" in its text refers to that level itself.
    auto alone = [](const ListLevel& l) {
        ListStyle single;
        single.levels = {l};
        return single;
    };
    // Each "%N:s" shows level N's counter in level N's numbering.
    const struct {
        ListStyle list;
        int level;
        // One counter for each level from the top down to the tested one. With {2, 28} the text
        // "%0:s.%1:s)" takes 2 in decimal from level 0 and 28 in letters from level 1: z is 26, aa
        // is 27, ab is 28.
        std::vector<int> counters;
        const char* expected;
    } cases[] = {
        {list, 0, {7}, "7."},
        {list, 1, {2, 28}, "2.ab)"},
        {list, 2, {1, 1, 14}, "(XIV)"},
        {alone(level(ListKind::LowerRoman, "%0:s")), 0, {1994}, "mcmxciv"},
        {alone(level(ListKind::UpperAlpha, "%0:s")), 0, {26}, "Z"},
        {alone(level(ListKind::Bullet, "")), 0, {1}, "\xE2\x80\xA2"},
        {alone(level(ListKind::Bullet, "-")), 0, {1}, "-"},
        {alone(level(ListKind::Decimal, "")), 0, {3}, "3."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(listMarkerText(c.list.levels[c.level], c.counters, c.list), QString::fromUtf8(c.expected)) << c.expected;
}

// Returns the markers in box order and leaves out boxes without marker text, so a whole numbering
// can be compared in one step.
std::vector<QString> markers(const FlowLayout& flow)
{
    std::vector<QString> out;
    for (const LayoutBox& box : flow.boxes())
        if (!box.markerText.isEmpty())
            out.push_back(box.markerText);
    return out;
}

// A deeper level starts again once a higher one has moved on: after "1.b" and "2." the next
// sub-entry is "2.a", not "2.c".
TEST(RichLayout, NumberedMarkersCountAndDeeperLevelsStartAgain)
{
    RichDocument d = whiteSheet();
    ListStyle list;
    ListLevel top, sub;
    top.kind = ListKind::Decimal;
    top.text = QStringLiteral("%0:s.");
    sub.kind = ListKind::LowerAlpha;
    sub.text = QStringLiteral("%0:s.%1:s");
    list.levels = {top, sub};
    const int listNo = d.style.addListStyle(list);
    const int levels[] = {0, 1, 1, 0, 1, 0};
    for (int level : levels) {
        // The start value 1 is given with every marker, yet the numbers go on rising, because only
        // a list's first marker uses it.
        d.items.append(RichItem::makeListMarker(listNo, level, 1));
        d.items.addText(QStringLiteral("entry"), 0);
    }
    d.items.append(RichItem::makeListMarker(listNo, 0, 5));  // continues: the start applies to a list's first marker
    RichLayout layout(d, 300);
    const std::vector<QString> expected{"1.", "1.a", "1.b", "2.", "2.a", "3.", "4."};
    EXPECT_EQ(markers(layout.root()), expected);
}

// Three paragraphs in one flow, each for one rule. Their indexes 0, 1 and 2 serve both as item
// numbers and as paragraph numbers below.
TEST(RichLayout, TabsJustificationAndNoWrapping)
{
    RichDocument d = whiteSheet();
    // Stops lie at multiples of this width. Each letter is narrower than 48 pixels, so "b" moves
    // on to 48 and "c" to 96.
    d.style.tabWidth = 48;
    d.items.addParagraph(QStringLiteral("a\tb\tc"), 0);
    ParaStyle justify;
    justify.alignment = ParaAlignment::Justify;
    const int justified = d.style.addParaStyle(justify);
    // Forty words need more than two lines at this width, so there are stretched lines as well as
    // a last one.
    d.items.addParagraph(QString(QStringLiteral("word ")).repeated(40).trimmed(), 0, justified);
    ParaStyle noWrap;
    noWrap.noWrap = true;
    d.items.addParagraph(QString(QStringLiteral("long ")).repeated(60), 0, d.style.addParaStyle(noWrap));
    RichLayout layout(d, 310);
    const FlowLayout& flow = layout.root();
    ASSERT_EQ(flow.paragraphs().size(), 3u);
    // "b" and "c" start at the tab stops.
    std::vector<int> starts;
    // A tab has a box of its own, which is left out here so that only the letters' starting points
    // are collected.
    for (const LayoutBox& box : flow.boxes())
        if (box.item == 0 && d.items[0].text.mid(box.start, box.length) != QLatin1String("\t"))
            starts.push_back(box.rect.x());
    EXPECT_EQ(starts, (std::vector<int>{0, 48, 96}));
    // Every line of the justified paragraph but the last ends at the right edge.
    const LayoutParagraph& para = flow.paragraphs()[1];
    ASSERT_GT(para.lineCount, 2);
    // Lines are numbered through the whole flow, not per paragraph, so the loop starts at the
    // paragraph's firstLine.
    for (int l = para.firstLine; l < para.firstLine + para.lineCount; ++l) {
        const LayoutLine& line = flow.lines()[l];
        const LayoutBox& last = flow.boxes()[line.firstBox + line.boxCount - 1];
        const QString text = d.items[1].text.mid(last.start, last.length);
        // The last box of a line may end with the space at which the line was broken. Only the
        // trimmed text is measured, because the visible letters are what must reach the edge.
        const int inkRight = last.rect.x() + QFontMetricsF(flow.font(0)).horizontalAdvance(text.trimmed());
        // Two pixels of play allow for fractional text widths being cut to whole pixels.
        if (l + 1 < para.firstLine + para.lineCount)
            EXPECT_NEAR(inkRight, flow.width(), 2) << l;
        else
            EXPECT_EQ(line.boxCount, 1);  // not stretched: one run
    }
    // No wrapping: one line wider than the flow, and the document widens.
    EXPECT_EQ(flow.paragraphs()[2].lineCount, 1);
    EXPECT_GT(flow.contentWidth(), flow.width());
    EXPECT_GT(layout.documentWidth(), 310);
}

// Counts the pixels that have exactly the guide colour. QRect's bottom() and right() are
// inclusive, hence the "<=", and the rectangle must lie inside the image.
int guidePixels(const QImage& image, const QRect& edge)
{
    const QColor guide = ToQColor(ThemePalette.BtnShadow);
    int count = 0;
    for (int y = edge.top(); y <= edge.bottom(); ++y)
        for (int x = edge.left(); x <= edge.right(); ++x)
            count += image.pixelColor(x, y) == guide ? 1 : 0;
    return count;
}

// The grid style is shared by all painting in the process, so this test has to leave it at Dotted
// for whatever runs afterwards.
TEST(RichLayout, GridGuidesForBordersThatDoNotShow)
{
    RichDocument d = whiteSheet();
    RichItem item = RichItem::makeTable(1, 2);
    // Both widths must be zero: paintTable decides about guides for the outer frame and for the
    // cells separately.
    item.table->borderWidth = 0;
    item.table->cellBorderWidth = 0;
    item.table->bestWidth = 200;
    d.items.append(std::move(item));
    RichLayout layout(d, 300);
    // Table rectangles are relative to their flow. Adding rootOrigin gives document coordinates,
    // which are also image coordinates here because RenderLayout starts at (0, 0).
    const QRect table = layout.root().tables().at(0).rect.translated(layout.rootOrigin());
    const QRect topEdge(table.left(), table.top(), table.width(), 1);
    SetTableGridStyle(TableGridStyle::Dotted);
    const QImage dotted = RenderLayout(layout);
    // Every other pixel of the edge.
    EXPECT_GE(guidePixels(dotted, topEdge), table.width() / 2);
    // On an edge 200 pixels wide the top row gives 100 dots, and the right side's own dots begin
    // in the corner and add one more, hence the extra pixel allowed.
    EXPECT_LE(guidePixels(dotted, topEdge), table.width() / 2 + 1);
    EXPECT_NE(dotted.pixelColor(table.left() + 1, table.top()), ToQColor(ThemePalette.BtnShadow));
    // The second cell's left edge lies inside the table, so dots found there come from the cells'
    // guides and not from the outer frame.
    const QRect cell = layout.root().tables().at(0).cells.at(1).rect.translated(layout.rootOrigin());
    EXPECT_GT(guidePixels(dotted, QRect(cell.left(), cell.top(), 1, cell.height())), 0);
    SetTableGridStyle(TableGridStyle::Clear);
    const QImage clear = RenderLayout(layout);
    // Set back before the check, so the style is already restored whatever the check finds.
    SetTableGridStyle(TableGridStyle::Dotted);
    EXPECT_EQ(guidePixels(clear, QRect(0, 0, clear.width(), clear.height())), 0);
    // A table with borders gets no guides.
    d.items[0].table->borderWidth = 1;
    d.items[0].table->cellBorderWidth = 1;
    // Black borders cannot be mistaken for the guide colour when pixels are counted.
    d.items[0].table->borderColor = d.items[0].table->cellBorderColor = RGBColor(0, 0, 0);
    d.items[0].table->borderStyle = d.items[0].table->cellBorderStyle = TableBorderStyle::Color;
    // A new layout is made because the first one was computed with border widths of zero.
    RichLayout bordered(d, 300);
    const QImage withBorders = RenderLayout(bordered);
    EXPECT_EQ(guidePixels(withBorders, QRect(0, 0, withBorders.width(), withBorders.height())), 0);
}

// The item asks for 50 by 50 pixels, but the box takes the substitute's own size, so the
// substitute is not stretched.
TEST(RichLayout, APictureThatCannotBeDrawnShowsTheSheetsPicture)
{
    RichDocument d = whiteSheet();
    QImage stand(6, 6, QImage::Format_RGB32);
    stand.fill(Qt::red);
    d.style.invalidPicture = Picture{QStringLiteral("png"), encodeImage(stand, "PNG")};
    d.items.append(RichItem::makePicture(samplePcx(), 50, 50));
    RichLayout layout(d, 200);
    const LayoutBox& box = layout.root().boxes().at(0);
    EXPECT_EQ(box.rect.size(), QSize(6, 6));
    const QImage image = RenderLayout(layout);
    // The centre is moved by rootOrigin to turn a flow position into an image position.
    const QPoint at = box.rect.center() + layout.rootOrigin();
    EXPECT_EQ(image.pixelColor(at), QColor(Qt::red));
    // Without a sheet picture: an empty frame of a small size.
    d.style.invalidPicture = {};
    RichLayout bare(d, 200);
    EXPECT_EQ(bare.root().boxes().at(0).rect.size(), QSize(16, 16));
}

// Two items carry the same checkpoint name, one in a table cell and one after the table. The
// search has to enter the cell and return that one, since it comes first in the document.
TEST(RichLayout, CheckpointsAreFoundInDocumentOrderWithCellOrigins)
{
    RichDocument d = whiteSheet();
    d.items.addParagraph(QStringLiteral("top"), 0);
    // The second row is used so that the cell's origin differs from the table's top and a
    // forgotten offset would show.
    RichItem table = RichItem::makeTable(2, 1);
    RichItems& cell = table.table->cell(1, 0).items;
    // Emptied first, so the new paragraph becomes item 0 of the cell, which the itemTop(0) call
    // below relies on.
    cell.clear();
    const int inCell = cell.addParagraph(QStringLiteral("in cell"), 0);
    cell[inCell].checkpoint = QStringLiteral("both");
    d.items.append(std::move(table));
    const int later = d.items.addParagraph(QStringLiteral("later"), 0);
    d.items[later].checkpoint = QStringLiteral("both");
    RichLayout layout(d, 300);
    const std::optional<int> found = layout.checkpointTop(QStringLiteral("both"));
    // The table was moved into the document, so the cell's items are taken from there to ask for
    // their position.
    const RichItems& cellItems = d.items[1].table->cell(1, 0).items;
    ASSERT_TRUE(found);
    EXPECT_EQ(found, layout.itemTop(cellItems, inCell));
    const TableLayout& laid = layout.root().tables().at(0);
    // The position is the sum of three parts: the root flow's origin, the cell's content origin
    // within that flow, and the item's top within the cell's own flow.
    EXPECT_EQ(*found, layout.rootOrigin().y() + laid.cells.at(1).contentOrigin.y() + laid.cells.at(1).flow->itemTop(0).value());
    EXPECT_LT(*found, *layout.itemTop(d.items, later));
    // An unknown name gives no value, which differs from a checkpoint at position 0.
    EXPECT_FALSE(layout.checkpointTop(QStringLiteral("none")));
}

TEST(RichLayout, SamplesLayOutAndPaintAtManyWidths)
{
    for (const QString& name : {QStringLiteral("all"), QStringLiteral("pages")}) {
        const std::optional<RichDocument> sample = makeSample(name);
        ASSERT_TRUE(sample);
        // Widths 1 and 40 force lines narrower than many words. The document may grow wider than
        // asked but must not become narrower.
        for (int width : {1, 40, 300, 800}) {
            RichLayout layout(*sample, width);
            EXPECT_GT(layout.documentHeight(), 0);
            EXPECT_GE(layout.documentWidth(), width);
            if (name == QLatin1String("all")) {
                const QImage image = RenderLayout(layout);
                EXPECT_EQ(image.height(), layout.documentHeight());
            }
        }
    }
}

}  // namespace

namespace {

// The first line starts at 40 - 30 = 10, the following ones at 40. Merging takes two of the
// table's six cells away, which leaves four laid-out cells.
TEST(RichLayout, HangingIndentsAndMergedCells)
{
    RichDocument d = whiteSheet();
    ParaStyle hanging;
    hanging.leftIndent = 40;
    hanging.firstIndent = -30;
    d.items.addParagraph(QString(QStringLiteral("hanging ")).repeated(30).trimmed(), 0, d.style.addParaStyle(hanging));
    RichItem table = RichItem::makeTable(2, 3);
    // The arguments are row, column, row count and column count: this joins (0,0) with (0,1), and
    // the next call joins (0,2) with (1,2).
    ASSERT_TRUE(table.table->mergeCells(0, 0, 1, 2));
    ASSERT_TRUE(table.table->mergeCells(0, 2, 2, 1));
    table.table->bestWidth = 300;
    d.items.append(std::move(table));
    RichLayout layout(d, 310);
    const FlowLayout& flow = layout.root();
    const LayoutParagraph& para = flow.paragraphs().at(0);
    ASSERT_GT(para.lineCount, 1);
    EXPECT_EQ(flow.boxes().at(flow.lines().at(para.firstLine).firstBox).rect.x(), 10);
    EXPECT_EQ(flow.boxes().at(flow.lines().at(para.firstLine + 1).firstBox).rect.x(), 40);
    // The merged cells reach over the columns and rows they cover.
    const TableLayout& laid = flow.tables().at(0);
    ASSERT_EQ(laid.cells.size(), 4u);  // (0,0) wide, (0,2) tall, (1,0), (1,1)
    // Cells are searched by row and column, because merged cells leave gaps and an index cannot be
    // computed. A missing cell is reported as a failure and gives an empty rectangle, so the other
    // checks still run.
    auto cellAt = [&](int row, int col) {
        for (const CellLayout& cell : laid.cells)
            if (cell.row == row && cell.col == col)
                return cell.rect;
        ADD_FAILURE() << row << "," << col;
        return QRect();
    };
    EXPECT_EQ(cellAt(0, 0).left(), cellAt(1, 0).left());
    EXPECT_EQ(cellAt(0, 0).right(), cellAt(1, 1).right());
    EXPECT_EQ(cellAt(0, 2).top(), cellAt(0, 0).top());
    EXPECT_EQ(cellAt(0, 2).bottom(), cellAt(1, 0).bottom());
}

}  // namespace

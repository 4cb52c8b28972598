// The read-only view: jumps and hints, the item at a point down to nested
// cells, scrolling in steps and to checkpoints in cells, selection, the
// text-painted and painted events, hover colours, page-break marks and
// controls as live widgets, checked on QWidget::grab() and the view's own
// pictures.
#include "platform/richtext/view/rich_view.h"

#include "platform/richtext/clipboard/rich_clipboard.h"
#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/rtf/rich_rtf.h"

#include "platform/richtext/probe/samples.h"

#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// Drives a RichView with synthesized mouse, key and tooltip events and compares what it reports,
// paints or copies with the layout it made of the same document. The tests fill the view's
// document in place, have it laid out, and mostly turn an item into its client rectangle with
// boxOf() to know where to click or which pixels to read. Edits do not refresh the layout, so
// content has to be complete before show() or format(), and a later insertion or removal needs
// another format() before boxes are asked for. Lists are identified by address throughout, so a
// test must hold references into the view's own document and not into copies.
constexpr TColor kViewWhite = RGBColor(255, 255, 255);
constexpr TColor kViewRed = RGBColor(255, 0, 0);

struct ViewFixture : ::testing::Test {
    RichView view;
    // The small fixed size makes documents of 60 or 100 lines overflow, which the scrolling tests
    // need. White ground and black text give the pixel checks known colours to tell marks, ink and
    // selection apart.
    ViewFixture()
    {
        view.resize(400, 200);
        view.document().fields.backColor = kViewWhite;
        view.document().style.textStyles[0].color = RGBColor(0, 0, 0);
    }
    // Starts from a copy of style 0, so a link differs from plain text only in the hyperlink flag
    // and its colours. The number returned is the one addText() and addParagraph() take as their
    // style.
    int linkStyle(TColor hover = clNone)
    {
        TextStyle link = view.document().style.textStyles[0];
        link.hyperlink = true;
        link.color = RGBColor(0, 0, 200);
        link.hoverColor = hover;
        return view.document().style.addTextStyle(link);
    }
    // Lays out before exposing, so boxOf() and the first paint work on the finished document. It
    // has to return void because ASSERT_TRUE returns from the function it stands in; a failed wait
    // ends show() only, and the calling test goes on.
    void show()
    {
        view.format();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The first box of item index of level, client coordinates.
    QRect boxOf(const RichItems& level, int index)
    {
        // The ordered boxes cover the top level and the table cells together, so an index alone is
        // ambiguous: the list's address picks the flow first. An item with several boxes yields
        // only the first of them.
        for (const OrderedBox& ordered : view.layout().orderedBoxes()) {
            const LayoutBox& box = ordered.flow->boxes()[ordered.box];
            // A box is relative to its flow; the flow's origin makes it a document rectangle and
            // taking off the scroll position makes it a client one. A box at document row 300 in a
            // view scrolled to row 300 comes out with top 0.
            if (&ordered.flow->items() == &level && box.item == index)
                return box.rect.translated(ordered.origin - QPoint(view.horizontalPosition(), view.scrollY()));
        }
        // The failure is not fatal: the test is marked failed but continues with a null rectangle.
        ADD_FAILURE() << "no box for item " << index;
        return {};
    }
};

using RichViewTest = ViewFixture;

// A control's widget that paints itself red.
class RedGauge : public QWidget {
public:
    RedGauge(const QString& name, QWidget* parent) : QWidget(parent) { setObjectName(name); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::red);
    }
};

TEST_F(RichViewTest, ClicksOnLinksHotPicturesAndHotspotsJump)
{
    const int link = linkStyle();
    RichItems& items = view.document().items;
    items.addParagraph(QStringLiteral("Go to "), 0);
    const int tagged = items.addText(QStringLiteral("the site"), link);
    items[tagged].tag = QStringLiteral("https://site.example/");
    items.addText(QStringLiteral(" or "), 0);
    const int bare = items.addText(QStringLiteral("bare.example"), link);
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::green);
    RichItem hot = RichItem::makeHotPicture(Picture{QStringLiteral("png"), encodeImage(image, "PNG")});
    hot.tag = QStringLiteral("picture-target");
    const int hotIndex = items.append(hot, true);
    RichViewResources resources;
    // Ignores the list name and the index, so the hotspot has the same blue picture whether or not
    // the pointer is over it.
    resources.images = [](const QString&, int) {
        QImage spot(10, 10, QImage::Format_RGB32);
        spot.fill(Qt::blue);
        return spot;
    };
    RichItem spot = RichItem::makeHotspot(QStringLiteral("list"), 0, 1);
    spot.tag = QStringLiteral("spot-target");
    const int spotIndex = items.append(spot, false);
    const int plain = items.addParagraph(QStringLiteral("No link here"), 0);
    view.setResources(resources);
    show();

    QStringList jumps;
    view.onJump = [&](const QString& target, const ItemHit&) { jumps << target; };
    // Each case pairs an item with the target its click must report. The bare link has no tag and
    // so falls back to its own text; a null target stands for an item that must not jump at all.
    const struct {
        int item;
        const char* expected;
    } cases[] = {{tagged, "https://site.example/"}, {bare, "bare.example"}, {hotIndex, "picture-target"},
                 {spotIndex, "spot-target"}, {plain, nullptr}};
    for (const auto& c : cases) {
        // Emptied for every case, so comparing with a list of one also proves that a click jumps
        // once and not twice.
        jumps.clear();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, boxOf(items, c.item).center());
        if (c.expected)
            EXPECT_EQ(jumps, QStringList{QString::fromLatin1(c.expected)}) << c.item;
        else
            EXPECT_TRUE(jumps.isEmpty()) << c.item;
    }
    // A drag over a link selects and opens nothing.
    jumps.clear();
    // Press and release both lie inside the same link, one pixel in from its left and right ends.
    // The missing jump is therefore due to the movement between them, not to letting go somewhere
    // else.
    const QRect r = boxOf(items, tagged);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, r.topLeft() + QPoint(1, 3));
    QTest::mouseMove(view.viewport(), r.topRight() + QPoint(-1, 3));
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, r.topRight() + QPoint(-1, 3));
    EXPECT_TRUE(jumps.isEmpty());
    EXPECT_TRUE(view.hasSelection());
}

TEST_F(RichViewTest, HintRequestGetsTheItemUnderThePointer)
{
    const int link = linkStyle();
    RichItems& items = view.document().items;
    items.addParagraph(QStringLiteral("Plain "), 0);
    const int linked = items.addText(QStringLiteral("linked"), link);
    items[linked].tag = QStringLiteral("target");
    show();
    QString asked;
    view.onItemHint = [&](const ItemHit& hit) {
        asked = hit.item().text;
        return QStringLiteral("hint for ") + hit.item().tag;
    };
    const QPoint at = boxOf(items, linked).center();
    // Sending the event straight to the viewport avoids waiting for the tooltip delay, and
    // sendEvent() returns only after it was handled, so the handler has already run when the
    // result is checked.
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    EXPECT_EQ(asked, QStringLiteral("linked"));
    asked.clear();
    const QPoint plain = boxOf(items, 0).center();
    // The handler is asked about plain text too, not only about links; whether there is a hint is
    // the owner's decision.
    QHelpEvent second(QEvent::ToolTip, plain, view.viewport()->mapToGlobal(plain));
    QApplication::sendEvent(view.viewport(), &second);
    EXPECT_EQ(asked, QStringLiteral("Plain "));
}

TEST_F(RichViewTest, ItemAtAPointInANestedCellIsThatCellsItem)
{
    RichItems& items = view.document().items;
    items.addParagraph(QStringLiteral("Before"), 0);
    RichItem outer = RichItem::makeTable(1, 2);
    RichItem inner = RichItem::makeTable(1, 1);
    RichItems& deep = inner.table->cell(0, 0).items;
    // A new table cell already holds an item, so the list is emptied to make the added paragraph
    // item 0.
    deep.clear();
    deep.addParagraph(QStringLiteral("deep"), 0);
    RichItems& right = outer.table->cell(0, 1).items;
    right.clear();
    right.addParagraph(QStringLiteral("right cell"), 0);
    right.append(std::move(inner));
    // The move hands the table over by pointer, so the reference to the right cell's list still
    // names the list the view lays out. boxOf(right, 0) further down depends on that, since it
    // compares addresses.
    items.append(std::move(outer));
    show();
    // The way down: top-level item 1 is the outer table, item 1 of its right cell is the inner
    // table, and that table's one cell holds "deep" as item 0.
    const RichItems& nested = (*items[1].table).cell(0, 1).items[1].table->cell(0, 0).items;
    const ItemHit hit = view.itemAt(boxOf(nested, 0).center());
    ASSERT_TRUE(hit);
    EXPECT_EQ(&hit.flow->items(), &nested);
    EXPECT_EQ(hit.item().text, QStringLiteral("deep"));
    const ItemHit cellHit = view.itemAt(boxOf(right, 0).center());
    ASSERT_TRUE(cellHit);
    EXPECT_EQ(cellHit.item().text, QStringLiteral("right cell"));
    const ItemHit top = view.itemAt(boxOf(items, 0).center());
    ASSERT_TRUE(top);
    EXPECT_EQ(&top.flow->items(), &items);
    // Scrolled, the same client point finds what moved there.
    view.resize(400, 40);
    // The view was cut to 40 pixels to give scrollTo() some range, as it does not go past the end
    // of the document. Paragraph 1 is the outer table. boxOf() subtracts the new scroll position,
    // so the same item is now looked for at another client point.
    view.scrollTo(view.layout().root().paragraphs().at(1).textRect.top());
    const ItemHit afterScroll = view.itemAt(boxOf(nested, 0).center());
    ASSERT_TRUE(afterScroll);
    EXPECT_EQ(afterScroll.item().text, QStringLiteral("deep"));
}

TEST_F(RichViewTest, SelectRangeSelectsTextOfAListAndScrollsToIt)
{
    for (int i = 0; i < 60; ++i)
        view.document().items.addParagraph(QStringLiteral("Line %1 of the text").arg(i), 0);
    view.document().items.addText(QStringLiteral(" and more"), 0);
    // A layout is all that selecting and scrolling need here, so the window is never shown.
    view.format();
    ASSERT_TRUE(view.selectRange(view.document().items, 50, 5, 50, 7));
    EXPECT_EQ(view.selectedText(), "50");
    EXPECT_GT(view.scrollY(), 0);
    // Item 60 was added as text and continues the line of item 59. The range takes all of item 59
    // and the first four units of " and more", and the result has no line break because both are
    // one paragraph.
    ASSERT_TRUE(view.selectRange(view.document().items, 59, 0, 60, 4));  // over two items of a line
    EXPECT_EQ(view.selectedText(), "Line 59 of the text and");
    // Two ways to name a place the layout does not show: a list outside the document, and an index
    // past the end of the right list. Both must leave the earlier selection alone.
    RichItems other;
    other.addParagraph(QStringLiteral("elsewhere"), 0);
    EXPECT_FALSE(view.selectRange(other, 0, 0, 0, 3));
    EXPECT_FALSE(view.selectRange(view.document().items, 500, 0, 500, 1));
    EXPECT_EQ(view.selectedText(), "Line 59 of the text and");  // unchanged
}

TEST_F(RichViewTest, ScrollingToACheckpointInACellPutsItAtTheTop)
{
    RichItems& items = view.document().items;
    for (int i = 0; i < 60; ++i)
        items.addParagraph(QStringLiteral("Line %1 before").arg(i), 0);
    RichItem table = RichItem::makeTable(2, 2);
    RichItems& cell = table.table->cell(1, 1).items;
    cell.clear();
    cell.addParagraph(QStringLiteral("first in cell"), 0);
    const int marked = cell.addParagraph(QStringLiteral("anchor here"), 0);
    cell[marked].checkpoint = QStringLiteral("target");
    items.append(std::move(table));
    // Without enough text after the table the scroll range would end before the checkpoint could
    // reach the top row.
    for (int i = 0; i < 60; ++i)
        items.addParagraph(QStringLiteral("Line %1 after").arg(i), 0);
    // The same name later at the top level: document order finds the cell's.
    items[items.count() - 1].checkpoint = QStringLiteral("target");
    show();
    // A step of 7 makes it likely that the checkpoint's row is no multiple of the step. The view
    // must stand on the exact row while the bar shows the step rounded down: for row 1000 the bar
    // reads 142, yet scrollY() stays 1000 and does not drop to 994.
    view.setVerticalStep(7);
    // Fetched again through the document: the 60 lines before it have indexes 0 to 59, so the
    // table is item 60.
    const RichItems& cellItems = view.document().items[60].table->cell(1, 1).items;
    ASSERT_TRUE(view.scrollToCheckpoint(QStringLiteral("target")));
    const std::optional<int> y = view.checkpointY(QStringLiteral("target"));
    ASSERT_TRUE(y);
    EXPECT_EQ(view.scrollY(), *y);
    EXPECT_EQ(view.verticalPosition(), *y / 7);
    EXPECT_EQ(view.itemY(cellItems, marked), y);
    const QRect box = boxOf(cellItems, marked);
    EXPECT_EQ(box.top(), 0);
    const ItemHit atTop = view.itemAt(QPoint(box.center().x(), 1));
    ASSERT_TRUE(atTop);
    EXPECT_EQ(atTop.item().text, QStringLiteral("anchor here"));
    EXPECT_FALSE(view.scrollToCheckpoint(QStringLiteral("missing")));
    EXPECT_EQ(view.scrollY(), *y);
}

TEST_F(RichViewTest, ScrollsInStepsVerticallyAndInPixelsHorizontally)
{
    RichItems& items = view.document().items;
    for (int i = 0; i < 100; ++i)
        items.addParagraph(QStringLiteral("Line %1").arg(i), 0);
    ParaStyle wide;
    wide.noWrap = true;
    // 200 wide letters that may not wrap make the document wider than the client area, which is
    // what gives the horizontal bar a range.
    items.addParagraph(QString(200, QLatin1Char('W')), 0, view.document().style.addParaStyle(wide));
    show();
    view.setVerticalStep(10);
    // Read from the viewport after show(), because a horizontal scroll bar can take height away
    // from the 200 pixels of the widget.
    const int client = view.viewport()->height();
    const int height = view.documentHeight();
    // The range is rounded up so that the last step reaches the end. With a height of 1234 and a
    // client height of 200 there are 1034 pixels to scroll, which makes 104 steps; rounding down
    // to 103 would leave the last 4 rows out of reach.
    EXPECT_EQ(view.verticalRange(), (height - client + 9) / 10);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), view.verticalRange());
    EXPECT_GT(view.horizontalRange(), 0);
    EXPECT_EQ(view.horizontalRange(), view.documentWidth() - view.viewport()->width());
    view.scrollTo(123);
    EXPECT_EQ(view.scrollY(), 123);
    EXPECT_EQ(view.verticalPosition(), 12);
    view.scrollToStep(3);
    EXPECT_EQ(view.scrollY(), 30);
    // The key moves by one step, from 3 to 4, and so by 10 pixels.
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.verticalPosition(), 4);
    EXPECT_EQ(view.scrollY(), 40);
    QTest::keyClick(&view, Qt::Key_End);
    // At the end the row is held to the last full screen, although the bar's maximum times the
    // step may be larger.
    EXPECT_EQ(view.scrollY(), height - client);
    view.scrollTo(-50);
    EXPECT_EQ(view.scrollY(), 0);
    view.horizontalScrollTo(25);
    EXPECT_EQ(view.horizontalPosition(), 25);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 25);
    // The other direction: a value set on the bar itself, as when the user drags it, must move the
    // document by value times step.
    view.verticalScrollBar()->setValue(5);
    EXPECT_EQ(view.scrollY(), 50);
}

TEST_F(RichViewTest, SelectionByMouseDoubleClickAndSelectAll)
{
    RichItems& items = view.document().items;
    items.addParagraph(QStringLiteral("alpha beta gamma"), 0);
    items.addParagraph(QStringLiteral("second"), 0);
    show();
    EXPECT_FALSE(view.hasSelection());
    const QRect line = boxOf(items, 0);
    // "beta" lies in the middle of the line.
    const double left = QFontMetricsF(view.layout().root().font(0)).horizontalAdvance(QStringLiteral("alpha b"));
    // The width of "alpha b" in the layout's own font puts the pointer just behind the first
    // letter of "beta", so the word found does not depend on the font in use.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(line.x() + static_cast<int>(left), line.center().y()));
    EXPECT_EQ(view.selectedText(), QStringLiteral("beta"));
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, line.center());
    EXPECT_FALSE(view.hasSelection());
    view.selectAll();
    EXPECT_EQ(view.selectedText(), QStringLiteral("alpha beta gamma\nsecond"));
    RichViewOptions options;
    options.rightClickDeselects = false;
    view.setOptions(options);
    QTest::mouseClick(view.viewport(), Qt::RightButton, {}, line.center());
    EXPECT_TRUE(view.hasSelection());
    // Forbidding selection must also drop the one that exists, and selectAll() must then do
    // nothing.
    options.allowSelection = false;
    view.setOptions(options);
    EXPECT_FALSE(view.hasSelection());
    view.selectAll();
    EXPECT_FALSE(view.hasSelection());
}

TEST_F(RichViewTest, TextPaintedEventMarksAWordAtItsPixels)
{
    RichItems& items = view.document().items;
    items.addParagraph(QStringLiteral("first "), 0);
    const int word = items.addText(QStringLiteral("marked"), 0);
    // All three runs have style 0. The tag makes the middle one differ from its neighbours, so it
    // stays an item with a box of its own.
    items[word].tag = QStringLiteral("keeps it apart");
    items.addText(QStringLiteral(" last"), 0);
    QStringList painted;
    view.onTextPainted = [&](const RichItem& item, const QString& text, int, const QRect& rect, QPainter& painter) {
        painted << text;
        // The handler gets the document's own item, so comparing addresses is enough.
        // QRect::bottom() is the last row inside the rectangle, so the two-row mark covers the
        // box's last row and the one below it.
        if (&item == &view.document().items[word])
            painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 2), Qt::red);
    };
    bool afterDocument = false;
    view.onPainted = [&](QPainter& painter, const QRect& area) {
        afterDocument = true;
        // The area is in document coordinates and the painter in client ones, hence the
        // subtraction of the scroll position. With the whole view painted the two cancel out and
        // the square sits in the bottom left corner.
        painter.fillRect(QRect(0, view.viewport()->height() - 3 + area.y() - view.scrollY(), 3, 3), Qt::blue);
    };
    show();
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_TRUE(painted.contains(QStringLiteral("marked")));
    EXPECT_TRUE(painted.contains(QStringLiteral("first ")));
    EXPECT_TRUE(afterDocument);
    const QRect box = boxOf(items, word);
    // The start values lie outside the picture on opposite sides, so if no red pixel is found both
    // comparisons below fail.
    int minX = 1 << 20, maxX = -1;
    for (int x = 0; x < shot.width(); ++x)
        if (shot.pixelColor(x, box.bottom()) == QColor(Qt::red)) {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
        }
    EXPECT_EQ(minX, box.left());
    EXPECT_EQ(maxX, box.right());
    // The word's own ink lies above the mark, inside it.
    int inkLeft = 1 << 20, inkRight = -1;
    // Stops before the box's last row, where the mark is. The margin of 3 pixels lets ink that
    // sticks out of the box be noticed, while the spaces next to the word keep its neighbours' ink
    // away.
    for (int y = box.top(); y < box.bottom(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y).lightness() < 128 && x >= box.left() - 3 && x <= box.right() + 3) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
            }
    EXPECT_GE(inkLeft, box.left());
    EXPECT_LE(inkRight, box.right());
    EXPECT_LT(inkLeft, box.left() + 4);
    EXPECT_EQ(shot.pixelColor(1, shot.height() - 2), QColor(Qt::blue));
}

TEST_F(RichViewTest, HoverColoursPageBreaksAndViewColour)
{
    const int link = linkStyle(kViewRed);
    view.document().style.pageBreakColor = RGBColor(0, 200, 0);
    RichItems& items = view.document().items;
    const int linked = items.addParagraph(QStringLiteral("HOVER"), link);
    const int second = items.addParagraph(QStringLiteral("after a break"), 0);
    items.setPageBreak(second, true);
    RichViewOptions options;
    options.showPageBreaks = true;
    view.setOptions(options);
    // Takes back the fixture's white, since the view's own colour shows only where the document
    // has none.
    view.document().fields.backColor = clNone;
    view.setColor(RGBColor(250, 250, 200));
    show();
    // Grabs a fresh picture at each call, so it can be used before and after the pointer moves.
    // The limits exclude the ground, whose green is 250, and the link's normal blue, whose red is
    // 0.
    auto redPixels = [&] {
        const QImage shot = view.viewport()->grab().toImage();
        int count = 0;
        const QRect r = boxOf(items, linked);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                count += shot.pixelColor(x, y).red() > 200 && shot.pixelColor(x, y).green() < 80 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(redPixels(), 0);
    QTest::mouseMove(view.viewport(), boxOf(items, linked).center());
    EXPECT_GT(redPixels(), 5);
    const QImage shot = view.viewport()->grab().toImage();
    // Paragraph positions are relative to the root flow, so the root's origin is added. No scroll
    // offset is needed because two lines fit into the view.
    const int breakRow = view.layout().root().paragraphs().at(1).top + view.layout().rootOrigin().y();
    EXPECT_EQ(shot.pixelColor(view.layout().rootOrigin().x(), breakRow), QColor(0, 200, 0));
    EXPECT_EQ(shot.pixelColor(view.viewport()->width() - 2, view.viewport()->height() - 2), QColor(250, 250, 200));
}

TEST_F(RichViewTest, ControlsAreLiveWidgetsPlacedByTheLayout)
{
    registerSampleControls();
    RichItems& items = view.document().items;
    items.addParagraph(QStringLiteral("Gauge: "), 0);
    const int control = items.append(RichItem::makeControl(QString::fromLatin1(kSampleControlClass), QStringLiteral("g1"), 40, 24, {}), false);
    int made = 0;
    view.controlFactory = [&](const RichItem& item, QWidget* parent) -> QWidget* {
        ++made;
        return new RedGauge(item.control.name, parent);
    };
    show();
    EXPECT_EQ(made, 1);
    const QRect box = boxOf(items, control);
    const auto widgets = view.viewport()->findChildren<RedGauge*>();
    ASSERT_EQ(widgets.size(), 1);
    // The widget's parent is the viewport, so its geometry is in client coordinates like the box.
    EXPECT_EQ(widgets[0]->geometry(), box);
    // Drawn into a picture through the widget's own painting.
    const QImage picture = view.drawDocument();
    // The picture from drawDocument() is in document coordinates, so the scroll position goes back
    // onto the client point.
    const QPoint inDocument = box.center() + QPoint(view.horizontalPosition(), view.scrollY());
    EXPECT_EQ(picture.pixelColor(inDocument.x(), box.bottom() - 1), QColor(Qt::red));
    // Laid out again, the same widget stays, also when items before the
    // control come and go.
    view.format();
    EXPECT_EQ(made, 1);
    // Inserting after index -1 puts the line before the first item, which moves the control from
    // index 1 to 2. The widget must follow its item and not its index, or the factory would be
    // called again.
    items.insertAfter(-1, RichItem::makeText(QStringLiteral("new first line"), 0), true);
    for (int i = 0; i < 20; ++i)
        items.addParagraph(QStringLiteral("more"), 0);
    view.format();
    EXPECT_EQ(made, 1);
    ASSERT_EQ(view.viewport()->findChildren<RedGauge*>().size(), 1);
    EXPECT_EQ(view.viewport()->findChildren<RedGauge*>()[0]->geometry(), boxOf(items, control + 1));
    items.remove(0);
    view.format();
    view.document().items.remove(control);
    view.format();
    // Asked right after format(), with no turn of the event loop, so a widget only queued for
    // deletion would still be found among the viewport's children.
    EXPECT_TRUE(view.viewport()->findChildren<RedGauge*>().isEmpty());
}

TEST_F(RichViewTest, HotspotShowsItsHotPictureUnderThePointer)
{
    RichViewResources resources;
    resources.images = [](const QString&, int index) {
        QImage image(14, 14, QImage::Format_RGB32);
        // Index 1 is the hot picture given to makeHotspot() below and index 0 the normal one. Both
        // are solid, so the centre pixel alone tells which is shown.
        image.fill(index == 1 ? QColor(0, 0, 255) : QColor(0, 200, 0));
        return image;
    };
    view.setResources(resources);
    RichItems& items = view.document().items;
    items.addParagraph(QStringLiteral("Spot: "), 0);
    const int spot = items.append(RichItem::makeHotspot(QStringLiteral("list"), 0, 1), false);
    items.addParagraph(QStringLiteral("elsewhere"), 0);
    show();
    const QRect box = boxOf(items, spot);
    EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(box.center()), QColor(0, 200, 0));
    QTest::mouseMove(view.viewport(), box.center());
    EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(box.center()), QColor(0, 0, 255));
    QTest::mouseMove(view.viewport(), boxOf(items, 2).center());
    EXPECT_EQ(view.viewport()->grab().toImage().pixelColor(box.center()), QColor(0, 200, 0));
}

TEST_F(RichViewTest, SelectionUsesTheSheetsActiveAndInactiveColours)
{
    StyleSheet& sheet = view.document().style;
    sheet.selectionColor = RGBColor(200, 0, 0);
    sheet.inactiveSelectionColor = RGBColor(0, 0, 200);
    sheet.selectedTextColor = sheet.inactiveSelectedTextColor = RGBColor(255, 255, 255);
    view.document().items.addParagraph(QStringLiteral("select me"), 0);
    show();
    view.selectAll();
    const QRect box = boxOf(view.document().items, 0);
    auto has = [&](const QColor& colour) {
        const QImage shot = view.viewport()->grab().toImage();
        // One matching pixel in the row is enough, so letters crossing it do not disturb the
        // result.
        for (int x = box.left(); x <= box.right(); ++x)
            if (shot.pixelColor(x, box.top() + 1) == colour)
                return true;
        return false;
    };
    // Which pair of colours is used depends on focus, and focus arrives through events. The
    // assertion stops the test here if the window could not be activated, before a colour is
    // blamed.
    view.activateWindow();
    view.setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(view.hasFocus());
    EXPECT_TRUE(has(QColor(200, 0, 0)));
    EXPECT_FALSE(has(QColor(0, 0, 200)));
    view.clearFocus();
    QApplication::processEvents();
    EXPECT_TRUE(has(QColor(0, 0, 200)));
    EXPECT_FALSE(has(QColor(200, 0, 0)));
}

}  // namespace

namespace {

// Copy in the read-only view: the layout selection becomes a document range
// (an end inside a table takes in the table; a selection inside one cell is
// that cell's text) and the clipboard gets every copy form of it.
TEST(RichViewCopyTest, TheSelectionIsCopiedInItsRichForms)
{
    RichView view;
    view.resize(400, 300);
    RichDocument& doc = view.document();
    TextStyle bold = doc.style.textStyles.at(0);
    bold.bold = true;
    // The document becomes "Hello " as item 0, bold "world" as item 1 and the table as item 2; the
    // ranges checked below count on these indexes.
    const int boldNo = doc.style.addTextStyle(bold);
    doc.items.addParagraph("Hello ", 0);
    doc.items.addText("world", boldNo);
    doc.items.append(RichItem::makeTable(1, 2), true);
    doc.items[2].table->cell(0, 0).items[0].text = "cell A";
    doc.items[2].table->cell(0, 1).items[0].text = "cell B";
    view.format();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    // Nothing selected: nothing copied.
    QApplication::clipboard()->setText("before");
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_FALSE(view.selectionRange());

    // From the first line into the table's last cell: the top level, the
    // whole table.
    view.selectAll();
    // The selection ends in the last cell, but the common list is the top level, so the end is
    // widened to the whole table. Items other than text have only offsets 0 and 1, and 1 is behind
    // the table.
    const auto all = view.selectionRange();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->level, &doc.items);
    EXPECT_EQ(all->fromItem, 0);
    EXPECT_EQ(all->toItem, 2);
    EXPECT_EQ(all->toOffset, 1);
    view.copy();
    // The clipboard owns this object, so it is used up before the next copy() and asked for again
    // after it.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat(kRtfMime));
    EXPECT_TRUE(data->hasHtml());
    EXPECT_EQ(data->text(), view.selectedText());
    RichDocument native;
    ASSERT_TRUE(loadRichNative(data->data(kRichNativeMime), native));
    // With everything selected, the native form has to give back the same document, so whole dumps
    // can be compared.
    EXPECT_EQ(dumpDocument(native), dumpDocument(doc));
    RichDocument rtf;
    ASSERT_TRUE(loadRichRtf(data->data(kRtfMime), rtf));
    ASSERT_GE(rtf.items.count(), 3);
    EXPECT_TRUE(data->html().contains("cell B"));

    // Inside one cell: that cell's list.
    const RichItems& cell = doc.items[2].table->cell(0, 0).items;
    ASSERT_TRUE(view.selectRange(cell, 0, 2, 0, 6));
    const auto inCell = view.selectionRange();
    ASSERT_TRUE(inCell);
    // The two ends share the cell's list, so the range stays there and is not widened to the
    // table. Offsets 2 to 6 of "cell A" give "ll A".
    EXPECT_EQ(inCell->level, &cell);
    view.copy();
    RichDocument part;
    ASSERT_TRUE(loadRichNative(QApplication::clipboard()->mimeData()->data(kRichNativeMime), part));
    ASSERT_EQ(part.items.count(), 1);
    EXPECT_EQ(part.items[0].text, "ll A");
    EXPECT_EQ(QApplication::clipboard()->text(), "ll A");

    // Ctrl+C copies the rich forms too; the bold run keeps its style.
    ASSERT_TRUE(view.selectRange(doc.items, 0, 3, 1, 5));
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    RichDocument styled;
    ASSERT_TRUE(loadRichNative(QApplication::clipboard()->mimeData()->data(kRichNativeMime), styled));
    ASSERT_EQ(styled.items.count(), 2);
    EXPECT_EQ(styled.items[0].text, "lo ");
    EXPECT_EQ(styled.items[1].text, "world");
    // The style number is looked up in the pasted document's own sheet, not compared with boldNo,
    // because the copy carries its own numbering.
    EXPECT_TRUE(styled.style.textStyle(styled.items[1].styleNo).bold);
}

// A GIF of many frames plays while animation is on and shows its first
// frame when it is off; a one-frame GIF never plays. The pictures are
// written by a Python script of their own (testdata/make_gif.py).
TEST_F(ViewFixture, AnimatedPicturesPlayOnlyWhileAnimationIsOn)
{
    TestTempDir dir;
    const std::string moving = dir.file("moving.gif"), still = dir.file("still.gif");
    const std::string script = ZT_TEST_DATA_DIR "/make_gif.py";
    ASSERT_EQ(RunProgram({"/usr/bin/python3", script, moving, "40", "30", "4", "ff0000", "0000ff"}).exitCode, 0);
    // One colour makes one frame, so this picture must never count as playing.
    ASSERT_EQ(RunProgram({"/usr/bin/python3", script, still, "40", "30", "4", "00ff00"}).exitCode, 0);
    const auto picture = [](const std::string& File) {
        QFile file(QString::fromStdString(File));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return Picture{QStringLiteral("gif"), file.readAll()};
    };
    RichDocument& doc = view.document();
    doc.items.append(RichItem::makePicture(picture(moving)));
    doc.items.append(RichItem::makePicture(picture(still)), false);
    show();
    const QPoint inside = boxOf(doc.items, 0).center();
    // rgb() carries alpha in its top byte; masking it turns 0xffff0000 into 0xff0000, which
    // compares directly with the colours given to the script.
    const auto colourAt = [this](QPoint At) { return view.viewport()->grab().toImage().pixelColor(At).rgb() & 0xffffff; };
    // Off (as at start): nothing plays, the first frame stays.
    EXPECT_EQ(view.playingPictures(), 0);
    // Looks several times over about 120 milliseconds, as a single look could hit the first frame
    // of a running animation by chance.
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(30);
        EXPECT_EQ(colourAt(inside), 0xff0000u);
    }
    // On: the moving one plays, both frames show.
    view.setAnimatePictures(true);
    EXPECT_EQ(view.playingPictures(), 1);
    std::set<QRgb> seen;
    // qWait() runs the event loop, so the animation's timers can fire. The loop ends once both
    // colours were seen and gives up after about a second.
    for (int i = 0; i < 100 && seen.size() < 2; ++i) {
        QTest::qWait(10);
        seen.insert(colourAt(inside));
    }
    EXPECT_EQ(seen, (std::set<QRgb>{0xff0000u, 0x0000ffu}));
    EXPECT_EQ(colourAt(boxOf(doc.items, 1).center()), 0x00ff00u);
    // A new layout (another width) keeps it playing.
    view.resize(300, 200);
    // Animations are kept by the picture's bytes and not by layout box, so a new layout must
    // neither lose nor double them.
    view.format();
    EXPECT_EQ(view.playingPictures(), 1);
    // Off again: it stops at the first frame.
    view.setAnimatePictures(false);
    EXPECT_EQ(view.playingPictures(), 0);
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(30);
        // The animation may have been stopped on its blue frame, so red here shows that the view
        // went back to the first one. The box is looked up again because the layout has changed.
        EXPECT_EQ(colourAt(boxOf(doc.items, 0).center()), 0xff0000u);
    }
}

}  // namespace

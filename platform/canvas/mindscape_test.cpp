// The canvas widget on the offscreen platform: the two range bars' ranges,
// visibility, increments, positions and places for a map that fits, a larger
// map and a map at negative coordinates; resizing with AutoArrange; the two
// configurations; OnScroll from a user drag only; the Do... wrappers; and a
// screenshot of the bars and the scroll corner in the palette's face colour.
#include "platform/canvas/mindscape.h"

#include "foundation/controls/palette.h"
#include "foundation/rangebar/range_bar.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Without a title the blue body fills the block, so a pixel inside it has one known colour. The
// size is written after adding, so the bars know of it only after UpdateView.
void AddCell(TMindscape& canvas, int left, int top, int width = 100, int height = 75)
{
    TmmObjectBase* cell = canvas.AddNoteBlock(left, top);
    cell->Width = width;
    cell->Height = height;
    cell->TitleVisible = false;
    cell->BodyBackground = 0xFF0000FFu;
}

// Delivers the event at once, without the event queue, so its effects can be checked on the next
// line. Both the local and the global position are filled in, as a handler may read either.
void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

struct BarState {
    bool visible;
    bool enabled;
    int range;
    int window;
    int increment;
    int position;
};

// Visibility is asked relative to the canvas, so the answer is the bar's own state even when the
// canvas itself is not on screen.
BarState StateOf(const TMindscape& canvas, const TRangeBar& bar)
{
    return {bar.isVisibleTo(&canvas), bar.isEnabled(), bar.Range(), bar.Window(), bar.Increment(), bar.Position()};
}

// The trace adds the bar's name to a failure; otherwise the two calls of a test would report the
// same lines here.
void ExpectBar(const BarState& actual, const BarState& expected, const char* which)
{
    SCOPED_TRACE(which);
    EXPECT_EQ(actual.visible, expected.visible);
    EXPECT_EQ(actual.enabled, expected.enabled);
    EXPECT_EQ(actual.range, expected.range);
    EXPECT_EQ(actual.window, expected.window);
    EXPECT_EQ(actual.increment, expected.increment);
    EXPECT_EQ(actual.position, expected.position);
}

// A shown window holding a canvas of 400 x 300 with the map editor's free
// layout (a child's resize reaches it at once).
struct ShownCanvas {
    ShownCanvas()
    {
        host.resize(500, 400);
        // Must be off before blocks are added, or a resize would move them away from the
        // coordinates the tests give.
        canvas.AutoArrange = false;
        canvas.setGeometry(0, 0, 400, 300);
        host.show();
        // Handles the events still waiting after the show, so that none of them changes the
        // geometry in the middle of a test.
        QApplication::processEvents();
    }
    // The order of these two members matters. The canvas is destroyed first and leaves its parent;
    // the other way round the host would try to delete a child that is a member and not on the
    // heap.
    QWidget host;
    TMindscape canvas{&host};
};

TEST(Mindscape, CreateGivesTheDefaultsAndTwoHiddenBars)
{
    TMindscape canvas;
    EXPECT_EQ(canvas.HorzScrollBar()->Kind(), sbHorizontal);
    EXPECT_EQ(canvas.VertScrollBar()->Kind(), sbVertical);
    EXPECT_EQ(canvas.HorzScrollBar()->height(), 16);
    EXPECT_EQ(canvas.VertScrollBar()->width(), 16);
    // Holds until the first update of the bars, which sets the increment to the visible length, or
    // to 1 for a bar without a range.
    EXPECT_EQ(canvas.VertScrollBar()->Increment(), 8);
    EXPECT_EQ(canvas.VertScrollBar()->Style(), rbsDefault);
    EXPECT_EQ(canvas.HorzScrollBar()->parentWidget(), &canvas);
    EXPECT_EQ(canvas.focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(canvas.AutoArrange);
    EXPECT_EQ(canvas.GridSize, 16);
    EXPECT_EQ(canvas.CanvasColor, TMindscapeModel::PaletteWindowColor());
}

TEST(Mindscape, MapThatFitsHidesBothBars)
{
    ShownCanvas t;
    AddCell(t.canvas, 10, 10);
    t.canvas.UpdateView();
    // 10 + 110 + 100 and 10 + 85 + 100 are below 400 and 300.
    ExpectBar(StateOf(t.canvas, *t.canvas.VertScrollBar()), {false, false, 0, 0, 1, 0}, "vertical");
    ExpectBar(StateOf(t.canvas, *t.canvas.HorzScrollBar()), {false, false, 0, 0, 1, 0}, "horizontal");
    // The content sizes include the margin of 100 once UpdateView has run.
    EXPECT_EQ(t.canvas.ContentWidth, 220);
    EXPECT_EQ(t.canvas.ContentHeight, 195);
}

// A bar's range is the whole content, its window and increment are the visible part, and its last
// position is the difference of the two. The test then moves a block back so that one bar goes,
// and checks that the other takes over the freed corner.
TEST(Mindscape, LargerMapShowsBothBarsAlongTheEdges)
{
    ShownCanvas t;
    AddCell(t.canvas, 10, 10);
    AddCell(t.canvas, 700, 500);
    t.canvas.UpdateView();
    // Content 10 + 800 + 100 wide and 10 + 575 + 100 high.
    ExpectBar(StateOf(t.canvas, *t.canvas.VertScrollBar()), {true, true, 685, 300, 300, 0}, "vertical");
    ExpectBar(StateOf(t.canvas, *t.canvas.HorzScrollBar()), {true, true, 910, 400, 400, 0}, "horizontal");
    // Places the bars. With both shown, each leaves out the 16 pixel corner and one pixel at
    // either end: 300 - 16 - 2 = 282.
    t.canvas.Resize();
    EXPECT_EQ(t.canvas.VertScrollBar()->geometry(), QRect(384, 1, 16, 300 - 16 - 2));
    EXPECT_EQ(t.canvas.HorzScrollBar()->geometry(), QRect(1, 284, 400 - 16 - 2, 16));

    // Positions follow the model and stop at the range less the visible part.
    t.canvas.SetVertPosition(1000);
    // 685 - 300 = 385.
    EXPECT_EQ(t.canvas.VertPosition, 385);
    EXPECT_EQ(t.canvas.VertScrollBar()->Position(), 385);
    t.canvas.ScrollCellIntoView(t.canvas.Cells[1].get());
    EXPECT_EQ(t.canvas.HorzScrollBar()->Position(), 510);  // 695 held at 910 - 400
    EXPECT_EQ(t.canvas.VertScrollBar()->Position(), 385);

    // Only the vertical bar: the horizontal content now fits.
    t.canvas.Cells[1]->Left = 10;
    t.canvas.UpdateView();
    t.canvas.Resize();
    EXPECT_FALSE(t.canvas.HorzScrollBar()->isVisibleTo(&t.canvas));
    EXPECT_EQ(t.canvas.HorzScrollBar()->Position(), 0);
    // With no second bar there is no corner to leave out: 300 - 2 = 298.
    EXPECT_EQ(t.canvas.VertScrollBar()->geometry(), QRect(384, 1, 16, 298));
}

TEST(Mindscape, NegativeCoordinatesWidenTheRangeButStayUnreachable)
{
    ShownCanvas t;
    AddCell(t.canvas, -300, -250);
    AddCell(t.canvas, 100, 100);
    t.canvas.UpdateView();
    // abs(top) + bottom + 100 = 250 + 175 + 100; abs(left) + right + 100 = 300 + 200 + 100.
    ExpectBar(StateOf(t.canvas, *t.canvas.VertScrollBar()), {true, true, 525, 300, 300, 0}, "vertical");
    ExpectBar(StateOf(t.canvas, *t.canvas.HorzScrollBar()), {true, true, 600, 400, 400, 0}, "horizontal");
    // Position 0 shows canvas coordinate 0 at the top: nothing above it can be reached.
    t.canvas.SetVertPosition(-100);
    EXPECT_EQ(t.canvas.VertPosition, 0);
    // The upper limit is 525 - 300 = 225. The height above coordinate 0 counts towards the range,
    // so it only adds room at the lower end.
    t.canvas.SetVertPosition(100000);
    EXPECT_EQ(t.canvas.VertPosition, 225);
    EXPECT_EQ(t.canvas.VertScrollBar()->Position(), 225);
}

// Host and canvas are shown first because Qt sends a resize event at once only to a visible
// widget; a hidden one gets it when it is shown. No test line calls ArrangeCells or UpdateView:
// the resize alone must place the blocks and renew the extent.
TEST(Mindscape, ResizeWithAutoArrangeRearrangesTheBlocks)
{
    QWidget host;
    host.resize(700, 400);
    host.show();
    TMindscape canvas(&host);
    canvas.show();
    for (int i = 0; i < 4; ++i)
        AddCell(canvas, 0, 0);
    // Reads the cells anew at each call, so the same lambda serves before and after every resize.
    auto positions = [&canvas] {
        std::vector<std::pair<int, int>> p;
        for (const auto& c : canvas.Cells) p.emplace_back(c->Left, c->Top);
        return p;
    };
    canvas.resize(600, 300);
    // Limit 580: x + 100 + 10 <= 580 holds for x = 120, 230, 340.
    EXPECT_EQ(positions(), (std::vector<std::pair<int, int>>{{10, 10}, {120, 10}, {230, 10}, {340, 10}}));
    canvas.resize(250, 300);
    // Limit 230: only one block fits beside the first.
    EXPECT_EQ(positions(), (std::vector<std::pair<int, int>>{{10, 10}, {120, 10}, {10, 95}, {120, 95}}));
    // The second row starts at 10 + 75 + 10 = 95 and ends at 170.
    EXPECT_EQ(canvas.ContentHeight, 280);  // 10 + 170 + 100
    EXPECT_FALSE(canvas.ConnectorPointsValid);

    // With the flag off the wider canvas has room for all four blocks in one row, yet the third
    // keeps its place in the second.
    canvas.AutoArrange = false;
    canvas.resize(600, 300);
    EXPECT_EQ(positions()[2], std::make_pair(10, 95));
}

TEST(Mindscape, MapEditorAndBlockViewConfigurations)
{
    // Filled by position, both in the lambda below and in the expected rows. A new field has to go
    // to the same place in all three, since swapped flags would still compile.
    struct Fields {
        bool AutoArrange, ShowConnectHandle, UseCellEditors, FullDragPaint, CanMoveCells, ShowSizeHandles;
        bool CanSizeLeft, CanSizeTop, CanSizeRight, CanSizeBottom, SizeAllCells, SizeSetsDefaultWidth;
        int PageMarginLeft, PageMarginRight, PageMarginTop, PageMarginBottom, CellSpacingH, CellSpacingV,
            SnapDistance;
        bool operator==(const Fields&) const = default;
    };
    auto read = [](const TMindscapeModel& c) {
        return Fields{c.AutoArrange,     c.ShowConnectHandle, c.UseCellEditors, c.FullDragPaint,  c.CanMoveCells,
                      c.ShowSizeHandles, c.CanSizeLeft,       c.CanSizeTop,     c.CanSizeRight,   c.CanSizeBottom,
                      c.SizeAllCells,    c.SizeSetsDefaultWidth, c.PageMarginLeft, c.PageMarginRight,
                      c.PageMarginTop,   c.PageMarginBottom,  c.CellSpacingH,   c.CellSpacingV,   c.SnapDistance};
    };
    const struct {
        const char* name;
        // A plain function pointer, which the two settings functions fit directly and the empty
        // lambda of the first row converts to. That row pins down the values the other two start
        // from.
        void (*configure)(TMindscapeModel&);
        Fields expected;
    } cases[] = {
        {"created", [](TMindscapeModel&) {},
         {true, false, false, false, true, true, true, true, true, true, false, false, 10, 10, 10, 10, 10, 10, 4}},
        {"map editor", UseMapEditorSettings,
         {false, true, true, true, true, true, true, true, true, true, false, false, 10, 10, 10, 10, 30, 30, 5}},
        {"block view", UseBlockViewSettings,
         {true, false, false, true, false, false, false, false, true, false, true, true, 10, 10, 10, 10, 10, 10, 4}},
    };
    for (const auto& c : cases) {
        // The settings functions are checked on a new canvas each time, so a value one of them
        // leaves alone must still be the default.
        TMindscape canvas;
        c.configure(canvas);
        EXPECT_TRUE(read(canvas) == c.expected) << c.name;
    }
}

TEST(Mindscape, OnScrollFiresForAUserDragNotForUpdateView)
{
    ShownCanvas t;
    AddCell(t.canvas, 10, 10);
    // This block makes the content 10 + 975 + 100 = 1085 high, which gives the vertical bar a
    // range to drag through.
    AddCell(t.canvas, 10, 900);
    int scrolls = 0;
    TMindscape* sender = nullptr;
    t.canvas.OnScroll = [&](TMindscape& s) {
        ++scrolls;
        sender = &s;
    };
    // Changes made by the program must stay silent. They also leave the position at 10 - 10 = 0,
    // so a position above 0 further down can only come from the drag.
    t.canvas.UpdateView();
    t.canvas.SetVertPosition(50);
    t.canvas.ScrollToContentOrigin(-10);
    EXPECT_EQ(scrolls, 0);

    TRangeBar& bar = *t.canvas.VertScrollBar();
    ASSERT_TRUE(bar.isVisible());
    // The calls above have refreshed already, so the drag is measured against the count at this
    // point.
    const int refreshes = t.canvas.RefreshCount;
    // The press has to hit the handle itself, as a drag starts there; its centre keeps clear of
    // the edges.
    const QPoint grip = bar.PartRect(TRangeBarPart::Handle).center();
    sendMouse(&bar, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    sendMouse(&bar, QEvent::MouseMove, grip + QPoint(0, 60), Qt::LeftButton);
    sendMouse(&bar, QEvent::MouseButtonRelease, grip + QPoint(0, 60), Qt::NoButton);
    // How often a drag reports is left open: one call or more will do.
    EXPECT_GT(scrolls, 0);
    EXPECT_EQ(sender, &t.canvas);
    EXPECT_GT(t.canvas.VertPosition, 0);
    EXPECT_EQ(t.canvas.VertPosition, bar.Position());
    EXPECT_GT(t.canvas.RefreshCount, refreshes);
}

TEST(Mindscape, DoWrappersFireOnlyAssignedEvents)
{
    TMindscape canvas;
    // None of the events is assigned yet. Calling an empty std::function throws, so each wrapper
    // has to test for it first.
    canvas.DoModified();
    canvas.DoDoubleClick();
    canvas.DoFocusedCellChanged();
    canvas.DoPickingCell();
    std::string fired;
    canvas.OnModified = [&](TMindscape&) { fired += "m"; };
    canvas.OnDoubleClick = [&](TMindscape&) { fired += "d"; };
    canvas.OnFocusedCellChanged = [&](TMindscape&) { fired += "f"; };
    // Adds a question mark in place of the letter if the sender is another object, so the one
    // comparison at the end covers order, number of calls and sender.
    canvas.OnPickingCell = [&](TMindscape& s) { fired += &s == &canvas ? "p" : "?"; };
    canvas.DoModified();
    canvas.DoDoubleClick();
    canvas.DoFocusedCellChanged();
    canvas.DoPickingCell();
    EXPECT_EQ(fired, "mdfp");
}

TEST(Mindscape, PaintShowsTheScrolledMap)
{
    ShownCanvas t;
    t.canvas.CanvasColor = 0xFFFFFFFFu;
    AddCell(t.canvas, 200, 100);
    AddCell(t.canvas, 10, 800);
    t.canvas.UpdateView();
    t.canvas.SetVertPosition(50);
    const QImage shot = t.canvas.grab().toImage();
    EXPECT_EQ(shot.pixelColor(250, 100), QColor(0, 0, 255));  // the block moved up by 50
    // Canvas row 220, below the block's end at 175. Without the scrolling this pixel would show
    // row 170, still inside the block and blue.
    EXPECT_EQ(shot.pixelColor(250, 170), QColor(255, 255, 255));
}

TEST(Mindscape, ScreenshotShowsBarsAndCornerInTheFaceColour)
{
    // The palette is shared by the whole process and is set before the canvas exists. With this
    // base colour the bars come up as rbsMac, where the creation test above sees rbsDefault.
    SetThemeBaseColor(RGBColor(176, 196, 222));
    {
        ShownCanvas t;
        t.canvas.CanvasColor = 0xFFFFFFFFu;
        AddCell(t.canvas, 10, 10);
        AddCell(t.canvas, 700, 500);
        t.canvas.UpdateView();
        t.canvas.Resize();
        EXPECT_EQ(t.canvas.VertScrollBar()->Style(), rbsMac);
        EXPECT_EQ(t.canvas.HorzScrollBar()->Color, ThemePalette.BtnFace);
        // Grabbing the canvas draws its child widgets too, so the bars are part of the picture.
        const QImage shot = t.canvas.grab().toImage();
        // Kept for looking at by eye; the test does not depend on whether the file could be
        // written.
        shot.save(QStringLiteral(ZT_BINARY_DIR "/mindscape_bars.png"));
        const QColor face = ToQColor(ThemePalette.BtnFace);
        // The corner covers 384 to 399 across and 284 to 299 down; the points are next to its
        // inner edge, at its last pixel and near the middle.
        for (const QPoint corner : {QPoint(385, 285), QPoint(399, 299), QPoint(392, 292)})
            EXPECT_EQ(shot.pixelColor(corner), face) << corner.x() << "," << corner.y();
        // The bars' arrow buttons away from their arrows and borders.
        EXPECT_EQ(shot.pixelColor(386, 4), face);
        EXPECT_EQ(shot.pixelColor(4, 286), face);
        // The map beside them.
        EXPECT_EQ(shot.pixelColor(50, 50), QColor(0, 0, 255));
        // Empty canvas: the second block starts at (700, 500), outside the visible part.
        EXPECT_EQ(shot.pixelColor(300, 200), QColor(255, 255, 255));
    }
    // Puts the shared palette back for the tests that run later, after the inner block has
    // destroyed the canvas that used it.
    SetThemeBaseColor(clBtnFace);
}

}  // namespace

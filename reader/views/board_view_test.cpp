// Offscreen tests of the notebook board widget, probed by pixel: an empty
// notebook, stacked and arranged cells, the near-black shadow of colour 0, a
// cell larger than the view, the four background modes on a checker picture,
// and the press/double-click/release events. Screenshots go to
// build/screenshots/.
#include "reader/views/board_view.h"

#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace reader {
namespace {

// Drives a board that is never shown on screen and compares single pixels of its rendering with
// expected colours. The fixture gives a test a cleared 340 x 240 board on a known canvas colour;
// the test then sets fields or adds cells, usually calls UpdateView, and probes through pixel(),
// which renders anew. Probe points are worked out from the cell size seen throughout, 100 x 75,
// and from the view size, so changing either means recomputing them. The mouse test replaces the
// board's clock, which makes its double-click timing independent of real time.
constexpr QRgb kCanvas = 0xFF336699u;

QImage checker() {  // 20 x 20: red squares top-left and bottom-right, blue the others
    // A new QImage has undefined pixels; the four 10 x 10 fills cover the whole 20 x 20 area, so
    // no clearing is needed.
    QImage picture(20, 20, QImage::Format_ARGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 10, 10, Qt::red);
    painter.fillRect(10, 10, 10, 10, Qt::red);
    painter.fillRect(10, 0, 10, 10, Qt::blue);
    painter.fillRect(0, 10, 10, 10, Qt::blue);
    return picture;
}

void saveScreenshot(QWidget& Widget, const QString& Name) {
    // ZT_BINARY_DIR must be a string literal macro, because it is joined to the path at compile
    // time.
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    // grab() paints the widget with its child scroll bars, which RenderBoard leaves out.
    Widget.grab().save(folder + "/" + Name);
}

class BoardView : public ::testing::Test {
protected:
    void SetUp() override {
        board.resize(340, 240);
        board.ClearCells();
        board.fCanvasBackColor = kCanvas;
        board.UpdateView();
    }
    // Coordinates are those of the view, not of the scrolled content. A full render per call lets
    // a test change a field and probe at once without UpdateView.
    QRgb pixel(int X, int Y) { return board.RenderBoard().pixel(X, Y); }
    TMindscape board;
};

TEST_F(BoardView, EmptyNotebookShowsOnlyItsColourAndPicture) {
    board.fCanvasBackImage = checker();
    board.fCanvasBackDraw = true;
    board.fCanvasBackDrawMode = 2;
    board.UpdateView();
    EXPECT_EQ(pixel(0, 0), kCanvas);
    // Mode 2 centres the picture: (340 - 20) / 2 = 160 and (240 - 20) / 2 = 110, so this is its
    // top-left red pixel and x 170 starts the blue square.
    EXPECT_EQ(pixel(160, 110), qRgb(255, 0, 0));
    EXPECT_EQ(pixel(170, 110), qRgb(0, 0, 255));
    // isVisibleTo asks whether the bar would show if the board did; isVisible would be false here
    // in any case, as the board is not shown.
    EXPECT_FALSE(board.HorizontalScrollBar()->isVisibleTo(&board));
    EXPECT_FALSE(board.VerticalScrollBar()->isVisibleTo(&board));
}

TEST_F(BoardView, UnplacedChildrenAreStacked) {
    board.AutoArrange = false;
    for (int i = 0; i < 3; ++i) {
        TmmObjectBase& cell = board.AddNoteBlock(-1, -1);
        // Cells 0 and 2 get Left 30 with Top 0, cell 1 Left 0 with Top 70, so both ways of being
        // unplaced are covered.
        cell.Left = i == 1 ? 0 : 30;  // Left 0 stacks whatever the Top
        cell.Top = i == 1 ? 70 : 0;
        StackUnplacedCell(cell, i);
    }
    board.UpdateView();
    // Stacking puts cell i at 5 + 85 * i, which is the cell height of 75 plus a gap of 10.
    const int tops[] = {5, 90, 175};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(board.Cells[i]->Left, 50);
        EXPECT_EQ(board.Cells[i]->Top, tops[i]);
        // The border is painted outside the cell: Left is 50, and column 49 is already black.
        EXPECT_EQ(pixel(49, tops[i] + 30), qRgb(0, 0, 0)) << "border of cell " << i;
        EXPECT_EQ(pixel(60, tops[i] + 2), qRgb(255, 255, 0)) << "title of cell " << i;
        EXPECT_EQ(pixel(60, tops[i] + 60), qRgb(255, 255, 255)) << "body of cell " << i;
    }
    EXPECT_EQ(pixel(200, 100), kCanvas);
    saveScreenshot(board, "board_stacked.png");
}

TEST_F(BoardView, ArrangedRowsAtWidth340) {
    for (int i = 0; i < 3; ++i) board.AddNoteBlock(-1, -1).DescriptionText = "A description long enough to wrap and be cut short";
    board.ArrangeCells();
    board.UpdateView();
    EXPECT_EQ(pixel(15, 15), qRgb(255, 255, 0));
    EXPECT_EQ(pixel(125, 15), qRgb(255, 255, 0));
    // Probes 110 apart hit the first two columns; the third cell has wrapped, leaving canvas here,
    // and is found 85 lower at (15, 100).
    EXPECT_EQ(pixel(235, 15), kCanvas);
    EXPECT_EQ(pixel(15, 100), qRgb(255, 255, 0));
    saveScreenshot(board, "board_arranged.png");
}

TEST_F(BoardView, ShadowColourZeroIsNearBlack) {
    TmmObjectBase& cell = board.AddNoteBlock(20, 20);
    cell.ShadowVisible = true;
    cell.ShadowColor = 0;
    cell.ShadowIntensity = 255;
    cell.ShadowBlur = 2;
    board.UpdateView();
    // The cell spans 20 to 120 across and 20 to 95 down, so this point is 8 past its right edge
    // and 5 past its bottom.
    const QRgb shadow = pixel(128, 100);  // right of and below the cell and its border
    EXPECT_LT(qRed(shadow), 40);
    EXPECT_LT(qBlue(shadow), 40);
    cell.ShadowVisible = false;
    EXPECT_EQ(pixel(128, 100), kCanvas);
}

TEST_F(BoardView, CellCoveringTheWholeViewIsDrawn) {
    board.AutoArrange = false;
    // The cell reaches from -100 to 500 and 400, so no corner or edge of it lies inside the view.
    // A visibility check that looked only for corners in the view would drop it.
    TmmObjectBase& cell = board.AddNoteBlock(-100, -100);
    cell.Width = 600;
    cell.Height = 500;
    // Renders once before the probe, so pixel() checks a repeated paint of the same cell.
    board.RenderBoard();
    EXPECT_EQ(pixel(170, 120), qRgb(255, 255, 255));
}

TEST_F(BoardView, BackgroundModesOnAChecker) {
    board.resize(100, 80);
    board.fCanvasBackImage = checker();
    board.fCanvasBackDraw = true;
    struct Case {
        int mode, scroll, x, y;
        QRgb expected;
    };
    // Mode 0 tiles and moves with the scroll: at scroll 5, view (5, 0) shows picture point (10,
    // 5), which is blue. Mode 2 centres in 100 x 80, so the picture starts at (40, 30) and x 39 is
    // still canvas. Mode 3 stretches the picture over the view, so the view's corners show the
    // picture's corners.
    const Case cases[] = {
        {0, 5, 0, 0, qRgb(255, 0, 0)},   {0, 5, 5, 0, qRgb(0, 0, 255)},  {0, 0, 25, 25, qRgb(255, 0, 0)},
        {1, 5, 0, 0, qRgb(255, 0, 0)},   {1, 5, 10, 0, qRgb(0, 0, 255)}, {2, 0, 40, 30, qRgb(255, 0, 0)},
        {2, 0, 39, 30, kCanvas},         {2, 0, 50, 30, qRgb(0, 0, 255)}, {3, 0, 0, 0, qRgb(255, 0, 0)},
        {3, 0, 99, 79, qRgb(255, 0, 0)}, {3, 0, 99, 0, qRgb(0, 0, 255)},
    };
    for (const Case& c : cases) {
        board.fCanvasBackDrawMode = c.mode;
        board.ScrollX = board.ScrollY = c.scroll;
        EXPECT_EQ(pixel(c.x, c.y), c.expected) << "mode " << c.mode << " at " << c.x << "," << c.y;
    }
}

TEST_F(BoardView, TitleFontSizeOutsideOneTo499TakesTheTreeSize) {
    EXPECT_EQ(NoteTitleFontSize(0, 9), 9);
    EXPECT_EQ(NoteTitleFontSize(500, 9), 9);
    EXPECT_EQ(NoteTitleFontSize(1, 9), 1);
    EXPECT_EQ(NoteTitleFontSize(499, 9), 499);
    TmmObjectBase cell;
    // 500 is out of range, so the size becomes 8, whose text fits the minimum bar height of 20.
    cell.TitleFont.Size = NoteTitleFontSize(500, 8);
    EXPECT_EQ(TMindscape::TitleBarHeight(cell), 20);
    cell.TitleFont.Size = 40;
    EXPECT_GT(TMindscape::TitleBarHeight(cell), 20);
}

TEST_F(BoardView, ContentBeyondTheViewShowsBothBars) {
    board.AutoArrange = false;
    board.AddNoteBlock(400, 300);
    board.UpdateView();
    EXPECT_TRUE(board.HorizontalScrollBar()->isVisibleTo(&board));
    EXPECT_TRUE(board.VerticalScrollBar()->isVisibleTo(&board));
    // The vertical bar stays 1 pixel inside the top edge and leaves 16 at the bottom for the
    // horizontal bar.
    EXPECT_EQ(board.VerticalScrollBar()->geometry(), QRect(340 - 16, 1, 16, 240 - 2 - 16));
    EXPECT_EQ(board.HorizontalScrollBar()->maximum(), 400 + 500 + 10 - 340);  // |left| + right + margin
    board.HorizontalScrollBar()->setValue(100);
    EXPECT_EQ(board.ScrollX, 100);
}

TEST_F(BoardView, MouseEventsOnTheSteadyClock) {
    std::uint32_t now = 50000;
    board.Clock = [&] { return now; };
    board.AutoArrange = false;
    board.AddNoteBlock(10, 10);
    board.AddNoteBlock(150, 10);
    board.UpdateView();
    int doubleClicks = 0, mouseUps = 0, cornerHits = 0;
    board.OnDoubleClick = [&] { ++doubleClicks; };
    board.OnMouseUp = [&] { ++mouseUps; };
    board.OnFocusedCellChanged = [&] { ++cornerHits; };

    // The cell ends at y 85; a press 3 pixels below it still focuses it.
    QTest::mousePress(&board, Qt::LeftButton, {}, QPoint(50, 10 + 75 + 3));
    EXPECT_EQ(board.FocusedCell, board.Cells[0].get());
    QTest::mouseRelease(&board, Qt::LeftButton, {}, QPoint(50, 88));
    EXPECT_EQ(mouseUps, 1);
    // Focus has moved to the first cell, yet OnFocusedCellChanged stays silent; it fires below for
    // a press 5 pixels from a cell's top-left corner.
    EXPECT_EQ(cornerHits, 0);

    now += 400;
    // 400 after the first press counts as a double click although the point lies in the other
    // cell. The selection stays on the first cell, and the release that follows does not call
    // OnMouseUp.
    QTest::mousePress(&board, Qt::LeftButton, {}, QPoint(160, 20));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_TRUE(board.Cells[0]->Selected);
    EXPECT_FALSE(board.Cells[1]->Selected);
    QTest::mouseRelease(&board, Qt::LeftButton, {}, QPoint(160, 20));
    EXPECT_EQ(mouseUps, 1);

    // 1000 is beyond the double-click time, so the next press is a plain one and moves the focus.
    now += 1000;
    QTest::mousePress(&board, Qt::LeftButton, {}, QPoint(155, 15));
    QTest::mouseRelease(&board, Qt::LeftButton, {}, QPoint(155, 15));
    EXPECT_EQ(board.FocusedCell, board.Cells[1].get());
    EXPECT_EQ(mouseUps, 2);
    EXPECT_EQ(cornerHits, 1);
    saveScreenshot(board, "board_selected.png");
}

}  // namespace
}  // namespace reader

// Tests of the notebook board's rules without a window: defaults, the row
// arrangement, the extent and scroll figures, the edge bands and the
// press/release rules on a clock the test sets.
#include "reader/views/board_model.h"

#include <gtest/gtest.h>

namespace reader {
namespace {

TEST(BoardModel, NewCellTakesTheDefaults) {
    TMindscapeModel board;
    board.ClientWidth = 300;
    board.ClientHeight = 200;
    // Both references are used after the second cell was added, which works because the board
    // stores pointers to its cells.
    TmmObjectBase& first = board.AddNoteBlock(-1, -1);
    TmmObjectBase& second = board.AddNoteBlock(7, 9);
    EXPECT_EQ(first.TitleText, "Cell 1");
    EXPECT_EQ(second.TitleText, "Cell 2");
    EXPECT_EQ(first.InternalId, 1);
    EXPECT_EQ(second.InternalId, 2);
    EXPECT_EQ(first.Left, 100);
    // Half of 200 - 75 = 125 is 62 in integer division.
    EXPECT_EQ(first.Top, 62);
    EXPECT_EQ(second.Left, 7);
    EXPECT_EQ(second.Top, 9);
    EXPECT_EQ(first.Width, 100);
    EXPECT_EQ(first.Height, 75);
    EXPECT_EQ(first.TitleFont.Name, "Verdana");
    EXPECT_EQ(first.TitleFont.Size, 8);
    EXPECT_EQ(first.DescriptionFont.Name, "Tahoma");
    EXPECT_EQ(first.TitleBackground, 0xFFFFFF00u);
    EXPECT_EQ(first.BodyBackground, 0xFFFFFFFFu);
    EXPECT_EQ(first.BorderColor, 0xFF000000u);
    EXPECT_EQ(first.BorderWidth, 2);
    EXPECT_TRUE(first.BorderVisible);
    EXPECT_FALSE(first.ShadowVisible);
    EXPECT_EQ(first.ShadowColor, 0xFF7F7F7Fu);
    EXPECT_EQ(first.ShadowOffsetX, 15);
    EXPECT_EQ(first.ShadowBlur, 10);
    EXPECT_EQ(first.ShadowIntensity, 128);
    EXPECT_EQ(first.IconImageIndex, 0);
    EXPECT_FALSE(first.ShowBackImage);
    // A GUID has 32 hexadecimal digits and 4 hyphens; braces would make it 38.
    EXPECT_EQ(first.Identifier.size(), 36);
    EXPECT_NE(first.Identifier, second.Identifier);
}

TEST(BoardModel, ClearRestoresTheCanvasAndRestartsNumbering) {
    TMindscapeModel board;
    board.AddNoteBlock(0, 0);
    // Each canvas field is moved off its default first, so that the checks after ClearCells prove
    // a reset.
    board.fCanvasBackColor = 0xFF123456u;
    board.fCanvasBackDrawMode = 3;
    board.fCanvasBackDraw = true;
    board.fCanvasBackImage = QImage(4, 4, QImage::Format_ARGB32);
    // A focus left in place would point to a freed cell after the clearing.
    board.FocusedCell = board.Cells.front().get();
    board.ClearCells();
    EXPECT_TRUE(board.Cells.empty());
    EXPECT_EQ(board.FocusedCell, nullptr);
    EXPECT_EQ(board.fCanvasBackColor, 0xFFFFFFFFu);
    EXPECT_EQ(board.fCanvasBackDrawMode, 0);
    EXPECT_FALSE(board.fCanvasBackDraw);
    EXPECT_TRUE(board.fCanvasBackImage.isNull());
    // Numbering starts again at 1 because ClearCells resets the counter behind InternalId.
    EXPECT_EQ(board.AddNoteBlock(0, 0).InternalId, 1);
}

TEST(BoardModel, ArrangeFillsRowsWithTheLeftMarginCountedTwice) {
    struct Case {
        int clientWidth;
        std::vector<int> widths;
        std::vector<std::pair<int, int>> places;
    };
    // A cell fits while the client width less 20 is at least 10 + its width + x. At 340 the third
    // cell needs 10 + 100 + 230 = 340 against 320 and wraps; at 360 it needs 340 against 340 and
    // just fits. Heights stay at 75, so the second row starts at 10 + 75 + 10 = 95.
    const Case cases[] = {
        {340, {100, 100, 100}, {{10, 10}, {120, 10}, {10, 95}}},
        {360, {100, 100, 100}, {{10, 10}, {120, 10}, {230, 10}}},
        {50, {100, 100}, {{10, 10}, {10, 95}}},  // a cell wider than the view still takes its own row
    };
    for (const Case& c : cases) {
        TMindscapeModel board;
        board.ClientWidth = c.clientWidth;
        for (int width : c.widths) board.AddNoteBlock(0, 0).Width = width;
        board.ArrangeCells();
        for (size_t i = 0; i < c.places.size(); ++i) {
            EXPECT_EQ(board.Cells[i]->Left, c.places[i].first) << c.clientWidth << " cell " << i;
            EXPECT_EQ(board.Cells[i]->Top, c.places[i].second) << c.clientWidth << " cell " << i;
        }
    }
}

// The third cell wraps at this width, and its top must follow the 120-pixel cell, not the 40-pixel
// one that opened the row.
TEST(BoardModel, RowHeightIsTheTallestCellOfTheRow) {
    TMindscapeModel board;
    board.ClientWidth = 340;
    board.AddNoteBlock(0, 0).Height = 40;
    board.AddNoteBlock(0, 0).Height = 120;
    board.AddNoteBlock(0, 0);
    board.ArrangeCells();
    EXPECT_EQ(board.Cells[2]->Top, 10 + 120 + 10);
}

TEST(BoardModel, ExtentAlwaysReachesTheOriginAndScrollBarsFollowIt) {
    TMindscapeModel board;
    board.ClientWidth = 200;
    board.ClientHeight = 100;
    board.UpdateExtent();
    EXPECT_EQ(board.ContentWidth, 0);
    EXPECT_FALSE(board.HorizontalBar().Enabled);
    EXPECT_FALSE(board.VerticalBar().Enabled);

    board.AddNoteBlock(50, 5);
    board.AddNoteBlock(50, 90);
    board.UpdateExtent();
    // The terms are the leftmost Left, the rightmost edge and the right margin. The gap of 50 thus
    // counts once inside the edge and once by itself.
    EXPECT_EQ(board.ContentWidth, 50 + 150 + 10);
    // The second cell ends at 90 + 75 = 165, and the smallest Top is 5.
    EXPECT_EQ(board.ContentHeight, 5 + 165 + 10);
    const TBoardScrollBar horizontal = board.HorizontalBar();
    EXPECT_TRUE(horizontal.Enabled);
    EXPECT_EQ(horizontal.Range, 210);
    EXPECT_EQ(horizontal.Page, 200);
    EXPECT_EQ(horizontal.Step, 200);
    const TBoardScrollBar vertical = board.VerticalBar();
    EXPECT_TRUE(vertical.Enabled);
    EXPECT_EQ(vertical.Range, 180);

    // No UpdateExtent is needed here: the bar figures are worked out on each call from the stored
    // extent and the current client size, and 210 is less than 400.
    board.ClientWidth = 400;
    EXPECT_FALSE(board.HorizontalBar().Enabled);
    EXPECT_EQ(board.HorizontalBar().Range, 0);
}

TEST(BoardModel, HitTestHasFivePixelEdgeBandsButNoCorners) {
    TmmObjectBase cell;
    cell.Left = 100;
    cell.Top = 50;  // right 200, bottom 125
    struct Case {
        int x, y;
        TCellHit hit;
    };
    // The bands cover Y 125 to 129 below, Y 45 to 49 above, X 95 to 99 at the left and X 200 to
    // 204 at the right. The points at 130 and 44 are the first ones past a band, and the last two
    // points lie off a corner, where neither axis is within the cell.
    const Case cases[] = {
        {100, 50, TCellHit::Inside},      {199, 124, TCellHit::Inside},
        {150, 127, TCellHit::BottomEdge}, {150, 129, TCellHit::BottomEdge},
        {150, 130, TCellHit::Outside},    {150, 46, TCellHit::TopEdge},
        {150, 44, TCellHit::Outside},     {96, 60, TCellHit::LeftEdge},
        {202, 60, TCellHit::RightEdge},   {203, 128, TCellHit::Outside},
        {97, 47, TCellHit::Outside},
    };
    for (const Case& c : cases) EXPECT_EQ(cell.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
}

// The fixture gives the board two cells side by side, X 10 to 109 and 120 to 219, both Y 10 to 84.
// The 10-pixel gap between them is split evenly by their edge bands.
class BoardMouse : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads the fixture's member at each call, so a test moves time just by
        // changing now.
        board.Clock = [this] { return now; };
        board.AddNoteBlock(10, 10);
        board.AddNoteBlock(120, 10);
        now = 100000;
    }
    TMindscapeModel board;
    std::uint32_t now = 0;
};

TEST_F(BoardMouse, PressSelectsTheTopmostCellItsBandsIncluded) {
    // Y 88 falls in the bottom band, 85 to 89, and CellAt accepts bands unless told otherwise.
    EXPECT_FALSE(board.Press(50, 10 + 75 + 3));  // 3 below the bottom edge
    EXPECT_EQ(board.FocusedCell, board.Cells[0].get());
    EXPECT_TRUE(board.Cells[0]->Selected);
    EXPECT_EQ(board.SelectedCount, 1);
    bool corner = false;
    EXPECT_TRUE(board.Release(50, 88, corner));
    EXPECT_FALSE(corner);

    // Waiting longer than 500 ms keeps the next press from being taken as a double click.
    now += 1000;
    // X 113 is past the right edge and Y 88 past the bottom, so no band holds the point and the
    // press clears focus and selection.
    EXPECT_FALSE(board.Press(110 + 3, 85 + 3));  // diagonally beyond the first cell's corner
    EXPECT_EQ(board.FocusedCell, nullptr);
    EXPECT_EQ(board.SelectedCount, 0);
}

TEST_F(BoardMouse, TwoPressesWithin500MsAreADoubleClickThatChangesNothing) {
    EXPECT_FALSE(board.Press(20, 20));
    bool corner = false;
    EXPECT_TRUE(board.Release(20, 20, corner));
    // The point is 10 pixels into the cell on both axes, within its 18-pixel corner.
    EXPECT_TRUE(corner);
    now += 400;
    // Had this counted as a plain press, focus and selection would have moved to the second cell.
    EXPECT_TRUE(board.Press(150, 20));  // over the other cell
    EXPECT_TRUE(board.DoubleClickFlag());
    EXPECT_EQ(board.FocusedCell, board.Cells[0].get());
    EXPECT_TRUE(board.Cells[0]->Selected);
    EXPECT_FALSE(board.Cells[1]->Selected);
    // The release that ends a double click reports no corner and takes the flag down.
    EXPECT_FALSE(board.Release(150, 20, corner));
    EXPECT_FALSE(corner);
    EXPECT_FALSE(board.DoubleClickFlag());

    // The limit is exclusive: a gap of exactly 500 ms already makes a separate press.
    now += 500;
    EXPECT_FALSE(board.Press(150, 20));
    EXPECT_EQ(board.FocusedCell, board.Cells[1].get());
}

TEST_F(BoardMouse, TheFirstPressIsNeverADoubleClick) {
    // lastPress_ starts at 0, so the difference is only 10 ms; the separate record that a press
    // has happened is what prevents a double click.
    now = 10;  // a clock that started just before
    EXPECT_FALSE(board.Press(20, 20));
    EXPECT_EQ(board.FocusedCell, board.Cells[0].get());
}

TEST_F(BoardMouse, PressOnASelectedCellKeepsTheOtherSelection) {
    board.SelectAll(true);
    EXPECT_FALSE(board.Press(20, 20));
    // Clearing the selection first, as for an unselected cell, would leave a count of 1.
    EXPECT_EQ(board.SelectedCount, 2);
}

}  // namespace
}  // namespace reader

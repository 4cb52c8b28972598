// The page bar: captions, clicks, the caption popup and the drag of a page.
#include "platform/spreadsheet/grid/sheet_grid_test_support.h"
#include "platform/spreadsheet/grid/sheet_page_bar.h"

namespace zentavo::spreadsheet {
namespace {

// Drives the bar inside a whole grid with synthetic mouse and key events, then checks the grid,
// the book and the bar together. Events are aimed at caption centres read from the current layout,
// so captionOf() follows a page index to wherever that page stands now. The order of page names
// shows whether a move took place, and the undo count shows whether it became a step of the
// history.
class SheetPageBarTest : public SheetGridFixture {
 protected:
  QPoint captionOf(int page) const { return grid->pageBar()->captions().rectOf(page).center(); }
  QStringList order() const {
    QStringList names;
    for (int i = 0; i < book.pageCount(); ++i) names.append(book.page(i).name());
    return names;
  }
  void press(const QPoint& at) { mouse(grid->pageBar(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
  void moveTo(const QPoint& at) { mouse(grid->pageBar(), QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
  void release(const QPoint& at) {
    mouse(grid->pageBar(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  }
};

TEST_F(SheetPageBarTest, AClickMakesAPageActive) {
  // The text stands on page 2 alone, so reading it through the model at the end proves that the
  // model changed pages too.
  book.enterText(2, 0, 0, QStringLiteral("third"), gridTestLocale());
  int shown = -1;
  grid->events.activePageChanged = [&](int page) { shown = page; };
  press(captionOf(2));
  release(captionOf(2));
  EXPECT_EQ(grid->activePage(), 2);
  EXPECT_EQ(grid->pageBar()->activePage(), 2);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("third"));
}

TEST_F(SheetPageBarTest, DraggingTheFirstCaptionOntoTheFourthMovesThePage) {
  press(captionOf(0));
  EXPECT_TRUE(grid->pageBar()->dragging());
  moveTo(captionOf(2));
  EXPECT_EQ(grid->pageBar()->cursor().shape(), Qt::DragMoveCursor);
  // Two pixels from the right edge lies past the last caption, where a drop is refused.
  moveTo(QPoint(grid->pageBar()->width() - 2, 3));
  EXPECT_EQ(grid->pageBar()->cursor().shape(), Qt::ForbiddenCursor);
  moveTo(captionOf(3));
  release(captionOf(3));
  EXPECT_FALSE(grid->pageBar()->dragging());
  EXPECT_EQ(order(), (QStringList{"Sheet2", "Sheet3", "Sheet4", "Sheet1"}));
  // The moved page stays the one shown, at its new place.
  EXPECT_EQ(grid->activePage(), 3);
  EXPECT_EQ(grid->pageBar()->activePage(), 3);
  // The whole drag is one undo step.
  EXPECT_EQ(book.history().undoCount(), 1);
}

TEST_F(SheetPageBarTest, EscapeDuringADragLeavesTheOrder) {
  press(captionOf(0));
  moveTo(captionOf(3));
  QTest::keyClick(grid->pageBar(), Qt::Key_Escape);
  EXPECT_FALSE(grid->pageBar()->dragging());
  // The button comes up after Escape has ended the drag, so this release must not move the page.
  release(captionOf(3));
  EXPECT_EQ(order(), (QStringList{"Sheet1", "Sheet2", "Sheet3", "Sheet4"}));
  EXPECT_EQ(book.history().undoCount(), 0);
}

TEST_F(SheetPageBarTest, AHiddenPageHasNoCaptionAndTravelsHidden) {
  ASSERT_TRUE(book.setPageVisible(1, false));
  const SheetPageBarLayout& bar = grid->pageBar()->captions();
  EXPECT_EQ(bar.captions().size(), 3);
  EXPECT_TRUE(bar.rectOf(1).isNull());
  press(captionOf(0));
  // Page 0 dropped on page 3 shifts the others down by one, so the hidden page 1 becomes page 0.
  release(captionOf(3));
  EXPECT_EQ(order(), (QStringList{"Sheet2", "Sheet3", "Sheet4", "Sheet1"}));
  EXPECT_FALSE(book.page(0).isVisible());
  EXPECT_TRUE(grid->pageBar()->captions().rectOf(0).isNull());
}

TEST_F(SheetPageBarTest, HidingTheActivePageShowsTheNextVisibleOne) {
  grid->setActivePage(1);
  ASSERT_TRUE(book.setPageVisible(1, false));
  EXPECT_EQ(grid->activePage(), 2);
  // Undo brings the page back, and the bar has to lay out its caption again.
  ASSERT_TRUE(book.undo());
  EXPECT_FALSE(grid->pageBar()->captions().rectOf(1).isNull());
}

TEST_F(SheetPageBarTest, TheMoveGoesToThePaneWhenItListens) {
  std::pair<int, int> asked{-1, -1};
  grid->events.pageMoveRequested = [&](int from, int to) { asked = {from, to}; };
  press(captionOf(1));
  release(captionOf(2));
  EXPECT_EQ(asked, std::make_pair(1, 2));
  // With a listener set, the grid passes the move on and leaves the order alone.
  EXPECT_EQ(order(), (QStringList{"Sheet1", "Sheet2", "Sheet3", "Sheet4"}));
}

TEST_F(SheetPageBarTest, ARightClickAsksForThePagesMenu) {
  int asked = -2;
  grid->events.pageCaptionPopup = [&](int page, const QPoint&) { asked = page; };
  mouse(grid->pageBar(), QEvent::MouseButtonPress, captionOf(2), Qt::RightButton, Qt::RightButton);
  EXPECT_EQ(asked, 2);
  // The right click leaves the active page as it was.
  EXPECT_EQ(grid->activePage(), 0);
}

}  // namespace
}  // namespace zentavo::spreadsheet

// The grid as a user meets it: typing, keys, the selection, the headers,
// the switches, the text box and the calculation, offscreen.
#include "foundation/dialogs/dyna_mess.h"
#include "platform/spreadsheet/grid/sheet_cell_delegate.h"
#include "platform/spreadsheet/grid/sheet_grid_test_support.h"
#include "platform/spreadsheet/grid/sheet_header_view.h"

#include <QLineEdit>
#include <QScrollBar>

namespace zentavo::spreadsheet {
namespace {

using SheetGridTest = SheetGridFixture;

// Drives a shown grid through key and mouse events and checks the result in the book, the model
// and the view. Each test starts from the fixture's four empty pages and an empty undo history, so
// undo counts can be exact. Input passes from the focused widget or a header through the grid into
// the book, and some tests edit the book directly to see the change come back through the model.
// Cells are named column first in the book and selection, but row first in model indexes.
TEST_F(SheetGridTest, TypingStoresNumbersRightAlignedAndTextsLeftAligned) {
  grid->setSelection(SheetSelection::at(1, 1));  // B2
  type(QStringLiteral("12.5"));
  ASSERT_TRUE(editing());
  key(Qt::Key_Return);
  EXPECT_FALSE(editing());
  ASSERT_EQ(cell(1, 1).value.kind, SheetValue::Kind::Number);
  EXPECT_DOUBLE_EQ(cell(1, 1).value.number, 12.5);
  EXPECT_EQ(grid->model()->lookAt(1, 1).horizontal, HorizontalAlignment::Right);
  EXPECT_EQ(grid->selection(), SheetSelection::at(1, 2));  // Enter moved down

  grid->setSelection(SheetSelection::at(1, 1));
  type(QStringLiteral("abc"));
  key(Qt::Key_Return);
  ASSERT_EQ(cell(1, 1).value.kind, SheetValue::Kind::Text);
  EXPECT_EQ(cell(1, 1).value.text, QStringLiteral("abc"));
  EXPECT_EQ(grid->model()->lookAt(1, 1).horizontal, HorizontalAlignment::Left);
  EXPECT_EQ(book.history().undoCount(), 2);
}

TEST_F(SheetGridTest, KeysEditCommitCancelAndMove) {
  book.enterText(0, 1, 1, QStringLiteral("12.5"), gridTestLocale());
  grid->setSelection(SheetSelection::at(1, 1));

  // F2 edits in place from the end of the text; Escape drops the edit.
  key(Qt::Key_F2);
  ASSERT_TRUE(editing());
  auto* editor = qobject_cast<QLineEdit*>(focused());
  ASSERT_NE(editor, nullptr);
  // The editor opens with the stored text, so the 7 typed next would make 12.57 if Escape did not
  // drop it.
  EXPECT_EQ(editor->text(), QStringLiteral("12.5"));
  type(QStringLiteral("7"));
  key(Qt::Key_Escape);
  EXPECT_FALSE(editing());
  EXPECT_DOUBLE_EQ(cell(1, 1).value.number, 12.5);
  EXPECT_EQ(grid->selection(), SheetSelection::at(1, 1));

  // Typing replaces; Tab commits and moves right.
  type(QStringLiteral("8"));
  key(Qt::Key_Tab);
  // Typing without F2 starts from an empty text, so the result is 8 and not 12.58.
  EXPECT_DOUBLE_EQ(cell(1, 1).value.number, 8);
  EXPECT_EQ(grid->selection(), SheetSelection::at(2, 1));

  // F2 then Enter commits what was added.
  grid->setSelection(SheetSelection::at(1, 1));
  key(Qt::Key_F2);
  type(QStringLiteral("1"));
  key(Qt::Key_Enter);
  // F2 puts the cursor after the existing 8, so typing 1 gives 81 rather than 18 or 1.
  EXPECT_DOUBLE_EQ(cell(1, 1).value.number, 81);
  EXPECT_EQ(grid->selection(), SheetSelection::at(1, 2));

  // Arrows move without editing; Shift extends from the active cell.
  key(Qt::Key_Up);
  EXPECT_EQ(grid->selection(), SheetSelection::at(1, 1));
  key(Qt::Key_Left);
  EXPECT_EQ(grid->selection(), SheetSelection::at(0, 1));
  key(Qt::Key_Right, Qt::ShiftModifier);
  key(Qt::Key_Down, Qt::ShiftModifier);
  // From active cell (0, 1) the corner goes right to (1, 1) and then down to (1, 2), which spans
  // columns 0 to 1 and rows 1 to 2.
  EXPECT_EQ(grid->selectionRect(), (SheetRect{0, 1, 1, 2}));
  EXPECT_EQ(grid->selection().column, 0);
  key(Qt::Key_PageDown);
  // The size of a page step depends on the window, so only a lower bound is checked: from row 1 it
  // must move at least five rows.
  EXPECT_GT(grid->selection().row, 5);
  EXPECT_FALSE(editing());
}

TEST_F(SheetGridTest, ALockedCellOfAProtectedPageSaysSoInsteadOfEditing) {
  book.page(0).setProtected(true);
  QStringList told;
  // The replacement records the message and answers 1 at once, so no dialog waits for a user.
  const TDynaMessPresenter previous = SetDynaMessPresenter([&](TteDynaMess&) {
    told.append(QStringLiteral("told"));
    return 1;
  });
  type(QStringLiteral("5"));
  // The replacement captures the local list by reference, so the previous presenter must be back
  // before the test ends.
  SetDynaMessPresenter(previous);
  EXPECT_FALSE(editing());
  EXPECT_EQ(told.size(), 1);
  EXPECT_TRUE(cell(0, 0).value.isEmpty());
}

TEST_F(SheetGridTest, ASelectionSetThroughTheInterfaceRaisesTheEventOnceAndReadsBack) {
  int raised = 0;
  grid->events.selectionSet = [&] { ++raised; };
  grid->setSelection(SheetRect{1, 2, 3, 5});
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(grid->selectionRect(), (SheetRect{1, 2, 3, 5}));
  EXPECT_EQ(grid->selection().column, 1);
  EXPECT_EQ(grid->selection().row, 2);
  // The model index takes the row first, so column 1, row 2 is index(2, 1).
  EXPECT_EQ(grid->view()->currentIndex(), grid->model()->index(2, 1));
  // Setting the same rectangle again changes nothing, and the event count must stay at 1.
  grid->setSelection(SheetRect{1, 2, 3, 5});
  EXPECT_EQ(raised, 1);
}

TEST_F(SheetGridTest, HeaderPressesSelectTheUsedWidthOrHeight) {
  // The two entries stretch the used area to column 4 and row 6, which decides how far both header
  // presses reach.
  book.enterText(0, 4, 6, QStringLiteral("1"), gridTestLocale());  // E7
  book.enterText(0, 1, 1, QStringLiteral("2"), gridTestLocale());  // B2
  SheetHeaderView* rows = grid->rowHeader();
  SheetHeaderView* columns = grid->columnHeader();
  // Section 2 is the third row. The press lands a few pixels inside it, away from the edge where
  // it could start a resize.
  const QPoint row3(10, rows->sectionViewportPosition(2) + 4);
  mouse(rows->viewport(), QEvent::MouseButtonPress, row3, Qt::LeftButton, Qt::LeftButton);
  mouse(rows->viewport(), QEvent::MouseButtonRelease, row3, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(grid->selectionRect(), (SheetRect{0, 2, 4, 2}));  // A3:E3
  const QPoint columnC(columns->sectionViewportPosition(2) + 10, 5);
  mouse(columns->viewport(), QEvent::MouseButtonPress, columnC, Qt::LeftButton, Qt::LeftButton);
  mouse(columns->viewport(), QEvent::MouseButtonRelease, columnC, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(grid->selectionRect(), (SheetRect{2, 0, 2, 6}));  // C1:C7
}

TEST_F(SheetGridTest, AClickSelectsACellOrAMergedRangeAndShiftClickExtends) {
  ASSERT_TRUE(book.mergeCells(0, {1, 1, 2, 2}));  // B2:C3
  QWidget* cells = grid->view()->viewport();
  auto click = [&](int column, int row, Qt::KeyboardModifiers modifiers) {
    // The click point comes from the view's own rectangle for the cell, so the test does not
    // depend on column widths or row heights.
    const QPoint at = grid->view()->visualRect(grid->model()->index(row, column)).center();
    QTest::mouseClick(cells, Qt::LeftButton, modifiers, at);
  };
  click(1, 1, Qt::NoModifier);
  EXPECT_EQ(grid->selectionRect(), (SheetRect{1, 1, 2, 2}));
  click(4, 5, Qt::NoModifier);
  EXPECT_EQ(grid->selection(), SheetSelection::at(4, 5));
  click(6, 7, Qt::ShiftModifier);
  // The plain click left (4, 5) active; the Shift click moves only the opposite corner, to (6, 7).
  EXPECT_EQ(grid->selectionRect(), (SheetRect{4, 5, 6, 7}));
  EXPECT_EQ(grid->selection().column, 4);
}

TEST_F(SheetGridTest, DraggingAColumnEdgeResizesItInTheBookAsOneStep) {
  SheetHeaderView* columns = grid->columnHeader();
  int resized = -1;
  grid->bookEvents.columnResized = [&](int, int column) { resized = column; };
  // The last pixel of column 0, where a press takes hold of the column's edge instead of selecting
  // it.
  const int edge = columns->sectionViewportPosition(0) + columns->sectionSize(0) - 1;
  const int before = columns->sectionSize(0);
  mouse(columns->viewport(), QEvent::MouseButtonPress, {edge, 5}, Qt::LeftButton, Qt::LeftButton);
  // Two moves are sent so that the header resizes more than once during a single drag. The book
  // must still see one change of 30 pixels and one undo step.
  mouse(columns->viewport(), QEvent::MouseMove, {edge + 15, 5}, Qt::NoButton, Qt::LeftButton);
  mouse(columns->viewport(), QEvent::MouseMove, {edge + 30, 5}, Qt::NoButton, Qt::LeftButton);
  mouse(columns->viewport(), QEvent::MouseButtonRelease, {edge + 30, 5}, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(book.page(0).column(0).pixels, before + 30);
  EXPECT_EQ(resized, 0);
  EXPECT_EQ(book.history().undoCount(), 1);
  ASSERT_TRUE(book.undo());
  // Undo changes the book, and the header must follow it back to the old width.
  EXPECT_EQ(columns->sectionSize(0), before);
}

TEST_F(SheetGridTest, BookEditsReachTheViewAndTheListeners) {
  int begun = 0, ended = 0, changed = 0;
  grid->bookEvents.editingBegun = [&](int, int, int) { ++begun; };
  grid->bookEvents.editingEnded = [&](int, int, int) { ++ended; };
  grid->bookEvents.cellChanged = [&](int, const SheetRect&) { ++changed; };
  // No selection is set first; the text goes to the grid's initial active cell, which the checks
  // below read as (0, 0).
  type(QStringLiteral("5"));
  key(Qt::Key_Return);
  EXPECT_EQ(begun, 1);
  EXPECT_EQ(ended, 1);
  // One commit may report more than one change, so only a minimum is required, unlike the begin
  // and end events.
  EXPECT_GE(changed, 1);
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("5"));
  book.undo();
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0)).toString(), QString());
}

TEST_F(SheetGridTest, TheTextBoxShowsAndWritesTheActiveCell) {
  book.enterText(0, 1, 1, QStringLiteral("12.5"), gridTestLocale());
  grid->setSelection(SheetSelection::at(1, 1));
  QLineEdit* box = grid->cellTextBox();
  EXPECT_EQ(box->text(), QStringLiteral("12.5"));
  box->setFocus();
  box->selectAll();
  QTest::keyClicks(box, QStringLiteral("=A1+4"));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(cell(1, 1).formula, QStringLiteral("=A1+4"));
  // A1 is empty and counts as 0 in the formula, so the result is 0 + 4.
  EXPECT_DOUBLE_EQ(cell(1, 1).value.number, 4);
  // Enter in the box hands the focus back to the cells, so that keys move the selection again.
  EXPECT_EQ(QApplication::focusWidget(), grid->view());
}

TEST_F(SheetGridTest, FormulasRecalculateOnDemandAndShowAsTexts) {
  book.enterText(0, 0, 0, QStringLiteral("3"), gridTestLocale());
  book.enterText(0, 1, 0, QStringLiteral("=A1*2"), gridTestLocale());
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(), QStringLiteral("6"));
  grid->setAutomaticCalculation(false);
  book.enterText(0, 0, 0, QStringLiteral("5"), gridTestLocale());
  // With automatic calculation off, B1 keeps 3 * 2 = 6 although A1 already holds 5; recalculate()
  // then brings it to 10.
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(), QStringLiteral("6"));
  grid->recalculate();
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(), QStringLiteral("10"));
  grid->setShowFormulas(true);
  EXPECT_TRUE(grid->showFormulas());
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(), QStringLiteral("=A1*2"));
  grid->setShowFormulas(false);
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 1)).toString(), QStringLiteral("10"));
}

TEST_F(SheetGridTest, CopyAndPasteGoThroughTheClipboardForms) {
  book.enterText(0, 0, 0, QStringLiteral("1"), gridTestLocale());
  book.enterText(0, 1, 0, QStringLiteral("=A1+1"), gridTestLocale());
  grid->setSelection(SheetRect{0, 0, 1, 0});
  ASSERT_TRUE(grid->copyCells());
  // Only the top left target cell is selected; the paste spreads from there over the two copied
  // columns.
  grid->setSelection(SheetSelection::at(0, 4));
  ASSERT_TRUE(grid->pasteCells());
  EXPECT_DOUBLE_EQ(cell(0, 4).value.number, 1);
  // The paste lies four rows lower, so the relative reference A1 becomes A5, whose pasted value 1
  // gives 1 + 1 = 2.
  EXPECT_EQ(cell(1, 4).formula, QStringLiteral("=A5+1"));
  EXPECT_DOUBLE_EQ(cell(1, 4).value.number, 2);
}

TEST_F(SheetGridTest, DisplaySwitches) {
  grid->setShowGridLines(false);
  EXPECT_FALSE(grid->view()->showGrid());
  grid->setShowHeaders(false);
  // isHidden() reports the header's own hidden state, whether or not the window around it is
  // visible.
  EXPECT_TRUE(grid->rowHeader()->isHidden());
  EXPECT_TRUE(grid->columnHeader()->isHidden());
  grid->setShowPageBar(false);
  EXPECT_FALSE(grid->showPageBar());
  grid->setShowCellTextBox(false);
  EXPECT_FALSE(grid->showCellTextBox());
  grid->setShowHeaders(true);
  EXPECT_FALSE(grid->rowHeader()->isHidden());
  // Showing the headers again must also bring back the row header's width.
  EXPECT_EQ(grid->rowHeader()->width(), 50);
}

// Counts the cells the view asks to paint.
class CountingDelegate : public SheetCellDelegate {
 public:
  using SheetCellDelegate::SheetCellDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    ++painted;
    SheetCellDelegate::paint(painter, option, index);
  }
  // Mutable because paint() is const but has to count its calls.
  mutable int painted = 0;
};

TEST_F(SheetGridTest, TheWholeExtentOpensAndScrollsPaintingOnlyTheVisibleCells) {
  // The view does not take ownership of an item delegate, so the grid is made its parent and
  // deletes it.
  auto* counting = new CountingDelegate(grid->model(), grid.get());
  counting->selection = [this] { return grid->selection(); };
  grid->view()->setItemDelegate(counting);
  EXPECT_EQ(grid->model()->rowCount(), kSheetRows);
  EXPECT_EQ(grid->model()->columnCount(), kSheetColumns);
  grid->setSelection(SheetSelection::at(kSheetColumns - 1, kSheetRows - 1));
  // Cleared after the jump to the last cell, so that only the painting done by grab() is counted.
  counting->painted = 0;
  grid->grab();
  const QWidget* viewport = grid->view()->viewport();
  // Two extra columns and rows allow for cells cut off at either edge of the viewport.
  const int visible = (viewport->width() / SheetPage::kDefaultColumnWidth + 2) *
                      (viewport->height() / SheetPage::kDefaultRowHeight + 2);
  EXPECT_GT(counting->painted, 0);
  EXPECT_LE(counting->painted, visible);
  // A row among the last 40 near the bottom edge shows that the view really scrolled to the end.
  EXPECT_EQ(grid->view()->rowAt(viewport->height() - 5) > kSheetRows - 40, true);
  // Selecting, scrolling and painting must not create cells in the book; otherwise merely looking
  // at a page would fill it.
  EXPECT_EQ(book.page(0).cellCount(), 0);
}

}  // namespace
}  // namespace zentavo::spreadsheet

// The spreadsheet grid: a workbook on screen. Above, the cell text box fed
// from and writing to the active cell; in the middle a table view over the
// active page (sheet_table_model.h) whose cells the delegate paints in
// their styles, with merged ranges as spans, the book's column widths and
// row heights (and back to the book when the user drags a header edge),
// hidden lines hidden, and row and column headers painted through the
// header painter the pane sets; below, the page bar.
//
// The grid listens to the book's events to stay current and forwards each
// to `bookEvents`: while a grid shows a book, listen there rather than on
// the book. It keeps the book's formulas calculated (formula_recalc.h)
// unless automatic calculation is turned off. The book outlives the grid.
#pragma once

#include "platform/spreadsheet/grid/sheet_grid_rules.h"
#include "platform/spreadsheet/sheet_book.h"

#include <QLocale>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>

class QLineEdit;

namespace zentavo::spreadsheet {

class FormulaRecalc;
class SheetCellDelegate;
class SheetGrid;
class SheetHeaderPainter;
class SheetHeaderView;
class SheetPageBar;
class SheetTableModel;

// The table view of the grid: its keys, mouse and selection follow the
// grid's rules rather than the item view's own.
class SheetTableView : public QTableView {
 public:
  explicit SheetTableView(SheetGrid* grid);

  // Starts editing the active cell; `typed` (when given) replaces its text.
  bool editActiveCell(QKeyEvent* typed = nullptr);
  // Whether a cell editor is open.
  bool editing() const { return state() == QAbstractItemView::EditingState; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  SheetGrid* grid_;
  bool selecting_ = false;
};

// What the grid raises beside the book's own events. Each is called when set.
struct SheetGridEvents {
  // The selection or the active cell changed (once per change).
  std::function<void()> selectionSet;
  // A right click in the cells.
  std::function<void(const QPoint& globalPosition)> sheetPopup;
  // A right click on the page bar (page -1: beside the captions).
  std::function<void(int page, const QPoint& globalPosition)> pageCaptionPopup;
  // A page caption dropped on another. Unset, the grid moves the page in
  // the book itself (one step of the history).
  std::function<void(int from, int to)> pageMoveRequested;
  // The active page changed.
  std::function<void(int page)> activePageChanged;
};

class SheetGrid : public QWidget {
 public:
  explicit SheetGrid(SheetBook* book, QWidget* parent = nullptr);
  ~SheetGrid() override;

  SheetBook* book() const { return book_; }
  SheetBookEvents bookEvents;
  SheetGridEvents events;

  // Reads the whole book again: after it was loaded or emptied. The grid
  // always shows a page, so a book left without one gets "Sheet1".
  void reload();

  int activePage() const { return activePage_; }
  // REQUIRES: 0 <= page < book()->pageCount().
  void setActivePage(int page);

  // The selection rectangle and the active cell of the active page.
  const SheetSelection& selection() const { return selection_; }
  SheetRect selectionRect() const { return selection_.range(); }
  void setSelection(const SheetSelection& selection);
  // Selects `range` with its top left cell active.
  void setSelection(const SheetRect& range) { setSelection(SheetSelection::of(range)); }

  // The display switches (book-wide; a stored workbook does not change them).
  bool showGridLines() const;
  void setShowGridLines(bool show);
  bool showHeaders() const { return showHeaders_; }
  void setShowHeaders(bool show);
  bool showPageBar() const;
  void setShowPageBar(bool show);
  bool showFormulas() const;
  void setShowFormulas(bool show);
  bool showCellTextBox() const;
  void setShowCellTextBox(bool show);

  // Calculation: on by default; "Recalculate Cells" is recalculate().
  bool automaticCalculation() const;
  void setAutomaticCalculation(bool on);
  void recalculate();

  // The locale that typed texts and shown numbers follow.
  const QLocale& locale() const;
  void setLocale(const QLocale& locale);

  // A read-only grid shows the book and lets the user move about, select
  // and copy, but takes no typing, pasting, deleting, resizing or page
  // moves: nothing of the book changes through it.
  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool readOnly);

  // Not owned; null paints the plain headers.
  void setHeaderPainter(const SheetHeaderPainter* painter);

  // Copies the selection to the clipboard in both of the layer's forms;
  // pastes the clipboard at the active cell. False when nothing happened.
  bool copyCells();
  bool pasteCells();
  // Shows "Format Cells" for the selection; its OK is one step.
  void formatCells();

  // What a press on the header of `row` (or `column`) does.
  void selectRowFromHeader(int row);
  void selectColumnFromHeader(int column);

  // Moves the active cell (or with `extend` the selection's corner).
  void move(SheetMove move, bool extend);

  SheetTableView* view() const { return view_; }
  SheetTableModel* model() const { return model_; }
  SheetPageBar* pageBar() const { return pageBar_; }
  QLineEdit* cellTextBox() const { return textBox_; }
  // The row above the cells that holds the text box (a caption may go
  // before it).
  QWidget* cellTextPanel() const { return textPanel_; }
  SheetHeaderView* rowHeader() const;
  SheetHeaderView* columnHeader() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class SheetTableView;
  void listenToBook();
  void stopListening();
  // Puts the active page's sizes, hidden lines and merged ranges on the view.
  void applyPageLayout();
  void applyMergedRanges();
  void onCellsChanged(int page, const SheetRect& range);
  void onPagesChanged();
  void fillTextBox();
  void commitTextBox();
  int visibleRowCount() const;
  void movePage(int from, int to);

  SheetBook* book_;
  SheetBookEvents original_;
  std::unique_ptr<FormulaRecalc> recalc_;
  SheetTableModel* model_;
  SheetCellDelegate* delegate_;
  SheetTableView* view_;
  SheetPageBar* pageBar_;
  QWidget* textPanel_;
  QLineEdit* textBox_;
  const SheetHeaderPainter* headerPainter_ = nullptr;
  int activePage_ = 0;
  const SheetPage* activePageObject_ = nullptr;
  SheetSelection selection_;
  bool showHeaders_ = true;
  bool readOnly_ = false;
  // Sizes and spans being put on the view, not made by the user.
  bool syncing_ = false;
  QList<int> sizedColumns_;
  QList<int> sizedRows_;
  QList<SheetRect> spans_;
};

}  // namespace zentavo::spreadsheet

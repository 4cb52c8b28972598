// The grid widget.
#include "platform/spreadsheet/grid/sheet_grid.h"

#include "foundation/dialogs/dyna_mess.h"
#include "platform/spreadsheet/formula_recalc.h"
#include "platform/spreadsheet/grid/format_cells_dialog.h"
#include "platform/spreadsheet/grid/sheet_cell_delegate.h"
#include "platform/spreadsheet/grid/sheet_cell_look.h"
#include "platform/spreadsheet/grid/sheet_header_view.h"
#include "platform/spreadsheet/grid/sheet_page_bar.h"
#include "platform/spreadsheet/grid/sheet_table_model.h"
#include "platform/spreadsheet/sheet_clip.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

namespace zentavo::spreadsheet {

// ---- The view

SheetTableView::SheetTableView(SheetGrid* grid) : QTableView(grid), grid_(grid) {
  // The grid's own SheetSelection is the only selection; the delegate and the headers draw it.
  // Qt's selection model serves just to hold the current index.
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  setWordWrap(true);
  setCornerButtonEnabled(false);
}

// Opens the editor on the active cell. A typed key is handed on, so its character replaces the old
// text; without one, as for F2, the text is kept. The result is false when the view opens no
// editor, for example because the delegate's mayEdit refused.
bool SheetTableView::editActiveCell(QKeyEvent* typed) {
  const SheetSelection& chosen = grid_->selection();
  const QModelIndex index = model()->index(chosen.row, chosen.column);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  if (!edit(index, typed ? QAbstractItemView::AnyKeyPressed : QAbstractItemView::EditKeyPressed, typed)) return false;
  // F2 goes on from the end of the text rather than replacing it.
  if (auto* editor = qobject_cast<QLineEdit*>(indexWidget(index)); editor && !typed) editor->end(false);
  return true;
}

void SheetTableView::keyPressEvent(QKeyEvent* event) {
  const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
  auto moveBy = [&](SheetMove move, bool extend) {
    grid_->move(move, extend);
    event->accept();
  };
  if (event->matches(QKeySequence::Copy)) {
    grid_->copyCells();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    grid_->pasteCells();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left: return moveBy(SheetMove::Left, shift);
    case Qt::Key_Right: return moveBy(SheetMove::Right, shift);
    case Qt::Key_Up: return moveBy(SheetMove::Up, shift);
    case Qt::Key_Down: return moveBy(SheetMove::Down, shift);
    case Qt::Key_PageUp: return moveBy(SheetMove::PageUp, shift);
    case Qt::Key_PageDown: return moveBy(SheetMove::PageDown, shift);
    case Qt::Key_Home: return moveBy(SheetMove::Home, shift);
    case Qt::Key_End: return moveBy(SheetMove::End, shift);
    case Qt::Key_Return:
    // Shift reverses Enter instead of extending the selection, so extend is false here. The arrow
    // and page keys pass Shift on as extend.
    case Qt::Key_Enter: return moveBy(shift ? SheetMove::Up : SheetMove::Down, false);
    case Qt::Key_Tab: return moveBy(SheetMove::Right, false);
    case Qt::Key_Backtab: return moveBy(SheetMove::Left, false);
    case Qt::Key_F2:
      editActiveCell();
      return;
    case Qt::Key_Delete:
      // Deleting goes straight to the book and does not pass the delegate's mayEdit, so the
      // read-only state has to be tested here.
      if (grid_->readOnly()) return;
      grid_->book()->clearRange(grid_->activePage(), grid_->selectionRect(), SheetClear::Contents);
      return;
    default: break;
  }
  const QString text = event->text();
  // Shortcuts can carry text too, so a key with Ctrl, Alt or Meta does not start an edit. The
  // printable test keeps out control characters such as those of Escape and Backspace.
  const bool command = (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
  if (!command && !text.isEmpty() && text[0].isPrint()) {
    editActiveCell(event);
    return;
  }
  // Ignoring the event lets the parent widgets see keys the grid has no use for.
  event->ignore();
}

void SheetTableView::mousePressEvent(QMouseEvent* event) {
  // Other buttons leave the selection alone, so a popup opened by a right click still applies to
  // the cells chosen before.
  if (event->button() != Qt::LeftButton) {
    event->accept();
    return;
  }
  setFocus(Qt::MouseFocusReason);
  const QModelIndex index = indexAt(event->position().toPoint());
  if (!index.isValid()) return;
  const SheetSelection& chosen = grid_->selection();
  if (event->modifiers() & Qt::ShiftModifier) {
    // The active cell stays and only the opposite corner moves: with column 1, row 1 active, a
    // Shift click at column 3, row 4 selects the block between them.
    grid_->setSelection(SheetSelection{chosen.column, chosen.row, index.column(), index.row()});
  } else {
    const SheetPage& page = grid_->book()->page(grid_->activePage());
    // A click anywhere in a merged range selects the whole range, not the single cell under the
    // pointer.
    const std::optional<SheetRect> merged = page.mergedRangeAt(index.column(), index.row());
    grid_->setSelection(merged ? SheetSelection::of(*merged) : SheetSelection::at(index.column(), index.row()));
  }
  selecting_ = true;
}

void SheetTableView::mouseMoveEvent(QMouseEvent* event) {
  // A drag counts only if its press landed on a cell, which is when selecting_ is set.
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  const SheetSelection& chosen = grid_->selection();
  // Compared with the corner, so that small movements within one cell do not set the selection
  // again.
  if (index.isValid() && (index.column() != chosen.cornerColumn || index.row() != chosen.cornerRow))
    grid_->setSelection(SheetSelection{chosen.column, chosen.row, index.column(), index.row()});
}

void SheetTableView::mouseReleaseEvent(QMouseEvent*) { selecting_ = false; }

// The base handler is not called, so the editor opens the same way as for F2, on the cell the
// preceding press made active.
void SheetTableView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid()) editActiveCell();
}

void SheetTableView::contextMenuEvent(QContextMenuEvent* event) {
  if (grid_->events.sheetPopup) grid_->events.sheetPopup(event->globalPos());
}

// ---- The grid

SheetGrid::SheetGrid(SheetBook* book, QWidget* parent) : QWidget(parent), book_(book) {
  model_ = new SheetTableModel(book, this);
  view_ = new SheetTableView(this);
  auto* columns = new SheetHeaderView(Qt::Horizontal, view_);
  auto* rows = new SheetHeaderView(Qt::Vertical, view_);
  view_->setHorizontalHeader(columns);
  view_->setVerticalHeader(rows);
  // This also creates the selection model that setSelection later writes the current index to.
  view_->setModel(model_);
  delegate_ = new SheetCellDelegate(model_, this);
  view_->setItemDelegate(delegate_);
  delegate_->selection = [this] { return selection_; };
  // A read-only grid refuses silently. Otherwise the book decides through beginEditing, and its
  // refusal is explained to the user. Note that the book takes the column before the row.
  delegate_->mayEdit = [this](const QModelIndex& index) {
    if (readOnly_) return false;
    if (book_->beginEditing(activePage_, index.column(), index.row())) return true;
    DynaMessOK(mkInformation, QStringLiteral("This cell is locked and its page is protected, so it cannot be "
                                             "changed. Remove the protection first to edit it."));
    return false;
  };
  // The editor that had the focus is closing, so the view takes it back before the move; the next
  // key then reaches the grid.
  delegate_->moveAfterCommit = [this](SheetMove where) {
    view_->setFocus();
    move(where, false);
  };

  rows->setFixedWidth(50);
  rows->setDefaultAlignment(Qt::AlignCenter);
  rows->setSectionResizeMode(QHeaderView::Interactive);
  columns->setSectionResizeMode(QHeaderView::Interactive);
  // A press on a header selects the page's used width or height of that
  // line, not the whole extent as the view would.
  disconnect(rows, SIGNAL(sectionPressed(int)), view_, SLOT(selectRow(int)));
  disconnect(rows, SIGNAL(sectionEntered(int)), view_, SLOT(_q_selectRow(int)));
  disconnect(columns, SIGNAL(sectionPressed(int)), view_, SLOT(selectColumn(int)));
  disconnect(columns, SIGNAL(sectionEntered(int)), view_, SLOT(_q_selectColumn(int)));
  connect(rows, &QHeaderView::sectionPressed, this, &SheetGrid::selectRowFromHeader);
  connect(columns, &QHeaderView::sectionPressed, this, &SheetGrid::selectColumnFromHeader);
  // The headers ask the grid which lines are selected, because the view's selection model stays
  // empty.
  rows->setSelectedTest([this](int row) { return row >= selectionRect().top && row <= selectionRect().bottom; });
  columns->setSelectedTest(
      [this](int column) { return column >= selectionRect().left && column <= selectionRect().right; });
  rows->resizedByUser = [this](int row, int size) {
    // Sizes applied by applyPageLayout must not be written back to the book as if the user had
    // dragged them.
    if (syncing_) return;
    if (readOnly_) return applyPageLayout();
    // Starts from the line as the book has it, so that its other fields, such as its visibility,
    // are kept and only the size changes.
    SheetLineSize line = book_->page(activePage_).row(row);
    line.pixels = size;
    book_->resizeRow(activePage_, row, line);
  };
  columns->resizedByUser = [this](int column, int size) {
    if (syncing_) return;
    if (readOnly_) return applyPageLayout();
    SheetLineSize line = book_->page(activePage_).column(column);
    line.pixels = size;
    book_->resizeColumn(activePage_, column, line);
  };
  // QTableView has no accessor for its corner button, so it is found by type. The filter lets
  // eventFilter paint it like a header cell.
  if (auto* corner = view_->findChild<QAbstractButton*>()) corner->installEventFilter(this);

  pageBar_ = new SheetPageBar(book, this);
  pageBar_->pageClicked = [this](int page) { setActivePage(page); };
  pageBar_->captionPopup = [this](int page, const QPoint& at) {
    if (events.pageCaptionPopup) events.pageCaptionPopup(page, at);
  };
  pageBar_->pageMoveRequested = [this](int from, int to) { movePage(from, to); };

  textPanel_ = new QWidget(this);
  auto* textLayout = new QHBoxLayout(textPanel_);
  textLayout->setContentsMargins(0, 0, 0, 2);
  textBox_ = new QLineEdit(textPanel_);
  textLayout->addWidget(textBox_);
  // Return only moves the focus; storing the text is left to editingFinished, which also comes
  // when the focus leaves in another way.
  connect(textBox_, &QLineEdit::returnPressed, this, [this] { view_->setFocus(); });
  connect(textBox_, &QLineEdit::editingFinished, this, &SheetGrid::commitTextBox);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(textPanel_);
  layout->addWidget(view_, 1);
  layout->addWidget(pageBar_);

  // The order matters: the grid takes the book's events first and the recalculation follows on top
  // of them, and the destructor undoes this in reverse. The reload needs the recalculation and all
  // the widgets, so it comes last.
  listenToBook();
  recalc_ = std::make_unique<FormulaRecalc>(*book_, book_->formulaSyntax());
  recalc_->followBook();
  reload();
}

SheetGrid::~SheetGrid() {
  // The recalculation gives the book's listeners back to the grid first,
  // then the grid gives them back to whoever had them before.
  recalc_.reset();
  stopListening();
}

// The cast holds because the constructor installs a SheetHeaderView on both axes.
SheetHeaderView* SheetGrid::rowHeader() const { return static_cast<SheetHeaderView*>(view_->verticalHeader()); }
SheetHeaderView* SheetGrid::columnHeader() const {
  return static_cast<SheetHeaderView*>(view_->horizontalHeader());
}

// Puts the grid between the book and its earlier listeners. original_ is kept to be restored by
// stopListening, while bookEvents holds the handlers the grid calls on. Where the grid reacts
// itself, it does so first, so the next listener finds it already up to date.
void SheetGrid::listenToBook() {
  original_ = book_->events;
  bookEvents = original_;
  SheetBookEvents& on = book_->events;
  on.historyChanged = [this] {
    // Showing or hiding a page is told by no other event.
    onPagesChanged();
    if (bookEvents.historyChanged) bookEvents.historyChanged();
  };
  on.pageCaptionChanged = [this](int page) {
    onPagesChanged();
    if (bookEvents.pageCaptionChanged) bookEvents.pageCaptionChanged(page);
  };
  on.editingBegun = [this](int page, int column, int row) {
    if (bookEvents.editingBegun) bookEvents.editingBegun(page, column, row);
  };
  on.editingEnded = [this](int page, int column, int row) {
    if (bookEvents.editingEnded) bookEvents.editingEnded(page, column, row);
  };
  on.cellChanged = [this](int page, const SheetRect& range) {
    onCellsChanged(page, range);
    if (bookEvents.cellChanged) bookEvents.cellChanged(page, range);
  };
  on.pageDeleted = [this](int page) {
    onPagesChanged();
    if (bookEvents.pageDeleted) bookEvents.pageDeleted(page);
  };
  on.columnResized = [this](int page, int column) {
    // Other pages need nothing now, as their layout is read when they become active.
    if (page == activePage_) applyPageLayout();
    if (bookEvents.columnResized) bookEvents.columnResized(page, column);
  };
  on.rowResized = [this](int page, int row) {
    if (page == activePage_) applyPageLayout();
    if (bookEvents.rowResized) bookEvents.rowResized(page, row);
  };
  on.referencesChanged = [this] {
    if (bookEvents.referencesChanged) bookEvents.referencesChanged();
  };
}

void SheetGrid::stopListening() { book_->events = original_; }

void SheetGrid::reload() {
  if (book_->pageCount() == 0) book_->addPage(QStringLiteral("Sheet1"));
  recalc_->rebuild();
  pageBar_->refresh();
  // Without this, page 0 could count as already active, and its layout and selection would not be
  // read again.
  activePage_ = -1;
  setActivePage(0);
}

// Numbers outside the book are ignored. The page object is compared as well as the number, because
// a different page can stand at the same number after pages were deleted or moved.
void SheetGrid::setActivePage(int page) {
  if (page < 0 || page >= book_->pageCount()) return;
  const bool changed = page != activePage_ || &book_->page(page) != activePageObject_;
  activePage_ = page;
  activePageObject_ = &book_->page(page);
  if (changed) {
    model_->setPage(page);
    sizedColumns_.clear();
    sizedRows_.clear();
    // spans_ must mirror what the view holds. If only the view were cleared, applyMergedRanges
    // would take an equal list for already applied and set no spans.
    spans_.clear();
    view_->clearSpans();
    applyPageLayout();
  }
  pageBar_->setActivePage(page);
  if (changed) {
    setSelection(SheetSelection::of(book_->page(page).view().selection));
    if (events.activePageChanged) events.activePageChanged(page);
  }
}

// All changes of the selection end here. Both corners are clamped to the sheet first, so callers
// may pass places beyond its edges.
void SheetGrid::setSelection(const SheetSelection& wanted) {
  SheetSelection chosen = wanted;
  chosen.column = std::clamp(chosen.column, 0, kSheetColumns - 1);
  chosen.cornerColumn = std::clamp(chosen.cornerColumn, 0, kSheetColumns - 1);
  chosen.row = std::clamp(chosen.row, 0, kSheetRows - 1);
  chosen.cornerRow = std::clamp(chosen.cornerRow, 0, kSheetRows - 1);
  // An equal selection still goes on when the view has no current index, as happens after a model
  // reset.
  if (chosen == selection_ && view_->currentIndex().isValid()) return;
  selection_ = chosen;
  const QModelIndex active = model_->index(chosen.row, chosen.column);
  view_->selectionModel()->setCurrentIndex(active, QItemSelectionModel::NoUpdate);
  // Scrolls to the moving corner rather than the active cell, so that the end being extended stays
  // in view.
  view_->scrollTo(model_->index(chosen.cornerRow, chosen.cornerColumn));
  // The shading comes from the grid's selection, which Qt does not track, so the cells and both
  // headers have to be repainted explicitly.
  view_->viewport()->update();
  view_->horizontalHeader()->viewport()->update();
  view_->verticalHeader()->viewport()->update();
  fillTextBox();
  if (events.selectionSet) events.selectionSet();
}

void SheetGrid::move(SheetMove where, bool extend) {
  setSelection(moveSelection(book_->page(activePage_), selection_, where, extend, visibleRowCount()));
}

void SheetGrid::selectRowFromHeader(int row) { setSelection(rowHeaderRange(book_->page(activePage_), row)); }

void SheetGrid::selectColumnFromHeader(int column) {
  setSelection(columnHeaderRange(book_->page(activePage_), column));
}

// The step for the page keys: one row less than fits, so that a row of context remains. A viewport
// of 400 pixels with default rows of 20 gives 19. Rows with their own height are not considered,
// and the result is at least 1.
int SheetGrid::visibleRowCount() const {
  const int rowHeight = std::max(1, view_->verticalHeader()->defaultSectionSize());
  return std::max(1, view_->viewport()->height() / rowHeight - 1);
}

// Brings the view's sizes, hidden lines and spans in line with the active page. The syncing_ flag
// is up throughout, so the header callbacks do not store these changes.
void SheetGrid::applyPageLayout() {
  const SheetPage& page = book_->page(activePage_);
  syncing_ = true;
  auto applyAxis = [](QHeaderView* header, int defaultSize, const QHash<int, SheetLineSize>& stored,
                      QList<int>* sized) {
    if (header->defaultSectionSize() != defaultSize) header->setDefaultSectionSize(defaultSize);
    for (const int line : *sized) {
      if (stored.contains(line)) continue;
      header->setSectionHidden(line, false);
      header->resizeSection(line, defaultSize);
    }
    sized->clear();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
      header->setSectionHidden(it.key(), !it.value().visible);
      // Hidden lines get no size, and lines that already fit are skipped.
      if (it.value().visible && header->sectionSize(it.key()) != it.value().pixels)
        header->resizeSection(it.key(), it.value().pixels);
      // Hidden lines are remembered too, so that they are shown again once their entry is gone.
      sized->append(it.key());
    }
  };
  applyAxis(view_->horizontalHeader(), page.defaultColumnWidth(), page.storedColumns(), &sizedColumns_);
  applyAxis(view_->verticalHeader(), page.defaultRowHeight(), page.storedRows(), &sizedRows_);
  applyMergedRanges();
  syncing_ = false;
}

// Spans are rebuilt only when the list differs from the one last applied. Qt wants row, column and
// then counts, so a range from column 1 to 3 in row 2 becomes setSpan(2, 1, 1, 3).
void SheetGrid::applyMergedRanges() {
  const QList<SheetRect>& merged = book_->page(activePage_).mergedRanges();
  if (merged == spans_) return;
  view_->clearSpans();
  for (const SheetRect& range : merged)
    view_->setSpan(range.top, range.left, range.bottom - range.top + 1, range.right - range.left + 1);
  spans_ = merged;
}

void SheetGrid::onCellsChanged(int page, const SheetRect& range) {
  if (page != activePage_ || activePage_ >= book_->pageCount()) return;
  // Lines moved (inserted or deleted): their sizes moved with them.
  if (range.left == 0 && range.top == 0 && (range.right == kSheetColumns - 1 || range.bottom == kSheetRows - 1))
    applyPageLayout();
  else
    applyMergedRanges();
  model_->cellsChanged(range);
  // The box is refilled only when the active cell is affected, and not while it has the focus, as
  // that would overwrite text being typed.
  if (range.contains(selection_.column, selection_.row) && !textBox_->hasFocus()) fillTextBox();
}

// Finds the active page again by its address, since numbers shift when pages come, go or move. The
// old pointer is only compared, so it does no harm if that page is gone.
void SheetGrid::onPagesChanged() {
  int found = -1;
  for (int i = 0; i < book_->pageCount(); ++i)
    if (&book_->page(i) == activePageObject_) found = i;
  pageBar_->refresh();
  if (found >= 0 && !book_->page(found).isVisible()) {
    // A hidden page is not shown: the next visible one is, or the one before.
    int shown = -1;
    for (int i = found + 1; i < book_->pageCount() && shown < 0; ++i)
      if (book_->page(i).isVisible()) shown = i;
    for (int i = found - 1; i >= 0 && shown < 0; --i)
      if (book_->page(i).isVisible()) shown = i;
    if (shown >= 0) {
      setActivePage(shown);
      return;
    }
  }
  if (found < 0) {
    // Forces setActivePage to treat the page as new even if the number stays the same. The clamp
    // covers a deleted last page: number 2 with two pages left becomes 1.
    activePageObject_ = nullptr;
    setActivePage(std::clamp(activePage_, 0, book_->pageCount() - 1));
  } else if (found != activePage_) {
    // The same page at another place: nothing to read again.
    activePage_ = found;
    model_->setPage(found);
    sizedColumns_.clear();
    sizedRows_.clear();
    spans_.clear();
    view_->clearSpans();
    applyPageLayout();
    pageBar_->setActivePage(found);
    if (events.activePageChanged) events.activePageChanged(found);
  }
}

void SheetGrid::movePage(int from, int to) {
  if (readOnly_) return;
  // A handler, when set, takes over the move entirely; the book is called only without one.
  if (events.pageMoveRequested) {
    events.pageMoveRequested(from, to);
  } else {
    book_->movePage(from, to);
  }
}

void SheetGrid::fillTextBox() {
  textBox_->setText(sheetEditText(*book_, book_->page(activePage_).cell(selection_.column, selection_.row),
                                  model_->locale()));
  // Text put in by the grid must not count as typed, as commitTextBox stores only a modified box.
  textBox_->setModified(false);
}

void SheetGrid::commitTextBox() {
  if (!textBox_->isModified() || readOnly_) return;
  // Cleared before the text is entered, because editingFinished can come twice for one Return:
  // once when the focus leaves and once for the key. The second call then does nothing.
  textBox_->setModified(false);
  book_->enterText(activePage_, selection_.column, selection_.row, textBox_->text(), model_->locale());
}

bool SheetGrid::showGridLines() const { return view_->showGrid(); }
void SheetGrid::setShowGridLines(bool show) { view_->setShowGrid(show); }

void SheetGrid::setShowHeaders(bool show) {
  showHeaders_ = show;
  view_->horizontalHeader()->setVisible(show);
  view_->verticalHeader()->setVisible(show);
}

// Asks for the hidden flag, since isVisible would also be false while the grid itself is not on
// screen.
bool SheetGrid::showPageBar() const { return !pageBar_->isHidden(); }
void SheetGrid::setShowPageBar(bool show) { pageBar_->setVisible(show); }
bool SheetGrid::showFormulas() const { return model_->showFormulas(); }
void SheetGrid::setShowFormulas(bool show) { model_->setShowFormulas(show); }
bool SheetGrid::showCellTextBox() const { return !textPanel_->isHidden(); }
void SheetGrid::setShowCellTextBox(bool show) { textPanel_->setVisible(show); }

bool SheetGrid::automaticCalculation() const { return recalc_->automatic(); }
void SheetGrid::setAutomaticCalculation(bool on) { recalc_->setAutomatic(on); }
void SheetGrid::recalculate() { recalc_->recalculateAll(); }

const QLocale& SheetGrid::locale() const { return model_->locale(); }
void SheetGrid::setLocale(const QLocale& locale) {
  model_->setLocale(locale);
  // The edit text is written in the locale, with its decimal sign and date forms, so the box must
  // be filled again.
  fillTextBox();
}

// The pointer is kept, not a copy, so the painter must live as long as it is set here. With null,
// the corner is drawn by a plain SheetHeaderPainter.
void SheetGrid::setHeaderPainter(const SheetHeaderPainter* painter) {
  headerPainter_ = painter;
  rowHeader()->setHeaderPainter(painter);
  columnHeader()->setHeaderPainter(painter);
  if (auto* corner = view_->findChild<QAbstractButton*>()) corner->update();
}

bool SheetGrid::copyCells() {
  const SheetClip clip = book_->copyCells(activePage_, selectionRect(), model_->locale());
  // Nothing to copy leaves the clipboard as it was. The clipboard takes ownership of the data set
  // below.
  if (clip.isEmpty()) return false;
  QGuiApplication::clipboard()->setMimeData(sheetClipMimeData(clip));
  return true;
}

bool SheetGrid::pasteCells() {
  if (readOnly_) return false;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return false;
  // Pasting starts at the active cell, which need not be the top left of the selection: after
  // dragging upwards it is the lower end.
  return book_->pasteMimeData(activePage_, selection_.column, selection_.row, *data, model_->locale());
}

void SheetGrid::setReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  textBox_->setReadOnly(readOnly);
  // Closes an open editor without committing, so a half-typed entry is not stored once the grid is
  // read-only.
  if (readOnly && view_->editing()) view_->closePersistentEditor(view_->currentIndex());
}

void SheetGrid::formatCells() {
  if (readOnly_) return;
  // The active cell goes along with the range, as the dialog works on all the cells but takes its
  // preview from that one.
  FormatCellsDialog dialog(book_, activePage_, selectionRect(), selection_.column, selection_.row,
                           model_->locale(), this);
  if (dialog.exec() == QDialog::Accepted) dialog.apply();
}

bool SheetGrid::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    if (auto* corner = qobject_cast<QAbstractButton*>(watched)) {
      QPainter painter(corner);
      SheetHeaderPainter::Cell cell;
      cell.rect = corner->rect();
      static const SheetHeaderPainter plain;
      (headerPainter_ ? *headerPainter_ : plain).paintHeaderCell(&painter, cell);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zentavo::spreadsheet

// The item model over a page.
#include "platform/spreadsheet/grid/sheet_table_model.h"

#include "platform/spreadsheet/formula.h"

namespace zentavo::spreadsheet {

// Serves one page of the book to Qt's item views, working out texts when data() is called and
// keeping no copy of the cells. Reads go through cellAt(), which falls back to a blank cell when
// page_ is outside the book; edits go to the book's endEditing(). Changes made elsewhere have to
// be reported through cellsChanged(), as the model does not listen to the book itself.
SheetTableModel::SheetTableModel(SheetBook* book, QObject* parent) : QAbstractTableModel(parent), book_(book) {}

void SheetTableModel::setPage(int page) {
  // A reset makes views drop what they hold for the old page.
  beginResetModel();
  page_ = page;
  endResetModel();
}

void SheetTableModel::setShowFormulas(bool show) {
  if (show == showFormulas_) return;
  showFormulas_ = show;
  // The switch can alter the text of a cell anywhere, so the whole extent is announced.
  emit dataChanged(index(0, 0), index(kSheetRows - 1, kSheetColumns - 1));
}

void SheetTableModel::setLocale(const QLocale& locale) {
  locale_ = locale;
  emit dataChanged(index(0, 0), index(kSheetRows - 1, kSheetColumns - 1));
}

SheetCell SheetTableModel::cellAt(int row, int column) const {
  // The book takes the column first, the model the row first.
  return hasPage() ? book_->page(page_).cell(column, row) : SheetCell();
}

SheetCellLook SheetTableModel::lookAt(int row, int column) const {
  return sheetCellLook(*book_, cellAt(row, column), locale_, showFormulas_);
}

void SheetTableModel::cellsChanged(const SheetRect& range) {
  if (!range.isValid()) return;
  emit dataChanged(index(range.top, range.left), index(range.bottom, range.right));
}

// A table's cells have no children, so a valid parent has no rows.
int SheetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kSheetRows; }

int SheetTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kSheetColumns; }

QVariant SheetTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole: return lookAt(index.row(), index.column()).text;
    case Qt::EditRole: return sheetEditText(*book_, cellAt(index.row(), index.column()), locale_);
    default: return {};
  }
}

bool SheetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || !hasPage()) return false;
  // The book announces the change, which reaches the view through the grid.
  return book_->endEditing(page_, index.column(), index.row(), value.toString(), locale_);
}

Qt::ItemFlags SheetTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant SheetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return columnLetters(section);
  // Sections count from 0, row labels from 1.
  return QString::number(section + 1);
}

}  // namespace zentavo::spreadsheet

// The item model over one page of a workbook: the file format's whole
// extent of rows and columns, of which it reads a cell only when the view
// asks for it, so a page opens and scrolls without anything reserved for
// its empty cells. Texts come through the cells' number formats (or are the
// formulas, while formulas are shown); an edit goes through the book's cell
// editor, so it is one step of the history and the book tells its
// listeners.
#pragma once

#include "platform/spreadsheet/grid/sheet_cell_look.h"
#include "platform/spreadsheet/sheet_book.h"

#include <QAbstractTableModel>
#include <QLocale>

namespace zentavo::spreadsheet {

class SheetTableModel : public QAbstractTableModel {
 public:
  explicit SheetTableModel(SheetBook* book, QObject* parent = nullptr);

  SheetBook* book() const { return book_; }
  int page() const { return page_; }
  // Shows another page (or the same one anew).
  void setPage(int page);
  bool showFormulas() const { return showFormulas_; }
  void setShowFormulas(bool show);
  const QLocale& locale() const { return locale_; }
  void setLocale(const QLocale& locale);

  // The cell and its look at (row, column) of the page shown.
  SheetCell cellAt(int row, int column) const;
  SheetCellLook lookAt(int row, int column) const;

  // Tells the view that the cells of `range` on the page shown changed.
  void cellsChanged(const SheetRect& range);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // An edit enters the text through the book's cell editor.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  bool hasPage() const { return page_ >= 0 && page_ < book_->pageCount(); }

  SheetBook* book_;
  int page_ = 0;
  bool showFormulas_ = false;
  QLocale locale_;
};

}  // namespace zentavo::spreadsheet

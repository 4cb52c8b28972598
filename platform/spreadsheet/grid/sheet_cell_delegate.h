// Paints each cell of the grid in its style (sheet_cell_look.h), marks the
// selection and the active cell, and edits a cell in a line editor. Enter
// and Tab commit and ask the grid to move; Up and Down and the page keys
// do the same; Escape drops the edit.
#pragma once

#include "platform/spreadsheet/grid/sheet_grid_rules.h"

#include <QStyledItemDelegate>

#include <functional>

namespace zentavo::spreadsheet {

class SheetTableModel;

class SheetCellDelegate : public QStyledItemDelegate {
 public:
  explicit SheetCellDelegate(SheetTableModel* model, QObject* parent = nullptr);

  // What the grid answers for the delegate; each must be set.
  std::function<SheetSelection()> selection;
  // Whether editing the cell may begin (the book's cell editor decides).
  std::function<bool(const QModelIndex& index)> mayEdit;
  // After an edit committed by a key: where to move.
  std::function<void(SheetMove move)> moveAfterCommit;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  SheetTableModel* model_;
};

}  // namespace zentavo::spreadsheet

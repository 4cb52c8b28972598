// The cell delegate.
#include "platform/spreadsheet/grid/sheet_cell_delegate.h"

#include "foundation/controls/palette.h"
#include "platform/spreadsheet/grid/sheet_table_model.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace zentavo::spreadsheet {

// Draws and edits the grid's cells on behalf of the view. Painting takes the cell's look from the
// model and the selection from the grid's callback, which is called unguarded and so must be set
// before the first paint. Editing runs from createEditor through setEditorData to setModelData,
// passing text under the edit role, while eventFilter turns the leaving keys into a commit, a
// close and a move.
SheetCellDelegate::SheetCellDelegate(SheetTableModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

// The order matters: the look is painted first, then a translucent shade (alpha 60 of 255) that
// lets it show through, then the frame. The active cell gets the frame but no shade.
void SheetCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const SheetCellLook look = model_->lookAt(index.row(), index.column());
  paintSheetCell(painter, option.rect, look);
  const SheetSelection chosen = selection();
  const bool active = chosen.column == index.column() && chosen.row == index.row();
  const SheetRect range = chosen.range();
  if (!active && range.contains(index.column(), index.row())) {
    QColor shade = ToQColor(ThemePalette.Highlight);
    shade.setAlpha(60);
    painter->fillRect(option.rect, shade);
  }
  if (active) {
    painter->save();
    painter->setPen(QPen(ToQColor(ThemePalette.WindowText), 2));
    // The 2 pixel pen is centred on the outline, so the inset of 1 keeps the frame inside: a cell
    // 64 wide at x 0 gets an outline from 1 to 63, and the ink covers 0 to 64.
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter->restore();
  }
}

// Permission is asked before anything is built; a null result makes the view open no editor. The
// other methods cast to QLineEdit, so this type must stay in step with them.
QWidget* SheetCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  if (mayEdit && !mayEdit(index)) return nullptr;
  auto* editor = new QLineEdit(parent);
  editor->setFrame(false);
  editor->setFont(model_->lookAt(index.row(), index.column()).font);
  return editor;
}

void SheetCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void SheetCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

void SheetCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
  editor->setGeometry(option.rect);
}

// Left, Right and Home are not taken, as they move the caret in the text, and Escape goes to the
// base class. Shift+Tab arrives as its own key, Backtab.
bool SheetCellDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* editor = qobject_cast<QLineEdit*>(object);
  if (editor && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    std::optional<SheetMove> move;
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: move = (key->modifiers() & Qt::ShiftModifier) ? SheetMove::Up : SheetMove::Down; break;
      case Qt::Key_Tab: move = SheetMove::Right; break;
      case Qt::Key_Backtab: move = SheetMove::Left; break;
      case Qt::Key_Up: move = SheetMove::Up; break;
      case Qt::Key_Down: move = SheetMove::Down; break;
      case Qt::Key_PageUp: move = SheetMove::PageUp; break;
      case Qt::Key_PageDown: move = SheetMove::PageDown; break;
      default: break;
    }
    if (move) {
      // The commit comes first because the text is read from the editor, and the move last so that
      // it starts from a stored value. Returning true keeps the base class from handling the key
      // again.
      emit commitData(editor);
      emit closeEditor(editor, QAbstractItemDelegate::NoHint);
      if (moveAfterCommit) moveAfterCommit(*move);
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace zentavo::spreadsheet

// The undo history of a workbook. Every editing command of the book is one
// step; a step lists its changes with the state before and after each, so
// undo puts back the "before" states in reverse order and redo the "after"
// states in order. Page indexes in a step are those of the moment it was
// made, which holds because steps are only ever undone and redone in turn.
#pragma once

#include "platform/spreadsheet/sheet_page.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace zentavo::spreadsheet {

struct SheetCellChange {
  int page = 0;
  int column = 0;
  int row = 0;
  SheetCell before;
  SheetCell after;
};

// A column (rows false) or row size; nothing means the default size.
struct SheetLineChange {
  int page = 0;
  bool rows = false;
  int line = 0;
  std::optional<SheetLineSize> before;
  std::optional<SheetLineSize> after;
};

struct SheetMergeChange {
  int page = 0;
  QList<SheetRect> before;
  QList<SheetRect> after;
};

// What a page has besides its cells, sizes and merged ranges.
struct SheetPageAttributes {
  QString name;
  bool visible = true;
  bool isProtected = false;
  SheetView view;
  bool operator==(const SheetPageAttributes& other) const = default;
};

struct SheetAttributeChange {
  int page = 0;
  SheetPageAttributes before;
  SheetPageAttributes after;
};

// A whole page before and after, for inserting and deleting lines, which
// move everything on it. Copies of a page share their stores until one of
// them changes, so keeping both costs little.
struct SheetPageChange {
  int page = 0;
  SheetPage before;
  SheetPage after;
};

// A page added, removed or moved in the book's list.
struct SheetPageListChange {
  enum class Kind { Insert, Remove, Move };
  Kind kind = Kind::Insert;
  int index = 0;
  int to = 0;       // Move: where the page went
  SheetPage page;   // Insert and Remove: the page as inserted or removed
};

struct SheetNamesChange {
  QList<SheetName> before;
  QList<SheetName> after;
};

using SheetChange = std::variant<SheetCellChange, SheetLineChange, SheetMergeChange,
                                 SheetAttributeChange, SheetPageChange, SheetPageListChange,
                                 SheetNamesChange>;

struct SheetStep {
  QString label;  // what the step did, for the Undo command's caption
  std::vector<SheetChange> changes;
};

class SheetHistory {
 public:
  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  int undoCount() const { return static_cast<int>(undo_.size()); }
  int redoCount() const { return static_cast<int>(redo_.size()); }
  // The label of the step undo, resp. redo, would take; empty when none.
  QString undoLabel() const { return undo_.empty() ? QString() : undo_.back().label; }
  QString redoLabel() const { return redo_.empty() ? QString() : redo_.back().label; }

  void clear() {
    undo_.clear();
    redo_.clear();
  }
  // A new step: what could be redone is gone.
  void record(SheetStep step) {
    undo_.push_back(std::move(step));
    redo_.clear();
  }
  // The book moves steps between the lists as it undoes and redoes them.
  SheetStep takeUndo() { return take(&undo_); }
  SheetStep takeRedo() { return take(&redo_); }
  void pushUndo(SheetStep step) { undo_.push_back(std::move(step)); }
  void pushRedo(SheetStep step) { redo_.push_back(std::move(step)); }

 private:
  static SheetStep take(std::vector<SheetStep>* steps) {
    SheetStep step = std::move(steps->back());
    steps->pop_back();
    return step;
  }

  std::vector<SheetStep> undo_;
  std::vector<SheetStep> redo_;
};

}  // namespace zentavo::spreadsheet

// Recalculation of a book's formulas. The graph keeps, for every formula
// cell, the cells, rectangles (whole rows and columns included), defined
// names and page spans its formula reads, so that a change recalculates
// exactly the formulas depending on it, each after the ones it reads. A
// circle of formulas gives #REF! in its cells instead of looping; TODAY,
// NOW and RAND are recalculated with every recalculation. Each formula
// cell keeps the last value it gave in its cell, for showing and writing.
//
// The graph reads references as the page names and names resolve now: the
// owner calls rebuild() after pages or names change.
#pragma once

#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/formula_eval.h"
#include "platform/spreadsheet/sheet_page.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zentavo::spreadsheet {

class SheetBook;

class FormulaRecalc {
 public:
  // Reads the book's formulas, written in `syntax`, and recalculates them.
  explicit FormulaRecalc(SheetBook& book, const FormulaSyntax& syntax = FormulaSyntax());
  FormulaRecalc(const FormulaRecalc&) = delete;
  FormulaRecalc& operator=(const FormulaRecalc&) = delete;
  ~FormulaRecalc();

  // Automatic calculation. While it is off a change only updates the graph
  // and the cells keep their old values until recalculateAll(); turning it
  // on again recalculates the book.
  bool automatic() const { return automatic_; }
  void setAutomatic(bool on);

  // Reads every formula of the book again and recalculates the book.
  void rebuild();

  // Tells that the contents of `range` on `page` changed (values or
  // formulas). With automatic calculation on, the formulas depending on
  // them (and the volatile ones) are recalculated at once.
  void cellsChanged(int page, const SheetRect& range);

  // Follows the book's own editing commands and their undo and redo: the
  // cells a step changed are recalculated, and moved references read again.
  // Listeners the book had are still told; they get their places back when
  // this is destroyed.
  void followBook();

  // "Recalculate Cells": every formula of the book.
  void recalculateAll();

  // How many formulas the last recalculation evaluated.
  long long lastCount() const { return lastCount_; }
  int formulaCount() const { return static_cast<int>(formulaAt_.size()); }

 private:
  // A rectangle over a span of pages.
  struct Area {
    int firstPage = 0;
    int lastPage = 0;
    SheetRect rect;
  };
  struct Formula {
    int page = 0;
    int column = 0;
    int row = 0;
    std::unique_ptr<FormulaNode> tree;
    std::optional<FormulaColumnSum> columnSum;
    int parseError = 0;
    bool isVolatile = false;
    bool inUse = false;
    std::vector<quint64> cells;
    std::vector<Area> areas;
    // The value the last evaluation left in the cell (see keptStamps_).
    std::optional<SheetValue> storedValue;
  };

  static int columnKey(int page, int column) { return page * kSheetColumns + column; }
  static quint64 keyOf(int page, int column, int row) {
    return (static_cast<quint64>(page) << 32) | (static_cast<quint64>(row) << 8) | static_cast<quint64>(column);
  }
  void clearGraph();
  void addFormula(int page, int column, int row, const QString& text);
  void removeFormula(int id);
  void collect(const FormulaNode& node, Formula* formula);
  void addArea(int page, const FormulaNode& node, Formula* formula) const;
  // The formulas reading any cell of `range` on `page`, appended to `out`.
  void dependentsOf(int page, const SheetRect& range, std::vector<int>* out) const;
  // One formula to evaluate, or one of a circle, which gives #REF!.
  struct Step {
    int id = 0;
    bool circle = false;
  };
  // The seeds and everything depending on them, each after what it reads.
  std::vector<Step> orderOf(std::vector<int> seeds) const;
  // Evaluates the seeds and everything depending on them, in order.
  void recalculate(std::vector<int> seeds);
  void evaluate(const std::vector<Step>& steps);
  // `kept`: the page cells are as the last evaluation left them.
  void store(int id, const SheetValue& value, bool kept, QHash<int, SheetRect>* touched);
  std::vector<quint64> pageStamps() const;

  SheetBook& book_;
  FormulaSyntax syntax_;
  bool following_ = false;
  // Telling the book's listeners of new values, which are no edit.
  bool announcing_ = false;
  std::function<void(int page, const SheetRect& range)> previousCellChanged_;
  std::function<void()> previousReferencesChanged_;
  bool automatic_ = true;
  bool writing_ = false;
  long long lastCount_ = 0;
  // The order of every formula, kept for recalculating them all again while
  // no formula is added or removed.
  std::vector<Step> allOrder_;
  bool allOrderKept_ = false;
  // What the last evaluation read from the pages, and the pages' cell
  // stamps when it ended: while no page changed since, the next evaluation
  // reads through the same cache and compares each formula's value with the
  // one it stored.
  std::unique_ptr<FormulaRangeCache> keptRanges_;
  std::vector<quint64> keptStamps_;
  std::vector<Formula> formulas_;
  std::vector<int> freeIds_;
  QHash<quint64, int> formulaAt_;
  QHash<quint64, std::vector<int>> cellReaders_;
  // The formulas reading a rectangle, under each page and column it covers,
  // so that a change looks only at the rectangles over its own columns.
  QHash<int, std::vector<std::pair<SheetRect, int>>> areaReaders_;
};

}  // namespace zentavo::spreadsheet

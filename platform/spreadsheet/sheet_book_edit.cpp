// The book's editing commands, each one step of the history, and undo and
// redo of those steps.
#include "platform/spreadsheet/sheet_book.h"

#include "platform/spreadsheet/formula_adjust.h"
#include "platform/spreadsheet/sheet_clip.h"
#include "platform/spreadsheet/sheet_operations.h"
#include "platform/spreadsheet/text_entry.h"

#include <QHash>
#include <QLocale>
#include <QMimeData>

#include <algorithm>
#include <map>
#include <tuple>

namespace zentavo::spreadsheet {
namespace {

// Carries out the editing commands and their undo. A command checks its page and position, changes
// the pages, and gathers each change with its before and after state in a SheetStepBuilder.
// commit() passes the finished step to record(), which stores it in the history unless the book is
// loading, and then announce() calls the listeners. undo() and redo() take a stored step and put
// it in place with apply(), without a builder, so they record nothing new. Styles and number
// formats added on the way stay in their tables after an undo; only the cells go back to their old
// style index.
constexpr SheetRect kWholePage{0, 0, kSheetColumns - 1, kSheetRows - 1};

bool validPosition(int column, int row) {
  return column >= 0 && column < kSheetColumns && row >= 0 && row < kSheetRows;
}

// The smallest rectangle around both, gaps included: {1, 1, 2, 2} and {4, 0, 4, 0} give {1, 0, 4,
// 2}. Without an area yet, the range itself is the result.
SheetRect unite(const std::optional<SheetRect>& area, const SheetRect& range) {
  if (!area) return range;
  return {std::min(area->left, range.left), std::min(area->top, range.top),
          std::max(area->right, range.right), std::max(area->bottom, range.bottom)};
}

SheetPageAttributes attributesOf(const SheetPage& page) {
  return {page.name(), page.isVisible(), page.isProtected(), page.view()};
}

// The counterpart of attributesOf(). An attribute added to one must be added to the other, or undo
// would not bring it back.
void setAttributes(SheetPage* page, const SheetPageAttributes& attributes) {
  page->setName(attributes.name);
  page->setVisible(attributes.visible);
  page->setProtected(attributes.isProtected);
  page->setView(attributes.view);
}

// Joins several lambdas into one object whose call operators std::visit picks from by the type of
// the change. Since apply() and announce() list a lambda for each type and have no catch-all, a
// new kind of change does not compile until both handle it.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Lets the template arguments be deduced from the lambdas in the braces, whose types cannot be
// written out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

// Gathers one command's changes while it makes them.
class SheetStepBuilder {
 public:
  SheetStepBuilder(SheetBook* book, const QString& label) : book_(book) { step_.label = label; }

  // Changes the page at once and notes the old and new cell. An equal cell adds nothing, which is
  // how a command without effect ends up with an empty step and returns false.
  void setCell(int page, int column, int row, const SheetCell& cell) {
    SheetPage& target = book_->page(page);
    const SheetCell before = target.cell(column, row);
    if (before == cell) return;
    target.setCell(column, row, cell);
    step_.changes.push_back(SheetCellChange{page, column, row, before, cell});
  }
  // Makes the cells of `page` inside `range` those of `after`.
  void takeCells(int page, const SheetPage& after, const SheetRect& range) {
    // Positions stored on either page are needed: one stored only on the present page has to be
    // emptied, one stored only in `after` has to be filled.
    QList<std::pair<int, int>> positions = book_->page(page).storedPositionsIn(range);
    positions += after.storedPositionsIn(range);
    // Sorting by row, then column, brings duplicates together, which std::unique needs in order to
    // drop them, and gives the step a fixed order.
    std::sort(positions.begin(), positions.end(),
              [](const auto& a, const auto& b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    for (const auto& [column, row] : positions) setCell(page, column, row, after.cell(column, row));
  }
  // Only notes the change; unlike setCell(), it leaves the book as it is, so the caller must have
  // made the change already.
  void add(SheetChange change) { step_.changes.push_back(std::move(change)); }
  // To be called once, at the end, since it moves the step out. The changes are in the book by
  // then; leaving the call out would keep them but make them impossible to undo.
  bool commit() {
    if (step_.changes.empty()) return false;
    book_->record(std::move(step_));
    return true;
  }

 private:
  SheetBook* book_;
  SheetStep step_;
};

// During a load the step is not kept, but the listeners still hear of it.
void SheetBook::record(SheetStep step) {
  if (!loading_) history_.record(step);
  announce(step, true);
}

void SheetBook::recordPageList(const QString& label, const SheetPageListChange& change,
                               const QList<SheetName>& namesBefore) {
  // A page list change during a load is neither recorded nor announced.
  if (loading_) return;
  SheetStepBuilder builder(this, label);
  builder.add(change);
  if (names_ != namesBefore) builder.add(SheetNamesChange{namesBefore, names_});
  if (change.kind == SheetPageListChange::Kind::Remove) {
    // The formulas of the pages left stop reading the deleted one, in the
    // same step, so that undo gives them back with the page.
    QStringList pagesBefore;
    for (int p = 0; p < pageCount(); ++p) pagesBefore << page(p).name();
    // The page has left the list already, so its name is put back at its old index: with B deleted
    // from A B C, the names A C become A B C again.
    pagesBefore.insert(change.index, change.page.name());
    // The -1 matches no page, so every rewritten formula becomes a cell change of this step,
    // numbered as the pages stand after the deletion.
    rewriteFormulas(&builder, -1, [&](int, const QString& formula) {
      return formulaAfterPageDelete(formula, formulaSyntax_, pagesBefore, change.index);
    });
  }
  builder.commit();
}

void SheetBook::rewriteFormulas(
    SheetStepBuilder* builder, int directPage,
    const std::function<std::optional<QString>(int page, const QString& formula)>& rewrite) {
  for (int p = 0; p < pageCount(); ++p) {
    SheetPage& current = page(p);
    for (const auto& [column, row] : current.storedPositionsIn(kWholePage)) {
      SheetCell cell = current.cell(column, row);
      if (!cell.isFormula()) continue;
      const std::optional<QString> text = rewrite(p, cell.formula);
      // Formulas that come out the same are skipped, which keeps untouched cells out of the step.
      if (!text || *text == cell.formula) continue;
      cell.formula = *text;
      if (p == directPage) {
        // Not noted in the builder: the caller records this page whole, and its copy of the new
        // state must be taken after this loop.
        current.setCell(column, row, cell);
      } else {
        builder->setCell(p, column, row, cell);
      }
    }
  }
}

bool SheetBook::undo() {
  if (!history_.canUndo()) return false;
  SheetStep step = history_.takeUndo();
  apply(step, false);
  announce(step, false);
  history_.pushRedo(std::move(step));
  return true;
}

bool SheetBook::redo() {
  if (!history_.canRedo()) return false;
  SheetStep step = history_.takeRedo();
  apply(step, true);
  announce(step, true);
  history_.pushUndo(std::move(step));
  return true;
}

// Writes the recorded states straight into the book. The changes of a step rely on each other's
// page numbers, so their order matters.
void SheetBook::apply(const SheetStep& step, bool forward) {
  auto put = [&](const SheetChange& change) {
    std::visit(
        Overloaded{
            [&](const SheetCellChange& c) { page(c.page).setCell(c.column, c.row, forward ? c.after : c.before); },
            [&](const SheetLineChange& c) {
              if (c.rows) {
                page(c.page).restoreRow(c.line, forward ? c.after : c.before);
              } else {
                page(c.page).restoreColumn(c.line, forward ? c.after : c.before);
              }
            },
            [&](const SheetMergeChange& c) { page(c.page).restoreMergedRanges(forward ? c.after : c.before); },
            [&](const SheetAttributeChange& c) { setAttributes(&page(c.page), forward ? c.after : c.before); },
            [&](const SheetPageChange& c) { page(c.page) = forward ? c.after : c.before; },
            [&](const SheetPageListChange& c) {
              switch (c.kind) {
                case SheetPageListChange::Kind::Insert:
                  forward ? insertPageAt(c.index, c.page) : removePageAt(c.index);
                  break;
                case SheetPageListChange::Kind::Remove:
                  forward ? removePageAt(c.index) : insertPageAt(c.index, c.page);
                  break;
                case SheetPageListChange::Kind::Move:
                  forward ? movePageTo(c.index, c.to) : movePageTo(c.to, c.index);
                  break;
              }
            },
            [&](const SheetNamesChange& c) { names_ = forward ? c.after : c.before; },
        },
        change);
  };
  // Forwards, the changes go in the order in which the command made them.
  if (forward) {
    for (const SheetChange& change : step.changes) put(change);
  } else {
    // Undo must run in reverse. Deleting page 0 of three records a formula on old page 2 as a
    // change on page 1; that cell has to be restored before page 0 is inserted again, or the
    // change would land on old page 1.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it) put(*it);
  }
}

void SheetBook::announce(const SheetStep& step, bool forward) {
  bool referencesMoved = false;
  // Collects one rectangle for each page, so that a step with many cells calls cellChanged once
  // per page and not once per cell.
  std::map<int, SheetRect> changedCells;
  auto touch = [&](int page, const SheetRect& range) {
    const auto found = changedCells.find(page);
    changedCells[page] = unite(found == changedCells.end() ? std::nullopt : std::optional(found->second), range);
  };
  for (const SheetChange& change : step.changes) {
    std::visit(
        Overloaded{
            [&](const SheetCellChange& c) { touch(c.page, {c.column, c.row, c.column, c.row}); },
            [&](const SheetLineChange& c) {
              if (c.rows && events.rowResized) events.rowResized(c.page, c.line);
              if (!c.rows && events.columnResized) events.columnResized(c.page, c.line);
            },
            [&](const SheetMergeChange& c) {
              // Both lists count, as cells that stop being merged change their look just as newly
              // merged ones do.
              for (const SheetRect& range : c.before + c.after) touch(c.page, range);
            },
            [&](const SheetAttributeChange& c) {
              // Hiding or showing a page also arrives here, but only a new name affects formulas
              // and the caption.
              if (c.before.name != c.after.name) referencesMoved = true;
              if (c.before.name != c.after.name && events.pageCaptionChanged) events.pageCaptionChanged(c.page);
            },
            [&](const SheetPageChange& c) {
              referencesMoved = true;
              touch(c.page, kWholePage);
            },
            [&](const SheetPageListChange& c) {
              referencesMoved = true;
              // A page that comes back or moves shows a caption where it lands.
              const bool removed = (c.kind == SheetPageListChange::Kind::Remove) == forward;
              // A page disappears when a deletion is done or redone and when an insertion is
              // undone; in the opposite cases it appears.
              if (c.kind != SheetPageListChange::Kind::Move && removed) {
                if (events.pageDeleted) events.pageDeleted(c.index);
              } else if (events.pageCaptionChanged) {
                // After a move from 1 to 3 the caption is announced for page 3, and on undo for
                // page 1.
                events.pageCaptionChanged(c.kind == SheetPageListChange::Kind::Move && forward ? c.to : c.index);
              }
            },
            [&](const SheetNamesChange&) { referencesMoved = true; },
        },
        change);
  }
  if (referencesMoved && events.referencesChanged) events.referencesChanged();
  if (events.cellChanged) {
    for (const auto& [page, range] : changedCells) events.cellChanged(page, range);
  }
  if (events.historyChanged) events.historyChanged();
}

// Builds the new cell without touching the page; the caller stores it. Value and formula start
// empty and the style is kept, so an empty text gives a cell that has only its style.
SheetCell SheetBook::enteredCell(const SheetCell& current, const QString& typed, const QLocale& locale) {
  SheetCell cell = current;
  cell.formula.clear();
  cell.value = SheetValue();
  if (typed.isEmpty()) return cell;
  const SheetStyle& style = styles_.at(current.style);
  const EnteredCell entered = readEntry(typed, style.numberFormat, locale, &formats_);
  cell.value = entered.value;
  cell.formula = entered.formula;
  // A negative format means that the entry asks for none.
  if (entered.numberFormat >= 0 && entered.numberFormat != style.numberFormat) {
    // Changed on a copy, because other cells may share the style at this index.
    SheetStyle formatted = style;
    formatted.numberFormat = entered.numberFormat;
    cell.style = styles_.intern(formatted);
  }
  return cell;
}

bool SheetBook::setCell(int page, int column, int row, const SheetCell& cell) {
  // The style index is checked as well, since later lookups in the style table use it unchecked.
  if (!validPage(page) || !validPosition(column, row) || cell.style < 0 || cell.style >= styles_.size()) {
    return false;
  }
  SheetStepBuilder builder(this, QStringLiteral("Set Cell"));
  builder.setCell(page, column, row, cell);
  return builder.commit();
}

bool SheetBook::enterText(int page, int column, int row, const QString& typed, const QLocale& locale) {
  if (!validPage(page) || !validPosition(column, row)) return false;
  SheetStepBuilder builder(this, QStringLiteral("Typing"));
  // The parameter `page` hides the method of that name, hence `this->page(page)` here and in the
  // other commands.
  builder.setCell(page, column, row, enteredCell(this->page(page).cell(column, row), typed, locale));
  return builder.commit();
}

bool SheetBook::clearRange(int page, const SheetRect& range, SheetClear what) {
  if (!validPage(page) || !range.isValid()) return false;
  SheetStepBuilder builder(this, QStringLiteral("Clear"));
  // Only stored cells are visited, as the others have nothing to clear.
  for (const auto& [column, row] : this->page(page).storedPositionsIn(range)) {
    SheetCell cell = this->page(page).cell(column, row);
    if (what != SheetClear::Styles) {
      cell.value = SheetValue();
      cell.formula.clear();
    }
    // Index 0 is the style a cell has when none was given.
    if (what != SheetClear::Contents) cell.style = 0;
    builder.setCell(page, column, row, cell);
  }
  return builder.commit();
}

bool SheetBook::setStyle(int page, const SheetRect& range, const SheetStyle& style) {
  const int index = styles_.intern(style);
  // The callback ignores the style it is handed, so every cell of the range ends up with the same
  // one.
  return changeStyle(page, range, [&](SheetStyle* changed) { *changed = styles_.at(index); });
}

bool SheetBook::changeStyle(int page, const SheetRect& range, const std::function<void(SheetStyle*)>& change) {
  if (!validPage(page) || !range.isValid()) return false;
  // Empty cells of a range up to a whole column get the style; beyond that
  // (whole rows or the whole page) only the cells holding something do, as
  // the page keeps no styles of whole lines.
  constexpr qint64 kMostStyledPositions = kSheetRows;
  // Widened before multiplying, so that a large range does not overflow int. One whole column is
  // exactly kSheetRows positions and still counts as small; two whole columns are not.
  const qint64 area = qint64(range.right - range.left + 1) * (range.bottom - range.top + 1);
  QList<std::pair<int, int>> positions;
  if (area <= kMostStyledPositions) {
    for (int row = range.top; row <= range.bottom; ++row) {
      for (int column = range.left; column <= range.right; ++column) positions.append({column, row});
    }
  } else {
    positions = this->page(page).storedPositionsIn(range);
  }
  QHash<int, int> restyled;  // old style index -> new one
  SheetStepBuilder builder(this, QStringLiteral("Format Cells"));
  for (const auto& [column, row] : positions) {
    SheetCell cell = this->page(page).cell(column, row);
    // `change` runs once for each distinct style, not for each cell, so it may depend only on the
    // style it is given. A thousand cells sharing two styles call it twice.
    auto found = restyled.constFind(cell.style);
    if (found == restyled.constEnd()) {
      SheetStyle style = styles_.at(cell.style);
      change(&style);
      found = restyled.insert(cell.style, styles_.intern(style));
    }
    cell.style = found.value();
    builder.setCell(page, column, row, cell);
  }
  return builder.commit();
}

bool SheetBook::mergeCells(int page, const SheetRect& range) {
  if (!validPage(page)) return false;
  // The whole list is kept from before the merge, because undo puts back the full list and not a
  // single range.
  const QList<SheetRect> before = this->page(page).mergedRanges();
  if (!this->page(page).merge(range)) return false;
  SheetStepBuilder builder(this, QStringLiteral("Merge Cells"));
  builder.add(SheetMergeChange{page, before, this->page(page).mergedRanges()});
  return builder.commit();
}

bool SheetBook::splitCells(int page, int column, int row) {
  if (!validPage(page)) return false;
  const QList<SheetRect> before = this->page(page).mergedRanges();
  if (!this->page(page).split(column, row)) return false;
  SheetStepBuilder builder(this, QStringLiteral("Split Cells"));
  builder.add(SheetMergeChange{page, before, this->page(page).mergedRanges()});
  return builder.commit();
}

bool SheetBook::moveLines(int page, bool rows, int at, int count, bool inserting) {
  const int extent = rows ? kSheetRows : kSheetColumns;
  if (!validPage(page) || at < 0 || at >= extent || count <= 0) return false;
  if (!inserting && count > extent - at) return false;
  // The whole page is copied, since the contents of deleted lines could not be worked out again
  // from the page that is left.
  const SheetPage before = this->page(page);
  SheetPage& target = this->page(page);
  if (rows) {
    inserting ? target.insertRows(at, count) : target.deleteRows(at, count);
  } else {
    inserting ? target.insertColumns(at, count) : target.deleteColumns(at, count);
  }
  // Names on the page move as merged ranges do; one wholly deleted goes.
  const int from = inserting ? at : at + count;
  // Deleting 2 rows at 3 gives `from` 5 and `delta` -2: what stood from row 5 on moves up by two.
  // Inserting 2 rows at 3 gives 3 and 2.
  const int delta = inserting ? count : -count;
  const QList<SheetName> namesBefore = names_;
  QList<SheetName> moved;
  for (SheetName name : names_) {
    if (name.page == page) {
      SheetRect& range = name.range;
      // Only the edges along the moved direction are passed: top and bottom for rows, left and
      // right for columns. A false result drops the name.
      const bool kept = rows ? shiftSheetSpan(&range.top, &range.bottom, from, delta, extent)
                             : shiftSheetSpan(&range.left, &range.right, from, delta, extent);
      if (!kept) continue;
    }
    moved.append(name);
  }
  names_ = moved;
  const QString label = inserting ? (rows ? QStringLiteral("Insert Rows") : QStringLiteral("Insert Columns"))
                                  : (rows ? QStringLiteral("Delete Rows") : QStringLiteral("Delete Columns"));
  SheetStepBuilder builder(this, label);
  // Every formula reading the page follows its cells, wherever it stands.
  const QString pageName = target.name();
  // Has to run before the comparison below: formulas on this page are changed in place, and the
  // recorded page must already contain them. Formulas on other pages become cell changes.
  rewriteFormulas(&builder, page, [&](int formulaPage, const QString& formula) {
    return formulaAfterLineEdit(formula, formulaSyntax_,
                                FormulaLineEdit{pageName, formulaPage == page, rows, at, count, inserting});
  });
  // `target` refers to the live page, so its present state is what redo will bring back.
  if (!(before == target)) builder.add(SheetPageChange{page, before, target});
  if (names_ != namesBefore) builder.add(SheetNamesChange{namesBefore, names_});
  return builder.commit();
}

bool SheetBook::sortCells(int page, const SheetRect& range, bool ascending) {
  if (!validPage(page) || !range.isValid()) return false;
  const SheetPage& current = this->page(page);
  // Rows with a merged range in them cannot be taken apart.
  for (const SheetRect& merged : current.mergedRanges()) {
    if (merged.intersects(range)) return false;
  }
  // Checked after the merged ranges, so a merge anywhere in the requested range stops the sort,
  // even outside the used area.
  const std::optional<SheetRect> used = current.usedArea();
  if (!used) return false;
  // Rows and columns past the used area are empty and stay where they are.
  const SheetRect sorted{range.left, range.top, std::min(range.right, used->right),
                         std::min(range.bottom, used->bottom)};
  // Fails when the range lies wholly to the right of or below the used area, as its far edge then
  // falls before its near one.
  if (!sorted.isValid()) return false;
  // Sorted on a copy; takeCells() then carries over just the cells that differ, so the step does
  // not hold the whole page.
  SheetPage after = current;
  sortRange(&after, sorted, ascending);
  SheetStepBuilder builder(this, ascending ? QStringLiteral("Sort A to Z") : QStringLiteral("Sort Z to A"));
  builder.takeCells(page, after, sorted);
  return builder.commit();
}

int SheetBook::replaceText(int page, const QString& text, const QString& replacement) {
  if (!validPage(page)) return 0;
  SheetPage after = this->page(page);
  // Works on a copy as sortCells() does. The result is the count given by replaceAll(), with 0 for
  // a bad page or no match.
  const int changed = replaceAll(&after, text, replacement);
  if (changed == 0) return 0;
  SheetStepBuilder builder(this, QStringLiteral("Replace All"));
  builder.takeCells(page, after, kWholePage);
  builder.commit();
  return changed;
}

bool SheetBook::resizeLine(int page, bool rows, int line, const SheetLineSize& size) {
  if (!validPage(page) || line < 0 || line >= (rows ? kSheetRows : kSheetColumns) || size.pixels < 0) return false;
  SheetPage& target = this->page(page);
  // Empty when the line has no stored size. That never equals `size`, so giving such a line a size
  // is always a step, and undo takes the stored size away again.
  const std::optional<SheetLineSize> before = rows ? target.storedRow(line) : target.storedColumn(line);
  if (before == size) return false;
  rows ? target.restoreRow(line, size) : target.restoreColumn(line, size);
  SheetStepBuilder builder(this, rows ? QStringLiteral("Row Height") : QStringLiteral("Column Width"));
  builder.add(SheetLineChange{page, rows, line, before, size});
  return builder.commit();
}

bool SheetBook::renamePage(int page, const QString& name) {
  if (!validPage(page) || name.trimmed().isEmpty()) return false;
  // A match on the page itself is allowed, which lets a rename change only the case of the
  // letters.
  const int named = pageIndex(name);
  if (named >= 0 && named != page) return false;  // page names are unique
  const SheetPageAttributes before = attributesOf(this->page(page));
  SheetPageAttributes after = before;
  after.name = name;
  if (after == before) return false;
  setAttributes(&this->page(page), after);
  SheetStepBuilder builder(this, QStringLiteral("Rename Page"));
  builder.add(SheetAttributeChange{page, before, after});
  // Comes after the attribute change and covers every page, this one included, so a single undo
  // brings back both the name and the formulas.
  rewriteFormulas(&builder, -1, [&](int, const QString& formula) {
    return formulaAfterPageRename(formula, formulaSyntax_, before.name, name);
  });
  return builder.commit();
}

bool SheetBook::setPageVisible(int page, bool visible) {
  if (!validPage(page)) return false;
  if (!visible) {
    // One page at least stays in sight.
    int shown = 0;
    for (int i = 0; i < pageCount(); ++i) shown += this->page(i).isVisible() ? 1 : 0;
    // Hiding a page that is already hidden passes this test and ends at the comparison below,
    // which returns false.
    if (shown <= 1 && this->page(page).isVisible()) return false;
  }
  const SheetPageAttributes before = attributesOf(this->page(page));
  SheetPageAttributes after = before;
  after.visible = visible;
  if (after == before) return false;
  setAttributes(&this->page(page), after);
  SheetStepBuilder builder(this, visible ? QStringLiteral("Show Page") : QStringLiteral("Hide Page"));
  builder.add(SheetAttributeChange{page, before, after});
  return builder.commit();
}

bool SheetBook::beginEditing(int page, int column, int row) {
  if (!validPage(page) || !validPosition(column, row)) return false;
  // Protection of the book or of the page is enough, but it holds back only cells whose style has
  // the locked flag.
  const bool guarded = protected_ || this->page(page).isProtected();
  const SheetStyle& style = styles_.at(this->page(page).cell(column, row).style);
  if (guarded && (style.flags & SheetStyle::kLocked) != 0) return false;
  if (events.editingBegun) events.editingBegun(page, column, row);
  return true;
}

bool SheetBook::endEditing(int page, int column, int row, const QString& typed, const QLocale& locale) {
  // The step's own events come first, then editingEnded, which is sent even when the text changed
  // nothing.
  const bool changed = enterText(page, column, row, typed, locale);
  if (validPage(page) && events.editingEnded) events.editingEnded(page, column, row);
  return changed;
}

SheetClip SheetBook::copyCells(int page, const SheetRect& range, const QLocale& locale) const {
  SheetClip clip;
  if (!validPage(page) || !range.isValid()) return clip;
  const SheetPage& source = this->page(page);
  clip.originColumn = range.left;
  clip.originRow = range.top;
  clip.columns = range.right - range.left + 1;
  clip.rows = range.bottom - range.top + 1;
  // A clip's style names its number format by the code alone.
  auto clipStyle = [this](int index) {
    SheetClipStyle style{styles_.at(index), formats_.code(styles_.at(index).numberFormat)};
    // The index means something only in this book's format table. The clip carries the code
    // instead, and pasteCells() turns it back into an index with formats_.add().
    style.style.numberFormat = kGeneralFormat;
    return style;
  };
  clip.styles.append(clipStyle(0));
  // Seeded with 0 because the clip's first style is already in place; the next style met gets
  // index 1.
  QHash<int, int> clipStyles{{0, 0}};  // the book's style index -> the clip's
  QList<std::pair<int, int>> positions = source.storedPositionsIn(range);
  std::sort(positions.begin(), positions.end(),
            [](const auto& a, const auto& b) { return std::tie(a.second, a.first) < std::tie(b.second, b.first); });
  int textColumns = 0;
  int textRows = 0;
  QHash<std::pair<int, int>, QString> shownTexts;
  for (const auto& [column, row] : positions) {
    SheetCell cell = source.cell(column, row);
    auto found = clipStyles.constFind(cell.style);
    if (found == clipStyles.constEnd()) {
      // The size is read before the append, so it is the index the new style is about to take.
      found = clipStyles.insert(cell.style, static_cast<int>(clip.styles.size()));
      clip.styles.append(clipStyle(cell.style));
    }
    // Kept because cell.style now counts in the clip's list, while rendering below needs the
    // book's style.
    const int bookStyle = cell.style;
    cell.style = found.value();
    clip.cells.append({column - range.left, row - range.top, cell});
    if (!cell.value.isEmpty()) {
      shownTexts.insert({column - range.left, row - range.top},
                        formats_.render(cell.value, styles_.at(bookStyle).numberFormat, locale).text);
    }
    if (!cell.value.isEmpty()) {
      // Offsets start at 0, so a last value at offset 2 makes 3 columns. Cells with a style but no
      // value do not widen the text.
      textColumns = std::max(textColumns, column - range.left + 1);
      textRows = std::max(textRows, row - range.top + 1);
    }
  }
  for (const SheetRect& merged : source.mergedRanges()) {
    // Both corners must lie inside; a merged range cut by the edge of the copied area is left out.
    if (range.contains(merged.left, merged.top) && range.contains(merged.right, merged.bottom)) {
      clip.merged.append({merged.left - range.left, merged.top - range.top, merged.right - range.left,
                          merged.bottom - range.top});
    }
  }
  // The text goes as far as the last cell that shows something.
  QList<QStringList> shown(textRows, QStringList(textColumns, QString()));
  for (auto it = shownTexts.cbegin(); it != shownTexts.cend(); ++it) {
    // The keys are column and row, while the table is indexed by row first.
    shown[it.key().second][it.key().first] = it.value();
  }
  clip.text = writeTabSeparated(shown);
  return clip;
}

bool SheetBook::pasteCells(int page, int column, int row, const SheetClip& clip) {
  if (!validPage(page) || !validPosition(column, row) || clip.isEmpty()) return false;
  // Edges are inclusive and cut at the sheet's end: a clip 4 columns wide pasted at column 3 ends
  // at column 6.
  const SheetRect target{column, row, std::min(column + clip.columns, kSheetColumns) - 1,
                         std::min(row + clip.rows, kSheetRows) - 1};
  QList<int> styleIndexes;
  for (const SheetClipStyle& clipStyle : clip.styles) {
    SheetStyle style = clipStyle.style;
    style.numberFormat = formats_.add(clipStyle.formatCode);
    // The position in this list is the clip's style index, the entry the book's.
    styleIndexes.append(styles_.intern(style));
  }
  // The area takes the clip's cells, and what the clip leaves empty is cleared.
  SheetPage after = this->page(page);
  for (const auto& [c, r] : after.storedPositionsIn(target)) after.clearCell(c, r);
  for (const SheetClipCell& clipCell : clip.cells) {
    if (!target.contains(column + clipCell.column, row + clipCell.row)) continue;
    // Keeps the lookup in styleIndexes below within bounds; a cell with an unknown style is
    // skipped, which leaves its position empty.
    if (clipCell.cell.style < 0 || clipCell.cell.style >= styleIndexes.size()) continue;
    SheetCell cell = clipCell.cell;
    cell.style = styleIndexes[cell.style];
    // A formula pasted elsewhere reads the cells as far from it as before.
    if (cell.isFormula() && clip.originColumn >= 0 && clip.originRow >= 0) {
      // Copied from column 1, row 1 and pasted at column 3, row 5, the shift is 2 and 4. A
      // negative origin means that none is known, and the text then stays as it is.
      if (const std::optional<QString> moved = formulaMovedBy(cell.formula, formulaSyntax_, column - clip.originColumn,
                                                              row - clip.originRow)) {
        cell.formula = *moved;
      }
    }
    after.setCell(column + clipCell.column, row + clipCell.row, cell);
  }
  SheetStepBuilder builder(this, QStringLiteral("Paste Cells"));
  builder.takeCells(page, after, target);
  const QList<SheetRect> mergedBefore = this->page(page).mergedRanges();
  QList<SheetRect> merged;
  for (const SheetRect& range : mergedBefore) {
    // A merged range that only partly overlaps the target goes as well, so that old and pasted
    // ranges do not overlap.
    if (!range.intersects(target)) merged.append(range);
  }
  for (const SheetRect& range : clip.merged) {
    // Clip ranges count from the clip's corner: {0, 0, 1, 0} pasted at column 3, row 5 becomes {3,
    // 5, 4, 5}.
    const SheetRect placed{column + range.left, row + range.top, column + range.right, row + range.bottom};
    if (placed.isValid()) merged.append(placed);
  }
  if (merged != mergedBefore) {
    // Set on the page here, as add() only notes the change.
    this->page(page).restoreMergedRanges(merged);
    builder.add(SheetMergeChange{page, mergedBefore, merged});
  }
  return builder.commit();
}

bool SheetBook::pasteText(int page, int column, int row, const QString& text, const QLocale& locale) {
  if (!validPage(page) || !validPosition(column, row)) return false;
  const QList<QStringList> rows = readTabSeparated(text);
  SheetStepBuilder builder(this, QStringLiteral("Paste Cells"));
  for (qsizetype r = 0; r < rows.size() && row + r < kSheetRows; ++r) {
    // Rows may differ in length. Cells beyond the end of a short row stay as they are, whereas an
    // empty field clears its cell and keeps the style.
    for (qsizetype c = 0; c < rows[r].size() && column + c < kSheetColumns; ++c) {
      const int targetColumn = column + static_cast<int>(c);
      const int targetRow = row + static_cast<int>(r);
      const SheetCell current = this->page(page).cell(targetColumn, targetRow);
      builder.setCell(page, targetColumn, targetRow, enteredCell(current, rows[r][c], locale));
    }
  }
  return builder.commit();
}

bool SheetBook::pasteMimeData(int page, int column, int row, const QMimeData& data, const QLocale& locale) {
  const QString ownType = QString::fromLatin1(kSheetClipMimeType);
  if (data.hasFormat(ownType)) {
    // Data that cannot be decoded falls through to the text. Once it is decoded, the result of
    // pasteCells() is final, even when it is false.
    if (const std::optional<SheetClip> clip = decodeSheetClip(data.data(ownType))) {
      return pasteCells(page, column, row, *clip);
    }
  }
  if (data.hasText()) return pasteText(page, column, row, data.text(), locale);
  return false;
}

}  // namespace zentavo::spreadsheet

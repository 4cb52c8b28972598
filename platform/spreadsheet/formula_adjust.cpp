/*
 * Rewrites the references in a formula's text after the book was edited. The four entry points
 * return early for an edit that moves nothing or is out of range, then pass a callback to
 * `rewritten`, which parses the text, walks the tree and prints it again only if a reference
 * changed. A callback edits the node in place and returns true, also for a reference it leaves
 * alone; false turns the node into #REF!. Nothing is kept between calls.
 */
#include "platform/spreadsheet/formula_adjust.h"

#include "platform/spreadsheet/sheet_page.h"

#include <algorithm>
#include <functional>

namespace zentavo::spreadsheet {
namespace {

// Rewrites each reference of the tree through `change`, which returns
// false when the reference's cells are gone; true when anything changed.
bool rewriteReferences(FormulaNode* node, const std::function<bool(FormulaNode*)>& change) {
  if (node->kind == FormulaNode::Kind::Reference) {
    // `change` edits the node in place, so the old corners and pages are copied first and compared
    // afterwards to see whether the reference moved.
    const FormulaCellRef first = node->first;
    const FormulaCellRef last = node->last;
    const QString firstPage = node->firstPage;
    const QString lastPage = node->lastPage;
    if (!change(node)) {
      node->kind = FormulaNode::Kind::Error;
      node->error = SheetError::Ref;
      return true;
    }
    return node->first != first || node->last != last || node->firstPage != firstPage ||
           node->lastPage != lastPage;
  }
  bool changed = false;
  // The recursive call stands before `||`; the other way round, the arguments after the first
  // changed one would be skipped and keep their old references.
  for (auto& arg : node->args) changed = rewriteReferences(arg.get(), change) || changed;
  return changed;
}

std::optional<QString> rewritten(const QString& formula, const FormulaSyntax& syntax,
                                 const std::function<bool(FormulaNode*)>& change) {
  ParsedFormula parsed = parseFormula(formula, syntax);
  if (!parsed.root) return std::nullopt;
  if (!rewriteReferences(parsed.root.get(), change)) return std::nullopt;
  // The whole text is printed anew, without the spacing and function name case as typed, which is
  // why an unchanged tree returns before this.
  return formulaText(*parsed.root, syntax);
}

bool samePage(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

std::optional<QString> formulaAfterLineEdit(const QString& formula, const FormulaSyntax& syntax,
                                            const FormulaLineEdit& edit) {
  if (edit.count <= 0) return std::nullopt;
  const int extent = edit.rows ? kSheetRows : kSheetColumns;
  // Lines at `from` and beyond move by `delta`. Deleting rows 3 to 5 gives from 6 and delta -3, so
  // row 6 lands on row 3.
  const int from = edit.inserting ? edit.at : edit.at + edit.count;
  const int delta = edit.inserting ? edit.count : -edit.count;
  return rewritten(formula, syntax, [&](FormulaNode* ref) {
    if (ref->firstPage.isEmpty()) {
      if (!edit.onEditedPage) return true;
    } else {
      if (!ref->lastPage.isEmpty() && !samePage(ref->firstPage, ref->lastPage)) return true;
      if (!samePage(ref->firstPage, edit.editedPage)) return true;
    }
    int& first = edit.rows ? ref->first.row : ref->first.column;
    int& last = edit.rows ? ref->last.row : ref->last.column;
    // A whole column has no rows to move (and a whole row no columns).
    if (edit.rows ? ref->wholeColumns : ref->wholeRows) return true;
    if (ref->singleCell) {
      int line = first;
      int end = first;
      if (!shiftSheetSpan(&line, &end, from, delta, extent) || line != end) return false;
      first = last = line;
      return true;
    }
    // A range may be written backwards. For A10:A1 with two rows inserted at index 4, the sorted
    // span 0..9 becomes 0..11 and goes back as A12:A1.
    int low = std::min(first, last);
    int high = std::max(first, last);
    if (!shiftSheetSpan(&low, &high, from, delta, extent)) return false;
    if (first <= last) {
      first = low;
      last = high;
    } else {
      first = high;
      last = low;
    }
    return true;
  });
}

std::optional<QString> formulaMovedBy(const QString& formula, const FormulaSyntax& syntax, int columns,
                                      int rows) {
  if (columns == 0 && rows == 0) return std::nullopt;
  return rewritten(formula, syntax, [&](FormulaNode* ref) {
    for (FormulaCellRef* corner : {&ref->first, &ref->last}) {
      // A whole row has column -1, which must not be moved: one step right would turn it into
      // column 0 and pass the range check.
      if (!ref->wholeRows && !corner->absoluteColumn) {
        corner->column += columns;
        if (corner->column < 0 || corner->column >= kSheetColumns) return false;
      }
      if (!ref->wholeColumns && !corner->absoluteRow) {
        corner->row += rows;
        if (corner->row < 0 || corner->row >= kSheetRows) return false;
      }
    }
    return true;
  });
}

std::optional<QString> formulaAfterPageRename(const QString& formula, const FormulaSyntax& syntax,
                                              const QString& oldName, const QString& newName) {
  if (oldName == newName) return std::nullopt;
  return rewritten(formula, syntax, [&](FormulaNode* ref) {
    if (!ref->firstPage.isEmpty() && samePage(ref->firstPage, oldName)) ref->firstPage = newName;
    if (!ref->lastPage.isEmpty() && samePage(ref->lastPage, oldName)) ref->lastPage = newName;
    return true;
  });
}

std::optional<QString> formulaAfterPageDelete(const QString& formula, const FormulaSyntax& syntax,
                                              const QStringList& pages, int deleted) {
  if (deleted < 0 || deleted >= pages.size()) return std::nullopt;
  const QString& gone = pages[deleted];
  const auto indexOf = [&](const QString& name) {
    for (qsizetype i = 0; i < pages.size(); ++i)
      if (samePage(pages[i], name)) return static_cast<int>(i);
    return -1;
  };
  return rewritten(formula, syntax, [&](FormulaNode* ref) {
    if (ref->firstPage.isEmpty()) return true;
    if (ref->lastPage.isEmpty() || samePage(ref->firstPage, ref->lastPage)) return !samePage(ref->firstPage, gone);
    int first = indexOf(ref->firstPage);
    int last = indexOf(ref->lastPage);
    // A page deleted from inside the span needs no new text, and neither does a span with an end
    // that is not in `pages`.
    if (first < 0 || last < 0 || (first != deleted && last != deleted)) return true;
    // The end that went moves one page towards the other end.
    const int step = first < last ? 1 : -1;
    // With Data, Other, Third, Fourth and Third deleted, 'Data:Third' has indexes 0 and 2, so last
    // becomes 1: 'Data:Other'. In 'Third:Fourth' first becomes 3 and meets last, leaving Fourth
    // alone.
    if (first == deleted) first += step;
    else last -= step;
    ref->firstPage = pages[first];
    ref->lastPage = first == last ? QString() : pages[last];
    return true;
  });
}

}  // namespace zentavo::spreadsheet

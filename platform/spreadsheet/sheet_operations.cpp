// Find, replace and sort over a page's cells.
#include "platform/spreadsheet/sheet_operations.h"

#include "engine/collation/collation.h"

#include <algorithm>
#include <map>
#include <vector>

namespace zentavo::spreadsheet {
namespace {

// The text a cell offers to find and replace: its formula, else its text.
QString searchableText(const SheetCell& cell) {
  // A formula hides its stored result, so a search finds what was typed and not what the cell
  // shows.
  if (cell.isFormula()) return cell.formula;
  // Numbers, truth values and errors offer an empty string, which contains no search text, so
  // neither find nor replace touches them.
  return cell.value.kind == SheetValue::Kind::Text ? cell.value.text : QString();
}

// The ascending order between kinds; a number sorts before a text whatever the two hold.
int kindRank(const SheetValue& value) {
  switch (value.kind) {
    case SheetValue::Kind::Number: return 0;
    case SheetValue::Kind::Text: return 1;
    case SheetValue::Kind::Boolean: return 2;
    case SheetValue::Kind::Error: return 3;
    case SheetValue::Kind::Empty: return 4;
  }
  return 4;
}

// Negative, 0 or positive as `left` sorts before, with or after `right`
// in ascending order; empty values are not passed here.
int compareValues(const SheetValue& left, const SheetValue& right) {
  const int rank = kindRank(left) - kindRank(right);
  if (rank != 0) return rank;
  switch (left.kind) {
    case SheetValue::Kind::Number:
      return left.number < right.number ? -1 : (left.number > right.number ? 1 : 0);
    case SheetValue::Kind::Text:
      return ruv::CompareTextW(reinterpret_cast<const char16_t*>(left.text.utf16()),
                               static_cast<int32_t>(left.text.size()),
                               reinterpret_cast<const char16_t*>(right.text.utf16()),
                               static_cast<int32_t>(right.text.size()), false);
    case SheetValue::Kind::Boolean: return static_cast<int>(left.truth) - static_cast<int>(right.truth);
    // Errors sort by their enumerator's number, so reordering SheetError changes the sort.
    case SheetValue::Kind::Error: return static_cast<int>(left.error) - static_cast<int>(right.error);
    case SheetValue::Kind::Empty: return 0;
  }
  return 0;
}

}  // namespace

std::optional<SheetPosition> findNext(const SheetPage& page, const QString& text, int column, int row) {
  if (text.isEmpty()) return std::nullopt;
  // Matching cells in column order; the first after the start wins, else
  // the first of all (the wrap).
  std::map<std::pair<int, int>, bool> matches;
  // The map's key is (column, row), which puts matches in column order however forEachCell visits
  // them.
  page.forEachCell([&](int cellColumn, int cellRow, const SheetCell& cell) {
    if (searchableText(cell).contains(text, Qt::CaseInsensitive)) matches[{cellColumn, cellRow}] = true;
  });
  if (matches.empty()) return std::nullopt;
  // Strictly after the start, so repeated calls move on. With matches at (0, 2), (0, 5) and (1,
  // 0), a search from (0, 5) gives (1, 0), and one from there wraps to (0, 2). A sole match at the
  // start is found again through the wrap.
  auto next = matches.upper_bound({column, row});
  if (next == matches.end()) next = matches.begin();
  return SheetPosition{next->first.first, next->first.second};
}

int replaceAll(SheetPage* page, const QString& text, const QString& replacement) {
  if (text.isEmpty()) return 0;
  // Changes are collected first and written after the walk, so setCell does not alter the page's
  // cells while forEachCell is still going through them.
  std::vector<std::pair<SheetPosition, SheetCell>> changed;
  page->forEachCell([&](int column, int row, const SheetCell& cell) {
    const QString before = searchableText(cell);
    if (!before.contains(text, Qt::CaseInsensitive)) return;
    SheetCell after = cell;
    // Every occurrence in the cell changes, and the cell counts once.
    const QString replaced = QString(before).replace(text, replacement, Qt::CaseInsensitive);
    if (cell.isFormula()) {
      // Just the formula's text changes; the stored value stays as it was.
      after.formula = replaced;
    } else {
      // Only text cells get here, since other kinds had nothing to match.
      after.value.text = replaced;
    }
    changed.push_back({SheetPosition{column, row}, after});
  });
  for (const auto& [position, cell] : changed) page->setCell(position.column, position.row, cell);
  return static_cast<int>(changed.size());
}

// Sorts whole rows of the range by the value in its first column. Cells move complete with style
// and formula, and a formula's text is not adjusted to its new row.
void sortRange(SheetPage* page, const SheetRect& range, bool ascending) {
  if (!range.isValid()) return;
  const int width = range.right - range.left + 1;
  std::vector<std::vector<SheetCell>> rows;
  for (int row = range.top; row <= range.bottom; ++row) {
    std::vector<SheetCell> cells;
    cells.reserve(static_cast<std::size_t>(width));
    for (int column = range.left; column <= range.right; ++column) cells.push_back(page->cell(column, row));
    rows.push_back(std::move(cells));
  }
  // Stable, so rows with equal keys keep their order in both directions.
  std::stable_sort(rows.begin(), rows.end(), [ascending](const auto& left, const auto& right) {
    const SheetValue& a = left.front().value;
    const SheetValue& b = right.front().value;
    // Empty keys go last whether ascending or not, and two empty ones count as equal. The keys 3,
    // empty, "a", 1 become 1, 3, "a", empty, or in descending order "a", 3, 1, empty.
    if (a.isEmpty() || b.isEmpty()) return !a.isEmpty() && b.isEmpty();
    const int order = compareValues(a, b);
    return ascending ? order < 0 : order > 0;
  });
  // Every row was copied before this, so writing over one loses nothing.
  for (int row = range.top; row <= range.bottom; ++row) {
    const auto& cells = rows[static_cast<std::size_t>(row - range.top)];
    for (int column = range.left; column <= range.right; ++column) {
      page->setCell(column, row, cells[static_cast<std::size_t>(column - range.left)]);
    }
  }
}

}  // namespace zentavo::spreadsheet

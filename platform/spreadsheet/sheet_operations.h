// Operations over the cells of a page that the grid's commands ask for:
// finding a text, replacing it everywhere and sorting a rectangle.
#pragma once

#include "platform/spreadsheet/sheet_page.h"

#include <QString>

#include <optional>

namespace zentavo::spreadsheet {

struct SheetPosition {
  int column = 0;
  int row = 0;
  bool operator==(const SheetPosition& other) const = default;
};

// The next cell after (column, row), going down each column and then on to
// the next column, whose text (or formula) holds `text`, ignoring case;
// the search wraps once to the first cell, so the given cell itself is the
// last one looked at. Nothing when no cell holds the text.
std::optional<SheetPosition> findNext(const SheetPage& page, const QString& text, int column, int row);

// Replaces every occurrence of `text` (ignoring case) in the texts and
// formulas of the page's cells; returns the number of cells changed.
int replaceAll(SheetPage* page, const QString& text, const QString& replacement);

// Sorts the rows of `range` by the cells of its first column: numbers
// before texts before truth values and errors, texts in the collation
// service's order, and empty cells last in either direction. Whole rows of
// the range move, styles with values; rows that compare equal keep their
// order.
void sortRange(SheetPage* page, const SheetRect& range, bool ascending);

}  // namespace zentavo::spreadsheet

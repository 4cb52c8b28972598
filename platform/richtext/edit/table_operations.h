// Structure changes of a table (rows and columns inserted and deleted, cells
// merged and split) that keep it rectangular: every slot of the grid belongs
// to exactly one cell, merged cells included. Plain functions on RichTable;
// the editor's undoable forms are in document_formatting.h.
//
// Each function returns false and leaves the table unchanged when the
// change does not fit the table.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <utility>
#include <vector>

// The cells that are not covered, with their places and spans (copies).
std::vector<PlacedCell> placedCells(const RichTable& table);
// The row and column of the cell whose span holds slot (row, col).
std::pair<int, int> cellOwning(const RichTable& table, int row, int col);

// count rows before row at (0..rows(): at rows() appends). Cells whose
// span crosses the place grow; new cells take the colour, borders and width
// of the cell of row likeRow in their column.
bool insertTableRows(RichTable& table, int at, int count, int likeRow);
bool insertTableColumns(RichTable& table, int at, int count, int likeCol);
// Rows [first, first + count) go; a merged cell reaching beyond them
// shrinks and keeps its items. False when that would leave no row (the
// caller deletes the table instead).
bool deleteTableRows(RichTable& table, int first, int count);
bool deleteTableColumns(RichTable& table, int first, int count);

struct CellRect {
    int row = 0, col = 0, rows = 1, cols = 1;
    bool operator==(const CellRect&) const = default;
};
// The smallest rectangle holding rect and every cell span it touches.
CellRect enclosingRect(const RichTable& table, CellRect rect);
// The rectangle (grown to hold whole spans) becomes one cell; the items of
// the others follow the first cell's, paragraph by paragraph, in reading
// order (cells holding one empty paragraph add nothing). False for a
// rectangle of one cell.
bool mergeTableCells(RichTable& table, CellRect rect);
// The cell holding slot (row, col) becomes rows x cols cells; where its span
// is shorter, rows or columns are added and the other cells beside it grow
// over them. The first part keeps the items, the others are empty and take
// the cell's colour and borders.
bool splitTableCell(RichTable& table, int row, int col, int rows, int cols);

// How one cell looks on screen: the text its number format shows (or its
// formula), where that text sits, its font, colours, fill and borders. The
// grid's delegate paints from this record and the pane's format controls
// read the shown alignment from it; both take it from one place so that
// what a cell claims and what it shows never differ. Plain rules over the
// workbook model; the painting helpers below work on any QPainter.
#pragma once

#include "platform/spreadsheet/sheet_book.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>
#include <QRect>
#include <QString>

#include <array>

class QPainter;

namespace zentavo::spreadsheet {

struct SheetBorderLook {
  int lineStyle = 0;  // 0 none .. 13, as the style record numbers them
  QColor colour;
};

struct SheetCellLook {
  QString text;
  // The horizontal alignment the cell shows: General resolved by the
  // value's kind (numbers right, texts left, truth values and errors
  // centred), never General itself.
  HorizontalAlignment horizontal = HorizontalAlignment::Left;
  VerticalAlignment vertical = VerticalAlignment::Bottom;
  bool wrap = false;
  // Where a fill character of the format repeats, or -1.
  int fillPosition = -1;
  QFont font;
  QColor textColour;
  // Painted only when `filled`: solid in the background colour, or the
  // pattern in the foreground colour over the background colour.
  bool filled = false;
  int brushStyle = 0;
  QColor fillForeground;
  QColor fillBackground;
  std::array<SheetBorderLook, 4> borders;  // left, top, right, bottom
};

// The font a style names, with its family through the program's font
// mapping ("MS Shell Dlg 2" has no counterpart here).
QFont sheetFont(const SheetFont& font);

// The look of `cell` (from its style in `book`). With `showFormulas` a
// formula cell shows its formula, left-aligned.
SheetCellLook sheetCellLook(const SheetBook& book, const SheetCell& cell, const QLocale& locale,
                            bool showFormulas);

// The horizontal alignment a cell shows (General resolved as above).
HorizontalAlignment shownHorizontalAlignment(const SheetStyle& style, const SheetCell& cell, bool showFormulas);

// The text a cell editor starts from: the formula of a formula cell, else
// a text that the text entry reads back as the same value (numbers without
// grouping, percentages with "%", dates and times in their format).
QString sheetEditText(const SheetBook& book, const SheetCell& cell, const QLocale& locale);

// The fill brush of a brush style (0 solid .. 17, in the order of the
// workbook file's fill map): solid in `background`, or an 8 by 8 pattern
// of `foreground` dots over `background`.
QBrush sheetFillBrush(int brushStyle, const QColor& foreground, const QColor& background);

// The width in pixels a border line style takes inside the cell.
int sheetBorderWidth(int lineStyle);

// Paints one side (0 left, 1 top, 2 right, 3 bottom) of `cell`'s rectangle
// inside it, in the line style's width, dashes and double line.
void paintSheetBorder(QPainter* painter, const QRect& cell, int side, const SheetBorderLook& border);

// Paints the whole look into `rect`: the fill (nothing without one), the
// text (clipped to the rectangle, wrapped when asked), then the borders.
void paintSheetCell(QPainter* painter, const QRect& rect, const SheetCellLook& look);

}  // namespace zentavo::spreadsheet

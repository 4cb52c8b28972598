// "Format Cells": the dialog of the grid that changes the style of the
// selected cells. It opens on the active cell's style, with the pages
// Number (built-in and custom formats, with a preview of the active cell),
// Alignment, Font, Border, Fill and Protection. Only what the user changed
// is applied, to every selected cell over its own style, as one step of the
// book's history. `FormatCellsChoice` is that change as plain data.
#pragma once

#include "platform/spreadsheet/sheet_book.h"

#include <QDialog>
#include <QLocale>

#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;

namespace zentavo::spreadsheet {

struct FormatCellsChoice {
  std::optional<QString> numberFormatCode;
  std::optional<HorizontalAlignment> horizontal;
  std::optional<VerticalAlignment> vertical;
  std::optional<bool> wordBreak;
  std::optional<QString> fontName;
  std::optional<int> fontSize;
  std::optional<bool> bold, italic, underline, strikeOut;
  std::optional<int> fontColour;
  std::array<std::optional<SheetBorder>, 4> borders;  // left, top, right, bottom
  std::optional<int> brushStyle;
  std::optional<int> brushForeground;
  std::optional<int> brushBackground;
  std::optional<bool> locked;
};

// Puts the chosen parts into `style`; `numberFormat` is the index of the
// chosen code in the book's format table (used when a code was chosen).
void applyFormatChoice(SheetStyle* style, const FormatCellsChoice& choice, int numberFormat);

// Changes the style of every cell of `range` on `page` as one step; false
// when nothing changed.
bool applyFormatChoice(SheetBook* book, int page, const SheetRect& range, const FormatCellsChoice& choice);

class FormatCellsDialog : public QDialog {
 public:
  // The dialog for the cells of `range` on `page`; (column, row) is the
  // active cell whose style it opens with.
  FormatCellsDialog(SheetBook* book, int page, const SheetRect& range, int column, int row, const QLocale& locale,
                    QWidget* parent = nullptr);

  // What the user changed so far.
  FormatCellsChoice choice() const { return choice_; }
  // Applies it to the cells (one step); false when nothing changed.
  bool apply();

  QTabWidget* pages() const { return tabs_; }

 private:
  QWidget* makeNumberPage();
  QWidget* makeAlignmentPage();
  QWidget* makeFontPage();
  QWidget* makeBorderPage();
  QWidget* makeFillPage();
  QWidget* makeProtectionPage();
  QComboBox* makeColourBox(int colour);
  void updatePreview();

  SheetBook* book_;
  int page_;
  SheetRect range_;
  SheetCell active_;
  SheetStyle style_;
  QLocale locale_;
  FormatCellsChoice choice_;
  QTabWidget* tabs_ = nullptr;
  QListWidget* formatList_ = nullptr;
  QLineEdit* formatCode_ = nullptr;
  QLabel* preview_ = nullptr;
};

}  // namespace zentavo::spreadsheet

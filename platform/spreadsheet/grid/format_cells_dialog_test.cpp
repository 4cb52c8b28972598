// "Format Cells": what the pages change, applied as one step.
#include "platform/spreadsheet/grid/format_cells_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace zentavo::spreadsheet {
namespace {

// Tests FormatCellsDialog by building a small SheetBook, setting the dialog's child widgets by
// object name, calling apply and reading styles and the undo count back from the book. Pages are
// added between beginLoad and endLoad and cells are set directly on the page; the expected undo
// counts rest on neither leaving a step. The last test calls applyFormatChoice on a bare style
// without a dialog.
const QLocale kDialogLocale(QLocale::English, QLocale::UnitedStates);

// The name must match the child's object name and Widget its type. A miss is reported with the
// name, but the test runs on with the null result.
template <typename Widget>
Widget* part(const FormatCellsDialog& dialog, const char* name) {
  auto* found = dialog.findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(found, nullptr) << name;
  return found;
}

TEST(FormatCellsDialog, HasTheSixPages) {
  SheetBook book;
  book.beginLoad();
  book.addPage(QStringLiteral("Sheet1"));
  book.endLoad();
  FormatCellsDialog dialog(&book, 0, {0, 0, 0, 0}, 0, 0, kDialogLocale);
  QStringList captions;
  for (int i = 0; i < dialog.pages()->count(); ++i) captions.append(dialog.pages()->tabText(i));
  EXPECT_EQ(captions, (QStringList{"Number", "Alignment", "Font", "Border", "Fill", "Protection"}));
}

TEST(FormatCellsDialog, AppliesWhatChangedToTheNineCellsAsOneUndoableStep) {
  SheetBook book;
  book.beginLoad();
  book.addPage(QStringLiteral("Sheet1"));
  book.endLoad();
  SheetStyle italic;
  italic.font.italic = true;
  const int italicStyle = book.styles().intern(italic);
  // Each number names its place: column 1, row 1 holds 11 and column 3, row 3 holds 33.
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) book.page(0).setCell(c, r, SheetCell{SheetValue::fromNumber(c * 10 + r), {}, 0});
  // Same number as the loop gave, but in italics, so that one of the nine cells differs in a
  // property the dialog is not asked to change.
  book.page(0).setCell(3, 3, SheetCell{SheetValue::fromNumber(33), {}, italicStyle});
  const QString before = book.page(0).cell(2, 2).style == 0 ? QStringLiteral("default") : QString();
  ASSERT_EQ(before, QStringLiteral("default"));

  // The active cell is column 1, row 1; its 11 is what the preview shows as "11.0" under the code
  // "0.0".
  FormatCellsDialog dialog(&book, 0, {1, 1, 3, 3}, 1, 1, kDialogLocale);
  part<QLineEdit>(dialog, "formatCode")->setText(QStringLiteral("0.0"));
  EXPECT_EQ(part<QLabel>(dialog, "preview")->text(), QStringLiteral("11.0"));
  part<QComboBox>(dialog, "horizontal")->setCurrentIndex(2);  // centre
  part<QCheckBox>(dialog, "wrap")->setChecked(true);
  part<QCheckBox>(dialog, "bold")->setChecked(true);
  part<QSpinBox>(dialog, "fontSize")->setValue(14);
  part<QComboBox>(dialog, "borderStyle3")->setCurrentIndex(2);  // medium bottom
  auto* pattern = part<QComboBox>(dialog, "fillPattern");
  // Entries are found by their item data, so the test does not depend on their order in the list.
  pattern->setCurrentIndex(pattern->findData(0));  // solid
  auto* background = part<QComboBox>(dialog, "fillBackground");
  background->setCurrentIndex(background->findData(5));
  part<QCheckBox>(dialog, "locked")->setChecked(false);
  ASSERT_TRUE(dialog.apply());

  EXPECT_EQ(book.history().undoCount(), 1);
  for (int c = 1; c <= 3; ++c) {
    for (int r = 1; r <= 3; ++r) {
      const SheetStyle& style = book.styles().at(book.page(0).cell(c, r).style);
      EXPECT_EQ(book.formats().code(style.numberFormat), QStringLiteral("0.0"));
      EXPECT_EQ(style.horizontal, HorizontalAlignment::Centre);
      EXPECT_TRUE(style.wordBreak);
      EXPECT_TRUE(style.font.bold);
      EXPECT_EQ(style.font.size, 14);
      EXPECT_EQ(style.bottom.lineStyle, 2);
      EXPECT_EQ(style.brushStyle, 0);
      EXPECT_EQ(style.brushBackground, 5);
      EXPECT_EQ(style.flags & SheetStyle::kLocked, 0);
      // What was not changed stays each cell's own.
      EXPECT_EQ(style.font.italic, c == 3 && r == 3);
    }
  }
  ASSERT_TRUE(book.undo());
  // Undo must give back each cell's own style index, not one common style: italicStyle at column
  // 3, row 3 and 0 elsewhere.
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(book.page(0).cell(c, r).style, c == 3 && r == 3 ? italicStyle : 0);
}

TEST(FormatCellsDialog, NothingChangedIsNoStep) {
  SheetBook book;
  book.beginLoad();
  book.addPage(QStringLiteral("Sheet1"));
  book.endLoad();
  FormatCellsDialog dialog(&book, 0, {0, 0, 2, 2}, 0, 0, kDialogLocale);
  EXPECT_FALSE(dialog.apply());
  EXPECT_EQ(book.history().undoCount(), 0);
}

// The choice replaces palette colour 5 by the automatic colour while the style stays solid, and
// the number format, which the choice does not set, remains 0.
TEST(FormatCellsDialog, NoFillClearsTheBackground) {
  SheetStyle style;
  style.brushBackground = 5;
  FormatCellsChoice choice;
  choice.brushStyle = 0;
  choice.brushBackground = kAutomaticColour;
  applyFormatChoice(&style, choice, 0);
  EXPECT_EQ(style.brushBackground, kAutomaticColour);
  EXPECT_EQ(style.numberFormat, 0);
}

}  // namespace
}  // namespace zentavo::spreadsheet

/*
 * Runs the clipboard round trip through SheetBook: cells are copied to a clip, encoded, decoded
 * and pasted into the same book and into a second one. The text form is read back by Python's csv
 * module and by readTabSeparated, foreign text is pasted under a German locale, and shortened or
 * altered streams must be refused. Three of the four tests copy columns 1 to 3 and rows 1 to 4 of
 * the page that fillSource builds, so a change there reaches their expectations. The Python test
 * needs /usr/bin/python3 on the machine.
 */
#include "platform/spreadsheet/sheet_clip.h"

#include "platform/spreadsheet/formula_adjust.h"
#include "platform/spreadsheet/sheet_book.h"

#include <QLocale>
#include <QMimeData>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace zentavo::spreadsheet {
namespace {

// Fixed, so that reading "1,234" and showing the date as 2/3/2024 do not depend on the machine's
// settings.
const QLocale kClipLocale(QStringLiteral("en_US"));

// A page with numbers in formats, texts with tabs, quotes and line breaks,
// a truth value, an error, a formula, styles and a merged range.
void fillSource(SheetBook* book) {
  // Page 0 is copied from; page 1 stays empty, which lets the undo check count its cells.
  book->addPage(QStringLiteral("Source"));
  book->addPage(QStringLiteral("Target"));
  book->enterText(0, 1, 1, QStringLiteral("1,234"), kClipLocale);
  book->enterText(0, 2, 1, QStringLiteral("10%"), kClipLocale);
  book->enterText(0, 3, 1, QStringLiteral("2024-02-03"), kClipLocale);
  book->setCell(0, 1, 2, SheetCell{SheetValue::fromText(QStringLiteral("tab\there")), {}, 0});
  book->setCell(0, 2, 2, SheetCell{SheetValue::fromText(QStringLiteral("say \"hi\"")), {}, 0});
  book->setCell(0, 3, 2, SheetCell{SheetValue::fromText(QStringLiteral("two\nlines")), {}, 0});
  book->setCell(0, 1, 3, SheetCell{SheetValue::fromBoolean(false), {}, 0});
  book->setCell(0, 2, 3, SheetCell{SheetValue::fromError(SheetError::DivZero), {}, 0});
  // The stored 3 is not what B2/0 would give, so the "3" expected in the text form shows that
  // copying takes the stored value and calculates nothing.
  book->setCell(0, 3, 3, SheetCell{SheetValue::fromNumber(3), QStringLiteral("=B2/0"), 0});
  SheetStyle style;
  style.font.name = QStringLiteral("Tahoma");
  style.brushForeground = 13;
  style.numberFormat = book->formats().add(QStringLiteral("0.000"));
  book->setStyle(0, {1, 4, 2, 4}, style);
  // setCell replaces the whole cell, so the style index that setStyle has just put there is read
  // back and passed along. Without it 0.5 would lose the format that shows it as 0.500.
  book->setCell(0, 1, 4, SheetCell{SheetValue::fromNumber(0.5), {}, book->page(0).cell(1, 4).style});
  book->mergeCells(0, {2, 4, 3, 4});
}

TEST(SheetClip, PastedCellsHaveTheSameValuesStylesAndMerges) {
  SheetBook book;
  fillSource(&book);
  const SheetRect source{1, 1, 3, 4};
  const SheetClip clip = book.copyCells(0, source, kClipLocale);
  const std::optional<SheetClip> decoded = decodeSheetClip(encodeSheetClip(clip));
  ASSERT_TRUE(decoded.has_value());
  // The parts are compared one by one first, so a failure names the part; the last comparison adds
  // the origin and the size.
  EXPECT_EQ(decoded->cells, clip.cells);
  EXPECT_EQ(decoded->styles, clip.styles);
  EXPECT_EQ(decoded->merged, clip.merged);
  EXPECT_EQ(decoded->text, clip.text);
  EXPECT_EQ(*decoded, clip);

  // Into another book, whose tables differ, through the clipboard's form.
  SheetBook other;
  other.addPage(QStringLiteral("Elsewhere"));
  // A format and a style of its own make this book's tables differ from the source's, so indexes
  // copied over untranslated could name the wrong records.
  other.formats().add(QStringLiteral("#,##0.0"));
  SheetStyle wrapped;
  wrapped.wordBreak = true;
  other.setStyle(0, {0, 0, 0, 0}, wrapped);
  // Column 6, row 11 lies inside the pasted rectangle and takes the cell copied from column 2, row
  // 2.
  other.enterText(0, 6, 11, QStringLiteral("overwritten"), kClipLocale);
  const std::unique_ptr<QMimeData> data(sheetClipMimeData(clip));
  ASSERT_TRUE(other.pasteMimeData(0, 5, 10, *data, kClipLocale));
  for (SheetBook* target : {&book, &other}) {
    if (target == &book) {
      ASSERT_TRUE(book.pasteCells(1, 5, 10, clip));
    }
    const SheetPage& pasted = target->page(target == &book ? 1 : 0);
    for (int row = source.top; row <= source.bottom; ++row) {
      for (int column = source.left; column <= source.right; ++column) {
        const SheetCell from = book.page(0).cell(column, row);
        // The corner moves from (1, 1) to (5, 10), hence 4 columns and 9 rows; the formula =B2/0
        // is expected as =F11/0.
        const SheetCell to = pasted.cell(column + 4, row + 9);
        EXPECT_EQ(to.value, from.value) << column << "," << row;
        // A formula reads the cells as far from it as it did where it was copied.
        EXPECT_EQ(to.formula, formulaMovedBy(from.formula, FormulaSyntax(), 4, 9).value_or(from.formula));
        const SheetStyle fromStyle = book.styles().at(from.style);
        const SheetStyle toStyle = target->styles().at(to.style);
        // Format indexes belong to one book, so the codes are compared, and the index is then
        // evened out to let the rest of the record compare as a whole.
        EXPECT_EQ(target->formats().code(toStyle.numberFormat), book.formats().code(fromStyle.numberFormat));
        SheetStyle comparable = toStyle;
        comparable.numberFormat = fromStyle.numberFormat;
        EXPECT_EQ(comparable, fromStyle) << column << "," << row;
      }
    }
    EXPECT_EQ(pasted.mergedRanges(), (QList<SheetRect>{{6, 13, 7, 13}}));
  }
  // One undo must take back the entire paste.
  ASSERT_TRUE(book.undo());
  EXPECT_EQ(book.page(1).cellCount(), 0);
}

TEST(SheetClip, TheTextIsWhatPythonsCsvReadsInTheTabDialect) {
  SheetBook book;
  fillSource(&book);
  const SheetClip clip = book.copyCells(0, {1, 1, 3, 4}, kClipLocale);
  QProcess python;
  // Reading bytes and passing newline='' keeps Python from translating the line break inside a
  // field before the csv reader sees it.
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"), QStringLiteral("import csv, io, json, sys\n"
                                                     "text = sys.stdin.buffer.read().decode('utf-8')\n"
                                                     "rows = list(csv.reader(io.StringIO(text, newline=''), dialect='excel-tab'))\n"
                                                     "sys.stdout.write(json.dumps(rows, ensure_ascii=True))\n")});
  ASSERT_TRUE(python.waitForStarted());
  python.write(clip.text.toUtf8());
  // Python reads to the end of its input, so without this it would wait until the timeout.
  python.closeWriteChannel();
  ASSERT_TRUE(python.waitForFinished(30000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QString read = QString::fromUtf8(python.readAllStandardOutput());
  EXPECT_EQ(read, QStringLiteral("[[\"1,234\", \"10%\", \"2/3/2024\"], [\"tab\\there\", \"say \\\"hi\\\"\", "
                                 "\"two\\nlines\"], [\"FALSE\", \"#DIV/0!\", \"3\"], [\"0.500\", \"\", \"\"]]"));
  // Our own reader gives the same rows back.
  EXPECT_EQ(readTabSeparated(clip.text),
            (QList<QStringList>{{"1,234", "10%", "2/3/2024"},
                                {"tab\there", "say \"hi\"", "two\nlines"},
                                {"FALSE", "#DIV/0!", "3"},
                                {"0.500", "", ""}}));
}

TEST(SheetClip, PastedTextGoesThroughTheTextEntry) {
  SheetBook book;
  book.addPage(QStringLiteral("One"));
  // Counted after addPage, so only the paste's own step is measured.
  const int steps = book.history().undoCount();
  // In German the comma is the decimal sign and the point groups digits; the leading apostrophe
  // makes 007 text and is itself dropped.
  ASSERT_TRUE(book.pasteText(0, 0, 0, QStringLiteral("12,5\t\"x\ty\"\n'007\t1.234,5\n"), QLocale(QStringLiteral("de_DE"))));
  EXPECT_EQ(book.page(0).cell(0, 0).value, SheetValue::fromNumber(12.5));
  EXPECT_EQ(book.page(0).cell(1, 0).value, SheetValue::fromText(QStringLiteral("x\ty")));
  EXPECT_EQ(book.page(0).cell(0, 1).value, SheetValue::fromText(QStringLiteral("007")));
  EXPECT_EQ(book.page(0).cell(1, 1).value, SheetValue::fromNumber(1234.5));
  EXPECT_EQ(book.history().undoCount(), steps + 1);
}

TEST(SheetClip, DamagedStreamsAreRefused) {
  SheetBook book;
  fillSource(&book);
  const QByteArray bytes = encodeSheetClip(book.copyCells(0, {1, 1, 3, 4}, kClipLocale));
  EXPECT_FALSE(decodeSheetClip(QByteArray()).has_value());
  for (qsizetype cut = 0; cut < bytes.size(); cut += 7) {
    EXPECT_FALSE(decodeSheetClip(bytes.left(cut)).has_value()) << "cut at " << cut;
  }
  QByteArray wide = bytes;
  // The other bytes stay as encoded, so the refusal comes from this one.
  wide[6] = char(0x7F);  // columns far beyond the extent
  EXPECT_FALSE(decodeSheetClip(wide).has_value());
}

}  // namespace
}  // namespace zentavo::spreadsheet

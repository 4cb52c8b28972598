// The workbook dump.
#include "platform/spreadsheet/sheet_dump.h"

#include "platform/spreadsheet/sheet_book.h"

#include <QStringList>

#include <algorithm>

namespace zentavo::spreadsheet {
namespace {

// Left, top, right, bottom, the order in which a SheetRect is also initialised; the right and
// bottom lines belong to the range.
QString rectText(const SheetRect& range) {
  return QStringLiteral("%1,%2:%3,%4").arg(range.left).arg(range.top).arg(range.right).arg(range.bottom);
}

// Prefixes and quotes keep the kinds apart: the text TRUE comes out as text "TRUE", the truth
// value as a bare TRUE.
QString valueText(const SheetValue& value) {
  switch (value.kind) {
    case SheetValue::Kind::Empty: return QStringLiteral("empty");
    // Seventeen significant digits tell any two different doubles apart; 0.1 is written as
    // 0.10000000000000001.
    case SheetValue::Kind::Number: return QStringLiteral("number ") + QString::number(value.number, 'g', 17);
    case SheetValue::Kind::Text: return QStringLiteral("text \"") + value.text + QLatin1Char('"');
    case SheetValue::Kind::Boolean: return value.truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case SheetValue::Kind::Error: return sheetErrorText(value.error);
  }
  return QString();
}

// Writes the format's code instead of its index, so books whose format tables are ordered
// differently can still give the same line.
QString styleText(const SheetStyle& style, const NumberFormatTable& formats) {
  const SheetFont& font = style.font;
  QStringList borders;
  for (const SheetBorder* border : {&style.left, &style.top, &style.right, &style.bottom}) {
    borders.append(QStringLiteral("%1/%2").arg(border->lineStyle).arg(border->colour));
  }
  // Each arg call fills the lowest-numbered marker still left, so the calls must follow the
  // numbering. The four font marks go in one call and take %8 to %11; a bold italic font gives
  // "bi".
  return QStringLiteral("format \"%1\" align %2/%3 wrap %4 flags %5 font %6 %7 %8%9%10%11 cs %12 colour %13 "
                        "brush %14 %15/%16 borders %17")
      .arg(formats.code(style.numberFormat))
      .arg(static_cast<int>(style.horizontal))
      .arg(static_cast<int>(style.vertical))
      .arg(style.wordBreak)
      .arg(style.flags)
      .arg(font.name)
      .arg(font.size)
      .arg(font.bold ? QStringLiteral("b") : QString(), font.italic ? QStringLiteral("i") : QString(),
           font.underline ? QStringLiteral("u") : QString(), font.strikeOut ? QStringLiteral("s") : QString())
      .arg(font.charset)
      .arg(font.colour)
      .arg(style.brushStyle)
      .arg(style.brushForeground)
      .arg(style.brushBackground)
      .arg(borders.join(QLatin1Char(' ')));
}

void dumpLines(QStringList* lines, const char* what, const QHash<int, SheetLineSize>& sizes) {
  // A QHash has no dependable order, so the keys are sorted; otherwise two equal books could give
  // different dumps.
  QList<int> keys = sizes.keys();
  std::sort(keys.begin(), keys.end());
  for (const int key : keys) {
    const SheetLineSize& size = sizes[key];
    // A locked row 7 of 30 pixels that is not visible reads "row 7: 30 px hidden locked", after
    // the indent.
    lines->append(QStringLiteral("  %1 %2: %3 px%4%5")
                      .arg(QLatin1String(what))
                      .arg(key)
                      .arg(size.pixels)
                      .arg(size.visible ? QString() : QStringLiteral(" hidden"),
                           size.locked ? QStringLiteral(" locked") : QString()));
  }
}

}  // namespace

// Book-wide facts come first, then each page with its cells, sizes and merged ranges. The history
// tests compare these strings, so a property left out here can be restored wrongly without their
// noticing.
QString dumpSheetBook(const SheetBook& book) {
  QStringList lines;
  lines.append(QStringLiteral("book protected %1").arg(book.isProtected()));
  for (int i = 0; i < SheetBook::kPaletteSize; ++i) {
    // Only colours that differ from the default palette get a line; an untouched palette adds
    // nothing.
    if (book.palette()[static_cast<std::size_t>(i)] != SheetBook::defaultPalette()[static_cast<std::size_t>(i)]) {
      lines.append(QStringLiteral("palette %1 %2").arg(i).arg(book.palette()[static_cast<std::size_t>(i)].name()));
    }
  }
  lines.append(QStringLiteral("default style ") + styleText(book.styles().defaultStyle(), book.formats()));
  // Names keep the book's own order, so the same names in another order count as a difference.
  for (const SheetName& name : book.names()) {
    lines.append(QStringLiteral("name %1 page %2 %3").arg(name.name).arg(name.page).arg(rectText(name.range)));
  }
  for (int p = 0; p < book.pageCount(); ++p) {
    const SheetPage& page = book.page(p);
    const SheetView& view = page.view();
    lines.append(QStringLiteral("page %1 \"%2\" visible %3 protected %4 sizes %5/%6 view %7 %8%9%10")
                     .arg(p)
                     .arg(page.name())
                     .arg(page.isVisible())
                     .arg(page.isProtected())
                     .arg(page.defaultColumnWidth())
                     .arg(page.defaultRowHeight())
                     .arg(rectText(view.selection))
                     .arg(view.showFormulas ? QStringLiteral("formulas ") : QString(),
                          view.showHeaders ? QStringLiteral("headers ") : QString(),
                          view.showGridLines ? QStringLiteral("grid") : QString()));
    page.forEachCell([&](int column, int row, const SheetCell& cell) {
      QString line = QStringLiteral("  cell %1,%2 %3").arg(column).arg(row).arg(valueText(cell.value));
      // A formula cell shows both its stored value and its formula, so a change to either one
      // appears.
      if (cell.isFormula()) line += QStringLiteral(" formula ") + cell.formula;
      // Style 0 is left out. Other styles are written in full, because an index alone says nothing
      // about another book.
      if (cell.style != 0) line += QStringLiteral(" style ") + styleText(book.styles().at(cell.style), book.formats());
      lines.append(line);
    });
    // Just the sizes stored for single lines are listed; the default width and height stand in the
    // page's own line.
    dumpLines(&lines, "column", page.storedColumns());
    dumpLines(&lines, "row", page.storedRows());
    for (const SheetRect& range : page.mergedRanges()) lines.append(QStringLiteral("  merged ") + rectText(range));
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace zentavo::spreadsheet

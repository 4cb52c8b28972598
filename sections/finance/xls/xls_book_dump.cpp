// The workbook model as text (see xls_book_dump.h).
#include "sections/finance/xls/xls_book_dump.h"

#include "platform/spreadsheet/sheet_book.h"

#include <QLocale>
#include <QTextStream>

#include <algorithm>

namespace zentavo::finance::xls {

using namespace zentavo::spreadsheet;

namespace {

// The backslash must be replaced first. Otherwise the backslashes put in for tab and line feed
// would be doubled themselves, and a tab would read like a backslash followed by the letter t.
QString escaped(QString text) {
  text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
  text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
  text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
  return text;
}

QString valueText(const SheetValue& value) {
  switch (value.kind) {
    case SheetValue::Kind::Empty: return QStringLiteral("empty");
    case SheetValue::Kind::Number:
      // The shortest form prints 0.1 as "0.1" and still reads back to the same double, so equal
      // values give equal text.
      return QStringLiteral("number ") + QString::number(value.number, 'g', QLocale::FloatingPointShortest);
    case SheetValue::Kind::Text: return QStringLiteral("text ") + escaped(value.text);
    case SheetValue::Kind::Boolean: return QStringLiteral("boolean ") + (value.truth ? "TRUE" : "FALSE");
    case SheetValue::Kind::Error: return QStringLiteral("error ") + sheetErrorText(value.error);
  }
  // Reached only by a kind outside the five cases; the switch has no default.
  return QString();
}

// Row indexes count from 0 in the model and from 1 in a reference, so row index 4 prints as 5.
QString ref(int column, int row) { return columnLetters(column) + QString::number(row + 1); }

QString styleText(const SheetStyle& style) {
  const SheetFont& font = style.font;
  auto border = [](const SheetBorder& side) { return QStringLiteral("%1/%2").arg(side.lineStyle).arg(side.colour); };
  // An arg call fills the lowest numbered markers still left, so the calls must follow the order
  // of the fields. The two calls with four strings fill four markers at once; a bold italic font
  // prints "bi--".
  return QStringLiteral("font=%1,%2,%3%4%5%6,%7 fill=%8,%9,%10 border=%11,%12,%13,%14 format=%15 align=%16,%17,%18 flags=%19")
      .arg(escaped(font.name))
      .arg(font.size)
      .arg(QLatin1String(font.bold ? "b" : "-"), QLatin1String(font.italic ? "i" : "-"),
           QLatin1String(font.underline ? "u" : "-"), QLatin1String(font.strikeOut ? "s" : "-"))
      .arg(font.colour)
      .arg(style.brushStyle)
      .arg(style.brushForeground)
      .arg(style.brushBackground)
      .arg(border(style.left), border(style.top), border(style.right), border(style.bottom))
      .arg(style.numberFormat)
      .arg(static_cast<int>(style.horizontal))
      .arg(static_cast<int>(style.vertical))
      .arg(style.wordBreak ? 1 : 0)
      .arg(style.flags);
}

// Both corners belong to the range, so a range of one cell prints that cell on both sides of the
// colon.
QString rangeText(const SheetRect& range) { return ref(range.left, range.top) + ':' + ref(range.right, range.bottom); }

}  // namespace

QString xlsBookDump(const SheetBook& book) {
  QString text;
  QTextStream out(&text);
  // The pages are listed in a pass of their own, so the PAGE lines precede the first cell and a
  // page without cells still shows up.
  for (int p = 0; p < book.pageCount(); ++p) {
    const SheetPage& page = book.page(p);
    out << "PAGE " << p << ' ' << escaped(page.name()) << ' ' << (page.isVisible() ? "visible" : "hidden") << '\n';
  }
  for (int p = 0; p < book.pageCount(); ++p) {
    const SheetPage& page = book.page(p);
    // The lines follow the order in which the page hands out its cells; nothing sorts them here. A
    // formula cell gives three lines: its cached value, its formula and its style.
    page.forEachCell([&](int column, int row, const SheetCell& cell) {
      out << "CELL " << p << ' ' << ref(column, row) << ' ' << (cell.isFormula() ? "formula " : "")
          << valueText(cell.value) << '\n';
      if (cell.isFormula()) out << "FORMULA " << p << ' ' << ref(column, row) << ' ' << cell.formula << '\n';
      // A cell holds an index into the book's style table, so the style is looked up and printed
      // in full; two books that number their styles differently can still compare equal.
      out << "STYLE " << p << ' ' << ref(column, row) << ' ' << styleText(book.styles().at(cell.style)) << '\n';
    });
    for (const SheetRect& range : page.mergedRanges()) out << "MERGE " << p << ' ' << rangeText(range) << '\n';
    // Only columns with a stored size are printed. Sorting the keys gives ascending lines whatever
    // order the container returns them in.
    QList<int> columns = page.storedColumns().keys();
    std::sort(columns.begin(), columns.end());
    for (const int column : columns) {
      const SheetLineSize size = page.column(column);
      out << "COLUMN " << p << ' ' << column << ' ' << size.pixels << ' ' << (size.visible ? "visible" : "hidden")
          << '\n';
    }
    QList<int> rows = page.storedRows().keys();
    std::sort(rows.begin(), rows.end());
    // The index printed here counts from 0, unlike the row number in a cell reference: "ROW 0 4"
    // is the row of cell A5.
    for (const int row : rows) {
      const SheetLineSize size = page.row(row);
      out << "ROW " << p << ' ' << row << ' ' << size.pixels << ' ' << (size.visible ? "visible" : "hidden") << '\n';
    }
  }
  // Names belong to the book and carry their page index, so they follow after the last page.
  for (const SheetName& name : book.names()) out << "NAME " << name.name << ' ' << name.page << ' ' << rangeText(name.range) << '\n';
  out.flush();
  return text;
}

}  // namespace zentavo::finance::xls

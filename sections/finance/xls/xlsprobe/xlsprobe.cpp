// Reads a workbook file through the reader and prints what the model then
// holds, one fact a line, so that tests compare it with other readings.
//   xlsprobe dump FILE [--dpi N]
#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/xls/xls_read_error.h"
#include "sections/finance/xls/xls_record_reader.h"

#include <QFile>
#include <QTextStream>

#include <cstdio>

using namespace zentavo::spreadsheet;
using namespace zentavo::finance::xls;

namespace {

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
      return QStringLiteral("number ") + QString::number(value.number, 'g', QLocale::FloatingPointShortest);
    case SheetValue::Kind::Text: return QStringLiteral("text ") + escaped(value.text);
    case SheetValue::Kind::Boolean: return QStringLiteral("boolean ") + (value.truth ? "TRUE" : "FALSE");
    case SheetValue::Kind::Error: return QStringLiteral("error ") + sheetErrorText(value.error);
  }
  return QString();
}

QString ref(int column, int row) { return columnLetters(column) + QString::number(row + 1); }

QString styleText(const SheetStyle& style) {
  const SheetFont& font = style.font;
  auto border = [](const SheetBorder& side) { return QStringLiteral("%1/%2").arg(side.lineStyle).arg(side.colour); };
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

QString rangeText(const SheetRect& range) { return ref(range.left, range.top) + ':' + ref(range.right, range.bottom); }

void dump(const SheetBook& book, QTextStream& out) {
  for (int p = 0; p < book.pageCount(); ++p) {
    const SheetPage& page = book.page(p);
    out << "PAGE " << p << ' ' << escaped(page.name()) << ' ' << (page.isVisible() ? "visible" : "hidden") << '\n';
  }
  for (int p = 0; p < book.pageCount(); ++p) {
    const SheetPage& page = book.page(p);
    page.forEachCell([&](int column, int row, const SheetCell& cell) {
      out << "CELL " << p << ' ' << ref(column, row) << ' ' << (cell.isFormula() ? "formula " : "")
          << valueText(cell.value) << '\n';
      if (cell.isFormula()) out << "FORMULA " << p << ' ' << ref(column, row) << ' ' << cell.formula << '\n';
      out << "STYLE " << p << ' ' << ref(column, row) << ' ' << styleText(book.styles().at(cell.style)) << '\n';
    });
    for (const SheetRect& range : page.mergedRanges()) out << "MERGE " << p << ' ' << rangeText(range) << '\n';
    QList<int> columns = page.storedColumns().keys();
    std::sort(columns.begin(), columns.end());
    for (const int column : columns) {
      const SheetLineSize size = page.column(column);
      out << "COLUMN " << p << ' ' << column << ' ' << size.pixels << ' ' << (size.visible ? "visible" : "hidden")
          << '\n';
    }
    QList<int> rows = page.storedRows().keys();
    std::sort(rows.begin(), rows.end());
    for (const int row : rows) {
      const SheetLineSize size = page.row(row);
      out << "ROW " << p << ' ' << row << ' ' << size.pixels << ' ' << (size.visible ? "visible" : "hidden") << '\n';
    }
  }
  for (const SheetName& name : book.names()) out << "NAME " << name.name << ' ' << name.page << ' ' << rangeText(name.range) << '\n';
}

int usage() {
  std::fputs("usage: xlsprobe dump FILE [--dpi N]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || QString::fromLocal8Bit(argv[1]) != QLatin1String("dump")) return usage();
  XlsReadOptions options;
  for (int i = 3; i < argc; ++i) {
    if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--dpi") && i + 1 < argc) {
      bool ok = false;
      options.scale.pixelsPerInch = QString::fromLocal8Bit(argv[++i]).toDouble(&ok);
      if (!ok || options.scale.pixelsPerInch <= 0) return usage();
    } else {
      return usage();
    }
  }
  QFile file(QString::fromLocal8Bit(argv[2]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot open %s\n", argv[2]);
    return 1;
  }
  const QByteArray bytes = file.readAll();
  SheetBook book;
  QTextStream out(stdout);
  out.setEncoding(QStringConverter::Utf8);
  try {
    const XlsReadOutcome outcome = readXlsWorkbook(bytes, &book, options);
    dump(book, out);
    out.flush();
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    for (const QString& warning : outcome.warnings) err << "WARNING " << warning << '\n';
    if (outcome.unsupportedFunctions) err << "WARNING " << XlsReadError::messageFor(XlsReadFailure::UnknownFunctions) << '\n';
  } catch (const XlsReadError& error) {
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    err << "ERROR " << error.message() << '\n';
    return 1;
  }
  return 0;
}

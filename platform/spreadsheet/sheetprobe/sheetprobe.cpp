// sheetprobe: asks the spreadsheet layer from the command line.
//   sheetprobe entry TEXT [LOCALE]          the typed cell the text entry makes
//   sheetprobe format VALUE FORMAT [LOCALE] the text a number format shows
//                                           (FORMAT: a code or a built-in index)
//   sheetprobe eval [LOCALE]                reads assignments ("A1=12",
//                                           "B1==A1*2", "Page2!A1=...") from
//                                           standard input, recalculates and
//                                           prints every cell
// VALUE is a number in C notation, or a text when it does not read as one.
#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/formula_recalc.h"
#include "platform/spreadsheet/number_format.h"
#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/text_entry.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <charconv>
#include <cstdio>

using namespace zentavo::spreadsheet;

namespace {

QString describe(const EnteredCell& entered) {
  if (!entered.formula.isEmpty()) return QStringLiteral("FORMULA ") + entered.formula;
  const SheetValue& value = entered.value;
  switch (value.kind) {
    case SheetValue::Kind::Empty: return QStringLiteral("EMPTY");
    case SheetValue::Kind::Text: return QStringLiteral("TEXT ") + value.text;
    case SheetValue::Kind::Boolean:
      return QStringLiteral("BOOLEAN ") + (value.truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    case SheetValue::Kind::Error: return QStringLiteral("ERROR ") + sheetErrorText(value.error);
    case SheetValue::Kind::Number: {
      QString text = QStringLiteral("NUMBER ") + QString::number(value.number, 'g', 15);
      // A plain number keeps the cell's format, General in a new cell.
      text += QStringLiteral(" FORMAT %1").arg(std::max(entered.numberFormat, kGeneralFormat));
      return text;
    }
  }
  return QString();
}

int usage() {
  std::fputs("usage: sheetprobe entry TEXT [LOCALE]\n"
             "       sheetprobe format VALUE FORMAT [LOCALE]\n"
             "       sheetprobe eval [LOCALE] < ASSIGNMENTS\n", stderr);
  return 2;
}

// The shortest text that reads back as the same double.
QString shortestNumber(double number) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
}

QString describeValue(const SheetValue& value) {
  switch (value.kind) {
    case SheetValue::Kind::Empty: return QStringLiteral("empty");
    case SheetValue::Kind::Number: return QStringLiteral("number ") + shortestNumber(value.number);
    case SheetValue::Kind::Text: return QStringLiteral("text ") + value.text;
    case SheetValue::Kind::Boolean:
      return QStringLiteral("boolean ") + (value.truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    case SheetValue::Kind::Error: return QStringLiteral("error ") + sheetErrorText(value.error);
  }
  return QString();
}

int evaluate(const QLocale& locale) {
  const QString firstPage = QStringLiteral("Page1");
  SheetBook book;
  book.addPage(firstPage);
  QFile input;
  if (!input.open(stdin, QIODevice::ReadOnly)) {
    std::fputs("sheetprobe: cannot read standard input\n", stderr);
    return 1;
  }
  QTextStream in(&input);
  int lineNumber = 0;
  while (!in.atEnd()) {
    const QString line = in.readLine();
    ++lineNumber;
    if (line.trimmed().isEmpty()) continue;
    // The cell is read as a reference, so page names take the formula
    // forms ('Last Year'!B7).
    const int equals = line.indexOf(u'=');
    ParsedFormula where;
    if (equals > 0) where = parseFormula(line.left(equals).trimmed(), FormulaSyntax());
    const FormulaNode* ref = where.root.get();
    if (!ref || ref->kind != FormulaNode::Kind::Reference || !ref->singleCell || !ref->lastPage.isEmpty()) {
      std::fprintf(stderr, "sheetprobe: line %d: expected CELL=VALUE\n", lineNumber);
      return 1;
    }
    const QString pageName = ref->firstPage.isEmpty() ? firstPage : ref->firstPage;
    int page = book.pageIndex(pageName);
    if (page < 0) {
      book.addPage(pageName);
      page = book.pageCount() - 1;
    }
    SheetCell cell;
    const EnteredCell entered = readEntry(line.mid(equals + 1), kGeneralFormat, locale, &book.formats());
    cell.value = entered.value;
    cell.formula = entered.formula;
    book.page(page).setCell(ref->first.column, ref->first.row, cell);
  }
  FormulaRecalc recalc(book, FormulaSyntax::forLocale(locale));
  QTextStream out(stdout);
  for (int page = 0; page < book.pageCount(); ++page) {
    book.page(page).forEachCell([&](int column, int row, const SheetCell& cell) {
      out << "CELL " << book.page(page).name() << '!' << columnLetters(column) << row + 1 << ' '
          << describeValue(cell.value) << '\n';
    });
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  QTextStream out(stdout);
  if (args.size() >= 3 && args[1] == QLatin1String("entry")) {
    const QLocale locale(args.size() > 3 ? args[3] : QStringLiteral("en_US"));
    NumberFormatTable formats;
    const EnteredCell entered = readEntry(args[2], kGeneralFormat, locale, &formats);
    out << describe(entered);
    if (entered.numberFormat >= kFirstCustomFormat) out << " \"" << formats.code(entered.numberFormat) << '"';
    out << '\n';
    return 0;
  }
  if (args.size() >= 4 && args[1] == QLatin1String("format")) {
    const QLocale locale(args.size() > 4 ? args[4] : QStringLiteral("en_US"));
    bool isNumber = false;
    const double number = args[2].toDouble(&isNumber);
    const SheetValue value = isNumber ? SheetValue::fromNumber(number) : SheetValue::fromText(args[2]);
    bool isIndex = false;
    const int index = args[3].toInt(&isIndex);
    const QString code = isIndex ? NumberFormatTable().shownCode(index, locale) : args[3];
    // A fill character repeats to the cell's width; without a cell it
    // fills nothing.
    RenderedValue shown = renderValue(value, code, locale);
    if (shown.fillPosition >= 0) shown.text.remove(shown.fillPosition, 1);
    out << shown.text << '\n';
    return 0;
  }
  if (args.size() >= 2 && args.size() <= 3 && args[1] == QLatin1String("eval"))
    return evaluate(QLocale(args.size() > 2 ? args[2] : QStringLiteral("en_US")));
  return usage();
}

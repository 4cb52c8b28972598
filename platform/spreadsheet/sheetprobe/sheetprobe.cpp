// sheetprobe: asks the spreadsheet layer from the command line.
//   sheetprobe entry TEXT [LOCALE]          the typed cell the text entry makes
//   sheetprobe format VALUE FORMAT [LOCALE] the text a number format shows
//                                           (FORMAT: a code or a built-in index)
// VALUE is a number in C notation, or a text when it does not read as one.
#include "platform/spreadsheet/number_format.h"
#include "platform/spreadsheet/text_entry.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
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
             "       sheetprobe format VALUE FORMAT [LOCALE]\n", stderr);
  return 2;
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
  return usage();
}

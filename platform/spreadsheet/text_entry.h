// The text entry: what a user types into a cell becomes a typed value. A
// leading "=" gives a formula, a leading apostrophe keeps the rest as text,
// numbers, percentages, currency amounts, dates, times, truth values and
// error texts are recognised through the locale, and anything else is text.
#pragma once

#include "platform/spreadsheet/sheet_cell.h"

#include <QLocale>
#include <QString>

namespace zentavo::spreadsheet {

class NumberFormatTable;

struct EnteredCell {
  SheetValue value;
  // Not empty when a formula was typed; the value is then still empty
  // until the formula is computed.
  QString formula;
  // The number format the entry asks for, or -1 to keep the cell's own.
  int numberFormat = -1;
};

// Reads `typed` for a cell whose number format is `cellFormat`. A currency
// amount in a currency other than "$" adds a fitting custom format to
// `formats`.
EnteredCell readEntry(const QString& typed, int cellFormat, const QLocale& locale,
                      NumberFormatTable* formats);

}  // namespace zentavo::spreadsheet

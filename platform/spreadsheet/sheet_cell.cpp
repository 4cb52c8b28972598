// Error texts and the small constructors of cell values.
#include "platform/spreadsheet/sheet_cell.h"

#include <array>

namespace zentavo::spreadsheet {
namespace {

// The order must match SheetError, since both conversions below use the position as the
// enumerator's value: "#DIV/0!" at 1 is DivZero.
constexpr std::array<const char*, 7> kErrorTexts = {
    "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A"};

}  // namespace

QString sheetErrorText(SheetError error) {
  return QString::fromLatin1(kErrorTexts[static_cast<std::size_t>(error)]);
}

// Compares the whole text without regard to case, so "#n/a" matches position 6 and gives NA. When
// nothing matches, *error is left as it was.
bool parseSheetError(const QString& text, SheetError* error) {
  for (std::size_t i = 0; i < kErrorTexts.size(); ++i) {
    if (text.compare(QLatin1String(kErrorTexts[i]), Qt::CaseInsensitive) == 0) {
      *error = static_cast<SheetError>(i);
      return true;
    }
  }
  return false;
}

SheetValue SheetValue::fromNumber(double value) {
  SheetValue result;
  result.kind = Kind::Number;
  result.number = value;
  return result;
}

SheetValue SheetValue::fromText(const QString& value) {
  SheetValue result;
  result.kind = Kind::Text;
  result.text = value;
  return result;
}

SheetValue SheetValue::fromBoolean(bool value) {
  SheetValue result;
  result.kind = Kind::Boolean;
  result.truth = value;
  return result;
}

SheetValue SheetValue::fromError(SheetError value) {
  SheetValue result;
  result.kind = Kind::Error;
  result.error = value;
  return result;
}

// Only the field that belongs to the kind is compared, so leftovers in the other fields don't
// matter. Numbers compare exactly, and a NaN is therefore unequal even to itself. The defaulted
// SheetCell comparison relies on this operator.
bool SheetValue::operator==(const SheetValue& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case Kind::Empty: return true;
    case Kind::Number: return number == other.number;
    case Kind::Text: return text == other.text;
    case Kind::Boolean: return truth == other.truth;
    case Kind::Error: return error == other.error;
  }
  return false;
}

}  // namespace zentavo::spreadsheet

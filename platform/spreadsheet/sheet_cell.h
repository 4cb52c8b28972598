// The typed content of one spreadsheet cell. A cell holds a value (empty,
// number, text, truth value or error); a formula cell also holds its formula
// text, and its value is then the last value the formula gave. The style is
// an index into the book's style table, so cells with equal styles share one
// record.
#pragma once

#include <QString>

#include <cstdint>

namespace zentavo::spreadsheet {

enum class SheetError : std::uint8_t { Null, DivZero, Value, Ref, Name, Num, NA };

// The error's text as the grid shows it ("#DIV/0!").
QString sheetErrorText(SheetError error);

// Parses an error's text; returns false when the text is no error text.
bool parseSheetError(const QString& text, SheetError* error);

struct SheetValue {
  enum class Kind : std::uint8_t { Empty, Number, Text, Boolean, Error };

  Kind kind = Kind::Empty;
  double number = 0;
  bool truth = false;
  SheetError error = SheetError::Null;
  QString text;

  static SheetValue fromNumber(double value);
  static SheetValue fromText(const QString& value);
  static SheetValue fromBoolean(bool value);
  static SheetValue fromError(SheetError value);

  bool isEmpty() const { return kind == Kind::Empty; }
  bool operator==(const SheetValue& other) const;
};

struct SheetCell {
  SheetValue value;
  // Not empty for a formula cell: the formula as typed, beginning with "=".
  QString formula;
  // Index into the book's style table; 0 is the book's default style.
  int style = 0;

  bool isFormula() const { return !formula.isEmpty(); }
  // True when the cell holds nothing and has the default style, so the page
  // need not keep it.
  bool isBlank() const { return value.isEmpty() && formula.isEmpty() && style == 0; }
  bool operator==(const SheetCell& other) const = default;
};

}  // namespace zentavo::spreadsheet

// Compiles the model's formula texts into the tokens a workbook file stores
// (a postfix program, the form XlsFormulaTranslator reads back). The text is
// parsed by the model's own parser; the tree is then written operands first:
// numbers, texts, truth values and errors as constants, references and
// areas with their relative flags (on other pages through the workbook's
// external-sheet indexes), defined names by number, operators by their
// token, parentheses as the parenthesis token, and functions of the file
// format's table with their fixed or given argument count.
#pragma once

#include "platform/spreadsheet/formula.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace zentavo::finance::xls {

// What the compiler asks of the workbook it writes for.
class XlsFormulaNames {
 public:
  virtual ~XlsFormulaNames() = default;
  // The external-sheet index of the page of that name (case-insensitive);
  // none when the workbook has no such page.
  virtual std::optional<int> externSheetOf(const QString& page) const = 0;
  // The 1-based number of a defined name; none when it is not defined.
  virtual std::optional<int> nameNumber(const QString& name) const = 0;
};

struct XlsCompiledFormula {
  // The tokens; empty when the formula cannot be stored, and then `problem`
  // says why.
  QByteArray tokens;
  QString problem;
};

class XlsFormulaCompiler {
 public:
  // The most token bytes a formula record holds.
  static constexpr int kMaxTokenBytes = 8224 - 22;

  XlsFormulaCompiler(const XlsFormulaNames& names, const spreadsheet::FormulaSyntax& syntax)
      : names_(names), syntax_(syntax) {}

  // `text` with or without its leading "=".
  XlsCompiledFormula compile(const QString& text) const;

 private:
  const XlsFormulaNames& names_;
  spreadsheet::FormulaSyntax syntax_;
};

}  // namespace zentavo::finance::xls

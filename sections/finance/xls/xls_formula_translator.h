// Turns the stored tokens of a workbook formula (a postfix program) back
// into the model's formula text. Each token pushes or combines expression
// nodes on a stack; the finished tree is printed by the model's own printer,
// so texts read from files look exactly like typed ones.
#pragma once

#include "platform/spreadsheet/formula.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zentavo::finance::xls {

// What the translator asks of the workbook it reads for.
class XlsFormulaContext {
 public:
  virtual ~XlsFormulaContext() = default;
  // The page name for an index into the external-sheet table; none when it
  // names no page of this workbook.
  virtual std::optional<QString> pageForXti(int xti) const = 0;
  // The defined name of a 1-based number; none when there is no such name.
  virtual std::optional<QString> definedName(int number) const = 0;
};

struct XlsFormulaResult {
  // The formula with its leading "=", empty when translation failed.
  QString text;
  // A function number outside the model's function table (an add-in or
  // user function) was met.
  bool unsupportedFunction = false;
  // Why translation failed, for the warning the caller collects.
  QString problem;
  // The formula refers to the cell of a shared or array formula.
  bool sharedPart = false;
  int sharedColumn = 0;
  int sharedRow = 0;
};

// The model's error for a stored error code; false for a code no error has.
bool xlsErrorFromCode(int code, spreadsheet::SheetError* error);

class XlsFormulaTranslator {
 public:
  XlsFormulaTranslator(const XlsFormulaContext& context, const spreadsheet::FormulaSyntax& syntax)
      : context_(context), syntax_(syntax) {}

  // Relative tokens count from the base cell (column, row).
  XlsFormulaResult translate(int baseColumn, int baseRow, QByteArrayView tokens) const;

 private:
  const XlsFormulaContext& context_;
  spreadsheet::FormulaSyntax syntax_;
};

}  // namespace zentavo::finance::xls

// Formulas following the book's edits: rows and columns inserted or deleted
// on a page, a formula copied to another cell, a page renamed or deleted. Each gives
// the formula's new text, or nothing when the formula reads nothing the edit
// touches (or does not parse), so that a formula the edit leaves alone keeps
// the text the user typed. A reference whose cells are gone becomes #REF!.
#pragma once

#include "platform/spreadsheet/formula.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zentavo::spreadsheet {

// Rows (or columns) [at, at + count) inserted or deleted on the page named
// `editedPage`. `onEditedPage` says whether the formula itself stands on that
// page, where references without a page name read it. References are moved
// whether relative or absolute; a reference across a span of pages is left.
struct FormulaLineEdit {
  QString editedPage;
  bool onEditedPage = false;
  bool rows = true;
  int at = 0;
  int count = 0;
  bool inserting = true;
};
std::optional<QString> formulaAfterLineEdit(const QString& formula, const FormulaSyntax& syntax,
                                            const FormulaLineEdit& edit);

// The formula copied `columns` columns right and `rows` rows down (negative:
// left and up): its relative references move with it, its absolute ones stay.
std::optional<QString> formulaMovedBy(const QString& formula, const FormulaSyntax& syntax, int columns,
                                      int rows);

// The formula after the page `oldName` was renamed `newName`.
std::optional<QString> formulaAfterPageRename(const QString& formula, const FormulaSyntax& syntax,
                                              const QString& oldName, const QString& newName);

// The formula after the page `pages[deleted]` was deleted; `pages` are the
// book's page names in order before the deletion. A reference to that page
// becomes #REF!; a span of pages that began or ended with it now begins or
// ends with the page next to it inside the span. Moving pages rewrites
// nothing: references name their pages, and a span holds the pages between
// its two ends wherever they stand.
std::optional<QString> formulaAfterPageDelete(const QString& formula, const FormulaSyntax& syntax,
                                              const QStringList& pages, int deleted);

}  // namespace zentavo::spreadsheet

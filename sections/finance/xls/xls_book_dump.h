// The model of a workbook as text, one fact a line, in the form the
// xlsprobe tool prints: "PAGE index name visible|hidden", "CELL page ref
// kind value" (a formula's cached value after "formula"), "FORMULA page ref
// text", "STYLE page ref fields", "MERGE page range", "COLUMN page index
// width visible|hidden", "ROW page index height visible|hidden" and "NAME
// name page range". Numbers in their shortest form that reads back to the
// same double; texts with backslash, tab and line feed escaped. The tests
// compare it with what other programs read from the same file.
#pragma once

#include <QString>

namespace zentavo::spreadsheet {
class SheetBook;
}

namespace zentavo::finance::xls {

QString xlsBookDump(const spreadsheet::SheetBook& book);

}  // namespace zentavo::finance::xls

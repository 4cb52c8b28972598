// A plain-text account of everything a workbook holds, one fact a line in
// a fixed order, so that two books compare by their dumps and a test shows
// what differs.
#pragma once

#include <QString>

namespace zentavo::spreadsheet {

class SheetBook;

QString dumpSheetBook(const SheetBook& book);

}  // namespace zentavo::spreadsheet

// A spreadsheet folder's workbook in the database: the SpreadSheets row
// whose SpreadSheetId is the folder's id keeps the whole workbook file in
// DocumentBody with its byte count in DocumentSize. This reads the stored
// bytes into a book, telling whether they read completely, and writes a
// book back (the row made when it is missing). Nothing else of the row is
// touched. The pane (spreadsheet_pane.h) decides when.
#pragma once

#include "sections/finance/xls/xls_screen_scale.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TVelmDBTable;

namespace zentavo::spreadsheet {
class SheetBook;
}

namespace zentavo::finance {

// How a workbook's bytes went into a book.
struct TSpreadsheetRead {
    // Every byte was read: the book may be edited and saved.
    bool Complete = true;
    // The bytes read only in part (or not at all), or hold functions the
    // program does not know: the book holds what was read; the reader's
    // message says why.
    QString Failure;
    // Formulas of functions the program does not know: their cells keep the
    // values the file holds, and saving would lose the formulas.
    bool UnknownFunctions = false;
    // Formulas that could not be translated, to be shown once.
    QStringList Warnings;
};

// Empties Book and reads Bytes into it; empty bytes give one empty page.
// The book always ends with at least one page and an empty history.
TSpreadsheetRead ReadSpreadsheetBytes(const QByteArray& Bytes, spreadsheet::SheetBook& Book,
                                      const xls::XlsScreenScale& Scale);

// The workbook file of Book. Throws XlsWriteError.
QByteArray SpreadsheetBytes(const spreadsheet::SheetBook& Book, const xls::XlsScreenScale& Scale);

// The stored bytes of spreadsheet Id; Found tells whether its row exists.
// REQUIRES: Sheets is open.
QByteArray StoredSpreadsheetBytes(TVelmDBTable& Sheets, int Id, bool* Found = nullptr);

// Writes Bytes as spreadsheet Id's DocumentBody and DocumentSize, in the
// row of that id (a new row with SpreadSheetId = Id when there is none).
// Throws the data front's errors; the row is then left unposted.
void StoreSpreadsheetBytes(TVelmDBTable& Sheets, int Id, const QByteArray& Bytes);

}  // namespace zentavo::finance

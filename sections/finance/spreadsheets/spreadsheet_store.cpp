// A spreadsheet's stored workbook (see spreadsheet_store.h).
#include "sections/finance/spreadsheets/spreadsheet_store.h"

#include "data/front/velm_db_table.h"
#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/xls/xls_read_error.h"
#include "sections/finance/xls/xls_record_reader.h"
#include "sections/finance/xls/xls_workbook_writer.h"

#include <stdexcept>

namespace zentavo::finance {

namespace {

// A book left without pages gets the one page an empty workbook shows,
// outside the history.
void ensureOnePage(spreadsheet::SheetBook& Book)
{
    if (Book.pageCount() > 0)
        return;
    Book.beginLoad();
    Book.addPage(QStringLiteral("Sheet1"));
    Book.endLoad();
}

}  // namespace

// Read failures come back in the result instead of being thrown, and the book keeps what was read
// before the failure. The caller has to look at Complete before it lets the book be saved.
TSpreadsheetRead ReadSpreadsheetBytes(const QByteArray& Bytes, spreadsheet::SheetBook& Book,
                                      const xls::XlsScreenScale& Scale)
{
    TSpreadsheetRead result;
    // Empty bytes never reach the reader. The result keeps its defaults, complete and without a
    // failure.
    if (Bytes.isEmpty()) {
        Book.beginLoad();
        Book.endLoad();
        ensureOnePage(Book);
        return result;
    }
    xls::XlsReadOptions options;
    options.scale = Scale;
    try {
        const xls::XlsReadOutcome outcome = xls::readXlsWorkbook(Bytes, &Book, options);
        result.UnknownFunctions = outcome.unsupportedFunctions;
        result.Warnings = outcome.warnings;
        // Unknown functions raise no error here, yet the read counts as incomplete, because saving
        // the book would lose their formulas.
        result.Complete = !outcome.unsupportedFunctions;
        if (outcome.unsupportedFunctions)
            result.Failure = xls::XlsReadError::messageFor(xls::XlsReadFailure::UnknownFunctions);
    } catch (const xls::XlsReadError& error) {
        result.Complete = false;
        result.Failure = error.message();
        result.UnknownFunctions = error.failure() == xls::XlsReadFailure::UnknownFunctions;
    } catch (const std::exception& error) {
        // Other standard exceptions are reported by their text; anything not derived from
        // std::exception still passes to the caller.
        result.Complete = false;
        result.Failure = QString::fromLocal8Bit(error.what());
    }
    // Reached after success and after both kinds of failure, so the book has a page in each case.
    ensureOnePage(Book);
    return result;
}

QByteArray SpreadsheetBytes(const spreadsheet::SheetBook& Book, const xls::XlsScreenScale& Scale)
{
    xls::XlsWriteOptions options;
    options.scale = Scale;
    return xls::xlsWorkbookBytes(Book, options);
}

QByteArray StoredSpreadsheetBytes(TVelmDBTable& Sheets, int Id, bool* Found)
{
    const bool located = Sheets.Locate("SpreadSheetId", TVariant::FromInteger(Id));
    if (Found)
        *Found = located;
    // A missing row and a row with an empty body both give empty bytes; only Found tells them
    // apart.
    return located ? ItemBlobBytes(Sheets, "DocumentBody") : QByteArray();
}

void StoreSpreadsheetBytes(TVelmDBTable& Sheets, int Id, const QByteArray& Bytes)
{
    const bool found = Sheets.Locate("SpreadSheetId", TVariant::FromInteger(Id));
    if (found)
        Sheets.Edit();
    else
        Sheets.Append();
    try {
        std::unique_ptr<TStream> stream = Sheets.CreateBlobStream("DocumentBody", TBlobStreamMode::bmWrite);
        // The old content is cut off first, otherwise a shorter workbook would keep the tail of
        // the longer one before it.
        stream->Seek(0, TSeekOrigin::soBeginning);
        stream->SetSize(0);
        if (!Bytes.isEmpty() && stream->Write(Bytes.constData(), Bytes.size()) != Bytes.size())
            throw std::runtime_error("The spreadsheet's workbook could not be written.");
        Sheets.SetAsInteger("DocumentSize", int(Bytes.size()));
        // An existing row was located by this id, so only a new one needs it set.
        if (!found)
            Sheets.SetAsInteger("SpreadSheetId", Id);
        // The written stream has to be handed to the table before Post, which stores body and size
        // together.
        Sheets.StoreBlobStream("DocumentBody", stream.get());
        stream.reset();
        if (!Sheets.Post())
            throw std::runtime_error("The spreadsheet's workbook could not be written.");
    } catch (...) {
        // Drops the pending edit or append, so that the table is not left in edit state, and
        // passes the error on.
        Sheets.Cancel();
        throw;
    }
}

}  // namespace zentavo::finance

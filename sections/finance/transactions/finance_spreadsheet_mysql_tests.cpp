// The spreadsheet pane's load and save on a database of the MariaDB test
// server beside the same on a local file (labels sections and mysql): a
// stored workbook of more than 2 MB opens in the pane, an edit through the
// cell text box is stored when another folder opens, and what the row then
// holds reads back with every cell.
#include "sections/finance/transactions/finance_form.h"

#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/folders/folder_types.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/spreadsheets/spreadsheet_pane.h"
#include "sections/finance/spreadsheets/spreadsheet_store.h"
#include "sections/finance/transactions/finance_slice.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace zentavo::finance;
using namespace zentavo::spreadsheet;

// Runs one scenario on both database engines and compares the transcripts. The scenario stores a
// generated workbook, opens it in the finance window, edits one cell, changes the folder to have
// it saved and reads the stored bytes back. It writes its findings as text lines instead of
// asserting, so the same function serves both engines. Three pages of 7000 rows with two cells a
// row make 42000 cells.
constexpr int kPages = 3;
constexpr int kRowsPerPage = 7000;

// The text carries its page and row, so a cell read back from the wrong place does not compare
// equal. Page 2, row 6999 gives "2-6999 " nine times, 63 characters and within the cap of 100.
QString cellText(int Page, int Row) { return QStringLiteral("%1-%2 ").arg(Page).arg(Row).repeated(9).left(100); }

QByteArray largeWorkbook()
{
    SheetBook book;
    book.beginLoad();
    for (int page = 0; page < kPages; ++page) {
        SheetPage* sheet = book.addPage(QStringLiteral("Page %1").arg(page + 1));
        for (int row = 0; row < kRowsPerPage; ++row) {
            SheetCell text;
            text.value = SheetValue::fromText(cellText(page, row));
            sheet->setCell(0, row, text);
            SheetCell number;
            number.value = SheetValue::fromNumber(row * 0.25);
            sheet->setCell(1, row, number);
        }
    }
    book.endLoad();
    return SpreadsheetBytes(book, {});
}

QStringList runLargeWorkbook(Tdm& Module)
{
    QStringList transcript;
    // A message becomes a transcript line and is answered with No, so an unexpected warning breaks
    // the comparison instead of waiting for a user.
    TScopedDynaMessPresenter quiet([&transcript](TteDynaMess& Dialog) {
        transcript << QStringLiteral("message ") + Dialog.MessageLabel->text();
        return int(mrNoSlot);
    });
    Module.StartAdministratorSession();
    // This has to come first: the parent of the new spreadsheet and the general ledger are both
    // looked up right after it.
    EnsureFixedFinanceFolders(Module);
    const int top = Module.GetFolderIdByType(TFolderType(kFinanceTopFolderType));
    const int general = LedgerFolderId(Module, TLedgerKind::General);
    const int sheet = Module.AddFolder(top, TFolderType(kSpreadSheetFolderType), QString(), 9, 0, 43, "Large");
    const QByteArray bytes = largeWorkbook();
    transcript << QStringLiteral("bytes over 2 MB %1").arg(bytes.size() > 2 * 1024 * 1024);
    // The bytes go into the table before the window exists, so what the pane shows later has come
    // through a load from the database.
    StoreSpreadsheetBytes(*Module.SpreadSheets, sheet, bytes);
    Module.DatabaseState.LastFinanceFolderId = general;
    TFinanceForm window;
    // The window is a local variable, so Qt must not delete it when it closes.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[12] = &window;
    Module.SetUpSectionTree(12, &window);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    Module.LoadAndSelectNodeById(window.NavTree, sheet);
    QApplication::processEvents();
    TFinanceSpreadsheetPane& pane = *window.SpreadsheetPane;
    int cells = 0;
    for (int page = 0; page < pane.Book().pageCount(); ++page)
        cells += pane.Book().page(page).cellCount();
    transcript << QStringLiteral("loaded pages %1 cells %2 read-only %3 last %4")
                      .arg(pane.Book().pageCount())
                      .arg(cells)
                      .arg(pane.KeptAsStored())
                      .arg(pane.Book().page(2).cell(0, kRowsPerPage - 1).value.text == cellText(2, kRowsPerPage - 1));
    // Column 2, row 5 counted from 0 is C6. B6 holds 5 * 0.25 = 1.25, so the formula typed below
    // must give 5.
    pane.Grid()->setSelection(SheetRect{2, 5, 2, 5});
    QTest::keyClicks(pane.edCellText, QStringLiteral("=B6*4"));
    QTest::keyClick(pane.edCellText, Qt::Key_Return);
    QApplication::processEvents();
    // Leaving the spreadsheet is what stores the edit, so the row may be read only after this.
    Module.LoadAndSelectNodeById(window.NavTree, general);
    QApplication::processEvents();
    // Blob and size are read from the table's current row, which must be the spreadsheet's.
    Module.SpreadSheets->Locate("SpreadSheetId", TVariant::FromInteger(sheet));
    const QByteArray stored = ItemBlobBytes(*Module.SpreadSheets, "DocumentBody");
    transcript << QStringLiteral("stored size matches %1 changed %2")
                      .arg(Module.SpreadSheets->GetAsInteger("DocumentSize") == stored.size())
                      .arg(stored != bytes);
    SheetBook reread;
    const TSpreadsheetRead read = ReadSpreadsheetBytes(stored, reread, {});
    // The count must be one above the loaded 42000, because C6 was empty before the formula.
    int rereadCells = 0;
    for (int page = 0; page < reread.pageCount(); ++page)
        rereadCells += reread.page(page).cellCount();
    const SheetCell formula = reread.page(0).cell(2, 5);
    transcript << QStringLiteral("reread complete %1 cells %2 formula %3 value %4 text %5")
                      .arg(read.Complete)
                      .arg(rereadCells)
                      .arg(formula.formula)
                      .arg(formula.value.number)
                      .arg(reread.page(1).cell(0, 1234).value.text == cellText(1, 1234));
    // The window is destroyed when this function returns, so the module must let go of its pointer
    // first.
    Module.SectionWindows[12] = nullptr;
    return transcript;
}

TEST(FinanceSpreadsheetMySQL, ALargeWorkbookLoadsAndSavesAsOnTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runLargeWorkbook, local, server));
    // The local transcript is held against fixed lines before the server's is compared with it.
    // Comparing just the two would let a mistake common to both engines pass.
    EXPECT_EQ(local, (QStringList{"bytes over 2 MB 1", "loaded pages 3 cells 42000 read-only 0 last 1",
                                  "stored size matches 1 changed 1", "reread complete 1 cells 42001 formula =B6*4 value 5 text 1"}));
    EXPECT_EQ(server, local);
}

}  // namespace

int main(int argc, char** argv)
{
    // A fixed locale keeps the reading and showing of numbers independent of the machine's own
    // settings.
    return RunWindowTestsWithMariaDbServer(
        argc, argv, [] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
}

// The finance window's spreadsheet pane on a database file: a new
// spreadsheet opens empty and leaving it unchanged writes nothing; what the
// user types and sums is stored when another folder opens and reads back
// here and in xlrd; the pages, the function, replace, sort, palette and
// undo commands; an import that fails leaves the open and the stored
// workbook alone while a LibreOffice workbook replaces it and is stored at
// once; a stored workbook cut short opens read-only and is never written;
// a user without "Edit Spreadsheets" types in vain; the export is read by
// xlrd and LibreOffice; and the pane's picture.
#include "testing/support/office_conversion.h"
#include "testing/support/outside_reference.h"
#include "sections/finance/transactions/finance_spreadsheet_test_support.h"

#include "platform/spreadsheet/grid/sheet_page_bar.h"
#include "platform/spreadsheet/grid/sheet_table_model.h"
#include "sections/finance/spreadsheets/spreadsheet_rules.h"
#include "sections/finance/spreadsheets/spreadsheet_store.h"

#include <QAction>
#include <QDir>
#include <QFontComboBox>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

namespace {

using namespace zentavo::finance;
using zentavo::spreadsheet::SheetRect;
using zentavo::spreadsheet::SheetValue;

// Every cell of the first page as xlrd reads the file: "A1=10", texts quoted.
QString xlrdCells(const QString& File)
{
    // xlrd counts rows and columns from 0, so cell (2, 0) is printed as A3; chr(65 + c) serves the
    // columns A to Z. The %g format drops trailing zeros, which turns 10.0 into 10, and repr puts
    // the quotes round texts.
    const ProgramResult result = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys, xlrd\n"
         "b = xlrd.open_workbook(sys.argv[1])\n"
         "s = b.sheet_by_index(0)\n"
         "out = []\n"
         "for r in range(s.nrows):\n"
         "  for c in range(s.ncols):\n"
         "    cell = s.cell(r, c)\n"
         "    if cell.ctype == xlrd.XL_CELL_EMPTY: continue\n"
         "    v = repr(cell.value) if cell.ctype == xlrd.XL_CELL_TEXT else '%g' % cell.value\n"
         "    out.append('%s%d=%s' % (chr(65 + c), r + 1, v))\n"
         "print(' '.join(out) + ' pages=%d' % b.nsheets)\n",
         File.toStdString()});
    return QString::fromStdString(result.output).trimmed();
}

bool commandEnabled(zentavo::finance::TFinanceSpreadsheetPane& Pane, const char* Name)
{
    // The action's state follows the selection only after a refresh, so without this call the
    // answer could belong to an earlier selection.
    Pane.UpdateCommands();
    return Pane.Command(QString::fromLatin1(Name))->isEnabled();
}

void run(zentavo::finance::TFinanceSpreadsheetPane& Pane, const char* Name)
{
    Pane.UpdateCommands();
    QAction* action = Pane.Command(QString::fromLatin1(Name));
    ASSERT_TRUE(action) << Name;
    // QAction::trigger does nothing on a disabled action, so without this check a test would go on
    // as if the command had run. A failed assertion here leaves just this helper; the calling test
    // continues and is still reported as failed.
    ASSERT_TRUE(action->isEnabled()) << Name;
    action->trigger();
    QApplication::processEvents();
}

// Follows a spreadsheet through its whole life: made, left unchanged, filled, stored by a change
// of folder, read by an outside program and opened again after a restart of the module.
TEST_F(FinanceSpreadsheetTest, ANewSpreadsheetStoresWhatWasTypedWhenAnotherFolderOpens)
{
    openModule();
    open();
    const int id = newSheet();
    ASSERT_GT(id, 0);
    EXPECT_EQ(ztsqlOpen("SELECT FolderType FROM Folders WHERE id = " + std::to_string(id)), "1740\n");
    EXPECT_EQ(ztsqlOpen("SELECT COUNT(*) FROM SpreadSheets WHERE SpreadSheetId = " + std::to_string(id)), "1\n");
    ASSERT_TRUE(window_->IsSpreadsheetFolder());
    EXPECT_EQ(pane().Book().pageCount(), 1);
    EXPECT_EQ(pane().Book().page(0).cellCount(), 0);
    // Leaving it unchanged writes nothing.
    select(kFixGeneral);
    EXPECT_EQ(storedSize(id), 0);
    select(id);
    type(0, 0, QStringLiteral("10"));
    type(0, 1, QStringLiteral("32.5"));
    // SheetRect takes left column, top row, right column and bottom row, counted from 0, so this
    // selects A1:A2. The sum lands in the cell below, A3, as 10 + 32.5 = 42.5.
    pane().Grid()->setSelection(SheetRect{0, 0, 0, 1});
    run(pane(), "actFunctionSum");
    EXPECT_EQ(cellAt(0, 2).formula, QStringLiteral("=SUM(A1:A2)"));
    EXPECT_EQ(cellAt(0, 2).value, SheetValue::fromNumber(42.5));
    EXPECT_TRUE(pane().Changed());
    select(kFixGeneral);
    const QByteArray body = storedBody(id);
    // The size kept in the row must agree with the length of the stored workbook.
    EXPECT_EQ(storedSize(id), body.size());
    ASSERT_GT(body.size(), 0);
    const QString file = QString::fromStdString(dir_.path().toStdString() + "/stored.xls");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(body);
    // Closing flushes the bytes to disk before the Python process opens the file.
    out.close();
    EXPECT_EQ(xlrdCells(file), QStringLiteral("A1=10 A2=32.5 A3=42.5 pages=1"));
    // A new start shows the same cells.
    closeModule();
    openModule();
    open();
    select(id);
    EXPECT_EQ(cellAt(0, 0).value, SheetValue::fromNumber(10));
    EXPECT_EQ(cellAt(0, 2).formula, QStringLiteral("=SUM(A1:A2)"));
    // A workbook just loaded must count as unchanged, or merely looking at it would lead to a
    // store.
    EXPECT_FALSE(pane().Changed());
    EXPECT_TRUE(takeMessages().isEmpty());
}

// Works through the page commands in order: adding, stepping round the ends, deleting with a
// question, dragging a caption and reaching the page limit. The later expectations build on the
// page names left by the earlier steps.
TEST_F(FinanceSpreadsheetTest, PagesStopAtFiftyDeleteAsksAndMovesKeepHiddenPages)
{
    openModule();
    open();
    ASSERT_GT(newSheet(), 0);
    zentavo::spreadsheet::SheetGrid* grid = pane().Grid();
    // On the first page the delete does nothing and asks nothing.
    run(pane(), "actNewSheet");
    run(pane(), "actNewSheet");
    run(pane(), "actNewSheet");
    ASSERT_EQ(pane().Book().pageCount(), 4);
    EXPECT_EQ(grid->activePage(), 3);
    // Stepping wraps at both ends: next goes from the last page, 3, to 0, and previous goes from 0
    // back to 3.
    run(pane(), "actNextSheet");
    EXPECT_EQ(grid->activePage(), 0);
    run(pane(), "actPrevPage");
    EXPECT_EQ(grid->activePage(), 3);
    grid->setActivePage(0);
    run(pane(), "actRemoveSheet");
    EXPECT_EQ(pane().Book().pageCount(), 4);
    EXPECT_TRUE(takeMessages().isEmpty());
    // Another page: asked, and only that page goes.
    grid->setActivePage(2);
    // The first try is answered with No and keeps the page, the second with Yes and removes it.
    // That is why two questions are collected for one deleted page.
    answer_ = mrNoSlot;
    run(pane(), "actRemoveSheet");
    EXPECT_EQ(pane().Book().pageCount(), 4);
    answer_ = mrYesSlot;
    run(pane(), "actRemoveSheet");
    EXPECT_EQ(takeMessages(), (QStringList{DeletePageQuestion(), DeletePageQuestion()}));
    QStringList names;
    for (int page = 0; page < pane().Book().pageCount(); ++page)
        names << pane().Book().page(page).name();
    // Index 2 was Sheet3. After its removal the page before it, index 1, is the active one.
    EXPECT_EQ(names, (QStringList{"Sheet1", "Sheet2", "Sheet4"}));
    EXPECT_EQ(grid->activePage(), 1);
    // The caption of page 1 dragged onto page 4 with the mouse, a hidden
    // page staying hidden.
    run(pane(), "actNewSheet");
    pane().Book().setPageVisible(1, false);
    zentavo::spreadsheet::SheetPageBar* bar = grid->pageBar();
    // The page was hidden directly in the book and not by a command, so the bar is refreshed
    // before its caption rectangles are read.
    bar->refresh();
    const QPoint from = bar->captions().rectOf(0).center();
    const QPoint onto = bar->captions().rectOf(3).center();
    // An empty rectangle would mean that the target caption is not laid out, and the drop would
    // miss it.
    ASSERT_FALSE(bar->captions().rectOf(3).isEmpty());
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(bar, onto);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, onto);
    QApplication::processEvents();
    names.clear();
    for (int page = 0; page < pane().Book().pageCount(); ++page)
        names << pane().Book().page(page).name() + (pane().Book().page(page).isVisible() ? "" : "*");
    // Sheet1 moves from index 0 to index 3 and the others shift down by one. The star marks a
    // hidden page: the mark has to travel with Sheet2 from index 1 to 0 and not stay at its old
    // position.
    EXPECT_EQ(names, (QStringList{"Sheet2*", "Sheet4", "Sheet5", "Sheet1"}));
    EXPECT_TRUE(pane().Changed());
    while (pane().Book().pageCount() < kSpreadsheetPageLimit)
        run(pane(), "actNewSheet");
    // The run helper refreshes the commands before it triggers, so after the last page was added
    // their state is one step behind until this call.
    pane().UpdateCommands();
    for (const char* name : {"actNewSheet", "actInsertSheet", "actRemoveSheet"})
        EXPECT_FALSE(pane().Command(QString::fromLatin1(name))->isVisible()) << name;
    EXPECT_FALSE(commandEnabled(pane(), "actNewSheet"));
    EXPECT_FALSE(commandEnabled(pane(), "actInsertSheet"));
}

// Tries the editing commands one after another on the same sheet. Each step uses its own columns,
// apart from the colour and bold steps, which return to the cells at the top left.
TEST_F(FinanceSpreadsheetTest, SumReplaceSortPaletteAndUndo)
{
    openModule();
    open();
    ASSERT_GT(newSheet(), 0);
    for (int row = 0; row < 5; ++row) {
        type(0, row, QString::number(row + 1));
        type(1, row, QString::number(10 * (row + 1)));
    }
    // One cell alone gives the function no range to add up, so the command must be disabled here.
    pane().Grid()->setSelection(SheetRect{1, 3, 1, 3});
    EXPECT_FALSE(commandEnabled(pane(), "actFunctionSum"));
    pane().Grid()->setSelection(SheetRect{0, 0, 1, 4});
    run(pane(), "actFunctionSum");
    // For a block of several columns the sum stands below its last column, in B6. Column A adds up
    // to 15 and column B to 150, together 165.
    EXPECT_EQ(cellAt(1, 5).formula, QStringLiteral("=SUM(A1:B5)"));
    EXPECT_EQ(cellAt(1, 5).value, SheetValue::fromNumber(165));
    // Replace All: every occurrence of each cell, the cell counted once.
    type(3, 0, QStringLiteral("xx"));
    pane().dlgReplace->FindText->setText(QStringLiteral("x"));
    pane().dlgReplace->ReplaceText->setText(QStringLiteral("y"));
    pane().dlgReplace->ReplaceAllButton->click();
    EXPECT_EQ(cellAt(3, 0).value.text, QStringLiteral("yy"));
    EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("1 replacement(s) have been made.")});
    // Find goes on after the active cell.
    type(4, 0, QStringLiteral("key"));
    type(4, 3, QStringLiteral("a key"));
    pane().Grid()->setSelection(SheetRect{0, 0, 0, 0});
    ASSERT_TRUE(pane().FindNext(QStringLiteral("key")));
    // The first hit is E1 and the second E4, where "key" is just a part of the text "a key".
    EXPECT_EQ(pane().Grid()->selection().row, 0);
    ASSERT_TRUE(pane().FindNext(QStringLiteral("key")));
    EXPECT_EQ(pane().Grid()->selection().row, 3);
    // Z to A sorts descending.
    type(6, 0, QStringLiteral("pear"));
    type(6, 1, QStringLiteral("apple"));
    type(6, 2, QStringLiteral("quince"));
    pane().Grid()->setSelection(SheetRect{6, 0, 6, 2});
    run(pane(), "actSortCellsZA");
    EXPECT_EQ(cellAt(6, 0).value.text + cellAt(6, 1).value.text + cellAt(6, 2).value.text,
              QStringLiteral("quincepearapple"));
    run(pane(), "actSortCells");
    EXPECT_EQ(cellAt(6, 0).value.text, QStringLiteral("apple"));
    // The palette cell in column 3 of row 2.
    QToolButton* cell = pane().TBXColorPalette1->CellButton(3, 2);
    // The tool tip counts colours from 1 and the cell style from 0, so "Color: 20" is stored as
    // 19.
    EXPECT_EQ(cell->toolTip(), QStringLiteral("Color: 20"));
    pane().Grid()->setSelection(SheetRect{0, 0, 0, 0});
    cell->click();
    EXPECT_EQ(pane().Book().styles().at(cellAt(0, 0).style).font.colour, 19);
    // Bold on a 2 x 2 block and one undo.
    pane().Grid()->setSelection(SheetRect{0, 0, 1, 1});
    run(pane(), "actBold");
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 2; ++row)
            EXPECT_TRUE(pane().Book().styles().at(cellAt(column, row).style).font.bold);
    // One undo must take the bold off all four cells, since the block was formatted by one
    // command.
    run(pane(), "actUndo");
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 2; ++row)
            EXPECT_FALSE(pane().Book().styles().at(cellAt(column, row).style).font.bold);
    // The colour was set by the command before, so finding it still there shows that the undo went
    // back one step and no further.
    EXPECT_EQ(pane().Book().styles().at(cellAt(0, 0).style).font.colour, 19);
}

// Checks both directions between the boxes and the cells: a new value in a box formats the
// selection, while a new selection fills the boxes and formats nothing.
TEST_F(FinanceSpreadsheetTest, TheFontSizeAndLineSizeBoxesChangeTheSelection)
{
    openModule();
    open();
    ASSERT_GT(newSheet(), 0);
    type(0, 0, QStringLiteral("a"));
    // This selects A1:B3. Only A1 holds a text, so the loop below also shows that empty cells take
    // the font.
    pane().Grid()->setSelection(SheetRect{0, 0, 1, 2});
    pane().cbFontName->setEditText(QStringLiteral("Courier"));
    pane().spFontSize->setValue(14);
    for (int column = 0; column < 2; ++column)
        for (int row = 0; row < 3; ++row) {
            const auto& font = pane().Book().styles().at(cellAt(column, row).style).font;
            EXPECT_EQ(font.name, QStringLiteral("Courier"));
            EXPECT_EQ(font.size, 14);
        }
    pane().RowHeightBox->setValue(33);
    // QSpinBox::setValue does not emit editingFinished, so the test sends the signal that a user's
    // Return or loss of focus would cause.
    emit pane().RowHeightBox->editingFinished();
    pane().ColumnWidthBox->setValue(120);
    emit pane().ColumnWidthBox->editingFinished();
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(pane().Book().page(0).row(row).pixels, 33);
    // Row 3 is the first one below the selection and must keep the default height.
    EXPECT_EQ(pane().Book().page(0).row(3).pixels, pane().Book().page(0).defaultRowHeight());
    EXPECT_EQ(pane().Book().page(0).column(1).pixels, 120);
    EXPECT_EQ(pane().Grid()->view()->columnWidth(1), 120);
    // Moving to another cell fills the boxes from it, changing nothing.
    pane().Grid()->setSelection(SheetRect{4, 4, 4, 4});
    EXPECT_EQ(pane().spFontSize->value(), 8);
    // Filling the boxes changes their values in code. Were that taken for user input, E5 would get
    // a style of its own here.
    EXPECT_EQ(cellAt(4, 4).style, 0);
    EXPECT_EQ(pane().Book().styles().at(cellAt(0, 0).style).font.size, 14);
}

// Imports twice into the same spreadsheet, first a file that is no workbook and then a converted
// one. The sheet holds a stored cell and an unsaved one at that point, so a loss of either would
// show.
TEST_F(FinanceSpreadsheetTest, AFailedImportLeavesEverythingAndAGoodOneIsStoredAtOnce)
{
    openModule();
    open();
    const int id = newSheet();
    ASSERT_GT(id, 0);
    type(0, 0, QStringLiteral("kept"));
    // Going to another folder and back stores "kept" and loads it again, which leaves the text
    // typed next as the one unsaved change.
    select(kFixGeneral);
    select(id);
    const QByteArray before = storedBody(id);
    ASSERT_GT(before.size(), 0);
    type(1, 0, QStringLiteral("unsaved"));
    ASSERT_TRUE(pane().Changed());
    const QString junk = dir_.path() + QStringLiteral("/junk.xls");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(3000, 'z'));
    file.close();
    files_.push_back(junk);
    run(pane(), "actImportExcel");
    const QStringList shown = takeMessages();
    // The question comes first and the failure second, so the file is tried only after the user
    // has agreed to replace the workbook.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], ImportQuestion());
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Unable to import this file."))) << shown[1].toStdString();
    EXPECT_EQ(cellAt(0, 0).value.text, QStringLiteral("kept"));
    EXPECT_EQ(cellAt(1, 0).value.text, QStringLiteral("unsaved"));
    // The edit in B1 has still not been stored, so the failed import must not clear the changed
    // mark.
    EXPECT_TRUE(pane().Changed());
    EXPECT_EQ(storedBody(id), before);
    EXPECT_EQ(dialogTitles_.value(0), QStringLiteral("Velm Zentavo  - Import Excel Spreadsheet"));
    // The folder of the chosen file is remembered although the import failed.
    EXPECT_EQ(module_->Options.LastImportTextPath, dir_.path());

    // A workbook LibreOffice writes replaces it and is stored at once.
    const QString csv = dir_.path() + QStringLiteral("/office.csv");
    QFile source(csv);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("Item,Amount\nRent,950\nFood,420.5\n");
    source.close();
    const TOfficeConversion office =
        ConvertWithOffice(csv, QStringLiteral("xls"), dir_.path(), dir_.path() + QStringLiteral("/profile"));
    // The steps from here on need LibreOffice's file; the failed import above has been checked by
    // then.
    if (office.Missing)
        return MissingReference("soffice (LibreOffice) is not installed");
    ASSERT_TRUE(office.Failure.isEmpty()) << office.Failure.toStdString();
    const QString converted = office.File;
    files_.push_back(converted);
    run(pane(), "actImportExcel");
    EXPECT_EQ(takeMessages(), QStringList{ImportQuestion()});
    EXPECT_EQ(cellAt(0, 1).value.text, QStringLiteral("Rent"));
    EXPECT_EQ(cellAt(1, 2).value, SheetValue::fromNumber(420.5));
    // The import stores the workbook itself, with no change of folder, so nothing is left to save.
    EXPECT_FALSE(pane().Changed());
    const QByteArray stored = storedBody(id);
    EXPECT_NE(stored, before);
    zentavo::spreadsheet::SheetBook reread;
    // Parses the stored bytes on their own, so the check rests on the database and not on what the
    // pane shows. B2 must hold 950 and B1 the heading "Amount".
    ASSERT_TRUE(ReadSpreadsheetBytes(stored, reread, {}).Complete);
    EXPECT_EQ(reread.page(0).cell(1, 1).value, SheetValue::fromNumber(950));
    EXPECT_TRUE(reread.page(0).cell(1, 0).value.text == QStringLiteral("Amount"));
}

// A workbook that can be read only in part must not be saved, because storing the part would
// destroy the rest. The test tries each way in turn: the command state, typing, a direct format
// call, a change of folder and closing the window.
TEST_F(FinanceSpreadsheetTest, AStoredWorkbookCutShortOpensReadOnlyAndIsNeverWritten)
{
    openModule();
    open();
    const int id = newSheet();
    ASSERT_GT(id, 0);
    for (int row = 0; row < 300; ++row)
        type(0, row, QStringLiteral("line %1").arg(row));
    select(kFixGeneral);
    const QByteArray whole = storedBody(id);
    ASSERT_GT(whole.size(), 4096);
    const QByteArray cut = whole.left(whole.size() / 2);
    // The shortened bytes go straight into the table while the general ledger is open, so the pane
    // has no pending change of its own that could overwrite them.
    StoreSpreadsheetBytes(*module_->SpreadSheets, id, cut);
    // Empties the list of messages, so that the next check sees nothing but what the opening
    // shows.
    takeMessages();
    select(id);
    EXPECT_EQ(takeMessages(), QStringList{PartlyReadWarning()});
    EXPECT_TRUE(pane().KeptAsStored());
    EXPECT_FALSE(commandEnabled(pane(), "actBold"));
    // Export stays enabled, in contrast to the formatting commands, as it does not write to the
    // stored row.
    EXPECT_TRUE(commandEnabled(pane(), "actExportAsExcel"));
    type(2, 2, QStringLiteral("typed"));
    EXPECT_TRUE(cellAt(2, 2).value.isEmpty());
    // Called directly, past the disabled command, because the pane itself has to refuse the change
    // as well.
    pane().ApplyCellFormat(TCellFormatRequest{.What = cfBold, .Bold = true, .FontName = {}});
    select(kFixGeneral);
    EXPECT_EQ(storedBody(id), cut);
    // Closing the window writes nothing either.
    select(id);
    // Opening the workbook again brings its warning again, which is dropped here since it was
    // checked above.
    takeMessages();
    closeWindow();
    EXPECT_EQ(storedBody(id), cut);
}

// Patches one function number in a stored workbook, then checks that the pane shows the result
// kept in the file, refuses edits and leaves the bytes as they are.
TEST_F(FinanceSpreadsheetTest, AWorkbookWithAFunctionTheProgramDoesNotKnowIsShownWithItsValuesAndKept)
{
    openModule();
    open();
    const int id = newSheet();
    ASSERT_GT(id, 0);
    type(0, 0, QStringLiteral("-3"));
    type(1, 0, QStringLiteral("=ABS(A1)"));
    select(kFixGeneral);
    QByteArray body = storedBody(id);
    // ABS is function 24 (a fixed-argument function token): made a number
    // outside the table, as an add-in function is.
    const QByteArray abs("\x41\x18\x00", 3);
    // Exactly one match is needed, as the replacement below would change every occurrence in the
    // file.
    ASSERT_EQ(body.count(abs), 1);
    // The number is stored low byte first: 18 00 is 24, and F0 3F is 0x3FF0, or 16368. Both
    // patterns are three bytes long, so no length or offset inside the file shifts.
    body.replace(abs, QByteArray("\x41\xF0\x3F", 3));
    StoreSpreadsheetBytes(*module_->SpreadSheets, id, body);
    takeMessages();
    select(id);
    EXPECT_EQ(takeMessages(), QStringList{UnknownFunctionsWarning()});
    EXPECT_TRUE(pane().KeptAsStored());
    // The value 3 is the result saved with the cell, the absolute value of -3. The formula text is
    // left empty because the function has no known name.
    EXPECT_EQ(cellAt(1, 0).value, SheetValue::fromNumber(3));
    EXPECT_TRUE(cellAt(1, 0).formula.isEmpty());
    type(2, 0, QStringLiteral("5"));
    select(kFixGeneral);
    EXPECT_EQ(storedBody(id), body);
    // Such a file is not imported over another spreadsheet either.
    const QString file = dir_.path() + QStringLiteral("/addin.xls");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(body);
    out.close();
    const int other = newSheet();
    files_.push_back(file);
    run(pane(), "actImportExcel");
    EXPECT_EQ(takeMessages(), (QStringList{ImportQuestion(), QStringLiteral("Unable to import this file.\n\nThis "
                                                                           "workbook uses functions that the program "
                                                                           "does not know.")}));
    // The refused import must leave the second spreadsheet empty both on screen and in its row.
    EXPECT_EQ(pane().Book().page(0).cellCount(), 0);
    EXPECT_EQ(storedSize(other), 0);
}

// Covers what lies beside the cells themselves: the notes tab, a display switch that outlasts the
// window, and the deletion of a spreadsheet that still has unsaved changes.
TEST_F(FinanceSpreadsheetTest, CommentsAreSavedTheDisplaySwitchesKeptAndADeletedSheetStaysDeleted)
{
    openModule();
    open();
    const int id = newSheet();
    ASSERT_GT(id, 0);
    window_->FinanceRecordTabsChange(2);
    QApplication::processEvents();
    ASSERT_EQ(window_->CommentsSpreadSheetId, id);
    window_->LoadComments(QString());
    window_->GetCommentsEditor()->insertText(QStringLiteral("Budget notes"));
    // The text was inserted by code, so the editor is marked as modified before the save command
    // is expected to be enabled.
    window_->CommentsEditor->setIsModified(true);
    window_->UpdateFrameActions();
    ASSERT_TRUE(window_->actSaveComments->isEnabled());
    window_->actSaveComments->trigger();
    EXPECT_NE(ztsqlOpen("SELECT Notes FROM SpreadSheets WHERE SpreadSheetId = " + std::to_string(id)).find("Budget notes"),
              std::string::npos);
    window_->FinanceRecordTabsChange(0);
    // The grid lines switched off stay off in the next window.
    run(pane(), "actShowSSGridLines");
    EXPECT_FALSE(pane().Grid()->showGridLines());
    type(0, 0, QStringLiteral("doomed"));
    // Closing the window stores the open workbook just as a change of folder does; the cell found
    // after the reopening shows it.
    closeWindow();
    open();
    select(id);
    EXPECT_FALSE(pane().Grid()->showGridLines());
    EXPECT_EQ(cellAt(0, 0).value.text, QStringLiteral("doomed"));
    // Deleting the open spreadsheet with unsaved changes leaves no row.
    type(0, 1, QStringLiteral("unsaved"));
    window_->UpdateFrameActions();
    answer_ = mrYesSlot;
    window_->DeleteFinanceFolder();
    QApplication::processEvents();
    EXPECT_EQ(ztsqlOpen("SELECT COUNT(*) FROM Folders WHERE id = " + std::to_string(id)), "0\n");
    EXPECT_EQ(ztsqlOpen("SELECT COUNT(*) FROM SpreadSheets WHERE SpreadSheetId = " + std::to_string(id)), "0\n");
    // A change of folder normally stores pending changes. Here that must not bring back the row of
    // the spreadsheet just deleted.
    select(kFixGeneral);
    EXPECT_EQ(ztsqlOpen("SELECT COUNT(*) FROM SpreadSheets WHERE SpreadSheetId = " + std::to_string(id)), "0\n");
}

// Tries two ways of entering a value without the right to edit, the typing helper and keys sent to
// the grid itself, and expects cells and stored bytes to stay the same.
TEST_F(FinanceSpreadsheetTest, WithoutEditSpreadsheetsTypingChangesNothingAndNothingIsWritten)
{
    openModule();
    open();
    const int id = newSheet();
    ASSERT_GT(id, 0);
    type(0, 0, QStringLiteral("owner"));
    select(kFixGeneral);
    const QByteArray before = storedBody(id);
    // The rights change while another folder is open, so the spreadsheet is then opened under the
    // new ones.
    restrictTo({103});
    select(id);
    EXPECT_FALSE(pane().Editable());
    type(0, 0, QStringLiteral("intruder"));
    type(1, 1, QStringLiteral("5"));
    pane().Grid()->view()->setFocus();
    QTest::keyClicks(pane().Grid()->view(), QStringLiteral("7"));
    // Return goes to whichever widget has the focus. Had the key opened a cell editor, that editor
    // would receive it and commit the 7.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(cellAt(0, 0).value.text, QStringLiteral("owner"));
    EXPECT_TRUE(cellAt(1, 1).value.isEmpty());
    select(kFixGeneral);
    EXPECT_EQ(storedBody(id), before);
}

// Exports a small sheet, has two outside programs read the file, and then tries two destinations
// that cannot be written. The stored workbook has to come through all of it unchanged.
TEST_F(FinanceSpreadsheetTest, TheExportIsReadByXlrdAndLibreOfficeAndAReadOnlyFolderIsTold)
{
    openModule();
    open();
    const int id = newSheet();
    ASSERT_GT(id, 0);
    type(0, 0, QStringLiteral("Rent"));
    type(1, 0, QStringLiteral("950"));
    type(1, 1, QStringLiteral("=B1*2"));
    select(kFixGeneral);
    select(id);
    const QByteArray stored = storedBody(id);
    // The name has no extension, and the file is looked for below as "export.xls", so the export
    // has to add the ending.
    const QString target = dir_.path() + QStringLiteral("/export");
    files_.push_back(target);
    ASSERT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(id)));
    const QString caption = module_->Folders->GetAsWideString("Name");
    run(pane(), "actExportAsExcel");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(dialogTitles_.value(0), QStringLiteral("Export SpreadSheet as File"));
    EXPECT_EQ(proposals_.value(0), SpreadsheetExportFileName(caption));
    // Guards the comparison above: with an empty caption it would say nothing about the folder's
    // name being used.
    EXPECT_FALSE(caption.isEmpty());
    EXPECT_EQ(xlrdCells(target + QStringLiteral(".xls")), QStringLiteral("A1='Rent' B1=950 B2=1900 pages=1"));
    const TOfficeConversion office = ConvertWithOffice(target + QStringLiteral(".xls"), QStringLiteral("csv"),
                                                       dir_.path() + QStringLiteral("/csv"),
                                                       dir_.path() + QStringLiteral("/profile"));
    if (office.Missing)
        return MissingReference("soffice (LibreOffice) is not installed");
    ASSERT_TRUE(office.Failure.isEmpty()) << office.Failure.toStdString();
    QFile csv(office.File);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // A2 is empty, so the second line begins with its comma; B2 is 950 * 2 = 1900.
    EXPECT_EQ(QString::fromUtf8(csv.readAll()).trimmed(), QStringLiteral("Rent,950\n,1900"));
    // A destination that cannot be written: below a plain file, and in a
    // folder without the right to write (which the administrator has).
    QFile plain(dir_.path() + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The parent of this path is a file and not a folder, so creating anything below it fails for
    // any user, the administrator included.
    files_.push_back(plain.fileName() + QStringLiteral("/Budget"));
    run(pane(), "actExportAsExcel");
    EXPECT_EQ(takeMessages(), QStringList{ExportFailedMessage()});
    const QString locked = dir_.path() + QStringLiteral("/locked");
    QDir().mkpath(locked);
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    files_.push_back(locked + QStringLiteral("/Budget"));
    run(pane(), "actExportAsExcel");
    // The right to write is given back straight after the export, whatever the check below finds.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (getuid() != 0) {
        EXPECT_EQ(takeMessages(), QStringList{ExportFailedMessage()});
    }
    EXPECT_EQ(storedBody(id), stored);
    // Exporting is not saving: neither the stored bytes nor the changed mark may move, even after
    // the failed attempts.
    EXPECT_FALSE(pane().Changed());
}

// Builds a small budget, saves a picture of the window and checks one pixel of it, so that the
// fill is proved to be painted and not just recorded in the style.
TEST_F(FinanceSpreadsheetTest, AFormattedBudgetOfThreePagesOnScreen)
{
    openModule();
    open();
    ASSERT_GT(newSheet(), 0);
    const char* const rows[][2] = {{"Item", "Amount"}, {"Rent", "950"}, {"Food", "420.5"}, {"Travel", "180"}};
    for (int row = 0; row < 4; ++row) {
        type(0, row, QString::fromLatin1(rows[row][0]));
        type(1, row, QString::fromLatin1(rows[row][1]));
    }
    // B2:B4 is selected, so the sum goes into B5: 950 + 420.5 + 180 = 1550.5.
    pane().Grid()->setSelection(SheetRect{1, 1, 1, 3});
    run(pane(), "actFunctionSum");
    pane().Grid()->setSelection(SheetRect{0, 0, 1, 0});
    run(pane(), "actBold");
    // The selection is still A1:B1, so the header cells get the fill that the pixel check at the
    // end looks for.
    pane().ChooseColour(PaletteIndexOf(5, 0), true);
    run(pane(), "actNewSheet");
    run(pane(), "actNewSheet");
    // A new page becomes the active one, so the first page has to be brought back before the
    // picture is taken.
    pane().Grid()->setActivePage(0);
    // With B5 selected, the cell text box shows the formula and not its result.
    pane().Grid()->setSelection(SheetRect{1, 4, 1, 4});
    QApplication::processEvents();
    const QImage shot = window_->grab().toImage();
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/finance-spreadsheet.png")));
    EXPECT_TRUE(pane().isVisible());
    EXPECT_TRUE(pane().tbSSFormat->isVisible());
    EXPECT_EQ(pane().edCellText->text(), QStringLiteral("=SUM(B2:B4)"));
    EXPECT_EQ(pane().Grid()->pageBar()->captions().captions().size(), 3);
    EXPECT_EQ(pane().cbFontName->currentText(), QStringLiteral("MS Shell Dlg 2"));
    // The header cells show their fill, right of their text.
    const QColor fill = pane().Book().colour(PaletteIndexOf(5, 0));
    const QRect cellArea = pane().Grid()->view()->visualRect(pane().Grid()->model()->index(0, 0));
    // The point lies 4 pixels in from the top right corner of A1, clear of the cell's edge and of
    // the text at its left. It is mapped from the grid's viewport to the window, because the
    // picture shows the whole window.
    const QPoint inside = pane().Grid()->view()->viewport()->mapTo(window_, cellArea.topRight() + QPoint(-4, 4));
    EXPECT_EQ(shot.pixelColor(inside).name(), fill.name());
}

}  // namespace

// The driver's "sheet" verbs on the finance window's spreadsheet pane (see
// drive_spreadsheet.cpp for the grid of its own that "sheet open" makes):
//   sheet new NAME          "Add New Spreadsheet" under the focused finance
//                           folder (the top folder when none is), NAME typed
//                           into its caption; the folder opens: "SHEET new
//                           <id> pages=<n>"
//   sheet set REF TEXT      REF selected and TEXT typed into the cell text
//                           box, then Enter (a read-only pane takes nothing)
//   sheet select RANGE      selects "B2" or "A1:C3" on the active page
//   sheet command NAME      a command of the pane by its object name, updated
//                           first as a menu would: "COMMAND NAME
//                           enabled|disabled|missing visible|hidden", run
//                           when enabled
//   sheet page add|insert|delete|next|prev   the "Pages" menu's commands
//   sheet page move FROM TO page FROM dropped on page TO (from 1), as a
//                           drag on the page bar does
//                           each prints "SHEET PAGES active=<n> <name>[*],..."
//                           (a star after a hidden page)
//   sheet import FILE       "Replace SpreadSheet with Excel File..." with
//                           FILE chosen (its question answered as "answer"
//                           says)
//   sheet export FILE       "Export As Excel File..." with FILE chosen
//   sheet dump              the open book as "xlsprobe dump" prints it
//   sheet cell REF, sheet selection, sheet type TEXT, sheet key NAME
//                           as on the grid of its own
//   sheet state             "SHEET STATE id=<id> changed=<0|1> readonly=<0|1>
//                           editable=<0|1> pages=<n> active=<n>"
#include "program/drive/drive.h"
#include "program/drive/drive_navigator.h"
#include "program/drive/drive_sheet_support.h"
#include "program/drive/drive_typing.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "platform/spreadsheet/grid/sheet_cell_look.h"
#include "platform/spreadsheet/grid/sheet_page_bar.h"
#include "platform/spreadsheet/grid/sheet_table_model.h"
#include "sections/finance/spreadsheets/spreadsheet_pane.h"
#include "sections/finance/transactions/finance_form.h"
#include "sections/finance/xls/xls_book_dump.h"

#include <QAction>
#include <QLineEdit>

namespace {

using zentavo::finance::TFinanceSpreadsheetPane;

TFinanceForm* sheetFinanceWindow() { return dm ? dynamic_cast<TFinanceForm*>(dm->SectionWindow(12)) : nullptr; }

void printSheetPages(TDriveContext& Context, TFinanceSpreadsheetPane& Pane)
{
    QStringList names;
    const zentavo::spreadsheet::SheetBook& book = Pane.Book();
    for (int page = 0; page < book.pageCount(); ++page)
        names << book.page(page).name() + (book.page(page).isVisible() ? QString() : QStringLiteral("*"));
    Context.Print(QStringLiteral("SHEET PAGES active=%1 %2").arg(Pane.Grid()->activePage() + 1).arg(names.join(',')));
}

// Runs a pane command as its menu entry would; False when it is missing.
bool runSheetCommand(TDriveContext& Context, TFinanceForm& Window, const QString& Name)
{
    Window.UpdateFrameActions();
    QAction* action = Window.SpreadsheetPane->Command(Name);
    if (!action)
        action = Window.findChild<QAction*>(Name);
    if (!action) {
        Context.Print(QStringLiteral("COMMAND %1 missing").arg(Name));
        return false;
    }
    const bool enabled = action->isEnabled();
    Context.Print(QStringLiteral("COMMAND %1 %2 %3")
                      .arg(Name, enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                           action->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden")));
    if (enabled) {
        action->trigger();
        QApplication::processEvents();
    }
    Window.UpdateFrameActions();
    return true;
}

}  // namespace

void RunFinanceSheetCommand(TDriveContext& Context, const QString& Verb, const QString& Rest)
{
    using namespace zentavo::spreadsheet;
    TFinanceForm* window = sheetFinanceWindow();
    if (!window || !window->SpreadsheetPane)
        return Context.Fail(QStringLiteral("sheet: no grid is open (sheet open FILE) and the finance window is not"));
    TFinanceSpreadsheetPane& pane = *window->SpreadsheetPane;
    SheetGrid* grid = pane.Grid();
    if (Verb == QLatin1String("new")) {
        if (Rest.isEmpty())
            return Context.Fail(QStringLiteral("sheet new needs a name"));
        TNavNode* node = AddNamedFolder(Context, *window->NavTree, window->actNavAddSpreadsheet,
                                        [window] { window->UpdateFrameActions(); }, Rest, "sheet new");
        if (!node)
            return;
        QApplication::processEvents();
        Context.Print(QStringLiteral("SHEET new %1 pages=%2").arg(node->Data()->Id).arg(pane.Book().pageCount()));
        return;
    }
    if (Verb == QLatin1String("command"))
        return void(runSheetCommand(Context, *window, Rest));
    if (!window->IsSpreadsheetFolder())
        return Context.Fail(QStringLiteral("sheet %1: no spreadsheet is open").arg(Verb));
    if (Verb == QLatin1String("set") || Verb == QLatin1String("select") || Verb == QLatin1String("cell")) {
        const QString reference = Verb == QLatin1String("set") ? Rest.section(QLatin1Char(' '), 0, 0) : Rest;
        SheetRect range;
        QString page;
        if (!drivesheet::readReference(reference, &range, &page) || !page.isEmpty())
            return Context.Fail(QStringLiteral("sheet %1 needs B2 or A1:C3, not \"%2\"").arg(Verb, reference));
        if (Verb == QLatin1String("cell")) {
            const SheetCell cell = pane.Book().page(grid->activePage()).cell(range.left, range.top);
            const SheetCellLook look = grid->model()->lookAt(range.top, range.left);
            Context.Print(QStringLiteral("SHEET CELL %1 %2 %3|%4")
                              .arg(drivesheet::cellName(range.left, range.top), drivesheet::kindName(cell.value),
                                   look.text, drivesheet::alignmentName(look.horizontal)));
            return;
        }
        grid->setSelection(range);
        if (Verb == QLatin1String("select")) {
            grid->view()->setFocus();
            window->UpdateFrameActions();
            return;
        }
        QLineEdit* box = grid->cellTextBox();
        box->setFocus();
        box->selectAll();
        DriveTypeText(box, Rest.section(QLatin1Char(' '), 1));
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
        window->UpdateFrameActions();
    } else if (Verb == QLatin1String("page")) {
        const QStringList words = Rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString what = words.value(0);
        static const QHash<QString, QString> commands = {{QStringLiteral("add"), QStringLiteral("actNewSheet")},
                                                         {QStringLiteral("insert"), QStringLiteral("actInsertSheet")},
                                                         {QStringLiteral("delete"), QStringLiteral("actRemoveSheet")},
                                                         {QStringLiteral("next"), QStringLiteral("actNextSheet")},
                                                         {QStringLiteral("prev"), QStringLiteral("actPrevPage")}};
        if (commands.contains(what) && words.size() == 1) {
            runSheetCommand(Context, *window, commands.value(what));
        } else if (what == QLatin1String("move") && words.size() == 3) {
            bool fromOk = false, toOk = false;
            const int from = words[1].toInt(&fromOk) - 1;
            const int to = words[2].toInt(&toOk) - 1;
            if (!fromOk || !toOk)
                return Context.Fail(QStringLiteral("sheet page move needs FROM TO"));
            grid->pageBar()->pageMoveRequested(from, to);
            QApplication::processEvents();
        } else {
            return Context.Fail(QStringLiteral("sheet page needs add, insert, delete, next, prev or move FROM TO"));
        }
        printSheetPages(Context, pane);
    } else if (Verb == QLatin1String("import") || Verb == QLatin1String("export")) {
        if (Rest.isEmpty())
            return Context.Fail(QStringLiteral("sheet %1 needs a file").arg(Verb));
        Context.Files.push_back(Rest);
        runSheetCommand(Context, *window,
                        Verb == QLatin1String("import") ? QStringLiteral("actImportExcel")
                                                        : QStringLiteral("actExportAsExcel"));
        // An answer the command did not take is not left for a later dialog.
        if (!Context.Files.empty() && Context.Files.back() == Rest)
            Context.Files.pop_back();
    } else if (Verb == QLatin1String("dump")) {
        for (const QString& line : zentavo::finance::xls::xlsBookDump(pane.Book()).split(QLatin1Char('\n'),
                                                                                          Qt::SkipEmptyParts))
            Context.Print(line);
    } else if (Verb == QLatin1String("selection")) {
        const SheetSelection& chosen = grid->selection();
        Context.Print(QStringLiteral("SHEET SELECTION %1 active=%2")
                          .arg(drivesheet::rangeName(chosen.range()), drivesheet::cellName(chosen.column, chosen.row)));
    } else if (Verb == QLatin1String("type")) {
        grid->view()->setFocus();
        DriveTypeText(grid->view(), Rest.left(1));
        if (Rest.size() > 1)
            DriveTypeText(QApplication::focusWidget(), Rest.mid(1));
        drivesheet::pressKey(grid, QStringLiteral("Return"));
        window->UpdateFrameActions();
    } else if (Verb == QLatin1String("key")) {
        drivesheet::pressKey(grid, Rest);
    } else if (Verb == QLatin1String("state")) {
        Context.Print(QStringLiteral("SHEET STATE id=%1 changed=%2 readonly=%3 editable=%4 pages=%5 active=%6")
                          .arg(pane.LoadedSpreadsheetId())
                          .arg(pane.Changed() ? 1 : 0)
                          .arg(pane.KeptAsStored() ? 1 : 0)
                          .arg(pane.Editable() ? 1 : 0)
                          .arg(pane.Book().pageCount())
                          .arg(grid->activePage() + 1));
    } else {
        Context.Fail(QStringLiteral("sheet: unknown \"%1 %2\"").arg(Verb, Rest));
    }
}

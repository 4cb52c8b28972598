// The driver's spreadsheet grid commands (see drive.h). These open a grid of
// their own on a workbook read from a file, for trying the grid and taking
// its picture:
//   sheet open FILE        a window with the grid on the book FILE describes:
//                          one "CELL=TEXT" a line ("B2=12.5", "C1==B2*2",
//                          "'Page 2'!A1=abc"), each TEXT typed through the
//                          cell text entry, pages made as named; or, for a
//                          FILE ending in ".xls", the workbook file read;
//                          the window becomes the active one, so
//                          "screenshot" takes it; prints
//                          "SHEET open pages=<n> cells=<n>"
//   sheet save FILE        writes the grid's book as a workbook file
//                          (".xls"); prints "SHEET saved pages=<n>
//                          bytes=<n>" and a "SHEET WARNING <text>" line for
//                          each formula the file cannot hold
//   sheet select RANGE     selects "B2" or "A1:C3" on the active page
//   sheet type TEXT        types TEXT into the active cell as keys and
//                          presses Enter
//   sheet key NAME         presses a key ("F2", "Escape", "Tab", "Return",
//                          "Up", "Down", "Left", "Right")
//   sheet page N           makes page N (from 1) active
//   sheet formulas on|off  shows formulas instead of values, or not
//   sheet recalc           recalculates the book
//   sheet cell REF         prints "SHEET CELL <ref> <kind> <shown text>|<align>"
//   sheet selection        prints "SHEET SELECTION <range> active=<ref>"
//   sheet close            closes the window
// Without a grid of its own (no "sheet open"), the commands work on the
// finance window's spreadsheet pane (drive_finance_sheet.cpp).
#include "program/drive/drive.h"
#include "program/drive/drive_sheet_support.h"
#include "program/drive/drive_typing.h"

#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/grid/sheet_grid.h"
#include "platform/spreadsheet/grid/sheet_header_view.h"
#include "platform/spreadsheet/grid/sheet_table_model.h"
#include "sections/finance/xls/xls_read_error.h"
#include "sections/finance/xls/xls_record_reader.h"
#include "sections/finance/xls/xls_workbook_writer.h"
#include "sections/finance/xls/xls_write_error.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScreen>
#include <QTest>
#include <QTextStream>

#include <memory>

using namespace zentavo::spreadsheet;

namespace {

struct DriveSheetWindow {
    SheetBook book;
    TvelmHeaderPainter headers;
    std::unique_ptr<SheetGrid> grid;
};

DriveSheetWindow*& openSheet()
{
    static DriveSheetWindow* window = nullptr;
    return window;
}

void closeSheet()
{
    delete openSheet();
    openSheet() = nullptr;
}

bool fillBook(TDriveContext& Context, SheetBook* book, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Context.Fail(QStringLiteral("sheet open: cannot read %1").arg(path));
        return false;
    }
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    QTextStream in(&file);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        SheetRect where;
        QString pageName;
        if (equals <= 0 || !drivesheet::readReference(line.left(equals), &where, &pageName) || where.left != where.right
            || where.top != where.bottom) {
            Context.Fail(QStringLiteral("sheet open: line %1 is not CELL=TEXT").arg(lineNumber));
            return false;
        }
        if (pageName.isEmpty())
            pageName = book->pageCount() > 0 ? book->page(0).name() : QStringLiteral("Sheet1");
        int page = book->pageIndex(pageName);
        if (page < 0) {
            book->addPage(pageName);
            page = book->pageCount() - 1;
        }
        book->enterText(page, where.left, where.top, line.mid(equals + 1), locale);
    }
    return true;
}

DriveSheetWindow* sheetOrFail(TDriveContext& Context)
{
    if (!openSheet())
        Context.Fail(QStringLiteral("sheet: no grid is open (sheet open FILE)"));
    return openSheet();
}

bool readWorkbookFile(TDriveContext& Context, SheetBook* book, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Context.Fail(QStringLiteral("sheet open: cannot read %1").arg(path));
        return false;
    }
    zentavo::finance::xls::XlsReadOptions options;
    options.scale = drivesheet::screenScale();
    try {
        zentavo::finance::xls::readXlsWorkbook(file.readAll(), book, options);
    } catch (const zentavo::finance::xls::XlsReadError& error) {
        Context.Fail(QStringLiteral("sheet open: %1").arg(error.message()));
        return false;
    }
    return true;
}

void saveWorkbookFile(TDriveContext& Context, const SheetBook& book, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Context.Fail(QStringLiteral("sheet save: cannot write %1").arg(path));
    zentavo::finance::xls::XlsWriteOptions options;
    options.scale = drivesheet::screenScale();
    zentavo::finance::xls::XlsWriteOutcome outcome;
    try {
        outcome = zentavo::finance::xls::writeXlsWorkbook(book, &file, options);
    } catch (const zentavo::finance::xls::XlsWriteError& error) {
        file.cancelWriting();
        return Context.Fail(QStringLiteral("sheet save: %1").arg(error.message()));
    }
    if (!file.commit())
        return Context.Fail(QStringLiteral("sheet save: %1 %2")
                                .arg(zentavo::finance::xls::XlsWriteError::notWrittenText(), file.errorString()));
    for (const QString& warning : outcome.warnings)
        Context.Print(QStringLiteral("SHEET WARNING ") + warning);
    Context.Print(QStringLiteral("SHEET saved pages=%1 bytes=%2").arg(book.pageCount()).arg(QFileInfo(path).size()));
}

} // namespace

ZT_DRIVE_COMMAND(sheet)
{
    const QString text = Argument.trimmed();
    const QString verb = text.section(QLatin1Char(' '), 0, 0);
    const QString rest = text.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("open")) {
        closeSheet();
        auto* window = new DriveSheetWindow;
        const bool workbookFile = rest.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive);
        if (!(workbookFile ? readWorkbookFile(Context, &window->book, rest) : fillBook(Context, &window->book, rest))) {
            delete window;
            return;
        }
        openSheet() = window;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { closeSheet(); });
        window->grid = std::make_unique<SheetGrid>(&window->book);
        window->grid->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        window->grid->setHeaderPainter(&window->headers);
        window->grid->setWindowTitle(QStringLiteral("Zentavo - Spreadsheet"));
        window->grid->resize(900, 560);
        window->grid->show();
        QApplication::setActiveWindow(window->grid.get());
        window->grid->view()->setFocus();
        int cells = 0;
        for (int page = 0; page < window->book.pageCount(); ++page)
            cells += window->book.page(page).cellCount();
        Context.Print(QStringLiteral("SHEET open pages=%1 cells=%2").arg(window->book.pageCount()).arg(cells));
        return;
    }
    // Without a grid of its own the commands go to the finance window's
    // spreadsheet pane (drive_finance_sheet.cpp).
    if (!openSheet()) {
        RunFinanceSheetCommand(Context, verb, rest);
        return;
    }
    DriveSheetWindow* window = sheetOrFail(Context);
    if (!window)
        return;
    SheetGrid* grid = window->grid.get();
    const int active = grid->activePage();
    if (verb == QLatin1String("select")) {
        SheetRect range;
        QString page;
        if (!drivesheet::readReference(rest, &range, &page) || !page.isEmpty())
            return Context.Fail(QStringLiteral("sheet select needs B2 or A1:C3, not \"%1\"").arg(rest));
        grid->setSelection(range);
        grid->view()->setFocus();
    } else if (verb == QLatin1String("type")) {
        grid->view()->setFocus();
        DriveTypeText(grid->view(), rest.left(1));
        if (rest.size() > 1)
            DriveTypeText(QApplication::focusWidget(), rest.mid(1));
        drivesheet::pressKey(grid, QStringLiteral("Return"));
    } else if (verb == QLatin1String("key")) {
        drivesheet::pressKey(grid, rest);
    } else if (verb == QLatin1String("page")) {
        bool ok = false;
        const int page = rest.toInt(&ok) - 1;
        if (!ok || page < 0 || page >= window->book.pageCount())
            return Context.Fail(QStringLiteral("sheet page needs 1 to %1").arg(window->book.pageCount()));
        grid->setActivePage(page);
    } else if (verb == QLatin1String("formulas")) {
        grid->setShowFormulas(rest == QLatin1String("on"));
    } else if (verb == QLatin1String("recalc")) {
        grid->recalculate();
    } else if (verb == QLatin1String("cell")) {
        SheetRect range;
        QString page;
        if (!drivesheet::readReference(rest, &range, &page) || !page.isEmpty())
            return Context.Fail(QStringLiteral("sheet cell needs a cell such as B2, not \"%1\"").arg(rest));
        const SheetCell cell = window->book.page(active).cell(range.left, range.top);
        const SheetCellLook look = grid->model()->lookAt(range.top, range.left);
        Context.Print(QStringLiteral("SHEET CELL %1 %2 %3|%4")
                          .arg(drivesheet::cellName(range.left, range.top), drivesheet::kindName(cell.value), look.text,
                               drivesheet::alignmentName(look.horizontal)));
    } else if (verb == QLatin1String("selection")) {
        const SheetSelection& chosen = grid->selection();
        Context.Print(QStringLiteral("SHEET SELECTION %1 active=%2")
                          .arg(drivesheet::rangeName(chosen.range()), drivesheet::cellName(chosen.column, chosen.row)));
    } else if (verb == QLatin1String("save")) {
        saveWorkbookFile(Context, window->book, rest);
    } else if (verb == QLatin1String("close")) {
        closeSheet();
    } else {
        Context.Fail(QStringLiteral("sheet: unknown \"%1\"").arg(text));
    }
}

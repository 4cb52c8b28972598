// The print and printer setup dialogs and their presenters (see print_dialogs.h).
#include "foundation/winutils/print_dialogs.h"

#include <QApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <utility>

namespace {

// Shows the print and setup dialogs, either through a registered presenter or, when none is set,
// through Qt's own windows. Print choices travel from the dialog object into the QPrinter, through
// the window and back; setup choices stay in the printer. The presenters are program-wide, and a
// scope object can replace them for a while and put the earlier ones back.
TPrintDialogPresenter& printPresenter()
{
    static TPrintDialogPresenter presenter;
    return presenter;
}

TPrinterSetupPresenter& setupPresenter()
{
    static TPrinterSetupPresenter presenter;
    return presenter;
}

QWidget* dialogParent(QWidget* parent)
{
    return parent ? parent : QApplication::activeWindow();
}

bool runQtPrintDialog(TPrintDialog& dialog, QPrinter& printer, QWidget* parent)
{
    // The printer may be reused from an earlier job; 0, 0 clears its old page range, which would
    // otherwise linger when all pages are asked for.
    printer.setFromTo(0, 0);
    printer.setCopyCount(std::max(1, dialog.Copies));
    printer.setCollateCopies(dialog.Collate);
    QPrintDialog window(&printer, dialogParent(parent));
    // A MaxPage below MinPage is raised to it, so 1 and 0 give the range 1 to 1 and not a reversed
    // one.
    window.setMinMax(dialog.MinPage, std::max(dialog.MinPage, dialog.MaxPage));
    window.setOption(QAbstractPrintDialog::PrintPageRange, true);
    window.setOption(QAbstractPrintDialog::PrintToFile, true);
    window.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    window.setOption(QAbstractPrintDialog::PrintSelection, false);
    window.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.PrintRange == TPrintDialog::TPrintRange::PageNums) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(dialog.FromPage, dialog.ToPage);
    } else {
        printer.setPrintRange(QPrinter::AllPages);
    }
    if (window.exec() != QDialog::Accepted)
        return false;
    // The window leaves its answers in the printer, so they are read back from there. The page
    // numbers are taken over only for a page range; otherwise the dialog keeps its earlier ones.
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        dialog.PrintRange = TPrintDialog::TPrintRange::PageNums;
        dialog.FromPage = printer.fromPage();
        dialog.ToPage = printer.toPage();
        break;
    case QPrinter::Selection:
        dialog.PrintRange = TPrintDialog::TPrintRange::Selection;
        break;
    default:
        dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
        break;
    }
    dialog.Copies = std::max(1, printer.copyCount());
    dialog.Collate = printer.collateCopies();
    return true;
}

} // namespace

bool TPrintDialog::Execute(QPrinter& printer, QWidget* parent)
{
    // The work is done on a copy, so a cancelled dialog leaves this object unchanged even if the
    // presenter has already altered fields.
    TPrintDialog answer = *this;
    const TPrintDialogPresenter& presenter = printPresenter();
    const bool chosen = presenter ? presenter(answer, printer) : runQtPrintDialog(answer, printer, parent);
    if (chosen)
        *this = answer;
    return chosen;
}

bool TPrinterSetupDialog::Execute(QPrinter& printer, QWidget* parent)
{
    if (const TPrinterSetupPresenter& presenter = setupPresenter())
        return presenter(printer);
    QPageSetupDialog window(&printer, dialogParent(parent));
    return window.exec() == QDialog::Accepted;
}

TPrintDialogPresenter SetPrintDialogPresenter(TPrintDialogPresenter presenter)
{
    // The earlier presenter is returned so that the caller can put it back; an empty one means
    // Qt's dialog.
    return std::exchange(printPresenter(), std::move(presenter));
}

TPrinterSetupPresenter SetPrinterSetupPresenter(TPrinterSetupPresenter presenter)
{
    return std::exchange(setupPresenter(), std::move(presenter));
}

TScopedPrintPresenters::TScopedPrintPresenters(TPrintDialogPresenter print, TPrinterSetupPresenter setup)
    : hadPrint_(static_cast<bool>(print)), hadSetup_(static_cast<bool>(setup))
{
    // Only presenters actually given are replaced. The flags are needed because the previous
    // presenter may itself be empty, so its emptiness cannot tell whether there is something to
    // restore.
    if (hadPrint_)
        previousPrint_ = SetPrintDialogPresenter(std::move(print));
    if (hadSetup_)
        previousSetup_ = SetPrinterSetupPresenter(std::move(setup));
}

TScopedPrintPresenters::~TScopedPrintPresenters()
{
    // Nested scopes must end in reverse order, as each puts back what it found when it began.
    if (hadPrint_)
        SetPrintDialogPresenter(std::move(previousPrint_));
    if (hadSetup_)
        SetPrinterSetupPresenter(std::move(previousSetup_));
}

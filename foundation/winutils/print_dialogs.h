// The print dialog and the printer setup dialog that the program sets up and
// executes, in the manner of the common message dialog and the file dialogs:
// Execute hands the set-up dialog and the printer to the current presenter
// (normally Qt's print dialog, modal), so tests and the scripted driver answer
// them, choose the pages and name the PDF file the pages go to.
//
// The data module keeps one of each (PrintDialog1, PrinterSetupDialog1) and
// the program's printer; the print preview has a print dialog of its own for
// "print this page". Qt's print dialog offers a PDF file as output, so a user
// without a printer still prints.
#pragma once

#include <functional>

class QPrinter;
class QWidget;

class TPrintDialog {
public:
    enum class TPrintRange { AllPages, Selection, PageNums };

    // The pages offered; From and To the range shown and, after Execute, the
    // one chosen (meaningful when PrintRange is PageNums).
    int MinPage = 1;
    int MaxPage = 1;
    int FromPage = 1;
    int ToPage = 1;
    int Copies = 1;
    bool Collate = false;
    TPrintRange PrintRange = TPrintRange::AllPages;

    // True when the user chose to print: the fields above hold the choice and
    // printer the device and output (a file name for PDF). False for Cancel,
    // which leaves the fields as they were.
    bool Execute(QPrinter& printer, QWidget* parent = nullptr);
};

class TPrinterSetupDialog {
public:
    // True when the user confirmed a printer (printer changed in place);
    // False for Cancel.
    bool Execute(QPrinter& printer, QWidget* parent = nullptr);
};

// Answers a set-up print dialog: may change the dialog's choice and the
// printer (its output file, paper) and returns True, or returns False for
// Cancel.
using TPrintDialogPresenter = std::function<bool(TPrintDialog&, QPrinter&)>;
using TPrinterSetupPresenter = std::function<bool(QPrinter&)>;

// Install a presenter; an empty one restores Qt's dialog. Each returns the old one.
TPrintDialogPresenter SetPrintDialogPresenter(TPrintDialogPresenter presenter);
TPrinterSetupPresenter SetPrinterSetupPresenter(TPrinterSetupPresenter presenter);

// Installs presenters for the lifetime of the object (either may be empty:
// that dialog keeps the presenter it had).
class TScopedPrintPresenters {
public:
    explicit TScopedPrintPresenters(TPrintDialogPresenter print, TPrinterSetupPresenter setup = {});
    ~TScopedPrintPresenters();
    TScopedPrintPresenters(const TScopedPrintPresenters&) = delete;
    TScopedPrintPresenters& operator=(const TScopedPrintPresenters&) = delete;

private:
    bool hadPrint_, hadSetup_;
    TPrintDialogPresenter previousPrint_;
    TPrinterSetupPresenter previousSetup_;
};

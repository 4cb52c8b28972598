// report_probe export and print: a report run in a real reports window
// offscreen, then exported through its export command or printed to a PDF
// file through the print dialog's seam (see report_probe.cpp).
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "program/startup/program/zentavo_artwork.h"
#include "foundation/winutils/print_dialogs.h"
#include "tools/reports/window/reports_form.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// Args: export ZTR N DB FILTER OUT or print ZTR N DB OUT.pdf; Today may be
// empty (the clock's day).
int WindowReportCommand(const QStringList& Args, const QString& DataFolder, const QString& Today)
{
    // The window's own settings go to a private home, never the user's.
    QTemporaryDir home;
    // Checked before the path is used: with no temporary folder the command gives up with 2
    // instead of running on a home that is not private.
    if (!home.isValid())
        return 2;
    // Set before the module and the window are built, so that whatever they look up through this
    // variable lands in the temporary folder, which QTemporaryDir removes when the function
    // returns.
    qputenv("ZENTAVO_HOME", home.path().toLocal8Bit());
    UseProgramResources(ZentavoArtwork());
    if (!Today.isEmpty()) {
        const QDate day = QDate::fromString(Today, Qt::ISODate);
        // Noon of the given day, so a Today of 2024-05-03 sets the clock to 12:00 on 3 May.
        SetTestClock(EncodeDate(day.year(), day.month(), day.day()) + EncodeTime(12, 0, 0, 0));
    }
    // Messages are printed and answered with mrYesSlot, as nobody is there to click a button
    // offscreen.
    SetDynaMessPresenter([](TteDynaMess& Dialog) {
        std::printf("DIALOG: %s\n", Dialog.MessageLabel->text().toUtf8().constData());
        return int(mrYesSlot);
    });
    ruv::StartDatabaseEngine();
    int result = 0;
    {
        // The module and the window live in this inner block so that both are destroyed before the
        // database engine is stopped below it.
        auto module = std::make_unique<Tdm>();
        TVelmDB& db = *module->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(QFileInfo(Args.at(3)).absoluteFilePath().toStdString());
        try {
            db.SetConnected(true);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "report_probe: %s\n", error.what());
            return 2;
        }
        if (!module->OpenTables())
            return 2;
        module->StartAdministratorSession();
        module->Options.CurrentReportsFileName = QFileInfo(Args.at(1)).absoluteFilePath();
        auto window = std::make_unique<TReportsForm>();
        // The unique_ptr owns the window. If closing it also deleted it, the pointer would delete
        // it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->SetDataFolder(DataFolder);
        window->LoadReportSettings();
        if (!window->SelectReportNode(Args.at(2).toInt())) {
            std::fprintf(stderr, "report_probe: no report %s\n", Args.at(2).toUtf8().constData());
            return 2;
        }
        window->resize(1024, 768);
        window->CompileReport();
        if (Args.at(0) == QLatin1String("export")) {
            const QString out = QFileInfo(Args.at(5)).absoluteFilePath();
            const int filter = Args.at(4).toInt();
            // The two commands number their arguments differently: export has the filter at 4 and
            // the output at 5, print has its output at 4. The presenter captures copies and
            // answers the file dialog with them.
            SetFileDialogPresenter([out, filter](TFileDialog& Dialog) {
                Dialog.FileName = out;
                Dialog.FilterIndex = filter;
                return true;
            });
            window->ExportReport();
            // The answer is taken back after the export, so no later file dialog receives this
            // path.
            SetFileDialogPresenter({});
        } else {
            QPrinter& printer = module->Printer();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setPageSize(QPageSize(QPageSize::A4));
            const QString out = QFileInfo(Args.at(4)).absoluteFilePath();
            // The presenters must stay in scope until PrintReport returns. The output file is set
            // from inside the print dialog's answer, along with the range of all pages.
            TScopedPrintPresenters presenters([out](TPrintDialog& Dialog, QPrinter& Printer) {
                Printer.setOutputFileName(out);
                Dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
                return true;
            });
            window->PrintReport(1);
            // Success is judged by the PDF being there afterwards: 0 when it exists, 1 when it
            // does not.
            result = QFileInfo(out).isFile() ? 0 : 1;
        }
        window.reset();
    }
    ruv::StopDatabaseEngine();
    return result;
}

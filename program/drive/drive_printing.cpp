// The driver's printing commands (see drive.h):
//   printto PATH [FROM-TO] [COPIES] [collate] | cancel
//                    the answer of every later print dialog: the pages (all,
//                    or FROM-TO) into the PDF file PATH with COPIES copies,
//                    collated or not; each dialog answered prints "PRINT
//                    offered=<min>-<max> to=<PATH>" ("PRINT cancelled")
//   preview STEP|STEP|...  the steps run on the next print preview once it
//                    shows, then it closes: status ("PREVIEW <page text>|
//                    <zoom text>"), first, prev, next, last, zoomin, zoomout,
//                    100, fit, strip N (a click on the N-th thumbnail),
//                    shot NAME ("SCREENSHOT <path>"), print, printpage
//   searchprint preview|print  the search window's "Print Preview" or
//                    "Print": "SEARCHPRINT preview|print triggered|disabled"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/printing/page_strip.h"
#include "app/printing/print_prev.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// From stays 0 when no page range was given, and the presenter in printto reads that as all pages.
struct TPrintAnswer {
    QString Path;
    int From = 0, To = 0, Copies = 1;
    bool Collate = false;
};

// ZENTAVO_SCREENSHOTS names the folder if it is set and not empty, otherwise a screenshots folder
// beside the program's own directory is used. The folder is created on demand, and the returned
// path is absolute.
QString previewScreenshotPath(const QString& Name)
{
    QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(Name + QStringLiteral(".png"));
}

// Runs Steps on Preview; false (after Fail) on an unknown step.
bool runPreviewSteps(TDriveContext& Context, TPrintPrev& Preview, const QStringList& Steps)
{
    for (const QString& step : Steps) {
        // The first word picks the step and the rest is its value, so a shot name may hold spaces.
        // "100" is compared as text, like the other steps.
        const QString name = step.section(QLatin1Char(' '), 0, 0);
        const QString value = step.section(QLatin1Char(' '), 1).trimmed();
        if (name == QLatin1String("status")) {
            Context.Print(QStringLiteral("PREVIEW %1|%2").arg(Preview.lblPage->text(), Preview.lblZoom->text()));
        } else if (name == QLatin1String("first")) {
            Preview.TBItem1->trigger();
        } else if (name == QLatin1String("prev")) {
            Preview.TBItem3->trigger();
        } else if (name == QLatin1String("next")) {
            Preview.TBItem4->trigger();
        } else if (name == QLatin1String("last")) {
            Preview.TBItem2->trigger();
        } else if (name == QLatin1String("zoomin")) {
            Preview.TBItem7->trigger();
        } else if (name == QLatin1String("zoomout")) {
            Preview.TBItem6->trigger();
        } else if (name == QLatin1String("100")) {
            Preview.TBItem11->trigger();
        } else if (name == QLatin1String("fit")) {
            Preview.TBItem5->trigger();
        } else if (name == QLatin1String("strip")) {
            const TPageStripGeometry geometry = Preview.pb->Geometry();
            const int row = value.toInt();
            // Rows count from 1, and the click goes to the middle of the row, less the strip's
            // scroll offset. With a row height of 100 and an offset of 150, "strip 3" clicks at y
            // = 200 + 50 - 150 = 100.
            QTest::mouseClick(Preview.pb, Qt::LeftButton, {},
                              QPoint(10, (row - 1) * geometry.RowHeight + geometry.RowHeight / 2 - Preview.pb->Offset()));
        } else if (name == QLatin1String("shot")) {
            // Handles pending events first, so that the picture shows the effect of the steps
            // before it.
            QApplication::processEvents();
            const QString path = previewScreenshotPath(value);
            Preview.grab().save(path);
            Context.Print(QStringLiteral("SCREENSHOT %1").arg(path));
        } else if (name == QLatin1String("print")) {
            Preview.TBItem8->trigger();
        } else if (name == QLatin1String("printpage")) {
            Preview.TBItem12->trigger();
        } else {
            Context.Fail(QStringLiteral("preview: unknown step \"%1\"").arg(step));
            return false;
        }
    }
    return true;
}

} // namespace

// Prints no pages itself: it parses the words and installs a presenter that answers later dialogs.
// Words are split at spaces, so PATH can't contain one. "out.pdf 2-4 3 collate" gives From 2, To
// 4, Copies 3 and Collate true.
ZT_DRIVE_COMMAND(printto)
{
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return Context.Fail(QStringLiteral("printto needs PATH or cancel"));
    // Left empty, this means the dialogs are to be cancelled.
    std::optional<TPrintAnswer> answer;
    if (words[0] != QLatin1String("cancel")) {
        answer = TPrintAnswer{QDir().absoluteFilePath(words[0])};
        // The words after PATH may come in any order; a repeated kind overrides the earlier one.
        for (int i = 1; i < words.size(); ++i) {
            if (words[i] == QLatin1String("collate")) {
                answer->Collate = true;
            } else if (words[i].contains(QLatin1Char('-'))) {
                answer->From = words[i].section(QLatin1Char('-'), 0, 0).toInt();
                answer->To = words[i].section(QLatin1Char('-'), 1).toInt();
            } else {
                // A word that isn't a number converts to 0 and is raised to one copy.
                answer->Copies = std::max(1, words[i].toInt());
            }
        }
    }
    // The answer is captured by value because the presenter outlives this command. Context is
    // captured by reference and must still exist whenever a dialog is answered.
    SetPrintDialogPresenter([&Context, answer](TPrintDialog& Dialog, QPrinter& Printer) {
        if (!answer) {
            Context.Print(QStringLiteral("PRINT cancelled"));
            return false;
        }
        Context.Print(QStringLiteral("PRINT offered=%1-%2 to=%3").arg(Dialog.MinPage).arg(Dialog.MaxPage).arg(answer->Path));
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(answer->Path);
        Dialog.Copies = answer->Copies;
        Dialog.Collate = answer->Collate;
        Dialog.PrintRange = answer->From > 0 ? TPrintDialog::TPrintRange::PageNums : TPrintDialog::TPrintRange::AllPages;
        if (answer->From > 0) {
            Dialog.FromPage = answer->From;
            Dialog.ToPage = answer->To;
        }
        return true;
    });
}

// Only starts a timer and returns, so it has to come before the command that opens the preview. A
// modal window holds up its caller, and the steps therefore run from a timer tick inside the
// window's own event loop.
ZT_DRIVE_COMMAND(preview)
{
    const QStringList steps = Argument.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, steps, &Context] {
        auto* preview = dynamic_cast<TPrintPrev*>(QApplication::activeModalWidget());
        // With no modal window, or a different one in front, the timer keeps polling every 10 ms.
        if (!preview)
            return;
        // Stopped before the steps run, since a step may process events itself and another tick
        // would start the same steps again. deleteLater is used because this lambda is still
        // running from the timer's signal.
        timer->stop();
        timer->deleteLater();
        // After a failed step the preview is rejected, so the modal window doesn't stay open and
        // hold up the script.
        if (runPreviewSteps(Context, *preview, steps))
            preview->MMButton2->click();
        else
            preview->reject();
    });
    timer->start();
}

ZT_DRIVE_COMMAND(searchprint)
{
    const QString mode = Argument.trimmed();
    if (mode != QLatin1String("preview") && mode != QLatin1String("print"))
        return Context.Fail(QStringLiteral("searchprint needs preview or print"));
    // Covers both a missing data module and a search window that doesn't exist.
    QWidget* window = dm ? dm->QuerySearcher.data() : nullptr;
    if (!window)
        return Context.Fail(QStringLiteral("searchprint: the search window is not open"));
    auto* action = window->findChild<QAction*>(mode == QLatin1String("preview") ? QStringLiteral("actPrintPreview")
                                                                               : QStringLiteral("actPrint"));
    // An action that isn't found is reported as disabled too, and the command doesn't fail.
    if (!action || !action->isEnabled())
        return Context.Print(QStringLiteral("SEARCHPRINT %1 disabled").arg(mode));
    // Printed before the trigger, because the action may open a modal window and return only once
    // that closes. This line therefore precedes the output of the preview steps or the print
    // answer.
    Context.Print(QStringLiteral("SEARCHPRINT %1 triggered").arg(mode));
    action->trigger();
}

// The data module's printing slice: the program's printer, the printer setup
// and the list printing that hands a list to the print preview through the
// hook the program registers (see dm.h, "Printing").
#include "app/datamodule/dm.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/richtext/view/rich_view.h"

#include <QApplication>
#include <QPrinter>

QPrinter& Tdm::Printer()
{
    if (!FPrinter)
        FPrinter = std::make_shared<QPrinter>(QPrinter::HighResolution);
    return *FPrinter;
}

void Tdm::ShowPrinterSetup()
{
    PrinterSetupDialog1.Execute(Printer(), QApplication::activeWindow());
}

namespace {

// Whether printing can start: a printer (or the PDF output), and the
// preview the program registers.
bool mayPrint(bool Hooked, int Mode, const char* What)
{
    if (!PrinterInstalled()) {
        DynaMessOK(mkError, QStringLiteral("A default printer must be defined first. Please consult the Windows help "
                                           "on setting up a default printer."));
        return false;
    }
    if (!Hooked) {
        DynaMessOK(mkInformation, Mode == 0 ? QStringLiteral("Print Preview is not available yet in this version.")
                                            : QStringLiteral("Printing %1 is not available yet in this version.")
                                                  .arg(QLatin1String(What)));
        return false;
    }
    return true;
}

}  // namespace

bool Tdm::PrintTreeList(QAbstractItemView* Tree, int Mode)
{
    if (!Tree || !mayPrint(bool(PrintTreeListHook), Mode, "a list"))
        return false;
    PrintTreeListHook(Tree, Mode);
    return true;
}

bool Tdm::PrintRichView(QWidget* View, int Mode, bool SelectionOnly)
{
    if (!View || !mayPrint(bool(PrintRichViewHook), Mode, "a document"))
        return false;
    auto* rich = dynamic_cast<RichView*>(View);
    if (!SelectionOnly || !rich) {
        PrintRichViewHook(View, Mode);
        return true;
    }
    // The preview copies a view's whole document: the selection goes in as
    // a document of its own.
    RichView selection;
    selection.hide();
    selection.document() = rich->selectedDocument();
    PrintRichViewHook(&selection, Mode);
    return true;
}

bool Tdm::PrintYearPlanner(QWidget* Planner, int Mode)
{
    if (!Planner || !mayPrint(bool(PrintYearPlannerHook), Mode, "a year planner"))
        return false;
    PrintYearPlannerHook(Planner, Mode);
    return true;
}

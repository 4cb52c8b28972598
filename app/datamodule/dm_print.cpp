// The data module's printing slice: the program's printer, the printer setup
// and the list printing that hands a list to the print preview through the
// hook the program registers (see dm.h, "Printing").
#include "app/datamodule/dm.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/desktop_checks.h"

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

bool Tdm::PrintTreeList(QAbstractItemView* Tree, int Mode)
{
    if (!Tree)
        return false;
    if (!PrinterInstalled()) {
        DynaMessOK(mkError, QStringLiteral("A default printer must be defined first. Please consult the Windows help "
                                           "on setting up a default printer."));
        return false;
    }
    if (!PrintTreeListHook) {
        DynaMessOK(mkInformation, Mode == 0 ? QStringLiteral("Print Preview is not available yet in this version.")
                                            : QStringLiteral("Printing a list is not available yet in this version."));
        return false;
    }
    PrintTreeListHook(Tree, Mode);
    return true;
}

// The data module's doors to the import/export wizard and the device
// information window (import_export_wizard.h, device_info_window.h): both
// are tool windows the program registers, made here for one modal run and
// freed afterwards.
#include "app/datamodule/dm.h"

#include "app/datamodule/device_info_window.h"
#include "app/datamodule/import_export_wizard.h"
#include "app/datamodule/tool_windows.h"

#include <QDialog>

#include <memory>

namespace {

// Makes the registered window of ClassName, lets Prepare set it up through
// its interface and runs it modally; False when none is registered.
template <class Interface, class Prepare>
bool runPrepared(const char* ClassName, Prepare&& Setup)
{
    std::unique_ptr<QWidget> window(MakeToolWindow(QLatin1String(ClassName)));
    auto* dialog = dynamic_cast<QDialog*>(window.get());
    auto* part = dynamic_cast<Interface*>(window.get());
    if (!dialog || !part)
        return false;
    Setup(*part);
    dialog->exec();
    return true;
}

} // namespace

bool Tdm::ShowImportExportAt(int Step)
{
    return runPrepared<TImportExportWizard>("TImportExportForm", [Step](TImportExportWizard& Wizard) {
        Wizard.ShowStep(Step);
    });
}

bool Tdm::ShowDeviceInformation(const QStringList& Lines)
{
    return runPrepared<TDeviceInfoWindow>("TPocketPCInfoForm", [&Lines](TDeviceInfoWindow& Window) {
        Window.SetInfoLines(Lines);
    });
}

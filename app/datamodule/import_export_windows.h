// What the rest of the program asks of the import/export wizard and of the
// device information window, which the tools make and register under
// "TImportExportForm" and "TPocketPCInfoForm" (tool_windows.h). A caller
// makes the window through the registry and casts to these; the data
// module's ShowImportExportAt and ShowDeviceInformation do both for it.
#pragma once

#include <QStringList>

class TImportExportWizard {
public:
    virtual ~TImportExportWizard() = default;
    // Shows the page of a wizard step; callable before the window is shown.
    virtual void ShowStep(int Step) = 0;
};

class TDeviceInfoWindow {
public:
    virtual ~TDeviceInfoWindow() = default;
    // The five information lines of the window's labels.
    virtual void SetInfoLines(const QStringList& Lines) = 0;
};

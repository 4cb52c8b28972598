// What the rest of the program asks of the device information window,
// which the tools make and register as "TPocketPCInfoForm"
// (tool_windows.h); Tdm::ShowDeviceInformation makes it, fills it and runs
// it modally.
#pragma once

#include <QStringList>

class TDeviceInfoWindow {
public:
    virtual ~TDeviceInfoWindow() = default;
    // The five information lines of the window's labels.
    virtual void SetInfoLines(const QStringList& Lines) = 0;
};

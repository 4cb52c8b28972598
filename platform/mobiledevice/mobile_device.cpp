// The handheld device layer (see mobile_device.h).
#include "platform/mobiledevice/mobile_device.h"

QString MobileDevicesUnavailableText()
{
    return QStringLiteral("Pocket PC devices are not available on this system.");
}

bool MobileDevicesAvailable()
{
    return false;
}

bool ReadMobileDeviceInfo(int /*TimeoutMs*/, TMobileDeviceInfo& /*Info*/)
{
    return false;
}

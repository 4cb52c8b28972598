// The handheld device layer never claims a device.
#include "platform/mobiledevice/mobile_device.h"

#include <gtest/gtest.h>

// Marks a field of the record before the failing read, so the later comparison proves that such a
// read leaves the caller's data alone.
TEST(MobileDevice, NoDeviceIsEverReported)
{
    EXPECT_FALSE(MobileDevicesAvailable());
    TMobileDeviceInfo info;
    info.VersionText = QStringLiteral("kept");
    EXPECT_FALSE(ReadMobileDeviceInfo(2000, info));
    EXPECT_EQ(info.VersionText, QStringLiteral("kept"));
    EXPECT_EQ(MobileDevicesUnavailableText(), QStringLiteral("Pocket PC devices are not available on this system."));
}

// The handheld devices of the Pocket PC commands. Those devices were reached
// through a desktop synchronisation service that this system does not have,
// so the layer answers every connection honestly: no device can be reached,
// and why, in the one sentence the commands show. Nothing is ever reported
// as connected or transferred.
#pragma once

#include <QString>

// What a connected device reports of itself.
struct TMobileDeviceInfo {
    QString VersionText;
    int MajorVersion = 0;
    int MinorVersion = 0;
    qint64 TotalMemory = 0;
    qint64 AvailableMemory = 0;
    int BatteryPercent = 0;
    int BackupBatteryPercent = 0;
};

// "Pocket PC devices are not available on this system."
QString MobileDevicesUnavailableText();

// True when a device can be reached on this system at all; never here.
bool MobileDevicesAvailable();

// Connects to a device, waiting at most TimeoutMs, and reads its facts into
// Info. False when no device answered (always here), Info then untouched.
bool ReadMobileDeviceInfo(int TimeoutMs, TMobileDeviceInfo& Info);

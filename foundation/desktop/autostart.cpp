// The autostart entry (see autostart.h).
#include "foundation/desktop/autostart.h"

#include "foundation/desktop/desktop_entry.h"
#include "foundation/desktop/mail_client.h"

#include <QFile>
#include <QStandardPaths>

QString AutostartEntryPath()
{
    // A private home (tests, the scripted driver) keeps the entry with it,
    // out of the desktop session of the user who runs them.
    const QString home = qEnvironmentVariable("ZENTAVO_HOME");
    const QString config =
        home.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) : home;
    return config + QStringLiteral("/autostart/zentavo.desktop");
}

QString AutostartEntryText(const QString& programPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velm Zentavo\n"
                          "Comment=Start Zentavo with the desktop\n"
                          "Exec=%1\n"
                          "Terminal=false\n")
               .arg(QuoteDesktopExecArgument(programPath)) +
           DesktopEntryIconLine(programPath);
}

bool SetAutostart(bool on, const QString& programPath, QString& error)
{
    const QString path = AutostartEntryPath();
    if (!on) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            error = QStringLiteral("Cannot remove %1.").arg(path);
            return false;
        }
        return true;
    }
    return WriteDesktopEntry(path, programPath, AutostartEntryText(programPath), error);
}

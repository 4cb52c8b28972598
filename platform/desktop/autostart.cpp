// The autostart entry (see autostart.h).
#include "platform/desktop/autostart.h"

#include "platform/desktop/mail_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// Switches the program's start with the desktop on or off by writing or removing one desktop entry
// in the user's configuration folder. SetAutostart does the work, taking the file's place from
// AutostartEntryPath and its content from AutostartEntryText. On failure it returns false with a
// message in error; on success error is left as it was.
QString AutostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/zentavo.desktop");
}

QString AutostartEntryText(const QString& programPath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velm Zentavo\n"
                          "Comment=Start Zentavo with the desktop\n"
                          "Exec=%1\n"
                          "Terminal=false\n")
        .arg(QuoteDesktopExecArgument(programPath));
}

bool SetAutostart(bool on, const QString& programPath, QString& error)
{
    const QString path = AutostartEntryPath();
    if (!on) {
        // Switching off when no entry exists counts as success.
        if (QFile::exists(path) && !QFile::remove(path)) {
            error = QStringLiteral("Cannot remove %1.").arg(path);
            return false;
        }
        return true;
    }
    // A line break in the name would end the Exec line early, so control characters are refused
    // before any folder or file is made.
    for (const QChar c : programPath)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            error = QStringLiteral("The program's file name cannot be written into a desktop entry.");
            return false;
        }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("Cannot create the folder of %1.").arg(path);
        return false;
    }
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly) || entry.write(AutostartEntryText(programPath).toUtf8()) < 0 ||
        !entry.commit()) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, entry.errorString());
        return false;
    }
    return true;
}

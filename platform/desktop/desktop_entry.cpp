// Writing desktop entries (see desktop_entry.h).
#include "platform/desktop/desktop_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

bool WriteDesktopEntry(const QString& path, const QString& programPath, const QString& text, QString& error)
{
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
    if (!entry.open(QIODevice::WriteOnly) || entry.write(text.toUtf8()) < 0 || !entry.commit()) {
        error = QStringLiteral("Cannot write %1: %2").arg(path, entry.errorString());
        return false;
    }
    return true;
}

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
    // Unbuffered, so that a write cut short (a full disk, a size limit) shows
    // in write()'s count and the old entry stays.
    const QByteArray bytes = text.toUtf8();
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || entry.write(bytes) != bytes.size() ||
        !entry.commit()) {
        error = QStringLiteral("Cannot write %1: %2")
                    .arg(path, entry.error() == QFileDevice::NoError || entry.errorString().isEmpty()
                                   ? QStringLiteral("the file was not written completely")
                                   : entry.errorString());
        entry.cancelWriting();
        return false;
    }
    return true;
}

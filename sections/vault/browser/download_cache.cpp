// Emptying the download cache; see download_cache.h.
#include "sections/vault/browser/download_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

int ClearDownloadCache(const QString& Folder)
{
    if (Folder.isEmpty() || !QFileInfo(Folder).isDir())
        return 0;
    int removed = 0;
    const QFileInfoList entries =
        QDir(Folder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries)
        if (QFile::remove(entry.absoluteFilePath()))
            ++removed;
    // Links are entries of the cache too; removing one leaves its target.
    const QFileInfoList links = QDir(Folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                           QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : links)
        if (entry.isSymLink() && QFile::remove(entry.absoluteFilePath()))
            ++removed;
    return removed;
}

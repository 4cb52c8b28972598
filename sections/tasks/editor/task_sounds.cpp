// The task editor's sound history and the "Sounds" folder list (see
// task_sounds.h).
#include "sections/tasks/editor/task_sounds.h"

#include <QDir>
#include <QFileInfo>

// Keeps a most-recent-first list of distinct sound paths and finds the folder sounds that the list
// does not hold yet. Restoring goes through Add, so stored entries meet the same duplicate and
// size rules as newly chosen ones.
void TTaskSoundHistory::Add(const QString& Path)
{
    if (Path.isEmpty())
        return;
    FEntries.removeAll(Path);
    FEntries.prepend(Path);
    while (FEntries.size() > kTaskSoundHistoryMax)
        FEntries.removeLast();
}

void TTaskSoundHistory::Restore(const QStringList& Stored, const std::function<bool(const QString&)>& Exists)
{
    FEntries.clear();
    // Stored a, b, c is added as c, b, a, which leaves a on top. An empty Exists accepts every
    // path.
    for (qsizetype i = Stored.size() - 1; i >= 0; --i)
        if (!Stored[i].isEmpty() && (!Exists || Exists(Stored[i])))
            Add(Stored[i]);
}

QStringList SoundFolderFiles(const QString& Folder, const QStringList& History)
{
    QStringList files;
    const QFileInfoList entries = QDir(Folder).entryInfoList(QDir::Files | QDir::Readable);
    for (const QFileInfo& entry : entries)
        if (entry.suffix().compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0
            && !History.contains(entry.absoluteFilePath()))
            files << entry.absoluteFilePath();
    files.sort();
    return files;
}

QString SoundCaption(const QString& Path) { return QFileInfo(Path).completeBaseName(); }

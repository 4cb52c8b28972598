// Partial database files: made beside their target, committed by rename,
// and the leftovers of killed runs cleared (see whole_file_writes.h). A
// leftover is removed only when no process holds it open, which the engine
// shows by its lock on every database file it has open: a backup running in
// another window keeps its file.
#include "app/database/whole_file_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// True when nobody holds the file open under the engine's lock: a lock of
// our own is taken and given back at once.
bool unusedFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

} // namespace

QString MakePartialFileBeside(const QString& Target, QString& Error)
{
    const QFileInfo target(Target);
    QByteArray pattern =
        QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".partial-XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        Error = systemError(errno);
        return {};
    }
    ::close(fd);
    return QFile::decodeName(pattern);
}

bool CommitPartialFile(const QString& Partial, const QString& Target, QString& Error)
{
    if (!syncPath(Partial, O_RDONLY)) {
        Error = systemError(errno);
        DiscardPartialFile(Partial);
        return false;
    }
    if (std::rename(QFile::encodeName(Partial).constData(), QFile::encodeName(Target).constData()) != 0) {
        Error = systemError(errno);
        DiscardPartialFile(Partial);
        return false;
    }
    // The journal of a closed database is empty; it does not follow the file.
    QFile::remove(Partial + QStringLiteral("-journal"));
    syncPath(QFileInfo(Target).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

void DiscardPartialFile(const QString& Partial)
{
    if (Partial.isEmpty())
        return;
    QFile::remove(Partial);
    QFile::remove(Partial + QStringLiteral("-journal"));
}

QStringList RemoveLeftoverDatabaseFiles(const QString& Folder)
{
    static const QRegularExpression leftover(QStringLiteral("^\\..+\\.(partial|rebuild)-[A-Za-z0-9]{6}$"));
    QStringList removed;
    const QDir folder(Folder);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!leftover.match(name).hasMatch())
            continue;
        const QString path = folder.filePath(name);
        if (!unusedFile(path))
            continue;
        DiscardPartialFile(path);
        removed << name;
    }
    // A journal whose file is gone: the run was killed between the two removes.
    for (const QString& name : names) {
        if (!name.endsWith(QStringLiteral("-journal")))
            continue;
        const QString file = name.chopped(8);
        if (leftover.match(file).hasMatch() && !QFileInfo::exists(folder.filePath(file)) &&
            QFile::remove(folder.filePath(name)))
            removed << name;
    }
    return removed;
}

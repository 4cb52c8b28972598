// Folder rules of the program (see folders.h), on POSIX calls where ownership
// and modes matter.
#include "foundation/folders/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Chooses the folders for settings, data and runtime files and creates the per-user ones on
// demand. Settings and data share one choice: ZENTAVO_HOME, then a writable program folder, then a
// folder in the user's XDG location. The choice is made anew on each call, so a changed
// environment or program folder takes effect at once. The program folder override is static state
// shared by all callers; empty means none is set.
QString& programFolderOverride()
{
    static QString folder;
    return folder;
}

QString homeOverride()
{
    return qEnvironmentVariable("ZENTAVO_HOME");
}

// access() also fails for a missing folder, which then counts as not writable.
bool programFolderWritable()
{
    return ::access(QFile::encodeName(ProgramFolder()).constData(), W_OK) == 0;
}

QString xdgFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location) + QStringLiteral("/Zentavo");
}

QString createdUserFolder(const QString& folder)
{
    QString error;
    EnsurePrivateFolder(folder, error);  // reads and writes below report their own failures
    return folder;
}

// ZENTAVO_HOME, else the program folder when it is writable (the portable
// build), else our folder in the user's location.
QString programOrUserFolder(QStandardPaths::StandardLocation userLocation)
{
    // Returned as it stands: this folder is neither created nor checked here.
    const QString home = homeOverride();
    if (!home.isEmpty())
        return home;
    if (programFolderWritable())
        return ProgramFolder();
    return createdUserFolder(xdgFolder(userLocation));
}

} // namespace

QString ProgramFolder()
{
    if (!programFolderOverride().isEmpty())
        return programFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString& folder)
{
    programFolderOverride() = QDir::cleanPath(folder);
    if (folder.isEmpty())
        programFolderOverride().clear();
}

QString ProgramFile(const QString& relativePath)
{
    return ProgramFolder() + QLatin1Char('/') + relativePath;
}

QString SettingsFolder()
{
    return programOrUserFolder(QStandardPaths::GenericConfigLocation);
}

QString SettingsFile(const QString& fileName)
{
    return SettingsFolder() + QLatin1Char('/') + fileName;
}

QString MainSettingsFile()
{
    return SettingsFile(QStringLiteral("ZentavoSettings.ini"));
}

QString DataFolder()
{
    return programOrUserFolder(QStandardPaths::GenericDataLocation);
}

// Unlike SettingsFolder(), this skips the program folder even when it is writable.
QString UserConfigFolder()
{
    const QString home = homeOverride();
    if (!home.isEmpty())
        return home;
    return createdUserFolder(xdgFolder(QStandardPaths::GenericConfigLocation));
}

bool EnsurePrivateFolder(const QString& folder, QString& error)
{
    if (folder.isEmpty()) {
        error = QStringLiteral("No folder name.");
        return false;
    }
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // lstat() looks at a link itself, so a link to a folder fails the S_ISDIR test below.
    if (::lstat(path.constData(), &st) != 0) {
        // Only a missing folder is created; other lstat() errors end here. chmod() is needed
        // because mkpath() leaves the mode to the umask, and the second lstat() fills st for the
        // checks below.
        if (errno != ENOENT || !QDir().mkpath(folder) || ::chmod(path.constData(), 0700) != 0 ||
            ::lstat(path.constData(), &st) != 0) {
            error = QStringLiteral("Cannot create the folder %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    if (!S_ISDIR(st.st_mode)) {
        error = QStringLiteral("%1 is not a folder.").arg(folder);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        error = QStringLiteral("The folder %1 belongs to another user.").arg(folder);
        return false;
    }
    // Any group or other bit triggers the chmod: 0755 & 0077 is 0055, while 0700 gives 0.
    if ((st.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        error = QStringLiteral("The folder %1 is open to other users.").arg(folder);
        return false;
    }
    return true;
}

QString PrivateRuntimeFolder(QString& error)
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A runtime folder that fails the check gives an empty result, with no fallback to the
    // temporary folder.
    if (!runtime.isEmpty())
        return EnsurePrivateFolder(runtime, error) ? runtime : QString();
    // The user id keeps users apart in the shared temporary folder: id 1000 gets
    // "zentavo-runtime-1000".
    const QString own = QDir::tempPath() + QStringLiteral("/zentavo-runtime-%1").arg(::getuid());
    return EnsurePrivateFolder(own, error) ? own : QString();
}

// The naming rule of converted databases (see new_database_names.h).
#include "app/database/new_database_names.h"

#include "foundation/utils/text_utils.h"

#include <QDir>
#include <QFileInfo>

// Finds a free file name for a converted database or a backup by trying the plain name first and
// then numbers from 2 upward. Exists decides what is taken, with the file system as the default;
// it has to say no at some point, as the loops have no upper limit. Nothing is created here, so
// the name is free only as of the moment it was asked about.
QString ConvertedDatabaseFileName(const QString& OldFileName, const std::function<bool(const QString&)>& Exists)
{
    const auto exists = Exists ? Exists : [](const QString& name) { return QFileInfo::exists(name); };
    const QFileInfo info(OldFileName);
    QString base = OldFileName;
    // The extra 1 is the dot: "/d/Data.ZT" loses three characters and becomes "/d/Data".
    if (!info.suffix().isEmpty())
        base.chop(info.suffix().size() + 1);
    QString name = base + QStringLiteral(".zt3");
    for (int n = 2; exists(name); ++n)
        name = base + QStringLiteral(" (%1).zt3").arg(n);
    return name;
}

QString BackupDatabaseFileName(const QString& Folder, const QString& DatabaseFileName, const QString& DateTimeText,
                               const std::function<bool(const QString&)>& Exists)
{
    const auto exists = Exists ? Exists : [](const QString& name) { return QFileInfo::exists(name); };
    const QString base = QFileInfo(DatabaseFileName).completeBaseName();
    // Only the name has its characters replaced; the folder is joined afterwards, so its own
    // slashes stay.
    const auto inFolder = [&Folder](const QString& name) {
        return QDir(Folder).filePath(ReplaceFileNameChars(name, QStringLiteral("-")));
    };
    QString path = inFolder(base + QStringLiteral(" (") + DateTimeText + QStringLiteral(").zt3"));
    for (int n = 2; exists(path); ++n)
        path = inFolder(base + QStringLiteral(" (") + DateTimeText + QStringLiteral(") %1.zt3").arg(n));
    return path;
}

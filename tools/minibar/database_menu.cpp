// The MiniBar's part in opening databases (see database_menu.h).
#include "tools/minibar/database_menu.h"

#include "app/datamodule/dm.h"

#include <QAction>
#include <QFileInfo>

namespace {

const QString kOpenFailed = QStringLiteral("Unable to access the database.");

bool isVersionOneFile(const QString& FileName)
{
    return QFileInfo(FileName).suffix().compare(QLatin1String("zt"), Qt::CaseInsensitive) == 0;
}

QString progressCaption(const QString& FileName)
{
    return QStringLiteral("Opening ... ") + QFileInfo(FileName).fileName();
}

// The file behind a name: links resolved, "." and ".." gone; the name as
// given when the file does not exist.
QString canonical(const QString& FileName)
{
    const QString path = QFileInfo(FileName).canonicalFilePath();
    return path.isEmpty() ? FileName : path;
}

} // namespace

void ConnectRecentDatabase(QAction& Entry, const QString& FileName)
{
    QObject::connect(&Entry, &QAction::triggered, &Entry, [FileName] {
        if (dm)
            dm->mruDatabasesClick(FileName);
    });
}

bool IsOpenDatabaseFile(const QString& FileName)
{
    if (!dm || !dm->DatabaseOpen || !dm->Connected())
        return false;
    const QString open = dm->EngineDatabaseFileName();
    return !open.isEmpty() && canonical(open) == canonical(FileName);
}

void OpenLastDatabaseAtStart()
{
    if (!dm)
        return;
    if (!dm->Options.OpenLastDatabase) {
        dm->Options.CurrentDatabaseFileName.clear();
        return;
    }
    const QString fileName = dm->Options.CurrentDatabaseFileName;
    // No last database: nothing to show progress for.
    if (fileName.isEmpty())
        return;
    if (!QFileInfo::exists(fileName)) {
        dm->Options.CurrentDatabaseFileName.clear();
        return;
    }
    dm->ShowOpenProgress(progressCaption(fileName), 78, 0);
    const bool opened = dm->OpenDatabaseFile(fileName);
    if (opened) {
        dm->Options.CurrentDatabaseFileName = dm->EngineDatabaseFileName();
        dm->Options.mruDatabases.Add(dm->Options.CurrentDatabaseFileName);
    } else {
        dm->CloseDatabase();
        dm->Options.CurrentDatabaseFileName.clear();
    }
    dm->CloseOpenProgress();
    // A version-1 file got the conversion offer instead of an open.
    if (!isVersionOneFile(fileName))
        dm->AfterOpen(kOpenFailed);
    // Then the section the user starts in ("-s<n>", "StartInSection" or the
    // last one).
    if (dm->DatabaseOpen)
        dm->ShowSection(dm->Options.StartSection);
}

bool OpenHandedOverDatabase(const QString& FileName)
{
    if (!dm || !QFileInfo(FileName).isFile())
        return false;
    if (IsOpenDatabaseFile(FileName))
        return true;
    // Another start hands over what it was given: untrusted like any link.
    // The program's own command line at its start closes nothing.
    if (!dm->ConfirmOpenDatabaseLink(FileName, false))
        return false;
    dm->ShowOpenProgress(progressCaption(FileName), 78, 0);
    dm->CloseDatabase();
    // A section window that refused to close keeps its database.
    if (dm->Connected()) {
        dm->CloseOpenProgress();
        return false;
    }
    const bool opened = dm->OpenDatabaseFile(FileName);
    if (opened) {
        dm->Options.CurrentDatabaseFileName = FileName;
        dm->Options.mruDatabases.Add(FileName);
    } else {
        dm->CloseDatabase();
    }
    dm->CloseOpenProgress();
    if (!isVersionOneFile(FileName))
        dm->AfterOpen(kOpenFailed);
    return opened;
}

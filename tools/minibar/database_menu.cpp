// The MiniBar's part in opening databases (see database_menu.h).
#include "tools/minibar/database_menu.h"

#include "app/datamodule/dm.h"

#include <QAction>
#include <QFileInfo>

void ConnectRecentDatabase(QAction& Entry, const QString& FileName)
{
    QObject::connect(&Entry, &QAction::triggered, &Entry, [FileName] {
        if (dm)
            dm->mruDatabasesClick(FileName);
    });
}

void OpenLastDatabaseAtStart()
{
    if (!dm || !dm->Options.OpenLastDatabase)
        return;
    const QString fileName = dm->Options.CurrentDatabaseFileName;
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    const bool versionOne = QFileInfo(fileName).suffix().compare(QLatin1String("zt"), Qt::CaseInsensitive) == 0;
    dm->ShowOpenProgress(QStringLiteral("Opening ... ") + QFileInfo(fileName).fileName(), 78, 0);
    const bool opened = dm->OpenDatabaseFile(fileName);
    if (opened)
        dm->Options.mruDatabases.Add(fileName);
    else
        dm->CloseDatabase();
    dm->CloseOpenProgress();
    // A version-1 file got the conversion offer instead of an open.
    if (!versionOne)
        dm->AfterOpen(QStringLiteral("Unable to access the database."));
    // Then the section the user starts in ("-s<n>", "StartInSection" or the
    // last one).
    if (dm->DatabaseOpen)
        dm->ShowSection(dm->Options.StartSection);
}

void OpenHandedOverDatabase(const QString& FileName)
{
    if (dm)
        dm->mruDatabasesClick(FileName);
}

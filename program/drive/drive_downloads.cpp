// The driver's commands of the download window and its cache (see drive.h):
//   downloads URL...     the download window run in its automatic mode over
//                        the addresses (blank-separated), as the HTML import
//                        runs it: "ITEM <n> <url> <file name> <status text>"
//                        per item, then "RESULT OK" or "RESULT CANCEL"
//   downloads cache      "CACHED <name> <size>" per file of the download
//                        cache (in name order), then "CACHE files=<n>"
#include "program/drive/drive.h"

#include "sections/vault/browser/browser_tabs.h"
#include "sections/vault/browser/download_data_form.h"

#include <QDir>
#include <QFileInfo>

ZT_DRIVE_COMMAND(downloads)
{
    const QStringList words = Argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return Context.Fail(QStringLiteral("downloads needs addresses or \"cache\""));
    if (words == QStringList{QStringLiteral("cache")}) {
        const QFileInfoList files =
            QDir(DownloadCacheFolder()).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& file : files)
            Context.Print(QStringLiteral("CACHED %1 %2").arg(file.fileName()).arg(file.size()));
        Context.Print(QStringLiteral("CACHE files=%1").arg(files.size()));
        return;
    }
    TDownloadDataForm form;
    form.AutoMode = true;
    form.AddURLs(words);
    const int result = form.exec();
    for (const QString& line : DownloadRunReport(form, result))
        Context.Print(line);
}
